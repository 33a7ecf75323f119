// RGB to YUV: every layout and matrix against the single-precision formula,
// hand-worked colours, the chroma means, pitches and refusals.
#include "yuv_test_util.h"

namespace {

using namespace hux_yuv_test;

// Luma offset, then the Y, U and V rows (factors of R, G and B).
const struct {
    // Added to luma after truncation; Reference passes 128 for the chroma rows instead.
    int offset;
    float y[3], u[3], v[3];
} kFactors[3] = {
    {0, {0.299f, 0.587f, 0.114f}, {-0.1687f, -0.3313f, 0.5f}, {0.5f, -0.4187f, -0.0813f}},
    {16, {0.2568f, 0.5041f, 0.0979f}, {-0.1482f, -0.2910f, 0.4392f}, {0.4392f, -0.3678f, -0.0714f}},
    {16, {0.1826f, 0.6142f, 0.0620f}, {-0.1006f, -0.3386f, 0.4392f}, {0.4392f, -0.3989f, -0.0403f}},
};

struct Colour {
    unsigned r, g, b;
};

// Each product and sum rounded to single precision on its own, in order;
// then truncation toward zero.
uint8_t Row(const float f[3], int offset, Colour c)
{
    // The volatile variables force each product and sum to be stored as a float, so the compiler
    // can neither fuse a multiply with an add nor carry extra precision. Either could move a sum
    // across a whole number and change the expected byte.
    volatile float p = f[0] * (float)c.r;
    volatile float q = f[1] * (float)c.g;
    p = p + q;
    q = f[2] * (float)c.b;
    p = p + q;
    // The half is added before a truncation toward zero, so negative sums do not round like
    // positive ones. U of red under matrix 0 is about -43.02, then -42.52, which truncates to -42
    // and gives 86; a floor would give 85.
    const float s = p + 0.5f;
    const int t = (int)s + offset;
    // The upper limit is reached by real colours: V of red under matrix 0 is 127.5 + 0.5 = 128,
    // and with the offset 256, which becomes 255.
    return (uint8_t)(t < 0 ? 0 : t > 255 ? 255 : t);
}

// Luma comes from the pixel's own colour and chroma from the mean of its group, so the two are
// passed separately.
Sample Reference(int matrix, Colour luma, Colour chroma)
{
    const auto &f = kFactors[matrix];
    return {Row(f.y, f.offset, luma), Row(f.u, 128, chroma), Row(f.v, 128, chroma)};
}

// The top byte is dropped, so alpha cannot influence an expected value.
Colour At(const std::vector<uint32_t> &px, int w, int x, int y)
{
    const uint32_t p = px[(size_t)y * w + x];
    return {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
}

// The floored mean of the pixels that share a chroma sample with (x, y).
Colour ChromaColour(const std::vector<uint32_t> &px, int w, int h, bool packed, int x, int y)
{
    // Clearing the lowest bit finds the start of the pair. Packed formats share chroma only along
    // a row, the others also between two rows.
    const int x0 = x & ~1, y0 = packed ? y : y & ~1;
    // At an odd right or bottom edge the group shrinks instead of reading outside the image: the
    // last corner of a planar 3x3 image is averaged from itself alone.
    const int x1 = std::min(x0 + 1, w - 1), y1 = packed ? y : std::min(y0 + 1, h - 1);
    unsigned r = 0, g = 0, b = 0, n = 0;
    for (int yy = y0; yy <= y1; ++yy) {
        for (int xx = x0; xx <= x1; ++xx) {
            const Colour c = At(px, w, xx, yy);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    }
    // A group holds 1, 2 or 4 pixels, so a shift divides exactly by the count and floors the mean:
    // 3 and 4 give 7 >> 1 = 3.
    const int shift = n == 4 ? 2 : n == 2 ? 1 : 0;
    return {r >> shift, g >> shift, b >> shift};
}

// The destination after a conversion of the given ARGB8888 pixels.
std::vector<uint8_t> Expected(const std::vector<uint32_t> &px, int w, int h, int matrix, uint32_t format, int pitch,
                              std::vector<uint8_t> dst)
{
    // dst is taken by value with the caller's sentinels in it, and bytes that belong to no sample
    // keep them. Pixels of one group write the same chroma bytes repeatedly, which is harmless
    // because ChromaColour returns the same mean for each of them.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Sample s = Reference(matrix, At(px, w, x, y), ChromaColour(px, w, h, IsPacked(format), x, y));
            const SampleOffsets o = Offsets(format, h, pitch, x, y);
            dst[o.y] = s.y;
            dst[o.u] = s.u;
            dst[o.v] = s.v;
            if (IsPacked(format) && x == w - 1 && (w & 1)) {  // an odd last pixel fills its group
                // In a packed row of width 3, the luma of pixel 2 is also expected in the slot of
                // a pixel 3 that does not exist.
                dst[Offsets(format, h, pitch, x + 1, y).y] = s.y;
            }
        }
    }
    return dst;
}

// The generator yields the same sequence for a given seed on every standard library. All 32 bits
// are random, so the alpha bytes vary too.
std::vector<uint32_t> RandomPixels(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> px((size_t)w * h);
    for (uint32_t &p : px) p = (uint32_t)rng();
    return px;
}

// The pixels in rows of the given pitch.
std::vector<uint8_t> Rows(const std::vector<uint32_t> &px, int w, int h, int pitch)
{
    // The padding between rows holds sentinels, so reading it as pixels would disturb the result.
    std::vector<uint8_t> out = Sentinels((size_t)pitch * h);
    for (int y = 0; y < h; ++y) memcpy(&out[(size_t)y * pitch], &px[(size_t)y * w], (size_t)w * 4);
    return out;
}

TEST(RGBToYUV, EveryLayoutAndMatrixMatchesTheFormula)
{
    for (int matrix = 0; matrix < 3; ++matrix) {
        // The index into kFactors also serves as the conversion mode, so the table must keep the
        // order of the mode values.
        ScopedYUVMode mode(matrix);
        for (uint32_t format : kYUVFormats) {
            for (const auto &size : kSizes) {
                // With a pad of 5 the source pitch is no multiple of 4, so later rows do not start
                // on a pixel-sized boundary.
                for (int pad : {0, 5}) {
                    const std::vector<uint32_t> px = RandomPixels(size.w, size.h, (unsigned)(size.w * 7 + size.h));
                    const std::vector<uint8_t> src = Rows(px, size.w, size.h, size.w * 4 + pad);
                    const int pitch = RowBytes(format, size.w) + pad;
                    std::vector<uint8_t> dst = Sentinels(ImageSize(format, size.h, pitch));
                    // Has to be computed before the conversion, while dst still holds nothing but
                    // sentinels.
                    const std::vector<uint8_t> want = Expected(px, size.w, size.h, matrix, format, pitch, dst);
                    ASSERT_EQ(HUX_ConvertPixels(size.w, size.h, HUX_PIXELFORMAT_ARGB8888, src.data(), size.w * 4 + pad,
                                                format, dst.data(), pitch),
                              0)
                        << HUX_GetError();
                    // Compares the whole buffer, so a stray write into the padding fails as well
                    // as a wrong sample.
                    ASSERT_EQ(dst, want) << "matrix " << matrix << " " << HUX_GetPixelFormatName(format) << " "
                                         << size.w << "x" << size.h << " pad " << pad;
                }
            }
        }
    }
}

TEST(RGBToYUV, HandWorkedColours)
{
    const struct {
        int matrix;
        uint32_t argb;
        int y, u, v;
    } cases[] = {
        {1, 0xFF000000, 16, 128, 128},
        {1, 0xFFFFFFFF, 235, 128, 128},
        {1, 0xFFFF0000, 81, 91, 240},
        {1, 0xFF0000FF, 41, 240, 111},
        {1, 0xFFFFFF00, 210, 17, 146},
        {0, 0xFFFF0000, 76, 86, 255},
        {0, 0xFF0000FF, 29, 255, 108},
        {2, 0xFFFF0000, 63, 103, 240},
        {0, 0xFF404040, 64, 128, 128},
        {2, 0x00C8C8C8, 188, 128, 128},
        // Sums that a fused multiply-add would round across a whole value.
        {0, 0xFF042810, 26, 123, 113},
        {0, 0xFF060505, 5, 128, 128},
        {1, 0xFF763D19, 79, 105, 156},
        {2, 0xFF0189D6, 114, 175, 66},
    };
    for (const auto &c : cases) {
        ScopedYUVMode mode(c.matrix);
        // One pixel in IYUV takes three bytes, in the order Y, U, V. The chroma group is the pixel
        // itself, so no averaging blurs the expected values.
        uint8_t yuv[3];
        ASSERT_EQ(HUX_ConvertPixels(1, 1, HUX_PIXELFORMAT_ARGB8888, &c.argb, 4, HUX_PIXELFORMAT_IYUV, yuv, 1), 0);
        EXPECT_EQ(yuv[0], c.y) << std::hex << c.argb << " matrix " << c.matrix;
        EXPECT_EQ(yuv[1], c.u) << std::hex << c.argb << " matrix " << c.matrix;
        EXPECT_EQ(yuv[2], c.v) << std::hex << c.argb << " matrix " << c.matrix;
    }
}

// Any other source is first widened to ARGB8888 by a blit; the top byte of
// RGB888 and every alpha play no part.
TEST(RGBToYUV, OtherSourcesGoThroughARGB8888)
{
    const uint32_t sources[] = {HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_ABGR8888, HUX_PIXELFORMAT_BGR24,
                                HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_ARGB1555};
    const int w = 5, h = 3;
    for (uint32_t source : sources) {
        // The extra byte makes the pitch differ from the packed row, so the widening step has to
        // honour it.
        const int pitch = w * (int)HUX_BYTESPERPIXEL(source) + 1;
        const std::vector<uint8_t> src = Sentinels((size_t)pitch * h);
        std::vector<uint32_t> argb((size_t)w * h);
        // The library's own widening supplies the reference pixels; this test checks that the
        // direct call agrees with the two separate steps, not that the widening is right.
        ASSERT_EQ(HUX_ConvertPixels(w, h, source, src.data(), pitch, HUX_PIXELFORMAT_ARGB8888, argb.data(), w * 4), 0);
        // Gives the pixels differing alphas while keeping their colours. Values above 255 lose
        // their high bits in the shift: pixel 14 has 560, which leaves 48. If alpha counted, the
        // two results would differ.
        for (size_t i = 0; i < argb.size(); ++i) argb[i] = (argb[i] & 0xFFFFFF) | (uint32_t)(i * 40) << 24;
        for (uint32_t format : kYUVFormats) {
            const int yuv_pitch = RowBytes(format, w);
            std::vector<uint8_t> got(ImageSize(format, h, yuv_pitch)), want(got.size());
            ASSERT_EQ(HUX_ConvertPixels(w, h, source, src.data(), pitch, format, got.data(), yuv_pitch), 0)
                << HUX_GetError();
            ASSERT_EQ(
                HUX_ConvertPixels(w, h, HUX_PIXELFORMAT_ARGB8888, argb.data(), w * 4, format, want.data(), yuv_pitch),
                0);
            EXPECT_EQ(got, want) << HUX_GetPixelFormatName(source) << " -> " << HUX_GetPixelFormatName(format);
        }
    }
}

TEST(RGBToYUV, ChromaFromFlooredMeans)
{
    // R values 10, 11, 11, 11 give a mean of 10: the same chroma as a flat 10.
    const uint32_t block[4] = {0xFF0A0000, 0xFF0B0000, 0xFF0B0000, 0xFF0B0000};
    const uint32_t flat[4] = {0xFF0A0000, 0xFF0A0000, 0xFF0A0000, 0xFF0A0000};
    uint8_t a[6], b[6];
    ASSERT_EQ(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_ARGB8888, block, 8, HUX_PIXELFORMAT_YV12, a, 2), 0);
    ASSERT_EQ(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_ARGB8888, flat, 8, HUX_PIXELFORMAT_YV12, b, 2), 0);
    // In a 2x2 YV12 image bytes 0 to 3 are luma, which does differ between the two blocks, so only
    // the V and U bytes that follow are compared.
    EXPECT_EQ(a[4], b[4]);
    EXPECT_EQ(a[5], b[5]);
}

