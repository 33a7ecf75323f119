// Stretching: hand-worked images, models of both filters, both paths, and
// reads that must stay inside the source.
#include <random>
#include <vector>

#include "pixels/HUX_stretch_c.h"
#include "pixels_test_util.h"

namespace {

using namespace hux_video_test;

// A surface over the given 32-bit pixels, one row after another.
SurfacePtr Image(int w, int h, const std::vector<uint32_t> &px, uint32_t format = HUX_PIXELFORMAT_ARGB8888)
{
    // Copied row by row because the pitch may exceed w * 4. px must hold w * h values, and format
    // must have 4 bytes per pixel.
    SurfacePtr s = MakeSurface(w, h, format);
    for (int y = 0; y < h; ++y) memcpy((uint8_t *)s->pixels + y * s->pitch, &px[(size_t)y * w], (size_t)w * 4);
    return s;
}

// Leaves out any padding between rows, so surfaces can be compared by their pixels alone. Assumes
// 4 bytes per pixel.
std::vector<uint32_t> Pixels(HUX_Surface *s)
{
    std::vector<uint32_t> out((size_t)s->w * s->h);
    for (int y = 0; y < s->h; ++y)
        memcpy(&out[(size_t)y * s->w], (uint8_t *)s->pixels + y * s->pitch, (size_t)s->w * 4);
    return out;
}

// A given seed produces the same bytes on each run, so a failure can be repeated. Row padding is
// filled as well.
void Randomise(HUX_Surface *s, unsigned seed)
{
    std::mt19937 rng(seed);
    uint8_t *p = (uint8_t *)s->pixels;
    for (size_t i = 0; i < (size_t)s->pitch * s->h; ++i) p[i] = (uint8_t)rng();
}

TEST(Stretch, HandWorkedRows)
{
    // Positions are in 65536ths of a source pixel. From 2 pixels to 4 the step is 32768. Nearest
    // starts at half a step, 16384, and takes the whole part: columns 0, 0, 1, 1. Linear starts
    // half a pixel earlier, at -16384; the next two, 16384 and 49152, give weights of 32 and 96 in
    // 128ths, so 128 becomes 0x20 and 0x60. The outer two copy the end pixels. In the last case
    // 255 * 32 / 128 = 63.75 drops to 0x3F.
    const struct {
        std::vector<uint32_t> src;
        int dst_w;
        std::vector<uint32_t> nearest, linear;
    } cases[] = {
        // 0 and 128 in every channel, to 4 pixels.
        {{0x00000000, 0x80808080}, 4, {0, 0, 0x80808080, 0x80808080}, {0, 0x20202020, 0x60606060, 0x80808080}},
        // Halving 0, 64, 128, 192: nearest takes columns 1 and 3.
        {{0x00000000, 0x40404040, 0x80808080, 0xC0C0C0C0}, 2, {0x40404040, 0xC0C0C0C0}, {0x20202020, 0xA0A0A0A0}},
        // Channels are independent bytes.
        {{0x00FF0010, 0xFF00FF30},
         4,
         {0x00FF0010, 0x00FF0010, 0xFF00FF30, 0xFF00FF30},
         {0x00FF0010, 0x3FBF3F18, 0xBF3FBF28, 0xFF00FF30}},
    };
    // One table serves each path: with a single row the vertical step mixes that row with itself
    // and loses nothing, so just the horizontal step truncates.
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (const auto &c : cases) {
            SurfacePtr src = Image((int)c.src.size(), 1, c.src);
            SurfacePtr dst = MakeSurface(c.dst_w, 1, HUX_PIXELFORMAT_ARGB8888);
            ASSERT_EQ(HUX_SoftStretch(src.get(), NULL, dst.get(), NULL), 0);
            EXPECT_EQ(Pixels(dst.get()), c.nearest) << PathName(path);
            ASSERT_EQ(HUX_SoftStretchLinear(src.get(), NULL, dst.get(), NULL), 0);
            EXPECT_EQ(Pixels(dst.get()), c.linear) << PathName(path);
        }
    }
}

