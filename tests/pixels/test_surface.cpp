// Surfaces: creation, attributes, clipping, locking and release.
#include <functional>
#include <vector>

#include "pixels/HUX_blit.h"
#include "pixels/HUX_pixels_c.h"
#include "pixels_test_util.h"

namespace {

using namespace hux_video_test;

// Puts src's map on dst as if a blit had mapped it there.
void MapOnto(HUX_Surface *src, HUX_Surface *dst)
{
    // The pointer and the list entry are set as a pair, because the release test expects freeing a
    // target to clear the maps of the surfaces registered in its list.
    src->map->dst = dst;
    // In a void helper ASSERT_EQ leaves only the helper, so a failure here is recorded but the
    // calling test carries on.
    ASSERT_EQ(HUX_ListAdd(&dst->blitmap_list, src->map), 0);
}

bool Mapped(HUX_Surface *src)
{
    // A null destination counts as unmapped. The tests call this after a setter to see whether the
    // change dropped the map or kept it.
    return src->map->dst != nullptr;
}

TEST(Surfaces, CreationInEveryFormat)
{
    // The codes mix indexed formats of 1, 4 and 8 bits, packed formats, 24-bit formats and formats
    // with alpha, so both sides of the alpha and palette checks below are reached.
    const uint32_t codes[] = {HUX_PIXELFORMAT_INDEX1LSB, HUX_PIXELFORMAT_INDEX4MSB, HUX_PIXELFORMAT_INDEX8,
                              HUX_PIXELFORMAT_RGB332,    HUX_PIXELFORMAT_RGB444,    HUX_PIXELFORMAT_ARGB1555,
                              HUX_PIXELFORMAT_RGB565,    HUX_PIXELFORMAT_RGB24,     HUX_PIXELFORMAT_BGR24,
                              HUX_PIXELFORMAT_RGB888,    HUX_PIXELFORMAT_ARGB8888,  HUX_PIXELFORMAT_ARGB2101010};
    for (uint32_t code : codes) {
        SCOPED_TRACE(HUX_GetPixelFormatName(code));
        SurfacePtr s = MakeSurface(7, 3, code);
        ASSERT_NE(s, nullptr) << HUX_GetError();
        EXPECT_EQ(s->format->format, code);
        EXPECT_EQ(s->w, 7);
        EXPECT_EQ(s->h, 3);
        EXPECT_EQ((size_t)s->pitch, HUX_CalculatePitch(code, 7, HUX_FALSE));
        // Rows are padded to a multiple of 4 bytes. For example, 7 RGB24 pixels take 21 bytes, so
        // the pitch becomes 24.
        EXPECT_EQ(s->pitch % 4, 0);
        // The whole flag word is compared, not one bit, so any extra flag on a new surface would
        // fail too.
        EXPECT_EQ(s->flags, (uint32_t)HUX_SIMD_ALIGNED);
        EXPECT_EQ(s->refcount, 1);
        EXPECT_EQ(s->locked, 0);
        EXPECT_EQ(s->userdata, nullptr);
        const HUX_Rect whole = {0, 0, 7, 3};
        // The clip rectangle must start out as the whole surface; comparing the bytes checks its
        // four fields at once.
        EXPECT_EQ(memcmp(&s->clip_rect, &whole, sizeof(whole)), 0);
        // The length is pitch times height, so the padding at the end of each row must be zero as
        // well as the pixels.
        const std::vector<uint8_t> zeros((size_t)s->pitch * 3, 0);
        EXPECT_EQ(memcmp(s->pixels, zeros.data(), zeros.size()), 0);
        HUX_BlendMode mode;
        ASSERT_EQ(HUX_GetSurfaceBlendMode(s.get(), &mode), 0);
        // The default depends on the format: one with an alpha mask starts out blending, one
        // without starts with no blending.
        EXPECT_EQ(mode, s->format->Amask ? HUX_BLENDMODE_BLEND : HUX_BLENDMODE_NONE);
        uint8_t r, g, b, a;
        HUX_GetSurfaceColorMod(s.get(), &r, &g, &b);
        HUX_GetSurfaceAlphaMod(s.get(), &a);
        // The AND of four bytes is 255 only when each of them is 255, so one check covers the
        // neutral colour and alpha modulation.
        EXPECT_EQ(r & g & b & a, 255);
        EXPECT_EQ(HUX_ISPIXELFORMAT_INDEXED(code) != 0, s->format->palette != nullptr);
    }
}

TEST(Surfaces, SizesAndPalettes)
{
    SurfacePtr rgb24 = MakeSurface(3, 2, HUX_PIXELFORMAT_RGB24);
    // Three pixels of 3 bytes make 9, which is rounded up to 12.
    EXPECT_EQ(rgb24->pitch, 12);

    // Height is 0 both times, so there is no area whether the width is 0 or 10. Creation still
    // succeeds with a format and a map, but there are no pixels and the aligned flag stays clear.
    for (int w : {0, 10}) {
        SurfacePtr empty = MakeSurface(w, 0, HUX_PIXELFORMAT_RGB888);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->pixels, nullptr);
        EXPECT_NE(empty->format, nullptr);
        EXPECT_NE(empty->map, nullptr);
        EXPECT_EQ(empty->refcount, 1);
        EXPECT_EQ(empty->flags & HUX_SIMD_ALIGNED, 0u);
    }

