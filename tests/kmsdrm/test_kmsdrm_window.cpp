// KMS/DRM windows on scripted cards and the scripted EGL library: surfaces,
// mode sets and page flips, swap intervals, the flip timeout, gamma, the
// window-system information and the hardware cursor.
#include <gtest/gtest.h>

#include "kms_test.h"

#include "events/HUX_mouse_c.h"

namespace {

using hux_test::KMSDRMTest;
using hux_test::LogCapture;

// Follows GL windows from their creation to the frames shown on a scripted card. Open makes a
// window and its context, each swap then reaches the card as a mode set or a page flip, and the
// script records these calls in order for the tests to compare. Close takes both down again, which
// restores what the CRTC showed at start. The context is kept in one member, so a test closes one
// window before it opens the next. Cursor, gamma and window information are checked on the same
// setup.
class KMSDRMWindowTest : public KMSDRMTest {
protected:
    HUX_Window *Open(int w = 800, int h = 600, uint32_t flags = 0)
    {
        HUX_Window *window = HUX_CreateWindow("kms", 0, 0, w, h, HUX_WINDOW_OPENGL | flags);
        EXPECT_NE(window, nullptr) << HUX_GetError();
        if (window) {
            context = HUX_GL_CreateContext(window);
            EXPECT_NE(context, nullptr) << HUX_GetError();
        }
        return window;
    }
    void Close(HUX_Window *window)
    {
        // The context goes first, while the window it was made for still exists.
        HUX_GL_DeleteContext(context);
        context = nullptr;
        HUX_DestroyWindow(window);
    }
    HUX_GLContext context = nullptr;
};

// Walks one window through its whole life. A buffer of a new size needs a mode set, and later
// frames of the same size need just a flip. Closing the window puts the old picture back.
TEST_F(KMSDRMWindowTest, FirstFrameSetsTheModeLaterOnesFlip)
{
    Start();
    HUX_Window *window = Open(800, 600);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(kms.open_cards(), 1) << "the first window opens the card";
    ASSERT_EQ(kms.surface_sizes.size(), 1u);
    EXPECT_EQ(kms.surface_sizes[0], std::make_pair(1024u, 768u)) << "the closest listed mode";
    EXPECT_TRUE(kms.set_crtc.empty());
    // 800x600 is not listed, so the window itself is resized to the mode that was chosen.
    int w = 0, h = 0;
    HUX_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);

    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    ASSERT_EQ(kms.set_crtc.size(), 1u) << "the first frame by a mode set";
    EXPECT_EQ(kms.set_crtc[0].crtc, 10u);
    EXPECT_EQ(kms.set_crtc[0].connector, 30u);
    EXPECT_EQ(kms.set_crtc[0].mode.hdisplay, 1024);
    // 7 is the framebuffer the CRTC had at start, so the first frame must bring in another one.
    EXPECT_NE(kms.set_crtc[0].fb, 7u);
    EXPECT_TRUE(kms.flip_flags.empty());

    // Four more swaps must give four flips, each asking for a completion event, and no further
    // mode set.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    }
    EXPECT_EQ(kms.set_crtc.size(), 1u);
    EXPECT_EQ(kms.flip_flags, std::vector<uint32_t>(4, DRM_MODE_PAGE_FLIP_EVENT));
    // Five frames have been shown by now, so framebuffers must be reused with their buffers and
    // not added for each frame.
    EXPECT_LE(kms.framebuffers, 3) << "one framebuffer per buffer object";

    // A size change remakes the surfaces at once, so that the next frame is
    // drawn into them; its swap sets the mode.
    HUX_SetWindowSize(window, 1280, 720);
    EXPECT_FALSE(Data(window)->surfaces_dirty);
    EXPECT_EQ(kms.surface_sizes.back(), std::make_pair(1280u, 720u));
    // The calls so far are the first frame's mode set and the return to the initial mode. The
    // third, to 1280 wide, waits for the swap below.
    ASSERT_EQ(kms.set_crtc.size(), 2u) << "the initial mode goes back in between";
    EXPECT_EQ(kms.set_crtc[1].fb, 7u);
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    ASSERT_EQ(kms.set_crtc.size(), 3u);
    EXPECT_EQ(kms.set_crtc[2].mode.hdisplay, 1280);

