// Pixels into textures: uploads into the back-end, into native children and
// through the software YUV record; locks and locks as surfaces; textures
// from surfaces. The back-end keeps the pixels, so results compare byte for
// byte with HUX_ConvertPixels.
#include <numeric>

#include "recording_renderer.h"
#include "render/HUX_yuv_sw_c.h"

namespace hux_render_test {
namespace {

using Uploads = RenderTest;

// Fills bytes that count up from start, so Pattern(64) holds 1 to 64. A uint8_t counter wraps to 0
// after 255, but no caller here gets that far, and a non-zero start keeps written bytes distinct
// from the zeros of untouched texture memory.
std::vector<uint8_t> Pattern(size_t size, uint8_t start = 1)
{
    std::vector<uint8_t> out(size);
    std::iota(out.begin(), out.end(), start);
    return out;
}

// The back-end's pixels of a texture.
const std::vector<uint8_t> &Pixels(HUX_Texture *t)
{
    // Hands out a reference into the back-end's own memory, not a copy, so it is good only while
    // the texture lives. For a texture with a native child, pass t->native, since the converted
    // pixels are kept there.
    return RecordingRenderer::Memory(t)->pixels;
}

// What converting the image into ARGB8888 gives.
std::vector<uint8_t> Converted(int w, int h, uint32_t format, const void *src, int pitch,
                               uint32_t dst_format = HUX_PIXELFORMAT_ARGB8888)
{
    // Rows come out packed, w * bpp bytes apart, which is what lets the tests index the result
    // without a pitch. The check below is an EXPECT because an ASSERT needs a function that
    // returns void.
    const int bpp = HUX_BYTESPERPIXEL(dst_format);
    std::vector<uint8_t> out((size_t)w * h * bpp);
    EXPECT_EQ(HUX_ConvertPixels(w, h, format, src, pitch, dst_format, out.data(), w * bpp), 0) << HUX_GetError();
    return out;
}

// Covers the path without conversion: ARGB8888 is in the back-end's list, so the bytes go to it as
// they are and the recorded call shows what was passed.
TEST_F(Uploads, IntoTheBackEnd)
{
    RecordingRenderer &rec = Make();
    HUX_Texture *t = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_ARGB8888, HUX_TEXTUREACCESS_STATIC, 4, 4);
    const std::vector<uint8_t> src = Pattern(64);
    const HUX_Rect rect = {2, 1, 4, 4};  // cut to 2 x 3
    ASSERT_EQ(HUX_UpdateTexture(t, &rect, src.data(), 16), 0);
    // The right edge 2 + 4 = 6 and the bottom edge 1 + 4 = 5 are both cut to 4. The source pitch
    // stays 16 although a cut row has just 8 bytes, because it describes the caller's buffer.
    EXPECT_EQ(rec.Calls("UpdateTexture"), (std::vector<std::string>{"UpdateTexture 2 1 2 3 16"}));
    for (int y = 1; y < 4; ++y) {
        // Texture row y starts at y * 16 and column 2 is 8 bytes in. Nothing was cut from the left
        // or top, so source row y - 1 is read from its first byte; for y = 2 that is src[16]
        // against byte 40.
        EXPECT_EQ(memcmp(&Pixels(t)[y * 16 + 8], &src[(y - 1) * 16], 8), 0) << y;
    }

