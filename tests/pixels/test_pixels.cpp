// Pixel format codes and records, palettes, colour mapping, gamma ramps.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pixels/HUX_pixels_c.h"
#include "pixels_test_util.h"

namespace {

// One expected record per format. The masks are compared with what HUX_PixelFormatEnumToMasks
// returns and, in part, with the allocated record.
struct FormatRow {
    uint32_t code;
    const char *name;
    int bits, bytes;  // as the record has them
    uint32_t r, g, b, a;
    uint32_t from_masks;  // what the masks give back
};

// Builds the code and its name from one token, so the two cannot drift apart. The last argument
// names the format expected from the masks, which can differ: both 1-bit orders have masks of 0,
// so INDEX1LSB comes back as INDEX1MSB.
#define ROW(X, bits, bytes, r, g, b, a, back)                                                       \
    {                                                                                               \
        HUX_PIXELFORMAT_##X, "HUX_PIXELFORMAT_" #X, bits, bytes, r, g, b, a, HUX_PIXELFORMAT_##back \
    }
const FormatRow kFormats[] = {
    ROW(INDEX1LSB, 1, 1, 0, 0, 0, 0, INDEX1MSB),
    ROW(INDEX1MSB, 1, 1, 0, 0, 0, 0, INDEX1MSB),
    ROW(INDEX4LSB, 4, 1, 0, 0, 0, 0, INDEX4MSB),
    ROW(INDEX4MSB, 4, 1, 0, 0, 0, 0, INDEX4MSB),
    ROW(INDEX8, 8, 1, 0, 0, 0, 0, INDEX8),
    ROW(RGB332, 8, 1, 0xE0, 0x1C, 0x3, 0, RGB332),
    ROW(RGB444, 12, 2, 0xF00, 0xF0, 0xF, 0, RGB444),
    ROW(BGR444, 12, 2, 0xF, 0xF0, 0xF00, 0, BGR444),
    ROW(RGB555, 15, 2, 0x7C00, 0x3E0, 0x1F, 0, RGB555),
    ROW(BGR555, 15, 2, 0x1F, 0x3E0, 0x7C00, 0, BGR555),
    ROW(ARGB4444, 16, 2, 0xF00, 0xF0, 0xF, 0xF000, ARGB4444),
    ROW(RGBA4444, 16, 2, 0xF000, 0xF00, 0xF0, 0xF, RGBA4444),
    ROW(ABGR4444, 16, 2, 0xF, 0xF0, 0xF00, 0xF000, ABGR4444),
    ROW(BGRA4444, 16, 2, 0xF0, 0xF00, 0xF000, 0xF, BGRA4444),
    ROW(ARGB1555, 16, 2, 0x7C00, 0x3E0, 0x1F, 0x8000, ARGB1555),
    ROW(RGBA5551, 16, 2, 0xF800, 0x7C0, 0x3E, 0x1, RGBA5551),
    ROW(ABGR1555, 16, 2, 0x1F, 0x3E0, 0x7C00, 0x8000, ABGR1555),
    ROW(BGRA5551, 16, 2, 0x3E, 0x7C0, 0xF800, 0x1, BGRA5551),
    ROW(RGB565, 16, 2, 0xF800, 0x7E0, 0x1F, 0, RGB565),
    ROW(BGR565, 16, 2, 0x1F, 0x7E0, 0xF800, 0, BGR565),
    ROW(RGB24, 24, 3, 0xFF, 0xFF00, 0xFF0000, 0, RGB24),
    ROW(BGR24, 24, 3, 0xFF0000, 0xFF00, 0xFF, 0, BGR24),
    ROW(RGB888, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0, RGB888),
    ROW(RGBX8888, 32, 4, 0xFF000000, 0xFF0000, 0xFF00, 0, RGBX8888),
    ROW(BGR888, 32, 4, 0xFF, 0xFF00, 0xFF0000, 0, BGR888),
    ROW(BGRX8888, 32, 4, 0xFF00, 0xFF0000, 0xFF000000, 0, BGRX8888),
    ROW(ARGB8888, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, ARGB8888),
    ROW(RGBA8888, 32, 4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, RGBA8888),
    ROW(ABGR8888, 32, 4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, ABGR8888),
    ROW(BGRA8888, 32, 4, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, BGRA8888),
    ROW(ARGB2101010, 32, 4, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, ARGB2101010),
};
#undef ROW

// Codes that have a name but no channel masks; the conversion to masks must refuse them.
const struct {
    uint32_t code;
    const char *name;
} kFourccs[] = {
    {HUX_PIXELFORMAT_YV12, "HUX_PIXELFORMAT_YV12"}, {HUX_PIXELFORMAT_IYUV, "HUX_PIXELFORMAT_IYUV"},
    {HUX_PIXELFORMAT_YUY2, "HUX_PIXELFORMAT_YUY2"}, {HUX_PIXELFORMAT_UYVY, "HUX_PIXELFORMAT_UYVY"},
    {HUX_PIXELFORMAT_YVYU, "HUX_PIXELFORMAT_YVYU"}, {HUX_PIXELFORMAT_NV12, "HUX_PIXELFORMAT_NV12"},
    {HUX_PIXELFORMAT_NV21, "HUX_PIXELFORMAT_NV21"}, {HUX_PIXELFORMAT_EXTERNAL_OES, "HUX_PIXELFORMAT_EXTERNAL_OES"},
};

TEST(PixelFormats, TableOfNamedFormats)
{
    for (const FormatRow &f : kFormats) {
        SCOPED_TRACE(f.name);
        EXPECT_STREQ(HUX_GetPixelFormatName(f.code), f.name);
        int bpp = -1;
        uint32_t r, g, b, a;
        ASSERT_TRUE(HUX_PixelFormatEnumToMasks(f.code, &bpp, &r, &g, &b, &a));
        EXPECT_EQ(bpp, f.bits);
        EXPECT_EQ(r, f.r);
        EXPECT_EQ(g, f.g);
        EXPECT_EQ(b, f.b);
        EXPECT_EQ(a, f.a);
        // Goes back from the masks just received, so this checks both directions together. The
        // expected code is from_masks rather than the original, because indexed formats lose their
        // bit order on the way.
        EXPECT_EQ(HUX_MasksToPixelFormatEnum(bpp, r, g, b, a), f.from_masks);

        HUX_PixelFormat *format = HUX_AllocFormat(f.code);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->format, f.code);
        EXPECT_EQ(format->BitsPerPixel, f.bits);
        EXPECT_EQ(format->BytesPerPixel, f.bytes);
        EXPECT_EQ(format->Rmask, f.r);
        EXPECT_EQ(format->Amask, f.a);
        // A fresh record carries no palette, even for an indexed format; the caller attaches one
        // with HUX_SetPixelFormatPalette.
        EXPECT_EQ(format->palette, nullptr);
        HUX_FreeFormat(format);
    }
    for (const auto &f : kFourccs) {
        EXPECT_STREQ(HUX_GetPixelFormatName(f.code), f.name);
        int bpp;
        uint32_t r, g, b, a;
        HUX_ClearError();
        EXPECT_FALSE(HUX_PixelFormatEnumToMasks(f.code, &bpp, &r, &g, &b, &a));
        EXPECT_STREQ(HUX_GetError(), "FOURCC pixel formats are not supported");
    }
    // Code 0, an unlisted number and an unlisted four-character code share one fallback name, so
    // the function returns a usable string for them too.
    EXPECT_STREQ(HUX_GetPixelFormatName(0), "HUX_PIXELFORMAT_UNKNOWN");
    EXPECT_STREQ(HUX_GetPixelFormatName(0x16362005), "HUX_PIXELFORMAT_UNKNOWN");
    EXPECT_STREQ(HUX_GetPixelFormatName(HUX_DEFINE_PIXELFOURCC('A', 'B', 'C', 'D')), "HUX_PIXELFORMAT_UNKNOWN");
}

