// The driver on real compositors: weston headless (no seat, no
// xdg-decoration), weston on Xvfb (a seat driven by xdotool, libdecor
// frames read back from its output) and sway headless (server-side
// decorations, xdg_wm_base 2, an output of scale 1.5), read back with
// swaymsg.
#include "wayland_test.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/mman.h>

#include "video/wayland/HUX_waylandevents.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <thread>
#include <sstream>

namespace hux_wayland_test {
namespace {

using hux_test::Sway;
using hux_test::Weston;

class DesktopTest : public WaylandTest {
protected:
    void TearDown() override
    {
        for (struct wl_buffer *buffer : buffers_) wl_buffer_destroy(buffer);
        buffers_.clear();
        WaylandTest::TearDown();
    }

    HUX_Window *Show(int w, int h, uint32_t flags, const char *title = "hux test")
    {
        HUX_Window *window = HUX_CreateWindow(title, 0, 0, w, h, flags | HUX_WINDOW_VULKAN);
        EXPECT_NE(window, nullptr) << HUX_GetError();
        return window;
    }

    // Gives the window's surface a buffer of its pixel size in one colour,
    // so that the compositor maps it.
    void Paint(HUX_Window *window, uint32_t argb)
    {
        Wayland_WindowData *data = Data(window);
        const int w = data->buffer_width, h = data->buffer_height, stride = w * 4;
        const int fd = memfd_create("hux-test-buffer", MFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t)stride * h), 0);
        uint32_t *pixels = (uint32_t *)mmap(nullptr, (size_t)stride * h, PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(pixels, MAP_FAILED);
        for (int i = 0; i < w * h; ++i) pixels[i] = argb;
        munmap(pixels, (size_t)stride * h);
        struct wl_shm_pool *pool = wl_shm_create_pool(Video()->shm, fd, stride * h);
        struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        buffers_.push_back(buffer);
        wl_surface_attach(data->surface, buffer, 0, 0);
        wl_surface_damage_buffer(data->surface, 0, 0, w, h);
        wl_surface_commit(data->surface);
        wl_display_roundtrip(Video()->display);
    }

