// The conversion mode, its matrix per image, and where the planes of each
// layout lie.
#include "yuv_test_util.h"
// After the library headers.
#include "hux_alloc_check.h"

namespace {

using namespace hux_yuv_test;

// No mode is set here first, so the check holds only while whatever ran earlier in the process has
// left the initial mode in place.
TEST(YUVMode, StartsAtBT601)
{
    EXPECT_EQ(HUX_GetYUVConversionMode(), HUX_YUV_CONVERSION_BT601);
}

TEST(YUVMode, ResolutionAndMatrixIndex)
{
    // The automatic choice turns on the height alone: 576 rows still give BT.601 and 577 give
    // BT.709, while a width of 4000 at 576 rows changes nothing. Zero and negative heights count
    // as small. An explicit mode ignores the size, and values outside the enumeration, 7 and -1,
    // come back unchanged.
    const struct {
        int mode, w, h;
        int resolved;
    } cases[] = {
        {HUX_YUV_CONVERSION_AUTOMATIC, 720, 576, HUX_YUV_CONVERSION_BT601},
        {HUX_YUV_CONVERSION_AUTOMATIC, 720, 577, HUX_YUV_CONVERSION_BT709},
        {HUX_YUV_CONVERSION_AUTOMATIC, 4000, 576, HUX_YUV_CONVERSION_BT601},
        {HUX_YUV_CONVERSION_AUTOMATIC, 1, 0, HUX_YUV_CONVERSION_BT601},
        {HUX_YUV_CONVERSION_AUTOMATIC, 1, -5, HUX_YUV_CONVERSION_BT601},
        {HUX_YUV_CONVERSION_JPEG, 1920, 1080, HUX_YUV_CONVERSION_JPEG},
        {HUX_YUV_CONVERSION_BT601, 1920, 1080, HUX_YUV_CONVERSION_BT601},
        {HUX_YUV_CONVERSION_BT709, 16, 16, HUX_YUV_CONVERSION_BT709},
        {7, 16, 16, 7},
        {-1, 16, 16, -1},
    };
    for (const auto &c : cases) {
        ScopedYUVMode mode(c.mode);
        EXPECT_EQ((int)HUX_GetYUVConversionMode(), c.mode);
        EXPECT_EQ((int)HUX_GetYUVConversionModeForResolution(c.w, c.h), c.resolved) << c.mode << " " << c.h;
        // 99 is no matrix index, so a refused call that wrote its output would show below.
        uint32_t index = 99;
        // A resolved mode from 0 to 2 is its own matrix index; 7 and -1 take the other branch and
        // must fail.
        if (c.resolved >= 0 && c.resolved <= 2) {
            EXPECT_EQ(GetYUVConversionType(c.w, c.h, &index), 0);
            EXPECT_EQ(index, (uint32_t)c.resolved);
        } else {
            // Cleared so that the text compared can't be left over from an earlier failure.
            HUX_ClearError();
            EXPECT_EQ(GetYUVConversionType(c.w, c.h, &index), -1);
            EXPECT_STREQ(HUX_GetError(), "Unexpected YUV conversion mode");
            EXPECT_EQ(index, 99u);
        }
    }
}

TEST(YUVLayout, Families)
{
    for (uint32_t f : kYUVFormats) {
        EXPECT_EQ(IsPacked4Format(f), IsPacked(f) ? 1 : 0) << HUX_GetPixelFormatName(f);
        EXPECT_EQ(IsPlanar2x2Format(f), IsPacked(f) ? 0 : 1) << HUX_GetPixelFormatName(f);
    }
    // An RGB format, the external one and zero belong to neither family, so a 0 from one predicate
    // doesn't imply a 1 from the other.
    for (uint32_t f : {(uint32_t)HUX_PIXELFORMAT_ARGB8888, (uint32_t)HUX_PIXELFORMAT_EXTERNAL_OES, 0u}) {
        EXPECT_EQ(IsPacked4Format(f), 0);
        EXPECT_EQ(IsPlanar2x2Format(f), 0);
    }
}

TEST(YUVLayout, PlanePointersAndStrides)
{
    // y, u and v are byte offsets from the image. YV12 at 64x48 has 64 * 48 = 3072 luma bytes,
    // then V, then U 32 * 24 = 768 bytes later at 3840. Odd sizes round up: IYUV at 641x3 has
    // chroma rows of 321 bytes, two of them, so V follows U by 642.
    const struct {
        uint32_t format;
        int w, h, pitch;
        ptrdiff_t y, u, v;
        uint32_t y_stride, uv_stride;
    } cases[] = {
        {HUX_PIXELFORMAT_YV12, 64, 48, 64, 0, 3840, 3072, 64, 32},
        {HUX_PIXELFORMAT_IYUV, 641, 3, 641, 0, 1923, 1923 + 642, 641, 321},
        {HUX_PIXELFORMAT_NV12, 7, 5, 7, 0, 35, 36, 7, 8},
        {HUX_PIXELFORMAT_NV21, 7, 5, 7, 0, 36, 35, 7, 8},
        {HUX_PIXELFORMAT_YUY2, 10, 3, 40, 0, 1, 3, 40, 40},
        {HUX_PIXELFORMAT_UYVY, 10, 3, 40, 1, 0, 2, 40, 40},
        {HUX_PIXELFORMAT_YVYU, 10, 3, 40, 0, 3, 1, 40, 40},
        // The width plays no part.
        {HUX_PIXELFORMAT_YV12, 1, 48, 64, 0, 3840, 3072, 64, 32},
        {HUX_PIXELFORMAT_YV12, 1000, 48, 64, 0, 3840, 3072, 64, 32},
    };
    // The test compares pointers and never reads through them, so the image needs no storage of
    // the sizes named above.
    static uint8_t image[8];
    for (const auto &c : cases) {
        const uint8_t *y, *u, *v;
        uint32_t ys, uvs;
        ASSERT_EQ(GetYUVPlanes(c.w, c.h, c.format, image, c.pitch, &y, &u, &v, &ys, &uvs), 0);
        EXPECT_EQ(y - image, c.y) << HUX_GetPixelFormatName(c.format);
        EXPECT_EQ(u - image, c.u) << HUX_GetPixelFormatName(c.format);
        EXPECT_EQ(v - image, c.v) << HUX_GetPixelFormatName(c.format);
        EXPECT_EQ(ys, c.y_stride);
        EXPECT_EQ(uvs, c.uv_stride);
    }
}

TEST(YUVLayout, PlanesOfBeyondTwoGigabytesDoNotWrap)
{
    static uint8_t image[8];
    const uint8_t *y, *u, *v;
    uint32_t ys, uvs;
    ASSERT_EQ(GetYUVPlanes(65536, 65536, HUX_PIXELFORMAT_IYUV, image, 65536, &y, &u, &v, &ys, &uvs), 0);
    // The luma plane is 2^32 bytes, which a 32-bit product would turn into 0 and so put U on top
    // of Y. Each chroma plane is 2^30 bytes.
    EXPECT_EQ((uint64_t)(u - image), 65536ull * 65536ull);
    EXPECT_EQ((uint64_t)(v - u), 32768ull * 32768ull);
}

TEST(YUVLayout, OtherFormatsAreRefusedAndLeaveTheOutputs)
{
    static uint8_t image[8];
    // The outputs start at known values and aren't reset between the three calls, so the single
    // check at the end serves all of them.
    const uint8_t *y = image, *u = image, *v = image;
    uint32_t ys = 1, uvs = 1;
    EXPECT_FAILS_WITH(GetYUVPlanes(4, 4, HUX_PIXELFORMAT_EXTERNAL_OES, image, 4, &y, &u, &v, &ys, &uvs),
                      "GetYUVPlanes(): Unsupported YUV format: HUX_PIXELFORMAT_EXTERNAL_OES");
    // A code with no known name is reported as UNKNOWN, while RGB565 below is refused under its
    // own name.
    EXPECT_FAILS_WITH(GetYUVPlanes(4, 4, HUX_DEFINE_PIXELFOURCC('A', 'B', 'C', 'D'), image, 4, &y, &u, &v, &ys, &uvs),
                      "GetYUVPlanes(): Unsupported YUV format: HUX_PIXELFORMAT_UNKNOWN");
    EXPECT_FAILS_WITH(GetYUVPlanes(4, 4, HUX_PIXELFORMAT_RGB565, image, 4, &y, &u, &v, &ys, &uvs),
                      "GetYUVPlanes(): Unsupported YUV format: HUX_PIXELFORMAT_RGB565");
    EXPECT_TRUE(y == image && u == image && v == image && ys == 1 && uvs == 1);
}

}  // namespace
