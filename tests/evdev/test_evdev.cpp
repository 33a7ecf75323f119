// The evdev input layer over a scripted kernel and a fake libudev, started
// as the dummy video driver's evdev form: which devices it opens, and the
// key, text, button, motion, wheel and touch events their records give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../events/hux_events_test.h"
#include "core/linux/HUX_evdev.h"
#include "events/HUX_mouse_c.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#define HUX_FAKE_UDEV_FUNCTIONS /* defined here, once */
#include "hux_linux_device_test.h"

namespace {

using hux_test::FakeNode;
using hux_test::TakeAll;

// The three fields of a kernel input record that the tests choose; the order matches the arguments
// of FakeNode::Push.
struct Record {
    int type, code, value;
};

// Nodes added before Start() are found by its device scan; later ones have to be announced with
// udev.Notify and a pump. The helpers that look into the layer need it running, because
// HUX_EVDEV_GetState() is null while it is stopped.
class EvdevTest : public hux_test::LinuxDeviceTest {
protected:
    void Start()
    {
        // The driver is chosen during the video start, so the hint has to be set before it.
        HUX_SetHint("HUX_VIDEODRIVER", "evdev");
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_VIDEO), 0) << HUX_GetError();
        ASSERT_TRUE(HUX_EVDEV_GetState());
        HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
        // Throws away what the start itself queued, so that a test sees just the events of its own
        // records.
        TakeAll();
    }

    FakeNode &Keyboard(const std::string &name)
    {
        FakeNode &n = kernel.Add(name);
        for (int code : {KEY_ESC, KEY_A, KEY_LEFTSHIFT, KEY_KP1}) n.Key(code);
        // The udev property decides the class of the device; the key codes alone do not, as the
        // joystick case shows.
        n.properties["ID_INPUT_KEY"] = "1";
        return n;
    }
    FakeNode &Mouse(const std::string &name, bool high_res)
    {
        FakeNode &n = kernel.Add(name);
        for (int code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA, BTN_TASK}) n.Key(code);
        n.Rel(REL_X).Rel(REL_Y).Rel(REL_WHEEL).Rel(REL_HWHEEL);
        // The fine axes come on top of the plain ones, as on real mice, so one turn of the wheel
        // may be told twice and the layer has to pick one.
        if (high_res) n.Rel(REL_WHEEL_HI_RES).Rel(REL_HWHEEL_HI_RES);
        n.properties["ID_INPUT_MOUSE"] = "1";
        return n;
    }
    FakeNode &Tablet(const std::string &name)
    {
        FakeNode &n = kernel.Add(name);
        // Tagged as a mouse but with absolute axes and no relative ones, which is what makes
        // relative_mouse false.
        n.Key(BTN_LEFT).Abs(ABS_X, 0, 32767).Abs(ABS_Y, 0, 32767);
        n.properties["ID_INPUT_MOUSE"] = "1";
        return n;
    }
    // Two slots, x 0..1000, y 0..500, pressure 0..255.
    FakeNode &TouchScreen(const std::string &name)
    {
        FakeNode &n = kernel.Add(name);
        n.name = "Test Touch Screen";
        n.Key(BTN_TOUCH).Abs(ABS_X, 0, 1000).Abs(ABS_Y, 0, 500);
        // The slot range is inclusive: 0..1 gives a max_slots of 2.
        n.Abs(ABS_MT_SLOT, 0, 1).Abs(ABS_MT_TRACKING_ID, 0, 65535);
        n.Abs(ABS_MT_POSITION_X, 0, 1000).Abs(ABS_MT_POSITION_Y, 0, 500).Abs(ABS_MT_PRESSURE, 0, 255);
        n.properties["ID_INPUT_TOUCHSCREEN"] = "1";
        return n;
    }
    // One finger, x 100..300, y 0..100, no pressure range.
    FakeNode &SingleTouch(const std::string &name)
    {
        FakeNode &n = kernel.Add(name);
        n.name = "Test Single Touch";
        // X starts at 100 so that a forgotten minimum would show: 200 has to become (200 - 100) /
        // 200 = 0.5. The slot range 0..0 leaves one slot, so the touch follows ABS_X, ABS_Y and
        // BTN_TOUCH instead of the slot records.
        n.Key(BTN_TOUCH).Abs(ABS_X, 100, 300).Abs(ABS_Y, 0, 100).Abs(ABS_MT_SLOT, 0, 0).Abs(ABS_MT_PRESSURE, 0, 0);
        n.properties["ID_INPUT_TOUCHSCREEN"] = "1";
        return n;
    }

    // Adds no closing report, so a test can leave a frame unfinished and look at the state in
    // between.
    static void Push(FakeNode &n, std::initializer_list<Record> records)
    {
        for (const Record &r : records) n.Push(r.type, r.code, r.value);
    }
    // The records then a report, read by one pump; the events they gave.
    static std::vector<HUX_Event> Frame(FakeNode &n, std::initializer_list<Record> records)
    {
        Push(n, records);
        // The layer holds motion and touch back until a report arrives; without it those records
        // would give no events yet.
        n.Sync();
        HUX_PumpEvents();
        return TakeAll();
    }
    static std::vector<HUX_Event> OfType(const std::vector<HUX_Event> &events, uint32_t type)
    {
        std::vector<HUX_Event> out;
        for (const HUX_Event &e : events) {
            if (e.type == type) out.push_back(e);
        }
        return out;
    }
    // Gives the paths in list order, which is the order of opening, so comparisons check the order
    // as well as the set.
    static std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        for (const HUX_EVDEV_Item *item = HUX_EVDEV_GetState()->devices.head; item; item = item->next)
            paths.push_back(item->path);
        return paths;
    }
    // Null when the device is not open, which also covers one that was refused or removed.
    static const HUX_EVDEV_Item *ItemOf(const FakeNode &n)
    {
        for (const HUX_EVDEV_Item *item = HUX_EVDEV_GetState()->devices.head; item; item = item->next)
            if (n.path == item->path) return item;
        return nullptr;
    }
    // The descriptor doubles as the mouse and touch id in events. The device has to be open, since
    // the item is dereferenced without a check.
    static uint32_t IdOf(const FakeNode &n) { return (uint32_t)ItemOf(n)->fd; }
};

