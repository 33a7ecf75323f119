// Evdev input and the console keyboard on real kernel devices (uinput in the
// QEMU guest, with a virtual console as the terminal): scancodes and text
// through the console's maps, wheels and buttons of a high-resolution mouse,
// a tablet's position, two-slot touch in slot order, resynchronisation after
// an overfilled buffer, hot-plug, and the console mode given back after the
// stop and after a fatal signal.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../events/hux_events_test.h"
#include "HUX_internal.h"
#include "core/linux/HUX_evdev.h"
#include "core/linux/HUX_syscalls.h"
#include "hux_uinput.h"

namespace {

using hux_test::TakeAll;
using hux_test::UinputDesc;
using hux_test::UinputDevice;
using hux_test::WaitFor;

// The keyboard mode of the terminal's console, or -1.
int ConsoleMode()
{
    const int fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
    int mode = -1;
    // A terminal that is not a virtual console, such as a pseudo-terminal, refuses this request,
    // so it gives -1 too.
    if (fd >= 0 && ioctl(fd, KDGKBMODE, &mode) < 0) mode = -1;
    if (fd >= 0) close(fd);
    return mode;
}

void SetConsoleMode(int mode)
{
    const int fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
    // A failed ASSERT leaves only this helper; the calling test goes on unless it looks for the
    // failure.
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(ioctl(fd, KDSKBMODE, mode), 0) << strerror(errno);
    close(fd);
}

void StartVideo()
{
    HUX_SetHint("HUX_VIDEODRIVER", "evdev");
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_VIDEO), 0) << HUX_GetError();
    HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
}

// Starts the evdev video driver for each test and stops it afterwards, with the console mode
// checked at both ends. A fatal failure in SetUp, also one inside StartVideo, skips the test body
// but not TearDown.
class GuestEvdev : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ConsoleMode(), K_UNICODE) << "the test runs on a virtual console in the Unicode mode";
        StartVideo();
        TakeAll();
    }
    void TearDown() override
    {
        HUX_Quit();
        EXPECT_EQ(ConsoleMode(), K_UNICODE);
    }

    // Finds the layer's entry for a device node, or null; an empty path matches nothing. The entry
    // belongs to the device list and leaves it with the device, so look it up again after pumping
    // rather than keep it.
    static const HUX_EVDEV_Item *Listed(const std::string &path)
    {
        for (const HUX_EVDEV_Item *item = HUX_EVDEV_GetState()->devices.head; item; item = item->next)
            if (!path.empty() && path == item->path) return item;
        return nullptr;
    }
    // Waits until the layer has opened the device; its mouse and touch id.
    uint32_t WaitOpened(const UinputDevice &device)
    {
        const HUX_EVDEV_Item *item = nullptr;
        // Devices are opened while events are pumped, so the wait pumps between looks. The
        // assignment keeps the entry found for the lines below.
        WaitFor([&] { return (item = Listed(device.EventNode())) != nullptr; }, HUX_PumpEvents);
        EXPECT_TRUE(item) << "not opened";
        return item ? (uint32_t)item->fd : 0;
    }
    // Pumps until pred holds for the events gathered so far; those events.
    std::vector<HUX_Event> Gather(const std::function<bool(const std::vector<HUX_Event> &)> &pred)
    {
        // pred gets the whole list, not just the newest batch, so it can count events across
        // several pumps. After a timeout the list is returned as it is, and the caller's checks
        // show what is missing.
        std::vector<HUX_Event> events;
        WaitFor([&] { return pred(events); },
                [&] {
                    HUX_PumpEvents();
                    for (const HUX_Event &e : TakeAll()) events.push_back(e);
                },
                hux_test::DEVICE_WAIT_MS);
        return events;
    }
    // Events of one type in their order, by default from any source. Only motion, wheel and button
    // events carry a source here; asking another type for a particular which gives an empty list.
    static std::vector<HUX_Event> OfType(const std::vector<HUX_Event> &events, uint32_t type, uint32_t which = ~0u)
    {
        std::vector<HUX_Event> out;
        for (const HUX_Event &e : events) {
            if (e.type != type) continue;
            const uint32_t from = type == HUX_MOUSEMOTION                    ? e.mousemotion.which
                : type == HUX_MOUSEWHEEL                                     ? e.mousewheel.which
                : (type == HUX_MOUSEBUTTONDOWN || type == HUX_MOUSEBUTTONUP) ? e.mousebutton.which
                                                                             : ~0u;
            if (which == ~0u || from == which) out.push_back(e);
        }
        return out;
    }
    static std::string Text(const std::vector<HUX_Event> &events)
    {
        std::string text;
        for (const HUX_Event &e : OfType(events, HUX_TEXTINPUT)) text += e.textinput.text;
        return text;
    }
};

