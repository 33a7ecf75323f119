// The BMP reader: every header kind and bit depth, bit fields, RLE8 and
// RLE4 data, palettes, alpha correction, and malformed files.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "bmp_file.h"
#include "hux_surface_ptr.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"

namespace {

using namespace bmptest;

using hux_test::SurfacePtr;

SurfacePtr Load(const std::vector<uint8_t> &bytes)
{
    // The stream reads the caller's bytes in place, which need to live only for this call. The
    // final 1 has the reader close the stream, and a failed load gives a null pointer.
    return SurfacePtr(HUX_LoadBMP_RW(HUX_RWFromConstMem(bytes.data(), (int)bytes.size()), 1));
}

uint32_t Pixel(HUX_Surface *s, int x, int y)
{
    const int bpp = s->format->BytesPerPixel;
    // The products are widened before multiplying, so a large surface cannot overflow int. The
    // bytes are then joined lowest first, the order in which Rows packs them, so a loaded pixel
    // compares directly with the image value; for an indexed surface that is the index.
    const uint8_t *p = (const uint8_t *)s->pixels + (ptrdiff_t)y * s->pitch + (ptrdiff_t)x * bpp;
    uint32_t v = 0;
    for (int i = 0; i < bpp; ++i) v |= (uint32_t)p[i] << (8 * i);
    return v;
}

// An ASSERT in a helper ends the helper only, so the test goes on after a mismatch. Each row's
// width is checked before its pixels, which keeps the lookups in range.
void ExpectPixels(HUX_Surface *s, const Image &want)
{
    ASSERT_EQ(s->h, (int)want.size());
    for (int y = 0; y < s->h; ++y) {
        ASSERT_EQ(s->w, (int)want[(size_t)y].size());
        for (int x = 0; x < s->w; ++x) ASSERT_EQ(Pixel(s, x, y), want[(size_t)y][(size_t)x]) << x << "," << y;
    }
}

void ExpectPalette(HUX_Surface *s, const std::vector<HUX_Color> &colors)
{
    const HUX_Palette *pal = s->format->palette;
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(pal->ncolors, (int)colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        const HUX_Color &c = pal->colors[i];
        // TestPalette gives its colours an alpha of 0, yet 255 is required here: the reader must
        // make palette entries opaque and not pass on the fourth byte, which the file fills with
        // 0x5A.
        EXPECT_TRUE(c.r == colors[i].r && c.g == colors[i].g && c.b == colors[i].b && c.a == 255) << "colour " << i;
    }
}

// A w x h image of values of the given bits, different from their neighbours.
Image Pattern(int w, int h, int bits)
{
    // 32 is handled apart because shifting a 32-bit value by 32 is undefined.
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    Image img((size_t)h, std::vector<uint32_t>((size_t)w));
    for (int y = 0; y < h; ++y) {
        // The mask applies last, after the multiplication. All the constants are odd, so at 1 bit
        // this leaves (x + y + 1) & 1, a checkerboard starting with 1, in which a shift by a
        // single pixel or row is visible.
        for (int x = 0; x < w; ++x)
            img[(size_t)y][(size_t)x] = (uint32_t)(x * 0x3B1D2F + y * 0x51A7 + 1) * 2654435761u & mask;
    }
    return img;
}

TEST(Reader, EveryHeaderAndDepth)
{
    const uint32_t headers[] = {12, 40, 52, 56, 64, 108, 124};
    const int depths[] = {1, 2, 4, 8, 15, 16, 24, 32};
    for (uint32_t header : headers) {
        for (int bits : depths) {
            for (bool top_down : {false, true}) {
                if (header == 12 && top_down) continue;  // the core header's height is unsigned
                SCOPED_TRACE("header " + std::to_string(header) + ", " + std::to_string(bits) + " bits" +
                             (top_down ? ", top-down" : ""));
                const int w = 7, h = 3;
                Image img = Pattern(w, h, bits);
                if (bits == 32) img[0][0] |= 0x01000000;  // some alpha: kept as it is
                BmpFile f;
                f.header_size = header;
                f.width = w;
                // The sign of the height and the order in which Rows stores the rows change
                // together, so both layouts must load as the same picture.
                f.height = top_down ? -h : h;
                f.bits = (uint16_t)bits;
                f.data = Rows(img, bits, top_down);
                if (bits <= 8) f.palette = TestPalette(1 << bits);
                SurfacePtr s = Load(f.Bytes());
                ASSERT_NE(s, nullptr) << HUX_GetError();
                // Packed indexes are widened to a byte each, so 1, 2 and 4 bits load as INDEX8
                // too. Without masks 15 and 16 bits both mean RGB555, and the unused top bit of a
                // 16-bit pixel is still compared as stored.
                const uint32_t want_format = bits <= 8 ? HUX_PIXELFORMAT_INDEX8
                    : bits <= 16                       ? HUX_PIXELFORMAT_RGB555
                    : bits == 24                       ? HUX_PIXELFORMAT_BGR24
                                                       : HUX_PIXELFORMAT_ARGB8888;
                EXPECT_EQ(s->format->format, want_format) << HUX_GetPixelFormatName(s->format->format);
                ExpectPixels(s.get(), img);
                if (bits <= 8) ExpectPalette(s.get(), f.palette);
            }
        }
    }
}

TEST(Reader, BitFields)
{
    // Masks come in the order red, green, blue, alpha. Bytes() writes them after the 40 fixed
    // bytes, so they follow a 40-byte header but lie inside the larger ones. With a header of 52
    // the fourth mask falls just behind it, and the pixel offset grows to match.
    struct Case {
        uint32_t header;
        int bits;
        std::vector<uint32_t> masks;
        uint32_t want_format;
    } cases[] = {
        {40, 16, {0xF800, 0x07E0, 0x001F}, HUX_PIXELFORMAT_RGB565},
        {52, 16, {0x7C00, 0x03E0, 0x001F}, HUX_PIXELFORMAT_RGB555},
        {56, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, HUX_PIXELFORMAT_ARGB4444},
        {40, 32, {0xFF, 0xFF00, 0xFF0000}, HUX_PIXELFORMAT_BGR888},
        {52, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, HUX_PIXELFORMAT_BGR888},  // alpha mask not read
        {56, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, HUX_PIXELFORMAT_ABGR8888},
        {108, 32, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, HUX_PIXELFORMAT_RGBA8888},
        {124, 24, {0xFF, 0xFF00, 0xFF0000, 0}, HUX_PIXELFORMAT_RGB24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("header " + std::to_string(c.header) + ", " + std::to_string(c.bits) + " bits");
        Image img = Pattern(5, 4, c.bits);
        img[1][1] &= 0x00FFFFFF;  // bit fields get no alpha correction
        BmpFile f;
        f.header_size = c.header;
        f.width = 5;
        f.height = 4;
        f.bits = (uint16_t)c.bits;
        // Compression 3 marks bit fields. The masks choose the surface format and the pixels stay
        // as stored, which is why they are compared raw below.
        f.compression = 3;
        f.masks = c.masks;
        f.data = Rows(img, c.bits, false);
        SurfacePtr s = Load(f.Bytes());
        ASSERT_NE(s, nullptr) << HUX_GetError();
        EXPECT_EQ(s->format->format, c.want_format) << HUX_GetPixelFormatName(s->format->format);
        ExpectPixels(s.get(), img);
    }

    // The OS/2 header holds no masks: the default format of the depth.
    BmpFile f;
    // The masks are still written at byte 40, inside the 64-byte header, so a reader that took
    // them would end up with a red and blue order of its own.
    f.header_size = 64;
    f.width = 2;
    f.height = 1;
    f.bits = 24;
    f.compression = 3;
    f.masks = {0xFF, 0xFF00, 0xFF0000};
    f.data = Rows({{0x010203, 0x040506}}, 24, false);
    SurfacePtr s = Load(f.Bytes());
    ASSERT_NE(s, nullptr) << HUX_GetError();
    EXPECT_EQ(s->format->format, HUX_MasksToPixelFormatEnum(24, 0, 0, 0, 0));
    ExpectPixels(s.get(), {{0x010203, 0x040506}});
}

TEST(Reader, PalettesAndAlpha)
{
    // Colour counts: the full count when biClrUsed is 0, else biClrUsed.
    for (int bits : {1, 4, 8}) {
        // With 1 bit and 3 colours the palette is larger than the pixels can address. All three
        // entries must load, while the pixel values stay below 2.
        for (uint32_t used : {0u, 3u}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, biClrUsed " + std::to_string(used));
            const int n = used ? (int)used : 1 << bits;
            BmpFile f;
            f.width = 9;
            f.height = 2;
            f.bits = (uint16_t)bits;
            f.colors_used = used;
            f.palette = TestPalette(n);
            const uint32_t values = (uint32_t)std::min(n, 1 << bits);
            // Made at full width and reduced by the remainder, so the values stay inside the
            // palette for any count, not just for powers of two.
            Image img = Pattern(9, 2, 32);
            for (auto &row : img) {
                for (uint32_t &v : row) v %= values;
            }
            f.data = Rows(img, bits, false);
            SurfacePtr s = Load(f.Bytes());
            ASSERT_NE(s, nullptr) << HUX_GetError();
            ExpectPalette(s.get(), f.palette);
            ExpectPixels(s.get(), img);
        }
    }

    // A core header's three-byte entries.
    BmpFile core;
    core.header_size = 12;
    core.width = 3;
    core.height = 1;
    core.bits = 4;
    core.palette = TestPalette(16);
    // The three indexes pack into the bytes 0xF0 and 0x90, the last half byte unused, and two more
    // bytes pad the row.
    core.data = Rows({{15, 0, 9}}, 4, false);
    SurfacePtr s = Load(core.Bytes());
    ASSERT_NE(s, nullptr) << HUX_GetError();
    ExpectPalette(s.get(), core.palette);
    ExpectPixels(s.get(), {{15, 0, 9}});

    // 32 bits without bit fields: all alpha bytes 0 means opaque.
    for (uint32_t first : {0x00102030u, 0x01102030u}) {
        BmpFile f;
        f.width = 2;
        f.height = 2;
        f.bits = 32;
        // The pixel that varies is in the top row, which a bottom-up file stores last. The
        // decision about alpha can therefore be made only after the whole image has been read.
        f.data = Rows({{first, 0x00405060}, {0x00708090, 0x00A0B0C0}}, 32, false);
        SurfacePtr a = Load(f.Bytes());
        ASSERT_NE(a, nullptr) << HUX_GetError();
        // With 0x00102030 no pixel has alpha and all four become opaque. With 0x01102030 a single
        // byte of 1 is enough to leave all four as stored, the zeros included.
        const uint32_t alpha = first >> 24 ? 0 : 0xFF000000;
        ExpectPixels(a.get(), {{first | alpha, 0x00405060 | alpha}, {0x00708090 | alpha, 0x00A0B0C0 | alpha}});
    }

    // The same pixels from bottom-up and top-down rows; a 3-pixel 24-bit row takes 12 bytes.
    const Image img = Pattern(3, 2, 24);
    BmpFile up, down;
    // Both files describe one picture. Only the sign of the height tells the reader which stored
    // row belongs at the top.
    up.width = down.width = 3;
    up.height = 2;
    down.height = -2;
    up.bits = down.bits = 24;
    up.data = Rows(img, 24, false);
    down.data = Rows(img, 24, true);
    EXPECT_EQ(up.data.size(), 24u);
    SurfacePtr a = Load(up.Bytes()), b = Load(down.Bytes());
    ASSERT_TRUE(a && b);
    ExpectPixels(a.get(), img);
    ExpectPixels(b.get(), img);
}

// RLE data as pairs and literal bytes.
std::vector<uint8_t> Rle(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> out;
    for (int b : bytes) out.push_back((uint8_t)b);
    return out;
}

TEST(Reader, RunLengthData)
{
    // Codes come in pairs. A non-zero count repeats the next byte, and after a 0 the second byte
    // decides: 0 ends the line, 1 ends the bitmap, 2 is followed by a step right and up, and 3 or
    // more announces that many literal pixels, padded to an even number of bytes.
    struct Case {
        const char *what;
        int bits, w, h;
        std::vector<uint8_t> data;
        // The data starts at the bottom row, so it reads in reverse order of this image. In the
        // first case 3, 5 gives three fives, the literal run 1, 2, 3 then has room for two pixels
        // in a row of 5, and the 3 is dropped rather than carried to the next line.
        Image want;  // rows from the top
    } cases[] = {
        {"RLE8 runs, absolute runs with and without padding, end of line",
         8,
         5,
         3,
         Rle({3, 5, 0, 3, 1, 2, 3, 0 /* pad */, 0, 0, 0, 4, 9, 8, 7, 6, 0, 0, 2, 4, 0, 1}),
         {{4, 4, 0, 0, 0}, {9, 8, 7, 6, 0}, {5, 5, 5, 1, 2}}},
        {"RLE8 runs past the row end go nowhere",
         8,
         4,
         3,
         Rle({3, 5, 0, 0, 6, 7, 0, 0, 0, 3, 1, 2, 3, 0, 3, 1, 0, 1}),
         {{1, 2, 3, 1}, {7, 7, 7, 7}, {5, 5, 5, 0}}},
        {"RLE8 deltas, inside and out of the image",
         8,
         6,
         4,
         Rle({0, 2, 2, 1, 2, 4, 0, 2, 200, 0, 2, 9, 0, 2, 0, 9, 2, 3, 0, 1}),
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 4, 4, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        {"RLE4 runs and absolute runs of odd and even lengths",
         4,
         7,
         3,
         Rle({5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 0, 5, 0x6A, 0xBC, 0xD0, 0 /* pad */, 2, 0xEF, 0, 1}),
         {{6, 10, 11, 12, 13, 14, 15}, {3, 4, 5, 0, 0, 0, 0}, {1, 2, 1, 2, 1, 0, 0}}},
        {"RLE4 past the row end and a delta out of the image",
         4,
         3,
         2,
         Rle({7, 0x12, 0, 2, 0, 5, 4, 0x34, 0, 1}),
         {{0, 0, 0}, {1, 2, 1}}},
    };
    for (const Case &c : cases) {
        for (bool negative : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (negative ? ", negative height" : ""));
            BmpFile f;
            f.width = c.w;
            f.height = negative ? -c.h : c.h;
            f.bits = (uint16_t)c.bits;
            // 1 is RLE8 and 2 is RLE4. An RLE4 run alternates between the two halves of its byte,
            // so 5, 0x12 becomes 1, 2, 1, 2, 1.
            f.compression = c.bits == 8 ? 1 : 2;
            // Sixteen colours serve both depths because no index in the cases is above 15. The
            // count must be stored in colors_used, or an 8-bit file would be read as having 256
            // entries.
            f.palette = TestPalette(16);
            f.colors_used = 16;
            f.data = c.data;
            SurfacePtr s = Load(f.Bytes());
            ASSERT_NE(s, nullptr) << HUX_GetError();
            ExpectPixels(s.get(), c.want);  // filled from the bottom either way
        }
    }
}

struct Malformed {
    const char *what;
    std::vector<uint8_t> bytes;
    // A std::string, so that comparing it with the returned C string compares the text and not the
    // pointers.
    std::string error;
};

// A valid 5 x 3 file that the malformed cases spoil in one respect each, so the error they expect
// has a single cause.
BmpFile Small(int bits = 24)
{
    BmpFile f;
    f.width = 5;
    f.height = 3;
    f.bits = (uint16_t)bits;
    if (bits <= 8) f.palette = TestPalette(1 << bits);
    f.data = Rows(Pattern(5, 3, bits <= 8 ? bits : 24), bits, false);
    return f;
}

// Takes the file by value and applies the change before the bytes are written, so sizes and
// offsets derived in Bytes() follow the change. Damage to the finished bytes is done by Cut or by
// hand.
std::vector<uint8_t> With(BmpFile f, const std::function<void(BmpFile &)> &change)
{
    change(f);
    return f.Bytes();
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

TEST(Reader, MalformedFiles)
{
    const std::vector<uint8_t> good = Small().Bytes();
    std::vector<uint8_t> not_bm = good;
    not_bm[1] = 'X';
    const Malformed cases[] = {
        {"empty", {}, "Error reading from datastream"},
        {"one byte", {'B'}, "Error reading from datastream"},
        {"not BM", not_bm, "File is not a Windows BMP file"},
        {"zero width", With(Small(), [](BmpFile &f) { f.width = 0; }), "BMP file with bad dimensions (0x3)"},
        {"negative width", With(Small(), [](BmpFile &f) { f.width = -1; }), "BMP file with bad dimensions (-1x3)"},
        {"zero height", With(Small(), [](BmpFile &f) { f.height = 0; }), "BMP file with bad dimensions (5x0)"},
        {"the lowest height", With(Small(), [](BmpFile &f) { f.height = INT_MIN; }),
         "BMP file with bad dimensions (5x-2147483648)"},
        {"header of 20 bytes", With(Small(), [](BmpFile &f) { f.header_size = 20; }),
         "BMP file with bad dimensions (0x0)"},
        {"header cut after the height", Cut(good, 26), "Short read of a 4-byte value from datastream"},
        {"0 bits", With(Small(), [](BmpFile &f) { f.bits = 0; }), "0-bpp BMP images are not supported"},
        {"3 bits", With(Small(), [](BmpFile &f) { f.bits = 3; }), "3-bpp BMP images are not supported"},
        {"5 bits", With(Small(), [](BmpFile &f) { f.bits = 5; }), "5-bpp BMP images are not supported"},
        {"6 bits", With(Small(), [](BmpFile &f) { f.bits = 6; }), "6-bpp BMP images are not supported"},
        {"7 bits", With(Small(), [](BmpFile &f) { f.bits = 7; }), "7-bpp BMP images are not supported"},
        {"rows cut short", Cut(good, good.size() - 1), "Error reading from datastream"},
        {"8 bits, an index past biClrUsed",
         With(Small(8),
              [](BmpFile &f) {
                  // The palette shrinks together with the stored count; otherwise the extra
                  // entries would lie between the header's colours and the pixels.
                  f.colors_used = 16;
                  f.palette.resize(16);
                  // Index 20 fits in 8 bits but not in a palette of 16. It is in the top row, the
                  // last one stored, so the check has to cover the whole image.
                  f.data = Rows({{1, 2, 20, 3, 4}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, 8, false);
              }),
         "A BMP image contains a pixel with a color out of the palette"},
        {"1 bit, an index past biClrUsed",
         With(Small(1),
              [](BmpFile &f) {
                  f.colors_used = 1;
                  f.palette.resize(1);
                  // With one colour only index 0 is valid. The bad pixel is in the bottom row, the
                  // first one stored, and in the middle of a packed byte.
                  f.data = Rows({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}}, 1, false);
              }),
         "A BMP image contains a pixel with a color out of the palette"},
        {"4 bits, an index past biClrUsed",
         With(Small(4),
              [](BmpFile &f) {
                  f.colors_used = 4;
                  f.palette.resize(4);
                  // The fifth pixel stands alone in the high half of the third byte, so the check
                  // must also cover a byte that is only partly used.
                  f.data = Rows({{0, 0, 0, 0, 9}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, 4, false);
              }),
         "A BMP image contains a pixel with a color out of the palette"},
        {"RLE8 without the end-of-bitmap code",
         With(Small(8),
              [](BmpFile &f) {
                  f.compression = 1;
                  // Both runs are complete and the second even fills its row. The data still
                  // counts as cut off, because only the code 0, 1 ends a bitmap.
                  f.data = Rle({5, 1, 0, 0, 5, 2});
              }),
         "Error reading from datastream"},
        {"RLE4 ending inside an absolute run",
         With(Small(4),
              [](BmpFile &f) {
                  f.compression = 2;
                  // The run announces eight pixels, which take 4 bytes at 4 bits each, and just 2
                  // are there.
                  f.data = Rle({0, 8, 0x12, 0x34});
              }),
         "Error reading from datastream"},
        {"pixel data beyond the end", With(Small(), [](BmpFile &f) { f.off_bits = 1 << 20; }),
         "Error reading from datastream"},
    };
    for (const Malformed &c : cases) {
        SCOPED_TRACE(c.what);
        // After five bytes of something else: a failure goes back there.
        std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        HUX_RWops *rw = HUX_RWFromConstMem(bytes.data(), (int)bytes.size());
        ASSERT_EQ(HUX_RWseek(rw, 5, HUX_RW_SEEK_SET), 5);
        // A known earlier message, so a failure that sets no error of its own cannot pass with
        // text left over from the previous case.
        HUX_SetError("before");
        // With 0 the reader leaves the stream open, so its position can be checked afterwards and
        // the test closes it.
        EXPECT_EQ(HUX_LoadBMP_RW(rw, 0), nullptr);
        EXPECT_EQ(HUX_GetError(), c.error);
        EXPECT_EQ(HUX_RWtell(rw), 5);
        HUX_RWclose(rw);
    }

    // The same rows with biClrUsed 0 load; so does a good file after other bytes.
    std::vector<uint8_t> bytes = {9, 9, 9};
    // Nothing but the colour count differs from the failing case: 0 means 256 colours, which makes
    // index 20 valid.
    const std::vector<uint8_t> file = With(Small(8), [](BmpFile &f) {
        f.data = Rows({{1, 2, 20, 3, 4}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, 8, false);
    });
    bytes.insert(bytes.end(), file.begin(), file.end());
    HUX_RWops *rw = HUX_RWFromConstMem(bytes.data(), (int)bytes.size());
    // The pixel offset stored in a file counts from the start of the BMP. Taken from the start of
    // the stream, it would land 3 bytes too early here, and the pixel at (2, 0) would not be 20.
    HUX_RWseek(rw, 3, HUX_RW_SEEK_SET);
    SurfacePtr s(HUX_LoadBMP_RW(rw, 1));
    ASSERT_NE(s, nullptr) << HUX_GetError();
    EXPECT_EQ(Pixel(s.get(), 2, 0), 20u);

    HUX_ClearError();
    EXPECT_EQ(HUX_LoadBMP_RW(NULL, 1), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'src' is invalid");
}

TEST(Reader, SizesTheFileCannotFill)
{
    struct Case {
        const char *what;
        int bits;
        uint32_t compression;
        std::vector<uint8_t> data;
    } cases[] = {
        {"24-bit rows", 24, 0, std::vector<uint8_t>(64, 0)},
        {"1-bit rows", 1, 0, std::vector<uint8_t>(64, 0)},
        {"bit fields", 32, 3, std::vector<uint8_t>(64, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BmpFile f;
        // A 24-bit row of this width takes 90000 bytes, so the image claims 2.7 billion of them
        // and the file holds 64. Even at 1 bit, with 3752 bytes a row, more than 112 million would
        // be needed.
        f.width = 30000;
        f.height = -30000;
        f.bits = (uint16_t)c.bits;
        f.compression = c.compression;
        if (c.compression == 3) f.masks = {0xFF0000, 0xFF00, 0xFF};
        if (c.bits <= 8) f.palette = TestPalette(1 << c.bits);
        f.data = c.data;
        const std::vector<uint8_t> bytes = f.Bytes();
        // Counts from here on, after the file's bytes have been built.
        hux_test::CountingAllocator count;
        HUX_ClearError();
        EXPECT_EQ(Load(bytes), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Error reading from datastream");
        // Failing is not enough. The largest request must stay below 64 KiB, so the missing data
        // has to be noticed before the surface is allocated.
        EXPECT_LT(count.largest_request(), 65536u);
    }

    // Data that fills the image at the densest loads.
    BmpFile f;
    f.width = 255;
    f.height = 2;
    f.bits = 8;
    f.compression = 1;
    f.palette = TestPalette(256);
    // Two bytes fill a row of 255 pixels, and no code packs more. A size check that is too strict
    // for compressed data would refuse this file. The run lands in the bottom row, and the top row
    // stays 0.
    f.data = Rle({255, 7, 0, 1});
    SurfacePtr s = Load(f.Bytes());
    ASSERT_NE(s, nullptr) << HUX_GetError();
    EXPECT_EQ(Pixel(s.get(), 254, 1), 7u);
    EXPECT_EQ(Pixel(s.get(), 0, 0), 0u);
}

TEST(Reader, RunLengthDataOfAnyLength)
{
    // Rows the data never reaches stay index 0.
    std::vector<uint8_t> one_per_row;
    for (int y = 0; y < 1000; ++y) {
        // Values run from 1 to 255 and never reach 0, so a written pixel differs from an unreached
        // one. Four bytes a row make about 4 KB for a million pixels, so a short file is no reason
        // to refuse RLE data.
        const std::vector<uint8_t> run = Rle({1, y % 255 + 1, 0, 0});
        one_per_row.insert(one_per_row.end(), run.begin(), run.end());
    }
    // The pair 0, 1 ends the bitmap; without it the load would fail, as the malformed cases show.
    one_per_row.push_back(0);
    one_per_row.push_back(1);
    struct Case {
        const char *what;
        int bits, w, h;
        std::vector<uint8_t> data;
    } cases[] = {
        {"RLE8 holding only the end of the bitmap", 8, 16, 16, Rle({0, 1})},
        {"RLE4 holding only the end of the bitmap", 4, 16, 16, Rle({0, 1})},
        {"RLE8 with one pixel and an end of line per row", 8, 1000, 1000, one_per_row},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BmpFile f;
        f.width = c.w;
        f.height = c.h;
        f.bits = (uint16_t)c.bits;
        f.compression = c.bits == 8 ? 1 : 2;
        f.palette = TestPalette(1 << c.bits);
        f.data = c.data;
        SurfacePtr s = Load(f.Bytes());
        ASSERT_NE(s, nullptr) << HUX_GetError();
        ASSERT_EQ(s->w, c.w);
        ASSERT_EQ(s->h, c.h);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                // The run for the bottom row comes first, so the row number is counted from below.
                // The bottom row, y 999, expects 1, and the top row expects 999 % 255 + 1 = 235.
                const uint32_t want = c.w == 1000 && x == 0 ? (uint32_t)((c.h - 1 - y) % 255 + 1) : 0;
                ASSERT_EQ(Pixel(s.get(), x, y), want) << x << "," << y;
            }
        }
    }
}

// Widths whose rows overflow 32-bit sizes, from a stream that cannot tell
// how much it holds.
TEST(Reader, WideRowsFromASizelessStream)
{
    // The refused widths go just past INT_MAX once a row is held in memory: 2^30 pixels of 2 bytes
    // and 2^29 of 4 bytes make 2^31, and 715827883 of 3 bytes make 2147483649. At 1 bit each pixel
    // takes a byte, and rounding the row up to 4 bytes goes over. The 4-bit row of 2^29 bytes
    // still fits.
    struct Case {
        const char *what;
        int bits, width;
        const char *error;
    } cases[] = {
        // A 512 MiB surface whose packed row is 256 MiB: its first 4 KiB arrive.
        {"4 bits, 2^29 pixels", 4, 1 << 29, "Error reading from datastream"},
        // Rows that no int pitch holds are refused before any allocation.
        {"1 bit, the widest", 1, INT_MAX, "BMP file with bad dimensions (2147483647x1)"},
        {"16 bits, 2^30 pixels", 16, 1 << 30, "BMP file with bad dimensions (1073741824x1)"},
        {"24 bits, 2^31 / 3 pixels", 24, 0x2AAAAAAB, "BMP file with bad dimensions (715827883x1)"},
        {"32 bits, 2^29 pixels", 32, 1 << 29, "BMP file with bad dimensions (536870912x1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BmpFile f;
        f.width = c.width;
        f.height = 1;
        f.bits = (uint16_t)c.bits;
        if (c.bits <= 8) f.palette = TestPalette(1 << c.bits);
        // The reader gets -1 when it asks for the size, so it cannot compare the claimed image
        // with what is there, and must rely on its own limits or on a failed read.
        SizelessStream stream(f.Bytes(), 4096, 0x12);
        hux_test::CountingAllocator count;
        HUX_ClearError();
        // Closing releases the stream record only. The SizelessStream itself stays alive until the
        // end of the loop body, as its callbacks need it during the load.
        EXPECT_EQ(HUX_LoadBMP_RW(stream.rw(), 1), nullptr);
        EXPECT_STREQ(HUX_GetError(), c.error);
        // The 4-bit file is left out because its surface is allocated before the data runs short.
        if (c.bits != 4) EXPECT_LT(count.largest_request(), 65536u);
    }
}

TEST(Reader, ClosesTheStream)
{
    const std::vector<uint8_t> good = Small().Bytes();
    // 40 bytes end inside the 40-byte info header, which starts at byte 14, so this load fails
    // before any surface could be returned.
    const std::vector<uint8_t> bad = Cut(good, 40);
    // Made before counting, or the record created by the first failure would look like a leak.
    HUX_SetError("the error record exists");
    for (const std::vector<uint8_t> *bytes : {&good, &bad}) {
        // Taken before the stream is created, so the stream's own memory is part of the balance
        // and must be gone whether the load succeeds or fails.
        const int before = HUX_GetNumAllocations();
        HUX_Surface *s = HUX_LoadBMP_RW(HUX_RWFromConstMem(bytes->data(), (int)bytes->size()), 1);
        EXPECT_EQ(s != nullptr, bytes == &good);
        // Also called with the null pointer of the failed load. After it, an equal count means
        // that neither the stream nor a partly built surface was left behind.
        HUX_FreeSurface(s);
        EXPECT_EQ(HUX_GetNumAllocations(), before);
    }
}

}  // namespace
