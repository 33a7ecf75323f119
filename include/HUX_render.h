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

/* A renderer, drawing into a window or a surface. */
typedef struct HUX_Renderer HUX_Renderer;
/* A texture of a renderer. */
typedef struct HUX_Texture HUX_Texture;

/* Bits of HUX_RendererInfo.flags. */
typedef enum {
    HUX_RENDERER_SOFTWARE = 0x00000001,     /* draws in software */
    HUX_RENDERER_ACCELERATED = 0x00000002,  /* draws on graphics hardware */
    HUX_RENDERER_TARGETTEXTURE = 0x00000008 /* textures can be render targets */
} HUX_RendererFlags;

/* What a renderer can do: its name, flags, texture formats and largest texture. */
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
enum { HUX_ScaleModeNearest = 0, HUX_ScaleModeLinear = 1, HUX_ScaleModeBest = 2 };

/* How a texture may be changed. */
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
enum { HUX_FLIP_NONE = 0x00000000, HUX_FLIP_HORIZONTAL = 0x00000001, HUX_FLIP_VERTICAL = 0x00000002 };

/* Renderers. */

/* The number of renderer back-ends: 0 in this build. */
extern HUX_DECLSPEC int HUX_GetNumRenderDrivers(void);
/* Describes back-end index; -1 with "HUX not built with rendering support" here. */
extern HUX_DECLSPEC int HUX_GetRenderDriverInfo(int index, HUX_RendererInfo *info);
/* Creates a window and a renderer for it; 0, or -1 (here always, with *window set
   and *renderer NULL). */
extern HUX_DECLSPEC int HUX_CreateWindowAndRenderer(int width, int height, uint32_t window_flags, HUX_Window **window,
                                                    HUX_Renderer **renderer);
/* A renderer for the window (index -1: the first that fits flags); NULL with "HUX
   not built with rendering support" here. */
extern HUX_DECLSPEC HUX_Renderer *HUX_CreateRenderer(HUX_Window *window, int index, uint32_t flags);
/* A renderer that draws into a surface; NULL with the same text here. */
extern HUX_DECLSPEC HUX_Renderer *HUX_CreateSoftwareRenderer(HUX_Surface *surface);
/* The window's renderer, or NULL. */
extern HUX_DECLSPEC HUX_Renderer *HUX_GetRenderer(HUX_Window *window);
/* The renderer's window, or NULL. */
extern HUX_DECLSPEC HUX_Window *HUX_RenderGetWindow(HUX_Renderer *renderer);
/* Describes the renderer; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetRendererInfo(HUX_Renderer *renderer, HUX_RendererInfo *info);
/* The size of the renderer's output in pixels; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetRendererOutputSize(HUX_Renderer *renderer, int *w, int *h);
/* Destroys the renderer and its textures. */
extern HUX_DECLSPEC void HUX_DestroyRenderer(HUX_Renderer *renderer);

/* Textures. */