TEST(Stretch, HandWorkedSquare)
{
    // 2 x 2 to 4 x 4: corners copy, the inner ring mixes.
    const std::vector<uint32_t> src = {0x00, 0x80, 0x40, 0xC0};  // low channel only
    SurfacePtr s = Image(2, 2, src);
    SurfacePtr d = MakeSurface(4, 4, HUX_PIXELFORMAT_ARGB8888);
    // Row weights 0 (pad), 32, 96, 0 (pad); columns likewise.
    const std::vector<uint32_t> linear = {0x00, 0x20, 0x60, 0x80, 0x10, 0x30, 0x70, 0x90,
                                          0x30, 0x50, 0x90, 0xB0, 0x40, 0x60, 0xA0, 0xC0};
    // Second row, second column: a quarter of the way down gives 0x00 + 0x40 / 4 = 0x10 and 0x80 +
    // 0x40 / 4 = 0x90, and a quarter across between those gives 0x10 + 0x80 / 4 = 0x30. All the
    // mixes here are whole numbers, so it does not matter how often a path truncates.
    for (int path : kPaths) {
        SimdChoice choice(path);
        ASSERT_EQ(HUX_SoftStretchLinear(s.get(), NULL, d.get(), NULL), 0);
        EXPECT_EQ(Pixels(d.get()), linear) << PathName(path);
    }
}

TEST(Stretch, ScalerSetUp)
{
    // start and step are 16.16 fixed point; left and right count the destination pixels before the
    // first source centre and those at or after the last. For 1 to 5 the step is 65536 / 5 =
    // 13107, and the start is half of it, rounded up, minus half a pixel: 6554 - 32768 = -26214.
    // The next position is -13107, so left is 2; the third is 0, already the last centre, so right
    // is 3.
    const struct {
        int src, dst;
        int64_t start;
        uint32_t step;
        int left, right;
    } cases[] = {
        {2, 4, -16384, 32768, 1, 1}, {4, 2, 32768, 131072, 0, 0}, {100, 100, 0, 65536, 0, 1},
        {1, 5, -26214, 13107, 2, 3}, {3, 1, 65536, 196608, 0, 0}, {1, 1, 0, 65536, 0, 1},
    };
    for (const auto &c : cases) {
        int64_t start;
        uint32_t step;
        int left, right;
        get_scaler_datas(c.src, c.dst, &start, &step, &left, &right);
        EXPECT_EQ(start, c.start) << c.src << " -> " << c.dst;
        EXPECT_EQ(step, c.step) << c.src << " -> " << c.dst;
        EXPECT_EQ(left, c.left) << c.src << " -> " << c.dst;
        EXPECT_EQ(right, c.right) << c.src << " -> " << c.dst;
    }
}

// The nearest rule written out directly.
void NearestModel(const uint8_t *src, int sw, int sh, int spitch, uint8_t *dst, int dw, int dh, int dpitch, int bpp)
{
    // A side of up to 65535 shifted by 16 fits 32 unsigned bits. The step is rounded down, so half
    // a step plus dw - 1 (or dh - 1) whole steps stays below the source size and no column or row
    // past the last is read.
    const uint32_t incx = ((uint32_t)sw << 16) / (uint32_t)dw, incy = ((uint32_t)sh << 16) / (uint32_t)dh;
    uint32_t posy = incy / 2;
    for (int y = 0; y < dh; ++y, posy += incy) {
        uint32_t posx = incx / 2;
        for (int x = 0; x < dw; ++x, posx += incx) {
            memcpy(dst + (size_t)y * dpitch + (size_t)x * bpp,
                   src + (size_t)(posy >> 16) * spitch + (size_t)(posx >> 16) * bpp, (size_t)bpp);
        }
    }
}

TEST(Stretch, NearestMatchesTheRuleForEveryPixelSize)
{
    const uint32_t formats[] = {HUX_PIXELFORMAT_INDEX8, HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_BGR24,
                                HUX_PIXELFORMAT_ARGB8888};
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {{5, 4, 13, 11},    {13, 11, 5, 4},    {7, 7, 7, 7},  {1, 1, 9, 3},
                 {640, 3, 1920, 9}, {1920, 9, 640, 3}, {3, 17, 40, 2}};
    for (uint32_t format : formats) {
        for (const auto &z : sizes) {
            SurfacePtr src = MakeSurface(z.sw, z.sh, format);
            SurfacePtr dst = MakeSurface(z.dw, z.dh, format);
            SurfacePtr model = MakeSurface(z.dw, z.dh, format);
            Randomise(src.get(), z.sw * 31 + z.dh);
            const int bpp = src->format->BytesPerPixel;
            ASSERT_EQ(HUX_SoftStretch(src.get(), NULL, dst.get(), NULL), 0) << HUX_GetError();
            NearestModel((uint8_t *)src->pixels, z.sw, z.sh, src->pitch, (uint8_t *)model->pixels, z.dw, z.dh,
                         model->pitch, bpp);
            for (int y = 0; y < z.dh; ++y) {
                ASSERT_EQ(memcmp((uint8_t *)dst->pixels + y * dst->pitch, (uint8_t *)model->pixels + y * model->pitch,
                                 (size_t)z.dw * bpp),
                          0)
                    << HUX_GetPixelFormatName(format) << " " << z.sw << "x" << z.sh << " -> " << z.dw << "x" << z.dh
                    << " row " << y;
            }
        }
    }
}

