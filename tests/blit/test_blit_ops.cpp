// The blit operations: clipping of the upper blits, errors, the life of the
// blit map, overlapping copies, bit-packed sources that start inside a
// byte, wide scaled sources, and failed allocations.
#include <sys/mman.h>
#include <unistd.h>

#include "blit_fixture.h"
#include "pixels/HUX_simd_override.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"

namespace {

using namespace blittest;

// RGB888 pixels that name their own position.
uint32_t Tag(int x, int y)
{
    // Column in bits 0 to 11, row from bit 12, so Tag(3, 2) is 0x00802003. Tags stay distinct
    // while x is below 4096 and y below 2048. Bit 23 keeps even Tag(0, 0) away from 0, which the
    // tests take for an untouched pixel, and the top byte stays 0 as RGB888 leaves it unused.
    return 0x00000000u | ((uint32_t)y << 12) | (uint32_t)x | 0x00800000u;
}

// Writes through the pitch rather than assuming packed rows, four bytes a pixel. The caller owns
// the result through SurfacePtr.
SurfacePtr Tagged(int w, int h)
{
    SurfacePtr s(HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, HUX_PIXELFORMAT_RGB888));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) blitref::WriteRaw((uint8_t *)s->pixels + y * s->pitch + 4 * x, 4, Tag(x, y));
    }
    return s;
}

// Reads four bytes whatever the format is, so it suits 32-bit surfaces only, and x and y must lie
// inside the surface.
uint32_t PixelOf(HUX_Surface *s, int x, int y)
{
    return blitref::ReadRaw((const uint8_t *)s->pixels + y * s->pitch + 4 * x, 4);
}

// A false has_ flag makes the test pass NULL for that rectangle, and the {} beside it is then
// ignored.
struct ClipCase {
    const char *what;
    int src_w, src_h;
    bool has_srcrect;
    HUX_Rect srcrect;
    bool has_clip;
    HUX_Rect clip;
    bool has_dstrect;
    HUX_Rect dstrect;
    HUX_Rect written;  // the rectangle written back, or drawn
    int src_x, src_y;  // the source pixel at the written rectangle's corner
};

TEST(UpperBlit, ClipsBothRectangles)
{
    // The expected values follow from what is cut off. A source at x -5 loses 5 of its 20 columns,
    // so the drawn width is 15 and the destination moves from 10 to 15. A destination at (-3, -4)
    // loses 3 columns and 4 rows, so drawing starts at source pixel (3, 4) and covers 17 x 16.
    // With the clip at (5, 5) and a source rectangle from (1, 1), the first pixel seen is (6, 6).
    const ClipCase cases[] = {
        {"source left of its surface",
         100,
         100,
         true,
         {-5, 0, 20, 10},
         false,
         {},
         true,
         {10, 10, 0, 0},
         {15, 10, 15, 10},
         0,
         0},
        {"source past its surface",
         30,
         20,
         true,
         {25, 15, 10, 10},
         false,
         {},
         true,
         {0, 0, 0, 0},
         {0, 0, 5, 5},
         25,
         15},
        {"destination above and left",
         40,
         40,
         true,
         {0, 0, 20, 20},
         false,
         {},
         true,
         {-3, -4, 0, 0},
         {0, 0, 17, 16},
         3,
         4},
        {"destination past the clip",
         40,
         40,
         true,
         {1, 1, 30, 30},
         true,
         {5, 5, 10, 12},
         true,
         {0, 0, 0, 0},
         {5, 5, 10, 12},
         6,
         6},
        {"no rectangles", 70, 70, false, {}, true, {2, 3, 40, 50}, false, {}, {2, 3, 40, 50}, 2, 3},
        {"whole source", 20, 10, false, {}, false, {}, true, {7, 9, 1, 1}, {7, 9, 20, 10}, 0, 0},
    };
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(c.what);
        SurfacePtr src = Tagged(c.src_w, c.src_h);
        SurfacePtr dst(HUX_CreateRGBSurfaceWithFormat(0, 64, 64, 0, HUX_PIXELFORMAT_RGB888));
        HUX_SetClipRect(dst.get(), c.has_clip ? &c.clip : NULL);
        // A copy, because the blit writes the clipped rectangle back and the case table is const.
        // Its incoming width and height play no part: the last case passes 1 x 1 and still draws
        // 20 x 10.
        HUX_Rect dr = c.dstrect;
        ASSERT_EQ(HUX_UpperBlit(src.get(), c.has_srcrect ? &c.srcrect : NULL, dst.get(), c.has_dstrect ? &dr : NULL), 0)
            << HUX_GetError();
        if (c.has_dstrect) {
            EXPECT_EQ(dr.x, c.written.x);
            EXPECT_EQ(dr.y, c.written.y);
            EXPECT_EQ(dr.w, c.written.w);
            EXPECT_EQ(dr.h, c.written.h);
        }
        // Scans the whole destination, not just the written rectangle, so a stray pixel outside it
        // fails too. Outside pixels are expected to be 0, as in a new surface.
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Turns a destination position into the source position it came from. In the clip
                // case, destination (7, 5) gives source (7 - 5 + 6, 5 - 5 + 6), which is (8, 6).
                const int sx = x - c.written.x + c.src_x, sy = y - c.written.y + c.src_y;
                const bool inside = x >= c.written.x && x < c.written.x + c.written.w && y >= c.written.y &&
                    y < c.written.y + c.written.h;
                ASSERT_EQ(PixelOf(dst.get(), x, y), inside ? Tag(sx, sy) : 0u) << x << "," << y;
            }
        }
    }
}

