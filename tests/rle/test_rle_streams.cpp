// The bytes of both stream kinds, and which surfaces are encoded at all.
#include <functional>
#include <string>

#include "rle_fixture.h"

namespace {

using namespace rletest;

// One source surface and the stream it must give. ExactBytes runs setup on a fresh surface, maps
// it onto the destination format and compares the result with what expect has written.
struct StreamCase {
    const char *what;
    uint32_t format, dst_format;
    int w, h;
    std::function<void(HUX_Surface *)> setup;  // pixels and attributes
    // Writes the wanted bytes in order, up to and including the pair of zeros that ends the
    // stream.
    std::function<void(Bytes &)> expect;
};

// Makes a source with an alpha channel take the colour-key path. It fits the type of a setup
// function, so the tables can also use it directly.
void NoBlend(HUX_Surface *s)
{
    HUX_SetSurfaceBlendMode(s, HUX_BLENDMODE_NONE);
}

// Writes from the left and leaves the pixels beyond the last value as they are, so a row that
// needs a background must go through FillRow first.
void Row(HUX_Surface *s, int y, std::initializer_list<uint32_t> values)
{
    int x = 0;
    for (uint32_t v : values) Put(s, x++, y, v);
}

void FillRow(HUX_Surface *s, int y, uint32_t v)
{
    for (int x = 0; x < s->w; ++x) Put(s, x, y, v);
}

// A stream is a series of pairs, pixels to skip and pixels to copy, each followed by the copied
// pixels. The counts of a row add up to its width, and that is how a reader finds the end of a
// row. A count too large for its field is split over several pairs, and a pair of zeros ends the
// stream.
TEST(Streams, ExactBytes)
{
    const StreamCase cases[] = {
        {"long skips at one byte per pixel", HUX_PIXELFORMAT_INDEX8, HUX_PIXELFORMAT_INDEX8, 600, 2,
         [](HUX_Surface *s) {
             HUX_SetColorKey(s, 1, 0);
             Put(s, 599, 1, 5);
         },
         [](Bytes &b) {
             // Row 0 is all key: 255 + 255 + 90 = 600. It can't be left out, as row 1 below it has
             // a pixel that shows, after 255 + 255 + 89 = 599 skipped ones.
             b.Pair8(255, 0), b.Pair8(255, 0), b.Pair8(90, 0);
             b.Pair8(255, 0), b.Pair8(255, 0), b.Pair8(89, 1), b.Raw(5, 1);
             b.Pair8(0, 0);
         }},
        {"long runs at one byte per pixel", HUX_PIXELFORMAT_INDEX8, HUX_PIXELFORMAT_INDEX8, 300, 1,
         [](HUX_Surface *s) {
             HUX_SetColorKey(s, 1, 0);
             FillRow(s, 0, 7);
         },
         [](Bytes &b) {
             // 300 pixels don't fit a count of 8 bits, so the run is split into 255 and 45, and
             // the second pair skips nothing.
             b.Pair8(0, 255);
             for (int i = 0; i < 255; ++i) b.Raw(7, 1);
             b.Pair8(0, 45);
             for (int i = 0; i < 45; ++i) b.Raw(7, 1);
             b.Pair8(0, 0);
         }},
        {"16-bit counts at four bytes per pixel", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, 70000, 1,
         [](HUX_Surface *s) {
             NoBlend(s);
             HUX_SetColorKey(s, 1, 0);
             FillRow(s, 0, 0xFF102030);
         },
         [](Bytes &b) {
             // Four-byte pixels have counts of 16 bits, so the split comes at 65535 and leaves
             // 70000 - 65535 = 4465.
             b.Pair16(0, 65535);
             for (int i = 0; i < 65535; ++i) b.U32(0xFF102030);
             b.Pair16(0, 4465);
             for (int i = 0; i < 4465; ++i) b.U32(0xFF102030);
             b.Pair16(0, 0);
         }},
        {"all key pixels, two bytes per pixel", HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_RGB565, 3, 4,
         [](HUX_Surface *s) { HUX_SetColorKey(s, 1, 0); }, [](Bytes &b) { b.Pair8(0, 0); }},
        {"all key pixels, four bytes per pixel", HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_RGB888, 3, 4,
         [](HUX_Surface *s) { HUX_SetColorKey(s, 1, 0); }, [](Bytes &b) { b.Pair16(0, 0); }},
        {"key rows inside are kept, at the bottom left out", HUX_PIXELFORMAT_RGB24, HUX_PIXELFORMAT_RGB24, 4, 4,
         [](HUX_Surface *s) {
             HUX_SetColorKey(s, 1, 0x010203);
             for (int y = 0; y < 4; ++y) FillRow(s, y, 0x010203);
             Row(s, 0, {0x010203, 0xA0A1A2, 0x010203, 0xB0B1B2});
             // Sets two of the four pixels; the other two keep the key from FillRow and become the
             // skip at the end of the row.
             Row(s, 2, {0xC0C1C2, 0xD0D1D2});
         },
         [](Bytes &b) {
             // Row 0 takes two pairs, 1 + 1 + 1 + 1 = 4. Row 1 is a bare skip of 4, which keeps
             // row 2 in its place. Row 3 has nothing below it and is dropped, so the end follows
             // row 2.
             b.Pair8(1, 1), b.Raw(0xA0A1A2, 3), b.Pair8(1, 1), b.Raw(0xB0B1B2, 3);
             b.Pair8(4, 0);
             b.Pair8(0, 2), b.Raw(0xC0C1C2, 3), b.Raw(0xD0D1D2, 3), b.Pair8(2, 0);
             b.Pair8(0, 0);
         }},
        {"alpha bits take no part in the key", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, 2, 1,
         [](HUX_Surface *s) {
             NoBlend(s);
             HUX_SetColorKey(s, 1, 0x00112233);
             // The first pixel differs from the key in its alpha bits alone and is skipped.
             Row(s, 0, {0x80112233, 0xFF000000});
         },
         [](Bytes &b) {
             b.Pair16(1, 1), b.U32(0xFF000000);
             b.Pair16(0, 0);
         }},
        {"alpha onto RGB565: byte pairs, padded translucent parts", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB565, 3,
         2,
         [](HUX_Surface *s) {
             Row(s, 0, {0xFFFF0000, 0x8000FF00, 0x00000000});
             Row(s, 1, {0x00000000, 0x00FFFFFF, 0xFF0000FF});
         },
         [](Bytes &b) {
             // An alpha stream starts with a description of the destination format: bytes per
             // pixel, padded to four bytes, the four masks, then a loss and a shift for each
             // channel. Decoding needs it to turn the stored pixels back into ARGB.
             b.Raw(2, 1), b.Raw(0, 3), b.U32(0xF800), b.U32(0x07E0), b.U32(0x001F), b.U32(0);
             b.Raw(0x08030203, 4), b.Raw(0x0000050B, 4);             // losses 3 2 3 8, shifts 11 5 0 0
             // Each row comes in two parts, opaque pixels in the destination format and then
             // translucent ones in 32 bits. Here the opaque part takes 2 + 2 + 2 = 6 bytes, so two
             // more bring the 32-bit part to a multiple of 4.
             b.Pair8(0, 1), b.U16(0xF800), b.Pair8(2, 0), b.U16(0);  // padding to a multiple of 4
             // 0x8000FF00 is full green, 0x07E0 in RGB565, moved to the upper half as 0x07E00000.
             // Alpha 128 / 8 = 16 goes into the gap above blue, 16 << 5 = 0x200, which gives
             // 0x07E00200.
             b.Pair16(1, 1), b.U32(0x07E00200), b.Pair16(1, 0);
             // Two count bytes and one pixel make 4 bytes, so no padding follows. The white pixel
             // with alpha 0 falls under the skips of both parts.
             b.Pair8(2, 1), b.U16(0x001F);
             b.Pair16(3, 0);
             b.Pair8(0, 0);
         }},
        {"alpha onto ARGB8888: 16-bit pairs, runs split at 255", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888,
         300, 1, [](HUX_Surface *s) { FillRow(s, 0, 0xFF123456); },
         [](Bytes &b) {
             b.Raw(4, 1), b.Raw(0, 3), b.U32(0xFF0000), b.U32(0xFF00), b.U32(0xFF), b.U32(0xFF000000);
             b.Raw(0, 4), b.Raw(0x18000810, 4);
             // In alpha streams a run ends at 255 even though the count has 16 bits.
             b.Pair16(0, 255);
             for (int i = 0; i < 255; ++i) b.U32(0xFF123456);
             b.Pair16(0, 45);
             for (int i = 0; i < 45; ++i) b.U32(0xFF123456);
             // Skips have no such limit: the translucent part passes over all 300 pixels in a
             // single pair.
             b.Pair16(300, 0);
             b.Pair16(0, 0);
         }},
        {"alpha 7 keeps no 5-bit alpha", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB565, 1, 1,
         [](HUX_Surface *s) { Put(s, 0, 0, 0x07FFFFFF); },
         [](Bytes &b) {
             b.Raw(2, 1), b.Raw(0, 3), b.U32(0xF800), b.U32(0x07E0), b.U32(0x001F), b.U32(0);
             b.Raw(0x08030203, 4), b.Raw(0x0000050B, 4);
             b.Pair8(1, 0), b.U16(0);
             // White spreads to 0x07E0F81F, with green in the upper half. Alpha 7 / 8 is 0, so the
             // gap stays empty, but the pixel is stored and not skipped.
             b.Pair16(0, 1), b.U32(0x07E0F81F);
             b.Pair8(0, 0);
         }},
        {"alpha 7 kept on a 32-bit destination, channels moved", HUX_PIXELFORMAT_RGBA8888, HUX_PIXELFORMAT_BGR888, 2, 1,
         [](HUX_Surface *s) {
             Row(s, 0, {0x11223307, 0x445566FF});
         },
         [](Bytes &b) {
             b.Raw(4, 1), b.Raw(0, 3), b.U32(0xFF), b.U32(0xFF00), b.U32(0xFF0000), b.U32(0);
             b.Raw(0x08000000, 4), b.Raw(0x00100800, 4);
             // 0x445566FF has red 0x44, which this destination keeps in its lowest byte, hence
             // 0x665544. The top byte holds the alpha even though the destination has no alpha
             // mask; the translucent pixel below keeps its 7 there in full.
             b.Pair16(1, 1), b.U32(0xFF665544);
             b.Pair16(0, 1), b.U32(0x07332211), b.Pair16(1, 0);
             b.Pair16(0, 0);
         }},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.what);
        SurfacePtr src = Make(c.w, c.h, c.format);
        // The size needn't match the source, as the surface is mapped and no pixels are drawn.
        SurfacePtr dst = Make(4, 4, c.dst_format);
        // With one palette for both surfaces an index means the same colour on either side.
        if (src->format->palette) HUX_SetSurfacePalette(dst.get(), src->format->palette);
        c.setup(src.get());
        HUX_SetSurfaceRLE(src.get(), 1);
        ASSERT_EQ(Map(src.get(), dst.get()), 0) << HUX_GetError();
        ASSERT_TRUE(Encoded(src.get()));
        EXPECT_EQ(src->pixels, nullptr);
        Bytes want;
        c.expect(want);
        // Reads just as many bytes as are wanted, so whatever follows the end of the stream is not
        // compared.
        const std::vector<uint8_t> got = StreamStart(src.get(), want.b.size());
        for (size_t i = 0; i < want.b.size(); ++i) {
            ASSERT_EQ(got[i], want.b[i]) << "byte " << i;
        }
    }
}

