/* The blitter of last resort: any two formats that are neither indexed nor
   FOURCC, with nearest stepping, colour key, modulation and every blend
   mode, one pixel at a time through the format records. */
#include "HUX_internal.h"

#include "HUX_blit_families.h"
#include "HUX_blit_rules.h"

namespace {

using hux::blit::Channels;

enum FormatClass { kWithoutAlpha = -1, kWithAlpha = 0, kWide = 1 };

// The wide format is tested before the alpha mask: its 10-bit colours don't fit the 8-bit
// expansion tables, so it needs its own path in Decode and Encode.
int detect_format(const HUX_PixelFormat *format)
{
    if (format->format == HUX_PIXELFORMAT_ARGB2101010) {
        return kWide;
    }
    return format->Amask ? kWithAlpha : kWithoutAlpha;
}

// One end of the blit, built once per call so that the class is not worked out again for each
// pixel. It borrows the format record, which must outlive it.
struct Side {
    const HUX_PixelFormat *f;
    int bpp, cls;

    explicit Side(const HUX_PixelFormat *format)
        : f(format)
        , bpp(format->BytesPerPixel)
        , cls(detect_format(format))
    { }

    Channels Decode(const uint8_t *p) const
    {
        // Each channel is a whole byte here, so its shift divided by 8 is its byte offset: a shift
        // of 16 reads p[2].
        if (bpp == 3) {
            return {p[f->Rshift / 8], p[f->Gshift / 8], p[f->Bshift / 8], 255};
        }
        const uint32_t raw = hux::blit::Load(p, bpp);
        if (cls == kWide) {
            /* The upper 8 bits of each 10-bit channel. */
            return {(raw >> 22) & 0xFF, (raw >> 12) & 0xFF, (raw >> 2) & 0xFF, HUX_expand_byte[6][raw >> 30]};
        }
        return {HUX_expand_byte[f->Rloss][(raw & f->Rmask) >> f->Rshift],
                HUX_expand_byte[f->Gloss][(raw & f->Gmask) >> f->Gshift],
                HUX_expand_byte[f->Bloss][(raw & f->Bmask) >> f->Bshift],
                cls == kWithAlpha ? HUX_expand_byte[f->Aloss][(raw & f->Amask) >> f->Ashift] : 255u};
    }

    void Encode(uint8_t *p, Channels c) const
    {
        if (bpp == 3) {
            p[f->Rshift / 8] = (uint8_t)c.r;
            p[f->Gshift / 8] = (uint8_t)c.g;
            p[f->Bshift / 8] = (uint8_t)c.b;
            return;
        }
        uint32_t v;
        if (cls == kWide) {
            // Widens 8 bits to 10 so that Decode's dropping of the low two bits gives the same
            // value back: 1 becomes 7, 255 becomes 1023, and 0 stays 0.
            const auto wide = [](uint32_t ch) { return ch ? 4 * ch + 3 : 0; };
            v = ((c.a * 3 / 255) << 30) | (wide(c.r) << 20) | (wide(c.g) << 10) | wide(c.b);
        } else {
            // Channels must already be at most 255, as a larger value would spill into the
            // neighbouring bits.
            v = ((c.r >> f->Rloss) << f->Rshift) | ((c.g >> f->Gloss) << f->Gshift) | ((c.b >> f->Bloss) << f->Bshift);
            if (cls == kWithAlpha) {
                v |= (c.a >> f->Aloss) << f->Ashift;
            }
        }
        hux::blit::Store(p, bpp, v);
    }
};

inline uint32_t Clamp255(uint32_t v)
{
    return v > 255 ? 255 : v;
}

}  // namespace