TEST_F(EvdevTest, OpensKeyboardsMiceAndTouchDevicesOnce)
{
    FakeNode &keyboard = Keyboard("event0");
    FakeNode &mouse = Mouse("event1", false);
    FakeNode &pad = Keyboard("event2");
    pad.properties["ID_INPUT_JOYSTICK"] = "1"; /* a joystick is never ours, even with keys */
    FakeNode &touch = TouchScreen("event3");
    FakeNode &locked = Keyboard("event4");
    // The scan must go on past a device that cannot be opened; its error text is still there after
    // the start.
    locked.can_open = false;
    FakeNode &sound = kernel.Add("controlC0");
    sound.subsystem = "sound";
    Start();

    EXPECT_EQ(Paths(), (std::vector<std::string>{keyboard.path, mouse.path, touch.path}));
    EXPECT_STREQ(HUX_GetError(), "Unable to open /dev/input/event4");
    EXPECT_EQ(pad.opens, 0);
    EXPECT_EQ(sound.opens, 0);
    ASSERT_EQ(HUX_GetNumTouchDevices(), 1);
    EXPECT_STREQ(HUX_GetTouchName(0), "Test Touch Screen");
    EXPECT_EQ(HUX_GetTouchDevice(0), (HUX_TouchID)IdOf(touch));
    EXPECT_EQ(HUX_GetTouchDeviceType(IdOf(touch)), HUX_TOUCH_DEVICE_DIRECT);

    /* Told again: still open once; gone: closed, its touch device too. */
    udev.Notify("add", keyboard);
    udev.Notify("remove", touch);
    // This one was never opened, so its removal has to pass without touching the list.
    udev.Notify("remove", locked);
    // Notifications are taken in by the pump, so nothing changes before this call.
    HUX_PumpEvents();
    EXPECT_EQ(keyboard.opens, 1);
    EXPECT_EQ(keyboard.open_fds, 1);
    EXPECT_EQ(touch.open_fds, 0);
    EXPECT_EQ(HUX_GetNumTouchDevices(), 0);
    EXPECT_EQ(Paths(), (std::vector<std::string>{keyboard.path, mouse.path}));

    /* A device that arrives later. */
    FakeNode &late = Mouse("event5", true);
    udev.Notify("add", late);
    HUX_PumpEvents();
    EXPECT_EQ(Paths(), (std::vector<std::string>{keyboard.path, mouse.path, late.path}));
    EXPECT_TRUE(ItemOf(late)->high_res_wheel && ItemOf(late)->high_res_hwheel && ItemOf(late)->relative_mouse);
    EXPECT_FALSE(ItemOf(mouse)->high_res_wheel);

    /* The video stop closes them all (the fixture checks every descriptor). */
    HUX_QuitSubSystem(HUX_INIT_VIDEO);
    // The video driver held the one reference to the layer, so its stop frees the state.
    EXPECT_FALSE(HUX_EVDEV_GetState());
    EXPECT_EQ(udev.monitors, 0) << "the udev reference was given back";
}

