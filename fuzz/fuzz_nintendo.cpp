// The Nintendo controller drivers on arbitrary replies and input reports,
// over FakeHID on the test clock, whose delays let the rumble writer catch up
// and whose writer takes no time, one pad plugged in and out per input. Byte 0 picks the device (Switch Pro over
// USB, a Joy-Con over Bluetooth, an input-only Switch pad, a Wii Remote, a
// Wii U Pro Controller, the GameCube adapter, the adapter in PC mode), byte 1
// how many of the chunks that follow (each a length byte and its bytes)
// answer what the driver writes; the other chunks are input reports, one per
// update, after every joystick was opened. An answer keeps the bytes that
// make the driver take it as its reply, so that the data behind them reaches
// the parsers.
#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <vector>

#include "../tests/common/hux_fakehid.h"
#include "../tests/common/hux_test_clock.h"
#include "../tests/common/hux_writer_wait.h"
#include "HUX_internal.h"
#include "fuzz_check.h"
#include "joystick/HUX_sysjoystick.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"

namespace {

using hux_test::FakeHID;
using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::Report;

struct Kind {
    uint16_t vendor, product;
    bool usb;  // Switch pads: answers USB commands
};

constexpr Kind kinds[] = {
    {0x057E, 0x2009, true},  {0x057E, 0x2006, false}, {0x0F0D, 0x00C1, true},  {0x057E, 0x0306, false},
    {0x057E, 0x0330, false}, {0x057E, 0x0337, false}, {0x0079, 0x1846, false},
};

/* The answer to one written report, from the next chunk when there is one. */
Report Answer(const Kind &kind, const Report &w, std::deque<Report> &answers)
{
    Report a(64, 0);
    if (!answers.empty()) {
        std::copy(answers.front().begin(), answers.front().begin() + std::min<size_t>(64, answers.front().size()),
                  a.begin());
        answers.pop_front();
    }
    if (kind.vendor == 0x057E && (kind.product == 0x0306 || kind.product == 0x0330)) {
        a.resize(22);
        if (w[0] == 0x16) {
            a[0] = 0x22;
            a[3] = 0x16;
        } else if (w[0] == 0x17) {
            a[0] = 0x21;
            a[4] = w[3];
            a[5] = w[4];
        } else if (w[0] == 0x15) {
            a[0] = 0x20;
        } else {
            return {};
        }
        return a;
    }
    if (w[0] == 0x80 && kind.usb && w[1] != 0x04) {
        a[0] = 0x81;
        a[1] = w[1];
        return a;
    }
    if (w[0] == 0x01) {
        a[0] = 0x21;
        a[13] |= 0x80;
        a[14] = w[10];
        return a;
    }
    if (w == Report{0x13}) {
        a.resize(37);
        a[0] = 0x21;
        return a;
    }
    return {};
}

/* The joystick subsystem over FakeHID on that clock, for the whole run:
   its start reads the mapping database, which takes long. */
struct Harness {
    FakeHID fake;
    hux_test::TestClock clock;
    hux_test::WriterWait writer_wait;
    Harness()
    {
        HUX_SetHint("HUX_JOYSTICK_HIDAPI_WII", "1");
        check(HUX_InitSubSystem(HUX_INIT_JOYSTICK | HUX_INIT_EVENTS) == 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const Kind &kind = kinds[data[0] % (sizeof(kinds) / sizeof(kinds[0]))];
    const size_t num_answers = data[1] % 32;
    std::deque<Report> answers, inputs;
    for (size_t i = 2; i < size;) {
        const size_t n = std::min<size_t>(data[i], size - i - 1);
        Report chunk(data + i + 1, data + i + 1 + n);
        (answers.size() < num_answers ? answers : inputs).push_back(chunk);
        i += 1 + n;
    }

    static Harness *harness = new Harness;
    FakeHID &fake = harness->fake;
    FakeHidDevice &pad = fake.Add(kind.vendor, kind.product, L"Fuzz Pad");
    pad.responder = [&](FakeHidDevice &d, HidCall call, const Report &w) {
        if (call != HidCall::Write || w.empty()) return;
        const Report a = Answer(kind, w, answers);
        if (!a.empty()) d.Input(a);
    };
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_VERTICAL_JOY_CONS", (data[1] & 0x20) ? "1" : "0");
    HUX_JoystickUpdate();

    std::vector<HUX_Joystick *> open;
    for (int i = 0; i < HUX_NumJoysticks(); ++i) {
        if (HUX_Joystick *j = HUX_JoystickOpen(i)) {
            open.push_back(j);
            HUX_HIDAPI_Device *device = ((HIDAPI_JoystickData *)j->hwdata)->device;
            device->driver->SetJoystickSensorsEnabled(device, j, HUX_TRUE);
            HUX_JoystickRumble(j, (uint16_t)(data[1] << 8), 0x4000, 0);
        }
    }
    while (!inputs.empty()) {
        if (!inputs.front().empty()) {
            pad.Input(inputs.front());  // a read gives no empty report
        }
        inputs.pop_front();
        HUX_Delay(20);
        HUX_JoystickUpdate();
    }
    for (HUX_Joystick *j : open) {
        check(HUX_JoystickNumAxes(j) <= 6 || !HUX_JoystickGetAttached(j));
        HUX_JoystickClose(j);
    }

    /* The pad goes, and with it every trace of it. */
    fake.Unplug(pad);
    HUX_JoystickUpdate();
    check(HUX_HIDAPI_devices == NULL && HUX_NumJoysticks() == 0);
    check(pad.open_handles == 0);
    {
        std::lock_guard<std::recursive_mutex> lock(pad.mutex);
        pad.responder = nullptr;
    }
    fake.Remove(pad);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
