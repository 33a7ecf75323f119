// The renderer object: what finishing a back-end's renderer sets up, output
// size, present and vsync with its simulation, destruction, blend mode
// words and the platform handles.
#include <chrono>

#include "recording_renderer.h"

namespace hux_render_test {
namespace {

using Renderer = RenderTest;

TEST_F(Renderer, FinishedRendererIsKnownToItsWindow)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    EXPECT_EQ(HUX_GetRenderer(window), r);
    EXPECT_EQ(HUX_RenderGetWindow(r), window);
    EXPECT_NE(r->target_mutex, nullptr);
    EXPECT_EQ(r->scale.x, 1.0f);
    EXPECT_EQ(r->dpi_scale.y, 1.0f);
    EXPECT_EQ(r->viewport.w, 640.0);
    EXPECT_EQ(r->viewport.h, 480.0);

    HUX_RendererInfo info;
    ASSERT_EQ(HUX_GetRendererInfo(r, &info), 0);
    EXPECT_STREQ(info.name, "recording");
    EXPECT_EQ(info.num_texture_formats, 2u);
    EXPECT_EQ(info.texture_formats[1], (uint32_t)HUX_PIXELFORMAT_RGB888);
    EXPECT_EQ(HUX_GetRendererInfo(r, NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'info' is invalid");

    // Output pixels smaller than window units give the units per pixel.
    HUX_DestroyRenderer(r);
    EXPECT_EQ(HUX_GetRenderer(window), nullptr);
    Options dense;
    dense.output_size = true;
    dense.output_w = 1280;
    dense.output_h = 960;
    RecordingRenderer &hidpi = Make(dense);
    EXPECT_EQ(hidpi.get()->dpi_scale.x, 0.5f);
    EXPECT_EQ(hidpi.get()->viewport.w, 1280.0);
}

TEST_F(Renderer, OutputSize)
{
    Options options;
    options.output_size = true;
    options.output_w = 1920;
    options.output_h = 1080;
    RecordingRenderer &rec = Make(options);
    HUX_Renderer *r = rec.get();
    int w = 0, h = 0;
    ASSERT_EQ(HUX_GetRendererOutputSize(r, &w, &h), 0);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(HUX_GetRendererOutputSize(r, NULL, &h), 0) << "the back-end got somewhere to write";

    // A texture target answers its own size.
    HUX_Texture *target = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_TARGET, 33, 44);
    ASSERT_EQ(HUX_SetRenderTarget(r, target), 0);
    ASSERT_EQ(HUX_GetRendererOutputSize(r, &w, &h), 0);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 44);
    HUX_SetRenderTarget(r, NULL);

    // Without GetOutputSize, the window's size.
    RecordingRenderer &plain = Make();
    HUX_SetWindowSize(window, 300, 200);
    ASSERT_EQ(HUX_GetRendererOutputSize(plain.get(), &w, &h), 0);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);

    // Neither a window nor GetOutputSize: the renderer is inconsistent.
    AssertionCounter assertions;
    HUX_Window *saved = plain.get()->window;
    plain.get()->window = NULL;
    EXPECT_EQ(HUX_GetRendererOutputSize(plain.get(), &w, &h), -1);
    EXPECT_STREQ(HUX_GetError(), "Renderer doesn't support querying output size");
    EXPECT_EQ(assertions.count(), 1);
    plain.get()->window = saved;
}

TEST_F(Renderer, PresentFlushesAndShows)
{
    RecordingRenderer &rec = Make();
    HUX_RenderFillRect(rec.get(), NULL);
    HUX_RenderPresent(rec.get());
    ASSERT_EQ(rec.runs.size(), 1u);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"RenderPresent"}));
    HUX_RenderPresent(rec.get());
    EXPECT_EQ(rec.runs.size(), 1u) << "an empty queue does not run";
}