    SurfacePtr one = MakeSurface(4, 4, HUX_PIXELFORMAT_INDEX1MSB);
    // This stops the test if the count is wrong, since the lines below index entries 0 and 1.
    ASSERT_EQ(one->format->palette->ncolors, 2);
    const HUX_Color *c = one->format->palette->colors;
    // Entry 0 starts as opaque white and entry 1 as opaque black. The AND proves that all channels
    // are 255, the OR that all are 0.
    EXPECT_EQ(c[0].r & c[0].g & c[0].b & c[0].a, 255);
    EXPECT_EQ(c[1].r | c[1].g | c[1].b, 0);
    EXPECT_EQ(c[1].a, 255);
    EXPECT_EQ(one->format->palette->refcount, 1);  // the format holds the only reference

    SurfacePtr four = MakeSurface(4, 4, HUX_PIXELFORMAT_INDEX4LSB);
    EXPECT_EQ(four->format->palette->ncolors, 16);
    SurfacePtr eight = MakeSurface(4, 4, HUX_PIXELFORMAT_INDEX8);
    ASSERT_EQ(eight->format->palette->ncolors, 256);
    for (int i = 0; i < 256; ++i) {
        const HUX_Color &e = eight->format->palette->colors[i];
        // A fatal check ends the test at the first wrong entry instead of reporting up to 256 of
        // them.
        ASSERT_EQ(e.r & e.g & e.b & e.a, 255) << i;
    }
    // Each indexed surface has its own record and palette.
    SurfacePtr other = MakeSurface(4, 4, HUX_PIXELFORMAT_INDEX8);
    // Were these shared, changing the palette of one surface would recolour the other.
    EXPECT_NE(other->format, eight->format);
    EXPECT_NE(other->format->palette, eight->format->palette);
    // Non-indexed surfaces share theirs.
    SurfacePtr a = MakeSurface(1, 1, HUX_PIXELFORMAT_RGB565), b = MakeSurface(2, 2, HUX_PIXELFORMAT_RGB565);
    // The same pointer is expected although the sizes differ, as the record describes the format
    // and not the surface.
    EXPECT_EQ(a->format, b->format);
}

