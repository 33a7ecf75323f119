// Outputs become displays: desktop, native and emulated modes, scale from
// xdg-output, transforms, DPI, hot-plug and renumbering.
#include "wayland_test.h"

#include "hux_alloc_check.h"

#include <algorithm>

namespace hux_wayland_test {
namespace {

using hux_test::TestCompositor;

class OutputTest : public WaylandTest { };

struct OutputCase {
    const char *name;
    const char *output;     // arguments of "output add"
    bool xdg_output;        // the compositor offers zxdg_output_manager_v1
    const char *emulation;  // HUX_VIDEO_WAYLAND_MODE_EMULATION, or NULL
    ModeSize desktop;
    ModeSize first;  // the largest listed mode
    int mode_count;
    float scale;
    HUX_DisplayOrientation orientation;
    std::vector<ModeSize> listed, unlisted;
    bool warning;
};

std::vector<std::string> log_lines;

void CaptureLog(void *, int, HUX_LogPriority, const char *message)
{
    log_lines.push_back(message);
}

TEST_F(OutputTest, DescriptionsBecomeModes)
{
    const OutputCase cases[] = {
        {"scale 2 without xdg-output",
         "out 3840x2160 scale=2",
         false,
         nullptr,
         {1920, 1080},
         {3840, 2160},
         27,
         2.0f,
         HUX_ORIENTATION_LANDSCAPE,
         {{1920, 1080}, {640, 480}, {2560, 1600}},
         {{4096, 2304}},
         false},
        {"xdg logical size gives the scale",
         "out 3840x2160 scale=2 xdg=2560x1440",
         true,
         nullptr,
         {2560, 1440},
         {3840, 2160},
         27,
         1.5f,
         HUX_ORIENTATION_LANDSCAPE,
         {{2560, 1440}, {1920, 1080}},
         {},
         false},
        {"xdg size of the mode contradicts the scale",
         "out 3840x2160 scale=2 xdg=3840x2160",
         true,
         nullptr,
         {1920, 1080},
         {3840, 2160},
         27,
         2.0f,
         HUX_ORIENTATION_LANDSCAPE,
         {{1920, 1080}},
         {},
         true},
        {"transform 1 turns a landscape panel",
         "out 1920x1080 transform=1",
         false,
         nullptr,
         {1080, 1920},
         {1080, 1920},
         0,
         1.0f,
         HUX_ORIENTATION_PORTRAIT,
         {{720, 1280}, {480, 640}},
         {{1920, 1080}},
         false},
        {"emulation off",
         "out 3840x2160 scale=2",
         false,
         "0",
         {1920, 1080},
         {3840, 2160},
         2,
         2.0f,
         HUX_ORIENTATION_LANDSCAPE,
         {{1920, 1080}},
         {{1280, 720}},
         false},
        {"scale 1, emulation off",
         "out 1280x720",
         false,
         "0",
         {1280, 720},
         {1280, 720},
         1,
         1.0f,
         HUX_ORIENTATION_LANDSCAPE,
         {},
         {},
         false},
        {"a scale of 0 is not taken",
         "out 1280x720 scale=0",
         false,
         "0",
         {1280, 720},
         {1280, 720},
         1,
         1.0f,
         HUX_ORIENTATION_LANDSCAPE,
         {},
         {},
         false},
        {"an empty xdg size is not taken",
         "out 3840x2160 scale=2 xdg=0x0",
         true,
         "0",
         {1920, 1080},
         {3840, 2160},
         2,
         2.0f,
         HUX_ORIENTATION_LANDSCAPE,
         {{1920, 1080}},
         {},
         false},
    };
    for (const OutputCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> globals = TestCompositor::Desktop();
        if (c.xdg_output) globals.push_back("zxdg_output_manager_v1:3");
        TestCompositor compositor(globals);
        ASSERT_TRUE(compositor.Command(std::string("output add ") + c.output));
        if (c.emulation) HUX_SetHint("HUX_VIDEO_WAYLAND_MODE_EMULATION", c.emulation);
        log_lines.clear();
        HUX_LogSetOutputFunction(CaptureLog, nullptr);
        HUX_LogSetPriority(HUX_LOG_CATEGORY_VIDEO, HUX_LOG_PRIORITY_WARN);
        ASSERT_TRUE(StartVideo(compositor));

        ASSERT_EQ(HUX_GetNumVideoDisplays(), 1);
        HUX_DisplayMode desktop;
        ASSERT_EQ(HUX_GetDesktopDisplayMode(0, &desktop), 0);
        EXPECT_EQ((ModeSize{desktop.w, desktop.h}), c.desktop);
        EXPECT_EQ(desktop.refresh_rate, 60);
        EXPECT_EQ(desktop.format, (uint32_t)HUX_PIXELFORMAT_RGB888);
        const std::vector<ModeSize> modes = Modes(0);
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes[0], c.first);
        if (c.mode_count) EXPECT_EQ((int)modes.size(), c.mode_count);
        for (const ModeSize &m : c.listed) EXPECT_EQ(std::count(modes.begin(), modes.end(), m), 1) << m;
        for (const ModeSize &m : c.unlisted) EXPECT_EQ(std::count(modes.begin(), modes.end(), m), 0) << m;
        EXPECT_EQ(std::count(modes.begin(), modes.end(), c.desktop), 1) << "the desktop mode is listed once";
        EXPECT_EQ(HUX_GetDisplayOrientation(0), c.orientation);
        const Wayland_OutputData *output = (const Wayland_OutputData *)HUX_GetDisplayDriverData(0);
        EXPECT_FLOAT_EQ(output->scale, c.scale);
        const bool warned =
            std::find(log_lines.begin(), log_lines.end(),
                      "xdg_output scale did not match, overriding with wl_output scale") != log_lines.end();
        EXPECT_EQ(warned, c.warning);

        HUX_LogSetOutputFunction(nullptr, nullptr);
        HUX_Quit();
        HUX_ResetHint("HUX_VIDEO_WAYLAND_MODE_EMULATION");
    }
}

TEST_F(OutputTest, BoundsNameAndDots)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add left 1920x1080 phys=508x286 pos=0,0"));
    ASSERT_TRUE(compositor.Command("output add right 1280x720 phys=0x0 pos=1920,0 refresh=59940"));
    ASSERT_TRUE(StartVideo(compositor));
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 2);
    EXPECT_STREQ(HUX_GetDisplayName(0), "test-model");

    HUX_Rect bounds;
    ASSERT_EQ(HUX_GetDisplayBounds(1, &bounds), 0);
    EXPECT_EQ(bounds.x, 1920);
    EXPECT_EQ(bounds.w, 1280);
    EXPECT_EQ(bounds.h, 720);
    HUX_DisplayMode mode;
    HUX_GetCurrentDisplayMode(1, &mode);
    EXPECT_EQ(mode.refresh_rate, 60) << "59.94 Hz rounds to 60";

    float ddpi = 0, hdpi = 0, vdpi = 0;
    ASSERT_EQ(HUX_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi), 0);
    EXPECT_NEAR(hdpi, 1920 * 25.4 / 508, 0.01);
    EXPECT_NEAR(vdpi, 1080 * 25.4 / 286, 0.01);
    EXPECT_GT(ddpi, 0);
    EXPECT_EQ(HUX_GetDisplayDPI(1, &ddpi, nullptr, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't get DPI");
}

TEST_F(OutputTest, XdgOutputNamesAndPlaces)
{
    std::vector<std::string> globals = TestCompositor::Desktop();
    globals.push_back("zxdg_output_manager_v1:2");
    TestCompositor compositor(globals);
    ASSERT_TRUE(compositor.Command("output add A 1600x900 pos=100,50"));
    ASSERT_TRUE(StartVideo(compositor));
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 1);
    EXPECT_STREQ(HUX_GetDisplayName(0), "xdg A") << "the xdg description names the display";
    HUX_Rect bounds;
    HUX_GetDisplayBounds(0, &bounds);
    EXPECT_EQ(bounds.x, 100);
    EXPECT_EQ(bounds.y, 50);
}

