// The C-library layer against the C library, and the CRCs against zlib's
// CRC-32 and a byte-at-a-time table loop, in the same run.
#include <stdio.h>

#include <array>
#include <vector>

#include <zlib.h>

#include "hux_bench.h"

#include "HUX.h"

namespace {

using Printer = int (*)(char *, size_t, const char *, ...);

// The callee is fixed at compile time for each instantiation, so both printers run through the
// same loop.
template <Printer print>
void BM_print_int(benchmark::State &state)
{
    char buf[64];
    int i = 0;
    for (auto _ : state) {
        // The number changes on each pass and gains digits as the run goes on. DoNotOptimize keeps
        // the returned length alive, and ClobberMemory makes the writes to buf count.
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
        // With i = 3 the text is "window: 3 x 4 @ 1.50".
        benchmark::DoNotOptimize(print(buf, sizeof(buf), "%s: %d x %d @ %.2f", "window", i, i + 1, i * 0.5));
        benchmark::ClobberMemory();
        i++;
    }
}

// Checksums over range(0) bytes of varied data.
template <typename Crc, Crc (*crc_fn)(Crc, const uint8_t *, size_t)>
void BM_checksum(benchmark::State &state)
{
    std::vector<uint8_t> data((size_t)state.range(0));
    // Bits 24 to 31 of the product become the byte, so the data starts 0, 158, 60 and is the same
    // in every run.
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 2654435761u >> 24);
    Crc crc = 0;
    for (auto _ : state) {
        // Each result seeds the next call, so a pass can't start from a known value or be dropped.
        crc = crc_fn(crc, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

// uLong can be wider than 32 bits, so zlib is benchmarked with its own checksum type.
uLong zlib_crc32(uLong crc, const uint8_t *data, size_t len)
{
    return crc32_z(crc, data, len);
}

uint32_t hux_crc32(uint32_t crc, const uint8_t *data, size_t len)
{
    return HUX_crc32(crc, data, len);
}

uint16_t hux_crc16(uint16_t crc, const uint8_t *data, size_t len)
{
    return HUX_crc16(crc, data, len);
}

// The textbook CRC-16/ARC: one table lookup per byte.
constexpr std::array<uint16_t, 256> kCrc16Table = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; i++) {
        uint16_t c = (uint16_t)i;
        // Entry 0x80 shifts right seven times to 1, and the eighth step turns that into 0xA001.
        for (int k = 0; k < 8; k++) c = (c & 1) ? (uint16_t)((c >> 1) ^ 0xA001) : (uint16_t)(c >> 1);
        t[i] = c;
    }
    return t;
}();

// The checksum isn't inverted on entry or exit, so calls can be chained, and a zero length returns
// crc unchanged.
uint16_t bytewise_crc16(uint16_t crc, const uint8_t *data, size_t len)
{
    while (len--) crc = (uint16_t)(kCrc16Table[(crc ^ *data++) & 0xFF] ^ (crc >> 8));
    return crc;
}

}  // namespace

BENCHMARK(BM_print_int<HUX_snprintf>)->Name("snprintf_int/HUX_snprintf");
BENCHMARK(BM_print_int<snprintf>)->Name("snprintf_int/libc");
BENCHMARK(BM_print_mixed<HUX_snprintf>)->Name("snprintf_mixed/HUX_snprintf");
BENCHMARK(BM_print_mixed<snprintf>)->Name("snprintf_mixed/libc");
BENCHMARK(BM_checksum<uint32_t, hux_crc32>)->Name("crc32/HUX_crc32")->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_checksum<uLong, zlib_crc32>)->Name("crc32/zlib")->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_checksum<uint16_t, hux_crc16>)->Name("crc16/HUX_crc16")->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_checksum<uint16_t, bytewise_crc16>)->Name("crc16/bytewise_table")->Arg(64)->Arg(4096)->Arg(1 << 20);

HUX_BENCH_MAIN();
