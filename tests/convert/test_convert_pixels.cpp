// Raw pixel conversion: argument checks, copies between equal formats,
// refusals, and alpha premultiplication.
#include <vector>

#include "../pixels/pixels_test_util.h"
// After the library headers.
#include "hux_alloc_check.h"

namespace {

using namespace hux_video_test;

// A fill for destination buffers that makes stray writes show up. Because 7 is odd, 256
// consecutive bytes all differ: byte 0 is 3, byte 1 is 10, and byte 37 wraps from 262 to 6.
std::vector<uint8_t> Sentinels(size_t size)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = (uint8_t)(i * 7 + 3);
    return v;
}

TEST(ConvertPixels, ArgumentsAreCheckedInOrder)
{
    uint8_t src[16] = {0}, dst[16] = {0};
    const uint32_t f = HUX_PIXELFORMAT_ARGB8888;
    // The first three calls leave later arguments bad as well, so the message shows which check
    // comes first. This one has a null src, both pitches 0 and a null dst, and must name src.
    EXPECT_FAILS_WITH(HUX_ConvertPixels(1, 1, f, NULL, 0, f, NULL, 0), "Parameter 'src' is invalid");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(1, 1, f, src, 0, f, NULL, 0), "Parameter 'src_pitch' is invalid");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(1, 1, f, src, 4, f, NULL, 0), "Parameter 'dst' is invalid");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(1, 1, f, src, 4, f, dst, 0), "Parameter 'dst_pitch' is invalid");
    // From here on a single argument is bad per call; a pitch of 4 is exactly one ARGB8888 pixel.
    EXPECT_FAILS_WITH(HUX_ConvertPixels(-1, 1, f, src, 4, f, dst, 4), "Parameter 'width' is invalid");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(1, -1, f, src, 4, f, dst, 4), "Parameter 'height' is invalid");
    EXPECT_FAILS_WITH(HUX_PremultiplyAlpha(1, 1, f, NULL, 4, f, dst, 4), "Parameter 'src' is invalid");
    EXPECT_FAILS_WITH(HUX_PremultiplyAlpha(1, 1, f, src, 0, f, dst, 4), "Parameter 'src_pitch' is invalid");
    EXPECT_FAILS_WITH(HUX_PremultiplyAlpha(1, 1, f, src, 4, f, NULL, 4), "Parameter 'dst' is invalid");
    EXPECT_FAILS_WITH(HUX_PremultiplyAlpha(1, 1, f, src, 4, f, dst, 0), "Parameter 'dst_pitch' is invalid");
    EXPECT_FAILS_WITH(HUX_PremultiplyAlpha(1, -2, f, src, 4, f, dst, 4), "Parameter 'height' is invalid");
    // Having alpha is not enough for a format to be accepted: RGB888 is refused as source, and
    // ABGR8888 is refused as destination although it carries alpha.
    EXPECT_FAILS_WITH(HUX_PremultiplyAlpha(1, 1, HUX_PIXELFORMAT_RGB888, src, 4, f, dst, 4),
                      "Parameter 'src_format' is invalid");
    EXPECT_FAILS_WITH(HUX_PremultiplyAlpha(1, 1, f, src, 4, HUX_PIXELFORMAT_ABGR8888, dst, 4),
                      "Parameter 'dst_format' is invalid");
}