    // Nothing to upload, and the argument checks in their order.
    rec.Clear();
    const HUX_Rect outside = {10, 10, 2, 2}, empty = {1, 1, 0, 2};
    EXPECT_EQ(HUX_UpdateTexture(t, &outside, src.data(), 16), 0);
    EXPECT_EQ(HUX_UpdateTexture(t, &empty, src.data(), 16), 0);
    EXPECT_TRUE(rec.calls.empty());
    // The outside rectangle is used again on purpose: with good arguments it returns 0, so -1 here
    // proves that the pointer and the pitch are checked before the rectangle is cut.
    EXPECT_EQ(HUX_UpdateTexture(t, &outside, NULL, 16), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'pixels' is invalid");
    EXPECT_EQ(HUX_UpdateTexture(t, &outside, src.data(), 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'pitch' is invalid");
}

// RGB565 is not in the back-end's list, so the texture gets a native child, and uploads must be
// converted on the way. Static and streaming textures must leave the same pixels in it.
TEST_F(Uploads, ConvertedIntoTheChild)
{
    RecordingRenderer &rec = Make();
    for (int access : {HUX_TEXTUREACCESS_STATIC, HUX_TEXTUREACCESS_STREAMING}) {
        HUX_Texture *t = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_RGB565, access, 5, 4);
        ASSERT_NE(t->native, nullptr);
        // Three by two pixels of 2 bytes each make 12 bytes, valued 40 to 51, in rows of 6 bytes.
        const std::vector<uint8_t> src = Pattern(3 * 2 * 2, 40);
        const HUX_Rect rect = {1, 2, 3, 2};
        ASSERT_EQ(HUX_UpdateTexture(t, &rect, src.data(), 6), 0);
        const std::vector<uint8_t> want =
            Converted(3, 2, HUX_PIXELFORMAT_RGB565, src.data(), 6, HUX_PIXELFORMAT_RGB888);
        const std::vector<uint8_t> &child = Pixels(t->native);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                // The rectangle ends at column 4 and at row 4. The lower edge is also the
                // texture's, so the loop bound takes care of it.
                const bool inside = x >= 1 && x < 4 && y >= 2;
                for (int b = 0; b < 4; ++b) {
                    const uint8_t got = child[(size_t)y * 20 + x * 4 + b];
                    // The child has 4 bytes per pixel and 20 per row, while want has 3 pixels per
                    // row. At x = 2, y = 3, child byte 68 pairs with want byte (1 * 3 + 1) * 4 =
                    // 16. Expecting 0 elsewhere catches writes that spill over the rectangle.
                    ASSERT_EQ(got, inside ? want[((y - 2) * 3 + x - 1) * 4 + b] : 0)
                        << access << ": " << x << ", " << y;
                }
            }
        }
    }
}

// For 6 x 4 pixels, the planar formats need 24 bytes of luma and 12 of chroma at half width and
// half height, 36 together. The packed ones spend 2 bytes per pixel, which gives 48.
struct YUVCase {
    uint32_t format;
    size_t size;  // of a 6 x 4 image
};

const YUVCase kYUVCases[] = {
    {HUX_PIXELFORMAT_YV12, 36}, {HUX_PIXELFORMAT_IYUV, 36}, {HUX_PIXELFORMAT_NV12, 36}, {HUX_PIXELFORMAT_NV21, 36},
    {HUX_PIXELFORMAT_YUY2, 48}, {HUX_PIXELFORMAT_UYVY, 48}, {HUX_PIXELFORMAT_YVYU, 48},
};

// Uploads whole images in one buffer, so the planes have to be found from the one pitch and the
// format's layout. The result must match a direct conversion of the same buffer.
TEST_F(Uploads, YUVIntoTheChildAsConverted)
{
    RecordingRenderer &rec = Make();
    for (const YUVCase &c : kYUVCases) {
        for (int access : {HUX_TEXTUREACCESS_STATIC, HUX_TEXTUREACCESS_STREAMING}) {
            SCOPED_TRACE(Hex(c.format) + (access ? " streaming" : " static"));
            HUX_Texture *t = HUX_CreateTexture(rec.get(), c.format, access, 6, 4);
            ASSERT_NE(t, nullptr) << HUX_GetError();
            // A record here shows that the software path is in use, as the back-end lists none of
            // these formats.
            ASSERT_NE(t->yuv, nullptr);
            const std::vector<uint8_t> image = Pattern(c.size, 30);
            // Packed rows hold 6 * 2 = 12 bytes. For the planar formats the pitch is that of the
            // luma plane, 6, and the chroma pitch follows from it: 3 for separate planes, 6 for an
            // interleaved one.
            const int pitch = c.size == 48 ? 12 : 6;
            ASSERT_EQ(HUX_UpdateTexture(t, NULL, image.data(), pitch), 0);
            EXPECT_EQ(Pixels(t->native), Converted(6, 4, c.format, image.data(), pitch));
            HUX_DestroyTexture(t);
        }
    }
}

// Uploads the planes from separate buffers, then joins the same planes in the format's memory
// order to get an image that HUX_ConvertPixels can take for comparison.
TEST_F(Uploads, PlanesIntoTheYUVRecord)
{
    RecordingRenderer &rec = Make();
    // The value ranges do not overlap: 20 to 43, 100 to 105, 150 to 155 and 60 to 71. Mixed-up
    // planes would therefore feed different values into the conversion.
    const std::vector<uint8_t> y = Pattern(24, 20), u = Pattern(6, 100), v = Pattern(6, 150), uv = Pattern(12, 60);

    HUX_Texture *yv12 = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_YV12, HUX_TEXTUREACCESS_STATIC, 6, 4);
    ASSERT_EQ(HUX_UpdateYUVTexture(yv12, NULL, y.data(), 6, u.data(), 3, v.data(), 3), 0);
    // YV12 stores V ahead of U, whereas the upload call takes U ahead of V. The image is thus
    // built as 24 bytes of Y, 6 of V and 6 of U; the other order would describe IYUV.
    std::vector<uint8_t> image(y);
    image.insert(image.end(), v.begin(), v.end());
    image.insert(image.end(), u.begin(), u.end());
    EXPECT_EQ(Pixels(yv12->native), Converted(6, 4, HUX_PIXELFORMAT_YV12, image.data(), 6));