TEST(PixelFormats, EnumToMasksSpecialCodes)
{
    int bpp = -1;
    uint32_t r = 1, g = 1, b = 1, a = 1;
    // Code 0 counts as a success with 0 bits and masks of 0, unlike the malformed codes below. The
    // outputs start at other values to prove that they are written.
    EXPECT_TRUE(HUX_PixelFormatEnumToMasks(0, &bpp, &r, &g, &b, &a));
    EXPECT_EQ(bpp, 0);
    EXPECT_EQ(r | g | b | a, 0u);

    // A packed code with no layout, and one with order 9: bits written, masks 0.
    const uint32_t bad[] = {HUX_DEFINE_PIXELFORMAT(HUX_PIXELTYPE_PACKED16, 1, 0, 16, 2),
                            HUX_DEFINE_PIXELFORMAT(HUX_PIXELTYPE_PACKED32, 9, 6, 32, 4),
                            HUX_DEFINE_PIXELFORMAT(HUX_PIXELTYPE_PACKED16, 0, 5, 16, 2)};
    for (uint32_t code : bad) {
        bpp = -1;
        // Values that a correct call must overwrite: the function fails, yet the masks have to
        // read 0 and bpp has to hold the bit count taken from the code.
        r = g = b = a = 7;
        HUX_ClearError();
        EXPECT_FALSE(HUX_PixelFormatEnumToMasks(code, &bpp, &r, &g, &b, &a)) << std::hex << code;
        EXPECT_STREQ(HUX_GetError(), "Unknown pixel format");
        EXPECT_EQ(bpp, (int)HUX_BITSPERPIXEL(code));
        EXPECT_EQ(r | g | b | a, 0u);
    }
}

TEST(PixelFormats, MasksToEnumSpecialRules)
{
    // A red mask of 0 selects a default for depths 8, 12, 15, 16, 24 and 32, whatever the other
    // masks hold: 24 bits with 0, 0x12, 0x34, 0x56 gives BGR24. Depths 1 and 4 ignore the masks
    // entirely. 16 bits with 0x3F, 0x7C0, 0xF800 is accepted as RGB565 as a special case, while
    // other unmatched masks and unknown depths give UNKNOWN.
    const struct {
        int bpp;
        uint32_t r, g, b, a, expected;
    } cases[] = {
        {15, 0x7C00, 0x3E0, 0x1F, 0x8000, HUX_PIXELFORMAT_ARGB1555},
        {15, 0, 0, 0, 0, HUX_PIXELFORMAT_RGB555},
        {24, 0, 0x12, 0x34, 0x56, HUX_PIXELFORMAT_BGR24},
        {24, 0xFF0000, 0, 0, 0, HUX_PIXELFORMAT_BGR24},
        {32, 0, 0, 0, 0xFF000000, HUX_PIXELFORMAT_RGB888},
        {8, 0, 0x1C, 0x3, 0, HUX_PIXELFORMAT_INDEX8},
        {12, 0, 5, 6, 7, HUX_PIXELFORMAT_RGB444},
        {16, 0, 1, 2, 3, HUX_PIXELFORMAT_RGB565},
        {16, 0x3F, 0x7C0, 0xF800, 0, HUX_PIXELFORMAT_RGB565},
        {1, 1, 2, 3, 4, HUX_PIXELFORMAT_INDEX1MSB},
        {4, 1, 2, 3, 4, HUX_PIXELFORMAT_INDEX4MSB},
        {16, 1, 2, 3, 4, HUX_PIXELFORMAT_UNKNOWN},
        {8, 0xE0, 0x1C, 0x3, 0x1, HUX_PIXELFORMAT_UNKNOWN},
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF, HUX_PIXELFORMAT_UNKNOWN},
        {-1, 0, 0, 0, 0, HUX_PIXELFORMAT_UNKNOWN},
        {2, 0, 0, 0, 0, HUX_PIXELFORMAT_UNKNOWN},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HUX_MasksToPixelFormatEnum(c.bpp, c.r, c.g, c.b, c.a), c.expected)
            << c.bpp << " " << std::hex << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