TEST(ConvertPixels, EqualFormatsCopyTheirRowsOnly)
{
    const struct {
        uint32_t format;
        // Packed formats round up to whole bytes: 5 pixels of 4 bits are 20 bits, so 3 bytes, and
        // 5 pixels of 1 bit fit in 1.
        size_t row_bytes;  // of 5 pixels
    } cases[] = {
        {HUX_PIXELFORMAT_ARGB8888, 20}, {HUX_PIXELFORMAT_RGB24, 15},    {HUX_PIXELFORMAT_RGB565, 10},
        {HUX_PIXELFORMAT_INDEX8, 5},    {HUX_PIXELFORMAT_INDEX4LSB, 3}, {HUX_PIXELFORMAT_INDEX1MSB, 1},
    };
    // Both pitches exceed the longest row, 20 bytes, and differ from each other, so copying the
    // buffer as one block would misplace rows 1 and 2.
    const int w = 5, h = 3, src_pitch = 23, dst_pitch = 27;
    for (const auto &c : cases) {
        std::vector<uint8_t> src(src_pitch * h);
        for (size_t i = 0; i < src.size(); ++i) src[i] = (uint8_t)(200 - i);
        // want starts as a copy of the sentinels and then gets only the row bytes, so comparing
        // whole buffers also proves that the gaps between rows kept their contents.
        std::vector<uint8_t> dst = Sentinels(dst_pitch * h), want = dst;
        for (int y = 0; y < h; ++y) memcpy(&want[y * dst_pitch], &src[y * src_pitch], c.row_bytes);
        ASSERT_EQ(HUX_ConvertPixels(w, h, c.format, src.data(), src_pitch, c.format, dst.data(), dst_pitch), 0);
        EXPECT_EQ(dst, want) << HUX_GetPixelFormatName(c.format);
    }
}

TEST(ConvertPixels, EqualFormatsMoveInPlaceToANewPitch)
{
    const int w = 6, h = 5;
    // The direction of the copy matters here. Going from pitch 24 to 40, row 1 lands on bytes 40
    // to 63, over the source of row 2 at 48 to 71, so the last row has to move first. Going from
    // 40 to 24 the first row has to. Source and target of one row can overlap too: row 1 moves
    // between 24 to 47 and 40 to 63.
    for (const auto &pitches :
         {std::make_pair(24, 40), std::make_pair(40, 24), std::make_pair(-24, -40), std::make_pair(-40, -24)}) {
        const int from = pitches.first, to = pitches.second;
        // Sized for the wider pitch, 40 * 5 = 200 bytes. With a negative pitch row 0 starts at
        // 160, and at -40 row 4 ends up exactly at byte 0.
        const int widest = std::max(std::abs(from), std::abs(to)), span = widest * h;
        std::vector<uint8_t> buffer(span), want(span);
        // Rows that go upwards start at the last row of the buffer.
        const size_t start = from < 0 ? (size_t)(span - widest) : 0;
        for (int y = 0; y < h; ++y) {
            for (int i = 0; i < w * 4; ++i) {
                // Rows hold 24 bytes and their values start 31 apart, so no value occurs in two
                // rows and a row taken from the wrong place cannot match.
                buffer[start + (ptrdiff_t)y * from + i] = want[start + (ptrdiff_t)y * to + i] = (uint8_t)(y * 31 + i);
            }
        }
        ASSERT_EQ(HUX_ConvertPixels(w, h, HUX_PIXELFORMAT_ARGB8888, &buffer[start], from, HUX_PIXELFORMAT_ARGB8888,
                                    &buffer[start], to),
                  0);
        // Only pixel bytes are compared, since the gaps may still hold remains of the old layout,
        // where want has zeros.
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(0, memcmp(&buffer[start + (ptrdiff_t)y * to], &want[start + (ptrdiff_t)y * to], w * 4))
                << "row " << y << " pitch " << from << " -> " << to;
        }
    }
}

