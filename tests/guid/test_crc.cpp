// CRC-16/ARC and CRC-32 against bit-at-a-time references.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "HUX_internal.h"
#include "HUX_crc.h"
#include "cpuinfo/HUX_cpuinfo_c.h"

namespace {

// One bit at a time, straight from the polynomials.
uint16_t RefCrc16(uint16_t crc, const uint8_t *p, size_t n)
{
    // The running value is used as it stands, with no inversion on entry or exit, so a length of 0
    // returns crc unchanged and a result can be passed back in to continue.
    while (n--) {
        crc ^= *p++;
        // The low bit leaves first, so the polynomial is in its bit-reversed form. The shift is
        // done in int, hence the casts back to 16 bits.
        for (int k = 0; k < 8; k++) crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    return crc;
}

// Same loop as RefCrc16, but the value is inverted on entry and again on exit. The two inversions
// cancel between chained calls, and for n = 0 they give back crc itself.
uint32_t RefCrc32(uint32_t crc, const uint8_t *p, size_t n)
{
    crc = ~crc;
    while (n--) {
        crc ^= *p++;
        for (int k = 0; k < 8; k++) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// A linear congruential generator whose arithmetic wraps at 32 bits. The same seed gives the same
// bytes on every run, so a reported failure can be repeated.
std::vector<uint8_t> Pseudorandom(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (uint8_t &b : v) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very
        // few steps.
        b = (uint8_t)(seed >> 16);
    }
    return v;
}

TEST(Crc, CheckValues)
{
    const char *digits = "123456789";
    // The zero byte tells the two apart: CRC-16 starts from 0 and stays 0, while the inversion in
    // CRC-32 makes the result nonzero.
    struct Case {
        const char *what;
        const char *data;
        size_t len;
        uint16_t crc16;
        uint32_t crc32;
    } cases[] = {
        {"check", digits, 9, 0xBB3D, 0xCBF43926u},
        {"empty", digits, 0, 0, 0},
        {"one zero byte", "\0", 1, 0x0000, 0xD202EF8Du},
        {"a", "a", 1, 0xE8C1, 0xE8B7BE43u},
        {"fox", "The quick brown fox jumps over the lazy dog", 43, 0xFCDF, 0x414FA339u},
    };
    // The references are held to the same constants, because the later tests take their word for
    // the right answer.
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_crc16(0, c.data, c.len), c.crc16) << c.what;
        EXPECT_EQ(HUX_crc32(0, c.data, c.len), c.crc32) << c.what;
        EXPECT_EQ(RefCrc16(0, (const uint8_t *)c.data, c.len), c.crc16) << "reference " << c.what;
        EXPECT_EQ(RefCrc32(0, (const uint8_t *)c.data, c.len), c.crc32) << "reference " << c.what;
    }
}

TEST(Crc, ANullBufferWithALengthIsRefused)
{
    HUX_ClearError();
    EXPECT_EQ(HUX_crc16(0x1234, nullptr, 0), 0x1234) << "no bytes, no buffer needed";
    EXPECT_EQ(HUX_crc32(0x12345678u, nullptr, 0), 0x12345678u);
    EXPECT_STREQ(HUX_GetError(), "");
    // With a length but no buffer the result is 0, not the running value that the empty calls
    // above hand back.
    for (size_t len : {(size_t)1, (size_t)64}) {
        HUX_ClearError();
        EXPECT_EQ(HUX_crc16(0x1234, nullptr, len), 0) << len;
        EXPECT_STREQ(HUX_GetError(), "Parameter 'data' is invalid");
        HUX_ClearError();
        EXPECT_EQ(HUX_crc32(0x12345678u, nullptr, len), 0u) << len;
        EXPECT_STREQ(HUX_GetError(), "Parameter 'data' is invalid");
    }
}

// Every length and alignment around the 16-byte steps, from several running values.
TEST(Crc, Crc16MatchesTheReferenceForEveryLengthAlignmentAndRunningValue)
{
    std::vector<uint8_t> data = Pseudorandom(300, 7);
    const uint16_t running[] = {0, 1, 0xFFFF, 0x1234, 0x8000};
    for (uint16_t start : running) {
        for (size_t offset = 0; offset < 16; offset++) {
            // Lengths 0 to 40 are all tried, then every 37th: 77, 114, 151. As 37 leaves 5 when
            // divided by 16, the leftover after whole 16-byte steps keeps changing.
            for (size_t len = 0; len + offset <= data.size(); len += (len < 40 ? 1 : 37)) {
                const uint8_t *p = data.data() + offset;
                ASSERT_EQ(HUX_crc16(start, p, len), RefCrc16(start, p, len))
                    << "start " << start << " offset " << offset << " len " << len;
            }
        }
    }
}

// Each CRC-32 method this processor can run, and the one HUX_crc32 chose.
struct Crc32Method {
    const char *name;
    uint32_t (*crc)(uint32_t, const void *, size_t);
};

std::vector<Crc32Method> Crc32Methods()
{
    std::vector<Crc32Method> methods = {{"HUX_crc32", HUX_crc32}, {"tables", HUX_crc32_Table}};
    // This method is called directly, past any choice HUX_crc32 makes, so the processor must be
    // asked first; without the instruction the call would be illegal.
    if (HUX_GetCPUFeatures() & CPU_HAS_PCLMUL) {
        methods.push_back({"carry-less multiplication", HUX_crc32_CLMUL});
    }
    return methods;
}

// Every length up to five 64-byte blocks, then sparser, over every offset in
// 16 bytes: every count of whole blocks, lanes and leftover bytes.
TEST(Crc, Crc32MatchesTheReferenceForEveryLengthAlignmentAndRunningValue)
{
    std::vector<uint8_t> data = Pseudorandom(1200, 7);
    const uint32_t running[] = {0, 1, 0xFFFFFFFFu, 0x12345678u, 0x8000u};
    for (const Crc32Method &m : Crc32Methods()) {
        for (uint32_t start : running) {
            for (size_t offset = 0; offset < 16; offset++) {
                // Five blocks are 320 bytes, so stepping by one up to 330 goes past the fifth. The
                // odd step of 13 then keeps varying the leftover.
                for (size_t len = 0; len + offset <= data.size(); len += (len < 330 ? 1 : 13)) {
                    const uint8_t *p = data.data() + offset;
                    ASSERT_EQ(m.crc(start, p, len), RefCrc32(start, p, len))
                        << m.name << ": start " << start << " offset " << offset << " len " << len;
                }
            }
        }
    }
}

TEST(Crc, Crc32OfOneMebibyte)
{
    // Skipping the first byte leaves 1048576 + 4 bytes at an odd address, so neither the start nor
    // the end falls on a 16-byte step.
    std::vector<uint8_t> data = Pseudorandom((1 << 20) + 5, 3);
    const uint32_t want = RefCrc32(0, data.data() + 1, data.size() - 1);
    for (const Crc32Method &m : Crc32Methods()) {
        EXPECT_EQ(m.crc(0, data.data() + 1, data.size() - 1), want) << m.name;
    }
}

TEST(Crc, ChainedCallsEqualOneCall)
{
    std::vector<uint8_t> data = Pseudorandom(1000, 99);
    // 0 and 1000 leave one half empty, and 7, 8 and 9 lie around an eight-byte step.
    const size_t splits[] = {0, 1, 7, 8, 9, 500, 999, 1000};
    uint16_t whole16 = HUX_crc16(0, data.data(), data.size());
    uint32_t whole32 = HUX_crc32(0, data.data(), data.size());
    for (size_t s : splits) {
        // The CRC of the first s bytes is the running value for the rest, which must equal one
        // pass over all 1000.
        uint16_t c16 = HUX_crc16(HUX_crc16(0, data.data(), s), data.data() + s, data.size() - s);
        uint32_t c32 = HUX_crc32(HUX_crc32(0, data.data(), s), data.data() + s, data.size() - s);
        EXPECT_EQ(c16, whole16) << "split " << s;
        EXPECT_EQ(c32, whole32) << "split " << s;
    }
    // Any running value passes through an empty update unchanged.
    EXPECT_EQ(HUX_crc32(0xDEADBEEFu, data.data(), 0), 0xDEADBEEFu);
    EXPECT_EQ(HUX_crc16(0xBEEF, data.data(), 0), 0xBEEF);
}

}  // namespace
