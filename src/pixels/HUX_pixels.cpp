/* Pixel format codes and records, palettes, colour mapping and gamma ramps. */
#include "HUX_internal.h"

#include <array>

#include "HUX_pixels_c.h"
#include "HUX_scoped.h"

/* Widening tables, built at compile time. */
namespace {

// Translates between format codes, channel masks, colours and pixel values, and builds the index
// maps and gamma ramps that go with them. HUX_InitFormat expands a code into masks, then into a
// shift and a loss (8 minus the width) for each channel; the pack and unpack helpers work from
// these, unless a palette is attached and the pixel is an index into it. Formats and palettes are
// reference counted: non-indexed formats are shared through one list under a spin lock, and a
// format holds one reference to its palette.
template <int Loss>
constexpr std::array<uint8_t, (1u << (8 - Loss))> MakeExpandTable()
{
    std::array<uint8_t, (1u << (8 - Loss))> table{};
    const unsigned top = (1u << (8 - Loss)) - 1;
    for (unsigned v = 0; v <= top; ++v) {
        // The division truncates: with Loss 3, top is 31 and v = 5 gives 1275 / 31 = 41. With Loss
        // 8, top is 0, so the test avoids dividing by zero and the single entry becomes 255.
        table[v] = (uint8_t)(top ? v * 255 / top : 255);
    }
    return table;
}

constexpr auto LOOKUP_0 = MakeExpandTable<0>();
constexpr auto LOOKUP_1 = MakeExpandTable<1>();
constexpr auto LOOKUP_2 = MakeExpandTable<2>();
constexpr auto LOOKUP_3 = MakeExpandTable<3>();
constexpr auto LOOKUP_4 = MakeExpandTable<4>();
constexpr auto LOOKUP_5 = MakeExpandTable<5>();
constexpr auto LOOKUP_6 = MakeExpandTable<6>();
constexpr auto LOOKUP_7 = MakeExpandTable<7>();
constexpr auto LOOKUP_8 = MakeExpandTable<8>();

// Pins the truncation (7 * 255 / 31 is 57.58, kept as 57) and the full value that a missing
// channel reads as.
static_assert(LOOKUP_3[5] == 41 && LOOKUP_3[7] == 57 && LOOKUP_8[0] == 255);

struct FormatName {
    uint32_t format;
    const char *name;
};

#define HUX_FORMAT_NAME(X)                         \
    {                                              \
        HUX_PIXELFORMAT_##X, "HUX_PIXELFORMAT_" #X \
    }
// HUX_GetPixelFormatName searches this table; a code without a row here is reported as unknown.
constexpr FormatName FORMAT_NAMES[] = {
    HUX_FORMAT_NAME(INDEX1LSB), HUX_FORMAT_NAME(INDEX1MSB), HUX_FORMAT_NAME(INDEX4LSB),    HUX_FORMAT_NAME(INDEX4MSB),
    HUX_FORMAT_NAME(INDEX8),    HUX_FORMAT_NAME(RGB332),    HUX_FORMAT_NAME(RGB444),       HUX_FORMAT_NAME(BGR444),
    HUX_FORMAT_NAME(RGB555),    HUX_FORMAT_NAME(BGR555),    HUX_FORMAT_NAME(ARGB4444),     HUX_FORMAT_NAME(RGBA4444),
    HUX_FORMAT_NAME(ABGR4444),  HUX_FORMAT_NAME(BGRA4444),  HUX_FORMAT_NAME(ARGB1555),     HUX_FORMAT_NAME(RGBA5551),
    HUX_FORMAT_NAME(ABGR1555),  HUX_FORMAT_NAME(BGRA5551),  HUX_FORMAT_NAME(RGB565),       HUX_FORMAT_NAME(BGR565),
    HUX_FORMAT_NAME(RGB24),     HUX_FORMAT_NAME(BGR24),     HUX_FORMAT_NAME(RGB888),       HUX_FORMAT_NAME(RGBX8888),
    HUX_FORMAT_NAME(BGR888),    HUX_FORMAT_NAME(BGRX8888),  HUX_FORMAT_NAME(ARGB8888),     HUX_FORMAT_NAME(RGBA8888),
    HUX_FORMAT_NAME(ABGR8888),  HUX_FORMAT_NAME(BGRA8888),  HUX_FORMAT_NAME(ARGB2101010),  HUX_FORMAT_NAME(YV12),
    HUX_FORMAT_NAME(IYUV),      HUX_FORMAT_NAME(YUY2),      HUX_FORMAT_NAME(UYVY),         HUX_FORMAT_NAME(YVYU),
    HUX_FORMAT_NAME(NV12),      HUX_FORMAT_NAME(NV21),      HUX_FORMAT_NAME(EXTERNAL_OES),
};
#undef HUX_FORMAT_NAME

/* The four masks of each packed layout, from the most significant end. */
constexpr uint32_t LAYOUT_MASKS[9][4] = {
    {0, 0, 0, 0},
    {0, 0xE0, 0x1C, 0x03},
    {0xF000, 0x0F00, 0x00F0, 0x000F},
    {0x8000, 0x7C00, 0x03E0, 0x001F},
    {0xF800, 0x07C0, 0x003E, 0x0001},
    {0, 0xF800, 0x07E0, 0x001F},
    {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
    {0xC0000000, 0x3FF00000, 0x000FFC00, 0x000003FF},
    {0xFFC00000, 0x003FF000, 0x00000FFC, 0x00000003},
};

/* Which of m0..m3 each channel takes, by packed order (-1: none). */
struct OrderSlots {
    // Signed, because -1 marks a channel the order does not have; only a is -1 in the rows past
    // the first.
    int8_t r, g, b, a;
};
constexpr OrderSlots ORDER_SLOTS[9] = {
    {-1, -1, -1, -1}, {1, 2, 3, -1}, /* XRGB */
    {0, 1, 2, -1},                   /* RGBX */
    {1, 2, 3, 0},                    /* ARGB */
    {0, 1, 2, 3},                    /* RGBA */
    {3, 2, 1, -1},                   /* XBGR */
    {2, 1, 0, -1},                   /* BGRX */
    {3, 2, 1, 0},                    /* ABGR */
    {2, 1, 0, 3},                    /* BGRA */
};

/* Codes by bits per pixel and masks, tried in order after the special rules. */
struct MaskRow {
    uint32_t r, g, b, a, format;
};
// FindMasks compares all four masks, so rows that differ only in alpha, such as RGB555 and
// ARGB1555, stay distinct.
constexpr MaskRow MASKS16[] = {
    {0x7C00, 0x03E0, 0x001F, 0, HUX_PIXELFORMAT_RGB555},
    {0x001F, 0x03E0, 0x7C00, 0, HUX_PIXELFORMAT_BGR555},
    {0x0F00, 0x00F0, 0x000F, 0xF000, HUX_PIXELFORMAT_ARGB4444},
    {0xF000, 0x0F00, 0x00F0, 0x000F, HUX_PIXELFORMAT_RGBA4444},
    {0x000F, 0x00F0, 0x0F00, 0xF000, HUX_PIXELFORMAT_ABGR4444},
    {0x00F0, 0x0F00, 0xF000, 0x000F, HUX_PIXELFORMAT_BGRA4444},
    {0x7C00, 0x03E0, 0x001F, 0x8000, HUX_PIXELFORMAT_ARGB1555},
    {0xF800, 0x07C0, 0x003E, 0x0001, HUX_PIXELFORMAT_RGBA5551},
    {0x001F, 0x03E0, 0x7C00, 0x8000, HUX_PIXELFORMAT_ABGR1555},
    {0x003E, 0x07C0, 0xF800, 0x0001, HUX_PIXELFORMAT_BGRA5551},
    {0xF800, 0x07E0, 0x001F, 0, HUX_PIXELFORMAT_RGB565},
    {0x001F, 0x07E0, 0xF800, 0, HUX_PIXELFORMAT_BGR565},
    {0x003F, 0x07C0, 0xF800, 0, HUX_PIXELFORMAT_RGB565},
};
constexpr MaskRow MASKS32[] = {
    {0x00FF0000, 0x0000FF00, 0x000000FF, 0, HUX_PIXELFORMAT_RGB888},
    {0xFF000000, 0x00FF0000, 0x0000FF00, 0, HUX_PIXELFORMAT_RGBX8888},
    {0x000000FF, 0x0000FF00, 0x00FF0000, 0, HUX_PIXELFORMAT_BGR888},
    {0x0000FF00, 0x00FF0000, 0xFF000000, 0, HUX_PIXELFORMAT_BGRX8888},
    {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, HUX_PIXELFORMAT_ARGB8888},
    {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, HUX_PIXELFORMAT_RGBA8888},
    {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, HUX_PIXELFORMAT_ABGR8888},
    {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, HUX_PIXELFORMAT_BGRA8888},
    {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, HUX_PIXELFORMAT_ARGB2101010},
};

// Returns the code of the first row whose four masks all match exactly, so a partial match counts
// as unknown.
template <size_t N>
uint32_t FindMasks(const MaskRow (&rows)[N], uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    for (const MaskRow &row : rows) {
        if (row.r == r && row.g == g && row.b == b && row.a == a) {
            return row.format;
        }
    }
    return HUX_PIXELFORMAT_UNKNOWN;
}

/* Shift and loss of one mask; the loss wraps in 8 bits for wide channels. */
void MaskShiftLoss(uint32_t mask, uint8_t *shift, uint8_t *loss)
{
    // A missing channel gets loss 8, which PackChannel turns into 0 and UnpackChannel into 255.
    if (!mask) {
        *shift = 0;
        *loss = 8;
        return;
    }
    // The lowest set bit gives the shift and the unbroken run of ones above it the width: 0x07E0
    // has shift 5 and run 0x3F, so width 6 and loss 2. A 10-bit channel has loss -2, stored as
    // 254.
    const int low = __builtin_ctz(mask);
    const uint32_t run = mask >> low;
    // A run of 32 ones is taken apart because ~run would be 0, for which __builtin_ctz is
    // undefined.
    const int width = run == 0xFFFFFFFFu ? 32 : __builtin_ctz(~run);
    *shift = (uint8_t)low;
    *loss = (uint8_t)(8 - width);
}

/* Width in bits of a channel from its loss (8 for a missing channel: 0). */
inline int ChannelWidth(uint8_t loss)
{
    // The cast undoes the 8-bit wrap: a stored 254 reads as -2 and gives width 10.
    return 8 - (int8_t)loss;
}

/* An 8-bit value cut (or, for wide channels, widened) to the channel's width. */
inline uint32_t PackChannel(uint8_t v, uint8_t loss, uint8_t shift)
{
    const int width = ChannelWidth(loss);
    // Leaves early for a missing channel, so that it adds no bits to the pixel.
    if (width <= 0) {
        return 0;
    }
    uint32_t value;
    if (width <= 8) {
        value = (uint32_t)v >> loss;
    } else {
        // Repeats the byte until it covers the width, then drops the surplus low bits, so that
        // full scale stays full scale. For width 10 two copies make 16 bits and 6 are shifted out:
        // 0xFF becomes 0x3FF and 0x80 becomes 0x202.
        value = 0;
        for (int have = 0; have < width; have += 8) {
            value = (value << 8) | v;
        }
        value >>= ((width + 7) / 8) * 8 - width;
    }
    // Shifting a 32-bit value by 32 or more is undefined, hence the test.
    return shift < 32 ? value << shift : 0;
}

/* A channel widened to 8 bits; wide channels keep their top 8 bits. */
inline uint8_t UnpackChannel(uint32_t pixel, uint32_t mask, uint8_t loss, uint8_t shift)
{
    // The masked and shifted value is below 1 << width, which keeps it inside the table chosen by
    // the loss.
    const uint32_t v = (pixel & mask) >> (shift & 31);
    if (loss <= 8) {
        // For loss 8 the mask is 0, so v is 0 and the one-entry table answers 255: a format
        // without alpha decodes as opaque.
        return HUX_expand_byte[loss][v];
    }
    // Losses above 8 are the wrapped negative ones. A 10-bit 0x202 is shifted right by 2 and gives
    // back 0x80.
    return (uint8_t)(v >> (ChannelWidth(loss) - 8));
}

// Guards the list below, the links between its formats and the reference counts changed by
// HUX_AllocFormat and ReleaseFormat.
HUX_SpinLock formats_lock = 0;
// Head of the shared formats, newest first. Indexed formats are not put on it.
HUX_PixelFormat *formats = nullptr;

/* Drops a reference to a format; true when it was the last, the format then
   off the list. */
bool ReleaseFormat(HUX_PixelFormat *format)
{
    const hux::SpinLockGuard guard(&formats_lock);
    // Counting and unlinking happen under one hold of the lock, so HUX_AllocFormat cannot hand out
    // a format whose count has just reached 0.
    if (--format->refcount > 0) {
        return false;
    }
    // Walking the links rather than the formats lets the head be removed like any other. An
    // indexed format is not found, and the loop then ends without a change.
    for (HUX_PixelFormat **link = &formats; *link; link = &(*link)->next) {
        if (*link == format) {
            *link = format->next;
            break;
        }
    }
    return true;
}

/* Refuses a missing format or output of HUX_GetRGB and HUX_GetRGBA: the
   error names the first, and the outputs there are hold 0. */
bool RefuseChannels(const HUX_PixelFormat *format, uint8_t *const (&out)[4], int count)
{
    static constexpr const char *NAMES[4] = {"r", "g", "b", "a"};
    // A missing format takes precedence over missing outputs; among those the first in the order
    // r, g, b, a is named.
    const char *missing = format ? nullptr : "format";
    for (int i = 0; i < count && !missing; ++i) {
        if (!out[i]) {
            missing = NAMES[i];
        }
    }
    if (!missing) {
        return false;
    }
    // Runs only on refusal, and over the first count outputs: HUX_GetRGB passes 3, so its null
    // fourth pointer is neither reported nor written.
    for (int i = 0; i < count; ++i) {
        if (out[i]) {
            *out[i] = 0;
        }
    }
    HUX_InvalidParamError(missing);
    return true;
}

/* A pixel's channels; an index past the palette reads as zeros. */
HUX_Color DecodePixel(uint32_t pixel, const HUX_PixelFormat *format)
{
    // With a palette the pixel is an index and the masks are not consulted. The zeros for an index
    // past the end include alpha, unlike the 255 of a format that has no alpha.
    if (format->palette) {
        return pixel < (uint32_t)format->palette->ncolors ? format->palette->colors[pixel] : HUX_Color{0, 0, 0, 0};
    }
    return {UnpackChannel(pixel, format->Rmask, format->Rloss, format->Rshift),
            UnpackChannel(pixel, format->Gmask, format->Gloss, format->Gshift),
            UnpackChannel(pixel, format->Bmask, format->Bloss, format->Bshift),
            UnpackChannel(pixel, format->Amask, format->Aloss, format->Ashift)};
}

}  // namespace

// Indexed first by a channel's loss, 0 to 8, then by its raw value. The table for loss n has 1 <<
// (8 - n) entries, so the value must already be masked and shifted down.
const uint8_t *const HUX_expand_byte[9] = {
    LOOKUP_0.data(), LOOKUP_1.data(), LOOKUP_2.data(), LOOKUP_3.data(), LOOKUP_4.data(),
    LOOKUP_5.data(), LOOKUP_6.data(), LOOKUP_7.data(), LOOKUP_8.data(),
};

// Searches the table linearly and returns a string literal, which the caller must not free.
const char *HUX_GetPixelFormatName(uint32_t format)
{
    for (const FormatName &entry : FORMAT_NAMES) {
        if (entry.format == format) {
            return entry.name;
        }
    }
    return "HUX_PIXELFORMAT_UNKNOWN";
}

// Fills in the bits per pixel and the four masks of a format code. The result is HUX_FALSE for a
// missing output, a FOURCC code, or a packed code whose layout or order is out of range.
HUX_bool HUX_PixelFormatEnumToMasks(uint32_t format, int *bpp, uint32_t *Rmask, uint32_t *Gmask, uint32_t *Bmask,
                                    uint32_t *Amask)
{
    const struct {
        const void *out;
        const char *name;
    } outputs[] = {{bpp, "bpp"}, {Rmask, "Rmask"}, {Gmask, "Gmask"}, {Bmask, "Bmask"}, {Amask, "Amask"}};
    // All outputs are checked before the first write, so a refusal here leaves them untouched.
    for (const auto &output : outputs) {
        if (!output.out) {
            HUX_InvalidParamError(output.name);
            return HUX_FALSE;
        }
    }
    if (HUX_ISPIXELFORMAT_FOURCC(format)) {
        HUX_SetError("FOURCC pixel formats are not supported");
        return HUX_FALSE;
    }
    *bpp = HUX_BYTESPERPIXEL(format) <= 2 ? (int)HUX_BITSPERPIXEL(format) : (int)HUX_BYTESPERPIXEL(format) * 8;
    *Rmask = *Gmask = *Bmask = *Amask = 0;

    // The two 24-bit formats hold their channels as separate bytes, so their masks are given
    // directly and not through the layout tables.
    if (format == HUX_PIXELFORMAT_RGB24) {
        *Rmask = 0x0000FF;
        *Gmask = 0x00FF00;
        *Bmask = 0xFF0000;
        return HUX_TRUE;
    }
    if (format == HUX_PIXELFORMAT_BGR24) {
        *Rmask = 0xFF0000;
        *Gmask = 0x00FF00;
        *Bmask = 0x0000FF;
        return HUX_TRUE;
    }
    const uint32_t type = HUX_PIXELTYPE(format);
    // Types that are not packed, such as indexed ones, succeed with all four masks 0;
    // HUX_InitFormat relies on this to set up indexed formats.
    if (type != HUX_PIXELTYPE_PACKED8 && type != HUX_PIXELTYPE_PACKED16 && type != HUX_PIXELTYPE_PACKED32) {
        return HUX_TRUE;
    }
    const uint32_t layout = HUX_PIXELLAYOUT(format);
    const uint32_t order = HUX_PIXELORDER(format);
    // Both values index tables of nine rows. Row 0 is refused too, since its slots are all -1 and
    // would read before the start of the masks.
    if (layout == 0 || layout > 8 || order == 0 || order > 8) {
        HUX_SetError("Unknown pixel format");
        return HUX_FALSE;
    }
    // The layout says where the bit fields lie and the order says which channel owns each. The row
    // {0x8000, 0x7C00, 0x03E0, 0x001F} with slots {1, 2, 3, 0} gives red 0x7C00 and alpha 0x8000;
    // with {1, 2, 3, -1} the top bit belongs to no channel.
    const uint32_t *m = LAYOUT_MASKS[layout];
    const OrderSlots &slots = ORDER_SLOTS[order];
    *Rmask = m[slots.r];
    *Gmask = m[slots.g];
    *Bmask = m[slots.b];
    *Amask = slots.a >= 0 ? m[slots.a] : 0;
    return HUX_TRUE;
}

// Finds a code for a depth and masks. A red mask of 0 asks for the default of that depth, whatever
// the other masks are, and a combination that is not recognised gives the unknown code without
// setting an error.
uint32_t HUX_MasksToPixelFormatEnum(int bpp, uint32_t Rmask, uint32_t Gmask, uint32_t Bmask, uint32_t Amask)
{
    switch ((unsigned)bpp) {
    case 1: return HUX_PIXELFORMAT_INDEX1MSB;
    case 4: return HUX_PIXELFORMAT_INDEX4MSB;
    case 8:
        if (Rmask == 0) {
            return HUX_PIXELFORMAT_INDEX8;
        }
        if (Rmask == 0xE0 && Gmask == 0x1C && Bmask == 0x03 && Amask == 0) {
            return HUX_PIXELFORMAT_RGB332;
        }
        break;
    case 12:
        if (Rmask == 0 || (Rmask == 0x0F00 && Gmask == 0x00F0 && Bmask == 0x000F && Amask == 0)) {
            return HUX_PIXELFORMAT_RGB444;
        }
        if (Rmask == 0x000F && Gmask == 0x00F0 && Bmask == 0x0F00 && Amask == 0) {
            return HUX_PIXELFORMAT_BGR444;
        }
        break;
    case 15:
    case 16:
        // Depths 15 and 16 differ only in this default; with a red mask both search the same
        // table.
        if (Rmask == 0) {
            return bpp == 15 ? HUX_PIXELFORMAT_RGB555 : HUX_PIXELFORMAT_RGB565;
        }
        return FindMasks(MASKS16, Rmask, Gmask, Bmask, Amask);
    case 24:
        // At 24 bits the red mask alone decides between the two byte orders; the other masks are
        // not looked at.
        if (Rmask == 0 || Rmask == 0xFF0000) {
            return HUX_PIXELFORMAT_BGR24;
        }
        if (Rmask == 0x0000FF) {
            return HUX_PIXELFORMAT_RGB24;
        }
        break;
    case 32:
        if (Rmask == 0) {
            return HUX_PIXELFORMAT_RGB888;
        }
        return FindMasks(MASKS32, Rmask, Gmask, Bmask, Amask);
    default: break;
    }
    return HUX_PIXELFORMAT_UNKNOWN;
}

// Sets up a record the caller provides, with one reference and no palette, and leaves it off the
// shared list. On failure the record is not touched, because the code is decoded into locals
// first.
int HUX_InitFormat(HUX_PixelFormat *format, uint32_t pixel_format)
{
    int bpp;
    uint32_t Rmask, Gmask, Bmask, Amask;
    if (!HUX_PixelFormatEnumToMasks(pixel_format, &bpp, &Rmask, &Gmask, &Bmask, &Amask)) {
        return -1;
    }
    HUX_zerop(format);
    format->format = pixel_format;
    format->BitsPerPixel = (uint8_t)bpp;
    // Rounds up to whole bytes: 1 bit takes 1 byte, 12 bits take 2.
    format->BytesPerPixel = (uint8_t)((bpp + 7) / 8);
    format->Rmask = Rmask;
    format->Gmask = Gmask;
    format->Bmask = Bmask;
    format->Amask = Amask;
    MaskShiftLoss(Rmask, &format->Rshift, &format->Rloss);
    MaskShiftLoss(Gmask, &format->Gshift, &format->Gloss);
    MaskShiftLoss(Bmask, &format->Bshift, &format->Bloss);
    MaskShiftLoss(Amask, &format->Ashift, &format->Aloss);
    format->palette = nullptr;
    format->refcount = 1;
    format->next = nullptr;
    return 0;
}

// Returns a shared format with one more reference, or a new one with a count of 1. Each successful
// call needs its own HUX_FreeFormat.
HUX_PixelFormat *HUX_AllocFormat(uint32_t pixel_format)
{
    // Held from the search to the insertion, so two threads asking for the same new code cannot
    // both add it.
    const hux::SpinLockGuard guard(&formats_lock);
    for (HUX_PixelFormat *format = formats; format; format = format->next) {
        if (format->format == pixel_format) {
            ++format->refcount;
            return format;
        }
    }

    HUX_PixelFormat *format = (HUX_PixelFormat *)HUX_malloc(sizeof(*format));
    if (!format) {
        HUX_OutOfMemory();
        return nullptr;
    }
    if (HUX_InitFormat(format, pixel_format) < 0) {
        HUX_free(format);
        HUX_InvalidParamError("format");
        return nullptr;
    }
    // An indexed format stays private to its caller, because its palette is set per format and
    // sharing the record would change the colours of every other holder.
    if (!HUX_ISPIXELFORMAT_INDEXED(pixel_format)) {
        format->next = formats;
        formats = format;
    }
    return format;
}

void HUX_FreeFormat(HUX_PixelFormat *format)
{
    if (!format) {
        HUX_InvalidParamError("format");
        return;
    }
    // Past this point the caller held the last reference and the format is off the list, so the
    // rest needs no lock.
    if (!ReleaseFormat(format)) {
        return;
    }
    // Gives back the reference taken by HUX_SetPixelFormatPalette; the palette itself survives if
    // others still hold it.
    if (format->palette) {
        HUX_FreePalette(format->palette);
    }
    HUX_free(format);
}

// Makes a palette with one reference, owned by the caller, or returns null with an error set. If
// the colours cannot be allocated, the record is freed again.
HUX_Palette *HUX_AllocPalette(int ncolors)
{
    if (ncolors < 1) {
        HUX_InvalidParamError("ncolors");
        return nullptr;
    }
    HUX_Palette *palette = (HUX_Palette *)HUX_malloc(sizeof(*palette));
    if (!palette) {
        HUX_OutOfMemory();
        return nullptr;
    }
    palette->colors = (HUX_Color *)HUX_malloc((size_t)ncolors * sizeof(HUX_Color));
    if (!palette->colors) {
        HUX_free(palette);
        HUX_OutOfMemory();
        return nullptr;
    }
    palette->ncolors = ncolors;
    palette->version = 1;
    palette->refcount = 1;
    // Every byte is 0xFF, so all entries start as opaque white.
    HUX_memset(palette->colors, 0xFF, (size_t)ncolors * sizeof(HUX_Color));
    return palette;
}

int HUX_SetPixelFormatPalette(HUX_PixelFormat *format, HUX_Palette *palette)
{
    if (!format) {
        return HUX_InvalidParamError("HUX_SetPixelFormatPalette(): format");
    }
    // A format of n bits can address 1 << n colours, so 4 bits allow at most 16. The shift is done
    // in 64 bits because a depth of 32 would overflow an int.
    if (palette && (int64_t)palette->ncolors > ((int64_t)1 << format->BitsPerPixel)) {
        return HUX_SetError("HUX_SetPixelFormatPalette() passed a palette that doesn't match the format");
    }
    // Setting the same palette again must not reach the release below: that could free it on its
    // last reference before it is attached again.
    if (format->palette == palette) {
        return 0;
    }
    if (format->palette) {
        HUX_FreePalette(format->palette);
    }
    // The format takes a reference of its own, so the caller keeps its own and still has to free
    // it. A null palette just detaches the old one.
    format->palette = palette;
    if (palette) {
        ++palette->refcount;
    }
    return 0;
}

// Copies colours into the palette from firstcolor on. A range that runs past the end is clipped
// and still copied, but the result is then -1.
int HUX_SetPaletteColors(HUX_Palette *palette, const HUX_Color *colors, int firstcolor, int ncolors)
{
    if (!palette || firstcolor < 0 || firstcolor > palette->ncolors || ncolors < 0 || (!colors && ncolors > 0)) {
        return -1;
    }
    int status = 0;
    // With 256 entries, firstcolor 250 and ncolors 10, only 6 colours are copied. Subtracting,
    // rather than adding firstcolor to ncolors, cannot overflow.
    if (ncolors > palette->ncolors - firstcolor) {
        ncolors = palette->ncolors - firstcolor;
        status = -1;
    }
    // Colours edited in place may be passed back as their own source; the copy is then skipped,
    // since memcpy must not be given overlapping ranges, but the version still moves on.
    if (ncolors > 0 && colors != palette->colors + firstcolor) {
        HUX_memcpy(palette->colors + firstcolor, colors, (size_t)ncolors * sizeof(*colors));
    }
    // The version changes on each accepted call, even one that copies nothing, and skips 0 when it
    // wraps.
    if (++palette->version == 0) {
        palette->version = 1;
    }
    return status;
}

void HUX_FreePalette(HUX_Palette *palette)
{
    if (!palette) {
        HUX_InvalidParamError("palette");
        return;
    }
    // Only the last holder frees the colours and the record.
    if (--palette->refcount > 0) {
        return;
    }
    HUX_free(palette->colors);
    HUX_free(palette);
}

// Fills 256 entries with the colours of a 3-3-2 layout, index bits rrrgggbb, all opaque. The array
// must have room for 256; for a depth other than 8 it is left as it was.
void HUX_DitherColors(HUX_Color *colors, int bpp)
{
    if (bpp != 8) {
        return;
    }
    for (int i = 0; i < 256; ++i) {
        int t = i & 0xE0;
        // Repeats the three bits down the byte so that the range ends at 255: 0xE0 gives 0xE0 |
        // 0x1C | 0x03 = 0xFF, and 0x20 gives 0x24.
        colors[i].r = (uint8_t)(t | (t >> 3) | (t >> 6));
        t = (i << 3) & 0xE0;
        colors[i].g = (uint8_t)(t | (t >> 3) | (t >> 6));
        // Two bits times 0x55 give 0, 85, 170 or 255.
        colors[i].b = (uint8_t)((i & 3) * 0x55);
        colors[i].a = 0xFF;
    }
}

// Returns the index of the entry nearest in squared RGBA distance, alpha weighing as much as a
// colour channel. An empty palette gives 0, and the index is cut to 8 bits.
uint8_t HUX_FindColor(HUX_Palette *pal, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    unsigned best = 0;
    unsigned smallest = ~0u;
    for (int i = 0; i < pal->ncolors; ++i) {
        const HUX_Color &c = pal->colors[i];
        const int dr = c.r - r, dg = c.g - g, db = c.b - b, da = c.a - a;
        // At most 4 * 255 * 255 = 260100, well within an int.
        const unsigned d = (unsigned)(dr * dr + dg * dg + db * db + da * da);
        // The strict comparison keeps the lowest index among equally near entries.
        if (d < smallest) {
            best = (unsigned)i;
            if (d == 0) {
                break;
            }
            smallest = d;
        }
    }
    return (uint8_t)best;
}

void HUX_DetectPalette(HUX_Palette *pal, HUX_bool *is_opaque, HUX_bool *has_alpha_channel)
{
    bool all_opaque = true, all_clear = true;
    for (int i = 0; i < pal->ncolors; ++i) {
        all_opaque = all_opaque && pal->colors[i].a == 0xFF;
        all_clear = all_clear && pal->colors[i].a == 0;
    }
    // Alpha 0 throughout is taken as alpha not being in use, so such a palette counts as opaque
    // without an alpha channel. Any mixture is not opaque. An empty palette passes both tests and
    // lands in the first case.
    if (all_opaque) {
        *is_opaque = HUX_TRUE;
        *has_alpha_channel = HUX_TRUE;
    } else if (all_clear) {
        *is_opaque = HUX_TRUE;
        *has_alpha_channel = HUX_FALSE;
    } else {
        *is_opaque = HUX_FALSE;
        *has_alpha_channel = HUX_TRUE;
    }
}

// Maps an opaque colour to a pixel: the nearest palette index, sought with alpha 0xFF, or the
// packed channels.
uint32_t HUX_MapRGB(const HUX_PixelFormat *format, uint8_t r, uint8_t g, uint8_t b)
{
    if (!format) {
        HUX_InvalidParamError("format");
        return 0;
    }
    if (format->palette) {
        return HUX_FindColor(format->palette, r, g, b, 0xFF);
    }
    // Adding the whole alpha mask makes the pixel opaque. In a 5-6-5 layout with red on top, (255,
    // 128, 0) becomes 0xF800 | 0x0400 = 0xFC00.
    return PackChannel(r, format->Rloss, format->Rshift) | PackChannel(g, format->Gloss, format->Gshift) |
        PackChannel(b, format->Bloss, format->Bshift) | format->Amask;
}

uint32_t HUX_MapRGBA(const HUX_PixelFormat *format, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!format) {
        HUX_InvalidParamError("format");
        return 0;
    }
    if (format->palette) {
        return HUX_FindColor(format->palette, r, g, b, a);
    }
    // In a format without alpha this term is 0, so a is dropped.
    return PackChannel(r, format->Rloss, format->Rshift) | PackChannel(g, format->Gloss, format->Gshift) |
        PackChannel(b, format->Bloss, format->Bshift) | (PackChannel(a, format->Aloss, format->Ashift) & format->Amask);
}

