// Displays of the X11 driver: XRandR outputs with their EDID names, modes
// and switching on Xvfb and the Xorg dummy driver; the plain Xlib display;
// work areas and DPI.
#include "x11_test.h"

#include "hux_alloc_check.h"
#include "hux_test_process.h"

namespace hux_x11_test {
namespace {

// Compares what the display functions report with what the X server says over the test's own
// connection. The fixture prepares the server: Xrandr() runs the command-line tool,
// ConnectDummy1() adds a second output through it, and PlantEDID() writes the bytes that
// MakeEDID() builds. Such preparation comes before StartVideo when the driver should find it at
// its start, and after it when the driver should notice a change. Xvfb serves the cases with one
// fixed mode, and the dummy Xorg server those that switch modes or outputs. The refresh rate tests
// need no server.
class X11Displays : public X11Test {
protected:
    // Runs xrandr against the test's server.
    void Xrandr(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {"/usr/bin/xrandr"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The tool is a process of its own and finds the test's server through DISPLAY.
        const hux_test::ProcessResult r = hux_test::RunProcess(argv, {"DISPLAY=" + server_->name()});
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on,
        // marked as failed.
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // A second output on the dummy server: a 1024x768 mode right of DUMMY0,
    // which connects it.
    void ConnectDummy1()
    {
        // The order matters: a mode must exist before an output can get it, and belong to the
        // output before it can be set. The timings give 65000000 / (1344 * 806), about 60 Hz,
        // which the primary output test expects.
        Xrandr({"--newmode", "1024x768_60", "65.00", "1024", "1048", "1184", "1344", "768", "771", "777", "806",
                "-hsync", "-vsync"});
        Xrandr({"--addmode", "DUMMY1", "1024x768_60"});
        Xrandr({"--output", "DUMMY1", "--mode", "1024x768_60", "--right-of", "DUMMY0"});
        // The driver reports the output connected once it is polled.
        Xrandr({"--query"});
    }

    // The first output of the screen, as the test sees it.
    RROutput FirstOutput()
    {
        XRRScreenResources *res = XRRGetScreenResources(dpy(), client().root());
        // 0 is no output. The id is copied out because the list is freed next.
        const RROutput output = res->noutput ? res->outputs[0] : 0;
        XRRFreeScreenResources(res);
        return output;
    }

    void PlantEDID(RROutput output, const std::string &bytes, int format = 8)
    {
        const Atom edid = client().Intern("EDID");
        // The count is in items, not bytes: a block of 128 bytes makes 128 items of format 8 or 32
        // of format 32.
        const int count = format == 8 ? (int)bytes.size() : (int)bytes.size() / 4;
        std::vector<long> longs;
        const unsigned char *data = (const unsigned char *)bytes.data();
        if (format == 32) {
            // Xlib wants 32-bit items as an array of longs, which may be 8 bytes wide, so each
            // group of four bytes is widened.
            for (int i = 0; i < count; ++i) longs.push_back((long)((const uint32_t *)bytes.data())[i]);
            data = (const unsigned char *)longs.data();
        }
        XRRChangeOutputProperty(dpy(), output, edid, XA_INTEGER, format, PropModeReplace, data, count);
        // The driver reads the property over another connection, so it must have reached the
        // server first.
        XSync(dpy(), False);
    }
};

// A base block with a product-name descriptor (or none for "").
std::string MakeEDID(const std::string &name)
{
    unsigned char b[128] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x04, 0x43, 0x07, 0xf2};
    b[0x12] = 1;
    b[0x13] = 3;
    if (!name.empty()) {
        unsigned char *d = b + 0x48;
        d[3] = 0xfc;
        // The name field holds 13 bytes. "PANEL 27" takes eight, a newline ends it and spaces fill
        // the other four; a longer name is cut at 13 and has no newline.
        for (int i = 0; i < 13; ++i) d[5 + i] = ' ';
        for (size_t i = 0; i < name.size() && i < 13; ++i) d[5 + i] = (unsigned char)name[i];
        if (name.size() < 13) d[5 + name.size()] = '\n';
    }
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += b[i];
    // The last byte brings the sum of the block to a multiple of 256. When the others already sum
    // to one, 256 is cast down to 0.
    b[127] = (unsigned char)(256 - sum % 256);
    // The length is given because the block contains zero bytes, which would end a C string early.
    return std::string((const char *)b, sizeof(b));
}

TEST_F(X11Displays, XvfbHasOneOutputWithoutRefreshRateOrSize)
{
    StartXvfb();
    StartVideo();
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 1);
    EXPECT_STREQ(HUX_GetDisplayName(0), "screen");
    HUX_DisplayMode mode;
    ASSERT_EQ(HUX_GetCurrentDisplayMode(0, &mode), 0);
    EXPECT_EQ(mode.w, 1280);
    EXPECT_EQ(mode.h, 720);
    // 0 means the rate is unknown.
    EXPECT_EQ(mode.refresh_rate, 0);
    EXPECT_EQ(mode.format, (uint32_t)HUX_PIXELFORMAT_RGB888);
    EXPECT_EQ(HUX_GetNumDisplayModes(0), 1);