    Close(window);
    EXPECT_EQ(kms.set_crtc.back().fb, 7u) << "the framebuffer found at start";
    EXPECT_EQ(kms.set_crtc.back().mode.hdisplay, 1920);
    EXPECT_EQ(kms.open_cards(), 0) << "the last window closes the card";
    // EGL and the GBM device go with the last window, so the next window has to build both again.
    EXPECT_EQ(Device()->egl_data, nullptr);
    EXPECT_EQ(kms.gbm_devices, 0);

    HUX_Window *again = Open();
    ASSERT_NE(again, nullptr) << "a new window starts again";
    EXPECT_EQ(kms.open_cards(), 1);
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(again), 1);
    EXPECT_EQ(kms.set_crtc.back().mode.hdisplay, 1024);
    Close(again);
}

// An async flip needs both interval 0 and a card that can do it. If either is missing, the swap
// falls back to an ordinary flip and does not fail.
TEST_F(KMSDRMWindowTest, AsyncFlipsOnlyAtIntervalZeroWithTheCapability)
{
    struct Case {
        int interval;
        bool capable;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, true, DRM_MODE_PAGE_FLIP_EVENT | DRM_MODE_PAGE_FLIP_ASYNC},
        {1, true, DRM_MODE_PAGE_FLIP_EVENT},
        {0, false, DRM_MODE_PAGE_FLIP_EVENT},
    };
    for (const Case &c : cases) {
        // Set before Start, because the driver asks for this capability while it sets up the
        // displays.
        kms.cards[0].async_cap = c.capable;
        kms.flip_flags.clear();
        Start();
        HUX_Window *window = Open();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(HUX_GL_SetSwapInterval(c.interval), 0) << HUX_GetError();
        // Two swaps give exactly one flip to look at, since the first frame goes out by a mode
        // set.
        HUX_GL_SwapWindow(window);
        HUX_GL_SwapWindow(window);
        ASSERT_EQ(kms.flip_flags.size(), 1u);
        EXPECT_EQ(kms.flip_flags[0], c.flags) << "interval " << c.interval << ", capable " << c.capable;
        Close(window);
        HUX_VideoQuit();
    }
}

// The interval can be set once a window has brought EGL up, and just to 0 or 1. A refused value
// leaves the earlier one in force.
TEST_F(KMSDRMWindowTest, SwapIntervals)
{
    Start();
    // Calls the driver directly while no window exists, so its own check for EGL is the one that
    // answers.
    EXPECT_EQ(Device()->GL_SetSwapInterval(Device(), 1), -1);
    EXPECT_STREQ(HUX_GetError(), "EGL not initialized");
    HUX_Window *window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(HUX_GL_SetSwapInterval(1), 0);
    EXPECT_EQ(HUX_GL_SetSwapInterval(2), -1);
    EXPECT_STREQ(HUX_GetError(), "Only swap intervals of 0 or 1 are supported");
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 1) << "unchanged";
    Close(window);
}

// A swap first waits for the flip before it. If that wait runs out, the swap fails and queues
// nothing, but the window recovers once the completion arrives.
TEST_F(KMSDRMWindowTest, AFlipThatNeverCompletesTimesOut)
{
    Start();
    HUX_Window *window = Open();
    ASSERT_NE(window, nullptr);
    // Keeps completions back until DeliverFlips. The first swap is a mode set, so the second one
    // leaves the flip pending.
    kms.hold_flips = true;
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    EXPECT_TRUE(Data(window)->flip_pending);

    LogCapture log;
    const uint64_t start = HUX_GetTicks64();
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 0);
    const uint64_t waited = HUX_GetTicks64() - start;
    // The lower bound shows that the swap really waited, and the upper one that it gave up. The
    // exact time is left open for slow machines.
    EXPECT_GE(waited, 900u);
    EXPECT_LT(waited, 5000u);
    EXPECT_TRUE(log.Has("DRM poll timeout"));
    EXPECT_TRUE(log.Has("Wait for previous pageflip failed"));
    EXPECT_TRUE(Data(window)->flip_pending) << "a late completion still counts";
    // Still the one flip from before: the failed swap must not put a second on top of it.
    EXPECT_EQ(kms.flip_flags.size(), 1u);

    // The late completion clears the pending flip, so the next swap goes through and makes it two.
    kms.DeliverFlips();
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    EXPECT_EQ(kms.flip_flags.size(), 2u);
    // Completes the last flip as well, so that Close finds none outstanding.
    kms.DeliverFlips();
    Close(window);
}

