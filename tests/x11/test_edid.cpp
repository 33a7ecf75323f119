// The EDID base-block decoder, field by field.
#include "HUX_internal.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "hux_alloc_check.h"
#include "video/x11/HUX_edid.h"

namespace {

using Block = std::array<unsigned char, 128>;

// A valid header, version 1.3, a right checksum after edit(b).
Block MakeBlock(const std::function<void(Block &)> &edit = {})
{
    // The bytes not listed are zero, so a test sets only those it is about.
    Block b = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    b[0x12] = 1;
    b[0x13] = 3;
    // The edit runs before the sum, so an edited block still has a right checksum. A test that
    // wants a wrong one changes the block after MakeBlock returns.
    if (edit) edit(b);
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += b[(size_t)i];
    // All 128 bytes must add up to 0 modulo 256. Unedited, the sum is 6 * 255 + 1 + 3 = 1534,
    // which leaves 254, so this byte is 2. A remainder of 0 gives 256, which the cast turns into
    // 0.
    b[127] = (unsigned char)(256 - sum % 256);
    return b;
}

// The decoded block is released with HUX_free, not delete. Holding it in a unique_ptr frees it
// even when a failed ASSERT leaves the test early.
struct Freer {
    void operator()(MonitorInfo *info) const { HUX_free(info); }
};
using Info = std::unique_ptr<MonitorInfo, Freer>;

Info Decode(const Block &b)
{
    return Info(decode_edid(b.data()));
}

TEST(Edid, TheHeaderIsRequiredAndTheChecksumOnlyRecorded)
{
    Info good = Decode(MakeBlock());
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->checksum, 0);
    EXPECT_EQ(good->major_version, 1);
    EXPECT_EQ(good->minor_version, 3);

    Block bad_sum = MakeBlock();
    // Changed after the checksum was set: 2 becomes 0x12, so the sum is off by 16. The block must
    // still decode, with the mismatch reported in the checksum field.
    bad_sum[127] ^= 0x10;
    Info decoded = Decode(bad_sum);
    ASSERT_NE(decoded, nullptr);
    EXPECT_NE(decoded->checksum, 0);

    for (int i = 0; i < 8; ++i) {
        Block b = MakeBlock();
        // This breaks the checksum too, but the step above showed that a wrong checksum alone does
        // not refuse a block, so a null result comes from the header.
        b[(size_t)i] ^= 0x01;
        EXPECT_EQ(Decode(b), nullptr) << "header byte " << i;
    }
}

TEST(Edid, VendorProductAndDates)
{
    Info info = Decode(MakeBlock([](Block &b) {
        // The maker code is big-endian with five bits a letter: 0x0443 splits into 1, 2 and 3,
        // which are A, B and C. The product code and the serial number are little-endian, so 0x34
        // 0x12 reads as 0x1234.
        b[0x08] = 0x04;
        b[0x09] = 0x43;
        b[0x0a] = 0x34;
        b[0x0b] = 0x12;
        b[0x0c] = 0x78;
        b[0x0d] = 0x56;
        b[0x0e] = 0x34;
        b[0x0f] = 0x92;
        // Week 0xff turns the next byte into a model year, 1990 + 30 = 2020, and leaves both
        // production fields at -1.
        b[0x10] = 0xff;
        b[0x11] = 30;
    }));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->manufacturer_code, "ABC");
    EXPECT_EQ(info->product_code, 0x1234);
    EXPECT_EQ(info->serial_number, 0x92345678u);
    EXPECT_EQ(info->production_week, -1);
    EXPECT_EQ(info->production_year, -1);
    EXPECT_EQ(info->model_year, 2020);

    // Any other week makes the same byte a production year. Week 0 means that no week is given, so
    // only the week is -1 while the year still counts.
    struct {
        unsigned char week;
        int expected_week;
    } weeks[] = {{10, 10}, {0, -1}};
    for (const auto &w : weeks) {
        info = Decode(MakeBlock([&](Block &b) {
            b[0x10] = w.week;
            b[0x11] = 30;
        }));
        EXPECT_EQ(info->production_week, w.expected_week);
        EXPECT_EQ(info->production_year, 2020);
        EXPECT_EQ(info->model_year, -1);
    }
}

