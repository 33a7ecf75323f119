// Points, line strips and rectangles: what reaches the back-end under each
// line method and scale.
#include "recording_renderer.h"

#include "hux_memory_hooks.h"

namespace hux_render_test {
namespace {

using Lines = RenderTest;

// Changes the line method alone and leaves the other options at their defaults.
Options Method(int line_method)
{
    Options options;
    options.line_method = line_method;
    return options;
}

TEST_F(Lines, StripsAsRectanglesDrawEachPixelOnce)
{
    RecordingRenderer &rec = Make(Method(HUX_RENDERLINE_POINTS));
    HUX_Renderer *r = rec.get();
    const HUX_FPoint square[5] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}};
    ASSERT_EQ(HUX_RenderDrawLinesF(r, square, 5), 0);
    std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_FILL_RECTS);
    // Four numbers per rectangle: x, y, width, height. Each side leaves out its end pixel, which
    // the next side draws. The top covers x 0 to 2, the right side y 0 to 2, the bottom x 3 down
    // to 1 and the left side y 3 down to 1: 12 pixels, none twice.
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 3, 1, 3, 0, 1, 3, 1, 3, 3, 1, 0, 1, 1, 3}));

    // An open strip draws its end point.
    ASSERT_EQ(HUX_RenderDrawLine(r, 0, 0, 3, 0), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    // Nothing follows the only segment, so pixels 0 to 3 are all drawn and the width is 4, not 3.
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 4, 1}));

    // Repeated points in the middle are skipped; leftward and upward runs
    // leave out their end.
    const HUX_Point strip[4] = {{5, 5}, {5, 5}, {2, 5}, {2, 1}};
    ASSERT_EQ(HUX_RenderDrawLines(r, strip, 4), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    // The run from (5,5) to (2,5) covers x 5, 4 and 3, stored from its left end as 3,5,3,1. The
    // last run keeps its end and covers y 1 to 5. The doubled first point adds no rectangle.
    EXPECT_EQ(draws[0].data, (std::vector<float>{3, 5, 3, 1, 2, 1, 1, 5}));

    // At scale 2 every pixel is a 2 x 2 rectangle.
    HUX_RenderSetScale(r, 2, 2);
    ASSERT_EQ(HUX_RenderDrawLine(r, 1, 1, 1, 2), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    // One pixel wide and two high at (1,1), with position and size both multiplied by 2.
    EXPECT_EQ(draws[0].data, (std::vector<float>{2, 2, 2, 4}));
}

TEST_F(Lines, DiagonalsAsPointRuns)
{
    RecordingRenderer &rec = Make(Method(HUX_RENDERLINE_POINTS));
    HUX_Renderer *r = rec.get();
    ASSERT_EQ(HUX_RenderDrawLine(r, 0, 0, 5, 2), 0);
    std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_DRAW_POINTS);
    // The longer axis gets one pixel per step and the other is rounded: y is 0.4 times x, so 0,
    // 0.4, 0.8, 1.2, 1.6, 2 becomes 0, 0, 1, 1, 2, 2.
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 1, 0, 2, 1, 3, 1, 4, 2, 5, 2}));

    // Closed: neither run draws its last point.
    const HUX_FPoint there_and_back[3] = {{0, 0}, {5, 2}, {0, 0}};
    ASSERT_EQ(HUX_RenderDrawLinesF(r, there_and_back, 3), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 1, 0, 2, 1, 3, 1, 4, 2}));
    // The way back starts at (5,2), which the first run left out, and stops before (0,0), which
    // the first run drew. Each diagonal is a command of its own.
    EXPECT_EQ(draws[1].data, (std::vector<float>{5, 2, 4, 2, 3, 1, 2, 1, 1, 0}));

    // Steep and scaled: the run's pixels as rectangles.
    HUX_RenderSetScale(r, 2, 2);
    ASSERT_EQ(HUX_RenderDrawLine(r, 0, 0, 1, 2), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_FILL_RECTS);
    // Here y is the longer axis. The pixels are (0,0), (1,1) and (1,2), with x 0.5 rounded up to
    // 1; doubled, they give corners (0,0), (2,2) and (2,4).
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2}));
}

TEST_F(Lines, OwnLinesAtScaleOne)
{
    RecordingRenderer &rec = Make();  // HUX_RENDERLINE_LINES
    HUX_Renderer *r = rec.get();
    const HUX_FRect rect = {0, 0, 4, 3};
    ASSERT_EQ(HUX_RenderDrawRectF(r, &rect), 0);
    std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_DRAW_LINES);
    // The outline runs through the outermost pixels, so the far corner is at width - 1 and height
    // - 1: (3,2) for 4 x 3. The first point is repeated to close the strip.
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 3, 0, 3, 2, 0, 2, 0, 0}));

    // A NULL rectangle is the viewport.
    const HUX_Rect viewport = {0, 0, 10, 5};
    HUX_RenderSetViewport(r, &viewport);
    ASSERT_EQ(HUX_RenderDrawRect(r, NULL), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 9, 0, 9, 4, 0, 4, 0, 0}));

    const HUX_Rect rects[2] = {{1, 1, 2, 2}, {5, 5, 3, 3}};
    ASSERT_EQ(HUX_RenderDrawRects(r, rects, 2), 0);
    // Outlines are not joined: two rectangles give two commands.
    EXPECT_EQ(rec.TakeDraws().size(), 2u);

    // Otherwise scaled lines become rectangles.
    HUX_RenderSetScale(r, 2, 2);
    ASSERT_EQ(HUX_RenderDrawLineF(r, 0, 0, 2, 0), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_FILL_RECTS);
    // Pixels 0 to 2 are three pixels, at scale 2 a rectangle of 6 x 2.
    EXPECT_EQ(draws[0].data, (std::vector<float>{0, 0, 6, 2}));
}