// A switch through the driver remakes the surfaces at once, but the new mode reaches the CRTC with
// the first frame of that size.
TEST_F(KMSDRMWindowTest, DisplayModeAppliesAtTheNextSwap)
{
    Start();
    HUX_Window *window = Open(1920, 1080, HUX_WINDOW_FULLSCREEN);
    ASSERT_NE(window, nullptr);
    HUX_GL_SwapWindow(window);
    ASSERT_FALSE(kms.set_crtc.empty());
    EXPECT_EQ(kms.set_crtc.back().mode.hdisplay, 1920);
    // Remembers the count, so that the single call made by the switch itself can be told apart
    // from those before it.
    const size_t mode_sets = kms.set_crtc.size();

    HUX_DisplayMode mode;
    ASSERT_EQ(HUX_GetDisplayMode(0, 1, &mode), 0);  // 1280x720
    ASSERT_EQ(mode.w, 1280);
    ASSERT_EQ(Device()->SetDisplayMode(Device(), HUX_GetDisplay(0), &mode), 0);
    EXPECT_EQ(kms.surface_sizes.back(), std::make_pair(1280u, 720u)) << "surfaces for the next frame";
    ASSERT_EQ(kms.set_crtc.size(), mode_sets + 1);
    EXPECT_EQ(kms.set_crtc.back().fb, 7u) << "the initial mode in between";
    HUX_GL_SwapWindow(window);
    EXPECT_EQ(kms.set_crtc.back().mode.hdisplay, 1280);
    Close(window);
}

// Surfaces are remade at the change itself unless the window's context is not current on this
// thread. In that case the change is just marked and left to the window's next swap.
TEST_F(KMSDRMWindowTest, SurfacesOfAChangeAreMadeBeforeTheNextFrame)
{
    Start();
    // Made full-screen before it has a context: its first frame is drawn
    // into the surfaces of the full-screen mode.
    HUX_Window *window = HUX_CreateWindow("kms", 0, 0, 800, 600, HUX_WINDOW_OPENGL | HUX_WINDOW_FULLSCREEN_DESKTOP);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    EXPECT_FALSE(Data(window)->surfaces_dirty);
    EXPECT_EQ(kms.surface_sizes.back(), std::make_pair(1920u, 1080u));
    // No frame has been shown yet, so dropping the first surfaces must not touch the CRTC.
    EXPECT_TRUE(kms.set_crtc.empty()) << "surfaces that showed nothing restore nothing";
    context = HUX_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << HUX_GetError();
    // The count must stay the same over the next swap: surfaces replaced there would lose the
    // frame already drawn.
    const size_t made = kms.surface_sizes.size();
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    EXPECT_EQ(kms.surface_sizes.size(), made) << "none made at the swap";
    EXPECT_EQ(kms.set_crtc.back().mode.hdisplay, 1920);

    // Not current here: another thread may draw into it, so its own swap
    // remakes them.
    ASSERT_EQ(HUX_GL_MakeCurrent(window, nullptr), 0);
    HUX_SetWindowFullscreen(window, 0);
    // Marked but not carried out: the surface count is unchanged until the context is current
    // again and the window swaps.
    EXPECT_TRUE(Data(window)->surfaces_dirty);
    EXPECT_EQ(kms.surface_sizes.size(), made);
    ASSERT_EQ(HUX_GL_MakeCurrent(window, context), 0);
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    // Back from full screen, the window's 800x600 again leads to 1024x768.
    EXPECT_EQ(kms.surface_sizes.back(), std::make_pair(1024u, 768u));
    EXPECT_EQ(kms.set_crtc.back().mode.hdisplay, 1024);
    Close(window);
}

// If the CRTC had no framebuffer and no valid mode at start, there is nothing to show again.
// Restoring it then means switching it off, which must not be logged as a failure.
TEST_F(KMSDRMWindowTest, ACrtcOffAtStartIsTurnedOffAgain)
{
    kms.cards[0].crtcs[0].fb = 0;
    kms.cards[0].crtcs[0].mode_valid = false;
    Start();
    HUX_Window *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    // Starts listening just before Close, so the messages searched are those of the shutdown.
    LogCapture log;
    Close(window);
    ASSERT_FALSE(kms.set_crtc.empty());
    EXPECT_EQ(kms.set_crtc.back().fb, 0u);
    EXPECT_EQ(kms.set_crtc.back().connector, 0u) << "no connector, no mode";
    EXPECT_FALSE(log.Has("Could not restore CRTC"));
}

