// The SSE2 and AVX2 YUV-to-RGB kernels against their scalar twins: random
// images of every small size at odd pitches and addresses, every (Y, U, V)
// under every matrix, colours whose sums leave 16 bits, and planes that end
// at an inaccessible page.
#include "pixels/yuv/yuv_rgb.h"
#include "yuv_test_util.h"

#include <memory>

namespace {

using namespace hux_yuv_test;

YUVLayout LayoutOf(uint32_t format)
{
    // The order of the samples is no part of the layout: NV12 and NV21 share one, as do the packed
    // formats, because the separate y, u and v pointers tell a kernel where each sample starts.
    // Whatever is neither packed nor NV counts as 4:2:0, so pass only YUV formats.
    if (IsPacked(format)) return YUV_LAYOUT_422;
    if (format == HUX_PIXELFORMAT_NV12 || format == HUX_PIXELFORMAT_NV21) return YUV_LAYOUT_NV12;
    return YUV_LAYOUT_420;
}

uint32_t BytesPerPixel(int word)
{
    // Pitches and buffer sizes below come from this, so a new word that isn't four bytes wide
    // needs its own case.
    return word == RGB_WORD_RGB565 ? 2 : word == RGB_WORD_RGB24 ? 3 : 4;
}

// The planes of an image held in bytes.
struct Planes {
    // These pointers borrow the caller's bytes: the buffer must outlive them and must not be
    // resized while they are in use.
    const uint8_t *y, *u, *v;
    uint32_t y_stride, uv_stride;
};

Planes PlanesOf(uint32_t format, int w, int h, const uint8_t *bytes, int pitch)
{
    Planes p;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't be
    // used in a function that has a result.
    EXPECT_EQ(GetYUVPlanes(w, h, format, bytes, pitch, &p.y, &p.u, &p.v, &p.y_stride, &p.uv_stride), 0);
    return p;
}

// Runs a kernel on the planes into a copy of the output.
std::vector<uint8_t> Convert(YUV2RGBKernel kernel, int w, int h, const Planes &p, std::vector<uint8_t> out, size_t at,
                             uint32_t pitch, uint32_t matrix)
{
    // The output is taken by value, so two kernels given the same vector start from identical
    // bytes. Comparing the whole results then also covers the bytes before the start and between
    // the rows.
    kernel(w, h, p.y, p.u, p.v, p.y_stride, p.uv_stride, out.data() + at, pitch, matrix);
    return out;
}

using Family = YUV2RGBKernel (*)(YUVLayout, RGBWord);

// The vector families and the choice that makes the conversion front take
// each; AVX2 only where the processor has it.
struct VectorFamily {
    const char *name;
    Family kernel;
    int choice;
    bool avx2;
};
const VectorFamily kSSE2 = {"SSE2", yuv_sse_kernel, HUX_PIXEL_SIMD_SSE, false};
const VectorFamily kAVX2 = {"AVX2", yuv_avx2_kernel, HUX_PIXEL_SIMD_AVX2, true};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper, and the test would go on to run AVX2 code.
#define HUX_SKIP_WITHOUT(family) \
    if ((family).avx2 && !HUX_HasAVX2()) GTEST_SKIP() << "no AVX2 here"

void EveryKernelGivesItsScalarTwinsBytes(Family family)
{
    for (uint32_t format : kYUVFormats) {
        const YUVLayout layout = LayoutOf(format);
        for (int word = 0; word < RGB_WORD_COUNT; ++word) {
            const YUV2RGBKernel sse = family(layout, (RGBWord)word);
            const YUV2RGBKernel std = yuv_std_kernel(layout, (RGBWord)word);
            // If the family handed back the scalar kernel itself, the comparisons below would pass
            // without testing anything.
            ASSERT_NE(sse, std) << HUX_GetPixelFormatName(format) << " word " << word;
            for (int w = 1; w <= 130; ++w) {
                for (int h = 1; h <= 5; ++h) {
                    // Odd pitches, and everything one byte past an aligned address.
                    Image src(format, w, h, 1 + 2 * (w % 3));
                    // The seed is built from the case, so a failing size, word and format gets the
                    // same seed on the next run.
                    src.Randomise((unsigned)(w * 8 + h + word * 1000 + format));
                    std::vector<uint8_t> in(src.bytes.size() + 1);
                    memcpy(in.data() + 1, src.bytes.data(), src.bytes.size());
                    const Planes p = PlanesOf(format, w, h, in.data() + 1, src.pitch);
                    const uint32_t pitch = w * BytesPerPixel(word) + 3;
                    // One byte more for the shifted start, and three spare bytes a row from the
                    // pitch; a stray write into any of them makes the two results differ.
                    const std::vector<uint8_t> out = Sentinels((size_t)pitch * h + 1);
                    // Neighbouring sizes take different matrices, which spares another loop: 5x2
                    // uses matrix 1 and 5x3 matrix 2.
                    const uint32_t matrix = (uint32_t)(w + h) % 3;
                    ASSERT_EQ(Convert(sse, w, h, p, out, 1, pitch, matrix),
                              Convert(std, w, h, p, out, 1, pitch, matrix))
                        << HUX_GetPixelFormatName(format) << " word " << word << " " << w << "x" << h << " matrix "
                        << matrix;
                }
            }
        }
    }
}

TEST(YUVSSE, EveryKernelGivesItsScalarTwinsBytes)
{
    EveryKernelGivesItsScalarTwinsBytes(yuv_sse_kernel);
}

TEST(YUVAVX2, EveryKernelGivesItsScalarTwinsBytes)
{
    HUX_SKIP_WITHOUT(kAVX2);
    EveryKernelGivesItsScalarTwinsBytes(yuv_avx2_kernel);
}

// Width 288 puts columns 0 to 255 in blocks (and the rest in the scalar
// part); each row shows every Y under one (U, V).
void EveryYUVUnderEveryMatrixMatchesTheScalarTwin(Family family)
{
    constexpr int w = 288;
    for (uint32_t format : {HUX_PIXELFORMAT_IYUV, HUX_PIXELFORMAT_YUY2, HUX_PIXELFORMAT_NV12}) {
        const YUVLayout layout = LayoutOf(format);
        // In the 4:2:0 layouts two rows share their chroma, so each V needs two rows: 513 rows in
        // all, against 257 for the packed format.
        const int rows_per_v = layout == YUV_LAYOUT_422 ? 1 : 2;
        const int h = 256 * rows_per_v + 1;  // the last row goes to the twin
        Image src(format, w, h);
        std::vector<size_t> u_at;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const SampleOffsets o = Offsets(format, h, src.pitch, x, y);
                // The cast wraps, so columns 256 to 287 repeat Y 0 to 31 and the last row repeats
                // V 0.
                src.bytes[o.y] = (uint8_t)x;
                src.bytes[o.v] = (uint8_t)(y / rows_per_v);
                // Records each U sample once, at the even column and first row of its group. That
                // is 144 a chroma row and 257 chroma rows, 37008 offsets, whichever the format.
                if (x % 2 == 0 && y % rows_per_v == 0) u_at.push_back(o.u);
            }
        }
        const Planes p = PlanesOf(format, w, h, src.bytes.data(), src.pitch);
        const YUV2RGBKernel sse = family(layout, RGB_WORD_ARGB);
        const YUV2RGBKernel std = yuv_std_kernel(layout, RGB_WORD_ARGB);
        std::vector<uint8_t> got((size_t)w * 4 * h), want(got.size());
        for (uint32_t matrix = 0; matrix < 3; ++matrix) {
            for (int u = 0; u < 256; ++u) {
                // U is rewritten in place: Y and V stay as they were laid out, and the planes
                // taken above still point into these bytes. One run thus covers 65536 (Y, V)
                // pairs, and 256 runs complete a matrix.
                for (size_t at : u_at) src.bytes[at] = (uint8_t)u;
                sse(w, h, p.y, p.u, p.v, p.y_stride, p.uv_stride, got.data(), w * 4, matrix);
                std(w, h, p.y, p.u, p.v, p.y_stride, p.uv_stride, want.data(), w * 4, matrix);
                ASSERT_TRUE(got == want) << HUX_GetPixelFormatName(format) << " matrix " << matrix << " U " << u;
            }
        }
    }
}

