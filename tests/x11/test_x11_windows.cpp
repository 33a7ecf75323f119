// X11 window creation and destruction: what window managers read of a new
// window, foreign windows, the driver's window list.
#include "x11_test.h"

#include <map>

#include "hux_alloc_check.h"

namespace hux_x11_test {
namespace {

// Makes windows through the library and reads them back over the test's own X connection, as a
// window manager would: properties, size hints, attributes, visual. Other cases go the opposite
// way: the test makes the X window, the library wraps it, and destroying the wrapper must leave it
// standing. The last cases check how the driver reads _NET_WM_STATE and how it keeps its window
// array. A row that makes its own window also destroys it, so rows do not affect each other.
class X11Windows : public X11Test {
protected:
    // Keeps the order of the property. A missing property gives an empty list just as an empty one
    // does, so whoever needs the difference has to ask exists() as well.
    std::vector<std::string> AtomNames(const Client::Property &prop)
    {
        std::vector<std::string> names;
        for (long atom : prop.items) names.push_back(client().AtomName((Atom)atom));
        return names;
    }
};

// What to create and what must be found afterwards. The flags are added to HUX_WINDOW_HIDDEN, and
// the hints hold only while the window is being created.
struct WindowCase {
    const char *what;
    uint32_t flags;
    std::map<std::string, std::string> hints;
    const char *type;
    long bypass;  // 0: no property
    bool override_redirect;
    std::vector<std::string> protocols;
    std::vector<std::string> state;
};

TEST_F(X11Windows, NewWindowsTellTheWindowManagerWhatTheyAre)
{
    StartXvfb();
    const std::vector<std::string> all_protocols = {"WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"};
    // The bypass value follows the window type: 1, asking for no compositing, for normal windows,
    // and 2, asking to keep it, for the others, including a type named by hint. An empty type hint
    // counts as none. Protocols and states are compared in order.
    const WindowCase cases[] = {
        {"plain", 0, {}, "_NET_WM_WINDOW_TYPE_NORMAL", 1, false, all_protocols, {}},
        {"utility", HUX_WINDOW_UTILITY, {}, "_NET_WM_WINDOW_TYPE_UTILITY", 2, false, all_protocols, {}},
        {"tooltip", HUX_WINDOW_TOOLTIP, {}, "_NET_WM_WINDOW_TYPE_TOOLTIP", 2, true, all_protocols, {}},
        {"popup menu", HUX_WINDOW_POPUP_MENU, {}, "_NET_WM_WINDOW_TYPE_POPUP_MENU", 2, true, all_protocols, {}},
        {"type hint",
         0,
         {{"HUX_X11_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"}},
         "_NET_WM_WINDOW_TYPE_DIALOG",
         2,
         false,
         all_protocols,
         {}},
        {"empty type hint",
         0,
         {{"HUX_X11_WINDOW_TYPE", ""}},
         "_NET_WM_WINDOW_TYPE_NORMAL",
         1,
         false,
         all_protocols,
         {}},
        {"no bypass",
         0,
         {{"HUX_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", "0"}},
         "_NET_WM_WINDOW_TYPE_NORMAL",
         0,
         false,
         all_protocols,
         {}},
        {"no ping",
         0,
         {{"HUX_VIDEO_X11_NET_WM_PING", "0"}},
         "_NET_WM_WINDOW_TYPE_NORMAL",
         1,
         false,
         {"WM_DELETE_WINDOW", "WM_TAKE_FOCUS"},
         {}},
        {"forced override-redirect",
         0,
         {{"HUX_X11_FORCE_OVERRIDE_REDIRECT", "1"}},
         "_NET_WM_WINDOW_TYPE_NORMAL",
         1,
         true,
         all_protocols,
         {}},
        {"on top, not in the taskbar",
         HUX_WINDOW_ALWAYS_ON_TOP | HUX_WINDOW_SKIP_TASKBAR,
         {},
         "_NET_WM_WINDOW_TYPE_NORMAL",
         1,
         false,
         all_protocols,
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}},
        {"maximized",
         HUX_WINDOW_MAXIMIZED,
         {},
         "_NET_WM_WINDOW_TYPE_NORMAL",
         1,
         false,
         all_protocols,
         {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}},
    };
    StartVideo();
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &h : c.hints) HUX_SetHint(h.first.c_str(), h.second.c_str());
        HUX_Window *window = CreateWindow(100, 50, 640, 480, c.flags | HUX_WINDOW_HIDDEN);
        // Cleared before the assertion can leave the function, so that a row's hints do not reach
        // the next row or a later test.
        for (const auto &h : c.hints) HUX_SetHint(h.first.c_str(), nullptr);
        ASSERT_NE(window, nullptr);
        const Window w = XWindow(window);

