// Open Linux joysticks: numbering of buttons, axes, hats and the trackball,
// axis correction, hats, reading event and joydev records, resync after
// lost events, and rumble.
#include "hux_linux_joystick_test.h"

#include "hux_memory_hooks.h"
#include "joystick/linux/HUX_sysjoystick_c.h"

namespace {

using hux_test::FakeNode;
using hux_test::TakeAll;

class Device : public hux_test::LinuxJoystickTest {
protected:
    // Starts with these hints and opens the only device.
    HUX_Joystick *OpenOnly(std::map<std::string, std::string> hints = {})
    {
        hints["HUX_JOYSTICK_DISABLE_UDEV"] = "1";
        Start(hints);
        EXPECT_EQ(HUX_NumJoysticks(), 1);
        HUX_Joystick *joystick = HUX_JoystickOpen(0);
        EXPECT_TRUE(joystick) << HUX_GetError();
        TakeAll();
        return joystick;
    }
    static LINUX_JoystickHWData *HW(HUX_Joystick *joystick) { return (LINUX_JoystickHWData *)joystick->hwdata; }
    static std::vector<int> Hats()
    {
        std::vector<int> values;
        for (const HUX_Event &e : TakeAll()) {
            if (e.type == HUX_JOYHATMOTION) values.push_back(e.joyhat.value);
        }
        return values;
    }
};

TEST(AxisCorrect, LinearAndDeadZones)
{
    struct Case {
        input_absinfo range;
        bool deadzones;
        int raw, expected;
    };
    const input_absinfo byte{0, 0, 255, 0, 0, 0}, full{0, -32768, 32767, 0, 16, 0}, flat{0, 0, 0, 0, 0, 0};
    const input_absinfo wide{0, INT32_MIN, INT32_MAX, 0, 0, 0}, quarter{0, -1000, 1000, 0, 600, 0};
    const Case cases[] = {
        {byte, false, 0, -32768},
        {byte, false, 127, -129},
        {byte, false, 128, 128},
        {byte, false, 255, 32767},
        {byte, false, 1000, 32767},
        {byte, false, -50, -32768},
        {full, true, -16, 0},
        {full, true, 15, 0},
        {full, true, 16, 0},
        {full, true, 17, 1},
        {full, true, -17, -1},
        {full, true, -32768, -32768},
        {full, true, 32767, 32767},
        {flat, false, 1234, 1234},
        {flat, true, -40000, -32768},
        {wide, false, INT32_MIN, -32768},
        {wide, false, INT32_MAX, 32767},
        /* A flat of more than a quarter of the range: the product is kept
           in 64 bits and clamped. */
        {quarter, true, 1000, -32768},
        {quarter, true, 599, 0},
    };
    for (const Case &c : cases) {
        LINUX_AxisCorrection correction{};
        LINUX_SetAxisCorrection(&correction, &c.range, c.deadzones);
        EXPECT_EQ(LINUX_AxisCorrect(&correction, c.raw), c.expected)
            << c.range.minimum << ".." << c.range.maximum << " flat " << c.range.flat << " dead zones " << c.deadzones
            << ": " << c.raw;
    }
    LINUX_AxisCorrection correction{};
    LINUX_SetAxisCorrection(&correction, &full, true);
    EXPECT_EQ(correction.coef[0], -33);
    EXPECT_EQ(correction.coef[1], 31);
    EXPECT_EQ(correction.coef[2], 4100);
}

TEST_F(Device, NumberingOfButtonsAxesHatsAndBall)
{
    FakeNode &n = kernel.Add("event0");
    n.id = input_id{BUS_USB, 0x1234, 0x0001, 1};
    n.name = "Mixed";
    n.Key(KEY_A).Key(BTN_TRIGGER).Key(BTN_THUMB).Key(BTN_TRIGGER_HAPPY1).Key(KEY_ESC);
    n.Abs(ABS_X, -100, 100, 2, 8).Abs(ABS_Y, -100, 100, 2, 8);
    n.Abs(ABS_HAT0X, -1, 1).Abs(ABS_HAT0Y, -1, 1);         /* a hat */
    n.Abs(ABS_HAT1X, -127, 127).Abs(ABS_HAT1Y, -127, 127); /* digital: a hat */
    n.Abs(ABS_HAT2X, -127, 127, 0, 10);                    /* with a flat: an axis */
    n.Abs(ABS_THROTTLE, 0, 255);
    n.Abs(ABS_RUDDER, 0, 255);
    n.failing.insert(EVIOCGABS(ABS_RUDDER)); /* its range read fails: dropped */
    n.Rel(REL_X);

    HUX_Joystick *joystick = OpenOnly();
    ASSERT_TRUE(joystick);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 5);
    EXPECT_EQ(HUX_JoystickNumHats(joystick), 2);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 4);
    EXPECT_EQ(HUX_JoystickNumBalls(joystick), 1);
    LINUX_JoystickHWData *hw = HW(joystick);
    /* Joystick buttons from BTN_JOYSTICK on come first, then the keyboard range. */
    EXPECT_EQ(hw->button_of_key[BTN_TRIGGER], 0);
    EXPECT_EQ(hw->button_of_key[BTN_THUMB], 1);
    EXPECT_EQ(hw->button_of_key[BTN_TRIGGER_HAPPY1], 2);
    EXPECT_EQ(hw->button_of_key[KEY_ESC], 3);
    EXPECT_EQ(hw->button_of_key[KEY_A], 4);
    /* Axes in code order; the hat codes taken as hats are none. */
    EXPECT_EQ(hw->axis_of_abs[ABS_X], 0);
    EXPECT_EQ(hw->axis_of_abs[ABS_Y], 1);
    EXPECT_EQ(hw->axis_of_abs[ABS_THROTTLE], 2);
    EXPECT_EQ(hw->axis_of_abs[ABS_HAT2X], 3);
    EXPECT_EQ(hw->axis_of_abs[ABS_RUDDER], LINUX_UNMAPPED);
    EXPECT_EQ(hw->axis_of_abs[ABS_HAT0X], LINUX_UNMAPPED);
    EXPECT_EQ(hw->hat_number[1], 1);
    HUX_JoystickClose(joystick);
}

