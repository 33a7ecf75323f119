/* Rectangle arithmetic, written once for integer and float rectangles. */
#include "HUX_internal.h"

#include "HUX_rect_c.h"

#include <limits>
#include <type_traits>

namespace {

/* Sets the parameter error for a missing argument. */
bool Missing(const void *arg, const char *name)
{
    // Returns true when the argument is absent, so callers chain the calls with || and stop at the
    // first one. The error text then names the leftmost missing argument.
    if (arg) {
        return false;
    }
    HUX_InvalidParamError(name);
    return true;
}

/* The integer family works in 64 bits so that ends never overflow, and in
   128 bits for the line-clipping products; sizes are held to the int range. */
template <typename Rect, typename Point, typename Scalar, typename Wide, typename Product>
struct RectOps {
    // Turns an exclusive end into the last coordinate inside, and back: x 0 with w 10 ends at 9.
    // The float family uses the same step of 1 for its clip bounds and enclosing sizes.
    static constexpr Scalar one = 1;

    // Null counts as empty here, without setting an error, so a method that must report a null
    // runs Missing first. A negative size is empty too, not a rectangle that extends the other
    // way.
    static bool Empty(const Rect *r) { return !r || r->w <= 0 || r->h <= 0; }

    /* The overlap of [a, a + aw) and [b, b + bw) on one axis, empty when
       hi <= lo; or, for a union, the span that holds both. */
    struct Extent {
        // The upper end is exclusive. Both are wide because a start plus a size may pass the
        // scalar's range.
        Wide lo, hi;
    };
    static Extent Overlap(Scalar a, Scalar aw, Scalar b, Scalar bw)
    {
        // The later start and the earlier end: [0, 10) with [5, 15) gives lo 5, hi 10, while [0,
        // 10) with [20, 30) gives lo 20, hi 10, which reads as empty.
        return {a > b ? a : b, (Wide)a + aw < (Wide)b + bw ? (Wide)a + aw : (Wide)b + bw};
    }
    static Extent Hull(Scalar a, Scalar aw, Scalar b, Scalar bw)
    {
        // The gap between separate ranges is included: [0, 10) with [20, 25) gives [0, 25).
        return {a < b ? a : b, (Wide)a + aw > (Wide)b + bw ? (Wide)a + aw : (Wide)b + bw};
    }

    /* A size cut to the scalar's range: an int size beyond it is held at
       the nearest int of the same sign. */
    static Scalar Fit(Wide v)
    {
        // Comparing while still wide is what makes the cut work. Columns -2000000000 and
        // 2000000000, each 1 wide, have a union 4000000001 wide, which is stored as 2147483647.
        if constexpr (std::is_integral_v<Scalar>) {
            constexpr Wide lo = std::numeric_limits<Scalar>::min(), hi = std::numeric_limits<Scalar>::max();
            return (Scalar)(v < lo ? lo : v > hi ? hi : v);
        } else {
            return (Scalar)v;
        }
    }

    static void Store(const Extent &x, const Extent &y, Rect *result)
    {
        // The low end is one of the two input starts, so narrowing it loses nothing; just the
        // sizes need Fit.
        result->x = (Scalar)x.lo;
        result->w = Fit(x.hi - x.lo);
        result->y = (Scalar)y.lo;
        result->h = Fit(y.hi - y.lo);
    }

    // Rectangles that merely touch do not intersect: [0, 10) and [10, 20) give lo 10 and hi 10,
    // and the test is strict.
    static HUX_bool HasIntersection(const Rect *A, const Rect *B)
    {
        if (Missing(A, "A") || Missing(B, "B")) {
            return HUX_FALSE;
        }
        if (Empty(A) || Empty(B)) {
            return HUX_FALSE;
        }
        const Extent x = Overlap(A->x, A->w, B->x, B->w);
        const Extent y = Overlap(A->y, A->h, B->y, B->h);
        return x.hi > x.lo && y.hi > y.lo;
    }