        const Client::Property type = client().Get(w, "_NET_WM_WINDOW_TYPE");
        // Asserted, not just expected, because the next line reads the first item.
        ASSERT_EQ(type.items.size(), 1u);
        EXPECT_EQ(client().AtomName((Atom)type.items[0]), c.type);
        const Client::Property bypass = client().Get(w, "_NET_WM_BYPASS_COMPOSITOR");
        if (c.bypass) {
            ASSERT_EQ(bypass.items.size(), 1u);
            EXPECT_EQ(bypass.items[0], c.bypass);
        } else {
            EXPECT_FALSE(bypass.exists());
        }
        EXPECT_EQ(AtomNames(client().Get(w, "WM_PROTOCOLS")), c.protocols);
        EXPECT_EQ(AtomNames(client().Get(w, "_NET_WM_STATE")), c.state);
        // The list comparison above cannot tell an empty property from a missing one; without any
        // state there must be no property at all.
        EXPECT_EQ(client().Get(w, "_NET_WM_STATE").exists(), !c.state.empty());

        XWindowAttributes attr;
        ASSERT_TRUE(XGetWindowAttributes(dpy(), w, &attr));
        EXPECT_EQ(attr.override_redirect != 0, c.override_redirect);
        // The window has never been mapped, so all the properties are in place before a window
        // manager would first look at them.
        EXPECT_EQ(attr.map_state, IsUnmapped);

        const Client::Property pid = client().Get(w, "_NET_WM_PID");
        ASSERT_EQ(pid.items.size(), 1u);
        // The library runs inside the test process, so the two process ids are the same.
        EXPECT_EQ(pid.items[0], getpid());
        XWMHints *wmhints = XGetWMHints(dpy(), w);
        ASSERT_NE(wmhints, nullptr);
        EXPECT_EQ(wmhints->flags & (InputHint | WindowGroupHint), InputHint | WindowGroupHint);
        EXPECT_TRUE(wmhints->input);
        EXPECT_EQ((uint32_t)wmhints->window_group, (uint32_t)video()->window_group) << "32 bits on the wire";
        XFree(wmhints);
        HUX_DestroyWindow(window);
    }
}

