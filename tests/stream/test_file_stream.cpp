// Streams over real files in a temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "HUX_internal.h"
#include "hux_test_tempdir.h"

namespace {

using hux_test::ReadFile;
using hux_test::TempDir;

// Exercises streams over real files: modes, positions, errors and who closes the file. Each test
// gets its own temporary folder and starts with a cleared error text, because several tests check
// that no error was set. Most tests work through the stream and then, after closing it, compare
// the file's bytes. Closing first matters, since written data may still sit in a buffer until
// then.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so no test works with an
        // unusable folder.
        ASSERT_TRUE(dir.ok());
        HUX_ClearError();
    }
    TempDir dir;
};

TEST_F(FileStreamTest, WritesAndReadsBack)
{
    const std::string file = dir.File("data.bin");
    HUX_RWops *out = HUX_RWFromFile(file.c_str(), "wb");
    ASSERT_NE(out, nullptr) << HUX_GetError();
    EXPECT_EQ(out->type, HUX_RWOPS_STDFILE);
    // Five objects of two bytes: the result counts objects, while the position below counts bytes
    // and stands at 10.
    EXPECT_EQ(HUX_RWwrite(out, "abcdefghij", 2, 5), 5u);
    EXPECT_EQ(HUX_RWtell(out), 10);
    EXPECT_EQ(HUX_RWclose(out), 0);
    EXPECT_EQ(ReadFile(file), "abcdefghij");

    HUX_RWops *in = HUX_RWFromFile(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(HUX_RWseek(in, 3, HUX_RW_SEEK_SET), 3);
    EXPECT_EQ(HUX_RWsize(in), 10);
    EXPECT_EQ(HUX_RWtell(in), 3) << "size must restore the position";
    char buf[8] = {};
    // From position 3, two objects of three bytes cover "defghi" and leave the position at 9.
    EXPECT_EQ(HUX_RWread(in, buf, 3, 2), 2u);
    EXPECT_EQ(std::string(buf, 6), "defghi");
    EXPECT_EQ(HUX_RWseek(in, -2, HUX_RW_SEEK_END), 8);
    // Two bytes remain at position 8, too few for one object of four. They are still consumed,
    // which is why the next read of a single byte also gives 0.
    EXPECT_EQ(HUX_RWread(in, buf, 4, 1), 0u) << "a partial object is not counted";
    EXPECT_EQ(HUX_RWread(in, buf, 1, 1), 0u) << "at the end";
    EXPECT_STREQ(HUX_GetError(), "") << "the end of a file is no failure";
    EXPECT_EQ(HUX_RWclose(in), 0);
}

TEST_F(FileStreamTest, SeekBeyondTheEndThenWriteLeavesAZeroGap)
{
    const std::string file = dir.Write("gap.bin", "0123456789");
    HUX_RWops *rw = HUX_RWFromFile(file.c_str(), "r+b");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(HUX_RWseek(rw, 20, HUX_RW_SEEK_SET), 20);
    EXPECT_EQ(HUX_RWsize(rw), 10) << "seeking alone does not grow the file";
    EXPECT_EQ(HUX_RWread(rw, nullptr, 1, 0), 0u);
    EXPECT_EQ(HUX_RWwrite(rw, "X", 1, 1), 1u);
    // The byte written at position 20 makes the file 21 bytes long; positions 10 to 19, which were
    // never written, read as zeros.
    EXPECT_EQ(HUX_RWsize(rw), 21);
    EXPECT_EQ(HUX_RWclose(rw), 0);
    EXPECT_EQ(ReadFile(file), std::string("0123456789") + std::string(10, '\0') + "X");
}

TEST_F(FileStreamTest, SeekFailures)
{
    const std::string file = dir.Write("seek.bin", "0123456789");
    HUX_RWops *rw = HUX_RWFromFile(file.c_str(), "rb");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(HUX_RWseek(rw, 4, HUX_RW_SEEK_SET), 4);
    // An origin other than start, current and end is refused with a message of its own, while a
    // negative target fails as a seek error. Neither moves the position from 4.
    EXPECT_EQ(HUX_RWseek(rw, 0, 3), -1);
    EXPECT_STREQ(HUX_GetError(), "Unknown value for 'whence'");
    EXPECT_EQ(HUX_RWseek(rw, -1, HUX_RW_SEEK_SET), -1);
    EXPECT_STREQ(HUX_GetError(), "Error seeking in datastream");
    EXPECT_EQ(HUX_RWtell(rw), 4) << "a failed seek keeps the position";
    HUX_RWclose(rw);
}

TEST_F(FileStreamTest, AppendModesWriteAtTheEnd)
{
    for (const char *mode : {"ab", "a+b"}) {
        const std::string file = dir.Write("log.txt", "abc");
        HUX_RWops *rw = HUX_RWFromFile(file.c_str(), mode);
        ASSERT_NE(rw, nullptr) << mode;
        // The seek succeeds, but an append mode still writes at the end of the file: the two bytes
        // land after "abc" and the position becomes 3 + 2 = 5, not 2.
        EXPECT_EQ(HUX_RWseek(rw, 0, HUX_RW_SEEK_SET), 0) << mode;
        EXPECT_EQ(HUX_RWwrite(rw, "XY", 1, 2), 2u) << mode;
        EXPECT_EQ(HUX_RWtell(rw), 5) << mode;
        EXPECT_EQ(HUX_RWsize(rw), 5) << mode;
        // Only the mode with a plus sign can also read, and there the seek to the start does take
        // effect.
        if (mode[1] == '+') {
            char c = 0;
            EXPECT_EQ(HUX_RWseek(rw, 0, HUX_RW_SEEK_SET), 0);
            EXPECT_EQ(HUX_RWread(rw, &c, 1, 1), 1u);
            EXPECT_EQ(c, 'a');
        }
        EXPECT_EQ(HUX_RWclose(rw), 0) << mode;
        EXPECT_EQ(ReadFile(file), "abcXY") << mode;
    }
}

TEST_F(FileStreamTest, OpenFailures)
{
    const std::string file = dir.Write("present.txt", "x");
    struct Case {
        const char *file, *mode;
    } cases[] = {{nullptr, "rb"}, {"", "rb"}, {file.c_str(), nullptr}, {file.c_str(), ""}};
    for (const Case &c : cases) {
        // All rows expect the same message, so one left from the row before would hide a call that
        // sets none.
        HUX_ClearError();
        EXPECT_EQ(HUX_RWFromFile(c.file, c.mode), nullptr);
        EXPECT_STREQ(HUX_GetError(), "HUX_RWFromFile(): No file or no mode specified")
            << (c.file ? c.file : "NULL") << " " << (c.mode ? c.mode : "NULL");
    }
    const std::string missing = dir.File("missing.txt");
    // A valid name and mode that cannot be opened get a different message, which names the file.
    EXPECT_EQ(HUX_RWFromFile(missing.c_str(), "rb"), nullptr);
    EXPECT_EQ(HUX_GetError(), "Couldn't open " + missing);
}

TEST_F(FileStreamTest, WrongDirectionReportsTheStreamError)
{
    const std::string file = dir.Write("dir.bin", "abc");
    char c;
    HUX_RWops *w = HUX_RWFromFile(file.c_str(), "ab");
    ASSERT_NE(w, nullptr);
    // The mode "ab" only writes. The failed read gives 0, as the end of a file does, so only the
    // error text tells the two apart.
    EXPECT_EQ(HUX_RWread(w, &c, 1, 1), 0u);
    EXPECT_STREQ(HUX_GetError(), "Error reading from datastream");
    HUX_RWclose(w);

    HUX_RWops *r = HUX_RWFromFile(file.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    HUX_ClearError();
    EXPECT_EQ(HUX_RWwrite(r, "z", 1, 1), 0u);
    EXPECT_STREQ(HUX_GetError(), "Error writing to datastream");
    HUX_RWclose(r);
    EXPECT_EQ(ReadFile(file), "abc");
}

TEST_F(FileStreamTest, CloseReportsALostWrite)
{
    // Buffered data that cannot be flushed must not close as a success.
    HUX_RWops *rw = HUX_RWFromFile("/dev/full", "wb");
    if (!rw) GTEST_SKIP() << "no /dev/full";
    // The three bytes only reach the buffer, so the write counts as done. /dev/full refuses them
    // when closing flushes that buffer, and the close result is the first sign of the loss.
    EXPECT_EQ(HUX_RWwrite(rw, "abc", 1, 3), 3u);
    EXPECT_EQ(HUX_RWclose(rw), -1);
    EXPECT_STREQ(HUX_GetError(), "Error writing to datastream");
}

TEST_F(FileStreamTest, FromFPClosesTheFileOnlyWhenAsked)
{
    const std::string file = dir.File("fp.txt");
    FILE *fp = fopen(file.c_str(), "w+b");
    ASSERT_NE(fp, nullptr);
    HUX_RWops *rw = HUX_RWFromFP(fp, HUX_FALSE);
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->type, HUX_RWOPS_STDFILE);
    EXPECT_EQ(HUX_RWwrite(rw, "one", 1, 3), 3u);
    EXPECT_EQ(HUX_RWclose(rw), 0);
    EXPECT_EQ(fputs("two", fp), 1) << "the FILE must stay usable";
    // Three bytes written through the stream and three written directly share one file position,
    // so closing the stream neither closed nor rewound the file.
    EXPECT_EQ(ftell(fp), 6);

    // A second stream over the same open file continues at position 6, so the exclamation mark
    // follows "onetwo".
    rw = HUX_RWFromFP(fp, HUX_TRUE);
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(HUX_RWwrite(rw, "!", 1, 1), 1u);
    EXPECT_EQ(HUX_RWclose(rw), 0);  // also closes fp, which flushes it
    EXPECT_EQ(ReadFile(file), "onetwo!");

    EXPECT_EQ(HUX_RWFromFP(nullptr, HUX_TRUE), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'fp' is invalid");
}

}  // namespace