TEST(UpperBlit, NothingLeftToDraw)
{
    SurfacePtr src = Tagged(10, 10);
    SurfacePtr dst(HUX_CreateRGBSurfaceWithFormat(0, 20, 20, 0, HUX_PIXELFORMAT_RGB888));
    const HUX_Rect clip = {0, 0, 10, 10};
    HUX_SetClipRect(dst.get(), &clip);
    // The first is right of the clip though still inside the 20-pixel surface. The second ends
    // exactly at column 0, since the width comes from the 10-pixel source and not from the 5 given
    // here. The third is below everything. Having nothing to draw counts as success, reported by a
    // zero size.
    for (HUX_Rect dr : {HUX_Rect{12, 0, 5, 5}, HUX_Rect{-10, 0, 5, 5}, HUX_Rect{2, 30, 5, 5}}) {
        EXPECT_EQ(HUX_UpperBlit(src.get(), NULL, dst.get(), &dr), 0);
        EXPECT_EQ(dr.w, 0);
        EXPECT_EQ(dr.h, 0);
    }
    // One zero dimension is enough to make the source empty, even with a height of 4. Pixel (0, 0)
    // would hold 0x00800000 had anything been drawn.
    const HUX_Rect empty = {0, 0, 0, 4};
    HUX_Rect dr = {0, 0, 0, 0};
    EXPECT_EQ(HUX_UpperBlit(src.get(), &empty, dst.get(), &dr), 0);
    EXPECT_EQ(dr.w, 0);
    EXPECT_EQ(PixelOf(dst.get(), 0, 0), 0u);
}

