// Rectangle arithmetic for integer and float rectangles.
#include <limits.h>

#include <functional>

#include "pixels/HUX_rect_c.h"
#include "pixels_test_util.h"

namespace {

// Compares position as well as size, so two empty rectangles differ if their corners do, such as
// {10, 0, 0, 5} and {0, 0, 0, 0}.
bool Same(const HUX_Rect &a, const HUX_Rect &b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::string Text(const HUX_Rect &r)
{
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
        std::to_string(r.h) + "}";
}

TEST(Rects, Intersection)
{
    // has is the expected answer of HUX_HasIntersection, result that of HUX_IntersectRect. Misses
    // have an out as well: the larger left edge, and the smaller right edge minus it. For x = 0, w
    // = 10 against x = 20, w = 5 that is x = 20 and w = 10 - 20 = -10. In the INT_MAX - 1 row the
    // right edge of a lies beyond an int and must not wrap; w is then INT_MAX - (INT_MAX - 1) = 1.
    const struct {
        HUX_Rect a, b;
        HUX_bool has, result;
        HUX_Rect out;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, 1, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, 0, 0, {10, 0, 0, 5}},  // shared edge
        {{0, 0, 10, 10}, {20, 0, 5, 5}, 0, 0, {20, 0, -10, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, 1, 1, {2, 3, 4, 5}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, 1, 1, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {0, 10, 10, 10}, 0, 0, {0, 10, 10, 0}},
        {{INT_MAX - 1, 0, 10, 10}, {0, 0, INT_MAX, 10}, 1, 1, {INT_MAX - 1, 0, 1, 10}},
        // More than 2^31 apart: the size does not fit an int and stays negative.
        {{INT_MIN, 0, 1, 1}, {INT_MAX, 0, 1, 1}, 0, 0, {INT_MAX, 0, INT_MIN, 1}},
        {{0, INT_MIN, 1, 1}, {0, INT_MAX, 1, 1}, 0, 0, {0, INT_MAX, 1, INT_MIN}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HUX_HasIntersection(&c.a, &c.b), c.has) << Text(c.a) << Text(c.b);
        EXPECT_EQ(HUX_HasIntersection(&c.b, &c.a), c.has) << Text(c.a) << Text(c.b);
        // 99 occurs in no expected result, so a field that the call leaves unwritten makes Same
        // fail.
        HUX_Rect out = {99, 99, 99, 99};
        EXPECT_EQ(HUX_IntersectRect(&c.a, &c.b, &out), c.result) << Text(c.a) << Text(c.b);
        EXPECT_TRUE(Same(out, c.out)) << Text(out);
    }

    // An empty rectangle: only w and h of the result are written.
    const HUX_Rect empty = {1, 1, 0, 5}, full = {0, 0, 10, 10};
    // 7 and 8 must survive while both 9s become 0, unlike the misses above, where x and y are
    // written too.
    HUX_Rect out = {7, 8, 9, 9};
    EXPECT_FALSE(HUX_HasIntersection(&empty, &full));
    EXPECT_FALSE(HUX_IntersectRect(&full, &empty, &out));
    EXPECT_TRUE(Same(out, {7, 8, 0, 0}));
}

TEST(Rects, Union)
{
    // An operand whose w or h is zero or less adds nothing, wherever it lies: {0, 0, 5, 0} leaves
    // {1, 2, 3, 4} as it is, and two such operands give all zeros. Otherwise the result runs from
    // the smaller left edge to the larger right edge: -3 to max(-1, 1) = 1 gives w = 4. In the
    // last row the edges are INT_MIN and 0, a width of 2^31, one more than an int holds.
    const struct {
        HUX_Rect a, b, out;
    } cases[] = {
        {{0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {{5, 5, -1, 3}, {9, 9, 0, 0}, {0, 0, 0, 0}},
        {{1, 2, 3, 4}, {0, 0, 5, 0}, {1, 2, 3, 4}},
        {{0, 0, 2, 2}, {5, 5, 1, 1}, {0, 0, 6, 6}},
        {{-3, 4, 2, 2}, {0, 0, 1, 1}, {-3, 0, 4, 6}},
        // Sizes beyond an int are held at the largest one.
        {{INT_MIN, INT_MIN, 1, 1}, {INT_MAX, INT_MAX, 1, 1}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {{INT_MIN, 0, 1, 1}, {-1, 0, 1, 1}, {INT_MIN, 0, INT_MAX, 1}},
    };
    for (const auto &c : cases) {
        HUX_Rect out = {99, 99, 99, 99};
        HUX_UnionRect(&c.a, &c.b, &out);
        EXPECT_TRUE(Same(out, c.out)) << Text(c.a) << Text(c.b) << " gave " << Text(out);
    }
}

TEST(Rects, EnclosePoints)
{
    // A point covers one unit, so a size is largest minus smallest plus 1: x from 1 to 3 gives w =
    // 3, and a single point gives 1 by 1.
    const HUX_Point pts[] = {{1, 1}, {3, 5}, {2, 0}, {0, 1}, {5, 5}};
    const HUX_Rect clip = {0, 0, 2, 2}, empty_clip = {0, 0, 0, 2}, far_clip = {100, 100, 5, 5};
    // When no point lies in the clip, the result is 0 and out keeps its 9s.
    const struct {
        int count;
        const HUX_Rect *clip;
        HUX_bool result;
        HUX_Rect out;
    } cases[] = {
        {2, NULL, 1, {1, 1, 3, 5}},        {1, NULL, 1, {1, 1, 1, 1}},
        {5, NULL, 1, {0, 0, 6, 6}},        {5, &clip, 1, {0, 1, 2, 1}},  // only (1, 1) and (0, 1) lie in 0..1
        {5, &empty_clip, 0, {9, 9, 9, 9}}, {5, &far_clip, 0, {9, 9, 9, 9}},
    };
    for (const auto &c : cases) {
        HUX_Rect out = {9, 9, 9, 9};
        EXPECT_EQ(HUX_EnclosePoints(pts, c.count, c.clip, &out), c.result) << c.count;
        EXPECT_TRUE(Same(out, c.out)) << c.count << " gave " << Text(out);
        // The result rectangle is optional; without it the call must still give the same answer.
        EXPECT_EQ(HUX_EnclosePoints(pts, c.count, c.clip, NULL), c.result) << c.count;
    }

    // Both extents are INT_MAX - INT_MIN + 1 = 2^32 and are held at INT_MAX.
    const HUX_Point far_apart[] = {{INT_MIN, 0}, {INT_MAX, INT_MAX}, {0, INT_MIN}};
    HUX_Rect out;
    ASSERT_TRUE(HUX_EnclosePoints(far_apart, 3, NULL, &out));
    EXPECT_TRUE(Same(out, {INT_MIN, INT_MIN, INT_MAX, INT_MAX})) << Text(out);

    const HUX_FPoint fpts[] = {{0.0f, 0.0f}, {2.0f, 0.5f}};
    HUX_FRect fout;
    ASSERT_TRUE(HUX_EncloseFPoints(fpts, 2, NULL, &fout));
    EXPECT_FLOAT_EQ(fout.x, 0.0f);
    EXPECT_FLOAT_EQ(fout.y, 0.0f);
    EXPECT_FLOAT_EQ(fout.w, 3.0f);
    EXPECT_FLOAT_EQ(fout.h, 1.5f);
    // The inclusive far edge is 0 + 2.5 - 1 = 1.5, so (2, 0.5) is left out and the origin alone
    // gives a width of 1.
    const HUX_FRect fclip = {0.0f, 0.0f, 2.5f, 2.5f};  // holds x up to 1.5
    ASSERT_TRUE(HUX_EncloseFPoints(fpts, 2, &fclip, &fout));
    EXPECT_FLOAT_EQ(fout.w, 1.0f);
}

TEST(Rects, LineClipping)
{
    const HUX_Rect r = {0, 0, 10, 10};
    // The rectangle covers 0 to 9, so clipped ends stop at 9, not 10. Where result is 0, the
    // coordinates must come back as they went in. From (2, -3) to (12, 7) y is x - 5, so the top
    // is met at (5, 0) and the right side at (9, 4). The line from (-10, 3) to (3, -10) starts
    // left of the rectangle and ends above it, so no single side rules it out; at x = 0 it is
    // already at y = -7.
    const struct {
        int x1, y1, x2, y2;
        HUX_bool result;
        int ox1, oy1, ox2, oy2;
    } cases[] = {
        {-5, 5, 15, 5, 1, 0, 5, 9, 5},       {-5, -5, 15, 15, 1, 0, 0, 9, 9},
        {-5, 20, 20, -5, 1, 6, 9, 9, 6},                                       // the second point passes (15, 0)
        {2, -3, 12, 7, 1, 5, 0, 9, 4},       {1, -5, 8, -2, 0, 1, -5, 8, -2},  // wholly above
        {12, 1, 30, 8, 0, 12, 1, 30, 8},                                       // wholly right
        {1, 1, 8, 8, 1, 1, 1, 8, 8},                                           // inside
        {3, -5, 3, 20, 1, 3, 0, 3, 9},                                         // vertical
        {20, 4, 3, 4, 1, 9, 4, 3, 4},                                          // horizontal, one end inside
        {-10, 3, 3, -10, 0, -10, 3, 3, -10},                                   // misses the corner
    };
    for (const auto &c : cases) {
        int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        EXPECT_EQ(HUX_IntersectRectAndLine(&r, &x1, &y1, &x2, &y2), c.result)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(x1, c.ox1);
        EXPECT_EQ(y1, c.oy1);
        EXPECT_EQ(x2, c.ox2);
        EXPECT_EQ(y2, c.oy2);

        const HUX_FRect fr = {0, 0, 10, 10};
        float fx1 = (float)c.x1, fy1 = (float)c.y1, fx2 = (float)c.x2, fy2 = (float)c.y2;
        // These cases divide exactly, so both families agree.
        EXPECT_EQ(HUX_IntersectFRectAndLine(&fr, &fx1, &fy1, &fx2, &fy2), c.result);
        EXPECT_FLOAT_EQ(fx1, (float)c.ox1);
        EXPECT_FLOAT_EQ(fy1, (float)c.oy1);
        EXPECT_FLOAT_EQ(fx2, (float)c.ox2);
        EXPECT_FLOAT_EQ(fy2, (float)c.oy2);
    }
    const HUX_Rect empty = {0, 0, 0, 10};
    int x1 = 1, y1 = 1, x2 = 2, y2 = 2;
    EXPECT_FALSE(HUX_IntersectRectAndLine(&empty, &x1, &y1, &x2, &y2));

    // The float family keeps fractions: top first, then bottom, then right.
    const HUX_FRect fr = {0, 0, 10, 10};
    // At y = 0, x is -5 + 20 * 5 / 15 = 5/3. The other end moves to y = 9 and then to x = 9, where
    // y is 0.75 * (9 - 5/3) = 5.5.
    float fx1 = -5, fy1 = -5, fx2 = 15, fy2 = 10;
    ASSERT_TRUE(HUX_IntersectFRectAndLine(&fr, &fx1, &fy1, &fx2, &fy2));
    EXPECT_NEAR(fx1, 5.0f / 3.0f, 1e-5);
    EXPECT_FLOAT_EQ(fy1, 0.0f);
    EXPECT_FLOAT_EQ(fx2, 9.0f);
    EXPECT_NEAR(fy2, 5.5f, 1e-5);
    // The integer family truncates at each step: (1, 0), then (13, 9), then (9, 6).
    x1 = -5, y1 = -5, x2 = 15, y2 = 10;
    // The second end is worked out from the already truncated (1, 0): x = 1 + 14 * 9 / 10 = 13 at
    // y = 9, then y = 9 * 8 / 12 = 6 at x = 9. Taking the right side first would give 10 * 8 / 14
    // = 5, so the order of the sides matters.
    ASSERT_TRUE(HUX_IntersectRectAndLine(&r, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 1);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 9);
    EXPECT_EQ(y2, 6);
}

TEST(Rects, SpanEnclosingRects)
{
    // The span has the full width whatever x and w the rectangles have. Its rows run from the
    // smallest top to the largest bottom, cut at the height: 5 to 60 becomes 5 to 50, so h is 45.
    const HUX_Rect rects[] = {{10, 5, 3, 3}, {0, 40, 1, 20}};
    HUX_Rect span = {1, 1, 1, 1};
    ASSERT_TRUE(HUX_GetSpanEnclosingRect(100, 50, 2, rects, &span));
    EXPECT_TRUE(Same(span, {0, 5, 100, 45}));

    const HUX_Rect above[] = {{0, -20, 5, 5}};  // ends at row -15
    span = {1, 1, 1, 1};
    EXPECT_FALSE(HUX_GetSpanEnclosingRect(100, 50, 1, above, &span));
    EXPECT_TRUE(Same(span, {1, 1, 1, 1}));
    const HUX_Rect tall[] = {{0, -20, 5, 500}};
    ASSERT_TRUE(HUX_GetSpanEnclosingRect(100, 50, 1, tall, &span));
    EXPECT_TRUE(Same(span, {0, 0, 100, 50}));
}

TEST(Rects, ParameterErrors)
{
    const HUX_Rect r = {0, 0, 1, 1};
    const HUX_FRect fr = {0, 0, 1, 1};
    HUX_Rect out;
    HUX_FRect fout;
    const HUX_Point p = {0, 0};
    int i = 0;
    float f = 0;
    const struct {
        // Wrapping each call gives them all one type. The union calls return nothing, so the comma
        // operator supplies the 0 and the error text is the real check for them. With all three
        // pointers NULL the message names A, so the first operand is checked first.
        std::function<int()> call;
        const char *name;
    } cases[] = {
        {[&] { return HUX_HasIntersection(NULL, &r); }, "A"},
        {[&] { return HUX_HasIntersection(&r, NULL); }, "B"},
        {[&] { return HUX_IntersectRect(NULL, NULL, NULL); }, "A"},
        {[&] { return HUX_IntersectRect(&r, NULL, &out); }, "B"},
        {[&] { return HUX_IntersectRect(&r, &r, NULL); }, "result"},
        {[&] { return (HUX_UnionRect(&r, &r, NULL), 0); }, "result"},
        {[&] { return (HUX_UnionRect(&r, NULL, &out), 0); }, "B"},
        {[&] { return HUX_EnclosePoints(NULL, 1, NULL, &out); }, "points"},
        {[&] { return HUX_EnclosePoints(&p, 0, NULL, &out); }, "count"},
        {[&] { return HUX_IntersectRectAndLine(NULL, &i, &i, &i, &i); }, "rect"},
        {[&] { return HUX_IntersectRectAndLine(&r, NULL, &i, &i, &i); }, "X1"},
        {[&] { return HUX_IntersectRectAndLine(&r, &i, NULL, &i, &i); }, "Y1"},
        {[&] { return HUX_IntersectRectAndLine(&r, &i, &i, NULL, &i); }, "X2"},
        {[&] { return HUX_IntersectRectAndLine(&r, &i, &i, &i, NULL); }, "Y2"},
        {[&] { return HUX_HasIntersectionF(&fr, NULL); }, "B"},
        {[&] { return HUX_IntersectFRect(&fr, &fr, NULL); }, "result"},
        {[&] { return (HUX_UnionFRect(NULL, &fr, &fout), 0); }, "A"},
        {[&] { return HUX_EncloseFPoints(NULL, 1, NULL, &fout); }, "points"},
        {[&] { return HUX_IntersectFRectAndLine(&fr, &f, &f, &f, NULL); }, "Y2"},
        {[&] { return HUX_GetSpanEnclosingRect(0, 1, 1, &r, &out); }, "width"},
        {[&] { return HUX_GetSpanEnclosingRect(1, 0, 1, &r, &out); }, "height"},
        {[&] { return HUX_GetSpanEnclosingRect(1, 1, 1, NULL, &out); }, "rects"},
        {[&] { return HUX_GetSpanEnclosingRect(1, 1, 1, &r, NULL); }, "span"},
        {[&] { return HUX_GetSpanEnclosingRect(1, 1, 0, &r, &out); }, "numrects"},
    };
    for (const auto &c : cases) {
        // Without this, text left by the previous case could pass for this one's; two cases in a
        // row expect "result".
        HUX_ClearError();
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(std::string(HUX_GetError()), std::string("Parameter '") + c.name + "' is invalid");
    }
}

}  // namespace