TEST(YUVSSE, EveryYUVUnderEveryMatrixMatchesTheScalarTwin)
{
    EveryYUVUnderEveryMatrixMatchesTheScalarTwin(yuv_sse_kernel);
}

TEST(YUVAVX2, EveryYUVUnderEveryMatrixMatchesTheScalarTwin)
{
    HUX_SKIP_WITHOUT(kAVX2);
    EveryYUVUnderEveryMatrixMatchesTheScalarTwin(yuv_avx2_kernel);
}

// Sums past 32767 (bright blue) and other worked colours, in single-colour
// images whose blocks and scalar edges must agree.
void WorkedColoursOnTheVectorPath(const VectorFamily &family)
{
    // The first case by the usual BT.601 factors: Y gives 1.164 * (100 - 16) = 97.8, R adds 1.596
    // * (200 - 128) = 114.9 for 213, and B adds 2.018 * (90 - 128) = -76.7 for 21. Results outside
    // a byte are clamped, as in the bright rows where R and B are both 255.
    const struct {
        int matrix;
        Sample s;
        uint8_t r, g, b;
    } cases[] = {
        {1, {100, 90, 200}, 213, 54, 21},    {2, {100, 90, 200}, 227, 68, 18},    {0, {100, 90, 200}, 201, 61, 32},
        {1, {250, 246, 128}, 255, 228, 255}, {1, {255, 255, 128}, 255, 230, 255}, {2, {255, 255, 128}, 255, 252, 255},
        {2, {255, 255, 255}, 255, 184, 255}, {2, {225, 255, 128}, 244, 217, 255}, {1, {235, 240, 240}, 255, 121, 255},
        {0, {0, 0, 0}, 0, 136, 0},           {1, {16, 16, 16}, 0, 134, 0},        {1, {235, 128, 128}, 255, 255, 255},
    };
    // These colours go through HUX_ConvertPixels, which is handed no kernel, so the family is
    // chosen by this object and it has to live through the whole loop.
    SimdChoice choice(family.choice);
    // 70 is no multiple of 16 or 32 and 5 is odd, so there are columns and a row left over beside
    // the blocks.
    const int w = 70, h = 5;
    for (const auto &c : cases) {
        ScopedYUVMode mode(c.matrix);
        for (uint32_t format : kYUVFormats) {
            Image src(format, w, h);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const SampleOffsets o = Offsets(format, h, src.pitch, x, y);
                    // Pixels that share a chroma sample write it more than once, which does no
                    // harm because the image has a single colour.
                    src.bytes[o.y] = c.s.y;
                    src.bytes[o.u] = c.s.u;
                    src.bytes[o.v] = c.s.v;
                }
            }
            std::vector<uint8_t> rgb((size_t)w * 3 * h);
            ASSERT_EQ(
                HUX_ConvertPixels(w, h, format, src.bytes.data(), src.pitch, HUX_PIXELFORMAT_RGB24, rgb.data(), w * 3),
                0);
            for (size_t i = 0; i < rgb.size(); i += 3) {
                ASSERT_EQ(rgb[i], c.r) << HUX_GetPixelFormatName(format) << " pixel " << i / 3;
                ASSERT_EQ(rgb[i + 1], c.g) << HUX_GetPixelFormatName(format) << " pixel " << i / 3;
                ASSERT_EQ(rgb[i + 2], c.b) << HUX_GetPixelFormatName(format) << " pixel " << i / 3;
            }
        }
    }
}

