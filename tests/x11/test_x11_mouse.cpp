// The X11 mouse against Xvfb: relative motion from raw XInput2 events,
// barriers, cursors as the server shows them, warps and capture; raw and
// touch events the server cannot make here come as synthetic cookies.
#include "x11_input_test.h"

#include <limits.h>
#include <math.h>

#include <limits>

#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

#include "events/HUX_mouse_c.h"
#include "events/HUX_touch_c.h"
#include "hux_surface_ptr.h"
#include "video/x11/HUX_x11mouse.h"
#include "video/x11/HUX_x11xinput2.h"

namespace hux_x11_test {
namespace {

// Checks the mouse driver in two ways. Real pointer moves and warps run through the X server and
// are read back over the test's own connection, dpy(). Events the server cannot make here are
// built by hand: HandleRawMotion and HandleDeviceEvent fill an Xlib struct, HandleXi wraps it in a
// cookie for the driver, and Drain collects the library events that result. Tests start the
// server, then video, then a window, and drain leftover events before they count motion.
class X11Mouse : public X11InputTest {
protected:
    // Gives root coordinates. XQueryPointer writes through all of its output pointers, so the
    // unused ones need variables too.
    void PointerAt(int *x, int *y)
    {
        Window root, child;
        int wx, wy;
        unsigned int mask;
        XQueryPointer(dpy(), client().root(), &root, &child, x, y, &wx, &wy, &mask);
    }

    // The cursor the server shows: width, height and its pixels.
    std::vector<unsigned long> CursorImage(int *w, int *h)
    {
        // A null image gives 0 by 0 and an empty vector.
        XFixesCursorImage *image = XFixesGetCursorImage(dpy());
        std::vector<unsigned long> pixels;
        *w = *h = 0;
        if (image) {
            *w = image->width;
            *h = image->height;
            // XFixes stores one 32-bit ARGB pixel in each unsigned long, even where a long has 64
            // bits, so the copy keeps that element type and callers mask the value to 32 bits. The
            // pixels lie in the same allocation as the image, so they are copied before XFree.
            pixels.assign(image->pixels, image->pixels + image->width * image->height);
            XFree(image);
        }
        return pixels;
    }

    // The fill value goes in unconverted because the surface is ARGB8888: 0xFFFF0000 is opaque
    // red. The cursor test expects this 8 by 8 size back from the server.
    static hux_test::SurfacePtr FilledCursor(uint32_t argb)
    {
        hux_test::SurfacePtr surface(HUX_CreateRGBSurfaceWithFormat(0, 8, 8, 32, HUX_PIXELFORMAT_ARGB8888));
        HUX_FillRect(surface.get(), nullptr, argb);
        return surface;
    }

    // The server assigns extension opcodes at run time, so the number is asked for and not a
    // constant. It stays 0 if the extension is absent.
    int XiOpcode()
    {
        int opcode = 0, event, error;
        XQueryExtension(dpy(), "XInputExtension", &opcode, &event, &error);
        return opcode;
    }

    // A server and a focused window in relative mode, its events taken.
    HUX_Window *RelativeModeWindow()
    {
        StartXvfb();
        StartVideo();
        HUX_Window *window = FocusedWindow();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // helper returns a pointer. Callers check that pointer for null.
        if (window) EXPECT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0) << HUX_GetError();
        Drain(50);
        return window;
    }

    // Hands the driver an XInput2 event as Xlib gives it; its result.
    int HandleXi(int evtype, void *data)
    {
        // The cookie and the event it points to live on the stack and are lent for this one call.
        // XGetEventData did not fill the cookie, so there is no event data to free.
        XGenericEventCookie cookie;
        memset(&cookie, 0, sizeof(cookie));
        cookie.type = GenericEvent;
        cookie.extension = XiOpcode();
        cookie.evtype = evtype;
        cookie.data = data;
        return X11_HandleXinput2Event(video(), &cookie);
    }

