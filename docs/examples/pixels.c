/* Converting raw pixels: RGB to YUV and back, and premultiplied alpha. */
#include <stdio.h>
#include <stdlib.h>

#include "HUX.h"

enum { W = 16, H = 8 };

int main(void)
{
    uint32_t rgb[W * H], back[W * H], premultiplied;
    const uint32_t half_red = 0x80FF0000u; /* ARGB8888: alpha 0x80, red 0xFF */
    uint8_t nv12[W * H + W * H / 2];       /* a Y plane, then interleaved U and V at half size */
    int worst = 0;

    for (int i = 0; i < W * H; ++i) {
        rgb[i] = 0xFF000000u | (uint32_t)(i * 2) << 16 | 0x8000u | (uint32_t)(255 - i);
    }
    /* The matrix is process-wide; BT.601 is the initial one. */
    HUX_SetYUVConversionMode(HUX_YUV_CONVERSION_BT601);
    if (HUX_ConvertPixels(W, H, HUX_PIXELFORMAT_ARGB8888, rgb, W * 4, HUX_PIXELFORMAT_NV12, nv12, W) < 0 ||
        HUX_ConvertPixels(W, H, HUX_PIXELFORMAT_NV12, nv12, W, HUX_PIXELFORMAT_ARGB8888, back, W * 4) < 0) {
        printf("conversion failed: %s\n", HUX_GetError());
        return 1;
    }
    /* 4:2:0 keeps one colour per 2x2 block: expect small differences. */
    for (int i = 0; i < W * H; ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = abs((int)(rgb[i] >> shift & 0xFF) - (int)(back[i] >> shift & 0xFF));
            worst = d > worst ? d : worst;
        }
    }

    /* The colour channels are multiplied by alpha, in place here. */
    premultiplied = half_red;
    HUX_PremultiplyAlpha(1, 1, HUX_PIXELFORMAT_ARGB8888, &premultiplied, 4, HUX_PIXELFORMAT_ARGB8888, &premultiplied,
                         4);
    printf("NV12 round trip: largest channel difference %d; premultiplied %08x\n", worst, (unsigned)premultiplied);
    return worst < 40 && premultiplied == 0x80800000u ? 0 : 1;
}
