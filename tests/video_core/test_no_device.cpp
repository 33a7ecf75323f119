// Every public call before video starts and on a destroyed window: its
// failure value and its text.
#include <functional>

#include "video_core_test.h"

namespace hux_video_core_test {
namespace {

// One call under test. A call that returns nothing is written as "call, true" with the comma
// operator: its row can't fail on a value, so for it the error text compared in CheckRows is the
// whole test.
struct Row {
    const char *name;
    std::function<bool(HUX_Window *)> fails;  // true when the call gave its failure value
};

const uint16_t kRamp[256] = {};

// Calls that take a window.
const std::vector<Row> &WindowRows()
{
    // Built on the first call and kept, so the returned reference stays valid. The rows are run on
    // bad handles alone, which is why DestroyWindow can be one of them and the table can be run
    // again. Failure values differ by call: many give -1, HUX_FALSE or nullptr, but the flags and
    // the id give 0, the title an empty string and the brightness 1.0.
    static const std::vector<Row> rows = {
        {"GetWindowDisplayIndex", [](HUX_Window *w) { return HUX_GetWindowDisplayIndex(w) == -1; }},
        {"SetWindowDisplayMode", [](HUX_Window *w) { return HUX_SetWindowDisplayMode(w, nullptr) == -1; }},
        {"GetWindowDisplayMode",
         [](HUX_Window *w) {
             // The 1 put in mode.w must still be there afterwards: a failed call leaves the
             // caller's mode alone.
             HUX_DisplayMode mode = Mode(1, 2);
             return HUX_GetWindowDisplayMode(w, &mode) == -1 && mode.w == 1;
         }},
        {"GetWindowPixelFormat", [](HUX_Window *w) { return HUX_GetWindowPixelFormat(w) == 0; }},
        {"GetWindowID", [](HUX_Window *w) { return HUX_GetWindowID(w) == 0; }},
        {"GetWindowFlags", [](HUX_Window *w) { return HUX_GetWindowFlags(w) == 0; }},
        {"SetWindowData", [](HUX_Window *w) { return HUX_SetWindowData(w, "n", (void *)1) == nullptr; }},
        {"GetWindowData", [](HUX_Window *w) { return HUX_GetWindowData(w, "n") == nullptr; }},
        {"SetWindowTitle", [](HUX_Window *w) { return HUX_SetWindowTitle(w, "t"), true; }},
        {"GetWindowTitle", [](HUX_Window *w) { return std::string(HUX_GetWindowTitle(w)).empty(); }},
        {"SetWindowIcon",
         [](HUX_Window *w) {
             // The error under test is the one set by HUX_SetWindowIcon. It is copied before
             // HUX_FreeSurface runs and put back after it, so that whatever the free does to the
             // error can't reach CheckRows. It goes through "%s" because HUX_SetError takes a
             // format string, where a percent sign in the text would be read as a conversion.
             HUX_Surface *icon = HUX_CreateRGBSurfaceWithFormat(0, 2, 2, 0, HUX_PIXELFORMAT_ARGB8888);
             HUX_SetWindowIcon(w, icon);
             const std::string error = HUX_GetError();
             HUX_FreeSurface(icon);
             HUX_SetError("%s", error.c_str());
             return true;
         }},
        {"SetWindowPosition", [](HUX_Window *w) { return HUX_SetWindowPosition(w, 1, 2), true; }},
        {"GetWindowPosition",
         [](HUX_Window *w) {
             // 5 and 6 are marks. A getter that zeroed its outputs or filled in a real position
             // would change them, so finding both intact shows that nothing was written. The size
             // and limit getters below use the same marks.
             int x = 5, y = 6;
             HUX_GetWindowPosition(w, &x, &y);
             return x == 5 && y == 6;
         }},
        {"SetWindowSize", [](HUX_Window *w) { return HUX_SetWindowSize(w, 1, 2), true; }},
        {"GetWindowSize",
         [](HUX_Window *w) {
             int x = 5, y = 6;
             HUX_GetWindowSize(w, &x, &y);
             return x == 5 && y == 6;
         }},
        {"GetWindowSizeInPixels",
         [](HUX_Window *w) {
             int x = 5, y = 6;
             HUX_GetWindowSizeInPixels(w, &x, &y);
             return x == 5 && y == 6;
         }},
        {"GetWindowBordersSize",
         [](HUX_Window *w) {
             // Unlike the position and size getters, this one does write on failure: each of the
             // four outputs goes from 5 to 0, and the call also returns -1.
             int t = 5, l = 5, b = 5, r = 5;
             return HUX_GetWindowBordersSize(w, &t, &l, &b, &r) == -1 && t == 0 && l == 0 && b == 0 && r == 0;
         }},
        {"SetWindowMinimumSize", [](HUX_Window *w) { return HUX_SetWindowMinimumSize(w, 1, 2), true; }},
        {"GetWindowMinimumSize",
         [](HUX_Window *w) {
             int x = 5, y = 6;
             HUX_GetWindowMinimumSize(w, &x, &y);
             return x == 5 && y == 6;
         }},
        {"SetWindowMaximumSize", [](HUX_Window *w) { return HUX_SetWindowMaximumSize(w, 1, 2), true; }},
        {"GetWindowMaximumSize",
         [](HUX_Window *w) {
             int x = 5, y = 6;
             HUX_GetWindowMaximumSize(w, &x, &y);
             return x == 5 && y == 6;
         }},
        {"SetWindowBordered", [](HUX_Window *w) { return HUX_SetWindowBordered(w, HUX_FALSE), true; }},
        {"SetWindowResizable", [](HUX_Window *w) { return HUX_SetWindowResizable(w, HUX_TRUE), true; }},
        {"SetWindowAlwaysOnTop", [](HUX_Window *w) { return HUX_SetWindowAlwaysOnTop(w, HUX_TRUE), true; }},
        {"ShowWindow", [](HUX_Window *w) { return HUX_ShowWindow(w), true; }},
        {"HideWindow", [](HUX_Window *w) { return HUX_HideWindow(w), true; }},
        {"RaiseWindow", [](HUX_Window *w) { return HUX_RaiseWindow(w), true; }},
        {"MaximizeWindow", [](HUX_Window *w) { return HUX_MaximizeWindow(w), true; }},
        {"MinimizeWindow", [](HUX_Window *w) { return HUX_MinimizeWindow(w), true; }},
        {"RestoreWindow", [](HUX_Window *w) { return HUX_RestoreWindow(w), true; }},
        {"SetWindowFullscreen", [](HUX_Window *w) { return HUX_SetWindowFullscreen(w, HUX_WINDOW_FULLSCREEN) == -1; }},
        {"SetWindowOpacity", [](HUX_Window *w) { return HUX_SetWindowOpacity(w, 0.5f) == -1; }},
        {"GetWindowOpacity",
         [](HUX_Window *w) {
             // 7.0 is a mark as well, outside the usual 0 to 1 of an opacity, so it can't be
             // mistaken for a value read from a window.
             float opacity = 7.0f;
             return HUX_GetWindowOpacity(w, &opacity) == -1 && opacity == 7.0f;
         }},
        {"SetWindowModalFor (modal)", [](HUX_Window *w) { return HUX_SetWindowModalFor(w, w) == -1; }},
        {"SetWindowInputFocus", [](HUX_Window *w) { return HUX_SetWindowInputFocus(w) == -1; }},
        {"FlashWindow", [](HUX_Window *w) { return HUX_FlashWindow(w, HUX_FLASH_BRIEFLY) == -1; }},
        {"SetWindowHitTest", [](HUX_Window *w) { return HUX_SetWindowHitTest(w, nullptr, nullptr) == -1; }},
        {"GetWindowWMInfo",
         [](HUX_Window *w) {
             // The version is filled in before the call, because the struct tells the library
             // which version the caller was built with. The other fields stay unset, and the row
             // reads none of them.
             HUX_SysWMinfo info;
             HUX_VERSION(&info.version);
             return HUX_GetWindowWMInfo(w, &info) == HUX_FALSE;
         }},
        {"GetWindowICCProfile",
         [](HUX_Window *w) {
             size_t size = 9;
             return HUX_GetWindowICCProfile(w, &size) == nullptr && size == 9;
         }},
        {"GetWindowSurface", [](HUX_Window *w) { return HUX_GetWindowSurface(w) == nullptr; }},
        {"UpdateWindowSurface", [](HUX_Window *w) { return HUX_UpdateWindowSurface(w) == -1; }},
        {"UpdateWindowSurfaceRects",
         [](HUX_Window *w) {
             const HUX_Rect rect = {0, 0, 1, 1};
             return HUX_UpdateWindowSurfaceRects(w, &rect, 1) == -1;
         }},
        {"SetWindowGrab", [](HUX_Window *w) { return HUX_SetWindowGrab(w, HUX_TRUE), true; }},
        {"SetWindowMouseGrab", [](HUX_Window *w) { return HUX_SetWindowMouseGrab(w, HUX_TRUE), true; }},
        {"SetWindowKeyboardGrab", [](HUX_Window *w) { return HUX_SetWindowKeyboardGrab(w, HUX_TRUE), true; }},
        {"GetWindowGrab", [](HUX_Window *w) { return HUX_GetWindowGrab(w) == HUX_FALSE; }},
        {"GetWindowMouseGrab", [](HUX_Window *w) { return HUX_GetWindowMouseGrab(w) == HUX_FALSE; }},
        {"GetWindowKeyboardGrab", [](HUX_Window *w) { return HUX_GetWindowKeyboardGrab(w) == HUX_FALSE; }},
        {"SetWindowMouseRect", [](HUX_Window *w) { return HUX_SetWindowMouseRect(w, nullptr) == -1; }},
        {"GetWindowMouseRect", [](HUX_Window *w) { return HUX_GetWindowMouseRect(w) == nullptr; }},
        {"SetWindowBrightness", [](HUX_Window *w) { return HUX_SetWindowBrightness(w, 0.5f) == -1; }},
        {"GetWindowBrightness", [](HUX_Window *w) { return HUX_GetWindowBrightness(w) == 1.0f; }},
        {"SetWindowGammaRamp", [](HUX_Window *w) { return HUX_SetWindowGammaRamp(w, kRamp, kRamp, kRamp) == -1; }},
        {"GetWindowGammaRamp",
         [](HUX_Window *w) {
             // The initializer sets just red[0] to 9 and the other 255 entries to 0, so red[0] is
             // the entry that shows whether the ramp was written.
             uint16_t red[256] = {9};
             return HUX_GetWindowGammaRamp(w, red, nullptr, nullptr) == -1 && red[0] == 9;
         }},
        {"IsShapedWindow", [](HUX_Window *w) { return HUX_IsShapedWindow(w) == HUX_FALSE; }},
        {"SetWindowShape",
         [](HUX_Window *w) {
             // The result is HUX_NONSHAPEABLE_WINDOW instead of -1, yet the error text is still
             // set. As with the icon, that text is saved before the surface is freed and restored
             // afterwards.
             HUX_Surface *shape = HUX_CreateRGBSurfaceWithFormat(0, 2, 2, 0, HUX_PIXELFORMAT_ARGB8888);
             const int result = HUX_SetWindowShape(w, shape, nullptr);
             const std::string error = HUX_GetError();
             HUX_FreeSurface(shape);
             HUX_SetError("%s", error.c_str());
             return result == HUX_NONSHAPEABLE_WINDOW;
         }},
        {"GetShapedWindowMode",
         [](HUX_Window *w) { return HUX_GetShapedWindowMode(w, nullptr) == HUX_NONSHAPEABLE_WINDOW; }},
        {"DestroyWindow", [](HUX_Window *w) { return HUX_DestroyWindow(w), true; }},
    };
    return rows;
}

// Runs each row on one handle and expects the same error text from all of them. The checks use
// EXPECT, so a failing row is named and the rest still run.
void CheckRows(const std::vector<Row> &rows, HUX_Window *window, const char *error)
{
    for (const Row &row : rows) {
        // Without this, the text left by the previous row, which is the same text, would hide a
        // call that sets none.
        HUX_ClearError();
        EXPECT_TRUE(row.fails(window)) << row.name;
        EXPECT_STREQ(HUX_GetError(), error) << row.name;
    }
}

TEST_F(VideoCoreTest, WindowCallsWithoutVideo)
{
    // A non-null pointer to memory that holds no window. It gets the same text as nullptr, which
    // shows that the missing video system is reported ahead of a bad handle.
    HUX_Window *not_a_window = (HUX_Window *)&kRamp;
    CheckRows(WindowRows(), not_a_window, "Video subsystem has not been initialized");
    CheckRows(WindowRows(), nullptr, "Video subsystem has not been initialized");
}

TEST_F(VideoCoreTest, WindowCallsOnADestroyedWindow)
{
    RecordingVideo video;
    ASSERT_EQ(video.Start(), 0);
    HUX_Window *live = HUX_CreateWindow("live", 0, 0, 10, 10, 0);
    HUX_Window *gone = HUX_CreateWindow("gone", 0, 0, 10, 10, 0);
    ASSERT_TRUE(live && gone);
    // The variable keeps its old value after this, like a handle the caller held on to too long.
    // Its id was 2; live has id 1.
    HUX_DestroyWindow(gone);
    // Discards what starting video, creating two windows and destroying one recorded. The log must
    // be empty here for the check after the rows to mean that no row reached the driver.
    video.Take();
    CheckRows(WindowRows(), gone, "Invalid window");
    CheckRows(WindowRows(), nullptr, "Invalid window");
    EXPECT_TRUE(video.calls().empty()) << "the driver never hears of a bad handle";

    HUX_ClearError();
    // The modal row passes one handle as both arguments, so it can't tell which was checked. Here
    // the first window is good and the second alone is bad.
    EXPECT_EQ(HUX_SetWindowModalFor(live, gone), -1);
    EXPECT_STREQ(HUX_GetError(), "Invalid window");
    EXPECT_EQ(HUX_GetWindowFromID(2), nullptr);
    EXPECT_EQ(HUX_GetWindowID(live), 1u) << "the other window stays";
}

TEST_F(VideoCoreTest, OtherCallsWithoutVideo)
{
    const char *uninitialized = "Video subsystem has not been initialized";
    // Each row carries its own error text, since these calls don't share one as the window calls
    // do: the clipboard rows name their operation, and GetWindowFromID returns its nullptr without
    // setting a text. HUX_GetNumVideoDisplays reports failure as 0, not -1, so a loop up to the
    // count simply doesn't run.
    struct Case {
        const char *name;
        std::function<bool()> fails;
        const char *error;
    } cases[] = {
        {"GetNumVideoDisplays", [] { return HUX_GetNumVideoDisplays() == 0; }, uninitialized},
        {"GetDisplayName", [] { return HUX_GetDisplayName(0) == nullptr; }, uninitialized},
        {"GetDisplayBounds",
         [] {
             HUX_Rect r = {1, 1, 1, 1};
             return HUX_GetDisplayBounds(0, &r) == -1 && r.x == 1;
         },
         uninitialized},
        {"GetDisplayUsableBounds",
         [] {
             HUX_Rect r;
             return HUX_GetDisplayUsableBounds(0, &r) == -1;
         },
         uninitialized},
        {"GetDisplayDPI", [] { return HUX_GetDisplayDPI(0, nullptr, nullptr, nullptr) == -1; }, uninitialized},
        {"GetDisplayOrientation", [] { return HUX_GetDisplayOrientation(0) == HUX_ORIENTATION_UNKNOWN; },
         uninitialized},
        {"GetNumDisplayModes", [] { return HUX_GetNumDisplayModes(0) == -1; }, uninitialized},
        {"GetDisplayMode", [] { return HUX_GetDisplayMode(0, 0, nullptr) == -1; }, uninitialized},
        {"GetDesktopDisplayMode", [] { return HUX_GetDesktopDisplayMode(0, nullptr) == -1; }, uninitialized},
        {"GetCurrentDisplayMode", [] { return HUX_GetCurrentDisplayMode(0, nullptr) == -1; }, uninitialized},
        {"GetClosestDisplayMode",
         [] {
             HUX_DisplayMode mode = Mode(1, 1), closest;
             return HUX_GetClosestDisplayMode(0, &mode, &closest) == nullptr;
         },
         uninitialized},
        {"GetPointDisplayIndex",
         [] {
             const HUX_Point p = {0, 0};
             return HUX_GetPointDisplayIndex(&p) == -1;
         },
         uninitialized},
        {"GetRectDisplayIndex",
         [] {
             const HUX_Rect r = {0, 0, 1, 1};
             return HUX_GetRectDisplayIndex(&r) == -1;
         },
         uninitialized},
        {"GetCurrentVideoDriver", [] { return HUX_GetCurrentVideoDriver() == nullptr; }, uninitialized},
        {"CreateWindowFrom", [] { return HUX_CreateWindowFrom(nullptr) == nullptr; }, uninitialized},
        {"GetGrabbedWindow", [] { return HUX_GetGrabbedWindow() == nullptr; }, uninitialized},
        {"GetWindowFromID", [] { return HUX_GetWindowFromID(1) == nullptr; }, ""},
        {"SetClipboardText", [] { return HUX_SetClipboardText("x") == -1; },
         "Video subsystem must be initialized to set clipboard text"},
        {"GetClipboardText",
         [] {
             // Even the failed get returns a string: an allocated empty one, not nullptr. The
             // caller frees it as after a success, and has to read it before doing so.
             char *text = HUX_GetClipboardText();
             const bool empty = text && !*text;
             HUX_free(text);
             return empty;
         },
         "Video subsystem must be initialized to get clipboard text"},
        {"HasClipboardText", [] { return HUX_HasClipboardText() == HUX_FALSE; },
         "Video subsystem must be initialized to check clipboard text"},
        {"SetPrimarySelectionText", [] { return HUX_SetPrimarySelectionText("x") == -1; },
         "Video subsystem must be initialized to set primary selection text"},
        {"GetPrimarySelectionText",
         [] {
             // The primary selection keeps the same contract: failure is an empty string to be
             // freed, told apart from an empty selection by the error text.
             char *text = HUX_GetPrimarySelectionText();
             const bool empty = text && !*text;
             HUX_free(text);
             return empty;
         },
         "Video subsystem must be initialized to get primary selection text"},
        {"HasPrimarySelectionText", [] { return HUX_HasPrimarySelectionText() == HUX_FALSE; },
         "Video subsystem must be initialized to check primary selection text"},
    };
    for (const Case &c : cases) {
        // The GetWindowFromID row depends on this: it expects an empty text, and the row before it
        // leaves one.
        HUX_ClearError();
        EXPECT_TRUE(c.fails()) << c.name;
        EXPECT_STREQ(HUX_GetError(), c.error) << c.name;
    }
}

TEST_F(VideoCoreTest, DisplayIndexOutOfRange)
{
    RecordingVideo video;
    // The displays are set up before Start. Having two of them makes 0 and 1 the valid indices,
    // the range the error text spells out.
    video.displays.resize(2);
    ASSERT_EQ(video.Start(), 0);
    const char *error = "displayIndex must be in the range 0 - 1";
    HUX_Rect rect;
    HUX_DisplayMode mode = Mode(1, 1), closest;
    struct Case {
        const char *name;
        std::function<bool(int)> fails;
    } cases[] = {
        {"GetDisplayName", [](int i) { return HUX_GetDisplayName(i) == nullptr; }},
        {"GetDisplayBounds", [&](int i) { return HUX_GetDisplayBounds(i, &rect) == -1; }},
        {"GetDisplayUsableBounds", [&](int i) { return HUX_GetDisplayUsableBounds(i, &rect) == -1; }},
        {"GetDisplayDPI", [](int i) { return HUX_GetDisplayDPI(i, nullptr, nullptr, nullptr) == -1; }},
        {"GetDisplayOrientation", [](int i) { return HUX_GetDisplayOrientation(i) == HUX_ORIENTATION_UNKNOWN; }},
        {"GetNumDisplayModes", [](int i) { return HUX_GetNumDisplayModes(i) == -1; }},
        {"GetDisplayMode", [&](int i) { return HUX_GetDisplayMode(i, 0, &mode) == -1; }},
        {"GetDesktopDisplayMode", [&](int i) { return HUX_GetDesktopDisplayMode(i, &mode) == -1; }},
        {"GetCurrentDisplayMode", [&](int i) { return HUX_GetCurrentDisplayMode(i, &mode) == -1; }},
        {"GetClosestDisplayMode", [&](int i) { return HUX_GetClosestDisplayMode(i, &mode, &closest) == nullptr; }},
    };
    for (const Case &c : cases) {
        // One step past either end: -1 is just below 0 and 2 is just above 1. Ten rows with two
        // indices give twenty checks of value and text.
        for (int index : {-1, 2}) {
            HUX_ClearError();
            EXPECT_TRUE(c.fails(index)) << c.name << " " << index;
            EXPECT_STREQ(HUX_GetError(), error) << c.name << " " << index;
        }
    }
}

}  // namespace
}  // namespace hux_video_core_test
