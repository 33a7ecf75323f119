/* Triangle lists for software back-ends: two triangles that make an
   axis-aligned rectangle of one colour become a fill or a copy, the others
   stay triangles. */
#include "HUX_internal.h"

#include "HUX_render_c.h"

namespace {

/* The vertex arrays of one call. */
struct Vertices {
    // The arrays stay the caller's. Strides are in bytes, so positions, colours and texture
    // coordinates may be interleaved in one block.
    const float *xy;
    int xy_stride;
    const HUX_Color *color;
    int color_stride;
    const float *uv;
    int uv_stride;

    // The index widens to ptrdiff_t before the multiplication, so the byte offset of a late vertex
    // does not overflow int.
    const float *Position(int i) const { return (const float *)((const uint8_t *)xy + (ptrdiff_t)i * xy_stride); }
    const float *TexCoord(int i) const { return (const float *)((const uint8_t *)uv + (ptrdiff_t)i * uv_stride); }
    HUX_Color Color(int i) const { return *(const HUX_Color *)((const uint8_t *)color + (ptrdiff_t)i * color_stride); }
    // Packs the four channels so that a single comparison covers them all, alpha included.
    uint32_t ColorWord(int i) const
    {
        const HUX_Color c = Color(i);
        return (uint32_t)c.r | (uint32_t)c.g << 8 | (uint32_t)c.b << 16 | (uint32_t)c.a << 24;
    }
};

}  // namespace

namespace {

/* The earlier vertex prev_k when vertex k equals it in position, texture
   coordinates (with a texture) and colour, else k. */
int remap_one_indice(int prev_k, int k, const HUX_Texture *texture, const Vertices &v)
{
    if (prev_k < 0) {
        return k;
    }
    const float *a = v.Position(k), *b = v.Position(prev_k);
    if (a[0] != b[0] || a[1] != b[1]) {
        return k;
    }
    if (texture) {
        const float *ta = v.TexCoord(k), *tb = v.TexCoord(prev_k);
        if (ta[0] != tb[0] || ta[1] != tb[1]) {
            return k;
        }
    }
    return v.ColorWord(k) == v.ColorWord(prev_k) ? prev_k : k;
}

/* Vertex k, shared with one of the pending triangle's when they are equal. */
int remap_indices(const int prev[3], int k, const HUX_Texture *texture, const Vertices &v)
{
    // FindQuad recognises a shared edge by index, and a list without indices gives each vertex a
    // new one. If vertices 3 and 4 repeat 0 and 2, the second triangle becomes {0, 2, 5} and
    // shares an edge with {0, 1, 2}.
    for (int j = 0; j < 3; ++j) {
        const int remapped = remap_one_indice(prev[j], k, texture, v);
        if (remapped != k) {
            return remapped;
        }
    }
    return k;
}

bool Contains(const int triangle[3], int k)
{
    return triangle[0] == k || triangle[1] == k || triangle[2] == k;
}

/* The vertex of the triangle that is neither a nor b. */
int Other(const int triangle[3], int a, int b)
{
    for (int j = 0; j < 3; ++j) {
        if (triangle[j] != a && triangle[j] != b) {
            return triangle[j];
        }
    }
    return triangle[2];
}

/* The corners of the rectangle the two triangles would make: A top left, B
   bottom right; false when they do not make one of one colour. */
bool FindQuad(const int prev[3], const int cur[3], const Vertices &v, int *A, int *B)
{
    // Two shared vertices make a common edge; three mean the same triangle again.
    int shared = 0;
    for (int j = 0; j < 3; ++j) {
        shared += Contains(cur, prev[j]);
    }
    if (shared != 2) {
        return false;
    }
    // a moves towards the smaller coordinates and b towards the larger. For (0, 0), (4, 0), (4, 3)
    // they end at (0, 0) and (4, 3).
    int a = cur[0], b = cur[0];
    for (int j = 1; j < 3; ++j) {
        const float *pa = v.Position(a), *pb = v.Position(b), *pj = v.Position(cur[j]);
        if (pj[0] < pa[0] || pj[1] < pa[1]) {
            a = cur[j];
        }
        if (pj[0] > pb[0] || pj[1] > pb[1]) {
            b = cur[j];
        }
    }
    const int c = Other(cur, a, b), c2 = Other(prev, a, b);
    const float *pa = v.Position(a), *pb = v.Position(b);
    // Each remaining vertex needs the x of one corner and the y of the other, in that example (4,
    // 0) or (0, 3); otherwise the triangles stay triangles.
    const auto is_corner = [&](int k) {
        const float *p = v.Position(k);
        return (p[0] == pa[0] && p[1] == pb[1]) || (p[0] == pb[0] && p[1] == pa[1]);
    };
    if (!is_corner(c) || !is_corner(c2)) {
        return false;
    }
    const uint32_t color = v.ColorWord(a);
    if (v.ColorWord(b) != color || v.ColorWord(c) != color || v.ColorWord(c2) != color) {
        return false;
    }
    *A = a;
    *B = b;
    return true;
}

/* The rectangle from A to B in the colour of k0: a fill, or a modulated
   copy of the texture area its texture coordinates cover. */
void DrawQuad(HUX_Renderer *renderer, HUX_Texture *texture, const Vertices &v, int A, int B, int k0)
{
    const HUX_Color color = v.Color(k0);
    const float *pa = v.Position(A), *pb = v.Position(B);
    const HUX_FRect dst = {pa[0], pa[1], pb[0] - pa[0], pb[1] - pa[1]};
    HUX_Rect src = {0, 0, 0, 0};
    if (texture) {
        const float *ta = v.TexCoord(A), *tb = v.TexCoord(B);
        // Texture coordinates from 0.25 to 0.75 on a width of 64 give src.x = 16 and src.w = 32.
        // From 0.75 to 0.25 they give 48 and -32; a negative size marks a mirrored area.
        src.x = (int)(texture->w * ta[0]);
        src.y = (int)(texture->h * ta[1]);
        src.w = (int)(texture->w * tb[0] - src.x);
        src.h = (int)(texture->h * tb[1] - src.y);
    }
    // Texture coordinates that cover no whole pixel leave nothing to copy, so the vertex colour is
    // filled in.
    if (!texture || src.w == 0 || src.h == 0) {
        if (dst.w != 0.0f && dst.h != 0.0f) {
            // Draw colour and blend mode are overwritten here; HUX_SW_RenderGeometryRaw puts them
            // back.
            HUX_SetRenderDrawBlendMode(renderer, HUX_BLENDMODE_BLEND);
            HUX_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
            HUX_RenderFillRectF(renderer, &dst);
        }
        return;
    }
    HUX_SetTextureAlphaMod(texture, color.a);
    HUX_SetTextureColorMod(texture, color.r, color.g, color.b);
    if (src.w > 0 && src.h > 0) {
        HUX_RenderCopyF(renderer, texture, &src, &dst);
        return;
    }
    HUX_RendererFlip flip = HUX_FLIP_NONE;
    // The area is turned into one of positive size: x = 48 with w = -32 becomes x = 16 with w =
    // 32, and the flip keeps the mirrored look.
    if (src.w < 0) {
        flip |= HUX_FLIP_HORIZONTAL;
        src.x += src.w;
        src.w = -src.w;
    }
    if (src.h < 0) {
        flip |= HUX_FLIP_VERTICAL;
        src.y += src.h;
        src.h = -src.h;
    }
    HUX_RenderCopyExF(renderer, texture, &src, &dst, 0.0, nullptr, flip);
}

// The triangle holds int indices whatever size the caller's have, hence sizeof(int). Positions are
// still unscaled, so the scale goes along.
int QueueTriangle(HUX_Renderer *renderer, HUX_Texture *texture, const Vertices &v, int num_vertices,
                  const int triangle[3])
{
    const int retval =
        QueueCmdGeometry(renderer, texture, v.xy, v.xy_stride, v.color, v.color_stride, v.uv, v.uv_stride, num_vertices,
                         triangle, 3, sizeof(int), renderer->scale.x, renderer->scale.y);
    return FinishDrawing(renderer, retval);
}

}  // namespace

