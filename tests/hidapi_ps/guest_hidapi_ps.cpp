// The PlayStation drivers on real hidraw nodes in the QEMU guest. A PS5 pad
// on Bluetooth, emulated through uhid, is bound by the kernel's own driver
// as well (which checks the CRC of what the pad sends and makes its own
// output reports); the library reads it through hidraw as a game
// controller, rumbles it and waits for its lights reset. A PS3-compatible
// pad of another maker, bound by hid-generic, goes to the compatible-pad
// driver at the second match.
#include <gtest/gtest.h>

#include <math.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "../events/hux_events_test.h"
#include "hux_ps_test.h"
#include "hux_uhid.h"
#include "hux_wait_for.h"

namespace {

using hux_test::Bytes;
using hux_test::Put16;
using hux_test::TakeAll;
using hux_test::UhidDesc;
using hux_test::UhidDevice;
using hux_test::UhidReceived;

bool PumpUntil(const std::function<bool()> &done, int timeout_ms = hux_test::DEVICE_WAIT_MS)
{
    const auto step = [] {
        HUX_GameControllerUpdate();
        TakeAll();
    };
    step();
    return hux_test::WaitFor(done, step, timeout_ms, 5);
}

// The kernel driver bound to the HID device of a hidraw node.
std::string DriverOf(const std::string &hidraw)
{
    char target[256] = {};
    const std::string link = "/sys/class/hidraw/" + hidraw.substr(5) + "/device/driver";
    if (readlink(link.c_str(), target, sizeof(target) - 1) < 0) return "";
    const char *name = strrchr(target, '/');
    return name ? name + 1 : target;
}

// A PS5 pad on Bluetooth: its descriptor, its signed feature answers, and a
// thread that sends its state as 78-byte reports 0x31.
class BluetoothPS5 {
public:
    BluetoothPS5()
        : pad_(Desc())
    {
        state_.assign(72, 0);
        state_[0] = state_[1] = state_[2] = state_[3] = 0x80;
        state_[7] = 0x08;
        state_[32] = state_[36] = 0x80;  // no touch
        thread_ = std::thread([this] { Stream(); });
    }
    ~BluetoothPS5()
    {
        stop_ = true;
        thread_.join();
    }

    bool ok() const { return pad_.ok(); }
    std::string HidrawNode() const { return pad_.HidrawNode(); }
    std::vector<UhidReceived> Received() { return pad_.Received(); }

    // Changes the state block that every later report carries.
    void Set(const std::function<void(Bytes &)> &change)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        change(state_);
    }
    // Sends one report whose CRC does not hold, between the good ones.
    void SendBad(const Bytes &state)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Bytes report = Report(state);
        report[77] ^= 0xFF;
        pad_.Input(report);
    }
    void SetTimestamp(uint32_t timestamp) { timestamp_ = timestamp; }
    uint32_t timestamp() const { return timestamp_; }

private:
    static UhidDesc Desc()
    {
        UhidDesc desc;
        desc.name = "Wireless Controller";
        desc.vendor = 0x054C;
        desc.product = 0x0CE6;
        desc.bus = 0x05;
        Bytes address(20, 0);
        address[0] = 0x09;
        for (int i = 1; i <= 6; ++i) address[i] = (uint8_t)(0x10 * i);
        desc.answers[0x09] = hux_test::WithCRC(address, 0xA3);
        Bytes firmware(64, 0);
        firmware[0] = 0x20;
        Put16(firmware, 44, 0x0224);
        desc.answers[0x20] = hux_test::WithCRC(firmware, 0xA3);
        // Gyro sensitivity 1024 * 1080 / 17280 = 64, accelerometer 1: the
        // same scale as no calibration.
        Bytes calibration(41, 0);
        calibration[0] = 0x05;
        for (int axis = 0; axis < 3; ++axis) {
            Put16(calibration, 7 + 4 * axis, 8640);
            Put16(calibration, 9 + 4 * axis, (uint16_t)-8640);
            Put16(calibration, 23 + 4 * axis, 8192);
            Put16(calibration, 25 + 4 * axis, (uint16_t)-8192);
        }
        Put16(calibration, 19, 540);
        Put16(calibration, 21, 540);
        desc.answers[0x05] = hux_test::WithCRC(calibration, 0xA3);
        // Vendor reports: input 0x31 and 0x01, output 0x31, features 0x05,
        // 0x09 and 0x20.
        desc.descriptor = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x30, 0x15, 0x00, 0x26,
                           0xFF, 0x00, 0x75, 0x08, 0x95, 0x09, 0x81, 0x02, 0x06, 0x00, 0xFF, 0x85, 0x31,
                           0x09, 0x20, 0x95, 0x4D, 0x81, 0x02, 0x85, 0x31, 0x09, 0x21, 0x95, 0x4D, 0x91,
                           0x02, 0x85, 0x05, 0x09, 0x22, 0x95, 0x28, 0xB1, 0x02, 0x85, 0x09, 0x09, 0x23,
                           0x95, 0x13, 0xB1, 0x02, 0x85, 0x20, 0x09, 0x24, 0x95, 0x3F, 0xB1, 0x02, 0xC0};
        return desc;
    }
    Bytes Report(const Bytes &state)
    {
        Bytes report(78, 0);
        report[0] = 0x31;
        std::copy(state.begin(), state.end(), report.begin() + 2);
        const uint32_t t = timestamp_;
        for (int i = 0; i < 4; ++i) report[2 + 27 + i] = (uint8_t)(t >> (8 * i));
        return hux_test::WithCRC(report, 0xA1);
    }
    void Stream()
    {
        while (!stop_) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                pad_.Input(Report(state_));
            }
            timestamp_ += 100;
            // The pad's own pace: a report every 4 ms, as a real one sends.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }

    UhidDevice pad_;
    std::mutex mutex_;
    Bytes state_;
    std::atomic<uint32_t> timestamp_{1000000};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The library's effects reports among what reached the pad: the kernel's