TEST_F(X11Windows, FixedSizeWindowsCarryTheirSizeAsLimits)
{
    StartXvfb();
    StartVideo();
    // A window that cannot be resized has its size as both minimum and maximum; a resizable one
    // sets neither limit.
    struct {
        uint32_t flags;
        long limits;
    } cases[] = {{0, PMinSize | PMaxSize}, {HUX_WINDOW_RESIZABLE, 0}};
    for (const auto &c : cases) {
        HUX_Window *window = CreateWindow(100, 50, 640, 480, c.flags | HUX_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        XSizeHints hints;
        long supplied;
        ASSERT_TRUE(XGetWMNormalHints(dpy(), XWindow(window), &hints, &supplied));
        EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), c.limits);
        // The limit fields mean something only when their flags are set, so they are left unread
        // for the resizable window.
        if (c.limits) {
            EXPECT_EQ(hints.min_width, 640);
            EXPECT_EQ(hints.max_width, 640);
            EXPECT_EQ(hints.min_height, 480);
            EXPECT_EQ(hints.max_height, 480);
        }
        // Marks the position as chosen by the user, which window managers generally respect more
        // than one chosen by the program.
        EXPECT_TRUE(hints.flags & USPosition);
        EXPECT_EQ(hints.x, 100);
        EXPECT_EQ(hints.y, 50);

        XWindowAttributes attr;
        ASSERT_TRUE(XGetWindowAttributes(dpy(), XWindow(window), &attr));
        // Attribute coordinates are relative to the parent. No window manager runs here to
        // reparent the window, so they are the root position asked for.
        EXPECT_EQ(attr.x, 100);
        EXPECT_EQ(attr.y, 50);
        EXPECT_EQ(attr.width, 640);
        EXPECT_EQ(attr.height, 480);
        HUX_DestroyWindow(window);
    }
}