TEST(UpperBlit, Errors)
{
    SurfacePtr a(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB888));
    SurfacePtr bitmap(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_INDEX1MSB));
    SurfacePtr nibbles(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_INDEX4MSB));
    SurfacePtr rgb565(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB565));
    // A surface around a NULL pixel pointer, with the pitch of four 4-byte pixels. Its size and
    // format are valid, so only the missing pixels can make the blit fail.
    SurfacePtr no_pixels(HUX_CreateRGBSurfaceWithFormatFrom(NULL, 4, 4, 0, 16, HUX_PIXELFORMAT_RGB888));
    HUX_Rect r = {0, 0, 4, 4};
    // The calls run while this table is built, so by the loop below just the last error text is
    // left. The loop therefore checks the results alone, and the texts need fresh calls.
    const struct {
        const char *what;
        int result;
        const char *error;
    } cases[] = {
        {"no source", HUX_UpperBlit(NULL, NULL, a.get(), NULL), "Parameter 'HUX_UpperBlit(): src/dst' is invalid"},
        {"no destination", HUX_UpperBlit(a.get(), NULL, NULL, NULL), "Parameter 'HUX_UpperBlit(): src/dst' is invalid"},
        {"scaled, no source", HUX_UpperBlitScaled(NULL, NULL, a.get(), NULL),
         "Parameter 'HUX_UpperBlitScaled(): src/dst' is invalid"},
        {"onto a bitmap", HUX_UpperBlit(a.get(), NULL, bitmap.get(), NULL), "Blit combination not supported"},
        {"nibbles onto 16 bits", HUX_UpperBlit(nibbles.get(), NULL, rgb565.get(), NULL),
         "Blit combination not supported"},
        {"too wide to scale",
         [&] {
             // Goes through the lower blit because the upper one would clip the width of 70000 to
             // the small surface, and the size check would not see it.
             HUX_Rect wide = {0, 0, 70000, 4};
             return HUX_LowerBlitScaled(a.get(), &r, rgb565.get(), &wide);
         }(),
         "Size too large for scaling"},
        {"no source pixels", HUX_UpperBlit(no_pixels.get(), NULL, a.get(), NULL), "Parameter 'src' is invalid"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result, -1) << c.what;
    }
    // The error texts, one at a time.
    HUX_ClearError();
    // These checks pick their text by position in the table, so a row inserted or moved there must
    // be followed by new indexes here. Some calls deliberately vary the row they borrow from: the
    // scaled blit now lacks its destination instead of its source, and the oversized rectangle is
    // a tall source instead of a wide destination, with the same text expected.
    EXPECT_EQ(HUX_UpperBlit(NULL, NULL, a.get(), NULL), -1);
    EXPECT_STREQ(HUX_GetError(), cases[0].error);
    EXPECT_EQ(HUX_UpperBlitScaled(a.get(), NULL, NULL, NULL), -1);
    EXPECT_STREQ(HUX_GetError(), cases[2].error);
    EXPECT_EQ(HUX_UpperBlit(a.get(), NULL, bitmap.get(), NULL), -1);
    EXPECT_STREQ(HUX_GetError(), cases[3].error);
    EXPECT_EQ(a->map->dst, nullptr) << "a refused map is left invalid";
    HUX_Rect wide = {0, 0, 4, 70000};
    EXPECT_EQ(HUX_LowerBlitScaled(a.get(), &wide, rgb565.get(), &r), -1);
    EXPECT_STREQ(HUX_GetError(), cases[5].error);
    EXPECT_EQ(HUX_UpperBlit(no_pixels.get(), NULL, a.get(), NULL), -1);
    EXPECT_STREQ(HUX_GetError(), cases[6].error);

    // One locked surface is tried as the source of a plain blit and then as the destination of a
    // scaled one, so both roles and both entry points must notice the lock.
    ASSERT_EQ(HUX_LockSurface(a.get()), 0);
    EXPECT_EQ(HUX_UpperBlit(a.get(), NULL, rgb565.get(), NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "Surfaces must not be locked during blit");
    EXPECT_EQ(HUX_UpperBlitScaled(rgb565.get(), NULL, a.get(), NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "Surfaces must not be locked during blit");
    HUX_UnlockSurface(a.get());
}

HUX_BlitFunc Chosen(HUX_Surface *s)
{
    // The map keeps the chosen function in its data field. The value means something only after a
    // blit that built a map, so callers blit first and ask afterwards.
    return (HUX_BlitFunc)s->map->data;
}

TEST(BlitMap, ChosenOncePerDestinationAndPalette)
{
    SurfacePtr src(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_INDEX8));
    SurfacePtr one(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB888));
    SurfacePtr two(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB888));
    // The new source holds index 0 in each pixel, so changing colour 0 recolours the whole picture
    // without touching a pixel. Any destination pixel can then show which table was used.
    HUX_Color red = {255, 0, 0, 255};
    HUX_SetPaletteColors(src->format->palette, &red, 0, 1);
    ASSERT_EQ(HUX_UpperBlit(src.get(), NULL, one.get(), NULL), 0);
    EXPECT_EQ(src->map->dst, one.get());
    EXPECT_EQ(PixelOf(one.get(), 0, 0), 0x00FF0000u);
    ASSERT_EQ(HUX_UpperBlit(src.get(), NULL, two.get(), NULL), 0);
    EXPECT_EQ(src->map->dst, two.get());
    EXPECT_EQ(one->blitmap_list, nullptr) << "the old destination forgets the map";

    // A changed colour raises the palette's version: the table is rebuilt.
    HUX_Color blue = {0, 0, 255, 255};
    HUX_SetPaletteColors(src->format->palette, &blue, 0, 1);
    ASSERT_EQ(HUX_UpperBlit(src.get(), NULL, two.get(), NULL), 0);
    EXPECT_EQ(PixelOf(two.get(), 3, 3), 0x000000FFu);
    // The map remembers the palette version it was built from. Equality here shows that the
    // rebuild recorded the new one; otherwise later blits would rebuild again or keep old colours.
    EXPECT_EQ(src->map->src_palette_version, src->format->palette->version);

    // Freeing a destination invalidates the maps that target it.
    two.reset();
    EXPECT_EQ(src->map->dst, nullptr);
}

