// Surface conversion: pixels, colour keys turned into alpha or carried
// over, modulation and blending, and refusals.
#include <vector>

#include "../pixels/pixels_test_util.h"

namespace {

using namespace hux_video_test;

// Converts and duplicates tiny surfaces whose whole pixel content is spelled out in the tests,
// then checks pixels, colour key, blend mode, modulation and clip of the result. SetPixels writes
// rows into a surface and Pixels reads them back packed, both stepping by pitch, so row padding
// stays out of the comparisons. T has to be as wide as one pixel of the surface. Each test builds
// its own source; the library's error text is shared, so the tests that compare it clear it first.
template <typename T>
std::vector<T> Pixels(HUX_Surface *s)
{
    std::vector<T> out((size_t)s->w * s->h);
    // Rows start pitch bytes apart, which may be more than w * sizeof(T), so one copy of the whole
    // block would mix padding into the result.
    for (int y = 0; y < s->h; ++y)
        memcpy(&out[(size_t)y * s->w], (uint8_t *)s->pixels + y * s->pitch, (size_t)s->w * sizeof(T));
    return out;
}

// px has to hold w * h elements in row order; a shorter vector would be read past its end.
template <typename T>
void SetPixels(HUX_Surface *s, const std::vector<T> &px)
{
    for (int y = 0; y < s->h; ++y)
        memcpy((uint8_t *)s->pixels + y * s->pitch, &px[(size_t)y * s->w], (size_t)s->w * sizeof(T));
}

HUX_BlendMode BlendMode(HUX_Surface *s)
{
    // Starting from -1 keeps a getter that fails without writing from looking like one of the
    // expected modes.
    HUX_BlendMode mode = (HUX_BlendMode)-1;
    HUX_GetSurfaceBlendMode(s, &mode);
    return mode;
}

TEST(ConvertSurface, IndexedKeyBecomesAlpha)
{
    SurfacePtr s = MakeSurface(4, 1, HUX_PIXELFORMAT_INDEX8);
    HUX_Color colors[8];
    // Entry i is (30i, 20i, 10i), so index 1 is 1E140A and index 2 is 3C2814, the two opaque
    // pixels expected below.
    for (int i = 0; i < 8; ++i) colors[i] = HUX_Color{(uint8_t)(i * 30), (uint8_t)(i * 20), (uint8_t)(i * 10), 0xFF};
    HUX_SetPaletteColors(s->format->palette, colors, 0, 8);
    SetPixels<uint8_t>(s.get(), {5, 1, 5, 2});
    ASSERT_EQ(HUX_SetColorKey(s.get(), 1, 5), 0);

    SurfacePtr c(HUX_ConvertSurfaceFormat(s.get(), HUX_PIXELFORMAT_ARGB8888, 0));
    ASSERT_NE(c, nullptr) << HUX_GetError();
    const std::vector<uint32_t> px = Pixels<uint32_t>(c.get());
    // Only the alpha byte of a keyed pixel is checked; the colour left under it is not pinned
    // here.
    EXPECT_EQ(px[0] >> 24, 0u);
    EXPECT_EQ(px[1], 0xFF1E140Au);
    EXPECT_EQ(px[2] >> 24, 0u);
    EXPECT_EQ(px[3], 0xFF3C2814u);
    // Transparency now lives in the alpha channel, so the key is gone and the result has to blend
    // for that alpha to show.
    EXPECT_FALSE(HUX_HasColorKey(c.get()));
    EXPECT_EQ(BlendMode(c.get()), HUX_BLENDMODE_BLEND);
    // The source's palette keeps its alpha.
    EXPECT_EQ(s->format->palette->colors[5].a, 0xFF);
}

// RGB565 has no alpha to hold the transparency, so the key stays a key, translated to the new
// format: full green sets all six green bits, 0x3F << 5 = 0x07E0.
TEST(ConvertSurface, KeyIsConvertedWithoutAlpha)
{
    SurfacePtr s = MakeSurface(2, 1, HUX_PIXELFORMAT_ARGB8888);
    SetPixels<uint32_t>(s.get(), {0xFF00FF00, 0xFFFF0000});
    // Set explicitly so that the last check has a known mode to find on the result.
    HUX_SetSurfaceBlendMode(s.get(), HUX_BLENDMODE_NONE);
    ASSERT_EQ(HUX_SetColorKey(s.get(), 1, 0xFF00FF00), 0);
    SurfacePtr c(HUX_ConvertSurfaceFormat(s.get(), HUX_PIXELFORMAT_RGB565, 0));
    ASSERT_NE(c, nullptr) << HUX_GetError();
    uint32_t key = 0;
    ASSERT_EQ(HUX_GetColorKey(c.get(), &key), 0);
    EXPECT_EQ(key, 0x07E0u);
    EXPECT_EQ(Pixels<uint16_t>(c.get()), (std::vector<uint16_t>{0x07E0, 0xF800}));
    EXPECT_EQ(BlendMode(c.get()), HUX_BLENDMODE_NONE);
}

TEST(ConvertSurface, KeyBecomesAlphaWhereTheFormatHasIt)
{
    SurfacePtr s = MakeSurface(3, 1, HUX_PIXELFORMAT_RGB888);
    // The top byte of RGB888 is unused, so 0xAAFF00FF matches the key 0x00FF00FF too. Both come
    // out with alpha 0 and their colour kept, while 0x00123456 misses the key and becomes opaque.
    SetPixels<uint32_t>(s.get(), {0x00FF00FF, 0xAAFF00FF, 0x00123456});
    ASSERT_EQ(HUX_SetColorKey(s.get(), 1, 0x00FF00FF), 0);
    SurfacePtr c(HUX_ConvertSurfaceFormat(s.get(), HUX_PIXELFORMAT_ARGB8888, 0));
    ASSERT_NE(c, nullptr) << HUX_GetError();
    EXPECT_EQ(Pixels<uint32_t>(c.get()), (std::vector<uint32_t>{0x00FF00FF, 0x00FF00FF, 0xFF123456}));
    EXPECT_FALSE(HUX_HasColorKey(c.get()));
    EXPECT_EQ(BlendMode(c.get()), HUX_BLENDMODE_BLEND);
}

TEST(ConvertSurface, ModulationCarriesOverAndTheSourceKeepsIt)
{
    SurfacePtr s = MakeSurface(2, 2, HUX_PIXELFORMAT_RGB565);
    SetPixels<uint16_t>(s.get(), {0xF800, 0x07E0, 0x001F, 0xFFFF});
    HUX_SetSurfaceAlphaMod(s.get(), 128);
    HUX_SetSurfaceColorMod(s.get(), 10, 20, 30);
    // Converting to the source's own format leaves no rounding, so a changed pixel could only come
    // from modulation being applied.
    SurfacePtr c(HUX_ConvertSurfaceFormat(s.get(), HUX_PIXELFORMAT_RGB565, 0));
    ASSERT_NE(c, nullptr) << HUX_GetError();
    // The pixels are copied unmodulated.
    EXPECT_EQ(Pixels<uint16_t>(c.get()), Pixels<uint16_t>(s.get()));
    uint8_t a = 0, r = 0, g = 0, b = 0;
    HUX_GetSurfaceAlphaMod(c.get(), &a);
    HUX_GetSurfaceColorMod(c.get(), &r, &g, &b);
    EXPECT_EQ(a, 128);
    // Folds the three channels into one number, 102030, for a single comparison.
    EXPECT_EQ((int)r * 10000 + g * 100 + b, 10 * 10000 + 20 * 100 + 30);
    EXPECT_EQ(BlendMode(c.get()), HUX_BLENDMODE_BLEND);
    HUX_GetSurfaceAlphaMod(s.get(), &a);
    EXPECT_EQ(a, 128);
    EXPECT_EQ(BlendMode(s.get()), HUX_BLENDMODE_NONE);
}

TEST(ConvertSurface, DuplicateCopiesPixelsAndClip)
{
    SurfacePtr s = MakeSurface(3, 2, HUX_PIXELFORMAT_BGR24);
    uint8_t *p = (uint8_t *)s->pixels;
    // 13 is odd, so i * 13 modulo 256 differs for any 256 neighbouring bytes and a shifted row
    // would show.
    for (int i = 0; i < s->pitch * s->h; ++i) p[i] = (uint8_t)(i * 13);
    // Lies wholly inside the 3x2 surface, so clipping against its bounds leaves the rectangle as
    // given.
    const HUX_Rect clip = {1, 0, 2, 1};
    HUX_SetClipRect(s.get(), &clip);
    SurfacePtr d(HUX_DuplicateSurface(s.get()));
    ASSERT_NE(d, nullptr) << HUX_GetError();
    // 9 is three pixels of three bytes. Each side steps by its own pitch, and padding is not
    // compared.
    for (int y = 0; y < 2; ++y) EXPECT_EQ(0, memcmp((uint8_t *)d->pixels + y * d->pitch, p + y * s->pitch, 9));
    EXPECT_TRUE(d->clip_rect.x == 1 && d->clip_rect.y == 0 && d->clip_rect.w == 2 && d->clip_rect.h == 1);
}

TEST(ConvertSurface, FewerThanEightBitsCannotBeBlittedTo)
{
    SurfacePtr s = MakeSurface(2, 2, HUX_PIXELFORMAT_ARGB8888);
    HUX_PixelFormat *f = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX4MSB);
    HUX_Color colors[16];
    // The brightest entry is 240 red, so no entry is white and the refusal cannot be the one for
    // an empty palette that Refusals checks.
    for (int i = 0; i < 16; ++i) colors[i] = HUX_Color{(uint8_t)(i * 16), 0, 0, 0xFF};
    HUX_Palette *palette = HUX_AllocPalette(16);
    HUX_SetPaletteColors(palette, colors, 0, 16);
    HUX_SetPixelFormatPalette(f, palette);
    // From here on the palette has to live through the format, which the conversion below still
    // uses.
    HUX_FreePalette(palette);
    HUX_ClearError();
    EXPECT_EQ(HUX_ConvertSurface(s.get(), f, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Blit combination not supported");
    HUX_FreeFormat(f);
}

TEST(ConvertSurface, Refusals)
{
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_ARGB8888);
    HUX_PixelFormat *argb = HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888);
    HUX_ClearError();
    EXPECT_EQ(HUX_ConvertSurface(NULL, argb, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'surface' is invalid");
    EXPECT_EQ(HUX_ConvertSurface(s.get(), NULL, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'format' is invalid");
    // Neighbouring calls expect different messages, so one left over from the call before would be
    // noticed.
    EXPECT_EQ(HUX_ConvertSurfaceFormat(NULL, HUX_PIXELFORMAT_RGB565, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'surface' is invalid");
    // Only the null result is pinned for this planar format, not the message.
    EXPECT_EQ(HUX_ConvertSurfaceFormat(s.get(), HUX_PIXELFORMAT_YV12, 0), nullptr);
    HUX_FreeFormat(argb);

    // A palette as it comes from HUX_AllocPalette is all white.
    HUX_PixelFormat *index8 = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8);
    HUX_Palette *palette = HUX_AllocPalette(256);
    HUX_SetPixelFormatPalette(index8, palette);
    HUX_FreePalette(palette);
    EXPECT_EQ(HUX_ConvertSurface(s.get(), index8, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Empty destination palette");
    HUX_FreeFormat(index8);
}

}  // namespace
