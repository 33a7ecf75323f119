// The SSE2 and AVX2 RGB-to-YUV rows against the scalar ones: every colour
// under every matrix, every layout and source at odd sizes, pitches and
// addresses, colours whose sums sit on a rounding boundary, and buffers that
// end at an inaccessible page.
#include "pixels/yuv/rgb_to_yuv.h"
#include "yuv_test_util.h"

#include <cmath>

namespace {

using namespace hux_yuv_test;

struct Family {
    const char *name;
    RGB2YUVRowKernel (*kernel)(RGB2YUVLayout);
    bool avx2;
};
const Family kFamilies[] = {{"SSE2", rgb_to_yuv_sse_kernel, false}, {"AVX2", rgb_to_yuv_avx2_kernel, true}};

bool Runs(const Family &f)
{
    return !f.avx2 || HUX_HasAVX2();
}

// The first sample of a row of bytes where two differ, as text.
std::string FirstDifference(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want)
{
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            return "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + " for " + std::to_string(want[i]);
        }
    }
    return "none";
}

// Pairs of equal pixels in packed groups give each colour's Y twice and its U
// and V: a row of 65536 colours at a time, all 2^24 under each matrix (0
// JPEG, 1 BT.601, 2 BT.709).
class EveryColour : public testing::TestWithParam<int> { };