    static std::pair<int, int> Size(HUX_Window *window)
    {
        int w = 0, h = 0;
        HUX_GetWindowSize(window, &w, &h);
        return {w, h};
    }

private:
    std::vector<struct wl_buffer *> buffers_;
};

// The fields of the sway view with the application id, from get_tree.
std::map<std::string, std::string> SwayView(Sway &sway, const std::string &app_id)
{
    const std::string tree = sway.Msg({"-t", "get_tree"});
    const std::string script = "import json, sys\n"
                               "def walk(n):\n"
                               "    yield n\n"
                               "    for c in n.get('nodes', []) + n.get('floating_nodes', []):\n"
                               "        yield from walk(c)\n"
                               "for n in walk(json.load(sys.stdin)):\n"
                               "    if n.get('app_id') == sys.argv[1]:\n"
                               "        r = n['rect']\n"
                               "        print('name=%s' % n.get('name'))\n"
                               "        print('size=%dx%d' % (r['width'], r['height']))\n"
                               "        print('fullscreen_mode=%d' % n.get('fullscreen_mode', 0))\n"
                               "        print('inhibit_idle=%s' % n.get('inhibit_idle'))\n";
    const hux_test::ProcessResult r = hux_test::RunProcess({"/usr/bin/python3", "-c", script, app_id}, {}, tree);
    std::map<std::string, std::string> fields;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

TEST_F(DesktopTest, WestonScaleAndTransform)
{
    struct Case {
        std::vector<std::string> options;
        ModeSize desktop;
        HUX_DisplayOrientation orientation;
        std::pair<int, int> pixels;  // of a high-DPI window of 300x200
    } cases[] = {
        {{"--scale=2"}, {1280, 720}, HUX_ORIENTATION_LANDSCAPE, {600, 400}},
        {{"--transform=rotate-90"}, {720, 1280}, HUX_ORIENTATION_PORTRAIT, {300, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options[0]);
        Weston weston(c.options);
        ASSERT_TRUE(StartVideo(weston));
        HUX_DisplayMode mode;
        ASSERT_EQ(HUX_GetDesktopDisplayMode(0, &mode), 0);
        EXPECT_EQ((ModeSize{mode.w, mode.h}), c.desktop);
        EXPECT_EQ(HUX_GetDisplayOrientation(0), c.orientation);
        HUX_Window *window = Show(300, 200, HUX_WINDOW_ALLOW_HIGHDPI);
        int pw = 0, ph = 0;
        HUX_GetWindowSizeInPixels(window, &pw, &ph);
        EXPECT_EQ(std::make_pair(pw, ph), c.pixels);
        HUX_DestroyWindow(window);
        HUX_Quit();
    }
}

class SwayTest : public DesktopTest {
protected:
    // Pumps until sway's view has the field's value.
    static bool WaitForView(Sway &sway, const std::string &app_id, const std::string &field, const std::string &value)
    {
        return PumpUntil([&] { return SwayView(sway, app_id)[field] == value; });
    }

    void SetUp() override
    {
        DesktopTest::SetUp();
        setenv("HUX_VIDEO_WAYLAND_WMCLASS", "hux.sway.test", 1);
    }
};

TEST_F(SwayTest, TitleAppIdAndHighDPISize)
{
    Sway sway;
    ASSERT_TRUE(StartVideo(sway));
    EXPECT_EQ(Video()->libdecor, nullptr);
    EXPECT_EQ(wl_proxy_get_version((struct wl_proxy *)Video()->xdg_wm_base), 2u);
    HUX_Window *window = Show(800, 600, HUX_WINDOW_ALLOW_HIGHDPI, "Hux on sway");
    EXPECT_FLOAT_EQ(Data(window)->scale, 1.5f);
    int pw = 0, ph = 0;
    HUX_GetWindowSizeInPixels(window, &pw, &ph);
    EXPECT_EQ(std::make_pair(pw, ph), std::make_pair(1200, 900));
    EXPECT_NE(Data(window)->viewport, nullptr);
    Paint(window, 0xFF00FF00);

    ASSERT_TRUE(WaitForView(sway, "hux.sway.test", "name", "Hux on sway")) << sway.Msg({"-t", "get_tree"});
    EXPECT_EQ(SwayView(sway, "hux.sway.test")["size"], "800x600");
    HUX_SetWindowTitle(window, "Renamed");
    EXPECT_TRUE(WaitForView(sway, "hux.sway.test", "name", "Renamed"));
}

TEST_F(SwayTest, FullscreenByRequestAndBySway)
{
    Sway sway;
    ASSERT_TRUE(StartVideo(sway));
    HUX_Window *window = Show(640, 480, HUX_WINDOW_RESIZABLE);
    Paint(window, 0xFF000000);
    ASSERT_TRUE(WaitForView(sway, "hux.sway.test", "fullscreen_mode", "0"));

    ASSERT_EQ(HUX_SetWindowFullscreen(window, HUX_WINDOW_FULLSCREEN_DESKTOP), 0) << HUX_GetError();
    EXPECT_TRUE(WaitForView(sway, "hux.sway.test", "fullscreen_mode", "1"));
    EXPECT_TRUE(PumpUntil([&] { return Size(window) == std::make_pair(1280, 720); })) << "1920x1080 at 1.5";
    ASSERT_EQ(HUX_SetWindowFullscreen(window, 0), 0);
    EXPECT_TRUE(WaitForView(sway, "hux.sway.test", "fullscreen_mode", "0"));
    EXPECT_TRUE(PumpUntil([&] { return Size(window) == std::make_pair(640, 480); }));

    // Made fullscreen by sway: the window takes the desktop flags, and the
    // driver sends nothing back.
    sway.Msg({"[app_id=hux.sway.test]", "fullscreen", "enable"});
    EXPECT_TRUE(PumpUntil(
        [&] { return (HUX_GetWindowFlags(window) & HUX_WINDOW_FULLSCREEN_DESKTOP) == HUX_WINDOW_FULLSCREEN_DESKTOP; }));
    EXPECT_EQ(Data(window)->fullscreen_requested, 1);
    sway.Msg({"[app_id=hux.sway.test]", "fullscreen", "disable"});
    EXPECT_TRUE(PumpUntil([&] { return !(HUX_GetWindowFlags(window) & HUX_WINDOW_FULLSCREEN); }));
    EXPECT_EQ(Data(window)->fullscreen_requested, 0);
    EXPECT_EQ(SwayView(sway, "hux.sway.test")["fullscreen_mode"], "0") << "the leave was not echoed as a new request";
}

TEST_F(SwayTest, ModalWindows)
{
    Sway sway;
    ASSERT_TRUE(StartVideo(sway));
    HUX_Window *parent = Show(400, 300, 0);
    HUX_Window *modal = Show(200, 100, 0);
    HUX_Window *hidden = HUX_CreateWindow("hidden", 0, 0, 100, 100, HUX_WINDOW_VULKAN | HUX_WINDOW_HIDDEN);
    EXPECT_EQ(HUX_SetWindowModalFor(modal, parent), 0) << HUX_GetError();
    EXPECT_EQ(HUX_SetWindowModalFor(hidden, parent), -1);
    EXPECT_STREQ(HUX_GetError(), "Modal window was hidden");
    EXPECT_EQ(HUX_SetWindowModalFor(modal, hidden), -1);
    EXPECT_STREQ(HUX_GetError(), "Parent window was hidden");
}

TEST_F(SwayTest, IdleInhibitionFollowsTheScreensaverWithoutASessionBus)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/hux-no-bus", 1);
    Sway sway;
    ASSERT_TRUE(StartVideo(sway));
    HUX_Window *window = Show(300, 200, 0);
    Paint(window, 0xFFFFFFFF);
    // Video start keeps the screensaver off unless the application allows it.
    ASSERT_FALSE(HUX_IsScreenSaverEnabled());
    EXPECT_TRUE(WaitForView(sway, "hux.sway.test", "inhibit_idle", "True")) << "inhibited at creation";
    HUX_EnableScreenSaver();
    EXPECT_TRUE(WaitForView(sway, "hux.sway.test", "inhibit_idle", "False"));
    EXPECT_EQ(Data(window)->idle_inhibitor, nullptr);
    HUX_DisableScreenSaver();
    EXPECT_TRUE(WaitForView(sway, "hux.sway.test", "inhibit_idle", "True"));
}

// Runs a peer program while the client pumps, so that it can serve what the
// peer asks of it; the peer's output.
std::string RunWhilePumping(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    std::atomic<bool> done{false};
    hux_test::ProcessResult result;
    std::thread peer([&] {
        result = hux_test::RunProcess(argv, env);
        done = true;
    });
    EXPECT_TRUE(hux_test::WaitFor([&] { return done.load(); }, [] { HUX_PumpEvents(); }, hux_test::DEVICE_WAIT_MS, 5))
        << argv[0] << " did not end";
    peer.join();
    return result.out;
}

const HUX_Scancode kLeftShift = (HUX_Scancode)225;

class WestonInputTest : public DesktopTest {
protected:
    void TearDown() override
    {
        if (x_display) XCloseDisplay(x_display);
        DesktopTest::TearDown();
    }

    // weston on Xvfb without X key repeat and video on it; x_window is
    // weston's X window.
    bool StartWeston()
    {
        if (xvfb.display().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        hux_test::RunProcess({"/usr/bin/xset", "-display", xvfb.display(), "r", "off"});
        // Its X11 back end sometimes fails to connect to a fresh server on
        // a loaded machine: try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            weston = std::make_unique<Weston>(xvfb.display(), 0);
            if (weston->ok()) break;
        }
        if (!StartVideo(*weston)) return false;
        // weston logs the X window of its output.
        const std::string marker = "window id ";
        const std::string log = weston->Log();
        const size_t at = log.find(marker);
        if (at != std::string::npos) x_window = std::to_string(atol(log.c_str() + at + marker.size()));
        if (x_window.empty()) {
            ADD_FAILURE() << "no weston window:\n" << weston->Log();
            return false;
        }
        return true;
    }

    // Also a fullscreen window, so that weston's X window and the surface
    // share coordinates.
    bool Start()
    {
        if (!StartWeston()) return false;
        window = Show(300, 200, HUX_WINDOW_FULLSCREEN_DESKTOP);
        if (!window) return false;
        Paint(window, 0xFF202020);
        // A loaded machine can lose a focus change: ask again until the
        // client has the focus.
        bool focused = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int attempt = 0; !focused && std::chrono::steady_clock::now() < deadline; ++attempt) {
            Xdotool({"windowfocus", "--sync", x_window});
            // weston gives its X window's focus to the surface it activated
            // last; a click activates the surface.
            if (attempt % 2) Xdotool({"mousemove", "--window", x_window, "400", "300", "click", "1"});
            focused = PumpUntil([&] { return HUX_GetKeyboardFocus() == window; }, 3000);
        }
        if (!focused) {
            ADD_FAILURE() << "the window never got the keyboard focus";
            return false;
        }
        if (!PumpUntil([&] { return Size(window) == std::make_pair(800, 600); }, 30000)) {
            ADD_FAILURE() << "the window never reached the output's size";
            return false;
        }
        Paint(window, 0xFF202020);  // at the fullscreen size, so that it covers the output
        return true;
    }

    std::vector<std::string> XEnv() const { return {"DISPLAY=" + xvfb.display()}; }

    // xdotool, with the client pumping meanwhile.
    void Xdotool(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {"/usr/bin/xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        RunWhilePumping(argv, XEnv());
    }

    // Moves the pointer over the surface until the client sees it there:
    // weston misses motions until the pointer has entered its X window, so
    // each try comes from outside it. origin: where the surface lies on
    // weston's output.
    void MoveTo(int x, int y, std::pair<int, int> origin = {0, 0})
    {
        int mx = -1, my = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::make_pair(mx, my) != std::make_pair(x, y) && std::chrono::steady_clock::now() < deadline) {
            Xdotool({"mousemove", "--sync", "1200", "700", "mousemove", "--sync", "--window", x_window,
                     std::to_string(origin.first + x), std::to_string(origin.second + y)});
            PumpUntil(
                [&] {
                    HUX_GetMouseState(&mx, &my);
                    return std::make_pair(mx, my) == std::make_pair(x, y);
                },
                3000);
        }
        EXPECT_EQ(std::make_pair(mx, my), std::make_pair(x, y));
    }

    // The events of the types [first, last] that the xdotool command causes:
    // they are gathered until done(events) holds, then a press of shift
    // follows them through X, weston and the client, and what comes before
    // its release counts too (shift's own key events are left out).
    std::vector<HUX_Event> EventsOf(const std::vector<std::string> &command, uint32_t first, uint32_t last,
                                    const std::function<bool(const std::vector<HUX_Event> &)> &done)
    {
        Xdotool(command);
        std::vector<HUX_Event> out;
        bool released = false;
        auto take = [&] {
            HUX_Event e;
            while (!released && HUX_PeepEvents(&e, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT) == 1) {
                const bool shift =
                    (e.type == HUX_KEYDOWN || e.type == HUX_KEYUP) && e.keyboard.keysym.scancode == kLeftShift;
                released = shift && e.type == HUX_KEYUP;
                if (!shift && e.type >= first && e.type <= last) out.push_back(e);
            }
        };
        EXPECT_TRUE(PumpUntil(
            [&] {
                take();
                return done(out);
            },
            30000))
            << "the events of " << command[0] << " never came";
        Xdotool({"key", "shift"});
        EXPECT_TRUE(PumpUntil(
            [&] {
                take();
                return released;
            },
            30000))
            << "the shift after " << command[0] << " never came";
        return out;
    }

    // What weston's output shows, read from its X window: 0xRRGGBB words.
    struct Screen {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
        // The smallest rectangle holding every pixel of the colour: x0, y0,
        // x1, y1 inclusive; x0 is -1 when there is none.
        std::array<int, 4> Find(uint32_t rgb) const
        {
            std::array<int, 4> r = {-1, -1, -1, -1};
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (At(x, y) != rgb) continue;
                    if (r[0] < 0) r = {x, y, x, y};
                    r = {std::min(r[0], x), std::min(r[1], y), std::max(r[2], x), std::max(r[3], y)};
                }
            }
            return r;
        }
        // The title bar of a decorated window whose content is at r: a
        // point left of the title, half way up the bar; 0 outside.
        uint32_t TitleBar(const std::array<int, 4> &r) const
        {
            const int x = r[0] + 8, y = r[1] - kTitleHeight / 2;
            return r[0] >= 0 && y >= 0 && x < width ? At(x, y) : 0;
        }
    };
    // The title bar of libdecor's frames: its height and colours.
    static constexpr int kTitleHeight = 24;
    static constexpr uint32_t kActiveTitle = 0x080706, kInactiveTitle = 0x303030;
    Screen Capture()
    {
        Screen screen;
        if (!x_display && (x_display = XOpenDisplay(xvfb.display().c_str()))) {
            // A lost server fails the capture, not the whole program.
            XSetIOErrorExitHandler(
                x_display, [](Display *, void *lost) { *(bool *)lost = true; }, &x_lost);
        }
        if (!x_display || x_lost) return screen;
        const Window id = (Window)std::stoul(x_window);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x_display, id, &attributes)) return screen;
        XImage *image = XGetImage(x_display, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image) return screen;
        screen.width = attributes.width;
        screen.height = attributes.height;
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width; ++x) screen.pixels.push_back((uint32_t)XGetPixel(image, x, y) & 0xFFFFFF);
        }
        XDestroyImage(image);
        return screen;
    }

    // The events until the last one (of type, with a key or button) is there.
    static std::function<bool(const std::vector<HUX_Event> &)> Until(uint32_t type, int which = -1)
    {
        return [=](const std::vector<HUX_Event> &events) {
            for (const HUX_Event &e : events) {
                if (e.type != type) continue;
                if (which < 0) return true;
                if ((type == HUX_KEYUP || type == HUX_KEYDOWN) && e.keyboard.keysym.keycode == which) return true;
                if ((type == HUX_MOUSEBUTTONUP || type == HUX_MOUSEBUTTONDOWN) && e.mousebutton.button == which)
                    return true;
            }
            return false;
        };
    }

    hux_test::Xvfb xvfb{"1280x720x24"};
    std::unique_ptr<Weston> weston;
    HUX_Window *window = nullptr;
    std::string x_window;
    Display *x_display = nullptr;
    bool x_lost = false;
};