// A gamma ramp must come back as it was written, and a failing card must turn into an error. The
// window information must hand out the driver's own descriptor and GBM device.
TEST_F(KMSDRMWindowTest, GammaAndWindowInformation)
{
    Start();
    HUX_Window *window = Open();
    ASSERT_NE(window, nullptr);
    uint16_t ramp[768];
    // 768 values are three channels of 256. The largest is 767 x 85 = 65195, which fits 16 bits,
    // so the ramp never wraps and each entry is different.
    for (int i = 0; i < 768; ++i) ramp[i] = (uint16_t)(i * 85);
    EXPECT_EQ(Device()->SetWindowGammaRamp(Device(), window, ramp), 0);
    uint16_t back[768] = {};
    EXPECT_EQ(Device()->GetWindowGammaRamp(Device(), window, back), 0);
    EXPECT_EQ(memcmp(ramp, back, sizeof(ramp)), 0);
    EXPECT_EQ(kms.Card(0).crtcs[0].gamma[767], (uint16_t)(767 * 85));

    // A CRTC without a ramp: libdrm's -errno is a failure, not a ramp.
    kms.Card(0).crtcs[0].gamma.clear();
    EXPECT_EQ(Device()->SetWindowGammaRamp(Device(), window, ramp), -1);
    EXPECT_STREQ(HUX_GetError(), "Failed to set gamma ramp");
    EXPECT_EQ(Device()->GetWindowGammaRamp(Device(), window, back), -1);
    EXPECT_STREQ(HUX_GetError(), "Failed to get gamma ramp");

    HUX_SysWMinfo info;
    memset(&info, 0, sizeof(info));
    // The KMS/DRM fields are given from version 2.0.15 on, so 2.0.14 is the last one to be
    // refused.
    info.version = {2, 0, 14};
    EXPECT_FALSE(HUX_GetWindowWMInfo(window, &info));
    EXPECT_STREQ(HUX_GetError(), "Version must be 2.0.15 or newer");
    info.version = {2, 0, 15};
    ASSERT_TRUE(HUX_GetWindowWMInfo(window, &info)) << HUX_GetError();
    EXPECT_EQ(info.subsystem, HUX_SYSWM_KMSDRM);
    EXPECT_EQ(info.info.kmsdrm.dev_index, 0);
    EXPECT_EQ(info.info.kmsdrm.drm_fd, Video()->drm_fd);
    EXPECT_EQ(info.info.kmsdrm.gbm_dev, Video()->gbm_device);
    Close(window);
}

// Windows of another program do not exist on a card: the try fails with the
// unsupported error and leaves no window behind.
TEST_F(KMSDRMWindowTest, ForeignWindowsAreUnsupported)
{
    Start();
    int native = 0;
    // Clears older text, so that the error compared below comes from this call.
    HUX_ClearError();
    EXPECT_EQ(HUX_CreateWindowFrom(&native), nullptr);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_EQ(Device()->windows, nullptr);
}

// A cursor surface of w x h whose pixel (x, y) is 0xFF000000 | y << 8 | x.
HUX_Cursor *PatternCursor(int w, int h, int hot_x, int hot_y)
{
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, w, h, 32, HUX_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y) {
        // Steps by the pitch in bytes, because a row may be longer than its pixels.
        uint32_t *row = (uint32_t *)((uint8_t *)surface->pixels + y * surface->pitch);
        for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | (uint32_t)(y & 0xFF) << 8 | (uint32_t)(x & 0xFF);
    }
    HUX_Cursor *cursor = HUX_CreateColorCursor(surface, hot_x, hot_y);
    // The surface is no longer needed once the cursor is made, so the caller has just the cursor
    // to free.
    HUX_FreeSurface(surface);
    return cursor;
}

