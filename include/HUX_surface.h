/* Surfaces: rectangles of pixels in one pixel format, with blit attributes. */
#ifndef HUX_surface_h_
#define HUX_surface_h_

#include "HUX_stdinc.h"
#include "HUX_blendmode.h"
#include "HUX_pixels.h"
#include "HUX_rect.h"
#include "HUX_rwops.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of HUX_Surface.flags. */
#define HUX_PREALLOC 0x00000001     /* pixels belong to the caller */
#define HUX_RLEACCEL 0x00000002     /* run-length encoded (or asked to be) */
#define HUX_DONTFREE 0x00000004     /* HUX_FreeSurface ignores the surface */
#define HUX_SIMD_ALIGNED 0x00000008 /* pixels from HUX_SIMDAlloc */

struct HUX_BlitMap;
struct HUX_ListNode;

/* Which colour matrix converts between YUV and RGB. */
typedef enum {
    HUX_YUV_CONVERSION_JPEG = 0,     /* full range */
    HUX_YUV_CONVERSION_BT601 = 1,    /* video range; the initial mode */
    HUX_YUV_CONVERSION_BT709 = 2,    /* video range */
    HUX_YUV_CONVERSION_AUTOMATIC = 3 /* BT.709 above 576 lines, else BT.601 */
} HUX_YUV_CONVERSION_MODE;

typedef struct HUX_Surface {
    uint32_t flags;
    HUX_PixelFormat *format;
    int w, h;
    int pitch;
    void *pixels;
    void *userdata;
    int locked;
    struct HUX_ListNode *blitmap_list; /* maps of other surfaces that target this one */
    HUX_Rect clip_rect;
    struct HUX_BlitMap *map;
    int refcount;
} HUX_Surface;

extern HUX_DECLSPEC HUX_Surface *HUX_CreateRGBSurface(uint32_t flags, int width, int height, int depth,
                                                      uint32_t Rmask, uint32_t Gmask, uint32_t Bmask,
                                                      uint32_t Amask);
extern HUX_DECLSPEC HUX_Surface *HUX_CreateRGBSurfaceWithFormat(uint32_t flags, int width, int height,
                                                                int depth, uint32_t format);
extern HUX_DECLSPEC HUX_Surface *HUX_CreateRGBSurfaceFrom(void *pixels, int width, int height, int depth,
                                                          int pitch, uint32_t Rmask, uint32_t Gmask,
                                                          uint32_t Bmask, uint32_t Amask);
extern HUX_DECLSPEC HUX_Surface *HUX_CreateRGBSurfaceWithFormatFrom(void *pixels, int width, int height,
                                                                    int depth, int pitch,
                                                                    uint32_t format);
extern HUX_DECLSPEC void HUX_FreeSurface(HUX_Surface *surface);
extern HUX_DECLSPEC int HUX_SetSurfacePalette(HUX_Surface *surface, HUX_Palette *palette);
extern HUX_DECLSPEC int HUX_LockSurface(HUX_Surface *surface);
extern HUX_DECLSPEC void HUX_UnlockSurface(HUX_Surface *surface);
extern HUX_DECLSPEC int HUX_SetSurfaceRLE(HUX_Surface *surface, int flag);
extern HUX_DECLSPEC HUX_bool HUX_HasSurfaceRLE(HUX_Surface *surface);
extern HUX_DECLSPEC int HUX_SetColorKey(HUX_Surface *surface, int flag, uint32_t key);
extern HUX_DECLSPEC HUX_bool HUX_HasColorKey(HUX_Surface *surface);
extern HUX_DECLSPEC int HUX_GetColorKey(HUX_Surface *surface, uint32_t *key);
extern HUX_DECLSPEC int HUX_SetSurfaceColorMod(HUX_Surface *surface, uint8_t r, uint8_t g, uint8_t b);
extern HUX_DECLSPEC int HUX_GetSurfaceColorMod(HUX_Surface *surface, uint8_t *r, uint8_t *g, uint8_t *b);
extern HUX_DECLSPEC int HUX_SetSurfaceAlphaMod(HUX_Surface *surface, uint8_t alpha);
extern HUX_DECLSPEC int HUX_GetSurfaceAlphaMod(HUX_Surface *surface, uint8_t *alpha);
extern HUX_DECLSPEC int HUX_SetSurfaceBlendMode(HUX_Surface *surface, HUX_BlendMode blendMode);
extern HUX_DECLSPEC int HUX_GetSurfaceBlendMode(HUX_Surface *surface, HUX_BlendMode *blendMode);
extern HUX_DECLSPEC HUX_bool HUX_SetClipRect(HUX_Surface *surface, const HUX_Rect *rect);
extern HUX_DECLSPEC void HUX_GetClipRect(HUX_Surface *surface, HUX_Rect *rect);
extern HUX_DECLSPEC HUX_Surface *HUX_DuplicateSurface(HUX_Surface *surface);