// carry a sequence tag in byte 1 whose low nibble is 0.
std::vector<Bytes> LibraryReports(const std::vector<UhidReceived> &received)
{
    std::vector<Bytes> out;
    for (const UhidReceived &r : received) {
        if (r.type == UHID_OUTPUT && r.data.size() == 78 && r.data[0] == 0x31 && r.data[1] == 0x02) {
            out.push_back(r.data);
        }
    }
    return out;
}

TEST(GuestPS5, ABluetoothPadServedBesideTheKernelDriver)
{
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0) << HUX_GetError();
    BluetoothPS5 pad;
    ASSERT_TRUE(pad.ok()) << strerror(errno);
    ASSERT_TRUE(PumpUntil([] { return HUX_NumJoysticks() >= 1; })) << "not announced";
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "PS5 Controller");
    EXPECT_EQ(HUX_JoystickPathForIndex(0), pad.HidrawNode());
    EXPECT_EQ(HUX_GameControllerTypeForIndex(0), HUX_CONTROLLER_TYPE_PS5);
    EXPECT_EQ(DriverOf(pad.HidrawNode()), "playstation") << "the kernel's driver serves it as well";

    HUX_GameController *controller = HUX_GameControllerOpen(0);
    ASSERT_NE(controller, nullptr) << HUX_GetError();
    HUX_Joystick *joystick = HUX_GameControllerGetJoystick(controller);
    EXPECT_EQ(HUX_JoystickGetFirmwareVersion(joystick), 0x0224);
    EXPECT_STREQ(HUX_GameControllerGetSerial(controller), "60-50-40-30-20-10");
    ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_GYRO, HUX_TRUE), 0) << HUX_GetError();
    ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_ACCEL, HUX_TRUE), 0) << HUX_GetError();
    ASSERT_EQ(HUX_GameControllerSetLED(controller, 0x11, 0x22, 0x33), 0) << HUX_GetError();

    // Sticks, a button, a finger, motion.
    pad.Set([](Bytes &s) {
        s[0] = 0xFF;                                       // left X
        s[3] = 0x00;                                       // right Y
        s[5] = 0xFF;                                       // right trigger
        s[7] = 0x28;                                       // A, d-pad released
        Put16(s, 15, 1024);                                // gyro X
        Put16(s, 21, 8192);                                // accelerometer X
        const uint8_t point[] = {0x01, 0x80, 0x07, 0x42};  // X 1920, Y 1056
        std::copy(std::begin(point), std::end(point), s.begin() + 32);
    });
    EXPECT_TRUE(PumpUntil([&] { return HUX_GameControllerGetButton(controller, HUX_CONTROLLER_BUTTON_A) == 1; }));
    EXPECT_EQ(HUX_GameControllerGetAxis(controller, HUX_CONTROLLER_AXIS_LEFTX), 32767);
    EXPECT_EQ(HUX_GameControllerGetAxis(controller, HUX_CONTROLLER_AXIS_RIGHTY), -32768);
    EXPECT_EQ(HUX_GameControllerGetAxis(controller, HUX_CONTROLLER_AXIS_TRIGGERRIGHT), 32767);
    uint8_t down = 0;
    float x = 0, y = 0, pressure = 0;
    ASSERT_EQ(HUX_GameControllerGetTouchpadFinger(controller, 0, 0, &down, &x, &y, &pressure), 0);
    EXPECT_EQ(down, 1);
    EXPECT_NEAR(x, 1.0, 1e-3);
    EXPECT_NEAR(y, 1056.0 / 1070, 1e-3);
    float gyro[3] = {}, accel[3] = {};
    ASSERT_EQ(HUX_GameControllerGetSensorData(controller, HUX_SENSOR_GYRO, gyro, 3), 0);
    ASSERT_EQ(HUX_GameControllerGetSensorData(controller, HUX_SENSOR_ACCEL, accel, 3), 0);
    EXPECT_NEAR(gyro[0], 64.0 * M_PI / 180, 1e-3);
    EXPECT_NEAR(accel[0], 9.80665, 1e-3);

    // A report with a bad CRC changes nothing.
    pad.Set([](Bytes &s) { s[0] = 0x80; });
    ASSERT_TRUE(PumpUntil([&] { return HUX_GameControllerGetAxis(controller, HUX_CONTROLLER_AXIS_LEFTX) == 128; }));
    Bytes bad(72, 0);
    bad[0] = 0x00;
    bad[7] = 0x08;
    for (int i = 0; i < 5; ++i) pad.SendBad(bad);
    // Reports are read in order: once a later one's right X shows, the bad
    // ones were read.
    pad.Set([](Bytes &s) { s[2] = 0xC0; });
    ASSERT_TRUE(PumpUntil([&] { return HUX_GameControllerGetAxis(controller, HUX_CONTROLLER_AXIS_RIGHTX) == 16576; }));
    EXPECT_EQ(HUX_GameControllerGetAxis(controller, HUX_CONTROLLER_AXIS_LEFTX), 128);
    EXPECT_EQ(HUX_GameControllerGetButton(controller, HUX_CONTROLLER_BUTTON_A), 1);

    // Rumble: improved form, motor bytes, signed over 0xA2.
    ASSERT_EQ(HUX_GameControllerRumble(controller, 0xFFFF, 0x8000, 2000), 0) << HUX_GetError();
    Bytes rumble;
    EXPECT_TRUE(PumpUntil([&] {
        for (const Bytes &r : LibraryReports(pad.Received())) {
            if (r[2 + 38] == 0x04) rumble = r;
        }
        return !rumble.empty();
    })) << "no rumble report";
    ASSERT_FALSE(rumble.empty());
    EXPECT_EQ(rumble[2] & 0x02, 0x02);
    EXPECT_EQ(rumble[2 + 2], 0x80);
    EXPECT_EQ(rumble[2 + 3], 0xFF);
    EXPECT_EQ(hux_test::WithCRC(rumble, 0xA2), rumble) << "the CRC holds";

    // No light before the pad's clock reached the reset time.
    for (const Bytes &r : LibraryReports(pad.Received())) {
        EXPECT_EQ(r[3] & 0x0C, 0) << "a light change went out early";
    }
    pad.SetTimestamp(10200000);
    size_t reset_at = 0, light_at = 0;
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<Bytes> reports = LibraryReports(pad.Received());
        for (size_t i = 0; i < reports.size(); ++i) {
            if (!reset_at && (reports[i][3] & 0x08)) reset_at = i + 1;
            if (!light_at && (reports[i][3] & 0x04)) light_at = i + 1;
        }
        return light_at != 0;
    })) << "the light bar never went out";
    EXPECT_NE(reset_at, 0u);
    EXPECT_LT(reset_at, light_at) << "the reset block comes first";
    const std::vector<Bytes> reports = LibraryReports(pad.Received());
    if (light_at) {
        const Bytes &light = reports[light_at - 1];
        EXPECT_EQ(Bytes(light.begin() + 2 + 44, light.begin() + 2 + 47), (Bytes{0x11, 0x22, 0x33}));
        EXPECT_EQ(hux_test::WithCRC(light, 0xA2), light);
    }

    HUX_GameControllerClose(controller);
    HUX_Quit();
}