TEST_P(EveryColour, MatchesTheScalarRows)
{
    constexpr uint32_t kColours = 1 << 16;
    std::vector<uint32_t> px(2 * kColours);
    std::vector<uint8_t> want(4 * kColours), got(want.size());
    RGB2YUVMatrix m;
    ASSERT_TRUE(GetRGB2YUVMatrix(GetParam(), HUX_PIXELFORMAT_ARGB8888, false, &m));
    for (uint32_t high = 0; high < 256; ++high) {
        for (uint32_t i = 0; i < kColours; ++i) px[2 * i] = px[2 * i + 1] = 0xFF000000 | high << 16 | i;
        const uint8_t *src = (const uint8_t *)px.data();
        RGB2YUVRow row = {{src, src}, {nullptr, nullptr}, want.data(), nullptr};
        rgb_to_yuv_std_kernel(RGB2YUV_LUMA_FIRST)(row, kColours, m);
        for (const Family &f : kFamilies) {
            if (!Runs(f)) continue;
            row.first = got.data();
            ASSERT_EQ(f.kernel(RGB2YUV_LUMA_FIRST)(row, kColours, m), kColours);
            ASSERT_TRUE(got == want) << f.name << " red " << high << ", " << FirstDifference(got, want);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RGBToYUVVector, EveryColour, testing::Values(0, 1, 2));

// Each product and sum rounded to single precision once: the products of a
// float and a byte are exact in double precision, and so are the sums here
// (of magnitudes between 1/32 and 512), so no contraction can change this.
float Product(float f, uint32_t c)
{
    return (float)((double)f * c);
}

float Sum(float a, float b)
{
    return (float)((double)a + (double)b);
}

uint8_t Separate(const float (&f)[3], int offset, uint32_t r, uint32_t g, uint32_t b)
{
    const float p = Sum(Sum(Product(f[0], r), Product(f[1], g)), Product(f[2], b));
    const int t = (int)Sum(p, 0.5f) + offset;
    return (uint8_t)std::clamp(t, 0, 255);
}

// The same with the second and third products fused into their sums.
uint8_t Fused(const float (&f)[3], int offset, uint32_t r, uint32_t g, uint32_t b)
{
    const float p = std::fmaf(f[2], (float)b, std::fmaf(f[1], (float)g, Product(f[0], r)));
    const int t = (int)Sum(p, 0.5f) + offset;
    return (uint8_t)std::clamp(t, 0, 255);
}

// A row of the matrix: its factors and offset.
struct MatrixRow {
    const float (&f)[3];
    int offset;
};

// Colours whose exact sum plus a half lies on a whole number, or within
// 2^-15 of one, where the roundings decide the byte: up to 32 and 96 a row
// of each matrix.
std::vector<uint32_t> BoundaryColours(const RGB2YUVMatrix &m)
{
    std::vector<uint32_t> found;
    const MatrixRow rows[] = {{m.y, m.y_offset}, {m.first, 128}, {m.second, 128}};
    for (const MatrixRow &row : rows) {
        size_t on = 0, near = 0;
        for (uint32_t c = 0; c < (1u << 24) && (on < 32 || near < 96); c += 3) {
            const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
            const double s = (double)row.f[0] * r + (double)row.f[1] * g + (double)row.f[2] * b + 0.5;
            const double distance = std::fabs(s - std::nearbyint(s));
            if (distance == 0 ? on++ < 32 : distance < 0x1p-15 && near++ < 96) {
                found.push_back(0xFF000000 | c);
            }
        }
    }
    return found;
}

// Boundary colours, each in a 2x2 block of its own so that it is its block's
// mean too, give the separately rounded bytes on every path; some of them
// give others when a multiply-add is fused.
TEST(RGBToYUVVector, BoundaryColoursAreRoundedOnceAStepOnEveryPath)
{
    for (int matrix = 0; matrix < 3; ++matrix) {
        ScopedYUVMode mode(matrix);
        RGB2YUVMatrix m;
        ASSERT_TRUE(GetRGB2YUVMatrix(matrix, HUX_PIXELFORMAT_ARGB8888, false, &m));
        const std::vector<uint32_t> colours = BoundaryColours(m);
        ASSERT_GT(colours.size(), 100u);
        const int w = 2 * (int)colours.size(), h = 2;
        std::vector<uint32_t> px((size_t)w * h);
        std::vector<uint8_t> want((size_t)w * h + 2 * colours.size());
        size_t fused_differs = 0;
        for (size_t i = 0; i < colours.size(); ++i) {
            const uint32_t c = colours[i], r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            px[2 * i] = px[2 * i + 1] = px[w + 2 * i] = px[w + 2 * i + 1] = c;
            const uint8_t y = Separate(m.y, m.y_offset, r, g, b);
            want[2 * i] = want[2 * i + 1] = want[w + 2 * i] = want[w + 2 * i + 1] = y;
            want[(size_t)w * h + i] = Separate(m.first, 128, r, g, b);
            want[(size_t)w * h + colours.size() + i] = Separate(m.second, 128, r, g, b);
            fused_differs += Fused(m.y, m.y_offset, r, g, b) != y ||
                Fused(m.first, 128, r, g, b) != want[(size_t)w * h + i] ||
                Fused(m.second, 128, r, g, b) != want[(size_t)w * h + colours.size() + i];
        }
        EXPECT_GT(fused_differs, 0u) << "matrix " << matrix;
        for (int path : kPaths) {
            SimdChoice choice(path);
            std::vector<uint8_t> got(want.size());
            ASSERT_EQ(HUX_ConvertPixels(w, h, HUX_PIXELFORMAT_ARGB8888, px.data(), w * 4, HUX_PIXELFORMAT_IYUV,
                                        got.data(), w),
                      0);
            EXPECT_TRUE(got == want) << PathName(path) << " matrix " << matrix << ", " << FirstDifference(got, want);
        }
    }
}

// Random pixels, with boundary colours in uniform 2x2 blocks between them.
std::vector<uint8_t> TestPixels(int w, int h, int bytes_per_pixel, unsigned seed)
{
    RGB2YUVMatrix m;
    GetRGB2YUVMatrix(1, HUX_PIXELFORMAT_ARGB8888, false, &m);
    static const std::vector<uint32_t> boundary = BoundaryColours(m);
    std::mt19937 rng(seed);
    std::vector<uint8_t> px((size_t)w * h * bytes_per_pixel);
    for (uint8_t &b : px) b = (uint8_t)rng();
    if (bytes_per_pixel != 4) return px;
    for (int y = 0; y + 1 < h; y += 2) {
        for (int x = 0; x + 1 < w; x += 6) {
            const uint32_t c = boundary[rng() % boundary.size()];
            for (int i = 0; i < 4; ++i) memcpy(&px[((size_t)(y + i / 2) * w + x + i % 2) * 4], &c, 4);
        }
    }
    return px;
}

const uint32_t kSources[] = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB888,   HUX_PIXELFORMAT_ABGR8888,
                             HUX_PIXELFORMAT_BGR888,   HUX_PIXELFORMAT_RGBA8888, HUX_PIXELFORMAT_RGBX8888,
                             HUX_PIXELFORMAT_BGRA8888, HUX_PIXELFORMAT_BGRX8888, HUX_PIXELFORMAT_RGB24,
                             HUX_PIXELFORMAT_BGR24};

// Widths about the blocks of 16 (SSE2) and 32 (AVX2) pixels and their
// multiples, where the last block overlaps the one before.
const int kWidths[] = {1, 2, 15, 16, 17, 30, 31, 32, 33, 47, 63, 64, 65, 66, 97, 130};

// The conversion through the plain rows, the SSE2 ones and the AVX2 ones.
std::vector<uint8_t> ConvertWith(int path, int w, int h, uint32_t src_format, const uint8_t *src, int src_pitch,
                                 uint32_t format, int pitch)
{
    SimdChoice choice(path);
    std::vector<uint8_t> dst = Sentinels(ImageSize(format, h, pitch) + 1);
    EXPECT_EQ(HUX_ConvertPixels(w, h, src_format, src, src_pitch, format, dst.data() + 1, pitch), 0) << HUX_GetError();
    return dst;
}

TEST(RGBToYUVVector, EveryLayoutAndSourceMatchesThePlainRows)
{
    for (uint32_t src_format : kSources) {
        const int bpp = (int)HUX_BYTESPERPIXEL(src_format);
        for (uint32_t format : kYUVFormats) {
            for (int w : kWidths) {
                for (int h : {1, 2, 3, 5}) {
                    const int pad = (w + h) % 2 ? 5 : 0;
                    const int src_pitch = w * bpp + pad, pitch = RowBytes(format, w) + pad;
                    // One byte past an aligned address.
                    const std::vector<uint8_t> px = TestPixels(w, h, bpp, (unsigned)(w * 16 + h + format));
                    std::vector<uint8_t> src((size_t)src_pitch * h + 1);
                    for (int y = 0; y < h; ++y) {
                        memcpy(&src[1 + (size_t)y * src_pitch], &px[(size_t)y * w * bpp], (size_t)w * bpp);
                    }
                    ScopedYUVMode mode((w + h + (int)format) % 3);
                    const std::vector<uint8_t> want =
                        ConvertWith(HUX_PIXEL_SIMD_PLAIN, w, h, src_format, src.data() + 1, src_pitch, format, pitch);
                    for (int path : {HUX_PIXEL_SIMD_SSE, HUX_PIXEL_SIMD_AVX2}) {
                        const std::vector<uint8_t> got =
                            ConvertWith(path, w, h, src_format, src.data() + 1, src_pitch, format, pitch);
                        ASSERT_TRUE(got == want) << PathName(path) << " " << HUX_GetPixelFormatName(src_format)
                                                 << " -> " << HUX_GetPixelFormatName(format) << " " << w << "x" << h
                                                 << ", " << FirstDifference(got, want);
                    }
                }
            }
        }
    }
}

// The 32-bit and 24-bit sources are read as they stand; their alpha or
// padding byte plays no part, as in the conversion through ARGB8888.
TEST(RGBToYUVVector, DirectSourcesGiveTheBytesOfTheWayThroughARGB8888)
{
    constexpr int w = 70, h = 3;
    for (uint32_t src_format : kSources) {
        const int bpp = (int)HUX_BYTESPERPIXEL(src_format);
        const std::vector<uint8_t> px = TestPixels(w, h, bpp, src_format);
        std::vector<uint8_t> argb((size_t)w * h * 4);
        ASSERT_EQ(HUX_ConvertPixels(w, h, src_format, px.data(), w * bpp, HUX_PIXELFORMAT_ARGB8888, argb.data(), w * 4),
                  0);
        for (uint32_t format : kYUVFormats) {
            for (int path : kPaths) {
                const int pitch = RowBytes(format, w);
                EXPECT_EQ(ConvertWith(path, w, h, src_format, px.data(), w * bpp, format, pitch),
                          ConvertWith(path, w, h, HUX_PIXELFORMAT_ARGB8888, argb.data(), w * 4, format, pitch))
                    << PathName(path) << " " << HUX_GetPixelFormatName(src_format) << " -> "
                    << HUX_GetPixelFormatName(format);
            }
        }
    }
}

TEST(RGBToYUVVector, ReadsAndWritesStayInsideExactBuffers)
{
    for (int path : {HUX_PIXEL_SIMD_SSE, HUX_PIXEL_SIMD_AVX2}) {
        SimdChoice choice(path);
        for (uint32_t src_format : {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB24}) {
            const int bpp = (int)HUX_BYTESPERPIXEL(src_format);
            for (uint32_t format : kYUVFormats) {
                for (int w : kWidths) {
                    for (int h : {1, 2, 3}) {
                        const std::vector<uint8_t> px = TestPixels(w, h, bpp, (unsigned)w);
                        GuardedBuffer in(px.size());
                        memcpy(in.AtEnd(), px.data(), px.size());
                        const int pitch = RowBytes(format, w);
                        GuardedBuffer out(ImageSize(format, h, pitch));
                        EXPECT_EQ(HUX_ConvertPixels(w, h, src_format, in.AtEnd(), w * bpp, format, out.AtEnd(), pitch),
                                  0);
                    }
                }
            }
        }
    }
}

}  // namespace
