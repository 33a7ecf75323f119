// The BMP writer: the bytes of each written layout, round trips through
// the reader, and the errors.
#include <string>

#include "bmp_file.h"
#include "hux_memory_hooks.h"
#include "hux_surface_ptr.h"
#include "hux_test_tempdir.h"

namespace {

using namespace bmptest;

using hux_test::SurfacePtr;

SurfacePtr Make(int w, int h, uint32_t format)
{
    return hux_test::MakeSurface(w, h, format);
}

// The offset goes through the pitch, so rows with padding at their end are addressed correctly.
// The casts widen both products before they are added. It needs a format of whole bytes per pixel.
uint8_t *At(HUX_Surface *s, int x, int y)
{
    return (uint8_t *)s->pixels + (ptrdiff_t)y * s->pitch + (ptrdiff_t)x * s->format->BytesPerPixel;
}

// Every byte of every row set from its position.
void Fill(HUX_Surface *s)
{
    // The bytes past w * BytesPerPixel in a row are left alone. Byte 2 of row 1 becomes 37 + 22 +
    // 1 = 60, and larger sums wrap at 256. On the 3x2 ARGB8888 surface no alpha byte comes out as
    // zero, which the legacy round trip relies on.
    for (int y = 0; y < s->h; ++y) {
        for (int i = 0; i < s->w * s->format->BytesPerPixel; ++i)
            ((uint8_t *)s->pixels)[y * s->pitch + i] = (uint8_t)(y * 37 + i * 11 + 1);
    }
}

void ExpectSamePixels(HUX_Surface *a, HUX_Surface *b)
{
    // The sizes and formats come first because the row loop uses a's dimensions for both surfaces.
    // A failed assert leaves this helper but not the calling test.
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    ASSERT_EQ(a->format->format, b->format->format) << HUX_GetPixelFormatName(b->format->format);
    for (int y = 0; y < a->h; ++y) {
        // Rows are compared one at a time, since the two pitches may differ and the padding bytes
        // are not part of the image.
        ASSERT_EQ(memcmp(At(a, 0, y), At(b, 0, y), (size_t)a->w * a->format->BytesPerPixel), 0) << "row " << y;
    }
}

// Saves into memory: the bytes written, or an empty vector on failure.
std::vector<uint8_t> Save(HUX_Surface *s)
{
    std::vector<uint8_t> buf(1 << 20);
    HUX_RWops *rw = HUX_RWFromMem(buf.data(), (int)buf.size());
    // The last argument 0 leaves the stream open after saving, so its position can still be read
    // as the number of bytes written. That has to happen before the close.
    const int result = HUX_SaveBMP_RW(s, rw, 0);
    const int64_t size = HUX_RWtell(rw);
    HUX_RWclose(rw);
    if (result != 0) return {};
    buf.resize((size_t)size);
    return buf;
}

SurfacePtr Load(const std::vector<uint8_t> &bytes)
{
    // The 1 hands the stream to the loader to close. A failed load comes back as a null pointer,
    // which the callers check.
    return SurfacePtr(HUX_LoadBMP_RW(HUX_RWFromConstMem(bytes.data(), (int)bytes.size()), 1));
}

uint32_t Field(const std::vector<uint8_t> &b, size_t at, int width)
{
    uint32_t v = 0;
    // The file's numbers are little-endian, lowest byte first: 8E 00 00 00 at offset 2 reads as
    // 142. A width above 4 would shift past the 32 bits, and at() throws when a field lies beyond
    // the end of the file.
    for (int i = 0; i < width; ++i) v |= (uint32_t)b.at(at + i) << (8 * i);
    return v;
}

struct HeaderField {
    size_t offset;
    int width;
    uint32_t value;
};

void ExpectFields(const std::vector<uint8_t> &bytes, std::initializer_list<HeaderField> fields)
{
    // EXPECT rather than ASSERT, so one wrong field does not hide the others. The offset in the
    // message tells which one failed.
    for (const HeaderField &f : fields) EXPECT_EQ(Field(bytes, f.offset, f.width), f.value) << "at offset " << f.offset;
}

TEST(Writer, PalettisedFile)
{
    SurfacePtr s = Make(5, 3, HUX_PIXELFORMAT_INDEX8);
    // Sixteen colours instead of 256 show that the size of the written table follows the palette.
    HUX_Palette *pal = HUX_AllocPalette(16);
    std::vector<HUX_Color> colors = TestPalette(16);
    // An alpha other than 0 and 255 makes the fourth byte of each table entry recognisable in the
    // file. After loading, the same colours are expected with alpha 255.
    for (HUX_Color &c : colors) c.a = 0x80;
    HUX_SetPaletteColors(pal, colors.data(), 0, 16);
    HUX_SetSurfacePalette(s.get(), pal);
    // This gives up the test's own reference. The colours are still reached through the surface
    // from here on.
    HUX_FreePalette(pal);
    for (int y = 0; y < 3; ++y) {
        // The largest value is 4 + 4 * 2 = 12, so each index lies within the 16 colours.
        for (int x = 0; x < 5; ++x) *At(s.get(), x, y) = (uint8_t)((x + 4 * y) % 16);
    }
    const std::vector<uint8_t> bytes = Save(s.get());
    // 14 + 40 bytes of headers, 16 table entries of 4 bytes, and three rows of 5 pixels padded to
    // 8: 54 + 64 + 24 = 142. The pixels therefore start at 54 + 64 = 118.
    ASSERT_EQ(bytes.size(), 54u + 64 + 3 * 8) << HUX_GetError();
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    ExpectFields(bytes,
                 {{2, 4, 142},
                  {6, 4, 0},
                  {10, 4, 118},
                  {14, 4, 40},
                  {18, 4, 5},
                  {22, 4, 3},
                  {26, 2, 1},
                  {28, 2, 8},
                  {30, 4, 0},
                  {34, 4, 3 * 8},
                  {38, 4, 0},
                  {42, 4, 0},
                  {46, 4, 16},
                  {50, 4, 0}});
    for (int i = 0; i < 16; ++i) {
        const uint8_t *e = &bytes[54 + 4 * (size_t)i];
        // A table entry is stored as blue, green, red, alpha, the reverse of the colour order in
        // HUX_Color.
        EXPECT_TRUE(e[0] == colors[(size_t)i].b && e[1] == colors[(size_t)i].g && e[2] == colors[(size_t)i].r &&
                    e[3] == 0x80)
            << "colour " << i;
    }
    // The bottom row first, padded with zeros.
    const uint8_t bottom[8] = {8, 9, 10, 11, 12, 0, 0, 0};
    EXPECT_EQ(memcmp(&bytes[118], bottom, 8), 0);

    SurfacePtr back = Load(bytes);
    ASSERT_NE(back, nullptr) << HUX_GetError();
    ExpectSamePixels(s.get(), back.get());
    ASSERT_EQ(back->format->palette->ncolors, 16);
    for (int i = 0; i < 16; ++i) {
        const HUX_Color &c = back->format->palette->colors[i];
        EXPECT_TRUE(c.r == colors[(size_t)i].r && c.g == colors[(size_t)i].g && c.b == colors[(size_t)i].b &&
                    c.a == 255);
    }
}

TEST(Writer, TwentyFourBitFile)
{
    // BGR24 has the byte order of a 24-bit file, so the written rows can be compared directly with
    // the surface's memory.
    SurfacePtr s = Make(3, 2, HUX_PIXELFORMAT_BGR24);
    Fill(s.get());
    const std::vector<uint8_t> bytes = Save(s.get());
    // A row is 3 * 3 = 9 bytes, padded to 12 because rows end on a multiple of 4. Two of them
    // after 54 bytes of headers make 78.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12) << HUX_GetError();
    ExpectFields(bytes, {{2, 4, 78}, {10, 4, 54}, {14, 4, 40}, {28, 2, 24}, {30, 4, 0}, {34, 4, 24}, {46, 4, 0}});
    // Row 1 is the lower of the two, and the file stores the bottom row first.
    EXPECT_EQ(memcmp(&bytes[54], At(s.get(), 0, 1), 9), 0);
    EXPECT_EQ(Field(bytes, 63, 3), 0u);  // 9 bytes and 3 of padding
    SurfacePtr back = Load(bytes);
    ASSERT_NE(back, nullptr) << HUX_GetError();
    ExpectSamePixels(s.get(), back.get());

    // Through a file by name.
    hux_test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string file = dir.File("image.bmp");
    ASSERT_EQ(HUX_SaveBMP(s.get(), file.c_str()), 0) << HUX_GetError();
    SurfacePtr from_file(HUX_LoadBMP(file.c_str()));
    ASSERT_NE(from_file, nullptr) << HUX_GetError();
    ExpectSamePixels(s.get(), from_file.get());
}

TEST(Writer, ThirtyTwoBitFiles)
{
    SurfacePtr s = Make(3, 2, HUX_PIXELFORMAT_ARGB8888);
    Fill(s.get());
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy header" : "108-byte header");
        // NULL gives the hint no value, so the first pass gets the default header. The second pass
        // leaves the hint at "1", and it stays so after the loop.
        HUX_SetHint(HUX_HINT_BMP_SAVE_LEGACY_FORMAT, legacy ? "1" : NULL);
        const std::vector<uint8_t> bytes = Save(s.get());
        // The 14-byte file header is followed by an information header of 40 or 108 bytes, giving
        // 54 or 122. The same sum gives the field at offset 14 as offset - 14.
        const uint32_t offset = legacy ? 54 : 122;
        ASSERT_EQ(bytes.size(), offset + 2 * 12u) << HUX_GetError();
        ExpectFields(bytes,
                     {{2, 4, offset + 24},
                      {10, 4, offset},
                      {14, 4, offset - 14},
                      {28, 2, 32},
                      {30, 4, legacy ? 0u : 3u},
                      {34, 4, 24},
                      {46, 4, 0}});
        if (!legacy) {
            // The channel masks exist only in the longer header, where compression 3 at offset 30
            // announces them.
            ExpectFields(bytes, {{54, 4, 0x00FF0000}, {58, 4, 0x0000FF00}, {62, 4, 0x000000FF}, {66, 4, 0xFF000000}});
            const uint8_t space[4] = {0x20, 0x6E, 0x69, 0x57};
            EXPECT_EQ(memcmp(&bytes[70], space, 4), 0);
            for (size_t i = 74; i < 122; ++i) EXPECT_EQ(bytes[i], 0) << i;
        }
        EXPECT_EQ(memcmp(&bytes[offset], At(s.get(), 0, 1), 12), 0);
        SurfacePtr back = Load(bytes);
        ASSERT_NE(back, nullptr) << HUX_GetError();
        ExpectSamePixels(s.get(), back.get());
    }

