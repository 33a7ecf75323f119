// Blits from encoded surfaces: equal to the plain blit for keyed copies,
// and by the per-pixel rules for surface alpha and per-pixel alpha, whole
// and clipped anywhere inside runs.
#include <algorithm>
#include <string>

#include "rle_fixture.h"

namespace {

using namespace rletest;

// A rectangle inside a w x h surface, and a place for it inside the
// destination's dw x dh.
struct Placement {
    HUX_Rect src, dst;
};

// The destination must be at least as large as the source, or the ranges for its position can
// reach zero. Sizes are drawn from what is left beyond the corner: with w 61 and x 60 the width is
// 1. The result lies inside both surfaces.
Placement RandomPlacement(int w, int h, int dw, int dh, std::mt19937 &rng)
{
    Placement p;
    p.src.x = (int)(rng() % (unsigned)w);
    p.src.y = (int)(rng() % (unsigned)h);
    p.src.w = 1 + (int)(rng() % (unsigned)(w - p.src.x));
    p.src.h = 1 + (int)(rng() % (unsigned)(h - p.src.y));
    // Has to precede the choice of the destination, whose range of x depends on the final width.
    if (rng() % 4 == 0) p.src = {0, p.src.y, w, p.src.h};  // whole lines
    p.dst = {(int)(rng() % (unsigned)(dw - p.src.w + 1)), (int)(rng() % (unsigned)(dh - p.src.h + 1)), p.src.w,
             p.src.h};
    return p;
}

// Fills alpha and unused bits too, since the tests compare raw pixel values and those bits count.
// Row padding is left alone.
void Randomise(HUX_Surface *s, std::mt19937 &rng)
{
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w * s->format->BytesPerPixel; ++x)
            ((uint8_t *)s->pixels)[y * s->pitch + x] = (uint8_t)rng();
    }
}

// The XOR leaves the bits that differ, and those of alpha are masked off: for ARGB8888, 0x5AC0FFEE
// matches the key 0x00C0FFEE. Without an alpha mask the match is exact.
bool IsKey(const HUX_PixelFormat *f, uint32_t v, uint32_t key)
{
    return ((v ^ key) & ~f->Amask) == 0;
}

// The destination after a blit by a per-pixel rule.
template <class Rule>
std::vector<uint32_t> Expected(HUX_Surface *dst, const std::vector<uint32_t> &src_pixels, int src_w, const Placement &p,
                               Rule rule)
{
    // Starts from the destination as it is now, so this must be called before the blit. Pixels
    // outside the rectangle stay in the list, which makes stray writes show.
    std::vector<uint32_t> want = Pixels(dst);
    for (int y = 0; y < p.src.h; ++y) {
        for (int x = 0; x < p.src.w; ++x) {
            uint32_t &d = want[(size_t)(p.dst.y + y) * dst->w + p.dst.x + x];
            d = rule(src_pixels[(size_t)(p.src.y + y) * src_w + p.src.x + x], d);
        }
    }
    return want;
}

void ExpectSame(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want, int w)
{
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "pixel " << i % w << "," << i / w;
    }
}

struct KeyedFormat {
    uint32_t format;
    int w, h;
};

// Widths of 290 and 300 allow skips and runs longer than 255, the most that one byte can count.
const KeyedFormat kKeyedFormats[] = {
    {HUX_PIXELFORMAT_INDEX8, 300, 9},  {HUX_PIXELFORMAT_RGB332, 41, 7},   {HUX_PIXELFORMAT_RGB565, 300, 6},
    {HUX_PIXELFORMAT_ARGB1555, 33, 8}, {HUX_PIXELFORMAT_RGB24, 290, 5},   {HUX_PIXELFORMAT_BGR24, 17, 9},
    {HUX_PIXELFORMAT_RGB888, 300, 6},  {HUX_PIXELFORMAT_ARGB8888, 45, 7}, {HUX_PIXELFORMAT_BGRX8888, 23, 5},
};

