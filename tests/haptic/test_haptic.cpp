// The haptic core over force-feedback nodes: listing, opening by index, from
// the mouse and from joysticks, reference counts, effect slots, gain,
// autocenter, rumble and the error texts.
#define HUX_FAKE_UDEV_FUNCTIONS /* defined here, once */
#include "hux_haptic_test.h"

#include "hux_alloc_check.h"

namespace {

using hux_test::FakeNode;

// Adds nothing to the shared fixture; it only gives these tests their name.
class Haptic : public hux_test::HapticTest { };

// A valid constant force for tests that need some effect. Clearing it first leaves the fields not
// set here, such as the envelope, at 0. The direction of 9000 is 90 degrees in hundredths.
HUX_HapticEffect Constant(uint32_t length = 1000)
{
    HUX_HapticEffect e;
    HUX_zero(e);
    e.type = HUX_HAPTIC_CONSTANT;
    e.constant.direction.type = HUX_HAPTIC_POLAR;
    e.constant.direction.dir[0] = 9000;
    e.constant.length = length;
    e.constant.level = 0x2000;
    return e;
}

// Nodes are added before Start so that the first listing sees them. Two of the five qualify, and
// the probed one comes before the one from udev.
TEST_F(Haptic, ListsForceFeedbackNodesByProbeAndUdev)
{
    AddWheel("event3");
    kernel.AddGamepad("event4");                /* no force feedback */
    AddRumblePad("event5").can_write = false;   /* cannot be opened read-write */
    AddRumblePad("event50");                    /* beyond the probe: found by udev */
    AddRumblePad("event51").properties.clear(); /* neither: not a joystick to udev */
    Start();
    ASSERT_EQ(HUX_NumHaptics(), 2);
    EXPECT_STREQ(HUX_HapticName(0), "Test Wheel");
    // The request number includes the buffer size, so 128 must match the size the library asks
    // with. The failure is set after the listing and still takes effect, so the name is read when
    // asked for.
    kernel.Find("/dev/input/event50")->failing.insert(EVIOCGNAME(128));
    EXPECT_STREQ(HUX_HapticName(1), "/dev/input/event50") << "the path without a name";
    EXPECT_EQ(HUX_HapticName(2), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Haptic: There are 2 haptic devices available");
    EXPECT_EQ(HUX_HapticOpen(-1), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Haptic: There are 2 haptic devices available");
    // An index outside the list counts as not opened and gives 0.
    EXPECT_EQ(HUX_HapticOpened(5), 0);
}

TEST_F(Haptic, HotPlugThroughUdev)
{
    // The joystick subsystem is needed as well, because HUX_JoystickUpdate is what delivers the
    // notices to the haptic list.
    Start(HUX_INIT_HAPTIC | HUX_INIT_JOYSTICK);
    FakeNode &pad = AddRumblePad("event40");
    udev.Notify("add", pad);
    HUX_JoystickUpdate(); /* udev notices arrive while the joystick driver polls */
    EXPECT_EQ(HUX_NumHaptics(), 1);
    kernel.Unplug(pad);
    udev.Notify("remove", pad);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumHaptics(), 0);
}

TEST_F(Haptic, OpenTwiceIsOneDeviceWithTwoReferences)
{
    FakeNode &wheel = AddWheel("event0");
    AddRumblePad("event1");
    Start();
    HUX_Haptic *haptic = HUX_HapticOpen(0);
    ASSERT_TRUE(haptic) << HUX_GetError();
    // The second open gives the same pointer and adds a reference, so it takes two closes to
    // release the device.
    EXPECT_EQ(HUX_HapticOpen(0), haptic);
    EXPECT_EQ(HUX_HapticOpened(0), 1);
    EXPECT_EQ(HUX_HapticOpened(1), 0);
    EXPECT_EQ(HUX_HapticIndex(haptic), 0);
    /* Opening sets full gain and no centring. */
    EXPECT_EQ(wheel.FFWrites(FF_GAIN), std::vector<int>{0xFFFF});
    // One value for each although the device was opened twice: the second open sends nothing.
    EXPECT_EQ(wheel.FFWrites(FF_AUTOCENTER), std::vector<int>{0});

    HUX_Haptic *other = HUX_HapticOpen(1);
    ASSERT_TRUE(other);
    HUX_HapticClose(haptic);
    EXPECT_EQ(HUX_HapticNumEffects(haptic), 16) << "one reference is left";
    HUX_HapticClose(haptic);
    // The last reference is gone, so the old pointer is refused with -1 and an error text.
    EXPECT_EQ(HUX_HapticNumEffects(haptic), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Invalid haptic device identifier");
    EXPECT_EQ(HUX_HapticOpened(0), 0);
    EXPECT_EQ(HUX_HapticNumAxes(other), 2) << "the other device stays open";
    // The result is a set of bits, so an invalid device gives 0 here rather than -1.
    EXPECT_EQ(HUX_HapticQuery(nullptr), 0u);
    HUX_HapticClose(other);
}

TEST_F(Haptic, Capabilities)
{
    AddWheel("event0");
    AddRumblePad("event1");
    Start();
    HUX_Haptic *wheel = HUX_HapticOpen(0);
    HUX_Haptic *pad = HUX_HapticOpen(1);
    ASSERT_TRUE(wheel && pad);
    // Each bit follows from a force-feedback bit set by AddWheel, with FF_RUMBLE becoming
    // HUX_HAPTIC_LEFTRIGHT. FF_SQUARE is set on the wheel too but has no bit in this mask.
    EXPECT_EQ(HUX_HapticQuery(wheel),
              HUX_HAPTIC_CONSTANT | HUX_HAPTIC_SINE | HUX_HAPTIC_LEFTRIGHT | HUX_HAPTIC_TRIANGLE |
                  HUX_HAPTIC_SAWTOOTHUP | HUX_HAPTIC_SAWTOOTHDOWN | HUX_HAPTIC_RAMP | HUX_HAPTIC_SPRING |
                  HUX_HAPTIC_DAMPER | HUX_HAPTIC_INERTIA | HUX_HAPTIC_FRICTION | HUX_HAPTIC_CUSTOM | HUX_HAPTIC_GAIN |
                  HUX_HAPTIC_AUTOCENTER);
    EXPECT_EQ(HUX_HapticQuery(pad), HUX_HAPTIC_LEFTRIGHT);
    EXPECT_EQ(HUX_HapticNumEffectsPlaying(pad), 16);
    HUX_HapticEffect e = Constant();
    // Three answers: 1 for supported, 0 for not supported, and -1 when there is no effect to
    // judge.
    EXPECT_EQ(HUX_HapticEffectSupported(wheel, &e), 1);
    EXPECT_EQ(HUX_HapticEffectSupported(pad, &e), 0);
    EXPECT_EQ(HUX_HapticEffectSupported(pad, nullptr), -1);
}

TEST_F(Haptic, GainAndAutocenter)
{
    FakeNode &wheel = AddWheel("event0");
    FakeNode &pad = AddRumblePad("event1");
    Start();
    HUX_Haptic *haptic = HUX_HapticOpen(0);
    ASSERT_TRUE(haptic);
    // Forgets the gain and autocenter sent by the open, so only the calls below are compared.
    wheel.written.clear();
    // Percentages are scaled to 65535 and rounded down: 50 becomes 32767, and 100 becomes 65535.
    EXPECT_EQ(HUX_HapticSetGain(haptic, 50), 0);
    EXPECT_EQ(HUX_HapticSetAutocenter(haptic, 100), 0);
    EXPECT_EQ(wheel.FFWrites(FF_GAIN), std::vector<int>{32767});
    EXPECT_EQ(wheel.FFWrites(FF_AUTOCENTER), std::vector<int>{65535});

    struct Limit {
        const char *max;
        int sent;
    };
    // A request of 100 under a limit of 50 goes out as 32767. Limits outside 0 to 100 are pulled
    // to the nearest end, so 150 acts as 100 and -5 as 0.
    for (const Limit &l : {Limit{"50", 32767}, Limit{"150", 65535}, Limit{"-5", 0}}) {
        // The device stays open while the limit changes, so the variable must be read again at
        // each gain call.
        setenv("HUX_HAPTIC_GAIN_MAX", l.max, 1);
        wheel.written.clear();
        EXPECT_EQ(HUX_HapticSetGain(haptic, 100), 0);
        EXPECT_EQ(wheel.FFWrites(FF_GAIN), std::vector<int>{l.sent}) << l.max;
    }
    // The environment belongs to the whole process, so the limit would otherwise carry over into
    // later tests.
    unsetenv("HUX_HAPTIC_GAIN_MAX");

    // 101 and -1 are the first values outside the range on either side.
    EXPECT_EQ(HUX_HapticSetGain(haptic, 101), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Gain must be between 0 and 100.");
    EXPECT_EQ(HUX_HapticSetAutocenter(haptic, -1), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Autocenter must be between 0 and 100.");

    HUX_Haptic *rumble = HUX_HapticOpen(1);
    ASSERT_TRUE(rumble);
    // The open sends gain and autocenter only to a device that reports them, so this pad receives
    // nothing.
    EXPECT_TRUE(pad.written.empty()) << "neither is supported";
    EXPECT_EQ(HUX_HapticSetGain(rumble, 10), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Device does not support setting gain.");
    EXPECT_EQ(HUX_HapticSetAutocenter(rumble, 10), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Device does not support setting autocenter.");
    EXPECT_EQ(HUX_HapticPause(rumble), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Device does not support setting pausing.");
    // Unpausing succeeds even on a device that cannot pause, unlike HUX_HapticPause just above.
    EXPECT_EQ(HUX_HapticUnpause(rumble), 0);
}

TEST_F(Haptic, GainLimitAppliesAtOpen)
{
    FakeNode &wheel = AddWheel("event0");
    // Set before the open, because the open itself sends full gain and that is the call to be
    // limited.
    setenv("HUX_HAPTIC_GAIN_MAX", "50", 1);
    Start();
    EXPECT_TRUE(HUX_HapticOpen(0));
    unsetenv("HUX_HAPTIC_GAIN_MAX");
    EXPECT_EQ(wheel.FFWrites(FF_GAIN), std::vector<int>{32767});
}

TEST_F(Haptic, EffectSlots)
{
    FakeNode &wheel = AddWheel("event0");
    // Must be set before the open, which takes the number of slots from the device.
    wheel.effect_capacity = 2;
    Start();
    HUX_Haptic *haptic = HUX_HapticOpen(0);
    ASSERT_TRUE(haptic);
    ASSERT_EQ(HUX_HapticNumEffects(haptic), 2);

    // An endless length is sent as a replay length of 0, and the direction of 9000, a quarter
    // turn, as 16384, or 0x4000.
    HUX_HapticEffect e = Constant(HUX_HAPTIC_INFINITY);
    const int first = HUX_HapticNewEffect(haptic, &e);
    ASSERT_EQ(first, 0) << HUX_GetError();
    ASSERT_EQ(wheel.uploads.size(), 1u);
    EXPECT_EQ(wheel.uploads[0].type, FF_CONSTANT);
    EXPECT_EQ(wheel.uploads[0].replay.length, 0) << "endless";
    EXPECT_EQ(wheel.uploads[0].direction, 0x4000);
    // The kernel's id, which is not the slot number the library hands out. The device's writes are
    // keyed by this id, the library's calls by the slot.
    const int id = wheel.uploads[0].id;

    EXPECT_EQ(HUX_HapticRunEffect(haptic, first, HUX_HAPTIC_INFINITY), 0);
    EXPECT_EQ(HUX_HapticRunEffect(haptic, first, 3), 0);
    EXPECT_EQ(HUX_HapticStopEffect(haptic, first), 0);
    // An endless run is sent as the largest 32-bit count, a counted run as its number, and a stop
    // as 0.
    EXPECT_EQ(wheel.FFWrites(id), (std::vector<int>{0x7FFFFFFF, 3, 0}));

    /* An update keeps the effect's id and type. */
    e.constant.level = -100;
    EXPECT_EQ(HUX_HapticUpdateEffect(haptic, first, &e), 0);
    // Sending the old id again makes the kernel replace the effect in place instead of taking
    // another of its two.
    EXPECT_EQ(wheel.uploads.back().id, id);
    EXPECT_EQ(wheel.uploads.back().u.constant.level, -100);
    HUX_HapticEffect ramp;
    HUX_zero(ramp);
    ramp.type = HUX_HAPTIC_RAMP;
    EXPECT_EQ(HUX_HapticUpdateEffect(haptic, first, &ramp), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Updating effect type is illegal.");
    // The refused change of type did not reach the device, which still holds the constant force.
    EXPECT_EQ(wheel.effects[id].type, FF_CONSTANT);

    // The ramp takes slot 1, the last of two, so the next new effect finds no room.
    EXPECT_EQ(HUX_HapticNewEffect(haptic, &ramp), 1);
    EXPECT_EQ(HUX_HapticNewEffect(haptic, &e), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Device has no free space left.");
    HUX_HapticEffect custom;
    HUX_zero(custom);
    custom.type = HUX_HAPTIC_CUSTOM;
    // Frees a slot first, so that the custom effect is turned down for its type and not for lack
    // of space.
    HUX_HapticDestroyEffect(haptic, 1);
    EXPECT_EQ(HUX_HapticNewEffect(haptic, &custom), -1) << "reported, but refused";
    EXPECT_STREQ(HUX_GetError(), "Haptic: Unknown effect type.");
    EXPECT_EQ(HUX_HapticRunEffect(haptic, 1, 1), -1) << "a failed upload leaves the slot free";
    EXPECT_STREQ(HUX_GetError(), "Haptic: Invalid effect identifier.");
    HUX_HapticEffect rumble;
    HUX_zero(rumble);
    rumble.type = HUX_HAPTIC_LEFTRIGHT;
    // The slot is usable again after the failed attempt.
    EXPECT_EQ(HUX_HapticNewEffect(haptic, &rumble), 1);

    EXPECT_EQ(HUX_HapticStopAll(haptic), 0);
    EXPECT_EQ(HUX_HapticGetEffectStatus(haptic, first), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Device does not support status queries.");
    // One below the range, the first past the two slots, and a number that would become slot 0 if
    // cut to eight bits.
    for (int bad : {-1, 2, 256}) {
        EXPECT_EQ(HUX_HapticStopEffect(haptic, bad), -1);
        EXPECT_STREQ(HUX_GetError(), "Haptic: Invalid effect identifier.");
    }

    /* The last close removes what is left. */
    HUX_HapticClose(haptic);
    // Slots 0 and 1 were both still in use, so the close had to erase two effects.
    EXPECT_TRUE(wheel.effects.empty());
}

TEST_F(Haptic, EffectErrorsFromTheDevice)
{
    FakeNode &wheel = AddWheel("event0");
    Start();
    HUX_Haptic *haptic = HUX_HapticOpen(0);
    ASSERT_TRUE(haptic);
    HUX_HapticEffect e = Constant();
    // The same kernel request serves both new and updated effects, and the error text tells which
    // of the two failed.
    wheel.failing.insert(EVIOCSFF);
    EXPECT_EQ(HUX_HapticNewEffect(haptic, &e), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Error uploading effect to the device: Input/output error");
    wheel.failing.clear();
    // Slot 0 again: the failed attempt above did not use it up.
    const int slot = HUX_HapticNewEffect(haptic, &e);
    ASSERT_EQ(slot, 0);
    wheel.failing.insert(EVIOCSFF);
    EXPECT_EQ(HUX_HapticUpdateEffect(haptic, slot, &e), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Error updating the effect: Input/output error");

    // The uploads are done by now. From here each call must report the missing device through
    // errno, except stop-all, whose text carries no reason.
    kernel.Unplug(wheel); /* still open: the driver's texts */
    EXPECT_EQ(HUX_HapticRunEffect(haptic, slot, 1), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Unable to run the effect: No such device");
    EXPECT_EQ(HUX_HapticStopEffect(haptic, slot), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Unable to stop the effect: No such device");
    EXPECT_EQ(HUX_HapticStopAll(haptic), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Error while trying to stop all playing effects.");
    EXPECT_EQ(HUX_HapticSetGain(haptic, 10), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Error setting gain: No such device");
    // Destroy returns nothing, so the error text is the only sign that the kernel refused.
    HUX_HapticDestroyEffect(haptic, slot);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Error removing the effect from the device: No such device");
    EXPECT_EQ(HUX_HapticRunEffect(haptic, slot, 1), -1) << "the slot is free all the same";
    HUX_HapticClose(haptic);
}

TEST_F(Haptic, OpenFailures)
{
    FakeNode &wheel = AddWheel("event0");
    Start();
    // Changed after Start, because a node that cannot be opened for writing would not be listed in
    // the first place.
    wheel.can_write = false;
    EXPECT_EQ(HUX_HapticOpen(0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Unable to open /dev/input/event0: Permission denied");
    wheel.can_write = true;
    // Each step lets the open get further: first the open itself fails, then the feature query,
    // then the effect count.
    wheel.failing.insert(EVIOCGBIT(EV_FF, 128));
    EXPECT_EQ(HUX_HapticOpen(0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Unable to get device's features: Input/output error");
    // Assigning replaces the earlier failure, so the feature query succeeds this time and the open
    // reaches the next one.
    wheel.failing = {EVIOCGEFFECTS};
    EXPECT_EQ(HUX_HapticOpen(0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Unable to query device memory: Input/output error");
    // None of the failed opens leaves the device marked as open.
    EXPECT_EQ(HUX_HapticOpened(0), 0);
}

TEST_F(Haptic, SimpleRumble)
{
    struct Case {
        float strength;
        int type; /* FF_PERIODIC: the device has a sine wave */
        int magnitude;
    };
    // Strength is held to 1, so 2.0 gives the full 32767, and 0.5 gives 16383 rounded down. Motors
    // take a range twice as large, so the same 16383 is doubled to 32766.
    const Case cases[] = {
        {2.0f, FF_PERIODIC, 32767},
        {0.5f, FF_PERIODIC, 16383},
        {0.5f, FF_RUMBLE, 2 * 16383},
    };
    for (const Case &c : cases) {
        // Each case has its own fake kernel and udev, so event0 starts with just the effects
        // chosen here. Both live until the end of the pass.
        hux_test::FakeKernel case_kernel;
        hux_test::FakeUdev case_udev{case_kernel};
        FakeNode &n = case_kernel.AddGamepad("event0");
        // Every case has the motors, so the first two also show that a sine wave is preferred when
        // the device has both.
        n.FF(FF_RUMBLE);
        if (c.type == FF_PERIODIC) n.FF(FF_PERIODIC).FF(FF_SINE);
        Start();
        HUX_Haptic *haptic = HUX_HapticOpen(0);
        ASSERT_TRUE(haptic);
        EXPECT_EQ(HUX_HapticRumbleSupported(haptic), 1);
        EXPECT_EQ(HUX_HapticRumblePlay(haptic, 1.0f, 100), -1);
        EXPECT_STREQ(HUX_GetError(), "Haptic: Rumble effect not initialized on haptic device");
        ASSERT_EQ(HUX_HapticRumbleInit(haptic), 0) << HUX_GetError();
        // A second init succeeds without uploading again, as the single upload below shows.
        ASSERT_EQ(HUX_HapticRumbleInit(haptic), 0);
        ASSERT_EQ(n.uploads.size(), 1u);
        // Playing updates the effect made by the init with the new strength and length, then runs
        // it once.
        ASSERT_EQ(HUX_HapticRumblePlay(haptic, c.strength, 250), 0) << HUX_GetError();
        const ff_effect &e = n.uploads.back();
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.replay.length, 250);
        if (c.type == FF_PERIODIC) {
            EXPECT_EQ(e.u.periodic.waveform, FF_SINE);
            EXPECT_EQ(e.u.periodic.magnitude, c.magnitude);
            EXPECT_EQ(e.u.periodic.period, 1000);
        } else {
            EXPECT_EQ(e.u.rumble.strong_magnitude, c.magnitude);
            EXPECT_EQ(e.u.rumble.weak_magnitude, c.magnitude);
        }
        EXPECT_EQ(n.FFWrites(e.id), std::vector<int>{1});
        EXPECT_EQ(HUX_HapticRumbleStop(haptic), 0);
        EXPECT_EQ(n.FFWrites(e.id), (std::vector<int>{1, 0}));
        // Quits inside the loop, while the fakes of this pass still exist, and lets the next Start
        // list its devices afresh.
        HUX_Quit();
    }
}

TEST_F(Haptic, NoRumbleWithoutSineOrMotors)
{
    FakeNode &n = kernel.AddGamepad("event0");
    // A constant force alone is not enough for the simple rumble, which needs a sine wave or
    // motors.
    n.FF(FF_CONSTANT);
    Start();
    HUX_Haptic *haptic = HUX_HapticOpen(0);
    ASSERT_TRUE(haptic);
    EXPECT_EQ(HUX_HapticRumbleSupported(haptic), 0);
    EXPECT_EQ(HUX_HapticRumbleInit(haptic), -1);
    EXPECT_STREQ(HUX_GetError(), "Device doesn't support rumble");
    // Stopping needs a successful init too, so this fails with the text that playing too early
    // gives.
    EXPECT_EQ(HUX_HapticRumbleStop(haptic), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Rumble effect not initialized on haptic device");
}

TEST_F(Haptic, Mouse)
{
    AddRumblePad("event0");
    Start();
    EXPECT_EQ(HUX_MouseIsHaptic(), 0);
    EXPECT_EQ(HUX_HapticOpenFromMouse(), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Mouse isn't a haptic device.");
    // Quits so that the next Start builds its list again, now with the second node.
    HUX_Quit();

    // The mouse button is what makes this node count as a mouse; event0 has none and is passed
    // over, so the index is 1.
    AddRumblePad("event1").Key(BTN_MOUSE);
    Start();
    EXPECT_EQ(HUX_MouseIsHaptic(), 1);
    HUX_Haptic *haptic = HUX_HapticOpenFromMouse();
    ASSERT_TRUE(haptic);
    EXPECT_EQ(HUX_HapticIndex(haptic), 1);
}

TEST_F(Haptic, OpenFromJoysticks)
{
    FakeNode &pad = AddWheel("event0");
    kernel.AddGamepad("event1");
    /* Neither probed nor a joystick to udev: not in the haptic list. */
    FakeNode &hidden = AddRumblePad("event40");
    hidden.properties.clear();
    // Without udev the joystick driver finds the hidden pad by itself, so there are three
    // joysticks but one listed haptic device.
    HUX_SetHint("HUX_JOYSTICK_DISABLE_UDEV", "1");
    Start(HUX_INIT_HAPTIC | HUX_INIT_JOYSTICK);
    ASSERT_EQ(HUX_NumHaptics(), 1);
    ASSERT_EQ(HUX_NumJoysticks(), 3);

    HUX_Joystick *with = HUX_JoystickOpen(0);
    HUX_Joystick *without = HUX_JoystickOpen(1);
    HUX_Joystick *unlisted = HUX_JoystickOpen(2);
    ASSERT_TRUE(with && without && unlisted);
    EXPECT_EQ(HUX_JoystickIsHaptic(with), 1);
    EXPECT_EQ(HUX_JoystickIsHaptic(without), 0);
    EXPECT_EQ(HUX_JoystickIsHaptic(nullptr), -1);

    HUX_Haptic *haptic = HUX_HapticOpenFromJoystick(with);
    ASSERT_TRUE(haptic) << HUX_GetError();
    EXPECT_EQ(HUX_HapticIndex(haptic), 0);
    // The open device is recognised by its node, whether it is reached through the joystick or by
    // index, and the same pointer comes back.
    EXPECT_EQ(HUX_HapticOpenFromJoystick(with), haptic) << "the same node";
    EXPECT_EQ(HUX_HapticOpen(0), haptic);
    EXPECT_TRUE(pad.FFWrites(FF_GAIN).empty()) << "no gain set on this path";

    HUX_Haptic *second = HUX_HapticOpenFromJoystick(unlisted);
    ASSERT_TRUE(second) << HUX_GetError();
    // The device has no place in the list, so its index is 1, one past the only entry, and is not
    // valid for HUX_HapticOpen.
    EXPECT_EQ(HUX_HapticIndex(second), 1) << "the list's length";

    EXPECT_EQ(HUX_HapticOpenFromJoystick(without), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Joystick isn't a haptic device.");
    EXPECT_EQ(HUX_HapticOpenFromJoystick(nullptr), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Joystick isn't valid.");

    /* A virtual joystick is never a haptic device. */
    HUX_VirtualJoystickDesc desc;
    // Everything is cleared before the version and the axes are set, so the other fields of the
    // description are 0.
    HUX_zero(desc);
    desc.version = HUX_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.naxes = 2;
    const int virtual_index = HUX_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(virtual_index, 0);
    HUX_Joystick *virtual_joystick = HUX_JoystickOpen(virtual_index);
    ASSERT_TRUE(virtual_joystick);
    EXPECT_EQ(HUX_JoystickIsHaptic(virtual_joystick), 0);
    EXPECT_EQ(HUX_HapticOpenFromJoystick(virtual_joystick), nullptr);
}

TEST_F(Haptic, NoDevicesNoJoystickHaptics)
{
    kernel.AddGamepad("event0");
    Start(HUX_INIT_HAPTIC | HUX_INIT_JOYSTICK);
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_TRUE(joystick);
    EXPECT_EQ(HUX_HapticOpenFromJoystick(joystick), nullptr);
    // The empty list is reported before the joystick is looked at; otherwise the text would say
    // that the joystick isn't a haptic device.
    EXPECT_STREQ(HUX_GetError(), "Haptic: There are 0 haptic devices available");
}

TEST_F(Haptic, StartFailureKeepsNothing)
{
    AddWheel("event0");
    // Starting another subsystem first puts those lasting allocations into the count, so any
    // difference afterwards comes from the failed haptic start.
    Start(HUX_INIT_TIMER); /* what every start keeps until quit */
    const int before = HUX_GetNumAllocations();
    // The wheel is probed before udev starts, so this failure comes when there is already a device
    // to free.
    udev.fail_new = true;
    EXPECT_LT(HUX_InitSubSystem(HUX_INIT_HAPTIC), 0);
    EXPECT_STREQ(HUX_GetError(), "Could not initialize UDEV");
    EXPECT_EQ(HUX_GetNumAllocations(), before) << "the probed devices are freed";
    EXPECT_EQ(HUX_NumHaptics(), 0);
    udev.fail_new = false;
    Start();
    // One and not two: the failed start left no entry behind.
    EXPECT_EQ(HUX_NumHaptics(), 1);
}

}  // namespace