// Both bilinear rules written out directly, with the padding columns and
// rows as described: left pads read columns 0 and 1 with weight 0, right
// pads columns w-2 and w-1 with weight 128 (sources at least 2 wide).
struct Tap {
    // c0 and c1 are the two source columns or rows to mix, f the weight of c1 in 128ths; c0 gets
    // 128 - f.
    int c0, c1, f;
    int pad;  // -1 before the first centre, 1 after the last
};

std::vector<Tap> Taps(int src_n, int dst_n)
{
    const uint32_t step = ((uint32_t)src_n << 16) / (uint32_t)dst_n;
    // Half a step, rounded up, minus half a pixel lines up the centres of both images. Signed
    // because enlarging starts below zero, and 64 bits wide because 40000 << 16 already passes
    // 2^31.
    int64_t pos = (((int64_t)step * 32768 + 32768) >> 16) - 32768;
    std::vector<Tap> taps;
    for (int i = 0; i < dst_n; ++i, pos += step) {
        if (pos < 0) {
            taps.push_back({0, 1, 0, -1});
        } else if ((pos >> 16) >= src_n - 1) {
            // A position exactly on the last centre lands here too, as it has no right neighbour:
            // position 99 of 100 reads 98 and 99 with all the weight on 99.
            taps.push_back({src_n - 2, src_n - 1, 128, 1});
        } else {
            // Keeps the top 7 bits of the fraction and drops the rest: 49152 is 0.75 and gives 96.
            taps.push_back({(int)(pos >> 16), (int)(pos >> 16) + 1, (int)((pos >> 9) & 127), 0});
        }
    }
    return taps;
}

// c is a byte offset in memory, not a named channel. The bytes are mixed independently, so the
// model works for any order of four 8-bit channels.
uint8_t At(HUX_Surface *s, int x, int y, int c)
{
    return ((uint8_t *)s->pixels)[(size_t)y * s->pitch + (size_t)x * 4 + c];
}

void LinearModel(HUX_Surface *src, HUX_Surface *dst, bool sse)
{
    // Column pads are used as they stand, so src must be at least 2 wide; with a width of 1 the
    // right pad would read column -1.
    const std::vector<Tap> cols = Taps(src->w, dst->w), rows = Taps(src->h, dst->h);
    for (int y = 0; y < dst->h; ++y) {
        Tap r = rows[y];
        if (r.pad) {  // padding rows read one row twice
            const int row = r.pad < 0 ? 0 : src->h - 1;
            // This also covers a source one row high, whose right pad would name row -1. With
            // weight 0 the vertical mix is 128 * a, which both formulas below divide out exactly.
            r = {row, row, 0, 0};
        }
        const int fh = r.f, gh = 128 - fh;
        for (int x = 0; x < dst->w; ++x) {
            const Tap &t = cols[x];
            for (int c = 0; c < 4; ++c) {
                const int a = At(src, t.c0, r.c0, c), b = At(src, t.c1, r.c0, c);
                const int d = At(src, t.c0, r.c1, c), e = At(src, t.c1, r.c1, c);
                int v;
                if (sse) {
                    // Truncates once, after both mixes, as 128 * 128 is 2^14. With both weights 64
                    // and a = 1, d = 2, b = 2, e = 3 the sum is 64 * 192 + 64 * 320 = 32768, which
                    // gives 2.
                    v = ((128 - t.f) * (gh * a + fh * d) + t.f * (gh * b + fh * e)) >> 14;
                } else {
                    // Truncates after the vertical mix and again after the horizontal one. The
                    // same four values give 192 >> 7 = 1 and 320 >> 7 = 2, then (64 + 128) >> 7 =
                    // 1, one less than the other formula.
                    v = ((128 - t.f) * ((gh * a + fh * d) >> 7) + t.f * ((gh * b + fh * e) >> 7)) >> 7;
                }
                ((uint8_t *)dst->pixels)[(size_t)y * dst->pitch + (size_t)x * 4 + c] = (uint8_t)v;
            }
        }
    }
}