TEST(RGBToYUV, AutomaticModeByHeight)
{
    // In this mode the height selects the matrix: up to 576 rows it is matrix 1, above that matrix
    // 2.
    ScopedYUVMode mode(HUX_YUV_CONVERSION_AUTOMATIC);
    for (int h : {576, 577}) {
        std::vector<uint32_t> red((size_t)h, 0xFFFF0000);
        std::vector<uint8_t> yuy2((size_t)h * 4);
        ASSERT_EQ(
            HUX_ConvertPixels(1, h, HUX_PIXELFORMAT_ARGB8888, red.data(), 4, HUX_PIXELFORMAT_YUY2, yuy2.data(), 4), 0);
        // The first byte of YUY2 is luma. Red gives 65.48 + 0.5, truncated to 65, plus 16 = 81
        // under matrix 1, and 46.56 + 0.5, truncated to 47, plus 16 = 63 under matrix 2.
        EXPECT_EQ(yuy2[0], h > 576 ? 63 : 81) << h;
    }
}

TEST(RGBToYUV, NegativeSourcePitchReadsUpwards)
{
    const std::vector<uint32_t> px = RandomPixels(3, 3, 5);
    const std::vector<uint32_t> flipped = {px[6], px[7], px[8], px[3], px[4], px[5], px[0], px[1], px[2]};
    // 9 luma bytes, then two chroma rows of 4 bytes each, since an odd width of 3 still needs two
    // U and V pairs.
    uint8_t up[17], down[17];
    // The pointer names the first row to be read, which is stored last, and the pitch of -12 steps
    // back one row of three pixels. The rows arrive in the order of px.
    ASSERT_EQ(HUX_ConvertPixels(3, 3, HUX_PIXELFORMAT_ARGB8888, &flipped[6], -12, HUX_PIXELFORMAT_NV12, up, 3), 0);
    ASSERT_EQ(HUX_ConvertPixels(3, 3, HUX_PIXELFORMAT_ARGB8888, px.data(), 12, HUX_PIXELFORMAT_NV12, down, 3), 0);
    EXPECT_EQ(0, memcmp(up, down, sizeof(up)));
}

