// Textures: native children for the formats a back-end does not list,
// creation failures, attributes, render targets and destruction.
#include <stdlib.h>

#include "recording_renderer.h"

namespace hux_render_test {
namespace {

using Textures = RenderTest;

// Walks the list from its head and checks the links on the way: each next texture must point back,
// and the head must have no predecessor. Every comparison of the list's order is therefore a check
// of its structure too.
std::vector<HUX_Texture *> TextureList(HUX_Renderer *r)
{
    std::vector<HUX_Texture *> out;
    for (HUX_Texture *t = r->textures; t; t = t->next) {
        out.push_back(t);
        // EXPECT rather than ASSERT, as a fatal assertion can't be used in a function that returns
        // a value.
        if (t->next) EXPECT_EQ(t->next->prev, t) << "broken links";
    }
    if (r->textures) EXPECT_EQ(r->textures->prev, nullptr);
    return out;
}

// A texture in a format the back-end does not list gets a native child in a listed one. The test
// follows parent and child through creation, queries and destruction.
TEST_F(Textures, NativeChildStandsAfterItsParent)
{
    RecordingRenderer &rec = Make();  // ARGB8888, RGB888
    HUX_Renderer *r = rec.get();
    HUX_Texture *a = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STATIC, 4, 4);
    // The three textures differ in size, so the recorded creation calls can be matched to them.
    HUX_Texture *b = HUX_CreateTexture(r, HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_STATIC, 5, 6);
    HUX_Texture *c = HUX_CreateTexture(r, HUX_PIXELFORMAT_ARGB4444, HUX_TEXTUREACCESS_STATIC, 2, 2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888) << "format 0 is the preferred one";
    EXPECT_EQ(a->native, nullptr);
    ASSERT_NE(b->native, nullptr);
    ASSERT_NE(c->native, nullptr);
    // New textures go to the head of the list, so the newest parent comes first. A child follows
    // directly behind its parent instead of taking the head itself.
    EXPECT_EQ(TextureList(r), (std::vector<HUX_Texture *>{c, c->native, b, b->native, a}));

    // The application sees its format; the child has the closest listed one.
    uint32_t format = 0;
    int access = -1, w = 0, h = 0;
    ASSERT_EQ(HUX_QueryTexture(b, &format, &access, &w, &h), 0);
    EXPECT_EQ(format, (uint32_t)HUX_PIXELFORMAT_RGB565);
    EXPECT_EQ(access, HUX_TEXTUREACCESS_STATIC);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    // Closeness includes alpha: RGB565 has none and takes RGB888, although ARGB8888 is listed
    // first, while ARGB4444 has alpha and takes ARGB8888.
    EXPECT_EQ(b->native->format, (uint32_t)HUX_PIXELFORMAT_RGB888);
    EXPECT_EQ(c->native->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(b->native->w, 5);
    EXPECT_EQ(b->pixels, nullptr) << "a static texture has no staging pixels";

    // The back-end made the listed textures only.
    EXPECT_EQ(rec.Calls("CreateTexture"),
              (std::vector<std::string>{"CreateTexture 16362004 0 4 4", "CreateTexture 16161804 0 5 6",
                                        "CreateTexture 16362004 0 2 2"}));

    // Destroying a parent takes its child; the list stays linked.
    HUX_DestroyTexture(b);
    // Both b and its child were in the middle of the list; removing them must join c's child to a.
    // Destroying a next tests removal at the tail.
    EXPECT_EQ(TextureList(r), (std::vector<HUX_Texture *>{c, c->native, a}));
    HUX_DestroyTexture(a);
    EXPECT_EQ(TextureList(r), (std::vector<HUX_Texture *>{c, c->native}));
}

// A streaming texture with a native child keeps a buffer in the application's format, which the
// caller can write to before conversion.
TEST_F(Textures, StagingPixelsOfStreamingChildren)
{
    RecordingRenderer &rec = Make();
    HUX_Texture *t = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_RGB24, HUX_TEXTUREACCESS_STREAMING, 5, 3);
    ASSERT_NE(t, nullptr);
    // 5 pixels of 3 bytes make 15, rounded up to a multiple of 4. With 3 rows the buffer holds 48
    // bytes, which must start as zeros.
    EXPECT_EQ(t->pitch, 16);
    ASSERT_NE(t->pixels, nullptr);
    const std::vector<uint8_t> zero(16 * 3, 0);
    EXPECT_EQ(memcmp(t->pixels, zero.data(), zero.size()), 0);
    EXPECT_EQ(t->native->access, HUX_TEXTUREACCESS_STREAMING);

