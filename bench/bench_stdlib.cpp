// The C-library layer against the C library, and CRC-32 against zlib, in the
// same run.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <vector>

#include <zlib.h>

#include "HUX.h"

namespace {

using Printer = int (*)(char *, size_t, const char *, ...);

template <Printer print>
void BM_print_int(benchmark::State &state)
{
    char buf[64];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(print(buf, sizeof(buf), "%d", i++));
        benchmark::ClobberMemory();
    }
}

template <Printer print>
void BM_print_mixed(benchmark::State &state)
{
    char buf[128];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(print(buf, sizeof(buf), "%s: %d x %d @ %.2f", "window", i, i + 1, i * 0.5));
        benchmark::ClobberMemory();
        i++;
    }
}

template <typename Crc, Crc (*crc_fn)(Crc, const uint8_t *, size_t)>
void BM_checksum(benchmark::State &state)
{
    std::vector<uint8_t> data((size_t)state.range(0), 0xA5);
    Crc crc = 0;
    for (auto _ : state) {
        crc = crc_fn(crc, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

uLong zlib_crc32(uLong crc, const uint8_t *data, size_t len)
{
    return crc32(crc, data, (uInt)len);
}

uint32_t hux_crc32(uint32_t crc, const uint8_t *data, size_t len)
{
    return HUX_crc32(crc, data, len);
}

uint16_t hux_crc16(uint16_t crc, const uint8_t *data, size_t len)
{
    return HUX_crc16(crc, data, len);
}

}  // namespace

BENCHMARK(BM_print_int<snprintf>)->Name("snprintf_int");
BENCHMARK(BM_print_int<HUX_snprintf>)->Name("HUX_snprintf_int");
BENCHMARK(BM_print_mixed<snprintf>)->Name("snprintf_mixed");
BENCHMARK(BM_print_mixed<HUX_snprintf>)->Name("HUX_snprintf_mixed");
BENCHMARK(BM_checksum<uLong, zlib_crc32>)->Name("zlib_crc32")->Arg(64)->Arg(4096);
BENCHMARK(BM_checksum<uint32_t, hux_crc32>)->Name("HUX_crc32")->Arg(64)->Arg(4096);
BENCHMARK(BM_checksum<uint16_t, hux_crc16>)->Name("HUX_crc16")->Arg(64)->Arg(4096);

BENCHMARK_MAIN();