TEST(RGBToYUV, DestinationPitches)
{
    const std::vector<uint32_t> px = RandomPixels(5, 2, 9);
    std::vector<uint8_t> dst = Sentinels(64);
    const std::vector<uint8_t> before = dst;
    // Five pixels need three YUY2 groups of 4 bytes, so 12 is the smallest pitch and 11 is
    // refused.
    EXPECT_FAILS_WITH(
        HUX_ConvertPixels(5, 2, HUX_PIXELFORMAT_ARGB8888, px.data(), 20, HUX_PIXELFORMAT_YUY2, dst.data(), 11),
        "Destination pitch is too small, expected at least 12\n");
    // Planar rows below the width would make the planes overlap.
    EXPECT_FAILS_WITH(
        HUX_ConvertPixels(5, 2, HUX_PIXELFORMAT_ARGB8888, px.data(), 20, HUX_PIXELFORMAT_NV21, dst.data(), 4),
        "Destination pitch is too small, expected at least 5\n");
    // A negative pitch is allowed for the source but refused here, with the same message as one
    // that is too small.
    EXPECT_FAILS_WITH(
        HUX_ConvertPixels(5, 2, HUX_PIXELFORMAT_ARGB8888, px.data(), 20, HUX_PIXELFORMAT_YV12, dst.data() + 40, -5),
        "Destination pitch is too small, expected at least 5\n");
    // The refusals must come before the first write, so dst is still untouched.
    EXPECT_EQ(dst, before);
    EXPECT_EQ(HUX_ConvertPixels(5, 2, HUX_PIXELFORMAT_ARGB8888, px.data(), 20, HUX_PIXELFORMAT_YUY2, dst.data(), 12),
              0);
}

