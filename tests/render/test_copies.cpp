// Texture copies, rotated copies and triangle lists, through the back-end's
// own operations and as geometry; the software path that turns rectangles
// of two triangles into fills and copies.
#include <cmath>

#include "recording_renderer.h"

namespace hux_render_test {
namespace {

using Copies = RenderTest;

// Every check reads the commands the recording back end collected since the last TakeDraws, so
// each group of calls has to be drained before the next one is judged.
TEST_F(Copies, ThroughTheBackEndsCopy)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    HUX_Texture *t = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STATIC, 20, 10);
    HUX_SetTextureColorMod(t, 1, 2, 3);
    HUX_SetTextureBlendMode(t, HUX_BLENDMODE_ADD);
    HUX_RenderSetScale(r, 2, 2);
    // The source reaches past the 20 by 10 texture on both axes, so only 5 by 5 of its 10 by 10
    // remains. The destination is not shrunk to match: it is only scaled by 2, from 1, 2, 3, 4 to
    // 2, 4, 6, 8.
    const HUX_Rect src = {15, 5, 10, 10}, dst = {1, 2, 3, 4};
    ASSERT_EQ(HUX_RenderCopy(r, t, &src, &dst), 0);
    std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_COPY);
    EXPECT_EQ(draws[0].texture, t);
    EXPECT_EQ(draws[0].blend, HUX_BLENDMODE_ADD);
    EXPECT_EQ(draws[0].color.g, 2);
    EXPECT_EQ(draws[0].data, (std::vector<float>{15, 5, 5, 5, 2, 4, 6, 8})) << "source cut to the texture";
    // The generation has moved on by one since the copy was queued, so the texture still holds the
    // number of the batch that used it.
    EXPECT_EQ(t->last_command_generation, r->render_command_generation - 1);

    // Nothing to copy: the source or the destination lies outside.
    const HUX_Rect src_outside = {20, 0, 5, 5};
    const HUX_FRect dst_outside = {400, 0, 10, 10};  // the viewport is 320 units wide
    // An empty overlap counts as success: both calls return 0 and queue nothing.
    EXPECT_EQ(HUX_RenderCopy(r, t, &src_outside, NULL), 0);
    EXPECT_EQ(HUX_RenderCopyF(r, t, NULL, &dst_outside), 0);
    EXPECT_TRUE(rec.TakeDraws().empty());

    // A texture with a native child is copied through the child.
    HUX_Texture *child_of = HUX_CreateTexture(r, HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_STATIC, 4, 4);
    ASSERT_EQ(HUX_RenderCopy(r, child_of, NULL, NULL), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, child_of->native);
    // NULL rectangles mean the whole 4 by 4 texture and the whole viewport. The viewport's 320 by
    // 240 units times the scale of 2 give 640 by 480 pixels.
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 4, 4, 0, 0, 640, 480}));

    // The first renderer is used again below, so Make has to keep earlier renderers alive when it
    // adds another.
    RecordingRenderer &other = Make();
    HUX_Texture *foreign = HUX_CreateTexture(other.get(), 0, HUX_TEXTUREACCESS_STATIC, 4, 4);
    EXPECT_EQ(HUX_RenderCopy(r, foreign, NULL, NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "Texture was not created with this renderer");
}