TEST_F(Device, DigitalHatsHintMakesHatsOfEveryPair)
{
    kernel.AddGamepad("event0").Abs(ABS_HAT1X, -127, 127, 0, 10).Abs(ABS_HAT1Y, -127, 127, 0, 10);
    HUX_Joystick *joystick = OpenOnly({{"HUX_LINUX_DIGITAL_HATS", "1"}});
    ASSERT_TRUE(joystick);
    EXPECT_EQ(HUX_JoystickNumHats(joystick), 2);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 6);
    HUX_JoystickClose(joystick);
}

TEST_F(Device, ButtonsBeyondAByteAreNotNumbered)
{
    FakeNode &n = kernel.Add("event0");
    n.id = input_id{BUS_USB, 0x1234, 0x0002, 1};
    n.name = "Many Keys";
    n.Abs(ABS_X, 0, 255).Abs(ABS_Y, 0, 255).Key(BTN_TRIGGER);
    for (int code = 1; code < 300; ++code) n.Key(code);
    HUX_Joystick *joystick = OpenOnly();
    ASSERT_TRUE(joystick);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 255);
    /* Codes from 0x120 come first: key 287 would have been button 298, which
       wraps to 42 in a byte. */
    EXPECT_EQ(HW(joystick)->button_of_key[243], 254);
    EXPECT_EQ(HW(joystick)->button_of_key[287], LINUX_UNMAPPED);
    n.Push(EV_KEY, 287, 1);
    n.Sync();
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 42), 0);
    HUX_JoystickClose(joystick);
}

TEST_F(Device, ReadsAxesButtonsHatsAndBall)
{
    FakeNode &n = kernel.AddGamepad("event0");
    n.Rel(REL_X).Rel(REL_Y);
    n.absinfo[ABS_Z].value = 128; /* the full poll at open */
    n.Press(BTN_EAST, true);
    HUX_Joystick *joystick = OpenOnly();
    ASSERT_TRUE(joystick);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 2), 128) << "ABS_Z after the open's full poll";
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 1), 1);

    n.Push(EV_ABS, ABS_Z, 255);
    n.Push(EV_KEY, BTN_SOUTH, 1);
    n.Push(EV_KEY, BTN_NORTH, 2); /* repeat: ignored */
    n.Push(EV_ABS, ABS_HAT0X, 1);
    n.Push(EV_ABS, ABS_HAT0Y, -1);
    n.Push(EV_REL, REL_X, 3);
    n.Push(EV_REL, REL_X, 4);
    n.Push(EV_REL, REL_Y, -2);
    n.Push(EV_MSC, MSC_SCAN, 1);
    n.Push(EV_ABS, ABS_MAX, 7); /* beyond the map */
    n.Push(EV_KEY, KEY_MAX, 1);
    n.Sync();
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 2), 32767);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 1);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 2), 0);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 0), HUX_HAT_RIGHTUP);
    int dx = 0, dy = 0;
    EXPECT_EQ(HUX_JoystickGetBall(joystick, 0, &dx, &dy), 0);
    EXPECT_EQ(dx, 7);
    EXPECT_EQ(dy, -2);
    HUX_JoystickClose(joystick);
}