TEST_F(Renderer, VSyncChoice)
{
    struct Case {
        bool slot;
        int slot_result;
        int vsync;
        int wanted, simulated;
    };
    const Case cases[] = {
        {true, 0, 1, 1, 0},   // the back-end syncs
        {true, -1, 1, 1, 1},  // it refuses: simulated
        {false, 0, 1, 1, 1},  // no slot: simulated
        {false, 0, 0, 0, 0}, {true, -1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Options options;
        options.set_vsync = c.slot;
        RecordingRenderer &rec = Make(options);
        rec.results["SetVSync"] = c.slot_result;
        ASSERT_EQ(HUX_RenderSetVSync(rec.get(), c.vsync), 0);
        EXPECT_EQ(rec.get()->wanted_vsync, c.wanted);
        EXPECT_EQ(rec.get()->simulate_vsync, c.simulated);

        // Only 0 and 1 are vsync values; nothing changes.
        EXPECT_EQ(HUX_RenderSetVSync(rec.get(), 2), -1);
        EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
        EXPECT_EQ(rec.get()->wanted_vsync, c.wanted);
        EXPECT_EQ(rec.get()->simulate_vsync, c.simulated);
    }
}

// The time a present takes, in milliseconds.
double TimePresent(HUX_Renderer *r)
{
    const auto start = std::chrono::steady_clock::now();
    HUX_RenderPresent(r);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(Renderer, SimulatedVSyncKeepsWholeFrames)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    r->simulate_vsync = HUX_TRUE;
    r->simulate_vsync_interval = 16;
    // Ticks well past 40, so that no time base below is 0 ("no frame yet"):
    // the clock itself is the condition.
    while (HUX_GetTicks() < 100) {
        HUX_Delay(5);
    }

    // 5 ms after the last frame: sleeps the other 11, one frame on.
    uint32_t last = HUX_GetTicks() - 5;
    r->last_present = last;
    double took = TimePresent(r);
    EXPECT_GE(took, 9.0);
    EXPECT_LT(took, 60.0);
    EXPECT_EQ(r->last_present, last + 16);

    // 1500 ms after: no sleep, and the rhythm starts afresh.
    r->last_present = HUX_GetTicks() - 1500;
    took = TimePresent(r);
    EXPECT_LT(took, 10.0);
    const uint32_t now = HUX_GetTicks();
    EXPECT_LE(now - r->last_present, 2u);

    // A late frame keeps the rhythm: 40 ms is two whole frames.
    last = HUX_GetTicks() - 40;
    r->last_present = last;
    took = TimePresent(r);
    EXPECT_LT(took, 10.0);
    EXPECT_EQ(r->last_present, last + 32);

    // A failing present simulates vsync only when vsync was wanted.
    r->simulate_vsync = HUX_FALSE;
    rec.results["RenderPresent"] = -1;
    r->last_present = HUX_GetTicks() - 5;
    EXPECT_LT(TimePresent(r), 8.0);
    r->wanted_vsync = HUX_TRUE;
    EXPECT_GE(TimePresent(r), 9.0);
}

TEST_F(Renderer, DestroyDiscardsTheQueueAndFreesTextures)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    HUX_Texture *a = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_TARGET, 8, 8);
    HUX_Texture *b = HUX_CreateTexture(r, HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_STREAMING, 8, 8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    HUX_RenderFillRect(r, NULL);
    ASSERT_EQ(HUX_SetRenderTarget(r, a), 0);
    HUX_RenderFillRect(r, NULL);
    const size_t runs = rec.runs.size();

    HUX_DestroyRenderer(r);
    EXPECT_TRUE(rec.destroyed());
    EXPECT_EQ(rec.runs.size(), runs) << "queued commands ran at destruction";
    // a, b and b's native child.
    EXPECT_EQ(rec.destroyed_textures.size(), 3u);
    EXPECT_EQ(HUX_GetRenderer(window), nullptr);

    // The renderer no longer watches events.
    HUX_SetWindowSize(window, 100, 100);
}

TEST(BlendModes, Words)
{
    EXPECT_EQ(HUX_ComposeCustomBlendMode(HUX_BLENDFACTOR_SRC_ALPHA, HUX_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                         HUX_BLENDOPERATION_ADD, HUX_BLENDFACTOR_ONE,
                                         HUX_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, HUX_BLENDOPERATION_ADD),
              HUX_BLENDMODE_BLEND);
    EXPECT_EQ(HUX_ComposeCustomBlendMode(2, 1, 1, 2, 1, 1), HUX_BLENDMODE_NONE);
    EXPECT_EQ(HUX_ComposeCustomBlendMode(1, 2, 3, 4, 5, 6), 0x05460213);
    // No field is tested against its width.
    EXPECT_EQ(HUX_ComposeCustomBlendMode(0x1F, 0, 0, 0, 0, 0), 0x1F0);

    struct Mode {
        HUX_BlendMode code;
        uint32_t word;
    };
    for (const Mode &m : {Mode{HUX_BLENDMODE_NONE, 0x01210121}, Mode{HUX_BLENDMODE_BLEND, 0x06210651},
                          Mode{HUX_BLENDMODE_ADD, 0x02110251}, Mode{HUX_BLENDMODE_MOD, 0x02110311},
                          Mode{HUX_BLENDMODE_MUL, 0x06910671}}) {
        EXPECT_EQ((uint32_t)HUX_GetLongBlendMode(m.code), m.word);
        EXPECT_EQ(HUX_GetShortBlendMode((HUX_BlendMode)m.word), m.code);
    }
    EXPECT_EQ(HUX_GetLongBlendMode(3), 3);
    EXPECT_EQ(HUX_GetShortBlendMode(0x06540321), 0x06540321);

    EXPECT_EQ(HUX_GetBlendModeColorOperation(HUX_BLENDMODE_MUL), 1);
    EXPECT_EQ(HUX_GetBlendModeSrcColorFactor(HUX_BLENDMODE_MUL), 7);
    EXPECT_EQ(HUX_GetBlendModeDstColorFactor(HUX_BLENDMODE_MUL), 6);
    EXPECT_EQ(HUX_GetBlendModeAlphaOperation(HUX_BLENDMODE_MUL), 1);
    EXPECT_EQ(HUX_GetBlendModeSrcAlphaFactor(HUX_BLENDMODE_MUL), 9);
    EXPECT_EQ(HUX_GetBlendModeDstAlphaFactor(HUX_BLENDMODE_MUL), 6);
    EXPECT_EQ(HUX_GetBlendModeDstAlphaFactor(0x06540321), 6);
}

TEST_F(Renderer, PlatformHandles)
{
    RecordingRenderer &none = Make();
    HUX_ClearError();
    EXPECT_EQ(HUX_RenderGetMetalLayer(none.get()), nullptr);
    EXPECT_EQ(HUX_RenderGetMetalCommandEncoder(none.get()), nullptr);
    EXPECT_STREQ(HUX_GetError(), "");

    Options options;
    options.metal = true;
    RecordingRenderer &rec = Make(options);
    HUX_RenderDrawPoint(rec.get(), 1, 1);
    EXPECT_EQ(HUX_RenderGetMetalLayer(rec.get()), rec.metal_layer());
    EXPECT_EQ(rec.runs.size(), 1u) << "the queue is flushed first";
    EXPECT_EQ(HUX_RenderGetMetalCommandEncoder(rec.get()), rec.metal_encoder());
}

}  // namespace
}  // namespace hux_render_test
