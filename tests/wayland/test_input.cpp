// The seat on the test compositor: pointer focus, buttons, hit tests and
// scroll frames, relative motion, locks and confinement, the keyboard with
// odd keymaps, compose and repeat, cursors and warps, clipboard, primary
// selection and drops, text input, touch, pen and Qt touch, the pump after
// a lost connection and the wake-up.
#include "wayland_test.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "events/HUX_mouse_c.h"
#include "hux_memory_hooks.h"
#include "hux_test_clock.h"
#include "hux_test_dbus.h"
#include "video/wayland/HUX_waylandevents.h"

namespace hux_wayland_test {
namespace {

using hux_test::TestCompositor;

// Linux key codes.
enum : uint32_t { KEY_ESC = 1, KEY_E = 18, KEY_A = 30, KEY_C = 46, KEY_LEFTSHIFT = 42, KEY_APOSTROPHE = 40 };

// Tests call Start, drive the seat with text commands and then look at the event queue, the
// driver's state or the compositor's reports. A test that runs several rounds with Start ends each
// with HUX_Quit, so that the next begins with fresh video on a new compositor.
class InputTest : public WaylandTest {
protected:
    // The test compositor with a seat of the version and the extra globals,
    // video on it, and one shown window (surface 1) under pointer and
    // keyboard focus when asked.
    bool Start(int seat_version = 5, const std::vector<std::string> &extra = {}, uint32_t caps = 7)
    {
        // The desktop set has no seat of its own, so the seat is added here at the version the
        // test wants. That version decides, for example, whether pointer frames exist.
        std::vector<std::string> globals = TestCompositor::Desktop();
        globals.push_back("wl_seat:" + std::to_string(seat_version));
        globals.insert(globals.end(), extra.begin(), extra.end());
        // The new compositor is built before the assignment destroys the old one, so video on the
        // old one must have ended by now.
        compositor = std::make_unique<TestCompositor>(globals);
        if (!compositor->Command("output add A 1920x1080") || !StartVideo(*compositor)) return false;
        // The number is the capability mask of wl_seat: 1 pointer, 2 keyboard, 4 touch. The
        // default 7 gives all three, and 1 leaves a seat with no keyboard.
        Compositor("seat caps " + std::to_string(caps));
        window = HUX_CreateWindow("input", 0, 0, 200, 100, HUX_WINDOW_VULKAN);
        if (!window) {
            ADD_FAILURE() << HUX_GetError();
            return false;
        }
        // Events from creating the window are dropped, so that a test counts just what its own
        // commands cause.
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        return true;
    }

    // Sends a command and lets the client read what it caused.
    void Compositor(const std::string &command)
    {
        // Needs started video, because the roundtrip runs on its connection. The roundtrip brings
        // in the events the command caused, and the pump lets the library act on them. A failed
        // ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(compositor->Command(command)) << command;
        wl_display_roundtrip(Video()->display);
        HUX_PumpEvents();
    }

    // Each command gets its own roundtrip and pump, so its effect is handled before the next is
    // sent. Tests that want many messages handled in one go call the compositor's Command
    // directly.
    void Commands(const std::vector<std::string> &commands)
    {
        for (const std::string &c : commands) Compositor(c);
    }

    // A report holding the text, among those read so far or still coming.
    bool Reported(const std::string &line, int timeout_ms = 5000)
    {
        // Settling first brings in reports already on their way. Reports from earlier steps count
        // as well, so a test that expects the same line a second time clears the reports in
        // between.
        Settle(*compositor);
        for (const std::string &l : compositor->Reports(""))
            if (l.find(line) != std::string::npos) return true;
        return compositor->WaitForLine(line, nullptr, timeout_ms);
    }

    // The compositor's reports so far that begin with the text.
    std::vector<std::string> Reports(const std::string &prefix)
    {
        Settle(*compositor);
        return compositor->Reports(prefix);
    }

    // Gives surface 1 both focuses with a US keymap. The repeat rate of 0 switches key repeat off,
    // so that a slow run does not add key presses; tests about repeat set a rate afterwards. The
    // flush removes the events the focus itself made.
    void Focus()
    {
        Commands({"pointer enter 1 10 10", "keyboard keymap names us", "keyboard repeat 0 0", "keyboard enter 1",
                  "keyboard modifiers 0 0 0 0"});
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    }

    // Takes a whole range of event types, both ends included, and keeps their order in the queue.
    // Taking one type at a time would lose the order between, say, a finger going down and another
    // going up.
    static std::vector<HUX_Event> TakeAll(uint32_t first, uint32_t last)
    {
        HUX_PumpEvents();
        std::vector<HUX_Event> out;
        HUX_Event e;
        while (HUX_PeepEvents(&e, 1, HUX_GETEVENT, first, last) == 1) out.push_back(e);
        return out;
    }

    // Joins the queued text events and removes them, so a second call returns just the text typed
    // since the first.
    static std::string Texts()
    {
        std::string out;
        for (const HUX_Event &e : Take(HUX_TEXTINPUT)) out += e.textinput.text;
        return out;
    }

    // Pairs each key code with its repeat flag, which is 0 for the press itself and 1 for a
    // generated repeat.
    static std::vector<std::pair<HUX_Keycode, uint8_t>> KeyDowns()
    {
        std::vector<std::pair<HUX_Keycode, uint8_t>> out;
        for (const HUX_Event &e : Take(HUX_KEYDOWN)) out.push_back({e.keyboard.keysym.keycode, e.keyboard.repeat});
        return out;
    }

    // Resetting this pointer ends the compositor and with it the connection, which the test of the
    // lost connection uses.
    std::unique_ptr<TestCompositor> compositor;
    HUX_Window *window = nullptr;
};

// ---- pointer ---------------------------------------------------------------

TEST_F(InputTest, FocusMotionAndLeave)
{
    ASSERT_TRUE(Start());
    Compositor("pointer enter 1 10.5 20.75");
    EXPECT_EQ(HUX_GetMouseFocus(), window);
    Compositor("pointer motion 30.9 40.1");
    int x = 0, y = 0;
    HUX_GetMouseState(&x, &y);
    // Positions arrive with fractions and are cut, not rounded: 30.9 gives 30.
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    // The enter re-applies the cursor with its serial.
    EXPECT_FALSE(Reports("set_cursor serial=").empty());
    Compositor("pointer leave");
    EXPECT_EQ(HUX_GetMouseFocus(), nullptr);
}

// The commands run with the pointer already on the window. The wheel field tells whether exactly
// one wheel event must follow; x and y are its precise amounts and count only then.
struct ScrollCase {
    const char *name;
    int seat_version;
    std::vector<std::string> commands;
    bool wheel;
    float x, y;
};

// Ten units of continuous scrolling make one step, and the vertical direction is turned round: 15
// on axis 0 gives -1.5, while 20 on axis 1 gives 2.0. Discrete steps win over continuous units in
// the same frame, whichever comes first, so 2 steps and 50 units give -2 and not -7.
// High-resolution values add up in parts of 120: 60 + 60 is one step. Seats below version 5 have
// no frame event, so there each axis event must give its wheel event at once.
TEST_F(InputTest, ScrollFrames)
{
    const ScrollCase cases[] = {
        {"continuous", 5, {"pointer axis 0 15", "pointer frame"}, true, 0, -1.5f},
        {"horizontal", 5, {"pointer axis 1 20", "pointer frame"}, true, 2.0f, 0},
        {"discrete replaces continuous",
         5,
         {"pointer axis 0 10", "pointer discrete 0 1", "pointer frame"},
         true,
         0,
         -1.0f},
        {"first discrete wins", 5, {"pointer discrete 0 1", "pointer discrete 0 2", "pointer frame"}, true, 0, -1.0f},
        {"continuous after discrete",
         5,
         {"pointer discrete 0 2", "pointer axis 0 50", "pointer frame"},
         true,
         0,
         -2.0f},
        {"value120 adds up", 5, {"pointer value120 0 60", "pointer value120 0 60", "pointer frame"}, true, 0, -1.0f},
        {"empty frame", 5, {"pointer frame"}, false, 0, 0},
        {"no frames below version 5", 4, {"pointer axis 0 15"}, true, 0, -1.5f},
    };
    for (const ScrollCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(c.seat_version));
        Compositor("pointer enter 1 5 5");
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        Commands(c.commands);
        const std::vector<HUX_Event> wheels = Take(HUX_MOUSEWHEEL);
        if (!c.wheel) {
            EXPECT_TRUE(wheels.empty());
        } else {
            ASSERT_EQ(wheels.size(), 1u);
            EXPECT_FLOAT_EQ(wheels[0].mousewheel.preciseX, c.x);
            EXPECT_FLOAT_EQ(wheels[0].mousewheel.preciseY, c.y);
        }
        HUX_Quit();
    }
}

TEST_F(InputTest, ButtonCodes)
{
    // Linux counts left, right, middle from 0x110, while the library counts left 1, middle 2,
    // right 3. So 0x111 becomes 3 and 0x112 becomes 2. Codes with 0 here must give no event,
    // neither on press nor on release.
    const struct {
        uint32_t code;
        int button;  // 0: none
    } cases[] = {{0x110, 1}, {0x111, 3}, {0x112, 2}, {0x113, 4}, {0x114, 5}, {0x115, 0}, {0x120, 0}};
    ASSERT_TRUE(Start());
    Compositor("pointer enter 1 5 5");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        char command[64];
        // The command takes the code in hexadecimal without a prefix.
        snprintf(command, sizeof(command), "pointer button %x 1", c.code);
        Compositor(command);
        const std::vector<HUX_Event> downs = Take(HUX_MOUSEBUTTONDOWN);
        if (c.button) {
            ASSERT_EQ(downs.size(), 1u);
            EXPECT_EQ(downs[0].mousebutton.button, c.button);
            // The window captures the mouse while a button is held, so that a drag past its edge
            // still reports to it. The release below must end the capture again.
            EXPECT_TRUE(window->flags & HUX_WINDOW_MOUSE_CAPTURE);
        } else {
            EXPECT_TRUE(downs.empty());
        }
        snprintf(command, sizeof(command), "pointer button %x 0", c.code);
        Compositor(command);
        EXPECT_EQ(Take(HUX_MOUSEBUTTONUP).size(), c.button ? 1u : 0u);
        EXPECT_FALSE(window->flags & HUX_WINDOW_MOUSE_CAPTURE);
    }
}

