/* Pixel format codes, format records, palettes and colour mapping. */
#ifndef HUX_pixels_h_
#define HUX_pixels_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pixel types (bits 24-27 of a code). */
typedef enum {
    HUX_PIXELTYPE_UNKNOWN = 0,
    HUX_PIXELTYPE_INDEX1 = 1,
    HUX_PIXELTYPE_INDEX4 = 2,
    HUX_PIXELTYPE_INDEX8 = 3,
    HUX_PIXELTYPE_PACKED8 = 4,
    HUX_PIXELTYPE_PACKED16 = 5,
    HUX_PIXELTYPE_PACKED32 = 6,
    HUX_PIXELTYPE_ARRAYU8 = 7
} HUX_PixelType;

/* Bit order of the 1-bit and 4-bit types. */
typedef enum { HUX_BITMAPORDER_NONE = 0, HUX_BITMAPORDER_4321 = 1, HUX_BITMAPORDER_1234 = 2 } HUX_BitmapOrder;

/* Channel order of the packed types, named from the most significant end. */
typedef enum {
    HUX_PACKEDORDER_NONE = 0,
    HUX_PACKEDORDER_XRGB = 1,
    HUX_PACKEDORDER_RGBX = 2,
    HUX_PACKEDORDER_ARGB = 3,
    HUX_PACKEDORDER_RGBA = 4,
    HUX_PACKEDORDER_XBGR = 5,
    HUX_PACKEDORDER_BGRX = 6,
    HUX_PACKEDORDER_ABGR = 7,
    HUX_PACKEDORDER_BGRA = 8
} HUX_PackedOrder;

/* Byte order of the array types, first byte named first. */
typedef enum { HUX_ARRAYORDER_NONE = 0, HUX_ARRAYORDER_RGB = 1, HUX_ARRAYORDER_BGR = 4 } HUX_ArrayOrder;

/* Channel widths of the packed types, from the most significant end. */
typedef enum {
    HUX_PACKEDLAYOUT_NONE = 0,
    HUX_PACKEDLAYOUT_332 = 1,
    HUX_PACKEDLAYOUT_4444 = 2,
    HUX_PACKEDLAYOUT_1555 = 3,
    HUX_PACKEDLAYOUT_5551 = 4,
    HUX_PACKEDLAYOUT_565 = 5,
    HUX_PACKEDLAYOUT_8888 = 6,
    HUX_PACKEDLAYOUT_2101010 = 7,
    HUX_PACKEDLAYOUT_1010102 = 8
} HUX_PackedLayout;

#define HUX_DEFINE_PIXELFOURCC(A, B, C, D)                                                     \
    ((uint32_t)(uint8_t)(A) | ((uint32_t)(uint8_t)(B) << 8) | ((uint32_t)(uint8_t)(C) << 16) | \
     ((uint32_t)(uint8_t)(D) << 24))

#define HUX_DEFINE_PIXELFORMAT(type, order, layout, bits, bytes)                                      \
    ((1u << 28) | ((uint32_t)(type) << 24) | ((uint32_t)(order) << 20) | ((uint32_t)(layout) << 16) | \
     ((uint32_t)(bits) << 8) | (uint32_t)(bytes))

#define HUX_PIXELFLAG(X) (((X) >> 28) & 0x0F)
#define HUX_PIXELTYPE(X) (((X) >> 24) & 0x0F)
#define HUX_PIXELORDER(X) (((X) >> 20) & 0x0F)
#define HUX_PIXELLAYOUT(X) (((X) >> 16) & 0x0F)
#define HUX_BITSPERPIXEL(X) (((X) >> 8) & 0xFF)
#define HUX_BYTESPERPIXEL(X) ((X)&0xFF)

#define HUX_ISPIXELFORMAT_FOURCC(X) ((X) && HUX_PIXELFLAG(X) != 1)
#define HUX_ISPIXELFORMAT_INDEXED(X)                                                          \
    (!HUX_ISPIXELFORMAT_FOURCC(X) &&                                                          \
     (HUX_PIXELTYPE(X) == HUX_PIXELTYPE_INDEX1 || HUX_PIXELTYPE(X) == HUX_PIXELTYPE_INDEX4 || \
      HUX_PIXELTYPE(X) == HUX_PIXELTYPE_INDEX8))

