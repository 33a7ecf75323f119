// The X11 dispatcher and keyboard against Xvfb: input made with XTEST
// (xdotool) and with XSendEvent, read back from the event queue.
#include "x11_input_test.h"

#include <X11/keysym.h>

#include <filesystem>

#include "hux_test_dbus.h"

#include "events/HUX_keyboard_c.h"
#include "events/HUX_scancode_tables_c.h"
#include "video/x11/HUX_x11events.h"
#include "video/x11/HUX_x11keyboard.h"

namespace hux_x11_test {
namespace {

// Adds nothing to the base fixture; the name groups the event tests apart from the keyboard ones.
// Each test starts its X server first and the video driver second, because the driver needs a
// display to connect to.
class X11Dispatch : public X11InputTest { };

// One click and the single event it must give. The type decides whether value is compared with the
// button field or with a wheel axis.
struct PointerCase {
    const char *button;
    uint32_t type;
    int value;  // the button, or the wheel step
    // Selects the wheel axis that must carry value, while the other axis must stay 0. Button cases
    // don't read it.
    bool horizontal;
};

// X has no wheel events: a wheel step is a click of button 4 to 7. Button 6, for example, must
// arrive as x = -1 and y = 0, while the real buttons 8 and 9 become X1 and X2.
TEST_F(X11Dispatch, ButtonsAndWheelSteps)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    const PointerCase cases[] = {
        {"1", HUX_MOUSEBUTTONDOWN, HUX_BUTTON_LEFT, false},
        {"3", HUX_MOUSEBUTTONDOWN, HUX_BUTTON_RIGHT, false},
        {"8", HUX_MOUSEBUTTONDOWN, HUX_BUTTON_X1, false},
        {"9", HUX_MOUSEBUTTONDOWN, HUX_BUTTON_X2, false},
        {"4", HUX_MOUSEWHEEL, 1, false},
        {"5", HUX_MOUSEWHEEL, -1, false},
        {"6", HUX_MOUSEWHEEL, -1, true},
        {"7", HUX_MOUSEWHEEL, 1, true},
    };
    for (const PointerCase &c : cases) {
        SCOPED_TRACE(std::string("button ") + c.button);
        Xdotool({"click", c.button});
        // Until the wheel step or the release has come.
        const uint32_t last = c.type == HUX_MOUSEWHEEL ? HUX_MOUSEWHEEL : HUX_MOUSEBUTTONUP;
        // A click is a press and a release. For a button the wait runs to the release, so that
        // both halves can be checked; a wheel step has no release event to wait for.
        const std::vector<HUX_Event> events =
            DrainUntil([&](const std::vector<HUX_Event> &so_far) { return !Only(so_far, last).empty(); });
        const std::vector<HUX_Event> hits = Only(events, c.type);
        // Stops the test here on a wrong count, since hits[0] is read next.
        ASSERT_EQ(hits.size(), 1u);
        if (c.type == HUX_MOUSEWHEEL) {
            EXPECT_EQ(c.horizontal ? hits[0].mousewheel.x : hits[0].mousewheel.y, c.value);
            EXPECT_EQ(c.horizontal ? hits[0].mousewheel.y : hits[0].mousewheel.x, 0);
            EXPECT_TRUE(Only(events, HUX_MOUSEBUTTONUP).empty()) << "a wheel release reports nothing";
        } else {
            EXPECT_EQ(hits[0].mousebutton.button, c.value);
            const std::vector<HUX_Event> up = Only(events, HUX_MOUSEBUTTONUP);
            ASSERT_EQ(up.size(), 1u);
            EXPECT_EQ(up[0].mousebutton.button, c.value);
        }
    }
}

// Each stroke must give one press and one release with the same scancode. For "a" that is a down
// and an up with scancode 4 and one text "a".
TEST_F(X11Dispatch, KeysGiveTheirScancodesAndText)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    struct KeyCase {
        const char *key;
        HUX_Scancode scancode;
        const char *text;
    };
    const KeyCase cases[] = {
        {"Home", 74, ""}, {"KP_Enter", 88, ""}, {"a", 4, "a"}, {"z", 29, "z"}, {"XF86AudioPlay", 261, ""},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.key);
        Xdotool({"key", c.key});
        // The release ends the stroke, so waiting for it brings in the press as well.
        const std::vector<HUX_Event> events =
            DrainUntil([](const std::vector<HUX_Event> &so_far) { return !Only(so_far, HUX_KEYUP).empty(); });
        const std::vector<HUX_Event> down = Only(events, HUX_KEYDOWN);
        const std::vector<HUX_Event> up = Only(events, HUX_KEYUP);
        ASSERT_EQ(down.size(), 1u);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(down[0].keyboard.keysym.scancode, c.scancode);
        EXPECT_EQ(up[0].keyboard.keysym.scancode, c.scancode);
        const std::vector<HUX_Event> text = Only(events, HUX_TEXTINPUT);
        // A key without text must give no text event at all, not one that holds an empty string.
        if (*c.text) {
            ASSERT_EQ(text.size(), 1u);
            EXPECT_STREQ(text[0].textinput.text, c.text);
        } else {
            EXPECT_TRUE(text.empty());
        }
    }
}