TEST(Stretch, LinearMatchesTheRuleOnBothPaths)
{
    // Enlarging, shrinking and one axis left unchanged. Each source is at least 2 wide, as
    // LinearModel needs.
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {{5, 4, 13, 11},     {13, 11, 5, 4}, {2, 2, 3, 7},    {64, 36, 192, 108},
                 {192, 108, 64, 36}, {7, 9, 8, 9},   {300, 2, 301, 5}};
    for (const auto &z : sizes) {
        SurfacePtr src = MakeSurface(z.sw, z.sh, HUX_PIXELFORMAT_RGBA8888);
        Randomise(src.get(), z.sw + z.dw * 7);
        SurfacePtr plain = MakeSurface(z.dw, z.dh, HUX_PIXELFORMAT_RGBA8888);
        SurfacePtr sse = MakeSurface(z.dw, z.dh, HUX_PIXELFORMAT_RGBA8888);
        SurfacePtr model = MakeSurface(z.dw, z.dh, HUX_PIXELFORMAT_RGBA8888);
        {
            SimdChoice choice(HUX_PIXEL_SIMD_PLAIN);
            ASSERT_EQ(HUX_SoftStretchLinear(src.get(), NULL, plain.get(), NULL), 0);
        }
        {
            SimdChoice choice(HUX_PIXEL_SIMD_SSE);
            ASSERT_EQ(HUX_SoftStretchLinear(src.get(), NULL, sse.get(), NULL), 0);
        }
        LinearModel(src.get(), model.get(), false);
        EXPECT_EQ(Pixels(plain.get()), Pixels(model.get())) << z.sw << "x" << z.sh << " -> " << z.dw << "x" << z.dh;
        LinearModel(src.get(), model.get(), true);
        EXPECT_EQ(Pixels(sse.get()), Pixels(model.get())) << z.sw << "x" << z.sh << " -> " << z.dw << "x" << z.dh;

        // The paths differ by at most one in a channel, the SSE one never lower.
        const uint8_t *p = (const uint8_t *)plain->pixels, *q = (const uint8_t *)sse->pixels;
        // The first truncation of the plain path lowers the value by less than 1, and then it
        // drops the fraction just as the SSE path does. The result is therefore the same integer
        // or the one below it.
        for (size_t i = 0; i < (size_t)plain->pitch * z.dh; ++i) {
            ASSERT_TRUE(q[i] == p[i] || q[i] == p[i] + 1) << i;
        }
    }
}

TEST(Stretch, SameSizeCopiesExactly)
{
    // Equal sizes give a step of 65536 and a linear start of 0, so each position falls on a source
    // centre. The weights are then 0, or 128 on the last column, and both filters must return the
    // source bytes unchanged.
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (uint32_t format : {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB24, HUX_PIXELFORMAT_RGB565}) {
            SurfacePtr src = MakeSurface(33, 17, format);
            SurfacePtr dst = MakeSurface(33, 17, format);
            Randomise(src.get(), 5);
            const size_t row = (size_t)33 * src->format->BytesPerPixel;
            ASSERT_EQ(HUX_SoftStretch(src.get(), NULL, dst.get(), NULL), 0);
            for (int y = 0; y < 17; ++y) {
                ASSERT_EQ(memcmp((uint8_t *)src->pixels + y * src->pitch, (uint8_t *)dst->pixels + y * dst->pitch, row),
                          0);
            }
            if (src->format->BytesPerPixel != 4) continue;
            // Wipes the nearest result, which is the same image, so that a linear call that wrote
            // nothing would be noticed.
            HUX_FillRect(dst.get(), NULL, 0);
            ASSERT_EQ(HUX_SoftStretchLinear(src.get(), NULL, dst.get(), NULL), 0);
            for (int y = 0; y < 17; ++y) {
                ASSERT_EQ(memcmp((uint8_t *)src->pixels + y * src->pitch, (uint8_t *)dst->pixels + y * dst->pitch, row),
                          0)
                    << PathName(path) << " row " << y;
            }
        }
    }
}

