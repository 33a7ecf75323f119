// Game controllers over virtual joysticks: opening and closing, reads
// through the bindings, controller events made inside the joystick push,
// the held back guide release, device and remap events, touchpads,
// sensors, the ignore lists, what controllers forward, and handles that are
// no controllers.
#include <atomic>
#include <map>

#include "hux_gamecontroller_test.h"
#include "hux_memory_hooks.h"
#include "hux_raw_enums.h"
#include "hux_test_clock.h"
#include "hux_test_tempdir.h"
#include "hux_test_threads.h"

namespace {

using hux_test::AttachMapped;
using hux_test::Error;
using hux_test::GameControllerTest;
using hux_test::GUID;
using hux_test::GUIDText;
using hux_test::RecordingPad;
using hux_test::ScopedJoystickDriver;
using hux_test::Take;
using hux_test::TakeAll;
using hux_test::Text;
using hux_test::Types;

// Controller events as text: "axis leftx 123", "down a", "up dpleft",
// "added 0", "removed 3", "remapped 3".
std::vector<std::string> ControllerEvents(const std::vector<HUX_Event> &events)
{
    std::vector<std::string> out;
    for (const HUX_Event &e : events) {
        switch (e.type) {
        case HUX_CONTROLLERAXISMOTION:
            // Starts with a std::string because two character pointers can't be joined with +.
            out.push_back(std::string("axis ") +
                          HUX_GameControllerGetStringForAxis((HUX_GameControllerAxis)e.joyaxis.axis) + " " +
                          std::to_string(e.joyaxis.value));
            break;
        case HUX_CONTROLLERBUTTONDOWN:
        case HUX_CONTROLLERBUTTONUP:
            out.push_back(std::string(e.type == HUX_CONTROLLERBUTTONDOWN ? "down " : "up ") +
                          HUX_GameControllerGetStringForButton((HUX_GameControllerButton)e.joybutton.button));
            break;
        // The number is printed as the event carries it: a device index for "added", but a
        // joystick instance id for "removed" and "remapped". Tests must build their expected text
        // from the matching kind.
        case HUX_CONTROLLERDEVICEADDED: out.push_back("added " + std::to_string(e.joydevice.which)); break;
        case HUX_CONTROLLERDEVICEREMOVED: out.push_back("removed " + std::to_string(e.joydevice.which)); break;
        case HUX_CONTROLLERDEVICEREMAPPED: out.push_back("remapped " + std::to_string(e.joydevice.which)); break;
        // Joystick events are left out, so a test can compare the controller events alone; tests
        // that care about the mix of both use Types instead.
        default: break;
        }
    }
    return out;
}

// Empties the whole queue, including the joystick events that the text leaves out. A test that
// needs both must call TakeAll once and pass the result to the other overload.
std::vector<std::string> ControllerEvents()
{
    return ControllerEvents(TakeAll());
}

// Keeps one open controller and its joystick. Open fills both pointers, Set writes raw input to
// the joystick and Read asks the controller, so a test states raw values and sees mapped ones. A
// test that closes the controller itself must set controller_ back to null, or TearDown closes it
// again.
class ControllerTest : public GameControllerTest {
protected:
    void TearDown() override
    {
        // Has to come before the base TearDown, whose HUX_Quit ends the subsystem the controller
        // belongs to. Tests that never opened one through the fixture pass null here, which the
        // close accepts without an error.
        HUX_GameControllerClose(controller_);
        GameControllerTest::TearDown();
    }

    // Opens a controller over a virtual joystick with these mapping elements.
    HUX_GameController *Open(const std::string &elements, int naxes = 6, int nbuttons = 16, int nhats = 1)
    {
        const int index = AttachMapped(elements, naxes, nbuttons, nhats);
        controller_ = HUX_GameControllerOpen(index);
        EXPECT_NE(controller_, nullptr) << Error();
        joystick_ = HUX_GameControllerGetJoystick(controller_);
        // Drops whatever attaching and opening queued, so the first events a test reads are those
        // of its own input.
        TakeAll();
        return controller_;
    }

    // Sets one control of the virtual joystick: 'a'xis, 'b'utton or 'h'at, and updates.
    void Set(char kind, int index, int value)
    {
        switch (kind) {
        case 'a': HUX_JoystickSetVirtualAxis(joystick_, index, (int16_t)value); break;
        case 'b': HUX_JoystickSetVirtualButton(joystick_, index, (uint8_t)value); break;
        default: HUX_JoystickSetVirtualHat(joystick_, index, (uint8_t)value); break;
        }
        // The setters only store the new value in the virtual device. This update carries it into
        // the joystick's state and makes the events, so without it neither Read nor the queue
        // would show a change.
        HUX_JoystickUpdate();
    }

    // An axis or button of the gamepad by its mapping key.
    int Read(const std::string &key)
    {
        // The key is tried as an axis name first and as a button name only if that fails. Both
        // kinds come back as int, which lets one table mix axis values with button states of 0 and
        // 1.
        const HUX_GameControllerAxis axis = HUX_GameControllerGetAxisFromString(key.c_str());
        if (axis != HUX_CONTROLLER_AXIS_INVALID) return HUX_GameControllerGetAxis(controller_, axis);
        return HUX_GameControllerGetButton(controller_, HUX_GameControllerGetButtonFromString(key.c_str()));
    }

    HUX_GameController *controller_ = nullptr;
    // Belongs to controller_ and may be used only while that is open; the next Open replaces it.
    HUX_Joystick *joystick_ = nullptr;
};

// Opening a device twice gives the same handle and counts the openings. The first close only
// lowers the count; the second ends the controller, and the joystick that was opened with it
// closes too.
TEST_F(ControllerTest, OpenAndCloseShareOneObject)
{
    const int index = AttachMapped("a:b0,");
    HUX_GameController *first = HUX_GameControllerOpen(index);
    ASSERT_NE(first, nullptr) << Error();
    EXPECT_EQ(HUX_GameControllerOpen(index), first);
    HUX_GameControllerClose(first);
    EXPECT_TRUE(HUX_GameControllerGetAttached(first)) << "one close leaves it open";
    EXPECT_EQ(HUX_GameControllerFromInstanceID(HUX_JoystickGetDeviceInstanceID(index)), first);
    HUX_GameControllerClose(first);
    EXPECT_EQ(HUX_GameControllerFromInstanceID(HUX_JoystickGetDeviceInstanceID(index)), nullptr);
    EXPECT_EQ(HUX_JoystickFromInstanceID(HUX_JoystickGetDeviceInstanceID(index)), nullptr) << "the joystick closed";

    // This device exists at index 1 but has no mapping, while index 7 below has no device at all.
    // Both opens fail with the same message, which differs only in the index.
    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_ARCADE_STICK, 2, 2, 0), 1);
    EXPECT_EQ(HUX_GameControllerOpen(1), nullptr);
    EXPECT_EQ(Error(), "Couldn't find mapping for device (1)");
    EXPECT_EQ(HUX_GameControllerOpen(7), nullptr);
    EXPECT_EQ(Error(), "Couldn't find mapping for device (7)");

    // The failed opens above left an error behind, which would hide whether closing null sets one.
    HUX_ClearError();
    HUX_GameControllerClose(nullptr);
    EXPECT_EQ(Error(), "");
}

