/* Conversion: new surfaces in another format, raw pixels between any two
   formats (YUV layouts through their converters), alpha premultiplication.
   Between RGB formats every conversion is a blit. */
#include "HUX_internal.h"

#include <algorithm>

#include "HUX_blit.h"
#include "HUX_pixels_c.h"
#include "HUX_yuv_c.h"

namespace {

/* Wraps caller's pixels in a surface whose records live with the caller;
   nothing is allocated and nothing must be freed. */
bool CreateSurfaceOnStack(int width, int height, uint32_t pixel_format, void *pixels, int pitch, HUX_Surface *surface,
                          HUX_PixelFormat *format, HUX_BlitMap *map)
{
    // An indexed format needs a palette, and the arguments carry none.
    if (HUX_ISPIXELFORMAT_INDEXED(pixel_format)) {
        HUX_SetError("Indexed pixel formats not supported");
        return false;
    }
    if (HUX_InitFormat(format, pixel_format) < 0) {
        return false;
    }
    if (format->BytesPerPixel == 0) {
        HUX_SetError("Unknown pixel format");
        return false;
    }
    HUX_zerop(surface);
    surface->flags = HUX_PREALLOC;
    // The surface keeps pointers to format and map, so all three records must live equally long.
    surface->format = format;
    surface->pixels = pixels;
    surface->w = width;
    surface->h = height;
    surface->pitch = pitch;
    surface->refcount = 1;
    HUX_zerop(map);
    // Full modulation values leave colours unchanged during the blit.
    map->info.r = map->info.g = map->info.b = map->info.a = 0xFF;
    surface->map = map;
    return true;
}

/* Pixels equal to the colour key, alpha bits aside, become transparent;
   the key gives way to blending. */
void ConvertColorkeyToAlpha(HUX_Surface *surface)
{
    // Surfaces without a key or without alpha bits are left as they are, key included.
    if (!surface || !(surface->map->info.flags & HUX_COPY_COLORKEY) || !surface->format->Amask) {
        return;
    }
    if (HUX_LockSurface(surface) < 0) {
        return;
    }
    const int bpp = surface->format->BytesPerPixel;
    if (bpp == 2 || bpp == 4) {
        // Inverting a 16-bit alpha mask also sets the upper 16 bits, which are cut off: 0x8000
        // gives 0x7FFF.
        const uint32_t mask = bpp == 2 ? ~surface->format->Amask & 0xFFFF : ~surface->format->Amask;
        const uint32_t ckey = surface->map->info.colorkey & mask;
        for (int y = 0; y < surface->h; ++y) {
            uint8_t *row = (uint8_t *)surface->pixels + (ptrdiff_t)y * surface->pitch;
            for (int x = 0; x < surface->w; ++x) {
                uint32_t px = 0;
                // Copying through memcpy works at addresses not aligned to the pixel size, and
                // leaves the unused upper bytes of px at 0.
                HUX_memcpy(&px, row + x * bpp, (size_t)bpp);
                if ((px & mask) == ckey) {
                    // Clears alpha and keeps the colour: with alpha in the top byte and key
                    // 0x00FF00FF, 0xFFFF00FF becomes 0x00FF00FF.
                    px &= mask;
                    HUX_memcpy(row + x * bpp, &px, (size_t)bpp);
                }
            }
        }
    }
    HUX_UnlockSurface(surface);
    // Once the keyed pixels have alpha 0 the key is no longer needed, but blending must be on for
    // that alpha to hide them.
    HUX_SetColorKey(surface, 0, 0);
    HUX_SetSurfaceBlendMode(surface, HUX_BLENDMODE_BLEND);
}

/* The colour key of surface as a pixel of format: a 1x1 surface holding
   the key converted on its own. */
bool ConvertColorkey(HUX_Surface *surface, const HUX_PixelFormat *format, uint32_t *key)
{
    const HUX_PixelFormat *from = surface->format;
    HUX_Surface *one =
        HUX_CreateRGBSurface(0, 1, 1, from->BitsPerPixel, from->Rmask, from->Gmask, from->Bmask, from->Amask);
    if (!one) {
        return false;
    }
    // The key of an indexed surface is a palette index, so the 1x1 surface needs the same colours
    // to give it meaning.
    if (from->palette) {
        HUX_SetSurfacePalette(one, from->palette);
    }
    HUX_FillRect(one, nullptr, surface->map->info.colorkey);
    // With the flag clear, HUX_ConvertSurface does not call CarryColorkey for this surface and so
    // cannot come back here without end.
    one->map->info.flags &= ~HUX_COPY_COLORKEY;
    HUX_Surface *converted = HUX_ConvertSurface(one, format, 0);
    HUX_FreeSurface(one);
    if (!converted) {
        return false;
    }
    *key = 0;
    // Formats below 4 bytes fill only the low bytes; the rest stay 0 from the line above.
    HUX_memcpy(key, converted->pixels, converted->format->BytesPerPixel);
    HUX_FreeSurface(converted);
    return true;
}

/* The source's colour key on the converted surface: the same index between
   equal palettes, else the converted key, which becomes alpha where the
   format has it. A palette converted to alpha already has its keyed pixels
   transparent. */
bool CarryColorkey(HUX_Surface *surface, const HUX_PixelFormat *format, HUX_Surface *convert)
{
    const HUX_Palette *from = surface->format->palette, *to = format->palette;
    const uint32_t key = surface->map->info.colorkey;
    // The target may have more colours, as long as it begins with all of the source's. The index
    // then means the same colour in both.
    if (from && to && from->ncolors <= to->ncolors &&
        HUX_memcmp(from->colors, to->colors, (size_t)from->ncolors * sizeof(HUX_Color)) == 0) {
        HUX_SetColorKey(convert, 1, key);
        return true;
    }
    // HUX_ConvertSurface gave the keyed entry alpha 0 during the blit, so no key is needed on the
    // result.
    if (from && !to && format->Amask) {
        return true;
    }
    uint32_t converted;
    if (!ConvertColorkey(surface, format, &converted)) {
        return false;
    }
    HUX_SetColorKey(convert, 1, converted);
    // Where the new surface has no alpha bits the call returns at once, and the key set above
    // stays in force.
    if (!from || to) {
        ConvertColorkeyToAlpha(convert);
    }
    return true;
}

// Also true for a palette without entries, because all_of holds on an empty range.
// HUX_ConvertSurface refuses such a target, in which no colours could be told apart.
bool IsAllWhite(const HUX_Palette *palette)
{
    return std::all_of(palette->colors, palette->colors + palette->ncolors,
                       [](const HUX_Color &c) { return c.r == 0xFF && c.g == 0xFF && c.b == 0xFF; });
}

/* Rows of an image moved to another pitch. In place, a wider pitch moves
   every row away from the first, so the rows go from the last. */
void MoveRows(const uint8_t *src, int src_pitch, uint8_t *dst, int dst_pitch, size_t row_bytes, int rows)
{
    // Pitches may be negative, and widening before the negation keeps the smallest int from
    // overflowing.
    const auto magnitude = [](int pitch) { return pitch < 0 ? -(int64_t)pitch : (int64_t)pitch; };
    // Going from pitch 4 to 8 in place, row 1 moves to offset 8, where row 2 still lies; row 2
    // must go to 16 first. A narrower pitch pulls rows towards the first, so going forwards is
    // right there.
    const bool backwards = src == dst && magnitude(dst_pitch) > magnitude(src_pitch);
    for (int i = 0; i < rows; ++i) {
        const int64_t row = backwards ? rows - 1 - i : i;
        // memmove, since a row can overlap its own target: with pitch 4 growing to 6, row 1 moves
        // from bytes 4-7 to 6-9.
        HUX_memmove(dst + row * dst_pitch, src + row * src_pitch, row_bytes);
    }
}

}  // namespace

