// What an application gets without a back-end, and the handle test of
// every entry point: NULL and a live record with a wrong tag both fail with
// the parameter text and change nothing.
#include <functional>

#include "recording_renderer.h"

#include "hux_alloc_check.h"

namespace hux_render_test {
namespace {

using NoBackEnd = RenderTest;

// No Make() here, so the test itself puts no recording back-end in place. Driver info, a window
// renderer and a software renderer are then all expected to fail with one and the same text.
TEST_F(NoBackEnd, CreationFailsWithItsText)
{
    const char *kText = "HUX not built with rendering support";
    EXPECT_EQ(HUX_GetNumRenderDrivers(), 0);

    HUX_RendererInfo info;
    // A fixed byte pattern makes a stray write visible. After a zero fill, a call that wrongly
    // cleared the record would pass unnoticed.
    memset(&info, 0x5A, sizeof(info));
    const HUX_RendererInfo before = info;
    // With a driver count of 0 no index is valid, so 0 has to fail in the same way as the
    // out-of-range -1 and 1.
    for (int index : {-1, 0, 1}) {
        // Cleared on each pass, otherwise the text left by the previous index would satisfy the
        // check below even if this call set none.
        HUX_ClearError();
        EXPECT_EQ(HUX_GetRenderDriverInfo(index, &info), -1);
        EXPECT_STREQ(HUX_GetError(), kText);
    }
    EXPECT_EQ(memcmp(&info, &before, sizeof(info)), 0) << "the info record was written";

    HUX_ClearError();
    EXPECT_EQ(HUX_CreateRenderer(window, -1, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), kText);

    // A real surface is passed so that the missing back-end, not a bad argument, decides the
    // result. The error is cleared only after it is made, so the text checked belongs to the
    // renderer call.
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, 8, 8, 32, HUX_PIXELFORMAT_ARGB8888);
    HUX_ClearError();
    EXPECT_EQ(HUX_CreateSoftwareRenderer(surface), nullptr);
    EXPECT_STREQ(HUX_GetError(), kText);
    HUX_FreeSurface(surface);