TEST_F(EvdevTest, StartsOnceAndStopsWithTheLastReference)
{
    Keyboard("event0");
    // The layer is started directly here, without the video subsystem, so the event queue has to
    // be brought up by hand.
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0);
    ASSERT_EQ(HUX_EVDEV_Init(), 0) << HUX_GetError();
    ASSERT_EQ(HUX_EVDEV_Init(), 0);
    // The second start just counts a reference; the single device shows that no second scan took
    // place.
    EXPECT_EQ(HUX_EVDEV_GetState()->ref_count, 2);
    EXPECT_EQ(HUX_EVDEV_GetState()->devices.count, 1);
    EXPECT_EQ(HUX_GetMouse()->SetRelativeMouseMode(HUX_TRUE), 0) << "relative mode counts as possible";
    HUX_EVDEV_Quit();
    // One reference is left, so the keyboard must still be open.
    EXPECT_EQ(kernel.open_fds(), 1);
    HUX_EVDEV_Quit();
    EXPECT_FALSE(HUX_EVDEV_GetState());
    HUX_EVDEV_Quit(); /* harmless while stopped */
    HUX_EVDEV_Poll();

    // Makes the creation of the udev context fail, and the start must then leave no half-built
    // state behind.
    udev.fail_new = true;
    EXPECT_EQ(HUX_EVDEV_Init(), -1);
    EXPECT_STREQ(HUX_GetError(), "Could not initialize UDEV");
    EXPECT_FALSE(HUX_EVDEV_GetState());
    udev.fail_new = false;

    /* Every allocation that can fail leaves the layer stopped. */
    for (int budget = 0;; ++budget) {
        hux_test::CountingAllocator failing(budget);
        if (HUX_EVDEV_Init() == 0) {
            HUX_EVDEV_Quit();
            break;
        }
        EXPECT_FALSE(HUX_EVDEV_GetState());
        EXPECT_EQ(kernel.open_fds(), 0);
    }
    // Counts over the whole loop: a failed start that kept its udev context would show up here.
    EXPECT_EQ(udev.contexts, 0);
}

TEST_F(EvdevTest, KeysGiveScancodesRepeatsAndText)
{
    FakeNode &keyboard = Keyboard("event0");
    Start();

    // Value 3 is neither press, release nor repeat, so it gives no key event, but the console
    // keyboard takes any value other than 0 as a key that is down and types "a". Code 0x2FF has no
    // scancode and lies beyond the key maps, so it leaves no trace.
    const std::vector<HUX_Event> events = Frame(keyboard,
                                                {{EV_KEY, KEY_A, 1},
                                                 {EV_KEY, KEY_A, 2},
                                                 {EV_KEY, KEY_A, 2},
                                                 {EV_KEY, KEY_A, 0},
                                                 {EV_KEY, KEY_A, 3}, /* no key event; the console types it */
                                                 {EV_KEY, KEY_LEFTSHIFT, 1},
                                                 {EV_KEY, KEY_A, 1},
                                                 {EV_KEY, KEY_A, 0},
                                                 {EV_KEY, KEY_LEFTSHIFT, 0},
                                                 {EV_KEY, 0x2FF, 1}});
    // Key and text events go into one list, so the order between them is checked too: the text
    // follows the key event that caused it.
    std::vector<std::string> seen;
    for (const HUX_Event &e : events) {
        if (e.type == HUX_KEYDOWN || e.type == HUX_KEYUP) {
            seen.push_back(std::string(e.type == HUX_KEYDOWN ? "down " : "up ") +
                           HUX_GetScancodeName((HUX_Scancode)e.keyboard.keysym.scancode) +
                           (e.keyboard.repeat ? " repeat" : ""));
        } else if (e.type == HUX_TEXTINPUT) {
            seen.push_back(std::string("text ") + e.textinput.text);
        }
    }
    // Under Shift the scancode name stays "A" while the text changes from "a" to "A".
    EXPECT_EQ(
        seen,
        (std::vector<std::string>{"down A", "text a", "down A repeat", "text a", "down A repeat", "text a", "up A",
                                  "text a", "down Left Shift", "down A", "text A", "up A", "up Left Shift"}));
}