// The source is changed for the length of the blit: its flags, modulation and some palette alphas
// are set aside, then put back before the status is tested, so a failed blit leaves it as it was.
// Null means failure; otherwise the caller owns the new surface.
HUX_Surface *HUX_ConvertSurface(HUX_Surface *surface, const HUX_PixelFormat *format, uint32_t flags)
{
    if (!surface) {
        HUX_InvalidParamError("surface");
        return nullptr;
    }
    if (!format) {
        HUX_InvalidParamError("format");
        return nullptr;
    }
    if (format->palette && IsAllWhite(format->palette)) {
        HUX_SetError("Empty destination palette");
        return nullptr;
    }
    HUX_Surface *convert = HUX_CreateRGBSurface(flags, surface->w, surface->h, format->BitsPerPixel, format->Rmask,
                                                format->Gmask, format->Bmask, format->Amask);
    if (!convert) {
        return nullptr;
    }
    HUX_Palette *target = convert->format->palette;
    if (format->palette && target) {
        // The smaller count bounds the copy, as the created palette need not have as many entries
        // as the requested one.
        const int count = std::min(format->palette->ncolors, target->ncolors);
        HUX_memcpy(target->colors, format->palette->colors, (size_t)count * sizeof(HUX_Color));
        target->ncolors = count;
    }

    /* The pixels are copied without key, blending or modulation. */
    HUX_BlitInfo &info = surface->map->info;
    // info refers to the source's own map, so these values must be kept before the next lines
    // overwrite them.
    const int saved_flags = info.flags;
    const uint8_t saved_r = info.r, saved_g = info.g, saved_b = info.b, saved_a = info.a;
    info.r = info.g = info.b = info.a = 0xFF;
    info.flags = saved_flags & (HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY);
    // A mapping prepared for the old flags and colours must not serve this plain copy.
    HUX_InvalidateMap(surface->map);

    HUX_Palette *palette = surface->format->palette;
    bool palette_has_alpha = false;
    uint8_t saved_alphas[256];
    int saved_alpha_count = 0;
    if (palette && format->Amask) {
        HUX_bool is_opaque, has_alpha_channel;
        HUX_DetectPalette(palette, &is_opaque, &has_alpha_channel);
        // Three cases: mixed alphas are real and call for blending later, all-zero alphas are
        // replaced by 0xFF for the blit so that the image does not vanish, and fully opaque ones
        // need nothing.
        if (!is_opaque) {
            palette_has_alpha = true;
        } else if (!has_alpha_channel) { /* every alpha 0: no alpha at all */
            saved_alpha_count = std::min(palette->ncolors, 256);
            for (int i = 0; i < saved_alpha_count; ++i) {
                saved_alphas[i] = palette->colors[i].a;
                palette->colors[i].a = 0xFF;
            }
        }
    }
    HUX_Color *key_entry = nullptr;
    uint8_t key_alpha = 0;
    // A key outside the palette has no entry to change, and using it as an index would reach past
    // the array.
    if ((saved_flags & HUX_COPY_COLORKEY) && palette && !format->palette &&
        info.colorkey < (uint32_t)palette->ncolors) {
        // Alpha 0 on this one entry makes each keyed pixel come out transparent in a target with
        // alpha. Entries of the same colour at other indices are not affected.
        key_entry = &palette->colors[info.colorkey];
        key_alpha = key_entry->a;
        key_entry->a = 0;
        palette_has_alpha = true;
    }

    HUX_Rect bounds = {0, 0, surface->w, surface->h};
    const int status = HUX_LowerBlit(surface, &bounds, convert, &bounds);

    // Undone in reverse order. key_alpha may be the temporary 0xFF, which the loop below then
    // replaces with the real alpha; the other way round the 0xFF would remain.
    if (key_entry) {
        key_entry->a = key_alpha;
    }
    for (int i = 0; i < saved_alpha_count; ++i) {
        palette->colors[i].a = saved_alphas[i];
    }
    convert->map->info.r = saved_r;
    convert->map->info.g = saved_g;
    convert->map->info.b = saved_b;
    convert->map->info.a = saved_a;
    // Modulation flags pass on unchanged. Key, blending and RLE are left out here, as the steps
    // below set them to suit the new format.
    convert->map->info.flags = saved_flags &
        ~(HUX_COPY_COLORKEY | HUX_COPY_BLEND | HUX_COPY_RLE_DESIRED | HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY);
    info.r = saved_r;
    info.g = saved_g;
    info.b = saved_b;
    info.a = saved_a;
    info.flags = saved_flags;
    // The mapping made for the plain copy is dropped too, now that the real flags are back.
    HUX_InvalidateMap(surface->map);
    if (status < 0) {
        HUX_FreeSurface(convert);
        return nullptr;
    }

    // Runs after the source is restored, so that converting the key sees the palette's real
    // alphas.
    if ((saved_flags & HUX_COPY_COLORKEY) && !CarryColorkey(surface, format, convert)) {
        HUX_FreeSurface(convert);
        return nullptr;
    }
    HUX_SetClipRect(convert, &surface->clip_rect);

    // Blending is set when alpha reached the new pixels, from alpha bits or the palette, or when
    // the source modulates alpha.
    if ((surface->format->Amask && format->Amask) || (palette_has_alpha && format->Amask) ||
        (saved_flags & HUX_COPY_MODULATE_ALPHA)) {
        HUX_SetSurfaceBlendMode(convert, HUX_BLENDMODE_BLEND);
    }
    if ((saved_flags & HUX_COPY_RLE_DESIRED) || (flags & HUX_RLEACCEL)) {
        HUX_SetSurfaceRLE(convert, 1);
    }
    return convert;
}