/* Conversion to a new surface, and of raw pixels between any two formats. */
extern HUX_DECLSPEC HUX_Surface *HUX_ConvertSurface(HUX_Surface *src, const HUX_PixelFormat *fmt,
                                                    uint32_t flags);
extern HUX_DECLSPEC HUX_Surface *HUX_ConvertSurfaceFormat(HUX_Surface *src, uint32_t pixel_format,
                                                          uint32_t flags);
extern HUX_DECLSPEC int HUX_ConvertPixels(int width, int height, uint32_t src_format, const void *src,
                                          int src_pitch, uint32_t dst_format, void *dst, int dst_pitch);
extern HUX_DECLSPEC int HUX_PremultiplyAlpha(int width, int height, uint32_t src_format, const void *src,
                                             int src_pitch, uint32_t dst_format, void *dst,
                                             int dst_pitch);

extern HUX_DECLSPEC void HUX_SetYUVConversionMode(HUX_YUV_CONVERSION_MODE mode);
extern HUX_DECLSPEC HUX_YUV_CONVERSION_MODE HUX_GetYUVConversionMode(void);
extern HUX_DECLSPEC HUX_YUV_CONVERSION_MODE HUX_GetYUVConversionModeForResolution(int width, int height);

/* Fills take a raw pixel value of the surface's format. */
extern HUX_DECLSPEC int HUX_FillRect(HUX_Surface *dst, const HUX_Rect *rect, uint32_t color);
extern HUX_DECLSPEC int HUX_FillRects(HUX_Surface *dst, const HUX_Rect *rects, int count, uint32_t color);

/* Blits: the upper ones clip both rectangles and write the rectangle
   actually drawn back into dstrect; the lower ones trust rectangles that
   lie inside the surfaces. The scaled ones scale by nearest neighbour. */
extern HUX_DECLSPEC int HUX_UpperBlit(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);
extern HUX_DECLSPEC int HUX_LowerBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);
extern HUX_DECLSPEC int HUX_UpperBlitScaled(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst,
                                            HUX_Rect *dstrect);
extern HUX_DECLSPEC int HUX_LowerBlitScaled(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst,
                                            HUX_Rect *dstrect);

/* Scaled copies between surfaces of one format; no clipping. */
extern HUX_DECLSPEC int HUX_SoftStretch(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst,
                                        const HUX_Rect *dstrect);
extern HUX_DECLSPEC int HUX_SoftStretchLinear(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst,
                                              const HUX_Rect *dstrect);

/* BMP files from and to streams; a non-zero last argument closes the
   stream before the call returns. Loading reads 1, 2, 4, 8, 15, 16, 24 and
   32 bits per pixel, RLE8, RLE4 and bit fields; saving writes 8-bit
   palettised, 24-bit or, for surfaces with alpha or a colour key, 32-bit
   files. */
extern HUX_DECLSPEC HUX_Surface *HUX_LoadBMP_RW(HUX_RWops *src, int freesrc);
extern HUX_DECLSPEC int HUX_SaveBMP_RW(HUX_Surface *surface, HUX_RWops *dst, int freedst);
#define HUX_LoadBMP(file) HUX_LoadBMP_RW(HUX_RWFromFile(file, "rb"), 1)
#define HUX_SaveBMP(surface, file) HUX_SaveBMP_RW(surface, HUX_RWFromFile(file, "wb"), 1)

/* "1": 32-bit files get the 40-byte header without masks instead of the
   108-byte one. */
#define HUX_HINT_BMP_SAVE_LEGACY_FORMAT "HUX_BMP_SAVE_LEGACY_FORMAT"

#ifdef __cplusplus
}
#endif

#endif