TEST(Edid, DigitalAndAnalogInputs)
{
    // Bit 7 marks a digital input, bits 6-4 give the depth and bits 3-0 the interface. 0xA5 holds
    // depth code 2, which is 2 * 2 + 4 = 8 bits, and interface 5. Depth codes 0 and 7 name no
    // depth and give -1.
    struct {
        unsigned char input;
        int bits;
        EdidInterface interface;
    } digital[] = {
        {0xA5, 8, EDID_INTERFACE_DISPLAY_PORT},
        {0x92, 6, EDID_INTERFACE_HDMI_A},
        {0x8F, -1, EDID_INTERFACE_UNDEFINED},  // bits 0, interface 15
        {0xF1, -1, EDID_INTERFACE_DVI},        // bits 7
    };
    for (const auto &c : digital) {
        Info info = Decode(MakeBlock([&](Block &b) {
            b[0x14] = c.input;
            b[0x18] = 0x18;  // YCrCb 4:4:4 and 4:2:2
        }));
        SCOPED_TRACE((int)c.input);
        EXPECT_TRUE(info->is_digital);
        EXPECT_EQ(info->connector.digital.bits_per_primary, c.bits);
        EXPECT_EQ(info->connector.digital.interface, c.interface);
        EXPECT_EQ(info->connector.digital.rgb444, 1);
        EXPECT_EQ(info->connector.digital.ycrcb444, 1);
        EXPECT_EQ(info->connector.digital.ycrcb422, 1);
    }

    // With bit 7 clear, bits 6-5 pick one of four sets of signal levels: 0x20 is code 1, so 0.714
    // and 0.286. The colour type comes from bits 4-3 of the features byte, where 0x08 is code 1,
    // RGB.
    struct {
        unsigned char input, features;
        double video, sync, total;
        EdidColorType color;
    } analog[] = {
        {0x1F, 0x00, 0.7, 0.3, 1.0, EDID_COLOR_MONOCHROME},
        {0x20, 0x08, 0.714, 0.286, 1.0, EDID_COLOR_RGB},
        {0x40, 0x10, 1.0, 0.4, 1.4, EDID_COLOR_OTHER},
        {0x60, 0x18, 0.7, 0.0, 0.7, EDID_COLOR_UNDEFINED},
    };
    for (const auto &c : analog) {
        Info info = Decode(MakeBlock([&](Block &b) {
            b[0x14] = c.input;
            b[0x18] = c.features;
        }));
        SCOPED_TRACE((int)c.input);
        EXPECT_FALSE(info->is_digital);
        EXPECT_DOUBLE_EQ(info->connector.analog.video_signal_level, c.video);
        EXPECT_DOUBLE_EQ(info->connector.analog.sync_signal_level, c.sync);
        EXPECT_DOUBLE_EQ(info->connector.analog.total_signal_level, c.total);
        EXPECT_EQ(info->connector.analog.color_type, c.color);
        // The rows set either all five low bits (0x1F) or none of them, so one expected value
        // serves for both flags.
        const int flags = c.input & 0x1F ? 1 : 0;
        EXPECT_EQ(info->connector.analog.blank_to_black, flags);
        EXPECT_EQ(info->connector.analog.serration_on_vsync, flags);
    }
}

