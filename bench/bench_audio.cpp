// Resampling one minute of stereo float from 44100 to 48000 Hz: the audio
// stream against libsamplerate's fastest and medium sinc converters, in the
// same run, each with the signal-to-noise ratio it leaves on a 1 kHz sine.
#include <benchmark/benchmark.h>

#include <samplerate.h>

#include <algorithm>
#include <vector>

#include "HUX.h"
#include "../tests/common/hux_sine_fit.h"

namespace {

constexpr int kInRate = 44100;
constexpr int kOutRate = 48000;
constexpr int kChannels = 2;
constexpr size_t kInFrames = (size_t)kInRate * 60;
constexpr size_t kChunkFrames = 4096; // what an application hands over at a time

const std::vector<float> &Input()
{
    static const std::vector<float> input = hux_test::Sine(kInRate, kChannels, kInFrames, 1000.0, 0.5);
    return input;
}

// What of the output is not a 1 kHz sine, leaving out the first and last
// tenth of a second.
void ReportQuality(benchmark::State &state, const std::vector<float> &out)
{
    const size_t frames = out.size() / kChannels;
    const size_t margin = kOutRate / 10;
    const hux_test::SineFit fit =
        hux_test::FitSine(out, kChannels, 0, kOutRate, 1000.0, margin, frames > margin ? frames - margin : 0);
    state.counters["SNR_dB"] = fit.snr_db;
    state.counters["out_frames"] = (double)frames;
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kInFrames);
}

void BM_HUX_AudioStream(benchmark::State &state)
{
    const std::vector<float> &in = Input();
    std::vector<float> out(kInFrames * kOutRate / kInRate * kChannels + 4096);
    size_t got = 0;
    for (auto _ : state) {
        HUX_AudioStream *stream =
            HUX_NewAudioStream(HUX_AUDIO_F32, kChannels, kInRate, HUX_AUDIO_F32, kChannels, kOutRate);
        got = 0;
        for (size_t pos = 0; pos < kInFrames; pos += kChunkFrames) {
            const size_t n = std::min(kChunkFrames, kInFrames - pos);
            HUX_AudioStreamPut(stream, in.data() + pos * kChannels, (int)(n * kChannels * sizeof(float)));
            got += HUX_AudioStreamGet(stream, out.data() + got, (int)((out.size() - got) * sizeof(float))) / 4;
        }
        HUX_AudioStreamFlush(stream);
        got += HUX_AudioStreamGet(stream, out.data() + got, (int)((out.size() - got) * sizeof(float))) / 4;
        HUX_FreeAudioStream(stream);
        benchmark::ClobberMemory();
    }
    out.resize(got);
    ReportQuality(state, out);
}

void BM_libsamplerate(benchmark::State &state)
{
    const int converter = (int)state.range(0);
    const std::vector<float> &in = Input();
    std::vector<float> out(kInFrames * kOutRate / kInRate * kChannels + 4096);
    size_t got = 0;
    for (auto _ : state) {
        int error = 0;
        SRC_STATE *src = src_new(converter, kChannels, &error);
        got = 0;
        for (size_t pos = 0;;) {
            const size_t n = std::min(kChunkFrames, kInFrames - pos);
            SRC_DATA data = {};
            data.data_in = in.data() + pos * kChannels;
            data.input_frames = (long)n;
            data.data_out = out.data() + got;
            data.output_frames = (long)((out.size() - got) / kChannels);
            data.src_ratio = (double)kOutRate / kInRate;
            data.end_of_input = pos + n == kInFrames;
            src_process(src, &data);
            pos += (size_t)data.input_frames_used;
            got += (size_t)data.output_frames_gen * kChannels;
            if (data.end_of_input && data.output_frames_gen == 0) break;
        }
        src_delete(src);
        benchmark::ClobberMemory();
    }
    out.resize(got);
    ReportQuality(state, out);
}

}  // namespace

BENCHMARK(BM_HUX_AudioStream)->Name("HUX_AudioStream")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libsamplerate)->Name("libsamplerate_SINC_FASTEST")->Arg(SRC_SINC_FASTEST)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libsamplerate)
    ->Name("libsamplerate_SINC_MEDIUM_QUALITY")
    ->Arg(SRC_SINC_MEDIUM_QUALITY)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