// The answer of the callback below, changed by the test before each press. It outlives the test,
// which therefore puts it back to normal at the end.
HUX_HitTestResult g_hit = HUX_HITTEST_NORMAL;
HUX_HitTestResult HitTest(HUX_Window *, const HUX_Point *, void *)
{
    return g_hit;
}

TEST_F(InputTest, HitTestMovesAndResizesInsteadOfClicking)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(HUX_SetWindowHitTest(window, HitTest, nullptr), 0);
    Compositor("pointer enter 1 5 5");
    // The edges are the bit mask of xdg_toplevel: top 1, bottom 2, left 4, so the top left corner
    // is 1 + 4 = 5.
    const struct {
        HUX_HitTestResult result;
        const char *report;
    } cases[] = {
        {HUX_HITTEST_DRAGGABLE, "move surface=1"},
        {HUX_HITTEST_RESIZE_TOPLEFT, "resize surface=1 serial=%u edges=5"},
        {HUX_HITTEST_RESIZE_BOTTOM, "resize surface=1 serial=%u edges=2"},
        {HUX_HITTEST_RESIZE_LEFT, "resize surface=1 serial=%u edges=4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        g_hit = c.result;
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        // Without clearing, the presses of earlier rounds would be reported too and the count of
        // one below would fail.
        compositor->ClearReports();
        Compositor("pointer button 110 1");
        const std::vector<std::string> buttons = Reports("button serial=");
        ASSERT_EQ(buttons.size(), 1u);
        unsigned serial = 0;
        // The compositor picks the serial, so it is read from its report. The request must carry
        // this very serial, because a compositor may ignore a move or resize that does not belong
        // to a press.
        sscanf(buttons[0].c_str(), "button serial=%u", &serial);
        char expected[128];
        snprintf(expected, sizeof(expected), c.report, serial);
        // The entry for moving has no place for the serial in its text, so the serial is appended
        // here; the resize entries were filled in above.
        const std::string want = c.result == HUX_HITTEST_DRAGGABLE ? "move surface=1 serial=" + std::to_string(serial)
                                                                   : std::string(expected);
        EXPECT_TRUE(Reported(want));
        Compositor("pointer button 110 0");
        EXPECT_TRUE(Take(HUX_MOUSEBUTTONDOWN).empty());
        EXPECT_TRUE(Take(HUX_MOUSEBUTTONUP).empty());
    }
    // With a normal hit the same press has to arrive as a click again, so earlier moves must not
    // leave the button swallowed.
    g_hit = HUX_HITTEST_NORMAL;
    Commands({"pointer button 110 1", "pointer button 110 0"});
    EXPECT_EQ(Take(HUX_MOUSEBUTTONDOWN).size(), 1u);
}

TEST_F(InputTest, RelativeMotionKeepsItsRemainders)
{
    ASSERT_TRUE(Start(5, {"zwp_relative_pointer_manager_v1:1", "zwp_pointer_constraints_v1:1"}));
    Compositor("pointer enter 1 5 5");
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    // Lifetime 2 is the persistent kind, which the compositor may activate again when the pointer
    // returns. No region means the whole surface.
    EXPECT_TRUE(Reported("lock_pointer surface=1 region=none lifetime=2"));
    EXPECT_TRUE(Reported("relative_pointer"));
    Compositor("sync");
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // Each step is below one pixel, so the fractions have to be carried: 0.4, 0.8, then 1.2, which
    // gives one event of 1 and leaves 0.2. Dropping the fractions would lose slow movements
    // altogether.
    Commands({"relative 0.4 0", "relative 0.4 0", "relative 0.4 0"});
    int moved = 0, sum = 0;
    for (const HUX_Event &e : Take(HUX_MOUSEMOTION)) {
        moved += e.mousemotion.xrel != 0;
        sum += e.mousemotion.xrel;
    }
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(sum, 1);
    // Wayland sends fractions in 1/256 steps, so 0.4 arrives slightly off and the remainder is
    // compared with a tolerance.
    EXPECT_NEAR(Video()->seat_input->rel_rest_x, 0.2, 0.01);
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_FALSE), 0);
    EXPECT_TRUE(Reported("zwp_locked_pointer_v1 destroyed surface=1"));
    EXPECT_FALSE(Video()->pointer_locked);
}

TEST_F(InputTest, Confinement)
{
    ASSERT_TRUE(Start(5, {"zwp_relative_pointer_manager_v1:1", "zwp_pointer_constraints_v1:1"}));
    // Having nothing to confine to counts as success: the call returns 0 and sends no request.
    Compositor("pointer enter 1 5 5");
    // No rectangle and no grab: nothing to confine to.
    EXPECT_EQ(Wayland_ConfinePointer(Video()->seat_input, window), 0);
    EXPECT_TRUE(Reports("confine_pointer").empty());
    // A grab (of the focused window) confines to the whole surface.
    Compositor("keyboard enter 1");
    HUX_SetWindowGrab(window, HUX_TRUE);
    EXPECT_TRUE(Reported("confine_pointer surface=1 region=none lifetime=2"));
    HUX_SetWindowGrab(window, HUX_FALSE);
    const HUX_Rect rect = {10, 10, 100, 50};
    // The grab was lifted first, so the region reported next comes from the rectangle alone.
    ASSERT_EQ(HUX_SetWindowMouseRect(window, &rect), 0);
    EXPECT_TRUE(Reported("confine_pointer surface=1 region=10,10,100,50 lifetime=2"));
    // The lock wins over confinement, which comes back after it.
    compositor->ClearReports();
    // Wayland allows one pointer constraint for a surface and seat at a time. The confinement must
    // therefore be destroyed for the lock and requested again, with the same rectangle, once
    // relative mode ends.
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    EXPECT_TRUE(Reported("zwp_confined_pointer_v1 destroyed surface=1"));
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_FALSE), 0);
    EXPECT_TRUE(Reported("confine_pointer surface=1 region=10,10,100,50 lifetime=2"));
}

TEST_F(InputTest, NoConstraintsWithoutTheProtocols)
{
    // No extra globals are offered. All three calls must return -1 instead of sending requests to
    // a manager that was not bound.
    ASSERT_TRUE(Start());
    EXPECT_EQ(Wayland_LockPointer(Video()->seat_input), -1);
    EXPECT_EQ(Wayland_ConfinePointer(Video()->seat_input, window), -1);
    EXPECT_EQ(Wayland_GrabKeyboard(window, Video()->seat_input), -1);
}

// ---- keyboard ----------------------------------------------------------------

TEST_F(InputTest, KeysAndText)
{
    ASSERT_TRUE(Start());
    Focus();
    EXPECT_EQ(HUX_GetKeyboardFocus(), window);
    // Keys are sent as Linux codes: 30 is the key at A and 48 the one at B. The last number is the
    // compositor's time in milliseconds.
    Commands({"keyboard key 30 1 100", "keyboard key 30 0 110", "keyboard key 48 1 120", "keyboard key 48 0 130"});
    const std::vector<HUX_Event> downs = Take(HUX_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].keyboard.keysym.scancode, 4);  // A
    EXPECT_EQ(downs[0].keyboard.keysym.keycode, (HUX_Keycode)'a');
    EXPECT_EQ(downs[1].keyboard.keysym.keycode, (HUX_Keycode)'b');
    EXPECT_EQ(Texts(), "ab");
    EXPECT_EQ(Take(HUX_KEYUP).size(), 2u);
}

TEST_F(InputTest, CtrlGivesKeysButNoTextAndNoSerial)
{
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3"}));
    Focus();
    // No input has given a usable serial yet, so the text is held back until one arrives.
    ASSERT_EQ(HUX_SetClipboardText("waiting"), 0);
    // Key 29 is the left Ctrl and 46 the C. The modifiers message goes before the C, because the
    // client learns of the held Ctrl from it; mask 4 is Ctrl.
    Commands({"keyboard key 29 1 100", "keyboard modifiers 4 0 0 0", "keyboard key 46 1 110"});
    EXPECT_EQ(Take(HUX_KEYDOWN).size(), 2u);
    EXPECT_EQ(Texts(), "");
    // A key pressed with Ctrl held gives no text and must not release the waiting selection
    // either. The plain A below does both.
    EXPECT_TRUE(Reports("set_selection").empty());
    Commands({"keyboard key 46 0 120", "keyboard key 29 0 130", "keyboard modifiers 0 0 0 0", "keyboard key 30 1 140"});
    EXPECT_EQ(Texts(), "a");
    const std::vector<std::string> keys = Reports("key serial=");
    ASSERT_FALSE(keys.empty());
    // The first 11 characters are the words before the number. The last key reported is the plain
    // A, and the selection must carry its serial, not that of an earlier key.
    EXPECT_TRUE(Reported("set_selection source=1 serial=" + keys.back().substr(11)));
}

