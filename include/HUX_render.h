/* 2D rendering: renderers, textures and render targets, drawing state,
   points, lines, rectangles, texture copies and triangle lists. This build
   has no renderer back-end: no renderer can be created. */
#ifndef HUX_render_h_
#define HUX_render_h_

#include "HUX_stdinc.h"
#include "HUX_blendmode.h"
#include "HUX_rect.h"
#include "HUX_surface.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_Renderer HUX_Renderer;
typedef struct HUX_Texture HUX_Texture;

/* Bits of HUX_RendererInfo.flags. */
typedef enum {
    HUX_RENDERER_SOFTWARE = 0x00000001,     /* draws in software */
    HUX_RENDERER_ACCELERATED = 0x00000002,  /* draws on graphics hardware */
    HUX_RENDERER_TARGETTEXTURE = 0x00000008 /* textures can be render targets */
} HUX_RendererFlags;

typedef struct HUX_RendererInfo {
    const char *name;
    uint32_t flags;
    uint32_t num_texture_formats;
    uint32_t texture_formats[16]; /* the first is the preferred one */
    int max_texture_width;        /* 0: no limit */
    int max_texture_height;
} HUX_RendererInfo;

/* One vertex of HUX_RenderGeometry; tex_coord runs from 0 to 1 across the
   texture. */
typedef struct HUX_Vertex {
    HUX_FPoint position;
    HUX_Color color;
    HUX_FPoint tex_coord;
} HUX_Vertex;

/* Filter of a scaled texture. */
typedef int HUX_ScaleMode;
enum {
    HUX_ScaleModeNearest = 0,
    HUX_ScaleModeLinear = 1,
    HUX_ScaleModeBest = 2
};

typedef enum {
    HUX_TEXTUREACCESS_STATIC = 0,    /* changed only by uploads */
    HUX_TEXTUREACCESS_STREAMING = 1, /* may be locked */
    HUX_TEXTUREACCESS_TARGET = 2     /* may be the render target */
} HUX_TextureAccess;

/* Which modulations of a texture are active. */
typedef enum {
    HUX_TEXTUREMODULATE_NONE = 0x00000000,
    HUX_TEXTUREMODULATE_COLOR = 0x00000001,
    HUX_TEXTUREMODULATE_ALPHA = 0x00000002
} HUX_TextureModulate;

/* Flips of a rotated copy, combinable. */
typedef int HUX_RendererFlip;
enum {
    HUX_FLIP_NONE = 0x00000000,
    HUX_FLIP_HORIZONTAL = 0x00000001,
    HUX_FLIP_VERTICAL = 0x00000002
};

/* Renderers. */
extern HUX_DECLSPEC int HUX_GetNumRenderDrivers(void);
extern HUX_DECLSPEC int HUX_GetRenderDriverInfo(int index, HUX_RendererInfo *info);
/* Creates the window even when no renderer can be made for it. */
extern HUX_DECLSPEC int HUX_CreateWindowAndRenderer(int width, int height, uint32_t window_flags,
                                                    HUX_Window **window, HUX_Renderer **renderer);
extern HUX_DECLSPEC HUX_Renderer *HUX_CreateRenderer(HUX_Window *window, int index, uint32_t flags);
extern HUX_DECLSPEC HUX_Renderer *HUX_CreateSoftwareRenderer(HUX_Surface *surface);
extern HUX_DECLSPEC HUX_Renderer *HUX_GetRenderer(HUX_Window *window);
extern HUX_DECLSPEC HUX_Window *HUX_RenderGetWindow(HUX_Renderer *renderer);
extern HUX_DECLSPEC int HUX_GetRendererInfo(HUX_Renderer *renderer, HUX_RendererInfo *info);
extern HUX_DECLSPEC int HUX_GetRendererOutputSize(HUX_Renderer *renderer, int *w, int *h);
extern HUX_DECLSPEC void HUX_DestroyRenderer(HUX_Renderer *renderer);

/* Textures. */
extern HUX_DECLSPEC HUX_Texture *HUX_CreateTexture(HUX_Renderer *renderer, uint32_t format, int access, int w,
                                                   int h);