// One pairing of surfaces and the kind of stream it should lead to.
struct Decision {
    const char *what;
    uint32_t format, dst_format;
    std::function<void(HUX_Surface *)> setup;
    int kind;  // HUX_COPY_RLE_COLORKEY, HUX_COPY_RLE_ALPHAKEY or 0 (refused)
};

// With blending on, per-pixel alpha decides before the key does. A key stream needs the same
// format on both sides, while an alpha stream goes to 15- and 16-bit colour or to 32-bit formats
// with colour in the low 24 bits. Changes to colour, other blend modes and scaling rule out both
// kinds.
TEST(Streams, WhichSurfacesAreEncoded)
{
    const auto key = [](HUX_Surface *s) { HUX_SetColorKey(s, 1, 1); };
    const auto key_and = [](std::function<void(HUX_Surface *)> more) {
        // Takes a copy of more, because the returned function is stored in the table and outlives
        // this call.
        return [more](HUX_Surface *s) {
            HUX_SetColorKey(s, 1, 1);
            more(s);
        };
    };
    const auto nothing = [](HUX_Surface *) {};
    const Decision cases[] = {
        {"8-bit indexed with a key", HUX_PIXELFORMAT_INDEX8, HUX_PIXELFORMAT_INDEX8, key, HUX_COPY_RLE_COLORKEY},
        {"4-bit indexed", HUX_PIXELFORMAT_INDEX4MSB, HUX_PIXELFORMAT_INDEX8, key, 0},
        {"1-bit indexed", HUX_PIXELFORMAT_INDEX1MSB, HUX_PIXELFORMAT_INDEX8, key, 0},
        {"RGB565 with a key", HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_RGB565, key, HUX_COPY_RLE_COLORKEY},
        {"key onto another format", HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_RGB888, key, 0},
        {"no key, no alpha", HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_RGB565, nothing, 0},
        {"colour modulation", HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_RGB565,
         key_and([](HUX_Surface *s) { HUX_SetSurfaceColorMod(s, 1, 2, 3); }), 0},
        {"alpha modulation without an alpha channel", HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_RGB565,
         key_and([](HUX_Surface *s) { HUX_SetSurfaceAlphaMod(s, 100); }), HUX_COPY_RLE_COLORKEY},
        {"additive", HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_RGB888,
         key_and([](HUX_Surface *s) { HUX_SetSurfaceBlendMode(s, HUX_BLENDMODE_ADD); }), 0},
        {"modulate", HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_RGB888,
         key_and([](HUX_Surface *s) { HUX_SetSurfaceBlendMode(s, HUX_BLENDMODE_MOD); }), 0},
        {"multiply", HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_RGB888,
         key_and([](HUX_Surface *s) { HUX_SetSurfaceBlendMode(s, HUX_BLENDMODE_MUL); }), 0},
        {"nearest scaling", HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_RGB888,
         key_and([](HUX_Surface *s) { s->map->info.flags |= HUX_COPY_NEAREST; }), 0},
        {"per-pixel alpha onto RGB565", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB565, nothing,
         HUX_COPY_RLE_ALPHAKEY},
        {"per-pixel alpha onto RGB555", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB555, nothing,
         HUX_COPY_RLE_ALPHAKEY},
        {"per-pixel alpha onto ARGB1555", HUX_PIXELFORMAT_ABGR8888, HUX_PIXELFORMAT_ARGB1555, nothing,
         HUX_COPY_RLE_ALPHAKEY},
        {"per-pixel alpha onto BGR888", HUX_PIXELFORMAT_BGRA8888, HUX_PIXELFORMAT_BGR888, nothing,
         HUX_COPY_RLE_ALPHAKEY},
        {"per-pixel alpha with a key too", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, key,
         HUX_COPY_RLE_ALPHAKEY},
        {"per-pixel alpha onto RGB24", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB24, nothing, 0},
        {"per-pixel alpha onto RGBA8888", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGBA8888, nothing, 0},
        {"per-pixel alpha onto ARGB4444", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB4444, nothing, 0},
        {"per-pixel alpha with alpha modulation", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB565,
         [](HUX_Surface *s) { HUX_SetSurfaceAlphaMod(s, 100); }, 0},
        {"alpha channel without blending, keyed", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, key_and(NoBlend),
         HUX_COPY_RLE_COLORKEY},
        {"alpha channel without blending or key", HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, NoBlend, 0},
        {"10-bit channels", HUX_PIXELFORMAT_ARGB2101010, HUX_PIXELFORMAT_ARGB2101010, key_and(NoBlend), 0},
    };
    for (const Decision &c : cases) {
        SCOPED_TRACE(c.what);
        SurfacePtr src = Make(8, 3, c.format);
        SurfacePtr dst = Make(8, 3, c.dst_format);
        if (src->format->palette && dst->format->palette) HUX_SetSurfacePalette(dst.get(), src->format->palette);
        for (int y = 0; y < 3; ++y) Put(src.get(), 0, y, 0xFFFFFFFF);  // some pixels that show
        c.setup(src.get());
        HUX_SetSurfaceRLE(src.get(), 1);
        // A known text, to tell a quiet refusal from a failure that reports itself.
        HUX_SetError("kept");
        const int result = Map(src.get(), dst.get());
        if (c.kind) {
            ASSERT_EQ(result, 0) << HUX_GetError();
            EXPECT_TRUE(Encoded(src.get()));
            EXPECT_EQ(src->map->info.flags & (HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY), c.kind);
            // The blitter has to match the stream kind, as the two kinds are laid out differently.
            EXPECT_EQ(src->map->blit, c.kind == HUX_COPY_RLE_ALPHAKEY ? HUX_RLEAlphaBlit : HUX_RLEBlit);
        } else {
            EXPECT_FALSE(src->flags & HUX_RLEACCEL);
            EXPECT_NE(src->pixels, nullptr);
            EXPECT_EQ(src->map->info.flags & (HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY), 0);
            // Some refused pairs may have no blitter at all, so mapping may fail; where it
            // succeeds, the blitter chosen must be one that reads plain pixels.
            EXPECT_TRUE(result != 0 || (src->map->blit != HUX_RLEBlit && src->map->blit != HUX_RLEAlphaBlit));
            if (result == 0) EXPECT_STREQ(HUX_GetError(), "kept");  // a refusal sets no text
        }
        // A refusal clears the flag in src->flags, but the request itself stays, so a later
        // mapping can try again.
        EXPECT_TRUE(HUX_HasSurfaceRLE(src.get()));
    }
}

