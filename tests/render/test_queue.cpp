// The command queue: state commands queued once per flush, draw commands
// with their data, the vertex buffer, flushes, draw state and read-back.
#include "recording_renderer.h"

namespace hux_render_test {
namespace {

using Queue = RenderTest;

// Typed as uint32_t, the names can fill the std::vector<uint32_t> sequences that the tests compare
// whole, so a failure prints both orders.
constexpr uint32_t kViewport = HUX_RENDERCMD_SET_VIEWPORT, kClip = HUX_RENDERCMD_SET_CLIP_RECT,
                   kColor = HUX_RENDERCMD_SET_DRAW_COLOR, kFill = HUX_RENDERCMD_FILL_RECTS,
                   kGeometry = HUX_RENDERCMD_GEOMETRY, kNoOp = HUX_RENDERCMD_NO_OP;

bool SameRect(const HUX_Rect &a, const HUX_Rect &b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Two fills under one colour must share a single set of state commands. The first batch is checked
// in full, the second by its command types alone, since it tests whether the state comes back
// after a flush.
TEST_F(Queue, StateCommandsOncePerFlush)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    // Four different channel values, so that a swapped or dropped channel shows in the checks of
    // r, g and a below.
    ASSERT_EQ(HUX_SetRenderDrawColor(r, 10, 20, 30, 40), 0);
    const HUX_Rect a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
    ASSERT_EQ(HUX_RenderFillRect(r, &a), 0);
    ASSERT_EQ(HUX_RenderFillRect(r, &b), 0);
    EXPECT_TRUE(rec.runs.empty()) << "a batching renderer ran before the flush";
    ASSERT_EQ(HUX_RenderFlush(r), 0);
    ASSERT_EQ(HUX_RenderFillRect(r, &a), 0);
    ASSERT_EQ(HUX_RenderFlush(r), 0);

    ASSERT_EQ(rec.runs.size(), 2u);
    const std::vector<Command> &first = rec.runs[0];
    // Three state commands and two fills. The second fill adds no state because nothing changed
    // between the two calls. This is an ASSERT since the lines below index up to 4.
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0].type, kColor);
    EXPECT_EQ(first[0].color.r, 10);
    EXPECT_EQ(first[0].color.a, 40);
    EXPECT_EQ(first[1].type, kViewport);
    EXPECT_TRUE(SameRect(first[1].rect, HUX_Rect{0, 0, 640, 480}));
    EXPECT_EQ(first[2].type, kClip);
    EXPECT_FALSE(first[2].enabled);
    EXPECT_EQ(first[3].type, kFill);
    EXPECT_EQ(first[3].data, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(first[4].type, kFill);
    EXPECT_EQ(first[4].data, (std::vector<float>{5, 6, 7, 8}));
    // A fill carries the draw colour and blend mode itself, even where no colour command stands
    // directly before it.
    EXPECT_EQ(first[4].color.g, 20);
    EXPECT_EQ(first[4].blend, HUX_BLENDMODE_NONE);

    // The flush forgot the state: all three come again.
    const std::vector<uint32_t> second = {kColor, kViewport, kClip, kFill};
    std::vector<uint32_t> types;
    for (const Command &c : rec.runs[1]) types.push_back(c.type);
    EXPECT_EQ(types, second);
}

// A state command is queued when its value differs from the one queued last, and setting the same
// value again queues nothing.
TEST_F(Queue, StateChangesQueueAnew)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    const HUX_Rect clip = {2, 2, 10, 10};
    HUX_SetRenderDrawColor(r, 255, 0, 0, 255);
    HUX_RenderFillRect(r, NULL);
    HUX_SetRenderDrawColor(r, 255, 0, 0, 254);  // one bit of alpha
    HUX_RenderFillRect(r, NULL);
    // The clip calls queue their commands at once, without waiting for a draw: no draw follows
    // them here, yet they appear in the batch.
    HUX_RenderSetClipRect(r, &clip);
    HUX_RenderSetClipRect(r, &clip);  // unchanged: skipped
    HUX_RenderSetClipRect(r, NULL);
    HUX_RenderSetClipRect(r, &clip);
    HUX_RenderFlush(r);

    // The first fill brings colour, viewport and clip; the second brings just the changed colour.
    // Of the four clip calls the repeated one is dropped, which leaves three: on, off and on again
    // at positions 6, 7 and 8.
    const std::vector<uint32_t> expected = {kColor, kViewport, kClip, kFill, kColor, kFill, kClip, kClip, kClip};
    EXPECT_EQ(rec.Types(), expected);
    const std::vector<Command> cmds = rec.AllCommands();
    EXPECT_EQ(cmds[4].color.a, 254);
    EXPECT_TRUE(cmds[6].enabled);
    EXPECT_TRUE(SameRect(cmds[6].rect, clip));
    EXPECT_FALSE(cmds[7].enabled);
    EXPECT_TRUE(cmds[8].enabled);
}