TEST_F(Device, BallMotionStopsAtSixteenBits)
{
    FakeNode &n = kernel.AddGamepad("event0");
    n.Rel(REL_X).Rel(REL_Y);
    HUX_Joystick *joystick = OpenOnly();
    ASSERT_TRUE(joystick);
    for (int i = 0; i < 3; ++i) {
        n.Push(EV_REL, REL_X, 30000);
        n.Push(EV_REL, REL_Y, -30000);
    }
    n.Push(EV_REL, REL_Y, INT32_MIN);
    HUX_JoystickUpdate();
    int dx = 0, dy = 0;
    EXPECT_EQ(HUX_JoystickGetBall(joystick, 0, &dx, &dy), 0);
    EXPECT_EQ(dx, 32767);
    EXPECT_EQ(dy, -32768);
    HUX_JoystickClose(joystick);
}

TEST_F(Device, HatPositionsWithAndWithoutDeadZones)
{
    struct Case {
        const char *dead_zones;
        std::vector<int> y_values;
        std::vector<int> expected;
    };
    const Case cases[] = {
        /* -10000 is not below -32768 / 3; -40000 widens the range. */
        {"1", {-10000, -20000, -40000, -20000, 0, 5000, 20000}, {HUX_HAT_UP, HUX_HAT_CENTERED, HUX_HAT_DOWN}},
        {"0", {-10000, 0, 1}, {HUX_HAT_UP, HUX_HAT_CENTERED, HUX_HAT_DOWN}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dead_zones);
        hux_test::FakeKernel case_kernel;
        hux_test::FakeUdev case_udev{case_kernel};
        FakeNode &n = case_kernel.Add("event0");
        n.id = input_id{BUS_USB, 0x1234, 0x0003, 1};
        n.name = "Hat";
        n.Key(BTN_TRIGGER).Abs(ABS_X, 0, 255).Abs(ABS_Y, 0, 255);
        n.Abs(ABS_HAT0X, -32768, 32767).Abs(ABS_HAT0Y, -32768, 32767);
        HUX_Joystick *joystick = OpenOnly({{"HUX_LINUX_HAT_DEADZONES", c.dead_zones}});
        ASSERT_TRUE(joystick);
        ASSERT_EQ(HUX_JoystickNumHats(joystick), 1);
        for (int y : c.y_values) n.Push(EV_ABS, ABS_HAT0Y, y);
        HUX_JoystickUpdate();
        EXPECT_EQ(Hats(), c.expected);
        HUX_JoystickClose(joystick);
        HUX_Quit();
    }
}

// Fails the first malloc of one size, once.
struct FailOneSize {
    static inline size_t size = 0;
    static inline HUX_malloc_func next = nullptr;
    static void *Malloc(size_t n)
    {
        if (n == size) {
            size = 0;
            return nullptr;
        }
        return next(n);
    }
};

TEST_F(Device, HatsAndBallWithoutStateReportNothing)
{
    for (bool ball : {false, true}) {
        SCOPED_TRACE(ball ? "ball" : "hat");
        hux_test::FakeKernel case_kernel;
        hux_test::FakeUdev case_udev{case_kernel};
        FakeNode &n = case_kernel.Add("event0");
        n.id = input_id{BUS_USB, 0x1234, 0x0004, 1};
        n.name = "Sparse";
        n.Key(BTN_TRIGGER).Abs(ABS_X, 0, 255).Abs(ABS_Y, 0, 255);
        if (ball) n.Rel(REL_X);
        else n.Abs(ABS_HAT0X, -1, 1);
        StartWithoutUdev();
        HUX_Joystick *joystick;
        {
            /* The state of one hat or ball is the open's only malloc of this size. */
            FailOneSize::size = 2 * sizeof(int);
            HUX_calloc_func c;
            HUX_realloc_func r;
            HUX_free_func f;
            HUX_GetMemoryFunctions(&FailOneSize::next, &c, &r, &f);
            hux_test::ScopedMemoryHooks hooks(FailOneSize::Malloc);
            joystick = HUX_JoystickOpen(0);
        }
        ASSERT_TRUE(joystick) << HUX_GetError();
        EXPECT_EQ(HUX_JoystickNumHats(joystick) + HUX_JoystickNumBalls(joystick), 0);
        TakeAll();
        n.Push(EV_ABS, ABS_HAT0X, 1);
        n.Push(EV_REL, REL_X, 5);
        n.Sync();
        HUX_JoystickUpdate();
        for (const HUX_Event &e : TakeAll()) {
            EXPECT_NE(e.type, HUX_JOYHATMOTION);
            EXPECT_NE(e.type, HUX_JOYBALLMOTION);
        }
        HUX_JoystickClose(joystick);
        HUX_Quit();
    }
}