    // Raw motion of valuators 0 and 1.
    int HandleRawMotion(int device, Time time, double x, double y)
    {
        // Bits 0 and 1 of the single mask byte are set, so values holds x for valuator 0 and y for
        // valuator 1. mask_len counts bytes, not bits.
        static const unsigned char mask[1] = {0x03};
        double values[2] = {x, y};
        XIRawEvent raw;
        memset(&raw, 0, sizeof(raw));
        raw.deviceid = device;
        raw.time = time;
        raw.valuators.mask_len = 1;
        raw.valuators.mask = (unsigned char *)mask;
        // Only the raw values are supplied; valuators.values, the list after acceleration, stays
        // null.
        raw.raw_values = values;
        return HandleXi(XI_RawMotion, &raw);
    }

    // An XInput2 pointer or touch event at (x, y) in the window.
    int HandleDeviceEvent(int evtype, HUX_Window *window, double x, double y, int sourceid = 0, int detail = 0)
    {
        // Fields not set here stay zero, root coordinates and button state included. For touches,
        // sourceid names the touch device and detail the touch: detail 3 comes back as fingerid 3
        // in the one-pixel test.
        XIDeviceEvent xev;
        memset(&xev, 0, sizeof(xev));
        xev.evtype = evtype;
        xev.sourceid = sourceid;
        xev.detail = detail;
        xev.event = XWindow(window);
        xev.event_x = x;
        xev.event_y = y;
        return HandleXi(evtype, &xev);
    }
};

TEST_F(X11Mouse, RelativeModeReportsTheRawMotion)
{
    ASSERT_NE(RelativeModeWindow(), nullptr);
    Xdotool({"mousemove_relative", "--", "5", "3"});
    int dx = 0, dy = 0;
    // Serves both as DrainUntil's stop condition and as the final count, so it resets the totals
    // at each call. It adds up all motion events because the server may split one move into
    // several.
    auto sum = [&](const std::vector<HUX_Event> &events) {
        dx = dy = 0;
        for (const HUX_Event &e : Only(events, HUX_MOUSEMOTION)) {
            dx += e.mousemotion.xrel;
            dy += e.mousemotion.yrel;
        }
        return dx == 5 && dy == 3;
    };
    sum(DrainUntil(sum));
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 3);
    HUX_SetRelativeMouseMode(HUX_FALSE);
}

// Relative mode emulated by warping: the first motion counts in full,
// whether the pointer sat at the centre already (no warp echo comes) or was
// warped there.
TEST_F(X11Mouse, RelativeModeByWarpingReportsTheFirstMotion)
{
    StartXvfb();
    StartVideo();
    // Set before relative mode is turned on; the check of relative_mode_warp below confirms that
    // the hint took effect.
    HUX_SetHint(HUX_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    // Polls, because the warps to the centre are made on the library's connection and the pointer
    // is read on the test's. The coordinates compared are relative to the window.
    auto pointer_at = [&](int x, int y) {
        return WaitFor([&] {
            SyncLibrary();
            Window root, child;
            int rx, ry, wx, wy;
            unsigned int mask;
            XQueryPointer(dpy(), XWindow(window), &root, &child, &rx, &ry, &wx, &wy, &mask);
            return wx == x && wy == y;
        });
    };
    const struct {
        const char *what;
        int from_x, from_y;
    } cases[] = {{"at the centre", 100, 75}, {"elsewhere", 30, 40}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        XWarpPointer(dpy(), None, XWindow(window), 0, 0, 0, 0, c.from_x, c.from_y);
        XSync(dpy(), False);
        ASSERT_TRUE(pointer_at(c.from_x, c.from_y));
        // Takes the motion caused by placing the pointer, which would otherwise be counted as the
        // first relative motion.
        Drain(50);
        ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0) << HUX_GetError();
        ASSERT_TRUE(HUX_GetMouse()->relative_mode_warp);
        // The second move also checks the way back. After 5, 3 the pointer is at 105, 78; if the
        // warp back to 100, 75 were reported, a motion of -5, -3 would turn up beside the expected
        // -2, 4.
        for (const auto &[dx, dy] : {std::pair{5, 3}, std::pair{-2, 4}}) {
            // Each move starts from the centre the library warped to.
            ASSERT_TRUE(pointer_at(100, 75));
            // The "--" ends xdotool's options, so that -2 is read as a distance.
            Xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
            const std::vector<HUX_Event> motions = Only(
                DrainUntil([](const std::vector<HUX_Event> &events) { return !Only(events, HUX_MOUSEMOTION).empty(); }),
                HUX_MOUSEMOTION);
            ASSERT_EQ(motions.size(), 1u) << "one motion, no empty one before it";
            EXPECT_EQ(motions[0].mousemotion.xrel, dx);
            EXPECT_EQ(motions[0].mousemotion.yrel, dy);
        }
        // Turned off so that the next case can place the pointer itself.
        ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_FALSE), 0);
    }
}

