// The windowed-sinc resampler: its tables, output lengths, and a sine
// keeping its frequency and amplitude.
#include "audio_test_util.h"

using namespace hux_test;

namespace {

// Checks the resampler against mathematics instead of stored output: the filter table is
// recomputed from its formula, and impulse, constant and sine signals go through whole conversions
// whose results are known in advance. BesselI0 sums the power series of the modified Bessel
// function, adding the square of (x/2)^k / k! for each k; its arguments here stay at or below
// about 7.86, where 59 terms are ample. ConvertOnce works on bytes, so float vectors are wrapped
// on the way in and out.
double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= (x / 2.0) / k;
        sum += term * term;
    }
    return sum;
}

TEST(AudioResampler, FilterTableFollowsTheKaiserRule)
{
    // Kaiser's formula for 80 dB of stopband attenuation, about 7.857.
    const double beta = 0.1102 * (80.0 - 8.7);
    // Checked apart from the loop, where sin(pi x) / (pi x) would be 0 / 0.
    EXPECT_EQ(HUX_ResamplerFilter[0], 1.0f);
    for (int j = 1; j < HUX_RESAMPLER_FILTER_SIZE; ++j) {
        // 512 entries span one zero crossing, so entry 512 is x = 1 and close to zero.
        const double x = j / 512.0;
        const double w = (j - 1) / 2560.0;
        const double want = std::sin(M_PI * x) / (M_PI * x) * BesselI0(beta * std::sqrt(1.0 - w * w)) / BesselI0(beta);
        ASSERT_NEAR(HUX_ResamplerFilter[j], want, 1e-7) << "entry " << j;
    }
    const std::pair<int, double> telling[] = {{1, 0.99999368}, {2, 0.99997437},   {256, 0.6138072}, {511, 0.001689399},
                                              {512, -2.4e-8},  {513, -0.0016809}, {2559, 1.07e-6},  {2560, 0.0}};
    for (auto [j, v] : telling) EXPECT_NEAR(HUX_ResamplerFilter[j], v, 1e-7) << "entry " << j;

    for (int j = 0; j < HUX_RESAMPLER_FILTER_SIZE - 1; ++j)
        ASSERT_EQ(HUX_ResamplerFilterDifference[j], HUX_ResamplerFilter[j + 1] - HUX_ResamplerFilter[j]) << j;
    // The last entry has no successor to subtract from.
    EXPECT_EQ(HUX_ResamplerFilterDifference[HUX_RESAMPLER_FILTER_SIZE - 1], 0.0f);
}

TEST(AudioResampler, Padding)
{
    EXPECT_EQ(HUX_ResamplerPadding(44100, 44100), 0);
    EXPECT_EQ(HUX_ResamplerPadding(8000, 22050), 512);
    // Downsampling widens the filter: 512 * 22050 / 8000 = 1411.2, rounded up.
    EXPECT_EQ(HUX_ResamplerPadding(22050, 8000), 1412);
}

struct Length {
    int in_rate, out_rate, in_frames, out_frames;
};

TEST(AudioResampler, ChainOutputLength)
{
    // Lengths round down: 4096 * 48000 / 44100 = 4458.2 gives 4458.
    const Length cases[] = {{8000, 22050, 800, 2205},     {22050, 8000, 2205, 800},   {44100, 48000, 44100, 48000},
                            {48000, 22050, 48000, 22050}, {44100, 48000, 4096, 4458}, {8000, 16000, 1, 2}};
    for (const Length &c : cases) {
        std::vector<float> in(c.in_frames * 2, 0.25f);
        std::vector<uint8_t> out = ConvertOnce(HUX_AUDIO_F32, 2, c.in_rate, HUX_AUDIO_F32, 2, c.out_rate, Bytes(in));
        EXPECT_EQ(out.size(), (size_t)c.out_frames * 8) << c.in_rate << " -> " << c.out_rate;
    }
}

TEST(AudioResampler, OutputStopsAtCapacity)
{
    // The capacity passed below is 100 stereo frames and half of another; the -9 marks show that
    // the half frame is not written.
    std::vector<float> in(800 * 2, 0.5f), out(100 * 2 + 1, -9.0f);
    const float zeros[16] = {};
    EXPECT_EQ(HUX_ResampleAudio(2, 8000, 22050, zeros, zeros, 8, in.data(), 800 * 8, out.data(), 100 * 8 + 4, nullptr,
                                nullptr),
              100 * 8);
    EXPECT_EQ(out[200], -9.0f);
    EXPECT_NE(out[199], -9.0f);
}

TEST(AudioResampler, ImpulseAtTheStartComesOutWhole)
{
    std::vector<float> in(100, 0.0f);
    in[0] = 1.0f;
    std::vector<float> out = FromBytes<float>(ConvertOnce(HUX_AUDIO_F32, 1, 22050, HUX_AUDIO_F32, 1, 44100, Bytes(in)));
    ASSERT_EQ(out.size(), 200u);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 0.0f);  // a zero crossing of the filter lies on every input frame
}

TEST(AudioResampler, ConstantUpsampledStaysConstantAwayFromTheEnds)
{
    std::vector<float> in(200, 1.0f);
    std::vector<float> out = FromBytes<float>(ConvertOnce(HUX_AUDIO_F32, 1, 8000, HUX_AUDIO_F32, 1, 16000, Bytes(in)));
    ASSERT_EQ(out.size(), 400u);
    // The filter reaches 2560 / 512 = 5 input frames to each side, which is 10 output frames here,
    // so 12 are left out at each end.
    for (size_t i = 12; i < 388; ++i) EXPECT_NEAR(out[i], 1.0f, 2e-3) << i;
    EXPECT_LT(out[399], 0.9f);  // silence follows the last frame
}

struct SineCase {
    int in_rate, out_rate, channels, seconds;
};

// A 1 kHz sine must keep its frequency and amplitude; what does not fit a
// sine at exactly 1 kHz counts as noise.
TEST(AudioResampler, SineKeepsFrequencyAndAmplitude)
{
    // The long buffer would show positions that lose precision with time.
    const SineCase cases[] = {{44100, 48000, 2, 2}, {48000, 22050, 2, 2}, {44100, 48000, 1, 30}, {48000, 22050, 6, 2}};
    for (const SineCase &c : cases) {
        const size_t frames = (size_t)c.in_rate * c.seconds;
        std::vector<float> in = Sine(c.in_rate, c.channels, frames, 1000.0, 0.5);
        std::vector<float> out = FromBytes<float>(
            ConvertOnce(HUX_AUDIO_F32, c.channels, c.in_rate, HUX_AUDIO_F32, c.channels, c.out_rate, Bytes(in)));
        const size_t out_frames = out.size() / c.channels;
        ASSERT_EQ(out_frames, frames * c.out_rate / c.in_rate);
        // Visits the first and last channel; for mono the step must be 1, as channels - 1 would be
        // 0 and the loop would not end.
        for (int ch = 0; ch < c.channels; ch += c.channels - 1 ? c.channels - 1 : 1) {
            // The first and last 100 frames are left out because silence blends into them.
            const SineFit fit = FitSine(out, c.channels, ch, c.out_rate, 1000.0, 100, out_frames - 100);
            EXPECT_NEAR(fit.amplitude, 0.5, 1e-3) << c.in_rate << " -> " << c.out_rate;
            EXPECT_GT(fit.snr_db, 80.0) << c.in_rate << " -> " << c.out_rate;
        }
    }
}

}  // namespace
