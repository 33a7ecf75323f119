// Audio against its references, in the same run:
// - resampling one minute of stereo float from 44100 to 48000 Hz through an
//   audio stream, against libsamplerate's fastest and medium sinc converters,
//   each with the signal-to-noise ratio it leaves on a 1 kHz sine;
// - mixing one second of S16 stereo at volumes 128 and 64, against a plain
//   saturating loop; and of F32, F32 big-endian and S32 against the loops a
//   user would write (scale, add, clip to full scale);
// - converting one minute of stereo S16 to float and back, against plain loops.
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "hux_bench.h"

#include "HUX.h"
#include "../tests/common/hux_sine_fit.h"

namespace {

// Each benchmark times the library's resampling, mixing or sample conversion over a fixed sine,
// and a reference does the same work on the same input. The inputs are built before timing starts,
// those for resampling and conversion once and then shared by their benchmarks. The small BM_
// functions mostly pick a format, a peak and a loop, and hand them to the templates that do the
// timing. Work that overwrites its own input has that input restored with the clock paused. The
// registrations at the end give the rival runs a common prefix before the slash, which is what
// groups them in the results.
constexpr int kInRate = 44100;
constexpr int kOutRate = 48000;
constexpr int kChannels = 2;
// One minute is 2,646,000 frames, or 5,292,000 floats in stereo. The cast makes the product a
// size_t from the start, so later sums such as kInFrames * kOutRate don't run in int.
constexpr size_t kInFrames = (size_t)kInRate * 60;
constexpr size_t kChunkFrames = 4096;  // what an application hands over at a time

// The sine is built on the first call and shared from then on. Both resampling benchmarks call
// this before their loops, so building it is never timed.
const std::vector<float> &Input()
{
    static const std::vector<float> input = hux_test::Sine(kInRate, kChannels, kInFrames, 1000.0, 0.5);
    return input;
}

// What of the output is not a 1 kHz sine, leaving out the first and last
// tenth of a second.
void ReportQuality(benchmark::State &state, const std::vector<float> &out)
{
    // Every resampler is judged on the output of its last iteration only, since each iteration
    // writes from the start of the same buffer.
    const size_t frames = out.size() / kChannels;
    // A tenth of a second is 4800 output frames. The end of the fitted range drops to 0 when the
    // output is no longer than that, because the unsigned subtraction would otherwise wrap to a
    // huge value.
    const size_t margin = kOutRate / 10;
    const hux_test::SineFit fit =
        hux_test::FitSine(out, kChannels, 0, kOutRate, 1000.0, margin, frames > margin ? frames - margin : 0);
    state.counters["SNR_dB"] = fit.snr_db;
    state.counters["out_frames"] = (double)frames;
    // Items are input frames, so the rates compare even where the converters produce slightly
    // different numbers of output frames.
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kInFrames);
}

void BM_HUX_AudioStream(benchmark::State &state)
{
    const std::vector<float> &in = Input();
    // The exact result is 2,646,000 * 48000 / 44100 = 2,880,000 frames, or 5,760,000 floats; the
    // extra 4096 leave room for a converter that gives a little more. Multiplying before dividing
    // keeps the ratio exact.
    std::vector<float> out(kInFrames * kOutRate / kInRate * kChannels + 4096);
    size_t got = 0;
    for (auto _ : state) {
        // The stream is created and freed inside the timed loop, as the libsamplerate run does
        // with its state, so each iteration starts with no history and pays for the set-up.
        HUX_AudioStream *stream =
            HUX_NewAudioStream(HUX_AUDIO_F32, kChannels, kInRate, HUX_AUDIO_F32, kChannels, kOutRate);
        got = 0;
        for (size_t pos = 0; pos < kInFrames; pos += kChunkFrames) {
            // 2,646,000 frames make 645 full chunks and a last one of 4080, which the min cuts to
            // size.
            const size_t n = std::min(kChunkFrames, kInFrames - pos);
            HUX_AudioStreamPut(stream, in.data() + pos * kChannels, (int)(n * kChannels * sizeof(float)));
            // Get is offered all the space that is left and reports bytes. Dividing by 4 turns
            // them into floats, the unit in which got indexes the buffer.
            got += HUX_AudioStreamGet(stream, out.data() + got, (int)((out.size() - got) * sizeof(float))) / 4;
        }
        // Flushing has to come between the last Put and the last Get: the tail that the resampler
        // still holds back for want of further input would otherwise be missing from the output.
        HUX_AudioStreamFlush(stream);
        got += HUX_AudioStreamGet(stream, out.data() + got, (int)((out.size() - got) * sizeof(float))) / 4;
        HUX_FreeAudioStream(stream);
        benchmark::ClobberMemory();
    }
    // Trimming happens after the loop, because every iteration needs the full capacity.
    // ReportQuality takes the vector's size as the length of the output.
    out.resize(got);
    ReportQuality(state, out);
}