    // A listed format needs no child and no staging pixels.
    HUX_Texture *direct = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_RGB888, HUX_TEXTUREACCESS_STREAMING, 5, 3);
    EXPECT_EQ(direct->native, nullptr);
    EXPECT_EQ(direct->pixels, nullptr);
}

// A refused creation returns null with its own message and leaves no texture in the renderer's
// list, whether the arguments or the back-end caused it.
TEST_F(Textures, CreationFailuresLeaveNothing)
{
    Options limited;
    limited.max_w = 64;
    limited.max_h = 32;
    RecordingRenderer &rec = Make(limited);
    HUX_Renderer *r = rec.get();
    struct Case {
        uint32_t format;
        int w, h;
        const char *error;
    };
    // The sizes 65 and 33 are one past the limits of 64 and 32. Zero and negative sizes share one
    // message. A null error marks the case that must succeed.
    const Case cases[] = {
        {0x10000000, 4, 4, "Invalid texture format"},
        {HUX_PIXELFORMAT_INDEX8, 4, 4, "Palettized textures are not supported"},
        {HUX_PIXELFORMAT_INDEX1MSB, 4, 4, "Invalid texture format"},  // 0 bytes per pixel, tested first
        {0, 0, 4, "Texture dimensions can't be 0"},
        {0, 4, -1, "Texture dimensions can't be 0"},
        {0, 65, 4, "Texture dimensions are limited to 64x32"},
        {0, 64, 33, "Texture dimensions are limited to 64x32"},
        {HUX_PIXELFORMAT_YV12, 4, 4, NULL},  // fine: 4 x 4 fits
    };
    for (const Case &c : cases) {
        HUX_Texture *t = HUX_CreateTexture(r, c.format, HUX_TEXTUREACCESS_STATIC, c.w, c.h);
        if (!c.error) {
            EXPECT_NE(t, nullptr) << HUX_GetError();
            HUX_DestroyTexture(t);
            continue;
        }
        EXPECT_EQ(t, nullptr);
        EXPECT_STREQ(HUX_GetError(), c.error);
    }
    // Holds after the accepted case too, since the loop destroys that texture again.
    EXPECT_EQ(r->textures, nullptr);

    // The back-end refuses: the texture goes, its back-end side included.
    rec.destroyed_textures.clear();
    // The forced result stays in place for both creations below, the direct one and the one that
    // needs a child.
    rec.results["CreateTexture"] = -1;
    EXPECT_EQ(HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STATIC, 4, 4), nullptr);
    EXPECT_EQ(rec.destroyed_textures.size(), 1u);
    // Also when the refused one is a native child.
    EXPECT_EQ(HUX_CreateTexture(r, HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_STATIC, 4, 4), nullptr);
    // One from the direct creation before, and two from this one: the refused child and its
    // parent, which can't be used without it.
    EXPECT_EQ(rec.destroyed_textures.size(), 3u);
    EXPECT_EQ(r->textures, nullptr);

    // With no formats listed, format 0 names none.
    Options empty;
    empty.formats = {};
    RecordingRenderer &none = Make(empty);
    EXPECT_EQ(HUX_CreateTexture(none.get(), 0, HUX_TEXTUREACCESS_STATIC, 4, 4), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Invalid texture format");
}