TEST(BlitMap, PlainCopyOnlyWithoutAttributes)
{
    SurfacePtr rgb_a(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB888));
    SurfacePtr rgb_b(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB888));
    ASSERT_EQ(HUX_UpperBlit(rgb_a.get(), NULL, rgb_b.get(), NULL), 0);
    EXPECT_EQ(Chosen(rgb_a.get()), HUX_BlitCopy);

    SurfacePtr argb_a(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_ARGB8888));
    SurfacePtr argb_b(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_ARGB8888));
    ASSERT_EQ(HUX_UpperBlit(argb_a.get(), NULL, argb_b.get(), NULL), 0);
    EXPECT_NE(Chosen(argb_a.get()), HUX_BlitCopy) << "a new alpha surface blends";
    // Without blending, two surfaces of the same alpha format need nothing but their bytes moved,
    // so the plain copy becomes the right choice.
    HUX_SetSurfaceBlendMode(argb_a.get(), HUX_BLENDMODE_NONE);
    ASSERT_EQ(HUX_UpperBlit(argb_a.get(), NULL, argb_b.get(), NULL), 0);
    EXPECT_EQ(Chosen(argb_a.get()), HUX_BlitCopy);
    HUX_SetColorKey(argb_a.get(), 1, 0);
    EXPECT_EQ(argb_a->map->dst, nullptr) << "a new attribute invalidates the map";
    ASSERT_EQ(HUX_UpperBlit(argb_a.get(), NULL, argb_b.get(), NULL), 0);
    // Both sides have alpha here, which selects the keyed copy that carries it. Two RGB888
    // surfaces with a key get BlitNtoNKey instead, as the scaled test below checks.
    EXPECT_EQ(Chosen(argb_a.get()), BlitNtoNKeyCopyAlpha);
}