// Repeats the open with a budget of 0, 1, 2 and so on until it succeeds, so the allocations on the
// way take turns at being the one that fails. After each failure the joystick must be closed
// again.
TEST_F(ControllerTest, OpeningFailsCleanlyWithoutMemory)
{
    const int index = AttachMapped("a:b0,leftx:a0,");
    for (int budget = 0;; ++budget) {
        SCOPED_TRACE(budget);
        // Turns an open that never succeeds into a failed test instead of an endless loop.
        ASSERT_LT(budget, 32);
        HUX_GameController *controller;
        {
            // Limited to this block, so that the checks and the close afterwards run with normal
            // memory.
            hux_test::CountingAllocator allocator(budget);
            controller = HUX_GameControllerOpen(index);
        }
        if (controller) {
            EXPECT_EQ(HUX_GameControllerGetButton(controller, HUX_CONTROLLER_BUTTON_A), 0);
            HUX_GameControllerClose(controller);
            break;
        }
        EXPECT_EQ(HUX_JoystickFromInstanceID(HUX_JoystickGetDeviceInstanceID(index)), nullptr);
    }
}

// A trigger runs from 0 to 32767 while a full axis runs from -32768 to 32767, so values are scaled
// by about half. Raw 16384 lies 49152 above the bottom, and 49152 * 32767 / 65535 is 24575.6, cut
// to 24575. A button bound to half an axis is pressed from the middle of that half: -16384 presses
// dpleft, -16383 doesn't.
TEST_F(ControllerTest, ReadsThroughTheBindings)
{
    struct Case {
        const char *elements;
        // Kind, index and value as Set takes them. Each entry gets its own update, so a later one
        // meets the state the earlier ones left.
        std::vector<std::tuple<char, int, int>> state;  // set in this order
        std::map<std::string, int> reads;
    } cases[] = {
        {"lefttrigger:a2,", {{'a', 2, -32768}}, {{"lefttrigger", 0}}},
        {"lefttrigger:a2,", {{'a', 2, -1}}, {{"lefttrigger", 16383}}},
        {"lefttrigger:a2,", {{'a', 2, 0}}, {{"lefttrigger", 16383}}},
        {"lefttrigger:a2,", {{'a', 2, 1}}, {{"lefttrigger", 16384}}},
        {"lefttrigger:a2,", {{'a', 2, 16384}}, {{"lefttrigger", 24575}}},
        {"lefttrigger:a2,", {{'a', 2, 32767}}, {{"lefttrigger", 32767}}},
        {"lefttrigger:-a2,", {{'a', 2, -32768}}, {{"lefttrigger", 32767}}},
        {"lefttrigger:-a2,", {{'a', 2, 100}}, {{"lefttrigger", 0}}},  // outside the half
        {"leftx:a0~,", {{'a', 0, 32767}}, {{"leftx", -32768}}},
        {"leftx:a0~,", {{'a', 0, -32768}}, {{"leftx", 32767}}},
        {"-leftx:a0,", {{'a', 0, 32767}}, {{"leftx", -32768}}},
        {"dpleft:-a0,dpright:+a0,", {{'a', 0, -16384}}, {{"dpleft", 1}, {"dpright", 0}}},
        {"dpleft:-a0,dpright:+a0,", {{'a', 0, -16383}}, {{"dpleft", 0}, {"dpright", 0}}},
        {"dpleft:-a0,dpright:+a0,", {{'a', 0, 32767}}, {{"dpleft", 0}, {"dpright", 1}}},
        {"a:a0,", {{'a', 0, -1}}, {{"a", 1}}},  // pressed from the middle up
        {"a:a0,", {{'a', 0, -2}}, {{"a", 0}}},
        {"a:a0~,", {{'a', 0, 0}}, {{"a", 1}}},  // inverted: pressed from the middle down
        {"a:a0~,", {{'a', 0, 1}}, {{"a", 0}}},
        {"leftx:b0,-lefty:b1,", {{'b', 0, 1}, {'b', 1, 1}}, {{"leftx", 32767}, {"lefty", -32768}}},
        {"leftx:b0,", {{'b', 0, 0}}, {{"leftx", 0}}},
        {"lefty:h0.4,dpup:h0.1,", {{'h', 0, HUX_HAT_RIGHTDOWN}}, {{"lefty", 32767}, {"dpup", 0}}},
        {"lefty:h0.4,dpup:h0.1,", {{'h', 0, HUX_HAT_LEFTUP}}, {{"lefty", 0}, {"dpup", 1}}},
        {"leftx:a0,leftx:a1,", {{'a', 0, 0}, {'a', 1, 5000}}, {{"leftx", 5000}}},  // a zero passes on
        {"a:b0,a:b1,", {{'b', 1, 1}}, {{"a", 0}}},                                 // the first button binding decides
        {"a:b99,", {}, {{"a", 0}, {"b", 0}}},                                      // a button the joystick has not
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.elements << " after " << c.state.size() << " settings");
        Open(c.elements);
        for (const auto &[kind, index, value] : c.state) Set(kind, index, value);
        for (const auto &[key, value] : c.reads) EXPECT_EQ(Read(key), value) << key;
        HUX_GameControllerClose(controller_);
        // Cleared before the ASSERT below, because a failure there leaves the test at once and
        // TearDown would close the same controller again.
        controller_ = nullptr;
        // With the pad gone, the next case gets device index 0 again and starts with untouched
        // controls.
        ASSERT_EQ(HUX_JoystickDetachVirtual(0), 0);
    }
}

// A trigger bound to a whole axis rests at raw -32768, which reads as 0; at raw 0 it would read
// 16383, as if half pulled. The right trigger uses only the negative half of its axis, where raw 0
// already means released, so that axis stays at 0.
TEST_F(ControllerTest, UntouchedTriggersRestAtTheBottomOfTheirAxis)
{
    Open("lefttrigger:a2,righttrigger:-a5,");
    EXPECT_EQ(HUX_GameControllerGetAxis(controller_, HUX_CONTROLLER_AXIS_TRIGGERLEFT), 0);
    EXPECT_EQ(HUX_GameControllerGetAxis(controller_, HUX_CONTROLLER_AXIS_TRIGGERRIGHT), 0);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick_, 2), -32768);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick_, 5), 0);
}

