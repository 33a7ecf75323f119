/* Points, line strips, rectangle outlines and filled rectangles in the draw
   colour. At a scale other than 1 points and segments become rectangles of
   whole scaled pixels. */
#include "HUX_internal.h"

#include "HUX_render_c.h"

#include <algorithm>

#include "HUX_scoped.h"

namespace {

// The comparison is exact, so a scale of 1.0001 on either axis already counts as scaled and points
// become rectangles.
bool IsUnitScale(const HUX_Renderer *renderer)
{
    return renderer->scale.x == 1.0f && renderer->scale.y == 1.0f;
}

/* count rectangles, rect(i) in logical pixels, scaled into output pixels
   and queued for filling. */
template <typename RectAt>
int QueueScaledRects(HUX_Renderer *renderer, int count, RectAt rect)
{
    // Leaving early also keeps a negative count away from the size_t cast, which would turn it
    // into a huge size.
    if (count < 1) {
        return 0;
    }
    hux::HeapPtr<HUX_FRect[]> frects = hux::HeapArray<HUX_FRect>((size_t)count);
    if (!frects) {
        return -1;
    }
    const float sx = renderer->scale.x, sy = renderer->scale.y;
    for (int i = 0; i < count; ++i) {
        const HUX_FRect r = rect(i);
        // Position and size take the same factor: at scale (2, 3) the rectangle {5, 4, 1, 1}
        // becomes {10, 12, 2, 3}, so neighbouring logical pixels still touch without overlapping.
        frects[i] = HUX_FRect{r.x * sx, r.y * sy, r.w * sx, r.h * sy};
    }
    return QueueCmdFillRects(renderer, frects.get(), count);
}

/* Each point as a rectangle of one scaled pixel. */
int RenderDrawPointsWithRectsF(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    return QueueScaledRects(renderer, count, [points](int i) { return HUX_FRect{points[i].x, points[i].y, 1, 1}; });
}

/* -1 with the error for an invalid renderer or a missing array (param
   names it), else 0. */
int CheckDrawCall(HUX_Renderer *renderer, const void *array, const char *param)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    return array ? 0 : HUX_InvalidParamError(param);
}

/* Float points as they are; int points as a float copy in held, or NULL
   with the out-of-memory error. */
const HUX_FPoint *FloatPoints(const HUX_FPoint *points, int, hux::HeapPtr<HUX_FPoint[]> &)
{
    return points;
}

const HUX_FPoint *FloatPoints(const HUX_Point *points, int count, hux::HeapPtr<HUX_FPoint[]> &held)
{
    // When the allocation fails, held is empty and get() yields NULL, which DrawFloatPoints turns
    // into -1. Coordinates beyond 16777216 may be rounded, as a float no longer holds every whole
    // number there.
    held = hux::HeapArray<HUX_FPoint>((size_t)count);
    if (held) {
        for (int i = 0; i < count; ++i) {
            held[i] = HUX_FPoint{(float)points[i].x, (float)points[i].y};
        }
    }
    return held.get();
}

/* The checks and the float points of a points or lines call: fewer than
   min_count points draw nothing, else draw queues them. */
template <typename Point>
int DrawFloatPoints(HUX_Renderer *renderer, const Point *points, int count, int min_count, const char *param,
                    int (*draw)(HUX_Renderer *, const HUX_FPoint *, int))
{
    // The array is checked before the count, so a NULL array is an error even with a count of 0.
    if (CheckDrawCall(renderer, points, param) < 0) {
        return -1;
    }
    if (count < min_count) {
        return 0;
    }
    // held has to live in this scope: for int points, fpoints points into it until draw has
    // returned.
    hux::HeapPtr<HUX_FPoint[]> held;
    const HUX_FPoint *fpoints = FloatPoints(points, count, held);
    if (!fpoints) {
        return -1;
    }
    return FinishDrawing(renderer, draw(renderer, fpoints, count));
}

int QueuePoints(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    return IsUnitScale(renderer) ? QueueCmdDrawPoints(renderer, points, count)
                                 : RenderDrawPointsWithRectsF(renderer, points, count);
}

}  // namespace

int HUX_RenderDrawPoint(HUX_Renderer *renderer, int x, int y)
{
    const HUX_FPoint point = {(float)x, (float)y};
    return HUX_RenderDrawPointsF(renderer, &point, 1);
}