// With no fill operation in the back-end, each rectangle must arrive as four vertices and two
// triangles, all rectangles of one call in a single geometry command.
TEST_F(Queue, FillsBecomeGeometryWithoutFillOperation)
{
    Options options;
    options.fill_rects = false;
    RecordingRenderer &rec = Make(options);
    HUX_Renderer *r = rec.get();
    HUX_SetRenderDrawColor(r, 9, 8, 7, 6);
    const HUX_Rect rects[2] = {{0, 0, 2, 3}, {10, 20, 4, 5}};
    ASSERT_EQ(HUX_RenderFillRects(r, rects, 2), 0);
    HUX_RenderFlush(r);

    // Geometry carries its colour per vertex: no colour command.
    const std::vector<uint32_t> expected = {kViewport, kClip, kGeometry};
    ASSERT_EQ(rec.Types(), expected);
    const Command g = rec.AllCommands()[2];
    ASSERT_EQ(g.vertices.size(), 8u);
    // Each rectangle uses the pattern 0, 1, 2, 0, 2, 3 on its own four corners; the second
    // rectangle's indices are the same plus 4.
    EXPECT_EQ(g.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Corners run top left, top right, bottom right, bottom left, with the far edges at x + w and
    // y + h: {10, 20, 4, 5} ends at 14 and 25.
    const float corners[8][2] = {{0, 0}, {2, 0}, {2, 3}, {0, 3}, {10, 20}, {14, 20}, {14, 25}, {10, 25}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g.vertices[i].x, corners[i][0]) << i;
        EXPECT_EQ(g.vertices[i].y, corners[i][1]) << i;
        EXPECT_EQ(g.vertices[i].color.r, 9);
        EXPECT_EQ(g.vertices[i].color.a, 6);
    }
}

TEST_F(Queue, VertexBufferGrowsByDoubling)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    // Starts at a value the call must overwrite, so that the 0 expected below can't be a leftover.
    size_t offset = 99;
    void *p = HUX_AllocateRenderVertices(r, 3000, 0, &offset);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(offset, 0u);
    // The buffer grows to 4096 for a request of 3000, while the used count records the 3000 bytes
    // asked for.
    EXPECT_EQ(r->vertex_data_allocation, 4096u);
    EXPECT_EQ(r->vertex_data_used, 3000u);
    // Set by hand to a position that is not a multiple of 16. The next request for 4 bytes must
    // skip 6 bytes of padding: offset 16, then 16 + 4 = 20 bytes used.
    r->vertex_data_used = 10;
    p = HUX_AllocateRenderVertices(r, 4, 16, &offset);
    EXPECT_EQ(offset, 16u);
    EXPECT_EQ(p, (uint8_t *)r->vertex_data + 16);
    EXPECT_EQ(r->vertex_data_used, 20u);

    // A size past what can be represented fails and leaves the buffer.
    void *data = r->vertex_data;
    HUX_ClearError();
    // Here the sum itself overflows: 20 used bytes, the padding up to 32 and the size together
    // pass SIZE_MAX.
    EXPECT_EQ(HUX_AllocateRenderVertices(r, SIZE_MAX - 8, 16, &offset), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Out of memory");
    // Here the sum still fits, but no power of two covers it. With a 64-bit size_t the need is
    // 2^63 + 20 bytes, and doubling past 2^63 wraps to 0, so growth has to stop with an error
    // instead of looping.
    EXPECT_EQ(HUX_AllocateRenderVertices(r, SIZE_MAX / 2 + 1, 0, &offset), nullptr);
    EXPECT_EQ(r->vertex_data, data);
    EXPECT_EQ(r->vertex_data_allocation, 4096u);
    EXPECT_EQ(r->vertex_data_used, 20u);
    // No queued command owns these bytes, as the test took them directly, so the count returns to
    // zero.
    r->vertex_data_used = 0;
}

