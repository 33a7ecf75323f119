// Writable and read-only memory streams, and streams an application makes.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "HUX_internal.h"

namespace {

// Covers streams over a caller's memory block and streams whose operations the application
// supplies. Memory streams keep their position inside the block, count whole objects and never
// grow; the tests check results, position and error text together, because a short count can mean
// the end or a refusal. The application streams show that the public calls pass arguments and
// results through unchanged, and what happens if an operation is not set. The error text is
// cleared before each test.
class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { HUX_ClearError(); }
};

TEST_F(MemoryStreamTest, SeekStaysInsideTheBlock)
{
    uint8_t block[10] = {};
    HUX_RWops *rw = HUX_RWFromConstMem(block, sizeof(block));
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(HUX_RWsize(rw), 10);
    struct Case {
        int64_t offset;
        int whence;
        int64_t expected;
    } cases[] = {
        {3, HUX_RW_SEEK_SET, 3},          {2, HUX_RW_SEEK_CUR, 5},          {-1, HUX_RW_SEEK_END, 9},
        {-5, HUX_RW_SEEK_SET, 0},         {20, HUX_RW_SEEK_END, 10},        {-20, HUX_RW_SEEK_CUR, 0},
        {INT64_MAX, HUX_RW_SEEK_END, 10},  // the sum would overflow
        {INT64_MIN, HUX_RW_SEEK_END, 0},  {INT64_MAX, HUX_RW_SEEK_SET, 10},
    };
    // The rows share one stream, so a row relative to the current position builds on the one
    // before: 3, then 2 further gives 5. Targets outside the block are moved to the nearer end, so
    // -20 from position 10 gives 0.
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_RWseek(rw, c.offset, c.whence), c.expected) << c.offset << " from " << c.whence;
        EXPECT_EQ(HUX_RWtell(rw), c.expected);
    }
    EXPECT_EQ(HUX_RWseek(rw, 0, 3), -1);
    EXPECT_STREQ(HUX_GetError(), "Unknown value for 'whence'");
    EXPECT_EQ(HUX_RWtell(rw), 10) << "a bad origin keeps the position";
    EXPECT_EQ(HUX_RWclose(rw), 0);
}

TEST_F(MemoryStreamTest, ReadCountsWholeObjects)
{
    const char text[] = "0123456789";
    HUX_RWops *rw = HUX_RWFromConstMem(text, 10);
    ASSERT_NE(rw, nullptr);
    char buf[16];
    memset(buf, '.', sizeof(buf));
    // Twelve bytes are asked for and ten are there. Three whole objects are counted, yet the
    // position moves by all ten bytes.
    EXPECT_EQ(HUX_RWread(rw, buf, 3, 4), 3u);
    EXPECT_EQ(std::string(buf, 11), "0123456789.") << "the tenth byte is copied too, never more";
    EXPECT_EQ(HUX_RWtell(rw), 10);
    EXPECT_EQ(HUX_RWread(rw, buf, 1, 1), 0u);
    EXPECT_STREQ(HUX_GetError(), "") << "the end is no failure";

    HUX_RWseek(rw, 2, HUX_RW_SEEK_SET);
    EXPECT_EQ(HUX_RWread(rw, buf, 0, 5), 0u);
    EXPECT_EQ(HUX_RWread(rw, buf, 5, 0), 0u);
    // A product that does not fit in size_t is refused; a wrapped product would be a wrong byte
    // count.
    EXPECT_EQ(HUX_RWread(rw, buf, SIZE_MAX / 2, 3), 0u) << "size times count overflows";
    EXPECT_EQ(HUX_RWtell(rw), 2) << "refused reads copy nothing";
    HUX_RWclose(rw);
}

