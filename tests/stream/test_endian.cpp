// The fixed-width readers and writers in both byte orders.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "HUX_internal.h"

namespace {

// Runs every fixed-width reader and writer through shared loops, driven by two tables. Small
// lambdas give the differently typed functions one signature based on uint64_t. The readers take
// their values from these eight bytes, which all differ, so a swapped order or a wrong width
// changes the result. The writers fill a small block, which is compared byte by byte and then read
// back through the matching reader.
const uint8_t kBytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

// One row per reader. Bytes missing at the end of the stream count as zero in their own place:
// without the fourth byte, LE32 gives 0x030201 because its highest byte is missing, and BE32 gives
// 0x01020300 because its lowest is.
struct Reader {
    const char *name;
    uint64_t (*read)(HUX_RWops *);
    size_t width;
    uint64_t expected;     // from kBytes
    uint64_t short_value;  // from all but the last byte of the width
};

// The writer table picks its readers from here by index, so a row that is added or moved changes
// those pairs.
const Reader kReaders[] = {
    {"U8", [](HUX_RWops *s) -> uint64_t { return HUX_ReadU8(s); }, 1, 0x01, 0},
    {"LE16", [](HUX_RWops *s) -> uint64_t { return HUX_ReadLE16(s); }, 2, 0x0201, 0x01},
    {"BE16", [](HUX_RWops *s) -> uint64_t { return HUX_ReadBE16(s); }, 2, 0x0102, 0x0100},
    {"LE32", [](HUX_RWops *s) -> uint64_t { return HUX_ReadLE32(s); }, 4, 0x04030201, 0x030201},
    {"BE32", [](HUX_RWops *s) -> uint64_t { return HUX_ReadBE32(s); }, 4, 0x01020304, 0x01020300},
    {"LE64", [](HUX_RWops *s) -> uint64_t { return HUX_ReadLE64(s); }, 8, 0x0807060504030201ull, 0x07060504030201ull},
    {"BE64", [](HUX_RWops *s) -> uint64_t { return HUX_ReadBE64(s); }, 8, 0x0102030405060708ull, 0x0102030405060700ull},
};

TEST(Endian, ReadersTakeTheNamedByteOrder)
{
    for (const Reader &r : kReaders) {
        HUX_RWops *src = HUX_RWFromConstMem(kBytes, sizeof(kBytes));
        ASSERT_NE(src, nullptr);
        // The error text stays set until it is cleared, so a message from an earlier row would
        // fail the check below.
        HUX_ClearError();
        EXPECT_EQ(r.read(src), r.expected) << r.name;
        EXPECT_EQ(HUX_RWtell(src), (int64_t)r.width) << r.name;
        EXPECT_STREQ(HUX_GetError(), "") << r.name;
        HUX_RWclose(src);
    }
}

TEST(Endian, ShortReadKeepsTheBytesReadAndCanBeTold)
{
    for (const Reader &r : kReaders) {
        // One byte too few; for U8, a stream already at its end.
        HUX_RWops *src = HUX_RWFromConstMem(kBytes, r.width > 1 ? (int)r.width - 1 : 1);
        ASSERT_NE(src, nullptr);
        // A one-byte value cannot be cut short, and a memory stream of size 0 is refused. For U8
        // the stream therefore has one byte and starts at its end.
        HUX_RWseek(src, 0, r.width > 1 ? HUX_RW_SEEK_SET : HUX_RW_SEEK_END);
        HUX_ClearError();
        EXPECT_EQ(r.read(src), r.short_value) << r.name;
        EXPECT_EQ(HUX_GetError(), "Short read of a " + std::to_string(r.width) + "-byte value from datastream")
            << r.name;
        EXPECT_EQ(HUX_RWtell(src), HUX_RWsize(src)) << r.name << ": the bytes are consumed";
        HUX_RWclose(src);
    }
}

// One row per writer. The write result counts values, not bytes: 1 if the value went out, 0 if
// there was no room.
struct Writer {
    const char *name;
    size_t (*write)(HUX_RWops *, uint64_t);
    size_t width;
    uint64_t value;
    uint8_t expected[8];
    uint64_t (*read_back)(HUX_RWops *);
};

// The expected bytes are in memory order: 0xA1B2 is B2 A1 for LE16 and A1 B2 for BE16.
const Writer kWriters[] = {
    {"U8", [](HUX_RWops *d, uint64_t v) { return HUX_WriteU8(d, (uint8_t)v); }, 1, 0xA1, {0xA1}, kReaders[0].read},
    {"LE16",
     [](HUX_RWops *d, uint64_t v) { return HUX_WriteLE16(d, (uint16_t)v); },
     2,
     0xA1B2,
     {0xB2, 0xA1},
     kReaders[1].read},
    {"BE16",
     [](HUX_RWops *d, uint64_t v) { return HUX_WriteBE16(d, (uint16_t)v); },
     2,
     0xA1B2,
     {0xA1, 0xB2},
     kReaders[2].read},
    {"LE32",
     [](HUX_RWops *d, uint64_t v) { return HUX_WriteLE32(d, (uint32_t)v); },
     4,
     0xA1B2C3D4,
     {0xD4, 0xC3, 0xB2, 0xA1},
     kReaders[3].read},
    {"BE32",
     [](HUX_RWops *d, uint64_t v) { return HUX_WriteBE32(d, (uint32_t)v); },
     4,
     0xA1B2C3D4,
     {0xA1, 0xB2, 0xC3, 0xD4},
     kReaders[4].read},
    {"LE64",
     [](HUX_RWops *d, uint64_t v) { return HUX_WriteLE64(d, v); },
     8,
     0xA1B2C3D4E5F60718ull,
     {0x18, 0x07, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1},
     kReaders[5].read},
    {"BE64",
     [](HUX_RWops *d, uint64_t v) { return HUX_WriteBE64(d, v); },
     8,
     0xA1B2C3D4E5F60718ull,
     {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18},
     kReaders[6].read},
};

TEST(Endian, WritersPutTheNamedByteOrder)
{
    for (const Writer &w : kWriters) {
        uint8_t block[8];
        memset(block, 0xEE, sizeof(block));
        // The stream covers exactly one value, so the second write below finds no room.
        HUX_RWops *dst = HUX_RWFromMem(block, (int)w.width);
        ASSERT_NE(dst, nullptr);
        EXPECT_EQ(w.write(dst, w.value), 1u) << w.name;
        EXPECT_EQ(memcmp(block, w.expected, w.width), 0) << w.name;
        EXPECT_EQ(w.write(dst, w.value), 0u) << w.name << ": the block is full";
        // The first write left the position at the end, so it has to go back before the value can
        // be read.
        HUX_RWseek(dst, 0, HUX_RW_SEEK_SET);
        EXPECT_EQ(w.read_back(dst), w.value) << w.name;
        HUX_RWclose(dst);
    }
}

}  // namespace