TEST(Stretch, RectanglesInsideLargerSurfaces)
{
    for (int path : kPaths) {
        SimdChoice choice(path);
        SurfacePtr src = MakeSurface(6, 5, HUX_PIXELFORMAT_ARGB8888);
        SurfacePtr dst = MakeSurface(9, 8, HUX_PIXELFORMAT_ARGB8888);
        Randomise(src.get(), 9);
        // Random pixels surround the source rectangle, so a filter that blended in a neighbour
        // from outside it would differ from the separate 3 x 2 image built below.
        const HUX_Rect sr = {1, 1, 3, 2}, dr = {2, 3, 6, 4};
        for (int linear = 0; linear < 2; ++linear) {
            // Pixels outside dr must still hold this value after the stretch.
            HUX_FillRect(dst.get(), NULL, 0x5A5A5A5A);
            ASSERT_EQ(linear ? HUX_SoftStretchLinear(src.get(), &sr, dst.get(), &dr)
                             : HUX_SoftStretch(src.get(), &sr, dst.get(), &dr),
                      0);
            // Against the same stretch between surfaces of exactly the rectangles.
            SurfacePtr part = MakeSurface(3, 2, HUX_PIXELFORMAT_ARGB8888);
            SurfacePtr out = MakeSurface(6, 4, HUX_PIXELFORMAT_ARGB8888);
            for (int y = 0; y < 2; ++y)
                memcpy((uint8_t *)part->pixels + y * part->pitch, (uint8_t *)src->pixels + (y + 1) * src->pitch + 4,
                       12);
            ASSERT_EQ(linear ? HUX_SoftStretchLinear(part.get(), NULL, out.get(), NULL)
                             : HUX_SoftStretch(part.get(), NULL, out.get(), NULL),
                      0);
            const std::vector<uint32_t> got = Pixels(dst.get()), want = Pixels(out.get());
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 9; ++x) {
                    const bool in = x >= 2 && x < 8 && y >= 3 && y < 7;
                    ASSERT_EQ(got[(size_t)y * 9 + x], in ? want[(size_t)(y - 3) * 6 + (x - 2)] : 0x5A5A5A5Au)
                        << PathName(path) << (linear ? " linear" : " nearest") << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Stretch, ThinSourcesReadOnlyThemselves)
{
    // Sources one pixel wide or high, and others, placed right after and right
    // before inaccessible memory: a read outside them faults.
    const struct {
        // With a side of 1 there is no second column or row, and even a neighbour with weight 0
        // must not be fetched. The larger sizes check that the last pair read still ends at the
        // edge of the source.
        int sw, sh, dw, dh;
    } sizes[] = {{1, 1, 5, 5}, {1, 6, 7, 12},   {6, 1, 12, 7}, {1, 40, 1, 13},
                 {2, 2, 9, 9}, {17, 3, 100, 1}, {5, 5, 2, 2}};
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (const auto &z : sizes) {
            const int pitch = z.sw * 4;
            GuardedBuffer buffer((size_t)pitch * z.sh);
            for (uint8_t *at : {buffer.AtStart(), buffer.AtEnd()}) {
                for (int i = 0; i < pitch * z.sh; ++i) at[i] = (uint8_t)(i * 13);
                HUX_Surface *src =
                    HUX_CreateRGBSurfaceWithFormatFrom(at, z.sw, z.sh, 0, pitch, HUX_PIXELFORMAT_ARGB8888);
                SurfacePtr dst = MakeSurface(z.dw, z.dh, HUX_PIXELFORMAT_ARGB8888);
                ASSERT_EQ(HUX_SoftStretchLinear(src, NULL, dst.get(), NULL), 0);
                ASSERT_EQ(HUX_SoftStretch(src, NULL, dst.get(), NULL), 0);
                if (z.sw == 1 && z.sh == 1) {
                    // Repeated because the nearest stretch has just overwritten dst, and the loop
                    // below checks the linear result.
                    ASSERT_EQ(HUX_SoftStretchLinear(src, NULL, dst.get(), NULL), 0);
                    uint32_t first;
                    memcpy(&first, at, 4);
                    for (uint32_t p : Pixels(dst.get())) ASSERT_EQ(p, first);  // one pixel everywhere
                }
                HUX_FreeSurface(src);
            }
        }
    }

    // A column: every destination pixel of a row is that row's vertical mix.
    SurfacePtr column = Image(1, 2, {0x00000000, 0x80808080});
    SurfacePtr wide = MakeSurface(3, 4, HUX_PIXELFORMAT_ARGB8888);
    for (int path : kPaths) {
        SimdChoice choice(path);
        ASSERT_EQ(HUX_SoftStretchLinear(column.get(), NULL, wide.get(), NULL), 0);
        const std::vector<uint32_t> got = Pixels(wide.get());
        // The positions are -16384, 16384, 49152 and 81920, so the lower pixel counts for 0, 32
        // and 96 in 128ths and then for all of it.
        const uint32_t rows[] = {0, 0x20202020, 0x60606060, 0x80808080};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(got[(size_t)y * 3 + x], rows[y]) << PathName(path) << " " << x << "," << y;
        }
    }
}