TEST(X11Valuators, OnlySetBitsTakeValues)
{
    const double values[] = {5.7, 9.2};
    const unsigned char mask[1] = {0x05};  // valuators 0 and 2
    double out[2] = {-1, -1};
    // Values are packed, one for each set bit: 5.7 belongs to valuator 0 and is truncated to 5.
    // Valuator 1 has no bit, so its -1 is overwritten with 0. 9.2 belongs to valuator 2, which is
    // past the two outputs.
    parse_valuators(values, mask, 1, out, 2);
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(out[1], 0.0);

    // Values no integer type holds stay what they are, for the caller to
    // judge; a mask longer than any valuator count reads two bytes.
    const double wide[] = {-1e300, std::numeric_limits<double>::infinity(), -7.9};
    const unsigned char all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    double three[3] = {0, 0, 0};
    parse_valuators(wide, all, 0x7FFFFFFF, three, 3);
    EXPECT_EQ(three[0], -1e300);
    EXPECT_EQ(three[1], std::numeric_limits<double>::infinity());
    // Truncation is toward zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(three[2], -7.0);
}

// Raw motion cookies for a device record of each kind.
TEST_F(X11Mouse, RawMotionOfRelativeAndAbsoluteDevicesAndDuplicates)
{
    ASSERT_NE(RelativeModeWindow(), nullptr);

    // Both records are locals linked into the driver's own list, so they must be unlinked before
    // the test returns. The checks in between are EXPECTs for that reason: an ASSERT would return
    // early and leave the list pointing at dead stack memory.
    X11_XInput2DeviceInfo tablet;
    memset(&tablet, 0, sizeof(tablet));
    tablet.device_id = 77;
    tablet.prev_coords[0] = 100;
    tablet.prev_coords[1] = 50;
    tablet.next = video()->mouse_device_info;
    video()->mouse_device_info = &tablet;
    // The copy also takes the tablet's previous coordinates and its next pointer; next is then set
    // to the tablet, so the list runs mouse, tablet, then the older records.
    X11_XInput2DeviceInfo mouse = tablet;
    mouse.device_id = 78;
    mouse.relative[0] = mouse.relative[1] = HUX_TRUE;
    mouse.next = &tablet;
    video()->mouse_device_info = &mouse;

    // The rows depend on their order, since each device remembers its last time and values. The
    // tablet starts at 100, so 110 gives 10. Going to 1e300 is held to INT_MAX and coming back to
    // 110 to INT_MIN. The NaN row is not remembered, so 120 is measured from 110 and gives 10. A
    // row with handled 1 and no motion was accepted but changed nothing.
    struct Case {
        const char *what;
        int device;
        Time time;
        double x, y;
        int handled;
        int dx, dy;
    } cases[] = {
        {"absolute: the difference", 77, 10, 110, 50, 1, 10, 0},
        {"same time and values: a duplicate", 77, 10, 110, 50, 0, 0, 0},
        {"same values later: no motion", 77, 11, 110, 50, 1, 0, 0},
        {"relative: the value", 78, 10, 4, -2, 1, 4, -2},
        {"relative, beyond the int range: held to it", 78, 11, 1e300, -1e300, 1, INT_MAX, INT_MIN},
        {"relative, not a number: dropped", 78, 12, NAN, 1, 0, 0, 0},
        {"relative, infinite: dropped", 78, 13, 1, -INFINITY, 0, 0, 0},
        {"absolute, to beyond the int range", 77, 12, 1e300, 50, 1, INT_MAX, 0},
        {"absolute, back from there", 77, 13, 110, 50, 1, INT_MIN, 0},
        {"absolute, not a number: dropped, not kept", 77, 14, NAN, 50, 0, 0, 0},
        {"absolute, measured from the last number", 77, 15, 120, 50, 1, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HandleRawMotion(c.device, c.time, c.x, c.y), c.handled);
        int dx = 0, dy = 0;
        for (const HUX_Event &e : Only(Drain(0), HUX_MOUSEMOTION)) {
            dx += e.mousemotion.xrel;
            dy += e.mousemotion.yrel;
        }
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
    // Another extension's cookie is not looked at.
    XGenericEventCookie other;
    // The data pointer stays null, so the extension number has to be enough to turn the cookie
    // away.
    memset(&other, 0, sizeof(other));
    other.extension = XiOpcode() + 1;
    other.evtype = XI_RawMotion;
    EXPECT_EQ(X11_HandleXinput2Event(video(), &other), 0);

    HUX_SetRelativeMouseMode(HUX_FALSE);
    // The list is kept most recently used first: the records may be anywhere.
    for (X11_XInput2DeviceInfo **link = &video()->mouse_device_info; *link;) {
        // After a removal the link stays where it is, so that a second record directly behind the
        // first is tested too.
        if (*link == &tablet || *link == &mouse) *link = (*link)->next;
        else link = &(*link)->next;
    }
}

// Raw motion of a device that is gone by the time it is read: the query of
// the device fails and the motion is dropped, where an X error would end
// the process (hence the child).
TEST_F(X11Mouse, RawMotionOfADeviceThatIsGoneIsDropped)
{
    // The server, the video driver and the window are started inside the child, so the connection
    // that an X error would hit is the child's own.
    RunInChild([this] {
        ASSERT_NE(RelativeModeWindow(), nullptr);
        EXPECT_EQ(HandleRawMotion(99, 1, 4, 2), 0);  // no device of Xvfb's
        EXPECT_TRUE(Only(Drain(0), HUX_MOUSEMOTION).empty());
        HUX_SetRelativeMouseMode(HUX_FALSE);
    });
}

// Pointer motion of XInput2 in window coordinates: truncated, held to the
// int range, and dropped when not a number.
TEST_F(X11Mouse, XInput2MotionOfAnyValue)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    // The handler returns 1 for each row, even where the motion is dropped, unlike raw motion.
    // 50.7, 20.2 is truncated to 50, 20. 1e300 lies right of the window, so the motion is reported
    // at 199, the last column, and the window loses the mouse focus. That row must stay last for
    // the focus check after the loop.
    const struct {
        const char *what;
        double x, y;
        int motions;
        int last_x, last_y;
    } cases[] = {
        {"inside", 50.7, 20.2, 1, 50, 20},
        {"not a number", NAN, 20, 0, 0, 0},
        {"infinite", 30, INFINITY, 0, 0, 0},
        {"far right: to the edge", 1e300, 20, 1, 199, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HandleDeviceEvent(XI_Motion, window, c.x, c.y), 1);
        const std::vector<HUX_Event> motions = Only(Drain(0), HUX_MOUSEMOTION);
        ASSERT_EQ(motions.size(), (size_t)c.motions);
        if (c.motions) {
            EXPECT_EQ(motions.back().mousemotion.x, c.last_x);
            EXPECT_EQ(motions.back().mousemotion.y, c.last_y);
        }
    }
    EXPECT_EQ(HUX_GetMouseFocus(), nullptr) << "the last one left the window";
}

