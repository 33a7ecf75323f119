/* Decoding of the 128-byte EDID base block (version 1.3 layout, with the
   digital-input bits of 1.4). Extension blocks are not read; the checksum is
   recorded, not enforced. */
#include "HUX_internal.h"

#include "HUX_edid.h"

#include <stdio.h>

namespace {

// Gives 0 or 1, so the result can be stored directly as a flag or used as part of a table index.
int get_bit(int in, int bit)
{
    return (in >> bit) & 1;
}

// Both ends are included, counted from the lowest bit. For in = 0xb5, begin = 4 and end = 6 the
// mask is (1 << 3) - 1 = 7, and 0xb5 >> 4 = 0x0b, masked, gives 3.
int get_bits(int in, int begin, int end)
{
    const int mask = (1 << (end - begin + 1)) - 1;
    return (in >> begin) & mask;
}

/* A 10-bit chromaticity value: the high byte's bits on top of two low bits. */
double decode_fraction(int high, int low)
{
    // Bit i weighs 2^(i - 10), so the sum equals value / 1024 and stays below 1. With high = 163
    // and low = 2 the value is 654 and the result about 0.6387.
    const int value = (high << 2) | low;
    double result = 0.0;
    for (int i = 0; i < 10; ++i) {
        result += get_bit(value, i) * HUX_pow(2, i - 10);
    }
    return result;
}

// The sum is cut to 8 bits at each step. The last byte of a block is chosen so that the total
// comes to 0 modulo 256, which is why any other result marks a damaged block.
void decode_check_sum(const unsigned char *edid, MonitorInfo *info)
{
    unsigned char check = 0;
    for (int i = 0; i < EDID_BLOCK_SIZE; ++i) {
        check = (unsigned char)(check + edid[i]);
    }
    info->checksum = check;
}

// The fixed eight-byte pattern that opens every EDID block; it is the only content check that
// makes decode_edid refuse the data.
bool decode_header(const unsigned char *edid)
{
    static const unsigned char header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    return HUX_memcmp(edid, header, sizeof(header)) == 0;
}

void decode_vendor_and_product_identification(const unsigned char *edid, MonitorInfo *info)
{
    // Three letters are packed as 5-bit numbers, 1 standing for 'A', and the second one straddles
    // both bytes. Bytes 0x04 0x43 give 1, then (0 << 3) + 2 = 2, then 3; adding 64 yields "ABC".
    info->manufacturer_code[0] = (char)(get_bits(edid[0x08], 2, 6) + 64);
    info->manufacturer_code[1] = (char)((get_bits(edid[0x08], 0, 1) << 3) + get_bits(edid[0x09], 5, 7) + 64);
    info->manufacturer_code[2] = (char)(get_bits(edid[0x09], 0, 4) + 64);
    info->manufacturer_code[3] = '\0';

    // Multi-byte numbers are stored with the lowest byte first.
    info->product_code = edid[0x0a] | (edid[0x0b] << 8);
    // The casts keep the shift by 24 in unsigned arithmetic; a top byte of 0x80 or more would not
    // fit a signed int.
    info->serial_number = (unsigned int)edid[0x0c] | ((unsigned int)edid[0x0d] << 8) |
        ((unsigned int)edid[0x0e] << 16) | ((unsigned int)edid[0x0f] << 24);

    /* Week 0xff: the year byte is the model year. */
    if (edid[0x10] == 0xff) {
        info->production_week = -1;
        info->production_year = -1;
        info->model_year = 1990 + edid[0x11];
    } else {
        // Week 0 means that no week was given, while the year still counts: a year byte of 30 is
        // 2020. Production year and model year exclude each other, and the unused one is -1.
        info->production_week = edid[0x10] ? edid[0x10] : -1;
        info->production_year = 1990 + edid[0x11];
        info->model_year = -1;
    }
}

void decode_edid_version(const unsigned char *edid, MonitorInfo *info)
{
    info->major_version = edid[0x12];
    info->minor_version = edid[0x13];
}

// Bit 7 of byte 0x14 chooses between the digital and the analog member of the connector union, and
// the meaning of the other bits with it. Whoever reads the union later must test is_digital first.
void decode_display_parameters(const unsigned char *edid, MonitorInfo *info)
{
    info->is_digital = get_bit(edid[0x14], 7);

    if (info->is_digital) {
        // Indexed by bits 4 to 6, where the first and last codes carry no depth. A byte of 0xa5
        // has bit 7 set, index 2 for 8 bits per primary, and interface code 5, DisplayPort.
        static const int bit_depth[8] = {-1, 6, 8, 10, 12, 14, 16, -1};
        info->connector.digital.bits_per_primary = bit_depth[get_bits(edid[0x14], 4, 6)];
        const int bits = get_bits(edid[0x14], 0, 3);
        // The codes 0 to 5 match the order of EdidInterface, so the cast depends on that order.
        // Larger codes become undefined, which also keeps the name lookup in dump_monitor_info
        // within its array.
        info->connector.digital.interface = bits <= 5 ? (EdidInterface)bits : EDID_INTERFACE_UNDEFINED;
    } else {
        // Video, sync and total level in volts, chosen by bits 5 and 6; the total is the sum of
        // the other two. Code 2 gives 1.0, 0.4 and 1.4.
        static const double levels[4][3] = {
            {0.7, 0.3, 1.0},
            {0.714, 0.286, 1.0},
            {1.0, 0.4, 1.4},
            {0.7, 0.0, 0.7},
        };
        const int bits = get_bits(edid[0x14], 5, 6);
        info->connector.analog.video_signal_level = levels[bits][0];
        info->connector.analog.sync_signal_level = levels[bits][1];
        info->connector.analog.total_signal_level = levels[bits][2];
        info->connector.analog.blank_to_black = get_bit(edid[0x14], 4);
        info->connector.analog.separate_hv_sync = get_bit(edid[0x14], 3);
        info->connector.analog.composite_sync_on_h = get_bit(edid[0x14], 2);
        info->connector.analog.composite_sync_on_green = get_bit(edid[0x14], 1);
        info->connector.analog.serration_on_vsync = get_bit(edid[0x14], 0);
    }

    /* Both sizes: centimetres; one of them: an aspect ratio. */
    if (edid[0x15] == 0 && edid[0x16] == 0) {
        info->width_mm = -1;
        info->height_mm = -1;
        info->aspect_ratio = -1.0;
    } else if (edid[0x16] == 0) {
        info->width_mm = -1;
        info->height_mm = -1;
        info->aspect_ratio = 100.0 / (edid[0x15] + 99);
    } else if (edid[0x15] == 0) {
        info->width_mm = -1;
        info->height_mm = -1;
        info->aspect_ratio = 100.0 / (edid[0x16] + 99);
        info->aspect_ratio = 1 / info->aspect_ratio;
    } else {
        // Centimetres become millimetres, so 52 is stored as 520. The aspect ratio is not written
        // here and keeps the 0 from the zeroed record.
        info->width_mm = 10 * edid[0x15];
        info->height_mm = 10 * edid[0x16];
    }

    // Stored as gamma times 100 less 100: byte 120 gives (100 + 120) / 100 = 2.2. The value 0xff
    // is reserved for an unspecified gamma.
    info->gamma = edid[0x17] == 0xff ? -1.0 : (100.0 + edid[0x17]) / 100.0;

    info->standby = get_bit(edid[0x18], 7);
    info->suspend = get_bit(edid[0x18], 6);
    info->active_off = get_bit(edid[0x18], 5);

    // Bits 3 and 4 are read in two ways. For a digital input they are separate flags for extra
    // encodings, RGB 4:4:4 being always present; for an analog one they form a two-bit colour
    // type.
    if (info->is_digital) {
        info->connector.digital.rgb444 = 1;
        info->connector.digital.ycrcb444 = get_bit(edid[0x18], 3);
        info->connector.digital.ycrcb422 = get_bit(edid[0x18], 4);
    } else {
        // The codes in the block are not numbered like EdidColorType, so they go through this
        // table instead of a cast.
        static const EdidColorType color_types[4] = {EDID_COLOR_MONOCHROME, EDID_COLOR_RGB, EDID_COLOR_OTHER,
                                                     EDID_COLOR_UNDEFINED};
        info->connector.analog.color_type = color_types[get_bits(edid[0x18], 3, 4)];
    }

    info->srgb_is_standard = get_bit(edid[0x18], 2);
    info->preferred_timing_includes_native = get_bit(edid[0x18], 1);
    info->continuous_frequency = get_bit(edid[0x18], 0);
}

// Each coordinate has its upper eight bits in a byte of its own, from 0x1b on, while the lower two
// share bytes 0x19 (red and green) and 0x1a (blue and white), four pairs to a byte from the top
// down.
void decode_color_characteristics(const unsigned char *edid, MonitorInfo *info)
{
    info->red_x = decode_fraction(edid[0x1b], get_bits(edid[0x19], 6, 7));
    info->red_y = decode_fraction(edid[0x1c], get_bits(edid[0x19], 4, 5));
    info->green_x = decode_fraction(edid[0x1d], get_bits(edid[0x19], 2, 3));
    info->green_y = decode_fraction(edid[0x1e], get_bits(edid[0x19], 0, 1));
    info->blue_x = decode_fraction(edid[0x1f], get_bits(edid[0x1a], 6, 7));
    info->blue_y = decode_fraction(edid[0x20], get_bits(edid[0x1a], 4, 5));
    info->white_x = decode_fraction(edid[0x21], get_bits(edid[0x1a], 2, 3));
    info->white_y = decode_fraction(edid[0x22], get_bits(edid[0x1a], 0, 1));
}

/* By byte 0x23..0x25 and bit 0..7; a frequency of 0 marks no timing. */
const Timing established[3][8] = {
    {{800, 600, 60},
     {800, 600, 56},
     {640, 480, 75},
     {640, 480, 72},
     {640, 480, 67},
     {640, 480, 60},
     {720, 400, 88},
     {720, 400, 70}},
    {{1280, 1024, 75},
     {1024, 768, 75},
     {1024, 768, 70},
     {1024, 768, 60},
     {1024, 768, 87},
     {832, 624, 75},
     {800, 600, 75},
     {800, 600, 72}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1152, 870, 75}},
};