HUX_HitTestResult Draggable(HUX_Window *, const HUX_Point *, void *)
{
    return HUX_HITTEST_DRAGGABLE;
}

TEST_F(WestonInputTest, PointerButtonsWheelAndRelativeMotion)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(wl_proxy_get_version((struct wl_proxy *)Video()->seat_input->seat), 5u);
    MoveTo(100, 120);
    EXPECT_EQ(HUX_GetMouseFocus(), window);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    for (int b : {1, 2, 3}) {
        SCOPED_TRACE(b);
        std::vector<HUX_Event> downs =
            EventsOf({"click", std::to_string(b)}, HUX_MOUSEBUTTONDOWN, HUX_MOUSEBUTTONUP, Until(HUX_MOUSEBUTTONUP, b));
        downs.erase(std::remove_if(downs.begin(), downs.end(),
                                   [](const HUX_Event &e) { return e.type != HUX_MOUSEBUTTONDOWN; }),
                    downs.end());
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].mousebutton.button, b);
    }
    const std::vector<HUX_Event> wheels =
        EventsOf({"click", "4"}, HUX_MOUSEWHEEL, HUX_MOUSEWHEEL, Until(HUX_MOUSEWHEEL));
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].mousewheel.y, 1);

    // A press in a draggable area moves the window and is no click.
    ASSERT_EQ(HUX_SetWindowHitTest(window, Draggable, nullptr), 0);
    HUX_PumpEvents();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // Nothing to wait for but the shift after it.
    EXPECT_TRUE(EventsOf({"click", "1"}, HUX_MOUSEBUTTONDOWN, HUX_MOUSEBUTTONUP, [](auto &) { return true; }).empty());
    ASSERT_EQ(HUX_SetWindowHitTest(window, nullptr, nullptr), 0);

    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    int dx = 0, dy = 0;
    auto moved = [](const std::vector<HUX_Event> &events) {
        int x = 0, y = 0;
        for (const HUX_Event &e : events) {
            x += e.mousemotion.xrel;
            y += e.mousemotion.yrel;
        }
        return std::make_pair(x, y) == std::make_pair(15, -7);
    };
    for (const HUX_Event &e :
         EventsOf({"mousemove_relative", "--", "15", "-7"}, HUX_MOUSEMOTION, HUX_MOUSEMOTION, moved)) {
        dx += e.mousemotion.xrel;
        dy += e.mousemotion.yrel;
    }
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(15, -7));
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_FALSE), 0);
}