int HUX_RenderDrawPointF(HUX_Renderer *renderer, float x, float y)
{
    const HUX_FPoint point = {x, y};
    return HUX_RenderDrawPointsF(renderer, &point, 1);
}

int HUX_RenderDrawPoints(HUX_Renderer *renderer, const HUX_Point *points, int count)
{
    return DrawFloatPoints(renderer, points, count, 1, "HUX_RenderDrawPoints(): points", QueuePoints);
}

int HUX_RenderDrawPointsF(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    return DrawFloatPoints(renderer, points, count, 1, "HUX_RenderDrawPointsF(): points", QueuePoints);
}

namespace {

/* The pixels from (x1, y1) to (x2, y2), the end point only with draw_last. */
int RenderDrawLineBresenham(HUX_Renderer *renderer, int x1, int y1, int x2, int y2, HUX_bool draw_last)
{
    const int dx = HUX_abs(x2 - x1), dy = HUX_abs(y2 - y1);
    int n, d, d1, d2, step1_x, step1_y, step2_x = 1, step2_y = 1;
    // The longer axis advances on each step, so n, one more than its length, counts the pixels
    // with both ends. step1 moves along that axis only, step2 along both, and the sign of d
    // decides between them. From (0, 0) to (4, 2), d starts at 0 with d1 = 4 and d2 = -4, giving
    // (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    if (dx >= dy) {
        n = dx + 1;
        d = 2 * dy - dx;
        d1 = 2 * dy;
        d2 = 2 * (dy - dx);
        step1_x = 1;
        step1_y = 0;
    } else {
        n = dy + 1;
        d = 2 * dx - dy;
        d1 = 2 * dx;
        d2 = 2 * (dx - dy);
        step1_x = 0;
        step1_y = 1;
    }
    // Only the steps are mirrored, since d works on absolute lengths. The zero part of step1 is
    // unaffected by the negation.
    if (x1 > x2) {
        step1_x = -step1_x;
        step2_x = -step2_x;
    }
    if (y1 > y2) {
        step1_y = -step1_y;
        step2_y = -step2_y;
    }
    // The loop reaches the end point last, so one pass fewer leaves out just that point.
    if (!draw_last) {
        --n;
    }

    // n can be 0: ends that round to the same pixel give 1, less the omitted end point.
    hux::HeapPtr<HUX_FPoint[]> points = hux::HeapArray<HUX_FPoint>((size_t)(n > 0 ? n : 0));
    if (!points) {
        return -1;
    }
    int x = x1, y = y1;
    for (int i = 0; i < n; ++i) {
        points[i] = HUX_FPoint{(float)x, (float)y};
        if (d < 0) {
            d += d1;
            x += step1_x;
            y += step1_y;
        } else {
            d += d2;
            x += step2_x;
            y += step2_y;
        }
    }
    return IsUnitScale(renderer) ? QueueCmdDrawPoints(renderer, points.get(), n)
                                 : RenderDrawPointsWithRectsF(renderer, points.get(), n);
}

/* Axis-aligned segments as rectangles, the others as point runs; every
   pixel of the strip once, the closing point of a closed strip included in
   its start. */