// Packs the timings found at the front of the array. If byte 0x23 is 0x21, bits 0 and 5 are set,
// so entry 0 becomes 800 x 600 at 60 Hz and entry 1 640 x 480 at 60 Hz. The table has 17 usable
// entries, so the 24 places suffice.
void decode_established_timings(const unsigned char *edid, MonitorInfo *info)
{
    int idx = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 8; ++j) {
            // Bits without a table entry are skipped even when set; a zero frequency stored here
            // would end the list early in dump_monitor_info.
            if (get_bit(edid[0x23 + i], j) && established[i][j].frequency) {
                info->established[idx++] = established[i][j];
            }
        }
    }
}

// Two bytes per slot hold the width, the aspect ratio and the rate. Bytes 0xd1 0xc0 give 8 * (209
// + 31) = 1920, ratio code 3 and so 1920 / 16 * 9 = 1080, and a rate of 0 + 60 Hz.
void decode_standard_timings(const unsigned char *edid, MonitorInfo *info)
{
    for (int i = 0; i < 8; i++) {
        const int first = edid[0x26 + 2 * i];
        const int second = edid[0x26 + 2 * i + 1];
        if (first == 0x01 || second == 0x01) {
            // The slot keeps its zeros and later slots keep their index, so unlike the established
            // timings this array can have gaps.
            continue;
        }
        const int w = 8 * (first + 31);
        int h = 0;
        switch (get_bits(second, 6, 7)) {
        case 0x00: h = (w / 16) * 10; break;
        case 0x01: h = (w / 4) * 3; break;
        case 0x02: h = (w / 5) * 4; break;
        default: h = (w / 16) * 9; break;
        }
        info->standard[i].width = w;
        info->standard[i].height = h;
        info->standard[i].frequency = get_bits(second, 0, 5) + 60;
    }
}