TEST(BlitMap, ScaledBlitsAndTheNearestFlag)
{
    SurfacePtr src = Tagged(10, 10);
    SurfacePtr dst(HUX_CreateRGBSurfaceWithFormat(0, 30, 30, 0, HUX_PIXELFORMAT_RGB888));
    HUX_Rect dr = {0, 0, 20, 20};
    ASSERT_EQ(HUX_UpperBlitScaled(src.get(), NULL, dst.get(), &dr), 0);
    EXPECT_TRUE(src->map->info.flags & HUX_COPY_NEAREST);
    EXPECT_EQ(src->map->dst, nullptr) << "straight to the stretcher, no map";
    // At twice the size each source pixel covers a 2 x 2 block: column 19 comes from column 9, and
    // (3, 2) from (1, 1).
    EXPECT_EQ(PixelOf(dst.get(), 19, 19), Tag(9, 9));
    EXPECT_EQ(PixelOf(dst.get(), 3, 2), Tag(1, 1));

    // The key rules out the direct stretch, so this scaled blit has to build a map, and Chosen has
    // something to report.
    HUX_SetColorKey(src.get(), 1, Tag(0, 0));
    ASSERT_EQ(HUX_UpperBlitScaled(src.get(), NULL, dst.get(), &dr), 0);
    EXPECT_EQ(Chosen(src.get()), HUX_Blit_Slow) << "no table row takes a key";

    // The same pair of surfaces, now unscaled. The nearest flag has to go and the function has to
    // be chosen again; a map kept from the scaled blit would still name HUX_Blit_Slow.
    ASSERT_EQ(HUX_UpperBlit(src.get(), NULL, dst.get(), NULL), 0);
    EXPECT_FALSE(src->map->info.flags & HUX_COPY_NEAREST);
    EXPECT_EQ(Chosen(src.get()), BlitNtoNKey);

    // Equal sizes: an upper blit.
    dr = {1, 1, 10, 10};
    ASSERT_EQ(HUX_UpperBlitScaled(src.get(), NULL, dst.get(), &dr), 0);
    EXPECT_FALSE(src->map->info.flags & HUX_COPY_NEAREST);
    EXPECT_EQ(dr.w, 10);
}

TEST(UpperBlitScaled, ClipsInSourceAndDestination)
{
    SurfacePtr src = Tagged(10, 10);
    SurfacePtr dst(HUX_CreateRGBSurfaceWithFormat(0, 40, 40, 0, HUX_PIXELFORMAT_ARGB8888));
    HUX_SetSurfaceBlendMode(src.get(), HUX_BLENDMODE_NONE);
    // A cut on one side is carried to the other through the scale. In the second case 5 of 10
    // source columns are lost at a factor of 2, so the destination starts 10 further right and is
    // 10 wide. In the third the destination loses 10 columns on the left and 10 rows below the
    // 40-pixel surface.
    const struct {
        HUX_Rect srcrect, dstrect, written;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 20, 20}, {0, 0, 20, 20}},
        {{-5, 0, 10, 10}, {0, 0, 20, 20}, {10, 0, 10, 20}},  // half the source lies outside
        {{0, 0, 10, 10}, {-10, 30, 20, 20}, {0, 30, 10, 10}},
        {{0, 0, 10, 5}, {35, 0, 10, 10}, {35, 0, 5, 10}},
    };
    for (const auto &c : cases) {
        HUX_Rect dr = c.dstrect;
        ASSERT_EQ(HUX_UpperBlitScaled(src.get(), &c.srcrect, dst.get(), &dr), 0) << HUX_GetError();
        EXPECT_EQ(dr.x, c.written.x);
        EXPECT_EQ(dr.y, c.written.y);
        EXPECT_EQ(dr.w, c.written.w);
        EXPECT_EQ(dr.h, c.written.h);
    }
    // A zero-sized source with another destination size draws nothing.
    const HUX_Rect none = {0, 0, 0, 5};
    // The size of 8 x 8 differs from the source's 0 x 5, so this does not take the equal-size
    // route to the upper blit.
    HUX_Rect dr = {0, 0, 8, 8};
    EXPECT_EQ(HUX_UpperBlitScaled(src.get(), &none, dst.get(), &dr), 0);
    EXPECT_EQ(dr.w, 0);
}