TEST_F(X11Dispatch, ARepeatedKeyDropsTheReleaseBetweenItsPresses)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    // Asks the server which keycode carries b, so the test doesn't depend on a fixed keyboard
    // numbering.
    const KeyCode code = XKeysymToKeycode(dpy(), XK_b);
    XEvent key;
    // XEvent is a union on the stack. Clearing it leaves the fields not set below at zero, among
    // them state, so no modifier counts as held.
    memset(&key, 0, sizeof(key));
    key.xkey.display = dpy();
    key.xkey.root = client().root();
    key.xkey.keycode = code;
    key.xkey.same_screen = True;
    struct Step {
        int type;
        Time time;
    };
    // Press, release and a press 1 ms later: a repeat; a press 2 ms after
    // the next release is a new press.
    const Step steps[] = {{KeyPress, 1000},   {KeyRelease, 1010}, {KeyPress, 1011},
                          {KeyRelease, 1020}, {KeyPress, 1022},   {KeyRelease, 1030}};
    // One event is reused; type and time alone change, as the time between a release and the next
    // press is what tells a repeat from a new press.
    for (const Step &s : steps) {
        key.type = s.type;
        key.xkey.time = s.time;
        Send(XWindow(window), key);
    }
    // Drained after all six events are sent, so a press can already be waiting behind its release
    // when that release is handled.
    const std::vector<HUX_Event> events = Drain();
    std::string kinds;
    for (const HUX_Event &e : events) {
        if (e.type == HUX_KEYDOWN) kinds += e.keyboard.repeat ? "r" : "d";
        if (e.type == HUX_KEYUP) kinds += "u";
    }
    // Traced: 1000 gives d, the release at 1010 is dropped, 1011 gives r, 1020 gives u, 1022 gives
    // d and 1030 gives u. The joined literals read "drudu".
    EXPECT_EQ(kinds,
              "dr"
              "ud"
              "u");
}

TEST_F(X11Dispatch, AClickRightAfterFocusIsSwallowedUnlessClickThrough)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    XEvent focus;
    memset(&focus, 0, sizeof(focus));
    focus.xfocus.type = FocusIn;
    // A plain focus change between unrelated windows, not one caused by a grab or by moving
    // between a window and its child.
    focus.xfocus.mode = NotifyNormal;
    focus.xfocus.detail = NotifyNonlinear;
    XEvent press;
    memset(&press, 0, sizeof(press));
    press.xbutton.type = ButtonPress;
    press.xbutton.button = Button1;
    press.xbutton.x = press.xbutton.y = 10;
    press.xbutton.same_screen = True;

    for (const char *hint : {"0", "1"}) {
        SCOPED_TRACE(std::string("click-through ") + hint);
        HUX_SetHint("HUX_MOUSE_FOCUS_CLICKTHROUGH", hint);
        // Sent again for each hint, because the swallowing concerns the first click after the
        // window gains focus.
        Send(XWindow(window), focus);
        // Two clicks show that the swallowing ends after the first. With the hint at "0" one press
        // is left of two, with "1" both arrive.
        for (int i = 0; i < 2; ++i) {
            press.xbutton.type = ButtonPress;
            Send(XWindow(window), press);
            press.xbutton.type = ButtonRelease;
            Send(XWindow(window), press);
        }
        const size_t clicks = Only(Drain(), HUX_MOUSEBUTTONDOWN).size();
        EXPECT_EQ(clicks, hint[0] == '1' ? 2u : 1u);
    }
}

