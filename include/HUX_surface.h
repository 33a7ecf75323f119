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

/* Pixels in one format, with their pitch, clip rectangle and blit attributes; reference counted. */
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

/* A new surface of the format the depth and masks describe, pixels zeroed; flags
   are ignored. NULL with the error text. */
extern HUX_DECLSPEC HUX_Surface *HUX_CreateRGBSurface(uint32_t flags, int width, int height, int depth, uint32_t Rmask,
                                                      uint32_t Gmask, uint32_t Bmask, uint32_t Amask);
/* A new surface of a format code (depth ignored), pixels zeroed; indexed formats
   get a palette of opaque white (2 colours: white, black). NULL on failure. */
extern HUX_DECLSPEC HUX_Surface *HUX_CreateRGBSurfaceWithFormat(uint32_t flags, int width, int height, int depth,
                                                                uint32_t format);
/* A surface over the caller's pixels, which stay the caller's and must outlive it;
   NULL on failure. */
extern HUX_DECLSPEC HUX_Surface *HUX_CreateRGBSurfaceFrom(void *pixels, int width, int height, int depth, int pitch,
                                                          uint32_t Rmask, uint32_t Gmask, uint32_t Bmask,
                                                          uint32_t Amask);
/* The same for a format code. */
extern HUX_DECLSPEC HUX_Surface *HUX_CreateRGBSurfaceWithFormatFrom(void *pixels, int width, int height, int depth,
                                                                    int pitch, uint32_t format);
/* Drops one reference; the last frees the surface (not caller's pixels). NULL is ignored. */
extern HUX_DECLSPEC void HUX_FreeSurface(HUX_Surface *surface);
/* Gives an indexed surface a palette (one more reference to it); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetSurfacePalette(HUX_Surface *surface, HUX_Palette *palette);
/* Makes pixels safe to touch (decoding run-length encoding); 0. Pair each with
   HUX_UnlockSurface. */
extern HUX_DECLSPEC int HUX_LockSurface(HUX_Surface *surface);
/* Ends one lock; the last one encodes again where asked. */
extern HUX_DECLSPEC void HUX_UnlockSurface(HUX_Surface *surface);
/* Asks (flag 1) or stops asking for run-length encoding, done at the next blit; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetSurfaceRLE(HUX_Surface *surface, int flag);
/* 1 when run-length encoding is asked for. */
extern HUX_DECLSPEC HUX_bool HUX_HasSurfaceRLE(HUX_Surface *surface);
/* Makes key (a pixel value) transparent in blits (flag 1) or not (0); HUX_RLEACCEL
   in flag also asks for encoding. 0 or -1. */
extern HUX_DECLSPEC int HUX_SetColorKey(HUX_Surface *surface, int flag, uint32_t key);
/* 1 when the surface has a colour key. */
extern HUX_DECLSPEC HUX_bool HUX_HasColorKey(HUX_Surface *surface);
/* Copies the key into *key; 0, or -1 with "Surface doesn't have a colorkey". */
extern HUX_DECLSPEC int HUX_GetColorKey(HUX_Surface *surface, uint32_t *key);
/* Multiplies the colours by r, g, b / 255 in blits; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetSurfaceColorMod(HUX_Surface *surface, uint8_t r, uint8_t g, uint8_t b);
/* The colour modulation (each pointer may be NULL); 0 or -1. */
extern HUX_DECLSPEC int HUX_GetSurfaceColorMod(HUX_Surface *surface, uint8_t *r, uint8_t *g, uint8_t *b);
/* Multiplies alpha by alpha / 255 in blits; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetSurfaceAlphaMod(HUX_Surface *surface, uint8_t alpha);
/* The alpha modulation; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetSurfaceAlphaMod(HUX_Surface *surface, uint8_t *alpha);
/* How the surface blends as a blit source (NONE, BLEND, ADD, MOD, MUL); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetSurfaceBlendMode(HUX_Surface *surface, HUX_BlendMode blendMode);
/* The blend mode; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetSurfaceBlendMode(HUX_Surface *surface, HUX_BlendMode *blendMode);
/* Limits blits and fills into the surface to rect (NULL: all of it); 1 when the
   clip rectangle is not empty. */
extern HUX_DECLSPEC HUX_bool HUX_SetClipRect(HUX_Surface *surface, const HUX_Rect *rect);
/* Copies the clip rectangle into *rect. */
extern HUX_DECLSPEC void HUX_GetClipRect(HUX_Surface *surface, HUX_Rect *rect);
/* A new copy with the same format, pixels and attributes; NULL on failure (also
   for 1- and 4-bit surfaces). */