/* Up to a line feed; a 0 byte reads as a space. */
void decode_lf_string(const unsigned char *s, int n_chars, char *result)
{
    // At most n_chars characters are written, and a terminator only where a line feed is found.
    // With 13 characters and no line feed, the string ends because the 14th byte of the field is
    // still 0 from the allocation.
    for (int i = 0; i < n_chars; ++i) {
        if (s[i] == 0x0a) {
            *result++ = '\0';
            break;
        }
        *result++ = s[i] == 0x00 ? ' ' : (char)s[i];
    }
}

// Byte 3 is the tag that tells what the descriptor holds. The text fills bytes 5 to 17, the last
// 13 of the 18. Descriptors with other tags are ignored, and if a text tag occurs twice the later
// one overwrites the earlier.
void decode_display_descriptor(const unsigned char *desc, MonitorInfo *info)
{
    switch (desc[0x03]) {
    case 0xfc: decode_lf_string(desc + 5, 13, info->dsc_product_name); break;
    case 0xff: decode_lf_string(desc + 5, 13, info->dsc_serial_number); break;
    case 0xfe: decode_lf_string(desc + 5, 13, info->dsc_string); break;
    default: break;
    }
}

void decode_detailed_timing(const unsigned char *timing, DetailedTiming *detailed)
{
    static const EdidStereoType stereo[8] = {
        EDID_STEREO_NONE,
        EDID_STEREO_NONE,
        EDID_STEREO_FIELD_RIGHT,
        EDID_STEREO_FIELD_LEFT,
        EDID_STEREO_TWO_WAY_RIGHT_ON_EVEN,
        EDID_STEREO_TWO_WAY_LEFT_ON_EVEN,
        EDID_STEREO_FOUR_WAY_INTERLEAVED,
        EDID_STEREO_SIDE_BY_SIDE,
    };

    // The clock is stored in units of 10 kHz, low byte first: 0x02 0x3a is 14850, hence 148500000
    // Hz. The largest value, 65535 * 10000, still fits an int.
    detailed->pixel_clock = (timing[0x00] | timing[0x01] << 8) * 10000;
    // Active and blank sizes are 12-bit values whose upper four bits share a byte. With 0x80, 0x18
    // and 0x71 in bytes 2 to 4, the active width is 0x780 = 1920 and the blank 0x118 = 280.
    detailed->h_addr = timing[0x02] | ((timing[0x04] & 0xf0) << 4);
    detailed->h_blank = timing[0x03] | ((timing[0x04] & 0x0f) << 8);
    detailed->v_addr = timing[0x05] | ((timing[0x07] & 0xf0) << 4);
    detailed->v_blank = timing[0x06] | ((timing[0x07] & 0x0f) << 8);
    // Byte 0x0b holds the top two bits of all four porch and sync values. The horizontal ones have
    // 8 low bits and reach 1023; the vertical ones have only 4, packed together in byte 0x0a, and
    // reach 63.
    detailed->h_front_porch = timing[0x08] | get_bits(timing[0x0b], 6, 7) << 8;
    detailed->h_sync = timing[0x09] | get_bits(timing[0x0b], 4, 5) << 8;
    detailed->v_front_porch = get_bits(timing[0x0a], 4, 7) | get_bits(timing[0x0b], 2, 3) << 4;
    detailed->v_sync = get_bits(timing[0x0a], 0, 3) | get_bits(timing[0x0b], 0, 1) << 4;
    detailed->width_mm = timing[0x0c] | get_bits(timing[0x0e], 4, 7) << 8;
    detailed->height_mm = timing[0x0d] | get_bits(timing[0x0e], 0, 3) << 8;
    detailed->right_border = timing[0x0f];
    detailed->top_border = timing[0x10];

    detailed->interlaced = get_bit(timing[0x11], 7);
    detailed->stereo = stereo[(get_bits(timing[0x11], 5, 6) << 1) | get_bit(timing[0x11], 0)];

    // Bit 4 decides how bits 1 to 3 are read and which member of the connector union is filled, so
    // readers have to test digital_sync first.
    detailed->digital_sync = get_bit(timing[0x11], 4);
    if (detailed->digital_sync) {
        // A clear bit 3 means composite sync, and bit 2 then tells of serrations; with separate
        // syncs bit 2 is the vertical polarity instead. Flags of 0x18 give separate syncs, both
        // negative, and 0x1e the same with both positive.
        detailed->connector.digital.composite = !get_bit(timing[0x11], 3);
        if (detailed->connector.digital.composite) {
            detailed->connector.digital.serrations = get_bit(timing[0x11], 2);
            detailed->connector.digital.negative_vsync = 0;
        } else {
            detailed->connector.digital.serrations = 0;
            detailed->connector.digital.negative_vsync = !get_bit(timing[0x11], 2);
        }
        detailed->connector.digital.negative_hsync = !get_bit(timing[0x11], 1);
    } else {
        detailed->connector.analog.bipolar = get_bit(timing[0x11], 3);
        detailed->connector.analog.serrations = get_bit(timing[0x11], 2);
        detailed->connector.analog.sync_on_green = !get_bit(timing[0x11], 1);
    }
}