    static HUX_bool Intersect(const Rect *A, const Rect *B, Rect *result)
    {
        if (Missing(A, "A") || Missing(B, "B") || Missing(result, "result")) {
            return HUX_FALSE;
        }
        // With an empty input just the sizes are cleared; the result's x and y keep what they held
        // before the call.
        if (Empty(A) || Empty(B)) {
            result->w = 0;
            result->h = 0;
            return HUX_FALSE;
        }
        /* Both axes are read before the result is written: it may be A or B. */
        const Extent x = Overlap(A->x, A->w, B->x, B->w);
        const Extent y = Overlap(A->y, A->h, B->y, B->h);
        // Runs even when the rectangles are apart, and then leaves a zero or negative size: [0,
        // 10) and [20, 30) store x 20, w -10. Empty treats such a result as empty.
        Store(x, y, result);
        return x.hi > x.lo && y.hi > y.lo;
    }

    static void Union(const Rect *A, const Rect *B, Rect *result)
    {
        if (Missing(A, "A") || Missing(B, "B") || Missing(result, "result")) {
            return;
        }
        // An empty rectangle adds nothing to the union, whatever its position; taking its x and y
        // into the hull would stretch the result towards a place it does not cover.
        if (Empty(A)) {
            if (Empty(B)) {
                *result = Rect{};
            } else {
                *result = *B;
            }
            return;
        }
        if (Empty(B)) {
            *result = *A;
            return;
        }
        // Both hulls are complete before Store writes, so the result may be the same object as A
        // or B.
        const Extent x = Hull(A->x, A->w, B->x, B->w);
        const Extent y = Hull(A->y, A->h, B->y, B->h);
        Store(x, y, result);
    }

    // The result may be null, which turns the call into a plain test: whether some point lies in
    // the clip, or, with no clip, simply true for a count of at least 1.
    static HUX_bool EnclosePoints(const Point *points, int count, const Rect *clip, Rect *result)
    {
        if (Missing(points, "points")) {
            return HUX_FALSE;
        }
        if (count < 1) {
            HUX_InvalidParamError("count");
            return HUX_FALSE;
        }
        Scalar minx = 0, miny = 0, maxx = 0, maxy = 0;
        bool added = false;
        if (clip) {
            if (Empty(clip)) {
                return HUX_FALSE;
            }
            const Wide cx1 = clip->x, cy1 = clip->y;
            // Last coordinates inside the clip, so the comparisons below reject with > and not >=.
            // The sum is wide because the clip may reach past the largest int.
            const Wide cx2 = (Wide)clip->x + clip->w - one, cy2 = (Wide)clip->y + clip->h - one;
            for (int i = 0; i < count; ++i) {
                const Scalar x = points[i].x, y = points[i].y;
                if (x < cx1 || x > cx2 || y < cy1 || y > cy2) {
                    continue;
                }
                // The first accepted point sets all four bounds. Starting from the zeros above
                // instead would pull the origin into the result.
                if (!added) {
                    if (!result) {
                        return HUX_TRUE;
                    }
                    minx = maxx = x;
                    miny = maxy = y;
                    added = true;
                    continue;
                }
                Grow(x, y, minx, miny, maxx, maxy);
            }
            // Every point was outside the clip; the result has not been written.
            if (!added) {
                return HUX_FALSE;
            }
        } else {
            if (!result) {
                return HUX_TRUE;
            }
            minx = maxx = points[0].x;
            miny = maxy = points[0].y;
            for (int i = 1; i < count; ++i) {
                Grow(points[i].x, points[i].y, minx, miny, maxx, maxy);
            }
        }
        result->x = minx;
        result->y = miny;
        // The bounds are both inside, hence the added step: x from 3 to 7 gives w 5, and a single
        // point gives a 1 by 1 rectangle. The subtraction is wide since two int points may lie
        // further apart than an int can hold.
        result->w = Fit((Wide)maxx - minx + one);
        result->h = Fit((Wide)maxy - miny + one);
        return HUX_TRUE;
    }

    // Needs bounds already set from a real point. The minimum is then never above the maximum, so
    // a value below one cannot also be above the other, and else if is enough.
    static void Grow(Scalar x, Scalar y, Scalar &minx, Scalar &miny, Scalar &maxx, Scalar &maxy)
    {
        if (x < minx) {
            minx = x;
        } else if (x > maxx) {
            maxx = x;
        }
        if (y < miny) {
            miny = y;
        } else if (y > maxy) {
            maxy = y;
        }
    }

    // One bit for each side, so that ANDing the codes of two points shows a side they are both
    // beyond.
    enum { CODE_BOTTOM = 1, CODE_TOP = 2, CODE_LEFT = 4, CODE_RIGHT = 8 };

