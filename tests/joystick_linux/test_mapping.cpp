// The automatic gamepad mapping of Linux joysticks from the codes their
// devices report.
#include "hux_linux_joystick_test.h"

// Found by argument lookup: the record is in the global namespace.
bool operator==(const HUX_InputMapping &a, const HUX_InputMapping &b)
{
    // Both fields must match: button 1 and axis 1 have the same target and differ only in kind.
    return a.kind == b.kind && a.target == b.target;
}
std::ostream &operator<<(std::ostream &os, const HUX_InputMapping &m)
{
    // Without the cast the 8-bit target would be printed as a character.
    return os << "{kind " << m.kind << ", target " << (int)m.target << "}";
}

namespace {

using hux_test::FakeNode;

class Mapping : public hux_test::LinuxJoystickTest {
protected:
    // The mapping of the only device, or false.
    bool Map(HUX_GamepadMapping *out)
    {
        // Cleared first, so that nothing left in the caller's record can pass for an answer.
        HUX_zerop(out);
        return HUX_PrivateJoystickGetAutoGamepadMapping(0, out);
    }
};

HUX_InputMapping Button(int n)
{
    return {EMappingKind_Button, (uint8_t)n};
}
HUX_InputMapping Axis(int n)
{
    return {EMappingKind_Axis, (uint8_t)n};
}
HUX_InputMapping Hat(int hat, int mask)
{
    // The hat number sits in the high four bits and the direction mask in the low four: Hat(0, 4)
    // gives 0x04 and Hat(1, 2) would give 0x12. The masks are 1 up, 2 right, 4 down and 8 left.
    return {EMappingKind_Hat, (uint8_t)(hat << 4 | mask)};
}
const HUX_InputMapping None{EMappingKind_None, 0};

TEST_F(Mapping, FullPad)
{
    /* Buttons in code order: south 0, east 1, north 2, west 3, tl 4, tr 5,
       select 6, start 7, mode 8, thumbl 9, thumbr 10; axes X, Y, Z, RX, RY,
       RZ are 0 to 5; the hat pair is hat 0. */
    FakeNode &pad = kernel.AddGamepad("event0");
    StartWithoutUdev();
    HUX_GamepadMapping m;
    ASSERT_TRUE(Map(&m));
    EXPECT_EQ(m.a, Button(0));
    EXPECT_EQ(m.b, Button(1));
    // x takes north and y takes west for this vendor id; the Sony test below expects the reverse.
    EXPECT_EQ(m.x, Button(2));
    EXPECT_EQ(m.y, Button(3));
    EXPECT_EQ(m.leftshoulder, Button(4));
    EXPECT_EQ(m.rightshoulder, Button(5));
    EXPECT_EQ(m.back, Button(6));
    EXPECT_EQ(m.start, Button(7));
    EXPECT_EQ(m.guide, Button(8));
    EXPECT_EQ(m.leftstick, Button(9));
    EXPECT_EQ(m.rightstick, Button(10));
    EXPECT_EQ(m.leftx, Axis(0));
    EXPECT_EQ(m.lefty, Axis(1));
    EXPECT_EQ(m.lefttrigger, Axis(2));
    EXPECT_EQ(m.rightx, Axis(3));
    EXPECT_EQ(m.righty, Axis(4));
    EXPECT_EQ(m.righttrigger, Axis(5));
    EXPECT_EQ(m.dpup, Hat(0, 1));
    EXPECT_EQ(m.dpdown, Hat(0, 4));
    EXPECT_EQ(m.dpleft, Hat(0, 8));
    EXPECT_EQ(m.dpright, Hat(0, 2));
    // Entries for which the pad reports no fitting code stay empty.
    EXPECT_EQ(m.misc1, None);
    EXPECT_EQ(m.paddle1, None);

    /* The answer is kept: no second open. */
    const int opens = pad.opens;
    HUX_GamepadMapping again;
    ASSERT_TRUE(Map(&again));
    EXPECT_EQ(pad.opens, opens);
    EXPECT_EQ(again.dpleft, Hat(0, 8));
}

TEST_F(Mapping, SonyPadsSwapNorthAndWest)
{
    // The same pad as in FullPad apart from its ids, so the ids alone cause the swap.
    FakeNode &pad = kernel.AddGamepad("event0", 0x054C, 0x0268);
    StartWithoutUdev();
    HUX_GamepadMapping m;
    ASSERT_TRUE(Map(&m));
    EXPECT_EQ(m.x, Button(3));
    EXPECT_EQ(m.y, Button(2));
}

TEST_F(Mapping, ShouldersTriggersAndDpadFallBacks)
{
    struct Case {
        const char *what;
        void (*build)(FakeNode &);
        // Up to four mapping entries to compare, as member pointers. Unused places are null and
        // end the comparison loop.
        HUX_InputMapping HUX_GamepadMapping::*entry[4];
        HUX_InputMapping expected[4];
    };
    // Every case starts from this pad: south is button 0, X and Y are axes 0 and 1. Codes added by
    // a case therefore number from button 1 and axis 2.
    auto base = [](FakeNode &n) {
        n.id = input_id{BUS_USB, 0x1234, 0x0099, 1};
        n.name = "Pad";
        n.Key(BTN_SOUTH).Abs(ABS_X, -32768, 32767).Abs(ABS_Y, -32768, 32767);
    };
    // Hats are numbered by presence, so a lone hat 1 or hat 2 pair is still Hat(0, ...). A range
    // of -1 to 1 makes a hat, while -100 to 100 makes two axes, here 2 for the X code and 3 for
    // the Y code. The left shoulder or trigger comes from the Y code and the right one from X,
    // hence Hat(0, 4) and Hat(0, 2), or Axis(3) and Axis(2).
    const Case cases[] = {
        {"one shoulder button and hat 1: both from the hat",
         [](FakeNode &n) { n.Key(BTN_TL).Abs(ABS_HAT1X, -1, 1).Abs(ABS_HAT1Y, -1, 1); },
         {&HUX_GamepadMapping::leftshoulder, &HUX_GamepadMapping::rightshoulder},
         {Hat(0, 4), Hat(0, 2)}},
        {"hat 1 codes as axes when they are no hat",
         [](FakeNode &n) { n.Abs(ABS_HAT1X, -100, 100, 0, 5).Abs(ABS_HAT1Y, -100, 100, 0, 5); },
         {&HUX_GamepadMapping::leftshoulder, &HUX_GamepadMapping::rightshoulder},
         {Axis(3), Axis(2)}},
        {"triggers from hat 2",
         [](FakeNode &n) { n.Abs(ABS_HAT2X, -1, 1).Abs(ABS_HAT2Y, -1, 1); },
         {&HUX_GamepadMapping::lefttrigger, &HUX_GamepadMapping::righttrigger},
         {Hat(0, 4), Hat(0, 2)}},
        {"triggers from buttons",
         [](FakeNode &n) { n.Key(BTN_TL2).Key(BTN_TR2); },
         {&HUX_GamepadMapping::lefttrigger, &HUX_GamepadMapping::righttrigger},
         {Button(1), Button(2)}},
        {"four d-pad buttons win over hat 0",
         [](FakeNode &n) {
             n.Key(BTN_DPAD_UP).Key(BTN_DPAD_DOWN).Key(BTN_DPAD_LEFT).Key(BTN_DPAD_RIGHT);
             n.Abs(ABS_HAT0X, -1, 1).Abs(ABS_HAT0Y, -1, 1);
         },
         {&HUX_GamepadMapping::dpup, &HUX_GamepadMapping::dpdown, &HUX_GamepadMapping::dpleft,
          &HUX_GamepadMapping::dpright},
         {Button(1), Button(2), Button(3), Button(4)}},
        {"three d-pad buttons: hat 0 for all four",
         [](FakeNode &n) {
             // Right is missing, and an incomplete set of buttons is not mixed with the hat: all
             // four directions come from hat 0.
             n.Key(BTN_DPAD_UP).Key(BTN_DPAD_DOWN).Key(BTN_DPAD_LEFT);
             n.Abs(ABS_HAT0X, -1, 1).Abs(ABS_HAT0Y, -1, 1);
         },
         {&HUX_GamepadMapping::dpup, &HUX_GamepadMapping::dpdown, &HUX_GamepadMapping::dpleft,
          &HUX_GamepadMapping::dpright},
         {Hat(0, 1), Hat(0, 4), Hat(0, 8), Hat(0, 2)}},
        {"d-pad from hat 0 codes as axes",
         [](FakeNode &n) { n.Abs(ABS_HAT0X, -100, 100, 0, 5).Abs(ABS_HAT0Y, -100, 100, 0, 5); },
         {&HUX_GamepadMapping::dpleft, &HUX_GamepadMapping::dpright, &HUX_GamepadMapping::dpup,
          &HUX_GamepadMapping::dpdown},
         {Axis(2), Axis(2), Axis(3), Axis(3)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own kernel and udev, so no node of an earlier case is found.
        hux_test::FakeKernel case_kernel;
        hux_test::FakeUdev case_udev{case_kernel};
        FakeNode &n = case_kernel.Add("event0");
        base(n);
        c.build(n);
        StartWithoutUdev();
        HUX_GamepadMapping m;
        ASSERT_TRUE(Map(&m));
        for (int i = 0; i < 4 && c.entry[i]; ++i) EXPECT_EQ(m.*c.entry[i], c.expected[i]) << i;
        // Shut down inside the loop, while this case's fakes still exist, and so that the next
        // case starts the library afresh.
        HUX_Quit();
    }
}

TEST_F(Mapping, NoSouthButtonNoMapping)
{
    FakeNode &stick = kernel.Add("event0");
    stick.id = input_id{BUS_USB, 0x1234, 0x0077, 1};
    stick.name = "Flight Stick";
    // The trigger button and the axes are enough to be listed as a joystick, but there is no south
    // button to build a mapping on.
    stick.Key(BTN_TRIGGER).Abs(ABS_X, 0, 1023).Abs(ABS_Y, 0, 1023).Abs(ABS_THROTTLE, 0, 255);
    StartWithoutUdev();
    HUX_GamepadMapping m;
    EXPECT_FALSE(Map(&m));
    // A refusal is remembered just like a mapping, so asking twice here does not raise the number
    // of opens.
    EXPECT_FALSE(Map(&m));
    EXPECT_EQ(stick.opens, 2) << "classification and one mapping open";
}

TEST_F(Mapping, BesideAnOpenJoystick)
{
    FakeNode &pad = kernel.AddGamepad("event0");
    StartWithoutUdev();
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_TRUE(joystick);
    HUX_GamepadMapping m;
    ASSERT_TRUE(Map(&m));
    EXPECT_EQ(pad.open_fds, 1) << "the temporary open is closed, the joystick's is not";
    // The joystick's own descriptor must still deliver input after the mapping was asked for.
    pad.Push(EV_KEY, BTN_SOUTH, 1);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 1);
    HUX_JoystickClose(joystick);
}

TEST_F(Mapping, UnopenableNodeAnswersNoMappingForGood)
{
    /* Listed, but its second open (the first question for a mapping, as
       the device is announced) fails. */
    FakeNode &pad = kernel.AddGamepad("event0");
    // The one permitted open is spent on classification, so the node is listed but cannot be
    // opened again.
    pad.open_budget = 1;
    StartWithoutUdev();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    HUX_GamepadMapping m;
    EXPECT_FALSE(Map(&m));
    // Lifts the limit. The node could be opened now, but the failed answer was kept and no new
    // attempt is made.
    pad.open_budget = -1;
    EXPECT_FALSE(Map(&m));
    EXPECT_FALSE(HUX_IsGameController(0));
}

TEST_F(Mapping, GameControllerFromTheAutomaticMapping)
{
    FakeNode &pad = kernel.AddGamepad("event0");
    Start({{"HUX_JOYSTICK_DISABLE_UDEV", "1"}});
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0) << HUX_GetError();
    ASSERT_TRUE(HUX_IsGameController(0));
    char *mapping = HUX_GameControllerMappingForDeviceIndex(0);
    ASSERT_TRUE(mapping);
    // Copied so that the library's string can be freed at once, before any check can fail.
    const std::string text = mapping;
    HUX_free(mapping);
    // The commas on both sides make each part match a whole entry: without the closing one, "b:b1"
    // would also be found in "b:b10".
    for (const char *part :
         {",a:b0,", ",b:b1,", ",x:b2,", ",y:b3,", ",dpup:h0.1,", ",leftx:a0,", ",righttrigger:a5,"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }

    HUX_GameController *controller = HUX_GameControllerOpen(0);
    ASSERT_TRUE(controller) << HUX_GetError();
    pad.Push(EV_KEY, BTN_SOUTH, 1);
    // -1 on the hat's X code is left, mask 8, which the mapping gives to dpleft.
    pad.Push(EV_ABS, ABS_HAT0X, -1);
    pad.Sync();
    HUX_GameControllerUpdate();
    EXPECT_EQ(HUX_GameControllerGetButton(controller, HUX_CONTROLLER_BUTTON_A), 1);
    EXPECT_EQ(HUX_GameControllerGetButton(controller, HUX_CONTROLLER_BUTTON_DPAD_LEFT), 1);
    HUX_GameControllerClose(controller);
}

}  // namespace