    const X11_DisplayData *data = (const X11_DisplayData *)HUX_GetDisplay(0)->driverdata;
    EXPECT_EQ(data->screen, 0);
    EXPECT_TRUE(data->use_xrandr);
    EXPECT_EQ(data->xrandr_output, FirstOutput());
    EXPECT_EQ(data->scanline_pad, 32);

    // No millimetres: no DPI, and the outputs are written anyway.
    float ddpi = -1, hdpi = -1, vdpi = -1;
    // The call fails, yet the -1 values must be gone afterwards: zeros are written on this path
    // too.
    EXPECT_EQ(HUX_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't get DPI");
    EXPECT_EQ(ddpi, 0.0f);
    EXPECT_EQ(hdpi, 0.0f);
    EXPECT_EQ(vdpi, 0.0f);

    HUX_Rect bounds;
    ASSERT_EQ(HUX_GetDisplayBounds(0, &bounds), 0);
    EXPECT_EQ(bounds.x, 0);
    EXPECT_EQ(bounds.w, 1280);
    EXPECT_EQ(bounds.h, 720);
}

struct EDIDCase {
    const char *what;
    std::string bytes;
    // The item size of the property, 8 or 32; the same bytes count as an EDID in the first form
    // but not in the second.
    int format;
    // When the EDID is not usable this is "screen", the output's own name on Xvfb.
    const char *name;
};

TEST_F(X11Displays, OutputsAreNamedAfterTheirMonitorsEDID)
{
    StartXvfb();
    std::string bad_header = MakeEDID("PANEL 27");
    // The last header byte changes after the checksum was computed, so the block's sum is off by
    // one as well.
    bad_header[7] = 0x01;
    const EDIDCase cases[] = {
        {"a whole block", MakeEDID("PANEL 27"), 8, "PANEL 27"},
        {"a block and an extension", MakeEDID("WIDE") + std::string(128, '\0'), 8, "WIDE"},
        {"20 bytes", MakeEDID("PANEL 27").substr(0, 20), 8, "screen"},
        {"127 bytes", MakeEDID("PANEL 27").substr(0, 127), 8, "screen"},
        {"a wrong header", bad_header, 8, "screen"},
        {"no product name", MakeEDID(""), 8, "screen"},
        {"32-bit items", MakeEDID("PANEL 27"), 32, "screen"},
    };
    const RROutput output = FirstOutput();
    for (const EDIDCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Planted before the start, where the display gets its name. Each case replaces the
        // property of the one before.
        PlantEDID(output, c.bytes, c.format);
        StartVideo();
        EXPECT_STREQ(HUX_GetDisplayName(0), c.name);
        HUX_VideoQuit();
    }
}

TEST_F(X11Displays, WorkAreaLimitsTheUsableBounds)
{
    StartXvfb();
    StartVideo();
    HUX_VideoDisplay *display = HUX_GetDisplay(0);
    const Atom workarea = client().Intern("_NET_WORKAREA");
    HUX_Rect rect;

    // Calls the driver directly to see its failure, which the core function below hides by falling
    // back.
    EXPECT_EQ(X11_GetDisplayUsableBounds(device_, display, &rect), -1) << "no work area";
    ASSERT_EQ(HUX_GetDisplayUsableBounds(0, &rect), 0);
    EXPECT_EQ(rect.w, 1280) << "the core falls back to the bounds";

    // The usable part is the overlap with the 1280x720 screen. An area from x 1000 that is 1000
    // wide keeps 1280 - 1000 = 280, and its height of 1000 is cut to 720.
    struct {
        // Longs, as Xlib expects for 32-bit items on platforms of either word size.
        long area[4];
        HUX_Rect usable;
    } cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},
        {{1000, 0, 1000, 1000}, {1000, 0, 280, 720}},
        {{2000, 0, 100, 100}, {0, 0, 0, 0}},  // no overlap: all zero
    };
    for (const auto &c : cases) {
        XChangeProperty(dpy(), client().root(), workarea, XA_CARDINAL, 32, PropModeReplace,
                        (const unsigned char *)c.area, 4);
        XSync(dpy(), False);
        ASSERT_EQ(X11_GetDisplayUsableBounds(device_, display, &rect), 0);
        EXPECT_EQ(rect.x, c.usable.x);
        EXPECT_EQ(rect.y, c.usable.y);
        EXPECT_EQ(rect.w, c.usable.w);
        EXPECT_EQ(rect.h, c.usable.h);
    }

