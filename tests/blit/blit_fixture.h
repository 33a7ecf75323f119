// Surfaces over padded, randomised buffers, and the model's view of a blit.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "blit_reference.h"
#include "pixels/HUX_blit.h"
#include "pixels/HUX_blit_families.h"

namespace blittest {

struct SurfaceDeleter {
    void operator()(HUX_Surface *s) const { HUX_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<HUX_Surface, SurfaceDeleter>;

// A surface over caller bytes: `pad` bytes after every row and `offset`
// bytes before the first, all of them random, so that writes outside the
// rows show.
class Canvas {
public:
    Canvas(int w, int h, uint32_t format, int pad, int offset, unsigned seed)
    {
        const int bits = HUX_BITSPERPIXEL(format);
        const int row = bits >= 8 ? w * HUX_BYTESPERPIXEL(format) : (w * bits + 7) / 8;
        pitch_ = row + pad;
        offset_ = offset;
        bytes_.resize((size_t)offset + (size_t)pitch_ * h);
        std::mt19937 rng(seed);
        for (uint8_t &b : bytes_) b = (uint8_t)rng();
        surface_.reset(HUX_CreateRGBSurfaceWithFormatFrom(bytes_.data() + offset, w, h, 0, pitch_, format));
        if (surface_ && surface_->format->palette) {
            HUX_Palette *pal = surface_->format->palette;
            std::vector<HUX_Color> colors((size_t)pal->ncolors);
            for (HUX_Color &c : colors) c = {(uint8_t)rng(), (uint8_t)rng(), (uint8_t)rng(), (uint8_t)rng()};
            HUX_SetPaletteColors(pal, colors.data(), 0, pal->ncolors);
        }
    }

    HUX_Surface *get() const { return surface_.get(); }
    uint8_t *pixels() { return bytes_.data() + offset_; }
    std::vector<uint8_t> &bytes() { return bytes_; }
    int pitch() const { return pitch_; }
    int offset() const { return offset_; }

private:
    std::vector<uint8_t> bytes_;
    SurfacePtr surface_;
    int pitch_ = 0, offset_ = 0;
};

// The model's job for a blit of src's rectangle onto dst's with the
// attributes of `info`, writing into `out` (a copy of dst's bytes).
inline blitref::Job JobFor(Canvas &src, const HUX_Rect &sr, Canvas &dst, const HUX_Rect &dr, std::vector<uint8_t> &out,
                           const HUX_BlitInfo &info)
{
    blitref::Job j;
    j.sf = src.get()->format;
    j.df = dst.get()->format;
    j.src_row = src.pixels() + (ptrdiff_t)sr.y * src.pitch();
    j.src_x = sr.x;
    j.src_pitch = src.pitch();
    j.src_w = sr.w;
    j.src_h = sr.h;
    j.dst = out.data() + dst.offset() + (ptrdiff_t)dr.y * dst.pitch() + (ptrdiff_t)dr.x * j.df->BytesPerPixel;
    j.dst_pitch = dst.pitch();
    j.dst_w = dr.w;
    j.dst_h = dr.h;
    j.flags = info.flags;
    j.colorkey = info.colorkey;
    j.r = info.r;
    j.g = info.g;
    j.b = info.b;
    j.a = info.a;
    j.table = info.table;
    return j;
}

// The first byte where two buffers differ, as text, or "".
inline std::string FirstDifference(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want, int pitch,
                                   int offset)
{
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            const long at = (long)i - offset;
            char text[160];
            snprintf(text, sizeof(text), "byte %ld (row %ld, byte %ld of the row): got 0x%02X, want 0x%02X", at,
                     at / pitch, at % pitch, got[i], want[i]);
            return text;
        }
    }
    return "";
}

inline const char *FormatName(uint32_t format)
{
    return HUX_GetPixelFormatName(format) + 16;  // without "HUX_PIXELFORMAT_"
}

// Every format a blit may meet: the packed and array ones, then the indexed.
inline const std::vector<uint32_t> &AllFormats()
{
    static const std::vector<uint32_t> formats = {
        HUX_PIXELFORMAT_RGB332,    HUX_PIXELFORMAT_RGB444,      HUX_PIXELFORMAT_BGR444,    HUX_PIXELFORMAT_RGB555,
        HUX_PIXELFORMAT_BGR555,    HUX_PIXELFORMAT_ARGB4444,    HUX_PIXELFORMAT_RGBA4444,  HUX_PIXELFORMAT_ABGR4444,
        HUX_PIXELFORMAT_BGRA4444,  HUX_PIXELFORMAT_ARGB1555,    HUX_PIXELFORMAT_RGBA5551,  HUX_PIXELFORMAT_ABGR1555,
        HUX_PIXELFORMAT_BGRA5551,  HUX_PIXELFORMAT_RGB565,      HUX_PIXELFORMAT_BGR565,    HUX_PIXELFORMAT_RGB24,
        HUX_PIXELFORMAT_BGR24,     HUX_PIXELFORMAT_RGB888,      HUX_PIXELFORMAT_RGBX8888,  HUX_PIXELFORMAT_BGR888,
        HUX_PIXELFORMAT_BGRX8888,  HUX_PIXELFORMAT_ARGB8888,    HUX_PIXELFORMAT_RGBA8888,  HUX_PIXELFORMAT_ABGR8888,
        HUX_PIXELFORMAT_BGRA8888,  HUX_PIXELFORMAT_ARGB2101010, HUX_PIXELFORMAT_INDEX1MSB, HUX_PIXELFORMAT_INDEX1LSB,
        HUX_PIXELFORMAT_INDEX4MSB, HUX_PIXELFORMAT_INDEX4LSB,   HUX_PIXELFORMAT_INDEX8,
    };
    return formats;
}

}  // namespace blittest