TEST(Surfaces, CreationErrors)
{
    std::vector<uint8_t> buffer(4096);
    void *px = buffer.data();
    // std::function gives lambdas with and without captures one common type. The buffer is real
    // memory, so the calls that receive it fail because of their other arguments and not because
    // of a null pointer.
    const struct {
        std::function<HUX_Surface *()> call;
        const char *error;
    } cases[] = {
        {[] { return HUX_CreateRGBSurfaceWithFormat(0, -1, 5, 32, HUX_PIXELFORMAT_RGB888); },
         "Parameter 'width' is invalid"},
        {[] { return HUX_CreateRGBSurfaceWithFormat(0, 5, -1, 32, HUX_PIXELFORMAT_RGB888); },
         "Parameter 'height' is invalid"},
        {[] { return HUX_CreateRGBSurface(0, -1, 5, 32, 0, 0, 0, 0); }, "Parameter 'width' is invalid"},
        {[] { return HUX_CreateRGBSurface(0, 5, 5, 16, 1, 2, 3, 4); }, "Unknown pixel format"},
        {[] { return HUX_CreateRGBSurfaceWithFormat(0, 5, 5, 0, HUX_PIXELFORMAT_YUY2); },
         "Parameter 'format' is invalid"},
        {[] { return HUX_CreateRGBSurfaceWithFormat(0, 0x20000000, 1, 0, HUX_PIXELFORMAT_ARGB8888); }, "Out of memory"},
        {[&] { return HUX_CreateRGBSurfaceFrom(px, -1, 5, 32, 0, 0, 0, 0, 0); }, "Parameter 'width' is invalid"},
        {[&] { return HUX_CreateRGBSurfaceFrom(px, 5, -1, 32, 0, 0, 0, 0, 0); }, "Parameter 'height' is invalid"},
        {[&] { return HUX_CreateRGBSurfaceFrom(px, 5, 5, 17, 20, 0, 0, 0, 0); }, "Unknown pixel format"},
        {[&] { return HUX_CreateRGBSurfaceFrom(px, 5, 5, 32, 19, 0, 0, 0, 0); }, "Parameter 'pitch' is invalid"},
        {[&] { return HUX_CreateRGBSurfaceWithFormatFrom(px, 5, 5, 0, -4, HUX_PIXELFORMAT_RGB24); },
         "Parameter 'pitch' is invalid"},
        {[&] { return HUX_CreateRGBSurfaceWithFormatFrom(px, 5, 5, 0, 14, HUX_PIXELFORMAT_RGB24); },
         "Parameter 'pitch' is invalid"},
        {[&] { return HUX_CreateRGBSurfaceWithFormatFrom(px, 9, 5, 0, 1, HUX_PIXELFORMAT_INDEX1MSB); },
         "Parameter 'pitch' is invalid"},
        {[&] { return HUX_CreateRGBSurfaceWithFormatFrom(px, 5, 5, 0, 16, HUX_PIXELFORMAT_NV12); },
         "Parameter 'format' is invalid"},
        {[&] { return HUX_CreateRGBSurfaceWithFormatFrom(px, 0x7FFFFFFF, 1, 0, 0x7FFFFFFF, HUX_PIXELFORMAT_ARGB8888); },
         "Parameter 'pitch' is invalid"},
    };
    for (const auto &c : cases) {
        // Without clearing, a message left by the previous case could satisfy the comparison, as
        // neighbouring cases often expect the same text.
        HUX_ClearError();
        // The size cases sit just past a limit. Five 32-bit pixels need 20 bytes, so 19 fails;
        // five RGB24 pixels need 15, so 14 fails; nine 1-bit pixels need 2, so 1 fails. A width of
        // 0x20000000 at 4 bytes a pixel gives 0x80000000, one more than a 32-bit int can hold.
        EXPECT_EQ(c.call(), nullptr) << c.error;
        EXPECT_STREQ(HUX_GetError(), c.error);
    }
}