TEST_F(Device, LostEventsAreIgnoredUntilTheNextReportThenEverythingIsRead)
{
    FakeNode &n = kernel.AddGamepad("event0");
    HUX_Joystick *joystick = OpenOnly();
    ASSERT_TRUE(joystick);
    n.Push(EV_SYN, SYN_DROPPED, 0);
    n.Push(EV_KEY, BTN_SOUTH, 1);
    n.Push(EV_ABS, ABS_Z, 255);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 0);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 2), -32768);

    /* The state the kernel holds now is what counts. */
    n.Press(BTN_WEST, true);
    n.absinfo[ABS_RZ].value = 255;
    n.absinfo[ABS_HAT0X].value = -1;
    n.Sync();
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 0);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 3), 1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 5), 32767);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 0), HUX_HAT_LEFT);
    HUX_JoystickClose(joystick);
}

TEST_F(Device, JoydevRecordsAndMaps)
{
    FakeNode &js = kernel.AddJoydev("js0", {ABS_X, ABS_Y, ABS_HAT0X, ABS_HAT0Y}, {BTN_A, BTN_B});
    HUX_Joystick *joystick = OpenOnly({{"HUX_LINUX_JOYSTICK_CLASSIC", "1"}});
    ASSERT_TRUE(joystick);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 2);
    EXPECT_EQ(HUX_JoystickNumHats(joystick), 1);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 2);
    EXPECT_EQ(HUX_JoystickHasRumble(joystick), HUX_FALSE);

    js.PushJs(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 20000); /* the state again, after an overflow */
    js.PushJs(JS_EVENT_AXIS, 1, -20000);                /* joydev scales: passed as is */
    js.PushJs(JS_EVENT_AXIS, 2, -32767);
    js.PushJs(JS_EVENT_BUTTON, 1, 1);
    js.PushJs(JS_EVENT_BUTTON, 200, 1); /* no such button */
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 20000);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), -20000);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 0), HUX_HAT_LEFT);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 1), 1);
    HUX_JoystickClose(joystick);
}

TEST_F(Device, JoydevStateAtOpenIsWhereTheAxesRest)
{
    FakeNode &js = kernel.AddJoydev("js0", {ABS_X, ABS_Y, ABS_HAT0X, ABS_HAT0Y}, {BTN_A, BTN_B});
    js.PushJs(JS_EVENT_BUTTON | JS_EVENT_INIT, 1, 1);
    js.PushJs(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 300);
    js.PushJs(JS_EVENT_AXIS | JS_EVENT_INIT, 2, 32767);
    HUX_Joystick *joystick = OpenOnly({{"HUX_LINUX_JOYSTICK_CLASSIC", "1"}});
    ASSERT_TRUE(joystick);
    int16_t initial = 0;
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 300) << "two axes, yet not taken for jitter around 0";
    EXPECT_TRUE(HUX_JoystickGetAxisInitialState(joystick, 0, &initial));
    EXPECT_EQ(initial, 300);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 1), 1);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 0), HUX_HAT_RIGHT);

    /* The first real move posts the resting value, then the move. */
    js.PushJs(JS_EVENT_AXIS, 0, 600);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 300) << "jitter";
    js.PushJs(JS_EVENT_AXIS, 0, 900);
    HUX_JoystickUpdate();
    std::vector<int> posted;
    for (const HUX_Event &e : TakeAll()) {
        if (e.type == HUX_JOYAXISMOTION) posted.push_back(e.joyaxis.value);
    }
    EXPECT_EQ(posted, (std::vector<int>{300, 900}));
    HUX_JoystickClose(joystick);
}

TEST_F(Device, JoydevMapFailureDropsThatKind)
{
    FakeNode &js = kernel.AddJoydev("js0", {ABS_X, ABS_Y}, {BTN_A, BTN_B});
    js.failing.insert(JSIOCGBTNMAP);
    HUX_Joystick *joystick = OpenOnly({{"HUX_LINUX_JOYSTICK_CLASSIC", "1"}});
    ASSERT_TRUE(joystick);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 0);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 2);
    js.PushJs(JS_EVENT_BUTTON, 0, 1);
    HUX_JoystickUpdate();
    HUX_JoystickClose(joystick);
}