TEST_F(Copies, AsGeometryWithoutCopy)
{
    Options options;
    // With no copy operation in the back end, the same call has to come out as a four-vertex
    // triangle list.
    options.copy = false;
    RecordingRenderer &rec = Make(options);
    HUX_Renderer *r = rec.get();
    HUX_Texture *t = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STATIC, 20, 10);
    HUX_SetTextureAlphaMod(t, 77);
    HUX_RenderSetScale(r, 2, 2);
    const HUX_Rect src = {5, 0, 10, 5};
    const HUX_FRect dst = {1, 2, 3, 4};
    ASSERT_EQ(HUX_RenderCopyF(r, t, &src, &dst), 0);
    const std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    const Command &g = draws[0];
    EXPECT_EQ(g.type, (uint32_t)HUX_RENDERCMD_GEOMETRY);
    ASSERT_EQ(g.vertices.size(), 4u);
    // Both triangles share the diagonal from corner 0 to corner 2, so four vertices are enough.
    EXPECT_EQ(g.indices, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // Each row is x, y, u, v. Positions are scaled, so the right edge is (1 + 3) * 2 = 8 and the
    // bottom (2 + 4) * 2 = 12. Texture coordinates are fractions of the texture: 5 / 20 = 0.25, 15
    // / 20 = 0.75 and 5 / 10 = 0.5. All of these are exact in binary, which allows comparing
    // without a tolerance.
    const float want[4][4] = {{2, 4, 0.25f, 0}, {8, 4, 0.75f, 0}, {8, 12, 0.75f, 0.5f}, {2, 12, 0.25f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.vertices[i].x, want[i][0]) << i;
        EXPECT_EQ(g.vertices[i].y, want[i][1]) << i;
        EXPECT_EQ(g.vertices[i].u, want[i][2]) << i;
        EXPECT_EQ(g.vertices[i].v, want[i][3]) << i;
        // Geometry has no separate modulation here; the texture's alpha travels in every vertex
        // colour.
        EXPECT_EQ(g.vertices[i].color.a, 77);
    }
}

TEST_F(Copies, RotatedCopies)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    HUX_Texture *t = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STATIC, 10, 10);
    const HUX_Rect dst = {0, 0, 10, 10};

    // Whole turns without a flip are plain copies.
    for (double angle : {0.0, 720.0, -360.0}) {
        ASSERT_EQ(HUX_RenderCopyEx(r, t, NULL, &dst, angle, NULL, HUX_FLIP_NONE), 0);
        const std::vector<Command> draws = rec.TakeDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_COPY) << angle;
    }
    // None of these may pass for a whole turn: 360.5 would if its fraction were dropped, 1e300
    // fits no integer type, and NaN compares unequal to everything.
    for (double angle : {360.5, 1e300, (double)NAN}) {
        ASSERT_EQ(HUX_RenderCopyEx(r, t, NULL, &dst, angle, NULL, HUX_FLIP_NONE), 0);
        EXPECT_EQ(rec.TakeDraws()[0].type, (uint32_t)HUX_RENDERCMD_COPY_EX) << angle;
    }

    // The centre is the destination's middle unless given; the destination
    // stays unscaled and the scale goes along.
    HUX_RenderSetScale(r, 2, 3);
    const HUX_Point centre = {1, 2};
    ASSERT_EQ(HUX_RenderCopyEx(r, t, NULL, &dst, 30, NULL, HUX_FLIP_VERTICAL), 0);
    ASSERT_EQ(HUX_RenderCopyEx(r, t, NULL, &dst, 30, &centre, HUX_FLIP_NONE), 0);
    const std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    // The record holds source, destination, angle, centre, flip and scale, in that order. The
    // default centre is half the destination size, 10 / 2 = 5, relative to its corner. Unequal
    // scales of 2 and 3 would reveal swapped axes.
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 10, 10, 0, 0, 10, 10, 30, 5, 5, HUX_FLIP_VERTICAL, 2, 3}));
    EXPECT_EQ(draws[1].data[9], 1.0f);
    EXPECT_EQ(draws[1].data[10], 2.0f);

    // A rotated copy needs either its own operation or geometry to fall back on; with both gone it
    // has to fail.
    Options neither;
    neither.copy_ex = false;
    neither.geometry = false;
    RecordingRenderer &plain = Make(neither);
    HUX_Texture *u = HUX_CreateTexture(plain.get(), 0, HUX_TEXTUREACCESS_STATIC, 10, 10);
    EXPECT_EQ(HUX_RenderCopyEx(plain.get(), u, NULL, &dst, 45, NULL, HUX_FLIP_NONE), -1);
    EXPECT_STREQ(HUX_GetError(), "Renderer does not support RenderCopyEx");
    // 360 degrees without a flip becomes a plain copy, so it succeeds even where rotation is
    // unsupported.
    EXPECT_EQ(HUX_RenderCopyEx(plain.get(), u, NULL, &dst, 360, NULL, HUX_FLIP_NONE), 0) << "a plain copy";
}