    HUX_Texture *nv12 = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_NV12, HUX_TEXTUREACCESS_STREAMING, 6, 4);
    ASSERT_EQ(HUX_UpdateNVTexture(nv12, NULL, y.data(), 6, uv.data(), 6), 0);
    // NV12 keeps U and V as pairs in one plane: 3 pairs per row and 2 rows make 12 bytes, with the
    // same pitch of 6 as the luma.
    image = y;
    image.insert(image.end(), uv.begin(), uv.end());
    EXPECT_EQ(Pixels(nv12->native), Converted(6, 4, HUX_PIXELFORMAT_NV12, image.data(), 6));

    // The plane checks first, then the format.
    HUX_Texture *rgb = HUX_CreateTexture(rec.get(), 0, HUX_TEXTUREACCESS_STATIC, 6, 4);
    struct Case {
        const uint8_t *yp;
        int ypitch;
        const uint8_t *up;
        int upitch;
        const uint8_t *vp;
        int vpitch;
        const char *error;
    };
    // A row breaks one argument at a time, and the last breaks none, which leaves the format as
    // the sole reason to fail. The texture has the wrong format throughout, so the earlier rows
    // also prove that the plane checks win.
    const Case cases[] = {
        {NULL, 6, u.data(), 3, v.data(), 3, "Parameter 'Yplane' is invalid"},
        {y.data(), 0, u.data(), 3, v.data(), 3, "Parameter 'Ypitch' is invalid"},
        {y.data(), 6, NULL, 3, v.data(), 3, "Parameter 'Uplane' is invalid"},
        {y.data(), 6, u.data(), 0, v.data(), 3, "Parameter 'Upitch' is invalid"},
        {y.data(), 6, u.data(), 3, NULL, 3, "Parameter 'Vplane' is invalid"},
        {y.data(), 6, u.data(), 3, v.data(), 0, "Parameter 'Vpitch' is invalid"},
        {y.data(), 6, u.data(), 3, v.data(), 3, "Texture format must by YV12 or IYUV"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_UpdateYUVTexture(rgb, NULL, c.yp, c.ypitch, c.up, c.upitch, c.vp, c.vpitch), -1);
        EXPECT_STREQ(HUX_GetError(), c.error);
    }
    EXPECT_EQ(HUX_UpdateNVTexture(rgb, NULL, y.data(), 6, NULL, 6), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'UVplane' is invalid");
    EXPECT_EQ(HUX_UpdateNVTexture(rgb, NULL, y.data(), 6, uv.data(), 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'UVpitch' is invalid");
    // Having a YUV record is not enough: a YV12 texture is still refused by the two-plane call.
    EXPECT_EQ(HUX_UpdateNVTexture(yv12, NULL, y.data(), 6, uv.data(), 6), -1);
    EXPECT_STREQ(HUX_GetError(), "Texture format must by NV12 or NV21");
}

// With IYUV and NV21 in the back-end's list there is nothing to convert, so the planes are passed
// on and the recorded calls are compared instead of pixels.
TEST_F(Uploads, PlanesIntoABackEndThatTakesYUV)
{
    Options options;
    options.formats = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_IYUV, HUX_PIXELFORMAT_NV21};
    RecordingRenderer &rec = Make(options);
    // One buffer serves as each of the planes, since their contents are not looked at. Its 64
    // bytes cover the largest, 8 x 8 of luma.
    const std::vector<uint8_t> plane = Pattern(64);
    HUX_Texture *iyuv = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_IYUV, HUX_TEXTUREACCESS_STATIC, 8, 8);
    HUX_Texture *nv21 = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_NV21, HUX_TEXTUREACCESS_STATIC, 8, 8);
    const HUX_Rect rect = {4, 4, 8, 8};
    ASSERT_EQ(HUX_UpdateYUVTexture(iyuv, &rect, plane.data(), 8, plane.data(), 4, plane.data(), 4), 0);
    ASSERT_EQ(HUX_UpdateNVTexture(nv21, &rect, plane.data(), 8, plane.data(), 8), 0);
    // The rectangle (4, 4, 8, 8) is cut to 4 x 4 and is passed in luma pixels. After it come the
    // pitches of Y, U and V as the caller gave them, 8, 4 and 4.
    EXPECT_EQ(rec.Calls("UpdateTextureYUV"), (std::vector<std::string>{"UpdateTextureYUV 4 4 4 4 8 4 4"}));
    EXPECT_EQ(rec.Calls("UpdateTextureNV"), (std::vector<std::string>{"UpdateTextureNV 4 4 4 4 8 8"}));

    // A back-end listing a planar format without the plane upload: not
    // supported (after the internal check that it should have one).
    options.update_yuv = false;
    RecordingRenderer &partial = Make(options);
    HUX_Texture *t = HUX_CreateTexture(partial.get(), HUX_PIXELFORMAT_IYUV, HUX_TEXTUREACCESS_STATIC, 8, 8);
    // The counter has to exist before the call, because the internal check fires during it; the
    // count of 1 below then belongs to this upload alone.
    AssertionCounter assertions;
    EXPECT_EQ(HUX_UpdateYUVTexture(t, NULL, plane.data(), 8, plane.data(), 4, plane.data(), 4), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_EQ(assertions.count(), 1);
}

