/* Texture copies, rotated and flipped copies, and triangle lists. Without
   the back-end's copy operations a copy becomes two textured triangles. */
#include "HUX_internal.h"

#include "HUX_render_c.h"

namespace {

// Turns the angle from degrees into radians in HUX_RenderCopyExF.
constexpr double PI = 3.141592653589793;

/* A given texture must be live and belong to the renderer. */
int CheckTextureOf(HUX_Renderer *renderer, HUX_Texture *texture)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (renderer != texture->renderer) {
        return HUX_SetError("Texture was not created with this renderer");
    }
    return 0;
}

/* The whole texture, cut to srcrect when one is given; false when they do
   not overlap. */
bool SourceArea(const HUX_Texture *texture, const HUX_Rect *srcrect, HUX_Rect *area)
{
    *area = HUX_Rect{0, 0, texture->w, texture->h};
    // The cut is made in place. For a 64x64 texture, a srcrect of {-10, 0, 30, 20} leaves {0, 0,
    // 20, 20}. The callers do not shrink the destination to match, so the remaining part is
    // stretched over all of it.
    return !srcrect || HUX_IntersectRect(srcrect, area, area);
}

}  // namespace

/* Four corners and their texture coordinates, in the order top-left,
   top-right, bottom-right, bottom-left. */
struct CopyQuad {
    // Pairs of x and y, before the renderer's scale is applied. The corner order must fit
    // rect_index_order, whose six indices split the quad into two triangles.
    float xy[8];
    float uv[8];
};

namespace {

void SetTexCoords(CopyQuad &quad, const HUX_Texture *texture, const HUX_Rect &src)
{
    // The cast comes before the division, which would otherwise drop the fraction. For a 128x64
    // texture and a source of {32, 16, 64, 32}, both coordinates run from 0.25 to 0.75.
    const float minu = (float)src.x / texture->w, minv = (float)src.y / texture->h;
    const float maxu = (float)(src.x + src.w) / texture->w, maxv = (float)(src.y + src.h) / texture->h;
    const float uv[8] = {minu, minv, maxu, minv, maxu, maxv, minu, maxv};
    HUX_memcpy(quad.uv, uv, sizeof(uv));
}

int QueueCopyGeometry(HUX_Renderer *renderer, HUX_Texture *texture, const CopyQuad &quad)
{
    // A colour stride of 0 makes all four vertices share the texture's one colour.
    return QueueCmdGeometry(renderer, texture, quad.xy, 2 * sizeof(float), &texture->color, 0, quad.uv,
                            2 * sizeof(float), 4, renderer->rect_index_order, 6, sizeof(int), renderer->scale.x,
                            renderer->scale.y);
}

}  // namespace

int HUX_RenderCopy(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect, const HUX_Rect *dstrect)
{
    // Null has to be passed on as null, because it stands for the whole viewport.
    if (!dstrect) {
        return HUX_RenderCopyF(renderer, texture, srcrect, nullptr);
    }
    const HUX_FRect fdst = {(float)dstrect->x, (float)dstrect->y, (float)dstrect->w, (float)dstrect->h};
    return HUX_RenderCopyF(renderer, texture, srcrect, &fdst);
}

int HUX_RenderCopyF(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect, const HUX_FRect *dstrect)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (CheckTextureOf(renderer, texture) < 0) {
        return -1;
    }
    HUX_Rect src;
    // A source area outside the texture draws nothing and counts as success.
    if (!SourceArea(texture, srcrect, &src)) {
        return 0;
    }
    HUX_FRect dst;
    RenderGetViewportSize(renderer, &dst);
    if (dstrect) {
        // The viewport size is in the caller's units, so it can be compared with the unscaled
        // rectangle. A copy entirely outside it is skipped without queuing anything.
        if (!HUX_HasIntersectionF(dstrect, &dst)) {
            return 0;
        }
        dst = *dstrect;
    }
    // From here on the native texture is the one drawn, so the generation stamp below must follow
    // this swap to land on it.
    if (texture->native) {
        texture = texture->native;
    }
    texture->last_command_generation = renderer->render_command_generation;

    int retval;
    if (renderer->QueueCopy) {
        // QueueCmdCopy takes no scale, so it is applied here: at scale 2, {10, 20, 30, 40} becomes
        // {20, 40, 60, 80}. The geometry path hands the scale on instead.
        const float sx = renderer->scale.x, sy = renderer->scale.y;
        const HUX_FRect scaled = {dst.x * sx, dst.y * sy, dst.w * sx, dst.h * sy};
        retval = QueueCmdCopy(renderer, texture, &src, &scaled);
    } else {
        CopyQuad quad;
        const float minx = dst.x, miny = dst.y, maxx = dst.x + dst.w, maxy = dst.y + dst.h;
        const float xy[8] = {minx, miny, maxx, miny, maxx, maxy, minx, maxy};
        HUX_memcpy(quad.xy, xy, sizeof(xy));
        SetTexCoords(quad, texture, src);
        retval = QueueCopyGeometry(renderer, texture, quad);
    }
    return FinishDrawing(renderer, retval);
}