TEST(PixelFormats, ShiftsAndLosses)
{
    // The loss is 8 minus the number of bits in the channel and the shift is the position of its
    // lowest bit. Five bits of red in RGB565 give loss 3 and shift 11. The loss is stored in 8
    // bits without a sign, so ten bits give 8 - 10 = -2, kept as 254. A missing channel has loss 8
    // and shift 0.
    const struct {
        uint32_t code;
        uint8_t loss[4], shift[4];
    } cases[] = {
        {HUX_PIXELFORMAT_ARGB2101010, {254, 254, 254, 6}, {20, 10, 0, 30}},
        {HUX_PIXELFORMAT_RGB565, {3, 2, 3, 8}, {11, 5, 0, 0}},
        {HUX_PIXELFORMAT_RGBA5551, {3, 3, 3, 7}, {11, 6, 1, 0}},
        {HUX_PIXELFORMAT_BGRA8888, {0, 0, 0, 0}, {8, 16, 24, 0}},
        {HUX_PIXELFORMAT_INDEX8, {8, 8, 8, 8}, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        HUX_PixelFormat f;
        ASSERT_EQ(HUX_InitFormat(&f, c.code), 0);
        const uint8_t loss[4] = {f.Rloss, f.Gloss, f.Bloss, f.Aloss};
        const uint8_t shift[4] = {f.Rshift, f.Gshift, f.Bshift, f.Ashift};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(loss[i], c.loss[i]) << HUX_GetPixelFormatName(c.code) << " channel " << i;
            EXPECT_EQ(shift[i], c.shift[i]) << HUX_GetPixelFormatName(c.code) << " channel " << i;
        }
        // HUX_InitFormat fills a record that the caller provides and starts it with one reference,
        // so records on the stack work without the cache.
        EXPECT_EQ(f.refcount, 1);
    }
    HUX_PixelFormat f;
    HUX_ClearError();
    EXPECT_EQ(HUX_InitFormat(&f, HUX_PIXELFORMAT_NV12), -1);
    EXPECT_STREQ(HUX_GetError(), "FOURCC pixel formats are not supported");
}

TEST(PixelFormats, CacheSharesNonIndexedRecords)
{
    HUX_PixelFormat *a = HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888);
    HUX_PixelFormat *b = HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888);
    ASSERT_NE(a, nullptr);
    // The same pointer comes back for the same code, and each allocation adds a reference that
    // needs its own HUX_FreeFormat.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refcount, 2);
    HUX_FreeFormat(b);
    EXPECT_EQ(a->refcount, 1);
    HUX_FreeFormat(a);
    // The last free has ended the earlier record, so allocating the code again starts from a count
    // of 1. The old pointer must not be used after that.
    HUX_PixelFormat *again = HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(again->refcount, 1);
    HUX_FreeFormat(again);

    // Indexed records are not shared, because each one can carry a palette of its own; attaching
    // one to a shared record would change the colours of its other holders.
    HUX_PixelFormat *i1 = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8);
    HUX_PixelFormat *i2 = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8);
    EXPECT_NE(i1, i2);
    EXPECT_EQ(i1->refcount, 1);
    EXPECT_EQ(i2->refcount, 1);
    HUX_FreeFormat(i1);
    HUX_FreeFormat(i2);

    // Code 0 is a valid request and goes through the cache like other non-indexed codes. Two
    // allocations were made, hence two frees.
    HUX_PixelFormat *unknown = HUX_AllocFormat(0);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->BitsPerPixel, 0);
    EXPECT_EQ(unknown->BytesPerPixel, 0);
    EXPECT_EQ(HUX_AllocFormat(0), unknown);
    HUX_FreeFormat(unknown);
    HUX_FreeFormat(unknown);
}

TEST(PixelFormats, AllocAndFreeErrors)
{
    // One four-character code and one packed code without a layout. HUX_AllocFormat reports both
    // with the same parameter message, although HUX_PixelFormatEnumToMasks gives each its own
    // text.
    const uint32_t bad[] = {HUX_PIXELFORMAT_YUY2, HUX_DEFINE_PIXELFORMAT(HUX_PIXELTYPE_PACKED16, 1, 0, 16, 2)};
    for (uint32_t code : bad) {
        for (int twice = 0; twice < 2; ++twice) {  // a failure is not cached
            HUX_ClearError();
            EXPECT_EQ(HUX_AllocFormat(code), nullptr);
            EXPECT_STREQ(HUX_GetError(), "Parameter 'format' is invalid");
        }
    }
    HUX_ClearError();
    HUX_FreeFormat(NULL);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'format' is invalid");
}

TEST(PixelFormats, CacheUnderConcurrentUse)
{
    const uint32_t codes[] = {HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_ABGR8888, HUX_PIXELFORMAT_BGR24};
    // The test keeps one reference to each record while the threads run. This stops the count from
    // reaching 0, so the records cannot be freed and made anew in between.
    HUX_PixelFormat *held[3];
    for (int i = 0; i < 3; ++i) held[i] = HUX_AllocFormat(codes[i]);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&codes] {
            for (int n = 0; n < 2000; ++n) {
                HUX_PixelFormat *f = HUX_AllocFormat(codes[n % 3]);
                // Each successful allocation is paired with one free, so the threads leave the
                // counts as they found them.
                if (f) HUX_FreeFormat(f);
            }
        });
    }
    // The counts are read without a lock below, so the threads must have ended first.
    for (std::thread &t : threads) t.join();
    for (int i = 0; i < 3; ++i) {
        // After 8000 pairs of calls the count must be back at the test's own reference; a lost or
        // doubled update would leave another number.
        EXPECT_EQ(held[i]->refcount, 1);
        // This allocation adds a second reference, which is why two frees follow.
        EXPECT_EQ(HUX_AllocFormat(codes[i]), held[i]);
        HUX_FreeFormat(held[i]);
        HUX_FreeFormat(held[i]);
    }
}

// What a channel of the given loss reads back after being written from v.
int Widened(int v, int loss)
{
    // A channel that the format lacks reads back as full, so pixels without alpha count as opaque.
    if (loss >= 8) return 255;
    const int top = (1 << (8 - loss)) - 1;
    // For loss 3 the largest stored value, top, is 31. Writing 200 stores 200 >> 3 = 25, which
    // reads back as 25 * 255 / 31 = 205, rounded down. The ends stay exact: 0 gives 0 and 31 gives
    // 255.
    return (v >> loss) * 255 / top;
}