// With batching off, each successful call runs the queue before it returns, a viewport change
// without any draw included. The run count after each call shows this.
TEST_F(Queue, WithoutBatchingEveryCallFlushes)
{
    Options options;
    options.batching = false;
    RecordingRenderer &rec = Make(options);
    HUX_Renderer *r = rec.get();
    ASSERT_EQ(HUX_RenderClear(r), 0);
    EXPECT_EQ(rec.runs.size(), 1u);
    ASSERT_EQ(HUX_RenderDrawPoint(r, 1, 1), 0);
    EXPECT_EQ(rec.runs.size(), 2u);
    const HUX_Rect viewport = {0, 0, 10, 10};
    ASSERT_EQ(HUX_RenderSetViewport(r, &viewport), 0);
    EXPECT_EQ(rec.runs.size(), 3u);
    // The generation moves on once per flush, so after three runs it stands at 3.
    EXPECT_EQ(r->render_command_generation, 3u);

    // A refused command stays as a no-op and fails the call without a flush.
    rec.results["QueueDrawPoints"] = -1;
    // The colour, viewport and clip commands are queued ahead of the draw, because the last flush
    // forgot them. They stay in the queue when the back-end refuses the points.
    EXPECT_EQ(HUX_RenderDrawPoint(r, 2, 2), -1);
    EXPECT_STREQ(HUX_GetError(), "QueueDrawPoints failed");
    EXPECT_EQ(rec.runs.size(), 3u);
    rec.results.clear();
    // Flushing by hand brings out what the refused call left behind. The forced result is cleared
    // first so that it can't affect later calls.
    HUX_RenderFlush(r);
    const std::vector<uint32_t> expected = {kColor, kViewport, kClip, kNoOp};
    std::vector<uint32_t> types;
    for (const Command &c : rec.runs.back()) types.push_back(c.type);
    EXPECT_EQ(types, expected);

    // A failing run is the flush's result; the queue is recycled anyway.
    rec.results["RunCommandQueue"] = -1;
    EXPECT_EQ(HUX_RenderClear(r), -1);
    // If a failed run left its commands in place, the next flush would hand them to the back-end a
    // second time.
    EXPECT_EQ(r->render_commands, nullptr);
    EXPECT_EQ(r->vertex_data_used, 0u);
}

// A clear needs no viewport, clip or colour command before it, since the colour travels in the
// clear command itself.
TEST_F(Queue, ClearTakesTheColourWithoutState)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    HUX_SetRenderDrawColor(r, 1, 2, 3, 4);
    ASSERT_EQ(HUX_RenderClear(r), 0);
    HUX_RenderFlush(r);
    const std::vector<uint32_t> expected = {HUX_RENDERCMD_CLEAR};
    ASSERT_EQ(rec.Types(), expected);
    EXPECT_EQ(rec.AllCommands()[0].color.b, 3);

    uint8_t cr = 0, cg = 0, cb = 0, ca = 0;
    // A null output is skipped and the others are still filled. Green is 2 in the renderer, so cg
    // staying 0 shows that nothing was written for it.
    EXPECT_EQ(HUX_GetRenderDrawColor(r, &cr, NULL, &cb, &ca), 0);
    EXPECT_EQ(cr, 1);
    EXPECT_EQ(cg, 0);
    EXPECT_EQ(cb, 3);
    EXPECT_EQ(ca, 4);
}

