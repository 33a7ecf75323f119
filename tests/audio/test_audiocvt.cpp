// The one-shot conversion chain: argument checks, the chain's shape and
// sizes, and known sample values through every pair of formats.
#include <climits>

#include "audio_test_util.h"
#include "hux_alloc_check.h"

using namespace hux_test;

namespace {

// Feeds tables of arguments to HUX_BuildAudioCVT and checks either the refusal and its error text
// or the shape of the chain it sets up. The later tests run real bytes through HUX_ConvertAudio,
// mostly by way of ConvertOnce, which builds, converts in one buffer and returns the result. For
// the sweep over format pairs, KnownSamples gives raw values with their float equivalents,
// FromFloat computes the target value, and Encode lays both out as bytes. Error texts live in the
// library's error state, so each is read straight after the call that sets it.
struct BuildError {
    HUX_AudioFormat sf;
    int sc, sr;
    HUX_AudioFormat df;
    int dc, dr;
    const char *error;
};

TEST(AudioCVT, BuildRefusesBadArgumentsWithTheirTexts)
{
    // The first eight rows each break a single argument. The last three are valid field by field,
    // but they combine a rate change with 3, 5 or 7 destination channels, and that combination is
    // refused.
    const BuildError cases[] = {
        {0x8018, 2, 44100, HUX_AUDIO_S16, 2, 44100, "Invalid source format"},
        {HUX_AUDIO_S16, 2, 44100, 0x0020, 2, 44100, "Invalid destination format"},
        {HUX_AUDIO_S16, 0, 44100, HUX_AUDIO_S16, 2, 44100, "Invalid source channels"},
        {HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 9, 44100, "Invalid destination channels"},
        {HUX_AUDIO_S16, 2, 0, HUX_AUDIO_S16, 2, 44100, "Source rate is equal to or less than zero"},
        {HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 2, -1, "Destination rate is equal to or less than zero"},
        {HUX_AUDIO_S16, 2, 4194303, HUX_AUDIO_S16, 2, 44100, "Source rate is too high"},
        {HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 2, 4194303, "Destination rate is too high"},
        {HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 3, 48000, "No conversion available for these rates"},
        {HUX_AUDIO_F32, 6, 44100, HUX_AUDIO_F32, 5, 48000, "No conversion available for these rates"},
        {HUX_AUDIO_U8, 1, 8000, HUX_AUDIO_S16, 7, 22050, "No conversion available for these rates"},
    };
    for (const BuildError &c : cases) {
        HUX_AudioCVT cvt;
        // The struct is filled with a nonzero pattern so that needed == 0 further down proves the
        // failing build wrote the field, rather than finding it zero by luck.
        std::memset(&cvt, 0x55, sizeof(cvt));
        EXPECT_EQ(HUX_BuildAudioCVT(&cvt, c.sf, (uint8_t)c.sc, c.sr, c.df, (uint8_t)c.dc, c.dr), -1) << c.error;
        EXPECT_STREQ(HUX_GetError(), c.error);
        EXPECT_EQ(cvt.needed, 0) << c.error;
    }
    EXPECT_EQ(HUX_BuildAudioCVT(nullptr, HUX_AUDIO_S16, 2, 1, HUX_AUDIO_S16, 2, 1), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'cvt' is invalid");

    HUX_AudioCVT cvt;
    // 4194302 is one below the rate refused in the table, so the two together pin the exact limit.
    // The result 1 means that a conversion is needed.
    EXPECT_EQ(HUX_BuildAudioCVT(&cvt, HUX_AUDIO_S16, 2, 4194302, HUX_AUDIO_S16, 2, 44100), 1);
}

// Expected outcome of a successful build. len_mult is the factor for the working buffer, which
// ConvertOnce uses to size its allocation, while len_ratio is final length over source length; the
// first can exceed the second because a middle step may be wider than the output.
struct Shape {
    HUX_AudioFormat sf;
    int sc, sr;
    HUX_AudioFormat df;
    int dc, dr;
    int result, filters, len_mult;
    double len_ratio;
};

TEST(AudioCVT, ChainLengthAndSizeFactors)
{
    // For U8 mono to S16MSB with six channels, one source byte becomes a 4-byte float in each of 6
    // channels, so len_mult is 24; the 16-bit result then halves that to a len_ratio of 12. The
    // rows that change rate expect twice the largest growth: 22050 to 44100 from S16 to float
    // grows by 2 * 2 = 4, and len_mult is 8.
    const Shape cases[] = {
        {HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 2, 44100, 0, 0, 1, 1.0},
        {HUX_AUDIO_S16LSB, 2, 44100, HUX_AUDIO_S16MSB, 2, 44100, 1, 1, 1, 1.0},
        {HUX_AUDIO_U8, 2, 44100, HUX_AUDIO_U8, 2, 44100, 0, 0, 1, 1.0},
        {HUX_AUDIO_S16LSB, 2, 22050, HUX_AUDIO_F32LSB, 2, 44100, 1, 2, 8, 4.0},
        {HUX_AUDIO_U8, 1, 44100, HUX_AUDIO_S16MSB, 6, 44100, 1, 4, 24, 12.0},
        {HUX_AUDIO_F32MSB, 8, 48000, HUX_AUDIO_S16MSB, 2, 16000, 1, 5, 2, 1.0 / 3.0 / 4.0 / 2.0},
        {HUX_AUDIO_S32MSB, 1, 11025, HUX_AUDIO_U8, 2, 44100, 1, 5, 16, 2.0 * 4.0 / 4.0},
    };
    for (const Shape &c : cases) {
        HUX_AudioCVT cvt;
        EXPECT_EQ(HUX_BuildAudioCVT(&cvt, c.sf, (uint8_t)c.sc, c.sr, c.df, (uint8_t)c.dc, c.dr), c.result);
        EXPECT_EQ(cvt.needed, c.result);
        EXPECT_EQ(cvt.filter_index, c.filters) << c.sf << " -> " << c.df;
        EXPECT_EQ(cvt.len_mult, c.len_mult) << c.sf << " -> " << c.df;
        EXPECT_DOUBLE_EQ(cvt.len_ratio, c.len_ratio) << c.sf << " -> " << c.df;
        EXPECT_DOUBLE_EQ(cvt.rate_incr, (double)c.dr / c.sr);
        // The filter list ends with a null entry, so the slot just past the last filter must be
        // null even when the chain is empty.
        EXPECT_EQ(cvt.filters[c.filters], nullptr);
    }
}

TEST(AudioCVT, RecordLayoutIsPacked)
{
    // The terms are the field sizes in order and add up to 128 bytes with no padding. With natural
    // alignment the 8-byte len_ratio would move from offset 36 to 40, and the fields after it
    // would shift too.
    EXPECT_EQ(sizeof(HUX_AudioCVT), 4u + 2 + 2 + 8 + 8 + 4 + 4 + 4 + 8 + 10 * 8 + 4);
    EXPECT_EQ(offsetof(HUX_AudioCVT, len_ratio), 36u);
    EXPECT_EQ(offsetof(HUX_AudioCVT, filter_index), 124u);
}

TEST(AudioCVT, ConvertNeedsABuffer)
{
    HUX_AudioCVT cvt;
    // Result 0 means that nothing has to be converted, yet the missing buffer must still be
    // reported. Once a buffer is set, the same struct converts without being rebuilt, and the
    // length passes through unchanged.
    ASSERT_EQ(HUX_BuildAudioCVT(&cvt, HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 2, 44100), 0);
    cvt.buf = nullptr;
    cvt.len = 4;
    EXPECT_EQ(HUX_ConvertAudio(&cvt), -1);
    EXPECT_STREQ(HUX_GetError(), "No buffer allocated for conversion");

    uint8_t data[4] = {1, 2, 3, 4};
    cvt.buf = data;
    EXPECT_EQ(HUX_ConvertAudio(&cvt), 0);
    EXPECT_EQ(cvt.len_cvt, 4);
    EXPECT_EQ(data[0], 1);
}

TEST(AudioCVT, ByteSwapOnlyChain)
{
    const std::vector<uint8_t> in = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(ConvertOnce(HUX_AUDIO_S16LSB, 1, 8000, HUX_AUDIO_S16MSB, 1, 8000, in),
              (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03, 0x06, 0x05}));
    // A 32-bit float that only changes byte order has its four bytes reversed; no arithmetic
    // touches the value, so arbitrary bytes can be used.
    EXPECT_EQ(ConvertOnce(HUX_AUDIO_F32MSB, 1, 8000, HUX_AUDIO_F32LSB, 1, 8000, {1, 2, 3, 4}),
              (std::vector<uint8_t>{4, 3, 2, 1}));
}

// ---- Known values through every pair of formats ----

const HUX_AudioFormat kFormats[] = {HUX_AUDIO_U8,     HUX_AUDIO_S8,     HUX_AUDIO_U16LSB, HUX_AUDIO_S16LSB,
                                    HUX_AUDIO_U16MSB, HUX_AUDIO_S16MSB, HUX_AUDIO_S32LSB, HUX_AUDIO_S32MSB,
                                    HUX_AUDIO_F32LSB, HUX_AUDIO_F32MSB};

// A sample as its raw value: integer for the integer formats, float bits
// for the float formats.
struct Sample {
    int64_t raw;
    float value;  // as float, by the conversion rule
};

// Minimum, a quarter and maximum of each kind, with their float values.
std::vector<Sample> KnownSamples(HUX_AudioFormat f)
{
    auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, 4);
        return (int64_t)b;
    };
    // Clearing bit 0x1000 lets the big- and little-endian forms of a kind share a case, since byte
    // order matters only in Encode.
    switch (f & ~0x1000) {
    // Unsigned formats are centred on half their range: 0xA0 is 160, and 160 / 128 - 1 = 0.25. The
    // maximum gives 255 / 128 - 1 = 0.9921875, so it stays just below 1.
    case HUX_AUDIO_U8: return {{0x00, -1.0f}, {0xA0, 0.25f}, {0xFF, 0.9921875f}};
    case HUX_AUDIO_S8: return {{-128, -1.0f}, {32, 0.25f}, {127, 0.9921875f}};
    case HUX_AUDIO_U16: return {{0, -1.0f}, {0xA000, 0.25f}, {0xFFFF, 0.999969482421875f}};
    case HUX_AUDIO_S16: return {{-32768, -1.0f}, {0x2000, 0.25f}, {32767, 0.999969482421875f}};
    // S32 is reduced to its upper 24 bits and divided by 8388607. The minimum becomes -8388608 /
    // 8388607, slightly below -1, and the maximum becomes exactly 1.
    case HUX_AUDIO_S32:
        return {{INT32_MIN, -1.0000001192092896f}, {0x20000000, 2097152 * 1.1920930376163597e-07f}, {INT32_MAX, 1.0f}};
    default: return {{bits(-1.0f), -1.0f}, {bits(0.25f), 0.25f}, {bits(1.0f), 1.0f}};
    }
}