TEST_F(MemoryStreamTest, WriteNeverPassesTheEnd)
{
    char block[14];
    memset(block, '.', sizeof(block));
    HUX_RWops *rw = HUX_RWFromMem(block, 10);  // the last 4 bytes guard the end
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->type, HUX_RWOPS_MEMORY);
    // Ten bytes have room for three whole objects. Unlike a read, a write leaves out the partial
    // fourth one, so the position is 9 and not 10.
    EXPECT_EQ(HUX_RWwrite(rw, "abcdefghijkl", 3, 4), 3u);
    EXPECT_EQ(HUX_RWtell(rw), 9);
    // One byte is left. An object of two is refused and writes nothing, so the single "Z" after it
    // still fits in that place.
    EXPECT_EQ(HUX_RWwrite(rw, "XY", 2, 1), 0u) << "no partial object";
    EXPECT_EQ(HUX_RWwrite(rw, "Z", 1, 1), 1u);
    EXPECT_EQ(HUX_RWwrite(rw, "Z", 1, 1), 0u);
    EXPECT_EQ(HUX_RWwrite(rw, "Z", 0, 1), 0u);
    EXPECT_EQ(HUX_RWwrite(rw, "Z", SIZE_MAX / 2, 3), 0u) << "size times count overflows";
    EXPECT_EQ(HUX_RWsize(rw), 10) << "writing never extends the block";
    // The four dots after the "Z" are the guard bytes, unchanged.
    EXPECT_EQ(std::string(block, 14), "abcdefghiZ....");
    EXPECT_EQ(HUX_RWclose(rw), 0);
    EXPECT_EQ(std::string(block, 10), "abcdefghiZ") << "closing leaves the caller's block alone";
}

TEST_F(MemoryStreamTest, ReadOnlyMemoryRefusesWrites)
{
    char block[] = "abcdef";
    HUX_RWops *rw = HUX_RWFromConstMem(block, 6);
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->type, HUX_RWOPS_MEMORY_RO);
    // Starting at 2 rather than 0 makes a moved position visible: the read after the refused write
    // must deliver "c".
    HUX_RWseek(rw, 2, HUX_RW_SEEK_SET);
    EXPECT_EQ(HUX_RWwrite(rw, "Z", 1, 1), 0u);
    EXPECT_STREQ(HUX_GetError(), "Can't write to read-only memory");
    EXPECT_EQ(HUX_RWtell(rw), 2);
    EXPECT_STREQ(block, "abcdef");
    char c = 0;
    EXPECT_EQ(HUX_RWread(rw, &c, 1, 1), 1u);
    EXPECT_EQ(c, 'c');
    HUX_RWclose(rw);
}

TEST_F(MemoryStreamTest, NullBuffersAreRefused)
{
    char block[] = "abcdef";
    for (HUX_RWops *rw : {HUX_RWFromMem(block, 6), HUX_RWFromConstMem(block, 6)}) {
        ASSERT_NE(rw, nullptr);
        HUX_ClearError();
        // The null buffer is refused before the position moves, so a later read with a real buffer
        // would still start at 0.
        EXPECT_EQ(HUX_RWread(rw, nullptr, 1, 2), 0u);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'ptr' is invalid");
        EXPECT_EQ(HUX_RWtell(rw), 0) << "nothing was read";
        HUX_RWclose(rw);
    }
    HUX_RWops *rw = HUX_RWFromMem(block, 6);
    ASSERT_NE(rw, nullptr);
    HUX_ClearError();
    EXPECT_EQ(HUX_RWwrite(rw, nullptr, 1, 2), 0u);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'ptr' is invalid");
    EXPECT_EQ(HUX_RWtell(rw), 0) << "nothing was written";
    EXPECT_STREQ(block, "abcdef");
    HUX_RWseek(rw, 0, HUX_RW_SEEK_END);
    // At the end there are no bytes to copy, so the result is 0 with a null buffer as well.
    EXPECT_EQ(HUX_RWread(rw, nullptr, 1, 2), 0u) << "nothing left to read";
    HUX_RWclose(rw);
}

TEST_F(MemoryStreamTest, ConstructorsRefuseBadBlocks)
{
    char block[4];
    struct Case {
        void *mem;
        int size;
        // The parameter the message has to name. In the first row both arguments are bad and "mem"
        // is expected, so the block is checked before the size.
        const char *param;
    } cases[] = {
        {nullptr, 0, "mem"}, {nullptr, 10, "mem"}, {block, 0, "size"}, {block, -1, "size"}, {block, INT_MIN, "size"},
    };
    for (const Case &c : cases) {
        const std::string expected = std::string("Parameter '") + c.param + "' is invalid";
        HUX_ClearError();
        EXPECT_EQ(HUX_RWFromMem(c.mem, c.size), nullptr) << c.size;
        EXPECT_EQ(HUX_GetError(), expected) << c.size;
        HUX_ClearError();
        EXPECT_EQ(HUX_RWFromConstMem(c.mem, c.size), nullptr) << c.size;
        EXPECT_EQ(HUX_GetError(), expected) << c.size;
    }
}