    // Four bytes are not four longs.
    const unsigned char bytes[4] = {1, 2, 3, 4};
    // The property again has four items, so the count alone looks right; it is the item size that
    // must give it away.
    XChangeProperty(dpy(), client().root(), workarea, XA_CARDINAL, 8, PropModeReplace, bytes, 4);
    XSync(dpy(), False);
    EXPECT_EQ(X11_GetDisplayUsableBounds(device_, display, &rect), -1);
}

TEST_F(X11Displays, WithoutXRandRTheScreenIsOneDisplayWithXftDPI)
{
    StartXvfb();
    const std::string resources = "Xft.dpi:\t144\n";
    // Xlib fetches the resource string when a connection opens, so it has to be on the root window
    // before video starts.
    XChangeProperty(dpy(), client().root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    (const unsigned char *)resources.data(), (int)resources.size());
    XSync(dpy(), False);
    // Must also precede the start, where the driver decides between XRandR and plain Xlib.
    HUX_SetHint("HUX_VIDEO_X11_XRANDR", "0");
    StartVideo();
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 1);
    EXPECT_STREQ(HUX_GetDisplayName(0), "Generic X11 Display");
    EXPECT_EQ(video()->xrandr_event_base, 0);
    const X11_DisplayData *data = (const X11_DisplayData *)HUX_GetDisplay(0)->driverdata;
    EXPECT_FALSE(data->use_xrandr);

    float ddpi = 0, hdpi = 0, vdpi = 0;
    ASSERT_EQ(HUX_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi), 0) << HUX_GetError();
    EXPECT_EQ(hdpi, 144.0f);
    EXPECT_EQ(vdpi, 144.0f);
    // The diagonal value ignores Xft.dpi, hence 100 beside 144. The tolerance covers the server's
    // size being given in whole millimetres.
    EXPECT_NEAR(ddpi, 100.0f, 1.0f) << "from the screen's millimetres";

    ASSERT_EQ(HUX_GetNumDisplayModes(0), 1);
    HUX_DisplayMode mode;
    ASSERT_EQ(HUX_GetDisplayMode(0, 0, &mode), 0);
    EXPECT_EQ(mode.w, 1280);
    EXPECT_EQ(mode.h, 720);
    // Switching is accepted and changes nothing.
    EXPECT_EQ(HUX_SetDisplayModeForDisplay(HUX_GetDisplay(0), &mode), 0);
}

TEST(X11RefreshRate, ComesFromTheModeTimings)
{
    XRRModeInfo info = {};
    // With no timings at all the result is 0 rather than a division by zero.
    EXPECT_EQ(CalculateXRandRRefreshRate(&info), 0);
    info.dotClock = 148500000;
    info.hTotal = 2200;
    EXPECT_EQ(CalculateXRandRRefreshRate(&info), 0) << "a total of 0";
    info.vTotal = 1125;
    // 148500000 / (2200 * 1125) is exactly 60.
    EXPECT_EQ(CalculateXRandRRefreshRate(&info), 60);
    info.dotClock = 65000000;
    info.hTotal = 1344;
    info.vTotal = 806;
    // 65000000 / (1344 * 806) is 60.004, rounded to 60.
    EXPECT_EQ(CalculateXRandRRefreshRate(&info), 60);
}

