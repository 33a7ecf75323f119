// The RGB24-to-YUV 4:2:0 kernels: the scalar one against the fixed-point
// formula, the SSE2 ones against their rounding of the chroma, the parts
// each leaves alone, and exact planes.
#include "pixels/yuv/rgb_yuv420.h"
#include "yuv_test_util.h"

#include <memory>

namespace {

using namespace hux_yuv_test;

// C++ division truncates toward zero, so a negative value is made positive, rounded up and negated
// again: -1 gives -((1 + 63) / 64) = -1, -64 also gives -1 and -65 gives -2. Chroma sums are often
// negative, and plain division would put those that are not multiples of 64 one too high.
int Floor64(int v)
{
    return v >= 0 ? v / 64 : -((-v + 63) / 64);
}

int Clamp(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The matrices, written out: y offset, then rows Y, U, V over R, G, B.
const struct {
    // Added after the division by 64, so it is in output units. Only Luma reads it; the chroma
    // functions centre on 128 by themselves.
    int offset;
    // Factors in 64ths. The first Y row adds up to 64, so white stays 255; the second adds up to
    // 54, so white is 13770 / 64 = 215, plus 16 = 231. The last two V rows add up to -1, so white
    // gives -255, floored to -4, and a V of 124 instead of 128.
    int m[3][3];
} kMatrices[3] = {
    {0, {{19, 38, 7}, {-11, -21, 32}, {32, -27, -5}}},
    {16, {{16, 32, 6}, {-9, -19, 28}, {28, -24, -5}}},
    {16, {{12, 39, 4}, {-6, -22, 28}, {28, -26, -3}}},
};

// Takes three bytes in the order R, G, B. The result keeps its sign and its 64ths, because the two
// chroma rules differ in when they divide.
int Dot(int matrix, int row, const uint8_t *px)
{
    const int *m = kMatrices[matrix].m[row];
    return m[0] * px[0] + m[1] * px[1] + m[2] * px[2];
}

int Luma(int matrix, const uint8_t *px)
{
    return Clamp(Floor64(Dot(matrix, 0, px)) + kMatrices[matrix].offset);
}

// Scalar: the sum over the block, truncated by 4, then floored by 64.
int ScalarChroma(int matrix, int row, const uint8_t *const px[4])
{
    // The four pixels are added before any division, so their fractions still count towards the
    // result.
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += Dot(matrix, row, px[i]);
    // 8192 is 128 * 64, the chroma centre added before the floor. With these matrices a row yields
    // between -8160 and 8160, so the value here lies between 32 and 16352 and the clamp changes
    // nothing.
    return Clamp(Floor64(sum / 4 + 8192));
}

// SSE2: each pixel's byte, then rounding averages of the rows, then of the columns.
int AveragedChroma(int matrix, int row, const uint8_t *const px[4])
{
    int c[4];
    // Each pixel loses its fraction here, before the averaging: a sum of -1 already becomes 127.
    for (int i = 0; i < 4; ++i) c[i] = Clamp(Floor64(Dot(matrix, row, px[i])) + 128);
    const auto avg = [](int a, int b) { return (a + b + 1) / 2; };
    // Indices 0 and 2 are the left column, 1 and 3 the right one. The order matters because each
    // average rounds up: 128, 129, 128, 131 gives avg(128, 130) = 129, while averaging along the
    // rows first would give avg(129, 130) = 130.
    return avg(avg(c[0], c[2]), avg(c[1], c[3]));
}

// A source image and its three planes, which start as sentinels.
struct Case {
    int w, h;
    // Bytes per row including the padding: width 33 with a pad of 3 gives 102, 36 and 20.
    uint32_t rgb_pitch, y_pitch, uv_pitch;
    // Must stay declared after the pitches, and u before v: members are initialised in declaration
    // order, the sizes are computed from the pitches, and v is a copy of u.
    std::vector<uint8_t> rgb, y, u, v;
    Case(int width, int height, unsigned seed, int pad = 3)
        : w(width)
        , h(height)
        , rgb_pitch(3 * width + pad)
        , y_pitch(width + pad)
        , uv_pitch((width + 1) / 2 + pad)
        , rgb((size_t)rgb_pitch * height)
        , y(Sentinels((size_t)y_pitch * height))
        , u(Sentinels((size_t)uv_pitch * ((height + 1) / 2)))
        , v(u)
    {
        // A fixed seed repeats the same image on each run. The padding bytes are filled too, so a
        // kernel that read them as pixels would produce different planes.
        std::mt19937 rng(seed);
        for (uint8_t &b : rgb) b = (uint8_t)rng();
    }
    const uint8_t *Pixel(int x, int r) const { return &rgb[(size_t)r * rgb_pitch + 3 * (size_t)x]; }
    void Run(RGB2YUVKernel kernel, uint32_t matrix)
    {
        kernel(w, h, rgb.data(), rgb_pitch, y.data(), u.data(), v.data(), y_pitch, uv_pitch, matrix);
    }
    // The planes after a conversion of the blocks below cols x rows, with
    // the given chroma rule.
    void Expect(int cols, int rows, int matrix, int (*chroma)(int, int, const uint8_t *const[4]))
    {
        // Only whole 2x2 blocks are predicted. In a 3x3 image that is the block at (0, 0); the
        // last row and column keep their sentinels, so comparing whole planes also shows a write
        // there.
        for (int r = 0; r + 1 < rows; r += 2) {
            for (int x = 0; x + 1 < cols; x += 2) {
                const uint8_t *px[4] = {Pixel(x, r), Pixel(x + 1, r), Pixel(x, r + 1), Pixel(x + 1, r + 1)};
                // The index i runs in the order of px: i / 2 is the row within the block and i % 2
                // the column.
                for (int i = 0; i < 4; ++i) y[(size_t)(r + i / 2) * y_pitch + x + i % 2] = (uint8_t)Luma(matrix, px[i]);
                u[(size_t)(r / 2) * uv_pitch + x / 2] = (uint8_t)chroma(matrix, 1, px);
                v[(size_t)(r / 2) * uv_pitch + x / 2] = (uint8_t)chroma(matrix, 2, px);
            }
        }
    }
};

// Widths on both sides of multiples of 32, the SSE2 block, besides 0 and 1, which hold no whole
// 2x2 block at all.
const int kWidths[] = {0, 1, 2, 3, 31, 32, 33, 63, 64, 65, 96, 130};
const int kHeights[] = {0, 1, 2, 3, 5, 6};

TEST(RGB24ToYUV420, ScalarKernelConvertsEveryWholeBlock)
{
    for (int matrix = 0; matrix < 3; ++matrix) {
        for (int w : kWidths) {
            for (int h : kHeights) {
                // The copy is made before the kernel runs, so both sides start from the same
                // pixels and the same sentinels.
                Case got(w, h, (unsigned)(w * 10 + h)), want = got;
                got.Run(rgb24_yuv420_std, matrix);
                want.Expect(w, h, matrix, ScalarChroma);
                ASSERT_EQ(got.y, want.y) << "matrix " << matrix << " " << w << "x" << h;
                ASSERT_EQ(got.u, want.u) << "matrix " << matrix << " " << w << "x" << h;
                ASSERT_EQ(got.v, want.v) << "matrix " << matrix << " " << w << "x" << h;
            }
        }
    }
}

TEST(RGB24ToYUV420, SSEKernelsConvertWhole32x2BlocksOnly)
{
    for (int matrix = 0; matrix < 3; ++matrix) {
        for (int w : kWidths) {
            for (int h : kHeights) {
                Case got(w, h, (unsigned)(w * 10 + h + 1)), want = got, scalar = got;
                got.Run(rgb24_yuv420_sseu, matrix);
                // Rounds the width down to whole 32-pixel blocks: 130 becomes 128, 63 becomes 32,
                // and 31 becomes 0, which leaves the planes as they were.
                want.Expect(w / 32 * 32, h, matrix, AveragedChroma);
                ASSERT_EQ(got.y, want.y) << "matrix " << matrix << " " << w << "x" << h;
                ASSERT_EQ(got.u, want.u) << "matrix " << matrix << " " << w << "x" << h;
                ASSERT_EQ(got.v, want.v) << "matrix " << matrix << " " << w << "x" << h;
                // Luma as the scalar kernel; chroma never below it and at most one above.
                scalar.Expect(w / 32 * 32, h, matrix, ScalarChroma);
                EXPECT_EQ(got.y, scalar.y);
                for (size_t i = 0; i < got.u.size(); ++i) {
                    // The cast makes one comparison check both bounds: a difference of -1 turns
                    // into a huge unsigned value and fails as well.
                    EXPECT_LE((unsigned)(got.u[i] - scalar.u[i]), 1u) << i;
                    EXPECT_LE((unsigned)(got.v[i] - scalar.v[i]), 1u) << i;
                }
            }
        }
    }
}

TEST(RGB24ToYUV420, WorkedBlocks)
{
    const struct {
        int matrix;
        uint8_t px[4][3];  // top left, top right, bottom left, bottom right
        // Luma per pixel, in the order of px, then one chroma pair for each rule. Red under matrix
        // 0 gives 4845 / 64 = 75 for luma and -2805, floored to -44, for U, which is 84.
        uint8_t y[4], scalar_u, scalar_v, sse_u, sse_v;
    } cases[] = {
        {0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0, 0}, 128, 128, 128, 128},
        {1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {16, 16, 16, 16}, 128, 128, 128, 128},
        {0,
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
         {255, 255, 255, 255},
         128,
         128,
         128,
         128},
        {1,
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
         {231, 231, 231, 231},
         128,
         124,
         128,
         124},
        {2,
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
         {235, 235, 235, 235},
         128,
         124,
         128,
         124},
        {0, {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}, {75, 75, 75, 75}, 84, 255, 84, 255},
        {1, {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}, {79, 79, 79, 79}, 92, 239, 92, 239},
        {2, {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}, {63, 63, 63, 63}, 104, 239, 104, 239},
        // A sum of -1 truncates to 0.
        {0, {{3, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1, 0, 0, 0}, 128, 128, 128, 129},
        // Rows averaged first, rounding up.
        {0, {{0, 0, 0}, {0, 0, 2}, {0, 0, 0}, {0, 0, 6}}, {0, 0, 0, 0}, 129, 127, 129, 128},
        {0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 255}}, {0, 0, 0, 27}, 159, 123, 160, 123},
        {0, {{1, 1, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 0, 0}, 127, 128, 128, 128},
    };
    for (const auto &c : cases) {
        for (RGB2YUVKernel kernel : {rgb24_yuv420_std, rgb24_yuv420_sseu}) {
            // The block repeated over 32 x 2 pixels.
            Case img(32, 2, 0, 0);
            // A width of 32 gives the SSE2 kernel exactly one block, and the repetition puts the
            // same expected values in each of its lanes.
            for (int x = 0; x < 32; ++x) {
                for (int r = 0; r < 2; ++r) memcpy(&img.rgb[(size_t)r * img.rgb_pitch + 3 * x], c.px[2 * r + x % 2], 3);
            }
            img.Run(kernel, c.matrix);
            const bool sse = kernel == rgb24_yuv420_sseu;
            for (int x = 0; x < 32; ++x) {
                EXPECT_EQ(img.y[x], c.y[x % 2]) << "case " << &c - cases << (sse ? " SSE" : "");
                // The image has no padding, so the second luma row starts at byte 32.
                EXPECT_EQ(img.y[32 + x], c.y[2 + x % 2]) << "case " << &c - cases << (sse ? " SSE" : "");
            }
            for (int x = 0; x < 16; ++x) {
                EXPECT_EQ(img.u[x], sse ? c.sse_u : c.scalar_u) << "case " << &c - cases << (sse ? " SSE" : "");
                EXPECT_EQ(img.v[x], sse ? c.sse_v : c.scalar_v) << "case " << &c - cases << (sse ? " SSE" : "");
            }
        }
    }
}

// A buffer of 16-byte rows with room for a 16-byte aligned start.
struct AlignedPlane {
    // The spare 15 bytes cover the largest shift needed to reach a 16-byte boundary.
    std::vector<uint8_t> bytes;
    // Points into bytes, so a copied AlignedPlane would still refer to the original's buffer.
    uint8_t *data;
    AlignedPlane(const uint8_t *from, size_t size)
        : bytes(size + 15)
    {
        // The negated address modulo 16 is the distance to the next boundary: an address ending in
        // 9 moves by 7, an aligned one by 0.
        data = bytes.data() + (-(uintptr_t)bytes.data() & 15);
        memcpy(data, from, size);
    }
};

TEST(RGB24ToYUV420, AlignedAndUnalignedMembersWriteTheSameBytes)
{
    for (int matrix = 0; matrix < 3; ++matrix) {
        for (int w : {32, 64, 96, 100, 160}) {
            for (int h : {2, 3, 4}) {
                // Strides that keep every row on 16 bytes.
                Case c(w, h, (unsigned)(w + h + matrix), 0);
                // Each pitch is rounded up to a multiple of 16: width 100 needs 300 bytes of RGB
                // and gets 304, and its luma rows get 112.
                const uint32_t rgb_pitch = (3 * w + 15) / 16 * 16, y_pitch = (w + 15) / 16 * 16;
                const uint32_t uv_pitch = ((w + 1) / 2 + 15) / 16 * 16;
                const size_t uv_size = (size_t)uv_pitch * ((h + 1) / 2);
                std::vector<uint8_t> rgb((size_t)rgb_pitch * h);
                // Copied row by row, because the rows of the Case are packed and the new pitch may
                // be larger.
                for (int r = 0; r < h; ++r) memcpy(&rgb[(size_t)r * rgb_pitch], c.Pixel(0, r), 3 * w);
                const std::vector<uint8_t> y0 = Sentinels((size_t)y_pitch * h), uv0 = Sentinels(uv_size);
                AlignedPlane src(rgb.data(), rgb.size()), ya(y0.data(), y0.size()), ua(uv0.data(), uv_size),
                    va(uv0.data(), uv_size);
                // These start with the same sentinels as the aligned planes, so the comparisons
                // below also cover padding and leftover columns.
                std::vector<uint8_t> yu = y0, uu = uv0, vu = uv0;
                rgb24_yuv420_sse(w, h, src.data, rgb_pitch, ya.data, ua.data, va.data, y_pitch, uv_pitch, matrix);
                rgb24_yuv420_sseu(w, h, src.data, rgb_pitch, yu.data(), uu.data(), vu.data(), y_pitch, uv_pitch,
                                  matrix);
                EXPECT_EQ(0, memcmp(ya.data, yu.data(), yu.size())) << w << "x" << h;
                EXPECT_EQ(0, memcmp(ua.data, uu.data(), uu.size())) << w << "x" << h;
                EXPECT_EQ(0, memcmp(va.data, vu.data(), vu.size())) << w << "x" << h;
            }
        }
    }
}

// Planes of exactly the bytes a kernel may touch, each ending at an
// inaccessible page.
TEST(RGB24ToYUV420, KernelsStayInsideExactPlanes)
{
    for (RGB2YUVKernel kernel : {rgb24_yuv420_std, rgb24_yuv420_sseu}) {
        for (int w : {2, 31, 32, 33, 64, 65, 96}) {
            for (int h : {2, 3, 4, 5}) {
                // No padding, so the last byte of each buffer belongs to the image and the next
                // one is already off limits.
                Case c(w, h, 9, 0);
                std::vector<uint8_t> *planes[4] = {&c.rgb, &c.y, &c.u, &c.v};
                std::unique_ptr<GuardedBuffer> guarded[4];
                for (int i = 0; i < 4; ++i) {
                    guarded[i] = std::make_unique<GuardedBuffer>(planes[i]->size());
                    memcpy(guarded[i]->AtEnd(), planes[i]->data(), planes[i]->size());
                }
                // An access past the end of a plane faults here and stops the program, rather than
                // failing an expectation.
                kernel(w, h, guarded[0]->AtEnd(), c.rgb_pitch, guarded[1]->AtEnd(), guarded[2]->AtEnd(),
                       guarded[3]->AtEnd(), c.y_pitch, c.uv_pitch, 1);
                // Runs after the guarded copies were taken, since it overwrites the planes of the
                // Case, which then serve as the reference.
                c.Run(kernel, 1);
                // Starts at 1 to skip the source, which is only read.
                for (int i = 1; i < 4; ++i) {
                    EXPECT_EQ(0, memcmp(guarded[i]->AtEnd(), planes[i]->data(), planes[i]->size()))
                        << w << "x" << h << " plane " << i;
                }
            }
        }
    }
}

}  // namespace