int HUX_SW_RenderGeometryRaw(HUX_Renderer *renderer, HUX_Texture *texture, const float *xy, int xy_stride,
                             const HUX_Color *color, int color_stride, const float *uv, int uv_stride, int num_vertices,
                             const void *indices, int num_indices, int size_indices)
{
    const Vertices v = {xy, xy_stride, color, color_stride, uv, uv_stride};
    const HUX_BlendMode saved_blend = renderer->blendMode;
    const HUX_Color saved_color = renderer->color;
    const int count = indices ? num_indices : num_vertices;
    // prev is the pending triangle, held back until the next one shows whether both make a
    // rectangle; -1 means none is pending.
    int prev[3] = {-1, -1, -1};
    int retval = 0;

    // One or two leftover vertices are ignored: a count of 8 makes two triangles.
    for (int i = 0; i + 2 < count; i += 3) {
        int cur[3];
        for (int j = 0; j < 3; ++j) {
            cur[j] = indices ? ReadRenderIndex(indices, size_indices, i + j) : remap_indices(prev, i + j, texture, v);
        }
        if (prev[0] == -1) {
            HUX_memcpy(prev, cur, sizeof(prev));
            continue;
        }
        int A, B;
        if (FindQuad(prev, cur, v, &A, &B)) {
            DrawQuad(renderer, texture, v, A, B, cur[0]);
            prev[0] = prev[1] = prev[2] = -1;
            continue;
        }
        // Only prev is queued, which keeps the drawing order; cur waits, as it may pair with its
        // successor.
        retval = QueueTriangle(renderer, texture, v, num_vertices, prev);
        if (retval < 0) {
            break;
        }
        HUX_memcpy(prev, cur, sizeof(prev));
    }
    // A triangle still pending after the loop has no successor to pair with and is queued alone.
    if (retval >= 0 && prev[0] != -1) {
        retval = QueueTriangle(renderer, texture, v, num_vertices, prev);
    }

    // The break on failure also comes through here, so the caller's draw colour and blend mode are
    // restored either way.
    HUX_SetRenderDrawBlendMode(renderer, saved_blend);
    HUX_SetRenderDrawColor(renderer, saved_color.r, saved_color.g, saved_color.b, saved_color.a);
    return retval;
}