// Two surfaces hold the same pixels and key, and only one is asked for RLE. Both are blitted onto
// twin destinations, so the plain blit serves as the reference and no pixel rule is needed.
TEST(Blits, KeyedEqualsPlainBlit)
{
    std::mt19937 rng(7);
    for (const KeyedFormat &kf : kKeyedFormats) {
        SCOPED_TRACE(HUX_GetPixelFormatName(kf.format));
        SurfacePtr plain = Make(kf.w, kf.h, kf.format), rle = Make(kf.w, kf.h, kf.format);
        SurfacePtr dst_plain = Make(kf.w + 9, kf.h + 5, kf.format), dst_rle = Make(kf.w + 9, kf.h + 5, kf.format);
        if (plain->format->palette) {
            for (HUX_Surface *s : {rle.get(), dst_plain.get(), dst_rle.get()})
                HUX_SetSurfacePalette(s, plain->format->palette);
        }
        // The key is cut to the format's depth: 0xFFEE with 16 bits, 0xEE with 8. The shift works
        // on a 64-bit one, because shifting a 32-bit value by a depth of 32 would be undefined.
        const uint32_t key = plain->format->palette ? 3 : 0x00C0FFEE & ((1ull << plain->format->BitsPerPixel) - 1);
        FillRuns(plain.get(), key, 300, rng);
        for (int y = 0; y < kf.h; ++y)
            memcpy(At(rle.get(), 0, y), At(plain.get(), 0, y), (size_t)kf.w * plain->format->BytesPerPixel);
        const std::vector<uint32_t> original = Pixels(plain.get());
        for (HUX_Surface *s : {plain.get(), rle.get()}) {
            HUX_SetSurfaceBlendMode(s, HUX_BLENDMODE_NONE);
            HUX_SetColorKey(s, 1, key);
        }
        HUX_SetSurfaceRLE(rle.get(), 1);
        Randomise(dst_plain.get(), rng);
        for (int y = 0; y < dst_plain->h; ++y)
            memcpy(At(dst_rle.get(), 0, y), At(dst_plain.get(), 0, y), (size_t)dst_plain->pitch);

        for (int i = 0; i < 40; ++i) {
            // Upper blits with rectangles partly outside and a clip rectangle.
            HUX_Rect sr = {(int)(rng() % (unsigned)(kf.w + 10)) - 5, (int)(rng() % (unsigned)(kf.h + 4)) - 2,
                           (int)(rng() % (unsigned)(kf.w + 5)), (int)(rng() % (unsigned)(kf.h + 3))};
            // The clip stays inside the destination: it ends at most at column 5 + w + 2 of w + 9
            // and at row 2 + h + 3 of h + 5.
            const HUX_Rect clip = {(int)(rng() % 6), (int)(rng() % 3), kf.w + 2 - (int)(rng() % 8),
                                   kf.h + 3 - (int)(rng() % 4)};
            // A blit writes the clipped rectangle back, so each side gets its own copy and the two
            // results are compared as well.
            HUX_Rect dr1 = {(int)(rng() % 20) - 6, (int)(rng() % 10) - 3, 0, 0}, dr2 = dr1;
            HUX_SetClipRect(dst_plain.get(), &clip);
            HUX_SetClipRect(dst_rle.get(), &clip);
            const HUX_Rect *srp = i % 5 == 0 ? NULL : &sr;
            ASSERT_EQ(HUX_UpperBlit(plain.get(), srp, dst_plain.get(), &dr1), 0) << HUX_GetError();
            ASSERT_EQ(HUX_UpperBlit(rle.get(), srp, dst_rle.get(), &dr2), 0) << HUX_GetError();
            ASSERT_TRUE(Encoded(rle.get()));
            ASSERT_EQ(memcmp(&dr1, &dr2, sizeof(dr1)), 0);
            ExpectSame(Pixels(dst_rle.get()), Pixels(dst_plain.get()), dst_plain->w);
        }

        // Decoding gives the pixels back, key pixels as the full key.
        ASSERT_EQ(HUX_LockSurface(rle.get()), 0);
        std::vector<uint32_t> want = original;
        for (uint32_t &v : want) {
            // A key pixel is skipped in the stream and its alpha bits are lost, so 0x5AC0FFEE
            // decodes to 0x00C0FFEE.
            if (IsKey(rle->format, v, key)) v = key;
        }
        ExpectSame(Pixels(rle.get()), want, kf.w);
        HUX_UnlockSurface(rle.get());
        EXPECT_TRUE(Encoded(rle.get()));
    }
}

