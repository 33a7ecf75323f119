/* BMP files: the reader of core and info headers, colour tables, packed,
   plain, bit-field and RLE4/RLE8 pixel rows, and the writer of 8-bit
   palettised, 24-bit and 32-bit files. */
#include "HUX_internal.h"

#include "HUX_blit.h"
#include "HUX_pixels_c.h"

namespace {

// Turns a BMP stream into a surface and a surface into a BMP stream. Loading parses the headers
// into one Header, checks dimensions, pitch and stream length before a surface is created, then
// fills the palette and hands the rows to the RLE decoder or the plain row reader. Positions are
// counted from where the stream stood at the start, so an image may sit inside a larger stream.
// Saving converts the surface first if its layout is not one that can be written, builds headers
// and palette in one buffer, then writes the rows bottom up.
constexpr int FILE_HEADER_SIZE = 14;
constexpr uint32_t CORE_HEADER_SIZE = 12;
constexpr uint32_t INFO_HEADER_SIZE = 40;
constexpr uint32_t OS2_HEADER_SIZE = 64; /* holds no masks, whatever the compression */
constexpr uint32_t V4_HEADER_SIZE = 108;
constexpr uint32_t WINDOWS_COLOR_SPACE = 0x57696E20;

enum Compression : uint32_t { kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3 };

const char READ_ERROR[] = "Error reading from datastream";
const char SEEK_ERROR[] = "Error seeking in datastream";
const char WRITE_ERROR[] = "Error writing to datastream";

// Filled by ReadHeader, then completed by Load, which supplies default masks for uncompressed
// files. Fields that a header variant lacks stay 0, so a core header counts as uncompressed,
// without masks and with the full number of colours.
struct Header {
    // Counted from the magic, not from the start of the stream.
    uint32_t off_bits;
    uint32_t size; /* of the info or core header */
    // A negative height means that rows are stored top down. Core headers hold unsigned 16-bit
    // sizes and so cannot express it.
    int32_t width, height;
    uint16_t bits;
    uint32_t compression;
    uint32_t colors_used;
    uint32_t Rmask, Gmask, Bmask, Amask;
};

/* The headers from the magic on; position left at the colour table or
   after the masks, whichever lies further. */
void ReadHeader(HUX_RWops *src, int64_t start, Header *h)
{
    HUX_zerop(h);
    HUX_ReadLE32(src); /* bfSize */
    HUX_ReadLE16(src);
    HUX_ReadLE16(src);
    h->off_bits = HUX_ReadLE32(src);
    h->size = HUX_ReadLE32(src);
    // Counts consumed bytes from the magic on: the 14 of the file header, whose first two the
    // caller has read, plus the size field just taken.
    int64_t read = FILE_HEADER_SIZE + 4;
    // A size that is neither 12 nor at least 40 enters no branch; width and height stay 0 and Load
    // refuses the file for its dimensions.
    if (h->size == CORE_HEADER_SIZE) {
        h->width = HUX_ReadLE16(src);
        h->height = HUX_ReadLE16(src);
        HUX_ReadLE16(src); /* planes */
        h->bits = HUX_ReadLE16(src);
        read += 8;
    } else if (h->size >= INFO_HEADER_SIZE) {
        h->width = (int32_t)HUX_ReadLE32(src);
        h->height = (int32_t)HUX_ReadLE32(src);
        HUX_ReadLE16(src); /* planes */
        h->bits = HUX_ReadLE16(src);
        h->compression = HUX_ReadLE32(src);
        HUX_ReadLE32(src); /* image size */
        HUX_ReadLE32(src); /* pixels per metre */
        HUX_ReadLE32(src);
        h->colors_used = HUX_ReadLE32(src);
        HUX_ReadLE32(src); /* important colours */
        read += 36;
        // The masks follow the first 40 header bytes even when the stated size is 40. They then
        // lie outside the header: read becomes 66, beyond 14 + 40 = 54, and the seek below is
        // skipped.
        if (h->compression == kBitFields && h->size != OS2_HEADER_SIZE) {
            h->Rmask = HUX_ReadLE32(src);
            h->Gmask = HUX_ReadLE32(src);
            h->Bmask = HUX_ReadLE32(src);
            read += 12;
            // 40 bytes, three masks and an alpha mask make 56, the smallest header that has room
            // for the fourth mask.
            if (h->size >= 56) {
                h->Amask = HUX_ReadLE32(src);
                read += 4;
            }
        }
    }
    // Skips the part of a longer header that was not parsed. With bit fields and a size of 108, 70
    // bytes are consumed and the seek goes to byte 122.
    if (read < FILE_HEADER_SIZE + (int64_t)h->size) {
        HUX_RWseek(src, start + FILE_HEADER_SIZE + h->size, HUX_RW_SEEK_SET);
    }
}

/* The bytes of one packed row of 1-, 2- or 4-bit indices. */
uint64_t PackedRowBytes(int w, int expand)
{
    // Rounds up to whole bytes: 10 pixels of 1 bit give 17 / 8 = 2. The 64-bit product keeps a
    // large width from overflowing.
    return ((uint64_t)w * (uint64_t)expand + 7) / 8;
}

/* Whether the surface's rows fit its int pitch. */
bool PitchFits(int w, int bits)
{
    // Depths round up to whole bytes and rows to multiples of 4: 5 pixels of 24 bits take 15
    // bytes, so 16. 15-bit pixels count as 2 bytes.
    const uint64_t pitch = ((uint64_t)w * (((uint64_t)bits + 7) / 8) + 3) & ~(uint64_t)3;
    return pitch <= INT32_MAX;
}

/* The bytes the uncompressed rows take in the file, or 0 when the format
   is not known yet (surface creation then decides). */
uint64_t PixelBytes(const Header &h, int w, int rows, int expand, int bits)
{
    if (expand) {
        // Ten 1-bit pixels need 2 bytes, padded to 4; three such rows need at least 4 + 4 + 2 = 10
        // bytes.
        const uint64_t row = PackedRowBytes(w, expand), padded = (row + 3) & ~(uint64_t)3;
        return (uint64_t)(rows - 1) * padded + row; /* the last row's padding may be missing */
    }
    const uint32_t format = HUX_MasksToPixelFormatEnum(bits, h.Rmask, h.Gmask, h.Bmask, h.Amask);
    if (format == HUX_PIXELFORMAT_UNKNOWN) {
        return 0;
    }
    const size_t pitch = HUX_CalculatePitch(format, (size_t)w, HUX_FALSE);
    // A pitch that could not be computed becomes the largest value, which no stream length
    // reaches, so FileCanFill refuses the file.
    return pitch == (size_t)-1 ? UINT64_MAX : (uint64_t)pitch * (uint64_t)rows;
}

/* Whether the file can hold the uncompressed rows its header asks for,
   before their surface is allocated. RLE data of any length may be valid,
   and streams that cannot tell their size pass. */
bool FileCanFill(HUX_RWops *src, int64_t start, const Header &h, int w, int rows, int expand, int bits)
{
    if (h.compression == kRLE8 || h.compression == kRLE4) {
        return true;
    }
    const int64_t size = HUX_RWsize(src);
    if (size < 0) {
        return true;
    }
    const int64_t data_start = start + h.off_bits;
    // A pixel offset at or past the end gives 0 available bytes; subtracting first would wrap to a
    // huge unsigned number.
    const uint64_t available = size > data_start ? (uint64_t)(size - data_start) : 0;
    return PixelBytes(h, w, rows, expand, bits) <= available;
}

/* Byte reads through a small buffer. */
class ByteReader {
public:
    explicit ByteReader(HUX_RWops *src)
        : src_(src)
    { }
    // Refills once the buffered bytes are used up, and fails when a refill brings nothing. As it
    // reads ahead, the stream may stand past the last byte handed out.
    bool Next(uint8_t *out)
    {
        if (pos_ == len_) {
            len_ = HUX_RWread(src_, buf_, 1, sizeof(buf_));
            pos_ = 0;
            if (len_ == 0) {
                return false;
            }
        }
        *out = buf_[pos_++];
        return true;
    }

private:
    HUX_RWops *src_;
    uint8_t buf_[4096];
    // Equal values mean an empty buffer, so the first call to Next reads from the stream.
    size_t pos_ = 0, len_ = 0;
};

/* RLE8 or RLE4 data from the bottom row up. Pixels outside the row or the
   image are dropped. True when the data ended before the end-of-bitmap
   code. */
bool readRlePixels(HUX_Surface *surface, HUX_RWops *src, bool rle8)
{
    ByteReader in(src);
    const int64_t w = surface->w;
    // 64 bits wide because runs and deltas keep adding to the position, even when it has already
    // left the image.
    int64_t row = surface->h - 1, col = 0;
    // Writes a run clipped at the right edge but advances by its full length. With w = 10 and col
    // = 8, a run of 5 writes 2 pixels and leaves col at 13, so further pixels are dropped until
    // the line ends.
    const auto put = [&](uint8_t value, int64_t count) {
        // row drops below 0 when the data holds more lines than the image. col needs no lower
        // check, as it only grows or returns to 0.
        if (row >= 0 && row < surface->h && col < w) {
            const int64_t n = count < w - col ? count : w - col;
            HUX_memset((uint8_t *)surface->pixels + row * surface->pitch + col, value, (size_t)n);
        }
        col += count;
    };
    for (;;) {
        uint8_t count, value;
        if (!in.Next(&count) || !in.Next(&value)) {
            return true;
        }
        // Data comes in byte pairs. A nonzero first byte repeats the second; a zero makes the
        // second an escape code or the length of a literal run.
        if (count) {
            if (rle8) {
                put(value, count);
            } else {
                for (int i = 0; i < count; ++i) {
                    // The two halves of the byte alternate, high half first: count 5 with value
                    // 0x12 gives 1, 2, 1, 2, 1.
                    put((i & 1) ? (value & 0x0F) : (value >> 4), 1);
                }
            }
            continue;
        }
        switch (value) {
        case 0: /* end of line */
            --row;
            col = 0;
            break;
        case 1: /* end of bitmap */ return false;
        case 2: { /* delta */
            uint8_t dx, dy;
            if (!in.Next(&dx) || !in.Next(&dy)) {
                return true;
            }
            // Moves right and up, since row counts down towards the top of the image. The pixels
            // jumped over are not written.
            col += dx;
            row -= dy;
            break;
        }
        default: { /* absolute run */
            // Values 0 to 2 are codes, so a literal run has at least 3 pixels. In RLE4, 5 pixels
            // take 3 bytes.
            const int n = value, bytes = rle8 ? n : (n + 1) / 2;
            for (int i = 0; i < bytes; ++i) {
                uint8_t b;
                if (!in.Next(&b)) {
                    return true;
                }
                if (rle8) {
                    put(b, 1);
                } else {
                    put(b >> 4, 1);
                    // With an odd count the low half of the last byte is filler: for n = 5 and i =
                    // 2, 5 < 5 fails and it is not drawn.
                    if (2 * i + 1 < n) {
                        put(b & 0x0F, 1);
                    }
                }
            }
            uint8_t pad;
            // Literal runs are padded to an even number of bytes; without this read the next pair
            // would start one byte early.
            if ((bytes & 1) && !in.Next(&pad)) {
                return true;
            }
            break;
        }
        }
    }
}

/* 32-bit files without bit fields whose alpha bytes are all 0 are opaque. */
void CorrectAlphaChannel(HUX_Surface *surface)
{
    uint8_t *p = (uint8_t *)surface->pixels;
    const size_t size = (size_t)surface->h * (size_t)surface->pitch;
    // With the mask 0xFF000000 alpha is the last of a pixel's four little-endian bytes. A single
    // nonzero one proves the channel is in use, and the surface stays as read.
    for (size_t i = 3; i < size; i += 4) {
        if (p[i]) {
            return;
        }
    }
    for (size_t i = 3; i < size; i += 4) {
        p[i] = 0xFF;
    }
}

/* Missing entries read as black. */
void ReadPalette(HUX_RWops *src, HUX_Palette *palette, int count, bool core)
{
    const int entry = core ? 3 : 4;
    // The zero fill is what turns entries past the end of the stream black. count must not exceed
    // 256; Load has already compared it with the surface palette's size.
    uint8_t raw[256 * 4] = {0};
    HUX_Color colors[256];
    HUX_RWread(src, raw, (size_t)entry, (size_t)count);
    for (int i = 0; i < count; ++i) {
        const uint8_t *e = raw + i * entry;
        // The file stores blue, green, red. The fourth byte of the longer entries is ignored and
        // alpha set to opaque.
        colors[i] = HUX_Color{e[2], e[1], e[0], 0xFF};
    }
    HUX_SetPaletteColors(palette, colors, 0, count);
    // Shrinks the palette to the file's own colours, so its size matches the limit ReadRows checks
    // indices against.
    palette->ncolors = count;
}

bool OutOfPalette()
{
    HUX_SetError("A BMP image contains a pixel with a color out of the palette");
    return false;
}

/* The uncompressed rows; indices of 1, 2 or 4 bits widened in place. */
bool ReadRows(HUX_Surface *surface, HUX_RWops *src, bool top_down, int expand, int colors)
{
    const int w = surface->w, h = surface->h, pitch = surface->pitch;
    // With 256 colours each byte is a valid index, so the scan is needed only for smaller
    // palettes.
    const bool check_index = surface->format->palette && colors < 256;
    for (int i = 0; i < h; ++i) {
        // In a bottom-up file the first stored row is the lowest: with h = 3, rows 0, 1, 2 of the
        // file go to 2, 1, 0.
        uint8_t *row = (uint8_t *)surface->pixels + (ptrdiff_t)(top_down ? i : h - 1 - i) * pitch;
        if (!expand) {
            // One read takes pixels and padding together, which relies on the surface pitch being
            // rounded to 4 bytes as BMP rows are.
            if (HUX_RWread(src, row, 1, (size_t)pitch) != (size_t)pitch) {
                HUX_SetError(READ_ERROR);
                return false;
            }
            if (check_index) {
                for (int x = 0; x < w; ++x) {
                    if (row[x] >= colors) {
                        return OutOfPalette();
                    }
                }
            }
            continue;
        }
        /* The packed bytes go at the row's end, ahead of the pixels made of them. */
        const int per_byte = 8 / expand;
        const size_t bytes = (size_t)PackedRowBytes(w, expand);
        // Ten 1-bit pixels take 2 bytes, placed at row[8] and row[9]. row[9] is fetched at x = 8,
        // before x = 9 overwrites it; packed bytes at the row's front would be lost early.
        uint8_t *packed = row + ((size_t)w - bytes);
        if (HUX_RWread(src, packed, 1, bytes) != bytes) {
            HUX_SetError(READ_ERROR);
            return false;
        }
        uint8_t byte = 0;
        for (int x = 0; x < w; ++x) {
            if (x % per_byte == 0) {
                byte = packed[x / per_byte];
            }
            const uint8_t index = (uint8_t)(byte >> (8 - expand));
            // The leftmost pixel sits in the top bits. Shifting and cutting back to 8 bits drops
            // the index just used: 0xB4 at 2 bits gives 2, 3, 1, 0.
            byte = (uint8_t)(byte << expand);
            if (index >= colors) {
                return OutOfPalette();
            }
            row[x] = index;
        }
        uint8_t padding[3];
        // The outer remainder turns 4 into 0 for rows that need no padding; 5 bytes need 3. A
        // short read is accepted, because the last row may end without it.
        HUX_RWread(src, padding, 1, (4 - bytes % 4) % 4);
    }
    return true;
}

HUX_Surface *Load(HUX_RWops *src, int64_t start)
{
    // The header's field reads return no status here, so a nonempty error text after ReadHeader is
    // how a failed read is noticed. An old message would look like one.
    HUX_ClearError();
    char magic[2];
    if (HUX_RWread(src, magic, 1, 2) != 2) {
        HUX_SetError(READ_ERROR);
        return nullptr;
    }
    if (magic[0] != 'B' || magic[1] != 'M') {
        HUX_SetError("File is not a Windows BMP file");
        return nullptr;
    }
    Header h;
    ReadHeader(src, start, &h);
    const bool core = h.size == CORE_HEADER_SIZE;
    // INT32_MIN is refused because its negation below does not fit an int.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) {
        HUX_SetError("BMP file with bad dimensions (%dx%d)", h.width, h.height);
        return nullptr;
    }
    const bool top_down = h.height < 0;
    const int w = h.width, rows = top_down ? -h.height : h.height;
    if (*HUX_GetError()) {
        return nullptr; /* a header field could not be read */
    }