// Follows a cursor image into the card's fixed 64x64 buffer. Smaller images are padded with zero
// pixels, and larger ones are cut to their top left part.
TEST_F(KMSDRMWindowTest, CursorPlane)
{
    // 256 bytes a row is exactly 64 pixels of 4 bytes, with no padding, which the offsets below
    // rely on.
    kms.cursor_stride = 64 * 4;
    Start();
    HUX_Window *window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(kms.cursor_bos.size(), 1u) << "one cursor buffer per display";
    const hux_test::FakeBo &bo = *kms.cursor_bos[0];
    EXPECT_EQ(bo.w, 64u);
    EXPECT_EQ(bo.h, 64u);
    EXPECT_EQ(bo.flags, (uint32_t)(GBM_BO_USE_CURSOR | GBM_BO_USE_WRITE | GBM_BO_USE_LINEAR));
    ASSERT_FALSE(kms.cursors.empty()) << "the default arrow is shown";
    EXPECT_FALSE(kms.cursors.back().with_hot_spot);

    struct Case {
        int w, h, hot_x, hot_y;
    };
    // The cases are a small image without a hot spot, the same size with one, and an image larger
    // than the buffer with a hot spot on one axis.
    const Case cases[] = {{16, 16, 0, 0}, {16, 16, 3, 4}, {128, 100, 1, 0}};
    for (const Case &c : cases) {
        HUX_Cursor *cursor = PatternCursor(c.w, c.h, c.hot_x, c.hot_y);
        ASSERT_NE(cursor, nullptr);
        HUX_SetCursor(cursor);
        const hux_test::CursorCall &call = kms.cursors.back();
        // One coordinate other than zero is enough for the hot-spot call, as with (1, 0); at (0,
        // 0) the plain call is used.
        EXPECT_EQ(call.with_hot_spot, c.hot_x || c.hot_y) << c.w << "x" << c.h;
        EXPECT_EQ(call.hot_x, c.hot_x);
        EXPECT_EQ(call.hot_y, c.hot_y);
        EXPECT_EQ(call.w, 64u);
        EXPECT_EQ(call.h, 64u);
        EXPECT_EQ(call.handle, bo.handle);
        ASSERT_EQ(bo.written.size(), 64u * 256u) << "the buffer, however large the image";
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                uint32_t pixel;
                // Pixel (2, 3) is read at 3 x 256 + 2 x 4 = 776.
                memcpy(&pixel, &bo.written[(size_t)y * 256 + (size_t)x * 4], 4);
                // For the 16x16 image, pixel (16, 0) must be 0, so nothing of an earlier cursor
                // remains. For 128x100 each of the 64x64 pixels lies inside.
                const bool inside = x < c.w && y < c.h;
                const uint32_t expected = inside ? 0xFF000000u | (uint32_t)y << 8 | (uint32_t)x : 0;
                ASSERT_EQ(pixel, expected) << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
        HUX_FreeCursor(cursor);
    }

    // Hidden: off on every display.
    kms.cursors.clear();
    HUX_ShowCursor(HUX_DISABLE);
    ASSERT_EQ(kms.cursors.size(), 1u);
    // A buffer handle of 0 is how libdrm is told to switch the cursor off.
    EXPECT_EQ(kms.cursors[0].handle, 0u);
    HUX_ShowCursor(HUX_ENABLE);

    kms.moves.clear();
    EXPECT_EQ(HUX_WarpMouseGlobal(5, 6), 0);
    ASSERT_FALSE(kms.moves.empty());
    EXPECT_EQ(kms.moves.back(), std::make_pair(5, 6));
    int x = 0, y = 0;
    // The warp must update the mouse position the program sees, and not just the plane on the
    // card.
    HUX_GetMouseState(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    Close(window);

    // Without a focus window there is nothing to move.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    EXPECT_EQ(HUX_WarpMouseGlobal(7, 8), -1);
    EXPECT_STREQ(HUX_GetError(), "No mouse or current cursor.");
    EXPECT_FALSE(HUX_HasEvent(HUX_MOUSEMOTION));
}

// A reported cursor width of 0 leaves no buffer to create. The window must open all the same, and
// moving the cursor then gives an error.
TEST_F(KMSDRMWindowTest, CursorWithoutAUsableSize)
{
    kms.cards[0].cursor_w = 0;
    Start();
    HUX_Window *window = Open();
    ASSERT_NE(window, nullptr) << "a window without a cursor plane still works";
    EXPECT_TRUE(kms.cursor_bos.empty());
    EXPECT_EQ(HUX_WarpMouseGlobal(1, 2), -1);
    EXPECT_STREQ(HUX_GetError(), "Cursor not initialized properly.");
    Close(window);
}

}  // namespace
