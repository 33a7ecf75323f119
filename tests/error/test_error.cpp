// Per-thread error text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_memory_hooks.h"
#include "HUX_error_c.h"
#include "hux_alloc_check.h"
#include "hux_test_threads.h"

namespace {

// Runs fn once on a thread of its own, for the tests that need a record without history: the main
// thread's may already hold text or a grown buffer from earlier tests. The lambda holds fn by
// reference, so the thread must end before this returns.
template <typename F>
void OnNewThread(F fn)
{
    hux_test::RunOnThreads(1, [&](int) { fn(); });
}

TEST(Error, NewThreadHasNoText)
{
    HUX_SetError("set on the main thread");
    OnNewThread([] {
        EXPECT_STREQ(HUX_GetError(), "");
        // Filled with x, so the empty string below has to be written by the call.
        char buffer[16] = "xxxxxxxxxxxxxxx";
        EXPECT_EQ(HUX_GetErrorMsg(buffer, sizeof(buffer)), buffer);
        EXPECT_STREQ(buffer, "");
    });
    EXPECT_STREQ(HUX_GetError(), "set on the main thread");
}

TEST(Error, SetFormatsAndClearHides)
{
    EXPECT_EQ(HUX_SetError("value %d of %s", 5, "five"), -1);
    EXPECT_STREQ(HUX_GetError(), "value 5 of five");
    EXPECT_EQ(HUX_SetError("%s", (const char *)nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "(null)");
    // Puts a known text back first: the NULL format must leave it, where an empty or "(null)"
    // result would show a change.
    HUX_SetError("value %d of %s", 5, "five");
    EXPECT_EQ(HUX_SetError(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "value 5 of five") << "a NULL format changes nothing";
    HUX_ClearError();
    EXPECT_STREQ(HUX_GetError(), "");
    HUX_ClearError();
    EXPECT_STREQ(HUX_GetError(), "");
    HUX_SetError("again");
    EXPECT_STREQ(HUX_GetError(), "again");
}

TEST(Error, BufferGrowsToTheLongestTextAndStays)
{
    OnNewThread([] {
        const std::string long_text(1000, 'e');
        HUX_SetError("%s", long_text.c_str());
        EXPECT_EQ(HUX_GetError(), long_text);
        // 1000 characters and the terminator: the buffer grows to the exact size, and the short
        // text below does not shrink it.
        EXPECT_EQ(HUX_GetErrBuf()->len, 1001u);
        HUX_SetError("short");
        EXPECT_STREQ(HUX_GetError(), "short");
        EXPECT_EQ(HUX_GetErrBuf()->len, 1001u);
    });
}

// The old text may be an argument of the new one, also when the buffer grows.
TEST(Error, OldTextAsArgumentOfANewOne)
{
    OnNewThread([] {
        HUX_SetError("inner");
        // The last argument points into the buffer about to be rewritten. Formatting straight into
        // it would put "prefix" over "inner" before the last %s reads it.
        HUX_SetError("%s and a much longer outer text around it: %s", "prefix", HUX_GetError());
        EXPECT_STREQ(HUX_GetError(), "prefix and a much longer outer text around it: inner");
        HUX_SetError("%s!", HUX_GetError());  // fits the buffer
        EXPECT_STREQ(HUX_GetError(), "prefix and a much longer outer text around it: inner!");
        const std::string long_text(600, 'l');
        HUX_SetError("%s", long_text.c_str());
        // Needs 7 + 600 + 1 = 608 bytes where the last text took 601, so the buffer can grow while
        // the argument still points into the old one.
        HUX_SetError("outer: %s", HUX_GetError());
        EXPECT_EQ(HUX_GetError(), "outer: " + long_text);
        // Offset 300 skips "outer: " (7) and 293 of the l's, which leaves 307 of the 600.
        HUX_SetError("%s", HUX_GetError() + 300);  // long, and fits
        EXPECT_EQ(HUX_GetError(), long_text.substr(293));
    });
}

TEST(Error, CannedTexts)
{
    struct Case {
        int code;
        const char *text;
    } cases[] = {
        {HUX_ENOMEM, "Out of memory"},
        {HUX_EFREAD, "Error reading from datastream"},
        {HUX_EFWRITE, "Error writing to datastream"},
        {HUX_EFSEEK, "Error seeking in datastream"},
        {HUX_UNSUPPORTED, "That operation is not supported"},
        {5, "Unknown HUX error"},
        {-1, "Unknown HUX error"},
    };
    // 5 and -1 are outside the known codes; they take the general text, and the return is -1 for
    // these as well.
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_Error(c.code), -1) << c.code;
        EXPECT_STREQ(HUX_GetError(), c.text) << c.code;
    }
    HUX_InvalidParamError("window");
    EXPECT_STREQ(HUX_GetError(), "Parameter 'window' is invalid");
}

TEST(Error, GetErrorMsgCopiesByTheBufferSize)
{
    HUX_SetError("abcdef");
    // maxlen counts the terminator: 4 leaves room for "abc", 7 just fits all six letters, 1 holds
    // only the terminator. With 0 or less nothing is written, yet the buffer is still returned.
    struct Case {
        int maxlen;
        const char *expected;
    } cases[] = {
        {4, "abc"}, {7, "abcdef"}, {100, "abcdef"}, {1, ""}, {0, "untouched"}, {-5, "untouched"},
    };
    for (const Case &c : cases) {
        char buffer[100] = "untouched";
        EXPECT_EQ(HUX_GetErrorMsg(buffer, c.maxlen), buffer) << c.maxlen;
        EXPECT_STREQ(buffer, c.expected) << c.maxlen;
    }
    HUX_ClearError();
    char buffer[8] = "xxxxxxx";
    HUX_GetErrorMsg(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(HUX_GetErrorMsg(nullptr, 10), nullptr);
}

TEST(Error, EachThreadKeepsItsOwnText)
{
    hux_test::RunOnThreads(8, [](int index) {
        for (int i = 0; i < 500; i++) {
            const std::string expected = "thread " + std::to_string(index) + " step " + std::to_string(i);
            HUX_SetError("thread %d step %d", index, i);
            ASSERT_EQ(HUX_GetError(), expected);
            if (i % 100 == 99) {
                HUX_ClearError();
                ASSERT_STREQ(HUX_GetError(), "");
            }
        }
    });
}

TEST(Error, StaticRecordIsResetWhenHandedOut)
{
    HUX_ErrBuf *buf = HUX_GetStaticErrBuf();
    // Spoils both fields, so the checks below can tell a reset from values that were left alone.
    buf->len = 3;
    buf->str = nullptr;
    buf = HUX_GetStaticErrBuf();
    EXPECT_EQ(buf->len, 128u);
    EXPECT_NE(buf->str, nullptr);
    EXPECT_EQ(buf->realloc_func, nullptr);
    EXPECT_EQ(buf->free_func, nullptr);
    EXPECT_NE(buf, HUX_GetErrBuf()) << "this thread has a record of its own";
}

// Without memory for the thread's table the text goes to the static record,
// cut to its 128 bytes, and reading it back does not overwrite it.
TEST(Error, StaticRecordWhenNoTableCanBeMade)
{
    OnNewThread([] {
        // Longer than the 128-byte record: 127 characters and the terminator remain. In the
        // formatted text "formatted " takes 10 of them and leaves 117 for the s's.
        const std::string text(200, 's');
        std::string first, second, formatted;
        {
            // Allocation fails until the end of this block; the results are copied out and
            // compared after it.
            hux_test::CountingAllocator no_memory(0);
            ASSERT_TRUE(no_memory.installed());
            EXPECT_EQ(HUX_SetError("%s", text.c_str()), -1);
            first = HUX_GetError();
            second = HUX_GetError();
            HUX_SetError("formatted %s", text.c_str());
            formatted = HUX_GetError();
        }
        EXPECT_EQ(first, text.substr(0, 127));
        EXPECT_EQ(second, first);
        EXPECT_EQ(formatted, ("formatted " + text).substr(0, 127));
        EXPECT_STREQ(HUX_GetError(), "") << "a record of its own once memory is back";
    });
}

struct LogCapture {
    std::vector<std::string> lines;
    bool fail_inside = false;
};

void CaptureLog(void *userdata, int category, HUX_LogPriority priority, const char *message)
{
    LogCapture *capture = static_cast<LogCapture *>(userdata);
    capture->lines.push_back(std::to_string(category) + " " + std::to_string(priority) + " " + message);
    if (capture->fail_inside) {
        HUX_LockMutex(nullptr);  // sets an error text of its own
    }
}

TEST(Error, EchoedToTheLogAtDebug)
{
    // A build without logging does not keep the priority, so reading it back decides whether the
    // test can run.
    HUX_LogSetPriority(HUX_LOG_CATEGORY_ERROR, HUX_LOG_PRIORITY_DEBUG);
    if (HUX_LogGetPriority(HUX_LOG_CATEGORY_ERROR) != HUX_LOG_PRIORITY_DEBUG) {
        GTEST_SKIP() << "logging is not in this build yet";
    }
    // Undoes the probe above; the first text must meet the default priority.
    HUX_LogResetPriorities();
    HUX_LogOutputFunction old_fn;
    void *old_data;
    HUX_LogGetOutputFunction(&old_fn, &old_data);
    LogCapture capture;
    HUX_LogSetOutputFunction(CaptureLog, &capture);

    HUX_SetError("quiet at the default priority");
    EXPECT_TRUE(capture.lines.empty());

    HUX_LogSetPriority(HUX_LOG_CATEGORY_ERROR, HUX_LOG_PRIORITY_DEBUG);
    HUX_SetError("loud %d", 1);
    EXPECT_EQ(capture.lines, std::vector<std::string>{"1 2 loud 1"});

    // A failure inside the output function neither recurses nor replaces
    // the text being reported.
    capture.fail_inside = true;
    HUX_SetError("reported");
    // One line from "loud 1" and one from "reported"; the failed lock adds none.
    EXPECT_EQ(capture.lines.size(), 2u);
    EXPECT_STREQ(HUX_GetError(), "reported");

    // Done before capture goes out of scope, since the log holds a pointer to it.
    HUX_LogSetOutputFunction(old_fn, old_data);
    HUX_LogQuit();  // resets the priorities and frees the log mutex
}

TEST(Error, QuitFreesTheCallingThreadsText)
{
    HUX_SetError("before quit");
    // The record is gone after this, and the next read has to start from an empty one.
    HUX_Quit();
    EXPECT_STREQ(HUX_GetError(), "");
}

}  // namespace