/* The pixel format codes; the FOURCC codes are YUV layouts, the others follow the
   bit fields above. */
typedef enum {
    HUX_PIXELFORMAT_UNKNOWN = 0,
    HUX_PIXELFORMAT_INDEX1LSB = 0x11100100,
    HUX_PIXELFORMAT_INDEX1MSB = 0x11200100,
    HUX_PIXELFORMAT_INDEX4LSB = 0x12100400,
    HUX_PIXELFORMAT_INDEX4MSB = 0x12200400,
    HUX_PIXELFORMAT_INDEX8 = 0x13000801,
    HUX_PIXELFORMAT_RGB332 = 0x14110801,
    HUX_PIXELFORMAT_RGB444 = 0x15120C02,
    HUX_PIXELFORMAT_BGR444 = 0x15520C02,
    HUX_PIXELFORMAT_RGB555 = 0x15130F02,
    HUX_PIXELFORMAT_BGR555 = 0x15530F02,
    HUX_PIXELFORMAT_ARGB4444 = 0x15321002,
    HUX_PIXELFORMAT_RGBA4444 = 0x15421002,
    HUX_PIXELFORMAT_ABGR4444 = 0x15721002,
    HUX_PIXELFORMAT_BGRA4444 = 0x15821002,
    HUX_PIXELFORMAT_ARGB1555 = 0x15331002,
    HUX_PIXELFORMAT_RGBA5551 = 0x15441002,
    HUX_PIXELFORMAT_ABGR1555 = 0x15731002,
    HUX_PIXELFORMAT_BGRA5551 = 0x15841002,
    HUX_PIXELFORMAT_RGB565 = 0x15151002,
    HUX_PIXELFORMAT_BGR565 = 0x15551002,
    HUX_PIXELFORMAT_RGB24 = 0x17101803,
    HUX_PIXELFORMAT_BGR24 = 0x17401803,
    HUX_PIXELFORMAT_RGB888 = 0x16161804, /* 0x00RRGGBB in 4 bytes; RGB24 is the 3-byte form */
    HUX_PIXELFORMAT_RGBX8888 = 0x16261804,
    HUX_PIXELFORMAT_BGR888 = 0x16561804,
    HUX_PIXELFORMAT_BGRX8888 = 0x16661804,
    HUX_PIXELFORMAT_ARGB8888 = 0x16362004,
    HUX_PIXELFORMAT_RGBA8888 = 0x16462004,
    HUX_PIXELFORMAT_ABGR8888 = 0x16762004,
    HUX_PIXELFORMAT_BGRA8888 = 0x16862004,
    HUX_PIXELFORMAT_ARGB2101010 = 0x16372004,
    HUX_PIXELFORMAT_YV12 = 0x32315659,        /* "YV12": planes Y, V, U */
    HUX_PIXELFORMAT_IYUV = 0x56555949,        /* "IYUV", also called I420: planes Y, U, V */
    HUX_PIXELFORMAT_YUY2 = 0x32595559,        /* "YUY2" */
    HUX_PIXELFORMAT_UYVY = 0x59565955,        /* "UYVY" */
    HUX_PIXELFORMAT_YVYU = 0x55595659,        /* "YVYU" */
    HUX_PIXELFORMAT_NV12 = 0x3231564E,        /* "NV12" */
    HUX_PIXELFORMAT_NV21 = 0x3132564E,        /* "NV21" */
    HUX_PIXELFORMAT_EXTERNAL_OES = 0x2053454F /* "OES " */
} HUX_PixelFormatEnum;

/* One colour; a = 255 is opaque. */
typedef struct HUX_Color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
} HUX_Color;

/* The colours of an indexed format; shared by reference count. */
typedef struct HUX_Palette {
    int ncolors;
    HUX_Color *colors;
    uint32_t version; /* raised by every colour change, never 0 */
    int refcount;
} HUX_Palette;