// The modulation bits tell whether colour or alpha differs from 255, and each change must reach
// the native child, which is what the back-end draws.
TEST_F(Textures, ModulationBitsAndChild)
{
    RecordingRenderer &rec = Make();
    HUX_Texture *t = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_STATIC, 4, 4);
    ASSERT_NE(t, nullptr);
    uint8_t r = 0, g = 0, b = 0, a = 0;
    HUX_GetTextureColorMod(t, &r, &g, &b);
    HUX_GetTextureAlphaMod(t, &a);
    // The AND of the four is 255 only if every one of them is 255, so one check covers all the
    // defaults.
    EXPECT_EQ(r & g & b & a, 255);
    EXPECT_EQ(t->modMode, 0);

    // A single channel one below full is enough to set the colour bit.
    EXPECT_EQ(HUX_SetTextureColorMod(t, 255, 255, 254), 0);
    EXPECT_EQ(t->modMode, HUX_TEXTUREMODULATE_COLOR);
    EXPECT_EQ(t->native->modMode, HUX_TEXTUREMODULATE_COLOR);
    EXPECT_EQ(t->native->color.b, 254);
    EXPECT_EQ(HUX_SetTextureAlphaMod(t, 7), 0);
    EXPECT_EQ(t->modMode, HUX_TEXTUREMODULATE_COLOR | HUX_TEXTUREMODULATE_ALPHA);
    // Back at full colour the colour bit goes, but the alpha bit set by the 7 must survive. The
    // two bits are kept independently.
    EXPECT_EQ(HUX_SetTextureColorMod(t, 255, 255, 255), 0);
    EXPECT_EQ(t->modMode, HUX_TEXTUREMODULATE_ALPHA);
    EXPECT_EQ(HUX_SetTextureAlphaMod(t, 255), 0);
    EXPECT_EQ(t->modMode, 0);
    EXPECT_EQ(t->native->modMode, 0);
    HUX_GetTextureColorMod(t, NULL, &g, NULL);
    EXPECT_EQ(g, 255);

    HUX_BlendMode mode = -1;
    EXPECT_EQ(HUX_SetTextureBlendMode(t, HUX_BLENDMODE_MOD), 0);
    EXPECT_EQ(t->native->blendMode, HUX_BLENDMODE_MOD);
    // This back-end has no support for custom blend modes, so the call fails and the mode set
    // before it stays.
    EXPECT_EQ(HUX_SetTextureBlendMode(t, 0x01010101), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    HUX_GetTextureBlendMode(t, &mode);
    EXPECT_EQ(mode, HUX_BLENDMODE_MOD);

    int data;
    EXPECT_EQ(HUX_SetTextureUserData(t, &data), 0);
    EXPECT_EQ(HUX_GetTextureUserData(t), &data);
}

// The hint is read when a texture is created, so each case sets it first and then looks at a new
// texture.
TEST_F(Textures, ScaleModeFromTheHint)
{
    RecordingRenderer &rec = Make();
    struct Case {
        const char *hint;
        HUX_ScaleMode mode;
    };
    // Covers names in different letter case, a number that is taken as it stands, and two
    // fallbacks to 0: no hint and a word that is not known.
    for (const Case &c :
         {Case{NULL, 0}, Case{"NEAREST", 0}, Case{"LINEAR", 1}, Case{"Best", 2}, Case{"7", 7}, Case{"words", 0}}) {
        HUX_SetHint("HUX_RENDER_SCALE_QUALITY", c.hint);
        HUX_Texture *t = HUX_CreateTexture(rec.get(), 0, HUX_TEXTUREACCESS_STATIC, 1, 1);
        // Starts at a value that no case expects, so a getter that writes nothing would fail the
        // comparison.
        HUX_ScaleMode mode = -1;
        HUX_GetTextureScaleMode(t, &mode);
        EXPECT_EQ(mode, c.mode) << (c.hint ? c.hint : "(none)");
        HUX_DestroyTexture(t);
    }
    // Hints are shared by the whole process, so the last one is removed before the next texture is
    // made.
    HUX_SetHint("HUX_RENDER_SCALE_QUALITY", NULL);

    // Set on the back-end's texture: the child's for a texture that has one.
    HUX_Texture *t = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_STATIC, 1, 1);
    rec.Clear();
    // The record was cleared just before, so the single call in it shows that the back-end was
    // told once, for the child and not for the parent as well.
    EXPECT_EQ(HUX_SetTextureScaleMode(t, HUX_ScaleModeBest), 0);
    EXPECT_EQ(t->native->scaleMode, HUX_ScaleModeBest);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"SetTextureScaleMode 2"}));
}

// A snapshot of the drawing state that belongs to a target. Switching to a texture replaces it,
// and returning to the window must bring it back.
struct WindowState {
    HUX_Rect viewport;
    HUX_Rect clip;
    bool clipping;
    float scale;
    int logical_w, logical_h;
};