TEST_F(EvdevTest, MouseMotionButtonsAndWheels)
{
    FakeNode &plain = Mouse("event0", false);
    FakeNode &fine = Mouse("event1", true);
    Start();

    struct Case {
        const char *name;
        FakeNode *node;
        std::vector<Record> records;
        // Zeros stand for "no event", so a row cannot ask for an event that moves by nothing.
        int xrel, yrel;          // one motion, or none when both are 0
        float wheel_x, wheel_y;  // one wheel event, or none
    };
    // A full detent is 120 fine units: 60 gives 0.5 and -240 gives -2. On the fine mouse the plain
    // record is ignored; if both counted, the detent row would give 2 instead of 1, and the hwheel
    // row -1 instead of -2.
    const Case cases[] = {
        {"one report", &plain, {{EV_REL, REL_X, 3}, {EV_REL, REL_Y, 2}}, 3, 2, 0, 0},
        {"summed", &plain, {{EV_REL, REL_X, 1}, {EV_REL, REL_X, 1}}, 2, 0, 0, 0},
        {"plain wheel", &plain, {{EV_REL, REL_WHEEL, 1}}, 0, 0, 0, 1.0f},
        {"plain hwheel", &plain, {{EV_REL, REL_HWHEEL, -1}}, 0, 0, -1.0f, 0},
        {"high-res detent", &fine, {{EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}}, 0, 0, 0, 1.0f},
        {"high-res half", &fine, {{EV_REL, REL_WHEEL_HI_RES, 60}}, 0, 0, 0, 0.5f},
        {"high-res hwheel", &fine, {{EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, -240}}, 0, 0, -2.0f, 0},
        {"nothing moved", &plain, {}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Frame() takes an initializer list, which a stored vector cannot become, so its steps are
        // repeated here.
        for (const Record &r : c.records) c.node->Push(r.type, r.code, r.value);
        c.node->Sync();
        HUX_PumpEvents();
        const std::vector<HUX_Event> events = TakeAll();
        const std::vector<HUX_Event> motion = OfType(events, HUX_MOUSEMOTION);
        const std::vector<HUX_Event> wheel = OfType(events, HUX_MOUSEWHEEL);
        // Also catches motion sent once per record: the two steps of the "summed" row must arrive
        // as one event with xrel 2.
        ASSERT_EQ(motion.size(), c.xrel || c.yrel ? 1u : 0u);
        if (!motion.empty()) {
            EXPECT_EQ(motion[0].mousemotion.which, IdOf(*c.node));
            EXPECT_EQ(motion[0].mousemotion.xrel, c.xrel);
            EXPECT_EQ(motion[0].mousemotion.yrel, c.yrel);
        }
        ASSERT_EQ(wheel.size(), c.wheel_x != 0 || c.wheel_y != 0 ? 1u : 0u);
        if (!wheel.empty()) {
            EXPECT_EQ(wheel[0].mousewheel.which, IdOf(*c.node));
            // The precise fields are compared because half a detent has no whole-number form.
            EXPECT_FLOAT_EQ(wheel[0].mousewheel.preciseX, c.wheel_x);
            EXPECT_FLOAT_EQ(wheel[0].mousewheel.preciseY, c.wheel_y);
            EXPECT_EQ(wheel[0].mousewheel.direction, (uint32_t)HUX_MOUSEWHEEL_NORMAL);
        }
    }

    /* Left, right, middle, side, extra, task; auto-repeats are no clicks. */
    std::vector<int> buttons;
    for (int code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA, BTN_TASK}) {
        for (const HUX_Event &e : Frame(plain, {{EV_KEY, code, 1}, {EV_KEY, code, 2}, {EV_KEY, code, 0}})) {
            ASSERT_TRUE(e.type == HUX_MOUSEBUTTONDOWN || e.type == HUX_MOUSEBUTTONUP);
            EXPECT_EQ(e.mousebutton.which, IdOf(plain));
            // A release is stored as the negative button number, so one list pins the buttons,
            // their order and the pairing. An event for the auto-repeat would add a number and
            // fail the comparison.
            buttons.push_back(e.type == HUX_MOUSEBUTTONDOWN ? e.mousebutton.button : -e.mousebutton.button);
        }
    }
    // The kernel's order is left, right, middle, while the library numbers middle 2 and right 3,
    // hence the swap. The later codes keep their distance from BTN_LEFT: BTN_TASK is 7 above it
    // and becomes button 8.
    EXPECT_EQ(buttons, (std::vector<int>{1, -1, 3, -3, 2, -2, 4, -4, 5, -5, 8, -8}));
}