// Four descriptors of 18 bytes follow each other from offset 0x36, ending at byte 125. The timings
// among them are stored without gaps, so n_detailed_timings bounds the valid entries and can never
// exceed the four places.
void decode_descriptors(const unsigned char *edid, MonitorInfo *info)
{
    int timing_idx = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char *desc = edid + 0x36 + i * 18;
        // These two bytes are the pixel clock of a timing. A clock of 0 is impossible there, so it
        // marks a descriptor of another kind.
        if (desc[0x00] == 0x00 && desc[0x01] == 0x00) {
            decode_display_descriptor(desc, info);
        } else {
            decode_detailed_timing(desc, &info->detailed_timings[timing_idx++]);
        }
    }
    info->n_detailed_timings = timing_idx;
}

const char *yesno(int v)
{
    return v ? "yes" : "no";
}

}  // namespace

HUX_INTERNAL MonitorInfo *decode_edid(const unsigned char *edid)
{
    // The decoders rely on zeroed memory: skipped timings, missing texts and the aspect ratio
    // beside a given size are never written, and their 0 is what readers test for.
    MonitorInfo *info = (MonitorInfo *)HUX_calloc(1, sizeof(MonitorInfo));
    if (!info) {
        return nullptr;
    }
    // A wrong sum is only noted in the record. Just the header can make the function fail, and the
    // record is freed before it does.
    decode_check_sum(edid, info);
    if (!decode_header(edid)) {
        HUX_free(info);
        return nullptr;
    }
    decode_vendor_and_product_identification(edid, info);
    decode_edid_version(edid, info);
    decode_display_parameters(edid, info);
    decode_color_characteristics(edid, info);
    decode_established_timings(edid, info);
    decode_standard_timings(edid, info);
    decode_descriptors(edid, info);
    return info;
}