void BM_libsamplerate(benchmark::State &state, int converter)
{
    const std::vector<float> &in = Input();
    std::vector<float> out(kInFrames * kOutRate / kInRate * kChannels + 4096);
    size_t got = 0;
    for (auto _ : state) {
        int error = 0;
        SRC_STATE *src = src_new(converter, kChannels, &error);
        got = 0;
        for (size_t pos = 0;;) {
            // At the end of the input n becomes 0 and the loop goes on with empty chunks, which
            // drain what the filter still holds.
            const size_t n = std::min(kChunkFrames, kInFrames - pos);
            SRC_DATA data = {};
            data.data_in = in.data() + pos * kChannels;
            data.input_frames = (long)n;
            data.data_out = out.data() + got;
            data.output_frames = (long)((out.size() - got) / kChannels);
            // libsamplerate takes the ratio as output over input: 48000 / 44100 is about 1.0884.
            data.src_ratio = (double)kOutRate / kInRate;
            // True from the chunk that reaches the last frame, and on each draining call after it.
            data.end_of_input = pos + n == kInFrames;
            src_process(src, &data);
            // The converter may take fewer frames than it was offered, so the position moves by
            // what it used and the rest is offered again.
            pos += (size_t)data.input_frames_used;
            got += (size_t)data.output_frames_gen * kChannels;
            // Both conditions are needed: a call early on may give no output while the filter
            // fills, and the call that takes the last input may still leave some to fetch.
            if (data.end_of_input && data.output_frames_gen == 0) break;
        }
        src_delete(src);
        benchmark::ClobberMemory();
    }
    out.resize(got);
    ReportQuality(state, out);
}

// The same sine in every buffer of 16-bit samples: peaks at amplitude.
std::vector<int16_t> Sine16(size_t samples, double amplitude, double hz)
{
    std::vector<int16_t> v(samples);
    // The integer division i / 2 gives both channels of a frame the same value. At 1000 Hz,
    // samples 24 and 25 are both frame 12, where the angle is 12 * 1000 * 2 * pi / 48000 = pi / 2
    // and the value is the full amplitude.
    for (size_t i = 0; i < samples; ++i)
        v[i] = (int16_t)std::lrint(amplitude * std::sin(i / 2 * hz * 2 * M_PI / 48000));
    return v;
}

constexpr size_t kMixSamples = 48000 * kChannels;

// Sums one second into the same starting destination each time.
template <typename T, typename Mix>
void MixOneSecond(benchmark::State &state, const std::vector<T> &src, const std::vector<T> &start, Mix mix)
{
    std::vector<T> dst = start;
    // The volume is the benchmark's argument, so each mixing benchmark has to be registered with
    // an Arg.
    const int volume = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        // Mixing adds into dst, so without this copy every round would start from the last one's
        // sum and soon be clipping nearly everywhere. The clock stands still meanwhile.
        std::memcpy(dst.data(), start.data(), dst.size() * sizeof(T));
        state.ResumeTiming();
        mix(dst.data(), src.data(), volume);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(kMixSamples * sizeof(T)));
}

