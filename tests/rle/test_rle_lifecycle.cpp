// Decoding on lock and encoding again on unlock, encoded destinations,
// attribute changes, blits onto the surface itself and failed allocations.
#include "rle_fixture.h"

#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"

namespace {

using namespace rletest;

// A keyed RGB565 surface with some pixels that show, encoded for a blit
// onto dst.
SurfacePtr EncodedKeyed(HUX_Surface *dst, std::vector<uint32_t> *pixels = nullptr)
{
    // Row 4 is never written and stays 0, which isn't the key, so it shows under this key. In rows
    // 0 to 3 each pixel with (x + y) % 3 == 0 is the key 0x1F and the others start at 0x0400, so
    // none of them can hit the key by chance: (0, 0) is 0x1F and (1, 0) is 0x0410.
    SurfacePtr s = Make(9, 5, HUX_PIXELFORMAT_RGB565);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 9; ++x) Put(s.get(), x, y, (x + y) % 3 == 0 ? 0x1F : 0x0400u + (uint32_t)(x * 16 + y));
    }
    // The copy has to be taken before the mapping below, since encoding leaves the surface without
    // plain pixels.
    if (pixels) *pixels = Pixels(s.get());
    // HUX_RLEACCEL as the flag both turns the key on and asks for encoding, so no call to
    // HUX_SetSurfaceRLE is needed.
    HUX_SetColorKey(s.get(), HUX_RLEACCEL, 0x1F);
    EXPECT_EQ(Map(s.get(), dst), 0);
    EXPECT_TRUE(Encoded(s.get()));
    return s;
}

// Encodes, locks and compares. The stream holds nothing but a count for key pixels, so they can
// only come back as the key itself and not with the alpha bits they had before.
TEST(Decoding, ColorkeyGivesBackEveryPixel)
{
    struct Case {
        const char *what;
        uint32_t format, key;
        int alpha;
    } cases[] = {
        {"surface alpha 100", HUX_PIXELFORMAT_RGB565, 0x07E0, 100},
        {"key with alpha bits", HUX_PIXELFORMAT_ARGB8888, 0x80112233, 255},
        {"three bytes", HUX_PIXELFORMAT_BGR24, 0x445566, 255},
    };
    std::mt19937 rng(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SurfacePtr s = Make(23, 9, c.format), dst = Make(23, 9, c.format);
        FillRuns(s.get(), c.key, 6, rng);
        for (int x = 0; x < 23; ++x) Put(s.get(), x, 8, c.key & 0xFFFFFF);  // a bottom row that is left out
        std::vector<uint32_t> want = Pixels(s.get());
        // Mirrors that loss in the expected pixels. With key 0x80112233 the bottom row holds
        // 0x00112233; the two differ by 0x80000000, which lies wholly in the alpha mask, so
        // 0x80112233 is expected there. Formats without alpha have a mask of 0, and the loop
        // changes nothing.
        for (uint32_t &v : want) {
            if (((v ^ c.key) & ~s->format->Amask) == 0) v = c.key;
        }
        HUX_SetSurfaceBlendMode(s.get(), HUX_BLENDMODE_NONE);
        HUX_SetColorKey(s.get(), HUX_RLEACCEL, c.key);
        HUX_SetSurfaceAlphaMod(s.get(), (uint8_t)c.alpha);
        ASSERT_EQ(Map(s.get(), dst.get()), 0);
        ASSERT_TRUE(Encoded(s.get()));
        ASSERT_EQ(HUX_LockSurface(s.get()), 0);
        EXPECT_FALSE(Encoded(s.get()));
        EXPECT_TRUE(s->flags & HUX_RLEACCEL);  // encoded again at the last unlock
        EXPECT_EQ(Pixels(s.get()), want);
        // A second lock nests inside the first. The unlock after it only lowers the count and must
        // leave the pixels in place for the outer holder; the last unlock encodes and drops them.
        ASSERT_EQ(HUX_LockSurface(s.get()), 0);
        HUX_UnlockSurface(s.get());
        EXPECT_FALSE(Encoded(s.get()));
        HUX_UnlockSurface(s.get());
        EXPECT_TRUE(Encoded(s.get()));
        EXPECT_EQ(s->pixels, nullptr);
    }
}

