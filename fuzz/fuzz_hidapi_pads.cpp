// What the Luna, Stadia, SHIELD and Steam Controller drivers read, on
// arbitrary bytes: the Steam assembler and state decoder on exact-size
// copies (a read past the end is seen), then input reports through FakeHID
// into the open joysticks of all six pads, and feature answers into the
// Steam Controller's reset. The first byte chooses the pad; the rest is cut
// into reports, each led by its length byte.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "../tests/common/hux_fakehid.h"
#include "../tests/common/hux_test_clock.h"
#include "HUX_internal.h"
#include "fuzz_check.h"
#include "joystick/hidapi/HUX_hidapi_steam.h"

namespace {

struct Ids {
    uint16_t vendor, product;
};
constexpr Ids pads[] = {
    {0x1949, 0x0419}, {0x0171, 0x0419}, {0x18D1, 0x9400}, {0x0955, 0x7210}, {0x0955, 0x7214}, {0x28DE, 0x1106},
};
constexpr int kSteam = 5;
constexpr int kPads = (int)(sizeof(pads) / sizeof(pads[0]));
/* The Steam Controller's answer to its attribute request. */
const hux_test::Report attributes = {0x03, 0xC0, 0x83, 0x05, 0x0B, 0x10, 0x27, 0x00, 0x00, 0,
                                     0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

struct Rig {
    hux_test::FakeHID fake;
    hux_test::TestClock clock;
    hux_test::FakeHidDevice *devices[kPads];
    HUX_Joystick *joysticks[kPads] = {};

    Rig()
    {
        HUX_SetHint("HUX_JOYSTICK_HIDAPI_STEAM", "1");
        for (int i = 0; i < kPads; ++i) {
            devices[i] = &fake.Add(pads[i].vendor, pads[i].product, L"Fuzz Pad");
        }
        devices[kSteam]->feature_answers[0x03] = attributes;
        check(HUX_InitSubSystem(HUX_INIT_JOYSTICK) == 0);
        check(HUX_NumJoysticks() == kPads);
        for (int i = 0; i < kPads; ++i) {
            joysticks[i] = HUX_JoystickOpen(i);
            check(joysticks[i] != nullptr);
        }
    }
};

Rig &TheRig()
{
    static Rig *rig = new Rig;
    return *rig;
}

std::vector<hux_test::Report> Cut(const uint8_t *data, size_t size)
{
    std::vector<hux_test::Report> reports;
    while (size > 0) {
        const size_t n = std::min<size_t>(data[0], size - 1);
        reports.emplace_back(data + 1, data + 1 + n);
        data += 1 + n;
        size -= 1 + n;
    }
    return reports;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::vector<hux_test::Report> reports = Cut(data + 1, size - 1);

    SteamControllerPacketAssembler assembler;
    HUX_Steam_InitAssembler(&assembler, HUX_TRUE);
    SteamControllerState state{};
    for (const hux_test::Report &r : reports) {
        const int length = HUX_Steam_AddSegment(&assembler, r.data(), (int)r.size());
        check(length >= -1 && length <= (int)sizeof(assembler.buffer) - 1 && (length <= 0 || length % 18 == 0));
        check(assembler.expected_segment >= 0 && assembler.expected_segment < 8);
        const std::vector<uint8_t> message(r.begin(), r.end());
        HUX_Steam_DecodeState(&state, message.data(), (int)message.size());
        check(state.left_trigger <= 32767 && state.right_trigger <= 32767);
    }

    Rig &rig = TheRig();
    const int pad = data[0] % kPads;
    if (pad == kSteam && (data[0] & 0x80)) {
        /* Feature answers for a reset: one each read, the last repeated. */
        hux_test::FakeHidDevice &steam = *rig.devices[kSteam];
        size_t next = 0;
        steam.responder = [&](hux_test::FakeHidDevice &d, hux_test::HidCall call, const hux_test::Report &) {
            if (call == hux_test::HidCall::GetFeature && next < reports.size()) {
                d.feature_answers[0x03] = reports[next++];
            }
        };
        HUX_JoystickClose(rig.joysticks[kSteam]);
        rig.joysticks[kSteam] = nullptr;
        for (int i = 0; i < HUX_NumJoysticks() && !rig.joysticks[kSteam]; ++i) {
            if (HUX_JoystickGetDeviceVendor(i) == 0x28DE) {
                rig.joysticks[kSteam] = HUX_JoystickOpen(i);
            }
        }
        steam.responder = nullptr;
        if (!rig.joysticks[kSteam]) {
            /* A failed reset takes the instance: plug in a fresh pad. */
            rig.fake.Unplug(steam);
            hux_test::FakeHidDevice &fresh = rig.fake.Add(0x28DE, 0x1106, L"Fuzz Pad");
            fresh.feature_answers[0x03] = attributes;
            rig.devices[kSteam] = &fresh;
            HUX_JoystickUpdate();
            const int last = HUX_NumJoysticks() - 1;
            check(last >= 0 && HUX_JoystickGetDeviceVendor(last) == 0x28DE);
            rig.joysticks[kSteam] = HUX_JoystickOpen(last);
        }
    } else {
        for (const hux_test::Report &r : reports) {
            rig.devices[pad]->Input(r);
        }
        HUX_JoystickUpdate();
        rig.clock.Advance(250);
    }
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