void HUX_GetRGB(uint32_t pixel, const HUX_PixelFormat *format, uint8_t *r, uint8_t *g, uint8_t *b)
{
    // The null fourth entry only fills the array; the count of 3 keeps it out of the checks.
    if (RefuseChannels(format, {r, g, b, nullptr}, 3)) {
        return;
    }
    const HUX_Color c = DecodePixel(pixel, format);
    *r = c.r;
    *g = c.g;
    *b = c.b;
}

// Works as HUX_GetRGB does, with alpha added: 255 where the format has no alpha channel, and the
// entry's own alpha where it has a palette.
void HUX_GetRGBA(uint32_t pixel, const HUX_PixelFormat *format, uint8_t *r, uint8_t *g, uint8_t *b, uint8_t *a)
{
    if (RefuseChannels(format, {r, g, b, a}, 4)) {
        return;
    }
    const HUX_Color c = DecodePixel(pixel, format);
    *r = c.r;
    *g = c.g;
    *b = c.b;
    *a = c.a;
}

// Builds a 256-byte table from source index to the nearest destination index; the caller owns it.
// A null result with *identical set to 1 means no table is needed, while with 0 it means memory
// ran out. Without the identical pointer a table is built even for equal palettes.
uint8_t *Map1to1(HUX_Palette *src, HUX_Palette *dst, int *identical)
{
    if (identical) {
        // The destination may be longer: it is enough that its first entries equal the whole
        // source.
        if (src->ncolors <= dst->ncolors &&
            (src == dst || HUX_memcmp(src->colors, dst->colors, (size_t)src->ncolors * sizeof(HUX_Color)) == 0)) {
            *identical = 1;
            return nullptr;
        }
        *identical = 0;
    }
    // Zeroed and always 256 long, so any byte can be looked up, and indices past the source's
    // colours map to 0.
    uint8_t *map = (uint8_t *)HUX_calloc(256, 1);
    if (!map) {
        HUX_OutOfMemory();
        return nullptr;
    }
    const int n = src->ncolors < 256 ? src->ncolors : 256;
    for (int i = 0; i < n; ++i) {
        const HUX_Color &c = src->colors[i];
        map[i] = HUX_FindColor(dst, c.r, c.g, c.b, c.a);
    }
    return map;
}