TEST_F(InputTest, EnterWithShiftHeldReportsOnlyShift)
{
    ASSERT_TRUE(Start());
    Commands({"keyboard keymap names us", "keyboard modifiers 0 0 0 0"});
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // Two keys are already held when the focus arrives, 42 (left Shift) and 30 (A). Shift has to
    // be known for later keys, while reporting the A would type a letter that was pressed in
    // another window. Scancode 225 is the left Shift.
    Compositor("keyboard enter 1 42 30");
    const std::vector<HUX_Event> downs = Take(HUX_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].keyboard.keysym.scancode, 225);
    EXPECT_TRUE(Take(HUX_TEXTINPUT).empty());
}

TEST_F(InputTest, DeadKeyComposes)
{
    // The compose table follows the locale. LC_ALL and LC_CTYPE take precedence over LANG, so they
    // are removed; all of this happens before the video starts and reads the locale.
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    ASSERT_TRUE(Start());
    Commands({"keyboard keymap names us intl", "keyboard enter 1", "keyboard modifiers 0 0 0 0"});
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // With the intl variant key 40 is a dead acute accent and key 18 the E. Together they give one
    // character, e with acute, whose UTF-8 bytes are C3 A9.
    Commands({"keyboard key 40 1 100", "keyboard key 40 0 110", "keyboard key 18 1 120", "keyboard key 18 0 130"});
    EXPECT_EQ(Texts(), "\xc3\xa9");
    // The dead key itself gives no key press.
    EXPECT_EQ(KeyDowns().size(), 1u);
    // A cancelled sequence gives no text.
    Commands({"keyboard key 40 1 140", "keyboard key 40 0 150", "keyboard key 2 1 160"});
    EXPECT_EQ(Texts(), "");
}

// Writes a keymap file into the compositor's folder; its path.
std::string WriteKeymap(const hux_test::WaylandServer &server, const std::string &name, const std::string &text)
{
    const std::string path = server.runtime_dir() + "/" + name;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its path is given to the compositor.
    std::ofstream(path) << text;
    return path;
}

// A keymap as virtual keyboards upload it: no layout name.
const char kLayoutless[] = "xkb_keymap {\n"
                           "xkb_keycodes \"(unnamed)\" { minimum = 8; maximum = 255; <K1> = 9; <K2> = 10; };\n"
                           "xkb_types \"(unnamed)\" { include \"complete\" };\n"
                           "xkb_compatibility \"(unnamed)\" { include \"complete\" };\n"
                           "xkb_symbols \"(unnamed)\" { key <K1> {[ H ]}; key <K2> {[ i ]}; };\n"
                           "};\n";

TEST_F(InputTest, OddKeymaps)
{
    ASSERT_TRUE(Start());
    Commands({"keyboard keymap names us", "keyboard enter 1", "keyboard modifiers 0 0 0 0"});
    // The first keymap is the yardstick: each bad one below must leave this same object in use, so
    // that the keyboard goes on working.
    struct xkb_keymap *good = Video()->seat_input->xkb_objects.keymap;
    ASSERT_NE(good, nullptr);
    const std::string text = kLayoutless;
    // The format and size columns are passed on to the keymap command. Format 0 means that no
    // keymap is sent, so nothing is compiled and no error is set. The other rows fail in the size
    // or in the text, each with its own message.
    const struct {
        const char *name;
        std::string file, format, size;
        bool replaced;
        const char *error;
    } cases[] = {
        {"format 0 only closes the descriptor", text, "0", "nul", false, ""},
        {"no NUL inside the size", text, "1", "exact", false, "failed to compile keymap\n"},
        {"not a keymap", "xkb_keymap { nonsense", "1", "nul", false, "failed to compile keymap\n"},
        {"a size past the end of the file", text, "1", "past", false, "keymap file shorter than its size\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each round, so that an error from the previous row cannot pass for this one.
        HUX_ClearError();
        const std::string path = WriteKeymap(*compositor, "odd.xkb", c.file);
        Compositor("keyboard keymap file " + path + " " + c.format + " " + c.size);
        EXPECT_EQ(Video()->seat_input->xkb_objects.keymap, good);
        EXPECT_STREQ(HUX_GetError(), c.error);
    }
    // A keymap without layout names maps keys through their keysyms.
    const std::string path = WriteKeymap(*compositor, "virtual.xkb", text);
    Commands({"keyboard keymap file " + path + " 1 nul", "keyboard modifiers 0 0 0 0"});
    EXPECT_TRUE(Video()->seat_input->layoutless_keymap);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // Linux codes are 8 below the keycodes of the keymap, so key 1 is K1 = 9 and yields H. By
    // position code 1 would be Escape; without a layout name the symbol decides instead, which
    // gives the scancode of H.
    Commands({"keyboard key 1 1 100", "keyboard key 1 0 110", "keyboard key 2 1 120", "keyboard key 2 0 130"});
    const std::vector<HUX_Event> downs = Take(HUX_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].keyboard.keysym.scancode, 11);  // H, not escape
    EXPECT_EQ(downs[1].keyboard.keysym.scancode, 12);  // I
    // The keymap lists a capital H at its first level, so the text is capital without Shift.
    EXPECT_EQ(Texts(), "Hi");
}

TEST_F(InputTest, GroupsPastTheKeymapsLayoutsAreWrappedIntoThem)
{
    ASSERT_TRUE(Start());
    const std::string layoutless = WriteKeymap(*compositor, "virtual.xkb", kLayoutless);
    // Each keymap has a single layout, so 0 is the one valid group. Groups of 2^31 and 2^32-1 must
    // be brought down to it before they are used as an index. The first row presses a key before
    // any modifiers message has named a group. Each row uses a different key, as none is released.
    const struct {
        const char *name;
        std::vector<std::string> commands;
        HUX_Scancode scancode;
    } cases[] = {
        {"a key before any group",
         {"keyboard keymap file " + layoutless + " 1 nul", "keyboard key 1 1 100"},
         (HUX_Scancode)11},
        {"group 2^31 of a keymap without layout names",
         {"keyboard modifiers 0 0 0 2147483648", "keyboard key 2 1 110"},
         (HUX_Scancode)12},
        {"group 2^32-1 of a named keymap",
         {"keyboard keymap names us", "keyboard modifiers 0 0 0 4294967295", "keyboard key 30 1 120"},
         (HUX_Scancode)4},
    };
    Compositor("keyboard enter 1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        Commands(c.commands);
        const std::vector<HUX_Event> downs = Take(HUX_KEYDOWN);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].keyboard.keysym.scancode, c.scancode);
        const uint32_t group = Video()->seat_input->xkb_objects.layout_group;
        // Before the first modifiers message the group may still be marked as unknown; after it,
        // the wrapped value is 0.
        EXPECT_TRUE(group == WAYLAND_NO_LAYOUT_GROUP || group == 0) << "the keymap's one layout, not " << group;
    }
}

TEST_F(InputTest, KeymapFilesSealedOrShrunk)
{
    ASSERT_TRUE(Start());
    Commands({"keyboard keymap names us", "keyboard enter 1", "keyboard modifiers 0 0 0 0"});
    // A sealed file must still be readable and replaces the keymap. A file cut short after its
    // size was announced is refused and the old keymap stays. The last row shows that a refusal
    // does not block the keymaps after it.
    const struct {
        const char *command;
        bool replaced;
        const char *error;
    } cases[] = {
        {"keyboard keymap sealed de", true, ""},
        {"keyboard keymap shrunk fr", false, "keymap file shorter than its size\n"},
        {"keyboard keymap names fr", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // Taken anew in each round, as an accepted keymap becomes the one that a following refusal
        // has to leave in place.
        struct xkb_keymap *before = Video()->seat_input->xkb_objects.keymap;
        HUX_ClearError();
        Compositor(c.command);
        EXPECT_EQ(Video()->seat_input->xkb_objects.keymap != before, c.replaced);
        EXPECT_STREQ(HUX_GetError(), c.error);
    }
}

TEST_F(InputTest, KeymapShrunkWhileItIsReadIsRefusedNotFaulted)
{
    ASSERT_TRUE(Start());
    Focus();
    // A large keymap, so that reading it takes a while.
    std::string text;
    for (int i = 0; i < 16384; ++i) text += "// a line of comment that makes the keymap long\n";
    text += kLayoutless;
    // The terminating zero is part of the size sent, as the format requires.
    text.push_back('\0');
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), (ssize_t)text.size());
    // The compositor empties the file and writes it again, over and over.
    std::atomic<bool> stop{false};
    // Touching a mapped page beyond the new end of a file raises SIGBUS and would kill the
    // process. Getting through all rounds alive is therefore the main result here.
    std::thread shrinker([&] {
        while (!stop) {
            if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != (ssize_t)text.size()) break;
        }
    });
    int taken = 0, refused = 0;
    for (int i = 0; i < 200; ++i) {
        // The old keymap is released first, so a keymap found afterwards was taken in this round.
        Wayland_ReleaseXkbObjects(Video()->seat_input);
        HUX_ClearError();
        // The listener is called directly, without the compositor, to hit the race as often as
        // possible. The handler closes the descriptor it is given, so it gets a duplicate and the
        // writing thread keeps the original.
        Wayland_keyboard_listener.keymap(Video()->seat_input, nullptr, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, dup(fd),
                                         (uint32_t)text.size());
        // Either outcome is right, depending on who wins the race. A keymap taken must be the one
        // sent, and a refusal must name the short file, not a compile error.
        if (Video()->seat_input->xkb_objects.keymap) {
            ++taken;
            EXPECT_TRUE(Video()->seat_input->layoutless_keymap) << "the keymap taken is the one sent";
        } else {
            ++refused;
            EXPECT_STREQ(HUX_GetError(), "keymap file shorter than its size\n");
        }
    }
    // The thread uses the descriptor and the text, so it has to be joined before either of them
    // goes.
    stop = true;
    shrinker.join();
    close(fd);
    EXPECT_EQ(taken + refused, 200);
}

