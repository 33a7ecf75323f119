// Properties that another client set in a type or format the reader does not
// expect, and whole-property reads whose later passes fail.
#include "x11_test.h"

namespace hux_x11_test {
namespace {

class X11Peers : public X11Test {
protected:
    void Set(Window w, const char *name, Atom type, int format, const std::vector<long> &items)
    {
        // Xlib takes 8- and 16-bit items packed, 32-bit ones as longs.
        std::vector<unsigned char> bytes;
        for (long v : items) {
            for (int i = 0; i < format / 8; ++i) bytes.push_back((unsigned char)(v >> (8 * i)));
        }
        const unsigned char *data = format == 32 ? (const unsigned char *)items.data() : bytes.data();
        XChangeProperty(dpy(), w, client().Intern(name), type, format, PropModeReplace, data, (int)items.size());
    }
    void SetText(Window w, const char *name, Atom type, const std::string &text)
    {
        XChangeProperty(dpy(), w, client().Intern(name), type, 8, PropModeReplace, (const unsigned char *)text.data(),
                        (int)text.size());
    }
    // What the client changed has reached the library and been handled.
    void Settle()
    {
        XSync(dpy(), False);
        SyncLibrary();
        HUX_PumpEvents();
    }
};

TEST_F(X11Peers, PropertiesOfAnotherFormatOrTypeAreNotRead)
{
    StartXvfb();
    // A window manager check whose root half holds shorts: as a window it
    // would name a window that answers the check.
    const Window wm = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 1, 1, 0, 0, 0);
    Set(wm, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 32, {(long)wm});
    Set(client().root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 16, {(long)(wm & 0xFFFF), (long)(wm >> 16)});
    Set(client().root(), "_ICC_PROFILE", XA_CARDINAL, 32, {0x64636261});
    XSync(dpy(), False);
    StartVideo();
    EXPECT_FALSE(video()->ewmh_wm);

    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    size_t size = 0;
    EXPECT_EQ(HUX_GetWindowICCProfile(window, &size), nullptr) << "longs are no profile bytes";
    EXPECT_STREQ(HUX_GetError(), "Screen is not calibrated.\n");

    // Frame extents as bytes, then as the cardinals they are.
    Set(XWindow(window), "_NET_FRAME_EXTENTS", XA_CARDINAL, 8, {10, 20, 30, 40});
    Settle();
    const X11_WindowData *data = X11_Window(window);
    EXPECT_EQ(data->frame_left, 0);
    EXPECT_EQ(data->frame_top, 0);
    Set(XWindow(window), "_NET_FRAME_EXTENTS", XA_CARDINAL, 32, {1, 2, 3, 4});
    Settle();
    EXPECT_EQ(data->frame_left, 1);
    EXPECT_EQ(data->frame_bottom, 4);

    // A foreign window's title in longs gives way to its WM_NAME.
    const Window foreign = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 20, 20, 0, 0, 0);
    Set(foreign, "_NET_WM_NAME", client().Intern("UTF8_STRING"), 32, {0x41424344});
    SetText(foreign, "WM_NAME", XA_STRING, "plain");
    XSync(dpy(), False);
    HUX_Window *wrapped = HUX_CreateWindowFrom((const void *)foreign);
    ASSERT_NE(wrapped, nullptr) << HUX_GetError();
    EXPECT_STREQ(HUX_GetWindowTitle(wrapped), "plain");
}

