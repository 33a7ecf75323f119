// The software YUV record: layouts, updates of rectangles and planes,
// locks, and the conversion into RGB with and without a stretch.
#include <numeric>

#include "recording_renderer.h"
#include "render/HUX_yuv_sw_c.h"

namespace hux_render_test {
namespace {

// Owns one software record for a scope: the destructor hands sw back even when creation failed and
// left it null. Pass it by reference, as Mark does, since a copy would destroy the same pointer
// twice.
struct Record {
    explicit Record(uint32_t format, int w, int h)
        : sw(HUX_SW_CreateYUVTexture(format, w, h))
    { }
    ~Record() { HUX_SW_DestroyYUVTexture(sw); }
    HUX_SW_YUVTexture *sw;
};

size_t Offset(const HUX_SW_YUVTexture *sw, int plane)
{
    return (size_t)(sw->planes[plane] - sw->pixels);
}

TEST(SoftwareYUV, Layouts)
{
    // A plane that the format lacks has pitch 0, and its offset is not compared: the loop expects
    // a null pointer there.
    struct Case {
        uint32_t format;
        int planes;
        uint16_t pitches[3];
        size_t offsets[3];
    };
    // An odd 5 x 3 image shows the rounding up. Chroma is (5 + 1) / 2 = 3 wide and 2 high, so the
    // third plane starts at 15 + 3 * 2 = 21. An interleaved chroma row takes 2 * 3 = 6 bytes, and
    // a packed row holds 3 pairs of 4 bytes, 12.
    const Case cases[] = {
        {HUX_PIXELFORMAT_YV12, 3, {5, 3, 3}, {0, 15, 21}}, {HUX_PIXELFORMAT_IYUV, 3, {5, 3, 3}, {0, 15, 21}},
        {HUX_PIXELFORMAT_NV12, 2, {5, 6, 0}, {0, 15, 0}},  {HUX_PIXELFORMAT_NV21, 2, {5, 6, 0}, {0, 15, 0}},
        {HUX_PIXELFORMAT_YUY2, 1, {12, 0, 0}, {0, 0, 0}},  {HUX_PIXELFORMAT_UYVY, 1, {12, 0, 0}, {0, 0, 0}},
        {HUX_PIXELFORMAT_YVYU, 1, {12, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        Record r(c.format, 5, 3);
        ASSERT_NE(r.sw, nullptr) << HUX_GetError();
        EXPECT_EQ(r.sw->target_format, 0u);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(r.sw->pitches[p], c.pitches[p]) << Hex(c.format) << " plane " << p;
            if (p < c.planes) {
                EXPECT_EQ(Offset(r.sw, p), c.offsets[p]) << Hex(c.format) << " plane " << p;
            } else {
                EXPECT_EQ(r.sw->planes[p], nullptr);
            }
        }
        void *pixels = nullptr;
        int pitch = 0;
        EXPECT_EQ(HUX_SW_QueryYUVTexturePixels(r.sw, &pixels, &pitch), 0);
        EXPECT_EQ(pixels, r.sw->pixels);
        EXPECT_EQ(pitch, c.pitches[0]);
    }

    HUX_ClearError();
    EXPECT_EQ(HUX_SW_CreateYUVTexture(HUX_PIXELFORMAT_RGB888, 5, 3), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Unsupported YUV format");
    HUX_SW_DestroyYUVTexture(NULL);
}

TEST(SoftwareYUV, WidthsThePitchesHold)
{
    struct Case {
        uint32_t format;
        int widest;
    };
    // The largest pitch has to fit in 16 bits, at most 65535. IYUV has one luma byte per pixel.
    // NV21 at 65534 has a chroma row of 65534 bytes, and 65535 would round up to 65536. UYVY at
    // 32766 needs 16383 pairs, 65532 bytes.
    for (const Case &c :
         {Case{HUX_PIXELFORMAT_IYUV, 65535}, Case{HUX_PIXELFORMAT_NV21, 65534}, Case{HUX_PIXELFORMAT_UYVY, 32766}}) {
        Record fits(c.format, c.widest, 1);
        EXPECT_NE(fits.sw, nullptr) << Hex(c.format);
        Record wider(c.format, c.widest + 2, 1);
        EXPECT_EQ(wider.sw, nullptr) << Hex(c.format);
        EXPECT_NE(strstr(HUX_GetError(), "too large"), nullptr) << HUX_GetError();
    }
}

TEST(SoftwareYUV, Locks)
{
    Record planar(HUX_PIXELFORMAT_NV12, 6, 4);
    void *pixels = nullptr;
    int pitch = 0;
    const HUX_Rect whole = {0, 0, 6, 4}, part = {0, 0, 5, 4};
    EXPECT_EQ(HUX_SW_LockYUVTexture(planar.sw, &whole, &pixels, &pitch), 0);
    EXPECT_EQ(pixels, planar.sw->pixels);
    EXPECT_EQ(pitch, 6);
    EXPECT_EQ(HUX_SW_LockYUVTexture(planar.sw, &part, &pixels, &pitch), -1);
    EXPECT_STREQ(HUX_GetError(), "YV12, IYUV, NV12, NV21 textures only support full surface locks");
    // NULL stands for the whole image. The first lock has not been released, and this one must
    // still succeed.
    EXPECT_EQ(HUX_SW_LockYUVTexture(planar.sw, NULL, &pixels, &pitch), 0);
    HUX_SW_UnlockYUVTexture(planar.sw);

    Record packed(HUX_PIXELFORMAT_YUY2, 6, 4);
    const HUX_Rect inner = {2, 1, 2, 2};
    EXPECT_EQ(HUX_SW_LockYUVTexture(packed.sw, &inner, &pixels, &pitch), 0);
    // Row 1 starts at 12 and pixel 2 lies 2 * 2 = 4 bytes in. The pitch handed out is the whole
    // row's, not that of the 2-pixel rectangle.
    EXPECT_EQ(pixels, packed.sw->pixels + 12 + 4);
    EXPECT_EQ(pitch, 12);
}

// Fills a record's block with a mark, so that untouched bytes show.
size_t Mark(Record &r, size_t size, uint8_t mark = 0xEE)
{
    memset(r.sw->pixels, mark, size);
    return size;
}

TEST(SoftwareYUV, RectangleUpdates)
{
    // NV12 4 x 4: rows 2 and 3 touch chroma row 1 only.
    Record nv(HUX_PIXELFORMAT_NV12, 4, 4);
    const size_t nv_size = Mark(nv, 16 + 8);
    const uint8_t src[] = {1, 2, 3, 4, 5, 6, 7, 8, /* chroma */ 9, 10, 11, 12};
    const HUX_Rect rows = {0, 2, 4, 2};
    ASSERT_EQ(HUX_SW_UpdateYUVTexture(nv.sw, &rows, src, 4), 0);
    std::vector<uint8_t> want(nv_size, 0xEE);
    // Luma row 2 starts at 2 * 4 = 8. Chroma row 2 / 2 = 1 starts 4 bytes into the chroma plane at
    // 16, and its source follows the rectangle's 8 luma bytes.
    memcpy(&want[8], src, 8);
    memcpy(&want[16 + 4], src + 8, 4);
    EXPECT_EQ(std::vector<uint8_t>(nv.sw->pixels, nv.sw->pixels + nv_size), want);

    // YV12 4 x 4, the right half: luma at x 2, chroma at x 1 of each plane.
    Record yv(HUX_PIXELFORMAT_YV12, 4, 4);
    const size_t yv_size = Mark(yv, 16 + 4 + 4);
    const uint8_t half[] = {1, 2, 3, 4, 5, 6, 7, 8, /* second */ 9, 10, /* third */ 11, 12};
    const HUX_Rect right = {2, 0, 2, 4};
    ASSERT_EQ(HUX_SW_UpdateYUVTexture(yv.sw, &right, half, 2), 0);
    want.assign(yv_size, 0xEE);
    for (int y = 0; y < 4; ++y) memcpy(&want[y * 4 + 2], &half[y * 2], 2);
    // The chroma planes start at 16 and 20 with a pitch of 2, so column 1 of rows 0 and 1 is at +1
    // and +3.
    want[16 + 1] = 9;
    want[16 + 3] = 10;
    want[20 + 1] = 11;
    want[20 + 3] = 12;
    EXPECT_EQ(std::vector<uint8_t>(yv.sw->pixels, yv.sw->pixels + yv_size), want);
}

TEST(SoftwareYUV, WholeImageWithPaddedRows)
{
    // A YV12 2 x 2 image whose rows are padded to 4 bytes: the padding stays
    // out of the block.
    Record r(HUX_PIXELFORMAT_YV12, 2, 2);
    // The chroma pitch of the source follows from the luma pitch: 4 / 2 = 2, hence one padding
    // byte after each of the V and U samples.
    const uint8_t src[] = {1, 2, 0xFF, 0xFF, 3, 4, 0xFF, 0xFF, /* V */ 5, 0xFF, /* U */ 6, 0xFF};
    const HUX_Rect whole = {0, 0, 2, 2};
    ASSERT_EQ(HUX_SW_UpdateYUVTexture(r.sw, &whole, src, 4), 0);
    const std::vector<uint8_t> want = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::vector<uint8_t>(r.sw->pixels, r.sw->pixels + 6), want);

    // Unpadded, it is the block as it stands.
    const uint8_t block[] = {9, 8, 7, 6, 5, 4};
    ASSERT_EQ(HUX_SW_UpdateYUVTexture(r.sw, &whole, block, 2), 0);
    EXPECT_EQ(memcmp(r.sw->pixels, block, 6), 0);
}

TEST(SoftwareYUV, PackedUpdatesStayInsideTheRow)
{
    // YUY2 4 x 2: a row is 8 bytes. Pixel 3 starts at byte 6; its pair would
    // run 2 bytes into the next row.
    Record r(HUX_PIXELFORMAT_YUY2, 4, 2);
    Mark(r, 16);
    const uint8_t src[4] = {1, 2, 3, 4};
    const HUX_Rect last = {3, 0, 1, 1};
    ASSERT_EQ(HUX_SW_UpdateYUVTexture(r.sw, &last, src, 4), 0);
    std::vector<uint8_t> want(16, 0xEE);
    // Bytes 6 and 7 end row 0; a copy of all 4 source bytes would also show at 8 and 9, the start
    // of row 1.
    want[6] = 1;
    want[7] = 2;
    EXPECT_EQ(std::vector<uint8_t>(r.sw->pixels, r.sw->pixels + 16), want);

    // Of an odd width the last pair is the image's own.
    Record odd(HUX_PIXELFORMAT_UYVY, 5, 1);
    Mark(odd, 12);
    const HUX_Rect end = {4, 0, 1, 1};
    ASSERT_EQ(HUX_SW_UpdateYUVTexture(odd.sw, &end, src, 4), 0);
    // Three pairs make the row 12 bytes, so pixel 4 starts at byte 8 and its full pair fits. Byte
    // 7 belongs to the pair before and keeps the mark.
    EXPECT_EQ(memcmp(odd.sw->pixels + 8, src, 4), 0);
    EXPECT_EQ(odd.sw->pixels[7], 0xEE);
}

TEST(SoftwareYUV, PlaneUpdates)
{
    const uint8_t y[4] = {1, 2, 3, 4}, u[1] = {5}, v[1] = {6}, uv[2] = {7, 8};
    const HUX_Rect whole = {0, 0, 2, 2};
    for (uint32_t format : {HUX_PIXELFORMAT_IYUV, HUX_PIXELFORMAT_YV12}) {
        Record r(format, 2, 2);
        ASSERT_EQ(HUX_SW_UpdateYUVTexturePlanar(r.sw, &whole, y, 2, u, 1, v, 1), 0);
        const bool iyuv = format == HUX_PIXELFORMAT_IYUV;
        // The call takes U before V for both formats, and the block's order decides where they
        // land: IYUV stores U first, YV12 stores V first.
        const std::vector<uint8_t> want = {1, 2, 3, 4, iyuv ? u[0] : v[0], iyuv ? v[0] : u[0]};
        EXPECT_EQ(std::vector<uint8_t>(r.sw->pixels, r.sw->pixels + 6), want) << Hex(format);
    }
    Record nv(HUX_PIXELFORMAT_NV21, 2, 2);
    ASSERT_EQ(HUX_SW_UpdateNVTexturePlanar(nv.sw, &whole, y, 2, uv, 2), 0);
    EXPECT_EQ(std::vector<uint8_t>(nv.sw->pixels, nv.sw->pixels + 6), (std::vector<uint8_t>{1, 2, 3, 4, 7, 8}));
}

// A YUV image of w x h whose bytes count up.
std::vector<uint8_t> Ramp(size_t size)
{
    std::vector<uint8_t> out(size);
    // The counter is a uint8_t, so it would wrap after 255; the 36 bytes used here run from 16 to
    // 51 and all differ.
    std::iota(out.begin(), out.end(), (uint8_t)16);
    return out;
}

TEST(SoftwareYUV, ConversionWithAndWithoutStretch)
{
    const int w = 6, h = 4;
    Record r(HUX_PIXELFORMAT_IYUV, w, h);
    const std::vector<uint8_t> image = Ramp(24 + 12);
    const HUX_Rect whole = {0, 0, w, h};
    ASSERT_EQ(HUX_SW_UpdateYUVTexture(r.sw, &whole, image.data(), w), 0);

    std::vector<uint32_t> direct(w * h), want(w * h);
    ASSERT_EQ(HUX_SW_CopyYUVToRGB(r.sw, &whole, HUX_PIXELFORMAT_ARGB8888, w, h, direct.data(), w * 4), 0);
    ASSERT_EQ(
        HUX_ConvertPixels(w, h, HUX_PIXELFORMAT_IYUV, image.data(), w, HUX_PIXELFORMAT_ARGB8888, want.data(), w * 4),
        0);
    EXPECT_EQ(direct, want);
    // These checks have to come before the stretched copy, which creates both surfaces and leaves
    // them in the record.
    EXPECT_EQ(r.sw->stretch, nullptr) << "no stretch for the image's own size";
    EXPECT_EQ(r.sw->display, nullptr);

    // Twice the size: the nearest stretch of the converted image.
    std::vector<uint32_t> big(4 * w * h);
    ASSERT_EQ(HUX_SW_CopyYUVToRGB(r.sw, &whole, HUX_PIXELFORMAT_ARGB8888, 2 * w, 2 * h, big.data(), 8 * w), 0);
    ASSERT_NE(r.sw->stretch, nullptr);
    ASSERT_NE(r.sw->display, nullptr);
    EXPECT_EQ(r.sw->target_format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 2 * h; ++y) {
        for (int x = 0; x < 2 * w; ++x) {
            ASSERT_EQ(big[y * 2 * w + x], want[(y / 2) * w + x / 2]) << x << ", " << y;
        }
    }

    // A later stretch aims the same display surface at the new destination.
    HUX_Surface *display = r.sw->display;
    std::vector<uint32_t> part(3 * 2);
    const HUX_Rect corner = {3, 2, 3, 2};
    // The rectangle and the destination are both 3 x 2, but the rectangle is not the whole image,
    // so the copy still goes through the stretch surfaces. part[0] must equal want at (3, 2),
    // index 2 * 6 + 3 = 15.
    ASSERT_EQ(HUX_SW_CopyYUVToRGB(r.sw, &corner, HUX_PIXELFORMAT_ARGB8888, 3, 2, part.data(), 12), 0);
    EXPECT_EQ(r.sw->display, display);
    EXPECT_EQ(display->pixels, part.data());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(part[y * 3 + x], want[(y + 2) * w + x + 3]);
    }
}

}  // namespace
}  // namespace hux_render_test
