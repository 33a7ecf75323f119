// Mixing: volume, clipping and byte order in every format.
#include <cfloat>
#include <climits>

#include "audio_test_util.h"
#include "audio/HUX_mixer_c.h"

namespace {

// Checks mixing in two ways: against a table of worked sums, and by running HUX_MixAudioFormatWith
// with the vector loops on and off and comparing the bytes. Put and Get turn numbers into sample
// bytes and back in the format's byte order, and Bits lets floats travel as their bit patterns, so
// one integer type serves every format. Mixing overwrites the destination, so each comparison
// copies it before the first run. The vector tests are skipped where SSE2 is absent.
struct MixCase {
    HUX_AudioFormat format;
    int64_t dst, src;
    int volume;
    int64_t want;
};

// Stores the low bytes of v, least significant first or last as the format asks: 1000 is 0x03E8,
// so S16MSB gets 03 E8 and S16LSB gets E8 03. Shifting as unsigned keeps negative values in two's
// complement.
void Put(HUX_AudioFormat f, int64_t v, uint8_t *p)
{
    const int size = HUX_AUDIO_BITSIZE(f) / 8;
    for (int i = 0; i < size; ++i) p[HUX_AUDIO_ISBIGENDIAN(f) ? size - 1 - i : i] = (uint8_t)((uint64_t)v >> (8 * i));
}

// The inverse of Put, widening the sample to 64 bits.
int64_t Get(HUX_AudioFormat f, const uint8_t *p)
{
    const int size = HUX_AUDIO_BITSIZE(f) / 8;
    uint64_t u = 0;
    for (int i = 0; i < size; ++i) u |= (uint64_t)p[HUX_AUDIO_ISBIGENDIAN(f) ? size - 1 - i : i] << (8 * i);
    // Sign extension: 0xFFFD in a 16-bit format has bit 15 set and becomes -3. The size test keeps
    // the shift below 64, where it would be undefined.
    if (HUX_AUDIO_ISSIGNED(f) && size < 8 && (u >> (8 * size - 1)) & 1) u |= ~0ULL << (8 * size);
    return (int64_t)u;
}

// Goes through uint32_t, so the result is never negative, even for a negative float; 1.0f gives
// 0x3F800000.
int64_t Bits(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}

TEST(AudioMix, EveryFormatClipsToItsRange)
{
    // The source is scaled by volume / 128, rounding toward zero: S8 10 with -3 at 64 adds -1 and
    // gives 9. Unsigned formats are mixed around their midpoint: U8 200 + 200 is 72 + 72 = 144,
    // clipped to 127 and stored as 255. In 32 bits a scaled source past the range clips where the
    // 16-bit one wraps.
    const MixCase cases[] = {
        {HUX_AUDIO_U8, 77, 128, 100, 77},
        {HUX_AUDIO_U8, 200, 200, 128, 255},
        {HUX_AUDIO_U8, 20, 10, 128, 0},
        {HUX_AUDIO_U8, 128, 192, 64, 160},
        {HUX_AUDIO_S8, 100, 100, 128, 127},
        {HUX_AUDIO_S8, -100, -100, 128, -128},
        {HUX_AUDIO_S8, 10, -3, 64, 9},
        {HUX_AUDIO_S16LSB, 30000, 10000, 128, 32767},
        {HUX_AUDIO_S16LSB, -30000, -10000, 128, -32768},
        {HUX_AUDIO_S16LSB, 0, 1000, 64, 500},
        {HUX_AUDIO_S16LSB, 0, -3, 64, -1},
        {HUX_AUDIO_S16LSB, 0, 20000, 256, -25536},  // the scaled source keeps to 16 bits
        {HUX_AUDIO_S16MSB, 30000, 10000, 128, 32767},
        {HUX_AUDIO_S16MSB, 1, 2, 128, 3},
        {HUX_AUDIO_U16LSB, 32768, 12345, 128, 12345},
        {HUX_AUDIO_U16LSB, 60000, 60000, 128, 65535},
        {HUX_AUDIO_U16MSB, 32768, 54321, 128, 54321},
        {HUX_AUDIO_U16MSB, 1000, 1000, 128, 0},
        {HUX_AUDIO_S32LSB, INT32_MAX - 5, 100, 128, INT32_MAX},
        {HUX_AUDIO_S32LSB, INT32_MIN, -1, 128, INT32_MIN},
        {HUX_AUDIO_S32LSB, 0, INT32_MAX, 256, INT32_MAX},
        {HUX_AUDIO_S32MSB, 5, -7, 64, 2},
        {HUX_AUDIO_F32LSB, Bits(0.5f), Bits(0.75f), 128, Bits(1.25f)},
        {HUX_AUDIO_F32MSB, Bits(0.5f), Bits(0.75f), 64, Bits(0.875f)},
        {HUX_AUDIO_F32LSB, Bits(3e38f), Bits(3e38f), 128, Bits(3.4028234663852886e38f)},
    };
    for (const MixCase &c : cases) {
        // Four bytes hold one sample of the widest format in the table.
        uint8_t dst[4], src[4];
        Put(c.format, c.dst, dst);
        Put(c.format, c.src, src);
        HUX_MixAudioFormat(dst, src, c.format, HUX_AUDIO_BITSIZE(c.format) / 8, c.volume);
        EXPECT_EQ(Get(c.format, dst), c.want)
            << "format " << c.format << ": " << c.dst << " + " << c.src << " at " << c.volume;
    }
}

TEST(AudioMix, VolumeZeroLengthAndUnknownFormat)
{
    uint8_t dst[5] = {1, 0, 2, 0, 9}, src[5] = {10, 0, 20, 0, 30};
    HUX_ClearError();
    // Volume 0 returns before the format is looked at, so even an unknown one leaves no error.
    HUX_MixAudioFormat(dst, src, 0x1234, 5, 0);
    EXPECT_STREQ(HUX_GetError(), "");
    HUX_MixAudioFormat(dst, src, HUX_AUDIO_S16LSB, 5, 0);
    EXPECT_EQ(dst[0], 1);

    // Five bytes are two 16-bit samples and one odd byte: 1 + 10 and 2 + 20 are mixed.
    HUX_MixAudioFormat(dst, src, HUX_AUDIO_S16LSB, 5, 128);
    EXPECT_EQ(dst[0], 11);
    EXPECT_EQ(dst[2], 22);
    EXPECT_EQ(dst[4], 9);  // half a sample is left alone

    HUX_MixAudioFormat(dst, src, 0x1234, 5, 128);
    EXPECT_STREQ(HUX_GetError(), "HUX_MixAudioFormat(): unknown audio format");
    EXPECT_EQ(dst[0], 11);
}

TEST(AudioMix, NullBuffersAreRefusedWhenThereIsSomethingToMix)
{
    uint8_t dst[4] = {1, 0, 2, 0}, src[4] = {10, 0, 20, 0};
    HUX_ClearError();
    HUX_MixAudioFormat(nullptr, src, HUX_AUDIO_S16LSB, 4, 128);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'dst' is invalid");
    HUX_ClearError();
    HUX_MixAudioFormat(dst, nullptr, HUX_AUDIO_S16LSB, 4, 128);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'src' is invalid");
    EXPECT_EQ(dst[0], 1);
    HUX_ClearError();
    // Zero length and zero volume are each tested with null buffers; either one ends the call
    // before the pointers are checked.
    HUX_MixAudioFormat(nullptr, nullptr, HUX_AUDIO_S16LSB, 0, 128);
    HUX_MixAudioFormat(nullptr, nullptr, HUX_AUDIO_S16LSB, 4, 0);
    EXPECT_STREQ(HUX_GetError(), "") << "nothing to mix";
}

// Samples for comparing the two paths: the limits and midpoint of each
// integer format among random values; for float, huge, infinite, tiny and
// signed-zero values among random ones, and NaN only where asked (the payload
// of a sum of two NaNs depends on the operand order).
void FillSamples(HUX_AudioFormat f, uint8_t *p, size_t len, uint32_t seed, bool nan)
{
    const int size = HUX_AUDIO_BITSIZE(f) / 8;
    // Advances the by-value seed parameter, so equal seeds give equal samples. Unsigned arithmetic
    // wraps modulo 2^32.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Stops before a trailing part sample, whose bytes are not written here.
    for (size_t i = 0; i + size <= len; i += size) {
        const uint32_t r = next(), pick = next() % 12;
        int64_t v;
        if (HUX_AUDIO_ISFLOAT(f)) {
            const float special[] = {3.4e38f, -3.4e38f, INFINITY, -INFINITY, 1e-40f, -0.0f, 1.0f, -1.0f};
            // r becomes a fraction from -1 up to 1, scaled by a power of ten from -38 to 38, to
            // cover nearly all of the float range.
            const float x = (int32_t)r / 2147483648.0f * std::pow(10.0f, (float)(int)(next() % 77) - 38);
            // Picks 0 to 7 take a special value and 8 gives NaN if allowed; the rest use the
            // random number.
            v = Bits(pick < 8 ? special[pick] : pick == 8 && nan ? NAN : x);
        } else {
            const int bits = 8 * size;
            // Computed in 64 bits so that 32-bit formats do not overflow. For U8 the edges come
            // out as 0, 255, 1, 254, 128 and 127.
            const int64_t lo = HUX_AUDIO_ISSIGNED(f) ? -(int64_t(1) << (bits - 1)) : 0;
            const int64_t hi = lo + (int64_t(1) << bits) - 1;
            const int64_t edge[] = {lo, hi, lo + 1, hi - 1, (lo + hi + 1) / 2, (lo + hi + 1) / 2 - 1};
            // A random value may be wider than the sample; Put keeps just its low bytes.
            v = pick < 6 ? edge[pick] : (int64_t)r;
        }
        Put(f, v, p + i);
    }
}

// The SSE2 loops against the plain ones in every format and at volumes in and
// out of the vector loops' range, over unaligned buffers that end in a part
// block and a part sample.
TEST(AudioMix, VectorLoopsGiveThePlainLoopsBytes)
{
    if (!HUX_HasSSE2()) GTEST_SKIP() << "no SSE2";
    const HUX_AudioFormat formats[] = {HUX_AUDIO_U8,     HUX_AUDIO_S8,     HUX_AUDIO_S16LSB, HUX_AUDIO_S16MSB,
                                       HUX_AUDIO_U16LSB, HUX_AUDIO_U16MSB, HUX_AUDIO_S32LSB, HUX_AUDIO_S32MSB,
                                       HUX_AUDIO_F32LSB, HUX_AUDIO_F32MSB};
    const int volumes[] = {128,   64,    1,  2,   127,  129,  200,  255,    256,    1000,  32767,
                           32768, 65535, -1, -64, -128, -255, -256, -32768, -32769, -65535};
    // Used for 32-bit formats alone. A 16-bit sample times 65535 is at most 32768 * 65535 =
    // 2147450880, which still fits a signed 32-bit product; these volumes would go past it.
    const int wide_volumes[] = {INT32_MAX, INT32_MIN, 1 << 24, -(1 << 24)};
    // 599 bytes: after 37 blocks, 7 bytes remain, which is one 4-byte sample and 3 bytes over, or
    // three 2-byte samples and 1 byte over.
    constexpr size_t kLen = 16 * 37 + 7;
    for (HUX_AudioFormat f : formats) {
        std::vector<int> vs(std::begin(volumes), std::end(volumes));
        if (HUX_AUDIO_BITSIZE(f) == 32) vs.insert(vs.end(), std::begin(wide_volumes), std::end(wide_volumes));
        for (int volume : vs) {
            for (size_t offset : {0, 1, 6}) {
                // Offsets 0, 1 and 6 pair with 15, 14 and 9, so source and destination never share
                // an alignment.
                hux_test::AlignedBuffer src(kLen, offset), vec(kLen, 15 - offset), plain(kLen, 3);
                FillSamples(f, src.data(), kLen, (uint32_t)volume * 31 + f, false);
                // Only the destination may receive NaN, so no sum starts from two of them.
                FillSamples(f, vec.data(), kLen, (uint32_t)volume * 17 + offset, true);
                // The copy takes in the trailing part sample too, so a stray write there shows up
                // in the comparison.
                std::memcpy(plain.data(), vec.data(), kLen);
                HUX_MixAudioFormatWith(vec.data(), src.data(), f, kLen, volume, HUX_TRUE);
                HUX_MixAudioFormatWith(plain.data(), src.data(), f, kLen, volume, HUX_FALSE);
                size_t at = 0;
                while (at < kLen && vec.data()[at] == plain.data()[at]) ++at;
                ASSERT_EQ(at, kLen) << "format " << std::hex << f << std::dec << " volume " << volume << " offset "
                                    << offset << ": first difference at byte " << at;
            }
        }
    }
}

// Builds NaNs with a chosen payload, which a float literal cannot express.
float FloatFromBits(uint32_t b)
{
    float x;
    std::memcpy(&x, &b, 4);
    return x;
}

// Sums where single precision could part from a double sum narrowed after
// its clip: ties and near-ties of rounding, the limit of the range and just
// past it, results below the normal range, signed zeros, infinities, quiet
// and signalling NaNs, a scaled source that overflows.
TEST(AudioMix, FloatSumsInSinglePrecisionGiveTheDoubleSumsBytes)
{
    if (!HUX_HasSSE2()) GTEST_SKIP() << "no SSE2";
    // tie is half the spacing of floats just above 1, so 1 + tie rounds to even and stays 1, while
    // 1 + 2^-23 + tie rounds up. In the same way 2^103 is half the spacing at FLT_MAX, and tiny is
    // the smallest subnormal.
    const float tie = 0x1p-24f, max = FLT_MAX, tiny = 0x1p-149f, inf = INFINITY;
    const struct {
        float d, s;
        int volume;
    } cases[] = {
        {1.0f, tie, 128},
        {1.0f + 0x1p-23f, tie, 128},
        {1.0f, tie + 0x1p-47f, 128},
        {1.0f, tie - 0x1p-48f, 128},
        {1.0f, 0x1p-23f, 64},
        {-1.0f, tie, -128},
        {3.0f, 0x1.000002p-23f, 127},
        {max, 0x1p103f, 128},
        {max, 0x1p103f - 0x1p79f, 128},
        {-max, -0x1p103f, 128},
        {max, max, 128},
        {max, -max, 128},
        {0.0f, max, 200},
        {tiny, tiny, 128},
        {-tiny, tiny, 128},
        {0x1p-126f - tiny, tiny, 128},
        {0x1p-126f, -tiny, 128},
        {0.0f, tiny, 1},
        {-0.0f, -0.0f, 128},
        {-0.0f, 0.0f, 128},
        {0.0f, -0.0f, 64},
        {inf, -inf, 128},
        {inf, 1.0f, 128},
        {-inf, 1.0f, 3},
        {1.0f, inf, 128},
        {FloatFromBits(0x7FC01234), 1.0f, 128},
        {1.0f, FloatFromBits(0xFFC04321), 128},
        {FloatFromBits(0x7F800001), 1.0f, 128},
    };
    constexpr size_t kCases = sizeof(cases) / sizeof(cases[0]);
    for (HUX_AudioFormat f : {HUX_AUDIO_F32LSB, HUX_AUDIO_F32MSB}) {
        for (size_t i = 0; i < kCases; ++i) {
            // The case in every lane of a 16-byte block and in the sample after it.
            uint8_t src[20], vec[20], plain[20];
            for (int k = 0; k < 5; ++k) {
                Put(f, Bits(cases[i].s), src + 4 * k);
                Put(f, Bits(cases[i].d), vec + 4 * k);
            }
            std::memcpy(plain, vec, sizeof(vec));
            HUX_MixAudioFormatWith(vec, src, f, sizeof(vec), cases[i].volume, HUX_TRUE);
            HUX_MixAudioFormatWith(plain, src, f, sizeof(plain), cases[i].volume, HUX_FALSE);
            for (int k = 0; k < 5; ++k) {
                // Comparing bit patterns tells -0.0 from 0.0 and lets equal NaNs match; comparing
                // as floats would do neither.
                EXPECT_EQ(Get(f, vec + 4 * k), Get(f, plain + 4 * k))
                    << "format " << std::hex << f << ": " << cases[i].d << " + " << cases[i].s << " x " << std::dec
                    << cases[i].volume << " / 128, sample " << k;
            }
        }
    }
}

}  // namespace