TEST_F(Copies, RotatedCopiesAsGeometry)
{
    Options options;
    // Geometry stays available, so the rotation is worked out on the corners before they reach the
    // back end.
    options.copy_ex = false;
    RecordingRenderer &rec = Make(options);
    HUX_Renderer *r = rec.get();
    HUX_Texture *t = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STATIC, 10, 10);
    const HUX_Rect dst = {0, 0, 10, 10};

    // A quarter turn about the middle takes the top-left corner to (10, 0).
    ASSERT_EQ(HUX_RenderCopyEx(r, t, NULL, &dst, 90, NULL, HUX_FLIP_NONE), 0);
    std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 4u);
    // Relative to the centre (5, 5) a quarter turn sends (x, y) to (-y, x), with y pointing down.
    // The top-left corner (-5, -5) becomes (5, -5), which is (10, 0), and the other corners follow
    // in the same order.
    const float corners[4][2] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        // Sine and cosine leave rounding errors, so positions get a tolerance.
        EXPECT_NEAR(draws[0].vertices[i].x, corners[i][0], 1e-4) << i;
        EXPECT_NEAR(draws[0].vertices[i].y, corners[i][1], 1e-4) << i;
    }

    // A horizontal flip keeps the texture coordinates and swaps the x values.
    const HUX_Rect src = {0, 0, 5, 10};
    const HUX_Rect wide = {10, 20, 30, 40};
    ASSERT_EQ(HUX_RenderCopyEx(r, t, &src, &wide, 0, NULL, HUX_FLIP_HORIZONTAL), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    // The destination spans x 10 to 40 and y 20 to 60. The vertex with u = 0 moves to the right
    // edge at 40 and the one with u = 5 / 10 = 0.5 to the left edge at 10. The angle is 0, yet the
    // flip alone keeps this from being a plain copy.
    const float want[4][4] = {{40, 20, 0, 0}, {10, 20, 0.5f, 0}, {10, 60, 0.5f, 1}, {40, 60, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(draws[0].vertices[i].x, want[i][0], 1e-4) << i;
        EXPECT_NEAR(draws[0].vertices[i].y, want[i][1], 1e-4) << i;
        EXPECT_EQ(draws[0].vertices[i].u, want[i][2]) << i;
        EXPECT_EQ(draws[0].vertices[i].v, want[i][3]) << i;
    }
}

TEST_F(Copies, TriangleListChecks)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    HUX_Texture *t = HUX_CreateTexture(r, 0, HUX_TEXTUREACCESS_STATIC, 4, 4);
    // Six points, so valid indices run from 0 to 5.
    const float xy[12] = {0, 0, 1, 0, 0, 1, 1, 1, 2, 2, 3, 3};
    float uv[12] = {0, 0, 1, 0, 0, 1, 1, 1, 0.5f, 0.5f, 0.25f, 0.25f};
    const HUX_Color color = {9, 9, 9, 9};
    // In bad4 the index 6 is one past the last vertex, the nearest value that has to be rejected.
    const int i4[6] = {0, 1, 2, 1, 2, 3}, bad4[3] = {0, 1, 6}, neg4[3] = {0, -1, 2};
    const uint16_t i2[3] = {0, 1, 65535};
    // Index 5 is the last valid one, so this list has to be accepted.
    const uint8_t i1[3] = {0, 1, 5};
    struct Case {
        const char *name;
        HUX_Texture *texture;
        const float *xy;
        const HUX_Color *color;
        const float *uv;
        int num_vertices;
        const void *indices;
        int num_indices, size_indices;
        int result;
        const char *error;
    };
    // Rows differ from a valid call in one respect. Texture coordinates are required only with a
    // texture. Without indices the vertex count has to be a multiple of three, with them the index
    // count. A count of -3 divides evenly and so needs a check of its own. Two vertices cannot
    // form a triangle, and that row returns 0 although i4 holds index 2, so the vertex count is
    // judged before the indices.
    const Case cases[] = {
        {"no xy", NULL, NULL, &color, NULL, 3, NULL, 0, 0, -1, "Parameter 'xy' is invalid"},
        {"no color", NULL, xy, NULL, NULL, 3, NULL, 0, 0, -1, "Parameter 'color' is invalid"},
        {"no uv", t, xy, &color, NULL, 3, NULL, 0, 0, -1, "Parameter 'uv' is invalid"},
        {"vertices", NULL, xy, &color, NULL, 4, NULL, 0, 0, -1, "Parameter 'num_vertices' is invalid"},
        {"indices", NULL, xy, &color, NULL, 6, i4, 4, 4, -1, "Parameter 'num_indices' is invalid"},
        {"negative indices", NULL, xy, &color, NULL, 6, i4, -3, 4, -1, "Parameter 'num_indices' is invalid"},
        {"index size", NULL, xy, &color, NULL, 6, i4, 3, 3, -1, "Parameter 'size_indices' is invalid"},
        {"too few vertices", NULL, xy, &color, NULL, 2, i4, 3, 4, 0, ""},
        {"index at the end", NULL, xy, &color, NULL, 6, bad4, 3, 4, -1, "Values of 'indices' out of bounds"},
        {"negative index", NULL, xy, &color, NULL, 6, neg4, 3, 4, -1, "Values of 'indices' out of bounds"},
        {"16-bit index", NULL, xy, &color, NULL, 6, i2, 3, 2, -1, "Values of 'indices' out of bounds"},
        {"8-bit indices", NULL, xy, &color, NULL, 6, i1, 3, 1, 0, ""},
        {"indexed", t, xy, &color, uv, 6, i4, 6, 4, 0, ""},
    };
    for (const Case &c : cases) {
        // Rows that succeed expect an empty message, which an error left by the previous row would
        // spoil.
        HUX_ClearError();
        // A stride of 8 bytes steps over two floats; a colour stride of 0 makes every vertex read
        // the same single colour.
        EXPECT_EQ(HUX_RenderGeometryRaw(r, c.texture, c.xy, 8, c.color, 0, c.uv, 8, c.num_vertices, c.indices,
                                        c.num_indices, c.size_indices),
                  c.result)
            << c.name;
        EXPECT_STREQ(HUX_GetError(), c.error) << c.name;
    }
    std::vector<Command> draws = rec.TakeDraws();
    // Three rows return 0, but the one with too few vertices queues nothing, which leaves two
    // draws.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].indices, (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(draws[1].indices, (std::vector<int>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(draws[1].texture, t);

    // Texture coordinates outside 0 to 1; a NaN passes.
    uv[4] = 1.5f;
    EXPECT_EQ(HUX_RenderGeometryRaw(r, t, xy, 8, &color, 0, uv, 8, 6, NULL, 0, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Values of 'uv' out of bounds 1.500000 1.000000 at 2/6");
    // Every ordered comparison with NaN is false, so a test for below 0 or above 1 does not catch
    // it.
    uv[4] = NAN;
    EXPECT_EQ(HUX_RenderGeometryRaw(r, t, xy, 8, &color, 0, uv, 8, 6, NULL, 0, 0), 0);

    Options none;
    none.geometry = false;
    RecordingRenderer &plain = Make(none);
    // The arguments are valid here, so the missing geometry operation is the only reason to fail.
    EXPECT_EQ(HUX_RenderGeometryRaw(plain.get(), NULL, xy, 8, &color, 0, NULL, 0, 3, NULL, 0, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

TEST_F(Copies, VertexRecords)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    const HUX_Vertex vertices[3] = {
        {{1, 2}, {10, 20, 30, 40}, {0, 0}},
        {{3, 4}, {11, 21, 31, 41}, {1, 0}},
        {{5, 6}, {12, 22, 32, 42}, {0, 1}},
    };
    HUX_RenderSetScale(r, 2, 2);
    ASSERT_EQ(HUX_RenderGeometry(r, NULL, vertices, 3, NULL, 0), 0);
    const std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 3u);
    // Positions are scaled like any other coordinates: (5, 6) times 2 is (10, 12).
    EXPECT_EQ(draws[0].vertices[2].x, 10.0f);
    EXPECT_EQ(draws[0].vertices[2].y, 12.0f);
    EXPECT_EQ(draws[0].vertices[1].color.b, 31);
    // An empty index list means the vertices are taken in order, three to a triangle.
    EXPECT_TRUE(draws[0].indices.empty());
    EXPECT_EQ(HUX_RenderGeometry(r, NULL, NULL, 3, NULL, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'vertices' is invalid");
}

// Two triangles over the rectangle (x0, y0)-(x1, y1) split along the
// diagonal from the top left: top-left, top-right, bottom-right, then
// top-left, bottom-right, bottom-left.
struct Quad {
    // Vertex i has its pair at elements 2i and 2i + 1, so tests can move a single coordinate of a
    // single vertex.
    float xy[12];
    float uv[12];
    // One colour per vertex, so that a test can make a single corner differ.
    HUX_Color color[6];
};

Quad MakeQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, HUX_Color c)
{
    // Vertices 3 and 4 repeat vertices 0 and 2, the ends of the shared diagonal. The software path
    // has to recognise that repetition to see a rectangle.
    Quad q = {{x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1},
              {u0, v0, u1, v0, u1, v1, u0, v0, u1, v1, u0, v1},
              {c, c, c, c, c, c}};
    return q;
}

// Fixture for a renderer made with the software option. It sets a draw colour and blend mode the
// tests do not otherwise use, so that a triangle list which changes them and fails to put them
// back is noticed.
class SoftwareGeometry : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Options options;
        options.software = true;
        rec_ = &Make(options);
        r_ = rec_->get();
        t_ = HUX_CreateTexture(r_, 0, HUX_TEXTUREACCESS_STATIC, 20, 10);
        HUX_SetRenderDrawColor(r_, 1, 2, 3, 4);
        HUX_SetRenderDrawBlendMode(r_, HUX_BLENDMODE_MOD);
    }
    // Passes the quad as six separate vertices with strides of 8 bytes for the pairs and one
    // HUX_Color for the colours. Optional indices are ints, hence the size of 4.
    int Draw(const Quad &q, HUX_Texture *texture, const int *indices = NULL, int num_indices = 0)
    {
        return HUX_RenderGeometryRaw(r_, texture, q.xy, 8, q.color, sizeof(HUX_Color), q.uv, 8, 6, indices, num_indices,
                                     4);
    }
    // Fills made from triangles need a colour and blend mode of their own. This compares red,
    // alpha and the mode with the values given in SetUp and applies after failed calls as well.
    void ExpectDrawStateRestored()
    {
        uint8_t cr, cg, cb, ca;
        HUX_BlendMode mode;
        HUX_GetRenderDrawColor(r_, &cr, &cg, &cb, &ca);
        HUX_GetRenderDrawBlendMode(r_, &mode);
        EXPECT_EQ(cr, 1);
        EXPECT_EQ(ca, 4);
        EXPECT_EQ(mode, HUX_BLENDMODE_MOD);
    }
    // Points at the object Make returned by reference; the fixture class does not free it.
    RecordingRenderer *rec_ = nullptr;
    HUX_Renderer *r_ = nullptr;
    HUX_Texture *t_ = nullptr;
};

TEST_F(SoftwareGeometry, TexturedQuadIsOneModulatedCopy)
{
    const HUX_Color c = {50, 60, 70, 80};
    ASSERT_EQ(Draw(MakeQuad(10, 20, 30, 40, 0.25f, 0, 0.75f, 1, c), t_), 0);
    const std::vector<Command> draws = rec_->TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_COPY);
    // Texture coordinates turn back into texels: u from 0.25 to 0.75 of 20 gives x 5 and width 10,
    // v from 0 to 1 gives the full height of 10. The destination is corner and size, 30 - 10 = 20
    // each way.
    EXPECT_EQ(draws[0].data, (std::vector<float>{5, 0, 10, 10, 10, 20, 20, 20}));
    EXPECT_EQ(draws[0].color.r, 50);
    EXPECT_EQ(draws[0].color.a, 80);
    // Unlike the draw colour and blend mode, the texture's colour is not put back: the vertex
    // colour remains set on it.
    EXPECT_EQ(t_->color.g, 60) << "the modulation stays on the texture";
    ExpectDrawStateRestored();

    // The same with indices over four corners.
    const float xy[8] = {10, 20, 30, 20, 30, 40, 10, 40};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const HUX_Color colors[4] = {c, c, c, c};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(HUX_RenderGeometryRaw(r_, t_, xy, 8, colors, 4, uv, 8, 4, indices, 6, 4), 0);
    const std::vector<Command> indexed = rec_->TakeDraws();
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0].type, (uint32_t)HUX_RENDERCMD_COPY);
    EXPECT_EQ(indexed[0].data, (std::vector<float>{0, 0, 20, 10, 10, 20, 20, 20}));
}