UinputDesc Keyboard()
{
    UinputDesc d;
    d.name = "HUX Guest Keyboard";
    for (int code = KEY_ESC; code <= KEY_KPDOT; ++code) d.keys.push_back(code);
    return d;
}

TEST_F(GuestEvdev, KeyboardScancodesAndTextThroughTheConsoleMaps)
{
    ASSERT_TRUE(HUX_EVDEV_GetState()->kbd);
    EXPECT_GE(HUX_EVDEV_GetState()->kbd->fd, 0) << "the terminal is a virtual console";
    EXPECT_EQ(ConsoleMode(), K_OFF) << "keystrokes no longer reach the console";

    UinputDevice keyboard(Keyboard());
    ASSERT_TRUE(keyboard.ok()) << strerror(errno);
    WaitOpened(keyboard);
    TakeAll();
    // Code and value: 1 presses, 0 releases and 2 is an autorepeat. Each gets a frame of its own
    // through Sync.
    for (auto r : std::vector<std::pair<int, int>>{{KEY_H, 1},
                                                   {KEY_H, 0},
                                                   {KEY_LEFTSHIFT, 1},
                                                   {KEY_I, 1},
                                                   {KEY_I, 2},
                                                   {KEY_I, 0},
                                                   {KEY_1, 1},
                                                   {KEY_1, 0},
                                                   {KEY_LEFTSHIFT, 0},
                                                   {KEY_SLASH, 1},
                                                   {KEY_SLASH, 0}}) {
        keyboard.Emit(EV_KEY, r.first, r.second);
        keyboard.Sync();
    }
    const std::vector<HUX_Event> events =
        Gather([](const std::vector<HUX_Event> &e) { return OfType(e, HUX_KEYUP).size() >= 5; });
    // Shift is down for i, its repeat and 1, which gives "II!"; h before it and the slash after it
    // stay plain.
    EXPECT_EQ(Text(events), "hII!/");
    std::vector<std::string> keys;
    for (const HUX_Event &e : events) {
        if (e.type == HUX_KEYDOWN)
            keys.push_back(std::string(HUX_GetScancodeName((HUX_Scancode)e.keyboard.keysym.scancode)) +
                           (e.keyboard.repeat ? "+" : ""));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"H", "Left Shift", "I", "I+", "1", "/"}));
}

TEST_F(GuestEvdev, ConsoleMapsGiveTheBuiltInMapsText)
{
    HUX_EVDEV_ConsoleKeyboard *console = HUX_EVDEV_GetState()->kbd;
    ASSERT_TRUE(console && console->fd >= 0);
    /* A state without a console: the built-in maps. */
    HUX_syscalls.open = [](const char *path, int flags) {
        return strcmp(path, "/dev/tty") == 0 ? (errno = ENOENT, -1) : open(path, flags);
    };
    HUX_EVDEV_ConsoleKeyboard *built_in = HUX_EVDEV_kbd_init();
    // Put back before the first check that can leave the test, so no later open is diverted.
    HUX_syscalls = HUX_default_syscalls;
    ASSERT_TRUE(built_in);
    EXPECT_NE(console->key_maps, built_in->key_maps);

    // 48 keys in all: 12 + 12 + 12 + 11 and the space bar. The gaps between the ranges are keys
    // without a printable character, such as Enter and Left Shift.
    std::vector<int> printable;
    for (int code = KEY_1; code <= KEY_EQUAL; ++code) printable.push_back(code);
    for (int code = KEY_Q; code <= KEY_RIGHTBRACE; ++code) printable.push_back(code);
    for (int code = KEY_A; code <= KEY_GRAVE; ++code) printable.push_back(code);
    for (int code = KEY_BACKSLASH; code <= KEY_SLASH; ++code) printable.push_back(code);
    printable.push_back(KEY_SPACE);
    // Feeds the key codes straight to one keyboard state and returns the text. Both states send to
    // the same event queue, so it is emptied first. Shift is released at the end, or the state
    // would stay shifted after the run.
    auto type = [&](HUX_EVDEV_ConsoleKeyboard *kbd, bool shifted) {
        TakeAll();
        if (shifted) HUX_EVDEV_kbd_keycode(kbd, KEY_LEFTSHIFT, 1);
        for (int code : printable) {
            HUX_EVDEV_kbd_keycode(kbd, code, 1);
            HUX_EVDEV_kbd_keycode(kbd, code, 0);
        }
        if (shifted) HUX_EVDEV_kbd_keycode(kbd, KEY_LEFTSHIFT, 0);
        return Text(TakeAll());
    };
    for (bool shifted : {false, true}) {
        const std::string expected = type(built_in, shifted);
        EXPECT_EQ(expected.size(), printable.size());
        EXPECT_EQ(type(console, shifted), expected) << (shifted ? "shifted" : "plain");
    }
    HUX_EVDEV_kbd_quit(built_in);
}