// The item count equals the byte count only for format 8, so the format is checked along with the
// length. Data beyond the first block is accepted but not read.
HUX_INTERNAL MonitorInfo *decode_edid_property(const unsigned char *data, int format, unsigned long items)
{
    if (!data || format != 8 || items < EDID_BLOCK_SIZE) {
        return nullptr;
    }
    return decode_edid(data);
}

// Expects a record from decode_edid. The name arrays below are indexed by enum value, so their
// order has to follow the enums in the header.
HUX_INTERNAL void dump_monitor_info(const MonitorInfo *info)
{
    printf("Checksum: %d (%s)\n", info->checksum, info->checksum ? "incorrect" : "correct");
    printf("Manufacturer Code: %s\n", info->manufacturer_code);
    printf("Product Code: 0x%x\n", info->product_code);
    printf("Serial Number: %u\n", info->serial_number);
    if (info->production_week != -1) {
        printf("Production Week: %d\n", info->production_week);
    }
    if (info->production_year != -1) {
        printf("Production Year: %d\n", info->production_year);
    }
    if (info->model_year != -1) {
        printf("Model Year: %d\n", info->model_year);
    }
    printf("EDID revision: %d.%d\n", info->major_version, info->minor_version);
    printf("Display is %s\n", info->is_digital ? "digital" : "analog");
    // Only the union member that decode_display_parameters filled may be read.
    if (info->is_digital) {
        static const char *const interfaces[] = {"undefined", "DVI", "HDMI-a", "HDMI-b", "MDDI", "DisplayPort"};
        if (info->connector.digital.bits_per_primary == -1) {
            printf("Bits Per Primary: undefined\n");
        } else {
            printf("Bits Per Primary: %d\n", info->connector.digital.bits_per_primary);
        }
        printf("Interface: %s\n", interfaces[info->connector.digital.interface]);
        printf("RGB 4:4:4: %s\n", yesno(info->connector.digital.rgb444));
        printf("YCrCb 4:4:4: %s\n", yesno(info->connector.digital.ycrcb444));
        printf("YCrCb 4:2:2: %s\n", yesno(info->connector.digital.ycrcb422));
    } else {
        static const char *const colors[] = {"undefined", "monochrome", "rgb", "other color"};
        printf("Video Signal Level: %f\n", info->connector.analog.video_signal_level);
        printf("Sync Signal Level: %f\n", info->connector.analog.sync_signal_level);
        printf("Total Signal Level: %f\n", info->connector.analog.total_signal_level);
        printf("Blank to Black: %s\n", yesno(info->connector.analog.blank_to_black));
        printf("Separate HV Sync: %s\n", yesno(info->connector.analog.separate_hv_sync));
        printf("Composite Sync on H: %s\n", yesno(info->connector.analog.composite_sync_on_h));
        printf("Composite Sync on Green: %s\n", yesno(info->connector.analog.composite_sync_on_green));
        printf("Serration on VSync: %s\n", yesno(info->connector.analog.serration_on_vsync));
        printf("Color: %s\n", colors[info->connector.analog.color_type]);
    }
    if (info->width_mm == -1) {
        printf("Width: undefined\n");
    } else {
        printf("Width: %d mm\n", info->width_mm);
    }
    if (info->height_mm == -1) {
        printf("Height: undefined\n");
    } else {
        printf("Height: %d mm\n", info->height_mm);
    }
    // Both -1 and 0 end up as undefined, so a monitor with a known size in millimetres also shows
    // no ratio.
    if (info->aspect_ratio > 0) {
        printf("Aspect Ratio: %f\n", info->aspect_ratio);
    } else {
        printf("Aspect Ratio: undefined\n");
    }
    if (info->gamma >= 0) {
        printf("Gamma: %f\n", info->gamma);
    } else {
        printf("Gamma: undefined\n");
    }
    printf("Standby: %s\n", yesno(info->standby));
    printf("Suspend: %s\n", yesno(info->suspend));
    printf("Active Off: %s\n", yesno(info->active_off));
    printf("SRGB is Standard: %s\n", yesno(info->srgb_is_standard));
    printf("Preferred Timing Includes Native: %s\n", yesno(info->preferred_timing_includes_native));
    printf("Continuous Frequency: %s\n", yesno(info->continuous_frequency));
    printf("Red X: %f\n", info->red_x);
    printf("Red Y: %f\n", info->red_y);
    printf("Green X: %f\n", info->green_x);
    printf("Green Y: %f\n", info->green_y);
    printf("Blue X: %f\n", info->blue_x);
    printf("Blue Y: %f\n", info->blue_y);
    printf("White X: %f\n", info->white_x);
    printf("White Y: %f\n", info->white_y);
    printf("Established Timings:\n");
    for (const Timing &t : info->established) {
        // The list is packed, so the first zero frequency is its end.
        if (t.frequency == 0) {
            break;
        }
        printf("  %d x %d @ %d Hz\n", t.width, t.height, t.frequency);
    }
    printf("Standard Timings:\n");
    for (const Timing &t : info->standard) {
        // Empty slots may lie between used ones, so the loop passes over them and goes on.
        if (t.frequency != 0) {
            printf("  %d x %d @ %d Hz\n", t.width, t.height, t.frequency);
        }
    }
    for (int i = 0; i < info->n_detailed_timings; ++i) {
        const DetailedTiming *timing = &info->detailed_timings[i];
        static const char *const stereo[] = {"No Stereo",
                                             "Field Sequential, Right on Sync",
                                             "Field Sequential, Left on Sync",
                                             "Interleaved, Right On Even",
                                             "Interleaved, Left On Even",
                                             "Four Way Interleaved",
                                             "Side by Side Interleaved"};
        // Only the first detailed timing can be the preferred one, and it is labelled so only when
        // the feature flag is set.
        printf("Timing%s: \n", i == 0 && info->preferred_timing_includes_native ? " (Preferred)" : "");
        printf("  Pixel Clock: %d\n", timing->pixel_clock);
        printf("  H Addressable: %d\n", timing->h_addr);
        printf("  H Blank: %d\n", timing->h_blank);
        printf("  H Front Porch: %d\n", timing->h_front_porch);
        printf("  H Sync: %d\n", timing->h_sync);
        printf("  V Addressable: %d\n", timing->v_addr);
        printf("  V Blank: %d\n", timing->v_blank);
        printf("  V Front Porch: %d\n", timing->v_front_porch);
        printf("  V Sync: %d\n", timing->v_sync);
        printf("  Width: %d mm\n", timing->width_mm);
        printf("  Height: %d mm\n", timing->height_mm);
        printf("  Right Border: %d\n", timing->right_border);
        printf("  Top Border: %d\n", timing->top_border);
        printf("  Stereo: %s\n", stereo[timing->stereo]);
        if (timing->digital_sync) {
            printf("  Digital Sync:\n");
            printf("    composite: %s\n", yesno(timing->connector.digital.composite));
            printf("    serrations: %s\n", yesno(timing->connector.digital.serrations));
            printf("    negative vsync: %s\n", yesno(timing->connector.digital.negative_vsync));
            printf("    negative hsync: %s\n", yesno(timing->connector.digital.negative_hsync));
        } else {
            printf("  Analog Sync:\n");
            printf("    bipolar: %s\n", yesno(timing->connector.analog.bipolar));
            printf("    serrations: %s\n", yesno(timing->connector.analog.serrations));
            printf("    sync on green: %s\n", yesno(timing->connector.analog.sync_on_green));
        }
    }
    printf("Detailed Product information:\n");
    printf("  Product Name: %s\n", info->dsc_product_name);
    printf("  Serial Number: %s\n", info->dsc_serial_number);
    printf("  Unspecified String: %s\n", info->dsc_string);
}