TEST_F(EvdevTest, AbsolutePointerKeepsItsPosition)
{
    FakeNode &tablet = Tablet("event0");
    Start();
    EXPECT_FALSE(ItemOf(tablet)->relative_mouse);

    std::vector<std::pair<int, int>> positions;
    // Each vector is one frame with a report and a pump of its own. The element type is spelled
    // out because bare nested braces would give the loop no type to deduce.
    for (auto frame : {std::vector<Record>{{EV_ABS, ABS_X, 100}, {EV_ABS, ABS_Y, 50}},
                       std::vector<Record>{{EV_ABS, ABS_X, 120}}, /* y stays 50 */
                       std::vector<Record>{{EV_ABS, ABS_Y, 70}},  /* x stays 120 */
                       std::vector<Record>{{EV_KEY, BTN_LEFT, 1}} /* no axis moved */}) {
        for (const Record &r : frame) tablet.Push(r.type, r.code, r.value);
        tablet.Sync();
        HUX_PumpEvents();
        for (const HUX_Event &e : OfType(TakeAll(), HUX_MOUSEMOTION))
            positions.emplace_back(e.mousemotion.x, e.mousemotion.y);
    }
    // Four frames give three positions: an axis that a frame leaves out keeps its last value, and
    // the frame with just a button sends no motion.
    EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{{100, 50}, {120, 50}, {120, 70}}));
}

// Finger events as "down|up|motion id x y pressure".
std::vector<std::string> Fingers(const std::vector<HUX_Event> &events)
{
    std::vector<std::string> out;
    for (const HUX_Event &e : events) {
        const char *kind = e.type == HUX_FINGERDOWN ? "down"
            : e.type == HUX_FINGERUP                ? "up"
            : e.type == HUX_FINGERMOTION            ? "motion"
                                                    : nullptr;
        // Skips whatever else the pump delivered, so the lists hold finger events alone.
        if (!kind) continue;
        char text[96];
        // Three significant digits hide float rounding: 51 / 255 prints as 0.2.
        snprintf(text, sizeof(text), "%s %lld %.3g %.3g %.3g", kind, (long long)e.touchfinger.fingerid, e.touchfinger.x,
                 e.touchfinger.y, e.touchfinger.pressure);
        out.push_back(text);
    }
    return out;
}

TEST_F(EvdevTest, MultitouchSlotsReportInSlotOrder)
{
    FakeNode &touch = TouchScreen("event0");
    Start();
    EXPECT_EQ(ItemOf(touch)->touchscreen_data->max_slots, 2);

    /* Slot 1 is given first, slot 0 second: the report is in slot order. */
    EXPECT_EQ(Fingers(Frame(touch,
                            {{EV_ABS, ABS_MT_SLOT, 1},
                             {EV_ABS, ABS_MT_TRACKING_ID, 8},
                             {EV_ABS, ABS_MT_POSITION_X, 1000},
                             {EV_ABS, ABS_MT_POSITION_Y, 0},
                             {EV_ABS, ABS_MT_PRESSURE, 255},
                             {EV_ABS, ABS_MT_SLOT, 0},
                             {EV_ABS, ABS_MT_TRACKING_ID, 7},
                             {EV_ABS, ABS_MT_POSITION_X, 250},
                             {EV_ABS, ABS_MT_POSITION_Y, 250},
                             {EV_ABS, ABS_MT_PRESSURE, 51},
                             {EV_ABS, ABS_X, 999} /* ignored with slots */})),
              (std::vector<std::string>{"down 7 0.25 0.5 0.2", "down 8 1 0 1"}));

    // No slot is named, so the value goes to slot 0, the last one selected. Slot 1 did not change
    // and therefore sends nothing.
    EXPECT_EQ(Fingers(Frame(touch, {{EV_ABS, ABS_MT_POSITION_X, 500}})),
              (std::vector<std::string>{"motion 7 0.5 0.5 0.2"}));
    /* Lifting slot 1 sends the old id; values for a slot outside the range
       change nothing. */
    EXPECT_EQ(Fingers(Frame(touch,
                            {{EV_ABS, ABS_MT_SLOT, 1},
                             {EV_ABS, ABS_MT_TRACKING_ID, -1},
                             {EV_ABS, ABS_MT_SLOT, 5},
                             {EV_ABS, ABS_MT_POSITION_X, 0},
                             {EV_ABS, ABS_MT_TRACKING_ID, 3}})),
              (std::vector<std::string>{"up 8 1 0 1"}));
    // The slot is free again, and the old id does not linger to be lifted twice.
    EXPECT_EQ(ItemOf(touch)->touchscreen_data->slots[1].tracking_id, -1);
    // Slot 5 is outside 0..1, so the x of 0 and the id of 3 that followed it must not spill into a
    // real slot.
    EXPECT_EQ(ItemOf(touch)->touchscreen_data->slots[0].x, 500);
}