int RenderDrawLinesWithRectsF(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    const float sx = renderer->scale.x, sy = renderer->scale.y;
    // Each segment adds at most one rectangle. count has to be at least 2, which the min_count of
    // the lines calls ensures.
    hux::HeapPtr<HUX_FRect[]> frects = hux::HeapArray<HUX_FRect>((size_t)(count - 1));
    if (!frects) {
        return -1;
    }
    int nrects = 0, retval = 0;
    bool drew_line = false;
    for (int i = 0; i < count - 1; ++i) {
        const HUX_FPoint &p = points[i], &q = points[i + 1];
        const bool same_x = p.x == q.x, same_y = p.y == q.y;
        bool draw_last;
        // The last segment includes its end point unless that equals the strip's first point and
        // an earlier segment was drawn. With a translucent colour, filling that pixel twice would
        // show. If all points are equal, drew_line is still false and the one pixel is drawn here.
        if (i == count - 2) {
            draw_last = !drew_line || q.x != points[0].x || q.y != points[0].y;
        } else {
            if (same_x && same_y) {
                continue;
            }
            // The end point belongs to the next segment, which draws it as its start.
            draw_last = false;
        }

        if (same_x) {
            const float min_y = std::min(p.y, q.y), max_y = std::max(p.y, q.y);
            HUX_FRect &r = frects[nrects++];
            // draw_last counts as 0 or 1 pixel. From (3, 2) to (3, 6) at scale 2 the result is {6,
            // 4, 2, 8} without the end point and {6, 4, 2, 10} with it.
            r = HUX_FRect{p.x * sx, min_y * sy, sx, (max_y - min_y + draw_last) * sy};
            // Going up, the end point is the top pixel, so leaving it out means starting one pixel
            // lower: from (3, 6) to (3, 2) at scale 2, y goes from 4 to 6 and the height stays 8.
            if (!draw_last && q.y < p.y) {
                r.y += sy;
            }
        } else if (same_y) {
            const float min_x = std::min(p.x, q.x), max_x = std::max(p.x, q.x);
            HUX_FRect &r = frects[nrects++];
            r = HUX_FRect{min_x * sx, p.y * sy, (max_x - min_x + draw_last) * sx, sy};
            if (!draw_last && q.x < p.x) {
                r.x += sx;
            }
        } else {
            // Slanted segments are stepped in whole logical pixels, hence the rounding; the
            // rectangles above keep fractions. These points are queued at once, the rectangles
            // together after the loop.
            retval += RenderDrawLineBresenham(renderer, (int)HUX_roundf(p.x), (int)HUX_roundf(p.y),
                                              (int)HUX_roundf(q.x), (int)HUX_roundf(q.y), draw_last);
        }
        drew_line = true;
    }
    if (nrects) {
        retval += QueueCmdFillRects(renderer, frects.get(), nrects);
    }
    return retval < 0 ? -1 : retval;
}

}  // namespace

/* The triangles joining the pixel squares of two consecutive points, by the
   direction from the previous point p to the current one q; corners 0 to 3
   are p's, 4 to 7 q's, each clockwise from the top left. */
struct SegmentTriangles {
    int count;
    int corners[4][3];
};