    // Zero means inside. At most one vertical and one horizontal bit are set, so a point off a
    // corner has two: above and to the left gives 2 + 4 = 6.
    static int OutCode(const Rect *rect, Wide x, Wide y)
    {
        int code = 0;
        if (y < rect->y) {
            code |= CODE_TOP;
        } else if (y >= (Wide)rect->y + rect->h) {
            code |= CODE_BOTTOM;
        }
        if (x < rect->x) {
            code |= CODE_LEFT;
        } else if (x >= (Wide)rect->x + rect->w) {
            code |= CODE_RIGHT;
        }
        return code;
    }

    // Cohen-Sutherland clipping: trivial cases first, then the outside ends are moved to an edge
    // until both are inside or share an outside side. It works on copies, so a false return leaves
    // the caller's points as they were, and the order of the two ends is kept.
    static HUX_bool IntersectLine(const Rect *rect, Scalar *X1, Scalar *Y1, Scalar *X2, Scalar *Y2)
    {
        if (Missing(rect, "rect") || Missing(X1, "X1") || Missing(Y1, "Y1") || Missing(X2, "X2") || Missing(Y2, "Y2")) {
            return HUX_FALSE;
        }
        if (Empty(rect)) {
            return HUX_FALSE;
        }
        Wide x1 = *X1, y1 = *Y1, x2 = *X2, y2 = *Y2;
        const Wide rx1 = rect->x, ry1 = rect->y;
        const Wide rx2 = (Wide)rect->x + rect->w - one, ry2 = (Wide)rect->y + rect->h - one;

        if (x1 >= rx1 && x1 <= rx2 && x2 >= rx1 && x2 <= rx2 && y1 >= ry1 && y1 <= ry2 && y2 >= ry1 && y2 <= ry2) {
            return HUX_TRUE;
        }
        // Both ends beyond the same side: no part of the line can reach the rectangle.
        if ((x1 < rx1 && x2 < rx1) || (x1 > rx2 && x2 > rx2) || (y1 < ry1 && y2 < ry1) || (y1 > ry2 && y2 > ry2)) {
            return HUX_FALSE;
        }
        // The test above has already shown that this row lies within the rectangle and that the
        // ends are not both off one side, so clamping each x gives exactly the visible part. The
        // vertical case below relies on the same.
        if (y1 == y2) {
            *X1 = (Scalar)(x1 < rx1 ? rx1 : x1 > rx2 ? rx2 : x1);
            *X2 = (Scalar)(x2 < rx1 ? rx1 : x2 > rx2 ? rx2 : x2);
            return HUX_TRUE;
        }
        if (x1 == x2) {
            *Y1 = (Scalar)(y1 < ry1 ? ry1 : y1 > ry2 ? ry2 : y1);
            *Y2 = (Scalar)(y2 < ry1 ? ry1 : y2 > ry2 ? ry2 : y2);
            return HUX_TRUE;
        }

        int code1 = OutCode(rect, x1, y1);
        int code2 = OutCode(rect, x2, y2);
        while (code1 || code2) {
            // Checked again after each move, because a line can cut past a corner. For a rectangle
            // at 0,0 of 10 by 10, the line (-6, 3) to (3, -6) first has its left end moved to (0,
            // -3); both ends are now above, so it misses.
            if (code1 & code2) {
                return HUX_FALSE;
            }
            const bool first = code1 != 0;
            const int code = first ? code1 : code2;
            Wide x, y;
            if (code & (CODE_TOP | CODE_BOTTOM)) {
                // Holds because the other end does not share this side's bit, or the loop would
                // have returned; the ends therefore differ in y, and the division below has a
                // nonzero divisor.
                HUX_assert(y2 != y1);
                y = (code & CODE_TOP) ? ry1 : ry2;
                // Multiplies before dividing to keep the slope's precision; the integer quotient
                // drops its fraction towards zero. From (0, -1) to (3, 1) with the top edge at 0,
                // x is 0 + 3 * 1 / 2 = 1. Two int differences can each need 33 bits, so their
                // product would not fit in 64.
                x = Clip(x1 + (Wide)(((Product)(x2 - x1) * (y - y1)) / (y2 - y1)));
            } else {
                HUX_assert(x2 != x1);
                x = (code & CODE_LEFT) ? rx1 : rx2;
                y = Clip(y1 + (Wide)(((Product)(y2 - y1) * (x - x1)) / (x2 - x1)));
            }
            // Just the moved end gets a new code. An end off a corner is brought to the top or
            // bottom edge first and, if still outside, to the left or right edge on a later pass.
            if (first) {
                x1 = x;
                y1 = y;
                code1 = OutCode(rect, x, y);
            } else {
                x2 = x;
                y2 = y;
                code2 = OutCode(rect, x, y);
            }
        }
        *X1 = (Scalar)x1;
        *Y1 = (Scalar)y1;
        *X2 = (Scalar)x2;
        *Y2 = (Scalar)y2;
        return HUX_TRUE;
    }