TEST_F(SoftwareGeometry, MirroredTextureCoordinatesFlip)
{
    const HUX_Color c = {255, 255, 255, 255};
    // u runs from 1 on the left to 0 on the right, which no plain copy can express.
    ASSERT_EQ(Draw(MakeQuad(0, 0, 8, 8, 1, 0, 0, 1, c), t_), 0);
    const std::vector<Command> draws = rec_->TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_COPY_EX);
    EXPECT_EQ(draws[0].data[0], 0.0f);
    // The source is given from its lower edge with a positive width, 0 and 20; the mirroring shows
    // only in the flip at element 11.
    EXPECT_EQ(draws[0].data[2], 20.0f);
    EXPECT_EQ(draws[0].data[11], (float)HUX_FLIP_HORIZONTAL);
}

TEST_F(SoftwareGeometry, UntexturedQuadIsABlendedFill)
{
    const HUX_Color c = {5, 6, 7, 8};
    ASSERT_EQ(Draw(MakeQuad(1, 2, 5, 9, 0, 0, 0, 0, c), NULL), 0);
    const std::vector<Command> draws = rec_->TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_FILL_RECTS);
    // Corners (1, 2) and (5, 9) give a width of 4 and a height of 7.
    EXPECT_EQ(draws[0].data, (std::vector<float>{1, 2, 4, 7}));
    EXPECT_EQ(draws[0].color.b, 7);
    // The fill uses blending and not the mode set in SetUp, because triangles do not follow the
    // renderer's draw blend mode.
    EXPECT_EQ(draws[0].blend, HUX_BLENDMODE_BLEND);
    ExpectDrawStateRestored();
}