    // Without any alpha the legacy file loads back opaque.
    HUX_FillRect(s.get(), NULL, 0x00123456);
    // The hint from the last pass is still needed here, so the hints are cleared only after this
    // save. An alpha of zero in each pixel is what turns 0x00123456 into 0xFF123456 on loading.
    SurfacePtr back = Load(Save(s.get()));
    HUX_ClearHints();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*(uint32_t *)At(back.get(), 2, 1), 0xFF123456u);
}

TEST(Writer, ConvertedSurfaces)
{
    struct Case {
        const char *what;
        uint32_t format;
        bool key;
        bool rle;
        uint32_t written;  // the format of the file's pixels
    } cases[] = {
        {"RGB565 as 24 bits", HUX_PIXELFORMAT_RGB565, false, false, HUX_PIXELFORMAT_BGR24},
        {"RGB888 as 24 bits", HUX_PIXELFORMAT_RGB888, false, false, HUX_PIXELFORMAT_BGR24},
        {"RGB24 as 24 bits", HUX_PIXELFORMAT_RGB24, false, false, HUX_PIXELFORMAT_BGR24},
        {"a keyed RGB565 surface as 32 bits", HUX_PIXELFORMAT_RGB565, true, false, HUX_PIXELFORMAT_ARGB8888},
        {"a keyed BGR24 surface as 32 bits", HUX_PIXELFORMAT_BGR24, true, false, HUX_PIXELFORMAT_ARGB8888},
        {"a keyed 8-bit surface as 32 bits", HUX_PIXELFORMAT_INDEX8, true, false, HUX_PIXELFORMAT_ARGB8888},
        {"ABGR8888 as 32 bits", HUX_PIXELFORMAT_ABGR8888, false, false, HUX_PIXELFORMAT_ARGB8888},
        {"a run-length encoded keyed surface", HUX_PIXELFORMAT_RGB565, true, true, HUX_PIXELFORMAT_ARGB8888},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SurfacePtr s = Make(5, 3, c.format);
        Fill(s.get());
        if (s->format->palette) {
            std::vector<HUX_Color> colors = TestPalette(256);
            HUX_SetPaletteColors(s->format->palette, colors.data(), 0, 256);
        }
        // The key is the first pixel that Fill wrote, so it really matches something: index 1, or
        // bytes 0x01 and 0x0C read as the RGB565 value 0x0C01. In BGR24 that pixel has a third
        // byte and differs from the key.
        if (c.key) HUX_SetColorKey(s.get(), c.rle ? HUX_RLEACCEL : 1, s->format->palette ? 1 : 0x0C01);
        // The expected image is converted before the blit below, while the surface still holds
        // plain pixels.
        SurfacePtr want(HUX_ConvertSurfaceFormat(s.get(), c.written, 0));
        ASSERT_NE(want, nullptr) << HUX_GetError();
        if (c.rle) {
            SurfacePtr dst = Make(5, 3, c.format);
            // The blit is what gets the surface encoded. The flag is asserted afterwards, so the
            // save is known to start from encoded pixels.
            ASSERT_EQ(HUX_UpperBlit(s.get(), NULL, dst.get(), NULL), 0);
            ASSERT_TRUE(s->flags & HUX_RLEACCEL);
        }
        const std::vector<uint8_t> bytes = Save(s.get());
        ASSERT_FALSE(bytes.empty()) << HUX_GetError();
        EXPECT_EQ(Field(bytes, 28, 2), 8u * HUX_BYTESPERPIXEL(c.written));
        SurfacePtr back = Load(bytes);
        ASSERT_NE(back, nullptr) << HUX_GetError();
        ExpectSamePixels(want.get(), back.get());
    }

    SurfacePtr s = Make(5, 3, HUX_PIXELFORMAT_RGB565);
    std::vector<uint8_t> buf(4096);
    // Setting an error first means its record is already allocated when allocations start to fail
    // below. The stream is opened ahead of that for the same reason.
    HUX_SetError("the error record exists");
    HUX_RWops *rw = HUX_RWFromMem(buf.data(), (int)buf.size());
    int result;
    {
        // The inner scope limits the failing allocator to the save. RGB565 has to be converted for
        // a 24-bit file, and that conversion is what fails.
        hux_test::CountingAllocator fail(0);
        result = HUX_SaveBMP_RW(s.get(), rw, 0);
    }
    HUX_RWclose(rw);
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't convert image to 24 bpp");
}