    /* Float results are rounded to single precision at every step. */
    static Wide Clip(Wide v) { return (Wide)(Scalar)v; }
};

using IntOps = RectOps<HUX_Rect, HUX_Point, int, int64_t, __int128>;
using FloatOps = RectOps<HUX_FRect, HUX_FPoint, float, float, float>;

}  // namespace

/* The exported names of one family. */
#define HUX_RECT_FAMILY(Ops, Rect, Point, Scalar, has_fn, intersect_fn, union_fn, enclose_fn, line_fn) \
    HUX_bool has_fn(const Rect *A, const Rect *B)                                                      \
    {                                                                                                  \
        return Ops::HasIntersection(A, B);                                                             \
    }                                                                                                  \
    HUX_bool intersect_fn(const Rect *A, const Rect *B, Rect *result)                                  \
    {                                                                                                  \
        return Ops::Intersect(A, B, result);                                                           \
    }                                                                                                  \
    void union_fn(const Rect *A, const Rect *B, Rect *result)                                          \
    {                                                                                                  \
        Ops::Union(A, B, result);                                                                      \
    }                                                                                                  \
    HUX_bool enclose_fn(const Point *points, int count, const Rect *clip, Rect *result)                \
    {                                                                                                  \
        return Ops::EnclosePoints(points, count, clip, result);                                        \
    }                                                                                                  \
    HUX_bool line_fn(const Rect *rect, Scalar *X1, Scalar *Y1, Scalar *X2, Scalar *Y2)                 \
    {                                                                                                  \
        return Ops::IntersectLine(rect, X1, Y1, X2, Y2);                                               \
    }

// Both expansions wrap the same template, so a change in RectOps alters the int and the float
// functions together.
HUX_RECT_FAMILY(IntOps, HUX_Rect, HUX_Point, int, HUX_HasIntersection, HUX_IntersectRect, HUX_UnionRect,
                HUX_EnclosePoints, HUX_IntersectRectAndLine)
HUX_RECT_FAMILY(FloatOps, HUX_FRect, HUX_FPoint, float, HUX_HasIntersectionF, HUX_IntersectFRect, HUX_UnionFRect,
                HUX_EncloseFPoints, HUX_IntersectFRectAndLine)
#undef HUX_RECT_FAMILY

HUX_bool HUX_GetSpanEnclosingRect(int width, int height, int numrects, const HUX_Rect *rects, HUX_Rect *span)
{
    // Reports the first failing argument in this order, and guards the reads and writes below.
    const char *bad = width < 1 ? "width"
        : height < 1            ? "height"
        : !rects                ? "rects"
        : !span                 ? "span"
        : numrects < 1          ? "numrects"
                                : nullptr;
    if (bad) {
        HUX_InvalidParamError(bad);
        return HUX_FALSE;
    }
    // The band starts inside out, so that rectangles which never narrow it leave bottom at or
    // below top, the empty answer.
    int64_t top = height, bottom = 0;
    for (int i = 0; i < numrects; ++i) {
        // Just y and h matter, as the band spans the full width. With height 100, rows 10 to 30
        // and 50 to 130 give top 10 and bottom 100, so the span has y 10 and h 90.
        const int64_t y1 = rects[i].y, y2 = (int64_t)rects[i].y + rects[i].h;
        if (y1 < 0) {
            top = 0;
        } else if (y1 < top) {
            top = y1;
        }
        if (y2 > height) {
            bottom = height;
        } else if (y2 > bottom) {
            bottom = y2;
        }
    }
    if (bottom > top) {
        span->x = 0;
        span->y = (int)top;
        span->w = width;
        span->h = (int)(bottom - top);
        return HUX_TRUE;
    }
    // The span is left unwritten here.
    return HUX_FALSE;
}