TEST(Edid, SizeAspectGammaAndFeatures)
{
    // Sizes are stored in centimetres, so 60 by 34 becomes 600 by 340 mm and the aspect ratio is
    // left at 0.0. A zero in either byte means that no size is known, and both lengths are -1.
    struct {
        unsigned char h, v;
        int width, height;
        double aspect;
    } sizes[] = {
        {0, 0, -1, -1, -1.0},
        {60, 34, 600, 340, 0.0},
        {79, 0, -1, -1, 100.0 / 178},
        {0, 79, -1, -1, 178.0 / 100},
    };
    for (const auto &c : sizes) {
        Info info = Decode(MakeBlock([&](Block &b) {
            b[0x15] = c.h;
            b[0x16] = c.v;
        }));
        SCOPED_TRACE(testing::Message() << (int)c.h << "x" << (int)c.v);
        EXPECT_EQ(info->width_mm, c.width);
        EXPECT_EQ(info->height_mm, c.height);
        EXPECT_NEAR(info->aspect_ratio, c.aspect, 1e-9);
    }

    Info info = Decode(MakeBlock([](Block &b) {
        // Gamma is stored as value * 100 - 100, so 0x78 = 120 gives 220 / 100 = 2.2. In 0xE7 bits
        // 7-5 are the three power states and bits 2-0 the last three flags checked below.
        b[0x17] = 0x78;
        b[0x18] = 0xE7;
    }));
    EXPECT_DOUBLE_EQ(info->gamma, 2.2);
    EXPECT_EQ(info->standby, 1);
    EXPECT_EQ(info->suspend, 1);
    EXPECT_EQ(info->active_off, 1);
    EXPECT_EQ(info->srgb_is_standard, 1);
    EXPECT_EQ(info->preferred_timing_includes_native, 1);
    EXPECT_EQ(info->continuous_frequency, 1);
    // 0xff means that no gamma is given; taken as a number it would read as 3.55.
    EXPECT_DOUBLE_EQ(Decode(MakeBlock([](Block &b) { b[0x17] = 0xff; }))->gamma, -1.0);
}

TEST(Edid, ChromaticityIsATenBitFraction)
{
    // Each coordinate has its upper eight bits in a byte of its own and its lower two packed with
    // others. Red x is 0xA0 * 4 + 2 = 642, or about 0.627. Red y shares byte 0x19 with it and must
    // stay 0, which shows that the neighbouring bits do not leak in.
    Info info = Decode(MakeBlock([](Block &b) {
        b[0x19] = 0x80;  // red x low bits 10
        b[0x1a] = 0x01;  // white y low bits 01
        b[0x1b] = 0xA0;
        b[0x22] = 0x54;
    }));
    EXPECT_DOUBLE_EQ(info->red_x, (0xA0 * 4 + 2) / 1024.0);
    EXPECT_DOUBLE_EQ(info->red_y, 0.0);
    EXPECT_DOUBLE_EQ(info->white_y, (0x54 * 4 + 1) / 1024.0);
}

TEST(Edid, EstablishedAndStandardTimings)
{
    Info info = Decode(MakeBlock([](Block &b) {
        b[0x23] = 0x21;  // 800x600@60, 640x480@60
        b[0x24] = 0x01;  // 1280x1024@75
        b[0x25] = 0x81;  // bit 0 is reserved; 1152x870@75
        const unsigned char standard[16] = {0x01, 0x01, 0xD1, 0xC0, 0x81, 0x00, 0x81, 0x40,
                                            0x81, 0x80, 0x45, 0x01, 0xA9, 0xCF, 0x00, 0x00};
        std::copy(standard, standard + 16, b.begin() + 0x26);
    }));
    // Modes are packed without gaps, bit 0 before the higher bits of a byte: 0x21 gives 800x600
    // from bit 0, then 640x480 from bit 5. The zero entry shows that the reserved bit added
    // nothing.
    const Timing established[] = {{800, 600, 60}, {640, 480, 60}, {1280, 1024, 75}, {1152, 870, 75}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(info->established[i].width, established[i].width) << i;
        EXPECT_EQ(info->established[i].height, established[i].height) << i;
        EXPECT_EQ(info->established[i].frequency, established[i].frequency) << i;
    }
    // Unlike the list above, each pair keeps its slot, so the unused 01 01 leaves a zero entry in
    // front. For D1 C0 the width is (209 + 31) * 8 = 1920, the top two bits choose 16:9 and so
    // 1080 lines, and the low six bits plus 60 give the rate.
    const Timing standard[] = {{0, 0, 0},        {1920, 1080, 60}, {1280, 800, 60}, {1280, 960, 60},
                               {1280, 1024, 60}, {0, 0, 0},        {1600, 900, 75}, {248, 150, 60}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(info->standard[i].width, standard[i].width) << i;
        EXPECT_EQ(info->standard[i].height, standard[i].height) << i;
        EXPECT_EQ(info->standard[i].frequency, standard[i].frequency) << i;
    }
}