TEST_F(WestonInputTest, KeysTextRepeatAndControl)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Video()->seat_input->key_repeat.rate, 40);
    EXPECT_EQ(Video()->seat_input->key_repeat.delay, 400);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    std::string text;
    std::vector<HUX_Keycode> keys;
    for (const HUX_Event &e :
         EventsOf({"type", "--delay", "50", "ab"}, HUX_KEYDOWN, HUX_TEXTINPUT, Until(HUX_KEYUP, 'b'))) {
        if (e.type == HUX_KEYDOWN) keys.push_back(e.keyboard.keysym.keycode);
        if (e.type == HUX_TEXTINPUT) text += e.textinput.text;
    }
    EXPECT_EQ(keys, (std::vector<HUX_Keycode>{'a', 'b'}));
    EXPECT_EQ(text, "ab");

    // Held for 550 ms: repeats from 400 ms on, every 25 ms (the count allows
    // for a late release on a loaded machine).
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    std::vector<uint32_t> repeats;
    uint32_t pressed = 0;
    text.clear();
    for (const HUX_Event &e :
         EventsOf({"keydown", "x", "sleep", "0.55", "keyup", "x"}, HUX_KEYDOWN, HUX_TEXTINPUT, Until(HUX_KEYUP, 'x'))) {
        if (e.type == HUX_KEYDOWN && !e.keyboard.repeat) pressed = e.keyboard.timestamp;
        if (e.type == HUX_KEYDOWN && e.keyboard.repeat) repeats.push_back(e.keyboard.timestamp);
        if (e.type == HUX_TEXTINPUT) text += e.textinput.text;
    }
    ASSERT_GE(repeats.size(), 5u);
    EXPECT_LE(repeats.size(), 10u);
    EXPECT_GE(repeats.front() - pressed, 380u);
    EXPECT_EQ(text, std::string(repeats.size() + 1, 'x'));

    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    size_t downs = 0, texts = 0;
    for (const HUX_Event &e : EventsOf({"key", "ctrl+c"}, HUX_KEYDOWN, HUX_TEXTINPUT, Until(HUX_KEYUP, 'c'))) {
        downs += e.type == HUX_KEYDOWN;
        texts += e.type == HUX_TEXTINPUT;
    }
    EXPECT_EQ(downs, 2u);
    EXPECT_EQ(texts, 0u);
}

