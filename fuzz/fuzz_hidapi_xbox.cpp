// Input reports into the Xbox drivers over FakeHID on the test clock: pads
// of the wired and wireless Xbox 360 kind and Xbox One pads over USB and
// Bluetooth, every joystick open. The input is a list of commands: 0xFF n
// lets n ms pass, 0xFE lo hi rumbles every open joystick, any other byte p
// is followed by a length and that many bytes, a report for pad p mod 7.
// Buttons stay 0 or 1 and the subsystem keeps running.
#include <stdint.h>

#include <vector>

#include "../tests/common/hux_fakehid.h"
#include "../tests/common/hux_test_clock.h"
#include "HUX_internal.h"
#include "fuzz_check.h"

namespace {

struct Ids {
    uint16_t vendor, product;
};
constexpr Ids pads[] = {
    {0x045E, 0x028E},  // Xbox 360 wired
    {0x045E, 0x0719},  // Xbox 360 wireless receiver
    {0x045E, 0x0B12},  // Xbox Series, USB
    {0x045E, 0x0B00},  // Elite Series 2, USB: paddles, colour LED
    {0x045E, 0x0B13},  // Xbox Series, Bluetooth
    {0x045E, 0x0B05},  // Elite Series 2, Bluetooth
    {0x0E6F, 0x0246},  // negotiates at start
};
constexpr size_t kPads = sizeof(pads) / sizeof(pads[0]);

hux_test::FakeHID *fake = nullptr;
hux_test::TestClock *clock_ = nullptr;
std::vector<hux_test::FakeHidDevice *> devices;
std::vector<HUX_Joystick *> open_joysticks;

void Start()
{
    fake = new hux_test::FakeHID;
    clock_ = new hux_test::TestClock;
    for (const Ids &ids : pads) devices.push_back(&fake->Add(ids.vendor, ids.product, L"Fuzz Pad"));
    HUX_SetHint("HUX_JOYSTICK_DISABLE_UDEV", "1");
    check(HUX_InitSubSystem(HUX_INIT_JOYSTICK) == 0);
}

// Opens every joystick that is not open yet.
void OpenAll()
{
    for (int i = 0; i < HUX_NumJoysticks(); ++i) {
        const HUX_JoystickID id = HUX_JoystickGetDeviceInstanceID(i);
        if (HUX_JoystickFromInstanceID(id)) continue;
        if (HUX_Joystick *joystick = HUX_JoystickOpen(i)) open_joysticks.push_back(joystick);
    }
}

void CheckAll()
{
    for (HUX_Joystick *joystick : open_joysticks) {
        for (int b = 0; b < HUX_JoystickNumButtons(joystick); ++b) check(HUX_JoystickGetButton(joystick, b) <= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fake) Start();
    OpenAll();
    size_t at = 0;
    while (at < size) {
        const uint8_t command = data[at++];
        if (command == 0xFF) {
            if (at < size) clock_->Advance(data[at++]);
        } else if (command == 0xFE) {
            const uint16_t lo = at < size ? data[at++] : 0, hi = at < size ? data[at++] : 0;
            for (HUX_Joystick *joystick : open_joysticks) {
                HUX_JoystickRumble(joystick, (uint16_t)(lo * 257), (uint16_t)(hi * 257), 0);
                HUX_JoystickRumbleTriggers(joystick, (uint16_t)(hi * 257), (uint16_t)(lo * 257), 0);
            }
        } else {
            const size_t wanted = at < size ? data[at++] : 0;
            const size_t length = std::min(wanted, size - at);
            if (length > 0) {  // a read of 0 bytes is no report
                devices[command % kPads]->Input(hux_test::Report(data + at, data + at + length));
            }
            at += length;
        }
        HUX_JoystickUpdate();
        OpenAll();
        CheckAll();
    }
    for (HUX_Joystick *joystick : open_joysticks) HUX_JoystickClose(joystick);
    open_joysticks.clear();
    for (hux_test::FakeHidDevice *device : devices) {  // what they received is not checked
        std::lock_guard<std::recursive_mutex> lock(device->mutex);
        device->log.clear();
    }
    return 0;
}