TEST(Edid, DescriptorsGiveTimingsAndTexts)
{
    // The clock is little-endian in units of 10 kHz: 0x3A02 = 14850 gives 148500000. Sizes have
    // their upper bits in a shared byte: 0x71 adds 7 to 0x80 for 0x780 = 1920 and 1 to 0x18 for
    // 0x118 = 280.
    const unsigned char timing1080p[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                           0x2C, 0x45, 0x00, 0x58, 0x54, 0x21, 0x00, 0x00, 0x1E};
    Info info = Decode(MakeBlock([&](Block &b) {
        std::copy(timing1080p, timing1080p + 18, b.begin() + 0x36);
        const char name[] = "PANEL 27\n    ";
        // The four slots are 18 bytes apart. Two zero bytes at the start, where a timing has its
        // clock, mark a slot as something else, and the byte at offset 3 says what: 0xfc is the
        // name, 0xff the serial number. The text starts at offset 5 and a line feed ends it.
        b[0x48 + 3] = 0xfc;
        std::copy(name, name + 13, b.begin() + 0x48 + 5);
        b[0x5a + 3] = 0xff;
        const char serial[13] = {'S', 'N', 0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
        std::copy(serial, serial + 13, b.begin() + 0x5a + 5);
        b[0x6c + 3] = 0x10;  // a dummy descriptor
    }));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->dsc_product_name, "PANEL 27");
    EXPECT_STREQ(info->dsc_serial_number, "SN 1234567890") << "a 0 byte is a space, no line feed: all 13";
    EXPECT_STREQ(info->dsc_string, "");
    ASSERT_EQ(info->n_detailed_timings, 1);
    const DetailedTiming &t = info->detailed_timings[0];
    EXPECT_EQ(t.pixel_clock, 148500000);
    EXPECT_EQ(t.h_addr, 1920);
    EXPECT_EQ(t.h_blank, 280);
    EXPECT_EQ(t.h_front_porch, 88);
    EXPECT_EQ(t.h_sync, 44);
    EXPECT_EQ(t.v_addr, 1080);
    EXPECT_EQ(t.v_blank, 45);
    EXPECT_EQ(t.v_front_porch, 4);
    EXPECT_EQ(t.v_sync, 5);
    EXPECT_EQ(t.width_mm, 600);
    EXPECT_EQ(t.height_mm, 340);
    EXPECT_EQ(t.interlaced, 0);
    EXPECT_EQ(t.stereo, EDID_STEREO_NONE);
    EXPECT_EQ(t.digital_sync, 1);
    EXPECT_EQ(t.connector.digital.composite, 0);
    EXPECT_EQ(t.connector.digital.serrations, 0);
    EXPECT_EQ(t.connector.digital.negative_vsync, 0);
    EXPECT_EQ(t.connector.digital.negative_hsync, 0);
}