TEST(GuestPS3, ACompatiblePadGoesToTheCompatibleDriver)
{
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS3", "1");
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
    UhidDesc desc;
    desc.name = "Afterglow PS3 Controller";
    desc.vendor = 0x0E6F;
    desc.product = 0x0214;
    desc.bus = 0x05;
    // 27 input bytes and 8 feature bytes, without report ids.
    desc.descriptor = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x06, 0x00, 0xFF, 0x09, 0x20, 0x15, 0x00, 0x26, 0xFF,
                       0x00, 0x75, 0x08, 0x95, 0x1B, 0x81, 0x02, 0x09, 0x21, 0x95, 0x08, 0xB1, 0x02, 0xC0};
    desc.answers[0x03] = {0x03, 0x00, 0x26, 0x00, 0x00, 0x00, 0x00, 0x00};
    UhidDevice pad(desc);
    ASSERT_TRUE(pad.ok()) << strerror(errno);
    ASSERT_TRUE(PumpUntil([] { return HUX_NumJoysticks() == 1; })) << "not announced";
    EXPECT_EQ(DriverOf(pad.HidrawNode()), "hid-generic");

    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_NE(joystick, nullptr) << HUX_GetError();
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 15);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 16);
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));

    Bytes report(27, 0);
    report[0] = 0x02;  // A
    report[2] = 0x0F;
    report[3] = report[4] = report[5] = report[6] = 0x80;
    report[13] = 0xFF;  // pressure of A: axis 6
    ASSERT_TRUE(pad.Input(report));
    EXPECT_TRUE(PumpUntil([&] { return HUX_JoystickGetAxis(joystick, 6) == 32767; }));
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 128);
    HUX_JoystickClose(joystick);
    HUX_Quit();
}

}  // namespace