// For the 16-bit format. Lambdas that capture nothing convert to this function pointer, and the
// call inside passes four arguments and so reaches the template. At volume 128 two peaks can add
// up to 40000 and clip; at 64 the most is 20000 + 10000 = 30000, which fits.
void MixOneSecond(benchmark::State &state, void (*mix)(int16_t *, const int16_t *, int))
{
    MixOneSecond(state, Sine16(kMixSamples, 20000, 440), Sine16(kMixSamples, 20000, 1000), mix);
}

void BM_mix_hux(benchmark::State &state)
{
    MixOneSecond(state, [](int16_t *dst, const int16_t *src, int volume) {
        // The length is in bytes: 96000 samples of 2 bytes make 192000.
        HUX_MixAudioFormat((uint8_t *)dst, (const uint8_t *)src, HUX_AUDIO_S16LSB, kMixSamples * 2, volume);
    });
}

__attribute__((noinline)) void PlainMix(int16_t *dst, const int16_t *src, size_t n, int volume)
{
    for (size_t i = 0; i < n; ++i) {
        // The sum is formed in int, where 32768 * 128 = 4194304 fits easily, and clipped only
        // afterwards. The division truncates towards zero: -3 * 64 / 128 gives -1.
        const int v = dst[i] + src[i] * volume / 128;
        dst[i] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
}

void BM_mix_plain(benchmark::State &state)
{
    MixOneSecond(state, [](int16_t *dst, const int16_t *src, int volume) { PlainMix(dst, src, kMixSamples, volume); });
}

// Float and 32-bit samples: a sine of the given peak, its words swapped for
// the big-endian format.
template <typename T>
std::vector<T> Sine32(double peak, double hz, bool swap = false)
{
    std::vector<T> v(kMixSamples);
    for (size_t i = 0; i < v.size(); ++i) {
        // Both channels get the same value, as in Sine16. For int32_t the cast drops the fraction,
        // and the peak has to lie within the type's range.
        v[i] = (T)(peak * std::sin(i / 2 * hz * 2 * M_PI / 48000));
        if (swap) {
            uint32_t bits;
            // The bytes go through memcpy because reading a float through an integer pointer would
            // break the aliasing rules. As an example, 0.5f is 0x3F000000 and is stored as
            // 0x0000003F.
            std::memcpy(&bits, &v[i], 4);
            bits = __builtin_bswap32(bits);
            std::memcpy(&v[i], &bits, 4);
        }
    }
    return v;
}

template <typename T>
void Mix32Hux(benchmark::State &state, HUX_AudioFormat format, double peak)
{
    // The sines have to be in the byte order that the format names. Only the big-endian float
    // format is swapped here; another big-endian one would need adding to this test.
    const bool swap = format == HUX_AUDIO_F32MSB;
    MixOneSecond(state, Sine32<T>(peak, 440, swap), Sine32<T>(peak, 1000, swap),
                 [format](T *dst, const T *src, int volume) {
                     HUX_MixAudioFormat((uint8_t *)dst, (const uint8_t *)src, format, kMixSamples * 4, volume);
                 });
}

// Reversing the bytes twice gives the value back, so the same function serves for loading and for
// storing.
float SwappedFloat(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits = __builtin_bswap32(bits);
    std::memcpy(&x, &bits, 4);
    return x;
}

// The loops a user would write; with SWAP, of big-endian floats. Built at
// -O3 in every build type: the loop as the compiler vectorises it at best.
template <bool SWAP>
__attribute__((noinline, optimize("O3"))) void PlainMixF32(float *dst, const float *src, size_t n, int volume)
{
    const float scale = (float)volume / 128.0f;
    for (size_t i = 0; i < n; ++i) {
        // SWAP is a template constant, so the choice is settled at compile time and costs the loop
        // no test per sample.
        const float d = SWAP ? SwappedFloat(dst[i]) : dst[i], s = SWAP ? SwappedFloat(src[i]) : src[i];
        const float v = d + s * scale;
        // With both peaks at 0.5 and a volume of 128 at most, the sum stays within -1 to 1, so
        // these runs pay for the comparisons without a value being changed by them.
        const float clipped = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
        dst[i] = SWAP ? SwappedFloat(clipped) : clipped;
    }
}

__attribute__((noinline)) void PlainMixS32(int32_t *dst, const int32_t *src, size_t n, int volume)
{
    for (size_t i = 0; i < n; ++i) {
        // 64 bits are needed already for the product: 2^30 * 128 is 2^37. Two peaks of 2^30 at
        // full volume add up to 2^31, one more than INT32_MAX, and are clipped to it.
        const int64_t v = (int64_t)dst[i] + (int64_t)src[i] * volume / 128;
        dst[i] = (int32_t)(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    }
}

// The swap argument has to agree with the loop passed in: it sets the byte order of the sines,
// while the loop's own template flag sets how they are read.
template <typename T>
void Mix32Plain(benchmark::State &state, void (*mix)(T *, const T *, size_t, int), bool swap, double peak)
{
    MixOneSecond(state, Sine32<T>(peak, 440, swap), Sine32<T>(peak, 1000, swap),
                 [mix](T *dst, const T *src, int volume) { mix(dst, src, kMixSamples, volume); });
}

// Half of full scale in either format: 1 << 30 is to 2^31 what 0.5 is to 1.0.
constexpr double kFloatPeak = 0.5, kS32Peak = 1 << 30;

void BM_mix_f32_hux(benchmark::State &state)
{
    Mix32Hux<float>(state, HUX_AUDIO_F32, kFloatPeak);
}

void BM_mix_f32_plain(benchmark::State &state)
{
    Mix32Plain<float>(state, PlainMixF32<false>, false, kFloatPeak);
}

void BM_mix_f32msb_hux(benchmark::State &state)
{
    Mix32Hux<float>(state, HUX_AUDIO_F32MSB, kFloatPeak);
}

void BM_mix_f32msb_plain(benchmark::State &state)
{
    Mix32Plain<float>(state, PlainMixF32<true>, true, kFloatPeak);
}

void BM_mix_s32_hux(benchmark::State &state)
{
    Mix32Hux<int32_t>(state, HUX_AUDIO_S32, kS32Peak);
}

void BM_mix_s32_plain(benchmark::State &state)
{
    Mix32Plain<int32_t>(state, PlainMixS32, false, kS32Peak);
}

constexpr size_t kConvertSamples = (size_t)48000 * 60 * kChannels;

// One minute through an audio conversion chain, in place in its buffer.
template <typename Src>
void ConvertHux(benchmark::State &state, HUX_AudioFormat from, HUX_AudioFormat to, const std::vector<Src> &in)
{
    HUX_AudioCVT cvt;
    // A result of zero or less ends the benchmark with the library's error text, before the fields
    // of cvt are used to size the buffer.
    if (HUX_BuildAudioCVT(&cvt, from, kChannels, 48000, to, kChannels, 48000) <= 0) {
        state.SkipWithError(HUX_GetError());
        return;
    }
    cvt.len = (int)(in.size() * sizeof(Src));
    // The conversion runs in place, so the buffer has to hold the largest stage and not just the
    // input: going from S16 to float doubles the bytes. The cast keeps the product out of int.
    std::vector<uint8_t> buf((size_t)cvt.len * cvt.len_mult);
    cvt.buf = buf.data();
    for (auto _ : state) {
        state.PauseTiming();
        // The last round left its converted samples in the buffer, so the source is put back
        // before each one, off the clock.
        std::memcpy(buf.data(), in.data(), (size_t)cvt.len);
        state.ResumeTiming();
        HUX_ConvertAudio(&cvt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)in.size());
}

// The plain loops write into a second buffer.
template <typename Src, typename Dst, typename Convert>
void ConvertPlain(benchmark::State &state, const std::vector<Src> &in, Convert convert)
{
    std::vector<Dst> out(in.size());
    for (auto _ : state) {
        // The input is only read, so nothing has to be restored between rounds.
        for (size_t i = 0; i < in.size(); ++i) out[i] = convert(in[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)in.size());
}

const std::vector<int16_t> &InputS16()
{
    static const std::vector<int16_t> v = Sine16(kConvertSamples, 30000, 1000);
    return v;
}

const std::vector<float> &InputF32()
{
    static const std::vector<float> v = [] {
        std::vector<float> f(kConvertSamples);
        const std::vector<int16_t> &s = InputS16();
        // Peaks of 30000 come out as 1.2, so the conversion back to S16 has samples to clip at
        // both ends.
        for (size_t i = 0; i < f.size(); ++i) f[i] = s[i] / 25000.0f;  // some beyond full scale
        return f;
    }();
    return v;
}

void BM_s16_to_f32_hux(benchmark::State &state)
{
    ConvertHux(state, HUX_AUDIO_S16, HUX_AUDIO_F32, InputS16());
}

void BM_s16_to_f32_plain(benchmark::State &state)
{
    ConvertPlain<int16_t, float>(state, InputS16(), [](int16_t x) { return x * (1.0f / 32768.0f); });
}

void BM_f32_to_s16_hux(benchmark::State &state)
{
    ConvertHux(state, HUX_AUDIO_F32, HUX_AUDIO_S16, InputF32());
}

void BM_f32_to_s16_plain(benchmark::State &state)
{
    ConvertPlain<float, int16_t>(state, InputF32(), [](float x) {
        // The limits are tested before the cast, since converting a float that doesn't fit the
        // integer type is undefined. In between, the cast truncates: -0.5 * 32767 = -16383.5
        // becomes -16383.
        return x >= 1.0f ? (int16_t)32767 : x <= -1.0f ? (int16_t)-32768 : (int16_t)(x * 32767.0f);
    });
}

}  // namespace

BENCHMARK(BM_HUX_AudioStream)->Name("resample_44100_to_48000/HUX_AudioStream")->Unit(benchmark::kMillisecond);
// The converter is captured, not an argument: an argument would become part
// of the name and part the references from the library's run.
BENCHMARK_CAPTURE(BM_libsamplerate, fastest, SRC_SINC_FASTEST)
    ->Name("resample_44100_to_48000/libsamplerate_SINC_FASTEST")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_libsamplerate, medium, SRC_SINC_MEDIUM_QUALITY)
    ->Name("resample_44100_to_48000/libsamplerate_SINC_MEDIUM_QUALITY")
    ->Unit(benchmark::kMillisecond);
// 128 is full volume in the plain loops, which divide by it, and 64 is half. Each Arg makes a run
// of its own.
BENCHMARK(BM_mix_hux)->Name("mix_s16_stereo_1s/HUX_MixAudioFormat")->Arg(128)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mix_plain)->Name("mix_s16_stereo_1s/plain_loop")->Arg(128)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mix_f32_hux)
    ->Name("mix_f32_stereo_1s/HUX_MixAudioFormat")
    ->Arg(128)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mix_f32_plain)->Name("mix_f32_stereo_1s/plain_loop")->Arg(128)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mix_f32msb_hux)
    ->Name("mix_f32msb_stereo_1s/HUX_MixAudioFormat")
    ->Arg(128)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mix_f32msb_plain)
    ->Name("mix_f32msb_stereo_1s/plain_loop")
    ->Arg(128)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mix_s32_hux)
    ->Name("mix_s32_stereo_1s/HUX_MixAudioFormat")
    ->Arg(128)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mix_s32_plain)->Name("mix_s32_stereo_1s/plain_loop")->Arg(128)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_s16_to_f32_hux)->Name("s16_to_f32_stereo_60s/HUX_ConvertAudio")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_s16_to_f32_plain)->Name("s16_to_f32_stereo_60s/plain_loop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_f32_to_s16_hux)->Name("f32_to_s16_stereo_60s/HUX_ConvertAudio")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_f32_to_s16_plain)->Name("f32_to_s16_stereo_60s/plain_loop")->Unit(benchmark::kMillisecond);

HUX_BENCH_MAIN();