TEST(ColourMapping, ColourRoundTripsInEveryFormat)
{
    // A fixed seed, so a failing colour comes up again on the next run.
    std::mt19937 rng(7);
    for (const FormatRow &row : kFormats) {
        // Indexed formats map through a palette, and none is attached here.
        if (HUX_ISPIXELFORMAT_INDEXED(row.code)) continue;
        SCOPED_TRACE(row.name);
        HUX_PixelFormat *f = HUX_AllocFormat(row.code);
        for (int n = 0; n < 200; ++n) {
            // Each call yields 32 random bits, of which the conversion to uint8_t keeps the low 8.
            const uint8_t r = rng(), g = rng(), b = rng(), a = rng();
            uint8_t rr, gg, bb, aa;
            HUX_GetRGBA(HUX_MapRGBA(f, r, g, b, a), f, &rr, &gg, &bb, &aa);
            // The stored loss of these ten-bit channels is 254, which Widened would treat as a
            // missing channel and answer with 255. They need their own expectation.
            if (row.code == HUX_PIXELFORMAT_ARGB2101010) {
                // Wide channels keep all 8 bits.
                EXPECT_EQ(rr, r);
                EXPECT_EQ(gg, g);
                EXPECT_EQ(bb, b);
            } else {
                EXPECT_EQ(rr, Widened(r, f->Rloss));
                EXPECT_EQ(gg, Widened(g, f->Gloss));
                EXPECT_EQ(bb, Widened(b, f->Bloss));
            }
            // Holds for the two alpha bits of ARGB2101010 as well: with loss 6, an alpha of 100 is
            // stored as 1 and reads back as 1 * 255 / 3 = 85.
            EXPECT_EQ(aa, Widened(a, f->Aloss));

            uint8_t r3, g3, b3;
            const uint32_t opaque = HUX_MapRGB(f, r, g, b);
            // HUX_MapRGB must set the alpha bits that the format has; where the mask is 0, the
            // comparison holds for any pixel.
            EXPECT_EQ(opaque & f->Amask, f->Amask);
            HUX_GetRGB(opaque, f, &r3, &g3, &b3);
            EXPECT_EQ(r3, rr);
            EXPECT_EQ(g3, gg);
            EXPECT_EQ(b3, bb);
        }
        HUX_FreeFormat(f);
    }
}

TEST(ColourMapping, PixelRoundTripsInEveryFormat)
{
    // Every 16-bit value, and a sample of wider ones, comes back unchanged
    // apart from bits that no channel uses.
    std::mt19937 rng(11);
    for (const FormatRow &row : kFormats) {
        // Wide channels read back only their top 8 bits.
        if (HUX_ISPIXELFORMAT_INDEXED(row.code) || row.code == HUX_PIXELFORMAT_ARGB2101010) continue;
        SCOPED_TRACE(row.name);
        HUX_PixelFormat *f = HUX_AllocFormat(row.code);
        // Bits outside the masks, such as the top four of RGB444, come back as 0 and are left out
        // of the comparison.
        const uint32_t used = f->Rmask | f->Gmask | f->Bmask | f->Amask;
        // 256 values for RGB332 and 65536 for two-byte formats are tried in full. Wider formats
        // have too many values for that, so 100000 random ones stand for them, cut to 24 bits for
        // three-byte pixels.
        const uint32_t count = f->BytesPerPixel <= 2 ? (1u << (8 * f->BytesPerPixel)) : 100000;
        for (uint32_t n = 0; n < count; ++n) {
            const uint32_t pixel =
                f->BytesPerPixel <= 2 ? n : (uint32_t)rng() & (f->BytesPerPixel == 3 ? 0xFFFFFF : ~0u);
            uint8_t r, g, b, a;
            HUX_GetRGBA(pixel, f, &r, &g, &b, &a);
            // Works because widening and cutting undo each other: a five-bit 16 reads as 16 * 255
            // / 31 = 131, and 131 >> 3 is 16 again.
            const uint32_t back = HUX_MapRGBA(f, r, g, b, a);
            ASSERT_EQ(back, pixel & used) << std::hex << pixel;
        }
        HUX_FreeFormat(f);
    }
}

TEST(ColourMapping, KnownValues)
{
    HUX_PixelFormat *argb = HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888);
    HUX_PixelFormat *rgb565 = HUX_AllocFormat(HUX_PIXELFORMAT_RGB565);
    HUX_PixelFormat *rgb24 = HUX_AllocFormat(HUX_PIXELFORMAT_RGB24);
    EXPECT_EQ(HUX_MapRGB(argb, 1, 2, 3), 0xFF010203u);
    EXPECT_EQ(HUX_MapRGBA(argb, 1, 2, 3, 4), 0x04010203u);
    EXPECT_EQ(HUX_MapRGBA(rgb565, 255, 255, 255, 0), 0xFFFFu);
    // 0x0F loses three bits in red and blue and two in green, giving 1, 3 and 1. Placed at shifts
    // 11, 5 and 0 they make 0x800 + 0x60 + 0x1 = 0x861.
    EXPECT_EQ(HUX_MapRGB(rgb565, 0x0F, 0x0F, 0x0F), 0x0861u);  // channels cut, not rounded
    // RGB24 names the order of the bytes in memory, so red is the low byte of the value and the
    // digits appear reversed.
    EXPECT_EQ(HUX_MapRGB(rgb24, 0x11, 0x22, 0x33), 0x332211u);
    uint8_t r, g, b, a;
    HUX_GetRGBA(0xF800, rgb565, &r, &g, &b, &a);
    EXPECT_EQ((int)r, 255);
    EXPECT_EQ((int)g, 0);
    EXPECT_EQ((int)b, 0);
    // RGB565 stores no alpha, so its pixels read back as opaque.
    EXPECT_EQ((int)a, 255);
    HUX_FreeFormat(argb);
    HUX_FreeFormat(rgb565);
    HUX_FreeFormat(rgb24);
}