// Builds a table of 256 ready destination pixels, one for each source index, with the modulation
// already applied. The caller owns it; null means memory ran out.
uint8_t *Map1toN(HUX_PixelFormat *src, uint8_t Rmod, uint8_t Gmod, uint8_t Bmod, uint8_t Amod, HUX_PixelFormat *dst)
{
    // Entries for 3-byte pixels are padded to 4 bytes, so whoever reads the table must step by 4.
    const int bpp = dst->BytesPerPixel == 3 ? 4 : dst->BytesPerPixel;
    uint8_t *map = (uint8_t *)HUX_calloc(256, (size_t)(bpp ? bpp : 1));
    if (!map) {
        HUX_OutOfMemory();
        return nullptr;
    }
    const HUX_Palette *pal = src->palette;
    // Without a source palette the table stays all zero.
    const int n = !pal ? 0 : pal->ncolors < 256 ? pal->ncolors : 256;
    for (int i = 0; i < n; ++i) {
        // A modulation of 255 leaves the channel unchanged; 200 with 128 gives 25600 / 255 = 100,
        // truncated.
        const uint8_t R = (uint8_t)(pal->colors[i].r * Rmod / 255);
        const uint8_t G = (uint8_t)(pal->colors[i].g * Gmod / 255);
        const uint8_t B = (uint8_t)(pal->colors[i].b * Bmod / 255);
        const uint8_t A = (uint8_t)(pal->colors[i].a * Amod / 255);
        uint8_t *entry = map + (size_t)i * bpp;
        if (dst->BytesPerPixel == 3) {
            // The shift gives the byte's place: shifts 16, 8 and 0 put the channels at bytes 2, 1
            // and 0. The & 3 keeps the write inside the entry, and the padding byte remains 0.
            entry[(dst->Rshift / 8) & 3] = R;
            entry[(dst->Gshift / 8) & 3] = G;
            entry[(dst->Bshift / 8) & 3] = B;
            continue;
        }
        const uint32_t pixel = PackChannel(R, dst->Rloss, dst->Rshift) | PackChannel(G, dst->Gloss, dst->Gshift) |
            PackChannel(B, dst->Bloss, dst->Bshift) | PackChannel(A, dst->Aloss, dst->Ashift);
        switch (bpp) {
        case 1: entry[0] = (uint8_t)pixel; break;
        case 2: {
            const uint16_t v = (uint16_t)pixel;
            HUX_memcpy(entry, &v, 2);
            break;
        }
        case 4: HUX_memcpy(entry, &pixel, 4); break;
        default: break;
        }
    }
    return map;
}