// Follows a lock whose pixels live in the texture's staging memory: the caller writes there, and
// the unlock converts the locked part into the child.
TEST_F(Uploads, StagedLocks)
{
    RecordingRenderer &rec = Make();
    // BGRA8888 is not listed: 4 bytes per pixel of staging, an ARGB8888 child.
    HUX_Texture *t = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_BGRA8888, HUX_TEXTUREACCESS_STREAMING, 6, 5);
    ASSERT_NE(t->native, nullptr);
    EXPECT_EQ(t->native->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    void *pixels = nullptr;
    int pitch = 0;
    const HUX_Rect rect = {2, 3, 3, 2};
    ASSERT_EQ(HUX_LockTexture(t, &rect, &pixels, &pitch), 0);
    // Three rows down plus 2 pixels of 4 bytes. The pitch is that of a full texture row, 6 * 4 =
    // 24, and not the 12 bytes that the rectangle is wide.
    EXPECT_EQ(pixels, (uint8_t *)t->pixels + 3 * t->pitch + 8);
    EXPECT_EQ(pitch, 24);
    EXPECT_TRUE(rec.Calls("LockTexture").empty()) << "the child is touched at the unlock";

    const std::vector<uint8_t> src = Pattern(24);
    // The source rows are 12 bytes apart but the staging rows 24, so they are copied one by one. A
    // single copy of 24 bytes would put the second row beside the first instead of below it.
    for (int y = 0; y < 2; ++y) memcpy((uint8_t *)pixels + y * pitch, &src[y * 12], 12);
    HUX_UnlockTexture(t);
    // The child is locked for the same rectangle and not for the whole texture, so pixels outside
    // it are left alone.
    EXPECT_EQ(rec.Calls("LockTexture"), (std::vector<std::string>{"LockTexture 2 3 3 2"}));
    const std::vector<uint8_t> want = Converted(3, 2, HUX_PIXELFORMAT_BGRA8888, src.data(), 12);
    const std::vector<uint8_t> &child = Pixels(t->native);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3;
            const uint8_t *got = &child[(size_t)y * 24 + x * 4];
            const uint8_t zero[4] = {};
            // At x = 3, y = 4 the expected pixel starts at (1 * 3 + 1) * 4 = 16 in want, and the
            // child's at 4 * 24 + 12 = 108. Outside the rectangle the child must still be zero.
            const uint8_t *expected = inside ? &want[((y - 3) * 3 + x - 2) * 4] : zero;
            ASSERT_EQ(memcmp(got, expected, 4), 0) << x << ", " << y;
        }
    }
}