TEST_F(InputTest, RepeatTimings)
{
    // The clock is replaced before the start and moves only when the test sets it, so repeat
    // counts do not depend on the speed of the machine.
    hux_test::TestClock clock(10000);
    ASSERT_TRUE(Start());
    Focus();
    // Times count from the press. The pump uses the client's clock and the release the
    // compositor's timestamps, which start at 10000 and 1000, so code that mixed the two clocks
    // would give wrong counts.
    struct RepeatCase {
        const char *name;
        int rate, delay;
        uint32_t pump_at;     // ms after the press, 0: none
        uint32_t release_at;  // compositor ms after the press
        size_t repeats;
    };
    // The first repeat comes after the delay and the next ones at whole milliseconds of 1000 /
    // rate. Rate 25 with delay 600 pumped at 700 gives 600, 640 and 680; released at 650 it gives
    // 600 and 640. Rate 33 is every 30 ms: 100, 130, 160, 190. Rate 2000 is held to 1000, one each
    // millisecond from 10 to 14.
    const RepeatCase cases[] = {
        {"three due at one pump", 25, 600, 700, 0, 3},
        {"release delivers what is due", 25, 600, 0, 650, 2},
        {"rate 33 is every 30 ms", 33, 100, 190, 0, 4},
        {"rate above 1000 is clamped", 2000, 10, 14, 0, 5},
        {"rate 0 never repeats", 0, 10, 500, 0, 0},
        // A long gap gives at most one second of repeats.
        {"a pump 100 s late", 25, 600, 100600, 0, 25},
        {"a release stamped 2^31-1 ms after the press", 1000, 10, 0, 2147483647u, 1000},
    };
    for (const RepeatCase &c : cases) {
        SCOPED_TRACE(c.name);
        Compositor("keyboard repeat " + std::to_string(c.rate) + " " + std::to_string(c.delay));
        clock.Set(10000);
        Compositor("keyboard key 30 1 1000");
        // Dropping the press itself leaves the repeats alone to be counted.
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        if (c.pump_at) {
            clock.Set(10000 + c.pump_at);
            HUX_PumpEvents();
        }
        // Rows without a release time release at the moment of the pump, so the release finds
        // nothing more to deliver. In the first row both are at 700 ms and the count stays 3.
        Compositor("keyboard key 30 0 " + std::to_string(1000 + (c.release_at ? c.release_at : c.pump_at)));
        const auto downs = KeyDowns();
        EXPECT_EQ(downs.size(), c.repeats);
        for (const auto &d : downs) EXPECT_EQ(d.second, 1);
        // Each repeat gives its text as well as its key, so the number of letters must match.
        EXPECT_EQ(Texts(), std::string(c.repeats, 'a'));
        EXPECT_FALSE(Video()->seat_input->key_repeat.active);
    }
}

TEST_F(InputTest, WaitEndsAtTheNextRepeat)
{
    hux_test::TestClock clock(10000);
    ASSERT_TRUE(Start());
    Focus();
    Commands({"keyboard repeat 25 600", "keyboard key 30 1 1000"});
    clock.Set(10000 + 570);  // 30 ms to go
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // Real time is measured here, since the replaced clock stands still while the wait blocks.
    const auto start = std::chrono::steady_clock::now();
    // The wait must be cut from 1000 ms to the 30 ms left before the repeat; otherwise a held key
    // would repeat only when other events came in. The bounds below leave room for a busy machine.
    const int result = Wayland_WaitEventTimeout(HUX_GetVideoDevice(), 1000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::milliseconds(500));
    EXPECT_GE(waited, std::chrono::milliseconds(25));
    EXPECT_EQ(result, 0);  // the clock did not move: nothing due yet
    clock.Set(10000 + 600);
    // Now the repeat is due, so the wait reports an event at once.
    EXPECT_EQ(Wayland_WaitEventTimeout(HUX_GetVideoDevice(), 1000), 1);
    EXPECT_EQ(KeyDowns().size(), 1u);
}

// ---- cursors -------------------------------------------------------------------

TEST_F(InputTest, CustomCursorIsPremultipliedAndLeavesNoFile)
{
    ASSERT_TRUE(Start());
    Compositor("pointer enter 1 5 5");
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, 32, 32, 32, HUX_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    HUX_FillRect(surface, nullptr, HUX_MapRGBA(surface->format, 255, 0, 0, 128));
    HUX_Cursor *cursor = HUX_CreateColorCursor(surface, 3, 4);
    // The surface is freed before the cursor is shown, so the cursor must hold its own copy of the
    // pixels.
    HUX_FreeSurface(surface);
    ASSERT_NE(cursor, nullptr) << HUX_GetError();
    // The pixels go through a file shared with the compositor. Its name must be gone from the
    // runtime folder right after the creation, or each cursor would leave a file behind.
    for (const auto &entry : std::filesystem::directory_iterator(compositor->runtime_dir()))
        EXPECT_EQ(entry.path().filename().string().rfind("hux-shared", 0), std::string::npos);
    HUX_SetCursor(cursor);
    EXPECT_TRUE(Reported("hotspot=3,4"));
    // Wayland wants colours multiplied by their alpha: 255 * 128 / 255 = 128, so half-transparent
    // red FF0000 is sent as 80800000.
    EXPECT_TRUE(Reported("argb=80800000"));
    HUX_FreeCursor(cursor);
}

TEST_F(InputTest, CustomCursorNeedsTheRuntimeFolder)
{
    ASSERT_TRUE(Start());
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, 8, 8, 32, HUX_PIXELFORMAT_ARGB8888);
    // Kept as a copy, because the pointer from getenv may become invalid when the variable is
    // changed.
    const std::string saved = getenv("XDG_RUNTIME_DIR");
    // Null removes the variable. The other entry merely marks the second case, whose path of 5000
    // letters is built in the loop and is too long for a file name. Both must fail cleanly with an
    // error instead of cutting the path.
    const struct {
        const char *dir;
    } cases[] = {{nullptr}, {"long"}};
    for (const auto &c : cases) {
        if (!c.dir) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", ("/" + std::string(5000, 'd')).c_str(), 1);
        EXPECT_EQ(HUX_CreateColorCursor(surface, 0, 0), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Creating mouse cursor buffer failed.");
    }
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    HUX_FreeSurface(surface);
    // System cursors still work.
    HUX_Cursor *hand = HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_HAND);
    EXPECT_NE(hand, nullptr);
    HUX_FreeCursor(hand);
}

TEST_F(InputTest, SystemCursorSizeAndScale)
{
    // The theme is loaded at size times output scale: 32 at scale 2 is 64. Missing, zero and
    // negative sizes fall back to 24. The product is held to 1024, which also takes in a number
    // too large for int and 1000 * 2 = 2000.
    const struct {
        const char *size;
        int output_scale;
        int pixels;
    } cases[] = {{"32", 1, 32},           {nullptr, 1, 24},         {"0", 1, 24},     {"32", 2, 64}, {"-5", 1, 24},
                 {"2147483647", 1, 1024}, {"99999999999", 1, 1024}, {"1000", 2, 1024}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pixels);
        if (c.size) setenv("XCURSOR_SIZE", c.size, 1);
        else unsetenv("XCURSOR_SIZE");
        std::vector<std::string> globals = TestCompositor::Desktop();
        globals.push_back("wl_seat:5");
        // Start is not used, because the output needs a scale and the window the high-DPI flag.
        compositor = std::make_unique<TestCompositor>(globals);
        ASSERT_TRUE(compositor->Command("output add A 1920x1080 scale=" + std::to_string(c.output_scale)));
        ASSERT_TRUE(StartVideo(*compositor));
        Compositor("seat caps 1");
        window = HUX_CreateWindow("input", 0, 0, 200, 100, HUX_WINDOW_VULKAN | HUX_WINDOW_ALLOW_HIGHDPI);
        ASSERT_NE(window, nullptr);
        // The window learns the scale from the output it is on, so it enters the output before the
        // pointer brings up the cursor.
        Compositor("enter 1 A");
        Compositor("pointer enter 1 5 5");
        ASSERT_GE(Video()->theme_cache_count, 1);
        // The newest entry is read, since themes of other sizes may have been cached before it.
        EXPECT_EQ(Video()->theme_cache[Video()->theme_cache_count - 1].pixel_size, c.pixels);
        // Surface 2 is the cursor's, the second surface after the window. Its buffer scale must
        // match the output, or the larger picture would be shown at the wrong size.
        const std::vector<std::string> commits = Reports("commit surface=2 ");
        ASSERT_FALSE(commits.empty());
        EXPECT_NE(commits.back().find("scale=" + std::to_string(c.output_scale)), std::string::npos);
        HUX_Quit();
    }
    unsetenv("XCURSOR_SIZE");
}