TEST_F(GuestEvdev, HighResolutionWheelsAndButtons)
{
    UinputDesc desc;
    desc.name = "HUX Guest Mouse";
    desc.keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
    desc.rel = {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES};
    UinputDevice mouse(desc);
    ASSERT_TRUE(mouse.ok()) << strerror(errno);
    const uint32_t id = WaitOpened(mouse);
    ASSERT_TRUE(Listed(mouse.EventNode())->high_res_wheel);

    // One notch is 120 high-resolution units. This first frame carries the plain record too, which
    // must not count again: three wheel events follow, not four, worth 1, 60 / 120 = 0.5 and -0.5.
    mouse.Emit(EV_REL, REL_WHEEL, 1);
    mouse.Emit(EV_REL, REL_WHEEL_HI_RES, 120);
    mouse.Sync();
    mouse.Emit(EV_REL, REL_WHEEL_HI_RES, 60);
    mouse.Sync();
    mouse.Emit(EV_REL, REL_HWHEEL_HI_RES, -60);
    mouse.Sync();
    mouse.Emit(EV_REL, REL_X, 3);
    mouse.Emit(EV_REL, REL_Y, 2);
    mouse.Sync();
    for (int code : {BTN_RIGHT, BTN_SIDE}) {
        mouse.Emit(EV_KEY, code, 1);
        mouse.Sync();
        mouse.Emit(EV_KEY, code, 0);
        mouse.Sync();
    }
    const std::vector<HUX_Event> events =
        Gather([&](const std::vector<HUX_Event> &e) { return OfType(e, HUX_MOUSEBUTTONUP, id).size() >= 2; });

    const std::vector<HUX_Event> wheels = OfType(events, HUX_MOUSEWHEEL, id);
    ASSERT_EQ(wheels.size(), 3u);
    EXPECT_FLOAT_EQ(wheels[0].mousewheel.preciseY, 1.0f);
    EXPECT_FLOAT_EQ(wheels[1].mousewheel.preciseY, 0.5f);
    EXPECT_FLOAT_EQ(wheels[2].mousewheel.preciseX, -0.5f);
    const std::vector<HUX_Event> motion = OfType(events, HUX_MOUSEMOTION, id);
    ASSERT_EQ(motion.size(), 1u);
    EXPECT_EQ(motion[0].mousemotion.xrel, 3);
    EXPECT_EQ(motion[0].mousemotion.yrel, 2);
    std::vector<int> buttons;
    for (const HUX_Event &e : OfType(events, HUX_MOUSEBUTTONDOWN, id)) buttons.push_back(e.mousebutton.button);
    EXPECT_EQ(buttons, (std::vector<int>{3, 4}));
}

TEST_F(GuestEvdev, TabletKeepsItsPosition)
{
    UinputDesc desc;
    desc.name = "HUX Guest Tablet";
    desc.keys = {BTN_LEFT, BTN_RIGHT};
    desc.axes = {{ABS_X, 0, 32767}, {ABS_Y, 0, 32767}};
    UinputDevice tablet(desc);
    ASSERT_TRUE(tablet.ok()) << strerror(errno);
    const uint32_t id = WaitOpened(tablet);

    tablet.Emit(EV_ABS, ABS_X, 100);
    tablet.Emit(EV_ABS, ABS_Y, 200);
    tablet.Sync();
    // Only x is sent, so y has to be kept from the frame before: {300, 200}. Likewise the last
    // frame sends y alone and x stays 300.
    tablet.Emit(EV_ABS, ABS_X, 300);
    tablet.Sync();
    tablet.Emit(EV_KEY, BTN_LEFT, 1); /* no axis moved */
    tablet.Sync();
    tablet.Emit(EV_ABS, ABS_Y, 400);
    tablet.Sync();
    const std::vector<HUX_Event> events =
        Gather([&](const std::vector<HUX_Event> &e) { return OfType(e, HUX_MOUSEMOTION, id).size() >= 3; });
    std::vector<std::pair<int, int>> positions;
    for (const HUX_Event &e : OfType(events, HUX_MOUSEMOTION, id))
        positions.emplace_back(e.mousemotion.x, e.mousemotion.y);
    // Positions are the raw axis values, unscaled in spite of the range up to 32767. The button
    // frame adds no entry.
    EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{{100, 200}, {300, 200}, {300, 400}}));
}