// The scalar rule from float to each integer kind; float keeps its bits.
int64_t FromFloat(HUX_AudioFormat f, float x)
{
    // The cast drops the fraction towards zero. The range tests come first, so only values
    // strictly between -1 and 1 are scaled: 0.25 becomes 158 in U8 (158.75 cut) and 8191 in S16
    // (8191.75 cut).
    auto trunc = [](float v) { return (int64_t)v; };
    switch (f & ~0x1000) {
    case HUX_AUDIO_U8: return x >= 1.0f ? 255 : x <= -1.0f ? 0 : trunc((x + 1.0f) * 127.0f);
    case HUX_AUDIO_S8: return x >= 1.0f ? 127 : x <= -1.0f ? -128 : trunc(x * 127.0f);
    case HUX_AUDIO_U16: return x >= 1.0f ? 65535 : x <= -1.0f ? 0 : trunc((x + 1.0f) * 32767.0f);
    case HUX_AUDIO_S16: return x >= 1.0f ? 32767 : x <= -1.0f ? -32768 : trunc(x * 32767.0f);
    case HUX_AUDIO_S32:
        // Only 24 bits are produced and moved up by 8, which leaves the low byte zero: 0.25 gives
        // 2097151, then 0x1FFFFF00. The shift is done unsigned because shifting a negative signed
        // value left was undefined before C++20.
        return x >= 1.0f ? INT32_MAX
            : x <= -1.0f ? INT32_MIN
                         : (int64_t)(int32_t)((uint32_t)trunc(x * 8388607.0f) << 8);
    default: {
        uint32_t b;
        std::memcpy(&b, &x, 4);
        return b;
    }
    }
}