TEST_F(EvdevTest, SingleTouchFollowsBtnTouch)
{
    FakeNode &touch = SingleTouch("event0");
    Start();
    EXPECT_EQ(ItemOf(touch)->touchscreen_data->max_slots, 1);

    // Position alone is no touch: nothing is sent until BTN_TOUCH goes down.
    EXPECT_TRUE(Fingers(Frame(touch, {{EV_ABS, ABS_X, 150}, {EV_ABS, ABS_Y, 10}})).empty());
    // The id is -1 because this device reports no tracking ids. X is (200 - 100) / 200 = 0.5 and y
    // is 40 / 100 = 0.4.
    EXPECT_EQ(Fingers(Frame(touch, {{EV_ABS, ABS_X, 200}, {EV_ABS, ABS_Y, 40}, {EV_KEY, BTN_TOUCH, 1}})),
              (std::vector<std::string>{"down -1 0.5 0.4 1"}))
        << "no pressure range gives pressure 1";
    EXPECT_TRUE(Fingers(Frame(touch, {{EV_ABS, ABS_X, 300}})).empty()) << "positions between send nothing";
    // The lift repeats the position of the touch-down; the x of 300 in between would have been 1.
    EXPECT_EQ(Fingers(Frame(touch, {{EV_KEY, BTN_TOUCH, 0}})), (std::vector<std::string>{"up -1 0.5 0.4 1"}));
}

TEST_F(EvdevTest, AxisWithoutRangeGivesZero)
{
    FakeNode &flat = SingleTouch("event0");
    // Replaces the 0..100 range that SingleTouch() set. This has to come before Start(), because
    // the limits are read when the device is opened.
    flat.Abs(ABS_Y, 50, 50);
    Start();
    EXPECT_EQ(Fingers(Frame(flat, {{EV_ABS, ABS_X, 200}, {EV_ABS, ABS_Y, 50}, {EV_KEY, BTN_TOUCH, 1}})),
              (std::vector<std::string>{"down -1 0.5 0 1"}))
        << "no division by a zero range";
}