// Rectangles of one surface onto themselves, shifted every way.
TEST(BlitCopy, OverlappingRectanglesOfOneSurface)
{
    const struct {
        int dx, dy;
    } shifts[] = {{0, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, 0}, {3, 2}, {-2, -3}};
    for (const auto &s : shifts) {
        SurfacePtr surface = Tagged(24, 16);
        // An untouched twin gives the expected pixels, since the blit overwrites part of its own
        // source.
        SurfacePtr before = Tagged(24, 16);
        // The shifts keep the 13 x 9 rectangle inside the 24 x 16 surface, at most to column 20
        // and row 15, so clipping never changes what is compared.
        HUX_Rect sr = {4, 4, 13, 9}, dr = {4 + s.dx, 4 + s.dy, 0, 0};
        ASSERT_EQ(HUX_UpperBlit(surface.get(), &sr, surface.get(), &dr), 0);
        EXPECT_EQ(Chosen(surface.get()), HUX_BlitCopy);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool inside = x >= dr.x && x < dr.x + 13 && y >= dr.y && y < dr.y + 9;
                // The result must look as if the source had been read completely before the first
                // write. With a shift of (1, 0), copying naively from the left would put pixel 4
                // into 5 and then that same value into 6, smearing one column over the row.
                const uint32_t want = inside ? PixelOf(before.get(), x - s.dx, y - s.dy) : PixelOf(before.get(), x, y);
                ASSERT_EQ(PixelOf(surface.get(), x, y), want) << s.dx << "," << s.dy << " at " << x << "," << y;
            }
        }
    }
}

// Copies h rows of w pixels between canvases with that padding and offset;
// "" when the destination holds the rows and the rest as it was, and the
// record is left as it was.
std::string CopyRows(int w, int h, int pad, int offset)
{
    Canvas src(w, h, HUX_PIXELFORMAT_RGB888, pad, offset, 1);
    Canvas dst(w, h, HUX_PIXELFORMAT_RGB888, pad, offset, 2);
    // Starts from the destination's own bytes and replaces 4 * w of them per row. Row padding and
    // the bytes around the image keep their old values, so a store that runs over a row's end
    // shows up as a difference.
    std::vector<uint8_t> want = dst.bytes();
    for (int y = 0; y < h; ++y) {
        std::copy_n(src.pixels() + y * src.pitch(), 4 * w, want.data() + dst.offset() + y * dst.pitch());
    }
    // The record is filled by hand and given straight to the copy, without clipping or a map, so
    // the widths and pitches under test arrive unchanged.
    HUX_BlitInfo info = {};
    info.src = src.pixels();
    info.dst = dst.pixels();
    info.src_pitch = src.pitch();
    info.dst_pitch = dst.pitch();
    info.src_w = info.dst_w = w;
    info.src_h = info.dst_h = h;
    info.dst_fmt = dst.get()->format;
    const HUX_BlitInfo saved = info;
    HUX_BlitCopy(&info);
    // Compared before the pixels, because a copy that advanced the pointers or counted down the
    // height in the caller's record could still produce the right rows.
    if (memcmp(&info, &saved, sizeof(info)) != 0) return "the record changed";
    return FirstDifference(dst.bytes(), want, dst.pitch(), dst.offset());
}