    int bits = h.bits, expand = 0;
    switch (bits) {
    case 0:
    case 3:
    case 5:
    case 6:
    case 7: HUX_SetError("%d-bpp BMP images are not supported", bits); return nullptr;
    case 1:
    case 2:
    case 4:
        // Small depths are stored one byte per pixel. expand keeps the file's depth for the row
        // reader, and h.bits stays unchanged for the palette size.
        expand = bits;
        bits = 8;
        break;
    default: break;
    }
    bool correct_alpha = false;
    // Uncompressed files carry no masks, so the customary ones are filled in. Bit-field files keep
    // the masks read from their header.
    if (h.compression == kRGB) {
        switch (bits) {
        case 15:
        case 16:
            h.Rmask = 0x7C00;
            h.Gmask = 0x03E0;
            h.Bmask = 0x001F;
            break;
        case 32:
            h.Amask = 0xFF000000;
            correct_alpha = true;
            [[fallthrough]];
        case 24:
            h.Rmask = 0x00FF0000;
            h.Gmask = 0x0000FF00;
            h.Bmask = 0x000000FF;
            break;
        default: break;
        }
    }
    // Tested after small depths became 8, because the surface pitch depends on the stored depth
    // and not on the file's.
    if (!PitchFits(w, bits)) {
        HUX_SetError("BMP file with bad dimensions (%dx%d)", h.width, h.height);
        return nullptr;
    }
    if (!FileCanFill(src, start, h, w, rows, expand, bits)) {
        HUX_SetError(READ_ERROR);
        return nullptr;
    }