// Maps 3-3-2 indices to the destination palette by treating the dither colours as a source
// palette. The caller must reduce its pixels to rrrgggbb before the lookup. The result and
// identical mean the same as in Map1to1.
uint8_t *MapNto1(HUX_PixelFormat *, HUX_PixelFormat *dst, int *identical)
{
    HUX_Color colors[256];
    // A palette on the stack will do, because Map1to1 only reads it and keeps no pointer to it.
    HUX_Palette dithered;
    dithered.ncolors = 256;
    dithered.colors = colors;
    dithered.version = 1;
    dithered.refcount = 1;
    HUX_DitherColors(colors, 8);
    return Map1to1(&dithered, dst->palette, identical);
}

// Fills 256 entries of 16 bits with the curve x to the power 1 / gamma. A negative gamma or a null
// ramp is refused and nothing is written.
void HUX_CalculateGammaRamp(float gamma, uint16_t *ramp)
{
    if (gamma < 0.0f) {
        HUX_InvalidParamError("gamma");
        return;
    }
    if (!ramp) {
        HUX_InvalidParamError("ramp");
        return;
    }
    // Handled apart because 1 / gamma would divide by zero.
    if (gamma == 0.0f) {
        HUX_memset(ramp, 0, 256 * sizeof(*ramp));
        return;
    }
    if (gamma == 1.0f) {
        for (int i = 0; i < 256; ++i) {
            // Equals i * 257, so the line runs exactly from 0 to 65535.
            ramp[i] = (uint16_t)((i << 8) | i);
        }
        return;
    }
    const float exponent = 1.0f / gamma;
    for (int i = 0; i < 256; ++i) {
        // The 0.5 rounds to nearest: with gamma 2, entry 64 is the root of 0.25, so 32767.5 + 0.5
        // gives 32768. Dividing by 256 leaves the last entry slightly below full scale.
        const int value = (int)(HUX_pow(i / 256.0, exponent) * 65535.0 + 0.5);
        ramp[i] = (uint16_t)(value > 65535 ? 65535 : value);
    }
}