TEST_F(X11Mouse, TouchOnAOnePixelWideWindowIsAtTheMiddle)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 1, 40);
    ASSERT_NE(window, nullptr);
    // The touch device must be registered first, under the same id that the event carries as its
    // sourceid.
    ASSERT_EQ(HUX_AddTouch(900, HUX_TOUCH_DEVICE_DIRECT, "test touch"), 0);
    Drain(50);
    EXPECT_EQ(HandleDeviceEvent(XI_TouchBegin, window, 0, 39, 900, 3), 1);
    const std::vector<HUX_Event> down = Only(Drain(0), HUX_FINGERDOWN);
    ASSERT_EQ(down.size(), 1u);
    // Positions are scaled by the size less one: y is 39 / (40 - 1) = 1.0. For a width of 1 that
    // would divide by zero, so x is given as the middle, 0.5.
    EXPECT_FLOAT_EQ(down[0].touchfinger.x, 0.5f);
    EXPECT_FLOAT_EQ(down[0].touchfinger.y, 1.0f);
    EXPECT_EQ(down[0].touchfinger.fingerid, 3);
}

TEST_F(X11Mouse, BarriersHoldThePointerOnlyWhileFocused)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow(300, 200, 100, 100);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(X11_XfixesIsInitialized());
    int wx, wy;
    client().RootPosition(XWindow(window), &wx, &wy);

    // A rectangle that starts left of the window holds from its left edge.
    const HUX_Rect rect = {-20, 10, 120, 100};
    ASSERT_EQ(HUX_SetWindowMouseRect(window, &rect), 0) << HUX_GetError();
    SyncLibrary();
    EXPECT_NE(X11_Window(window)->barriers[0], 0u);
    // Barriers stop a pointer that moves across them, so it is first put inside the rectangle and
    // then pushed far past the edges with relative motion.
    Xdotool({"mousemove", std::to_string(wx + 50), std::to_string(wy + 50)});
    Xdotool({"mousemove_relative", "--", "-400", "-400"});
    int x, y;
    PointerAt(&x, &y);
    EXPECT_EQ(x, wx);
    EXPECT_EQ(y, wy + 10);
    Xdotool({"mousemove", std::to_string(wx + 50), std::to_string(wy + 50)});
    Xdotool({"mousemove_relative", "--", "900", "900"});
    PointerAt(&x, &y);
    // The right edge is -20 + 120 = 100 and the bottom 10 + 100 = 110, both exclusive, so the last
    // pixels are 99 and 109. Cutting the left edge off at 0 does not move the right one.
    EXPECT_EQ(x, wx + 100 - 1);
    EXPECT_EQ(y, wy + 110 - 1);

    // No warp while the barriers hold.
    HUX_WarpMouseInWindow(window, 5, 150);
    PointerAt(&x, &y);
    EXPECT_EQ(x, wx + 100 - 1);

    // Cleared by the application: gone; set while unfocused: remembered.
    ASSERT_EQ(HUX_SetWindowMouseRect(window, nullptr), 0);
    EXPECT_EQ(X11_Window(window)->barriers[0], 0u);
    EXPECT_FALSE(X11_Window(window)->barrier_active);
    // Only the library's flag is cleared; the X server's focus does not change. The flag is set
    // again at the end of the test.
    window->flags &= ~HUX_WINDOW_INPUT_FOCUS;
    ASSERT_EQ(HUX_SetWindowMouseRect(window, &rect), 0);
    EXPECT_EQ(X11_Window(window)->barriers[0], 0u);
    // barrier_active says that confinement is wanted, not that barriers exist: barriers[0] is 0
    // here. confine_rect keeps the width as it was asked for, 120, not cut to the window.
    EXPECT_TRUE(X11_Window(window)->barrier_active);
    EXPECT_EQ(X11_Window(window)->confine_rect.w, 120);

    HUX_WarpMouseInWindow(window, 5, 150);
    X11_Window(window)->barrier_active = HUX_FALSE;
    HUX_WarpMouseInWindow(window, 5, 150);
    PointerAt(&x, &y);
    EXPECT_EQ(x, wx + 5);
    EXPECT_EQ(y, wy + 150);
    // The keyboard focus is still the window's: it ends with the window.
    window->flags |= HUX_WINDOW_INPUT_FOCUS;
}