TEST_F(SoftwareGeometry, OtherTrianglesStayTriangles)
{
    // A colour difference between the halves.
    Quad q = MakeQuad(10, 20, 30, 40, 0, 0, 1, 1, {1, 1, 1, 255});
    // Vertex 4 is the second triangle's copy of the bottom-right corner, so the shared corner now
    // has two colours.
    q.color[4] = {2, 2, 2, 255};
    ASSERT_EQ(Draw(q, t_), 0);
    std::vector<Command> draws = rec_->TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    for (const Command &d : draws) {
        EXPECT_EQ(d.type, (uint32_t)HUX_RENDERCMD_GEOMETRY);
        EXPECT_EQ(d.indices.size(), 3u);
    }
    EXPECT_EQ(draws[0].indices, (std::vector<int>{0, 1, 2}));
    // Vertex 3 equals vertex 0 in position, colour and texture coordinates and is renumbered 0.
    // Vertex 4 lies on vertex 2 but differs in colour, so it keeps its own number.
    EXPECT_EQ(draws[1].indices, (std::vector<int>{0, 4, 5})) << "a shared corner takes the first triangle's number";

    // With indices, a corner of another colour.
    const float xy[8] = {10, 20, 30, 20, 30, 40, 10, 40};
    // Only the last corner differs, and only by one step of alpha; that is enough to rule out a
    // single fill.
    const HUX_Color colors[4] = {{1, 1, 1, 255}, {1, 1, 1, 255}, {1, 1, 1, 255}, {1, 1, 1, 254}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(HUX_RenderGeometryRaw(r_, NULL, xy, 8, colors, 4, NULL, 0, 4, indices, 6, 4), 0);
    draws = rec_->TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].indices, (std::vector<int>{0, 2, 3}));

    // Not axis-aligned.
    q = MakeQuad(0, 0, 10, 10, 0, 0, 1, 1, {1, 1, 1, 255});
    // Element 8 is the x of vertex 4. Moving it from 10 to 12 separates it from vertex 2, so the
    // halves no longer cover one rectangle.
    q.xy[8] = 12;
    ASSERT_EQ(Draw(q, NULL), 0);
    draws = rec_->TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].type, (uint32_t)HUX_RENDERCMD_GEOMETRY);
    ExpectDrawStateRestored();

    // A failing triangle ends the list.
    rec_->results["QueueGeometry"] = -1;
    EXPECT_EQ(Draw(q, NULL), -1);
    ExpectDrawStateRestored();
}

}  // namespace
}  // namespace hux_render_test
