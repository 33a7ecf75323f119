// The C-library layer against the C library, and CRC-32 against zlib, in the
// same run.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include <zlib.h>

#include "HUX.h"

namespace {


void BM_snprintf_int(benchmark::State &state)
{
    char buf[64];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(buf, sizeof(buf), "%d", i++));
        benchmark::ClobberMemory();
    }
}

void BM_HUX_snprintf_int(benchmark::State &state)
{
    char buf[64];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HUX_snprintf(buf, sizeof(buf), "%d", i++));
        benchmark::ClobberMemory();
    }
}

void BM_snprintf_mixed(benchmark::State &state)
{
    char buf[128];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(buf, sizeof(buf), "%s: %d x %d @ %.2f", "window", i, i + 1, i * 0.5));
        benchmark::ClobberMemory();
        i++;
    }
}

void BM_HUX_snprintf_mixed(benchmark::State &state)
{
    char buf[128];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HUX_snprintf(buf, sizeof(buf), "%s: %d x %d @ %.2f", "window", i, i + 1, i * 0.5));
        benchmark::ClobberMemory();
        i++;
    }
}

void BM_HUX_crc32(benchmark::State &state)
{
    std::vector<uint8_t> data((size_t)state.range(0), 0xA5);
    uint32_t crc = 0;
    for (auto _ : state) {
        crc = HUX_crc32(crc, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_zlib_crc32(benchmark::State &state)
{
    std::vector<uint8_t> data((size_t)state.range(0), 0xA5);
    uLong crc = 0;
    for (auto _ : state) {
        crc = crc32(crc, data.data(), (uInt)data.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_HUX_crc16(benchmark::State &state)
{
    std::vector<uint8_t> data((size_t)state.range(0), 0x5A);
    uint16_t crc = 0;
    for (auto _ : state) {
        crc = HUX_crc16(crc, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_snprintf_int);
BENCHMARK(BM_HUX_snprintf_int);
BENCHMARK(BM_snprintf_mixed);
BENCHMARK(BM_HUX_snprintf_mixed);
BENCHMARK(BM_zlib_crc32)->Arg(64)->Arg(4096);
BENCHMARK(BM_HUX_crc32)->Arg(64)->Arg(4096);
BENCHMARK(BM_HUX_crc16)->Arg(64)->Arg(4096);

BENCHMARK_MAIN();