// The queries describe the raw source of a control, not its value. "h0.4" splits into hat 0 and
// mask 4, and "-lefty:a2" answers with plain axis 2, so the sign has no part in what is compared
// here.
TEST_F(ControllerTest, BindQueries)
{
    Open("a:b3,leftx:a1~,dpup:h0.4,-lefty:a2,");
    const HUX_GameControllerButtonBind a = HUX_GameControllerGetBindForButton(controller_, HUX_CONTROLLER_BUTTON_A);
    EXPECT_EQ(a.bindType, HUX_CONTROLLER_BINDTYPE_BUTTON);
    EXPECT_EQ(a.value.button, 3);
    const HUX_GameControllerButtonBind up =
        HUX_GameControllerGetBindForButton(controller_, HUX_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(up.bindType, HUX_CONTROLLER_BINDTYPE_HAT);
    EXPECT_EQ(up.value.hat.hat, 0);
    EXPECT_EQ(up.value.hat.hat_mask, 4);
    const HUX_GameControllerButtonBind lefty = HUX_GameControllerGetBindForAxis(controller_, HUX_CONTROLLER_AXIS_LEFTY);
    EXPECT_EQ(lefty.bindType, HUX_CONTROLLER_BINDTYPE_AXIS);
    EXPECT_EQ(lefty.value.axis, 2);
    EXPECT_EQ(HUX_GameControllerGetBindForButton(controller_, HUX_CONTROLLER_BUTTON_B).bindType,
              HUX_CONTROLLER_BINDTYPE_NONE);

    EXPECT_TRUE(HUX_GameControllerHasButton(controller_, HUX_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_FALSE(HUX_GameControllerHasButton(controller_, HUX_CONTROLLER_BUTTON_B));
    EXPECT_TRUE(HUX_GameControllerHasAxis(controller_, HUX_CONTROLLER_AXIS_LEFTX));
    EXPECT_FALSE(HUX_GameControllerHasAxis(controller_, HUX_CONTROLLER_AXIS_RIGHTX));

    // Makes sure the empty error at the end speaks for the two invalid queries alone.
    HUX_ClearError();
    EXPECT_EQ(HUX_GameControllerGetBindForAxis(controller_, HUX_CONTROLLER_AXIS_INVALID).bindType,
              HUX_CONTROLLER_BINDTYPE_NONE);
    EXPECT_EQ(HUX_GameControllerGetBindForButton(controller_, HUX_CONTROLLER_BUTTON_INVALID).bindType,
              HUX_CONTROLLER_BINDTYPE_NONE);
    EXPECT_EQ(Error(), "") << "no error for the invalid axis or button";
}

// Only changes are reported. With dpup and dpright on one hat, going from up to right-up adds
// "down dpright" without a second "down dpup", and going on to right releases dpup alone.
TEST_F(ControllerTest, JoystickEventsBecomeControllerEvents)
{
    struct Step {
        char kind;
        int index, value;
        // The exact events expected from this one step, in order. An empty list means the step
        // must stay silent, as with button 5, which the last case doesn't bind.
        std::vector<std::string> events;
    };
    struct Case {
        const char *elements;
        std::vector<Step> steps;
    } cases[] = {
        // Moving between the halves releases the one left; at 0 the first binding holds the value.
        {"dpleft:-a0,dpright:+a0,",
         {{'a', 0, 32767, {"down dpright"}},
          {'a', 0, -32768, {"up dpright", "down dpleft"}},
          {'a', 0, 0, {"up dpleft"}}}},
        {"leftx:b0,", {{'b', 0, 1, {"axis leftx 32767"}}, {'b', 0, 0, {"axis leftx -32768"}}}},
        {"leftx:h0.2,", {{'h', 0, HUX_HAT_RIGHT, {"axis leftx 32767"}}, {'h', 0, 0, {"axis leftx 0"}}}},
        {"dpup:h0.1,dpright:h0.2,",
         {{'h', 0, HUX_HAT_UP, {"down dpup"}},
          {'h', 0, HUX_HAT_RIGHTUP, {"down dpright"}},
          {'h', 0, HUX_HAT_RIGHT, {"up dpup"}},
          {'h', 0, HUX_HAT_CENTERED, {"up dpright"}}}},
        {"lefttrigger:a2,",
         {{'a', 2, 0, {"axis lefttrigger 16383"}},
          {'a', 2, 32767, {"axis lefttrigger 32767"}},
          {'a', 2, -32768, {"axis lefttrigger 0"}}}},
        {"leftx:a0,-lefty:a1,", {{'a', 0, -100, {"axis leftx -100"}}, {'a', 1, 32767, {"axis lefty -32768"}}}},
        {"a:b2,", {{'b', 2, 1, {"down a"}}, {'b', 5, 1, {}}, {'b', 2, 0, {"up a"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elements);
        Open(c.elements);
        for (const Step &step : c.steps) {
            SCOPED_TRACE(testing::Message() << step.kind << step.index << " = " << step.value);
            Set(step.kind, step.index, step.value);
            // The queue is emptied after every step, so an event that comes a step too early or
            // too late fails where it happens.
            EXPECT_EQ(ControllerEvents(), step.events);
        }
        HUX_GameControllerClose(controller_);
        controller_ = nullptr;
        ASSERT_EQ(HUX_JoystickDetachVirtual(0), 0);
    }
}

// The controller event is made while the joystick event is still being pushed, so it gets into the
// queue first. Programs that read both kinds rely on the shared instance id to match them up.
TEST_F(ControllerTest, ControllerEventsAreQueuedBeforeTheirJoystickEvent)
{
    Open("a:b2,leftx:a0,");
    Set('b', 2, 1);
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Types(events), (std::vector<uint32_t>{HUX_CONTROLLERBUTTONDOWN, HUX_JOYBUTTONDOWN}));
    EXPECT_EQ(events[0].joybutton.which, HUX_JoystickInstanceID(joystick_));
    EXPECT_EQ(events[0].joybutton.state, HUX_PRESSED);

    // Disabled controller events are not queued; the joystick's still are.
    HUX_EventState(HUX_CONTROLLERAXISMOTION, HUX_DISABLE);
    Set('a', 0, 1000);
    EXPECT_EQ(Types(TakeAll()), (std::vector<uint32_t>{HUX_JOYAXISMOTION}));
}

TEST_F(ControllerTest, EventsWithIndicesTheJoystickHasNot)
{
    // One axis, one button and one hat, so index 200 below is far out of range. Events pushed by
    // hand reach the translation without passing through the joystick's own state, and a bad index
    // there must be ignored rather than used for a lookup.
    Open("a:b0,leftx:a0,dpup:h0.1,", 1, 1, 1);
    HUX_Event event;
    HUX_zero(event);
    event.type = HUX_JOYAXISMOTION;
    event.joyaxis.which = HUX_JoystickInstanceID(joystick_);
    event.joyaxis.axis = 200;
    event.joyaxis.value = 1000;
    HUX_PushEvent(&event);
    // The event is a union, so the axis fields set above would otherwise remain in the bytes of
    // the hat event.
    HUX_zero(event);
    event.type = HUX_JOYHATMOTION;
    event.joyhat.which = HUX_JoystickInstanceID(joystick_);
    event.joyhat.hat = 200;
    event.joyhat.value = HUX_HAT_UP;
    HUX_PushEvent(&event);
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{}) << "pushed by hand, with no such axis or hat";
}

// A release less than 250 ms after the press is held back and noted in delayed_guide_button. Time
// passing doesn't send it; a later joystick update does. Here the press is at 0 and the release at
// 100; the update at 249 stays silent and the one at 250 sends "up guide".
TEST_F(ControllerTest, TheGuideReleaseWaitsAQuarterSecondAfterThePress)
{
    // Stands in for real time, so the test can stop exactly one millisecond short of the limit
    // without sleeping. It has to exist before the press, whose time is the start of the wait.
    hux_test::TestClock clock;
    Open("guide:b0,");
    Set('b', 0, 1);
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{"down guide"});
    clock.Advance(100);
    Set('b', 0, 0);
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{}) << "held back";
    EXPECT_TRUE(joystick_->delayed_guide_button);

    clock.Advance(149);
    HUX_JoystickUpdate();
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{}) << "249 ms after the press";
    clock.Advance(1);
    HUX_JoystickUpdate();
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{"up guide"}) << "at the first update 250 ms after it";
    EXPECT_FALSE(joystick_->delayed_guide_button);
    EXPECT_EQ(HUX_GameControllerGetButton(controller_, HUX_CONTROLLER_BUTTON_GUIDE), 0);

    Set('b', 0, 1);
    // The wait counts from the new press, and 300 ms is past the limit, so the update inside Set
    // sends the release without holding it back.
    clock.Advance(300);
    Set('b', 0, 0);
    EXPECT_EQ(ControllerEvents(), (std::vector<std::string>{"down guide", "up guide"})) << "a late release at once";
}