TEST_F(InputTest, CursorSizeAndThemeFromThePortal)
{
    // The size and theme variables are cleared so that the values come from the portal setting and
    // not from the environment of the test run.
    unsetenv("XCURSOR_SIZE");
    unsetenv("XCURSOR_THEME");
    // Sizes from the portal follow the same limits as those from the environment: a negative one
    // falls back to 24 and a huge one is held to 1024.
    const struct {
        const char *size;
        int pixels;
    } cases[] = {{"40", 40}, {"-3", 24}, {"2147483647", 1024}};
    // One bus for all: the library keeps its connection to it.
    hux_test::TestBus bus;
    ASSERT_TRUE(bus.ok());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        hux_test::FakeServices fakes(
            bus.address(), {std::string("portal-settings:cursor-size=") + c.size + ",cursor-theme=hux-no-such-theme"});
        ASSERT_TRUE(fakes.ok());
        // With text input v3 the input-method front end stays off the bus.
        ASSERT_TRUE(Start(5, {"zwp_text_input_manager_v3:1"}));
        Compositor("pointer enter 1 5 5");
        // A single cached theme shows that the portal's size was known before the first theme was
        // loaded, and not applied afterwards.
        ASSERT_EQ(Video()->theme_cache_count, 1);
        EXPECT_EQ(Video()->theme_cache[0].pixel_size, c.pixels);
        // The theme name given by the portal belongs to no real theme, so the recorded call is
        // what proves that it was asked for.
        EXPECT_FALSE(
            fakes.Calls("org.freedesktop.portal.Settings.Read org.gnome.desktop.interface cursor-theme").empty());
        HUX_Quit();
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A Wayland client cannot simply move the pointer. While the cursor is hidden the driver imitates
// a warp by locking the pointer, which nobody sees; with the cursor shown it refuses. Showing the
// cursor again must therefore give the lock up.
TEST_F(InputTest, HiddenCursorWarpLocksThePointer)
{
    ASSERT_TRUE(Start(5, {"zwp_relative_pointer_manager_v1:1", "zwp_pointer_constraints_v1:1"}));
    Compositor("pointer enter 1 5 5");
    // A shown cursor cannot be warped.
    HUX_ClearError();
    HUX_WarpMouseInWindow(window, 10, 10);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    HUX_ShowCursor(HUX_DISABLE);
    HUX_WarpMouseInWindow(window, 10, 10);
    EXPECT_TRUE(Reported("lock_pointer surface=1"));
    EXPECT_TRUE(Video()->pointer_locked);
    HUX_ShowCursor(HUX_ENABLE);
    EXPECT_TRUE(Reported("zwp_locked_pointer_v1 destroyed surface=1"));
    EXPECT_FALSE(Video()->pointer_locked);
    // After relative mode no warp is emulated, until the hint allows it.
    HUX_SetRelativeMouseMode(HUX_TRUE);
    HUX_SetRelativeMouseMode(HUX_FALSE);
    HUX_ShowCursor(HUX_DISABLE);
    HUX_ClearError();
    Video()->seat_input->warp_relative_mode = 0;
    // Called through the mouse struct to reach the driver's function directly.
    HUX_GetMouse()->WarpMouse(window, 10, 10);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_FALSE(Video()->pointer_locked);
    HUX_SetHint("HUX_VIDEO_WAYLAND_EMULATE_MOUSE_WARP", "1");
    HUX_GetMouse()->WarpMouse(window, 10, 10);
    EXPECT_TRUE(Video()->pointer_locked);
    HUX_ShowCursor(HUX_ENABLE);
    // The hint is cleared so that it does not carry over into other tests.
    HUX_SetHint("HUX_VIDEO_WAYLAND_EMULATE_MOUSE_WARP", nullptr);
}

TEST_F(InputTest, NoSeatMeansNoCursorsOrWarps)
{
    // The desktop globals alone contain no seat. The driver's functions must then fail or do
    // nothing, without reaching for a seat that is not there.
    compositor = std::make_unique<TestCompositor>(TestCompositor::Desktop());
    ASSERT_TRUE(compositor->Command("output add A 1920x1080"));
    ASSERT_TRUE(StartVideo(*compositor));
    window = HUX_CreateWindow("input", 0, 0, 200, 100, HUX_WINDOW_VULKAN);
    ASSERT_NE(window, nullptr);
    HUX_Mouse *mouse = HUX_GetMouse();
    EXPECT_EQ(mouse->ShowCursor(mouse->def_cursor), -1);
    HUX_ClearError();
    mouse->WarpMouse(window, 1, 1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_EQ(mouse->SetRelativeMouseMode(HUX_TRUE), -1);
    // Setting the text is not an error without a seat, but nothing may be reported as held
    // afterwards.
    EXPECT_EQ(HUX_SetClipboardText("x"), 0);
    EXPECT_FALSE(HUX_HasClipboardText());
}

// ---- clipboard, primary selection and drops ----------------------------------------

TEST_F(InputTest, OwnSelectionWaitsForASerialAndOffersAliases)
{
    // Clipboard and primary selection go through the same steps; the rows differ in the global
    // offered, the request expected and the command that reads the data back.
    const struct {
        const char *name;
        bool primary;
        const char *global, *setting, *read;
    } cases[] = {
        {"clipboard", false, "wl_data_device_manager:3", "set_selection", "clip"},
        {"primary", true, "zwp_primary_selection_device_manager_v1:1", "primary_selection", "primary"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(5, {c.global}));
        Focus();
        auto set = c.primary ? HUX_SetPrimarySelectionText : HUX_SetClipboardText;
        auto get = c.primary ? HUX_GetPrimarySelectionText : HUX_GetClipboardText;
        ASSERT_EQ(set("abc"), 0);
        // A selection request needs the serial of an input event, and there has been none so far,
        // so the request is held back.
        EXPECT_TRUE(Reports(c.setting).empty());
        Commands({"pointer button 110 1", "pointer button 110 0"});
        const std::vector<std::string> buttons = Reports("button serial=");
        ASSERT_EQ(buttons.size(), 2u);
        // The press comes first among the two reports, and its serial is the one to be used. The
        // 14 characters skipped are the words before the number.
        EXPECT_TRUE(Reported(std::string(c.setting) + " source=1 serial=" + buttons[0].substr(14)));
        const std::vector<std::string> offers = Reports("source 1 offer ");
        // The aliases let older programs, which ask for UTF8_STRING or STRING, find the text. The
        // list is compared whole, so order and duplicates count too.
        const std::vector<std::string> want = {"source 1 offer text/plain;charset=utf-8", "source 1 offer text/plain",
                                               "source 1 offer TEXT", "source 1 offer UTF8_STRING",
                                               "source 1 offer STRING"};
        EXPECT_EQ(offers, want);
        Compositor(std::string(c.read) + " read UTF8_STRING");
        // The library itself writes the data when it is pumped, so the test has to keep pumping
        // until the compositor has read it.
        EXPECT_TRUE(PumpUntil([&] { return !compositor->Reports("data UTF8_STRING").empty(); }));
        EXPECT_EQ(compositor->Reports("data UTF8_STRING"), std::vector<std::string>{"data UTF8_STRING len=3 abc"});
        // Reading one's own selection needs no pipe.
        char *text = get();
        EXPECT_STREQ(text, "abc");
        HUX_free(text);
        // A second text replaces the first source; empty text clears.
        ASSERT_EQ(set("second"), 0);
        EXPECT_TRUE(Reported("source 1 destroyed"));
        ASSERT_EQ(set(""), 0);
        // Empty text withdraws the selection: the request names no source, shown as 0, and clears
        // it.
        EXPECT_TRUE(Reported(std::string(c.setting) + " source=0 serial=0"));
        HUX_Quit();
    }
}

TEST_F(InputTest, CompositorSelectionArrivesWholeThroughAPause)
{
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3", "zwp_primary_selection_device_manager_v1:1"}));
    Compositor("clip offer text/plain;charset=utf-8,text/plain clipboard text");
    EXPECT_TRUE(HUX_HasClipboardText());
    EXPECT_EQ(Take(HUX_CLIPBOARDUPDATE).size(), 1u);
    // The same offer again still announces an update.
    char *text = HUX_GetClipboardText();
    EXPECT_STREQ(text, "clipboard text");
    HUX_free(text);
    // Together with the pause of 100 ms, 20000 bytes test that the reader goes on after a short
    // silence instead of taking the first part for the whole.
    const std::string long_text(20000, 'x');
    Commands({"clip pause 100", "clip offer text/plain;charset=utf-8 " + long_text});
    text = HUX_GetClipboardText();
    EXPECT_EQ(std::string(text), long_text);
    HUX_free(text);
    // A peer silent for longer than a second gives no text, not a cut one.
    Commands({"clip pause 1500", "clip offer text/plain;charset=utf-8 " + long_text});
    text = HUX_GetClipboardText();
    // The result is an empty string and not null, so the caller frees it as usual. The reason is
    // in the error text.
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(HUX_GetError(), "Pipe timeout");
    HUX_free(text);
    Compositor("primary offer text/plain;charset=utf-8 primary text");
    text = HUX_GetPrimarySelectionText();
    EXPECT_STREQ(text, "primary text");
    HUX_free(text);
    // An offer without text gives an empty string.
    Compositor("clip offer image/png x");
    EXPECT_FALSE(HUX_HasClipboardText());
    text = HUX_GetClipboardText();
    EXPECT_STREQ(text, "");
    HUX_free(text);
}

TEST_F(InputTest, OffersMadeWhileAllocationsFailHoldOnlyWholeTypes)
{
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3", "zwp_primary_selection_device_manager_v1:1"}));
    // Each budget fails another of the allocations an offer makes: what was
    // kept of it still reads, as its text or as none, and what was not kept
    // goes (the leak check of the sanitizer build sees the proxies).
    for (int budget = 0; budget < 8; ++budget) {
        for (const char *kind : {"clip", "primary"}) {
            const bool primary = std::string(kind) == "primary";
            {
                // The inner scope ends the failing allocations before the text is read, so the
                // reading itself has memory and the result depends on the offer alone.
                hux_test::CountingAllocator failing(budget);
                ASSERT_TRUE(failing.installed());
                Compositor(std::string(kind) + " offer text/plain;charset=utf-8 x");
            }
            const HUX_bool has = primary ? HUX_HasPrimarySelectionText() : HUX_HasClipboardText();
            char *text = primary ? HUX_GetPrimarySelectionText() : HUX_GetClipboardText();
            ASSERT_NE(text, nullptr) << kind << " " << budget;
            // An offer is kept whole or not at all: when text is announced as present it must read
            // as x, and when it is not, the answer is an empty string.
            EXPECT_STREQ(text, has ? "x" : "") << kind << " " << budget;
            HUX_free(text);
        }
        {
            hux_test::CountingAllocator failing(budget);
            ASSERT_TRUE(failing.installed());
            Compositor("dnd enter 1 text/uri-list file:///tmp/x");
        }
        Compositor("dnd leave");
    }
    // Offers made with memory to spare are whole again.
    for (const char *kind : {"clip", "primary"}) {
        Compositor(std::string(kind) + " offer text/plain;charset=utf-8 whole");
        char *text = std::string(kind) == "primary" ? HUX_GetPrimarySelectionText() : HUX_GetClipboardText();
        EXPECT_STREQ(text, "whole") << kind;
        HUX_free(text);
    }
    Commands({"dnd enter 1 text/uri-list file:///tmp/x", "dnd drop"});
    std::vector<std::string> files;
    for (const HUX_Event &e : Take(HUX_DROPFILE)) {
        files.push_back(e.drop.file);
        // The path in a drop event belongs to whoever takes the event, so each one is freed here.
        HUX_free(e.drop.file);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"/tmp/x"}));
    Compositor("dnd leave");
}