TEST_F(OutputTest, HotPlugSendsEventsAndRenumbers)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1920x1080"));
    ASSERT_TRUE(StartVideo(compositor));
    EXPECT_TRUE(Take(HUX_DISPLAYEVENT).empty()) << "displays found at start send nothing";

    ASSERT_TRUE(compositor.Command("output add B 1280x720"));
    ASSERT_TRUE(compositor.Command("output add C 800x600"));
    ASSERT_TRUE(PumpUntil([] { return HUX_GetNumVideoDisplays() == 3; }));
    std::vector<HUX_Event> events = Take(HUX_DISPLAYEVENT);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].display.event, HUX_DISPLAYEVENT_CONNECTED);
    EXPECT_EQ(events[0].display.display, 1u);
    EXPECT_EQ(events[1].display.display, 2u);

    ASSERT_TRUE(compositor.Command("output remove B"));
    ASSERT_TRUE(PumpUntil([] { return HUX_GetNumVideoDisplays() == 2; }));
    events = Take(HUX_DISPLAYEVENT);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].display.event, HUX_DISPLAYEVENT_DISCONNECTED);
    EXPECT_EQ(events[0].display.display, 1u);
    HUX_DisplayMode mode;
    HUX_GetDesktopDisplayMode(1, &mode);
    EXPECT_EQ(mode.w, 800) << "C moved down to index 1";
    EXPECT_EQ(((const Wayland_OutputData *)HUX_GetDisplayDriverData(1))->display_index, 1);

    // A later output still gets the next index.
    ASSERT_TRUE(compositor.Command("output add D 640x480"));
    ASSERT_TRUE(PumpUntil([] { return HUX_GetNumVideoDisplays() == 3; }));
    EXPECT_EQ(((const Wayland_OutputData *)HUX_GetDisplayDriverData(2))->display_index, 2);
}