// Shows how much of a pixel survives an alpha stream. For RGB565, 0xCB123456 has blue 0x56, which
// is 10 in five bits and widens to 10 * 8 + 10 / 4 = 82 = 0x52, and alpha 203, which becomes 25 *
// 8 = 200 = 0xC8. Alpha 7 becomes 0, yet the colour stays, as the pixel is still stored. A pixel
// that starts with alpha 0 is not stored and comes back as 0.
TEST(Decoding, AlphaStreams)
{
    struct Case {
        uint32_t dst_format;
        uint32_t want[5];
    } cases[] = {
        // Colours through 8 bits and alpha kept, or colours through 5/6/5 bits and alpha in steps of 8.
        {HUX_PIXELFORMAT_RGB888, {0xFF123456, 0xCB123456, 0x07123456, 0, 0}},
        {HUX_PIXELFORMAT_RGB565, {0xFF103452, 0xC8103452, 0x00103452, 0, 0}},
        {HUX_PIXELFORMAT_RGB555, {0xFF103152, 0xC8103152, 0x00103152, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(HUX_GetPixelFormatName(c.dst_format));
        SurfacePtr s = Make(3, 3, HUX_PIXELFORMAT_ARGB8888), dst = Make(3, 3, c.dst_format);
        Put(s.get(), 0, 0, 0xFF123456);
        Put(s.get(), 1, 0, 0xCB123456);  // alpha 203
        Put(s.get(), 2, 0, 0x07123456);  // alpha 7
        Put(s.get(), 0, 1, 0x00ABCDEF);  // transparent
        HUX_SetSurfaceRLE(s.get(), 1);
        ASSERT_EQ(Map(s.get(), dst.get()), 0);
        ASSERT_TRUE(Encoded(s.get()));
        ASSERT_EQ(HUX_LockSurface(s.get()), 0);
        const std::vector<uint32_t> got = Pixels(s.get());
        // The five values cover the top row and the first two pixels of the second, so index 3 is
        // the transparent 0x00ABCDEF, whose colour is gone.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(got[(size_t)i], c.want[i]) << i;
        for (size_t i = 5; i < got.size(); ++i) EXPECT_EQ(got[i], 0u) << i;
        HUX_UnlockSurface(s.get());
    }
}

// Blits twice into an encoded surface, first from plain pixels and then from another encoded
// surface. Each blit needs the destination's plain pixels and must leave it encoded afterwards.
TEST(Lifecycle, EncodedDestinationIsDecodedForTheBlit)
{
    SurfacePtr canvas = Make(9, 5, HUX_PIXELFORMAT_RGB565);
    SurfacePtr target = EncodedKeyed(canvas.get());  // the destination below
    SurfacePtr plain = Make(2, 2, HUX_PIXELFORMAT_RGB565);
    HUX_FillRect(plain.get(), NULL, 0xF800);
    // Only x and y place the blit; the size comes from the source, so the 2x2 square covers (1, 0)
    // to (2, 1).
    HUX_Rect at = {1, 0, 0, 0};
    ASSERT_EQ(HUX_UpperBlit(plain.get(), NULL, target.get(), &at), 0) << HUX_GetError();
    EXPECT_TRUE(Encoded(target.get()));

    std::vector<uint32_t> pixels;
    SurfacePtr keyed = EncodedKeyed(target.get(), &pixels);
    at = {0, 3, 0, 0};
    // Two source rows land on rows 3 and 4 of the target, so source pixel (1, 0) ends up at (1,
    // 3).
    HUX_Rect from = {0, 0, 9, 2};
    ASSERT_EQ(HUX_UpperBlit(keyed.get(), &from, target.get(), &at), 0) << HUX_GetError();
    EXPECT_TRUE(Encoded(target.get()));
    EXPECT_TRUE(Encoded(keyed.get()));

    ASSERT_EQ(HUX_LockSurface(target.get()), 0);
    EXPECT_EQ(Get(target.get(), 1, 0), 0xF800u);
    // This was a key pixel of the target, since 2 + 1 is a multiple of 3. The target's own key
    // doesn't protect it from being drawn over.
    EXPECT_EQ(Get(target.get(), 2, 1), 0xF800u);
    EXPECT_EQ(Get(target.get(), 1, 3), pixels[1]);
    // The source pixel (0, 0) is a key pixel and is skipped, so what is seen here is the target's
    // old value at (0, 3).
    EXPECT_EQ(Get(target.get(), 0, 3), 0x1Fu);  // a key pixel of both
    HUX_UnlockSurface(target.get());
}

TEST(Lifecycle, FreeingDropsTheStream)
{
    // Counted before either surface exists, so that the surfaces, their maps, the stream and the
    // decoded pixels must all be gone for the numbers to agree.
    const int before = HUX_GetNumAllocations();
    {
        SurfacePtr dst = Make(9, 5, HUX_PIXELFORMAT_RGB565);
        SurfacePtr s = EncodedKeyed(dst.get());
        ASSERT_EQ(HUX_LockSurface(s.get()), 0);  // freed while locked: encoded again, then dropped
    }
    EXPECT_EQ(HUX_GetNumAllocations(), before);
}

// Fills every new block with a pattern, so that bytes left unwritten show.
HUX_malloc_func next_malloc;
// Calls the allocator saved in next_malloc, which has to be set before this function is installed
// as the hook. It is a global because a hook receives nothing but the size. A failed allocation is
// passed on as null and not filled.
void *PoisonedMalloc(size_t size)
{
    void *p = next_malloc(size);
    if (p) memset(p, 0xA5, size);
    return p;
}

// Encoding has to take in the whole surface and not just the clip rectangle, which spans x 2 to 4
// and y 1 to 2. The pixel at (4, 4) and the key pixels in row 0 both lie outside it.
TEST(Lifecycle, DecodingFillsOutsideTheClipRectangle)
{
    SurfacePtr dst = Make(9, 5, HUX_PIXELFORMAT_RGB565);
    SurfacePtr s = Make(9, 5, HUX_PIXELFORMAT_RGB565);
    const HUX_Rect clip = {2, 1, 3, 2};
    HUX_SetClipRect(s.get(), &clip);
    HUX_SetColorKey(s.get(), HUX_RLEACCEL, 0x1234);
    Put(s.get(), 4, 4, 0x00FF);
    for (int x = 0; x < 9; ++x) Put(s.get(), x, 0, 0x1234);
    const std::vector<uint32_t> want = Pixels(s.get());
    ASSERT_EQ(Map(s.get(), dst.get()), 0);
    ASSERT_TRUE(Encoded(s.get()));
    HUX_calloc_func c;
    HUX_realloc_func r;
    HUX_free_func f;
    // Fetched while the ordinary functions are still in place; afterwards this would return
    // PoisonedMalloc, which would then call itself without end.
    HUX_GetMemoryFunctions(&next_malloc, &c, &r, &f);
    {
        // Lives just for the lock, so the buffer for the decoded pixels is poisoned. A pixel the
        // decoder skips reads as 0xA5A5 rather than as a 0 that might pass for the right value.
        hux_test::ScopedMemoryHooks poison(PoisonedMalloc);
        ASSERT_EQ(HUX_LockSurface(s.get()), 0);
    }
    EXPECT_EQ(Pixels(s.get()), want);
    HUX_UnlockSurface(s.get());
}

// The gaps in the old stream stand for 0x1F. If they were filled with the new key, those pixels
// would turn into 0 and vanish from the blit, so the old key must still apply when the surface is
// decoded.
TEST(Lifecycle, NewKeyOnAnEncodedSurface)
{
    SurfacePtr dst = Make(9, 5, HUX_PIXELFORMAT_RGB565);
    std::vector<uint32_t> pixels;
    SurfacePtr s = EncodedKeyed(dst.get(), &pixels);  // key 0x1F; the bottom row is 0
    ASSERT_EQ(HUX_SetColorKey(s.get(), 1, 0), 0);
    HUX_FillRect(dst.get(), NULL, 0xFFFF);
    ASSERT_EQ(HUX_UpperBlit(s.get(), NULL, dst.get(), NULL), 0);
    EXPECT_TRUE(Encoded(s.get()));
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Pixel 0 holds the former key 0x1F and is now drawn. Pixel 36 is the first of the bottom
        // row, holds 0 and leaves the 0xFFFF of the destination.
        EXPECT_EQ(Get(dst.get(), (int)i % 9, (int)i / 9), pixels[i] == 0 ? 0xFFFFu : pixels[i]) << i;
    }
    ASSERT_EQ(HUX_LockSurface(s.get()), 0);
    EXPECT_EQ(Pixels(s.get()), pixels);
    HUX_UnlockSurface(s.get());
}

TEST(Lifecycle, BlitOntoItself)
{
    for (uint32_t format : {HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_ARGB8888}) {
        SCOPED_TRACE(HUX_GetPixelFormatName(format));
        SurfacePtr s = Make(6, 6, format);
        Put(s.get(), 0, 0, 0xFF00FF00);
        // Without an alpha channel a surface needs a key to be encoded at all; ARGB8888 is encoded
        // for its alpha.
        if (!s->format->Amask) HUX_SetColorKey(s.get(), 1, 0);
        HUX_SetSurfaceRLE(s.get(), 1);
        HUX_Rect from = {0, 0, 3, 3}, to = {3, 3, 0, 0};
        // Clears the old text, so that the message compared below must come from this blit.
        HUX_ClearError();
        EXPECT_EQ(HUX_UpperBlit(s.get(), &from, s.get(), &to), -1);
        EXPECT_STREQ(HUX_GetError(), "Blit combination not supported");
        EXPECT_TRUE(Encoded(s.get()));
        ASSERT_EQ(HUX_LockSurface(s.get()), 0);
        // The refused blit must not cost any pixels. RGB565 keeps the low 16 bits, 0xFF00, and the
        // ARGB8888 pixel is opaque, so it comes back exactly.
        EXPECT_EQ(Get(s.get(), 0, 0), 0xFF00FF00 & (format == HUX_PIXELFORMAT_RGB565 ? 0xFFFF : 0xFFFFFFFF));
        HUX_UnlockSurface(s.get());
    }
}

// While a lock is held the caller may be using s->pixels, and encoding would free that memory. A
// new mapping in that time has to blit from the plain pixels and leave the encoding to the last
// unlock.
TEST(Lifecycle, LockedSurfaceIsNotEncoded)
{
    SurfacePtr first = Make(9, 5, HUX_PIXELFORMAT_RGB565), second = Make(9, 5, HUX_PIXELFORMAT_RGB565);
    std::vector<uint32_t> pixels;
    SurfacePtr s = EncodedKeyed(first.get(), &pixels);
    ASSERT_EQ(HUX_LockSurface(s.get()), 0);
    // Kept to show that the blit neither frees nor replaces the buffer.
    void *const plain = s->pixels;
    HUX_Rect r = {0, 0, 9, 5}, d = r;
    ASSERT_EQ(HUX_LowerBlit(s.get(), &r, second.get(), &d), 0) << HUX_GetError();  // maps anew while locked
    EXPECT_EQ(s->pixels, plain);
    EXPECT_FALSE(Encoded(s.get()));
    EXPECT_EQ(Get(second.get(), 1, 0), pixels[1]);
    HUX_UnlockSurface(s.get());
    EXPECT_TRUE(Encoded(s.get()));
    // The map now belongs to the second destination, so this blit has to map once more for the
    // first.
    EXPECT_EQ(HUX_UpperBlit(s.get(), NULL, first.get(), NULL), 0);
    EXPECT_EQ(Get(first.get(), 1, 0), pixels[1]);
}

// CountingAllocator lets the given number of allocations through and fails the rest. Each block
// below lets a different step run out of memory and checks that the pixels survive and the surface
// stays usable.
TEST(Lifecycle, FailedAllocations)
{
    SurfacePtr dst = Make(9, 5, HUX_PIXELFORMAT_RGB565);
    {
        // No room for the stream: the surface blits unencoded.
        SurfacePtr s = Make(9, 5, HUX_PIXELFORMAT_RGB565);
        Put(s.get(), 3, 3, 0x0F0F);
        HUX_SetColorKey(s.get(), HUX_RLEACCEL, 0);
        // Sets a text while memory can still be had, so that reporting the failure needn't
        // allocate.
        HUX_SetError("storage");
        int result;
        {
            hux_test::CountingAllocator fail(1);  // the list node, then nothing
            HUX_ClearError();
            result = Map(s.get(), dst.get());
        }
        // Mapping succeeds all the same, since encoding is optional; just the flag and the error
        // text tell that it failed.
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
        EXPECT_FALSE(s->flags & HUX_RLEACCEL);
        EXPECT_EQ(Get(s.get(), 3, 3), 0x0F0Fu);
    }
    {
        // No room for the pixels at the lock: still encoded.
        SurfacePtr s = EncodedKeyed(dst.get());
        HUX_SetError("storage");
        {
            hux_test::CountingAllocator fail(0);
            HUX_ClearError();
            EXPECT_EQ(HUX_LockSurface(s.get()), -1);
            EXPECT_STREQ(HUX_GetError(), "Out of memory");
        }
        EXPECT_TRUE(Encoded(s.get()));
        EXPECT_EQ(s->pixels, nullptr);
        // A failed lock must not count, or the surface would stay locked for good. The lock below
        // then works from the untouched stream.
        EXPECT_EQ(s->locked, 0);
        ASSERT_EQ(HUX_LockSurface(s.get()), 0);
        HUX_UnlockSurface(s.get());
    }
    {
        // No room to encode again at the unlock: plain pixels, mapped afresh.
        std::vector<uint32_t> pixels;
        SurfacePtr s = EncodedKeyed(dst.get(), &pixels);
        ASSERT_EQ(HUX_LockSurface(s.get()), 0);
        HUX_SetError("storage");
        {
            hux_test::CountingAllocator fail(0);
            // The unlock reports no failure here, so it can be seen only in the state of the
            // surface.
            HUX_UnlockSurface(s.get());
        }
        EXPECT_FALSE(s->flags & HUX_RLEACCEL);
        // A map without a destination is out of date, which makes the next blit map again and so
        // try the encoding again.
        EXPECT_EQ(s->map->dst, nullptr);
        EXPECT_EQ(Pixels(s.get()), pixels);
        ASSERT_EQ(HUX_UpperBlit(s.get(), NULL, dst.get(), NULL), 0);
        EXPECT_TRUE(Encoded(s.get()));
        EXPECT_EQ(Get(dst.get(), 1, 0), pixels[1]);
    }
}

}  // namespace