int HUX_RenderCopyEx(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect, const HUX_Rect *dstrect,
                     double angle, const HUX_Point *center, HUX_RendererFlip flip)
{
    HUX_FRect fdst = {0.0f, 0.0f, 0.0f, 0.0f};
    HUX_FPoint fcenter = {0.0f, 0.0f};
    if (dstrect) {
        fdst = HUX_FRect{(float)dstrect->x, (float)dstrect->y, (float)dstrect->w, (float)dstrect->h};
    }
    if (center) {
        fcenter = HUX_FPoint{(float)center->x, (float)center->y};
    }
    // Null pointers stay null, as a missing centre means the middle of the destination, whereas
    // the zeros in fcenter would mean its top-left corner.
    return HUX_RenderCopyExF(renderer, texture, srcrect, dstrect ? &fdst : nullptr, angle, center ? &fcenter : nullptr,
                             flip);
}

namespace {

/* A whole number of turns. */
bool IsWholeTurns(double angle)
{
    const double turns = angle / 360;
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined; NaN fails the comparisons as well. 720 degrees gives 2 and passes, 450 gives 1.25
    // and does not.
    return turns >= INT_MIN && turns <= INT_MAX && turns == (double)(int)turns;
}

}  // namespace

int HUX_RenderCopyExF(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect, const HUX_FRect *dstrect,
                      double angle, const HUX_FPoint *center, HUX_RendererFlip flip)
{
    // An unturned, unflipped copy needs no rotation support from the back-end. HUX_RenderCopyF
    // makes the renderer and texture checks itself.
    if (flip == HUX_FLIP_NONE && IsWholeTurns(angle)) {
        return HUX_RenderCopyF(renderer, texture, srcrect, dstrect);
    }
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (CheckTextureOf(renderer, texture) < 0) {
        return -1;
    }
    if (!renderer->QueueCopyEx && !renderer->QueueGeometry) {
        return HUX_SetError("Renderer does not support RenderCopyEx");
    }
    HUX_Rect src;
    if (!SourceArea(texture, srcrect, &src)) {
        return 0;
    }
    HUX_FRect dst;
    // Unlike HUX_RenderCopyF this does not skip a rectangle outside the viewport, because turning
    // it about its pivot can bring it into view.
    if (dstrect) {
        dst = *dstrect;
    } else {
        RenderGetViewportSize(renderer, &dst);
    }
    if (texture->native) {
        texture = texture->native;
    }
    // The pivot is relative to the destination's top-left corner and defaults to its middle.
    const HUX_FPoint pivot = center ? *center : HUX_FPoint{dst.w / 2.0f, dst.h / 2.0f};
    texture->last_command_generation = renderer->render_command_generation;

    int retval;
    if (renderer->QueueCopyEx) {
        retval =
            QueueCmdCopyEx(renderer, texture, &src, &dst, angle, &pivot, flip, renderer->scale.x, renderer->scale.y);
    } else {
        const float radians = (float)(PI * angle / 180.0);
        const float s = HUX_sinf(radians), c = HUX_cosf(radians);
        const float cx = pivot.x + dst.x, cy = pivot.y + dst.y;
        float minx = dst.x, maxx = dst.x + dst.w, miny = dst.y, maxy = dst.y + dst.h;
        // Swapping the edges while the texture coordinates keep their order mirrors the picture.
        // It happens before the rotation, so the flip is about the rectangle's own middle and not
        // about the pivot.
        if (flip & HUX_FLIP_HORIZONTAL) {
            const float t = minx;
            minx = maxx;
            maxx = t;
        }
        if (flip & HUX_FLIP_VERTICAL) {
            const float t = miny;
            miny = maxy;
            maxy = t;
        }
        CopyQuad quad;
        const float corners[8] = {minx, miny, maxx, miny, maxx, maxy, minx, maxy};
        for (int i = 0; i < 4; ++i) {
            // Each corner is moved so that the pivot is the origin, turned, and moved back. With y
            // growing downwards a positive angle turns clockwise: for {10, 10, 20, 10}, its
            // default pivot at (20, 15) and 90 degrees, the top-left corner (10, 10) lands at
            // about (25, 5).
            const float x = corners[2 * i] - cx, y = corners[2 * i + 1] - cy;
            quad.xy[2 * i] = c * x - s * y + cx;
            quad.xy[2 * i + 1] = s * x + c * y + cy;
        }
        SetTexCoords(quad, texture, src);
        retval = QueueCopyGeometry(renderer, texture, quad);
    }
    return FinishDrawing(renderer, retval);
}