    HUX_Surface *surface = HUX_CreateRGBSurface(0, w, rows, bits, h.Rmask, h.Gmask, h.Bmask, h.Amask);
    if (!surface) {
        return nullptr;
    }
    bool ok = true;
    int colors = 256;
    HUX_Palette *palette = surface->format->palette;
    if (palette) {
        const int file_bits = h.bits;
        colors = (int)h.colors_used;
        // No count, or one larger than the palette, falls back to all colours of the depth, 16 for
        // a 4-bit file. The bound on the shift keeps it inside an int.
        if (h.colors_used == 0 || h.colors_used > (uint32_t)palette->ncolors) {
            colors = file_bits < 31 ? 1 << file_bits : 0x7FFFFFFF;
        }
        if (colors > palette->ncolors) {
            HUX_SetError("Unsupported or incorrect biClrUsed field");
            ok = false;
        } else if (HUX_RWseek(src, start + FILE_HEADER_SIZE + h.size, HUX_RW_SEEK_SET) < 0) {
            HUX_SetError(SEEK_ERROR);
            ok = false;
        } else {
            // The table is found by the header's stated size, since ReadHeader may have stopped
            // further on, behind the masks.
            ReadPalette(src, palette, colors, core);
        }
    }
    if (ok && HUX_RWseek(src, start + h.off_bits, HUX_RW_SEEK_SET) < 0) {
        HUX_SetError(SEEK_ERROR);
        ok = false;
    }
    if (ok && (h.compression == kRLE8 || h.compression == kRLE4)) {
        // The RLE reader returns true on failure, the opposite of ReadRows.
        if (readRlePixels(surface, src, h.compression == kRLE8)) {
            HUX_SetError(READ_ERROR);
            ok = false;
        }
    } else if (ok) {
        ok = ReadRows(surface, src, top_down, expand, colors);
        // Must wait until the rows are in, as the decision needs each pixel's alpha.
        if (ok && correct_alpha) {
            CorrectAlphaChannel(surface);
        }
    }
    if (!ok) {
        HUX_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

/* Little-endian fields into a byte buffer. */
class FieldWriter {
public:
    // Has no bound of its own; the buffer must be large enough for all fields written.
    explicit FieldWriter(uint8_t *p)
        : start_(p)
        , p_(p)
    { }
    void U8(uint32_t v) { *p_++ = (uint8_t)v; }
    void U16(uint32_t v)
    {
        // Low byte first, whatever the machine's byte order: 0x1234 is stored as 34 12.
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Zeros(int n)
    {
        HUX_memset(p_, 0, (size_t)n);
        p_ += n;
    }
    size_t Size() const { return (size_t)(p_ - start_); }

private:
    uint8_t *start_, *p_;
};

bool WriteAll(HUX_RWops *dst, const void *data, size_t size)
{
    // Size 0 succeeds without a write; Save relies on this for rows that need no padding.
    if (size && HUX_RWwrite(dst, data, 1, size) != size) {
        HUX_SetError(WRITE_ERROR);
        return false;
    }
    return true;
}

/* Writes the file of a surface in one of the three written layouts. */
bool Save(HUX_Surface *s, HUX_RWops *dst, bool v4_header)
{
    const HUX_Palette *palette = s->format->palette;
    const int bpp = s->format->BytesPerPixel, colors = palette ? palette->ncolors : 0;
    const uint32_t info_size = v4_header ? V4_HEADER_SIZE : INFO_HEADER_SIZE;
    const uint32_t row = (uint32_t)s->w * (uint32_t)bpp, padded = (row + 3) & ~3u;
    // A palettised file with 256 colours has its pixels at 14 + 40 + 1024 = 1078.
    const uint32_t off_bits = FILE_HEADER_SIZE + info_size + 4 * (uint32_t)colors;
    const uint64_t file_size = off_bits + (uint64_t)padded * (uint64_t)s->h;

    // Room for the largest header and 256 entries. The caller lets through only 8-bit surfaces
    // among those with a palette.
    uint8_t header[FILE_HEADER_SIZE + V4_HEADER_SIZE + 256 * 4];
    FieldWriter f(header);
    f.U8('B');
    f.U8('M');
    f.U32((uint32_t)file_size);
    f.U16(0);
    f.U16(0);
    f.U32(off_bits);
    f.U32(info_size);
    f.U32((uint32_t)s->w);
    f.U32((uint32_t)s->h);
    f.U16(1); /* planes */
    f.U16(8 * (uint32_t)bpp);
    // Without the longer header, 32-bit pixels are marked uncompressed, and Load supplies the same
    // masks when reading them back.
    f.U32(v4_header ? kBitFields : kRGB);
    f.U32((uint32_t)s->h * (uint32_t)s->pitch);
    f.U32(0); /* pixels per metre */
    f.U32(0);
    f.U32((uint32_t)colors);
    f.U32(0); /* important colours */
    if (v4_header) {
        f.U32(0x00FF0000);
        f.U32(0x0000FF00);
        f.U32(0x000000FF);
        f.U32(0xFF000000);
        f.U32(WINDOWS_COLOR_SPACE);
        // Completes the longer header: 40 + 16 for masks + 4 for the colour space + 48 = 108, the
        // size stated in it.
        f.Zeros(36 + 12); /* end points and gamma */
    }
    for (int i = 0; i < colors; ++i) {
        const HUX_Color &c = palette->colors[i];
        f.U8(c.b);
        f.U8(c.g);
        f.U8(c.r);
        f.U8(c.a);
    }
    if (!WriteAll(dst, header, f.Size())) {
        return false;
    }
    static const uint8_t zeros[3] = {0, 0, 0};
    // The positive height in the header promises the bottom row first. Surfaces of zero width
    // write no rows.
    for (int y = s->h - 1; y >= 0 && row; --y) {
        if (!WriteAll(dst, (const uint8_t *)s->pixels + (ptrdiff_t)y * s->pitch, row) ||
            !WriteAll(dst, zeros, padded - row)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// On failure the stream goes back to where it stood. With freesrc it is closed on success and
// failure alike.
HUX_Surface *HUX_LoadBMP_RW(HUX_RWops *src, int freesrc)
{
    if (!src) {
        HUX_InvalidParamError("src");
        return nullptr;
    }
    HUX_Surface *surface = nullptr;
    const int64_t start = HUX_RWtell(src);
    if (start >= 0) {
        surface = Load(src, start);
        if (!surface) {
            HUX_RWseek(src, start, HUX_RW_SEEK_SET);
        }
    }
    if (freesrc) {
        HUX_RWclose(src);
    }
    return surface;
}

// Returns 0 or -1. With freedst the stream is closed even if the surface is null or its conversion
// fails. The surface stays the caller's; only the temporary copy is freed.
int HUX_SaveBMP_RW(HUX_Surface *surface, HUX_RWops *dst, int freedst)
{
    if (!dst) {
        return -1;
    }
    bool ok = false;
    HUX_Surface *converted = nullptr, *written = surface;
    if (!surface) {
        HUX_InvalidParamError("surface");
    } else {
        const HUX_PixelFormat *f = surface->format;
        // Alpha or a colour key needs 32-bit output to survive, since the other two layouts store
        // no transparency per pixel.
        const bool argb = f->BitsPerPixel >= 8 && (f->Amask || (surface->map->info.flags & HUX_COPY_COLORKEY));
        ok = true;
        if (f->palette && !argb) {
            if (f->BitsPerPixel != 8) {
                HUX_SetError("%d bpp BMP files not supported", f->BitsPerPixel);
                ok = false;
            }
        } else if (argb || f->BitsPerPixel != 24 || f->Rmask != 0x00FF0000 || f->Gmask != 0x0000FF00 ||
                   f->Bmask != 0x000000FF) {
            // Only a 24-bit surface with exactly the file's masks is written without a copy. The
            // new surface also has its colour key turned into alpha.
            converted = HUX_ConvertSurfaceFormat(surface, argb ? HUX_PIXELFORMAT_ARGB8888 : HUX_PIXELFORMAT_BGR24, 0);
            if (!converted) {
                HUX_SetError("Couldn't convert image to %d bpp", argb ? 32 : 24);
                ok = false;
            }
            written = converted;
        }
        const bool v4_header = argb && !HUX_GetHintBoolean(HUX_HINT_BMP_SAVE_LEGACY_FORMAT, HUX_FALSE);
        // Pixels are looked at only after the lock. A failed lock must not reach the unlock calls
        // below.
        if (ok && HUX_LockSurface(written) < 0) {
            ok = false;
        } else if (ok && !written->pixels && written->w && written->h) {
            HUX_UnlockSurface(written);
            HUX_InvalidParamError("surface"); /* caller memory that is not there */
            ok = false;
        } else if (ok) {
            HUX_ClearError();
            ok = Save(written, dst, v4_header);
            HUX_UnlockSurface(written);
        }
    }
    HUX_FreeSurface(converted);
    if (freedst) {
        HUX_RWclose(dst);
    }
    return ok ? 0 : -1;
}