UinputDesc TouchScreen()
{
    UinputDesc d;
    d.name = "HUX Guest Touch Screen";
    d.keys = {BTN_TOUCH};
    d.props = {INPUT_PROP_DIRECT};
    // Two slots, 0 and 1. The ranges are the divisors for the reported values: 250 of 1000 gives x
    // 0.25, and pressure 50 of 100 gives 0.5.
    d.axes = {{ABS_X, 0, 1000},
              {ABS_Y, 0, 1000},
              {ABS_MT_SLOT, 0, 1},
              {ABS_MT_TRACKING_ID, 0, 65535},
              {ABS_MT_POSITION_X, 0, 1000},
              {ABS_MT_POSITION_Y, 0, 1000},
              {ABS_MT_PRESSURE, 0, 100}};
    return d;
}

// Sends the records for one contact without ending the frame, so several fingers can share one
// Sync. The slot comes first because the records after it apply to the selected slot. An id of -1
// lifts the finger, and x and y are then ignored.
void Finger(UinputDevice &touch, int slot, int id, int x, int y)
{
    touch.Emit(EV_ABS, ABS_MT_SLOT, slot);
    touch.Emit(EV_ABS, ABS_MT_TRACKING_ID, id);
    if (id >= 0) {
        touch.Emit(EV_ABS, ABS_MT_POSITION_X, x);
        touch.Emit(EV_ABS, ABS_MT_POSITION_Y, y);
        touch.Emit(EV_ABS, ABS_MT_PRESSURE, 50);
    }
}

// Finger events as "down|up|motion id".
std::vector<std::string> Fingers(const std::vector<HUX_Event> &events)
{
    std::vector<std::string> out;
    for (const HUX_Event &e : events) {
        // Other types, motion among them, get no entry.
        const char *kind = e.type == HUX_FINGERDOWN ? "down " : e.type == HUX_FINGERUP ? "up " : nullptr;
        if (kind) out.push_back(kind + std::to_string(e.touchfinger.fingerid));
    }
    return out;
}

TEST_F(GuestEvdev, TwoFingersComeInSlotOrder)
{
    UinputDevice touch(TouchScreen());
    ASSERT_TRUE(touch.ok()) << strerror(errno);
    WaitOpened(touch);
    EXPECT_EQ(HUX_GetNumTouchDevices(), 1);

    Finger(touch, 1, 21, 800, 200); /* slot 1 first */
    Finger(touch, 0, 20, 250, 750);
    touch.Sync();
    std::vector<HUX_Event> events =
        Gather([](const std::vector<HUX_Event> &e) { return OfType(e, HUX_FINGERDOWN).size() >= 2; });
    // The order follows the slots, not the records: slot 0 holds tracking id 20, which also serves
    // as the finger id.
    EXPECT_EQ(Fingers(events), (std::vector<std::string>{"down 20", "down 21"}));
    const std::vector<HUX_Event> downs = OfType(events, HUX_FINGERDOWN);
    EXPECT_FLOAT_EQ(downs[0].touchfinger.x, 0.25f);
    EXPECT_FLOAT_EQ(downs[0].touchfinger.y, 0.75f);
    EXPECT_FLOAT_EQ(downs[0].touchfinger.pressure, 0.5f);

    Finger(touch, 1, -1, 0, 0);
    touch.Sync();
    events = Gather([](const std::vector<HUX_Event> &e) { return !OfType(e, HUX_FINGERUP).empty(); });
    EXPECT_EQ(Fingers(events), (std::vector<std::string>{"up 21"}));
}