/* What a format code means: depth, masks, and the loss and shift of each channel.
   Records of the same code are shared. */
typedef struct HUX_PixelFormat {
    uint32_t format;
    HUX_Palette *palette;
    uint8_t BitsPerPixel;
    uint8_t BytesPerPixel;
    uint32_t Rmask;
    uint32_t Gmask;
    uint32_t Bmask;
    uint32_t Amask;
    uint8_t Rloss;
    uint8_t Gloss;
    uint8_t Bloss;
    uint8_t Aloss;
    uint8_t Rshift;
    uint8_t Gshift;
    uint8_t Bshift;
    uint8_t Ashift;
    int refcount;
    struct HUX_PixelFormat *next;
} HUX_PixelFormat;

/* The name of a format code, such as "HUX_PIXELFORMAT_RGB565";
   "HUX_PIXELFORMAT_UNKNOWN" for codes it does not know. */
extern HUX_DECLSPEC const char *HUX_GetPixelFormatName(uint32_t format);
/* The depth and masks of a format code; 1, or 0 with the error text (YUV codes have no masks). */
extern HUX_DECLSPEC HUX_bool HUX_PixelFormatEnumToMasks(uint32_t format, int *bpp, uint32_t *Rmask, uint32_t *Gmask,
                                                        uint32_t *Bmask, uint32_t *Amask);
/* The format code of a depth and masks, or HUX_PIXELFORMAT_UNKNOWN. */
extern HUX_DECLSPEC uint32_t HUX_MasksToPixelFormatEnum(int bpp, uint32_t Rmask, uint32_t Gmask, uint32_t Bmask,
                                                        uint32_t Amask);
/* The record of a format code, one more reference to it; NULL with the error text. */
extern HUX_DECLSPEC HUX_PixelFormat *HUX_AllocFormat(uint32_t pixel_format);
/* Drops one reference to a format record. */
extern HUX_DECLSPEC void HUX_FreeFormat(HUX_PixelFormat *format);
/* A palette of ncolors opaque white colours; NULL with the error text. */
extern HUX_DECLSPEC HUX_Palette *HUX_AllocPalette(int ncolors);
/* Gives an indexed format record its palette (NULL: none); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetPixelFormatPalette(HUX_PixelFormat *format, HUX_Palette *palette);
/* Copies ncolors colours into the palette from firstcolor on; 0, or -1 when they
   did not all fit. */
extern HUX_DECLSPEC int HUX_SetPaletteColors(HUX_Palette *palette, const HUX_Color *colors, int firstcolor,
                                             int ncolors);
/* Drops one reference to a palette. */
extern HUX_DECLSPEC void HUX_FreePalette(HUX_Palette *palette);
/* The pixel of an opaque colour: the nearest entry of a palette, else the channels
   shifted into place with the alpha bits set. */
extern HUX_DECLSPEC uint32_t HUX_MapRGB(const HUX_PixelFormat *format, uint8_t r, uint8_t g, uint8_t b);
/* The pixel of a colour with alpha, the same way. */
extern HUX_DECLSPEC uint32_t HUX_MapRGBA(const HUX_PixelFormat *format, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
/* The colour of a pixel, each channel widened to 8 bits; a palette index out of
   range gives black. */
extern HUX_DECLSPEC void HUX_GetRGB(uint32_t pixel, const HUX_PixelFormat *format, uint8_t *r, uint8_t *g, uint8_t *b);
/* The same with alpha (255 for formats without alpha). */
extern HUX_DECLSPEC void HUX_GetRGBA(uint32_t pixel, const HUX_PixelFormat *format, uint8_t *r, uint8_t *g, uint8_t *b,
                                     uint8_t *a);
/* Fills 256 values of a ramp for gamma (1: linear, 0: all zero); nothing on a negative gamma. */
extern HUX_DECLSPEC void HUX_CalculateGammaRamp(float gamma, uint16_t *ramp);

#ifdef __cplusplus
}
#endif

#endif