// A device with a mapping is announced twice, as a controller and then as a joystick, while the
// arcade stick is announced only as a joystick. Removal follows a similar path, with an extra step
// when the controller is open.
TEST_F(GameControllerTest, DeviceEvents)
{
    RecordingPad pad;
    const HUX_VirtualJoystickDesc desc = pad.Desc();
    const int gamepad = HUX_JoystickAttachVirtualEx(&desc);
    std::vector<HUX_Event> events = TakeAll();
    EXPECT_EQ(Types(events), (std::vector<uint32_t>{HUX_CONTROLLERDEVICEADDED, HUX_JOYDEVICEADDED}));
    EXPECT_EQ(ControllerEvents(events), std::vector<std::string>{"added 0"});
    EXPECT_EQ(HUX_JoystickGetDevicePlayerIndex(gamepad), 0) << "a game controller takes the first free slot";

    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_ARCADE_STICK, 2, 2, 0), 1);
    EXPECT_EQ(Types(TakeAll()), (std::vector<uint32_t>{HUX_JOYDEVICEADDED}));

    // A device never opened as a controller still reports its removal.
    const HUX_JoystickID id = HUX_JoystickGetDeviceInstanceID(gamepad);
    // The id had to be fetched before this call, since the index stops naming this device once it
    // is gone.
    ASSERT_EQ(HUX_JoystickDetachVirtual(gamepad), 0);
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{"removed " + std::to_string(id)});

    // An open controller is released before its removal and stays until closed.
    ASSERT_EQ(HUX_JoystickAttachVirtualEx(&desc), 1);
    // Index 1, because the arcade stick moved down to 0 when the first pad was detached.
    HUX_GameController *controller = HUX_GameControllerOpen(1);
    ASSERT_NE(controller, nullptr);
    HUX_Joystick *joystick = HUX_GameControllerGetJoystick(controller);
    HUX_JoystickSetVirtualButton(joystick, 0, 1);
    HUX_JoystickUpdate();
    // Drops the events of attaching, opening and pressing, so the list compared below starts at
    // the detach.
    TakeAll();
    const HUX_JoystickID open_id = HUX_JoystickInstanceID(joystick);
    ASSERT_EQ(HUX_JoystickDetachVirtual(1), 0);
    // The button was still held when the pad went away. Its release comes before the removal, so a
    // program that tracks presses isn't left with one that never ends.
    EXPECT_EQ(ControllerEvents(), (std::vector<std::string>{"up a", "removed " + std::to_string(open_id)}));
    EXPECT_FALSE(HUX_GameControllerGetAttached(controller));
    EXPECT_EQ(HUX_GameControllerFromInstanceID(open_id), controller);
    HUX_GameControllerClose(controller);
}

// Doesn't use the fixture, because the joysticks have to be running and attached before the
// controller subsystem starts. What it then announces comes from looking through the devices
// already there.
TEST(GameControllerStart, AnnouncesTheControllersThereAndWatchesOnce)
{
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    RecordingPad pad;
    const HUX_VirtualJoystickDesc desc = pad.Desc();
    ASSERT_EQ(HUX_JoystickAttachVirtualEx(&desc), 0);
    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 2, 2, 0), 1);
    // The attach events are dropped, so "added 0" below can only come from the start of the
    // controller subsystem. The wheel at index 1 has no mapping and isn't mentioned.
    TakeAll();
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0);
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{"added 0"});

    // The subsystem again over the running joysticks: one watcher still.
    HUX_QuitSubSystem(HUX_INIT_GAMECONTROLLER);
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0);
    HUX_GameController *controller = HUX_GameControllerOpen(0);
    ASSERT_NE(controller, nullptr);
    TakeAll();
    HUX_JoystickSetVirtualButton(HUX_GameControllerGetJoystick(controller), 0, 1);
    HUX_JoystickUpdate();
    // Had the first watcher stayed on next to a second one, this single press would be reported
    // twice.
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{"down a"});
    HUX_Quit();
}