TEST_F(InputTest, DropsGiveLocalPathsAndOneCompletion)
{
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3"}));
    // Lines may end in CR LF or in LF alone. The %20 is decoded to a space, the http address is
    // left out as it names no local file, and file: with a single slash is accepted. That leaves
    // two paths out of three lines.
    Compositor("dnd enter 1 text/uri-list,text/plain file:///tmp/a%20b\\r\\nhttp://example/x\\nfile:/etc/hosts");
    EXPECT_TRUE(Reported("dnd accept serial="));
    // Action 1 is copy, given both as the supported and as the preferred action.
    EXPECT_TRUE(Reported("dnd actions 1 1"));
    Compositor("dnd drop");
    std::vector<std::string> files;
    for (const HUX_Event &e : Take(HUX_DROPFILE)) {
        files.push_back(e.drop.file);
        HUX_free(e.drop.file);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"/tmp/a b", "/etc/hosts"}));
    EXPECT_EQ(Take(HUX_DROPCOMPLETE).size(), 1u);
    Compositor("dnd leave");
    EXPECT_TRUE(Reported("destroyed"));
    // A drag without files accepts nothing and leaves the clipboard alone.
    Compositor("clip offer text/plain;charset=utf-8 kept");
    Commands({"dnd enter 1 text/plain hello", "dnd leave"});
    EXPECT_TRUE(Reported("dnd accept serial="));
    EXPECT_TRUE(Reported("dnd actions 0 0"));
    char *text = HUX_GetClipboardText();
    EXPECT_STREQ(text, "kept");
    HUX_free(text);
}

TEST_F(InputTest, OffersGoOnceWhateverRolesTheCompositorGivesThem)
{
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3"}));
    // Counts the reports about offers destroyed so far. The count keeps running through the test,
    // so each number below includes the earlier ones.
    const auto destroyed = [&] { return Reports("offer ").size(); };
    // One offer as the drag and the selection: the leave keeps it for the clipboard.
    Commands({"dnd enter 1 text/plain;charset=utf-8 both", "dnd select", "dnd leave"});
    // The drag has ended but the clipboard still uses the same offer, so destroying it at the
    // leave would break the read below.
    EXPECT_EQ(destroyed(), 0u);
    char *text = HUX_GetClipboardText();
    EXPECT_STREQ(text, "both");
    HUX_free(text);
    // A second enter without a leave replaces the first drag.
    Commands({"dnd enter 1 text/uri-list a", "dnd enter 1 text/uri-list b"});
    EXPECT_EQ(destroyed(), 1u);
    // An offer nobody takes up goes with the next selection, and so does the old one.
    Commands({"clip announce text/plain;charset=utf-8 idle", "clip offer text/plain;charset=utf-8 new"});
    // Two more go here: the announced offer that got no role and the old selection. With the drag
    // replaced before, that makes 3. The drag still open adds the fourth at its leave.
    EXPECT_EQ(destroyed(), 3u);
    text = HUX_GetClipboardText();
    EXPECT_STREQ(text, "new");
    HUX_free(text);
    Compositor("dnd leave");
    EXPECT_EQ(destroyed(), 4u);
}

TEST_F(InputTest, TransfersStopAtSixtyFourMebibytes)
{
    // 64 * 2^20 = 67108864 bytes. Exactly that many must pass and one more must fail, which pins
    // the comparison down at its edge.
    const long long limit = 64ll << 20;
    const struct {
        const char *what;
        const char *kind;   // clip, primary or dnd
        std::string bytes;  // as the flood command takes it
        bool whole;
    } cases[] = {
        {"a clipboard text of the limit", "clip", std::to_string(limit), true},
        {"a clipboard source that never stops", "clip", "endless", false},
        {"a primary selection one byte over", "primary", std::to_string(limit + 1), false},
        {"a drop one byte over", "dnd", std::to_string(limit + 1), false},
    };
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3", "zwp_primary_selection_device_manager_v1:1"}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        compositor->ClearReports();
        HUX_ClearError();
        Compositor("clip flood " + c.bytes);
        std::string text, error;
        if (std::string(c.kind) == "dnd") {
            Commands({"dnd enter 1 text/uri-list x", "dnd drop"});
            error = HUX_GetError();
            // The drop is given up whole: neither a file nor a completion is sent, so an
            // application does not act on a cut list.
            const std::vector<HUX_Event> drops = Take(HUX_DROPFILE), done = Take(HUX_DROPCOMPLETE);
            for (const HUX_Event &e : drops) HUX_free(e.drop.file);
            EXPECT_TRUE(drops.empty());
            EXPECT_TRUE(done.empty());
            Compositor("dnd leave");
        } else {
            Compositor(std::string(c.kind) + " offer text/plain;charset=utf-8 x");
            char *got = std::string(c.kind) == "clip" ? HUX_GetClipboardText() : HUX_GetPrimarySelectionText();
            error = HUX_GetError();
            ASSERT_NE(got, nullptr);
            text = got;
            // Copied before the free, so the checks below work for all kinds alike. For a drop the
            // text stays empty.
            HUX_free(got);
        }
        if (c.whole) {
            EXPECT_EQ(text.size(), (size_t)limit);
            EXPECT_EQ(text.find_first_not_of('x'), std::string::npos);
            EXPECT_TRUE(Reported("flood done"));
        } else {
            EXPECT_TRUE(text.empty()) << text.size() << " bytes";
            EXPECT_EQ(error, "Offered data exceeds 67108864 bytes");
            // An endless source has to be cut off, and this is reported. A finite one may get its
            // last byte out before the pipe closes, so any flood report will do.
            EXPECT_TRUE(Reported(c.bytes == "endless" ? "flood stopped" : "flood"));
        }
    }
}