namespace {

const SegmentTriangles &SegmentFor(const HUX_FPoint &p, const HUX_FPoint &q)
{
    // The triangles fill only the gap between the squares: here from p's right edge, corners 1 and
    // 2, to q's left edge, corners 4 and 7. RenderDrawLinesWithGeometry adds the squares
    // themselves.
    static const SegmentTriangles to_right = {2, {{1, 4, 7}, {1, 7, 2}}};
    static const SegmentTriangles to_left = {2, {{5, 0, 3}, {5, 3, 6}}};
    static const SegmentTriangles to_down = {2, {{2, 5, 4}, {2, 4, 3}}};
    static const SegmentTriangles to_up = {2, {{6, 1, 0}, {6, 0, 7}}};
    // A slanted band goes round both squares instead of covering them: here its outline is 1, 5,
    // 4, 7, 3, 2.
    static const SegmentTriangles to_down_right = {4, {{1, 5, 4}, {1, 4, 2}, {2, 4, 7}, {2, 7, 3}}};
    static const SegmentTriangles to_down_left = {4, {{4, 0, 5}, {5, 0, 3}, {5, 3, 6}, {6, 3, 2}}};
    static const SegmentTriangles to_up_right = {4, {{0, 4, 7}, {0, 7, 1}, {1, 7, 6}, {1, 6, 2}}};
    static const SegmentTriangles to_up_left = {4, {{6, 5, 1}, {6, 1, 0}, {7, 6, 0}, {7, 0, 3}}};
    if (p.y == q.y) {
        return p.x < q.x ? to_right : to_left;
    }
    if (p.x == q.x) {
        return p.y < q.y ? to_down : to_up;
    }
    if (p.y < q.y) {
        return p.x < q.x ? to_down_right : to_down_left;
    }
    return p.x < q.x ? to_up_right : to_up_left;
}

/* A line strip as triangles over the scaled pixel squares of its points. */
int RenderDrawLinesWithGeometry(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    const size_t n = (size_t)count;
    // A point needs at most 18 indices: 6 for its square and 12 for a slanted segment. The limit
    // keeps the index count within the int it is cast to at the end.
    if (n > INT_MAX / 18) {
        return HUX_OutOfMemory();
    }
    hux::HeapPtr<float[]> xy = hux::HeapArray<float>(n * 8);
    // The first point has no segment before it, hence 12 fewer: two points need at most 24, 12 for
    // the squares and 12 for the join.
    hux::HeapPtr<int[]> indices = hux::HeapArray<int>(n * 18 - 12);
    if (!xy || !indices) {
        return -1;
    }
    const float sx = renderer->scale.x, sy = renderer->scale.y;
    // In a closed strip the first and last squares coincide, so the first one is skipped and the
    // last point draws it.
    const bool looping = points[0].x == points[count - 1].x && points[0].y == points[count - 1].y;
    size_t num_indices = 0;
    // base is 4 * (i - 1) at point i, so corners 0 to 3 land on the previous point's vertices and
    // 4 to 7 on this one's. At i = 0 only 4 to 7 are used, giving vertices 0 to 3.
    int base = -4;
    HUX_FPoint p = {0.0f, 0.0f};
    for (size_t i = 0; i < n; ++i) {
        const HUX_FPoint q = {points[i].x * sx, points[i].y * sy};
        float *corner = &xy[i * 8];
        corner[0] = q.x;
        corner[1] = q.y;
        corner[2] = q.x + sx;
        corner[3] = q.y;
        corner[4] = q.x + sx;
        corner[5] = q.y + sy;
        corner[6] = q.x;
        corner[7] = q.y + sy;

        const auto add_triangle = [&](const int(&t)[3]) {
            for (int k : t) {
                indices[num_indices++] = base + k;
            }
        };
        if (!(looping && i == 0)) {
            add_triangle({4, 5, 6});
            add_triangle({4, 6, 7});
        }
        if (i > 0) {
            const SegmentTriangles &segment = SegmentFor(p, q);
            for (int t = 0; t < segment.count; ++t) {
                add_triangle(segment.corners[t]);
            }
        }
        p = q;
        base += 4;
    }
    // The vertices are already scaled, so the scale passed is 1. A colour stride of 0 lets all
    // vertices read the one draw colour, and without a texture there are no texture coordinates.
    return QueueCmdGeometry(renderer, nullptr, xy.get(), 2 * sizeof(float), &renderer->color, 0, nullptr, 0,
                            (int)(n * 4), indices.get(), (int)num_indices, sizeof(int), 1.0f, 1.0f);
}

}  // namespace

int HUX_RenderDrawLine(HUX_Renderer *renderer, int x1, int y1, int x2, int y2)
{
    const HUX_FPoint points[2] = {{(float)x1, (float)y1}, {(float)x2, (float)y2}};
    return HUX_RenderDrawLinesF(renderer, points, 2);
}

int HUX_RenderDrawLineF(HUX_Renderer *renderer, float x1, float y1, float x2, float y2)
{
    const HUX_FPoint points[2] = {{x1, y1}, {x2, y2}};
    return HUX_RenderDrawLinesF(renderer, points, 2);
}

namespace {

int QueueLines(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    // This method and the geometry one apply at any scale; otherwise line commands are used at
    // unit scale and rectangles at the rest.
    if (renderer->line_method == HUX_RENDERLINE_POINTS) {
        return RenderDrawLinesWithRectsF(renderer, points, count);
    }
    if (renderer->line_method == HUX_RENDERLINE_GEOMETRY) {
        return RenderDrawLinesWithGeometry(renderer, points, count);
    }
    return IsUnitScale(renderer) ? QueueCmdDrawLines(renderer, points, count)
                                 : RenderDrawLinesWithRectsF(renderer, points, count);
}

}  // namespace

int HUX_RenderDrawLines(HUX_Renderer *renderer, const HUX_Point *points, int count)
{
    return DrawFloatPoints(renderer, points, count, 2, "HUX_RenderDrawLines(): points", QueueLines);
}

int HUX_RenderDrawLinesF(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    return DrawFloatPoints(renderer, points, count, 2, "HUX_RenderDrawLinesF(): points", QueueLines);
}