TEST_F(OutputTest, RedescriptionRebuildsModesAndTellsOrientation)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1920x1080"));
    ASSERT_TRUE(StartVideo(compositor));
    ASSERT_EQ(HUX_GetDisplayOrientation(0), HUX_ORIENTATION_LANDSCAPE);

    ASSERT_TRUE(compositor.Command("output transform A 1"));
    ASSERT_TRUE(PumpUntil([] { return HUX_GetDisplayOrientation(0) == HUX_ORIENTATION_PORTRAIT; }));
    HUX_DisplayMode mode;
    HUX_GetDesktopDisplayMode(0, &mode);
    EXPECT_EQ((ModeSize{mode.w, mode.h}), (ModeSize{1080, 1920}));
    const std::vector<ModeSize> modes = Modes(0);
    EXPECT_EQ(modes[0], (ModeSize{1080, 1920})) << "the old landscape list is gone";
    EXPECT_EQ(std::count(modes.begin(), modes.end(), (ModeSize{1920, 1080})), 0);
    std::vector<HUX_Event> events = Take(HUX_DISPLAYEVENT);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].display.event, HUX_DISPLAYEVENT_ORIENTATION);
    EXPECT_EQ(events[0].display.data1, HUX_ORIENTATION_PORTRAIT);
}

TEST_F(OutputTest, OutputRemovedBeforeItsDescriptionIsFreed)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1920x1080"));
    ASSERT_TRUE(StartVideo(compositor));

    // Announced and removed while the client reads nothing: it binds the
    // output and hears of its removal before any description arrives.
    ASSERT_TRUE(compositor.Command("output add B 1280x720"));
    ASSERT_TRUE(compositor.Command("output remove B"));
    HUX_PumpEvents();
    wl_display_roundtrip(Video()->display);
    HUX_PumpEvents();
    EXPECT_EQ(HUX_GetNumVideoDisplays(), 1);
    ASSERT_NE(Video()->outputs, nullptr);
    EXPECT_EQ(Video()->outputs->next, nullptr) << "the unregistered output is freed";
    EXPECT_TRUE(Take(HUX_DISPLAYEVENT).empty());
}

}  // namespace
}  // namespace hux_wayland_test