TEST(YUVSSE, WorkedColoursOnTheSSEPath)
{
    WorkedColoursOnTheVectorPath(kSSE2);
}

TEST(YUVAVX2, WorkedColoursOnTheAVX2Path)
{
    HUX_SKIP_WITHOUT(kAVX2);
    WorkedColoursOnTheVectorPath(kAVX2);
}

// 4:2:2 into 32-bit words with the streaming stores forced on: rows aligned
// for them stream, others take plain stores; both give the scalar twin's
// bytes and leave the row ends alone.
struct StreamingFromOneByte {
    // A threshold of one byte lets even these small outputs qualify. The destructor sets 0 on each
    // way out, including the early return of a failed ASSERT, so the 1 doesn't carry over into
    // later tests.
    StreamingFromOneByte() { HUX_SetPixelStreamingBytes(1); }
    ~StreamingFromOneByte() { HUX_SetPixelStreamingBytes(0); }
};

TEST(YUVAVX2, StreamingStoresGiveTheScalarTwinsBytes)
{
    HUX_SKIP_WITHOUT(kAVX2);
    // It needs a name: an unnamed temporary would be destroyed at the end of this statement,
    // before a kernel had run.
    const StreamingFromOneByte streaming;
    for (uint32_t format : kYUVFormats) {
        const YUVLayout layout = LayoutOf(format);
        for (int word : {RGB_WORD_RGBA, RGB_WORD_BGRA, RGB_WORD_ARGB, RGB_WORD_ABGR}) {
            for (int w : {64, 65, 130, 200}) {
                for (uint32_t extra : {0u, 16u, 4u}) {  // rows 32- or 16-byte aligned, and rows that are not
                    const int h = 3;
                    Image src(format, w, h);
                    src.Randomise((unsigned)(w + word * 7 + format));
                    const Planes p = PlanesOf(format, w, h, src.bytes.data(), src.pitch);
                    // The row is rounded up to 32 bytes before the extra is added. Width 65 takes
                    // 260 bytes, so 288: with 0 more all rows are 32-byte aligned, with 16 more
                    // (304) the second row is only 16-byte aligned, and with 4 more (292) it is
                    // neither.
                    const uint32_t pitch = (w * 4 + 31) / 32 * 32 + extra;
                    // The largest case, width 200 with 16 extra bytes, needs 816 * 3 = 2448 of the
                    // 2592 bytes; wider images or more rows need a larger array.
                    alignas(32) static uint8_t got[(200 * 4 + 64) * 3], want[sizeof(got)];
                    // The arrays are static and keep the previous case's bytes. The same fill in
                    // both lets the comparison of the whole arrays show writes into the row ends
                    // or past the last row.
                    memset(got, 0xA5, sizeof(got));
                    memset(want, 0xA5, sizeof(want));
                    yuv_avx2_kernel(layout, (RGBWord)word)(w, h, p.y, p.u, p.v, p.y_stride, p.uv_stride, got, pitch, 1);
                    yuv_std_kernel(layout, (RGBWord)word)(w, h, p.y, p.u, p.v, p.y_stride, p.uv_stride, want, pitch, 1);
                    ASSERT_EQ(0, memcmp(got, want, sizeof(got)))
                        << HUX_GetPixelFormatName(format) << " word " << word << " width " << w << " pitch " << pitch;
                }
            }
        }
    }
}