TEST_F(Lines, Points)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    const HUX_Point points[3] = {{1, 2}, {3, 4}, {5, 6}};
    ASSERT_EQ(HUX_RenderDrawPoints(r, points, 3), 0);
    ASSERT_EQ(HUX_RenderDrawPointF(r, 0.5f, 1.5f), 0);
    std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_DRAW_POINTS);
    EXPECT_EQ(draws[0].data, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Fractions reach the back-end unrounded, and the single point is not merged into the command
    // before it.
    EXPECT_EQ(draws[1].data, (std::vector<float>{0.5f, 1.5f}));

    HUX_RenderSetScale(r, 2, 2);
    ASSERT_EQ(HUX_RenderDrawPoint(r, 1, 1), 0);
    ASSERT_EQ(HUX_RenderDrawPoints(r, points, 1), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_FILL_RECTS);
    EXPECT_EQ(draws[0].data, (std::vector<float>{2, 2, 2, 2}));
    // The count of 1 takes only the first point, (1,2), which becomes a 2 x 2 rectangle at (2,4).
    EXPECT_EQ(draws[1].data, (std::vector<float>{2, 4, 2, 2}));
}

TEST_F(Lines, FilledRectanglesAreScaled)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    HUX_RenderSetScale(r, 2, 3);
    const HUX_Rect rects[2] = {{1, 1, 2, 2}, {0, 0, 1, 1}};
    ASSERT_EQ(HUX_RenderFillRects(r, rects, 2), 0);
    ASSERT_EQ(HUX_RenderFillRect(r, NULL), 0);  // the viewport: 320 x 160 units
    std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 2u);
    // The axes scale separately: x and width by 2, y and height by 3. Both rectangles share one
    // command.
    EXPECT_EQ(draws[0].data, (std::vector<float>{2, 3, 4, 6, 0, 0, 2, 3}));
    EXPECT_EQ(draws[1].data, (std::vector<float>{0, 0, 640, 480}));
}

TEST_F(Lines, ArgumentsAndEmptyCounts)
{
    RecordingRenderer &rec = Make();
    HUX_Renderer *r = rec.get();
    const HUX_Point p[1] = {{1, 1}};
    const HUX_FPoint fp[1] = {{1, 1}};
    const HUX_Rect rc[1] = {{1, 1, 1, 1}};
    const HUX_FRect frc[1] = {{1, 1, 1, 1}};
    // The name doubles as the expected text between the quotes of the error message, so it must
    // match the library's wording exactly.
    struct Case {
        const char *name;
        // A plain function pointer accepts only lambdas without captures.
        int (*call)(HUX_Renderer *, bool null, int count);
        int empty_count;  // the largest count that returns 0 at once
    };
    // Static locals can be used in a lambda without capturing them. They point to arrays on this
    // test's stack and are set anew on each run.
    static const HUX_Point *sp;
    static const HUX_FPoint *sfp;
    static const HUX_Rect *src;
    static const HUX_FRect *sfrc;
    sp = p;
    sfp = fp;
    src = rc;
    sfrc = frc;
    const Case cases[] = {
        {"HUX_RenderDrawPoints(): points",
         [](HUX_Renderer *r, bool n, int c) { return HUX_RenderDrawPoints(r, n ? NULL : sp, c); }, 0},
        {"HUX_RenderDrawPointsF(): points",
         [](HUX_Renderer *r, bool n, int c) { return HUX_RenderDrawPointsF(r, n ? NULL : sfp, c); }, 0},
        {"HUX_RenderDrawLines(): points",
         [](HUX_Renderer *r, bool n, int c) { return HUX_RenderDrawLines(r, n ? NULL : sp, c); }, 1},
        {"HUX_RenderDrawLinesF(): points",
         [](HUX_Renderer *r, bool n, int c) { return HUX_RenderDrawLinesF(r, n ? NULL : sfp, c); }, 1},
        {"HUX_RenderDrawRects(): rects",
         [](HUX_Renderer *r, bool n, int c) { return HUX_RenderDrawRects(r, n ? NULL : src, c); }, 0},
        {"HUX_RenderDrawRectsF(): rects",
         [](HUX_Renderer *r, bool n, int c) { return HUX_RenderDrawRectsF(r, n ? NULL : sfrc, c); }, 0},
        {"HUX_RenderFillRects(): rects",
         [](HUX_Renderer *r, bool n, int c) { return HUX_RenderFillRects(r, n ? NULL : src, c); }, 0},
        {"HUX_RenderFillRectsF(): rects",
         [](HUX_Renderer *r, bool n, int c) { return HUX_RenderFillRectsF(r, n ? NULL : sfrc, c); }, 0},
    };
    for (const Case &c : cases) {
        // Lines return 0 at once for a count of 1, yet a null array with that count must fail, so
        // the pointer is tested before the count.
        EXPECT_EQ(c.call(r, true, 1), -1);
        EXPECT_EQ(HUX_GetError(), "Parameter '" + std::string(c.name) + "' is invalid");
        EXPECT_EQ(c.call(r, false, c.empty_count), 0) << c.name;
        // A negative count is treated as empty, not as an error.
        EXPECT_EQ(c.call(r, false, -1), 0) << c.name;
    }
    // Commands show up in runs only after a flush; without it the next check would pass whatever
    // was queued.
    HUX_RenderFlush(r);
    EXPECT_TRUE(rec.runs.empty()) << "an empty count queued something";
}