TEST_F(ControllerTest, ANewMappingReloadsOpenControllers)
{
    Open("a:b0,");
    const std::string guid = GUIDText(HUX_JoystickGetGUID(joystick_));
    // The returned text is put together again from its parts and ends with the platform, so this
    // expectation holds for Linux.
    EXPECT_EQ(Take(HUX_GameControllerMapping(controller_)), guid + ",Test Pad,a:b0,platform:Linux");
    // Button 1 is pressed while "a" is still bound to button 0, so "a" reads 0. After the remap
    // below, the same held button reads as 1 without any new input, which shows that the open
    // controller uses the new bindings.
    Set('b', 1, 1);
    EXPECT_EQ(Read("a"), 0);

    EXPECT_EQ(HUX_GameControllerAddMapping((guid + ",Renamed,a:b1,").c_str()), 0);
    EXPECT_EQ(ControllerEvents(),
              std::vector<std::string>{"remapped " + std::to_string(HUX_JoystickInstanceID(joystick_))});
    EXPECT_EQ(Read("a"), 1);
    EXPECT_STREQ(HUX_GameControllerName(controller_), "Renamed");
    EXPECT_EQ(Take(HUX_GameControllerMapping(controller_)), guid + ",Renamed,a:b1,platform:Linux");

    // A line of lower priority changes nothing and tells nobody.
    HUX_LockJoysticks();
    // The private call takes a priority and is made with the joystick lock held. The stored line
    // came through the public call and outranks a default one, so the name and bindings stay and
    // no remap event is sent.
    HUX_PrivateGameControllerAddMapping((guid + ",Built in,a:b2,").c_str(), HUX_CONTROLLER_MAPPING_PRIORITY_DEFAULT);
    HUX_UnlockJoysticks();
    EXPECT_EQ(ControllerEvents(), std::vector<std::string>{});
    EXPECT_STREQ(HUX_GameControllerName(controller_), "Renamed");
}

TEST_F(GameControllerTest, EventStateOfTheTenTypes)
{
    EXPECT_EQ(HUX_GameControllerEventState(HUX_QUERY), HUX_ENABLE);
    EXPECT_EQ(HUX_GameControllerEventState(HUX_DISABLE), HUX_DISABLE);
    // Steps through the type numbers, which works only as long as the controller event types are
    // numbered without gaps between these two.
    for (uint32_t type = HUX_CONTROLLERAXISMOTION; type <= HUX_CONTROLLERSENSORUPDATE; ++type) {
        EXPECT_EQ(HUX_EventState(type, HUX_QUERY), HUX_DISABLE) << std::hex << type;
    }
    EXPECT_EQ(HUX_GameControllerEventState(HUX_QUERY), HUX_DISABLE);
    HUX_EventState(HUX_CONTROLLERTOUCHPADUP, HUX_ENABLE);
    EXPECT_EQ(HUX_GameControllerEventState(HUX_QUERY), HUX_ENABLE) << "one type enabled is enough";
    EXPECT_EQ(HUX_EventState(HUX_JOYAXISMOTION, HUX_QUERY), HUX_ENABLE) << "joystick events are not touched";
    EXPECT_EQ(HUX_GameControllerEventState(HUX_ENABLE), HUX_ENABLE);
}

// The virtual driver with a touchpad of two fingers and two sensors on
// every joystick, and a sensor switch that records and answers as told.
struct SensorSwitch {
    // One entry for each call that reached the driver, 1 for on and 0 for off.
    std::vector<int> calls;
    // What the driver answers; -1 makes it refuse the switch.
    int result = 0;
};
// Global because the driver's entries are plain function pointers: a lambda stored there can't
// capture the test object.
SensorSwitch sensor_switch;

HUX_JoystickDriver TouchAndMotionDriver()
{
    // Starts from a copy of the virtual driver and replaces two entries, so attaching and setting
    // inputs keep working as in the other tests.
    HUX_JoystickDriver driver = HUX_VIRTUAL_JoystickDriver;
    driver.Open = [](HUX_Joystick *joystick, int index) {
        // Runs first, so that the touchpad and sensors are added to a joystick the real driver has
        // already set up. Its result is passed on unchanged.
        const int result = HUX_VIRTUAL_JoystickDriver.Open(joystick, index);
        HUX_PrivateJoystickAddTouchpad(joystick, 2);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL, 100.0f);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO, 200.0f);
        return result;
    };
    driver.SetSensorsEnabled = [](HUX_Joystick *, HUX_bool enabled) {
        // Recorded before the answer is given, so refused calls are counted as well.
        sensor_switch.calls.push_back(enabled);
        return sensor_switch.result;
    };
    return driver;
}

class TouchAndMotionTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Clears the calls and the answer that an earlier test left in the global, before Open
        // makes the driver run again.
        sensor_switch = SensorSwitch();
        Open("a:b0,");
    }
    // Declared before scoped_, which holds its address. Members are built in this order and
    // destroyed in reverse, so the table is there for as long as it is installed. Both exist
    // before SetUp runs and last until after TearDown, so the subsystem never runs without them.
    HUX_JoystickDriver driver_ = TouchAndMotionDriver();
    ScopedJoystickDriver scoped_{2, &driver_};
};

TEST_F(TouchAndMotionTest, Touchpads)
{
    EXPECT_EQ(HUX_GameControllerGetNumTouchpads(controller_), 1);
    EXPECT_EQ(HUX_GameControllerGetNumTouchpadFingers(controller_, 0), 2);
    HUX_ClearError();
    // Asking for the fingers of a touchpad that isn't there gives a quiet 0. Reading a finger,
    // further down, is stricter: it returns -1 and names the bad parameter.
    EXPECT_EQ(HUX_GameControllerGetNumTouchpadFingers(controller_, 1), 0);
    EXPECT_EQ(HUX_GameControllerGetNumTouchpadFingers(controller_, -1), 0);
    EXPECT_EQ(Error(), "");

    // Feeds a touch the way a driver would: touchpad 0, finger 1, down, at 0.25 and 0.75 with
    // pressure 0.5. Only a controller event comes of it, with no joystick event beside it.
    hux_test::Locked([&] { return HUX_PrivateJoystickTouchpad(joystick_, 0, 1, 1, 0.25f, 0.75f, 0.5f); });
    EXPECT_EQ(Types(TakeAll()), (std::vector<uint32_t>{HUX_CONTROLLERTOUCHPADDOWN}));
    uint8_t state = 0;
    float x = 0, y = 0, pressure = 0;
    EXPECT_EQ(HUX_GameControllerGetTouchpadFinger(controller_, 0, 1, &state, &x, &y, &pressure), 0);
    EXPECT_EQ(state, 1);
    // Exact comparison works because 0.25, 0.75 and 0.5 have exact binary forms.
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.75f);
    EXPECT_EQ(pressure, 0.5f);
    // Null outputs are allowed, so a caller can ask for just the values it wants.
    EXPECT_EQ(HUX_GameControllerGetTouchpadFinger(controller_, 0, 0, nullptr, nullptr, nullptr, nullptr), 0);

    EXPECT_EQ(HUX_GameControllerGetTouchpadFinger(controller_, 1, 0, &state, &x, &y, &pressure), -1);
    EXPECT_EQ(Error(), "Parameter 'touchpad' is invalid");
    EXPECT_EQ(HUX_GameControllerGetTouchpadFinger(controller_, 0, 2, &state, &x, &y, &pressure), -1);
    EXPECT_EQ(Error(), "Parameter 'finger' is invalid");
}