// No window manager runs here: the test sends its messages itself and reads what the library makes
// of them.
TEST_F(X11Dispatch, WindowManagerMessages)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 100, 80);
    ASSERT_NE(window, nullptr);
    // Clears the events of the window's creation, so that the counts below cover the sent messages
    // alone.
    Drain(50);
    const Window w = XWindow(window);

    Send(w, ClientMessage32(w, "WM_PROTOCOLS", (long)client().Intern("WM_DELETE_WINDOW")));
    EXPECT_EQ(Only(Drain(), HUX_WINDOWEVENT, HUX_WINDOWEVENT_CLOSE).size(), 1u);

    Send(w, ClientMessage32(w, "WM_PROTOCOLS", (long)client().Intern("WM_TAKE_FOCUS")));
    EXPECT_EQ(Only(Drain(), HUX_WINDOWEVENT, HUX_WINDOWEVENT_TAKE_FOCUS).size(), 1u);

    // The ping goes back to the root window, where a window manager sees it.
    XSelectInput(dpy(), client().root(), SubstructureNotifyMask);
    const Atom ping = client().Intern("_NET_WM_PING");
    // The root selection above has to come before the ping, as X delivers an event only to clients
    // that have selected for it when it is sent.
    Send(w, ClientMessage32(w, "WM_PROTOCOLS", (long)ping));
    // Lets the library handle the ping and send its answer; the loop below only reads the test's
    // own connection.
    Drain(50);
    XEvent reply;
    bool answered = WaitFor([&] {
        while (XPending(dpy())) {
            // Other events on the root window are read and dropped. When the lambda returns true,
            // reply still holds the matching message, which the check after the loop uses.
            XNextEvent(dpy(), &reply);
            if (reply.type == ClientMessage && (Atom)reply.xclient.data.l[0] == ping) return true;
        }
        return false;
    });
    ASSERT_TRUE(answered);
    // The answer is the same message with its window field changed to the root, as the window
    // manager protocol asks.
    EXPECT_EQ(reply.xclient.window, client().root());
}

TEST_F(X11Dispatch, WindowStateAndConfigureChanges)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(10, 20, 100, 80);
    ASSERT_NE(window, nullptr);
    Drain(50);
    const Window w = XWindow(window);

    // A compositing window manager hides through _NET_WM_STATE alone.
    const Atom hidden = client().Intern("_NET_WM_STATE_HIDDEN");
    // The test plays the window manager's part. Replace mode makes the hidden atom the only state
    // in the list.
    XChangeProperty(dpy(), w, client().Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    (const unsigned char *)&hidden, 1);
    // Waits until the server has handled the change, so its notification is on the way before the
    // queue is drained.
    XSync(dpy(), False);
    std::vector<HUX_Event> events = Drain();
    // A single property change must give both events, hidden and minimized, once each.
    EXPECT_EQ(Only(events, HUX_WINDOWEVENT, HUX_WINDOWEVENT_HIDDEN).size(), 1u);
    EXPECT_EQ(Only(events, HUX_WINDOWEVENT, HUX_WINDOWEVENT_MINIMIZED).size(), 1u);

    // A synthetic ConfigureNotify carries root coordinates: a new size only.
    const XConfigureEvent last = X11_Window(window)->last_configure;
    XEvent configure;
    memset(&configure, 0, sizeof(configure));
    configure.xconfigure.type = ConfigureNotify;
    configure.xconfigure.event = w;
    // The position is the last known one and the width alone grows: a last width of 100 becomes
    // 130. So a resize must be reported and a move must not.
    configure.xconfigure.x = last.x;
    configure.xconfigure.y = last.y;
    configure.xconfigure.width = last.width + 30;
    configure.xconfigure.height = last.height;
    Send(w, configure, StructureNotifyMask);
    events = Drain();
    const std::vector<HUX_Event> resized = Only(events, HUX_WINDOWEVENT, HUX_WINDOWEVENT_RESIZED);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].window.data1, last.width + 30);
    EXPECT_TRUE(Only(events, HUX_WINDOWEVENT, HUX_WINDOWEVENT_MOVED).empty());

    // The same geometry again reports nothing.
    Send(w, configure, StructureNotifyMask);
    // The size sent now equals the one the library took from the previous event, so there is no
    // change to report.
    EXPECT_TRUE(Only(Drain(), HUX_WINDOWEVENT, HUX_WINDOWEVENT_RESIZED).empty());
}