TEST_F(WestonInputTest, KilledCompositorQuitsOnceAndWakeUpsEndWaits)
{
    ASSERT_TRUE(Start());
    ExpectWakeUpEndsWait();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    weston.reset();
    EXPECT_EQ(QuitsOverPumps(50), 1u);
}

// Frames of libdecor as weston shows them, read from its output.
TEST_F(WestonInputTest, WestonDrawsLibdecorFramesAndMaximizes)
{
    ASSERT_TRUE(StartWeston());
    HUX_Window *decorated = Show(400, 300, HUX_WINDOW_RESIZABLE);
    ASSERT_EQ(Data(decorated)->shell_role, WAYLAND_SURFACE_LIBDECOR);
    ASSERT_NE(Data(decorated)->shell_surface.decor.decor_frame, nullptr);
    EXPECT_EQ(Data(decorated)->shell_surface.decor.configured, 1);
    Paint(decorated, 0xFF204080);
    EXPECT_EQ(Size(decorated), std::make_pair(400, 300));
    Screen screen;
    std::array<int, 4> content;
    const auto framed = [&](int w, int h) {
        return PumpUntil([&] {
            screen = Capture();
            content = screen.Find(0x204080);
            return content[2] - content[0] + 1 == w && content[3] - content[1] + 1 == h &&
                screen.TitleBar(content) == kActiveTitle;
        });
    };
    EXPECT_TRUE(framed(400, 300)) << "content at " << content[0] << "," << content[1] << " to " << content[2] << ","
                                  << content[3] << ", title bar " << std::hex << screen.TitleBar(content);

    HUX_MaximizeWindow(decorated);
    EXPECT_TRUE(PumpUntil([&] { return Size(decorated).first > 400; })) << "maximized by weston";
    EXPECT_NE(HUX_GetWindowFlags(decorated) & HUX_WINDOW_MAXIMIZED, 0u);
    EXPECT_LE(Size(decorated).first, 1280);
    Paint(decorated, 0xFF204080);  // the maximized frame, as the next swap gives it
    EXPECT_TRUE(framed(Size(decorated).first, Size(decorated).second))
        << "title bar " << std::hex << screen.TitleBar(content);
    EXPECT_EQ(content[0], 0) << "across the output";

    HUX_RestoreWindow(decorated);
    EXPECT_TRUE(PumpUntil([&] { return Size(decorated) == std::make_pair(400, 300); }))
        << "the floating size is back, not " << Size(decorated).first << "x" << Size(decorated).second;
    EXPECT_EQ(HUX_GetWindowFlags(decorated) & HUX_WINDOW_MAXIMIZED, 0u);
    Paint(decorated, 0xFF204080);
    EXPECT_TRUE(framed(400, 300));

    // A frame is only hidden with its window, and released with it.
    HUX_HideWindow(decorated);
    EXPECT_NE(Data(decorated)->shell_surface.decor.decor_frame, nullptr);
    HUX_ShowWindow(decorated);
    HUX_DestroyWindow(decorated);
}

