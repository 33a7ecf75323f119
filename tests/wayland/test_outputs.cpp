// Outputs become displays: desktop, native and emulated modes, scale from
// xdg-output, transforms, DPI, hot-plug and renumbering.
#include "wayland_test.h"

#include "hux_alloc_check.h"

#include <algorithm>

namespace hux_wayland_test {
namespace {

using hux_test::TestCompositor;

// Starts a test compositor, adds outputs to it with text commands, starts video on it and compares
// the displays the library then reports with the outputs described. Outputs added before
// StartVideo test what is found at start; commands sent afterwards test hot-plug and
// redescription, which show up only once events are pumped. Where the public calls do not reach,
// the tests read the driver's own output records. Tests that loop over cases quit video at the end
// of a pass, so the next one begins with a new compositor.
class OutputTest : public WaylandTest { };

// One output and the display expected from it. The defaults describe a landscape output at scale 1
// with emulation off, so a row that wants the emulated modes has to set emulation to nullptr.
struct OutputCase {
    const char *name;
    const char *output;           // arguments of "output add"
    bool xdg_output = false;      // the compositor offers zxdg_output_manager_v1
    const char *emulation = "0";  // HUX_VIDEO_WAYLAND_MODE_EMULATION, or NULL
    // The two differ once the scale is not 1: a 3840x2160 output at scale 2 has a desktop of
    // 1920x1080 but still lists 3840x2160 first.
    ModeSize desktop, first;      // the desktop mode and the largest listed
    int mode_count = 0;           // 0: not checked
    float scale = 1.0f;
    HUX_DisplayOrientation orientation = HUX_ORIENTATION_LANDSCAPE;
    std::vector<ModeSize> listed = {}, unlisted = {};
    // Null demands that no line beginning with "xdg_output" was logged. Logical sizes of 0x0,
    // -5x-5 and 2147483647x2147483647 are passed over without such a line, while 1x1, 1920x1 and
    // 40000x40000 are reported.
    const char *warning = nullptr;  // the warning logged, if any
};

// Compared as a whole with the logged line, so it has to change together with the driver's
// message. Its beginning also matters, because the test picks out warnings by the prefix
// "xdg_output".
constexpr char kContradiction[] = "xdg_output scale did not match, overriding with wl_output scale";

// Filled by CaptureLog and shared by the rows of the table, so it is cleared before video starts
// for a row.
std::vector<std::string> log_lines;

// Copies the text into a string of its own, so the lines can still be compared after the logging
// call has returned.
void CaptureLog(void *, int, HUX_LogPriority, const char *message)
{
    log_lines.push_back(message);
}

TEST_F(OutputTest, DescriptionsBecomeModes)
{
    // The scale is the mode's width over the logical width: 3840 / 2560 gives 1.5 and a desktop of
    // 2560x1440. A logical size equal to the mode would mean 1, which contradicts scale=2, so the
    // wl_output scale wins and the desktop is 1920x1080. With emulation off only the native and
    // the desktop mode are listed: 2 entries, or 1 when they are the same size.
    const OutputCase cases[] = {
        {.name = "scale 2 without xdg-output",
         .output = "out 3840x2160 scale=2",
         .emulation = nullptr,
         .desktop = {1920, 1080},
         .first = {3840, 2160},
         .mode_count = 27,
         .scale = 2.0f,
         .listed = {{1920, 1080}, {640, 480}, {2560, 1600}},
         .unlisted = {{4096, 2304}}},
        {.name = "xdg logical size gives the scale",
         .output = "out 3840x2160 scale=2 xdg=2560x1440",
         .xdg_output = true,
         .emulation = nullptr,
         .desktop = {2560, 1440},
         .first = {3840, 2160},
         .mode_count = 27,
         .scale = 1.5f,
         .listed = {{2560, 1440}, {1920, 1080}}},
        {.name = "xdg size of the mode contradicts the scale",
         .output = "out 3840x2160 scale=2 xdg=3840x2160",
         .xdg_output = true,
         .emulation = nullptr,
         .desktop = {1920, 1080},
         .first = {3840, 2160},
         .mode_count = 27,
         .scale = 2.0f,
         .listed = {{1920, 1080}},
         .warning = kContradiction},
        {.name = "transform 1 turns a landscape panel",
         .output = "out 1920x1080 transform=1",
         .emulation = nullptr,
         .desktop = {1080, 1920},
         .first = {1080, 1920},
         .orientation = HUX_ORIENTATION_PORTRAIT,
         .listed = {{720, 1280}, {480, 640}},
         .unlisted = {{1920, 1080}}},
        {.name = "emulation off",
         .output = "out 3840x2160 scale=2",
         .desktop = {1920, 1080},
         .first = {3840, 2160},
         .mode_count = 2,
         .scale = 2.0f,
         .listed = {{1920, 1080}},
         .unlisted = {{1280, 720}}},
        {.name = "scale 1, emulation off",
         .output = "out 1280x720",
         .desktop = {1280, 720},
         .first = {1280, 720},
         .mode_count = 1},
        {.name = "a scale of 0 is not taken",
         .output = "out 1280x720 scale=0",
         .desktop = {1280, 720},
         .first = {1280, 720},
         .mode_count = 1},
        {.name = "a scale of 100000000 is not taken",
         .output = "out 1280x720 scale=100000000",
         .desktop = {1280, 720},
         .first = {1280, 720},
         .mode_count = 1},
        {.name = "an empty xdg size is not taken",
         .output = "out 3840x2160 scale=2 xdg=0x0",
         .xdg_output = true,
         .desktop = {1920, 1080},
         .first = {3840, 2160},
         .mode_count = 2,
         .scale = 2.0f,
         .listed = {{1920, 1080}}},
        {.name = "a negative xdg size is not taken",
         .output = "out 1920x1080 xdg=-5x-5",
         .xdg_output = true,
         .desktop = {1920, 1080},
         .first = {1920, 1080},
         .mode_count = 1},
        {.name = "an xdg size of 1 is out of range",
         .output = "out 3840x2160 scale=2 xdg=1x1",
         .xdg_output = true,
         .desktop = {1920, 1080},
         .first = {3840, 2160},
         .mode_count = 2,
         .scale = 2.0f,
         .warning = "xdg_output logical size 1x1 out of range, using wl_output scale"},
        {.name = "an xdg height of 1 is out of range",
         .output = "out 1920x1080 xdg=1920x1",
         .xdg_output = true,
         .desktop = {1920, 1080},
         .first = {1920, 1080},
         .mode_count = 1,
         .warning = "xdg_output logical size 1920x1 out of range, using wl_output scale"},
        {.name = "an xdg size far above the mode is out of range",
         .output = "out 1920x1080 xdg=40000x40000",
         .xdg_output = true,
         .desktop = {1920, 1080},
         .first = {1920, 1080},
         .mode_count = 1,
         .warning = "xdg_output logical size 40000x40000 out of range, using wl_output scale"},
        {.name = "an xdg size past the largest is not taken",
         .output = "out 1920x1080 xdg=2147483647x2147483647",
         .xdg_output = true,
         .desktop = {1920, 1080},
         .first = {1920, 1080},
         .mode_count = 1},
    };
    for (const OutputCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> globals = TestCompositor::Desktop();
        // The global is added only for the rows that describe a logical size; the others must get
        // by with what wl_output says.
        if (c.xdg_output) globals.push_back("zxdg_output_manager_v1:3");
        TestCompositor compositor(globals);
        ASSERT_TRUE(compositor.Command(std::string("output add ") + c.output));
        // The hint has to be in place before StartVideo, which builds the mode lists. A null
        // emulation leaves it unset, and the rows that do so expect the emulated sizes, 27 modes
        // for a 3840x2160 output.
        if (c.emulation) HUX_SetHint("HUX_VIDEO_WAYLAND_MODE_EMULATION", c.emulation);
        log_lines.clear();
        // Installed before video starts, because the warnings come while the outputs are being
        // described.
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
        // The list runs from the largest mode down, so the native mode comes first even where the
        // desktop mode is smaller.
        EXPECT_EQ(modes[0], c.first);
        if (c.mode_count) EXPECT_EQ((int)modes.size(), c.mode_count);
        // Counting instead of searching makes a size that is listed twice fail as well as one that
        // is missing.
        for (const ModeSize &m : c.listed) EXPECT_EQ(std::count(modes.begin(), modes.end(), m), 1) << m;
        for (const ModeSize &m : c.unlisted) EXPECT_EQ(std::count(modes.begin(), modes.end(), m), 0) << m;
        EXPECT_EQ(std::count(modes.begin(), modes.end(), c.desktop), 1) << "the desktop mode is listed once";
        EXPECT_EQ(HUX_GetDisplayOrientation(0), c.orientation);
        const Wayland_OutputData *output = (const Wayland_OutputData *)HUX_GetDisplayDriverData(0);
        EXPECT_FLOAT_EQ(output->scale, c.scale);
        std::vector<std::string> warnings, want;
        // rfind with position 0 is a test for the prefix. Warnings about other things are ignored,
        // while the comparison of whole lists below also catches a warning that is logged twice.
        for (const std::string &line : log_lines)
            if (line.rfind("xdg_output", 0) == 0) warnings.push_back(line);
        if (c.warning) want.push_back(c.warning);
        EXPECT_EQ(warnings, want);

        HUX_LogSetOutputFunction(nullptr, nullptr);
        // Video ends while the compositor still exists; the compositor goes away at the end of the
        // pass.
        HUX_Quit();
        // Keeps a later row with a null emulation from inheriting the "0" of this one, whatever
        // the order of the rows.
        HUX_ResetHint("HUX_VIDEO_WAYLAND_MODE_EMULATION");
    }
}

TEST_F(OutputTest, AnOutputWithoutAUsableModeIsNoDisplay)
{
    // A zero width, a negative height, a width that is positive but too large, and the largest
    // int. One bad dimension is enough to refuse the output.
    for (const char *size : {"0x1080", "1920x-1", "40000x1080", "1920x2147483647"}) {
        SCOPED_TRACE(size);
        TestCompositor compositor(TestCompositor::Desktop());
        ASSERT_TRUE(compositor.Command("output add good 1280x720"));
        ASSERT_TRUE(compositor.Command(std::string("output add odd ") + size));
        ASSERT_TRUE(StartVideo(compositor));
        EXPECT_EQ(HUX_GetNumVideoDisplays(), 1);
        HUX_DisplayMode mode;
        ASSERT_EQ(HUX_GetDesktopDisplayMode(0, &mode), 0);
        // A count of 1 does not tell which output became the display; the size shows that it is
        // the good one.
        EXPECT_EQ((ModeSize{mode.w, mode.h}), (ModeSize{1280, 720}));
        HUX_Quit();
    }
}

TEST_F(OutputTest, BoundsNameAndDots)
{
    TestCompositor compositor(TestCompositor::Desktop());
    // The physical size is in millimetres: 508 mm are 20 inches, so 1920 pixels across give 96
    // dots per inch.
    ASSERT_TRUE(compositor.Command("output add left 1920x1080 phys=508x286 pos=0,0"));
    // The refresh is in thousandths of a hertz. Dividing 59940 by 1000 and cutting off would give
    // 59, so the check for 60 below tells rounding from truncation.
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
    // An output with a physical size of 0x0 has no density to compute, so the call fails instead
    // of dividing by zero.
    EXPECT_EQ(HUX_GetDisplayDPI(1, &ddpi, nullptr, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't get DPI");
}

TEST_F(OutputTest, XdgOutputNamesAndPlaces)
{
    std::vector<std::string> globals = TestCompositor::Desktop();
    // Version 2 is the first in which xdg-output sends a description, which is what the display's
    // name is taken from here.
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
    // Both outputs are announced before the client pumps, so one wait covers them and the events
    // must still come in the order B, C.
    ASSERT_TRUE(PumpUntil([] { return HUX_GetNumVideoDisplays() == 3; }));
    std::vector<HUX_Event> events = Take(HUX_DISPLAYEVENT);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].display.event, HUX_DISPLAYEVENT_CONNECTED);
    EXPECT_EQ(events[0].display.display, 1u);
    EXPECT_EQ(events[1].display.display, 2u);

    // B is the middle one, so its removal leaves a gap that C has to close.
    ASSERT_TRUE(compositor.Command("output remove B"));
    ASSERT_TRUE(PumpUntil([] { return HUX_GetNumVideoDisplays() == 2; }));
    events = Take(HUX_DISPLAYEVENT);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].display.event, HUX_DISPLAYEVENT_DISCONNECTED);
    // The event carries the index B had before the others were renumbered.
    EXPECT_EQ(events[0].display.display, 1u);
    HUX_DisplayMode mode;
    HUX_GetDesktopDisplayMode(1, &mode);
    EXPECT_EQ(mode.w, 800) << "C moved down to index 1";
    // The driver keeps its own copy of the index, which has to move along with the library's
    // display list.
    EXPECT_EQ(((const Wayland_OutputData *)HUX_GetDisplayDriverData(1))->display_index, 1);