TEST_F(InputTest, OffersKeepABoundedListOfTypes)
{
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3"}));
    std::string types;
    // A thousand types that the library does not read come first and the text type last. A list
    // that simply stopped at its limit would lose the one that matters.
    for (int i = 0; i < 1000; ++i) types += "application/x-type-" + std::to_string(i) + ",";
    {
        hux_test::CountingAllocator counting;
        ASSERT_TRUE(counting.installed());
        Compositor("clip offer " + types + "text/plain;charset=utf-8 kept");
        // With each of the 1001 types stored there would be at least as many live blocks, so a
        // count under 300 shows that the list is bounded.
        EXPECT_LT(counting.live_blocks(), 300) << "1001 types named";
    }
    EXPECT_TRUE(HUX_HasClipboardText()) << "a type read here is kept past the most";
    char *text = HUX_GetClipboardText();
    EXPECT_STREQ(text, "kept");
    HUX_free(text);
    // Offers announced and never taken up go at the next one.
    compositor->ClearReports();
    // Sent without pumping in between. Each announcement replaces the one before it, so 49 of the
    // 50 are destroyed and the last stays open.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(compositor->Command("clip announce text/plain;charset=utf-8 idle"));
    Compositor("sync");
    EXPECT_EQ(Reports("offer ").size(), 49u);
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(InputTest, TransfersFromTheCompositorEndAtTheirDeadline)
{
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3", "zwp_primary_selection_device_manager_v1:1"}));
    // One byte every 200 ms: 40 s for the 200 bytes, where a transfer may take 5 s.
    const std::string tail(200, 'x');
    for (const char *kind : {"clip", "primary", "dnd"}) {
        SCOPED_TRACE(kind);
        compositor->ClearReports();
        // A byte every 200 ms keeps the sender within the one second of silence that a read
        // allows. Only a limit on the whole transfer can end this one.
        Compositor("clip trickle 200");
        HUX_ClearError();
        const auto start = std::chrono::steady_clock::now();
        if (std::string(kind) == "dnd") {
            Commands({"dnd enter 1 text/uri-list file:///tmp/" + tail, "dnd drop"});
            EXPECT_TRUE(Take(HUX_DROPFILE).empty());
            EXPECT_TRUE(Take(HUX_DROPCOMPLETE).empty());
        } else {
            Compositor(std::string(kind) + " offer text/plain;charset=utf-8 " + tail);
            char *text = std::string(kind) == "clip" ? HUX_GetClipboardText() : HUX_GetPrimarySelectionText();
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, "") << "no text rather than a cut one";
            HUX_free(text);
        }
        const double waited = SecondsSince(start);
        EXPECT_STREQ(HUX_GetError(), "Transfer took longer than 5000 ms");
        // The lower bound shows that the transfer got its full time and was not given up early. It
        // sits a little under 5 s to allow for timing differences.
        EXPECT_GE(waited, 4.5);
        EXPECT_LT(waited, 20.0) << "the transfer ended at its deadline";
        EXPECT_TRUE(Reported("trickle stopped")) << "the pipe was closed";
        // The drag is ended so that the compositor holds no open offer at the end of the round.
        if (std::string(kind) == "dnd") Compositor("dnd leave");
    }
}

TEST_F(InputTest, TransferToTheCompositorEndsAtItsDeadline)
{
    ASSERT_TRUE(Start(5, {"wl_data_device_manager:3"}));
    Focus();
    // Read 4 KiB every 250 ms, 1 MiB takes a minute; sending may take 5 s.
    const std::string text(1 << 20, 's');
    ASSERT_EQ(HUX_SetClipboardText(text.c_str()), 0);
    // A click gives the serial that the waiting selection needs; without it the compositor would
    // have nothing to read from.
    Commands({"pointer button 110 1", "pointer button 110 0"});
    ASSERT_TRUE(Reported("set_selection source=1"));
    HUX_ClearError();
    const auto start = std::chrono::steady_clock::now();
    // The sending happens while the library is pumped inside this call, so the time measured
    // around it is the time the application is held up.
    Compositor("clip read UTF8_STRING 250");
    const double waited = SecondsSince(start);
    EXPECT_STREQ(HUX_GetError(), "Transfer took longer than 5000 ms");
    EXPECT_GE(waited, 4.5);
    EXPECT_LT(waited, 30.0) << "sending ended at its deadline";
    std::string data;
    ASSERT_TRUE(compositor->WaitForLine("data UTF8_STRING len=", &data));
    // The 21 characters skipped are the words before the number, and stoul stops at the first
    // character that is no digit. Fewer bytes than the text has show that the sending was broken
    // off.
    EXPECT_LT(std::stoul(data.substr(21)), text.size());
}

// ---- text input ---------------------------------------------------------------------

TEST_F(InputTest, TextInputEnableAndRectangle)
{
    ASSERT_TRUE(Start(5, {"zwp_text_input_manager_v3:1"}));
    const HUX_Rect rect = {5, 6, 7, 8};
    // Text input is stopped first, so that the rectangle calls and the later starts begin from a
    // known state.
    HUX_StopTextInput();
    compositor->ClearReports();
    HUX_SetTextInputRect(&rect);
    HUX_SetTextInputRect(&rect);
    // The same rectangle given twice is sent once.
    EXPECT_EQ(Reports("ti cursor_rectangle"), std::vector<std::string>{"ti cursor_rectangle 5 6 7 8"});
    compositor->ClearReports();
    HUX_StartTextInput();
    HUX_StartTextInput();
    // Changes to a text input take effect with a commit, so each group ends in one. The rectangle
    // was sent before, but it has to follow again here, because enabling a text input resets its
    // state.
    EXPECT_EQ(Reports("ti "),
              (std::vector<std::string>{"ti enable", "ti commit", "ti enable", "ti commit", "ti content_type 0 0",
                                        "ti cursor_rectangle 5 6 7 8", "ti commit"}));
    // The seat has a keyboard here, so no screen keyboard is offered even though text input works.
    EXPECT_FALSE(HUX_HasScreenKeyboardSupport());
}

TEST_F(InputTest, PreeditPiecesCommitAndDone)
{
    ASSERT_TRUE(Start(5, {"zwp_text_input_manager_v3:1"}));
    HUX_StartTextInput();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    Compositor("ti preedit 0 0 " + std::string(70, 'p'));
    std::vector<std::pair<int, int>> pieces;
    for (const HUX_Event &e : Take(HUX_TEXTEDITING)) pieces.push_back({e.textediting.start, e.textediting.length});
    // An event holds a limited piece of text, so 70 characters are split into 31, 31 and 8. The
    // start of each piece is its place in the whole pre-edit.
    EXPECT_EQ(pieces, (std::vector<std::pair<int, int>>{{0, 31}, {31, 31}, {62, 8}}));
    HUX_SetHint("HUX_IME_SUPPORT_EXTENDED_TEXT", "1");
    // The offset 3 counts bytes and the event counts characters: a is one byte and the accented e
    // two, so the cursor stands after 2 characters. The literal is split because the b, c and d
    // would otherwise be read as part of the hex escape.
    Compositor("ti preedit 3 3 a\xc3\xa9"
               "bcd");
    std::vector<HUX_Event> edits = Take(HUX_TEXTEDITING);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].textediting.start, 2);
    EXPECT_EQ(edits[0].textediting.length, 0);
    HUX_SetHint("HUX_IME_SUPPORT_EXTENDED_TEXT", nullptr);
    Commands({"ti done", "ti commit done text"});
    EXPECT_EQ(Take(HUX_TEXTEDITING).size(), 0u);  // a pre-edit came before this done
    EXPECT_EQ(Texts(), "done text");
    // No pre-edit came since the last done, so the input method has dropped it. An empty edit
    // tells the application to remove what it still shows.
    Compositor("ti done");
    edits = Take(HUX_TEXTEDITING);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_STREQ(edits[0].textediting.text, "");
}

TEST_F(InputTest, PreeditRangesAreUsedOnlyInsideTheTextInOrder)
{
    ASSERT_TRUE(Start(5, {"zwp_text_input_manager_v3:1"}));
    HUX_StartTextInput();
    HUX_SetHint("HUX_IME_SUPPORT_EXTENDED_TEXT", "1");
    // Offsets go in as bytes and come out as characters. A begin outside the text makes both
    // results -1. An end that is negative, past the text or before the begin makes the length
    // alone -1: 4 and 1 in abcde give start 4 without a length. An end equal to the text's size is
    // valid, so 0 and 3 in abc cover all of it.
    const struct {
        const char *preedit;  // begin, end (byte offsets) and text
        int start, length;
    } cases[] = {
        {"1 4 abcde", 1, 3},
        {"0 3 abc", 0, 3},
        {"3 3 a\xc3\xa9"
         "bcd",
         2, 0},
        {"4 1 abcde", 4, -1},
        {"-1 -1 abc", -1, -1},
        {"2 -1 abc", 2, -1},
        {"-1 2 abc", -1, -1},
        {"2 9 abc", 2, -1},
        {"9 9 abc", -1, -1},
        {"2147483647 -2147483648 abc", -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preedit);
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        Compositor(std::string("ti preedit ") + c.preedit);
        const std::vector<HUX_Event> edits = Take(HUX_TEXTEDITING);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(edits[0].textediting.start, c.start);
        EXPECT_EQ(edits[0].textediting.length, c.length);
    }
    HUX_SetHint("HUX_IME_SUPPORT_EXTENDED_TEXT", nullptr);
}

TEST_F(InputTest, ScreenKeyboardWithoutAKeyboard)
{
    // Capability 1 leaves the seat with a pointer alone. Without a keyboard, and with text input
    // present, a screen keyboard counts as available.
    ASSERT_TRUE(Start(5, {"zwp_text_input_manager_v3:1"}, 1));
    EXPECT_TRUE(HUX_HasScreenKeyboardSupport());
}

// ---- touch, pen and Qt touch ------------------------------------------------------------