TEST(X11Barriers, WithoutXFixesConfiningIsUnsupported)
{
    auto server = XServer::Xvfb();
    ASSERT_TRUE(server->ok());
    // The probe is a separate process because the loader reads LD_LIBRARY_PATH at program start,
    // too late to change for this one. The whole output line is compared, so its wording and the
    // probe's must change together.
    const hux_test::ProcessResult r =
        hux_test::RunProcess({X11_BARRIER_PROBE},
                             {"DISPLAY=" + server->name(), "LD_LIBRARY_PATH=" X11_EMPTY_XFIXES_DIR,
                              "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/hux-no-bus"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "xfixes 0 confine -1 'That operation is not supported'\n");
}

TEST_F(X11Mouse, CursorsAsTheServerShowsThem)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    int w, h;

    hux_test::SurfacePtr red = FilledCursor(0xFFFF0000);
    HUX_Cursor *argb = HUX_CreateColorCursor(red.get(), 1, 2);
    ASSERT_NE(argb, nullptr);
    HUX_SetCursor(argb);
    SyncLibrary();
    std::vector<unsigned long> pixels = CursorImage(&w, &h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(pixels[0] & 0xFFFFFFFF, 0xFFFF0000u);

    // The two-colour form: alpha 25 is transparent, 26 opaque.
    struct PixmapCase {
        uint32_t argb;
        unsigned long shown;
    } cases[] = {{0x19FFFFFF, 0x00000000}, {0x1AFFFFFF, 0xFFFFFFFF}};
    for (const PixmapCase &c : cases) {
        hux_test::SurfacePtr surface = FilledCursor(c.argb);
        const Cursor cursor = X11_CreatePixmapCursor(surface.get(), 0, 0);
        ASSERT_NE(cursor, (Cursor)None);
        // Defined directly on the X window, past HUX_SetCursor, so the library still holds argb as
        // its current cursor.
        X11_XDefineCursor(video()->display, XWindow(window), cursor);
        SyncLibrary();
        pixels = CursorImage(&w, &h);
        ASSERT_EQ(w, 8);
        // Index 3 * 8 + 3 = 27 is row 3, column 3, inside the 8 by 8 image.
        EXPECT_EQ(pixels[3 * 8 + 3] & 0xFFFFFFFF, c.shown) << std::hex << c.argb;
        // This only gives up the id: the server keeps the cursor itself for as long as the window
        // uses it.
        X11_XFreeCursor(video()->display, cursor);
    }

    // Hidden: the empty 1x1 cursor.
    HUX_ShowCursor(HUX_DISABLE);
    SyncLibrary();
    pixels = CursorImage(&w, &h);
    EXPECT_EQ(w, 1);
    // Only the alpha byte matters here; zero means that nothing is drawn, whatever the colour bits
    // hold.
    EXPECT_EQ(pixels[0] & 0xFF000000, 0u);
    HUX_ShowCursor(HUX_ENABLE);
    HUX_FreeCursor(argb);
}

TEST_F(X11Mouse, WarpsMoveThePointer)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    int wx, wy, x, y;
    // Warps in a window are relative to its origin while PointerAt gives root coordinates, so the
    // origin is added to the expected values.
    client().RootPosition(XWindow(window), &wx, &wy);
    HUX_WarpMouseInWindow(window, 17, 23);
    PointerAt(&x, &y);
    EXPECT_EQ(x, wx + 17);
    EXPECT_EQ(y, wy + 23);
    ASSERT_EQ(HUX_WarpMouseGlobal(300, 200), 0);
    PointerAt(&x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    // The return value is the mask of pressed buttons; 0 means none is held.
    EXPECT_EQ(HUX_GetGlobalMouseState(&x, &y), 0u);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
}

TEST_F(X11Mouse, CaptureFailsAgainstAnotherClientsGrab)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = FocusedWindow();
    ASSERT_NE(window, nullptr);
    // Capture first works without a rival, so the later failure can be put down to the other
    // client's grab. It is released again because XGrabPointer would otherwise report
    // AlreadyGrabbed.
    ASSERT_EQ(HUX_CaptureMouse(HUX_TRUE), 0) << HUX_GetError();
    ASSERT_EQ(HUX_CaptureMouse(HUX_FALSE), 0);

    const Window other = XCreateSimpleWindow(dpy(), client().root(), 400, 400, 10, 10, 0, 0, 0);
    // A grab needs a viewable window, so the window is mapped and the request synced before the
    // pointer is grabbed.
    XMapWindow(dpy(), other);
    XSync(dpy(), False);
    ASSERT_EQ(XGrabPointer(dpy(), other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(dpy(), False);
    EXPECT_EQ(HUX_CaptureMouse(HUX_TRUE), -1);
    EXPECT_STREQ(HUX_GetError(), "X server refused mouse capture");
    XUngrabPointer(dpy(), CurrentTime);
    XSync(dpy(), False);
}

}  // namespace
}  // namespace hux_x11_test
