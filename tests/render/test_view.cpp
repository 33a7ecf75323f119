// Logical size and its fit, viewport, clip and scale, coordinate
// conversions, and the event watcher on real window events.
#include "recording_renderer.h"

#include "video/HUX_sysvideo.h"

#include <atomic>

#include "hux_test_threads.h"

namespace hux_render_test {
namespace {

using View = RenderTest;

// An aggregate of doubles, so that the tables and calls below can write expected viewports in
// braces.
struct DRectValues {
    double x, y, w, h;
};

// Reads the renderer's stored viewport, which is in output pixels. HUX_RenderGetViewport divides
// by the scale, so the two differ as soon as the scale is not 1.
void ExpectViewport(const HUX_Renderer *r, DRectValues want)
{
    EXPECT_DOUBLE_EQ(r->viewport.x, want.x);
    EXPECT_DOUBLE_EQ(r->viewport.y, want.y);
    EXPECT_DOUBLE_EQ(r->viewport.w, want.w);
    EXPECT_DOUBLE_EQ(r->viewport.h, want.h);
}

// Makes the back-end report a fixed output size. Without this the output is as large as the
// window, so tests that resize the window to change the output use plain Make() instead.
Options Output(int w, int h)
{
    Options options;
    options.output_size = true;
    options.output_w = w;
    options.output_h = h;
    return options;
}

// Sets each fit up through the public calls, then compares the getters, the stored viewport and
// the viewport command that reaches the back-end.
TEST_F(View, LogicalSizeFits)
{
    struct Case {
        const char *name;
        int out_w, out_h, logical_w, logical_h;
        bool integer;
        const char *mode;  // "HUX_RENDER_LOGICAL_SIZE_MODE"
        float scale;
        DRectValues viewport;
    };
    // Letterbox takes the smaller ratio: of 3 and 2.25 it uses 2.25, so the width is 1440 and x is
    // (1920 - 1440) / 2 = 240. Overscan takes the larger, so the height is 1440 and y is -180.
    // Integer scale rounds 2.25 down to 2 whatever the mode, but goes no lower than 1, as the 1000
    // x 1000 case shows. Fractions are dropped: 853.3 becomes 853, and -106.5 becomes -106.
    const Case cases[] = {
        {"letterbox", 1920, 1080, 640, 480, false, NULL, 2.25f, {240, 0, 1440, 1080}},
        {"overscan", 1920, 1080, 640, 480, false, "overscan", 3.0f, {0, -180, 1920, 1440}},
        {"overscan by 1", 1920, 1080, 640, 480, false, "1", 3.0f, {0, -180, 1920, 1440}},
        {"integer", 1920, 1080, 640, 480, true, "overscan", 2.0f, {320, 60, 1280, 960}},
        {"equal aspect", 640, 480, 320, 240, false, NULL, 2.0f, {0, 0, 640, 480}},
        {"wider letterbox", 640, 480, 1920, 1080, false, "letterbox", 1.0f / 3, {0, 60, 640, 360}},
        {"wider overscan", 640, 480, 1920, 1080, false, "OverScan", 480.0f / 1080, {-106, 0, 853, 480}},
        {"integer larger than the output", 640, 480, 1000, 1000, true, NULL, 1.0f, {-180, -260, 1000, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The hint is set before the logical size because the fit is worked out in that call. NULL
        // removes the hint left by the case before, which brings back the letterbox.
        HUX_SetHint("HUX_RENDER_LOGICAL_SIZE_MODE", c.mode);
        RecordingRenderer &rec = Make(Output(c.out_w, c.out_h));
        HUX_Renderer *r = rec.get();
        // Integer scale is set while there is no logical size yet; the renderer has to remember it
        // for the fit that follows.
        ASSERT_EQ(HUX_RenderSetIntegerScale(r, c.integer ? HUX_TRUE : HUX_FALSE), 0);
        ASSERT_EQ(HUX_RenderSetLogicalSize(r, c.logical_w, c.logical_h), 0);
        float sx = 0, sy = 0;
        HUX_RenderGetScale(r, &sx, &sy);
        EXPECT_FLOAT_EQ(sx, c.scale);
        EXPECT_FLOAT_EQ(sy, c.scale);
        ExpectViewport(r, c.viewport);
        EXPECT_EQ(HUX_RenderGetIntegerScale(r), c.integer ? HUX_TRUE : HUX_FALSE);
        int lw = 0, lh = 0;
        HUX_RenderGetLogicalSize(r, &lw, &lh);
        EXPECT_EQ(lw, c.logical_w);
        EXPECT_EQ(lh, c.logical_h);

        // The queued viewport is the fit, in output pixels.
        HUX_RenderFlush(r);
        const std::vector<Command> cmds = rec.AllCommands();
        // Stops the test here if nothing was queued, since back() on an empty vector is undefined.
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds.back().type, (uint32_t)HUX_RENDERCMD_SET_VIEWPORT);
        EXPECT_EQ(cmds.back().rect.x, (int)c.viewport.x);
        EXPECT_EQ(cmds.back().rect.w, (int)c.viewport.w);
        HUX_DestroyRenderer(r);
    }
    // Hints outlast the renderer, so a leftover value would change the fit in later tests.
    HUX_SetHint("HUX_RENDER_LOGICAL_SIZE_MODE", NULL);
}

TEST_F(View, ClearingTheLogicalSize)
{
    RecordingRenderer &rec = Make(Output(1920, 1080));
    HUX_Renderer *r = rec.get();
    ASSERT_EQ(HUX_RenderSetLogicalSize(r, 640, 480), 0);
    // One zero is enough to clear the logical size: the 100 is dropped and both values read back
    // as 0. The outputs start at -1 to show that they are written.
    ASSERT_EQ(HUX_RenderSetLogicalSize(r, 0, 100), 0);
    int lw = -1, lh = -1;
    HUX_RenderGetLogicalSize(r, &lw, &lh);
    EXPECT_EQ(lw, 0);
    EXPECT_EQ(lh, 0);
    ExpectViewport(r, {0, 0, 1920, 1080});
    EXPECT_EQ(r->scale.x, 1.0f);
    // Without a logical size the integer setting changes nothing else.
    EXPECT_EQ(HUX_RenderSetIntegerScale(r, HUX_TRUE), 0);
    ExpectViewport(r, {0, 0, 1920, 1080});
}

// Callers give rectangles in scaled units, the renderer stores them in output pixels, and the
// getters convert back.
TEST_F(View, ViewportAndClipUnderScale)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    ASSERT_EQ(HUX_RenderSetScale(r, 2, 2), 0);
    const HUX_Rect rect = {10, 10, 100, 100};
    ASSERT_EQ(HUX_RenderSetViewport(r, &rect), 0);
    // At scale 2 the position 10 is stored as 20 and the size 100 as 200; the getter below returns
    // 10 and 100 again.
    ExpectViewport(r, {20, 20, 200, 200});
    HUX_Rect got;
    HUX_RenderGetViewport(r, &got);
    EXPECT_EQ(got.x, 10);
    EXPECT_EQ(got.w, 100);

    const HUX_Rect clip = {3, 4, 5, 6};
    ASSERT_EQ(HUX_RenderSetClipRect(r, &clip), 0);
    EXPECT_TRUE(HUX_RenderIsClipEnabled(r));
    // The clip (3, 4, 5, 6) is doubled in the same way, so x is 6 and h is 12.
    EXPECT_DOUBLE_EQ(r->clip_rect.x, 6);
    EXPECT_DOUBLE_EQ(r->clip_rect.h, 12);
    HUX_RenderGetClipRect(r, &got);
    EXPECT_EQ(got.y, 4);
    EXPECT_EQ(got.h, 6);
    ASSERT_EQ(HUX_RenderSetClipRect(r, NULL), 0);
    EXPECT_FALSE(HUX_RenderIsClipEnabled(r));
    HUX_RenderGetClipRect(r, &got);
    EXPECT_EQ(got.w, 0);

    // A NULL viewport is the whole output, in output pixels.
    ASSERT_EQ(HUX_RenderSetViewport(r, NULL), 0);
    ExpectViewport(r, {0, 0, 640, 480});
    HUX_RenderGetViewport(r, &got);
    // The stored width of 640 pixels is read back as 640 / 2 = 320 units.
    EXPECT_EQ(got.w, 320);

    // The scale itself queues nothing.
    HUX_RenderFlush(r);
    // The first flush sends what the viewport and clip calls queued. Cleared after it, the list
    // can only show what the scale change adds, and a flush with nothing queued makes no run.
    rec.Clear();
    HUX_RenderSetScale(r, 3, 3);
    HUX_RenderFlush(r);
    EXPECT_TRUE(rec.runs.empty());
}

// The two conversions are inverses, so the same pair of points is used in both directions.
TEST_F(View, WindowAndLogicalCoordinates)
{
    RecordingRenderer &rec = Make(Output(1280, 960));  // 2 pixels per window unit
    HUX_Renderer *r = rec.get();
    ASSERT_EQ(HUX_RenderSetLogicalSize(r, 320, 320), 0);  // scale 3, viewport (160, 0, 960, 960)
    float lx = 0, ly = 0;
    HUX_RenderWindowToLogical(r, 110, 30, &lx, &ly);
    // 110 window units are 220 pixels; less the bar of 160 that is 60, and divided by the scale of
    // 3 it is 20. There is no bar above, so y is 30 * 2 / 3 = 20.
    EXPECT_FLOAT_EQ(lx, (220.0f - 160) / 3);
    EXPECT_FLOAT_EQ(ly, 20.0f);
    int wx = 0, wy = 0;
    HUX_RenderLogicalToWindow(r, 20, 20, &wx, &wy);
    // Backwards, 20 * 3 + 160 = 220 pixels, which is 110 window units, and 20 * 3 / 2 = 30.
    EXPECT_EQ(wx, 110);
    EXPECT_EQ(wy, 30);
    // Output pointers may be NULL, one at a time or both.
    HUX_RenderWindowToLogical(r, 110, 30, NULL, &ly);
    HUX_RenderLogicalToWindow(r, 20, 20, NULL, NULL);
}

// Pushes an event; the watchers rewrite it before it is queued.
HUX_Event Through(HUX_Event event)
{
    // Empties the queue first, so that the event fetched below is the one pushed here and not an
    // older one of the same type. The parameter is a copy, so the caller's event stays as it was.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    EXPECT_EQ(HUX_PushEvent(&event), 1) << HUX_GetError();
    HUX_Event out;
    EXPECT_EQ(HUX_PeepEvents(&out, 1, HUX_GETEVENT, event.type, event.type), 1);
    return out;
}

HUX_Event Motion(HUX_Window *window, int x, int y, int xrel, int yrel)
{
    HUX_Event e;
    // Clears the whole event union, so fields that are not set below hold zero instead of
    // leftovers.
    memset(&e, 0, sizeof(e));
    e.mousemotion.type = HUX_MOUSEMOTION;
    e.mousemotion.windowid = HUX_GetWindowID(window);
    e.mousemotion.x = x;
    e.mousemotion.y = y;
    e.mousemotion.xrel = xrel;
    e.mousemotion.yrel = yrel;
    return e;
}

TEST_F(View, MouseInLogicalUnits)
{
    // Letterbox of 640 x 480 in 1920 x 1080 pixels of a window as large:
    // scale 2.25, viewport from x 240.
    RecordingRenderer &rec = Make(Output(1920, 1080));
    HUX_Renderer *r = rec.get();
    // The window is 640 x 480 while the output is 1920 x 1080, so the renderer's own factor would
    // be 1/3 across. Setting 1 makes window units equal pixels and keeps the sums below simple.
    r->dpi_scale = HUX_FPoint{1.0f, 1.0f};
    ASSERT_EQ(HUX_RenderSetLogicalSize(r, 640, 480), 0);

    // Less the bar, x is 225, and 225 / 2.25 = 100; y is 450 / 2.25 = 200.
    HUX_Event e = Through(Motion(window, 240 + 225, 450, 0, 0));
    EXPECT_EQ(e.mousemotion.x, 100);
    EXPECT_EQ(e.mousemotion.y, 200);

    // Relative motion of 1 three times: remainders 0.444, 0.888, then 1.333.
    const int want[3] = {0, 0, 1};
    // One unit is 1 / 2.25 = 0.444 logical units, which would round to 0 and lose slow motion. The
    // fractions are kept in the renderer and added up, so the third event yields 1 and leaves
    // 0.333. Negative motion mirrors this, which rules out rounding down.
    for (int i = 0; i < 3; ++i) {
        e = Through(Motion(window, 300, 300, 1, -1));
        EXPECT_EQ(e.mousemotion.xrel, want[i]) << i;
        EXPECT_EQ(e.mousemotion.yrel, -want[i]) << i;
    }
    EXPECT_NEAR(r->xrel, 1.0f / 3, 1e-5);
    EXPECT_NEAR(r->yrel, -1.0f / 3, 1e-5);

    // Without relative scaling the motion stays.
    r->relative_scaling = HUX_FALSE;
    // Scaled, 5 would become 2.2 and be delivered as 2.
    EXPECT_EQ(Through(Motion(window, 300, 300, 5, 5)).mousemotion.xrel, 5);

    HUX_Event b;
    memset(&b, 0, sizeof(b));
    b.mousebutton.type = HUX_MOUSEBUTTONDOWN;
    b.mousebutton.windowid = HUX_GetWindowID(window);
    b.mousebutton.x = 240 + 450;
    b.mousebutton.y = 225;
    b = Through(b);
    // Buttons use the same mapping: (690 - 240) / 2.25 = 200 and 225 / 2.25 = 100.
    EXPECT_EQ(b.mousebutton.x, 200);
    EXPECT_EQ(b.mousebutton.y, 100);

    // Another window's events and events without a logical size stay.
    HUX_Window *other = HUX_CreateWindow("other", 0, 0, 10, 10, 0);
    // The window ID in the event decides: 465 would become 100 for the renderer's own window.
    EXPECT_EQ(Through(Motion(other, 465, 450, 0, 0)).mousemotion.x, 465);
    HUX_DestroyWindow(other);
    HUX_RenderSetLogicalSize(r, 0, 0);
    EXPECT_EQ(Through(Motion(window, 465, 450, 0, 0)).mousemotion.x, 465);
}

TEST_F(View, MouseWhileATextureIsTheTarget)
{
    RecordingRenderer &rec = Make(Output(1920, 1080));
    HUX_Renderer *r = rec.get();
    r->dpi_scale = HUX_FPoint{1.0f, 1.0f};
    ASSERT_EQ(HUX_RenderSetLogicalSize(r, 640, 480), 0);
    HUX_Texture *target = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_TARGET, 16, 16);
    // The texture's viewport and scale now replace the window's in the renderer. Mapped with
    // those, 465 would not come out as 100, so the watcher has to use the saved values.
    ASSERT_EQ(HUX_SetRenderTarget(r, target), 0);
    const HUX_Event e = Through(Motion(window, 240 + 225, 450, 0, 0));
    EXPECT_EQ(e.mousemotion.x, 100) << "the window's values map events";
    EXPECT_EQ(e.mousemotion.y, 200);
}

// One thread pushes mouse events while the other switches the render target. The watcher runs on
// the pushing thread, so it can meet a swap in progress and must not see half of it.
TEST_F(View, EventsOnAnotherThreadSeeWholeTargetSwaps)
{
    RecordingRenderer &rec = Make(Output(1920, 1080));
    HUX_Renderer *r = rec.get();
    r->dpi_scale = HUX_FPoint{1.0f, 1.0f};
    ASSERT_EQ(HUX_RenderSetLogicalSize(r, 640, 480), 0);
    HUX_Texture *target = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_TARGET, 16, 16);
    std::atomic<int> wrong{0};
    hux_test::RunOnThreads(2, [&](int index) {
        for (int i = 0; i < 2000; ++i) {
            if (index == 0) {
                HUX_Event e = Motion(window, 240 + 225, 450, 0, 0);
                HUX_PushEvent(&e);
                HUX_Event out;
                // A missing event is skipped, not counted; what counts is an event mapped to the
                // wrong place. Positions are tallied in an atomic and checked once both threads
                // are done.
                if (HUX_PeepEvents(&out, 1, HUX_GETEVENT, HUX_MOUSEMOTION, HUX_MOUSEMOTION) == 1 &&
                    (out.mousemotion.x != 100 || out.mousemotion.y != 200)) {
                    ++wrong;
                }
            } else {
                // Even rounds select the texture and odd ones the window. The last round, 1999, is
                // odd, so the window is the target again at the end.
                HUX_SetRenderTarget(r, (i & 1) ? NULL : target);
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

// Finger positions are fractions of the window from 0 to 1, not pixels. The delta gets a non-zero
// value so the test can tell that it passes through unchanged.
HUX_Event Finger(float x, float y)
{
    HUX_Event e;
    memset(&e, 0, sizeof(e));
    e.touchfinger.type = HUX_FINGERDOWN;
    e.touchfinger.x = x;
    e.touchfinger.y = y;
    e.touchfinger.dx = 0.25f;
    return e;
}

TEST_F(View, FingersAcrossTheViewport)
{
    RecordingRenderer &rec = Make(Output(1920, 1080));
    HUX_Renderer *r = rec.get();
    ASSERT_EQ(HUX_RenderSetLogicalSize(r, 640, 480), 0);  // the viewport starts at 12.5 % of the width
    struct Case {
        float x, y, want_x, want_y;
    };
    // The viewport covers 0.125 to 0.875 of the width, so x becomes (x - 0.125) / 0.75: 0.3125
    // gives 0.25. Touches on the bars are held at the edge, 0.1 at 0 and 0.9 at 1. The viewport
    // has the full height, so y does not change.
    for (const Case &c : {Case{0.1f, 0.3f, 0.0f, 0.3f}, Case{0.5f, 0.0f, 0.5f, 0.0f}, Case{0.9f, 1.0f, 1.0f, 1.0f},
                          Case{0.3125f, 0.5f, 0.25f, 0.5f}}) {
        const HUX_Event e = Through(Finger(c.x, c.y));
        EXPECT_FLOAT_EQ(e.touchfinger.x, c.want_x) << c.x;
        EXPECT_FLOAT_EQ(e.touchfinger.y, c.want_y) << c.y;
        EXPECT_EQ(e.touchfinger.dx, 0.25f);
    }
}

TEST_F(View, FingersWithoutAnyOutputSize)
{
    RecordingRenderer &rec = Make(Output(100, 100));
    HUX_Renderer *r = rec.get();
    HUX_Window *saved = r->window;
    // Takes away both sources of an output size, the back-end's function and the window. With no
    // size to divide by, a touch is placed in the middle, at 0.5.
    r->GetOutputSize = NULL;
    r->window = NULL;
    const HUX_Event e = Through(Finger(0.1f, 0.9f));
    EXPECT_EQ(e.touchfinger.x, 0.5f);
    EXPECT_EQ(e.touchfinger.y, 0.5f);
    // The window is put back before the test ends, so that the clean-up finds the renderer
    // attached to it as before.
    r->window = saved;
}

TEST_F(View, WindowResizeRefits)
{
    RecordingRenderer &rec = Make();  // the window's size is the output
    HUX_Renderer *r = rec.get();
    ASSERT_EQ(HUX_RenderSetLogicalSize(r, 320, 240), 0);
    EXPECT_EQ(r->scale.x, 2.0f);
    // Sends the commands of the first fit and forgets them, so the single run counted further down
    // comes from the resize alone.
    HUX_RenderFlush(r);
    rec.Clear();

    HUX_SetWindowSize(window, 1280, 480);
    EXPECT_EQ(rec.Calls("WindowEvent"), (std::vector<std::string>{"WindowEvent 6 1280 480"}));
    // The ratios are now 1280 / 320 = 4 and 480 / 240 = 2. The smaller one keeps the scale at 2,
    // and the 640 pixel wide viewport is centred at (1280 - 640) / 2 = 320.
    ExpectViewport(r, {320, 0, 640, 480});
    EXPECT_EQ(r->scale.x, 2.0f);
    HUX_RenderFlush(r);
    ASSERT_EQ(rec.runs.size(), 1u);
    // The resize queues the new viewport by itself; the test makes no viewport call of its own.
    EXPECT_EQ(rec.runs[0].back().type, (uint32_t)HUX_RENDERCMD_SET_VIEWPORT);
    EXPECT_EQ(rec.runs[0].back().rect.x, 320);

    // Without a logical size the viewport covers the new size.
    HUX_RenderSetLogicalSize(r, 0, 0);
    HUX_SetWindowSize(window, 300, 200);
    ExpectViewport(r, {0, 0, 300, 200});

    // While a texture is the target, the window's saved state is refitted
    // and the texture stays the target.
    HUX_Texture *target = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_TARGET, 16, 16);
    ASSERT_EQ(HUX_SetRenderTarget(r, target), 0);
    HUX_SetWindowSize(window, 400, 100);
    EXPECT_EQ(HUX_GetRenderTarget(r), target);
    // The current viewport belongs to the 16 x 16 texture and must not follow the window. The new
    // size goes into the backup, which applies when the window becomes the target again.
    ExpectViewport(r, {0, 0, 16, 16});
    EXPECT_DOUBLE_EQ(r->viewport_backup.w, 400);
    EXPECT_DOUBLE_EQ(r->viewport_backup.h, 100);
}

TEST_F(View, OutputUnitsFollowTheWindow)
{
    RecordingRenderer &rec = Make(Output(1280, 960));
    HUX_Renderer *r = rec.get();
    HUX_SetWindowSize(window, 320, 240);
    // The factor is window units per output pixel: 320 / 1280 and 240 / 960 are both 0.25. The
    // output itself keeps its size, so the viewport stays at 1280 x 960.
    EXPECT_FLOAT_EQ(r->dpi_scale.x, 0.25f);
    EXPECT_FLOAT_EQ(r->dpi_scale.y, 0.25f);
    ExpectViewport(r, {0, 0, 1280, 960});
}

// Drawing visibility depends on the window's flags as well as on the event, so the steps pair the
// same event with different flags.
TEST_F(View, HiddenFollowsTheWindow)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    // Window events as a driver reports them, with the window's flags at the
    // time.
    struct Step {
        uint32_t flags;
        uint8_t event;
        bool hidden;
    };
    // A shown event leaves the renderer hidden while the window is minimized, and a maximized
    // event does so while it is hidden. The steps build on each other, as a step starts from the
    // state left by the one before.
    const Step steps[] = {
        {HUX_WINDOW_HIDDEN, HUX_WINDOWEVENT_HIDDEN, true},
        {HUX_WINDOW_SHOWN, HUX_WINDOWEVENT_SHOWN, false},
        {HUX_WINDOW_MINIMIZED, HUX_WINDOWEVENT_MINIMIZED, true},
        {HUX_WINDOW_SHOWN | HUX_WINDOW_MINIMIZED, HUX_WINDOWEVENT_SHOWN, true},
        {HUX_WINDOW_SHOWN, HUX_WINDOWEVENT_RESTORED, false},
        {HUX_WINDOW_MINIMIZED, HUX_WINDOWEVENT_MINIMIZED, true},
        {HUX_WINDOW_HIDDEN | HUX_WINDOW_MAXIMIZED, HUX_WINDOWEVENT_MAXIMIZED, true},
        {HUX_WINDOW_SHOWN | HUX_WINDOW_MAXIMIZED, HUX_WINDOWEVENT_MAXIMIZED, false},
    };
    const uint32_t saved_flags = window->flags;
    for (const Step &s : steps) {
        // The flags must be in place before the push, because the watcher reads them while the
        // event is being pushed. That is also why r->hidden can be checked right after it.
        window->flags = s.flags;
        HUX_Event e;
        memset(&e, 0, sizeof(e));
        e.window.type = HUX_WINDOWEVENT;
        e.window.windowid = window->id;
        e.window.event = s.event;
        HUX_PushEvent(&e);
        EXPECT_EQ(r->hidden != 0, s.hidden) << (int)s.event;
    }
    // The real window calls below work from these flags, so the made-up ones have to go first.
    window->flags = saved_flags;

    // And through the window's own calls.
    HUX_HideWindow(window);
    EXPECT_TRUE(r->hidden);
    HUX_ShowWindow(window);
    EXPECT_FALSE(r->hidden);
}

}  // namespace
}  // namespace hux_render_test