extern HUX_DECLSPEC HUX_Texture *HUX_CreateTextureFromSurface(HUX_Renderer *renderer, HUX_Surface *surface);
extern HUX_DECLSPEC int HUX_QueryTexture(HUX_Texture *texture, uint32_t *format, int *access, int *w, int *h);
extern HUX_DECLSPEC int HUX_SetTextureColorMod(HUX_Texture *texture, uint8_t r, uint8_t g, uint8_t b);
extern HUX_DECLSPEC int HUX_GetTextureColorMod(HUX_Texture *texture, uint8_t *r, uint8_t *g, uint8_t *b);
extern HUX_DECLSPEC int HUX_SetTextureAlphaMod(HUX_Texture *texture, uint8_t alpha);
extern HUX_DECLSPEC int HUX_GetTextureAlphaMod(HUX_Texture *texture, uint8_t *alpha);
extern HUX_DECLSPEC int HUX_SetTextureBlendMode(HUX_Texture *texture, HUX_BlendMode blendMode);
extern HUX_DECLSPEC int HUX_GetTextureBlendMode(HUX_Texture *texture, HUX_BlendMode *blendMode);
extern HUX_DECLSPEC int HUX_SetTextureScaleMode(HUX_Texture *texture, HUX_ScaleMode scaleMode);
extern HUX_DECLSPEC int HUX_GetTextureScaleMode(HUX_Texture *texture, HUX_ScaleMode *scaleMode);
extern HUX_DECLSPEC int HUX_SetTextureUserData(HUX_Texture *texture, void *userdata);
extern HUX_DECLSPEC void *HUX_GetTextureUserData(HUX_Texture *texture);
extern HUX_DECLSPEC int HUX_UpdateTexture(HUX_Texture *texture, const HUX_Rect *rect, const void *pixels, int pitch);
extern HUX_DECLSPEC int HUX_UpdateYUVTexture(HUX_Texture *texture, const HUX_Rect *rect, const uint8_t *Yplane,
                                             int Ypitch, const uint8_t *Uplane, int Upitch, const uint8_t *Vplane,
                                             int Vpitch);
extern HUX_DECLSPEC int HUX_UpdateNVTexture(HUX_Texture *texture, const HUX_Rect *rect, const uint8_t *Yplane,
                                            int Ypitch, const uint8_t *UVplane, int UVpitch);
extern HUX_DECLSPEC int HUX_LockTexture(HUX_Texture *texture, const HUX_Rect *rect, void **pixels, int *pitch);
/* The surface belongs to the texture until the unlock. */
extern HUX_DECLSPEC int HUX_LockTextureToSurface(HUX_Texture *texture, const HUX_Rect *rect, HUX_Surface **surface);
extern HUX_DECLSPEC void HUX_UnlockTexture(HUX_Texture *texture);
extern HUX_DECLSPEC int HUX_GL_BindTexture(HUX_Texture *texture, float *texw, float *texh);
extern HUX_DECLSPEC int HUX_GL_UnbindTexture(HUX_Texture *texture);
extern HUX_DECLSPEC void HUX_DestroyTexture(HUX_Texture *texture);

/* Render targets; NULL is the window. */
extern HUX_DECLSPEC HUX_bool HUX_RenderTargetSupported(HUX_Renderer *renderer);
extern HUX_DECLSPEC int HUX_SetRenderTarget(HUX_Renderer *renderer, HUX_Texture *texture);
extern HUX_DECLSPEC HUX_Texture *HUX_GetRenderTarget(HUX_Renderer *renderer);

/* Logical size, viewport, clipping and scale. */
extern HUX_DECLSPEC int HUX_RenderSetLogicalSize(HUX_Renderer *renderer, int w, int h);
extern HUX_DECLSPEC void HUX_RenderGetLogicalSize(HUX_Renderer *renderer, int *w, int *h);
extern HUX_DECLSPEC int HUX_RenderSetIntegerScale(HUX_Renderer *renderer, HUX_bool enable);
extern HUX_DECLSPEC HUX_bool HUX_RenderGetIntegerScale(HUX_Renderer *renderer);
extern HUX_DECLSPEC int HUX_RenderSetViewport(HUX_Renderer *renderer, const HUX_Rect *rect);
extern HUX_DECLSPEC void HUX_RenderGetViewport(HUX_Renderer *renderer, HUX_Rect *rect);
extern HUX_DECLSPEC int HUX_RenderSetClipRect(HUX_Renderer *renderer, const HUX_Rect *rect);
extern HUX_DECLSPEC void HUX_RenderGetClipRect(HUX_Renderer *renderer, HUX_Rect *rect);
extern HUX_DECLSPEC HUX_bool HUX_RenderIsClipEnabled(HUX_Renderer *renderer);
extern HUX_DECLSPEC int HUX_RenderSetScale(HUX_Renderer *renderer, float scaleX, float scaleY);
extern HUX_DECLSPEC void HUX_RenderGetScale(HUX_Renderer *renderer, float *scaleX, float *scaleY);
extern HUX_DECLSPEC void HUX_RenderWindowToLogical(HUX_Renderer *renderer, int windowX, int windowY,
                                                   float *logicalX, float *logicalY);
extern HUX_DECLSPEC void HUX_RenderLogicalToWindow(HUX_Renderer *renderer, float logicalX, float logicalY,
                                                   int *windowX, int *windowY);