/* A texture of a format, access kind and size; NULL on failure. */
extern HUX_DECLSPEC HUX_Texture *HUX_CreateTexture(HUX_Renderer *renderer, uint32_t format, int access, int w, int h);
/* A static texture holding a copy of the surface's pixels; NULL on failure. */
extern HUX_DECLSPEC HUX_Texture *HUX_CreateTextureFromSurface(HUX_Renderer *renderer, HUX_Surface *surface);
/* The texture's format, access and size (each pointer may be NULL); 0 or -1. */
extern HUX_DECLSPEC int HUX_QueryTexture(HUX_Texture *texture, uint32_t *format, int *access, int *w, int *h);
/* Multiplies the texture's colours by r, g, b / 255 when it is drawn; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetTextureColorMod(HUX_Texture *texture, uint8_t r, uint8_t g, uint8_t b);
/* The colour modulation; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetTextureColorMod(HUX_Texture *texture, uint8_t *r, uint8_t *g, uint8_t *b);
/* Multiplies the texture's alpha by alpha / 255 when it is drawn; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetTextureAlphaMod(HUX_Texture *texture, uint8_t alpha);
/* The alpha modulation; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetTextureAlphaMod(HUX_Texture *texture, uint8_t *alpha);
/* How the texture blends when it is drawn; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetTextureBlendMode(HUX_Texture *texture, HUX_BlendMode blendMode);
/* The texture's blend mode; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetTextureBlendMode(HUX_Texture *texture, HUX_BlendMode *blendMode);
/* The filter of the texture when it is scaled; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetTextureScaleMode(HUX_Texture *texture, HUX_ScaleMode scaleMode);
/* The texture's scale mode; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetTextureScaleMode(HUX_Texture *texture, HUX_ScaleMode *scaleMode);
/* Stores a pointer with the texture; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetTextureUserData(HUX_Texture *texture, void *userdata);
/* The pointer stored with the texture, or NULL. */
extern HUX_DECLSPEC void *HUX_GetTextureUserData(HUX_Texture *texture);
/* Replaces the pixels of rect (NULL: all) with pixels of the texture's format; 0 or -1. */
extern HUX_DECLSPEC int HUX_UpdateTexture(HUX_Texture *texture, const HUX_Rect *rect, const void *pixels, int pitch);
/* Replaces rect of a planar YUV texture from three planes; 0 or -1. */
extern HUX_DECLSPEC int HUX_UpdateYUVTexture(HUX_Texture *texture, const HUX_Rect *rect, const uint8_t *Yplane,
                                             int Ypitch, const uint8_t *Uplane, int Upitch, const uint8_t *Vplane,
                                             int Vpitch);
/* Replaces rect of an NV12 or NV21 texture from its two planes; 0 or -1. */
extern HUX_DECLSPEC int HUX_UpdateNVTexture(HUX_Texture *texture, const HUX_Rect *rect, const uint8_t *Yplane,
                                            int Ypitch, const uint8_t *UVplane, int UVpitch);
/* Gives write access to rect (NULL: all) of a streaming texture until
   HUX_UnlockTexture; 0 or -1. */
extern HUX_DECLSPEC int HUX_LockTexture(HUX_Texture *texture, const HUX_Rect *rect, void **pixels, int *pitch);
/* The same as a surface, which belongs to the texture until the unlock; 0 or -1. */
extern HUX_DECLSPEC int HUX_LockTextureToSurface(HUX_Texture *texture, const HUX_Rect *rect, HUX_Surface **surface);
/* Ends a lock and uploads what was written. */
extern HUX_DECLSPEC void HUX_UnlockTexture(HUX_Texture *texture);
/* Binds the texture in the current GL context and gives its extent in texture
   coordinates; 0 or -1. */
extern HUX_DECLSPEC int HUX_GL_BindTexture(HUX_Texture *texture, float *texw, float *texh);
/* Undoes HUX_GL_BindTexture; 0 or -1. */
extern HUX_DECLSPEC int HUX_GL_UnbindTexture(HUX_Texture *texture);
/* Destroys the texture. */
extern HUX_DECLSPEC void HUX_DestroyTexture(HUX_Texture *texture);

/* Render targets; NULL is the window. */

/* 1 when textures can be the renderer's target. */
extern HUX_DECLSPEC HUX_bool HUX_RenderTargetSupported(HUX_Renderer *renderer);
/* Draws into a target texture from now on (NULL: the window); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetRenderTarget(HUX_Renderer *renderer, HUX_Texture *texture);
/* The current target texture, NULL for the window. */
extern HUX_DECLSPEC HUX_Texture *HUX_GetRenderTarget(HUX_Renderer *renderer);

/* Logical size, viewport, clipping and scale. */