// A GL window drawn once shows the frame of the state weston gives it after
// that frame (active, when weston maps it), and a click in it, which gives
// the state again, leaves frame and content in place: the driver commits
// each new frame and the content stays, so nothing has to be drawn again
// and no exposure is sent. (weston 10 sends no inactive state to a window
// that loses the focus, so the inactive frame is seen only before.)
TEST_F(WestonInputTest, LibdecorFramesOfAnIdleWindowFollowItsState)
{
    ASSERT_TRUE(StartWeston());
    HUX_Window *idle = HUX_CreateWindow("idle", 0, 0, 300, 200, HUX_WINDOW_OPENGL | HUX_WINDOW_RESIZABLE);
    ASSERT_NE(idle, nullptr) << HUX_GetError();
    ASSERT_EQ(Data(idle)->shell_role, WAYLAND_SURFACE_LIBDECOR);
    HUX_GLContext context = HUX_GL_CreateContext(idle);
    ASSERT_NE(context, nullptr) << HUX_GetError();
    const auto clear_color = (void (*)(float, float, float, float))HUX_GL_GetProcAddress("glClearColor");
    const auto clear = (void (*)(unsigned))HUX_GL_GetProcAddress("glClear");
    clear_color(1, 0, 0, 1);
    clear(0x4000);  // GL_COLOR_BUFFER_BIT
    HUX_GL_SwapWindow(idle);

    Screen screen;
    std::array<int, 4> content;
    const auto shown = [&](const char *when) {
        const bool ok = PumpUntil([&] {
            screen = Capture();
            content = screen.Find(0xFF0000);
            return content[2] - content[0] + 1 == 300 && content[3] - content[1] + 1 == 200 &&
                screen.TitleBar(content) == kActiveTitle;
        });
        EXPECT_TRUE(ok) << when << ": content at " << content[0] << "," << content[1] << " to " << content[2] << ","
                        << content[3] << ", title bar " << std::hex << screen.TitleBar(content)
                        << (screen.TitleBar(content) == kInactiveTitle ? " (inactive)" : "");
        return ok;
    };
    ASSERT_TRUE(shown("drawn once"));
    const std::array<int, 4> placed = content;

    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    MoveTo(150, 100, {placed[0], placed[1]});
    EXPECT_FALSE(EventsOf({"click", "1"}, HUX_MOUSEBUTTONDOWN, HUX_MOUSEBUTTONDOWN, Until(HUX_MOUSEBUTTONDOWN)).empty())
        << "the click reached the window";
    EXPECT_TRUE(shown("after the click"));
    EXPECT_EQ(content, placed) << "in place";
    HUX_GL_DeleteContext(context);
    HUX_DestroyWindow(idle);
}

