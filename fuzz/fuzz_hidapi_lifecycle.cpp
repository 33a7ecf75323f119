// The HIDAPI core's device life cycle over FakeHID, on the test clock with
// the rumble writer drained at each delay: pads of the driver families come
// and go while the core sets them up, opens, updates, rumbles and closes
// them. The input is a list of commands, one byte each (high nibble the
// command, low nibble its slot): plug a pad of a kind, unplug one, make one
// vanish inside its next open (alone, or while another thread's device-list
// pass drops it), queue an input report (a length byte and that many bytes
// follow), open a joystick, close one, rumble, other requests, failing
// writes and opens, the drivers' hint off and on, time passing, update.
// After every command the core's count matches its devices' and no attached
// joystick has lost its instance; at the end every pad goes and no record,
// handle or instance is left.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "../tests/common/hux_fakehid.h"
#include "../tests/common/hux_test_clock.h"
#include "../tests/common/hux_writer_wait.h"
#include "../tests/hidapi_nintendo/hux_switch_emulator.h"
#include "HUX_internal.h"
#include "fuzz_check.h"
#include "joystick/HUX_sysjoystick.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"

namespace {

using hux_test::FakeHID;
using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::Report;

enum class Setup { None, PlayStation, Switch, Steam };

struct Kind {
    uint16_t vendor, product;
    Setup setup;
};

constexpr Kind kinds[] = {
    {0x045E, 0x028E, Setup::None},         // Xbox 360
    {0x045E, 0x0719, Setup::None},         // Xbox 360 wireless receiver
    {0x045E, 0x0B12, Setup::None},         // Xbox Series over USB
    {0x054C, 0x09CC, Setup::PlayStation},  // PS4
    {0x054C, 0x0CE6, Setup::PlayStation},  // PS5
    {0x057E, 0x2009, Setup::Switch},       // Switch Pro Controller
    {0x057E, 0x0337, Setup::None},         // GameCube adapter
    {0x18D1, 0x9400, Setup::None},         // Stadia
    {0x0955, 0x7214, Setup::None},         // SHIELD
    {0x28DE, 0x1106, Setup::Steam},        // Steam Controller
};
constexpr size_t kKinds = sizeof(kinds) / sizeof(kinds[0]);
constexpr size_t kMaxPads = 6;

/* The Steam Controller's answer to its attribute request. */
const Report steam_attributes = {0x03, 0xC0, 0x83, 0x05, 0x0B, 0x10, 0x27, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct Pad {
    FakeHidDevice *device;
    hux_test::SwitchEmulator emulator;
};

struct Harness {
    FakeHID fake;
    hux_test::TestClock clock;
    hux_test::WriterWait writer_wait;
    Harness()
    {
        HUX_SetHint("HUX_JOYSTICK_HIDAPI_STEAM", "1");
        check(HUX_InitSubSystem(HUX_INIT_JOYSTICK | HUX_INIT_EVENTS) == 0);
    }
};

struct Input {
    const uint8_t *p, *end;
    bool More() const { return p < end; }
    uint8_t Byte() { return p < end ? *p++ : 0; }
};

class Run {
public:
    /* Room for every pad: the Switch responders find their emulator by
       index from the writer thread. */
    explicit Run(FakeHID &fake)
        : fake_(fake)
    {
        pads_.reserve(kMaxPads);
    }

    void Command(Input &in)
    {
        const uint8_t c = in.Byte();
        const int slot = c & 0x0F;
        switch (c >> 4) {
        case 0: Plug(kinds[slot % kKinds]); break;
        case 1:
            if (Pad *pad = PadAt(slot)) fake_.Unplug(*pad->device);
            break;
        case 2:
            if (Pad *pad = PadAt(slot)) VanishInOpen(*pad, false);
            break;
        case 3:
            if (Pad *pad = PadAt(slot)) VanishInOpen(*pad, true);
            break;
        case 4: {
            const size_t n = std::min<size_t>(in.Byte(), (size_t)(in.end - in.p));
            const Report report(in.p, in.p + n);
            in.p += n;
            if (Pad *pad = PadAt(slot); pad && !report.empty()) pad->device->Input(report);
            break;
        }
        case 5:
            if (HUX_NumJoysticks() > 0) {
                if (HUX_Joystick *j = HUX_JoystickOpen(slot % HUX_NumJoysticks())) joysticks_.push_back(j);
            }
            break;
        case 6:
            if (!joysticks_.empty()) {
                const size_t i = (size_t)slot % joysticks_.size();
                HUX_JoystickClose(joysticks_[i]);
                joysticks_.erase(joysticks_.begin() + (long)i);
            }
            break;
        case 7:
            if (HUX_Joystick *j = JoystickAt(slot)) HUX_JoystickRumble(j, (uint16_t)(slot * 0x1111), 0x8000, 0);
            break;
        case 8:
            if (HUX_Joystick *j = JoystickAt(slot)) Request(j, slot);
            break;
        case 9:
            if (Pad *pad = PadAt(slot)) Locked(*pad->device, [&] { pad->device->fail_writes ^= true; });
            break;
        case 10:
            if (Pad *pad = PadAt(slot)) {
                pad->device->can_open = !pad->device->can_open;
                fake_.Changed();
            }
            break;
        case 11: HUX_SetHint("HUX_JOYSTICK_HIDAPI", slot & 1 ? "0" : "1"); break;
        case 12: HUX_Delay((uint32_t)slot * 100); break;
        default: HUX_JoystickUpdate(); break;
        }
        CheckConsistent();
    }

    /* Every pad goes; nothing of them may stay behind. */
    void End()
    {
        for (HUX_Joystick *j : joysticks_) HUX_JoystickClose(j);
        joysticks_.clear();
        HUX_SetHint("HUX_JOYSTICK_HIDAPI", "1");
        for (Pad &pad : pads_) {
            pad.device->on_open = nullptr;
            fake_.Unplug(*pad.device);
        }
        HUX_JoystickUpdate();
        HUX_JoystickUpdate();
        check(HUX_HIDAPI_devices == NULL);
        check(HUX_NumJoysticks() == 0);
        for (Pad &pad : pads_) {
            check(pad.device->open_handles == 0);
            Locked(*pad.device, [&] { pad.device->responder = nullptr; });
            fake_.Remove(*pad.device);
        }
        pads_.clear();
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    }

private:
    template <typename F>
    static void Locked(FakeHidDevice &d, F f)
    {
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        f();
    }

    Pad *PadAt(int slot) { return pads_.empty() ? nullptr : &pads_[(size_t)slot % pads_.size()]; }
    HUX_Joystick *JoystickAt(int slot)
    {
        return joysticks_.empty() ? nullptr : joysticks_[(size_t)slot % joysticks_.size()];
    }

    void Plug(const Kind &kind)
    {
        if (pads_.size() == kMaxPads) return;
        pads_.push_back({&fake_.Add(kind.vendor, kind.product, L"Fuzz Pad"), {}});
        Pad &pad = pads_.back();
        FakeHidDevice &d = *pad.device;
        d.serial = L"SERIAL" + std::to_wstring(serial_++);
        switch (kind.setup) {
        case Setup::PlayStation: {
            Report calibration(64, 0);
            for (size_t i = 1; i < 35; ++i) calibration[i] = (uint8_t)(i * 37);
            d.feature_answers[0x02] = d.feature_answers[0x05] = calibration;
            d.feature_answers[0x12] = {0x12, 1, 2, 3, 4, 5, (uint8_t)serial_, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            d.feature_answers[0x20] = Report(64, 0x20);
            d.Input(Report(64, 0x01));
            break;
        }
        case Setup::Switch: {
            const size_t index = pads_.size() - 1;
            d.responder = [this, index](FakeHidDevice &device, HidCall call, const Report &r) {
                if (call != HidCall::Write) return;
                for (const Report &a : pads_[index].emulator.Answer(r)) device.Input(a);
            };
            break;
        }
        case Setup::Steam: d.feature_answers[0x03] = steam_attributes; break;
        case Setup::None: break;
        }
    }

    /* The pad goes inside its next open, at its next set-up: by itself, or
       with a pass of another thread that finds it gone meanwhile. */
    void VanishInOpen(Pad &pad, bool other_pass)
    {
        FakeHidDevice *device = pad.device;
        device->on_open = [fake = &fake_, device, other_pass] {
            /* Once: the closure goes with the assignment, its copies stay. */
            FakeHID *f = fake;
            FakeHidDevice *d = device;
            const bool other = other_pass;
            d->on_open = nullptr;
            if (other) {
                d->listed = false;
                std::thread([] { HIDAPI_UpdateDeviceList(); }).join();
            }
            f->Unplug(*d);
        };
    }

    static void Request(HUX_Joystick *j, int slot)
    {
        static const uint8_t effect[] = {0x05, 0xFF, 0x00, 0x00, 0x10, 0x10};
        switch (slot % 4) {
        case 0: HUX_JoystickRumbleTriggers(j, 0x4000, 0x4000, 0); break;
        case 1: HUX_JoystickSetLED(j, 0x10, 0x20, 0x30); break;
        case 2: HUX_JoystickSendEffect(j, effect, sizeof(effect)); break;
        default: HUX_HIDAPI_JoystickDriver.SetSensorsEnabled(j, slot & 4 ? HUX_TRUE : HUX_FALSE); break;
        }
    }

    /* The core's count is its devices' instances; an attached joystick still
       has its instance on a listed device. */
    void CheckConsistent()
    {
        HUX_LockJoysticks();
        int instances = 0;
        for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d; d = d->next) {
            if (!d->parent && d->driver) instances += d->num_joysticks;
        }
        check(HUX_HIDAPI_JoystickDriver.GetCount() == instances);
        for (HUX_Joystick *j : joysticks_) {
            if (!HUX_JoystickGetAttached(j)) continue;
            bool found = false;
            for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d && !found; d = d->next) {
                found = std::find(d->joysticks, d->joysticks + d->num_joysticks, HUX_JoystickInstanceID(j)) !=
                    d->joysticks + d->num_joysticks;
            }
            check(found);
        }
        HUX_UnlockJoysticks();
    }

    FakeHID &fake_;
    std::vector<Pad> pads_;
    std::vector<HUX_Joystick *> joysticks_;
    int serial_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096) {
        return 0;
    }
    static Harness *harness = new Harness;
    Run run(harness->fake);
    Input in = {data, data + size};
    while (in.More()) {
        run.Command(in);
    }
    run.End();
    return 0;
}
