// The X11 device: the library binding, creation without a server, video
// start, the window-manager check, the class name, DirectColor visuals and
// the error handler's safety net.
#include "x11_test.h"

#include <X11/extensions/Xrandr.h>

#include "hux_alloc_check.h"
#include "hux_test_process.h"

namespace hux_x11_test {
namespace {

// Checks the driver against real servers: the code under test runs inside this process, and the
// tests look at the outcome through an X connection of their own, reached by dpy() and client(). A
// fixture test starts a server first, then video, since video start connects to whatever server is
// up. Environment variables, hints, the bound X11_ pointers and the Xlib error handler belong to
// the whole process, so a test sets them before the start that should see them. Tests that need
// several starts call HUX_VideoQuit in between.
TEST(X11Library, LoadsAreCountedAndTheLastUnloadClearsEverything)
{
    // A stale error is planted so that the empty text afterwards shows the load itself clears it.
    HUX_SetError("left from before");
    ASSERT_EQ(HUX_X11_LoadSymbols(), 1);
    EXPECT_STREQ(HUX_GetError(), "");
    EXPECT_EQ(HUX_X11_HAVE_BASEXLIB, 1);
    EXPECT_NE(X11_XOpenDisplay, nullptr);
    EXPECT_NE(X11_XCreateIC, nullptr);  // bound after everything else

    // Starts at 1, so the 0 below must have been written by the failed lookup.
    int flag = 1;
    EXPECT_EQ(X11_GetSym("XNoSuchFunction", &flag), nullptr);
    EXPECT_EQ(flag, 0);

    // The count goes to 2 here, the first unload takes it to 1 and the pointers stay bound; the
    // second takes it to 0 and clears them.
    ASSERT_EQ(HUX_X11_LoadSymbols(), 1);
    HUX_X11_UnloadSymbols();
    EXPECT_NE(X11_XOpenDisplay, nullptr) << "one load is still outstanding";
    EXPECT_EQ(HUX_X11_HAVE_BASEXLIB, 1);

    HUX_X11_UnloadSymbols();
    EXPECT_EQ(X11_XOpenDisplay, nullptr);
    EXPECT_EQ(X11_XGetICValues, nullptr);
    EXPECT_EQ(X11_XRRGetOutputPrimary, nullptr);
    EXPECT_EQ(HUX_X11_HAVE_BASEXLIB, 0);
    EXPECT_EQ(HUX_X11_HAVE_XRANDR, 0);

    HUX_X11_UnloadSymbols();  // nothing loaded: nothing happens
    EXPECT_EQ(X11_XOpenDisplay, nullptr);
}

// A libXss.so.1 without functions first on the library path: only that
// module is off.
TEST(X11Library, AMissingOptionalLibraryTurnsOffOnlyItsModule)
{
    // A separate process is needed because the dynamic loader reads LD_LIBRARY_PATH when a program
    // starts; setting it here would come too late.
    const hux_test::ProcessResult r = hux_test::RunProcess({X11_MODULE_PROBE}, {"LD_LIBRARY_PATH=" X11_EMPTY_XSS_DIR});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "loaded 1 error '' BASEXLIB 1 XFIXES 1 UTF8 1 SHM 1 IO_32BIT 1 XCURSOR 1 XDBE 1 XINPUT2 1 XRANDR 1 "
              "XSS 0 XSHAPE 1 XScreenSaverSuspend null\n");

    // The control run: without the extra directory the same probe finds the module, so the 0 above
    // came from the empty library and not from the machine.
    const hux_test::ProcessResult all = hux_test::RunProcess({X11_MODULE_PROBE});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("XSS 1 XSHAPE 1 XScreenSaverSuspend bound"), std::string::npos) << all.out;
}

TEST(X11Library, NoServerGivesNoDeviceAndNoErrorText)
{
    // Display number 32000 stands for a server that is not running.
    setenv("DISPLAY", ":32000", 1);
    HUX_ClearError();
    EXPECT_EQ(X11_CreateDevice(), nullptr);
    EXPECT_STREQ(HUX_GetError(), "");
    // The failed creation must give back the load it took, or the count would stay above 0 and the
    // flag at 1.
    EXPECT_EQ(HUX_X11_HAVE_BASEXLIB, 0) << "the libraries are unloaded again";
}