TEST_F(SwayTest, TypedTextAndTheClipboardBothWays)
{
    Sway sway;
    ASSERT_TRUE(StartVideo(sway));
    HUX_Window *window = Show(300, 200, 0);
    Paint(window, 0xFFFFFFFF);
    ASSERT_TRUE(WaitForView(sway, "hux.sway.test", "size", "300x200"));
    // Set before any input event: announced with the first key's serial.
    ASSERT_EQ(HUX_SetClipboardText("from hux"), 0);
    ASSERT_EQ(HUX_SetPrimarySelectionText("primary from hux"), 0);

    // Video start leaves text input off: sway's seat has no keyboard yet, so
    // the driver offers a screen keyboard.
    EXPECT_TRUE(HUX_HasScreenKeyboardSupport());
    HUX_StartTextInput();
    std::string text;
    std::vector<HUX_Scancode> keys;
    // The pause lets the client take the new keyboard before the keys come.
    RunWhilePumping({"/usr/bin/wtype", "-s", "1000", "Hi"}, sway.Env());
    EXPECT_TRUE(PumpUntil([&] {
        for (const HUX_Event &e : Take(HUX_TEXTINPUT)) text += e.textinput.text;
        for (const HUX_Event &e : Take(HUX_KEYDOWN)) keys.push_back(e.keyboard.keysym.scancode);
        return text.size() >= 2;
    }));
    EXPECT_EQ(text, "Hi");
    EXPECT_EQ(keys, (std::vector<HUX_Scancode>{11, 12}));  // through the keysyms of wtype's keymap

    EXPECT_EQ(RunWhilePumping({"/usr/bin/wl-paste", "-n"}, sway.Env()), "from hux");
    EXPECT_EQ(RunWhilePumping({"/usr/bin/wl-paste", "-n", "--primary"}, sway.Env()), "primary from hux");

    const struct {
        bool primary;
        const char *text;
    } peers[] = {{false, "from the peer"}, {true, "primary from the peer"}};
    for (const auto &c : peers) {
        SCOPED_TRACE(c.text);
        // wl-copy serves one paste and ends.
        std::vector<std::string> argv = {"/usr/bin/wl-copy", "--foreground", "--paste-once"};
        if (c.primary) argv.push_back("--primary");
        argv.push_back(c.text);
        hux_test::Process peer({argv, sway.Env(), "", false, true, true});
        std::string got;
        EXPECT_TRUE(PumpUntil([&] {
            char *t = c.primary ? HUX_GetPrimarySelectionText() : HUX_GetClipboardText();
            got = t;
            HUX_free(t);
            return got == c.text;
        })) << got;
        if (got != c.text) peer.Stop();  // it waits for a paste that never came
        EXPECT_EQ(peer.Finish().err, "");
    }
}

}  // namespace
}  // namespace hux_wayland_test
