// YUV to RGB: every layout into every destination a kernel writes, against
// the fixed-point formula pixel by pixel, with both kernel choices; the
// kernels on parts of an image; the front's refusals.
#include <cmath>

#include "pixels/yuv/yuv_rgb.h"
#include "yuv_test_util.h"

namespace {

using namespace hux_yuv_test;

// The matrices: luma offset, then factors with 6 fraction bits.
const struct {
    // Rows are indexed by the same number that ScopedYUVMode gets in the tests below. Row 0 uses
    // the whole luma range at a gain of 64/64. Rows 1 and 2 start at Y 16 with 75/64, so Y 235
    // gives 219 * 75 = 16425, or 256 after the fraction is dropped, which clamps to 255.
    int offset, y, vr, ug, vg, ub;
} kMatrices[3] = {
    {0, 64, 90, -22, -46, 113},
    {16, 75, 102, -25, -52, 129},
    {16, 75, 115, -14, -34, 135},
};

// Drops the 6 fraction bits by rounding down, with no half added, and only then clamps: 8250 is
// 128.9 and gives 128, 16425 gives 256 and so 255, and -255 gives -4 and so 0.
uint8_t Channel(int sum)
{
    const int q = (int)std::floor(sum / 64.0);
    return (uint8_t)(q < 0 ? 0 : q > 255 ? 255 : q);
}

struct RGB {
    uint8_t r, g, b;
};

// Keeps luma and chroma terms in 64ths until Channel, so each channel is rounded once. Matrix 2
// with Y 81, U 90, V 240: luma is 65 * 75 = 4875, u is -38 and v is 112. Red is 4875 + 12880 =
// 17755, clamped to 255; green is 4875 + 532 - 3808 = 1599, so 24; blue is 4875 - 5130 = -255, so
// 0.
RGB Reference(int matrix, Sample s)
{
    const auto &m = kMatrices[matrix];
    // Chroma is stored with 128 as zero. At U = V = 128 every chroma term vanishes and the three
    // channels are equal.
    const int luma = (s.y - m.offset) * m.y, u = s.u - 128, v = s.v - 128;
    return {Channel(luma + v * m.vr), Channel(luma + u * m.ug + v * m.vg), Channel(luma + u * m.ub)};
}

// The destinations a kernel writes, with their bytes per pixel.
const struct {
    // A format added here needs its own case in Put, whose default branch would otherwise write it
    // in ABGR8888 order. RGB888 and BGR888 take 4 bytes per pixel, the last of them unused, unlike
    // the 3 of RGB24.
    uint32_t format;
    int bpp;
} kTargets[] = {
    {HUX_PIXELFORMAT_RGB565, 2},   {HUX_PIXELFORMAT_RGB24, 3},    {HUX_PIXELFORMAT_RGBA8888, 4},
    {HUX_PIXELFORMAT_RGBX8888, 4}, {HUX_PIXELFORMAT_BGRA8888, 4}, {HUX_PIXELFORMAT_BGRX8888, 4},
    {HUX_PIXELFORMAT_ARGB8888, 4}, {HUX_PIXELFORMAT_RGB888, 4},   {HUX_PIXELFORMAT_ABGR8888, 4},
    {HUX_PIXELFORMAT_BGR888, 4},
};

// The bytes of one pixel; a byte without a channel holds 0xFF.
void Put(uint32_t format, uint8_t *p, RGB c)
{
    uint32_t word;
    switch (format) {
    case HUX_PIXELFORMAT_RGB565:
        // Low bits are cut, not rounded. Grey 0x80 gives 16 << 11 | 32 << 5 | 16 = 0x8410, stored
        // low byte first as 0x10, 0x84.
        word = (uint32_t)((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
        p[0] = (uint8_t)word;
        p[1] = (uint8_t)(word >> 8);
        return;
    case HUX_PIXELFORMAT_RGB24:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        return;
    case HUX_PIXELFORMAT_RGBA8888:
    case HUX_PIXELFORMAT_RGBX8888: word = (uint32_t)c.r << 24 | (uint32_t)c.g << 16 | (uint32_t)c.b << 8 | 0xFF; break;
    case HUX_PIXELFORMAT_BGRA8888:
    case HUX_PIXELFORMAT_BGRX8888: word = (uint32_t)c.b << 24 | (uint32_t)c.g << 16 | (uint32_t)c.r << 8 | 0xFF; break;
    case HUX_PIXELFORMAT_ARGB8888:
    case HUX_PIXELFORMAT_RGB888: word = 0xFF000000u | (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b; break;
    default:  // ABGR8888, BGR888
        word = 0xFF000000u | (uint32_t)c.b << 16 | (uint32_t)c.g << 8 | c.r;
        break;
    }
    // The word goes out low byte first by shifting, so the expected bytes don't depend on the byte
    // order of the machine running the test. RGBA8888 grey is 0x808080FF and becomes FF 80 80 80.
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(word >> (8 * i));
}

// What the destination holds after a conversion over the given bytes.
std::vector<uint8_t> Expected(const Image &src, uint32_t format, int bpp, int matrix, int pitch,
                              std::vector<uint8_t> dst)
{
    // The caller passes dst already filled with sentinels, and only pixel bytes are replaced here.
    // Row padding keeps its sentinels, so comparing whole buffers also catches a kernel that
    // writes past the end of a row.
    for (int y = 0; y < src.h; ++y) {
        for (int x = 0; x < src.w; ++x) {
            Put(format, &dst[(size_t)y * pitch + (size_t)x * bpp], Reference(matrix, src.At(x, y)));
        }
    }
    return dst;
}

TEST(YUVToRGB, EveryLayoutTargetAndMatrixMatchesTheFormula)
{
    for (int path : kPaths) {
        // Lives for one pass of the loop, so everything below it runs with this kernel choice.
        SimdChoice choice(path);
        for (int matrix = 0; matrix < 3; ++matrix) {
            ScopedYUVMode mode(matrix);
            for (uint32_t format : kYUVFormats) {
                for (const auto &size : kSizes) {
                    // The same padding widens source and destination rows. An odd 5 makes row
                    // starts fall on changing alignments, while 0 leaves the destination rows back
                    // to back.
                    for (int pad : {0, 5}) {
                        Image src(format, size.w, size.h, pad);
                        // The seed depends on size and padding alone, so for a given format both
                        // kernel choices and all three matrices are checked on the same image, and
                        // a failure can be repeated.
                        src.Randomise((unsigned)(size.w * 131 + size.h + pad));
                        for (const auto &t : kTargets) {
                            const int pitch = size.w * t.bpp + pad;
                            std::vector<uint8_t> dst = Sentinels((size_t)pitch * size.h);
                            // dst is copied in before the conversion runs, so want starts from the
                            // same sentinels.
                            const std::vector<uint8_t> want = Expected(src, t.format, t.bpp, matrix, pitch, dst);
                            ASSERT_EQ(HUX_ConvertPixels(size.w, size.h, format, src.bytes.data(), src.pitch, t.format,
                                                        dst.data(), pitch),
                                      0)
                                << HUX_GetError();
                            // An assertion that ends the test: one broken kernel would otherwise
                            // report a whole buffer for each size, padding and target.
                            ASSERT_EQ(dst, want)
                                << PathName(path) << " matrix " << matrix << " " << HUX_GetPixelFormatName(format)
                                << " -> " << HUX_GetPixelFormatName(t.format) << " " << size.w << "x" << size.h
                                << " pad " << pad;
                        }
                    }
                }
            }
        }
    }
}

// Expected values are worked out by hand, so they also check Reference's matrices independently.
// Matrix 0 with V = 0 and Y = 0 gives green 128 * 46 = 5888, or 92, and red below zero. Matrix 1
// with Y, U and V all 16 gives green 112 * 25 + 112 * 52 = 8624, or 134.
TEST(YUVToRGB, HandWorkedColours)
{
    const struct {
        int matrix;
        Sample s;
        RGB want;
    } cases[] = {
        {0, {128, 128, 128}, {128, 128, 128}}, {0, {255, 128, 128}, {255, 255, 255}},
        {0, {0, 128, 128}, {0, 0, 0}},         {1, {16, 128, 128}, {0, 0, 0}},
        {1, {235, 128, 128}, {255, 255, 255}}, {1, {126, 128, 128}, {128, 128, 128}},
        {0, {0, 128, 0}, {0, 92, 0}},          {0, {255, 128, 255}, {255, 163, 255}},
        {1, {16, 16, 16}, {0, 134, 0}},        {2, {81, 90, 240}, {255, 24, 0}},
    };
    for (const auto &c : cases) {
        ScopedYUVMode mode(c.matrix);
        // YV12 stores the V plane before the U plane. A 1x1 image still has one whole sample of
        // each, so it takes three bytes.
        const uint8_t yv12[3] = {c.s.y, c.s.v, c.s.u};
        uint8_t rgb[3] = {0};
        ASSERT_EQ(HUX_ConvertPixels(1, 1, HUX_PIXELFORMAT_YV12, yv12, 1, HUX_PIXELFORMAT_RGB24, rgb, 3), 0);
        EXPECT_EQ(rgb[0], c.want.r) << "matrix " << c.matrix << " Y " << (int)c.s.y;
        EXPECT_EQ(rgb[1], c.want.g) << "matrix " << c.matrix << " Y " << (int)c.s.y;
        EXPECT_EQ(rgb[2], c.want.b) << "matrix " << c.matrix << " Y " << (int)c.s.y;
    }
}

// Spells out the byte order by hand, because Put and the kernels could otherwise share the same
// mistake about it.
TEST(YUVToRGB, WordsInMemory)
{
    // JPEG mid grey: every channel 0x80.
    ScopedYUVMode mode(HUX_YUV_CONVERSION_JPEG);
    const uint8_t grey[3] = {128, 128, 128};
    const struct {
        uint32_t format;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {HUX_PIXELFORMAT_RGBA8888, {0xFF, 0x80, 0x80, 0x80}},
        {HUX_PIXELFORMAT_ARGB8888, {0x80, 0x80, 0x80, 0xFF}},
        {HUX_PIXELFORMAT_RGB565, {0x10, 0x84}},
        {HUX_PIXELFORMAT_RGB24, {0x80, 0x80, 0x80}},
        {HUX_PIXELFORMAT_BGR888, {0x80, 0x80, 0x80, 0xFF}},
        {HUX_PIXELFORMAT_RGBX8888, {0xFF, 0x80, 0x80, 0x80}},
    };
    for (const auto &c : cases) {
        // The expected bytes hold exactly one pixel, so their count serves as buffer size and as
        // destination pitch.
        std::vector<uint8_t> out(c.bytes.size());
        ASSERT_EQ(HUX_ConvertPixels(1, 1, HUX_PIXELFORMAT_IYUV, grey, 1, c.format, out.data(), (int)out.size()), 0);
        EXPECT_EQ(out, c.bytes) << HUX_GetPixelFormatName(c.format);
    }
}

// Destinations without a kernel: through an ARGB8888 image and a blit, which
// packs each channel by dropping its low bits.
TEST(YUVToRGB, OtherDestinationsGoThroughARGB8888)
{
    const uint32_t targets[] = {HUX_PIXELFORMAT_BGR24, HUX_PIXELFORMAT_RGB555, HUX_PIXELFORMAT_BGR565,
                                HUX_PIXELFORMAT_ARGB4444};
    ScopedYUVMode mode(HUX_YUV_CONVERSION_BT709);
    for (uint32_t format : kYUVFormats) {
        for (uint32_t target : targets) {
            HUX_PixelFormat *f = HUX_AllocFormat(target);
            ASSERT_NE(f, nullptr);
            // Width and height are odd, so the last column and row use chroma samples that cover
            // less than a full block, and 3 spare bytes per row show whether the blit keeps to its
            // pixels.
            const int w = 7, h = 3, bpp = f->BytesPerPixel, pitch = w * bpp + 3;
            Image src(format, w, h, 2);
            src.Randomise(5);
            std::vector<uint8_t> dst = Sentinels((size_t)pitch * h), want = dst;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Matrix 2 must stay in step with the BT709 mode set above.
                    const RGB c = Reference(2, src.At(x, y));
                    // YUV has no alpha, so the pixel is opaque. This shows in ARGB4444, whose top
                    // four bits must all be set.
                    const uint32_t px = HUX_MapRGBA(f, c.r, c.g, c.b, 0xFF);
                    // Takes the first bpp bytes of the word as it lies in memory, which on a
                    // little-endian machine are its low bytes, where formats of 2 and 3 bytes keep
                    // their pixel.
                    memcpy(&want[(size_t)y * pitch + (size_t)x * bpp], &px, (size_t)bpp);
                }
            }
            ASSERT_EQ(HUX_ConvertPixels(w, h, format, src.bytes.data(), src.pitch, target, dst.data(), pitch), 0)
                << HUX_GetError();
            EXPECT_EQ(dst, want) << HUX_GetPixelFormatName(format) << " -> " << HUX_GetPixelFormatName(target);
            HUX_FreeFormat(f);
        }
    }
}

// The SSE2 kernels convert 32-pixel blocks and hand the last row and the
// columns right of their blocks to the scalar kernel: those parts must give
// what one call over the whole image gives.
TEST(YUVToRGB, ScalarKernelsConvertPartsThatStartOnAChromaSample)
{
    // One format for each layout the kernels tell apart. The order of U and V is no concern of a
    // kernel, since GetYUVPlanes hands it separate U and V pointers.
    const struct {
        YUVLayout layout;
        uint32_t format;
    } layouts[] = {{YUV_LAYOUT_420, HUX_PIXELFORMAT_YV12},
                   {YUV_LAYOUT_422, HUX_PIXELFORMAT_UYVY},
                   {YUV_LAYOUT_NV12, HUX_PIXELFORMAT_NV21}};
    // Leaves 5 columns right of the split and one row below the first four. Both 32 and row 4 are
    // even, so each part begins on a chroma sample; an odd start would pair pixels with the wrong
    // chroma.
    const int w = 37, h = 5, split = 32;
    for (const auto &l : layouts) {
        Image src(l.format, w, h, 3);
        src.Randomise(7);
        const uint8_t *Y, *U, *V;
        uint32_t ys, uvs;
        ASSERT_EQ(GetYUVPlanes(w, h, l.format, src.bytes.data(), src.pitch, &Y, &U, &V, &ys, &uvs), 0);
        // Bytes of luma per pixel, and of chroma per pixel pair, along a row.
        const size_t luma = l.layout == YUV_LAYOUT_422 ? 2 : 1;
        // In 4:2:2 a pair is one 4-byte group holding both lumas, U and V. In NV12 and NV21 U and
        // V alternate, so the next U is 2 bytes on. For column 32 this gives chroma offsets of 16,
        // 64 and 32 bytes for 4:2:0, 4:2:2 and NV.
        const size_t chroma = l.layout == YUV_LAYOUT_420 ? 1 : l.layout == YUV_LAYOUT_422 ? 4 : 2;
        // Row 4 has chroma row 4 in 4:2:2, where every row has its own, and chroma row 2 in the
        // layouts where two rows share one.
        const size_t last_chroma_row = l.layout == YUV_LAYOUT_422 ? h - 1 : (h - 1) / 2;
        for (int word = 0; word < RGB_WORD_COUNT; ++word) {
            const YUV2RGBKernel kernel = yuv_std_kernel(l.layout, (RGBWord)word);
            const uint32_t bpp = word == RGB_WORD_RGB565 ? 2 : word == RGB_WORD_RGB24 ? 3 : 4;
            const uint32_t pitch = w * bpp + 6;
            // Six spare bytes per row hold sentinels, and both buffers start equal, so a stray
            // write in either way of converting makes them differ.
            std::vector<uint8_t> whole = Sentinels(pitch * h), parts = whole;
            kernel(w, h, Y, U, V, ys, uvs, whole.data(), pitch, 1);
            // The block part: 32 columns by the first four rows.
            kernel(split, h - 1, Y, U, V, ys, uvs, parts.data(), pitch, 1);
            // The right part covers all five rows, so its bottom corner is written again by the
            // last-row call below. Both calls must give the same pixels there.
            kernel(w - split, h, Y + split * luma, U + split / 2 * chroma, V + split / 2 * chroma, ys, uvs,
                   parts.data() + split * bpp, pitch, 1);
            // The last row at full width, as a one-row image with its own luma and chroma
            // pointers.
            kernel(w, 1, Y + (size_t)(h - 1) * ys, U + last_chroma_row * uvs, V + last_chroma_row * uvs, ys, uvs,
                   parts.data() + (size_t)(h - 1) * pitch, pitch, 1);
            EXPECT_EQ(parts, whole) << HUX_GetPixelFormatName(l.format) << " word " << word;
            // Nothing at all for an empty size.
            const std::vector<uint8_t> before = whole;
            kernel(0, h, Y, U, V, ys, uvs, whole.data(), pitch, 1);
            kernel(w, 0, Y, U, V, ys, uvs, whole.data(), pitch, 1);
            EXPECT_EQ(whole, before);
        }
    }
}

// Images of exactly their size, each ending at an inaccessible page.
TEST(YUVToRGB, ReadsAndWritesStayInsideExactBuffers)
{
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (uint32_t format : kYUVFormats) {
            for (const auto &size : kSizes) {
                Image src(format, size.w, size.h);
                src.Randomise(11);
                // The source is copied to the end of its buffer, so reading one byte too many, as
                // a wide vector load might, faults at once.
                GuardedBuffer in(src.bytes.size());
                memcpy(in.AtEnd(), src.bytes.data(), src.bytes.size());
                for (const auto &t : kTargets) {
                    // No padding, so the last pixel's last byte is the last accessible byte. A
                    // 3-byte format is the sharpest case, as a 4-byte store for the final pixel
                    // would cross the page.
                    const int pitch = size.w * t.bpp;
                    GuardedBuffer out((size_t)pitch * size.h);
                    // Only the return code is compared, as the pixel values are covered by the
                    // formula test; an overrun shows up as a crash.
                    EXPECT_EQ(
                        HUX_ConvertPixels(size.w, size.h, format, in.AtEnd(), src.pitch, t.format, out.AtEnd(), pitch),
                        0);
                }
            }
        }
    }
}

TEST(YUVToRGB, RefusalsLeaveTheDestination)
{
    Image src(HUX_PIXELFORMAT_YV12, 4, 4);
    src.Randomise(3);
    // Exactly 4 rows of 16 bytes, the size of the ARGB8888 image. One buffer serves all the
    // refusals, and the check at the end covers them together.
    std::vector<uint8_t> dst = Sentinels(64);
    const std::vector<uint8_t> before = dst;
    EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_EXTERNAL_OES, src.bytes.data(), 4,
                                        HUX_PIXELFORMAT_ARGB8888, dst.data(), 16),
                      "GetYUVPlanes(): Unsupported YUV format: HUX_PIXELFORMAT_EXTERNAL_OES");
    // The format comes before the size.
    EXPECT_FAILS_WITH(HUX_ConvertPixels(0, 4, HUX_PIXELFORMAT_EXTERNAL_OES, src.bytes.data(), 4,
                                        HUX_PIXELFORMAT_ARGB8888, dst.data(), 16),
                      "GetYUVPlanes(): Unsupported YUV format: HUX_PIXELFORMAT_EXTERNAL_OES");
    // The mode is looked up when converting, so the refusal comes from HUX_ConvertPixels with
    // otherwise valid arguments.
    for (int bad_mode : {5, 7, -1}) {
        ScopedYUVMode mode(bad_mode);
        EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YV12, src.bytes.data(), 4, HUX_PIXELFORMAT_ARGB8888,
                                            dst.data(), 16),
                          "Unexpected YUV conversion mode");
    }
    EXPECT_FAILS_WITH(
        HUX_ConvertPixels(-1, 4, HUX_PIXELFORMAT_YV12, src.bytes.data(), 4, HUX_PIXELFORMAT_ARGB8888, dst.data(), 16),
        "Parameter 'width' is invalid");
    EXPECT_FAILS_WITH(
        HUX_ConvertPixels(4, -4, HUX_PIXELFORMAT_YV12, src.bytes.data(), 4, HUX_PIXELFORMAT_ARGB8888, dst.data(), 16),
        "Parameter 'height' is invalid");
    EXPECT_FAILS_WITH(
        HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YV12, src.bytes.data(), -4, HUX_PIXELFORMAT_ARGB8888, dst.data(), 16),
        "Parameter 'src_pitch' is invalid");
    // Points at the last row, so a bottom-up image with pitch -16 would lie wholly inside dst. It
    // is refused for its sign alone.
    EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YV12, src.bytes.data(), 4, HUX_PIXELFORMAT_ARGB8888,
                                        dst.data() + 48, -16),
                      "Parameter 'dst_pitch' is invalid");
    // Through the temporary image, whose second conversion fails.
    EXPECT_FAILS_WITH(
        HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_NV12, src.bytes.data(), 4, HUX_PIXELFORMAT_INDEX8, dst.data(), 4),
        "Indexed pixel formats not supported");
    {
        // The temporary image of a destination without a kernel.
        FailingAllocations fail(0);
        // The braces end the allocation failure here, before the next case, which must run out of
        // memory by its size alone.
        EXPECT_FAILS_WITH(
            HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YV12, src.bytes.data(), 4, HUX_PIXELFORMAT_BGR24, dst.data(), 12),
            "Out of memory");
    }
    // A temporary image whose pitch cannot be represented.
    EXPECT_FAILS_WITH(HUX_ConvertPixels(0x20000000, 1, HUX_PIXELFORMAT_YUY2, src.bytes.data(), 0x40000000,
                                        HUX_PIXELFORMAT_BGR24, dst.data(), 0x60000000),
                      "Out of memory");
    // Also covers INDEX8, where the first conversion may succeed: its result belongs in the
    // temporary image and must not reach dst.
    EXPECT_EQ(dst, before);
}

TEST(YUVToRGB, EmptyImagesWriteNothing)
{
    std::vector<uint8_t> src(16, 0x80), dst = Sentinels(64);
    const std::vector<uint8_t> before = dst;
    for (uint32_t format : kYUVFormats) {
        // One target with a kernel and one that goes through the temporary image, so both routes
        // must accept an empty size as success, not as an error.
        for (uint32_t target : {(uint32_t)HUX_PIXELFORMAT_ARGB8888, (uint32_t)HUX_PIXELFORMAT_BGR24}) {
            EXPECT_EQ(HUX_ConvertPixels(0, 4, format, src.data(), 4, target, dst.data(), 16), 0);
            EXPECT_EQ(HUX_ConvertPixels(4, 0, format, src.data(), 8, target, dst.data(), 16), 0);
        }
    }
    EXPECT_EQ(dst, before);
}

}  // namespace