// Reads through the public getters, so the snapshot holds what an application would see, in its
// own units.
WindowState State(HUX_Renderer *r)
{
    WindowState s{};
    HUX_RenderGetViewport(r, &s.viewport);
    HUX_RenderGetClipRect(r, &s.clip);
    s.clipping = HUX_RenderIsClipEnabled(r);
    // The horizontal scale stands for both; the tests use logical sizes with the window's own
    // proportions, where the two are equal.
    HUX_RenderGetScale(r, &s.scale, NULL);
    HUX_RenderGetLogicalSize(r, &s.logical_w, &s.logical_h);
    return s;
}

// Compares field by field with non-fatal checks, so one failure names every field that differs.
void ExpectState(const WindowState &got, const WindowState &want)
{
    EXPECT_EQ(got.viewport.x, want.viewport.x);
    EXPECT_EQ(got.viewport.y, want.viewport.y);
    EXPECT_EQ(got.viewport.w, want.viewport.w);
    EXPECT_EQ(got.viewport.h, want.viewport.h);
    EXPECT_EQ(got.clip.x, want.clip.x);
    EXPECT_EQ(got.clip.w, want.clip.w);
    EXPECT_EQ(got.clipping, want.clipping);
    EXPECT_EQ(got.scale, want.scale);
    EXPECT_EQ(got.logical_w, want.logical_w);
    EXPECT_EQ(got.logical_h, want.logical_h);
}

// The window's state is saved at the first switch to a texture, survives a second switch from
// texture to texture, and returns with the window. The recorded runs and calls show which switches
// reached the back-end.
TEST_F(Textures, TargetsSwapTheWindowState)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    ASSERT_TRUE(HUX_RenderTargetSupported(r));
    // A logical size of 320 x 240 in a window of 640 x 480 gives the scale 2, so the saved state
    // differs from the defaults and a reset can't pass for a restore.
    HUX_RenderSetLogicalSize(r, 320, 240);  // scale 2
    const HUX_Rect clip = {10, 10, 20, 20};
    HUX_RenderSetClipRect(r, &clip);
    const WindowState window_state = State(r);

    HUX_Texture *a = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_TARGET, 30, 20);
    HUX_Texture *b = HUX_CreateTexture(r, HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_TARGET, 50, 40);
    ASSERT_EQ(HUX_SetRenderTarget(r, a), 0);
    EXPECT_EQ(HUX_GetRenderTarget(r), a);
    // A texture target starts with a viewport of its full size, no clipping and scale 1, and its
    // logical size is its own size.
    ExpectState(State(r), WindowState{{0, 0, 30, 20}, {0, 0, 0, 0}, false, 1.0f, 30, 20});

    // A texture with a native child targets through the child.
    ASSERT_EQ(HUX_SetRenderTarget(r, b), 0);
    // The getter returns the child and not the texture that was passed in. Code that compares the
    // two has to allow for this.
    EXPECT_EQ(HUX_GetRenderTarget(r), b->native);
    ExpectState(State(r), WindowState{{0, 0, 50, 40}, {0, 0, 0, 0}, false, 1.0f, 50, 40});

    // The same target again does nothing at all.
    HUX_RenderDrawPoint(r, 1, 1);
    // A point is waiting in the queue at this moment, so a needless flush would raise the run
    // count.
    const size_t runs = rec.runs.size();
    const size_t calls = rec.Calls("SetRenderTarget").size();
    // The caller passes b while the current target is b's child, so the comparison for an
    // unchanged target must be made after going from parent to child.
    EXPECT_EQ(HUX_SetRenderTarget(r, b), 0);
    EXPECT_EQ(rec.runs.size(), runs);
    EXPECT_EQ(rec.Calls("SetRenderTarget").size(), calls);

    // Back to the window: its state from before the first texture.
    ASSERT_EQ(HUX_SetRenderTarget(r, NULL), 0);
    EXPECT_EQ(HUX_GetRenderTarget(r), nullptr);
    ExpectState(State(r), window_state);
    // Four calls asked for a target after a, counting b twice, but the back-end saw three in all:
    // a, b's child and the window.
    EXPECT_EQ(
        rec.Calls("SetRenderTarget"),
        (std::vector<std::string>{"SetRenderTarget texture", "SetRenderTarget texture", "SetRenderTarget window"}));

    // Each switch flushed what was queued and queued the new state.
    HUX_RenderFlush(r);
    const std::vector<Command> &last = rec.runs.back();
    // Just the two state commands are left: the point drawn into b ran with the switch back to the
    // window, before the target changed.
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].type, (uint32_t)HUX_RENDERCMD_SET_VIEWPORT);
    EXPECT_EQ(last[0].rect.x, 0);
    EXPECT_EQ(last[0].rect.w, 640);
    EXPECT_EQ(last[1].type, (uint32_t)HUX_RENDERCMD_SET_CLIP_RECT);
    EXPECT_TRUE(last[1].enabled);
    // The clip reaches the back-end in output pixels: x is 10 in logical units, times the scale of
    // 2.
    EXPECT_EQ(last[1].rect.x, 20);
}