TEST_F(GuestEvdev, OverfilledBufferThenResynchronisation)
{
    UinputDevice touch(TouchScreen());
    ASSERT_TRUE(touch.ok()) << strerror(errno);
    WaitOpened(touch);
    Finger(touch, 0, 30, 100, 100);
    Finger(touch, 1, 31, 900, 900);
    touch.Sync();
    // Both fingers must be known to the layer before the overflow, or there would be no lift of 31
    // to report.
    Gather([](const std::vector<HUX_Event> &e) { return OfType(e, HUX_FINGERDOWN).size() >= 2; });

    /* Finger 31 goes, then far more frames than the buffer holds: the
       release is among the records the kernel drops. */
    Finger(touch, 1, -1, 0, 0);
    touch.Sync();
    constexpr int kFrames = 3000;
    // The lift left slot 1 selected; the moves below are for finger 30. Nothing is pumped during
    // the loop, so the records pile up.
    touch.Emit(EV_ABS, ABS_MT_SLOT, 0);
    for (int i = 0; i < kFrames; ++i) {
        // The kernel drops an axis value equal to the last one, hence the change between 100 and
        // 101. The final 500 of 1000 gives the 0.5 that the wait below looks for.
        touch.Emit(EV_ABS, ABS_MT_POSITION_X, i == kFrames - 1 ? 500 : 100 + i % 2);
        touch.Sync();
    }
    const std::vector<HUX_Event> events = Gather([](const std::vector<HUX_Event> &e) {
        const std::vector<HUX_Event> motion = OfType(e, HUX_FINGERMOTION);
        return !motion.empty() && motion.back().touchfinger.x == 0.5f;
    });
    // One release and no second press: finger 30 was held throughout and must not be reported
    // anew.
    EXPECT_EQ(Fingers(events), (std::vector<std::string>{"up 31"})) << "the state read after the drop";
    // Fewer than 1500 motions for 3000 frames shows that the buffer did overflow; otherwise the
    // test could pass without a resynchronisation.
    EXPECT_LT(OfType(events, HUX_FINGERMOTION).size(), (size_t)kFrames / 2) << "records were dropped";
}

TEST_F(GuestEvdev, HotPlug)
{
    std::string path;
    {
        UinputDevice keyboard(Keyboard());
        ASSERT_TRUE(keyboard.ok()) << strerror(errno);
        WaitOpened(keyboard);
        path = keyboard.EventNode();
        keyboard.Emit(EV_KEY, KEY_Z, 1);
        keyboard.Emit(EV_KEY, KEY_Z, 0);
        keyboard.Sync();
        EXPECT_EQ(Text(Gather([](const std::vector<HUX_Event> &e) { return !OfType(e, HUX_KEYUP).empty(); })), "z");
    }
    EXPECT_TRUE(WaitFor([&] { return !Listed(path); }, HUX_PumpEvents)) << "closed when it went";
}

// Leaves the start of the video driver to the tests, which set the console mode or fork first.
// TearDown stops the driver and then forces K_UNICODE, so a failed test does not hand its mode to
// the next one.
class GuestConsole : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ConsoleMode(), K_UNICODE); }
    void TearDown() override
    {
        HUX_Quit();
        SetConsoleMode(K_UNICODE);
    }
};

TEST_F(GuestConsole, OwnModeBackAfterTheStop)
{
    // Differs from the mode SetUp requires, so getting it back shows that the old mode was saved
    // and not a fixed one set.
    SetConsoleMode(K_XLATE);
    StartVideo();
    EXPECT_EQ(ConsoleMode(), K_OFF);
    HUX_QuitSubSystem(HUX_INIT_VIDEO);
    EXPECT_EQ(ConsoleMode(), K_XLATE);

    // With this the driver puts the console in K_UNICODE instead of K_OFF; the mode from before
    // still returns at the stop.
    setenv("HUX_INPUT_LINUX_KEEP_KBD", "1", 1);
    StartVideo();
    EXPECT_EQ(ConsoleMode(), K_UNICODE) << "the console keeps reading";
    HUX_QuitSubSystem(HUX_INIT_VIDEO);
    unsetenv("HUX_INPUT_LINUX_KEEP_KBD");
    EXPECT_EQ(ConsoleMode(), K_XLATE);
}

TEST_F(GuestConsole, ModeBackAfterAFatalSignalUnlessTheHandlersAreOff)
{
    for (bool handlers : {true, false}) {
        SCOPED_TRACE(handlers ? "with handlers" : "HUX_NO_SIGNAL_HANDLERS");
        const pid_t pid = fork();
        if (pid == 0) {
            const struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (!handlers) setenv("HUX_NO_SIGNAL_HANDLERS", "1", 1);
            HUX_SetHint("HUX_VIDEODRIVER", "evdev");
            // _exit skips the exit handlers and unwritten output copied from the parent. Status 2
            // means the driver did not start or did not take the console, 3 that the signal did
            // not end the process.
            if (HUX_InitSubSystem(HUX_INIT_VIDEO) != 0 || ConsoleMode() != K_OFF) _exit(2);
            raise(SIGSEGV);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        // The mode belongs to the console, not the process, so without handlers K_OFF outlives the
        // child. The line below clears that up for the next round.
        EXPECT_EQ(ConsoleMode(), handlers ? K_UNICODE : K_OFF);
        SetConsoleMode(K_UNICODE);
    }
}

}  // namespace