class X11Device : public X11Test { };

TEST_F(X11Device, StartsOnXvfbWithTheDriversOperations)
{
    StartXvfb();
    StartVideo();
    EXPECT_STREQ(HUX_GetCurrentVideoDriver(), "x11");
    EXPECT_NE(video()->wakeup_display, nullptr);
    // Wakeups travel over a second connection, so the two pointers must differ.
    EXPECT_NE(video()->wakeup_display, video()->display);
    EXPECT_NE(device_->wakeup_lock, nullptr);
    EXPECT_EQ(video()->pid, getpid());
    // The group id is the process id XORed with the device's address: pid 0x1234 and a device at
    // 0x5000 give 0x4234.
    EXPECT_EQ(video()->window_group, (XID)((intptr_t)getpid() ^ (intptr_t)device_));
    EXPECT_TRUE(video()->global_mouse_changed);

    // The atoms are the server's.
#define CHECK_ATOM(name) EXPECT_EQ(video()->name, client().Find(#name)) << #name;
    // The list macro expands to one check per atom. The field's name is also the atom's string, so
    // the two must be spelled alike.
    HUX_X11_ATOMS(CHECK_ATOM)
#undef CHECK_ATOM

    EXPECT_NE(device_->CreateWindowFramebuffer, nullptr);
    EXPECT_NE(device_->WaitEventTimeout, nullptr);
    EXPECT_NE(device_->SendWakeupEvent, nullptr);
    EXPECT_NE(device_->ResetTouch, nullptr);
    EXPECT_NE(device_->SetWindowMouseRect, nullptr);
    EXPECT_NE(device_->SetClipboardText, nullptr);
    EXPECT_NE(device_->StartTextInput, nullptr);
    // Not the driver's: the box is the video core's own call.
    EXPECT_EQ(device_->GetWindowGammaRamp, nullptr);
    EXPECT_EQ(device_->GetWindowDisplayIndex, nullptr);
    EXPECT_EQ(device_->ShowMessageBox, nullptr);
    // Compared for equality, so an additional flag fails here too.
    EXPECT_EQ(device_->quirk_flags, HUX_VIDEO_QUIRK_NO_TEXTURE_FRAMEBUFFER_ON_WSL);
}

TEST_F(X11Device, FindsAnEwmhWindowManagerOnlyWhenOneAnswers)
{
    StartXvfb();
    {
        // A supporting window that is long gone: its BadWindow is swallowed.
        const Window gone = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 1, 1, 0, 0, 0);
        const Atom check = client().Intern("_NET_SUPPORTING_WM_CHECK");
        // Xlib takes 32-bit property items as longs, and a Window is one, so its address can be
        // passed directly.
        XChangeProperty(dpy(), client().root(), check, XA_WINDOW, 32, PropModeReplace, (unsigned char *)&gone, 1);
        XDestroyWindow(dpy(), gone);
        // The driver reads over another connection: the sync makes sure the server has handled
        // both the property and the destruction before video starts.
        XSync(dpy(), False);
    }
    StartVideo();
    EXPECT_FALSE(video()->ewmh_wm);
    HUX_VideoQuit();
    // Drops the stale property, so that the second half rests on what openbox announces.
    XDeleteProperty(dpy(), client().root(), client().Intern("_NET_SUPPORTING_WM_CHECK"));
    XSync(dpy(), False);

    StartOpenbox();
    StartVideo();
    EXPECT_TRUE(video()->ewmh_wm);
}