extern HUX_DECLSPEC HUX_Surface *HUX_DuplicateSurface(HUX_Surface *surface);

/* Conversion to a new surface, and of raw pixels between any two formats. */

/* A new surface of fmt holding the pixels, key and blend attributes of src; NULL
   with the error text. For an indexed fmt give it a palette of the colours
   wanted: without one the new palette is all white and every pixel becomes
   index 0; an all-white palette fails with "Empty destination palette". */
extern HUX_DECLSPEC HUX_Surface *HUX_ConvertSurface(HUX_Surface *src, const HUX_PixelFormat *fmt, uint32_t flags);
/* The same for a format code; an indexed code has no palette, so the result is
   all white (index 0). */
extern HUX_DECLSPEC HUX_Surface *HUX_ConvertSurfaceFormat(HUX_Surface *src, uint32_t pixel_format, uint32_t flags);
/* Converts width x height pixels between two formats, RGB or YUV, in separate buffers; 0 or -1. */
extern HUX_DECLSPEC int HUX_ConvertPixels(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                          uint32_t dst_format, void *dst, int dst_pitch);
/* Converts pixels between two formats with alpha, multiplying each colour by its
   alpha; src and dst may be the same. 0 or -1. */
extern HUX_DECLSPEC int HUX_PremultiplyAlpha(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                             uint32_t dst_format, void *dst, int dst_pitch);

/* Sets the process-wide matrix of YUV conversions. */
extern HUX_DECLSPEC void HUX_SetYUVConversionMode(HUX_YUV_CONVERSION_MODE mode);
/* The matrix set, HUX_YUV_CONVERSION_AUTOMATIC included. */
extern HUX_DECLSPEC HUX_YUV_CONVERSION_MODE HUX_GetYUVConversionMode(void);
/* The matrix used for an image of this size. */
extern HUX_DECLSPEC HUX_YUV_CONVERSION_MODE HUX_GetYUVConversionModeForResolution(int width, int height);

/* Fills rect (NULL: the clip rectangle), cut to the clip rectangle, with a raw
   pixel value of the surface's format (see HUX_MapRGB); 0 or -1. */
extern HUX_DECLSPEC int HUX_FillRect(HUX_Surface *dst, const HUX_Rect *rect, uint32_t color);
/* Fills count rectangles the same way; 0 or -1. */
extern HUX_DECLSPEC int HUX_FillRects(HUX_Surface *dst, const HUX_Rect *rects, int count, uint32_t color);

/* Blits: the upper ones clip both rectangles and write the rectangle
   actually drawn back into dstrect; the lower ones trust rectangles that
   lie inside the surfaces. The scaled ones scale by nearest neighbour. */

/* Copies srcrect of src (NULL: all) to the place dstrect names in dst (NULL:
   0, 0), converting and blending; dstrect gets what was drawn. Neither
   surface may be locked. 0 or -1. */
extern HUX_DECLSPEC int HUX_UpperBlit(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);
/* The same without checks or clipping; the rectangles must lie inside the surfaces. */
extern HUX_DECLSPEC int HUX_LowerBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);
/* Scales srcrect of src onto dstrect of dst (NULL: all) by nearest neighbour,
   clipped; dstrect gets what was drawn. 0 or -1. */
extern HUX_DECLSPEC int HUX_UpperBlitScaled(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst,
                                            HUX_Rect *dstrect);
/* The same without checks or clipping. */
extern HUX_DECLSPEC int HUX_LowerBlitScaled(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);

/* Scales srcrect of src onto dstrect of dst (NULL: all), nearest neighbour, both
   of one format; no clipping. 0 or -1. */
extern HUX_DECLSPEC int HUX_SoftStretch(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst,
                                        const HUX_Rect *dstrect);
/* The same with bilinear filtering, for formats of 4 bytes per pixel only (not
   ARGB2101010); else -1 with "Wrong format". */
extern HUX_DECLSPEC int HUX_SoftStretchLinear(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst,
                                              const HUX_Rect *dstrect);

/* BMP files from and to streams; a non-zero last argument closes the
   stream before the call returns. Loading reads 1, 2, 4, 8, 15, 16, 24 and
   32 bits per pixel, RLE8, RLE4 and bit fields; saving writes 8-bit
   palettised, 24-bit or, for surfaces with alpha or a colour key, 32-bit
   files. */

/* Reads a BMP file into a new surface; NULL with the error text. */
extern HUX_DECLSPEC HUX_Surface *HUX_LoadBMP_RW(HUX_RWops *src, int freesrc);
/* Writes the surface as a BMP file; 0 or -1. */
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