// Row lengths around the 64-byte steps, pitches and offsets that take each
// copy path; row padding and the surroundings stay as they were.
TEST(BlitCopy, EveryPathCopiesRowsExactly)
{
    const struct {
        int w, pad, offset;
    } cases[] = {{25, 0, 0}, {12, 0, 0}, {64, 0, 0}, {16, 8, 0}, {16, 0, 4},
                 {7, 2, 8},  {33, 1, 3}, {1, 0, 0},  {2, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(CopyRows(c.w, 5, c.pad, c.offset), "") << c.w << " " << c.pad;
    }
}

// The copy's stores stay in the caches below the streaming limit and stream
// above it; both give the rows exactly, from aligned and unaligned rows.
TEST(BlitCopy, StreamingAndCachedStoresCopyTheSameRows)
{
    const struct {
        int w, pad, offset;
    } cases[] = {{64, 0, 0}, {100, 0, 0}, {16, 0, 4}, {33, 12, 0}, {7, 2, 8}};
    // A limit of 1 byte puts each of these copies above it, and the largest size_t puts each
    // below, so both kinds of store run on small images.
    for (size_t limit : {(size_t)1, (size_t)-1}) {
        HUX_SetPixelStreamingBytes(limit);
        for (const auto &c : cases) {
            EXPECT_EQ(CopyRows(c.w, 9, c.pad, c.offset), "")
                << "limit " << limit << ", " << c.w << " pixels, pad " << c.pad << ", offset " << c.offset;
        }
    }
    // The limit outlives the calls, so the forced value must not reach later tests. The loops use
    // EXPECT, which carries on after a failure, so this line is still reached.
    HUX_SetPixelStreamingBytes(0);
}

// Memory whose end is followed by an inaccessible page.
class GuardedPage {
public:
    explicit GuardedPage(size_t size)
    {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        // Rounds up to whole pages. With 4096-byte pages a size of 9 gives a span of 4096, and the
        // caller's bytes start at 4087, so the tenth byte is already in the protected page. Only
        // reads past the end fault; the bytes in front of the data are readable.
        span_ = (size + page_ - 1) / page_ * page_;
        base_ = (uint8_t *)mmap(NULL, span_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mprotect(base_ + span_, page_, PROT_NONE);
        end_ = base_ + span_ - size;
    }
    ~GuardedPage() { munmap(base_, span_ + page_); }
    uint8_t *data() { return end_; }

private:
    size_t page_, span_;
    // Despite its name, end_ points at the first of the caller's bytes; the last of them touches
    // the protected page.
    uint8_t *base_, *end_;
};

// Bit-packed sources whose rectangle starts inside a byte: the pixels come
// from their own bits, and nothing past the rows is read.
TEST(BitmapSources, RectanglesStartingInsideAByte)
{
    for (uint32_t format : {HUX_PIXELFORMAT_INDEX1MSB, HUX_PIXELFORMAT_INDEX4LSB}) {
        // The pitch is rounded up to whole bytes without further padding: 21 pixels take 3 bytes
        // at 1 bit and 11 at 4 bits. The last row thus ends right at the guard.
        const int bits = HUX_BITSPERPIXEL(format), w = 21, h = 3, pitch = (w * bits + 7) / 8;
        GuardedPage memory((size_t)pitch * h);
        for (int i = 0; i < pitch * h; ++i) memory.data()[i] = (uint8_t)(i * 37 + 11);
        // The surface uses the guarded memory in place. That memory is declared first, so it is
        // released after the surface.
        SurfacePtr src(HUX_CreateRGBSurfaceWithFormatFrom(memory.data(), w, h, 0, pitch, format));
        HUX_Palette *pal = src->format->palette;
        std::vector<HUX_Color> colors((size_t)pal->ncolors);
        for (int i = 0; i < pal->ncolors; ++i) colors[i] = {(uint8_t)(i * 16 + 1), (uint8_t)(255 - i), (uint8_t)i, 255};
        HUX_SetPaletteColors(pal, colors.data(), 0, pal->ncolors);
        // Eight starts cover each bit position of a byte at 1 bit per pixel, and both halves of a
        // byte at 4 bits.
        for (int x = 0; x < 8; ++x) {
            SurfacePtr dst(HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, HUX_PIXELFORMAT_ARGB8888));
            const HUX_Rect sr = {x, 0, w - x, h};
            HUX_Rect dr = {0, 0, 0, 0};
            ASSERT_EQ(HUX_UpperBlit(src.get(), &sr, dst.get(), &dr), 0) << HUX_GetError();
            for (int y = 0; y < h; ++y) {
                for (int i = 0; i < w - x; ++i) {
                    const int bit = (x + i) * bits;
                    // Takes the high bits of a byte first, for both formats. At 4 bits, pixel 1
                    // starts at bit 4, so the shift is 8 - 4 - 4 = 0 and the low half of byte 0 is
                    // used: that byte is 11, hence index 11.
                    const int index = (memory.data()[y * pitch + bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                    const HUX_Color &c = colors[(size_t)index];
                    const uint32_t want = 0xFF000000u | ((uint32_t)c.r << 16) | ((uint32_t)c.g << 8) | c.b;
                    ASSERT_EQ(PixelOf(dst.get(), i, y), want) << FormatName(format) << " x " << x << " pixel " << i;
                }
            }
        }
    }
}

// Sources of 32768 pixels and more scale with 64-bit steps: the right
// columns, and no read past the source.
TEST(WideScaling, SourcesFrom32768PixelsUp)
{
    const int w = 40000;
    GuardedPage memory((size_t)w * 4);
    for (int x = 0; x < w; ++x) blitref::WriteRaw(memory.data() + 4 * x, 4, 0xFF000000u | (uint32_t)x);
    SurfacePtr src(HUX_CreateRGBSurfaceWithFormatFrom(memory.data(), w, 1, 0, w * 4, HUX_PIXELFORMAT_ARGB8888));
    HUX_SetSurfaceBlendMode(src.get(), HUX_BLENDMODE_NONE);
    for (bool keyed : {false, true}) {
        // The key is the value of column 1, which none of the seven samples hits. The keyed pass
        // must therefore give the same pixels through the other function.
        HUX_SetColorKey(src.get(), keyed ? 1 : 0, 0xFF000001);
        SurfacePtr dst(HUX_CreateRGBSurfaceWithFormat(0, 7, 1, 0, HUX_PIXELFORMAT_RGB888));
        ASSERT_EQ(HUX_UpperBlitScaled(src.get(), NULL, dst.get(), NULL), 0) << HUX_GetError();
        EXPECT_EQ(Chosen(src.get()), keyed ? HUX_Blit_Slow : HUX_GeneratedBlitFuncTable[21 * 2].func);
        // Samples are taken at the middle of each step, in 16.16 fixed point. The step is
        // 374491428, so the first pixel comes from column 2857 and the last from 37142. Both 40000
        // << 16 and the last position exceed a signed 32-bit integer, hence the int64_t.
        const int64_t step = ((int64_t)w << 16) / 7;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(PixelOf(dst.get(), i, 0), (uint32_t)((step / 2 + i * step) >> 16)) << i;
        }
    }
}

// A mapping that cannot allocate fails cleanly and works at the next try.
TEST(BlitMap, FailedAllocationsLeaveTheMapInvalid)
{
    SurfacePtr src(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_INDEX8));
    SurfacePtr dst(HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB565));
    // Setting an error once makes its record exist, so the limited allocator below is spent on the
    // mapping alone.
    HUX_SetError("the error record exists before counting");
    // Fails first at once and then after one success, so the second round also checks that what
    // was already allocated is given up again.
    for (int allowed = 0; allowed < 2; ++allowed) {
        {
            // Lives in its own block, so normal allocation is back before the map is inspected and
            // before the final blit.
            hux_test::CountingAllocator failing(allowed);
            HUX_ClearError();
            EXPECT_EQ(HUX_UpperBlit(src.get(), NULL, dst.get(), NULL), -1);
            EXPECT_STREQ(HUX_GetError(), "Out of memory");
        }
        EXPECT_EQ(src->map->dst, nullptr);
        EXPECT_EQ(src->map->info.table, nullptr);
        EXPECT_EQ(dst->blitmap_list, nullptr);
    }
    EXPECT_EQ(HUX_UpperBlit(src.get(), NULL, dst.get(), NULL), 0);
    EXPECT_EQ(Chosen(src.get()), Blit1to2);
}

}  // namespace