TEST(Blits, SurfaceAlphaOverKeyedRuns)
{
    const uint32_t formats[] = {HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_BGR565, HUX_PIXELFORMAT_RGB555,
                                HUX_PIXELFORMAT_BGR555, HUX_PIXELFORMAT_RGB444, HUX_PIXELFORMAT_RGB24,
                                HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_BGR888, HUX_PIXELFORMAT_RGBX8888,
                                HUX_PIXELFORMAT_RGB332, HUX_PIXELFORMAT_INDEX8};
    // On 565 and 555, 128 takes the averaging branch of model::Keyed and the others the general
    // blend, whose weight is alpha >> 3: 1 gives 0 and 254 gives 31. 255 is left out, being a
    // plain copy there.
    const uint32_t alphas[] = {128, 100, 0, 1, 254};
    std::mt19937 rng(11);
    for (uint32_t format : formats) {
        for (uint32_t alpha : alphas) {
            SCOPED_TRACE(std::string(HUX_GetPixelFormatName(format)) + " alpha " + std::to_string(alpha));
            SurfacePtr src = Make(61, 7, format), dst = Make(70, 12, format);
            if (src->format->palette) HUX_SetSurfacePalette(dst.get(), src->format->palette);
            const uint32_t key = 1;
            FillRuns(src.get(), key, 20, rng);
            const std::vector<uint32_t> pixels = Pixels(src.get());
            HUX_SetColorKey(src.get(), HUX_RLEACCEL, key);
            HUX_SetSurfaceAlphaMod(src.get(), (uint8_t)alpha);
            Randomise(dst.get(), rng);
            for (int i = 0; i < 12; ++i) {
                Placement p = RandomPlacement(src->w, src->h, dst->w, dst->h, rng);
                // For an indexed format model::Keyed returns d, so with these alphas the
                // destination must not change at all.
                const std::vector<uint32_t> want = Expected(dst.get(), pixels, src->w, p, [&](uint32_t s, uint32_t d) {
                    return IsKey(src->format, s, key) ? d : model::Keyed(src->format, s, d, alpha);
                });
                ASSERT_EQ(HUX_LowerBlit(src.get(), &p.src, dst.get(), &p.dst), 0) << HUX_GetError();
                ASSERT_TRUE(Encoded(src.get()));
                ExpectSame(Pixels(dst.get()), want, dst->w);
            }
        }
    }

    // The average of pure red and black on RGB565.
    SurfacePtr src = Make(4, 1, HUX_PIXELFORMAT_RGB565), dst = Make(4, 1, HUX_PIXELFORMAT_RGB565);
    Put(src.get(), 1, 0, 0xF800);
    HUX_SetColorKey(src.get(), HUX_RLEACCEL, 0);
    HUX_SetSurfaceAlphaMod(src.get(), 128);
    ASSERT_EQ(HUX_UpperBlit(src.get(), NULL, dst.get(), NULL), 0);
    EXPECT_TRUE(Encoded(src.get()));
    // (0xF800 & 0xF7DE) >> 1 = 0x7800, red 15 of 31; the correction term is 0 because black shares
    // no bits with red.
    EXPECT_EQ(Get(dst.get(), 1, 0), 0x7800u);
}

TEST(Blits, PerPixelAlpha)
{
    const uint32_t sources[] = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ABGR8888, HUX_PIXELFORMAT_RGBA8888,
                                HUX_PIXELFORMAT_BGRA8888};
    const uint32_t dests[] = {HUX_PIXELFORMAT_RGB565,   HUX_PIXELFORMAT_BGR565, HUX_PIXELFORMAT_RGB555,
                              HUX_PIXELFORMAT_ARGB1555, HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_ARGB8888,
                              HUX_PIXELFORMAT_BGR888};
    std::mt19937 rng(5);
    for (uint32_t sf : sources) {
        for (uint32_t df : dests) {
            SCOPED_TRACE(std::string(HUX_GetPixelFormatName(sf)) + " onto " + HUX_GetPixelFormatName(df));
            SurfacePtr src = Make(300, 5, sf), dst = Make(310, 9, df);
            // Runs of transparent, opaque and translucent pixels.
            const HUX_PixelFormat *f = src->format;
            for (int y = 0; y < src->h; ++y) {
                int left = 0;
                uint32_t kind = 0;
                for (int x = 0; x < src->w; ++x) {
                    if (left-- <= 0) {
                        kind = rng() % 3;
                        left = (int)(rng() % 40);
                    }
                    const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
                    // Transparent pixels get random colours too, so drawing one by mistake would
                    // show.
                    Put(src.get(), x, y, (rng() & ~f->Amask) | (a << f->Ashift));
                }
            }
            const std::vector<uint32_t> pixels = Pixels(src.get());
            HUX_SetSurfaceRLE(src.get(), 1);
            Randomise(dst.get(), rng);
            for (int i = 0; i < 12; ++i) {
                Placement p = RandomPlacement(src->w, src->h, dst->w, dst->h, rng);
                // On 4-byte destinations the model sets the top byte to 0xFF for each pixel that
                // is not transparent, even where the format has no alpha. Raw values are compared,
                // so those bits have to match.
                const std::vector<uint32_t> want = Expected(dst.get(), pixels, src->w, p, [&](uint32_t s, uint32_t d) {
                    return model::Alpha(src->format, dst->format, s, d);
                });
                ASSERT_EQ(HUX_LowerBlit(src.get(), &p.src, dst.get(), &p.dst), 0) << HUX_GetError();
                ASSERT_TRUE(Encoded(src.get()));
                // Makes sure that the alpha stream was drawn and not a keyed one.
                ASSERT_EQ(src->map->blit, HUX_RLEAlphaBlit);
                ExpectSame(Pixels(dst.get()), want, dst->w);
            }
        }
    }
}