// Takes one texture of each kind, as the lock goes a different way for each: static, held by the
// back-end, staged for a child, and backed by a YUV record.
TEST_F(Uploads, LockRules)
{
    RecordingRenderer &rec = Make();
    HUX_Texture *fixed = HUX_CreateTexture(rec.get(), 0, HUX_TEXTUREACCESS_STATIC, 4, 4);
    HUX_Texture *streaming = HUX_CreateTexture(rec.get(), 0, HUX_TEXTUREACCESS_STREAMING, 4, 4);
    HUX_Texture *staged = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_RGB565, HUX_TEXTUREACCESS_STREAMING, 4, 4);
    HUX_Texture *yuv = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_YUY2, HUX_TEXTUREACCESS_STREAMING, 4, 4);
    void *pixels = nullptr;
    int pitch = 0;
    EXPECT_EQ(HUX_LockTexture(fixed, NULL, &pixels, &pitch), -1);
    EXPECT_STREQ(HUX_GetError(), "HUX_LockTexture(): texture must be streaming");
    // Drops the calls recorded while the textures were created, so that an empty list really means
    // the unlock did not reach the back-end.
    rec.Clear();
    HUX_UnlockTexture(fixed);  // nothing to unlock
    EXPECT_TRUE(rec.calls.empty());

    // A rectangle reaching outside the texture is refused, whatever holds
    // the pixels.
    const HUX_Rect outside[] = {{3, 0, 2, 1}, {0, 3, 1, 2}, {-1, 0, 1, 1}, {0, 0, -1, 1}, {1, 1, 0x7FFFFFFF, 1}};
    // Uploads cut a rectangle, but a lock refuses it. The first two reach 5 in a size of 4, the
    // next two have a negative position and width. The last has 1 + 0x7FFFFFFF, which overflows an
    // int, so a check that adds the two as int could let it pass.
    for (HUX_Texture *t : {streaming, staged, yuv}) {
        for (const HUX_Rect &r : outside) {
            EXPECT_EQ(HUX_LockTexture(t, &r, &pixels, &pitch), -1);
            EXPECT_STREQ(HUX_GetError(), "Parameter 'rect' is invalid");
        }
    }
    EXPECT_TRUE(rec.Calls("LockTexture").empty());

    // Locked from the back-end, the texture's own memory.
    ASSERT_EQ(HUX_LockTexture(streaming, NULL, &pixels, &pitch), 0);
    EXPECT_EQ(pixels, RecordingRenderer::Memory(streaming)->pixels.data());
    HUX_UnlockTexture(streaming);
    // The list was last cleared before the static texture's unlock, so a count of 1 also shows
    // that neither that unlock nor the refused locks added one.
    EXPECT_EQ(rec.Calls("UnlockTexture").size(), 1u);

    // A YUV lock hands out the record; the unlock converts the whole image.
    ASSERT_EQ(HUX_LockTexture(yuv, NULL, &pixels, &pitch), 0);
    EXPECT_EQ(pixels, yuv->yuv->pixels);
    // YUY2 takes 2 bytes per pixel, so 4 pixels give 8 bytes per row and 32 for the image. The
    // rows have no padding, which is why one memcpy can fill the record.
    EXPECT_EQ(pitch, 8);
    const std::vector<uint8_t> image = Pattern(32, 50);
    memcpy(pixels, image.data(), image.size());
    HUX_UnlockTexture(yuv);
    EXPECT_EQ(Pixels(yuv->native), Converted(4, 4, HUX_PIXELFORMAT_YUY2, image.data(), 8));
}