TEST(Surfaces, EveryFailedAllocationIsUndone)
{
    // Fail each allocation of a creation in turn: no surface, "Out of memory",
    // and nothing left allocated; with enough room the creation succeeds.
    const std::function<HUX_Surface *()> creations[] = {
        [] { return HUX_CreateRGBSurfaceWithFormat(0, 5, 5, 0, HUX_PIXELFORMAT_INDEX8); },
        [] { return HUX_CreateRGBSurfaceWithFormat(0, 5, 5, 0, HUX_PIXELFORMAT_BGR565); },
        [] { return HUX_CreateRGBSurface(0, 3, 3, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000); },
        [] { return HUX_CreateRGBSurfaceWithFormatFrom(NULL, 4, 4, 0, 4, HUX_PIXELFORMAT_INDEX4MSB); },
    };
    for (const auto &create : creations) {
        bool created = false;
        // The budget grows from 0 until a creation succeeds. The limit of 20 ends the loop if none
        // ever does, and the check after it then reports that.
        for (int allowed = 0; allowed < 20 && !created; ++allowed) {
            // This runs before the count is taken, so that nothing it allocates is mistaken for a
            // leak of the creation.
            PrepareErrorStorage();
            const int before = HUX_GetNumAllocations();
            HUX_Surface *s;
            {
                // The object lives only in this inner block, so the limit is gone before the
                // surface is freed and the allocations are counted.
                FailingAllocations fail(allowed);
                HUX_ClearError();
                s = create();
            }
            if (s) {
                created = true;
                // Freeing the surface here lets the same balance check below serve both success
                // and failure.
                HUX_FreeSurface(s);
            } else {
                EXPECT_STREQ(HUX_GetError(), "Out of memory") << allowed;
            }
            EXPECT_EQ(HUX_GetNumAllocations(), before) << allowed;
        }
        EXPECT_TRUE(created);
    }
}

TEST(Surfaces, CallerPixels)
{
    std::vector<uint8_t> buffer(5 * 16);
    // Five RGB24 pixels take exactly 15 bytes. Memory supplied by the caller may use that pitch,
    // although a surface that allocates its own rows would pad them to 16.
    HUX_Surface *s = HUX_CreateRGBSurfaceWithFormatFrom(buffer.data(), 5, 5, 0, 15, HUX_PIXELFORMAT_RGB24);
    ASSERT_NE(s, nullptr);  // the minimal pitch is enough
    EXPECT_EQ(s->flags, (uint32_t)HUX_PREALLOC);
    EXPECT_EQ(s->pixels, buffer.data());
    EXPECT_EQ(s->pitch, 15);
    EXPECT_EQ(s->clip_rect.w, 5);
    EXPECT_EQ(s->clip_rect.h, 5);
    HUX_FreeSurface(s);  // the buffer stays the caller's

    // A pitch of 0 is accepted and stored unchanged, unlike 19 in the error cases. The masks alone
    // select ARGB8888, and its alpha mask brings the blending default checked below.
    s = HUX_CreateRGBSurfaceFrom(buffer.data(), 5, 5, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pitch, 0);
    EXPECT_EQ(s->format->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    HUX_BlendMode mode;
    HUX_GetSurfaceBlendMode(s, &mode);
    EXPECT_EQ(mode, HUX_BLENDMODE_BLEND);
    HUX_FreeSurface(s);

    // Null pixels are allowed: the surface is created without memory to draw on, yet its 256-entry
    // palette is still built.
    s = HUX_CreateRGBSurfaceWithFormatFrom(NULL, 4, 4, 0, 4, HUX_PIXELFORMAT_INDEX8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pixels, nullptr);
    EXPECT_EQ(s->format->palette->ncolors, 256);
    HUX_FreeSurface(s);
}

TEST(Surfaces, ColourKey)
{
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB565);
    SurfacePtr dst = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB565);
    uint32_t key = 0;
    EXPECT_FALSE(HUX_HasColorKey(s.get()));
    EXPECT_FAILS_WITH(HUX_GetColorKey(s.get(), &key), "Surface doesn't have a colorkey");

    MapOnto(s.get(), dst.get());
    // Switching the key on changes the copy behaviour, so the map made for the old state must go.
    EXPECT_EQ(HUX_SetColorKey(s.get(), 1, 0x1234), 0);
    EXPECT_FALSE(Mapped(s.get()));
    EXPECT_TRUE(HUX_HasColorKey(s.get()));
    EXPECT_EQ(HUX_GetColorKey(s.get(), &key), 0);
    EXPECT_EQ(key, 0x1234u);
    // A null output pointer is accepted, so a caller can ask only whether a key is set.
    EXPECT_EQ(HUX_GetColorKey(s.get(), NULL), 0);

    MapOnto(s.get(), dst.get());
    EXPECT_EQ(HUX_SetColorKey(s.get(), 1, 0x4321), 0);  // a new key alone keeps the map
    EXPECT_TRUE(Mapped(s.get()));
    HUX_GetColorKey(s.get(), &key);
    EXPECT_EQ(key, 0x4321u);

    // With the flag at 0 the key argument is ignored: 0x9999 is never stored and 0x4321 remains
    // below.
    EXPECT_EQ(HUX_SetColorKey(s.get(), 0, 0x9999), 0);
    EXPECT_FALSE(Mapped(s.get()));
    EXPECT_FALSE(HUX_HasColorKey(s.get()));
    EXPECT_EQ(s->map->info.colorkey, 0x4321u);  // the stored key stays

    EXPECT_FALSE(HUX_HasSurfaceRLE(s.get()));
    // This flag value is nonzero, so it turns the key on, and it also requests run-length
    // encoding.
    EXPECT_EQ(HUX_SetColorKey(s.get(), HUX_RLEACCEL, 7), 0);
    EXPECT_TRUE(HUX_HasSurfaceRLE(s.get()));
    EXPECT_TRUE(HUX_HasColorKey(s.get()));

    SurfacePtr indexed = MakeSurface(4, 4, HUX_PIXELFORMAT_INDEX4MSB);
    // A 4-bit palette has 16 entries, so 15 is the last valid key and 16 the first one refused.
    EXPECT_EQ(HUX_SetColorKey(indexed.get(), 1, 15), 0);
    EXPECT_FAILS_WITH(HUX_SetColorKey(indexed.get(), 1, 16), "Parameter 'key' is invalid");
    EXPECT_FAILS_WITH(HUX_SetColorKey(NULL, 1, 0), "Parameter 'surface' is invalid");
    EXPECT_FAILS_WITH(HUX_GetColorKey(NULL, &key), "Parameter 'surface' is invalid");
    EXPECT_FALSE(HUX_HasColorKey(NULL));
}

