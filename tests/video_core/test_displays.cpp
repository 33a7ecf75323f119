// Displays and modes: the sorted lists, the closest mode, bounds, and the
// display a rectangle or a window lies on.
#include <climits>

#include "video_core_test.h"

namespace hux_video_core_test {
namespace {

// The format itself is left out and only its depth is printed, so two formats of equal depth give
// the same text. A test that depends on the format has to compare the format field as well.
std::string Text(const HUX_DisplayMode &m)
{
    return std::to_string(m.w) + "x" + std::to_string(m.h) + "@" + std::to_string(m.refresh_rate) + " " +
        std::to_string(HUX_BITSPERPIXEL(m.format));
}

// Reads the modes in index order through the same calls an application uses, so comparing the
// result with a literal list checks the order as well as the content.
std::vector<std::string> ModeList(int display)
{
    std::vector<std::string> out;
    const int count = HUX_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        HUX_DisplayMode mode;
        EXPECT_EQ(HUX_GetDisplayMode(display, i, &mode), 0);
        out.push_back(Text(mode));
    }
    return out;
}

std::string Bounds(int display)
{
    // The fill of -1 makes a call that returns 0 without writing the rectangle visible: the text
    // would then read "-1,-1,-1,-1" and match no expected bounds.
    HUX_Rect r = {-1, -1, -1, -1};
    EXPECT_EQ(HUX_GetDisplayBounds(display, &r), 0) << HUX_GetError();
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

// Adds nothing to its base and only gives the tests here a suite name of their own. The tests
// describe the displays in video first and then call Start().
class DisplayTest : public RecordingTest { };

TEST_F(DisplayTest, ModesAreSortedAndUnique)
{
    video.displays[0].desktop = Mode(1920, 1080, 60);
    // The desktop mode is in this list too, yet 1920x1080@60 must come out once. The modes are
    // given unsorted, so the order checked below is the work of the core.
    video.displays[0].modes = {Mode(1920, 1080, 60), Mode(1280, 720, 60), Mode(1920, 1080, 144),
                               Mode(1280, 720, 60, HUX_PIXELFORMAT_RGB565)};
    Start();
    // Larger sizes come first, then deeper formats, then faster rates. At 1920x1080 the depths are
    // equal, so 144 precedes 60; at 1280x720 the rates are equal, so 24 bits precede 16.
    EXPECT_EQ(ModeList(0),
              (std::vector<std::string>{"1920x1080@144 24", "1920x1080@60 24", "1280x720@60 24", "1280x720@60 16"}));

    // Width, height, rate and depth all equal those of a listed mode, so the add returns false and
    // the list does not grow. That is why the count below is 4 + 1 = 5 and not 6.
    const HUX_DisplayMode other_order = Mode(1920, 1080, 60, HUX_PIXELFORMAT_BGR888);
    EXPECT_FALSE(HUX_AddDisplayMode(HUX_GetDisplay(0), &other_order)) << "channel order makes no other mode";
    const HUX_DisplayMode with_alpha = Mode(1920, 1080, 60, HUX_PIXELFORMAT_ARGB8888);
    EXPECT_TRUE(HUX_AddDisplayMode(HUX_GetDisplay(0), &with_alpha)) << "32 bits per pixel are more than 24";
    EXPECT_EQ(HUX_GetNumDisplayModes(0), 5);
    // An added mode is sorted in, not appended. The 32-bit mode at 60 Hz now stands ahead of the
    // 24-bit one at 144 Hz, so an index read before an add may name another mode afterwards.
    HUX_DisplayMode first;
    ASSERT_EQ(HUX_GetDisplayMode(0, 0, &first), 0);
    EXPECT_EQ(first.format, (uint32_t)HUX_PIXELFORMAT_ARGB8888) << "deeper before faster at one size";

    HUX_ClearError();
    // With five modes the last index is 4, so 5 is the first one out of range, and the message
    // names the range from the current count. The null output shows that the index check does not
    // depend on having somewhere to write.
    EXPECT_EQ(HUX_GetDisplayMode(0, 5, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "index must be in the range of 0 - 4");
    EXPECT_EQ(HUX_GetDisplayMode(0, -1, nullptr), -1);
    EXPECT_EQ(HUX_GetDisplayMode(0, 4, nullptr), 0) << "no output is asked for";
}

TEST_F(DisplayTest, ClosestMode)
{
    video.displays[0].desktop = Mode(1920, 1080, 60);
    video.displays[0].modes = {Mode(1920, 1080, 60), Mode(1280, 720, 60), Mode(1920, 1080, 144),
                               Mode(1280, 720, 60, HUX_PIXELFORMAT_RGB565)};
    Start();
    // Zero leaves a field open. 1600x900 is not listed, so a mode at least as large in both
    // directions is taken, and of 1920x1080 at 144 and 60 the open rate gives 60. A wish for 100
    // skips 60 and takes 144; for 200 no mode is fast enough and the fastest, 144, has to do.
    // 1921x10 fails on its width alone, since a mode that is too small in one direction is no
    // answer.
    struct Case {
        HUX_DisplayMode request;
        const char *closest;  // nullptr: none
    } cases[] = {
        {Mode(1280, 720, 0, 0), "1280x720@60 24"},
        {Mode(1600, 900, 0, 0), "1920x1080@60 24"},
        {Mode(1920, 1080, 0, 0), "1920x1080@60 24"},
        {Mode(1920, 1080, 100, 0), "1920x1080@144 24"},
        {Mode(1920, 1080, 200, 0), "1920x1080@144 24"},
        {Mode(1280, 720, 0, HUX_PIXELFORMAT_RGB565), "1280x720@60 16"},
        {Mode(2560, 1440, 0, 0), nullptr},
        {Mode(1921, 10, 0, 0), nullptr},
        {Mode(0, 0, 0, 0), "1280x720@60 24"},
    };
    for (const Case &c : cases) {
        // A size of -1 matches none of the expected texts, so an output that was left unwritten
        // cannot pass.
        HUX_DisplayMode closest = Mode(-1, -1);
        // The no-match cases expect an empty error text, which proves something only if nothing is
        // left over from an earlier call.
        HUX_ClearError();
        HUX_DisplayMode *result = HUX_GetClosestDisplayMode(0, &c.request, &closest);
        if (c.closest) {
            // On success the returned pointer is the caller's own output, not an entry of the
            // display's list. The assertion stops the test on null, before the content is
            // compared.
            ASSERT_EQ(result, &closest) << Text(c.request);
            EXPECT_EQ(Text(closest), c.closest) << Text(c.request);
        } else {
            EXPECT_EQ(result, nullptr) << Text(c.request);
            EXPECT_STREQ(HUX_GetError(), "") << "no match is not an error";
        }
    }

    // Request and output are one struct, so the request has to be used up before the answer is
    // written over it. 1600x900 goes in and 1920x1080 at 60 comes out.
    HUX_DisplayMode both = Mode(1600, 900, 0, 0);
    EXPECT_EQ(HUX_GetClosestDisplayMode(0, &both, &both), &both) << "the request may be the answer";
    EXPECT_EQ(Text(both), "1920x1080@60 24");

    // A missing request also returns null but does set an error text, which is how a caller tells
    // it from a request that no mode fits.
    EXPECT_EQ(HUX_GetClosestDisplayMode(0, nullptr, &both), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'mode/closest' is invalid");
}

// Runs on the offscreen driver instead of the recorded one. Unlike in the test above, a size that
// is asked for comes back as it is instead of being raised to a listed mode.
TEST_F(VideoCoreTest, ZeroModeFitsEveryRequest)
{
    HUX_SetHint("HUX_VIDEODRIVER", "offscreen");
    ASSERT_EQ(HUX_VideoInit(nullptr), 0);
    HUX_DisplayMode request, closest;
    // Size, rate and format are all open here, and the answer fills them with 640x480 in RGB888.
    HUX_zero(request);
    ASSERT_NE(HUX_GetClosestDisplayMode(0, &request, &closest), nullptr);
    EXPECT_EQ(closest.format, (uint32_t)HUX_PIXELFORMAT_RGB888);
    EXPECT_EQ(closest.w, 640);
    EXPECT_EQ(closest.h, 480);
    // Fields that are set are taken over unchanged, while the rate, 0 in the request, is still 0
    // in the answer: "300x200@0 16".
    request = Mode(300, 200, 0, HUX_PIXELFORMAT_RGB565);
    ASSERT_NE(HUX_GetClosestDisplayMode(0, &request, &closest), nullptr);
    EXPECT_EQ(Text(closest), "300x200@0 16");
}

TEST_F(DisplayTest, BoundsSideBySide)
{
    video.displays.resize(3);
    video.displays[0].desktop = Mode(1024, 768);
    video.displays[1].desktop = Mode(800, 600);
    video.displays[2].desktop = Mode(640, 480);
    Start();
    // Without an answer from the driver, a display begins where the one before it ends, with its
    // top at 0. The third one starts at 1024 + 800 = 1824.
    EXPECT_EQ(Bounds(0), "0,0,1024,768");
    EXPECT_EQ(Bounds(1), "1024,0,800,600");
    EXPECT_EQ(Bounds(2), "1824,0,640,480");

    // The driver now answers for display 0, and display 1 is placed from that answer: x is 100 +
    // 1000 = 1100 and y is 50. Its size still comes from its own desktop mode.
    video.displays[0].bounds = HUX_Rect{100, 50, 1000, 700};
    EXPECT_EQ(Bounds(1), "1100,50,800,600") << "a driver answer places the next display";
    video.displays[1].bounds = HUX_Rect{-800, 0, 800, 600};
    // Drops the queries made so far, so that the list below holds just those of the next call. It
    // must name display 1 alone: once that display has an answer, its left neighbour is not asked.
    video.bounds_queries.clear();
    EXPECT_EQ(Bounds(1), "-800,0,800,600");
    EXPECT_EQ(video.bounds_queries, std::vector<int>{1}) << "a driver answer ends the search";

    EXPECT_EQ(HUX_GetDisplayBounds(0, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'rect' is invalid");
    EXPECT_EQ(HUX_GetDisplayUsableBounds(0, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'rect' is invalid");
}

TEST_F(DisplayTest, UsableBounds)
{
    video.displays.resize(2);
    video.displays[1].usable = HUX_Rect{1024, 30, 1024, 700};
    Start();
    // The hint counts for display 0 only; display 1 keeps the driver's 1024,30,1024,700 even while
    // "5,6,7,8" is set. A hint with three numbers instead of four is ignored, and display 0 falls
    // back to its full bounds because the driver gives no usable area for it.
    struct Case {
        const char *hint;
        int display;
        HUX_Rect expected;
    } cases[] = {
        {nullptr, 0, {0, 0, 1024, 768}}, {nullptr, 1, {1024, 30, 1024, 700}},   {"5,6,7,8", 0, {5, 6, 7, 8}},
        {"5,6,7", 0, {0, 0, 1024, 768}}, {"5,6,7,8", 1, {1024, 30, 1024, 700}},
    };
    for (const Case &c : cases) {
        if (c.hint) {
            HUX_SetHint("HUX_DISPLAY_USABLE_BOUNDS", c.hint);
        } else {
            // A hint outlives the loop pass that set it, so the unset case has to reset it and not
            // merely skip the call. This keeps the cases independent of their order.
            HUX_ResetHint("HUX_DISPLAY_USABLE_BOUNDS");
        }
        HUX_Rect r;
        ASSERT_EQ(HUX_GetDisplayUsableBounds(c.display, &r), 0);
        // Going through vectors compares the four fields at once and prints the numbers when they
        // differ.
        EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}),
                  std::vector<int>({c.expected.x, c.expected.y, c.expected.w, c.expected.h}))
            << (c.hint ? c.hint : "unset") << " display " << c.display;
    }
}

TEST_F(DisplayTest, NamesDpiAndOrientation)
{
    video.displays.resize(2);
    // Only the second display gets a name and a DPI; the first one stays bare to show what happens
    // without them.
    video.displays[1].name = "Second";
    video.displays[1].dpi = std::array<float, 3>{96.0f, 97.0f, 98.0f};
    Start();
    EXPECT_EQ(HUX_GetNumVideoDisplays(), 2);
    EXPECT_STREQ(HUX_GetDisplayName(0), "0") << "a display without a name gets its index";
    EXPECT_STREQ(HUX_GetDisplayName(1), "Second");
    // Both sides are char pointers, so this compares addresses, while the line above compares the
    // text.
    EXPECT_NE(HUX_GetDisplayName(1), video.displays[1].name) << "the core keeps its own copy";

    float d = 0, h = 0, v = 0;
    EXPECT_EQ(HUX_GetDisplayDPI(1, &d, &h, &v), 0);
    EXPECT_EQ(std::vector<float>({d, h, v}), std::vector<float>({96.0f, 97.0f, 98.0f}));
    // The three outputs are optional one by one, so a caller may ask for the horizontal value
    // alone.
    EXPECT_EQ(HUX_GetDisplayDPI(1, nullptr, &h, nullptr), 0);
    EXPECT_EQ(HUX_GetDisplayDPI(0, &d, &h, &v), -1) << "the driver's failure";
    // A driver without the function is another case than a driver whose function fails: display 1,
    // which had an answer a moment ago, now gets the text for an unsupported operation.
    video.device()->GetDisplayDPI = nullptr;
    EXPECT_EQ(HUX_GetDisplayDPI(1, &d, &h, &v), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");

    EXPECT_EQ(HUX_GetDisplayOrientation(1), HUX_ORIENTATION_UNKNOWN);
    // Sending the event is what changes the stored orientation, and the getter afterwards returns
    // the value the event carried.
    HUX_SendDisplayEvent(HUX_GetDisplay(1), HUX_DISPLAYEVENT_ORIENTATION, HUX_ORIENTATION_PORTRAIT);
    EXPECT_EQ(HUX_GetDisplayOrientation(1), HUX_ORIENTATION_PORTRAIT);

    // 1920 pixels over 16 inches and 1080 over 9 both give 120, so the diagonal must give 120 as
    // well. A size of zero yields 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(HUX_ComputeDiagonalDPI(1920, 1080, 16.0f, 9.0f), 120.0f);
    EXPECT_EQ(HUX_ComputeDiagonalDPI(1920, 1080, 0.0f, 0.0f), 0.0f);
}

TEST_F(DisplayTest, ModesOnDemand)
{
    video.displays[0].list_desktop = false;
    // The list is empty after the start because the desktop mode is kept out of it. The first look
    // at the modes makes the driver add these two, and they come out sorted although the smaller
    // one is added first. ModeList makes three calls, but the driver is asked once.
    video.displays[0].lazy_modes = {Mode(800, 600), Mode(1024, 768)};
    Start();
    EXPECT_EQ(ModeList(0), (std::vector<std::string>{"1024x768@60 24", "800x600@60 24"}));
    EXPECT_EQ(video.Count("GetDisplayModes"), 1) << "asked only while the list is empty";
}

TEST_F(DisplayTest, DisplaysComeAndGo)
{
    Start();
    HUX_VideoDisplay added;
    HUX_zero(added);
    added.desktop_mode = added.current_mode = Mode(640, 480);
    // The second argument decides whether an event is posted. The first add gets index 1 and posts
    // one, the second gets index 2 in silence, so the queue below holds a single event.
    EXPECT_EQ(HUX_AddVideoDisplay(&added, HUX_TRUE), 1);
    EXPECT_EQ(HUX_AddVideoDisplay(&added, HUX_FALSE), 2);
    HUX_Event e;
    ASSERT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(e.type, (uint32_t)HUX_DISPLAYEVENT);
    EXPECT_EQ(e.display.event, HUX_DISPLAYEVENT_CONNECTED);
    EXPECT_EQ(e.display.display, 1u);
    EXPECT_EQ(HUX_PollEvent(&e), 0);

    // The driver that removes a display frees what it placed there.
    HUX_ResetDisplayModes(1);
    // The name must be fetched before the removal, because afterwards index 1 belongs to another
    // display, and it is freed after the removal, when no display refers to it any more.
    char *name = HUX_GetDisplay(1)->name;
    HUX_DelVideoDisplay(1);
    HUX_free(name);
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 2);
    // The display at index 2 moves down to index 1 but keeps the name "2", which it got when it
    // was added. A name made from an index therefore need not agree with the present index.
    EXPECT_STREQ(HUX_GetDisplayName(1), "2") << "the rest keeps its order";
    ASSERT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(e.display.event, HUX_DISPLAYEVENT_DISCONNECTED);
    // The event carries the index the display had before the removal. By the time it is read, that
    // index already names the next display.
    EXPECT_EQ(e.display.display, 1u);
    // An index past the end removes nothing.
    HUX_DelVideoDisplay(5);
    EXPECT_EQ(HUX_GetNumVideoDisplays(), 2);
}

TEST_F(DisplayTest, RectanglesAndPointsFindTheirDisplay)
{
    video.displays.resize(2);
    Start();
    // Display 0 covers x from 0 to 1023 and display 1 from 1024 to 2047. The middle of a rectangle
    // decides: x 1000 with width 100 has its middle at 1050, on display 1, but with width 40 at
    // 1020, on display 0. A middle outside both, such as that of the rectangle at -500, goes to
    // the nearest display.
    struct Case {
        HUX_Rect rect;
        int display;
    } cases[] = {
        {{0, 0, 100, 100}, 0},     {{1000, 0, 100, 100}, 1}, {{1000, 0, 40, 10}, 0}, {{-500, 300, 100, 100}, 0},
        {{3000, 2000, 10, 10}, 1}, {{2047, 767, 1, 1}, 1},   {{2048, 0, 1, 1}, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_GetRectDisplayIndex(&c.rect), c.display) << c.rect.x << "," << c.rect.y;
        // The same middle is worked out here, so both lookups have to agree. Half of width 1 is 0
        // in integers, which keeps 2047 on the last column of display 1.
        const HUX_Point p = {c.rect.x + c.rect.w / 2, c.rect.y + c.rect.h / 2};
        EXPECT_EQ(HUX_GetPointDisplayIndex(&p), c.display) << p.x << "," << p.y;
    }
    // Rectangles whose middle lies past INT_MAX go to the nearest display.
    const Case far[] = {{{INT_MAX - 10, 0, 100, 100}, 1}, {{0, INT_MAX - 10, 100, 100}, 0}};
    // INT_MAX - 10 + 50 does not fit an int. The point lookup is left out here because its
    // argument could not hold that middle.
    for (const Case &c : far) EXPECT_EQ(HUX_GetRectDisplayIndex(&c.rect), c.display) << c.rect.x << "," << c.rect.y;
    // Points at the ends of the int range: the distances to the displays
    // outgrow 64 bits.
    const struct {
        HUX_Point point;
        int display;
    } extremes[] = {{{INT_MIN, INT_MIN}, 0}, {{INT_MAX, INT_MAX}, 1}, {{INT_MIN, INT_MAX}, 0}, {{INT_MAX, INT_MIN}, 1}};
    // From INT_MIN to x = 0 is 2^31, whose square is 2^62. The same distance in y brings the sum
    // to 2^63, one more than the largest signed 64-bit number, and a sum that wrapped around could
    // name the wrong display.
    for (const auto &e : extremes)
        EXPECT_EQ(HUX_GetPointDisplayIndex(&e.point), e.display) << e.point.x << "," << e.point.y;
    EXPECT_EQ(HUX_GetRectDisplayIndex(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'rect' is invalid");
    EXPECT_EQ(HUX_GetPointDisplayIndex(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'point' is invalid");

    HUX_Window *window = Window(100, 100, HUX_WINDOW_FULLSCREEN, (int)HUX_WINDOWPOS_CENTERED_DISPLAY(1), 0);
    // The window stays alive while its display goes away, so the display gives up its owner before
    // it is removed.
    HUX_GetDisplay(1)->fullscreen_window = nullptr;
    // Removal runs from the highest index down, since removing a display moves the later ones. As
    // above, the pointers are read before the removal and freed after it.
    for (int i = 1; i >= 0; --i) {
        HUX_ResetDisplayModes(i);
        char *name = HUX_GetDisplay(i)->name;
        void *data = HUX_GetDisplayDriverData(i);
        HUX_DelVideoDisplay(i);
        HUX_free(name);
        HUX_free(data);
    }
    const HUX_Rect rect = {0, 0, 1, 1};
    // A rectangle outside the displays still gets the nearest one, so -1 for a valid rectangle
    // means that there is no display at all. Callers must test for it before they use the result
    // as an index.
    EXPECT_EQ(HUX_GetRectDisplayIndex(&rect), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't find any displays");

    // Without displays nothing reads one.
    window->x = (int)HUX_WINDOWPOS_CENTERED;
    EXPECT_EQ(HUX_GetWindowDisplayIndex(window), -1);
    EXPECT_EQ(HUX_GetWindowPixelFormat(window), 0u);
    int x = 5, y = 5;
    // A centred position is worked out from a display. With none left, the outputs are still
    // written, and 0,0 replaces the 5,5 put there before.
    HUX_GetWindowPosition(window, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    HUX_DisplayMode mode;
    EXPECT_EQ(HUX_GetWindowDisplayMode(window, &mode), -1);
    EXPECT_EQ(HUX_SetWindowFullscreen(window, 0), -1);
    // This only has to return; a centred position has no display to be worked out from.
    HUX_SetWindowPosition(window, (int)HUX_WINDOWPOS_CENTERED, 3);
    EXPECT_NE(HUX_CreateWindow("no display", (int)HUX_WINDOWPOS_UNDEFINED, 0, 10, 10, HUX_WINDOW_FULLSCREEN), nullptr);
}

TEST_F(DisplayTest, WindowDisplayIndex)
{
    video.displays.resize(2);
    Start();
    // A special position can carry a display number, in x or in y. Number 7 does not exist and
    // falls back to display 0. Plain coordinates are looked up by place: 1500 lies past 1024 and
    // so on display 1.
    struct Case {
        int x, y;
        int display;
    } cases[] = {
        {(int)HUX_WINDOWPOS_CENTERED_DISPLAY(1), 0, 1},
        {(int)HUX_WINDOWPOS_CENTERED_DISPLAY(7), 0, 0},
        {(int)HUX_WINDOWPOS_UNDEFINED_DISPLAY(1), 0, 1},
        {10, (int)HUX_WINDOWPOS_CENTERED_DISPLAY(1), 1},
        {1500, 10, 1},
        {10, 10, 0},
    };
    HUX_Window *window = Window();
    for (const Case &c : cases) {
        // The fields are written directly, so the lookup sees the special values exactly as the
        // table gives them.
        window->x = c.x;
        window->y = c.y;
        EXPECT_EQ(HUX_GetWindowDisplayIndex(window), c.display) << std::hex << c.x << " " << c.y;
    }
    window->x = window->y = 10;
    // At 10,10 the window lies on display 0, so the answer 1 can only come from the ownership,
    // which outranks the position.
    HUX_GetDisplay(1)->fullscreen_window = window;
    EXPECT_EQ(HUX_GetWindowDisplayIndex(window), 1) << "the display it owns in fullscreen";
    // Without this reset the next check would pass through the ownership and say nothing about the
    // driver's answer.
    HUX_GetDisplay(1)->fullscreen_window = nullptr;
    video.window_display_index = 1;
    EXPECT_EQ(HUX_GetWindowDisplayIndex(window), 1) << "the driver knows best";
}

TEST_F(DisplayTest, DisplayModeSwitches)
{
    video.displays[0].modes = {Mode(1024, 768), Mode(800, 600), Mode(800, 600, 75)};
    Start();
    HUX_VideoDisplay *display = HUX_GetDisplay(0);

    // The open rate is filled with the current 60. 800x600 is listed at 60 and at 75, both fast
    // enough, and the slower one is taken.
    const HUX_DisplayMode small = Mode(800, 600, 0, 0);
    EXPECT_EQ(HUX_SetDisplayModeForDisplay(display, &small), 0);
    EXPECT_EQ(video.Take(), std::vector<std::string>{"SetDisplayMode 0 800x600@60"})
        << "zero fields come from the current mode: the slowest refresh that reaches its 60";
    EXPECT_EQ(HUX_SetDisplayModeForDisplay(display, &small), 0);
    EXPECT_TRUE(video.Take().empty()) << "the current mode again does not reach the driver";

    // A null request stands for the desktop mode.
    EXPECT_EQ(HUX_SetDisplayModeForDisplay(display, nullptr), 0);
    EXPECT_EQ(video.Take(), std::vector<std::string>{"SetDisplayMode 0 1024x768@60"}) << "back to the desktop";

    const HUX_DisplayMode huge = Mode(4000, 3000);
    EXPECT_EQ(HUX_SetDisplayModeForDisplay(display, &huge), -1);
    EXPECT_STREQ(HUX_GetError(), "No video mode large enough for 4000x3000");

    // The request must differ from the current mode, here the desktop, or the driver would not be
    // called and could not refuse. The stored mode changes only after the driver has accepted.
    video.results["SetDisplayMode"] = -1;
    EXPECT_EQ(HUX_SetDisplayModeForDisplay(display, &small), -1);
    EXPECT_STREQ(HUX_GetError(), "SetDisplayMode failed");
    EXPECT_EQ(display->current_mode.w, 1024) << "a refused mode is not current";

    video.device()->SetDisplayMode = nullptr;
    EXPECT_EQ(HUX_SetDisplayModeForDisplay(display, &small), -1);
    EXPECT_STREQ(HUX_GetError(), "HUX video driver doesn't support changing display mode");

    // This flag is looked at before the size and before the missing driver function: the request
    // that failed above for its size now returns 0. Success on such a device does not mean that
    // the mode changed, so current_mode has to be read.
    video.device()->quirk_flags = HUX_VIDEO_QUIRK_DISABLE_DISPLAY_MODE_SWITCHING;
    EXPECT_EQ(HUX_SetDisplayModeForDisplay(display, &huge), 0) << "the device never switches";
    EXPECT_EQ(display->current_mode.w, 1024);
}

TEST_F(DisplayTest, WindowDisplayModes)
{
    video.displays[0].modes = {Mode(1024, 768), Mode(800, 600)};
    Start();
    // No display mode has been asked for, so the window's own 700x500 becomes the request, and
    // 800x600 is the smallest listed mode that holds it.
    HUX_Window *window = Window(700, 500);
    HUX_DisplayMode mode;
    ASSERT_EQ(HUX_GetWindowDisplayMode(window, &mode), 0);
    EXPECT_EQ(Text(mode), "800x600@60 24") << "the windowed size stands in for a zero request";

    // Width and height are filled in separately: the request becomes 1024 wide and 500 high, and
    // 1024x768 is the closest mode.
    const HUX_DisplayMode wanted = Mode(1024, 0, 0, 0);
    ASSERT_EQ(HUX_SetWindowDisplayMode(window, &wanted), 0);
    ASSERT_EQ(HUX_GetWindowDisplayMode(window, &mode), 0);
    EXPECT_EQ(Text(mode), "1024x768@60 24");

    const HUX_DisplayMode too_big = Mode(2000, 0, 0, 0);
    // A mode that fits no display mode shows up as an error when the window's mode is next read,
    // because the match is made there.
    HUX_SetWindowDisplayMode(window, &too_big);
    mode = Mode(1, 1);
    EXPECT_EQ(HUX_GetWindowDisplayMode(window, &mode), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't find display mode match");
    EXPECT_EQ(mode.w, 0) << "the answer is zeroed";

    // The stored width of 2000 is still there and still matches nothing, but in this state it is
    // not consulted.
    window->flags |= HUX_WINDOW_FULLSCREEN_DESKTOP;
    ASSERT_EQ(HUX_GetWindowDisplayMode(window, &mode), 0);
    EXPECT_EQ(Text(mode), "1024x768@60 24") << "desktop fullscreen uses the desktop mode";
    window->flags &= ~HUX_WINDOW_FULLSCREEN_DESKTOP;

    EXPECT_EQ(HUX_GetWindowDisplayMode(window, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'mode' is invalid");
    EXPECT_EQ(HUX_GetWindowPixelFormat(window), (uint32_t)HUX_PIXELFORMAT_RGB888);
}

TEST_F(DisplayTest, FullscreenWindowTakesItsModeAtOnce)
{
    video.displays[0].modes = {Mode(1024, 768), Mode(800, 600)};
    Start();
    HUX_Window *window = Window(800, 600, HUX_WINDOW_FULLSCREEN);
    ASSERT_EQ(HUX_GetDisplay(0)->fullscreen_window, window);
    // Creating the window has already switched the mode and posted events. Both records are
    // emptied, so that what follows belongs to the new mode alone.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    video.Take();

    const HUX_DisplayMode wanted = Mode(1024, 768, 0, 0);
    // For a windowed window the request just waits; here the window owns its display, so the
    // switch, the new size and the events follow within the call. SIZE_CHANGED comes before
    // RESIZED.
    ASSERT_EQ(HUX_SetWindowDisplayMode(window, &wanted), 0);
    EXPECT_EQ(video.Calls("SetDisplayMode"), std::vector<std::string>{"SetDisplayMode 0 1024x768@60"});
    EXPECT_EQ(window->w, 1024);
    EXPECT_EQ(
        TakeWindowEvents(window),
        (std::vector<WindowEvent>{{HUX_WINDOWEVENT_SIZE_CHANGED, 1024, 768}, {HUX_WINDOWEVENT_RESIZED, 1024, 768}}));
}

}  // namespace
}  // namespace hux_video_core_test