void Encode(HUX_AudioFormat f, int64_t raw, std::vector<uint8_t> &out)
{
    const int size = HUX_AUDIO_BITSIZE(f) / 8;
    const uint64_t u = (uint64_t)raw;
    for (int i = 0; i < size; ++i) {
        // Big-endian formats send the highest byte first. 0x2000 as 16 bits uses shifts 8 and 0
        // and gives 0x20, 0x00; a negative raw value works as well because its low bytes are
        // already two's complement.
        const int shift = HUX_AUDIO_ISBIGENDIAN(f) ? 8 * (size - 1 - i) : 8 * i;
        out.push_back((uint8_t)(u >> shift));
    }
}

std::string Name(HUX_AudioFormat f)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%04x", f);
    return text;
}

TEST(AudioCVT, KnownSamplesThroughEveryPairOfFormats)
{
    for (HUX_AudioFormat sf : kFormats) {
        for (HUX_AudioFormat df : kFormats) {
            std::vector<uint8_t> in, expected;
            for (const Sample &s : KnownSamples(sf)) {
                Encode(sf, s.raw, in);
                // The same kind on both sides needs at most a byte swap and must keep the raw
                // value. Going through float would lose a step: 0x2000 in S16 is 8192 but would
                // come back as 8191.
                const bool same_kind = (sf & ~0x1000) == (df & ~0x1000);
                Encode(df, same_kind ? s.raw : FromFloat(df, s.value), expected);
            }
            // Three samples are too few for any vector block: the scalar rule
            // applies to each.
            EXPECT_EQ(ConvertOnce(sf, 1, 44100, df, 1, 44100, in), expected) << Name(sf) << " -> " << Name(df);
        }
    }
}

}  // namespace