// nsensors_enabled counts the sensors in use, and the driver is called only when the count leaves
// 0 or returns to it. After the refusal, accelerometer on makes it 1 and calls the driver; the
// repeat changes nothing; gyro on makes 2; accelerometer off makes 1; gyro off makes 0 and calls
// the driver again.
TEST_F(TouchAndMotionTest, SensorsSwitchWithTheFirstOnAndTheLastOff)
{
    EXPECT_TRUE(HUX_GameControllerHasSensor(controller_, HUX_SENSOR_GYRO));
    EXPECT_FALSE(HUX_GameControllerHasSensor(controller_, HUX_SENSOR_ACCEL_L));
    EXPECT_EQ(HUX_GameControllerGetSensorDataRate(controller_, HUX_SENSOR_GYRO), 200.0f);
    EXPECT_EQ(HUX_GameControllerGetSensorDataRate(controller_, HUX_SENSOR_ACCEL_L), 0.0f);

    // A sensor the joystick lacks is turned away before the driver is asked, so this leaves no
    // entry in calls.
    EXPECT_EQ(HUX_GameControllerSetSensorEnabled(controller_, HUX_SENSOR_ACCEL_L, HUX_TRUE), -1);
    EXPECT_EQ(Error(), "That operation is not supported");

    sensor_switch.result = -1;
    EXPECT_EQ(HUX_GameControllerSetSensorEnabled(controller_, HUX_SENSOR_ACCEL, HUX_TRUE), -1);
    EXPECT_FALSE(HUX_GameControllerIsSensorEnabled(controller_, HUX_SENSOR_ACCEL)) << "a refusal changes nothing";
    EXPECT_EQ(joystick_->nsensors_enabled, 0);

    sensor_switch.result = 0;
    EXPECT_EQ(HUX_GameControllerSetSensorEnabled(controller_, HUX_SENSOR_ACCEL, HUX_TRUE), 0);
    EXPECT_EQ(HUX_GameControllerSetSensorEnabled(controller_, HUX_SENSOR_ACCEL, HUX_TRUE), 0);
    EXPECT_EQ(HUX_GameControllerSetSensorEnabled(controller_, HUX_SENSOR_GYRO, HUX_TRUE), 0);
    EXPECT_TRUE(HUX_GameControllerIsSensorEnabled(controller_, HUX_SENSOR_GYRO));
    EXPECT_EQ(HUX_GameControllerSetSensorEnabled(controller_, HUX_SENSOR_ACCEL, HUX_FALSE), 0);
    EXPECT_EQ(HUX_GameControllerSetSensorEnabled(controller_, HUX_SENSOR_GYRO, HUX_FALSE), 0);
    EXPECT_EQ(sensor_switch.calls, (std::vector<int>{1, 1, 0})) << "the refused switch, then one on, one off";
    EXPECT_EQ(joystick_->nsensors_enabled, 0);
}

TEST_F(TouchAndMotionTest, SensorData)
{
    ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller_, HUX_SENSOR_GYRO, HUX_TRUE), 0);
    const float sample[3] = {1.0f, 2.0f, 3.0f};
    hux_test::Locked([&] { return HUX_PrivateJoystickSensor(joystick_, HUX_SENSOR_GYRO, 4242, sample, 3); });

    // Filled with -1 so that slots the call didn't write can be told apart from written ones. Five
    // values are asked for, but the sample has three.
    float data[5] = {-1, -1, -1, -1, -1};
    uint64_t timestamp = 0;
    EXPECT_EQ(HUX_GameControllerGetSensorDataWithTimestamp(controller_, HUX_SENSOR_GYRO, &timestamp, data, 5), 0);
    EXPECT_EQ(std::vector<float>(data, data + 5), (std::vector<float>{1, 2, 3, -1, -1})) << "three values at most";
    EXPECT_EQ(timestamp, 4242u);

    // Shorter than the sample: only as many values as asked for may be copied, or the call would
    // write past the end of the array.
    float two[2] = {0, 0};
    EXPECT_EQ(HUX_GameControllerGetSensorData(controller_, HUX_SENSOR_GYRO, two, 2), 0);
    EXPECT_EQ(std::vector<float>(two, two + 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(HUX_GameControllerGetSensorData(controller_, HUX_SENSOR_GYRO, data, 0), 0);
    EXPECT_EQ(HUX_GameControllerGetSensorData(controller_, HUX_SENSOR_ACCEL_R, data, 3), -1);
    EXPECT_EQ(Error(), "That operation is not supported");
}

TEST_F(TouchAndMotionTest, AxesButtonsAndSensorsOutsideTheirEnumsGiveTheFailureValue)
{
    // AXIS_MAX and BUTTON_MAX lie one past the last entry of their enums, where a bound that is
    // off by one would show. The negative values catch a check that looks only at the upper end.
    for (int value : {INT_MIN, -2, (int)HUX_CONTROLLER_AXIS_MAX, (int)HUX_CONTROLLER_BUTTON_MAX, 1000, INT_MAX}) {
        EXPECT_EQ(hux_test_GameControllerWithRawValue(controller_, value), 0u) << value;
    }
}

TEST_F(GameControllerTest, IgnoredDevices)
{
    // Puts the vendor and product into a USB GUID, since the function under test takes no separate
    // ids. That lets each check vary the name and the ids independently.
    auto ignored = [](const char *name, uint16_t vendor, uint16_t product) {
        return HUX_ShouldIgnoreGameController(
                   name, HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, vendor, product, 0, name, 0, 0)) != HUX_FALSE;
    };
    // Some names match by their ending and some as a whole: "uinput-fpc" is ignored but
    // "uinput-fpc2" isn't, and the trailing space in "Pad IR " is enough to stop a match.
    const std::pair<const char *, bool> names[] = {
        {"Pad Motion Sensors", true},
        {"Pad Accelerometer", true},
        {"Wii Remote IR", true},
        {"Wii Remote Motion Plus", true},
        {"Wii Remote Nunchuk", true},
        {"Nintendo Switch IMU", true},
        {"Nintendo Switch Pro Controller IMU", true},
        {"uinput-fpc", true},
        {"uinput-fpc2", false},
        {"Pad IR ", false},
        {"Sony IMU", false},
        {"Pad", false},
        {nullptr, false},
    };
    // These ids are on no list at this point, so the name alone decides.
    for (const auto &[name, result] : names) {
        EXPECT_EQ(ignored(name, 0x1234, 0x5678), result) << (name ? name : "NULL");
    }

    HUX_SetHint("HUX_GAMECONTROLLER_IGNORE_DEVICES", "0x045e/0x028e,0x054c/0x05c4");
    EXPECT_TRUE(ignored("Pad", 0x045E, 0x028E));
    EXPECT_TRUE(ignored("Pad", 0x054C, 0x05C4));
    // Differs from a listed pair only in the last digit of the product, so vendor and product must
    // both match.
    EXPECT_FALSE(ignored("Pad", 0x054C, 0x05C5));

    // An allow list hides everything else, and the ignore list has no say.
    HUX_SetHint("HUX_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT", "0x045E/0x028E");
    // This pair is still on the ignore list set above and passes only because the allow list takes
    // over.
    EXPECT_FALSE(ignored("Pad", 0x045E, 0x028E));
    EXPECT_TRUE(ignored("Pad", 0x054C, 0x05C5));
    EXPECT_TRUE(ignored("Pad", 0x28DE, 0x11FF));
    HUX_SetHint("HUX_GAMECONTROLLER_ALLOW_STEAM_VIRTUAL_GAMEPAD", "1");
    EXPECT_FALSE(ignored("Pad", 0x28DE, 0x11FF)) << "the Steam virtual gamepad when allowed";
    // Without the allow list the ignore list counts again, which the file cases below depend on.
    HUX_SetHint("HUX_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT", nullptr);

    // A list from a file, read as data; a missing file is an empty list.
    hux_test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The numbers are taken in pairs, whatever stands between them: 0x1234 with 0x0001, then 0xZZ
    // with 0x0002, then 0x0003 with 0x12345678. The final 0x0004 has no partner and makes no
    // entry.
    const std::string file = dir.Write("ignore", "# pads\n0x1234 0x0001\n0xZZ 0x0002:0x0003 and 0x12345678 0x0004\n");
    // The leading "@" makes the hint name a file instead of holding the list itself.
    HUX_SetHint("HUX_GAMECONTROLLER_IGNORE_DEVICES", ("@" + file).c_str());
    EXPECT_TRUE(ignored("Pad", 0x1234, 0x0001));
    EXPECT_FALSE(ignored("Pad", 0x0002, 0x0003)) << "0xZZ reads as a number, 0";
    EXPECT_TRUE(ignored("Pad", 0x0003, 0x5678)) << "the low 16 bits";
    EXPECT_FALSE(ignored("Pad", 0x045E, 0x028E));
    HUX_SetHint("HUX_GAMECONTROLLER_IGNORE_DEVICES", ("@" + dir.File("missing")).c_str());
    EXPECT_FALSE(ignored("Pad", 0x1234, 0x0001));
    HUX_SetHint("HUX_GAMECONTROLLER_IGNORE_DEVICES", "0x1234");
    EXPECT_FALSE(ignored("Pad", 0x1234, 0x0000)) << "a vendor without a product is no entry";
}