TEST(Stretch, LargeSides)
{
    // Sides between 32768 and 65535: the positions do not overflow.
    SurfacePtr src = MakeSurface(40000, 1, HUX_PIXELFORMAT_ARGB8888);
    SurfacePtr dst = MakeSurface(65535, 1, HUX_PIXELFORMAT_ARGB8888);
    uint32_t *p = (uint32_t *)src->pixels;
    // Each pixel holds its own column number, so the values in dst tell which columns were read.
    for (int x = 0; x < 40000; ++x) p[x] = (uint32_t)x;
    ASSERT_EQ(HUX_SoftStretch(src.get(), NULL, dst.get(), NULL), 0);
    SurfacePtr model = MakeSurface(65535, 1, HUX_PIXELFORMAT_ARGB8888);
    NearestModel((uint8_t *)src->pixels, 40000, 1, src->pitch, (uint8_t *)model->pixels, 65535, 1, model->pitch, 4);
    EXPECT_EQ(Pixels(dst.get()), Pixels(model.get()));
    // The step is 2621440000 / 65535, rounded down to 40000, so the last position is 20000 + 65534
    // * 40000 = 2621380000. Shifted right by 16 that is 39999; a signed 32-bit position would have
    // turned negative.
    EXPECT_EQ(((uint32_t *)dst->pixels)[65534], 39999u);

    for (int path : kPaths) {
        SimdChoice choice(path);
        for (int x = 0; x < 40000; ++x) p[x] = (x & 1) ? 0xFFFFFFFF : 0;
        ASSERT_EQ(HUX_SoftStretchLinear(src.get(), NULL, dst.get(), NULL), 0);
        LinearModel(src.get(), model.get(), path == HUX_PIXEL_SIMD_SSE);
        EXPECT_EQ(Pixels(dst.get()), Pixels(model.get())) << PathName(path);
    }
}

TEST(Stretch, LinearWithoutMemory)
{
    // The SSE path keeps filtered rows; without memory for them it fails
    // cleanly, and the plain path needs none.
    SurfacePtr src = MakeSurface(8, 8, HUX_PIXELFORMAT_ARGB8888), dst = MakeSurface(20, 20, HUX_PIXELFORMAT_ARGB8888);
    PrepareErrorStorage();
    // Taken after the error storage is prepared and both surfaces exist, so the comparison at the
    // end shows just what the stretches leave behind.
    const int before = HUX_GetNumAllocations();
    {
        SimdChoice choice(HUX_PIXEL_SIMD_SSE);
        FailingAllocations fail(0);
        EXPECT_FAILS_WITH(HUX_SoftStretchLinear(src.get(), NULL, dst.get(), NULL), "Out of memory");
    }
    {
        SimdChoice choice(HUX_PIXEL_SIMD_PLAIN);
        FailingAllocations fail(0);
        EXPECT_EQ(HUX_SoftStretchLinear(src.get(), NULL, dst.get(), NULL), 0);
        EXPECT_EQ(HUX_SoftStretch(src.get(), NULL, dst.get(), NULL), 0);
    }
    EXPECT_EQ(HUX_GetNumAllocations(), before);
}