// A failed switch must change nothing: the target, the viewport and the rest of the state stay
// those of the texture in use. This holds for a refusal by the back-end and for a texture that
// fails the checks.
TEST_F(Textures, RefusedTargetKeepsThePreviousOne)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    HUX_Texture *a = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_TARGET, 30, 20);
    HUX_Texture *b = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_TARGET, 50, 40);
    HUX_Texture *plain = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STREAMING, 5, 5);
    ASSERT_EQ(HUX_SetRenderTarget(r, a), 0);
    const WindowState on_a = State(r);

    rec.results["SetRenderTarget"] = -1;
    EXPECT_EQ(HUX_SetRenderTarget(r, b), -1);
    EXPECT_EQ(HUX_GetRenderTarget(r), a);
    ExpectState(State(r), on_a);
    // Returning to the window can be refused as well, and the saved window state must not be
    // applied then.
    EXPECT_EQ(HUX_SetRenderTarget(r, NULL), -1);
    EXPECT_EQ(HUX_GetRenderTarget(r), a);
    ExpectState(State(r), on_a);
    rec.results.clear();

    // The forced result is gone by now, so this error comes from the check of the texture's access
    // and not from the back-end.
    EXPECT_EQ(HUX_SetRenderTarget(r, plain), -1);
    EXPECT_STREQ(HUX_GetError(), "Texture not created with HUX_TEXTUREACCESS_TARGET");
    RecordingRenderer &other = Make();
    HUX_Texture *foreign = HUX_CreateTexture(other.get(), 0, HUX_TEXTUREACCESS_TARGET, 5, 5);
    EXPECT_EQ(HUX_SetRenderTarget(r, foreign), -1);
    EXPECT_STREQ(HUX_GetError(), "Texture was not created with this renderer");
    EXPECT_EQ(HUX_GetRenderTarget(r), a);

    // Without support, whatever the texture.
    for (int variant = 0; variant < 2; ++variant) {
        // The first pass takes away the target flag, the second the back-end's operation. Support
        // needs both, and without it even a null target, the window, is refused.
        Options options;
        (variant ? options.set_target : options.target_flag) = false;
        RecordingRenderer &unsupported = Make(options);
        EXPECT_FALSE(HUX_RenderTargetSupported(unsupported.get()));
        EXPECT_EQ(HUX_SetRenderTarget(unsupported.get(), NULL), -1);
        EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    }
}

// Destroying the texture in use must switch back first, or the renderer and the back-end would
// keep pointing at a freed target.
TEST_F(Textures, DestroyingTheTargetReturnsToTheWindow)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    const HUX_Rect viewport = {5, 5, 100, 100};
    HUX_RenderSetViewport(r, &viewport);
    HUX_Texture *t = HUX_CreateTexture(r, HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_TARGET, 30, 20);
    ASSERT_EQ(HUX_SetRenderTarget(r, t), 0);
    // The current target is the child of t, so destroying the parent has to recognise its child as
    // the one in use.
    HUX_DestroyTexture(t);
    EXPECT_EQ(HUX_GetRenderTarget(r), nullptr);
    HUX_Rect got;
    HUX_RenderGetViewport(r, &got);
    // The window's viewport from before the switch is back, as it is after an explicit return to
    // the window.
    EXPECT_EQ(got.x, 5);
    EXPECT_EQ(got.w, 100);
    EXPECT_EQ(rec.current_target, nullptr);
    EXPECT_EQ(r->textures, nullptr);
}