// A mode is accepted if it is built in or if the back-end supports it, and a refused mode must
// leave the current one in place.
TEST_F(Queue, DrawBlendMode)
{
    Options options;
    options.supports_blend = true;
    options.custom_modes = {0x05050505};
    RecordingRenderer &rec = Make(options);
    HUX_Renderer *r = rec.get();
    HUX_BlendMode mode = -1;
    for (HUX_BlendMode m : std::vector<HUX_BlendMode>{HUX_BLENDMODE_NONE, HUX_BLENDMODE_BLEND, HUX_BLENDMODE_ADD,
                                                      HUX_BLENDMODE_MOD, HUX_BLENDMODE_MUL, 0x05050505}) {
        EXPECT_EQ(HUX_SetRenderDrawBlendMode(r, m), 0);
        EXPECT_EQ(HUX_GetRenderDrawBlendMode(r, &mode), 0);
        EXPECT_EQ(mode, m);
    }
    EXPECT_EQ(HUX_SetRenderDrawBlendMode(r, 0x06060606), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_EQ(HUX_GetRenderDrawBlendMode(r, &mode), 0);
    EXPECT_EQ(mode, 0x05050505);
    EXPECT_EQ(HUX_GetRenderDrawBlendMode(r, NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'blendMode' is invalid");

    // Without SupportsBlendMode only the built-in modes are supported.
    RecordingRenderer &plain = Make();
    EXPECT_EQ(HUX_SetRenderDrawBlendMode(plain.get(), 0x05050505), -1);
    // A small value is not enough to pass as built in: 3 is none of the built-in codes and is
    // refused like any custom mode.
    EXPECT_EQ(HUX_SetRenderDrawBlendMode(plain.get(), 3), -1);
    EXPECT_EQ(HUX_SetRenderDrawBlendMode(plain.get(), HUX_BLENDMODE_MUL), 0);
}

// Gives each test a renderer whose window pixels hold their own index, y * 640 + x, so a value
// read back tells where it came from. The viewport is {20, 30, 100, 50}, away from the origin, to
// tell window coordinates from viewport ones.
class ReadBack : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        rec_ = &Make();
        r_ = rec_->get();
        // The window's pixels: the value of each is its position.
        TextureMemory &m = rec_->window_memory;
        for (size_t i = 0; i < m.pixels.size() / 4; ++i) {
            const uint32_t v = (uint32_t)i;
            memcpy(&m.pixels[i * 4], &v, 4);
        }
        const HUX_Rect viewport = {20, 30, 100, 50};
        HUX_RenderSetViewport(r_, &viewport);
        // The viewport command is run and the record cleared here, so the tests count just the
        // runs and calls they cause themselves.
        HUX_RenderFlush(r_);
        rec_->Clear();
    }
    RecordingRenderer *rec_ = nullptr;
    HUX_Renderer *r_ = nullptr;
};

// The rectangle is in window coordinates and is clipped to the viewport. The clipped pixels must
// land where they would have been in the full rectangle, and the rest of the caller's buffer stays
// untouched.
TEST_F(ReadBack, RectangleBeforeTheViewportKeepsTheCallersLayout)
{
    // 10 pixels left of and 5 above the viewport.
    const int pitch = 40 * 4;
    // The filler can't be mistaken for a pixel, since the window's values stay below 640 * 480 =
    // 307200.
    std::vector<uint32_t> buffer(40 * 20, 0xDEADBEEF);
    const HUX_Rect rect = {10, 25, 40, 20};
    ASSERT_EQ(HUX_RenderReadPixels(r_, &rect, HUX_PIXELFORMAT_ARGB8888, buffer.data(), pitch), 0);
    // {10, 25, 40, 20} spans x 10 to 50 and y 25 to 45. Cut at the viewport's corner (20, 30) it
    // leaves 30 x 15 pixels, and the caller's pitch of 160 is passed on unchanged.
    EXPECT_EQ(rec_->Calls("RenderReadPixels"), (std::vector<std::string>{"RenderReadPixels 20 30 30 15 16362004 160"}));
    // The destination moves past the clipped rows and columns: 5 * 160 + 10 * 4 = 840 bytes.
    EXPECT_EQ(rec_->read_pixels_at, (uint8_t *)buffer.data() + 5 * pitch + 10 * 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = y >= 5 && x >= 10;
            // Adding the rectangle's origin turns a buffer position into a window position: (10,
            // 5) is window pixel (20, 30), whose value is 30 * 640 + 20 = 19220.
            const uint32_t want = inside ? (uint32_t)((y + 25) * 640 + x + 10) : 0xDEADBEEF;
            ASSERT_EQ(buffer[y * 40 + x], want) << x << ", " << y;
        }
    }

    // No overlap: nothing is read.
    const HUX_Rect outside = {0, 0, 10, 10};
    EXPECT_EQ(HUX_RenderReadPixels(r_, &outside, HUX_PIXELFORMAT_ARGB8888, buffer.data(), pitch), 0);
    EXPECT_EQ(rec_->Calls("RenderReadPixels").size(), 1u);
}

TEST_F(ReadBack, WholeViewportInTheTargetsFormat)
{
    // Format 0 is the window's pixel format; no rectangle reads the viewport.
    std::vector<uint32_t> buffer(100 * 50);
    ASSERT_EQ(HUX_RenderReadPixels(r_, NULL, 0, buffer.data(), 400), 0);
    const uint32_t window_format = HUX_GetWindowPixelFormat(window);
    // The expected text is built at run time because the window's format is known only from the
    // window.
    char expected[64];
    snprintf(expected, sizeof(expected), "RenderReadPixels 20 30 100 50 %x 400", window_format);
    EXPECT_EQ(rec_->Calls("RenderReadPixels"), (std::vector<std::string>{expected}));

    // The queue is flushed first.
    HUX_RenderDrawPoint(r_, 1, 1);
    HUX_RenderReadPixels(r_, NULL, HUX_PIXELFORMAT_ARGB8888, buffer.data(), 400);
    // One run and not two: the first read found an empty queue, and the second flushed the point.
    EXPECT_EQ(rec_->runs.size(), 1u);
}

TEST_F(Queue, ReadBackNeedsItsOperation)
{
    Options options;
    options.read_pixels = false;
    RecordingRenderer &rec = Make(options);
    uint32_t pixel;
    EXPECT_EQ(HUX_RenderReadPixels(rec.get(), NULL, 0, &pixel, 4), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

}  // namespace
}  // namespace hux_render_test
