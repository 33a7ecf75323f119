// Rectangle fill, read back pixel by pixel, with the plain and SSE routines.
#include <vector>

#include "pixels/HUX_fillrect_c.h"
#include "pixels_test_util.h"

namespace {

using namespace hux_video_test;

// One format for each pixel size from 1 to 4 bytes. The colours of the wider formats have a
// different value in each byte, so a swapped or shifted byte shows up in Filled.
const struct {
    uint32_t format;
    uint32_t color;
} kFormats[] = {
    {HUX_PIXELFORMAT_INDEX8, 0xA7},
    {HUX_PIXELFORMAT_RGB565, 0xBEEF},
    {HUX_PIXELFORMAT_RGB24, 0x112233},
    {HUX_PIXELFORMAT_ARGB8888, 0xDEADBEEF},
};

// Gives a byte its background value from its position in the buffer. The factor 7 is odd, so the
// values repeat only after 256 bytes and neighbours always differ: byte 0 is 3, byte 1 is 10, byte
// 37 is 262 - 256 = 6.
uint8_t Sentinel(size_t i)
{
    return (uint8_t)(i * 7 + 3);
}

// Must run before each fill that Filled checks, because Filled expects the sentinel wherever no
// colour belongs. It covers pitch * h bytes, so the padding after the last pixel of a row is
// painted too, with the index counted from the start of the buffer as Filled counts it.
void Paint(HUX_Surface *s)
{
    uint8_t *p = (uint8_t *)s->pixels;
    for (size_t i = 0; i < (size_t)s->pitch * s->h; ++i) p[i] = Sentinel(i);
}

// Half-open test: column r.x + r.w and row r.y + r.h lie outside. A rectangle with zero or
// negative width or height contains nothing, which is what the {5, 5, 0, 3} and {0, 0, -1, 5}
// cases rely on.
bool Inside(int x, int y, const HUX_Rect &r)
{
    return r.w > 0 && r.h > 0 && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Checks every byte: pixels in one of the areas hold the colour, all others
// (and the row padding) their sentinel.
::testing::AssertionResult Filled(HUX_Surface *s, const std::vector<HUX_Rect> &areas, const HUX_Rect &clip,
                                  uint32_t color)
{
    const int bpp = s->format->BytesPerPixel;
    const uint8_t *p = (const uint8_t *)s->pixels;
    for (int y = 0; y < s->h; ++y) {
        // Walks bytes rather than pixels so that padding is checked as well. With 150 three-byte
        // pixels in a 452-byte pitch, bytes 450 and 451 give x = 150, which is not below the
        // width, so they must still hold their sentinel.
        for (int i = 0; i < s->pitch; ++i) {
            const size_t at = (size_t)y * s->pitch + i;
            const int x = i / bpp;
            bool in = false;
            if (x < s->w && Inside(x, y, clip)) {
                for (const HUX_Rect &r : areas) in = in || Inside(x, y, r);
            }
            // The colour is expected low byte first: for 0x112233 in a three-byte pixel, i % bpp
            // of 0, 1 and 2 selects 0x33, 0x22 and 0x11. Several areas may overlap, since a pixel
            // needs to lie in just one of them.
            const uint8_t want = in ? (uint8_t)(color >> (8 * (i % bpp))) : Sentinel(at);
            if (p[at] != want) {
                return ::testing::AssertionFailure()
                    << "byte " << i << " of row " << y << " is " << (int)p[at] << ", not " << (int)want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(FillRect, EveryPixelSizeWithClipping)
{
    // The shapes are chosen for their clipping: {-5, -5, 20, 3} covers rows -5 to -3 and so misses
    // the surface, {140, 7, 50, 50} is cut to ten columns and two rows, and {200, 0, 5, 5} starts
    // past the right edge. The last two touch only the bottom row and the right column.
    const HUX_Rect rects[] = {{0, 0, 150, 9}, {3, 1, 100, 4}, {1, 2, 1, 1},  {-5, -5, 20, 3}, {140, 7, 50, 50},
                              {200, 0, 5, 5}, {5, 5, 0, 3},   {0, 0, -1, 5}, {0, 8, 150, 1},  {149, 0, 1, 9}};
    const HUX_Rect clips[] = {{0, 0, 150, 9}, {7, 2, 60, 5}};
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (const auto &f : kFormats) {
            SurfacePtr s = MakeSurface(150, 9, f.format);
            ASSERT_NE(s, nullptr);
            for (const HUX_Rect &clip : clips) {
                // The clip stays set for the fills that follow, and Filled gets the same rectangle
                // so that it can work out the visible part by itself.
                HUX_SetClipRect(s.get(), &clip);
                for (const HUX_Rect &r : rects) {
                    Paint(s.get());
                    ASSERT_EQ(HUX_FillRect(s.get(), &r, f.color), 0);
                    EXPECT_TRUE(Filled(s.get(), {r}, clip, f.color))
                        << PathName(path) << " " << HUX_GetPixelFormatName(f.format) << " rect " << r.x << "," << r.y
                        << " " << r.w << "x" << r.h << " clip " << clip.x;
                }
                // The list form with three rectangles, the last of which lies above the surface,
                // and then with a count of 0, which must succeed and leave the background as
                // painted.
                Paint(s.get());
                ASSERT_EQ(HUX_FillRects(s.get(), rects + 1, 3, f.color), 0);
                EXPECT_TRUE(Filled(s.get(), {rects[1], rects[2], rects[3]}, clip, f.color));
                Paint(s.get());
                ASSERT_EQ(HUX_FillRects(s.get(), rects, 0, f.color), 0);
                EXPECT_TRUE(Filled(s.get(), {}, clip, f.color));
            }
        }
    }
}

TEST(FillRect, EveryStartAndWidth)
{
    // Starting columns and widths that meet the 4- and 16-byte boundaries
    // every way, around the 64-byte streaming threshold.
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (const auto &f : kFormats) {
            SurfacePtr s = MakeSurface(200, 2, f.format);
            for (int x = 0; x < 17; ++x) {
                // The widest case ends at column 16 + 133 = 149 of 200, so nothing is clipped and
                // the width reaches the routine unchanged. Widths sit around 64 bytes for each
                // pixel size: 63 to 65 at one byte, 31 to 33 at two, 21 (63 bytes) at three and 15
                // to 17 at four.
                for (int w : {1, 2, 3, 4, 5, 15, 16, 17, 21, 31, 32, 33, 63, 64, 65, 100, 133}) {
                    const HUX_Rect r = {x, 0, w, 2};
                    Paint(s.get());
                    ASSERT_EQ(HUX_FillRect(s.get(), &r, f.color), 0);
                    ASSERT_TRUE(Filled(s.get(), {r}, s->clip_rect, f.color))
                        << PathName(path) << " " << HUX_GetPixelFormatName(f.format) << " x " << x << " w " << w;
                }
            }
        }
    }
}

// The fill chooses stores that stay in the caches below the streaming limit
// and streaming ones above it, 16 or 32 bytes wide: every choice fills the
// same pixels.
TEST(FillRect, EveryKindOfStoreFillsTheSamePixels)
{
    // The largest size_t as the limit keeps these small fills on the cached stores, while a limit
    // of 1 moves them to the streaming ones. Without such forced limits, rows this short would not
    // exercise both kinds.
    const struct {
        int choice;
        size_t streaming_bytes;
        const char *name;
    } kinds[] = {
        {HUX_PIXEL_SIMD_SSE, (size_t)-1, "16-byte stores"},
        {HUX_PIXEL_SIMD_SSE, 1, "streaming stores"},
        {HUX_PIXEL_SIMD_AVX2, (size_t)-1, "32-byte stores"},
        {HUX_PIXEL_SIMD_AVX2, 1, "streaming stores, AVX2 chosen"},
    };
    for (const auto &kind : kinds) {
        SimdChoice choice(kind.choice);
        HUX_SetPixelStreamingBytes(kind.streaming_bytes);
        for (const auto &f : kFormats) {
            SurfacePtr s = MakeSurface(300, 2, f.format);
            // With one-byte pixels, 33 starting columns pass through each position within a
            // 32-byte store and meet the first one again. The last column used is 32 + 250 - 1 =
            // 281, inside the 300.
            for (int x = 0; x < 33; ++x) {
                for (int w : {1, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 250}) {
                    const HUX_Rect r = {x, 0, w, 2};
                    Paint(s.get());
                    ASSERT_EQ(HUX_FillRect(s.get(), &r, f.color), 0);
                    ASSERT_TRUE(Filled(s.get(), {r}, s->clip_rect, f.color))
                        << kind.name << " " << HUX_GetPixelFormatName(f.format) << " x " << x << " w " << w;
                }
            }
        }
    }
    // SimdChoice puts back only the choice of routines. The streaming limit is separate state, so
    // the 1 set by the last kind would otherwise carry over into later tests.
    HUX_SetPixelStreamingBytes(0);
}

TEST(FillRect, NullRectFillsTheClipRectangle)
{
    SurfacePtr s = MakeSurface(30, 30, HUX_PIXELFORMAT_RGB565);
    const HUX_Rect clip = {5, 5, 10, 10};
    HUX_SetClipRect(s.get(), &clip);
    Paint(s.get());
    ASSERT_EQ(HUX_FillRect(s.get(), NULL, 0x1234), 0);
    EXPECT_TRUE(Filled(s.get(), {clip}, clip, 0x1234));

    // A clip rectangle that misses the surface leaves nothing to fill. That is a success, not an
    // error, and with no areas given, Filled demands the sentinel in each byte.
    const HUX_Rect outside = {100, 100, 5, 5};
    HUX_SetClipRect(s.get(), &outside);
    Paint(s.get());
    EXPECT_EQ(HUX_FillRect(s.get(), NULL, 0x1234), 0);
    EXPECT_TRUE(Filled(s.get(), {}, clip, 0));
}

TEST(FillRect, ClipRectangleMovedOutsideTheSurface)
{
    // A caller may write clip_rect directly; the fill still stays inside.
    SurfacePtr s = MakeSurface(20, 4, HUX_PIXELFORMAT_ARGB8888);
    // Written straight to the field, so that the fill meets a clip rectangle larger than the
    // surface. The expected area is therefore bounded by {0, 0, 20, 4}: r covers columns -3 to 36
    // and rows 1 to 10, of which columns 0 to 19 and rows 1 to 3 remain.
    s->clip_rect = {-10, -10, 100, 100};
    Paint(s.get());
    const HUX_Rect r = {-3, 1, 40, 10};
    ASSERT_EQ(HUX_FillRect(s.get(), &r, 0x01020304), 0);
    EXPECT_TRUE(Filled(s.get(), {r}, {0, 0, 20, 4}, 0x01020304));
}

TEST(FillRect, SubBytePixels)
{
    // Pixels smaller than a byte can be filled only at 4 bits and only as one rectangle over the
    // whole surface. The value is doubled into both halves of a byte, so 3 becomes 0x33, and the
    // loop below finds it in the row padding as well.
    SurfacePtr four = MakeSurface(9, 3, HUX_PIXELFORMAT_INDEX4MSB);
    const HUX_Rect whole = {0, 0, 9, 3};
    ASSERT_EQ(HUX_FillRect(four.get(), &whole, 3), 0);
    const uint8_t *p = (const uint8_t *)four->pixels;
    for (int i = 0; i < four->pitch * 3; ++i) ASSERT_EQ(p[i], 0x33) << i;
    ASSERT_EQ(HUX_FillRect(four.get(), NULL, 0xA), 0);  // the clip rectangle is the whole surface
    EXPECT_EQ(p[0], 0xAA);

    // A partial rectangle is refused, and so are two rectangles even though each covers the whole
    // surface. One-bit surfaces are refused even for a whole fill.
    const HUX_Rect part = {0, 0, 4, 3};
    EXPECT_FAILS_WITH(HUX_FillRect(four.get(), &part, 3), "HUX_FillRects(): Unsupported surface format");
    const HUX_Rect twice[] = {whole, whole};
    EXPECT_FAILS_WITH(HUX_FillRects(four.get(), twice, 2, 3), "HUX_FillRects(): Unsupported surface format");
    SurfacePtr one = MakeSurface(9, 3, HUX_PIXELFORMAT_INDEX1MSB);
    EXPECT_FAILS_WITH(HUX_FillRect(one.get(), &whole, 1), "HUX_FillRects(): Unsupported surface format");

    // Caller memory that ends with the last row's own bytes.
    const int pitch = 8, rows = 3;
    // Nine 4-bit pixels take 5 bytes, so the buffer is 8 * 2 + 5 = 21 bytes. Writing the full
    // pitch of 8 in the last row would run into the inaccessible page and fault.
    GuardedBuffer buffer((size_t)pitch * (rows - 1) + 5);
    HUX_Surface *tight =
        HUX_CreateRGBSurfaceWithFormatFrom(buffer.AtEnd(), 9, rows, 0, pitch, HUX_PIXELFORMAT_INDEX4LSB);
    ASSERT_NE(tight, nullptr);
    ASSERT_EQ(HUX_FillRect(tight, NULL, 5), 0);
    // Index 2 * 8 + 4 = 20 is the last byte of the buffer. Its unused half is filled along with
    // the ninth pixel.
    EXPECT_EQ(buffer.AtEnd()[2 * pitch + 4], 0x55);
    HUX_FreeSurface(tight);
}

TEST(FillRect, Errors)
{
    // The message names the function that was called, so HUX_FillRect has to check dst itself
    // before it hands over to the list form.
    EXPECT_FAILS_WITH(HUX_FillRect(NULL, NULL, 0), "Parameter 'HUX_FillRect(): dst' is invalid");
    EXPECT_FAILS_WITH(HUX_FillRects(NULL, NULL, 1, 0), "Parameter 'HUX_FillRects(): dst' is invalid");
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB888);
    EXPECT_FAILS_WITH(HUX_FillRects(s.get(), NULL, 1, 0), "Parameter 'HUX_FillRects(): rects' is invalid");

    // No pixels: a caller surface made over NULL, and an unlocked encoded surface.
    const HUX_Rect r = {0, 0, 2, 2};
    HUX_Surface *bare = HUX_CreateRGBSurfaceWithFormatFrom(NULL, 4, 4, 0, 16, HUX_PIXELFORMAT_RGB888);
    EXPECT_FAILS_WITH(HUX_FillRect(bare, &r, 0), "HUX_FillRects(): You must lock the surface");
    EXPECT_FAILS_WITH(HUX_FillRect(bare, NULL, 0), "HUX_FillRects(): You must lock the surface");
    HUX_FreeSurface(bare);

    // Empty surfaces succeed without pixels.
    HUX_Surface *empty = HUX_CreateRGBSurfaceWithFormatFrom(NULL, 0, 4, 0, 0, HUX_PIXELFORMAT_RGB888);
    HUX_ClearError();
    // A surface of width 0 is accepted ahead of the checks on pixels and on the rectangle list:
    // both are NULL in the calls here, and both calls return 0.
    EXPECT_EQ(HUX_FillRect(empty, &r, 0), 0);
    EXPECT_EQ(HUX_FillRects(empty, NULL, 1, 0), 0);
    EXPECT_STREQ(HUX_GetError(), "");
    HUX_FreeSurface(empty);
}

TEST(FillRect, ZeroPitchRewritesTheFirstRow)
{
    for (int path : kPaths) {
        SimdChoice choice(path);
        // Room for exactly one row of 160 bytes. With a pitch of 0 the six rows land on the same
        // bytes; a routine that advanced by the row width instead would fault on the page behind
        // the buffer.
        GuardedBuffer row(40 * 4);
        HUX_Surface *s = HUX_CreateRGBSurfaceWithFormatFrom(row.AtEnd(), 40, 6, 0, 0, HUX_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(HUX_FillRect(s, NULL, 0x11223344), 0);
        uint32_t last;
        memcpy(&last, row.AtEnd() + 39 * 4, 4);
        EXPECT_EQ(last, 0x11223344u) << PathName(path);
        HUX_FreeSurface(s);
    }
}

// One row through a routine; the bytes around it must stay.
std::vector<uint8_t> FillOneRow(void (*fill)(uint8_t *, int, uint32_t, int, int), size_t offset, int bpp,
                                uint32_t color, int w)
{
    // Moving up to a 16-byte boundary costs at most 15 bytes, so the 512 bytes returned always fit
    // in the 576 allocated.
    std::vector<uint8_t> buffer(512 + 64, 0xEE);
    uint8_t *base = buffer.data();
    base += (16 - (uintptr_t)base % 16) % 16;  // a 16-byte boundary
    // The pitch of 0 has no effect on a single row. Because base is aligned, offset alone decides
    // how the start sits against a 16-byte boundary.
    fill(base + offset, 0, color, w, 1);
    (void)bpp;
    return std::vector<uint8_t>(base, base + 512);
}

TEST(FillRect, RoutinesAgreeByteForByte)
{
    struct Routines {
        int bpp;
        void (*plain)(uint8_t *, int, uint32_t, int, int);
        void (*sse)(uint8_t *, int, uint32_t, int, int);
        uint32_t color;  // widened as the fill passes it
    } routines[] = {
        {1, HUX_FillRect1, HUX_FillRect1SSE, 0x5A5A5A5A},
        {2, HUX_FillRect2, HUX_FillRect2SSE, 0xBEEFBEEF},
        {4, HUX_FillRect4, HUX_FillRect4SSE, 0xDEADBEEF},
    };
    for (const Routines &r : routines) {
        // Whole-pixel offsets, and for 2- and 4-byte pixels also starts that
        // are not a multiple of the pixel size (caller memory).
        for (size_t offset = 0; offset < 20; ++offset) {
            for (int w : {1, 2, 3, 7, 16, 31, 32, 33, 64, 100}) {
                const std::vector<uint8_t> a = FillOneRow(r.plain, offset, r.bpp, r.color, w);
                const std::vector<uint8_t> b = FillOneRow(r.sse, offset, r.bpp, r.color, w);
                ASSERT_EQ(a, b) << r.bpp << " bytes, offset " << offset << ", " << w << " pixels";
                // Agreement alone would also hold if both routines were wrong in the same way, so
                // the plain result is checked against the colour, byte by byte, with 0xEE expected
                // on either side.
                for (size_t i = 0; i < a.size(); ++i) {
                    const bool in = i >= offset && i < offset + (size_t)w * r.bpp;
                    const uint8_t want = in ? (uint8_t)(r.color >> (8 * ((i - offset) % r.bpp))) : 0xEE;
                    ASSERT_EQ(a[i], want) << r.bpp << " bytes, offset " << offset << ", " << w << " pixels, byte " << i;
                }
            }
        }
    }
    // The routines whose stores stay in the caches, 16 and 32 bytes wide.
    const struct {
        int bpp;
        void (*plain)(uint8_t *, int, uint32_t, int, int);
        void (*vector)(uint8_t *, int, uint32_t, int, int);
        uint32_t color;
        bool avx2;
    } vectors[] = {
        {1, HUX_FillRect1, HUX_FillRect1Cached, 0x5A5A5A5A, false},
        {2, HUX_FillRect2, HUX_FillRect2Cached, 0xBEEFBEEF, false},
        {4, HUX_FillRect4, HUX_FillRect4Cached, 0xDEADBEEF, false},
        {2, HUX_FillRect2, HUX_FillRect2CachedAVX2, 0xBEEFBEEF, true},
        {4, HUX_FillRect4, HUX_FillRect4CachedAVX2, 0xDEADBEEF, true},
    };
    for (const auto &r : vectors) {
        // Calling an AVX2 routine on a processor without it would stop the program with an illegal
        // instruction, so those rows are passed over.
        if (r.avx2 && !HUX_HasAVX2()) continue;
        for (size_t offset = 0; offset < 40; ++offset) {
            for (int w : {1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100}) {
                // Keeps the row inside the window that FillOneRow returns. The present lists reach
                // at most 39 + 100 * 4 = 439, but a larger width would have to respect the 512.
                if (offset + (size_t)w * r.bpp > 512) continue;
                ASSERT_EQ(FillOneRow(r.plain, offset, r.bpp, r.color, w),
                          FillOneRow(r.vector, offset, r.bpp, r.color, w))
                    << r.bpp << " bytes" << (r.avx2 ? " (AVX2)" : "") << ", offset " << offset << ", " << w
                    << " pixels";
            }
        }
    }
    // Three-byte pixels are written as the bytes of the value, low first.
    const std::vector<uint8_t> three = FillOneRow(HUX_FillRect3, 1, 3, 0x112233, 2);
    // Offset 1 and two pixels cover bytes 1 to 6, so the bytes at 0 and 7 must keep 0xEE.
    const uint8_t want[] = {0xEE, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0xEE};
    EXPECT_TRUE(std::equal(want, want + 8, three.begin()));
}

}  // namespace