// A missing record or output is refused with its name; the channel outputs
// there are hold 0, the masks stay as they were.
TEST(ColourMapping, MissingPointersAreRefused)
{
    HUX_PixelFormat *f = HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888);
    ASSERT_NE(f, nullptr);
    int bpp = 7;
    uint32_t m[4];
    uint8_t c[4];
    const uint32_t code = HUX_PIXELFORMAT_RGB565, pixel = 0xFF102030;
    const struct {
        const char *what, *param;
        // The calls that read a pixel end in the comma operator and so return true whatever
        // happens; for them the error text and the channel values decide the case.
        std::function<bool()> call;  // true: the failure value came back
        const char *zeroed;          // which of c[] hold 0 after it
    } cases[] = {
        {"masks, bpp", "bpp", [&] { return !HUX_PixelFormatEnumToMasks(code, NULL, &m[0], &m[1], &m[2], &m[3]); }, ""},
        {"masks, R", "Rmask", [&] { return !HUX_PixelFormatEnumToMasks(code, &bpp, NULL, &m[1], &m[2], &m[3]); }, ""},
        {"masks, G", "Gmask", [&] { return !HUX_PixelFormatEnumToMasks(code, &bpp, &m[0], NULL, &m[2], &m[3]); }, ""},
        {"masks, B", "Bmask", [&] { return !HUX_PixelFormatEnumToMasks(code, &bpp, &m[0], &m[1], NULL, &m[3]); }, ""},
        {"masks, A", "Amask", [&] { return !HUX_PixelFormatEnumToMasks(code, &bpp, &m[0], &m[1], &m[2], NULL); }, ""},
        {"MapRGB", "format", [&] { return HUX_MapRGB(NULL, 1, 2, 3) == 0; }, ""},
        {"MapRGBA", "format", [&] { return HUX_MapRGBA(NULL, 1, 2, 3, 4) == 0; }, ""},
        {"GetRGB, format", "format", [&] { return HUX_GetRGB(pixel, NULL, &c[0], &c[1], &c[2]), true; }, "rgb"},
        {"GetRGB, r", "r", [&] { return HUX_GetRGB(pixel, f, NULL, &c[1], &c[2]), true; }, "gb"},
        {"GetRGB, g", "g", [&] { return HUX_GetRGB(pixel, f, &c[0], NULL, &c[2]), true; }, "rb"},
        {"GetRGB, b", "b", [&] { return HUX_GetRGB(pixel, f, &c[0], &c[1], NULL), true; }, "rg"},
        {"GetRGBA, format", "format", [&] { return HUX_GetRGBA(pixel, NULL, &c[0], &c[1], &c[2], &c[3]), true; },
         "rgba"},
        {"GetRGBA, r", "r", [&] { return HUX_GetRGBA(pixel, f, NULL, &c[1], &c[2], &c[3]), true; }, "gba"},
        {"GetRGBA, a", "a", [&] { return HUX_GetRGBA(pixel, f, &c[0], &c[1], &c[2], NULL), true; }, "rgb"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        // The lambdas write to these variables by reference, so they are reset before each case.
        // The value 7 tells an output that was left alone from one set to 0.
        bpp = 7;
        std::fill(std::begin(m), std::end(m), 7u);
        std::fill(std::begin(c), std::end(c), (uint8_t)7);
        HUX_ClearError();
        EXPECT_TRUE(t.call());
        EXPECT_EQ(HUX_GetError(), "Parameter '" + std::string(t.param) + "' is invalid");
        EXPECT_EQ(bpp, 7);
        EXPECT_EQ(m[0] & m[1] & m[2] & m[3], 7u);
        for (int i = 0; i < 4; ++i) {
            // Letter i of "rgba" stands for c[i]. In the case with red missing, c[1] and c[2] must
            // be 0, while c[0] and c[3] were not passed to HUX_GetRGB and keep their 7.
            const bool zeroed = std::strchr(t.zeroed, "rgba"[i]) != nullptr;
            EXPECT_EQ((int)c[i], zeroed ? 0 : 7) << "rgba"[i];
        }
    }
    HUX_FreeFormat(f);
}

TEST(ColourMapping, IndexedFormatsUseThePalette)
{
    HUX_PixelFormat *f = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX4MSB);
    // Four colours in a format with room for 16: a palette may be shorter than the format allows,
    // which leaves pixel values without a colour for the checks below.
    HUX_Palette *pal = HUX_AllocPalette(4);
    const HUX_Color colors[4] = {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 128}, {10, 10, 10, 255}};
    HUX_SetPaletteColors(pal, colors, 0, 4);
    ASSERT_EQ(HUX_SetPixelFormatPalette(f, pal), 0);
    // One reference belongs to the test and one to the format.
    EXPECT_EQ(pal->refcount, 2);

    // On an indexed format, mapping returns the index of the nearest palette entry rather than
    // packed channels.
    EXPECT_EQ(HUX_MapRGB(f, 250, 5, 5), 1u);
    EXPECT_EQ(HUX_MapRGB(f, 0, 255, 0), 2u);  // asked opaque; alpha 128 is the nearest green
    EXPECT_EQ(HUX_MapRGBA(f, 12, 12, 12, 255), 3u);
    uint8_t r, g, b, a;
    // The pixel value is used as an index, and the alpha comes from the palette entry.
    HUX_GetRGBA(2, f, &r, &g, &b, &a);
    EXPECT_EQ((int)g, 255);
    EXPECT_EQ((int)a, 128);
    // Index 4 is the first one past the four colours. It must read as zeros in all channels and
    // not as memory behind the array; 0xFFFFFFFF checks the far end of the range.
    HUX_GetRGBA(4, f, &r, &g, &b, &a);  // equal to ncolors
    EXPECT_EQ(r | g | b | a, 0);
    HUX_GetRGB(0xFFFFFFFF, f, &r, &g, &b);
    EXPECT_EQ(r | g | b, 0);

    // Gives up the test's own reference. The palette can still be read on the next line because
    // the format holds the other one.
    HUX_FreePalette(pal);
    EXPECT_EQ(pal->refcount, 1);
    HUX_FreeFormat(f);  // drops the last reference to the palette
}