TEST_F(X11Peers, TheWorkAreaIsReadOnlyAsFourCardinals)
{
    StartXvfb();
    StartVideo();
    HUX_Rect bounds;
    ASSERT_EQ(HUX_GetDisplayBounds(0, &bounds), 0);
    const struct {
        const char *what;
        Atom type;
        int format;
        std::vector<long> items;
        bool read;
    } cases[] = {
        {"four cardinals", XA_CARDINAL, 32, {10, 20, 300, 200}, true},
        {"shorts", XA_CARDINAL, 16, {10, 20, 300, 200}, false},
        {"bytes", XA_CARDINAL, 8, {10, 20, 30, 40}, false},
        {"windows", XA_WINDOW, 32, {10, 20, 300, 200}, false},
        {"three cardinals", XA_CARDINAL, 32, {10, 20, 300}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Set(client().root(), "_NET_WORKAREA", c.type, c.format, c.items);
        XSync(dpy(), False);
        HUX_Rect usable;
        const int status = HUX_GetDisplayUsableBounds(0, &usable);
        if (c.read) {
            ASSERT_EQ(status, 0) << HUX_GetError();
            EXPECT_TRUE(usable.x == 10 && usable.y == 20 && usable.w == 300 && usable.h == 200);
        } else {
            EXPECT_TRUE(usable.x == bounds.x && usable.y == bounds.y && usable.w == bounds.w && usable.h == bounds.h)
                << usable.x << "," << usable.y << " " << usable.w << "x" << usable.h;
        }
    }
}

// The default error handler would end the process: in a child.
TEST_F(X11Peers, ASyntheticRootPropertyChangeNamingNoAtomIsPassedOver)
{
    RunInChild([this] {
        StartXvfb();
        StartVideo();
        HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        XEvent e;
        memset(&e, 0, sizeof(e));
        e.xproperty.type = PropertyNotify;
        e.xproperty.window = client().root();
        e.xproperty.atom = 0x7FFFFFF;
        XSendEvent(dpy(), client().root(), False, PropertyChangeMask, &e);
        Settle();

        // A real change of the colour profile is still seen.
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        SetText(client().root(), "_ICC_PROFILE", XA_CARDINAL, "profile");
        Settle();
        int changes = 0;
        HUX_Event ev;
        while (HUX_PollEvent(&ev))
            changes += ev.type == HUX_WINDOWEVENT && ev.window.event == HUX_WINDOWEVENT_ICCPROF_CHANGED;
        EXPECT_EQ(changes, 1);
    });
}

// Fails every read after the first, leaving its outputs as they were, as an
// Xlib may; gives up after 100 calls.
struct FailingLaterReads {
    static inline decltype(X11_XGetWindowProperty) real = nullptr;
    static inline int calls = 0;
    static int Read(Display *d, Window w, Atom p, long offset, long length, Bool del, Atom req, Atom *type, int *format,
                    unsigned long *count, unsigned long *left, unsigned char **data)
    {
        if (++calls == 1 || calls > 100) {
            const int status = real(d, w, p, offset, length, del, req, type, format, count, left, data);
            if (calls > 100) *left = 0;
            return status;
        }
        return BadWindow;
    }
};

TEST_F(X11Peers, AWholePropertyReadEndsWhenALaterPassFails)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SetText(XWindow(window), "HUX_TEST_PROP", XA_STRING, "some bytes");
    XSync(dpy(), False);
    const Atom prop = X11_XInternAtom(video()->display, "HUX_TEST_PROP", False);

    FailingLaterReads::real = X11_XGetWindowProperty;
    FailingLaterReads::calls = 0;
    X11_XGetWindowProperty = FailingLaterReads::Read;
    X11_Prop p;
    X11_ReadProperty(&p, video()->display, XWindow(window), prop);
    X11_XGetWindowProperty = FailingLaterReads::real;
    EXPECT_EQ(FailingLaterReads::calls, 2);
    EXPECT_EQ(p.format, 0);
    EXPECT_EQ(p.data, nullptr);
    if (p.data) X11_XFree(p.data);

    // Without the failure the same read is whole.
    X11_ReadProperty(&p, video()->display, XWindow(window), prop);
    ASSERT_EQ(p.format, 8);
    EXPECT_EQ(std::string((const char *)p.data, (size_t)p.count), "some bytes");
    X11_XFree(p.data);
}

}  // namespace
}  // namespace hux_x11_test