    // The failed creation above must not leave a renderer attached to the window.
    EXPECT_EQ(HUX_GetRenderer(window), nullptr);
}

// A return of -1 does not mean that nothing was made: the window is still handed out, with the
// requested size and flags, and only the renderer is missing. The caller owns that window and has
// to destroy it.
TEST_F(NoBackEnd, WindowAndRendererGivesTheWindowAlone)
{
    HUX_Window *made = nullptr;
    // The address serves only as a non-null value and is not used as a renderer. The check for
    // nullptr further down can then pass only if the call wrote the output.
    HUX_Renderer *renderer = (HUX_Renderer *)&made;  // must be overwritten
    EXPECT_EQ(HUX_CreateWindowAndRenderer(320, 200, HUX_WINDOW_HIDDEN, &made, &renderer), -1);
    // Fatal on failure, because the calls below use the window.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(renderer, nullptr);
    EXPECT_STREQ(HUX_GetError(), "HUX not built with rendering support");
    int w = 0, h = 0;
    HUX_GetWindowSize(made, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_NE(HUX_GetWindowFlags(made) & HUX_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(HUX_GetRenderer(made), nullptr);
    HUX_DestroyWindow(made);

    // Bad requests leave nothing behind.
    renderer = (HUX_Renderer *)&made;
    // Both outputs start non-null again, so the two nullptr checks show that the call reset them.
    // This also drops the pointer to the window destroyed above.
    made = (HUX_Window *)&renderer;
    // Unlike the hidden window above, this request yields no window either, so there is nothing to
    // destroy afterwards.
    EXPECT_EQ(HUX_CreateWindowAndRenderer(320, 200, HUX_WINDOW_VULKAN, &made, &renderer), -1);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(renderer, nullptr);
    // A null output pointer is refused by name, whichever of the two it is. No window comes back
    // through the other output in a way the test would have to free.
    EXPECT_EQ(HUX_CreateWindowAndRenderer(320, 200, 0, nullptr, &renderer), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'window' is invalid");
    EXPECT_EQ(HUX_CreateWindowAndRenderer(320, 200, 0, &made, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'renderer' is invalid");
}

// Outputs the rows write to when they succeed by mistake.
struct Outputs {
    HUX_RendererInfo info;
    int w, h;
    HUX_Rect rect;
    float fx, fy;
    uint8_t r, g, b, a;
    HUX_BlendMode blend;
    HUX_ScaleMode scale_mode;
    uint32_t format;
    int access;
    void *pixels;
    int pitch;
    HUX_Surface *surface;
    // Room for the read row: 4 lines of kRect at a pitch of 16 bytes make 64 bytes.
    uint8_t read[64];
};

// Everything a row may need besides the handle. The row lambdas capture nothing, so it has to
// reach them as an argument; it is passed as const, but rows still write through the out pointer.
struct Fixture {
    Outputs *out;
    HUX_Surface *surface;
    HUX_Texture *texture;  // a live one of another renderer where a valid one is needed
};

// One entry point under test. The same call is run with a null handle and with a wrongly tagged
// one, and both must return the failure value.
struct Row {
    const char *name;
    std::function<int(HUX_Renderer *, const Fixture &)> call;  // the result, or 0 for none
    // What the call gives when the handle is refused: -1 for calls that report errors by result, 0
    // for a null pointer, a false flag or a call without a result.
    int failure;
};

// For calls whose result converts to int. The casts to void keep rows that ignore one of the
// parameters free of unused-parameter warnings.
#define RET(expr)                                  \
    [](HUX_Renderer *r, const Fixture &f) -> int { \
        (void)r;                                   \
        (void)f;                                   \
        return (int)(expr);                        \
    }
// Reduces a pointer to 1 or 0, so a failure value of 0 in the table means that nullptr came back.
#define PTR(expr)                                  \
    [](HUX_Renderer *r, const Fixture &f) -> int { \
        (void)r;                                   \
        (void)f;                                   \
        return (expr) != nullptr;                  \
    }
// The returned 0 is fixed and proves nothing here. For these rows the error text and the
// comparisons of record and outputs do the work.
#define VOID(expr)                                 \
    [](HUX_Renderer *r, const Fixture &f) -> int { \
        (void)r;                                   \
        (void)f;                                   \
        expr;                                      \
        return 0;                                  \
    }

static const HUX_Rect kRect = {1, 1, 4, 4};
static const HUX_FRect kFRect = {1, 1, 4, 4};
static const HUX_Point kPoints[2] = {{0, 0}, {3, 3}};
static const HUX_FPoint kFPoints[2] = {{0, 0}, {3, 3}};
// Three x, y pairs: (0,0), (4,0) and (0,4). The raw geometry row steps through them with a stride
// of 8 bytes, two floats, and uses a colour stride of 0 so that the single kColor serves all three
// vertices.
static const float kXY[6] = {0, 0, 4, 0, 0, 4};
static const HUX_Color kColor = {1, 2, 3, 4};
static const HUX_Vertex kVertices[3] = {};

// The arguments besides the renderer are meant to be usable, so that the handle is what gets
// refused. Destruction stands last: if it wrongly went ahead, no other row would be run on a freed
// record. HUX_SetRenderTarget and HUX_RenderFlush are not listed and have checks of their own
// below. A new entry point taking a renderer needs a row here.
const Row kRendererRows[] = {
    {"HUX_RenderGetWindow", PTR(HUX_RenderGetWindow(r)), 0},
    {"HUX_GetRendererInfo", RET(HUX_GetRendererInfo(r, &f.out->info)), -1},
    {"HUX_GetRendererOutputSize", RET(HUX_GetRendererOutputSize(r, &f.out->w, &f.out->h)), -1},
    {"HUX_CreateTexture", PTR(HUX_CreateTexture(r, 0, 0, 4, 4)), 0},
    {"HUX_CreateTextureFromSurface", PTR(HUX_CreateTextureFromSurface(r, f.surface)), 0},
    {"HUX_GetRenderTarget", PTR(HUX_GetRenderTarget(r)), 0},
    {"HUX_RenderSetLogicalSize", RET(HUX_RenderSetLogicalSize(r, 10, 10)), -1},
    {"HUX_RenderGetLogicalSize", VOID(HUX_RenderGetLogicalSize(r, &f.out->w, &f.out->h)), 0},
    {"HUX_RenderSetIntegerScale", RET(HUX_RenderSetIntegerScale(r, HUX_TRUE)), -1},
    {"HUX_RenderGetIntegerScale", RET(HUX_RenderGetIntegerScale(r)), 0},
    {"HUX_RenderSetViewport", RET(HUX_RenderSetViewport(r, &kRect)), -1},
    {"HUX_RenderGetViewport", VOID(HUX_RenderGetViewport(r, &f.out->rect)), 0},
    {"HUX_RenderSetClipRect", RET(HUX_RenderSetClipRect(r, &kRect)), -1},
    {"HUX_RenderGetClipRect", VOID(HUX_RenderGetClipRect(r, &f.out->rect)), 0},
    {"HUX_RenderIsClipEnabled", RET(HUX_RenderIsClipEnabled(r)), 0},
    {"HUX_RenderSetScale", RET(HUX_RenderSetScale(r, 2, 2)), -1},
    {"HUX_RenderGetScale", VOID(HUX_RenderGetScale(r, &f.out->fx, &f.out->fy)), 0},
    {"HUX_RenderWindowToLogical", VOID(HUX_RenderWindowToLogical(r, 3, 4, &f.out->fx, &f.out->fy)), 0},
    {"HUX_RenderLogicalToWindow", VOID(HUX_RenderLogicalToWindow(r, 3, 4, &f.out->w, &f.out->h)), 0},
    {"HUX_SetRenderDrawColor", RET(HUX_SetRenderDrawColor(r, 1, 2, 3, 4)), -1},
    {"HUX_GetRenderDrawColor", RET(HUX_GetRenderDrawColor(r, &f.out->r, &f.out->g, &f.out->b, &f.out->a)), -1},
    {"HUX_SetRenderDrawBlendMode", RET(HUX_SetRenderDrawBlendMode(r, HUX_BLENDMODE_ADD)), -1},
    {"HUX_GetRenderDrawBlendMode", RET(HUX_GetRenderDrawBlendMode(r, &f.out->blend)), -1},
    {"HUX_RenderClear", RET(HUX_RenderClear(r)), -1},
    {"HUX_RenderDrawPoint", RET(HUX_RenderDrawPoint(r, 1, 1)), -1},
    {"HUX_RenderDrawPointF", RET(HUX_RenderDrawPointF(r, 1, 1)), -1},
    {"HUX_RenderDrawPoints", RET(HUX_RenderDrawPoints(r, kPoints, 2)), -1},
    {"HUX_RenderDrawPointsF", RET(HUX_RenderDrawPointsF(r, kFPoints, 2)), -1},
    {"HUX_RenderDrawLine", RET(HUX_RenderDrawLine(r, 0, 0, 3, 3)), -1},
    {"HUX_RenderDrawLineF", RET(HUX_RenderDrawLineF(r, 0, 0, 3, 3)), -1},
    {"HUX_RenderDrawLines", RET(HUX_RenderDrawLines(r, kPoints, 2)), -1},
    {"HUX_RenderDrawLinesF", RET(HUX_RenderDrawLinesF(r, kFPoints, 2)), -1},
    {"HUX_RenderDrawRect", RET(HUX_RenderDrawRect(r, &kRect)), -1},
    {"HUX_RenderDrawRectF", RET(HUX_RenderDrawRectF(r, &kFRect)), -1},
    {"HUX_RenderDrawRects", RET(HUX_RenderDrawRects(r, &kRect, 1)), -1},
    {"HUX_RenderDrawRectsF", RET(HUX_RenderDrawRectsF(r, &kFRect, 1)), -1},
    {"HUX_RenderFillRect", RET(HUX_RenderFillRect(r, &kRect)), -1},
    {"HUX_RenderFillRectF", RET(HUX_RenderFillRectF(r, &kFRect)), -1},
    {"HUX_RenderFillRects", RET(HUX_RenderFillRects(r, &kRect, 1)), -1},
    {"HUX_RenderFillRectsF", RET(HUX_RenderFillRectsF(r, &kFRect, 1)), -1},
    {"HUX_RenderCopy", RET(HUX_RenderCopy(r, f.texture, NULL, NULL)), -1},
    {"HUX_RenderCopyF", RET(HUX_RenderCopyF(r, f.texture, NULL, NULL)), -1},
    {"HUX_RenderCopyEx", RET(HUX_RenderCopyEx(r, f.texture, NULL, NULL, 45, NULL, HUX_FLIP_NONE)), -1},
    {"HUX_RenderCopyExF", RET(HUX_RenderCopyExF(r, f.texture, NULL, NULL, 45, NULL, HUX_FLIP_NONE)), -1},
    {"HUX_RenderGeometry", RET(HUX_RenderGeometry(r, NULL, kVertices, 3, NULL, 0)), -1},
    {"HUX_RenderGeometryRaw", RET(HUX_RenderGeometryRaw(r, NULL, kXY, 8, &kColor, 0, NULL, 0, 3, NULL, 0, 0)), -1},
    {"HUX_RenderReadPixels", RET(HUX_RenderReadPixels(r, &kRect, HUX_PIXELFORMAT_ARGB8888, f.out->read, 16)), -1},
    {"HUX_RenderPresent", VOID(HUX_RenderPresent(r)), 0},
    {"HUX_RenderSetVSync", RET(HUX_RenderSetVSync(r, 1)), -1},
    {"HUX_RenderGetMetalLayer", PTR(HUX_RenderGetMetalLayer(r)), 0},
    {"HUX_RenderGetMetalCommandEncoder", PTR(HUX_RenderGetMetalCommandEncoder(r)), 0},
    {"HUX_DestroyRenderer", VOID(HUX_DestroyRenderer(r)), 0},
};

// Texture rows take the texture in the renderer argument's place.
#define TEX(expr)                                   \
    [](HUX_Renderer *rr, const Fixture &f) -> int { \
        HUX_Texture *t = (HUX_Texture *)rr;         \
        (void)f;                                    \
        return (int)(expr);                         \
    }
// The test passes a texture cast to HUX_Renderer *, and the cast here turns it back into the
// original pointer. That lets both tables share the Row type.
#define TEXVOID(expr)                               \
    [](HUX_Renderer *rr, const Fixture &f) -> int { \
        HUX_Texture *t = (HUX_Texture *)rr;         \
        (void)f;                                    \
        expr;                                       \
        return 0;                                   \
    }

// Large enough for the biggest update in the table: 4 lines at a pitch of 16 bytes are 64 bytes.
// The planar rows need less, for example 16 bytes of luma and 4 for each 2 x 2 chroma plane.
static const uint8_t kPlane[64] = {};

// The user data getter compares with nullptr inside TEX, because PTR offers no t. As in the
// renderer table, destruction comes last so that a mistaken success cannot spoil another row.
const Row kTextureRows[] = {
    {"HUX_QueryTexture", TEX(HUX_QueryTexture(t, &f.out->format, &f.out->access, &f.out->w, &f.out->h)), -1},
    {"HUX_SetTextureColorMod", TEX(HUX_SetTextureColorMod(t, 1, 2, 3)), -1},
    {"HUX_GetTextureColorMod", TEX(HUX_GetTextureColorMod(t, &f.out->r, &f.out->g, &f.out->b)), -1},
    {"HUX_SetTextureAlphaMod", TEX(HUX_SetTextureAlphaMod(t, 4)), -1},
    {"HUX_GetTextureAlphaMod", TEX(HUX_GetTextureAlphaMod(t, &f.out->a)), -1},
    {"HUX_SetTextureBlendMode", TEX(HUX_SetTextureBlendMode(t, HUX_BLENDMODE_ADD)), -1},
    {"HUX_GetTextureBlendMode", TEX(HUX_GetTextureBlendMode(t, &f.out->blend)), -1},
    {"HUX_SetTextureScaleMode", TEX(HUX_SetTextureScaleMode(t, HUX_ScaleModeLinear)), -1},
    {"HUX_GetTextureScaleMode", TEX(HUX_GetTextureScaleMode(t, &f.out->scale_mode)), -1},
    {"HUX_SetTextureUserData", TEX(HUX_SetTextureUserData(t, f.out)), -1},
    {"HUX_GetTextureUserData", TEX(HUX_GetTextureUserData(t) != nullptr), 0},
    {"HUX_UpdateTexture", TEX(HUX_UpdateTexture(t, NULL, kPlane, 16)), -1},
    {"HUX_UpdateYUVTexture", TEX(HUX_UpdateYUVTexture(t, NULL, kPlane, 4, kPlane, 2, kPlane, 2)), -1},
    {"HUX_UpdateNVTexture", TEX(HUX_UpdateNVTexture(t, NULL, kPlane, 4, kPlane, 4)), -1},
    {"HUX_LockTexture", TEX(HUX_LockTexture(t, NULL, &f.out->pixels, &f.out->pitch)), -1},
    {"HUX_LockTextureToSurface", TEX(HUX_LockTextureToSurface(t, NULL, &f.out->surface)), -1},
    {"HUX_UnlockTexture", TEXVOID(HUX_UnlockTexture(t)), 0},
    {"HUX_GL_BindTexture", TEX(HUX_GL_BindTexture(t, &f.out->fx, &f.out->fy)), -1},
    {"HUX_GL_UnbindTexture", TEX(HUX_GL_UnbindTexture(t)), -1},
    {"HUX_DestroyTexture", TEXVOID(HUX_DestroyTexture(t)), 0},
};

class Handles : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        surface_ = HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 32, HUX_PIXELFORMAT_ARGB8888);
        // The same pattern idea as for the info record: out_ is what rows may write to,
        // expected_out_ stays as the reference.
        memset(&out_, 0x5A, sizeof(out_));
        expected_out_ = out_;
    }
    void TearDown() override
    {
        // Freed before the base class tears down, the reverse of the order in SetUp.
        HUX_FreeSurface(surface_);
        RenderTest::TearDown();
    }
    // Compares all outputs at once, whichever of them the row was given. out_ is not refilled
    // afterwards, so after one stray write the later rows report a failure too; the first name
    // reported is the culprit.
    void ExpectOutputsUntouched(const char *name)
    {
        EXPECT_EQ(memcmp(&out_, &expected_out_, sizeof(out_)), 0) << name << " wrote an output";
    }

    HUX_Surface *surface_ = nullptr;
    Outputs out_, expected_out_;
};

TEST_F(Handles, EveryRendererCallTestsItsHandle)
{
    RecordingRenderer &valid = Make();
    RecordingRenderer &other = Make();
    // The texture belongs to the second renderer, so creating it leaves no trace in the record and
    // call list of the one under test, which are both compared at the end.
    HUX_Texture *texture = HUX_CreateTexture(other.get(), 0, HUX_TEXTUREACCESS_STATIC, 4, 4);
    ASSERT_NE(texture, nullptr);
    const Fixture fixture = {&out_, surface_, texture};

    HUX_Renderer *r = valid.get();
    // Taken while the tag is still right; compared after the loop, when the tag has been put back.
    const HUX_Renderer record_before = *r;
    for (const Row &row : kRendererRows) {
        SCOPED_TRACE(row.name);
        HUX_ClearError();
        // The copy rows pass a good texture and still expect the renderer's text, so the renderer
        // has to be tested first.
        EXPECT_EQ(row.call(NULL, fixture), row.failure);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'renderer' is invalid");

        // A live record whose tag is not the renderer tag.
        r->magic = &texture_magic;
        // The snapshot is taken after the tag was swapped, so the comparison shows only what the
        // call changed. memcpy takes over padding bytes as well, which memcmp looks at.
        HUX_Renderer tagged_before;
        memcpy(&tagged_before, r, sizeof(tagged_before));
        HUX_ClearError();
        EXPECT_EQ(row.call(r, fixture), row.failure);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'renderer' is invalid");
        EXPECT_EQ(memcmp(&tagged_before, r, sizeof(tagged_before)), 0) << "the record changed";
        // Put back after each row. Otherwise the comparison with record_before would fail on the
        // tag alone, and the renderer would leave the test as an invalid one.
        r->magic = &renderer_magic;
        ExpectOutputsUntouched(row.name);
    }
    EXPECT_EQ(memcmp(&record_before, r, sizeof(record_before)), 0);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(valid.calls.empty()) << valid.calls.front();
    EXPECT_TRUE(valid.runs.empty());
    // Covers the last row: destroying a record with the wrong tag must not reach the back-end.
    EXPECT_FALSE(valid.destroyed());
}

TEST_F(Handles, EveryTextureCallTestsItsHandle)
{
    RecordingRenderer &renderer = Make();
    HUX_Texture *texture = HUX_CreateTexture(renderer.get(), 0, HUX_TEXTUREACCESS_STREAMING, 4, 4);
    ASSERT_NE(texture, nullptr);
    const Fixture fixture = {&out_, surface_, texture};
    // Drops what creating the texture recorded, so that the empty lists expected at the end speak
    // for the rows alone.
    renderer.Clear();

    for (const Row &row : kTextureRows) {
        SCOPED_TRACE(row.name);
        HUX_ClearError();
        EXPECT_EQ(row.call(NULL, fixture), row.failure);
        // A NULL texture or surface output fails this one without a text.
        const bool silent = strcmp(row.name, "HUX_LockTextureToSurface") == 0;
        EXPECT_STREQ(HUX_GetError(), silent ? "" : "Parameter 'texture' is invalid");

        texture->magic = &renderer_magic;
        HUX_Texture before;
        memcpy(&before, texture, sizeof(before));
        HUX_ClearError();
        // The cast only fits the signature of Row; TEX and TEXVOID undo it before the call.
        EXPECT_EQ(row.call((HUX_Renderer *)texture, fixture), row.failure);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'texture' is invalid");
        EXPECT_EQ(memcmp(&before, texture, sizeof(before)), 0) << "the record changed";
        texture->magic = &texture_magic;
        ExpectOutputsUntouched(row.name);
    }

    // Calls taking a renderer and a texture test the texture too.
    texture->magic = &renderer_magic;
    // The renderer is valid this time, so the refusal has to come from the texture's own tag, and
    // the text names the texture.
    EXPECT_EQ(HUX_RenderCopy(renderer.get(), texture, NULL, NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'texture' is invalid");
    EXPECT_EQ(HUX_SetRenderTarget(renderer.get(), texture), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'texture' is invalid");
    // Restored so that the texture is a valid one again when the test ends.
    texture->magic = &texture_magic;
    EXPECT_TRUE(renderer.calls.empty()) << renderer.calls.front();
    EXPECT_TRUE(renderer.runs.empty());
}

TEST_F(Handles, FlushAndTargetTestWhatTheyNeed)
{
    // The target call asks only whether targets are supported.
    HUX_ClearError();
    // This differs from the table rows, which is why the call is tested here: without a renderer,
    // targets count as unsupported, and that text appears instead of the one about the parameter.
    EXPECT_EQ(HUX_SetRenderTarget(NULL, NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_FALSE(HUX_RenderTargetSupported(NULL));

    // A flush refuses a missing renderer and one without the renderer's tag,
    // and leaves the queue as it was.
    EXPECT_EQ(HUX_RenderFlush(NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'renderer' is invalid");
    RecordingRenderer &renderer = Make();
    // Queues one command without sending it. The refused flush below therefore has something it
    // could wrongly send or drop.
    ASSERT_EQ(HUX_RenderFillRect(renderer.get(), NULL), 0);
    renderer.get()->magic = &texture_magic;
    HUX_ClearError();
    EXPECT_EQ(HUX_RenderFlush(renderer.get()), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'renderer' is invalid");
    renderer.get()->magic = &renderer_magic;
    // The refused flush must have sent nothing to the back-end.
    EXPECT_TRUE(renderer.runs.empty());
    // With the tag restored, the same queue goes out as one run, which shows that the refusal did
    // not discard the fill.
    EXPECT_EQ(HUX_RenderFlush(renderer.get()), 0);
    EXPECT_EQ(renderer.runs.size(), 1u);
}

}  // namespace
}  // namespace hux_render_test