TEST(Palettes, CreationAndErrors)
{
    HUX_ClearError();
    EXPECT_EQ(HUX_AllocPalette(0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'ncolors' is invalid");

    HUX_Palette *pal = HUX_AllocPalette(3);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->ncolors, 3);
    EXPECT_EQ(pal->version, 1u);
    EXPECT_EQ(pal->refcount, 1);
    for (int i = 0; i < 3; ++i) {
        // The AND of four 8-bit channels is 255 only if each of them is 255, so this checks that a
        // new palette is opaque white.
        EXPECT_EQ(pal->colors[i].r & pal->colors[i].g & pal->colors[i].b & pal->colors[i].a, 255);
    }
    HUX_FreePalette(pal);

    HUX_ClearError();
    HUX_FreePalette(NULL);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'palette' is invalid");
}

TEST(Palettes, FailedAllocations)
{
    // A palette needs more than one allocation. With 0 allowed the first fails; with 1 allowed a
    // later one does, and what was already obtained must be given back.
    for (int allowed = 0; allowed < 2; ++allowed) {
        hux_video_test::PrepareErrorStorage();
        // Counted after the error record exists and before the failing allocator is installed, so
        // the later comparison sees only what HUX_AllocPalette leaves behind.
        const int before = HUX_GetNumAllocations();
        hux_video_test::FailingAllocations fail(allowed);
        HUX_ClearError();
        EXPECT_EQ(HUX_AllocPalette(4), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
        EXPECT_EQ(HUX_GetNumAllocations(), before);
    }
    // Both palettes are made while allocation works, because the block below needs them complete.
    // The inner scope then ends the failing allocator before they are freed.
    HUX_Palette *pal = HUX_AllocPalette(4);
    HUX_Palette *other = HUX_AllocPalette(5);
    {
        hux_video_test::FailingAllocations fail(0);
        int identical = -1;
        HUX_ClearError();
        // Both palettes are white, but the source has five colours and the target four, so they do
        // not count as identical and a table has to be allocated.
        EXPECT_EQ(Map1to1(other, pal, &identical), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
        HUX_ClearError();
        // An indexed record never comes from the shared cache, so this call is certain to need
        // memory.
        EXPECT_EQ(HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
    }
    HUX_FreePalette(pal);
    HUX_FreePalette(other);
}

TEST(Palettes, VersionsAndRanges)
{
    HUX_Palette *pal = HUX_AllocPalette(16);
    HUX_Color red[10];
    for (HUX_Color &c : red) c = {255, 0, 0, 255};

    // Each successful write raises the version, which starts at 1. The number lets a holder of the
    // palette notice that its colours may have changed.
    EXPECT_EQ(HUX_SetPaletteColors(pal, red, 0, 2), 0);
    EXPECT_EQ(pal->version, 2u);
    EXPECT_EQ(HUX_SetPaletteColors(pal, red, 0, 2), 0);  // same values still count
    EXPECT_EQ(pal->version, 3u);

    // A range past the end is cut: six colours written, version raised, -1.
    HUX_SetError("before");
    EXPECT_EQ(HUX_SetPaletteColors(pal, red, 10, 10), -1);
    EXPECT_STREQ(HUX_GetError(), "before");
    EXPECT_EQ(pal->version, 4u);
    for (int i = 0; i < 16; ++i) {
        // The green channel tells the two states apart: 0 where red was written, 255 where the
        // entry is still white. Entries 0 and 1 come from the first calls, 10 to 15 from the cut
        // range.
        EXPECT_EQ(pal->colors[i].g, (i < 2 || i >= 10) ? 0 : 255) << i;
    }

    // The palette's own colours given back.
    EXPECT_EQ(HUX_SetPaletteColors(pal, pal->colors + 4, 4, 3), 0);
    EXPECT_EQ(pal->version, 5u);

    // Ranges that lie outside the palette touch nothing.
    EXPECT_EQ(HUX_SetPaletteColors(pal, red, -1, 2), -1);
    EXPECT_EQ(HUX_SetPaletteColors(pal, red, 17, 1), -1);
    EXPECT_EQ(HUX_SetPaletteColors(pal, red, 0, -3), -1);
    // A rejected range leaves the version alone, whereas the cut range above raised it even though
    // that call returned -1 too.
    EXPECT_EQ(pal->version, 5u);
    EXPECT_EQ(HUX_SetPaletteColors(NULL, red, 0, 1), -1);
    EXPECT_STREQ(HUX_GetError(), "before");

    // The version wraps past 0: adding 1 to 0xFFFFFFFF would give 0, and the palette goes to 1
    // instead.
    pal->version = 0xFFFFFFFF;
    EXPECT_EQ(HUX_SetPaletteColors(pal, red, 0, 1), 0);
    EXPECT_EQ(pal->version, 1u);
    HUX_FreePalette(pal);
}

TEST(Palettes, AttachingToFormats)
{
    HUX_PixelFormat *f = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX1MSB);
    HUX_Palette *two = HUX_AllocPalette(2);
    HUX_Palette *three = HUX_AllocPalette(3);

    EXPECT_FAILS_WITH(HUX_SetPixelFormatPalette(NULL, two),
                      "Parameter 'HUX_SetPixelFormatPalette(): format' is invalid");
    // One bit per pixel can address two colours, so a palette of three does not fit. The refusal
    // comes before the format is touched, as the next check shows.
    EXPECT_FAILS_WITH(HUX_SetPixelFormatPalette(f, three),
                      "HUX_SetPixelFormatPalette() passed a palette that doesn't match the format");
    EXPECT_EQ(f->palette, nullptr);

    EXPECT_EQ(HUX_SetPixelFormatPalette(f, two), 0);
    EXPECT_EQ(HUX_SetPixelFormatPalette(f, two), 0);  // the same palette takes no second reference
    EXPECT_EQ(two->refcount, 2);
    // Passing NULL detaches the palette and drops the reference that the format held.
    EXPECT_EQ(HUX_SetPixelFormatPalette(f, NULL), 0);
    EXPECT_EQ(two->refcount, 1);
    EXPECT_EQ(f->palette, nullptr);

    // A non-indexed record of 32 bits takes any palette.
    HUX_PixelFormat *wide = HUX_AllocFormat(HUX_PIXELFORMAT_RGB888);
    EXPECT_EQ(HUX_SetPixelFormatPalette(wide, three), 0);
    // RGB888 records are shared through the cache, so an attached palette would be seen by other
    // holders of the record. It is taken off before the record is given back.
    EXPECT_EQ(HUX_SetPixelFormatPalette(wide, NULL), 0);
    HUX_FreeFormat(wide);

    HUX_FreePalette(two);
    HUX_FreePalette(three);
    HUX_FreeFormat(f);
}

// Makes a palette holding exactly the given colours, in order. They are written directly, so the
// version stays at 1. The caller owns the one reference and must free the palette.
HUX_Palette *PaletteOf(std::initializer_list<HUX_Color> colors)
{
    HUX_Palette *pal = HUX_AllocPalette((int)colors.size());
    int i = 0;
    for (const HUX_Color &c : colors) pal->colors[i++] = c;
    return pal;
}

TEST(Palettes, NearestColour)
{
    // Entries 3 and 7 are equal on purpose, and entries 1 and 6 lie at the same distance from (8,
    // 8, 8), one on either side.
    HUX_Palette *pal = PaletteOf({{0, 0, 0, 255},
                                  {9, 9, 9, 255},
                                  {100, 0, 0, 255},
                                  {50, 50, 50, 255},
                                  {200, 200, 200, 255},
                                  {1, 1, 1, 255},
                                  {7, 7, 7, 255},
                                  {50, 50, 50, 255}});
    EXPECT_EQ(HUX_FindColor(pal, 50, 50, 50, 255), 3);  // first of two equal entries
    EXPECT_EQ(HUX_FindColor(pal, 8, 8, 8, 255), 1);     // ties go to the earlier index (1 and 6 both 3 away)
    EXPECT_EQ(HUX_FindColor(pal, 90, 0, 0, 255), 2);
    // Each entry is 255 away in alpha, which adds 65025 to its squared distance. The order among
    // the entries does not change, so black still wins.
    EXPECT_EQ(HUX_FindColor(pal, 0, 0, 0, 0), 0);  // alpha counts as a channel
    HUX_FreePalette(pal);

    // Indices are cut to 8 bits.
    HUX_Palette *big = HUX_AllocPalette(300);
    for (int i = 0; i < 300; ++i) big->colors[i] = {0, 0, 0, 255};
    big->colors[260] = {200, 10, 10, 255};
    // The best match is entry 260, but the function returns an 8-bit index: 260 - 256 = 4.
    EXPECT_EQ(HUX_FindColor(big, 200, 10, 10, 255), 4);
    HUX_FreePalette(big);
}

TEST(Palettes, DitherPaletteAndAlphaDetection)
{
    HUX_Color colors[256];
    HUX_DitherColors(colors, 8);
    // The index packs three bits of red, three of green and two of blue, and each is widened by
    // repeating its bits. 0x6D is 011 011 01: red and green become 01101101 = 109, and blue
    // becomes 01010101 = 85.
    const struct {
        int index;
        HUX_Color c;
    } cases[] = {{0x6D, {109, 109, 85, 255}},
                 {0x1C, {0, 255, 0, 255}},
                 {0xE0, {255, 0, 0, 255}},
                 {0x00, {0, 0, 0, 255}},
                 {0xFF, {255, 255, 255, 255}}};
    for (const auto &c : cases) {
        EXPECT_EQ(colors[c.index].r, c.c.r) << c.index;
        EXPECT_EQ(colors[c.index].g, c.c.g) << c.index;
        EXPECT_EQ(colors[c.index].b, c.c.b) << c.index;
        EXPECT_EQ(colors[c.index].a, c.c.a) << c.index;
    }
    HUX_Color untouched[256];
    memset(untouched, 0x5A, sizeof(untouched));
    // Any depth but 8 would need other colours; for 4 the function must leave the array as it was,
    // which the 0x5A pattern shows.
    HUX_DitherColors(untouched, 4);
    EXPECT_EQ(untouched[0].r, 0x5A);

    const struct {
        // The second palette has alpha 0 throughout. That is taken as alpha not being in use, so
        // the palette counts as opaque and without an alpha channel. One entry of 255 beside a 0,
        // or a single 128, makes it a palette with real alpha.
        std::initializer_list<HUX_Color> colors;
        HUX_bool opaque, alpha;
    } palettes[] = {
        {{{1, 2, 3, 255}, {4, 5, 6, 255}}, 1, 1},
        {{{1, 2, 3, 0}, {4, 5, 6, 0}}, 1, 0},
        {{{1, 2, 3, 0}, {4, 5, 6, 255}}, 0, 1},
        {{{1, 2, 3, 128}}, 0, 1},
    };
    for (const auto &p : palettes) {
        HUX_Palette *pal = PaletteOf(p.colors);
        HUX_bool opaque = -1, alpha = -1;
        HUX_DetectPalette(pal, &opaque, &alpha);
        EXPECT_EQ(opaque, p.opaque);
        EXPECT_EQ(alpha, p.alpha);
        HUX_FreePalette(pal);
    }
}

TEST(Palettes, TranslationTables)
{
    HUX_Palette *small = HUX_AllocPalette(16);
    HUX_Palette *large = HUX_AllocPalette(256);
    // Red rises while green falls, so the colours all differ and an exact match has just one
    // index.
    for (int i = 0; i < 256; ++i) large->colors[i] = {(uint8_t)i, (uint8_t)(255 - i), 0, 255};
    HUX_SetPaletteColors(small, large->colors, 0, 16);

    int identical = -1;
    // The first 16 colours agree, so indices can be copied unchanged. No table is made, and the
    // flag is what tells this NULL apart from a failed allocation.
    EXPECT_EQ(Map1to1(small, large, &identical), nullptr);
    EXPECT_EQ(identical, 1);

    // Breaks the agreement at one index, which is enough to require a table.
    large->colors[3] = {1, 1, 1, 255};
    uint8_t *table = Map1to1(small, large, &identical);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(identical, 0);
    EXPECT_EQ(table[2], 2);
    EXPECT_EQ(table[3], 2);  // (3, 252): (2, 253) and (4, 251) are equally near; the first wins
    // The caller owns the returned tables and frees them with HUX_free.
    HUX_free(table);

    // Palette onto packed pixels, with modulation.
    HUX_PixelFormat *src = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8);
    HUX_Palette *two = PaletteOf({{255, 128, 0, 255}, {10, 20, 30, 40}});
    HUX_SetPixelFormatPalette(src, two);
    HUX_PixelFormat *argb = HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888);
    table = Map1toN(src, 255, 255, 255, 255, argb);
    uint32_t word;
    // Entries for this target are 4 bytes wide, so the second colour starts at byte 4. (10, 20,
    // 30, 40) packs as alpha 0x28, red 0x0A, green 0x14 and blue 0x1E.
    memcpy(&word, table + 4, 4);
    EXPECT_EQ(word, 0x280A141Eu);
    HUX_free(table);
    table = Map1toN(src, 128, 255, 255, 0, argb);
    memcpy(&word, table, 4);
    EXPECT_EQ(word, 0x00808000u);  // 255 * 128 / 255 = 128, alpha modulated away
    HUX_free(table);

    HUX_PixelFormat *rgb565 = HUX_AllocFormat(HUX_PIXELFORMAT_RGB565);
    // Entries are 2 bytes wide here. Red 255 >> 3 = 31 at shift 11 gives 0xF800, green 128 >> 2 =
    // 32 at shift 5 gives 0x400, and together they are 0xFC00.
    table = Map1toN(src, 255, 255, 255, 255, rgb565);
    uint16_t half;
    memcpy(&half, table, 2);
    EXPECT_EQ(half, 0xFC00);
    HUX_free(table);

    HUX_PixelFormat *bgr24 = HUX_AllocFormat(HUX_PIXELFORMAT_BGR24);
    table = Map1toN(src, 255, 255, 255, 255, bgr24);  // 4-byte entries, bytes by shift
    // Blue has shift 0 in BGR24, so it comes first, followed by green, red and an unused byte. The
    // second entry therefore begins at byte 4 with its blue value, 30.
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 128);
    EXPECT_EQ(table[2], 255);
    EXPECT_EQ(table[3], 0);
    EXPECT_EQ(table[4], 30);
    HUX_free(table);

    // Packed pixels onto a palette go through the 3-3-2 index.
    HUX_PixelFormat *dst8 = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8);
    HUX_Palette *dither = HUX_AllocPalette(256);
    HUX_DitherColors(dither->colors, 8);
    HUX_SetPixelFormatPalette(dst8, dither);
    // The dither palette has at each index the colour that the index encodes, so the 3-3-2 value
    // can serve as the pixel itself and no table is needed.
    EXPECT_EQ(MapNto1(argb, dst8, &identical), nullptr);
    EXPECT_EQ(identical, 1);
    // Replaces the dither palette in the format and drops that reference; the test still holds its
    // own and frees it at the end.
    HUX_SetPixelFormatPalette(dst8, small);
    table = MapNto1(argb, dst8, &identical);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(identical, 0);
    HUX_free(table);

    // The formats release the references they hold to the palettes, and the next loop releases the
    // test's own, so each palette goes away with its last holder.
    for (HUX_PixelFormat *f : {src, argb, rgb565, bgr24, dst8}) HUX_FreeFormat(f);
    for (HUX_Palette *p : {small, large, two, dither}) HUX_FreePalette(p);
}