TEST(Surfaces, RunLengthWish)
{
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB888);
    SurfacePtr dst = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB888);
    MapOnto(s.get(), dst.get());
    // Any nonzero value counts as on, hence the 5. Going from off to on drops the map, while the
    // repeated request below changes nothing and keeps it.
    EXPECT_EQ(HUX_SetSurfaceRLE(s.get(), 5), 0);
    EXPECT_TRUE(HUX_HasSurfaceRLE(s.get()));
    EXPECT_FALSE(Mapped(s.get()));
    EXPECT_EQ(s->flags & HUX_RLEACCEL, 0u);  // only a wish until the next mapping
    MapOnto(s.get(), dst.get());
    EXPECT_EQ(HUX_SetSurfaceRLE(s.get(), 1), 0);
    EXPECT_TRUE(Mapped(s.get()));
    EXPECT_EQ(HUX_SetSurfaceRLE(s.get(), 0), 0);
    EXPECT_FALSE(HUX_HasSurfaceRLE(s.get()));
    EXPECT_FALSE(Mapped(s.get()));
    // The planted text shows that the calls on a null surface return -1 or false without setting
    // an error of their own.
    HUX_SetError("kept");
    EXPECT_EQ(HUX_SetSurfaceRLE(NULL, 1), -1);
    EXPECT_FALSE(HUX_HasSurfaceRLE(NULL));
    EXPECT_STREQ(HUX_GetError(), "kept");
}