TEST(RGBToYUV, ReadsAndWritesStayInsideExactBuffers)
{
    for (uint32_t format : kYUVFormats) {
        for (const auto &size : kSizes) {
            const std::vector<uint32_t> px = RandomPixels(size.w, size.h, 1);
            GuardedBuffer in(px.size() * 4);
            memcpy(in.AtEnd(), px.data(), px.size() * 4);
            // The smallest pitch, so the buffers have no slack and an access past either end
            // faults. Only the return value is checked here; the bytes are compared in the formula
            // test.
            const int pitch = RowBytes(format, size.w);
            GuardedBuffer out(ImageSize(format, size.h, pitch));
            EXPECT_EQ(HUX_ConvertPixels(size.w, size.h, HUX_PIXELFORMAT_ARGB8888, in.AtEnd(), size.w * 4, format,
                                        out.AtEnd(), pitch),
                      0);
        }
    }
}

TEST(RGBToYUV, Refusals)
{
    const uint32_t px[4] = {0};
    std::vector<uint8_t> dst = Sentinels(32);
    const std::vector<uint8_t> before = dst;
    EXPECT_FAILS_WITH(
        HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_ARGB8888, px, 8, HUX_PIXELFORMAT_EXTERNAL_OES, dst.data(), 8),
        "Unsupported YUV destination format: HUX_PIXELFORMAT_EXTERNAL_OES");
    // A code that belongs to no known format is refused too, and its name in the message falls
    // back to the unknown one.
    EXPECT_FAILS_WITH(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_ARGB8888, px, 8,
                                        HUX_DEFINE_PIXELFOURCC('A', 'B', 'C', 'D'), dst.data(), 8),
                      "Unsupported YUV destination format: HUX_PIXELFORMAT_UNKNOWN");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_INDEX8, px, 2, HUX_PIXELFORMAT_YV12, dst.data(), 2),
                      "Indexed pixel formats not supported");
    {
        // The enclosing braces limit the invalid mode to this one call, so the out-of-memory case
        // below does not run under it.
        ScopedYUVMode mode(9);
        EXPECT_FAILS_WITH(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_ARGB8888, px, 8, HUX_PIXELFORMAT_YV12, dst.data(), 2),
                          "Unexpected YUV conversion mode");
    }
    {
        // RGB565 is used because it has to be widened to ARGB8888 first, and that step reports the
        // failed allocation.
        FailingAllocations fail(0);
        EXPECT_FAILS_WITH(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_RGB565, px, 4, HUX_PIXELFORMAT_YV12, dst.data(), 2),
                          "Out of memory");
    }
    EXPECT_EQ(dst, before);
}

TEST(RGBToYUV, EmptyImagesWriteNothing)
{
    const uint32_t px[4] = {0};
    std::vector<uint8_t> dst = Sentinels(32);
    const std::vector<uint8_t> before = dst;
    // One source that converts directly and one that is widened first, because an empty image has
    // to succeed on both paths.
    for (uint32_t src_format : {(uint32_t)HUX_PIXELFORMAT_ARGB8888, (uint32_t)HUX_PIXELFORMAT_RGB565}) {
        for (uint32_t format : kYUVFormats) {
            EXPECT_EQ(HUX_ConvertPixels(0, 2, src_format, px, 8, format, dst.data(), 8), 0);
            EXPECT_EQ(HUX_ConvertPixels(2, 0, src_format, px, 8, format, dst.data(), 8), 0);
        }
    }
    EXPECT_EQ(dst, before);
}

}  // namespace
