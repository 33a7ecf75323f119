// Virtual joysticks: descriptions and their defaults, the automatic gamepad
// description, values reported by updates, callbacks, detaching and errors.
#include "hux_joystick_test.h"
#include "hux_memory_hooks.h"

#include <limits.h>

#include <iterator>

namespace {

using hux_test::JoystickTest;
using hux_test::RecordingPad;
using hux_test::TakeAll;
using hux_test::Types;

// Returns a copy as a std::string, so EXPECT_EQ compares the text and not two pointers.
std::string Error()
{
    return HUX_GetError();
}

// The names of a mapping's entries: its buttons, then its axes.
const char *const BUTTON_NAMES[] = {"a",
                                    "b",
                                    "x",
                                    "y",
                                    "back",
                                    "guide",
                                    "start",
                                    "leftstick",
                                    "rightstick",
                                    "leftshoulder",
                                    "rightshoulder",
                                    "dpup",
                                    "dpdown",
                                    "dpleft",
                                    "dpright",
                                    "misc1",
                                    "paddle1",
                                    "paddle2",
                                    "paddle3",
                                    "paddle4"};
// The order has to match the fields of HUX_GamepadMapping, because Mapping finds a name by the
// position of its entry.
const char *const AXIS_NAMES[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr int BUTTON_ENTRIES = (int)std::size(BUTTON_NAMES);
// 20 buttons and 6 axes make 26 entries.
constexpr int ENTRIES = BUTTON_ENTRIES + (int)std::size(AXIS_NAMES);

// The automatic description as "name:kind target" entries, mapped ones only.
std::vector<std::string> Mapping(int device_index)
{
    HUX_GamepadMapping mapping;
    HUX_zero(mapping);
    std::vector<std::string> out;
    // A device without an automatic description gives an empty list, the same result as a
    // description in which nothing is mapped.
    if (!HUX_PrivateJoystickGetAutoGamepadMapping(device_index, &mapping)) {
        return out;
    }
    // Walks the structure as an array that begins at its field a. This holds only while the 26
    // entries lie one after another in the order of the two name tables; a field added among them
    // needs its name at the same place.
    const HUX_InputMapping *entries = &mapping.a;
    for (int i = 0; i < ENTRIES; ++i) {
        if (entries[i].kind == EMappingKind_None) continue;
        const char kind = entries[i].kind == EMappingKind_Button ? 'b'
            : entries[i].kind == EMappingKind_Axis               ? 'a'
                                                                 : 'h';
        // Entries 0 to 19 are buttons. From 20 on the index counts into the axis names, so entry
        // 24 is AXIS_NAMES[4], lefttrigger.
        const char *const name = i < BUTTON_ENTRIES ? BUTTON_NAMES[i] : AXIS_NAMES[i - BUTTON_ENTRIES];
        out.push_back(std::string(name) + ":" + kind + std::to_string(entries[i].target));
    }
    return out;
}

// Builds the entries expected for controls mapped in sequence: Range(AXIS_NAMES, 'a', 0, 6) runs
// from "leftx:a0" to "righttrigger:a5".
std::vector<std::string> Range(const char *const *names, char kind, int first, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(std::string(names[i]) + ":" + kind + std::to_string(first + i));
    return out;
}

// Reads every axis after one update.
std::vector<int> Axes(HUX_Joystick *joystick)
{
    HUX_JoystickUpdate();
    std::vector<int> axes;
    for (int i = 0; i < HUX_JoystickNumAxes(joystick); ++i) axes.push_back(HUX_JoystickGetAxis(joystick, i));
    return axes;
}

TEST_F(JoystickTest, AGamepadOfSixAxesFifteenButtonsAndAHat)
{
    const int index = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    ASSERT_EQ(index, 0) << Error();
    EXPECT_TRUE(HUX_JoystickIsVirtual(index));
    EXPECT_STREQ(HUX_JoystickNameForIndex(index), "Virtual Controller");
    EXPECT_EQ(HUX_JoystickGetDeviceType(index), HUX_JOYSTICK_TYPE_GAMECONTROLLER);

    // The first 15 names run from a to dpright, so misc1 and the paddles stay unmapped.
    std::vector<std::string> expected = Range(BUTTON_NAMES, 'b', 0, 15);
    for (const std::string &a : Range(AXIS_NAMES, 'a', 0, 6)) expected.push_back(a);
    EXPECT_EQ(Mapping(index), expected) << "the hat is not mapped";

    HUX_Joystick *joystick = HUX_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 6);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 15);
    EXPECT_EQ(HUX_JoystickNumHats(joystick), 1);
    EXPECT_EQ(HUX_JoystickNumBalls(joystick), 0);
    // Axes 4 and 5 are the triggers. They rest at the low end of the range, where the sticks rest
    // at its middle.
    EXPECT_EQ(Axes(joystick), (std::vector<int>{0, 0, 0, 0, -32768, -32768})) << "released triggers";
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, GamepadMasksFromTheCounts)
{
    struct Case {
        int naxes, nbuttons;
        // A mask of 0 leaves the choice to the counts: sticks are mapped in pairs of axes, so the
        // third of three axes and the fifth of five stay unmapped. In a mask that is set, each bit
        // names an entry, and the pad's controls are handed out in bit order. Button mask 0x5 has
        // bits 0 and 2, giving a:b0 and x:b1, and the third button is left over.
        uint32_t button_mask, axis_mask;
        std::vector<std::string> mapping;
        // The values after one update. An axis rests at -32768 when it is mapped to a trigger and
        // at 0 otherwise: axis mask 0x30 has bits 4 and 5, the two triggers, so both axes of that
        // pad start at the low end.
        std::vector<int> axes;
    } cases[] = {
        {3, 2, 0, 0, {"a:b0", "b:b1", "leftx:a0", "lefty:a1"}, {0, 0, 0}},
        {2, 0, 0, 0x30, {"lefttrigger:a0", "righttrigger:a1"}, {-32768, -32768}},
        {5, 0, 0, 0, {"leftx:a0", "lefty:a1", "rightx:a2", "righty:a3"}, {0, 0, 0, 0, 0}},
        {1, 3, 0x5, 0x10, {"a:b0", "x:b1", "lefttrigger:a0"}, {-32768}},
        {1, 1, 0x3, 0x3, {"a:b0", "leftx:a0"}, {0}},        // masks with more bits than controls
        {0, 2, 0x100000 | 0x80000, 0, {"paddle4:b0"}, {}},  // the touchpad bit is not mapped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.naxes << " axes, " << c.nbuttons << " buttons");
        RecordingPad pad;
        HUX_VirtualJoystickDesc desc = pad.Desc(HUX_JOYSTICK_TYPE_GAMECONTROLLER, c.naxes, c.nbuttons, 0);
        // Set before the pad is opened, since the attach works out the mapping and the resting
        // values from the description.
        desc.button_mask = c.button_mask;
        desc.axis_mask = c.axis_mask;
        HUX_Joystick *joystick = pad.Open(desc);
        EXPECT_EQ(Mapping(0), c.mapping);
        EXPECT_EQ(Axes(joystick), c.axes);
        HUX_JoystickClose(joystick);
        // Frees index 0 for the next round, which reads its mapping from there.
        ASSERT_EQ(HUX_JoystickDetachVirtual(0), 0);
    }

    // The same counts as the full gamepad above, so the type alone makes the difference.
    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 6, 15, 1), 0);
    EXPECT_TRUE(Mapping(0).empty()) << "only game controllers describe themselves";
}