// Returns the bytes in one row, rounded up to a multiple of 4 unless minimal is set. Callers must
// test for the largest size_t, which stands for overflow.
size_t HUX_CalculatePitch(uint32_t format, size_t width, HUX_bool minimal)
{
    const size_t overflow = ~(size_t)0;
    size_t pitch;
    if (HUX_ISPIXELFORMAT_FOURCC(format) || HUX_BITSPERPIXEL(format) >= 8) {
        size_t bpp;
        if (HUX_ISPIXELFORMAT_FOURCC(format)) {
            // The three formats named here take 2 bytes for each pixel of width; other FOURCC
            // formats are counted at 1.
            bpp = (format == HUX_PIXELFORMAT_YUY2 || format == HUX_PIXELFORMAT_UYVY || format == HUX_PIXELFORMAT_YVYU)
                ? 2
                : 1;
        } else {
            bpp = HUX_BYTESPERPIXEL(format);
        }
        if (__builtin_mul_overflow(width, bpp, &pitch)) {
            return overflow;
        }
    } else {
        size_t bits;
        // Depths below 8 bits are summed as bits and rounded up to bytes: 10 pixels of 1 bit give
        // (10 + 7) / 8 = 2. The added 7 can overflow as well, so it is checked too.
        if (__builtin_mul_overflow(width, (size_t)HUX_BITSPERPIXEL(format), &bits) ||
            __builtin_add_overflow(bits, (size_t)7, &bits)) {
            return overflow;
        }
        pitch = bits / 8;
    }
    if (!minimal) {
        // Adding 3 and clearing the two low bits rounds up: 15 bytes become 16, and 16 stay 16.
        if (__builtin_add_overflow(pitch, (size_t)3, &pitch)) {
            return overflow;
        }
        pitch &= ~(size_t)3;
    }
    return pitch;
}