    // A later output still gets the next index.
    ASSERT_TRUE(compositor.Command("output add D 640x480"));
    ASSERT_TRUE(PumpUntil([] { return HUX_GetNumVideoDisplays() == 3; }));
    // The next index is the number of displays left, 2, and not the 3 that a counter of outputs
    // seen so far would give.
    EXPECT_EQ(((const Wayland_OutputData *)HUX_GetDisplayDriverData(2))->display_index, 2);
}

TEST_F(OutputTest, RedescriptionRebuildsModesAndTellsOrientation)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1920x1080"));
    ASSERT_TRUE(StartVideo(compositor));
    ASSERT_EQ(HUX_GetDisplayOrientation(0), HUX_ORIENTATION_LANDSCAPE);

    // Transform 1 is a quarter turn, so 1920x1080 becomes 1080x1920 on a display that is already
    // in use.
    ASSERT_TRUE(compositor.Command("output transform A 1"));
    ASSERT_TRUE(PumpUntil([] { return HUX_GetDisplayOrientation(0) == HUX_ORIENTATION_PORTRAIT; }));
    HUX_DisplayMode mode;
    HUX_GetDesktopDisplayMode(0, &mode);
    EXPECT_EQ((ModeSize{mode.w, mode.h}), (ModeSize{1080, 1920}));
    const std::vector<ModeSize> modes = Modes(0);
    EXPECT_EQ(modes[0], (ModeSize{1080, 1920})) << "the old landscape list is gone";
    EXPECT_EQ(std::count(modes.begin(), modes.end(), (ModeSize{1920, 1080})), 0);
    std::vector<HUX_Event> events = Take(HUX_DISPLAYEVENT);
    // Exactly one event: the display is changed in place and not taken away and connected again.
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
    // The roundtrip returns once the compositor has handled the requests sent before it, the bind
    // included; the pump after it handles what that brought in.
    wl_display_roundtrip(Video()->display);
    HUX_PumpEvents();
    EXPECT_EQ(HUX_GetNumVideoDisplays(), 1);
    // B never became a display, so the display count alone would not show a record left behind.
    // The driver's list must hold A and nothing else.
    ASSERT_NE(Video()->outputs, nullptr);
    EXPECT_EQ(Video()->outputs->next, nullptr) << "the unregistered output is freed";
    EXPECT_TRUE(Take(HUX_DISPLAYEVENT).empty());
}

}  // namespace
}  // namespace hux_wayland_test