HUX_Surface *HUX_ConvertSurfaceFormat(HUX_Surface *surface, uint32_t pixel_format, uint32_t flags)
{
    HUX_PixelFormat *format = HUX_AllocFormat(pixel_format);
    if (!format) {
        return nullptr;
    }
    HUX_Surface *convert = HUX_ConvertSurface(surface, format, flags);
    // Can be freed at once, whatever the result: the new surface was created from the masks and a
    // copy of the colours, not from this record.
    HUX_FreeFormat(format);
    return convert;
}

namespace {

/* The checks every raw conversion starts with. */
int CheckPixelArguments(int width, int height, const void *src, int src_pitch, void *dst, int dst_pitch)
{
    if (!src) {
        return HUX_InvalidParamError("src");
    }
    // Only 0 is refused; a negative pitch passes and describes rows that run backwards through
    // memory.
    if (!src_pitch) {
        return HUX_InvalidParamError("src_pitch");
    }
    if (!dst) {
        return HUX_InvalidParamError("dst");
    }
    if (!dst_pitch) {
        return HUX_InvalidParamError("dst_pitch");
    }
    if (width < 0) {
        return HUX_InvalidParamError("width");
    }
    if (height < 0) {
        return HUX_InvalidParamError("height");
    }
    // Zero width or height is accepted here, and the callers then have no pixels to process.
    return 0;
}

}  // namespace