// What a server may claim: a rate no int holds, or totals whose product
// wraps to 0, is unknown.
TEST(X11RefreshRate, AbsurdTimingsGiveZero)
{
    // The largest rate an int holds is 2147483647. 0xFFFFFFFE / 2 is just that, while 0xFFFFFFFF /
    // 2 ends in a half, rounds to 2147483648 and gives 0. 65536 * 65536 is 2 to the 32nd, which is
    // 0 in a 32-bit unsigned int.
    const struct {
        unsigned long clock;
        unsigned int h, v;
        int rate;
    } cases[] = {
        {0xFFFFFFFFul, 1, 1, 0},          {0x7FFFFFFFul, 1, 1, 2147483647},
        {0x80000000ul, 1, 1, 0},          {0xFFFFFFFFul, 2, 1, 0},  // rounds up past the range
        {0xFFFFFFFEul, 2, 1, 2147483647}, {~0ul, 1, 1, 0},
        {148500000, 65536, 65536, 0},  // the product wraps to 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " / " << c.h << " x " << c.v);
        XRRModeInfo info = {};
        info.dotClock = c.clock;
        info.hTotal = c.h;
        info.vTotal = c.v;
        EXPECT_EQ(CalculateXRandRRefreshRate(&info), c.rate);
    }
}

TEST_F(X11Displays, ThePrimaryOutputIsDisplayZero)
{
    StartServer(XServer::DummyXorg());
    ConnectDummy1();
    // Set before video starts, so that the primary output is known when the displays are numbered.
    Xrandr({"--output", "DUMMY1", "--primary"});
    StartVideo();
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 2);
    EXPECT_STREQ(HUX_GetDisplayName(0), "DUMMY1");
    EXPECT_STREQ(HUX_GetDisplayName(1), "DUMMY0");

    HUX_DisplayMode mode;
    ASSERT_EQ(HUX_GetCurrentDisplayMode(0, &mode), 0);
    EXPECT_EQ(mode.w, 1024);
    EXPECT_EQ(mode.h, 768);
    EXPECT_EQ(mode.refresh_rate, 60);
    // From here on mode describes display 1, DUMMY0; the position check below relies on its width.
    ASSERT_EQ(HUX_GetCurrentDisplayMode(1, &mode), 0);
    EXPECT_EQ(mode.refresh_rate, 60);

    HUX_Rect bounds;
    ASSERT_EQ(HUX_GetDisplayBounds(0, &bounds), 0);
    EXPECT_EQ(bounds.x, mode.w) << "right of DUMMY0";
    EXPECT_EQ(bounds.y, 0);
}

