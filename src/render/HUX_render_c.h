/* What the files of the render front share: handle checks, format rules,
   the command queue and the viewport helpers. */
#ifndef HUX_render_c_h_
#define HUX_render_c_h_

#include "HUX_sysrender.h"

#include <climits>

#ifdef __cplusplus
extern "C" {
#endif

inline bool IsValidRenderer(const HUX_Renderer *renderer)
{
    return renderer && renderer->magic == &renderer_magic;
}

inline bool IsValidTexture(const HUX_Texture *texture)
{
    return texture && texture->magic == &texture_magic;
}

#define CHECK_RENDERER_MAGIC(renderer, retval) \
    if (!IsValidRenderer(renderer)) {          \
        HUX_InvalidParamError("renderer");     \
        return retval;                         \
    }

#define CHECK_TEXTURE_MAGIC(texture, retval) \
    if (!IsValidTexture(texture)) {          \
        HUX_InvalidParamError("texture");    \
        return retval;                       \
    }

/* Bytes per pixel; for FOURCC codes 2 for the packed 4:2:2 layouts and 1
   for the others. */
int HUX_RenderBytesPerPixel(uint32_t format);
/* Packed ARGB, RGBA, ABGR, BGRA, or an array type with an alpha byte. */
bool HUX_RenderFormatHasAlpha(uint32_t format);

/* Blend modes the renderer can draw with. */
bool IsSupportedBlendMode(HUX_Renderer *renderer, HUX_BlendMode blendMode);

/* Frame pacing when vsync is simulated. */
void HUX_RenderSimulateVSync(HUX_Renderer *renderer);

/* The command queue. */
int FlushRenderCommands(HUX_Renderer *renderer);
int FlushRenderCommandsIfTextureNeeded(HUX_Texture *texture);
int FlushRenderCommandsIfNotBatching(HUX_Renderer *renderer);
/* The end of a drawing call: a failure as it is, else the flush unless the
   renderer batches. */
inline int FinishDrawing(HUX_Renderer *renderer, int retval)
{
    return retval < 0 ? retval : FlushRenderCommandsIfNotBatching(renderer);
}
/* Frees the queued and the recycled commands and the vertex buffer without
   running them. */
void DiscardRenderCommands(HUX_Renderer *renderer);
int QueueCmdSetViewport(HUX_Renderer *renderer);
int QueueCmdSetClipRect(HUX_Renderer *renderer);
int QueueCmdSetDrawColor(HUX_Renderer *renderer, const HUX_Color *color);
int QueueCmdClear(HUX_Renderer *renderer);
int QueueCmdDrawPoints(HUX_Renderer *renderer, const HUX_FPoint *points, int count);
int QueueCmdDrawLines(HUX_Renderer *renderer, const HUX_FPoint *points, int count);
/* The rectangles are already scaled. */
int QueueCmdFillRects(HUX_Renderer *renderer, const HUX_FRect *rects, int count);
int QueueCmdCopy(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect, const HUX_FRect *dstrect);
int QueueCmdCopyEx(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcquad, const HUX_FRect *dstrect,
                   double angle, const HUX_FPoint *center, HUX_RendererFlip flip, float scale_x, float scale_y);
int QueueCmdGeometry(HUX_Renderer *renderer, HUX_Texture *texture, const float *xy, int xy_stride,
                     const HUX_Color *color, int color_stride, const float *uv, int uv_stride, int num_vertices,
                     const void *indices, int num_indices, int size_indices, float scale_x, float scale_y);

/* The logical fit; with flush the viewport command is flushed unless the
   renderer batches. */
int UpdateLogicalSize(HUX_Renderer *renderer, HUX_bool flush);
/* The whole viewport in the caller's units. */
void RenderGetViewportSize(HUX_Renderer *renderer, HUX_FRect *rect);
/* The window's logical size, viewport and scale, also while a texture is
   the target. */
void GetWindowViewportValues(HUX_Renderer *renderer, int *logical_w, int *logical_h, HUX_DRect *viewport,
                             HUX_FPoint *scale);
int HUX_RendererEventWatch(void *userdata, HUX_Event *event);

/* Index i of a list of 1-, 2- or 4-byte indices; the 4-byte ones are
   signed. */
inline int ReadRenderIndex(const void *indices, int size_indices, int i)
{
    switch (size_indices) {
    case 4: return ((const int32_t *)indices)[i];
    case 2: return ((const uint16_t *)indices)[i];
    default: return ((const uint8_t *)indices)[i];
    }
}

/* The software path of HUX_RenderGeometryRaw: rectangles made of two
   triangles become fills and copies. */
int HUX_SW_RenderGeometryRaw(HUX_Renderer *renderer, HUX_Texture *texture, const float *xy, int xy_stride,
                             const HUX_Color *color, int color_stride, const float *uv, int uv_stride, int num_vertices,
                             const void *indices, int num_indices, int size_indices);

#ifdef __cplusplus
}
#endif

#endif