namespace {

/* An int rectangle as floats in frect; NULL stays NULL. */
const HUX_FRect *FloatRect(const HUX_Rect *rect, HUX_FRect *frect)
{
    // NULL has to survive the conversion because the float calls read it as the whole viewport;
    // frect is then left unset.
    if (!rect) {
        return nullptr;
    }
    *frect = HUX_FRect{(float)rect->x, (float)rect->y, (float)rect->w, (float)rect->h};
    return frect;
}

/* The rectangle, or for NULL the whole viewport in frect. */
const HUX_FRect *RectOrViewport(HUX_Renderer *renderer, const HUX_FRect *rect, HUX_FRect *frect)
{
    if (rect) {
        return rect;
    }
    RenderGetViewportSize(renderer, frect);
    return frect;
}

}  // namespace

int HUX_RenderDrawRect(HUX_Renderer *renderer, const HUX_Rect *rect)
{
    HUX_FRect frect;
    return HUX_RenderDrawRectF(renderer, FloatRect(rect, &frect));
}

int HUX_RenderDrawRectF(HUX_Renderer *renderer, const HUX_FRect *rect)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    HUX_FRect frect;
    rect = RectOrViewport(renderer, rect, &frect);
    // The outline lies inside the rectangle: x = 5 with w = 10 covers pixels 5 to 14, so right is
    // 14.
    const float right = rect->x + rect->w - 1, bottom = rect->y + rect->h - 1;
    // Repeating the first corner closes the strip, which the rectangle and geometry line code
    // detect to avoid drawing that corner twice.
    const HUX_FPoint points[5] = {
        {rect->x, rect->y}, {right, rect->y}, {right, bottom}, {rect->x, bottom}, {rect->x, rect->y},
    };
    return HUX_RenderDrawLinesF(renderer, points, 5);
}

namespace {

/* Each rectangle on its own; the first failure ends the call. */
template <typename Rect>
int DrawRects(HUX_Renderer *renderer, const Rect *rects, int count, int (*draw)(HUX_Renderer *, const Rect *),
              const char *param)
{
    if (CheckDrawCall(renderer, rects, param) < 0) {
        return -1;
    }
    // Rectangles queued before a failure stay queued. A count below 1 skips the loop and succeeds.
    for (int i = 0; i < count; ++i) {
        if (draw(renderer, &rects[i]) < 0) {
            return -1;
        }
    }
    return 0;
}

}  // namespace

int HUX_RenderDrawRects(HUX_Renderer *renderer, const HUX_Rect *rects, int count)
{
    return DrawRects(renderer, rects, count, HUX_RenderDrawRect, "HUX_RenderDrawRects(): rects");
}

int HUX_RenderDrawRectsF(HUX_Renderer *renderer, const HUX_FRect *rects, int count)
{
    return DrawRects(renderer, rects, count, HUX_RenderDrawRectF, "HUX_RenderDrawRectsF(): rects");
}

int HUX_RenderFillRect(HUX_Renderer *renderer, const HUX_Rect *rect)
{
    HUX_FRect frect;
    return HUX_RenderFillRectF(renderer, FloatRect(rect, &frect));
}

int HUX_RenderFillRectF(HUX_Renderer *renderer, const HUX_FRect *rect)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    HUX_FRect frect;
    // The pointer is not NULL here even when rect is, so the array check in FillRects passes.
    return HUX_RenderFillRectsF(renderer, RectOrViewport(renderer, rect, &frect), 1);
}

namespace {

/* The rectangles scaled into output pixels. */
template <typename Rect>
int FillRects(HUX_Renderer *renderer, const Rect *rects, int count, const char *param)
{
    if (CheckDrawCall(renderer, rects, param) < 0) {
        return -1;
    }
    if (count < 1) {
        return 0;
    }
    // The casts let one body serve int and float rectangles, converting one at a time without a
    // separate float array.
    const int retval = QueueScaledRects(renderer, count, [rects](int i) {
        return HUX_FRect{(float)rects[i].x, (float)rects[i].y, (float)rects[i].w, (float)rects[i].h};
    });
    return FinishDrawing(renderer, retval);
}

}  // namespace

int HUX_RenderFillRects(HUX_Renderer *renderer, const HUX_Rect *rects, int count)
{
    return FillRects(renderer, rects, count, "HUX_RenderFillRects(): rects");
}

int HUX_RenderFillRectsF(HUX_Renderer *renderer, const HUX_FRect *rects, int count)
{
    return FillRects(renderer, rects, count, "HUX_RenderFillRectsF(): rects");
}
