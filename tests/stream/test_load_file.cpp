// Loading everything a stream delivers into one block.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "HUX_internal.h"
#include "hux_test_tempdir.h"

namespace {

// A stream that delivers its text in small pieces and reports a size of its
// choice (-1: unknown).
struct Source {
    std::string text;
    int64_t reported;
    // The most bytes one read call hands out. It is far below the text length, so a loader that
    // reads only once gets too little.
    size_t piece = 7;
    size_t pos = 0;
    // Counts close calls, to show that the loader closes the stream exactly once.
    int closes = 0;
};

// The stream keeps a pointer to src, not a copy, so src must outlive it. The caller owns the
// stream until it is closed.
HUX_RWops *SourceStream(Source &src)
{
    HUX_RWops *rw = HUX_AllocRW();
    if (!rw) return nullptr;
    rw->hidden.unknown.data1 = &src;
    rw->size = [](HUX_RWops *c) { return static_cast<Source *>(c->hidden.unknown.data1)->reported; };
    rw->read = [](HUX_RWops *c, void *ptr, size_t size, size_t n) -> size_t {
        Source &s = *static_cast<Source *>(c->hidden.unknown.data1);
        // The smallest of the request, the piece size and what is left. For 3000 bytes that gives
        // 428 pieces of 7 and a last one of 4, then 0 at the end.
        size_t bytes = std::min({size * n, s.piece, s.text.size() - s.pos});
        memcpy(ptr, s.text.data() + s.pos, bytes);
        s.pos += bytes;
        return bytes / size;
    };
    rw->close = [](HUX_RWops *c) {
        // The count comes first, because src is reached through the stream and the next call
        // releases it.
        static_cast<Source *>(c->hidden.unknown.data1)->closes++;
        HUX_FreeRW(c);
        return 0;
    };
    return rw;
}

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    // The letters repeat every 23 bytes. A lost or doubled piece of 7 shifts the rest out of step,
    // so the comparison notices it.
    for (size_t i = 0; i < n; i++) s[i] = (char)('a' + i % 23);
    return s;
}

TEST(LoadFile, ReadsWhatTheStreamDeliversWhateverItReports)
{
    const std::string text = Pattern(3000);
    // The real length is 3000. The reported sizes are unknown, zero, too small, exact and too
    // large, and the result must be the same for each.
    for (int64_t reported : {(int64_t)-1, (int64_t)0, (int64_t)10, (int64_t)3000, (int64_t)9000}) {
        Source src{text, reported};
        HUX_RWops *rw = SourceStream(src);
        ASSERT_NE(rw, nullptr);
        size_t size = 0;
        char *data = (char *)HUX_LoadFile_RW(rw, &size, 1);
        ASSERT_NE(data, nullptr) << reported;
        EXPECT_EQ(size, text.size()) << reported;
        EXPECT_EQ(std::string(data, size), text) << reported;
        // A zero byte follows the data and is not part of the size, so text can be used as a C
        // string.
        EXPECT_EQ(data[size], '\0') << reported;
        EXPECT_EQ(src.closes, 1) << reported;
        HUX_free(data);
    }
}

TEST(LoadFile, LeavesTheStreamOpenWhenAsked)
{
    const char text[] = "0123456789";
    HUX_RWops *rw = HUX_RWFromConstMem(text, 10);
    ASSERT_NE(rw, nullptr);
    HUX_RWseek(rw, 4, HUX_RW_SEEK_SET);
    // The size pointer may be null, and the last argument of 0 leaves the stream to the caller,
    // who closes it below.
    char *data = (char *)HUX_LoadFile_RW(rw, nullptr, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "456789") << "loading starts at the current position";
    EXPECT_EQ(HUX_RWtell(rw), 10);
    HUX_free(data);
    HUX_RWclose(rw);
}

TEST(LoadFile, FilesWholeAndEmpty)
{
    hux_test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string text = Pattern(5000);
    size_t size = 0;
    char *data = (char *)HUX_LoadFile(dir.Write("big.bin", text).c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, text.size());
    EXPECT_EQ(std::string(data, size), text);
    EXPECT_EQ(data[size], '\0');
    HUX_free(data);

    // A value that cannot be the answer shows that the call really stores 0 for an empty file. The
    // block is still not null, which sets an empty file apart from a failure.
    size = 99;
    data = (char *)HUX_LoadFile(dir.Write("empty.bin", "").c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data[0], '\0');
    HUX_free(data);
}

TEST(LoadFile, Failures)
{
    HUX_ClearError();
    EXPECT_EQ(HUX_LoadFile_RW(nullptr, nullptr, 1), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'src' is invalid");

    // A file that cannot be opened is a missing source.
    hux_test::TempDir dir;
    const std::string missing = dir.File("missing.bin");
    // On failure the caller's size is left alone, so this value must survive the call.
    size_t size = 1234;
    HUX_ClearError();
    EXPECT_EQ(HUX_LoadFile(missing.c_str(), &size), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'src' is invalid");
    EXPECT_EQ(size, 1234u);
}

}  // namespace