TEST_F(EvdevTest, TouchPadsAndTouchDevicesThatCannotBeSetUp)
{
    /* Classed by the capability guess (BTN_TOOL_FINGER): indirect. */
    FakeNode &pad = TouchScreen("event0");
    pad.Key(BTN_TOOL_FINGER);
    // Drops the property that TouchScreen() set, so the class has to be worked out from the
    // capability attributes below.
    pad.properties.clear();
    pad.sysattrs = {
        {"capabilities/ev", "b"}, {"capabilities/abs", "660800000000003"}, {"capabilities/key", "420 0 0 0 0 0"}};
    struct Failure {
        unsigned long request;
        const char *text;
    };
    // A name request carries its buffer length inside the request number, so the 64 has to equal
    // the length the layer asks with, or the scripted failure never triggers.
    const Failure failures[] = {{EVIOCGNAME(64), "Failed to get evdev touchscreen name"},
                                {EVIOCGABS(ABS_MT_SLOT), "Failed to get evdev touchscreen limits"},
                                {EVIOCGABS(ABS_MT_POSITION_Y), "Failed to get evdev touchscreen limits"},
                                {EVIOCGABS(ABS_MT_PRESSURE), "Failed to get evdev touchscreen limits"}};
    std::vector<FakeNode *> broken;
    for (const Failure &f : failures) {
        // The number comes from the count before this node is added, which gives event1 to event4
        // and leaves event0 to the pad.
        FakeNode &n = TouchScreen("event" + std::to_string(1 + broken.size()));
        n.failing.insert(f.request);
        broken.push_back(&n);
    }
    /* More slots than the slot request can carry. */
    FakeNode &huge = TouchScreen("event9");
    // The inclusive range means 100001 slots, and the device has to be refused and closed.
    huge.Abs(ABS_MT_SLOT, 0, 100000);
    Start();

    // One device that cannot be set up must not stop the scan or stay in the list.
    EXPECT_EQ(Paths(), (std::vector<std::string>{pad.path}));
    EXPECT_EQ(HUX_GetTouchDeviceType(IdOf(pad)), HUX_TOUCH_DEVICE_INDIRECT_ABSOLUTE);
    for (FakeNode *n : broken) EXPECT_EQ(n->open_fds, 0) << n->path;
    EXPECT_EQ(huge.open_fds, 0);

    /* Each failure leaves its own text. */
    for (size_t i = 0; i < broken.size(); ++i) {
        // During the scan each error overwrites the one before. Announcing the nodes one at a time
        // makes the layer try again, since they never became open devices, and lets each text be
        // read.
        udev.Notify("add", *broken[i]);
        HUX_PumpEvents();
        EXPECT_STREQ(HUX_GetError(), failures[i].text);
    }
}

TEST_F(EvdevTest, DroppedRecordsResynchroniseTheSlots)
{
    FakeNode &touch = TouchScreen("event0");
    /* A finger that is down when the device is opened. */
    touch.Slot(0, ABS_MT_TRACKING_ID, 4).Slot(0, ABS_MT_POSITION_X, 100).Slot(0, ABS_MT_POSITION_Y, 100);
    touch.Slot(0, ABS_MT_PRESSURE, 255);
    Start();
    // An empty report is enough to announce the finger: 100 / 1000 = 0.1, 100 / 500 = 0.2 and 255
    // / 255 = 1.
    EXPECT_EQ(Fingers(Frame(touch, {})), (std::vector<std::string>{"down 4 0.1 0.2 1"}));

    /* While records were lost, finger 4 went and finger 9 came in slot 1. */
    touch.Slot(0, ABS_MT_TRACKING_ID, -1);
    touch.Slot(1, ABS_MT_TRACKING_ID, 9).Slot(1, ABS_MT_POSITION_X, 750).Slot(1, ABS_MT_POSITION_Y, 500);
    // The kernel's current slot moves too; a layer that kept its old one would file later values
    // under the wrong finger.
    touch.absinfo[ABS_MT_SLOT].value = 1;
    // Pushed without a closing report, so the layer is caught while still out of sync. The stray y
    // of 1 would scale to 0.002; the 1 expected below shows that it was ignored in favour of the
    // queried 500.
    Push(touch,
         {{EV_SYN, SYN_DROPPED, 0},
          {EV_ABS, ABS_MT_PRESSURE, 0}, /* the rest of a frame: current slot 1 */
          {EV_SYN, SYN_MT_REPORT, 0},   /* ends the block while out of sync */
          {EV_ABS, ABS_MT_POSITION_Y, 1}});
    HUX_PumpEvents();
    EXPECT_TRUE(ItemOf(touch)->out_of_sync);
    EXPECT_TRUE(Fingers(TakeAll()).empty()) << "reported at the next SYN_REPORT";
    // Already taken from the kernel, although no finger event has been sent yet.
    EXPECT_EQ(ItemOf(touch)->touchscreen_data->current_slot, 1);

    // The report inside Frame() ends the out-of-sync stretch. Slot 0 comes first, so finger 4 is
    // lifted at its last known position before finger 9 lands at 750 / 1000 = 0.75 and 500 / 500 =
    // 1.
    EXPECT_EQ(Fingers(Frame(touch, {})), (std::vector<std::string>{"up 4 0.1 0.2 1", "down 9 0.75 1 0"}))
        << "the finger that went is lifted under its own id";
    EXPECT_FALSE(ItemOf(touch)->out_of_sync);
    EXPECT_EQ(ItemOf(touch)->touchscreen_data->slots[0].tracking_id, -1);
}

}  // namespace