// Locking as a surface is more lenient than a plain lock: a rectangle that reaches outside is cut
// to the texture and not refused.
TEST_F(Uploads, LocksAsSurfaces)
{
    RecordingRenderer &rec = Make();
    HUX_Texture *t = HUX_CreateTexture(rec.get(), 0, HUX_TEXTUREACCESS_STREAMING, 8, 6);
    HUX_Surface *surface = nullptr;
    const HUX_Rect rect = {6, 4, 5, 5};  // cut to 2 x 2
    ASSERT_EQ(HUX_LockTextureToSurface(t, &rect, &surface), 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 2);
    EXPECT_EQ(surface->h, 2);
    EXPECT_EQ(surface->format->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    // The surface points straight into the texture: row 4 of 32 bytes plus 6 pixels of 4 bytes is
    // byte 152. Its pitch is the texture's 32, although its own rows are 8 bytes wide.
    EXPECT_EQ(surface->pixels, &RecordingRenderer::Memory(t)->pixels[4 * 32 + 6 * 4]);
    EXPECT_EQ(surface->pitch, 32);
    // The texture keeps track of the surface until the unlock, which resets the pointer. Callers
    // therefore unlock the texture and do not free the surface, as here.
    EXPECT_EQ(t->locked_surface, surface);
    HUX_UnlockTexture(t);
    EXPECT_EQ(t->locked_surface, nullptr);

    // A second lock before the unlock replaces the first surface.
    ASSERT_EQ(HUX_LockTextureToSurface(t, NULL, &surface), 0);
    ASSERT_EQ(HUX_LockTextureToSurface(t, NULL, &surface), 0);
    // One unlock ends both locks; they do not nest.
    HUX_UnlockTexture(t);

    const HUX_Rect outside = {8, 0, 2, 2};
    // Column 8 is just past the last one, so nothing is left after the cut. An upload treats that
    // as success, but a lock has no pixels to hand out and fails.
    EXPECT_EQ(HUX_LockTextureToSurface(t, &outside, &surface), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'rect' is invalid");
    // Without clearing, the message of the failed lock above would remain, and the empty string
    // below could not show that a NULL surface pointer sets no message.
    HUX_ClearError();
    EXPECT_EQ(HUX_LockTextureToSurface(t, NULL, NULL), -1);
    EXPECT_STREQ(HUX_GetError(), "");

    // A YUV texture locks but makes no RGB surface; it is unlocked again.
    HUX_Texture *yuv = HUX_CreateTexture(rec.get(), HUX_PIXELFORMAT_YUY2, HUX_TEXTUREACCESS_STREAMING, 4, 4);
    rec.Clear();
    EXPECT_EQ(HUX_LockTextureToSurface(yuv, NULL, &surface), -1);
    EXPECT_EQ(rec.Calls("UnlockTexture").size(), 1u) << "the child was written at the unlock";
}

// Checks which format the new texture gets, and that the surface's blend mode and modulation
// become settings of the texture.
TEST_F(Uploads, TexturesFromSurfaces)
{
    RecordingRenderer &rec = Make();  // ARGB8888, RGB888

    // A colour key asks for alpha: RGB888 becomes ARGB8888, blended.
    HUX_Surface *keyed = HUX_CreateRGBSurfaceWithFormat(0, 3, 2, 32, HUX_PIXELFORMAT_RGB888);
    // The whole surface is filled with the colour that then becomes the key, so each pixel should
    // turn transparent.
    HUX_FillRect(keyed, NULL, 0x00112233);
    HUX_SetColorKey(keyed, HUX_TRUE, 0x00112233);
    HUX_SetSurfaceColorMod(keyed, 10, 20, 30);
    HUX_SetSurfaceAlphaMod(keyed, 40);
    HUX_Texture *t = HUX_CreateTextureFromSurface(rec.get(), keyed);
    ASSERT_NE(t, nullptr) << HUX_GetError();
    EXPECT_EQ(t->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(t->access, HUX_TEXTUREACCESS_STATIC);
    EXPECT_EQ(t->blendMode, HUX_BLENDMODE_BLEND);
    EXPECT_EQ(t->color.r, 10);
    EXPECT_EQ(t->color.b, 30);
    EXPECT_EQ(t->color.a, 40);
    const uint32_t *texels = (const uint32_t *)Pixels(t).data();
    // The top byte, alpha, is 0 while the colour bytes are still 11, 22 and 33. So the colour
    // modulation went into t->color and was not multiplied into the pixels as well.
    EXPECT_EQ(texels[0], 0x00112233u) << "the key colour is transparent";
    HUX_FreeSurface(keyed);

    // A listed format goes in unchanged, with the surface's blend mode.
    HUX_Surface *plain = HUX_CreateRGBSurfaceWithFormat(0, 3, 2, 32, HUX_PIXELFORMAT_RGB888);
    const std::vector<uint8_t> pattern = Pattern(24);
    // A surface may pad its rows, so plain->pitch is used rather than an assumed 12 bytes. The
    // texture's pixels are packed and can be compared with the pattern in one go.
    for (int y = 0; y < 2; ++y) memcpy((uint8_t *)plain->pixels + y * plain->pitch, &pattern[y * 12], 12);
    HUX_SetSurfaceBlendMode(plain, HUX_BLENDMODE_ADD);
    t = HUX_CreateTextureFromSurface(rec.get(), plain);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, (uint32_t)HUX_PIXELFORMAT_RGB888);
    EXPECT_EQ(t->blendMode, HUX_BLENDMODE_ADD);
    EXPECT_EQ(Pixels(t), pattern);
    HUX_FreeSurface(plain);

    // An unlisted format without alpha converts into the first listed one
    // without alpha.
    HUX_Surface *rgb565 = HUX_CreateRGBSurfaceWithFormat(0, 3, 2, 16, HUX_PIXELFORMAT_RGB565);
    // In RGB565 the top five bits are red, so 0xF800 is full red and must widen from 31 to 255.
    HUX_FillRect(rgb565, NULL, 0xF800);
    t = HUX_CreateTextureFromSurface(rec.get(), rgb565);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, (uint32_t)HUX_PIXELFORMAT_RGB888);
    // Index 5 is the last of the 3 x 2 pixels. RGB888 has 4 bytes per pixel with the top one
    // unused, so the mask leaves it out of the comparison.
    EXPECT_EQ(((const uint32_t *)Pixels(t).data())[5] & 0xFFFFFF, 0xFF0000u);
    HUX_FreeSurface(rgb565);

    // A palette with a transparent colour asks for alpha.
    HUX_Surface *indexed = HUX_CreateRGBSurfaceWithFormat(0, 2, 2, 8, HUX_PIXELFORMAT_INDEX8);
    // The first entry is opaque and the second has alpha 0; one such entry is enough to choose
    // ARGB8888 over RGB888.
    HUX_Color colors[2] = {{255, 0, 0, 255}, {0, 0, 255, 0}};
    HUX_SetPaletteColors(indexed->format->palette, colors, 0, 2);
    t = HUX_CreateTextureFromSurface(rec.get(), indexed);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    HUX_FreeSurface(indexed);

    EXPECT_EQ(HUX_CreateTextureFromSurface(rec.get(), NULL), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'HUX_CreateTextureFromSurface(): surface' is invalid");
}

}  // namespace
}  // namespace hux_render_test