int HUX_ConvertPixels(int width, int height, uint32_t src_format, const void *src, int src_pitch, uint32_t dst_format,
                      void *dst, int dst_pitch)
{
    if (CheckPixelArguments(width, height, src, src_pitch, dst, dst_pitch) < 0) {
        return -1;
    }
    // Sorted out first, since the paths further down handle only packed and indexed layouts.
    const bool yuv_src = HUX_ISPIXELFORMAT_FOURCC(src_format), yuv_dst = HUX_ISPIXELFORMAT_FOURCC(dst_format);
    if (yuv_src && yuv_dst) {
        return HUX_ConvertPixels_YUV_to_YUV(width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch);
    }
    if (yuv_src) {
        return HUX_ConvertPixels_YUV_to_RGB(width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch);
    }
    if (yuv_dst) {
        return HUX_ConvertPixels_RGB_to_YUV(width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch);
    }

    if (src_format == dst_format) {
        const uint32_t bits = HUX_BITSPERPIXEL(src_format), bytes = HUX_BYTESPERPIXEL(src_format);
        if (bits == 0) {
            return HUX_SetError("Unknown pixel format");
        }
        /* Formats below 8 bits per pixel carry no byte count. */
        const size_t row_bytes = bytes ? (size_t)width * bytes : ((size_t)width * bits + 7) / 8;
        // src and dst may be the same buffer, for instance to change just the pitch. For 10 pixels
        // of 1 bit, 2 bytes move per row.
        MoveRows((const uint8_t *)src, src_pitch, (uint8_t *)dst, dst_pitch, row_bytes, height);
        return 0;
    }

    HUX_Surface src_surface, dst_surface;
    HUX_PixelFormat src_fmt, dst_fmt;
    HUX_BlitMap src_map, dst_map;
    if (!CreateSurfaceOnStack(width, height, src_format, (void *)src, src_pitch, &src_surface, &src_fmt, &src_map) ||
        !CreateSurfaceOnStack(width, height, dst_format, dst, dst_pitch, &dst_surface, &dst_fmt, &dst_map)) {
        return -1;
    }
    // Comes after both formats were checked, so an unsupported format is an error even for an
    // empty image.
    if (width == 0 || height == 0) {
        return 0;
    }
    HUX_Rect rect = {0, 0, width, height};
    const int status = HUX_LowerBlit(&src_surface, &rect, &dst_surface, &rect);
    /* Frees the translation table and the node in the destination's list. */
    HUX_InvalidateMap(&src_map);
    return status;
}

int HUX_PremultiplyAlpha(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                         uint32_t dst_format, void *dst, int dst_pitch)
{
    if (CheckPixelArguments(width, height, src, src_pitch, dst, dst_pitch) < 0) {
        return -1;
    }
    if (src_format != HUX_PIXELFORMAT_ARGB8888) {
        return HUX_InvalidParamError("src_format");
    }
    if (dst_format != HUX_PIXELFORMAT_ARGB8888) {
        return HUX_InvalidParamError("dst_format");
    }
    for (int y = 0; y < height; ++y) {
        // The row offset is computed as a signed value, so negative pitches work.
        const uint8_t *in = (const uint8_t *)src + (ptrdiff_t)y * src_pitch;
        uint8_t *out = (uint8_t *)dst + (ptrdiff_t)y * dst_pitch;
        for (int x = 0; x < width; ++x) {
            uint32_t px;
            __builtin_memcpy(&px, in + (size_t)x * 4, sizeof(px));
            const uint32_t a = px >> 24;
            // Products reach at most 65025, and the division cuts off the fraction: 200 at alpha
            // 128 is 25600 / 255, stored as 100. Alpha 255 leaves a colour as it was.
            const uint32_t r = ((px >> 16) & 0xFF) * a / 255, g = ((px >> 8) & 0xFF) * a / 255,
                           b = (px & 0xFF) * a / 255;
            px = (a << 24) | (r << 16) | (g << 8) | b;
            // The whole pixel was read before this write, so src and dst may be the same buffer
            // with the same pitch.
            __builtin_memcpy(out + (size_t)x * 4, &px, sizeof(px));
        }
    }
    return 0;
}