// A YUV texture used as a target is drawn through a child in the first listed format, even if the
// back-end lists the YUV format itself.
TEST_F(Textures, YUVTargetsTakeThePreferredFormat)
{
    RecordingRenderer &rec = Make();
    HUX_Texture *t = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_NV12, HUX_TEXTUREACCESS_TARGET, 8, 8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->native->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    // The YUV planes are kept in their own object, so the general staging buffer stays unset.
    EXPECT_NE(t->yuv, nullptr);
    EXPECT_EQ(t->pixels, nullptr);

    // A listed YUV format is the back-end's own, unless it is a target.
    Options options;
    options.formats = {HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_YV12};
    RecordingRenderer &yuv = Make(options);
    HUX_Texture *direct = HUX_CreateTexture(yuv.get(), HUX_PIXELFORMAT_YV12, HUX_TEXTUREACCESS_STREAMING, 8, 8);
    EXPECT_EQ(direct->native, nullptr);
    HUX_Texture *target = HUX_CreateTexture(yuv.get(), HUX_PIXELFORMAT_YV12, HUX_TEXTUREACCESS_TARGET, 8, 8);
    // YV12 is listed here and was used directly for the streaming texture above, but the target
    // gets RGB888, the first entry.
    EXPECT_EQ(target->native->format, (uint32_t)HUX_PIXELFORMAT_RGB888);
}

// Changing a texture that a queued command still needs would alter a draw made earlier, so such
// changes flush first. Changes to a texture the queue does not use must leave the batch alone.
TEST_F(Textures, QueuedUseFlushesBeforeChange)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    HUX_Texture *t = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STREAMING, 4, 4);
    const uint32_t pixels[16] = {};

    // Not used by a queued command: no flush.
    HUX_RenderDrawPoint(r, 0, 0);
    HUX_RenderFlush(r);
    rec.Clear();
    HUX_RenderDrawPoint(r, 0, 0);
    // The point waiting in the queue does not use t, so the upload goes ahead without a run.
    ASSERT_EQ(HUX_UpdateTexture(t, NULL, pixels, 16), 0);
    EXPECT_TRUE(rec.runs.empty());

    // Used: the upload, the lock, the bind and the destruction flush first.
    Options gl;
    gl.gl_bind = true;
    RecordingRenderer &bound = Make(gl);
    HUX_Texture *u = HUX_CreateTexture(bound.get(), HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_STREAMING, 4, 4);
    // Queues a copy from the texture and returns the run count at that moment. The copy itself
    // does not run, so a count one higher afterwards belongs to the call under test.
    const auto use = [&](RecordingRenderer &rr, HUX_Texture *tex) {
        HUX_RenderCopy(rr.get(), tex, NULL, NULL);
        return rr.runs.size();
    };
    size_t before = use(rec, t);
    ASSERT_EQ(HUX_UpdateTexture(t, NULL, pixels, 16), 0);
    EXPECT_EQ(rec.runs.size(), before + 1);
    // The upload's flush took the earlier copy with it, so the texture has to be queued again
    // before the lock is tested.
    before = use(rec, t);
    void *p;
    int pitch;
    ASSERT_EQ(HUX_LockTexture(t, NULL, &p, &pitch), 0);
    HUX_UnlockTexture(t);
    // Counted after the unlock, so lock and unlock together cause a single run.
    EXPECT_EQ(rec.runs.size(), before + 1);

    before = use(bound, u);
    float tw = 0, th = 0;
    EXPECT_EQ(HUX_GL_BindTexture(u, &tw, &th), 0);
    EXPECT_EQ(bound.runs.size(), before + 1);
    EXPECT_EQ(tw, 1.0f);
    EXPECT_EQ(HUX_GL_UnbindTexture(u), 0);
    EXPECT_EQ(bound.Calls("GL_BindTexture"), (std::vector<std::string>{"GL_BindTexture 16161804"}))
        << "the child is bound";

    // The destruction comes last because t can't be used after it. The queued copy must run while
    // the texture still exists.
    before = use(rec, t);
    HUX_DestroyTexture(t);
    EXPECT_EQ(rec.runs.size(), before + 1);

    // Without the GL operations.
    HUX_Texture *v = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STATIC, 4, 4);
    EXPECT_EQ(HUX_GL_BindTexture(v, NULL, NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_EQ(HUX_GL_UnbindTexture(v), -1);
}

}  // namespace
}  // namespace hux_render_test