TEST(Blits, ClippingInsideRuns)
{
    struct Case {
        const char *what;
        int run_from, run_to;  // the source pixels that show, inclusive
        int second_from, second_to;
        std::vector<int> written;  // source columns that reach the destination
    } cases[] = {
        {"a run across the rectangle", 8, 20, -1, -1, {10, 11, 12, 13, 14}},
        {"runs ending at left and starting at right", 0, 9, 15, 20, {}},
        {"a run inside", 11, 12, -1, -1, {11, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SurfacePtr src = Make(32, 3, HUX_PIXELFORMAT_RGB565), dst = Make(16, 3, HUX_PIXELFORMAT_RGB565);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool shows = (x >= c.run_from && x <= c.run_to) || (x >= c.second_from && x <= c.second_to);
                // The value names the source column, 0x10C for column 12, so a copy from the wrong
                // offset shows. It is never 0, the key.
                Put(src.get(), x, y, shows ? 0x100u + (uint32_t)x : 0u);
            }
        }
        HUX_SetColorKey(src.get(), HUX_RLEACCEL, 0);
        HUX_FillRect(dst.get(), NULL, 0xAAAA);
        // Columns 10 to 14 of row 1 land at x 3 to 7. In the second case the runs end at 9 and
        // start at 15, so they touch the rectangle on both sides without entering it.
        HUX_Rect sr = {10, 1, 5, 1}, dr = {3, 1, 0, 0};
        ASSERT_EQ(HUX_UpperBlit(src.get(), &sr, dst.get(), &dr), 0);
        ASSERT_TRUE(Encoded(src.get()));
        for (int x = 0; x < 16; ++x) {
            const int from = x - 3 + 10;
            const bool written = std::find(c.written.begin(), c.written.end(), from) != c.written.end();
            EXPECT_EQ(Get(dst.get(), x, 1), written ? 0x100u + (uint32_t)from : 0xAAAAu) << x;
            // Source rows 0 and 2 hold the same runs, so a blit that strays by a line would be
            // seen here.
            EXPECT_EQ(Get(dst.get(), x, 0), 0xAAAAu);
            EXPECT_EQ(Get(dst.get(), x, 2), 0xAAAAu);
        }
    }
}

TEST(Blits, BelowTheLastStoredLine)
{
    for (uint32_t format : {HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_ARGB8888}) {
        SurfacePtr src = Make(5, 6, format), dst = Make(5, 6, HUX_PIXELFORMAT_RGB888);
        Put(src.get(), 2, 1, 0xFF00FF00);  // rows 2 to 5 hold nothing that shows
        // The two formats reach the two encodings: RGB888 has no alpha and needs the key, while
        // ARGB8888 hides its zero pixels by alpha 0.
        if (!src->format->Amask) HUX_SetColorKey(src.get(), 1, 0);
        HUX_SetSurfaceRLE(src.get(), 1);
        HUX_FillRect(dst.get(), NULL, 0x123456);
        // Rows 3 to 5 all lie below row 1, the last with something to draw, so the blit must end
        // without touching the destination.
        HUX_Rect sr = {0, 3, 5, 3}, dr = {0, 0, 0, 0};
        EXPECT_EQ(HUX_UpperBlit(src.get(), &sr, dst.get(), &dr), 0);
        EXPECT_TRUE(Encoded(src.get()));
        for (uint32_t v : Pixels(dst.get())) ASSERT_EQ(v, 0x123456u);
        // Starts in row 1 and runs on into the empty row 2; the pixel at (2, 1) lands at (1, 0).
        sr = {1, 1, 3, 2};
        EXPECT_EQ(HUX_UpperBlit(src.get(), &sr, dst.get(), &dr), 0);
        EXPECT_EQ(Get(dst.get(), 1, 0), 0xFF00FF00u);  // copied as stored, or opaque with alpha bits set
    }
}

}  // namespace