TEST_F(Device, DeviceAnsweringNothingOpensEmpty)
{
    FakeNode &n = kernel.AddGamepad("event0");
    HUX_SetHint("HUX_JOYSTICK_DISABLE_UDEV", "1");
    Start();
    n.evdev = false;
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_TRUE(joystick) << HUX_GetError();
    EXPECT_EQ(HUX_JoystickNumAxes(joystick) + HUX_JoystickNumButtons(joystick) + HUX_JoystickNumHats(joystick) +
                  HUX_JoystickNumBalls(joystick),
              0);
    HUX_JoystickClose(joystick);
}

TEST_F(Device, OpenFailure)
{
    FakeNode &n = kernel.AddGamepad("event0");
    StartWithoutUdev();
    n.can_open = false;
    EXPECT_EQ(HUX_JoystickOpen(0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Unable to open /dev/input/event0");
}

struct Uploaded {
    int type;
    int strong, weak, magnitude;
};

TEST_F(Device, RumbleEffects)
{
    struct Case {
        std::vector<int> ff;
        uint16_t low, high;
        Uploaded expected;
    };
    const Case cases[] = {
        {{FF_RUMBLE}, 0x1234, 0x5678, {FF_RUMBLE, 0x1234, 0x5678, 0}},
        {{FF_RUMBLE, FF_PERIODIC, FF_SINE}, 0x1234, 0x5678, {FF_RUMBLE, 0x1234, 0x5678, 0}},
        {{FF_PERIODIC, FF_SINE}, 0xFFFF, 0, {FF_PERIODIC, 0, 0, 0x3FFF}},
    };
    for (const Case &c : cases) {
        hux_test::FakeKernel case_kernel;
        hux_test::FakeUdev case_udev{case_kernel};
        FakeNode &n = case_kernel.AddGamepad("event0");
        for (int bit : c.ff) n.FF(bit);
        HUX_Joystick *joystick = OpenOnly();
        ASSERT_TRUE(joystick);
        EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
        ASSERT_EQ(HUX_JoystickRumble(joystick, c.low, c.high, 1000), 0) << HUX_GetError();
        ASSERT_EQ(n.uploads.size(), 1u);
        const ff_effect &e = n.uploads[0];
        EXPECT_EQ(e.type, c.expected.type);
        EXPECT_EQ(e.replay.length, 0xFFFF);
        if (e.type == FF_RUMBLE) {
            EXPECT_EQ(e.u.rumble.strong_magnitude, c.expected.strong);
            EXPECT_EQ(e.u.rumble.weak_magnitude, c.expected.weak);
        } else {
            EXPECT_EQ(e.u.periodic.waveform, FF_SINE);
            EXPECT_EQ(e.u.periodic.magnitude, c.expected.magnitude);
        }
        EXPECT_EQ(n.FFWrites(e.id), std::vector<int>{1});

        /* The kernel lost the effect: it goes up again as a new one. */
        n.effects.clear();
        ASSERT_EQ(HUX_JoystickRumble(joystick, 1, 2, 1000), 0) << HUX_GetError();
        EXPECT_EQ(n.uploads.size(), 2u);
        const int id = n.uploads.back().id;
        HUX_JoystickClose(joystick);
        EXPECT_EQ(n.erased, std::vector<int>{id});
        HUX_Quit();
    }
}

TEST_F(Device, RumbleErrors)
{
    FakeNode &n = kernel.AddGamepad("event0");
    n.FF(FF_RUMBLE);
    n.can_write = false; /* opened read-only */
    HUX_Joystick *joystick = OpenOnly();
    ASSERT_TRUE(joystick);
    EXPECT_EQ(HUX_JoystickRumble(joystick, 100, 100, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't start rumble effect: Bad file descriptor");
    n.failing.insert(EVIOCSFF);
    EXPECT_EQ(HUX_JoystickRumble(joystick, 200, 200, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't update rumble effect: Input/output error");
    HUX_JoystickClose(joystick);
}

TEST_F(Device, NoRumbleWithoutForceFeedback)
{
    kernel.AddGamepad("event0");
    HUX_Joystick *joystick = OpenOnly();
    ASSERT_TRUE(joystick);
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), -1);
    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 1, 1, 0), -1);
    HUX_JoystickClose(joystick);
}

}  // namespace