TEST_F(X11Displays, ModeSwitchesReachTheCrtc)
{
    StartServer(XServer::DummyXorg());
    StartVideo();
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 1);
    EXPECT_STREQ(HUX_GetDisplayName(0), "DUMMY0");
    EXPECT_GT(HUX_GetNumDisplayModes(0), 10);
    HUX_VideoDisplay *display = HUX_GetDisplay(0);
    const X11_DisplayData *data = (const X11_DisplayData *)display->driverdata;

    // Asks the server anew on each call, starting from the output, so it sees the real CRTC and
    // not the driver's record of it.
    auto crtc_size = [&](unsigned *w, unsigned *h) {
        XRRScreenResources *res = XRRGetScreenResources(dpy(), client().root());
        XRROutputInfo *output = XRRGetOutputInfo(dpy(), res, data->xrandr_output);
        XRRCrtcInfo *crtc = XRRGetCrtcInfo(dpy(), res, output->crtc);
        *w = crtc->width;
        *h = crtc->height;
        XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(output);
        XRRFreeScreenResources(res);
    };

    HUX_DisplayMode wanted = {display->desktop_mode.format, 1024, 768, 60, nullptr};
    // Taken before the switch, so the deadline must lie at least 400 ms after it however long the
    // switch takes.
    const uint32_t before = HUX_GetTicks();
    ASSERT_EQ(HUX_SetDisplayModeForDisplay(display, &wanted), 0) << HUX_GetError();
    EXPECT_GE(video()->mode_switch_deadline - before, 400u);
    unsigned w = 0, h = 0;
    crtc_size(&w, &h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
    HUX_DisplayMode current;
    HUX_GetCurrentDisplayMode(0, &current);
    EXPECT_EQ(current.w, 1024);

    // The same mode again changes nothing and succeeds.
    EXPECT_EQ(X11_SetDisplayMode(device_, display, &display->current_mode), 0);

    // A null mode means the desktop mode, 2048x1536 on this server.
    ASSERT_EQ(HUX_SetDisplayModeForDisplay(display, nullptr), 0) << HUX_GetError();
    crtc_size(&w, &h);
    EXPECT_EQ(w, 2048u);
    EXPECT_EQ(h, 1536u);

    // The pump ends the focus deferral once its time has passed.
    const uint32_t deadline = video()->mode_switch_deadline;
    // Read after each pump, so its last value is no earlier than the moment the pump cleared the
    // deadline.
    uint32_t ended = 0;
    EXPECT_TRUE(WaitFor([&] {
        HUX_PumpEvents();
        ended = HUX_GetTicks();
        return video()->mode_switch_deadline == 0;
    }));
    // The signed difference stays right when the tick counter wraps: a deadline of 0xFFFFFFF0 and
    // an end at 0x10 give 32.
    EXPECT_GE((int32_t)(ended - deadline), 0) << "not before its time";
}

TEST_F(X11Displays, AnOutputThatConnectsBecomesANewDisplay)
{
    StartServer(XServer::DummyXorg());
    StartVideo();
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 1);
    // Clears events from the start, so that a connection seen later belongs to the new output.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);

    // Done while video is running: the driver has to learn of it from the server's events, which
    // the pump below handles.
    ConnectDummy1();
    HUX_Event event;
    bool connected = false;
    WaitFor([&] {
        HUX_PumpEvents();
        // Takes display events off the queue one by one and leaves other kinds there.
        while (HUX_PeepEvents(&event, 1, HUX_GETEVENT, HUX_DISPLAYEVENT, HUX_DISPLAYEVENT) == 1)
            if (event.display.event == HUX_DISPLAYEVENT_CONNECTED) connected = true;
        return connected;
    });
    ASSERT_TRUE(connected);
    // The new display goes after the existing one, so display 0 keeps its index.
    EXPECT_EQ(event.display.display, 1u);
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 2);
    EXPECT_STREQ(HUX_GetDisplayName(1), "DUMMY1");
    EXPECT_GT(HUX_GetNumDisplayModes(1), 0);
}

// An output switched off keeps its display until the server says it is
// gone, but has no CRTC: its modes are listed without one, and a switch
// fails with an error rather than an X error, which would end the process
// (hence the child).
TEST_F(X11Displays, AnOutputThatIsOffListsItsModesAndRefusesASwitch)
{
    RunInChild([this] {
        StartServer(XServer::DummyXorg());
        // Connected before video starts, so both outputs have a display when the second is
        // switched off.
        ConnectDummy1();
        StartVideo();
        ASSERT_EQ(HUX_GetNumVideoDisplays(), 2);
        ASSERT_STREQ(HUX_GetDisplayName(1), "DUMMY1");
        // No events are pumped after this, so the driver still has the display while the server
        // has already taken its CRTC away.
        Xrandr({"--output", "DUMMY1", "--off"});
        EXPECT_GT(HUX_GetNumDisplayModes(1), 0);
        HUX_VideoDisplay *display = HUX_GetDisplay(1);
        HUX_DisplayMode mode = display->display_modes[0];
        // Calls the driver itself with a mode from the display's own list, so it is the absent
        // CRTC that makes it fail.
        EXPECT_EQ(X11_SetDisplayMode(device_, display, &mode), -1);
        EXPECT_STREQ(HUX_GetError(), "Couldn't get XRandR crtc info");
    });
}

}  // namespace
}  // namespace hux_x11_test