TEST(Palettes, ExpansionTables)
{
    // With loss 3 a channel has five bits, so entry v is v * 255 / 31 rounded down: 5 gives 1275 /
    // 31 = 41.
    const uint8_t loss3[] = {0, 8, 16, 24, 32, 41, 49, 57};
    for (int v = 0; v < 8; ++v) EXPECT_EQ(HUX_expand_byte[3][v], loss3[v]);
    for (int loss = 0; loss < 8; ++loss) {
        // The largest value that fits after the loss, 31 for loss 3 and 1 for loss 7. Both ends of
        // each row must be exact, or full brightness would not survive a conversion.
        const int top = (1 << (8 - loss)) - 1;
        EXPECT_EQ(HUX_expand_byte[loss][0], 0);
        EXPECT_EQ(HUX_expand_byte[loss][top], 255);
    }
    // Loss 8 leaves no bits, so 0 is the one possible value, and it expands to 255. This is how a
    // missing alpha channel reads as opaque.
    EXPECT_EQ(HUX_expand_byte[8][0], 255);
}

TEST(GammaRamp, Values)
{
    uint16_t ramp[256];
    HUX_CalculateGammaRamp(1.0f, ramp);
    // A gamma of 1 spreads 0 to 255 over the whole 16-bit range, with 255 * 257 = 65535.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp[i], i * 257);

    HUX_CalculateGammaRamp(2.2f, ramp);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[1], 5270);
    EXPECT_EQ(ramp[128], 47824);
    // For other gammas the index is divided by 256 before the power is taken, so the last entry
    // stays below 65535.
    EXPECT_EQ(ramp[255], 65419);

    HUX_CalculateGammaRamp(0.5f, ramp);
    // Gamma 0.5 squares the fraction: 128 / 256 = 0.5, squared 0.25, times 65535 is 16383.75,
    // which rounds to 16384.
    EXPECT_EQ(ramp[128], 16384);
    EXPECT_EQ(ramp[255], 65024);

    // Zero is handled apart from the power formula, whose exponent 1 / gamma would have no value,
    // and gives an all-black ramp.
    HUX_CalculateGammaRamp(0.0f, ramp);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp[i], 0);

    memset(ramp, 0x77, sizeof(ramp));
    HUX_ClearError();
    // A negative gamma is refused before the ramp is written, so the pattern stays.
    HUX_CalculateGammaRamp(-0.5f, ramp);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'gamma' is invalid");
    EXPECT_EQ(ramp[10], 0x7777);
    // With both arguments bad, gamma is the one reported, so it is checked first.
    HUX_CalculateGammaRamp(-0.5f, NULL);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'gamma' is invalid");
    HUX_CalculateGammaRamp(1.0f, NULL);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'ramp' is invalid");
}

