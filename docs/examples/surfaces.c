/* Surfaces: fills, a blit with a colour key and blending, a BMP file in
   memory, and a conversion to 8-bit colours. */
#include <stdio.h>

#include "HUX.h"

static uint32_t PixelAt(HUX_Surface *surface, int x, int y)
{
    const uint8_t *row = (const uint8_t *)surface->pixels + y * surface->pitch;
    return ((const uint32_t *)row)[x];
}

int main(void)
{
    static uint8_t file[64 * 1024];
    HUX_Surface *canvas, *sprite, *loaded, *indexed;
    HUX_PixelFormat *format;
    HUX_Color colors[2] = {{0, 0, 0, 255}, {255, 0, 0, 255}};
    HUX_Rect where = {8, 8, 0, 0};
    HUX_RWops *stream;
    uint8_t r, g, b;
    int ok;

    canvas = HUX_CreateRGBSurfaceWithFormat(0, 32, 32, 32, HUX_PIXELFORMAT_ARGB8888);
    sprite = HUX_CreateRGBSurfaceWithFormat(0, 8, 8, 16, HUX_PIXELFORMAT_RGB565);
    if (!canvas || !sprite) {
        printf("no surface: %s\n", HUX_GetError());
        return 1;
    }
    /* Fills take a pixel value of the surface's own format. */
    HUX_FillRect(canvas, NULL, HUX_MapRGB(canvas->format, 0, 0, 0));
    HUX_FillRect(sprite, NULL, HUX_MapRGB(sprite->format, 255, 0, 0));
    {
        HUX_Rect hole = {2, 2, 4, 4};
        HUX_FillRect(sprite, &hole, HUX_MapRGB(sprite->format, 255, 0, 255));
    }
    /* Magenta becomes transparent; the blit converts 565 to ARGB8888 and
       writes back the rectangle it drew. */
    HUX_SetColorKey(sprite, 1, HUX_MapRGB(sprite->format, 255, 0, 255));
    if (HUX_UpperBlit(sprite, NULL, canvas, &where) < 0) {
        printf("blit failed: %s\n", HUX_GetError());
        return 1;
    }
    HUX_GetRGB(PixelAt(canvas, 8, 8), canvas->format, &r, &g, &b);
    ok = where.w == 8 && r == 255 && g == 0 && PixelAt(canvas, 11, 11) == 0xFF000000u;

    /* A BMP file written to memory and read back. */
    stream = HUX_RWFromMem(file, sizeof(file));
    ok = ok && HUX_SaveBMP_RW(canvas, stream, 0) == 0;
    HUX_RWseek(stream, 0, HUX_RW_SEEK_SET);
    loaded = HUX_LoadBMP_RW(stream, 1);
    ok = ok && loaded && loaded->w == 32;

    /* An 8-bit copy needs its colours: give the format a palette first,
       else every pixel ends up at index 0 of an all-white palette. */
    format = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8);
    HUX_SetPixelFormatPalette(format, HUX_AllocPalette(2));
    HUX_SetPaletteColors(format->palette, colors, 0, 2);
    HUX_FreePalette(format->palette); /* the format holds its own reference */
    indexed = HUX_ConvertSurface(canvas, format, 0);
    ok = ok && indexed && ((uint8_t *)indexed->pixels)[8 * indexed->pitch + 8] == 1;
    printf("blit %dx%d at %d,%d; bmp %s; 8-bit %s\n", where.w, where.h, where.x, where.y,
           loaded ? "read back" : HUX_GetError(), indexed ? "made" : HUX_GetError());

    HUX_FreeSurface(indexed);
    HUX_FreeFormat(format);
    HUX_FreeSurface(loaded);
    HUX_FreeSurface(sprite);
    HUX_FreeSurface(canvas);
    return ok ? 0 : 1;
}