// Copies bytes into a buffer of exactly their size that starts, or ends, at
// an inaccessible page.
struct Guarded {
    // Must stay declared before data: members are initialised in order of declaration, and data is
    // taken from the buffer.
    GuardedBuffer buffer;
    uint8_t *data;
    Guarded(const uint8_t *bytes, size_t size, bool at_end)
        : buffer(size)
        , data(at_end ? buffer.AtEnd() : buffer.AtStart())
    {
        memcpy(data, bytes, size);
    }
};

// Every plane in a buffer of its own with no bytes between or after its
// rows, and the output likewise.
void KernelsStayInsideExactPlanes(Family family)
{
    for (uint32_t format : kYUVFormats) {
        const YUVLayout layout = LayoutOf(format);
        for (int w : {31, 32, 33, 62, 63, 64, 65, 95, 96, 97, 127, 128, 129, 192}) {
            for (int h : {1, 2, 3, 4}) {
                Image src(format, w, h);
                src.Randomise((unsigned)(w * h));
                const Planes p = PlanesOf(format, w, h, src.bytes.data(), src.pitch);
                // The planes and the first byte each pointer reads.
                const size_t chroma_rows = layout == YUV_LAYOUT_422 ? 0 : (size_t)(h + 1) / 2;
                // The packed formats hold chroma among the luma, so the whole image is one plane
                // and the chroma sizes are 0. At 33x3 the others have 99 luma bytes and two chroma
                // rows: 17 * 2 = 34 bytes a plane in 4:2:0, or 68 for the one interleaved plane.
                const size_t luma_size = layout == YUV_LAYOUT_422 ? src.bytes.size() : (size_t)w * h;
                const size_t chroma_size = layout == YUV_LAYOUT_420 ? (size_t)(w + 1) / 2 * chroma_rows
                                                                    : (size_t)(w + 1) / 2 * 2 * chroma_rows;
                // A buffer that ends at the page catches an access past its end, and one that
                // starts there an access before its beginning.
                for (bool at_end : {true, false}) {
                    // In UYVY the first Y is the second byte, so a packed image is copied from its
                    // base and each pointer keeps its distance from that.
                    const uint8_t *luma_plane = layout == YUV_LAYOUT_422 ? src.bytes.data() : p.y;
                    Guarded luma(luma_plane, luma_size, at_end);
                    // Starts as a copy so that the packed formats keep their strides, which
                    // nothing below replaces.
                    Planes g = p;
                    g.y = luma.data + (p.y - luma_plane);
                    // Held outside the branches because the kernels read these buffers further
                    // down. The interleaved layout fills only u, and the packed one neither.
                    std::unique_ptr<Guarded> u, v;
                    if (layout == YUV_LAYOUT_422) {
                        g.u = luma.data + (p.u - luma_plane);
                        g.v = luma.data + (p.v - luma_plane);
                    } else if (layout == YUV_LAYOUT_NV12) {
                        // U comes first in NV12 and V in NV21; the lower pointer is the start of
                        // the plane they share. It is copied in one piece, so the stride set below
                        // must equal the source's.
                        const uint8_t *first = std::min(p.u, p.v);
                        u = std::make_unique<Guarded>(first, chroma_size, at_end);
                        g.u = u->data + (p.u - first);
                        g.v = u->data + (p.v - first);
                        g.uv_stride = (uint32_t)((w + 1) / 2 * 2);
                    } else {
                        const size_t stride = (size_t)(w + 1) / 2;
                        // The rows are packed together first, so that no padding at a row's end
                        // can hide a read beyond the last sample.
                        std::vector<uint8_t> us(chroma_size), vs(chroma_size);
                        for (size_t r = 0; r < chroma_rows; ++r) {
                            memcpy(&us[r * stride], p.u + r * p.uv_stride, stride);
                            memcpy(&vs[r * stride], p.v + r * p.uv_stride, stride);
                        }
                        u = std::make_unique<Guarded>(us.data(), chroma_size, at_end);
                        v = std::make_unique<Guarded>(vs.data(), chroma_size, at_end);
                        g.u = u->data;
                        g.v = v->data;
                        g.uv_stride = (uint32_t)stride;
                    }
                    if (layout != YUV_LAYOUT_422) {
                        // Lays the luma rows out again at a stride of exactly w, whatever the
                        // source's stride.
                        for (int r = 0; r < h; ++r) memcpy(luma.data + (size_t)r * w, p.y + (size_t)r * p.y_stride, w);
                        g.y_stride = w;
                    }
                    for (int word = 0; word < RGB_WORD_COUNT; ++word) {
                        const uint32_t pitch = w * BytesPerPixel(word);
                        std::vector<uint8_t> want((size_t)pitch * h);
                        // The scalar twin reads the ordinary image while the vector kernel reads
                        // the guarded copies, so a plane copied or addressed wrongly also shows as
                        // a difference.
                        yuv_std_kernel(layout, (RGBWord)word)(w, h, p.y, p.u, p.v, p.y_stride, p.uv_stride, want.data(),
                                                              pitch, 1);
                        // Exactly pitch * h bytes with no spare ones: a kernel that stored four
                        // bytes for the last RGB24 pixel would touch the page. Such an overrun
                        // ends the run with a fault instead of a failed comparison.
                        GuardedBuffer out(want.size());
                        uint8_t *o = at_end ? out.AtEnd() : out.AtStart();
                        family(layout, (RGBWord)word)(w, h, g.y, g.u, g.v, g.y_stride, g.uv_stride, o, pitch, 1);
                        ASSERT_EQ(0, memcmp(o, want.data(), want.size()))
                            << HUX_GetPixelFormatName(format) << " word " << word << " " << w << "x" << h;
                    }
                }
            }
        }
    }
}

TEST(YUVSSE, KernelsStayInsideExactPlanes)
{
    KernelsStayInsideExactPlanes(yuv_sse_kernel);
}

TEST(YUVAVX2, KernelsStayInsideExactPlanes)
{
    HUX_SKIP_WITHOUT(kAVX2);
    KernelsStayInsideExactPlanes(yuv_avx2_kernel);
}

}  // namespace
