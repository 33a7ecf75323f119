/* The standard CRC-32 with a running value: 0 starts, the last result goes on.

   With carry-less multiplication, 64-byte blocks are folded four 128-bit
   lanes at a time, the lanes into one, and the last 128 bits reduced to 32
   by Barrett reduction; what is left over goes through the tables. */
#include "HUX_internal.h"

#include "HUX_crc.h"
#include "cpuinfo/HUX_cpuinfo_c.h"

#include <immintrin.h>

#include <atomic>

namespace {

using Table = hux::ReflectedCrc<uint32_t, 0xEDB88320u>;

/* x^32 + x^26 + ... + 1 with its top term, in normal bit order. */
constexpr uint64_t POLY = 0x104C11DB7ull;

constexpr uint64_t Reflect(uint64_t v, int bits)
{
    uint64_t r = 0;
    for (int i = 0; i < bits; i++) {
        r |= ((v >> i) & 1) << (bits - 1 - i);
    }
    return r;
}

/* x^n mod P, reflected and moved up one bit for the reflected products. */
constexpr uint64_t FoldConstant(int n)
{
    uint64_t r = 1;
    for (int i = 0; i < n; i++) {
        r <<= 1;
        if (r >> 32) {
            r ^= POLY;
        }
    }
    return Reflect(r, 32) << 1;
}

/* The quotient of x^64 by P, reflected: Barrett's constant. */
constexpr uint64_t BarrettConstant()
{
    unsigned __int128 rem = (unsigned __int128)1 << 64;
    uint64_t q = 0;
    for (int bit = 32; bit >= 0; bit--) {
        if ((rem >> (32 + bit)) & 1) {
            q |= 1ull << bit;
            rem ^= (unsigned __int128)POLY << bit;
        }
    }
    return Reflect(q, 33);
}

/* Distances in bits: four lanes over one 64-byte block, one lane over the
   next 16 bytes, and the last 64 bits. */
constexpr uint64_t FOLD4_LOW = FoldConstant(4 * 128 + 32), FOLD4_HIGH = FoldConstant(4 * 128 - 32);
constexpr uint64_t FOLD1_LOW = FoldConstant(128 + 32), FOLD1_HIGH = FoldConstant(128 - 32);
constexpr uint64_t FOLD64 = FoldConstant(64);
constexpr uint64_t POLY_REFLECTED = Reflect(POLY, 33), BARRETT = BarrettConstant();

constexpr size_t BLOCK = 64;

__attribute__((target("pclmul"))) inline __m128i Fold(__m128i lane, __m128i k, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

inline __m128i Load(const uint8_t *p)
{
    return _mm_loadu_si128((const __m128i *)p);
}

/* The register (not inverted) after len bytes, len at least one block. */
__attribute__((target("pclmul"))) uint32_t FoldBlocks(uint32_t reg, const uint8_t *&p, size_t &len)
{
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128((int)reg));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    p += BLOCK;
    len -= BLOCK;

    const __m128i k4 = _mm_set_epi64x((long long)FOLD4_HIGH, (long long)FOLD4_LOW);
    while (len >= BLOCK) {
        x0 = Fold(x0, k4, Load(p));
        x1 = Fold(x1, k4, Load(p + 16));
        x2 = Fold(x2, k4, Load(p + 32));
        x3 = Fold(x3, k4, Load(p + 48));
        p += BLOCK;
        len -= BLOCK;
    }

    const __m128i k1 = _mm_set_epi64x((long long)FOLD1_HIGH, (long long)FOLD1_LOW);
    __m128i x = Fold(Fold(Fold(x0, k1, x1), k1, x2), k1, x3);
    while (len >= 16) {
        x = Fold(x, k1, Load(p));
        p += 16;
        len -= 16;
    }

    /* 128 bits to 64, then to a 64-bit value whose remainder is the CRC. */
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(k1, x, 0x01));
    x = _mm_xor_si128(_mm_srli_si128(x, 4),
                      _mm_clmulepi64_si128(_mm_and_si128(x, mask32), _mm_cvtsi64_si128((long long)FOLD64), 0x00));

    const __m128i barrett = _mm_set_epi64x((long long)BARRETT, (long long)POLY_REFLECTED);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
    return (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x, t), 4));
}

using Method = uint32_t (*)(uint32_t, const void *, size_t);

uint32_t Choose(uint32_t crc, const void *data, size_t len);
std::atomic<Method> method{Choose};

uint32_t Choose(uint32_t crc, const void *data, size_t len)
{
    const Method m = (HUX_GetCPUFeatures() & CPU_HAS_PCLMUL) ? HUX_crc32_CLMUL : HUX_crc32_Table;
    method.store(m, std::memory_order_relaxed);
    return m(crc, data, len);
}

}  // namespace

uint32_t HUX_crc32_Table(uint32_t crc, const void *data, size_t len)
{
    return ~Table::Update(~crc, (const uint8_t *)data, len);
}

uint32_t HUX_crc32_CLMUL(uint32_t crc, const void *data, size_t len)
{
    const uint8_t *p = (const uint8_t *)data;
    uint32_t reg = ~crc;
    if (len >= BLOCK) {
        reg = FoldBlocks(reg, p, len);
    }
    return ~Table::Update(reg, p, len);
}

uint32_t HUX_crc32(uint32_t crc, const void *data, size_t len)
{
    if (!data && len) {
        HUX_InvalidParamError("data");
        return 0;
    }
    return method.load(std::memory_order_relaxed)(crc, data, len);
}