TEST(Stretch, Errors)
{
    SurfacePtr a = MakeSurface(8, 8, HUX_PIXELFORMAT_RGBA8888);
    SurfacePtr b = MakeSurface(8, 8, HUX_PIXELFORMAT_ABGR8888);
    SurfacePtr c = MakeSurface(8, 8, HUX_PIXELFORMAT_RGBA8888);
    EXPECT_FAILS_WITH(HUX_SoftStretch(a.get(), NULL, b.get(), NULL), "Only works with same format surfaces");
    EXPECT_FAILS_WITH(HUX_SoftStretchLinear(a.get(), NULL, b.get(), NULL), "Only works with same format surfaces");
    // Four bytes per pixel are not enough: ARGB2101010 has them too, but its channels cross byte
    // borders and cannot be mixed byte by byte. Nor does a mix of two INDEX8 palette indices give
    // a colour between them.
    for (uint32_t format :
         {HUX_PIXELFORMAT_RGB24, HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_ARGB2101010, HUX_PIXELFORMAT_INDEX8}) {
        SurfacePtr s = MakeSurface(4, 4, format), d = MakeSurface(4, 4, format);
        EXPECT_FAILS_WITH(HUX_SoftStretchLinear(s.get(), NULL, d.get(), NULL), "Wrong format");
    }
    for (uint32_t format : {HUX_PIXELFORMAT_INDEX1MSB, HUX_PIXELFORMAT_INDEX4LSB}) {
        SurfacePtr s = MakeSurface(4, 4, format), d = MakeSurface(8, 8, format);
        EXPECT_FAILS_WITH(HUX_SoftStretch(s.get(), NULL, d.get(), NULL), "Wrong format");
    }

    // The surfaces are 8 x 8, so 7 + 2 passes the edge. In the last entry x + w would overflow an
    // int, and a wrapped sum must not let it through.
    const HUX_Rect bad_src[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {7, 0, 2, 2},
                                {0, 7, 2, 2},  {0, 0, 9, 1},  {0x7FFFFFFF, 0, 0x7FFFFFFF, 1}};
    for (const HUX_Rect &r : bad_src) {
        EXPECT_FAILS_WITH(HUX_SoftStretch(a.get(), &r, c.get(), NULL), "Invalid source blit rectangle");
        EXPECT_FAILS_WITH(HUX_SoftStretch(a.get(), NULL, c.get(), &r), "Invalid destination blit rectangle");
    }
    // Nothing to sample from an empty source rectangle.
    const HUX_Rect empty = {3, 3, 0, 2}, flat = {8, 0, 0, 8};
    EXPECT_FAILS_WITH(HUX_SoftStretch(a.get(), &empty, c.get(), NULL), "Invalid source blit rectangle");
    EXPECT_FAILS_WITH(HUX_SoftStretchLinear(a.get(), &flat, c.get(), NULL), "Invalid source blit rectangle");

    // An empty destination rectangle draws nothing and succeeds.
    const HUX_Rect nothing = {2, 2, 0, 4};
    HUX_ClearError();
    // The source is empty as well, so an empty destination has to settle the call before the
    // source is refused.
    EXPECT_EQ(HUX_SoftStretch(a.get(), &empty, c.get(), &nothing), 0);
    EXPECT_EQ(HUX_SoftStretchLinear(a.get(), NULL, c.get(), &nothing), 0);
    EXPECT_STREQ(HUX_GetError(), "");

    // Sides above 65535, on surfaces without pixels: refused before any access.
    HUX_Surface *huge = HUX_CreateRGBSurfaceWithFormatFrom(NULL, 65536, 1, 0, 0, HUX_PIXELFORMAT_RGBA8888);
    const HUX_Rect wide = {0, 0, 65536, 1};
    EXPECT_FAILS_WITH(HUX_SoftStretch(huge, &wide, c.get(), NULL), "Size too large for scaling");
    EXPECT_FAILS_WITH(HUX_SoftStretch(c.get(), NULL, huge, &wide), "Size too large for scaling");
    HUX_FreeSurface(huge);

    // Surfaces without pixels are refused, not read.
    HUX_Surface *bare = HUX_CreateRGBSurfaceWithFormatFrom(NULL, 8, 8, 0, 32, HUX_PIXELFORMAT_RGBA8888);
    EXPECT_FAILS_WITH(HUX_SoftStretch(bare, NULL, c.get(), NULL), "Parameter 'src' is invalid");
    EXPECT_FAILS_WITH(HUX_SoftStretchLinear(c.get(), NULL, bare, NULL), "Parameter 'dst' is invalid");
    HUX_FreeSurface(bare);
    EXPECT_FAILS_WITH(HUX_SoftStretch(NULL, NULL, c.get(), NULL), "Parameter 'src' is invalid");
    EXPECT_FAILS_WITH(HUX_SoftStretchLinear(c.get(), NULL, NULL, NULL), "Parameter 'dst' is invalid");
}

}  // namespace