// Between two RGB formats: a blit over the caller's buffers, nothing
// written past the rows. (How channels widen is the blitters' matter.)
TEST(ConvertPixels, OtherFormatsThroughABlit)
{
    const struct {
        uint32_t from, to;
    } cases[] = {
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB565},
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_BGR24},
        {HUX_PIXELFORMAT_RGB24, HUX_PIXELFORMAT_ABGR8888},
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB4444},
    };
    const int w = 9, h = 4;
    for (const auto &c : cases) {
        HUX_PixelFormat *from = HUX_AllocFormat(c.from), *to = HUX_AllocFormat(c.to);
        // The odd padding keeps rows off pixel boundaries: from ARGB8888 to RGB565 the pitches are
        // 38 and 23 bytes. The expected pixels are therefore read and written with memcpy.
        const int src_pitch = w * from->BytesPerPixel + 2, dst_pitch = w * to->BytesPerPixel + 5;
        std::vector<uint8_t> src((size_t)src_pitch * h);
        for (size_t i = 0; i < src.size(); ++i) src[i] = (uint8_t)(i * 37 + 11);
        std::vector<uint8_t> dst = Sentinels((size_t)dst_pitch * h), want = dst;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Cleared for each pixel because a 3-byte format fills only part of it.
                uint32_t px = 0;
                memcpy(&px, &src[(size_t)y * src_pitch + (size_t)x * from->BytesPerPixel], from->BytesPerPixel);
                uint8_t r, g, b, a;
                // The expected value comes from the library's own per-pixel functions, so the test
                // checks that the blit agrees with them, not the rounding itself.
                HUX_GetRGBA(px, from, &r, &g, &b, &a);
                px = HUX_MapRGBA(to, r, g, b, a);
                memcpy(&want[(size_t)y * dst_pitch + (size_t)x * to->BytesPerPixel], &px, to->BytesPerPixel);
            }
        }
        ASSERT_EQ(HUX_ConvertPixels(w, h, c.from, src.data(), src_pitch, c.to, dst.data(), dst_pitch), 0)
            << HUX_GetError();
        EXPECT_EQ(dst, want) << HUX_GetPixelFormatName(c.from) << " -> " << HUX_GetPixelFormatName(c.to);
        HUX_FreeFormat(from);
        HUX_FreeFormat(to);
    }
}

TEST(ConvertPixels, FormatsThatNoSurfaceDescribes)
{
    uint8_t src[16] = {0}, dst[16] = {0};
    EXPECT_FAILS_WITH(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_ARGB8888, src, 8, HUX_PIXELFORMAT_INDEX8, dst, 2),
                      "Indexed pixel formats not supported");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_INDEX4MSB, src, 1, HUX_PIXELFORMAT_RGB565, dst, 4),
                      "Indexed pixel formats not supported");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_RGB565, src, 4, HUX_PIXELFORMAT_UNKNOWN, dst, 4),
                      "Unknown pixel format");
    // Equal formats do not help here: an unknown format is refused even when source and
    // destination match, whereas equal indexed formats are copied.
    EXPECT_FAILS_WITH(HUX_ConvertPixels(2, 2, HUX_PIXELFORMAT_UNKNOWN, src, 4, HUX_PIXELFORMAT_UNKNOWN, dst, 4),
                      "Unknown pixel format");
}

TEST(PremultiplyAlpha, ChannelsScaledByAlpha)
{
    // Alpha is kept and colours become channel * alpha / 255, rounded down. In the first pixel
    // alpha is 0x80, so 0xFF gives 0x80, and 0x80 gives 64.25, stored as 0x40. In the last, alpha
    // 1 turns 0xFF into 1 and 0x80 into 0.50, stored as 0; rounding to nearest would give 1 there.
    const uint32_t src[4] = {0x80FF8040, 0x00FFFFFF, 0xFFFFFFFF, 0x01FF0080};
    const uint32_t want[4] = {0x80804020, 0x00000000, 0xFFFFFFFF, 0x01010000};
    uint32_t dst[4] = {0};
    ASSERT_EQ(HUX_PremultiplyAlpha(2, 2, HUX_PIXELFORMAT_ARGB8888, src, 8, HUX_PIXELFORMAT_ARGB8888, dst, 8), 0);
    EXPECT_EQ(0, memcmp(dst, want, sizeof(want)));
    // In place.
    uint32_t same[4];
    // Works on a copy because the call overwrites its own source.
    memcpy(same, src, sizeof(same));
    ASSERT_EQ(HUX_PremultiplyAlpha(2, 2, HUX_PIXELFORMAT_ARGB8888, same, 8, HUX_PIXELFORMAT_ARGB8888, same, 8), 0);
    EXPECT_EQ(0, memcmp(same, want, sizeof(want)));
}

}  // namespace