TEST(Surfaces, Modulation)
{
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_ARGB8888);
    SurfacePtr dst = MakeSurface(4, 4, HUX_PIXELFORMAT_ARGB8888);
    // A new ARGB8888 surface already has blending on, so the flags below are compared relative to
    // this starting value instead of 0.
    const int base = s->map->info.flags;

    MapOnto(s.get(), dst.get());
    // One channel below 255 is enough to switch colour modulation on.
    EXPECT_EQ(HUX_SetSurfaceColorMod(s.get(), 255, 255, 254), 0);
    EXPECT_EQ(s->map->info.flags, base | HUX_COPY_MODULATE_COLOR);
    EXPECT_FALSE(Mapped(s.get()));
    MapOnto(s.get(), dst.get());
    EXPECT_EQ(HUX_SetSurfaceColorMod(s.get(), 1, 2, 3), 0);  // flags unchanged: map kept
    EXPECT_TRUE(Mapped(s.get()));
    uint8_t r = 0, g = 0, b = 0;
    EXPECT_EQ(HUX_GetSurfaceColorMod(s.get(), &r, &g, &b), 0);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 3);
    // Each output pointer may be null on its own; the others are still filled.
    EXPECT_EQ(HUX_GetSurfaceColorMod(s.get(), NULL, &g, NULL), 0);
    // Returning to 255 in all three channels clears the flag again, and that change of flags drops
    // the map.
    EXPECT_EQ(HUX_SetSurfaceColorMod(s.get(), 255, 255, 255), 0);
    EXPECT_EQ(s->map->info.flags, base);
    EXPECT_FALSE(Mapped(s.get()));

    MapOnto(s.get(), dst.get());
    EXPECT_EQ(HUX_SetSurfaceAlphaMod(s.get(), 128), 0);
    EXPECT_EQ(s->map->info.flags, base | HUX_COPY_MODULATE_ALPHA);
    EXPECT_FALSE(Mapped(s.get()));
    uint8_t a = 0;
    EXPECT_EQ(HUX_GetSurfaceAlphaMod(s.get(), &a), 0);
    EXPECT_EQ(a, 128);
    EXPECT_EQ(HUX_GetSurfaceAlphaMod(s.get(), NULL), 0);
    EXPECT_EQ(HUX_SetSurfaceAlphaMod(s.get(), 255), 0);
    EXPECT_EQ(s->map->info.flags, base);

    HUX_SetError("kept");
    EXPECT_EQ(HUX_SetSurfaceColorMod(NULL, 1, 1, 1), -1);
    EXPECT_EQ(HUX_GetSurfaceColorMod(NULL, &r, &g, &b), -1);
    EXPECT_EQ(HUX_SetSurfaceAlphaMod(NULL, 1), -1);
    EXPECT_EQ(HUX_GetSurfaceAlphaMod(NULL, &a), -1);
    EXPECT_STREQ(HUX_GetError(), "kept");
}