TEST_F(ControllerTest, WhatTheControllerForwardsToItsJoystick)
{
    RecordingPad pad;
    HUX_VirtualJoystickDesc desc = pad.Desc();
    desc.vendor_id = 0x1209;
    desc.product_id = 0x0001;
    desc.name = "Forwarding Pad";
    const int index = HUX_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0);
    ASSERT_EQ(HUX_GameControllerAddMapping((GUIDText(HUX_JoystickGetDeviceGUID(index)) + ",*,a:b0,").c_str()), 0)
        << "replaces the mapping the pad's own description gave it";
    controller_ = HUX_GameControllerOpen(index);
    ASSERT_NE(controller_, nullptr);
    HUX_Joystick *joystick = HUX_GameControllerGetJoystick(controller_);

    EXPECT_STREQ(HUX_GameControllerName(controller_), "Forwarding Pad") << "the name \"*\" is the joystick's";
    EXPECT_EQ(Text(HUX_GameControllerNameForIndex(index)), "Forwarding Pad");
    EXPECT_EQ(Text(HUX_GameControllerPath(controller_)), Text(HUX_JoystickPath(joystick)));
    EXPECT_EQ(HUX_GameControllerGetType(controller_), HUX_CONTROLLER_TYPE_VIRTUAL);
    EXPECT_EQ(HUX_GameControllerTypeForIndex(index), HUX_CONTROLLER_TYPE_VIRTUAL);
    EXPECT_EQ(HUX_GameControllerTypeForIndex(99), HUX_CONTROLLER_TYPE_UNKNOWN);
    EXPECT_EQ(HUX_GameControllerGetVendor(controller_), 0x1209);
    EXPECT_EQ(HUX_GameControllerGetProduct(controller_), 0x0001);
    EXPECT_EQ(HUX_GameControllerGetProductVersion(controller_), 0);
    EXPECT_EQ(HUX_GameControllerGetFirmwareVersion(controller_), 0);
    EXPECT_EQ(HUX_GameControllerGetSerial(controller_), nullptr);

    HUX_GameControllerSetPlayerIndex(controller_, 3);
    EXPECT_EQ(HUX_GameControllerGetPlayerIndex(controller_), 3);
    EXPECT_EQ(HUX_GameControllerFromPlayerIndex(3), controller_);
    EXPECT_EQ(HUX_GameControllerFromPlayerIndex(4), nullptr);
    EXPECT_EQ(HUX_GameControllerFromInstanceID(HUX_JoystickInstanceID(joystick)), controller_);

    // Each call gets its own numbers, so swapped arguments or a call that ends up at the wrong
    // function would show in the pad's records.
    EXPECT_EQ(HUX_GameControllerRumble(controller_, 1, 2, 0), 0);
    EXPECT_EQ(HUX_GameControllerRumbleTriggers(controller_, 3, 4, 0), 0);
    EXPECT_EQ(HUX_GameControllerSetLED(controller_, 5, 6, 7), 0);
    // The size of 2 leaves out the terminating zero, so the pad has to receive just the two
    // characters.
    EXPECT_EQ(HUX_GameControllerSendEffect(controller_, "fx", 2), 0);
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(pad.trigger_rumbles, (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(pad.leds, (std::vector<std::vector<int>>{{5, 6, 7}}));
    EXPECT_EQ(pad.effects, std::vector<std::string>{"fx"});
    EXPECT_TRUE(HUX_GameControllerHasRumble(controller_));
    EXPECT_TRUE(HUX_GameControllerHasRumbleTriggers(controller_));
    EXPECT_TRUE(HUX_GameControllerHasLED(controller_));
    EXPECT_EQ(HUX_GameControllerGetAppleSFSymbolsNameForButton(controller_, HUX_CONTROLLER_BUTTON_A), nullptr);
    EXPECT_EQ(HUX_GameControllerGetAppleSFSymbolsNameForAxis(controller_, HUX_CONTROLLER_AXIS_LEFTX), nullptr);

    HUX_JoystickSetVirtualButton(joystick, 0, 1);
    HUX_GameControllerUpdate();
    EXPECT_EQ(Read("a"), 1) << "the update is the joystick update";

    // The close stops the motors through the pad, which ends with this test.
    HUX_GameControllerClose(controller_);
    controller_ = nullptr;
    // The close adds one more entry after the 1, 2 recorded above, and that entry sets both motors
    // to 0.
    EXPECT_EQ(pad.rumbles.back(), (std::pair<int, int>{0, 0}));
}

TEST_F(GameControllerTest, HandlesThatAreNoControllers)
{
    // Zeroed memory that was never opened as a controller, aligned so that a pointer-sized first
    // member can be read. The functions have to recognize that the handle isn't one of theirs by
    // its content, as it isn't null.
    alignas(HUX_GameController *) unsigned char zeros[128] = {};
    HUX_GameController *const handles[] = {nullptr, reinterpret_cast<HUX_GameController *>(zeros)};
    for (HUX_GameController *c : handles) {
        SCOPED_TRACE(c ? "wrong magic" : "NULL");
        // Each call is reduced to whether it gave its neutral value, so functions with different
        // return types fit in one table. All the calls run while the table is being built, before
        // the first check.
        const std::vector<std::pair<const char *, bool>> results = {
            {"GetAxis", HUX_GameControllerGetAxis(c, HUX_CONTROLLER_AXIS_LEFTX) == 0},
            {"GetButton", HUX_GameControllerGetButton(c, HUX_CONTROLLER_BUTTON_A) == 0},
            {"HasAxis", !HUX_GameControllerHasAxis(c, HUX_CONTROLLER_AXIS_LEFTX)},
            {"HasButton", !HUX_GameControllerHasButton(c, HUX_CONTROLLER_BUTTON_A)},
            {"GetBindForAxis", HUX_GameControllerGetBindForAxis(c, HUX_CONTROLLER_AXIS_LEFTX).bindType == 0},
            {"GetBindForButton", HUX_GameControllerGetBindForButton(c, HUX_CONTROLLER_BUTTON_A).bindType == 0},
            {"Name", HUX_GameControllerName(c) == nullptr},
            {"Path", HUX_GameControllerPath(c) == nullptr},
            {"Mapping", HUX_GameControllerMapping(c) == nullptr},
            {"GetType", HUX_GameControllerGetType(c) == HUX_CONTROLLER_TYPE_UNKNOWN},
            {"GetPlayerIndex", HUX_GameControllerGetPlayerIndex(c) == -1},
            {"GetVendor", HUX_GameControllerGetVendor(c) == 0},
            {"GetSerial", HUX_GameControllerGetSerial(c) == nullptr},
            {"GetAttached", !HUX_GameControllerGetAttached(c)},
            {"GetJoystick", HUX_GameControllerGetJoystick(c) == nullptr},
            {"Rumble", HUX_GameControllerRumble(c, 1, 1, 1) == -1},
            {"SetLED", HUX_GameControllerSetLED(c, 1, 1, 1) == -1},
            {"HasLED", !HUX_GameControllerHasLED(c)},
            {"GetNumTouchpads", HUX_GameControllerGetNumTouchpads(c) == 0},
            {"GetTouchpadFinger",
             HUX_GameControllerGetTouchpadFinger(c, 0, 0, nullptr, nullptr, nullptr, nullptr) == -1},
            {"HasSensor", !HUX_GameControllerHasSensor(c, HUX_SENSOR_GYRO)},
            {"SetSensorEnabled", HUX_GameControllerSetSensorEnabled(c, HUX_SENSOR_GYRO, HUX_TRUE) == -1},
            {"GetSensorDataRate", HUX_GameControllerGetSensorDataRate(c, HUX_SENSOR_GYRO) == 0.0f},
            {"GetSensorData", HUX_GameControllerGetSensorData(c, HUX_SENSOR_GYRO, nullptr, 0) == -1},
        };
        for (const auto &[name, neutral] : results) EXPECT_TRUE(neutral) << name;
        // The calls share one error text, so this looks at whatever is left after the whole table
        // has run.
        EXPECT_EQ(Error(), "Parameter 'gamecontroller' is invalid");
        HUX_ClearError();
        // Returns nothing, so the error text is the only sign of the refusal; it is cleared first
        // to rule out the message from the table.
        HUX_GameControllerSetPlayerIndex(c, 1);
        EXPECT_EQ(Error(), "Parameter 'gamecontroller' is invalid");
        // Has to return without touching the handle: the second one is an array on the stack and
        // must not be freed.
        HUX_GameControllerClose(c);
    }
}

// One thread replaces the mapping 300 times, one changes the joystick and updates it, and one
// reads through the bindings. It covers bindings being rebuilt while other threads use them.
TEST_F(ControllerTest, RemapsUpdatesAndReadsFromThreeThreads)
{
    Open("a:b0,leftx:a0,");
    const std::string guid = GUIDText(HUX_JoystickGetGUID(joystick_));
    // Shared by all three threads without a lock, so it has to be atomic; the other two loops end
    // when they see it turn false.
    std::atomic<bool> remapping{true};
    hux_test::RunOnThreads(3, [&](int index) {
        switch (index) {
        case 0:
            for (int i = 0; i < 300; ++i) {
                // Every round moves "a" between buttons 0 and 1 and "leftx" over axes 0 to 2, so
                // the bindings really change and the readers can't keep working with old ones
                // unnoticed.
                HUX_GameControllerAddMapping((guid + ",Pad " + std::to_string(i) + ",a:b" + std::to_string(i % 2) +
                                              ",leftx:a" + std::to_string(i % 3) + ",")
                                                 .c_str());
            }
            remapping = false;
            break;
        case 1:
            for (int i = 0; remapping; ++i) {
                // Held over both setters, so the other threads see the button and axis change as
                // one step. It is given back before the update.
                HUX_LockJoysticks();
                HUX_JoystickSetVirtualButton(joystick_, i % 2, (uint8_t)(i & 1));
                // The cast wraps large values into the axis range: at i = 400, 40000 becomes
                // -25536.
                HUX_JoystickSetVirtualAxis(joystick_, i % 3, (int16_t)(i * 100));
                HUX_UnlockJoysticks();
                HUX_JoystickUpdate();
            }
            break;
        default:
            while (remapping) {
                // The results are ignored, because the binding may change between any two calls
                // and no fixed value could be expected. What counts is that the reads can run
                // alongside the remaps.
                Read("a");
                HUX_GameControllerHasButton(controller_, HUX_CONTROLLER_BUTTON_A);
                Read("leftx");
            }
            break;
        }
    });
    // The last round has i = 299, so this name shows that the open controller ended up with the
    // final mapping and not with one from the middle of the run.
    EXPECT_STREQ(HUX_GameControllerName(controller_), "Pad 299");
}

}  // namespace
