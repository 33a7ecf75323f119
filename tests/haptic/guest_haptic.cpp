// Force feedback on a real kernel device (a uinput device in the QEMU guest
// that answers uploads): converted uploads, endless runs, gain, erase at
// destroy, and a haptic device opened from its joystick.
#include <gtest/gtest.h>

#include <errno.h>

#include <string>

#include "../joystick_linux/hux_guest_udev.h"
#include "HUX_internal.h"
#include "hux_uinput.h"

namespace {

using hux_test::UinputDesc;
using hux_test::UinputDevice;
using hux_test::UinputFF;
using hux_test::WaitFor;

// Gives each test its own uinput wheel and the index the library lists it under. The device has to
// exist, and be known to udev, before the library starts, and it goes away only after the library
// has quit.
class GuestHaptic : public ::testing::Test {
protected:
    void SetUp() override
    {
        UinputDesc desc = UinputDesc::Gamepad();
        desc.name = "HUX Guest Wheel";
        desc.ff = {FF_CONSTANT, FF_PERIODIC, FF_SINE, FF_SPRING, FF_RUMBLE, FF_GAIN, FF_AUTOCENTER};
        wheel_ = std::make_unique<UinputDevice>(desc);
        ASSERT_TRUE(wheel_->ok()) << strerror(errno);
        // Creating the device and udev learning of it are separate events, so starting the library
        // at once could miss the wheel.
        ASSERT_TRUE(WaitFor([this] { return hux_test::UdevListsJoystick(wheel_->EventNode()); }, [] {},
                            hux_test::DEVICE_WAIT_MS));
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_HAPTIC | HUX_INIT_JOYSTICK), 0) << HUX_GetError();
        for (int i = 0; i < HUX_NumHaptics(); ++i) {
            // The name may be null, and a std::string must not be built from that. Matching by
            // name keeps other haptic devices of the guest out of the test.
            const char *name = HUX_HapticName(i);
            if (name && std::string(name) == "HUX Guest Wheel") index_ = i;
        }
        ASSERT_GE(index_, 0) << "the wheel is not listed";
    }
    void TearDown() override
    {
        // Quit first, so the library lets go of the device while it still exists.
        HUX_Quit();
        wheel_.reset();
    }
    // The plays of this code.
    std::vector<int> Played(int code)
    {
        // Gain, autocenter and effect runs all arrive as code and value pairs in one list. The
        // code is FF_GAIN, FF_AUTOCENTER or an effect's id, and order of arrival is kept.
        std::vector<int> values;
        for (auto &p : wheel_->FF().played) {
            if (p.first == code) values.push_back(p.second);
        }
        return values;
    }
    // Writes reach the device's side some time after the library call returns, so tests wait for a
    // count before they compare values. The count includes earlier plays of the same code.
    bool WaitPlayed(int code, size_t count)
    {
        return wheel_->WaitFF([&](const UinputFF &) { return Played(code).size() >= count; });
    }

    std::unique_ptr<UinputDevice> wheel_;
    int index_ = -1;
};