void HUX_Blit_Slow(HUX_BlitInfo *info)
{
    const int w = info->dst_w, h = info->dst_h;
    // Also keeps the step divisions below from dividing by zero.
    if (w <= 0 || h <= 0) {
        return;
    }
    const int flags = info->flags;
    const uint32_t modr = info->r, modg = info->g, modb = info->b, moda = info->a;
    const Side src(info->src_fmt), dst(info->dst_fmt);
    const uint32_t rgbmask = ~info->src_fmt->Amask;
    const uint32_t ckey = info->colorkey & rgbmask;
    /* 16.16 steps in 64 bits, so that sides up to 65535 stay exact. */
    const uint32_t incx = (uint32_t)(((uint64_t)(uint32_t)info->src_w << 16) / (uint32_t)w);
    const uint32_t incy = (uint32_t)(((uint64_t)(uint32_t)info->src_h << 16) / (uint32_t)h);
    const uint8_t *const src_pixels = info->src;
    uint8_t *dst_row = info->dst;

    // Starting half a step in samples the middle of each span: 4 rows onto 2 give a step of 2.0
    // and read rows 1 and 3. The last position stays below src_h.
    uint32_t posy = incy / 2;
    for (int y = 0; y < h; ++y, posy += incy, dst_row += info->dst_pitch) {
        const uint8_t *src_row = src_pixels + (ptrdiff_t)(posy >> 16) * info->src_pitch;
        uint8_t *d = dst_row;
        uint32_t posx = incx / 2;
        for (int x = 0; x < w; ++x, posx += incx, d += dst.bpp) {
            const uint8_t *s = src_row + (size_t)(posx >> 16) * src.bpp;
            Channels sc = src.Decode(s);
            if (flags & HUX_COPY_COLORKEY) {
                const HUX_PixelFormat *f = info->src_fmt;
                // The key is compared before modulation changes the colour. A 3-byte pixel has its
                // raw value rebuilt from the decoded bytes.
                const uint32_t raw = src.bpp == 3 ? (sc.r << f->Rshift) | (sc.g << f->Gshift) | (sc.b << f->Bshift)
                                                  : hux::blit::Load(s, src.bpp);
                if ((raw & rgbmask) == ckey) {
                    // The loop header still advances posx and d, so a keyed pixel only leaves its
                    // destination untouched.
                    continue;
                }
            }
            Channels dc = dst.Decode(d);
            if (flags & HUX_COPY_MODULATE_ALPHA) {
                sc.a = sc.a * moda / 255;
            }
            if (flags & HUX_COPY_MODULATE_COLOR) {
                sc.r = sc.r * modr / 255;
                sc.g = sc.g * modg / 255;
                sc.b = sc.b * modb / 255;
            }
            // Premultiplies with the alpha already modulated above; MOD and MUL take the colour
            // unmultiplied.
            if ((flags & (HUX_COPY_BLEND | HUX_COPY_ADD)) && sc.a < 255) {
                sc.r = sc.r * sc.a / 255;
                sc.g = sc.g * sc.a / 255;
                sc.b = sc.b * sc.a / 255;
            }
            const uint32_t inv = 255 - sc.a;
            switch (flags & HUX_COPY_BLEND_MASK) {
            case 0: dc = sc; break;
            case HUX_COPY_BLEND:
                // No clamp is needed: a premultiplied colour is at most sc.a and the destination
                // term at most inv. Colour 200 at alpha 128 over 100 gives 100 + 49 = 149.
                dc = {sc.r + inv * dc.r / 255, sc.g + inv * dc.g / 255, sc.b + inv * dc.b / 255,
                      sc.a + inv * dc.a / 255};
                break;
            case HUX_COPY_ADD: dc = {Clamp255(sc.r + dc.r), Clamp255(sc.g + dc.g), Clamp255(sc.b + dc.b), dc.a}; break;
            case HUX_COPY_MOD: dc = {sc.r * dc.r / 255, sc.g * dc.g / 255, sc.b * dc.b / 255, dc.a}; break;
            // The sum can pass 255 when alpha is low: source 255 at alpha 0 over 200 gives 400,
            // hence the clamp. Destination alpha is kept.
            case HUX_COPY_MUL:
                dc = {Clamp255((sc.r * dc.r + dc.r * inv) / 255), Clamp255((sc.g * dc.g + dc.g * inv) / 255),
                      Clamp255((sc.b * dc.b + dc.b * inv) / 255), dc.a};
                break;
            default: break; /* two or more modes: the destination stays */
            }
            dst.Encode(d, dc);
        }
    }
}