namespace {

// One surface goes through both stream kinds. The flag of the first kind must be gone when the
// second is made, or the new stream would be decoded by the wrong rules.
TEST(Lifecycle, ConvertedThenEncodedAsTheOtherKind)
{
    SurfacePtr s = Make(4, 2, HUX_PIXELFORMAT_ARGB8888), dst = Make(4, 2, HUX_PIXELFORMAT_ARGB8888);
    Put(s.get(), 0, 0, 0xFF112233);
    Put(s.get(), 1, 0, 0x80445566);
    Put(s.get(), 2, 1, 0x00778899);
    const std::vector<uint32_t> pixels = Pixels(s.get());
    // With blending on, the alpha channel would win over the key and give an alpha stream at once.
    HUX_SetSurfaceBlendMode(s.get(), HUX_BLENDMODE_NONE);
    HUX_SetColorKey(s.get(), HUX_RLEACCEL, 0);
    ASSERT_EQ(HUX_UpperBlit(s.get(), NULL, dst.get(), NULL), 0);
    ASSERT_EQ(s->map->info.flags & (HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY), HUX_COPY_RLE_COLORKEY);
    SurfacePtr copy(HUX_ConvertSurfaceFormat(s.get(), HUX_PIXELFORMAT_ARGB8888, 0));  // decodes s
    ASSERT_NE(copy, nullptr) << HUX_GetError();

    HUX_SetColorKey(s.get(), 0, 0);
    HUX_SetSurfaceBlendMode(s.get(), HUX_BLENDMODE_BLEND);
    ASSERT_EQ(HUX_UpperBlit(s.get(), NULL, dst.get(), NULL), 0);
    ASSERT_TRUE(Encoded(s.get()));
    EXPECT_EQ(s->map->info.flags & (HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY), HUX_COPY_RLE_ALPHAKEY);
    ASSERT_EQ(HUX_LockSurface(s.get()), 0);
    // Index 6 is row 1, column 2 of a surface four pixels wide: the pixel 0x00778899, whose colour
    // an alpha stream doesn't keep.
    std::vector<uint32_t> want = pixels;
    want[(size_t)6] = 0;  // alpha 0 comes back as 0
    EXPECT_EQ(Pixels(s.get()), want);
    HUX_UnlockSurface(s.get());
}

}  // namespace