// The window is on screen 0, which both the bare name and the suffix _0 stand for. The suffix _1
// means another screen, and an underscore without a number matches none.
TEST_F(X11Dispatch, IccProfileNamesPickTheirScreen)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 50, 50);
    ASSERT_NE(window, nullptr);
    Drain(50);
    const struct {
        const char *name;
        bool reported;
    } cases[] = {{"_ICC_PROFILE", true}, {"_ICC_PROFILE_0", true}, {"_ICC_PROFILE_1", false}, {"_ICC_PROFILE_", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One byte is enough, because the test is about the property's name and not about a usable
        // profile.
        const unsigned char data = 1;
        XChangeProperty(dpy(), client().root(), client().Intern(c.name), XA_CARDINAL, 8, PropModeReplace, &data, 1);
        XSync(dpy(), False);
        EXPECT_EQ(Only(Drain(), HUX_WINDOWEVENT, HUX_WINDOWEVENT_ICCPROF_CHANGED).size(), c.reported ? 1u : 0u);
    }
}

TEST_F(X11Dispatch, UnderAWindowManagerAShowGivesOneShown)
{
    StartXvfb();
    // Started before the video driver, so the window manager is already there when the library
    // connects.
    StartOpenbox();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 120, 90, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    Drain(50);
    HUX_ShowWindow(window);
    const std::vector<HUX_Event> events = DrainUntil([](const std::vector<HUX_Event> &so_far) {
        return !Only(so_far, HUX_WINDOWEVENT, HUX_WINDOWEVENT_SHOWN).empty();
    });
    EXPECT_EQ(Only(events, HUX_WINDOWEVENT, HUX_WINDOWEVENT_SHOWN).size(), 1u);
    // A window manager may move a window into its frame. X unmaps and remaps a mapped window while
    // reparenting it, and that must not come out as a hide.
    EXPECT_TRUE(Only(events, HUX_WINDOWEVENT, HUX_WINDOWEVENT_HIDDEN).empty()) << "reparenting reports nothing";
}

TEST_F(X11Dispatch, FocusDuringAModeSwitchArrivesLater)
{
    // The test sets a 1024x768 display mode, so it runs on the dummy Xorg server and not on Xvfb.
    StartServer(XServer::DummyXorg());
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 50, 50);
    ASSERT_NE(window, nullptr);
    Drain(50);
    XEvent focus;
    memset(&focus, 0, sizeof(focus));
    focus.xfocus.type = FocusOut;
    focus.xfocus.mode = NotifyNormal;
    focus.xfocus.detail = NotifyNonlinear;
    Send(XWindow(window), focus);
    Drain(50);
    // The window must have lost the focus first; otherwise the FocusIn below would change nothing
    // and its delay couldn't be seen.
    ASSERT_EQ(HUX_GetKeyboardFocus(), nullptr);

    HUX_VideoDisplay *display = HUX_GetDisplay(0);
    HUX_DisplayMode mode = {display->desktop_mode.format, 1024, 768, 60, nullptr};
    ASSERT_EQ(HUX_SetDisplayModeForDisplay(display, &mode), 0) << HUX_GetError();
    focus.xfocus.type = FocusIn;
    Send(XWindow(window), focus);
    const uint32_t sent = HUX_GetTicks();
    // This pump gives the library the FocusIn right after the mode switch. The focus must not
    // change yet, only in a later pump.
    HUX_PumpEvents();
    EXPECT_NE(HUX_GetKeyboardFocus(), window) << "held back";
    ASSERT_TRUE(WaitFor([&] {
        HUX_PumpEvents();
        return HUX_GetKeyboardFocus() == window;
    }));
    // Only a lower bound, so a slow machine can't fail it; WaitFor limits how long the focus may
    // take.
    EXPECT_GE(HUX_GetTicks() - sent, 200u);
}

class X11Keyboard : public X11InputTest { };

TEST_F(X11Keyboard, XvfbPicksTheSecondXFree86Table)
{
    StartXvfb();
    StartVideo();
    int size = 0;
    const HUX_Scancode *table = HUX_GetScancodeTable(HUX_SCANCODE_TABLE_XFREE86_2, &size);
    int min_keycode, max_keycode;
    XDisplayKeycodes(dpy(), &min_keycode, &max_keycode);
    // Letters keep the table's entries; Home is one of the probes.
    for (KeySym sym : {(KeySym)XK_a, (KeySym)XK_q, (KeySym)XK_Home}) {
        const int code = XKeysymToKeycode(dpy(), sym);
        // The library's map is indexed by the raw keycode, the table from the server's lowest one.
        // With a lowest keycode of 8, keycode 38 is compared with entry 30.
        EXPECT_EQ(video()->keycode_to_scancode[code], (uint32_t)table[code - min_keycode]) << XKeysymToString(sym);
    }
}

