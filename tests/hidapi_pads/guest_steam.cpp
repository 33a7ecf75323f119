// The Steam Controller driver on a real hidraw node in the QEMU guest: a
// uhid pad 28DE:1106 on Bluetooth, served by hid-generic, whose emulator
// answers feature reads without the report id as a Bluetooth LE stack
// does. It gets the reset as feature segments on open, reports its update
// interval, sends state messages the driver decodes, and gets the restore
// on close.
#include <gtest/gtest.h>

#include <linux/uhid.h>

#include <chrono>
#include <functional>
#include <thread>

#include "../events/hux_events_test.h"
#include "hux_report_tap.h"
#include "hux_uhid.h"
#include "hux_wait_for.h"
#include "joystick/HUX_sysjoystick.h"

namespace {

using hux_test::Bytes;
using hux_test::ReportTap;
using hux_test::TakeAll;
using hux_test::UhidDesc;
using hux_test::UhidDevice;

// Pumps until done(), up to timeout_ms.
bool PumpUntil(const std::function<bool()> &done, int timeout_ms = hux_test::DEVICE_WAIT_MS)
{
    const auto step = [] { HUX_JoystickUpdate(); };
    step();
    return hux_test::WaitFor(done, step, timeout_ms);
}

// Report 3 of 19 vendor bytes, in and as a feature.
Bytes SteamDescriptor()
{
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x00,
            0x75, 0x08, 0x95, 0x13, 0x09, 0x02, 0x81, 0x02, 0x09, 0x03, 0xB1, 0x02, 0xC0};
}

// A one-segment message as the 20-byte report that carries it.
Bytes Segment(Bytes message)
{
    message.resize(18, 0);
    message.insert(message.begin(), {0x03, 0xC0});
    return message;
}

// The feature segments the pad received, from the n-th on.
std::vector<Bytes> FeaturesFrom(UhidDevice &pad, size_t n)
{
    std::vector<Bytes> out;
    for (const auto &r : pad.Received()) {
        if (r.type == UHID_SET_REPORT) out.push_back(r.data);
    }
    return std::vector<Bytes>(out.begin() + std::min(n, out.size()), out.end());
}

void Put16(Bytes &b, size_t at, int v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

TEST(GuestSteam, ResetStateAndRestoreOverHidraw)
{
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_STEAM", "1");
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
    TakeAll();

    UhidDesc desc;
    desc.name = "HUX Guest Steam Pad";
    desc.vendor = 0x28DE;
    desc.product = 0x1106;
    desc.descriptor = SteamDescriptor();
    UhidDevice pad(desc);
    ASSERT_TRUE(pad.ok()) << strerror(errno);
    // The attribute answer without its report id: the HID layer puts it back.
    pad.Answer(0x03, {0xC0, 0x83, 0x05, 0x0B, 0x10, 0x27, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    ASSERT_TRUE(PumpUntil([&] { return !pad.HidrawNode().empty(); })) << "no hidraw node for 28DE:1106";
    ASSERT_TRUE(PumpUntil([] { return HUX_NumJoysticks() == 1; })) << "not announced";
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "Steam Controller");
    EXPECT_EQ(HUX_JoystickPathForIndex(0), pad.HidrawNode());

    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_NE(joystick, nullptr) << HUX_GetError();
    EXPECT_EQ(FeaturesFrom(pad, 0),
              (std::vector<Bytes>{
                  Segment({0x83}), Segment({0x81}), Segment({0x8E, 0x00}),
                  Segment({0x87, 0x0C, 0x31, 0x02, 0x00, 0x07, 0x07, 0x00, 0x08, 0x07, 0x00, 0x18, 0x00, 0x00})}));
    ASSERT_EQ(joystick->nsensors, 2);
    EXPECT_FLOAT_EQ(joystick->sensors[0].rate, 100.0f) << "the interval of the repaired answer";

    HUX_LockJoysticks();
    EXPECT_EQ(joystick->driver->SetSensorsEnabled(joystick, HUX_TRUE), 0) << HUX_GetError();
    HUX_UnlockJoysticks();
    EXPECT_EQ(FeaturesFrom(pad, 4), (std::vector<Bytes>{Segment({0x87, 0x03, 0x30, 0x18, 0x00})}));

    // Buttons (A), the left stick, the left pad touched and pushed up, the
    // right pad, then the accelerometer and gyroscope.
    ReportTap tap;
    Bytes state = {0x94, 0x0F, 0x80, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(state, 5, 1000);    // left stick x
    Put16(state, 7, -2000);   // left stick y
    Put16(state, 11, 20000);  // left pad y
    Put16(state, 15, -500);   // right pad y
    Bytes message = state;
    message.resize(36, 0);
    Put16(message, 17, 4096);   // accel x
    Put16(message, 23, -8192);  // gyro x
    Bytes first(message.begin(), message.begin() + 18), second(message.begin() + 18, message.end());
    first.insert(first.begin(), {0x03, 0x80});
    second.insert(second.begin(), {0x03, 0xC1});
    ASSERT_TRUE(pad.Input(first));
    ASSERT_TRUE(pad.Input(second));
    EXPECT_TRUE(PumpUntil([&] { return HUX_JoystickGetButton(joystick, 0) == 1; })) << "no state decoded";
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 1000);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), 1999);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 11), 1) << "d-pad up from the left pad";
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 3), ~(int)(-500 * 0.9659258f)) << "the right pad, turned";
    bool gyro = false, accel = false;
    for (const HUX_JoystickReport &r : tap.Reports()) {
        if (r.kind != HUX_JOYSTICK_REPORT_SENSOR) continue;
        if (r.index == HUX_SENSOR_GYRO) gyro = r.data[0] == -0.25f * 34.906586f && r.timestamp_us == 10000;
        if (r.index == HUX_SENSOR_ACCEL) accel = r.data[0] == 0.125f * 2 * 9.80665f;
    }
    EXPECT_TRUE(gyro);
    EXPECT_TRUE(accel);

    HUX_JoystickClose(joystick);
    EXPECT_EQ(FeaturesFrom(pad, 5),
              (std::vector<Bytes>{Segment({0x85}), Segment({0x8E, 0x00}), Segment({0x87, 0x03, 0x08, 0x00, 0x00})}));
    pad.Destroy();
    EXPECT_TRUE(PumpUntil([] { return HUX_NumJoysticks() == 0; }));
    HUX_Quit();
}

}  // namespace