TEST(Edid, StereoAndSyncFlagsOfDetailedTimings)
{
    // The mode is in bits 6, 5 and 0. Bit 0 only picks a variant of what bits 6-5 choose, so 0x01
    // alone is still no stereo.
    struct {
        unsigned char flags;
        EdidStereoType stereo;
    } stereo[] = {
        {0x00, EDID_STEREO_NONE},
        {0x01, EDID_STEREO_NONE},
        {0x20, EDID_STEREO_FIELD_RIGHT},
        {0x21, EDID_STEREO_FIELD_LEFT},
        {0x40, EDID_STEREO_TWO_WAY_RIGHT_ON_EVEN},
        {0x41, EDID_STEREO_TWO_WAY_LEFT_ON_EVEN},
        {0x60, EDID_STEREO_FOUR_WAY_INTERLEAVED},
        {0x61, EDID_STEREO_SIDE_BY_SIDE},
    };
    for (const auto &c : stereo) {
        Info info = Decode(MakeBlock([&](Block &b) {
            // A clock other than zero is what makes the slot a timing.
            b[0x36] = 1;
            b[0x36 + 17] = c.flags;
        }));
        EXPECT_EQ(info->detailed_timings[0].stereo, c.stereo) << (int)c.flags;
        // Bit 4 is clear in each row, so the sync is analog. The field is the inverse of bit 1:
        // clear here gives 1, set in 0x0E below gives 0.
        EXPECT_EQ(info->detailed_timings[0].connector.analog.sync_on_green, 1);
    }

    // Digital composite sync with serrations; analog bipolar.
    Info info = Decode(MakeBlock([](Block &b) {
        b[0x36] = 1;
        b[0x36 + 17] = 0x94;  // interlaced, digital, composite, serrations
        b[0x48] = 1;
        b[0x48 + 17] = 0x0E;  // analog: bipolar, serrations, no sync on green
    }));
    ASSERT_EQ(info->n_detailed_timings, 2);
    const DetailedTiming &d = info->detailed_timings[0];
    EXPECT_EQ(d.interlaced, 1);
    EXPECT_EQ(d.connector.digital.composite, 1);
    EXPECT_EQ(d.connector.digital.serrations, 1);
    // With composite sync, bit 2 means serrations and says nothing about vertical polarity, so
    // this stays 0. Bit 1 is clear in 0x94, which makes hsync negative.
    EXPECT_EQ(d.connector.digital.negative_vsync, 0);
    EXPECT_EQ(d.connector.digital.negative_hsync, 1);
    const DetailedTiming &a = info->detailed_timings[1];
    EXPECT_EQ(a.digital_sync, 0);
    EXPECT_EQ(a.connector.analog.bipolar, 1);
    EXPECT_EQ(a.connector.analog.serrations, 1);
    EXPECT_EQ(a.connector.analog.sync_on_green, 0);
}

TEST(Edid, PropertiesAreDecodedOnlyWhenTheyHoldAWholeBlock)
{
    const Block b = MakeBlock();
    // Items are counted in units of the format, so only format 8 gives plain bytes. 128 items of
    // format 32 hold enough data but are refused, since Xlib hands them over as longs. More than
    // one block, as in 256, is accepted.
    struct {
        int format;
        unsigned long items;
        bool decoded;
    } cases[] = {{8, 128, true}, {8, 256, true}, {8, 127, false}, {8, 20, false}, {32, 128, false}, {16, 128, false}};
    for (const auto &c : cases) {
        Info info(decode_edid_property(b.data(), c.format, c.items));
        EXPECT_EQ(info != nullptr, c.decoded) << c.format << " " << c.items;
    }
    // Format and count are valid here, so the null pointer alone causes the refusal.
    EXPECT_EQ(decode_edid_property(nullptr, 8, 128), nullptr);
}

TEST(Edid, TheDumpLabelsEveryField)
{
    Info info = Decode(MakeBlock([](Block &b) {
        // Fields left at zero still print: three zero letters come out as @, the character before
        // A, a gamma byte of 0 is 100 / 100 = 1, and a clock of 1 is 10000 Hz.
        b[0x14] = 0xA5;
        b[0x36] = 1;
    }));
    testing::internal::CaptureStdout();
    dump_monitor_info(info.get());
    const std::string out = testing::internal::GetCapturedStdout();
    // Each label is searched for on its own, so the order of the lines is not checked.
    for (const char *label :
         {"Checksum: 0 (correct)\n", "Manufacturer Code: @@@\n", "Interface: DisplayPort\n", "Width: undefined\n",
          "Gamma: 1.000000\n", "  Pixel Clock: 10000\n", "  Product Name: \n"})
        EXPECT_NE(out.find(label), std::string::npos) << label;
}

}  // namespace