// Without the _MOTIF_WM_HINTS atom (nobody interned it on a bare Xvfb) the
// decoration request becomes a transient-for of the root; openbox has it.
TEST_F(X11Windows, DecorationsGoThroughMotifHintsWhenTheServerKnowsThem)
{
    StartXvfb();
    StartVideo();
    // Without the atom the border flag makes no difference: bordered and borderless windows both
    // become transient for the root.
    for (uint32_t flags : {0u, (uint32_t)HUX_WINDOW_BORDERLESS}) {
        HUX_Window *window = CreateWindow(0, 0, 64, 64, flags | HUX_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        Window transient = None;
        ASSERT_TRUE(XGetTransientForHint(dpy(), XWindow(window), &transient));
        EXPECT_EQ(transient, client().root());
        // Find() only looks the atom up. Interning it here would create it and put the next window
        // on the other path.
        EXPECT_EQ(client().Find("_MOTIF_WM_HINTS"), (Atom)None);
        HUX_DestroyWindow(window);
    }
    // The driver is restarted around openbox so that it comes up on a server that already knows
    // the atom.
    HUX_VideoQuit();

    StartOpenbox();
    StartVideo();
    for (uint32_t flags : {0u, (uint32_t)HUX_WINDOW_BORDERLESS}) {
        HUX_Window *window = CreateWindow(0, 0, 64, 64, flags | HUX_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        const Client::Property motif = client().Get(XWindow(window), "_MOTIF_WM_HINTS");
        EXPECT_EQ(motif.type, client().Find("_MOTIF_WM_HINTS"));
        // In the Motif layout the first item, 2, says that the decorations field is valid, and the
        // third is that field: 1 with a border, 0 without. The other three stay zero.
        const std::vector<long> expected = {2, 0, flags ? 0 : 1, 0, 0};
        EXPECT_EQ(motif.items, expected);
        Window transient = None;
        // With Motif hints in use the transient-for fallback must not be set as well.
        EXPECT_FALSE(XGetTransientForHint(dpy(), XWindow(window), &transient));
        HUX_DestroyWindow(window);
    }
}

TEST_F(X11Windows, AVisualIdHintChoosesTheVisual)
{
    StartXvfb();
    StartVideo();
    XVisualInfo vinfo;
    ASSERT_TRUE(XMatchVisualInfo(dpy(), 0, 24, TrueColor, &vinfo));
    char id[32];
    // The hint takes the id as text, here in hexadecimal with its prefix.
    snprintf(id, sizeof(id), "0x%lx", vinfo.visualid);
    HUX_SetHint("HUX_VIDEO_X11_WINDOW_VISUALID", id);
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    XWindowAttributes attr;
    ASSERT_TRUE(XGetWindowAttributes(dpy(), XWindow(window), &attr));
    EXPECT_EQ(XVisualIDFromVisual(attr.visual), vinfo.visualid);
    // The driver's record has to name the same visual as the server does.
    EXPECT_EQ(XVisualIDFromVisual(X11_Window(window)->visual), vinfo.visualid);

    // No visual has this id, so creation must fail instead of falling back to a default one.
    HUX_SetHint("HUX_VIDEO_X11_WINDOW_VISUALID", "0x7ffffff");
    EXPECT_EQ(HUX_CreateWindow("none", 0, 0, 64, 64, HUX_WINDOW_HIDDEN), nullptr);
}

struct TitleCase {
    const char *what;
    const char *net_wm_name;  // UTF-8, null for none
    const char *wm_name;      // null for none
    const char *title;
};

TEST_F(X11Windows, ForeignWindowsTakeTheirTitleAndAreLeftAlive)
{
    StartXvfb();
    StartVideo();
    // _NET_WM_NAME wins where both names exist, WM_NAME serves when it is alone, and a window with
    // neither gets an empty title, not null.
    const TitleCase cases[] = {
        {"both names", "Überschrift", "plain", "Überschrift"},
        {"WM_NAME only", nullptr, "plain", "plain"},
        {"no name", nullptr, nullptr, ""},
    };
    for (const TitleCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Window w = XCreateSimpleWindow(dpy(), client().root(), 10, 20, 120, 80, 0, 0, 0);
        if (c.wm_name) XStoreName(dpy(), w, c.wm_name);
        if (c.net_wm_name)
            XChangeProperty(dpy(), w, client().Intern("_NET_WM_NAME"), client().Intern("UTF8_STRING"), 8,
                            PropModeReplace, (const unsigned char *)c.net_wm_name, (int)strlen(c.net_wm_name));
        // The window must exist on the server before the library uses its id from another
        // connection.
        XSync(dpy(), False);

        HUX_Window *window = HUX_CreateWindowFrom((const void *)w);
        ASSERT_NE(window, nullptr) << HUX_GetError();
        EXPECT_STREQ(HUX_GetWindowTitle(window), c.title);
        EXPECT_TRUE(HUX_GetWindowFlags(window) & HUX_WINDOW_FOREIGN);
        EXPECT_FALSE(HUX_GetWindowFlags(window) & HUX_WINDOW_SHOWN);
        // The record does not own the X window, which is why destroying it below must leave the
        // window alive.
        EXPECT_FALSE(X11_Window(window)->created);
        int x, y, width, height;
        HUX_GetWindowPosition(window, &x, &y);
        HUX_GetWindowSize(window, &width, &height);
        EXPECT_EQ(x, 10);
        EXPECT_EQ(width, 120);
        XWindowAttributes attr;
        ASSERT_TRUE(XGetWindowAttributes(dpy(), w, &attr));
        // all_event_masks joins the selections of all clients, so zero rules out the library's
        // too.
        EXPECT_EQ(attr.all_event_masks, 0) << "no events are selected on a foreign window";
        EXPECT_FALSE(client().Get(w, "_NET_WM_PID").exists()) << "nor properties written";

        HUX_DestroyWindow(window);
        X11_XSync(video()->display, False);  // what the library still had to say about it
        ASSERT_TRUE(XGetWindowAttributes(dpy(), w, &attr)) << "the window outlives its record";
        // The test made the window, so the test has to destroy it.
        XDestroyWindow(dpy(), w);
    }
}

struct StateCase {
    std::vector<const char *> atoms;
    uint32_t flags;
};

TEST_F(X11Windows, TheStateListIsReadBack)
{
    StartXvfb();
    StartVideo();
    // Only these flags are compared; others that the function may return are left out.
    const uint32_t mask = HUX_WINDOW_HIDDEN | HUX_WINDOW_INPUT_FOCUS | HUX_WINDOW_MAXIMIZED | HUX_WINDOW_FULLSCREEN;
    // One direction alone does not count as maximized: the third and fourth atom rows differ only
    // in that.
    const StateCase cases[] = {
        {{}, 0},
        {{"_NET_WM_STATE_HIDDEN"}, HUX_WINDOW_HIDDEN},
        {{"_NET_WM_STATE_FOCUSED"}, HUX_WINDOW_INPUT_FOCUS},
        {{"_NET_WM_STATE_MAXIMIZED_VERT"}, 0},
        {{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, HUX_WINDOW_MAXIMIZED},
        {{"_NET_WM_STATE_FULLSCREEN"}, HUX_WINDOW_FULLSCREEN},
        // A fullscreen window keeps its own maximized flag (none here).
        {{"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"},
         HUX_WINDOW_FULLSCREEN},
    };
    const Window w = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 50, 50, 0, 0, 0);
    // Mapped before it is wrapped, because an unmapped window reads as hidden whatever its list
    // says, and that would spoil every row.
    XMapWindow(dpy(), w);
    XSync(dpy(), False);
    HUX_Window *window = HUX_CreateWindowFrom((const void *)w);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    EXPECT_TRUE(HUX_GetWindowFlags(window) & HUX_WINDOW_SHOWN);
    for (const StateCase &c : cases) {
        std::vector<Atom> atoms;
        for (const char *name : c.atoms) atoms.push_back(client().Intern(name));
        // An empty list is written as a property with no items, so the first row also clears what
        // was there. Xlib takes 32-bit items as longs, which is the size of Atom.
        XChangeProperty(dpy(), w, client().Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        (const unsigned char *)atoms.data(), (int)atoms.size());
        XSync(dpy(), False);
        EXPECT_EQ(X11_GetNetWMState(device_, window, w) & mask, c.flags) << c.atoms.size();
    }
    XUnmapWindow(dpy(), w);
    XSync(dpy(), False);
    // The list still holds the last row's atoms, and none of them says hidden, so the flag can
    // only come from the map state.
    EXPECT_EQ(X11_GetNetWMState(device_, window, w) & HUX_WINDOW_HIDDEN, (uint32_t)HUX_WINDOW_HIDDEN)
        << "an unmapped window is hidden";
    HUX_DestroyWindow(window);
}

TEST_F(X11Windows, DestroyingMovesTheLastWindowIntoTheFreedSlot)
{
    StartXvfb();
    StartVideo();
    HUX_Window *windows[3];
    for (HUX_Window *&w : windows) {
        w = CreateWindow(0, 0, 32, 32, HUX_WINDOW_HIDDEN);
        ASSERT_NE(w, nullptr);
    }
    ASSERT_EQ(video()->window_count, 3);
    // Both values are taken beforehand: the third record is about to change its slot, and the
    // first window's record will be gone.
    X11_WindowData *third = X11_Window(windows[2]);
    const Window first = XWindow(windows[0]);
    HUX_DestroyWindow(windows[0]);
    EXPECT_EQ(video()->window_count, 2);
    // The last entry moves from slot 2 to slot 0 and slot 2 becomes null, so the array has no gaps
    // but does not keep the order of creation.
    EXPECT_EQ(video()->windows[0], third);
    EXPECT_EQ(video()->windows[2], nullptr);
    EXPECT_EQ(video()->window_capacity, 3) << "the list never shrinks";

    // The X window went with it.
    XSync(dpy(), False);
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy(), client().root(), &root, &parent, &children, &n);
    // The windows are children of the root here, so the destroyed one's id must be missing from
    // this list.
    for (unsigned i = 0; i < n; ++i) EXPECT_NE(children[i], first);
    if (children) XFree(children);

    HUX_Window *again = CreateWindow(0, 0, 32, 32, HUX_WINDOW_HIDDEN);
    ASSERT_NE(again, nullptr);
    // With two windows left the new one goes into slot 2, within the capacity of 3, so the list
    // need not grow.
    EXPECT_EQ(video()->windows[2], X11_Window(again)) << "a free slot is reused";
    EXPECT_EQ(video()->window_count, 3);
}

}  // namespace
}  // namespace hux_x11_test