/* Drawing state. */
extern HUX_DECLSPEC int HUX_SetRenderDrawColor(HUX_Renderer *renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
extern HUX_DECLSPEC int HUX_GetRenderDrawColor(HUX_Renderer *renderer, uint8_t *r, uint8_t *g, uint8_t *b,
                                               uint8_t *a);
extern HUX_DECLSPEC int HUX_SetRenderDrawBlendMode(HUX_Renderer *renderer, HUX_BlendMode blendMode);
extern HUX_DECLSPEC int HUX_GetRenderDrawBlendMode(HUX_Renderer *renderer, HUX_BlendMode *blendMode);

/* Drawing. */
extern HUX_DECLSPEC int HUX_RenderClear(HUX_Renderer *renderer);
extern HUX_DECLSPEC int HUX_RenderDrawPoint(HUX_Renderer *renderer, int x, int y);
extern HUX_DECLSPEC int HUX_RenderDrawPoints(HUX_Renderer *renderer, const HUX_Point *points, int count);
extern HUX_DECLSPEC int HUX_RenderDrawLine(HUX_Renderer *renderer, int x1, int y1, int x2, int y2);
extern HUX_DECLSPEC int HUX_RenderDrawLines(HUX_Renderer *renderer, const HUX_Point *points, int count);
extern HUX_DECLSPEC int HUX_RenderDrawRect(HUX_Renderer *renderer, const HUX_Rect *rect);
extern HUX_DECLSPEC int HUX_RenderDrawRects(HUX_Renderer *renderer, const HUX_Rect *rects, int count);
extern HUX_DECLSPEC int HUX_RenderFillRect(HUX_Renderer *renderer, const HUX_Rect *rect);
extern HUX_DECLSPEC int HUX_RenderFillRects(HUX_Renderer *renderer, const HUX_Rect *rects, int count);
extern HUX_DECLSPEC int HUX_RenderDrawPointF(HUX_Renderer *renderer, float x, float y);
extern HUX_DECLSPEC int HUX_RenderDrawPointsF(HUX_Renderer *renderer, const HUX_FPoint *points, int count);
extern HUX_DECLSPEC int HUX_RenderDrawLineF(HUX_Renderer *renderer, float x1, float y1, float x2, float y2);
extern HUX_DECLSPEC int HUX_RenderDrawLinesF(HUX_Renderer *renderer, const HUX_FPoint *points, int count);
extern HUX_DECLSPEC int HUX_RenderDrawRectF(HUX_Renderer *renderer, const HUX_FRect *rect);
extern HUX_DECLSPEC int HUX_RenderDrawRectsF(HUX_Renderer *renderer, const HUX_FRect *rects, int count);
extern HUX_DECLSPEC int HUX_RenderFillRectF(HUX_Renderer *renderer, const HUX_FRect *rect);
extern HUX_DECLSPEC int HUX_RenderFillRectsF(HUX_Renderer *renderer, const HUX_FRect *rects, int count);
extern HUX_DECLSPEC int HUX_RenderCopy(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect,
                                       const HUX_Rect *dstrect);
extern HUX_DECLSPEC int HUX_RenderCopyF(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect,
                                        const HUX_FRect *dstrect);
/* angle in degrees, clockwise about center (relative to dstrect's corner;
   NULL: its middle). */
extern HUX_DECLSPEC int HUX_RenderCopyEx(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect,
                                         const HUX_Rect *dstrect, double angle, const HUX_Point *center,
                                         HUX_RendererFlip flip);
extern HUX_DECLSPEC int HUX_RenderCopyExF(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect,
                                          const HUX_FRect *dstrect, double angle, const HUX_FPoint *center,
                                          HUX_RendererFlip flip);
extern HUX_DECLSPEC int HUX_RenderGeometry(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Vertex *vertices,
                                           int num_vertices, const int *indices, int num_indices);
/* Strides in bytes; size_indices 1, 2 or 4. */
extern HUX_DECLSPEC int HUX_RenderGeometryRaw(HUX_Renderer *renderer, HUX_Texture *texture, const float *xy,
                                              int xy_stride, const HUX_Color *color, int color_stride,
                                              const float *uv, int uv_stride, int num_vertices, const void *indices,
                                              int num_indices, int size_indices);
/* format 0: the format of the target. */
extern HUX_DECLSPEC int HUX_RenderReadPixels(HUX_Renderer *renderer, const HUX_Rect *rect, uint32_t format,
                                             void *pixels, int pitch);
extern HUX_DECLSPEC void HUX_RenderPresent(HUX_Renderer *renderer);
/* Hands the queued commands to the back-end now. */
extern HUX_DECLSPEC int HUX_RenderFlush(HUX_Renderer *renderer);
extern HUX_DECLSPEC int HUX_RenderSetVSync(HUX_Renderer *renderer, int vsync);

extern HUX_DECLSPEC void *HUX_RenderGetMetalLayer(HUX_Renderer *renderer);
extern HUX_DECLSPEC void *HUX_RenderGetMetalCommandEncoder(HUX_Renderer *renderer);

#ifdef __cplusplus
}
#endif

#endif