TEST_F(JoystickTest, NamesFromTheDescriptionOrTheType)
{
    const std::pair<int, const char *> cases[] = {
        {0, "Virtual Joystick"},     {1, "Virtual Controller"}, {2, "Virtual Wheel"},     {3, "Virtual Arcade Stick"},
        {4, "Virtual Flight Stick"}, {5, "Virtual Dance Pad"},  {6, "Virtual Guitar"},    {7, "Virtual Drum Kit"},
        {8, "Virtual Arcade Pad"},   {9, "Virtual Throttle"},   {12, "Virtual Joystick"},
    };
    // The devices are not detached between rounds, so the index grows and each check uses the one
    // returned. Type 12 has no name of its own and falls back to "Virtual Joystick", but it is
    // still reported as 12.
    for (const auto &[type, name] : cases) {
        const int index = HUX_JoystickAttachVirtual(type, 1, 1, 0);
        EXPECT_STREQ(HUX_JoystickNameForIndex(index), name);
        EXPECT_EQ(HUX_JoystickGetDeviceType(index), type) << "the type rides in the GUID";
    }

    std::string name = "My Pad";
    RecordingPad pad;
    HUX_VirtualJoystickDesc desc = pad.Desc();
    desc.name = name.c_str();
    const int index = HUX_JoystickAttachVirtualEx(&desc);
    // The description points at this string's characters. Changing them after the attach would
    // show in the device's name if just the pointer had been kept.
    name = "changed";
    EXPECT_STREQ(HUX_JoystickNameForIndex(index), "My Pad") << "the name is copied";
    HUX_Joystick *joystick = HUX_JoystickOpen(index);
    EXPECT_STREQ(HUX_JoystickName(joystick), "My Pad");
    // A virtual device has no path: the call returns null and sets an error, both for an open
    // joystick and for a device index.
    EXPECT_EQ(HUX_JoystickPath(joystick), nullptr);
    EXPECT_EQ(Error(), "That operation is not supported");
    EXPECT_EQ(HUX_JoystickPathForIndex(index), nullptr);
    EXPECT_EQ(Error(), "That operation is not supported");
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, VirtualDevicesComeAfterTheOthersInAttachOrder)
{
    // Counted first so that the expected indices do not depend on there being no other device.
    const int others = HUX_NumJoysticks();
    const int first = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 0, 0);
    const int second = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_THROTTLE, 1, 0, 0);
    EXPECT_EQ(first, others);
    EXPECT_EQ(second, others + 1);
    ASSERT_EQ(HUX_JoystickDetachVirtual(first), 0);
    // The second device has moved down into the index that the detached one left.
    EXPECT_STREQ(HUX_JoystickNameForIndex(first), "Virtual Throttle");
    EXPECT_EQ(HUX_NumJoysticks(), others + 1);
}