// A surface made over memory of the caller doesn't own it, so encoding may not free it or drop the
// pointer. This is the exception to the null pixels seen in the other tests.
TEST(Streams, CallerPixelsStay)
{
    std::vector<uint16_t> mem(6 * 4, 0);
    // Index 7 is row 1, column 1 at six pixels a row, the one pixel that isn't the key.
    mem[7] = 0x1234;
    SurfacePtr src(HUX_CreateRGBSurfaceWithFormatFrom(mem.data(), 6, 4, 0, 12, HUX_PIXELFORMAT_RGB565));
    SurfacePtr dst = Make(6, 4, HUX_PIXELFORMAT_RGB565);
    HUX_SetColorKey(src.get(), HUX_RLEACCEL, 0);
    ASSERT_EQ(HUX_UpperBlit(src.get(), NULL, dst.get(), NULL), 0);
    ASSERT_TRUE(Encoded(src.get()));
    EXPECT_EQ(src->pixels, mem.data());
    EXPECT_EQ(Get(dst.get(), 1, 1), 0x1234u);
    ASSERT_EQ(HUX_LockSurface(src.get()), 0);
    EXPECT_EQ(src->pixels, mem.data());
    EXPECT_EQ(mem[7], 0x1234);
    HUX_UnlockSurface(src.get());
    EXPECT_TRUE(Encoded(src.get()));
}

}  // namespace