/* Draws in a logical w x h fitted to the output as "HUX_RENDER_LOGICAL_SIZE_MODE"
   says; a w or h of 0 turns it off. 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderSetLogicalSize(HUX_Renderer *renderer, int w, int h);
/* The logical size, 0 x 0 when none is set. */
extern HUX_DECLSPEC void HUX_RenderGetLogicalSize(HUX_Renderer *renderer, int *w, int *h);
/* Scales the logical size by whole factors only; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderSetIntegerScale(HUX_Renderer *renderer, HUX_bool enable);
/* 1 when whole factors are forced. */
extern HUX_DECLSPEC HUX_bool HUX_RenderGetIntegerScale(HUX_Renderer *renderer);
/* Draws into rect of the target (NULL: all of it); 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderSetViewport(HUX_Renderer *renderer, const HUX_Rect *rect);
/* The viewport. */
extern HUX_DECLSPEC void HUX_RenderGetViewport(HUX_Renderer *renderer, HUX_Rect *rect);
/* Clips drawing to rect of the viewport (NULL: no clipping); 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderSetClipRect(HUX_Renderer *renderer, const HUX_Rect *rect);
/* The clip rectangle, empty when clipping is off. */
extern HUX_DECLSPEC void HUX_RenderGetClipRect(HUX_Renderer *renderer, HUX_Rect *rect);
/* 1 while clipping is on. */
extern HUX_DECLSPEC HUX_bool HUX_RenderIsClipEnabled(HUX_Renderer *renderer);
/* Scales every drawing call by scaleX and scaleY; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderSetScale(HUX_Renderer *renderer, float scaleX, float scaleY);
/* The drawing scale. */
extern HUX_DECLSPEC void HUX_RenderGetScale(HUX_Renderer *renderer, float *scaleX, float *scaleY);
/* Turns a window position into logical coordinates. */
extern HUX_DECLSPEC void HUX_RenderWindowToLogical(HUX_Renderer *renderer, int windowX, int windowY, float *logicalX,
                                                   float *logicalY);
/* Turns logical coordinates into a window position. */
extern HUX_DECLSPEC void HUX_RenderLogicalToWindow(HUX_Renderer *renderer, float logicalX, float logicalY, int *windowX,
                                                   int *windowY);

/* Drawing state. */

/* The colour of clears, points, lines and rectangles; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetRenderDrawColor(HUX_Renderer *renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
/* The drawing colour; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetRenderDrawColor(HUX_Renderer *renderer, uint8_t *r, uint8_t *g, uint8_t *b, uint8_t *a);
/* How drawing blends; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetRenderDrawBlendMode(HUX_Renderer *renderer, HUX_BlendMode blendMode);
/* The drawing blend mode; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetRenderDrawBlendMode(HUX_Renderer *renderer, HUX_BlendMode *blendMode);

/* Drawing. */