TEST_F(GuestHaptic, UploadsRunsGainAndErase)
{
    HUX_Haptic *haptic = HUX_HapticOpen(index_);
    ASSERT_TRUE(haptic) << HUX_GetError();
    EXPECT_EQ(HUX_HapticNumEffects(haptic), 8);
    EXPECT_EQ(HUX_HapticQuery(haptic),
              HUX_HAPTIC_CONSTANT | HUX_HAPTIC_SINE | HUX_HAPTIC_SPRING | HUX_HAPTIC_LEFTRIGHT | HUX_HAPTIC_GAIN |
                  HUX_HAPTIC_AUTOCENTER);
    /* The open sets full gain and no centring. */
    ASSERT_TRUE(WaitPlayed(FF_GAIN, 1));
    EXPECT_EQ(Played(FF_GAIN), std::vector<int>{0xFFFF});
    ASSERT_TRUE(WaitPlayed(FF_AUTOCENTER, 1));
    EXPECT_EQ(Played(FF_AUTOCENTER), std::vector<int>{0});

    ASSERT_EQ(HUX_HapticSetGain(haptic, 50), 0);
    ASSERT_TRUE(WaitPlayed(FF_GAIN, 2));
    // Half of 65535 is 32767.5, rounded down.
    EXPECT_EQ(Played(FF_GAIN).back(), 32767);

    HUX_HapticEffect constant;
    HUX_zero(constant);
    constant.type = HUX_HAPTIC_CONSTANT;
    constant.constant.direction.type = HUX_HAPTIC_CARTESIAN;
    // This direction must come out as three quarters of a turn, 49152 of 65536, or 0xC000.
    constant.constant.direction.dir[0] = -1;
    constant.constant.length = HUX_HAPTIC_INFINITY;
    constant.constant.level = 0x3000;
    // Above the largest envelope time, so it is sent as 0x7FFF, 32767.
    constant.constant.attack_length = 40000;
    const int slot = HUX_HapticNewEffect(haptic, &constant);
    ASSERT_GE(slot, 0) << HUX_GetError();

    HUX_HapticEffect sine;
    HUX_zero(sine);
    sine.type = HUX_HAPTIC_SINE;
    sine.periodic.direction.type = HUX_HAPTIC_POLAR;
    // Hundredths of a degree: 18000 is half a turn, 0x8000 to the kernel. The phase of 9000 below
    // is a quarter, 16384.
    sine.periodic.direction.dir[0] = 18000;
    sine.periodic.length = 2000;
    sine.periodic.period = 100;
    sine.periodic.magnitude = -1000;
    sine.periodic.phase = 9000;
    const int sine_slot = HUX_HapticNewEffect(haptic, &sine);
    ASSERT_GE(sine_slot, 0) << HUX_GetError();

    // No wait is needed here, since the kernel holds an upload call until the device has answered
    // it. This is a copy, so later uploads do not show in it.
    UinputFF ff = wheel_->FF();
    ASSERT_EQ(ff.uploads.size(), 2u);
    const ff_effect c = ff.uploads[0];
    EXPECT_EQ(c.type, FF_CONSTANT);
    EXPECT_EQ(c.direction, 0xC000);
    EXPECT_EQ(c.replay.length, 0) << "endless";
    EXPECT_EQ(c.u.constant.level, 0x3000);
    EXPECT_EQ(c.u.constant.envelope.attack_length, 0x7FFF);
    const ff_effect s = ff.uploads[1];
    EXPECT_EQ(s.type, FF_PERIODIC);
    EXPECT_EQ(s.u.periodic.waveform, FF_SINE);
    EXPECT_EQ(s.direction, 0x8000);
    EXPECT_EQ(s.replay.length, 2000);
    EXPECT_EQ(s.u.periodic.magnitude, -1000);
    EXPECT_EQ(s.u.periodic.phase, 16384);
    EXPECT_NE(c.id, s.id);

    // The library takes its slot number, but the device sees the kernel's id, which is why the
    // plays are looked up by c.id. An endless run goes out as the largest 32-bit count, and a stop
    // is a play with value 0.
    ASSERT_EQ(HUX_HapticRunEffect(haptic, slot, HUX_HAPTIC_INFINITY), 0) << HUX_GetError();
    ASSERT_TRUE(WaitPlayed(c.id, 1));
    EXPECT_EQ(Played(c.id), std::vector<int>{0x7FFFFFFF});
    ASSERT_EQ(HUX_HapticStopEffect(haptic, slot), 0);
    ASSERT_TRUE(WaitPlayed(c.id, 2));
    EXPECT_EQ(Played(c.id).back(), 0);

    HUX_HapticDestroyEffect(haptic, slot);
    EXPECT_TRUE(wheel_->WaitFF([&](const UinputFF &f) { return f.erased.size() == 1 && f.erased[0] == c.id; }));

    /* The simple rumble on the sine wave. */
    ASSERT_EQ(HUX_HapticRumbleInit(haptic), 0) << HUX_GetError();
    ASSERT_EQ(HUX_HapticRumblePlay(haptic, 0.5f, 100), 0) << HUX_GetError();
    // A new copy is taken to see the rumble. Its strength of 0.5 becomes half of 32767, rounded
    // down to 16383.
    ff = wheel_->FF();
    EXPECT_EQ(ff.uploads.back().type, FF_PERIODIC);
    EXPECT_EQ(ff.uploads.back().u.periodic.magnitude, 16383);

    /* The last close removes what is left. */
    HUX_HapticClose(haptic);
    // Three in all: the constant effect destroyed above, then the sine and the rumble effect at
    // the close.
    EXPECT_TRUE(wheel_->WaitFF([](const UinputFF &f) { return f.erased.size() == 3; }));
}

TEST_F(GuestHaptic, OpenFromItsJoystick)
{
    int joystick_index = -1;
    for (int i = 0; i < HUX_NumJoysticks(); ++i) {
        if (std::string(HUX_JoystickNameForIndex(i)) == "HUX Guest Wheel") joystick_index = i;
    }
    ASSERT_GE(joystick_index, 0);
    HUX_Joystick *joystick = HUX_JoystickOpen(joystick_index);
    ASSERT_TRUE(joystick) << HUX_GetError();
    EXPECT_EQ(HUX_JoystickIsHaptic(joystick), 1);
    HUX_Haptic *haptic = HUX_HapticOpenFromJoystick(joystick);
    ASSERT_TRUE(haptic) << HUX_GetError();
    EXPECT_EQ(HUX_HapticIndex(haptic), index_);
    // Opening by index finds the device already opened through the joystick and adds a reference,
    // so two closes follow.
    EXPECT_EQ(HUX_HapticOpen(index_), haptic);
    EXPECT_EQ(HUX_HapticRumbleSupported(haptic), 1);
    HUX_HapticClose(haptic);
    HUX_HapticClose(haptic);
    HUX_JoystickClose(joystick);
}

}  // namespace