TEST_F(JoystickTest, ValuesReachTheJoystickAtTheNextUpdate)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_UNKNOWN, 3, 2, 1));
    // The setters change the device's own values. The joystick that the application reads gets
    // them when an update reports them.
    ASSERT_EQ(HUX_JoystickSetVirtualAxis(joystick, 1, -1234), 0);
    ASSERT_EQ(HUX_JoystickSetVirtualButton(joystick, 1, HUX_PRESSED), 0);
    ASSERT_EQ(HUX_JoystickSetVirtualHat(joystick, 0, HUX_HAT_LEFTUP), 0);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), 0) << "not before the update";
    EXPECT_TRUE(TakeAll().empty());

    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), -1234);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 1), 1);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 0), HUX_HAT_LEFTUP);
    EXPECT_EQ(Types(TakeAll()), (std::vector<uint32_t>{HUX_JOYAXISMOTION, HUX_JOYBUTTONDOWN, HUX_JOYHATMOTION}));

    HUX_JoystickUpdate();
    EXPECT_TRUE(TakeAll().empty()) << "unchanged values post nothing";
    EXPECT_EQ(pad.updates, 3) << "the Update callback runs at the open and at every update";
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, TheUpdateCallbackRunsBeforeTheValuesAreReported)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_UNKNOWN, 1, 1, 0));
    // Presses the button from inside the update. It is visible after that same update, so the
    // callback has to run before the device's values are read.
    pad.on_update = [joystick] { HUX_JoystickSetVirtualButton(joystick, 0, HUX_PRESSED); };
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 1);

    // The device goes away in the middle of its own update. Whatever follows the callback must not
    // rely on the device still being there.
    pad.on_update = [] { HUX_JoystickDetachVirtual(0); };
    HUX_JoystickUpdate();
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick)) << "a callback may detach its device";
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, ADetachedJoystickStaysOpenWithoutItsDevice)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open();
    // Succeeds while the device is attached, which shows that the failures below come from the
    // detach and not from a pad without rumble.
    ASSERT_EQ(HUX_JoystickRumble(joystick, 1, 1, 0), 0);
    ASSERT_EQ(HUX_JoystickDetachVirtual(0), 0);
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    EXPECT_EQ(HUX_NumJoysticks(), 0);

    // The strengths differ from the 1, 1 that succeeded, so the call cannot pass as a repeat of
    // it.
    EXPECT_EQ(HUX_JoystickRumble(joystick, 2, 2, 0), -1);
    EXPECT_EQ(Error(), "Rumble failed, device disconnected");
    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 2, 2, 0), -1);
    EXPECT_EQ(Error(), "Rumble failed, device disconnected");
    EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), -1);
    EXPECT_EQ(Error(), "SetLED failed, device disconnected");
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, "x", 1), -1);
    EXPECT_EQ(Error(), "SendEffect failed, device disconnected");
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    // The virtual setters need the device behind the joystick, so they report the joystick itself
    // as invalid and not the axis.
    EXPECT_EQ(HUX_JoystickSetVirtualAxis(joystick, 0, 5), -1);
    EXPECT_EQ(Error(), "Invalid joystick");
    // An update and a close must also work on a joystick without its device. Nothing is checked
    // afterwards; getting through both calls is the test.
    HUX_JoystickUpdate();
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, VirtualErrors)
{
    HUX_VirtualJoystickDesc desc;
    // Zeroed so that the version set below is the one field that is not 0.
    HUX_zero(desc);
    EXPECT_EQ(HUX_JoystickAttachVirtualEx(nullptr), -1);
    EXPECT_EQ(Error(), "Parameter 'desc' is invalid");
    desc.version = 2;
    EXPECT_EQ(HUX_JoystickAttachVirtualEx(&desc), -1);
    EXPECT_EQ(Error(), "Unsupported virtual joystick description version 2");
    // Neither refused attach may leave a device behind.
    EXPECT_EQ(HUX_NumJoysticks(), 0);

    EXPECT_EQ(HUX_JoystickDetachVirtual(0), -1);
    EXPECT_EQ(Error(), "Virtual joystick not found at provided index");

    RecordingPad pad;
    // With 2 axes, 3 buttons and 1 hat, the indices 2, 3 and 1 in the table are each the first one
    // past the end. -1 covers the other side for the axes.
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_UNKNOWN, 2, 3, 1));
    const std::pair<std::function<int()>, const char *> cases[] = {
        {[&] { return HUX_JoystickSetVirtualAxis(joystick, 2, 1); }, "Invalid axis index"},
        {[&] { return HUX_JoystickSetVirtualAxis(joystick, -1, 1); }, "Invalid axis index"},
        {[&] { return HUX_JoystickSetVirtualButton(joystick, 3, 1); }, "Invalid button index"},
        {[&] { return HUX_JoystickSetVirtualHat(joystick, 1, 1); }, "Invalid hat index"},
    };
    for (const auto &[set, error] : cases) {
        EXPECT_EQ(set(), -1);
        EXPECT_EQ(Error(), error);
    }

    // Calls the driver directly with an index that no virtual device has, to reach the driver's
    // own check of it.
    EXPECT_EQ(HUX_VIRTUAL_JoystickDriver.Open(joystick, 5), -1);
    EXPECT_EQ(Error(), "No such device");
    EXPECT_EQ(HUX_VIRTUAL_JoystickDriver.SetSensorsEnabled(joystick, HUX_TRUE), -1);
    EXPECT_EQ(Error(), "That operation is not supported");
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, CountsADescriptionCannotHoldAreRefused)
{
    // The accepted counts run from 0 to 65535. Cut down to 16 bits, 65536 would turn into 0 and
    // 70000 into 4464, so such counts are refused and the error names the one at fault, as with
    // the 70000 buttons between two valid counts.
    struct Case {
        int naxes, nbuttons, nhats;
        const char *error;
    } cases[] = {
        {-1, 0, 0, "Parameter 'naxes' is invalid"},       {0, -5, 0, "Parameter 'nbuttons' is invalid"},
        {0, 0, INT_MIN, "Parameter 'nhats' is invalid"},  {65536, 0, 0, "Parameter 'naxes' is invalid"},
        {2, 70000, 1, "Parameter 'nbuttons' is invalid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_GAMECONTROLLER, c.naxes, c.nbuttons, c.nhats), -1);
        EXPECT_EQ(Error(), c.error);
    }
    EXPECT_EQ(HUX_NumJoysticks(), 0) << "nothing attached";
    // The limit itself is accepted, and the open joystick reports the full number.
    const int index = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_UNKNOWN, 65535, 0, 0);
    ASSERT_GE(index, 0) << "the largest count";
    HUX_Joystick *joystick = HUX_JoystickOpen(index);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 65535);
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, ControlsPastTheFirst256AreNotReportedAsOthers)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_UNKNOWN, 300, 300, 300));
    // Cut down to a byte, 256 would become 0, 257 would become 1 and 258 would become 2. Those
    // three controls are checked below and must not have moved. Index 255 is the last that fits
    // and still gets through.
    ASSERT_EQ(HUX_JoystickSetVirtualAxis(joystick, 256, 1000), 0);
    ASSERT_EQ(HUX_JoystickSetVirtualButton(joystick, 257, HUX_PRESSED), 0);
    ASSERT_EQ(HUX_JoystickSetVirtualHat(joystick, 258, HUX_HAT_UP), 0);
    ASSERT_EQ(HUX_JoystickSetVirtualAxis(joystick, 255, -1000), 0);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 0) << "an event carries the index in a byte";
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 1), 0);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 2), HUX_HAT_CENTERED);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 255), -1000);
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, AnAttachWithoutMemoryLeavesNothing)
{
    RecordingPad pad;
    const HUX_VirtualJoystickDesc desc = pad.Desc(HUX_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    // Taken before the first failed attach, so that the comparison after the loop covers all the
    // rounds together.
    const int before = HUX_GetNumAllocations();
    // Each round lets one more allocation succeed, from none to four, so the failure moves through
    // every step of an attach.
    for (int budget = 0; budget < 5; ++budget) {
        SCOPED_TRACE(budget);
        hux_test::CountingAllocator allocator(budget);
        EXPECT_EQ(HUX_JoystickAttachVirtualEx(&desc), -1);
        EXPECT_EQ(Error(), "Out of memory");
        // The blocks obtained before the failing one have to be given back on the way out.
        EXPECT_EQ(allocator.live_blocks(), 0);
    }
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    EXPECT_EQ(HUX_GetNumAllocations(), before);
    // With memory available, the same description attaches at index 0, so the failed rounds left
    // nothing that gets in the way.
    EXPECT_EQ(HUX_JoystickAttachVirtualEx(&desc), 0) << "an attach takes five blocks";
}

TEST_F(JoystickTest, PlayerSlotsReachTheCallback)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_ARCADE_STICK));
    HUX_JoystickSetPlayerIndex(joystick, 2);
    HUX_JoystickSetPlayerIndex(joystick, 2);
    // The list holds the one entry from the first call, so opening the joystick did not report a
    // slot to the callback either.
    EXPECT_EQ(pad.player_indices, (std::vector<int>{2})) << "an unchanged slot is not told again";
    HUX_JoystickClose(joystick);
}

}  // namespace