TEST_F(Lines, StripsAsTriangles)
{
    RecordingRenderer &rec = Make(Method(HUX_RENDERLINE_GEOMETRY));
    HUX_Renderer *r = rec.get();
    HUX_SetRenderDrawColor(r, 1, 2, 3, 4);
    const HUX_FPoint square[5] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}};
    ASSERT_EQ(HUX_RenderDrawLinesF(r, square, 5), 0);
    std::vector<Command> draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].type, (uint32_t)HUX_RENDERCMD_GEOMETRY);
    // Four corners for each of the five points. The 48 indices are four pixel squares and four
    // straight segments at 6 each; the closing point repeats the first, so the first point's
    // square is left out.
    EXPECT_EQ(draws[0].vertices.size(), 20u);
    ASSERT_EQ(draws[0].indices.size(), 48u);
    // The second point's square, then the segment to its left edge.
    EXPECT_EQ(std::vector<int>(draws[0].indices.begin(), draws[0].indices.begin() + 12),
              (std::vector<int>{4, 5, 6, 4, 6, 7, 1, 4, 7, 1, 7, 2}));
    EXPECT_EQ(draws[0].vertices[4].x, 3.0f);
    // Vertex 6 is the corner opposite vertex 4, so its y is the point's 0 plus one pixel.
    EXPECT_EQ(draws[0].vertices[6].y, 1.0f);
    EXPECT_EQ(draws[0].vertices[19].color.b, 3);

    // Open with a diagonal: squares of all three points, four triangles for
    // the diagonal.
    const HUX_FPoint open[3] = {{0, 0}, {2, 2}, {2, 5}};
    HUX_RenderSetScale(r, 2, 2);
    ASSERT_EQ(HUX_RenderDrawLinesF(r, open, 3), 0);
    draws = rec.TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices.size(), 12u);
    // Three squares of 6 indices, 12 for the diagonal and 6 for the vertical segment: 36 in all.
    EXPECT_EQ(draws[0].indices.size(), 3 * 6 + 12 + 6u);
    EXPECT_EQ(draws[0].vertices[4].x, 4.0f) << "corners of scaled pixels";
    EXPECT_EQ(draws[0].vertices[6].x, 6.0f);
}

TEST_F(Lines, TriangleStripsWithoutMemory)
{
    RecordingRenderer &rec = Make(Method(HUX_RENDERLINE_GEOMETRY));
    HUX_Renderer *r = rec.get();
    std::vector<HUX_FPoint> points(20);
    // y goes 0, 1, 2, 0 and so on, so no two neighbours share a row or column and every segment is
    // a diagonal.
    for (size_t i = 0; i < points.size(); ++i) points[i] = HUX_FPoint{(float)i, (float)(i % 3)};
    {
        hux_test::CountingAllocator failing(0);
        // Without the failing allocator in place the draw could succeed and the test would prove
        // nothing, so it stops here.
        ASSERT_TRUE(failing.installed());
        HUX_ClearError();
        EXPECT_EQ(HUX_RenderDrawLinesF(r, points.data(), (int)points.size()), -1);
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
    }
    // A count whose index array cannot be represented in an int.
    EXPECT_EQ(HUX_RenderDrawLinesF(r, points.data(), 200000000), -1);
    // The array holds only 20 points, so the call has to refuse the count before reading them. At
    // up to 18 indices per point, a square plus a diagonal, 200 million points would need 3.6
    // billion, above the int limit of 2,147,483,647.
    EXPECT_STREQ(HUX_GetError(), "Out of memory");
    HUX_RenderFlush(r);
    // Neither failed call may leave a partly built command in the queue.
    EXPECT_TRUE(rec.runs.empty());
}

}  // namespace
}  // namespace hux_render_test