TEST_F(InputTest, TouchPoints)
{
    ASSERT_TRUE(Start());
    // The window field tells whether the event must name a window. Pressure is 1 for a finger on
    // the surface and 0 when it lifts.
    struct Expect {
        uint32_t type;
        float x, y, pressure;
        bool window;
    };
    // Positions are parts of the window, which is 200 by 100: the point (100, 50) gives 0.5 and
    // 0.5. An up carries no position in Wayland, so the finger's last one is repeated. Messages
    // for a finger that is not down must give no event.
    const struct {
        const char *name;
        std::vector<std::string> commands;
        std::vector<Expect> events;
    } cases[] = {
        {"down and up",
         {"touch down 1 7 100 50", "touch up 7"},
         {{HUX_FINGERDOWN, 0.5f, 0.5f, 1.0f, true}, {HUX_FINGERUP, 0.5f, 0.5f, 0.0f, true}}},
        {"up of a finger not down", {"touch up 9"}, {}},
        // The event system lifts a finger that goes down again; the driver
        // moves both of its points and lifts them with one up.
        {"a repeated down moves and lifts together",
         {"touch down 1 3 20 10", "touch down 1 3 40 20", "touch motion 3 100 100", "touch up 3", "touch up 3",
          "touch motion 3 10 10"},
         {{HUX_FINGERDOWN, 0.1f, 0.1f, 1.0f, true},
          {HUX_FINGERUP, 0.1f, 0.1f, 1.0f, true},
          {HUX_FINGERDOWN, 0.2f, 0.2f, 1.0f, true},
          {HUX_FINGERMOTION, 0.5f, 1.0f, 1.0f, true},
          {HUX_FINGERUP, 0.5f, 1.0f, 0.0f, true}}},
        {"motion of a finger not down", {"touch motion 4 10 10"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        Commands(c.commands);
        // The whole range is taken at once because the order of down, motion and up is part of
        // what is compared.
        const std::vector<HUX_Event> events = TakeAll(HUX_FINGERDOWN, HUX_FINGERMOTION);
        ASSERT_EQ(events.size(), c.events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].type, c.events[i].type) << i;
            EXPECT_FLOAT_EQ(events[i].touchfinger.x, c.events[i].x) << i;
            EXPECT_FLOAT_EQ(events[i].touchfinger.y, c.events[i].y) << i;
            EXPECT_FLOAT_EQ(events[i].touchfinger.pressure, c.events[i].pressure) << i;
            EXPECT_EQ(events[i].touchfinger.windowid != 0, c.events[i].window) << i;
            EXPECT_EQ(events[i].touchfinger.touchid, (HUX_TouchID)(intptr_t)Video()->seat_input->touch);
        }
    }
}

TEST_F(InputTest, TouchPointsAreBoundedAndOutliveTheirWindow)
{
    ASSERT_TRUE(Start(5, {"qt_touch_extension:1"}));
    Compositor("pointer enter 1 5 5");
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // Fingers past the 64th are ignored until one goes up.
    for (int id = 0; id < 100; ++id) {
        ASSERT_TRUE(compositor->Command("touch down 1 " + std::to_string(id) + " 10 10"));
        ASSERT_TRUE(compositor->Command("qt_touch " + std::to_string(id) + " 1 0 0 0"));
    }
    Compositor("sync");
    const HUX_TouchID seat = (HUX_TouchID)(intptr_t)Video()->seat_input->touch;
    // Seat touch and Qt touch have a limit of 64 fingers each, so 100 fingers on both give 64 + 64
    // = 128 events.
    EXPECT_EQ(Take(HUX_FINGERDOWN).size(), 128u);
    EXPECT_EQ(HUX_GetNumTouchFingers(seat), 64);
    // Touch id 1 is the one that Qt touch reports under.
    EXPECT_EQ(HUX_GetNumTouchFingers(1), 64);
    // One finger lifts on each side, which frees one place each. Finger 99 takes it, and 100 finds
    // the table full again. For Qt, state 8 is a release and 2 a move; a move of an unknown finger
    // counts as going down.
    Commands({"touch up 0", "touch down 1 99 10 10", "touch down 1 100 10 10", "qt_touch 0 8 0 0 0",
              "qt_touch 99 2 0 0 0", "qt_touch 100 2 0 0 0"});
    EXPECT_EQ(Take(HUX_FINGERDOWN).size(), 2u) << "one seat finger and one Qt finger in the freed places";
    // A finger on a window that goes away lifts on no window.
    HUX_DestroyWindow(window);
    // Cleared because the handle is no longer valid.
    window = nullptr;
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    Commands({"touch motion 1 20 20", "touch up 1"});
    EXPECT_TRUE(Take(HUX_FINGERMOTION).empty());
    const std::vector<HUX_Event> ups = Take(HUX_FINGERUP);
    ASSERT_EQ(ups.size(), 1u);
    // The finger must still lift, or the application would take it as held for good. Its window is
    // gone, so the event names none.
    EXPECT_EQ(ups[0].touchfinger.windowid, 0u);
}

TEST_F(InputTest, PenButtons)
{
    ASSERT_TRUE(Start(5, {"zwp_tablet_manager_v2:1"}));
    Commands({"tablet add", "tablet in 1", "tablet motion 20 30"});
    EXPECT_EQ(HUX_GetMouseFocus(), window);
    int x = 0, y = 0;
    HUX_GetMouseState(&x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // The pen's tip presses a button chosen by the barrel button held: none is left, 14b right,
    // 14c middle, 149 the first extra one, and two at once are left again. A barrel button alone
    // gives no event. When it changes while the tip is down, the old button is released before the
    // new one is pressed, so each press keeps its matching release.
    const struct {
        const char *name;
        std::vector<std::string> commands;
        std::vector<std::pair<uint32_t, int>> buttons;  // event type, button
    } cases[] = {
        {"tip alone is left", {"tablet down", "tablet up"}, {{HUX_MOUSEBUTTONDOWN, 1}, {HUX_MOUSEBUTTONUP, 1}}},
        {"stylus while down switches to right",
         {"tablet down", "tablet button 14b 1", "tablet button 14b 0", "tablet up"},
         {{HUX_MOUSEBUTTONDOWN, 1},
          {HUX_MOUSEBUTTONUP, 1},
          {HUX_MOUSEBUTTONDOWN, 3},
          {HUX_MOUSEBUTTONUP, 3},
          {HUX_MOUSEBUTTONDOWN, 1},
          {HUX_MOUSEBUTTONUP, 1}}},
        {"stylus2 is middle, stylus3 is x1",
         {"tablet button 14c 1", "tablet down", "tablet up", "tablet button 14c 0", "tablet button 149 1",
          "tablet down", "tablet up", "tablet button 149 0"},
         {{HUX_MOUSEBUTTONDOWN, 2}, {HUX_MOUSEBUTTONUP, 2}, {HUX_MOUSEBUTTONDOWN, 4}, {HUX_MOUSEBUTTONUP, 4}}},
        {"two barrel buttons give left",
         {"tablet button 14b 1", "tablet button 14c 1", "tablet down", "tablet up", "tablet button 14b 0",
          "tablet button 14c 0"},
         {{HUX_MOUSEBUTTONDOWN, 1}, {HUX_MOUSEBUTTONUP, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Commands(c.commands);
        std::vector<std::pair<uint32_t, int>> got;
        // The down and up types are neighbours, so one range takes both in the order they
        // happened.
        for (const HUX_Event &e : TakeAll(HUX_MOUSEBUTTONDOWN, HUX_MOUSEBUTTONUP))
            got.push_back({e.type, e.mousebutton.button});
        EXPECT_EQ(got, c.buttons);
    }
    Compositor("tablet out");
    EXPECT_EQ(HUX_GetMouseFocus(), nullptr);
}

TEST_F(InputTest, QtTouchPoints)
{
    ASSERT_TRUE(Start(5, {"qt_touch_extension:1"}));
    Compositor("pointer enter 1 5 5");
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // Positions come in steps of 1/10000 of the window and pressure out of 255: 5000 is 0.5, and
    // 51 is 0.2. State 4 stands for a finger that has not moved and gives no event, which leaves
    // three events for four messages.
    Commands(
        {"qt_touch 5 10001 5000 2500 255", "qt_touch 5 2 10000 0 0", "qt_touch 5 4 0 0 0", "qt_touch 5 8 0 10000 51"});
    const std::vector<HUX_Event> events = TakeAll(HUX_FINGERDOWN, HUX_FINGERMOTION);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, (uint32_t)HUX_FINGERDOWN);
    EXPECT_FLOAT_EQ(events[0].touchfinger.x, 0.5f);
    EXPECT_FLOAT_EQ(events[0].touchfinger.y, 0.25f);
    EXPECT_FLOAT_EQ(events[0].touchfinger.pressure, 1.0f);
    EXPECT_EQ(events[0].touchfinger.touchid, 1);
    EXPECT_EQ(events[0].touchfinger.fingerid, 5);
    EXPECT_EQ(events[1].type, (uint32_t)HUX_FINGERMOTION);
    EXPECT_FLOAT_EQ(events[1].touchfinger.x, 1.0f);
    EXPECT_EQ(events[2].type, (uint32_t)HUX_FINGERUP);
    EXPECT_FLOAT_EQ(events[2].touchfinger.pressure, 0.2f);
    // The command names no surface, so the window expected is the one the pointer entered before.
    EXPECT_EQ(events[0].touchfinger.windowid, HUX_GetWindowID(window));
}

// ---- the connection ------------------------------------------------------------------------

TEST_F(InputTest, WakeUpFromAThreadEndsAWait)
{
    ASSERT_TRUE(Start());
    ExpectWakeUpEndsWait();
}

TEST_F(InputTest, LostConnectionQuitsOnce)
{
    ASSERT_TRUE(Start());
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // Destroying the compositor closes the connection while the video is still running.
    compositor.reset();
    // The broken connection is met again at each pump, yet the quit event must come just once over
    // all 20 of them.
    EXPECT_EQ(QuitsOverPumps(20), 1u);
    EXPECT_TRUE(Video()->disconnected);
}

}  // namespace
}  // namespace hux_wayland_test