int HUX_RenderGeometry(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Vertex *vertices, int num_vertices,
                       const int *indices, int num_indices)
{
    if (!vertices) {
        return HUX_InvalidParamError("vertices");
    }
    // Position, colour and texture coordinates lie interleaved in one array, so all three share
    // the size of a vertex as their stride.
    const int stride = sizeof(HUX_Vertex);
    return HUX_RenderGeometryRaw(renderer, texture, &vertices->position.x, stride, &vertices->color, stride,
                                 &vertices->tex_coord.x, stride, num_vertices, indices, num_indices, sizeof(int));
}

// Everything is validated before the texture is stamped or a command is queued, so a rejected call
// leaves no trace in the queue. The strides are in bytes.
int HUX_RenderGeometryRaw(HUX_Renderer *renderer, HUX_Texture *texture, const float *xy, int xy_stride,
                          const HUX_Color *color, int color_stride, const float *uv, int uv_stride, int num_vertices,
                          const void *indices, int num_indices, int size_indices)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (!renderer->QueueGeometry) {
        return HUX_Unsupported();
    }
    // A null texture is allowed and means plain coloured triangles, for which uv is not needed.
    if (texture && CheckTextureOf(renderer, texture) < 0) {
        return -1;
    }
    if (!xy) {
        return HUX_InvalidParamError("xy");
    }
    if (!color) {
        return HUX_InvalidParamError("color");
    }
    if (texture && !uv) {
        return HUX_InvalidParamError("uv");
    }
    if (indices) {
        // Three indices make one triangle, so a remainder is refused.
        if (num_indices < 0 || num_indices % 3 != 0) {
            return HUX_InvalidParamError("num_indices");
        }
        if (size_indices != 1 && size_indices != 2 && size_indices != 4) {
            return HUX_InvalidParamError("size_indices");
        }
    } else {
        if (num_vertices % 3 != 0) {
            return HUX_InvalidParamError("num_vertices");
        }
        // Whatever size the caller gave is dropped when there are no indices.
        size_indices = 0;
    }
    // Too few vertices for one triangle is a successful call that draws nothing, even when indices
    // are given.
    if (num_vertices < 3) {
        return 0;
    }
    if (texture && texture->native) {
        texture = texture->native;
    }

    if (texture) {
        for (int i = 0; i < num_vertices; ++i) {
            // Widening i first keeps the byte offset from overflowing an int in a long list.
            const float *t = (const float *)((const uint8_t *)uv + (ptrdiff_t)i * uv_stride);
            const float u = t[0], v = t[1];
            if (u < 0.0f || v < 0.0f || u > 1.0f || v > 1.0f) {
                return HUX_SetError("Values of 'uv' out of bounds %f %f at %d/%d", u, v, i, num_vertices);
            }
        }
    }
    if (indices) {
        for (int i = 0; i < num_indices; ++i) {
            const int j = ReadRenderIndex(indices, size_indices, i);
            // The lower bound matters for 4-byte indices, which are read as signed. With 4
            // vertices the valid range is 0 to 3.
            if (j < 0 || j >= num_vertices) {
                return HUX_SetError("Values of 'indices' out of bounds");
            }
        }
    }
    if (texture) {
        texture->last_command_generation = renderer->render_command_generation;
    }

    // The software renderer's result is returned directly, without the FinishDrawing step that the
    // queued path takes below.
    if (renderer->info.flags & HUX_RENDERER_SOFTWARE) {
        return HUX_SW_RenderGeometryRaw(renderer, texture, xy, xy_stride, color, color_stride, uv, uv_stride,
                                        num_vertices, indices, num_indices, size_indices);
    }
    const int retval =
        QueueCmdGeometry(renderer, texture, xy, xy_stride, color, color_stride, uv, uv_stride, num_vertices, indices,
                         num_indices, size_indices, renderer->scale.x, renderer->scale.y);
    return FinishDrawing(renderer, retval);
}