// A stream that counts what reaches its operations.
struct Probe {
    int sizes = 0, seeks = 0, reads = 0, writes = 0, closes = 0;
};

// Only for streams whose data1 was set to a Probe, since the cast is not checked.
Probe &ProbeOf(HUX_RWops *rw)
{
    return *static_cast<Probe *>(rw->hidden.unknown.data1);
}

TEST_F(MemoryStreamTest, ApplicationStreamsGetTheCallsAndTheirResults)
{
    Probe probe;
    HUX_RWops *rw = HUX_AllocRW();
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->type, HUX_RWOPS_UNKNOWN);
    rw->hidden.unknown.data1 = &probe;
    // The comma counts the call first and then returns 77, a value the library would not arrive at
    // by itself.
    rw->size = [](HUX_RWops *c) -> int64_t { return ++ProbeOf(c).sizes, 77; };
    rw->seek = [](HUX_RWops *c, int64_t offset, int whence) -> int64_t {
        // The result encodes both arguments: offset 4 from the end, origin 2, gives 42, and the
        // tell call, offset 0 from the current position, origin 1, gives 1.
        return ++ProbeOf(c).seeks, offset * 10 + whence;
    };
    // A read returns the sum and a write the product, so 3 and 4 give 7 and 12 and a mix-up
    // between the two would show.
    rw->read = [](HUX_RWops *c, void *, size_t size, size_t n) -> size_t { return ++ProbeOf(c).reads, size + n; };
    rw->write = [](HUX_RWops *c, const void *, size_t size, size_t n) -> size_t {
        return ++ProbeOf(c).writes, size * n;
    };
    rw->close = [](HUX_RWops *c) -> int {
        // Counting has to come before HUX_FreeRW, because the probe is reached through the stream.
        ++ProbeOf(c).closes;
        HUX_FreeRW(c);
        return 5;
    };
    EXPECT_EQ(HUX_RWsize(rw), 77);
    EXPECT_EQ(HUX_RWseek(rw, 4, HUX_RW_SEEK_END), 42);
    EXPECT_EQ(HUX_RWtell(rw), 1) << "tell is seek (0, current)";
    // The null buffer reaches the application's read, which ignores it; the refusal of null
    // buffers belongs to the memory streams.
    EXPECT_EQ(HUX_RWread(rw, nullptr, 3, 4), 7u);
    EXPECT_EQ(HUX_RWwrite(rw, nullptr, 3, 4), 12u);
    EXPECT_EQ(HUX_RWclose(rw), 5);
    EXPECT_EQ(probe.sizes, 1);
    // One seek call and one tell call, which also goes through seek.
    EXPECT_EQ(probe.seeks, 2);
    EXPECT_EQ(probe.reads, 1);
    EXPECT_EQ(probe.writes, 1);
    EXPECT_EQ(probe.closes, 1);
}

TEST_F(MemoryStreamTest, CallsWithoutAStreamOrOperationFailCleanly)
{
    // A new stream has no operations set, so each call on it has to report that instead of calling
    // through a null pointer.
    HUX_RWops *empty = HUX_AllocRW();
    ASSERT_NE(empty, nullptr);
    char c;
    for (HUX_RWops *rw : {(HUX_RWops *)nullptr, empty}) {
        const char *expected = rw ? "That operation is not supported" : "Parameter 'context' is invalid";
        // The failure value depends on the result type: -1 for size, seek, tell and close, and 0
        // objects for read and write.
        EXPECT_EQ(HUX_RWsize(rw), -1);
        EXPECT_EQ(HUX_RWseek(rw, 0, HUX_RW_SEEK_SET), -1);
        EXPECT_EQ(HUX_RWtell(rw), -1);
        EXPECT_EQ(HUX_RWread(rw, &c, 1, 1), 0u);
        EXPECT_EQ(HUX_RWwrite(rw, &c, 1, 1), 0u);
        EXPECT_EQ(HUX_RWclose(rw), -1);
        EXPECT_STREQ(HUX_GetError(), expected);
    }
    // Closing failed for lack of a close operation, so the stream is still allocated and is
    // released directly.
    HUX_FreeRW(empty);
}

}  // namespace