TEST(Pitch, ByFormatAndWidth)
{
    // The minimal pitch rounds bits up to whole bytes, and the other form then rounds up to a
    // multiple of 4. Nine 1-bit pixels take (9 + 7) / 8 = 2 bytes, rounded to 4; five RGB24 pixels
    // take 15, rounded to 16. Code 0 has no pixel size and gives 0.
    const struct {
        uint32_t code;
        size_t width, minimal, rounded;
    } cases[] = {
        {HUX_PIXELFORMAT_RGB24, 5, 15, 16},   {HUX_PIXELFORMAT_INDEX1MSB, 9, 2, 4},
        {HUX_PIXELFORMAT_INDEX4LSB, 3, 2, 4}, {HUX_PIXELFORMAT_ARGB8888, 3, 12, 12},
        {HUX_PIXELFORMAT_RGB565, 3, 6, 8},    {HUX_PIXELFORMAT_YUY2, 3, 6, 8},
        {HUX_PIXELFORMAT_NV12, 5, 5, 8},      {0, 7, 0, 0},
        {HUX_PIXELFORMAT_INDEX8, 0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HUX_CalculatePitch(c.code, c.width, HUX_TRUE), c.minimal) << HUX_GetPixelFormatName(c.code);
        EXPECT_EQ(HUX_CalculatePitch(c.code, c.width, HUX_FALSE), c.rounded) << HUX_GetPixelFormatName(c.code);
    }
    // The largest size_t is returned when the result does not fit. The three calls overflow at
    // different steps: multiplying by 4 bytes per pixel, adding 7 to round bits up to bytes, and
    // adding 3 to reach a multiple of 4.
    const size_t all = ~(size_t)0;
    EXPECT_EQ(HUX_CalculatePitch(HUX_PIXELFORMAT_ARGB8888, all / 2, HUX_TRUE), all);
    EXPECT_EQ(HUX_CalculatePitch(HUX_PIXELFORMAT_INDEX1MSB, all, HUX_TRUE), all);
    EXPECT_EQ(HUX_CalculatePitch(HUX_PIXELFORMAT_INDEX8, all - 1, HUX_FALSE), all);
}

}  // namespace