// A memory stream whose write number fail_at (from 0) writes nothing.
int write_calls, fail_at;
size_t (*mem_write)(HUX_RWops *, const void *, size_t, size_t);
size_t FailingWrite(HUX_RWops *rw, const void *p, size_t size, size_t num)
{
    // Each call is counted, also the one that fails, so the writes after it reach the real
    // function again. Returning 0 reports that no object was written.
    return write_calls++ == fail_at ? 0 : mem_write(rw, p, size, num);
}

TEST(Writer, Errors)
{
    SurfacePtr rgb = Make(4, 4, HUX_PIXELFORMAT_BGR24);
    std::vector<uint8_t> buf(4096);

    HUX_SetError("kept");
    EXPECT_EQ(HUX_SaveBMP_RW(rgb.get(), NULL, 1), -1);
    EXPECT_STREQ(HUX_GetError(), "kept");

    // The count is taken before the stream is created. With 1 as the last argument the stream must
    // be closed even though the surface is rejected, which brings the count back.
    const int before = HUX_GetNumAllocations();
    HUX_ClearError();
    EXPECT_EQ(HUX_SaveBMP_RW(NULL, HUX_RWFromMem(buf.data(), (int)buf.size()), 1), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'surface' is invalid");
    EXPECT_EQ(HUX_GetNumAllocations(), before) << "the stream is closed";

    // A surface made over a null pixel pointer has a valid size and format, and is still refused
    // like a null surface. The pitch is 4 * 3 = 12.
    SurfacePtr no_pixels(HUX_CreateRGBSurfaceWithFormatFrom(NULL, 4, 4, 0, 12, HUX_PIXELFORMAT_BGR24));
    HUX_ClearError();
    EXPECT_EQ(HUX_SaveBMP_RW(no_pixels.get(), HUX_RWFromMem(buf.data(), (int)buf.size()), 1), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'surface' is invalid");

    for (uint32_t format : {HUX_PIXELFORMAT_INDEX4MSB, HUX_PIXELFORMAT_INDEX1LSB}) {
        SurfacePtr s = Make(4, 4, format);
        HUX_ClearError();
        EXPECT_EQ(HUX_SaveBMP_RW(s.get(), HUX_RWFromMem(buf.data(), (int)buf.size()), 1), -1);
        // The depth is part of the message, so the two formats expect "4 bpp" and "1 bpp".
        EXPECT_EQ(HUX_GetError(), std::to_string(s->format->BitsPerPixel) + " bpp BMP files not supported");
    }

    // Short writes of the header, of a row, and a stream that takes none.
    for (int room : {20, 54 + 12 + 5}) {
        SCOPED_TRACE(room);
        // 20 bytes end inside the headers. 54 + 12 + 5 = 71 bytes hold the headers, one full row
        // of 12 and 5 bytes of the next.
        HUX_RWops *rw = HUX_RWFromMem(buf.data(), room);
        HUX_ClearError();
        EXPECT_EQ(HUX_SaveBMP_RW(rgb.get(), rw, 1), -1);
        EXPECT_STREQ(HUX_GetError(), "Error writing to datastream");
    }
    HUX_ClearError();
    EXPECT_EQ(HUX_SaveBMP_RW(rgb.get(), HUX_RWFromConstMem(buf.data(), (int)buf.size()), 1), -1);
    EXPECT_STREQ(HUX_GetError(), "Error writing to datastream");

    // One write that fails among others that work: the headers, a row.
    for (int which : {0, 1, 4}) {
        SCOPED_TRACE(which);
        HUX_RWops *rw = HUX_RWFromMem(buf.data(), (int)buf.size());
        // The stream's own write function is saved before it is replaced, since FailingWrite
        // passes the other calls on to it.
        mem_write = rw->write;
        rw->write = FailingWrite;
        // The counter is shared by all streams, so it restarts for each one.
        write_calls = 0;
        fail_at = which;
        HUX_ClearError();
        EXPECT_EQ(HUX_SaveBMP_RW(rgb.get(), rw, 1), -1);
        EXPECT_STREQ(HUX_GetError(), "Error writing to datastream");
    }
}

}  // namespace