TEST(Surfaces, BlendModes)
{
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_ARGB8888);
    SurfacePtr dst = MakeSurface(4, 4, HUX_PIXELFORMAT_ARGB8888);
    const struct {
        HUX_BlendMode mode;
        int bit;
    } modes[] = {{HUX_BLENDMODE_NONE, 0},
                 {HUX_BLENDMODE_ADD, HUX_COPY_ADD},
                 {HUX_BLENDMODE_MOD, HUX_COPY_MOD},
                 {HUX_BLENDMODE_MUL, HUX_COPY_MUL},
                 {HUX_BLENDMODE_BLEND, HUX_COPY_BLEND}};
    for (const auto &m : modes) {
        EXPECT_EQ(HUX_SetSurfaceBlendMode(s.get(), m.mode), 0);
        // The mask isolates the blend bits, so exactly the expected one may be set and bits of
        // earlier modes must be gone.
        EXPECT_EQ(s->map->info.flags & HUX_COPY_BLEND_MASK, m.bit);
        // Starting from -1, a getter that wrote nothing would fail the comparison.
        HUX_BlendMode back = -1;
        EXPECT_EQ(HUX_GetSurfaceBlendMode(s.get(), &back), 0);
        EXPECT_EQ(back, m.mode);
    }
    MapOnto(s.get(), dst.get());
    // The table ends with BLEND, so setting it again changes no flag and the map stays. Reordering
    // the table would break this check.
    EXPECT_EQ(HUX_SetSurfaceBlendMode(s.get(), HUX_BLENDMODE_BLEND), 0);
    EXPECT_TRUE(Mapped(s.get()));

    // An unknown mode fails and leaves the surface without blending.
    for (HUX_BlendMode bad : {3, 5, 16, -1, 0x06210651}) {
        // Setting ADD first proves that the refused call itself resets the mode, rather than
        // finding it already at none.
        HUX_SetSurfaceBlendMode(s.get(), HUX_BLENDMODE_ADD);
        EXPECT_FAILS_WITH(HUX_SetSurfaceBlendMode(s.get(), bad), "That operation is not supported");
        HUX_BlendMode back = -1;
        HUX_GetSurfaceBlendMode(s.get(), &back);
        EXPECT_EQ(back, HUX_BLENDMODE_NONE) << bad;
    }
    // Several bits at once read as none.
    s->map->info.flags |= HUX_COPY_ADD | HUX_COPY_MUL;
    HUX_BlendMode back = -1;
    HUX_GetSurfaceBlendMode(s.get(), &back);
    EXPECT_EQ(back, HUX_BLENDMODE_NONE);
    EXPECT_EQ(HUX_GetSurfaceBlendMode(s.get(), NULL), 0);

    HUX_SetError("kept");
    EXPECT_EQ(HUX_SetSurfaceBlendMode(NULL, HUX_BLENDMODE_ADD), -1);
    EXPECT_EQ(HUX_GetSurfaceBlendMode(NULL, &back), -1);
    EXPECT_STREQ(HUX_GetError(), "kept");
}

TEST(Surfaces, ClipRectangle)
{
    SurfacePtr s = MakeSurface(100, 100, HUX_PIXELFORMAT_RGB888);
    const struct {
        HUX_Rect in;
        HUX_bool result;
        HUX_Rect clip;
    } cases[] = {
        {{-10, -10, 20, 20}, 1, {0, 0, 10, 10}},
        {{90, 95, 20, 20}, 1, {90, 95, 10, 5}},
        {{5, 6, 7, 8}, 1, {5, 6, 7, 8}},
        {{200, 0, 5, 5}, 0, {200, 0, -100, 5}},
    };
    // Clipping intersects the rectangle with the 100 by 100 surface. {90, 95, 20, 20} leaves 100 -
    // 90 = 10 wide and 100 - 95 = 5 high. For {200, 0, 5, 5} the left edge 200 lies beyond the
    // right edge 100, so the call returns false, yet a width of -100 is stored.
    for (const auto &c : cases) {
        EXPECT_EQ(HUX_SetClipRect(s.get(), &c.in), c.result);
        HUX_Rect got;
        HUX_GetClipRect(s.get(), &got);
        EXPECT_EQ(memcmp(&got, &c.clip, sizeof(got)), 0) << got.x << " " << got.y << " " << got.w << " " << got.h;
    }
    // A null rectangle restores the whole surface, replacing the negative width left by the last
    // case.
    EXPECT_TRUE(HUX_SetClipRect(s.get(), NULL));
    EXPECT_EQ(s->clip_rect.w, 100);
    EXPECT_EQ(s->clip_rect.h, 100);
    EXPECT_FALSE(HUX_SetClipRect(NULL, NULL));
    // These two calls have nothing to compare; they only need to return when given null arguments.
    HUX_GetClipRect(NULL, NULL);
    HUX_GetClipRect(s.get(), NULL);
}