/* Fills the target with the drawing colour; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderClear(HUX_Renderer *renderer);
/* Draws a point; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderDrawPoint(HUX_Renderer *renderer, int x, int y);
/* Draws count points; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderDrawPoints(HUX_Renderer *renderer, const HUX_Point *points, int count);
/* Draws a line, both ends included; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderDrawLine(HUX_Renderer *renderer, int x1, int y1, int x2, int y2);
/* Draws count - 1 connected lines; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderDrawLines(HUX_Renderer *renderer, const HUX_Point *points, int count);
/* Draws a rectangle's outline (NULL: the viewport's); 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderDrawRect(HUX_Renderer *renderer, const HUX_Rect *rect);
/* Draws count outlines; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderDrawRects(HUX_Renderer *renderer, const HUX_Rect *rects, int count);
/* Fills a rectangle (NULL: the viewport); 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderFillRect(HUX_Renderer *renderer, const HUX_Rect *rect);
/* Fills count rectangles; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderFillRects(HUX_Renderer *renderer, const HUX_Rect *rects, int count);
/* HUX_RenderDrawPoint at float coordinates. */
extern HUX_DECLSPEC int HUX_RenderDrawPointF(HUX_Renderer *renderer, float x, float y);
/* HUX_RenderDrawPoints at float coordinates. */
extern HUX_DECLSPEC int HUX_RenderDrawPointsF(HUX_Renderer *renderer, const HUX_FPoint *points, int count);
/* HUX_RenderDrawLine at float coordinates. */
extern HUX_DECLSPEC int HUX_RenderDrawLineF(HUX_Renderer *renderer, float x1, float y1, float x2, float y2);
/* HUX_RenderDrawLines at float coordinates. */
extern HUX_DECLSPEC int HUX_RenderDrawLinesF(HUX_Renderer *renderer, const HUX_FPoint *points, int count);
/* HUX_RenderDrawRect at float coordinates. */
extern HUX_DECLSPEC int HUX_RenderDrawRectF(HUX_Renderer *renderer, const HUX_FRect *rect);
/* HUX_RenderDrawRects at float coordinates. */
extern HUX_DECLSPEC int HUX_RenderDrawRectsF(HUX_Renderer *renderer, const HUX_FRect *rects, int count);
/* HUX_RenderFillRect at float coordinates. */
extern HUX_DECLSPEC int HUX_RenderFillRectF(HUX_Renderer *renderer, const HUX_FRect *rect);
/* HUX_RenderFillRects at float coordinates. */
extern HUX_DECLSPEC int HUX_RenderFillRectsF(HUX_Renderer *renderer, const HUX_FRect *rects, int count);
/* Draws srcrect of the texture (NULL: all) into dstrect (NULL: the viewport); 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderCopy(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect,
                                       const HUX_Rect *dstrect);
/* HUX_RenderCopy into a float rectangle. */
extern HUX_DECLSPEC int HUX_RenderCopyF(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect,
                                        const HUX_FRect *dstrect);
/* HUX_RenderCopy rotated by angle degrees clockwise about center (relative to
   dstrect's corner; NULL: its middle) and flipped; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderCopyEx(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect,
                                         const HUX_Rect *dstrect, double angle, const HUX_Point *center,
                                         HUX_RendererFlip flip);
/* HUX_RenderCopyEx into a float rectangle. */
extern HUX_DECLSPEC int HUX_RenderCopyExF(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect,
                                          const HUX_FRect *dstrect, double angle, const HUX_FPoint *center,
                                          HUX_RendererFlip flip);
/* Draws triangles of vertices (by indices, or in order when indices is NULL),
   textured when texture is not NULL; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderGeometry(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Vertex *vertices,
                                           int num_vertices, const int *indices, int num_indices);
/* HUX_RenderGeometry from separate arrays with strides in bytes; size_indices 1, 2 or 4. */
extern HUX_DECLSPEC int HUX_RenderGeometryRaw(HUX_Renderer *renderer, HUX_Texture *texture, const float *xy,
                                              int xy_stride, const HUX_Color *color, int color_stride, const float *uv,
                                              int uv_stride, int num_vertices, const void *indices, int num_indices,
                                              int size_indices);
/* Copies rect of the target (NULL: the viewport) into pixels in format (0: the
   target's); 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderReadPixels(HUX_Renderer *renderer, const HUX_Rect *rect, uint32_t format,
                                             void *pixels, int pitch);
/* Shows what was drawn since the last present. */
extern HUX_DECLSPEC void HUX_RenderPresent(HUX_Renderer *renderer);
/* Hands the queued commands to the back-end now; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderFlush(HUX_Renderer *renderer);
/* Waits for the display's refresh on each present (vsync 1) or not; 0 or -1. */
extern HUX_DECLSPEC int HUX_RenderSetVSync(HUX_Renderer *renderer, int vsync);

/* The Metal layer of the renderer: NULL here. */
extern HUX_DECLSPEC void *HUX_RenderGetMetalLayer(HUX_Renderer *renderer);
/* The Metal command encoder: NULL here. */
extern HUX_DECLSPEC void *HUX_RenderGetMetalCommandEncoder(HUX_Renderer *renderer);

#ifdef __cplusplus
}
#endif

#endif