// The input methods' view of a window's place: the driver's translation to
// the root.
TEST_F(X11Device, GivesTheInputMethodsTheRootPosition)
{
    StartXvfb();
    StartOpenbox();
    StartVideo();
    ASSERT_NE(device_->GetWindowScreenOrigin, nullptr);
    HUX_Window *window = CreateWindow(150, 120, 200, 100, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    HUX_ShowWindow(window);
    HUX_SetWindowPosition(window, 230, 170);

    // The two pairs start with different values, so coordinates that nobody wrote cannot compare
    // equal.
    int x = -1, y = -1, tx = -2, ty = -2;
    HUX_GetWindowScreenOrigin(window, &x, &y);
    Window child;
    // The server's own answer for the window's top left corner serves as the reference.
    XTranslateCoordinates(dpy(), XWindow(window), client().root(), 0, 0, &tx, &ty, &child);
    EXPECT_EQ(x, tx);
    EXPECT_EQ(y, ty);
    EXPECT_GE(x, 230) << "inside openbox's frame";

    HUX_VideoQuit();
    // Reset to -1, so the zeros below must have been written by the call.
    x = y = -1;
    HUX_GetWindowScreenOrigin(window, &x, &y);
    EXPECT_EQ(x, 0) << "no driver once video stopped";
    EXPECT_EQ(y, 0);
}

struct ClassCase {
    const char *env;  // null: unset
    const char *expected;
};

TEST_F(X11Device, WindowsCarryTheClassName)
{
    StartXvfb();
    const ClassCase cases[] = {
        {nullptr, "test_x11"},  // the executable's name
        {"", ""},               // set at all counts
        {"Game Title", "Game Title"},
    };
    for (const ClassCase &c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env) setenv("HUX_VIDEO_X11_WMCLASS", c.env, 1);
        else unsetenv("HUX_VIDEO_X11_WMCLASS");
        StartVideo();
        HUX_Window *window = CreateWindow(0, 0, 64, 64);
        ASSERT_NE(window, nullptr);
        // XGetClassHint allocates both strings, and the caller frees them with XFree.
        XClassHint hint = {nullptr, nullptr};
        ASSERT_TRUE(XGetClassHint(dpy(), XWindow(window), &hint));
        EXPECT_STREQ(hint.res_name, c.expected);
        EXPECT_STREQ(hint.res_class, c.expected);
        XFree(hint.res_name);
        XFree(hint.res_class);
        HUX_VideoQuit();
    }
}

struct VisualCase {
    const char *env;  // "HUX_VIDEO_X11_NODIRECTCOLOR", null: unset
    int c_class;
};

// Xvfb offers DirectColor; windows then get a writable colormap on a linear
// ramp.
TEST_F(X11Device, DirectColorIsTriedFirstUnlessSwitchedOff)
{
    StartXvfb();
    // Being set is what counts, not the value: even "0" and the empty string switch DirectColor
    // off.
    const VisualCase cases[] = {{nullptr, DirectColor}, {"0", TrueColor}, {"", TrueColor}};
    for (const VisualCase &c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env) setenv("HUX_VIDEO_X11_NODIRECTCOLOR", c.env, 1);
        else unsetenv("HUX_VIDEO_X11_NODIRECTCOLOR");
        EXPECT_EQ(X11_UseDirectColorVisuals(), c.env == nullptr);
        StartVideo();
        HUX_Window *window = CreateWindow(0, 0, 64, 64);
        ASSERT_NE(window, nullptr);
        XWindowAttributes attr;
        ASSERT_TRUE(XGetWindowAttributes(dpy(), XWindow(window), &attr));
        EXPECT_EQ(attr.visual->c_class, c.c_class);
        if (c.c_class == DirectColor) {
            XColor cells[3];
            const int index[3] = {0, 128, 255};
            // The same index goes into the red, green and blue fields of the pixel, as DirectColor
            // looks each one up separately: 128 gives 0x808080.
            for (int i = 0; i < 3; ++i) cells[i].pixel = (unsigned long)index[i] * 0x010101;
            XQueryColors(dpy(), attr.colormap, cells, 3);
            for (int i = 0; i < 3; ++i) {
                // On a linear ramp entry 128 holds 65535 * 128 / 255 = 32896, and the ends hold 0
                // and 65535.
                EXPECT_EQ(cells[i].red, 65535 * index[i] / 255) << index[i];
                EXPECT_EQ(cells[i].blue, 65535 * index[i] / 255) << index[i];
            }
        }
        HUX_VideoQuit();
    }
}