TEST(Surfaces, PaletteReplacement)
{
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_INDEX8);
    SurfacePtr dst = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB888);
    // A palette of 100 entries is smaller than the 256 an 8-bit format can use, and it is
    // accepted.
    HUX_Palette *pal = HUX_AllocPalette(100);
    MapOnto(s.get(), dst.get());
    EXPECT_EQ(HUX_SetSurfacePalette(s.get(), pal), 0);
    EXPECT_EQ(s->format->palette, pal);
    // One reference belongs to this test and one to the surface's format.
    EXPECT_EQ(pal->refcount, 2);
    EXPECT_FALSE(Mapped(s.get()));

    // 257 entries are one more than 8 bits can index, so this palette is refused.
    HUX_Palette *huge = HUX_AllocPalette(257);
    MapOnto(s.get(), dst.get());
    EXPECT_FAILS_WITH(HUX_SetSurfacePalette(s.get(), huge),
                      "HUX_SetPixelFormatPalette() passed a palette that doesn't match the format");
    EXPECT_TRUE(Mapped(s.get()));  // a refused palette leaves the map alone
    EXPECT_FAILS_WITH(HUX_SetSurfacePalette(NULL, pal), "Parameter 'HUX_SetSurfacePalette(): surface' is invalid");

    // The surface has to go first: releasing its format gives back one palette reference, which
    // leaves only the test's own.
    s.reset();
    EXPECT_EQ(pal->refcount, 1);
    HUX_FreePalette(pal);
    HUX_FreePalette(huge);
}

TEST(Surfaces, Locking)
{
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB888);
    EXPECT_EQ(HUX_LockSurface(s.get()), 0);
    EXPECT_EQ(HUX_LockSurface(s.get()), 0);
    // Locks nest: each call adds one to the count and needs an unlock of its own.
    EXPECT_EQ(s->locked, 2);
    HUX_UnlockSurface(s.get());
    HUX_UnlockSurface(s.get());
    HUX_UnlockSurface(s.get());  // at 0: nothing
    EXPECT_EQ(s->locked, 0);
    EXPECT_FAILS_WITH(HUX_LockSurface(NULL), "Parameter 'surface' is invalid");
    HUX_UnlockSurface(NULL);

    // The lock is left held on purpose, so that the release of s at the end of the test meets a
    // locked surface.
    HUX_LockSurface(s.get());  // freed while locked
}

TEST(Surfaces, ReferencesAndRelease)
{
    // A raw pointer is used because this test changes the reference count and frees the surface by
    // hand.
    HUX_Surface *target = HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB888);
    SurfacePtr a = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB888), b = MakeSurface(4, 4, HUX_PIXELFORMAT_RGB888);
    MapOnto(a.get(), target);
    MapOnto(b.get(), target);
    // The maps now run both ways: a and b point at target, and target points at a. Freeing target
    // must therefore clean up its own list and its entry in the list of a.
    MapOnto(target, a.get());

    // The extra reference keeps target alive through the first free, so its fields can still be
    // read afterwards.
    ++target->refcount;
    HUX_FreeSurface(target);  // survives, but every map to and from it is dropped
    EXPECT_EQ(target->refcount, 1);
    EXPECT_FALSE(Mapped(a.get()));
    EXPECT_FALSE(Mapped(b.get()));
    EXPECT_FALSE(Mapped(target));
    EXPECT_EQ(target->blitmap_list, nullptr);
    EXPECT_EQ(a->blitmap_list, nullptr);

    MapOnto(a.get(), target);
    // This drops the last reference. The map of a must be cleared, or it would point at freed
    // memory.
    HUX_FreeSurface(target);
    EXPECT_FALSE(Mapped(a.get()));

    HUX_Surface *kept = HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 0, HUX_PIXELFORMAT_RGB888);
    kept->flags |= HUX_DONTFREE;
    HUX_FreeSurface(kept);
    // While the flag is set, even repeated frees leave the count at 1.
    HUX_FreeSurface(kept);
    EXPECT_EQ(kept->refcount, 1);
    // The flag must be cleared first, otherwise the next free would do nothing and the surface
    // would leak.
    kept->flags &= ~HUX_DONTFREE;
    HUX_FreeSurface(kept);
    HUX_FreeSurface(NULL);
}

TEST(Surfaces, DuplicateNeedsASurface)
{
    // A null source gives a null result and does set an error, unlike the modulation calls on a
    // null surface.
    EXPECT_EQ(HUX_DuplicateSurface(NULL), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'surface' is invalid");
}

}  // namespace
