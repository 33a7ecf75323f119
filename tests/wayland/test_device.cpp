// The Wayland device: bound versions, the decoration choice, the
// application id, global removal and a compositor without wl_compositor.
#include "wayland_test.h"

namespace hux_wayland_test {
namespace {

using hux_test::Sway;
using hux_test::TestCompositor;
using hux_test::Weston;

class DeviceTest : public WaylandTest { };

// The version bound is the lower of what the compositor offers and the client's ceiling for that
// global. wl_seat offered at 8 is bound at 5, while offered at 4 it stays at 4. The first case
// goes above the ceilings of wl_compositor, xdg_wm_base and wl_seat, the second stays below them,
// so both sides of the clamp are covered.
TEST_F(DeviceTest, GlobalsAreBoundAtClampedVersions)
{
    struct Case {
        std::vector<std::string> globals;
        std::vector<std::string> binds;
    } cases[] = {
        {{"wl_compositor:5", "xdg_wm_base:5", "wl_seat:8", "zxdg_output_manager_v1:3", "zxdg_decoration_manager_v1:1",
          "qt_surface_extension:1", "qt_windowmanager:1", "qt_touch_extension:1"},
         {"bind wl_compositor 4", "bind xdg_wm_base 3", "bind wl_seat 5", "bind zxdg_output_manager_v1 3",
          "bind qt_surface_extension 1", "bind qt_windowmanager 1", "bind qt_touch_extension 1", "bind wl_output 2 A"}},
        {{"wl_compositor:3", "xdg_wm_base:2", "wl_seat:4", "zxdg_output_manager_v1:2", "zxdg_decoration_manager_v1:1"},
         {"bind wl_compositor 3", "bind xdg_wm_base 2", "bind wl_seat 4", "bind zxdg_output_manager_v1 2"}},
    };
    for (const Case &c : cases) {
        TestCompositor compositor(c.globals);
        ASSERT_TRUE(compositor.Command("output add A 1280x720"));
        ASSERT_TRUE(StartVideo(compositor));
        for (const std::string &bind : c.binds) EXPECT_TRUE(compositor.WaitForLine(bind)) << bind;
        EXPECT_NE(Video()->seat_input, nullptr);
        // Video has to end inside the loop body: the compositor is a local of the round, and the
        // next round connects to a new one.
        HUX_Quit();
    }
}

TEST_F(DeviceTest, QtWindowManagerQuitSendsQuit)
{
    std::vector<std::string> globals = TestCompositor::Desktop();
    globals.push_back("qt_windowmanager:1");
    TestCompositor compositor(globals);
    ASSERT_TRUE(compositor.Command("output add A 1280x720"));
    ASSERT_TRUE(StartVideo(compositor));
    // An empty queue beforehand proves that the quit event found below comes from the qt_quit
    // command.
    EXPECT_TRUE(Take(HUX_QUIT).empty());
    ASSERT_TRUE(compositor.Command("qt_quit"));
    EXPECT_TRUE(PumpUntil([] { return HUX_HasEvent(HUX_QUIT); }));
}

TEST_F(DeviceTest, RemovedGlobalsOtherThanOutputsChangeNothing)
{
    std::vector<std::string> globals = TestCompositor::Desktop();
    globals.push_back("wl_seat:5");
    TestCompositor compositor(globals);
    ASSERT_TRUE(compositor.Command("output add A 1280x720"));
    ASSERT_TRUE(StartVideo(compositor));
    Wayland_VideoData *data = Video();
    // A copy of the whole struct lets one memcmp catch a change to any field. Pointers are
    // compared as addresses, so an object freed and replaced by another shows up as well.
    const Wayland_VideoData before = *data;
    for (const char *name : {"wl_seat", "wl_compositor", "xdg_activation_v1", "wp_viewporter"})
        ASSERT_TRUE(compositor.Command(std::string("remove ") + name));
    // The roundtrip returns once the compositor has answered, so the removals sent before that
    // answer have been dispatched and the comparison does not run too early.
    wl_display_roundtrip(data->display);
    HUX_PumpEvents();
    EXPECT_EQ(HUX_memcmp(&before, data, sizeof(before)), 0);
    EXPECT_EQ(HUX_GetNumVideoDisplays(), 1);
    // Called twice on a live connection, since the first call must not leave a state in which the
    // second one fails.
    EXPECT_EQ(Wayland_VideoReconnect(HUX_GetVideoDevice()), 0);
    EXPECT_EQ(Wayland_VideoReconnect(HUX_GetVideoDevice()), 0);
}

TEST_F(DeviceTest, NoCompositorGlobalFailsVideoStart)
{
    TestCompositor compositor({"xdg_wm_base:3", "zxdg_decoration_manager_v1:1"});
    ASSERT_TRUE(compositor.Command("output add A 1280x720"));
    // HUX_Init is called directly here because its failure and its error text are the expected
    // result.
    compositor.Use();
    EXPECT_LT(HUX_Init(HUX_INIT_VIDEO), 0);
    EXPECT_STREQ(HUX_GetError(), "The Wayland compositor offers no wl_compositor");
    EXPECT_EQ(HUX_GetVideoDevice(), nullptr);
}

TEST_F(DeviceTest, ApplicationId)
{
    // The Wayland variable wins over the X11 one, and with neither set the id is test_wayland. A
    // null entry means that the variable is unset, not empty.
    struct Case {
        const char *wayland_class, *x11_class, *expected;
    } cases[] = {
        {"wayland-class", "x11-class", "wayland-class"},
        {nullptr, "x11-class", "x11-class"},
        {nullptr, nullptr, "test_wayland"},
    };
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1280x720"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // Both variables are written in every round, set or unset. A Wayland class left over from
        // the first round would hide the X11 class that the second one expects.
        c.wayland_class ? setenv("HUX_VIDEO_WAYLAND_WMCLASS", c.wayland_class, 1)
                        : unsetenv("HUX_VIDEO_WAYLAND_WMCLASS");
        c.x11_class ? setenv("HUX_VIDEO_X11_WMCLASS", c.x11_class, 1) : unsetenv("HUX_VIDEO_X11_WMCLASS");
        ASSERT_TRUE(StartVideo(compositor));
        EXPECT_STREQ(Video()->app_id, c.expected);
        HUX_Window *window = HUX_CreateWindow("id", 0, 0, 100, 100, HUX_WINDOW_VULKAN);
        ASSERT_NE(window, nullptr) << HUX_GetError();
        EXPECT_TRUE(compositor.WaitForLine(std::string(" ") + c.expected)) << "the toplevel carries the id";
        HUX_Quit();
    }
}

// weston offers no xdg-decoration, sway does.
TEST_F(DeviceTest, DecorationChoice)
{
    // Null in allow or prefer leaves that hint alone. The libdecor field is the expected outcome,
    // while sway selects the compositor and also tells whether a decoration manager and a seat are
    // expected.
    struct Case {
        const char *name;
        bool sway;
        const char *allow, *prefer;
        bool libdecor;
    } cases[] = {
        {"weston draws none: libdecor", false, nullptr, nullptr, true},
        {"weston with libdecor refused", false, "0", nullptr, false},
        {"sway decorates", true, nullptr, nullptr, false},
        {"sway with libdecor preferred", true, nullptr, "1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<hux_test::WaylandServer> server;
        if (c.sway) server = std::make_unique<Sway>();
        else server = std::make_unique<Weston>();
        // Hints go in before the video starts, because the decoration choice is examined right
        // after the start.
        if (c.allow) HUX_SetHint("HUX_VIDEO_WAYLAND_ALLOW_LIBDECOR", c.allow);
        if (c.prefer) HUX_SetHint("HUX_VIDEO_WAYLAND_PREFER_LIBDECOR", c.prefer);
        ASSERT_TRUE(StartVideo(*server));
        EXPECT_EQ(Video()->libdecor != nullptr, c.libdecor);
        // The manager depends on the compositor alone: with sway and libdecor preferred, both
        // pointers are expected to be set.
        EXPECT_EQ(Video()->decoration_manager != nullptr, c.sway);
        EXPECT_EQ(Video()->seat_input != nullptr, c.sway) << "headless weston has no seat";
        HUX_Quit();
        // The refusal set in the second round must not reach the fourth, which expects libdecor.
        HUX_ResetHints();
    }
}

}  // namespace
}  // namespace hux_wayland_test