// The first X error while a display runs another mode than its desktop
// mode puts the desktop mode back before the previous handler runs; a
// second error leaves the modes alone.
struct SafetyNetProbe {
    // The handler asks the server through this connection, because an Xlib error handler must not
    // send requests on the display that reported the error.
    Client *client = nullptr;
    RRCrtc crtc = 0;
    // Counts errors of whatever kind, and is also the index of the next free slot in seen_width.
    int calls = 0;
    unsigned seen_width[2] = {0, 0};
};
// Global because an Xlib error handler gets no argument for data of its own.
SafetyNetProbe probe;

unsigned CrtcWidth(Client &client, RRCrtc crtc)
{
    XRRScreenResources *res = XRRGetScreenResources(client.dpy(), client.root());
    XRRCrtcInfo *info = XRRGetCrtcInfo(client.dpy(), res, crtc);
    // A CRTC that cannot be queried reads as width 0.
    const unsigned width = info ? info->width : 0;
    if (info) XRRFreeCrtcInfo(info);
    XRRFreeScreenResources(res);
    return width;
}

int ProbeHandler(Display *, XErrorEvent *e)
{
    // The bound on calls keeps a third error from writing past seen_width; the width is stored
    // before the count moves on.
    if (e->error_code == BadWindow && probe.calls < 2)
        probe.seen_width[probe.calls] = CrtcWidth(*probe.client, probe.crtc);
    probe.calls++;
    return 0;
}

void ProvokeBadWindow(Display *display)
{
    // Xlib queues the request, and its error comes back later. The sync waits for it, so the
    // handlers have run by the time this returns.
    X11_XDestroyWindow(display, 0x7ffffff);
    X11_XSync(display, False);
}

TEST_F(X11Device, SafetyNetRestoresTheDesktopModeOnceBeforeThePreviousHandler)
{
    RunInChild([this] {
        StartServer(XServer::DummyXorg());
        // Installed before video starts, so that the driver finds it as the previous handler and
        // passes errors on to it.
        XSetErrorHandler(ProbeHandler);
        StartVideo();
        HUX_VideoDisplay *display = HUX_GetDisplay(0);
        ASSERT_NE(display, nullptr);
        const X11_DisplayData *data = (const X11_DisplayData *)display->driverdata;
        XRRScreenResources *res = XRRGetScreenResources(dpy(), client().root());
        XRROutputInfo *output = XRRGetOutputInfo(dpy(), res, data->xrandr_output);
        // Filled in after the start, which also sets the count back to 0. The CRTC id is copied
        // before the output info is freed.
        probe = {&client(), output->crtc, 0, {0, 0}};
        XRRFreeOutputInfo(output);
        XRRFreeScreenResources(res);
        const int desktop_w = display->desktop_mode.w;

        HUX_DisplayMode mode = {display->desktop_mode.format, 1024, 768, 0, nullptr};
        ASSERT_EQ(HUX_SetDisplayModeForDisplay(display, &mode), 0) << HUX_GetError();
        // Without a real switch away from the desktop mode, the restore below would prove nothing.
        ASSERT_EQ(CrtcWidth(client(), probe.crtc), 1024u);

        ProvokeBadWindow(video()->display);
        EXPECT_EQ(probe.calls, 1);
        EXPECT_EQ(probe.seen_width[0], (unsigned)desktop_w) << "restored before the handler ran";

        // Another switch gives the second error something to undo: a repeated restore would show
        // the desktop width instead of 800.
        mode.w = 800;
        mode.h = 600;
        ASSERT_EQ(HUX_SetDisplayModeForDisplay(display, &mode), 0) << HUX_GetError();
        ProvokeBadWindow(video()->display);
        EXPECT_EQ(probe.calls, 2);
        EXPECT_EQ(probe.seen_width[1], 800u) << "the second error changes no mode";
        // The net does not act a second time, so the test goes back to the desktop mode itself.
        HUX_SetDisplayModeForDisplay(display, nullptr);
    });
}

}  // namespace
}  // namespace hux_x11_test