TEST_F(X11Keyboard, ALayoutSwitchRebuildsTheKeymap)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    // Pins the starting layout. The German layout swaps y and z, so scancodes 28 and 29 must trade
    // their keys.
    EXPECT_EQ(HUX_GetKeyFromScancode(28), 'y');
    // DISPLAY names the test's own server, so the layout of the desktop that runs the tests isn't
    // touched.
    const hux_test::ProcessResult r = hux_test::RunProcess({"setxkbmap", "de"}, {"DISPLAY=" + server_->name()});
    ASSERT_EQ(r.status, 0) << r.err;
    bool changed = false;
    ASSERT_TRUE(WaitFor([&] {
        // Drain removes the events it returns, so changed lives outside the lambda and keeps an
        // event seen in an earlier round.
        for (const HUX_Event &e : Drain(20)) changed |= e.type == HUX_KEYMAPCHANGED;
        return changed && HUX_GetKeyFromScancode(28) == 'z';
    }));
    EXPECT_EQ(HUX_GetKeyFromScancode(29), 'y');
}

// Needs no X server, as the function under test works from its two arguments alone.
TEST(X11InputMethod, DBusInputMethodsTurnTheXimOff)
{
    const struct {
        const char *xmodifiers;
        // The first and last cases differ in this flag alone: with it false the answer is
        // "@im=none" even though XMODIFIERS is unset.
        HUX_bool detectable;
        const char *expected;
    } cases[] = {
        {nullptr, HUX_TRUE, ""},   {"@im=ibus", HUX_TRUE, "@im=none"}, {"@im=fcitx", HUX_TRUE, "@im=none"},
        {"@im=xim", HUX_TRUE, ""}, {nullptr, HUX_FALSE, "@im=none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xmodifiers ? c.xmodifiers : "(unset)");
        EXPECT_STREQ(X11_InputMethodModifiers(c.xmodifiers, c.detectable), c.expected);
    }
}

TEST_F(X11Keyboard, ComposeThroughTheLocalInputMethodGivesTextOnce)
{
    // The environment must be settled before StartVideo opens the input method. LC_ALL would
    // override LANG, and XMODIFIERS could name an input method server in place of the local one.
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("XMODIFIERS");
    StartXvfb();
    // Multi_key on a key of its own: a mapping that xdotool makes for one
    // key press is gone before the library looks the key up.
    int min_keycode, max_keycode;
    XDisplayKeycodes(dpy(), &min_keycode, &max_keycode);
    KeySym multi = XK_Multi_key;
    XChangeKeyboardMapping(dpy(), max_keycode, 1, &multi, 1);
    // The new mapping must be in the server before StartVideo, so that the library reads a keymap
    // that has Multi_key.
    XSync(dpy(), False);
    StartVideo();
    // Checked here and for the window's context below, so that a missing input method isn't
    // mistaken for a failed compose.
    ASSERT_NE(video()->xim, nullptr);
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(X11_Window(window)->xic, nullptr);
    Xdotool({"key", "Multi_key", "apostrophe", "e"});
    const std::vector<HUX_Event> events =
        DrainUntil([](const std::vector<HUX_Event> &so_far) { return !Texts(so_far).empty(); });
    // The keys and texts in order, for a failure's message.
    std::string order;
    for (const HUX_Event &e : events) {
        if (e.type == HUX_KEYDOWN || e.type == HUX_KEYUP) {
            order += (e.type == HUX_KEYDOWN ? " down " : " up ") + std::to_string(e.keyboard.keysym.scancode);
        } else if (e.type == HUX_TEXTINPUT) {
            order += std::string(" text \"") + e.textinput.text + "\"";
        }
    }
    // Comparing the whole list also catches a text from the apostrophe or the e on its own. The
    // bytes C3 A9 are é in UTF-8.
    EXPECT_EQ(Texts(events), std::vector<std::string>{"\xC3\xA9"}) << order;
}

// IBus on a private session bus, its XIM server on the display too. The
// keys go through its D-Bus front alone: a key it passes on gives its text
// once, a text it commits arrives once, and the keys it takes give nothing.
TEST_F(X11Keyboard, TextTypedThroughIBusArrivesOnce)
{
    // Declared before the daemon, as is home: locals are destroyed in reverse order, so the daemon
    // goes before the bus and directory it uses.
    hux_test::TestBus session;
    ASSERT_TRUE(session.ok());
    hux_test::TempDir home;
    StartXvfb();
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + session.address(),
                                          "HOME=" + home.path(),
                                          "DISPLAY=" + server_->name(),
                                          "LANG=C.UTF-8",
                                          "XDG_CONFIG_HOME",
                                          "XDG_SESSION_TYPE",
                                          "IBUS_ADDRESS",
                                          "LC_ALL"};
    hux_test::Child daemon(true);
    ASSERT_TRUE(daemon.Start({"ibus-daemon", "--xim", "--panel=disable"}, env));
    const Atom servers = XInternAtom(dpy(), "XIM_SERVERS", False);
    const Atom ibus_server = XInternAtom(dpy(), "@server=ibus", False);
    // Waits for two signs of a ready daemon: an entry in its bus directory and its atom in the
    // root window's list of XIM servers.
    ASSERT_TRUE(WaitFor([&] {
        std::error_code ec;
        // A missing directory sets ec and makes is_empty return false, so ec is tested after it.
        // Both cases mean try again.
        if (std::filesystem::is_empty(home.File(".config/ibus/bus"), ec) || ec) return false;
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char *data = nullptr;
        bool offered = false;
        // A property that doesn't exist yet still returns Success but leaves data null, hence the
        // second condition. The 64 counts 32-bit units, so up to 64 atoms are read.
        if (XGetWindowProperty(dpy(), DefaultRootWindow(dpy()), servers, 0, 64, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            // Xlib hands out format 32 data as an array of longs, which matches Atom also where a
            // long has 64 bits.
            const Atom *atoms = (const Atom *)data;
            offered = std::find(atoms, atoms + count, ibus_server) != atoms + count;
            XFree(data);
        }
        return offered;
    })) << "ibus-daemon did not offer its XIM server";
    ASSERT_TRUE(WaitFor([&] {
        // Set again in each round until the query below confirms it, since the daemon may not
        // accept an engine at once.
        hux_test::RunProcess({"/usr/bin/ibus", "engine", "xkb:us::eng"}, env);
        return hux_test::RunProcess({"/usr/bin/ibus", "engine"}, env).out == "xkb:us::eng\n";
    }));

    // The library runs in this process, so it needs the daemon's bus, home and locale here too,
    // before StartVideo.
    setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("XMODIFIERS", "@im=ibus", 1);
    for (const char *name : {"LC_ALL", "XDG_CONFIG_HOME", "XDG_SESSION_TYPE", "IBUS_ADDRESS", "HUX_IM_MODULE"})
        unsetenv(name);
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    // The text checks depend on text events being on, and the test doesn't turn them on itself.
    ASSERT_EQ(HUX_EventState(HUX_TEXTINPUT, HUX_QUERY), HUX_ENABLE);

    const std::string e_acute = "\xC3\xA9";
    const auto type = [&](const std::vector<std::string> &keys) {
        std::vector<std::string> args = {"key"};
        args.insert(args.end(), keys.begin(), keys.end());
        Xdotool(args);
        return DrainUntil([&](const std::vector<HUX_Event> &so_far) {
            const std::vector<std::string> texts = Texts(so_far);
            // Looks at the last text, so the "a" of the second call doesn't end the wait before é
            // has come.
            return !texts.empty() && texts.back() == e_acute;
        });
    };
    // The engine's first keys can be slower than a key call may wait.
    type({"ctrl+shift+u", "e", "9", "space"});

    // "a" is passed on; Ctrl+Shift+U e 9 space is taken and commits "é".
    const std::vector<HUX_Event> events = type({"a", "ctrl+shift+u", "e", "9", "space"});
    // Hex e9 is the code point of é. The exact list fails on a doubled text as well as on a lost
    // one.
    EXPECT_EQ(Texts(events), (std::vector<std::string>{"a", e_acute}));
    std::vector<HUX_Scancode> pressed;
    for (const HUX_Event &e : Only(events, HUX_KEYDOWN)) pressed.push_back(e.keyboard.keysym.scancode);
    const HUX_Scancode a = (HUX_Scancode)4, e = (HUX_Scancode)8, nine = (HUX_Scancode)38, space = (HUX_Scancode)44;
    // The passed key must give one press, so it isn't reported both by the key event and by the
    // input method. The keys taken for the code must give none; Ctrl, Shift and u aren't checked.
    EXPECT_EQ(std::count(pressed.begin(), pressed.end(), a), 1);
    for (HUX_Scancode taken : {e, nine, space})
        EXPECT_EQ(std::count(pressed.begin(), pressed.end(), taken), 0) << HUX_GetScancodeName(taken);
}

}  // namespace
}  // namespace hux_x11_test
