// Logging: thresholds per category, the message path and the output hook;
// the default output is checked on the standard error of a child process.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#include "hux_test_process.h"

namespace {

// One message as the output hook received it. The defaulted comparison covers all three members,
// so whole vectors of lines can be compared at once.
struct Line {
    int category;
    int priority;
    std::string text;
    bool operator==(const Line &) const = default;
};

// GoogleTest finds this operator and prints readable lines when a comparison fails.
std::ostream &operator<<(std::ostream &os, const Line &l)
{
    return os << "{" << l.category << ", " << l.priority << ", \"" << l.text << "\"}";
}

struct Capture {
    std::vector<Line> lines;
    // Static, to fit the plain function pointer of the hook; the Capture comes in through
    // userdata. The text is copied into a string, so it does not depend on the message buffer
    // after the call.
    static void Output(void *userdata, int category, HUX_LogPriority priority, const char *message)
    {
        static_cast<Capture *>(userdata)->lines.push_back({category, priority, message});
    }
};

// Sends the log into capture_ for the length of a test. The hook and its userdata are shared by
// the whole process, so they are saved first and put back at the end.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the capture is installed, or the capture itself would be saved as the
        // old output.
        HUX_LogGetOutputFunction(&saved_output_, &saved_userdata_);
        HUX_LogResetPriorities();
        HUX_LogSetOutputFunction(Capture::Output, &capture_);
    }
    void TearDown() override
    {
        // capture_ dies with the fixture, so the hook must stop pointing at it.
        HUX_LogSetOutputFunction(saved_output_, saved_userdata_);
        HUX_LogQuit();  // resets the priorities and frees the log mutex
    }
    const std::vector<Line> &lines() const { return capture_.lines; }
    Capture capture_;
    HUX_LogOutputFunction saved_output_ = nullptr;
    void *saved_userdata_ = nullptr;
};

TEST_F(LogTest, DefaultThresholds)
{
    // Categories without a default of their own, also -1 and 1000, let only critical messages
    // through.
    struct Case {
        int category;
        HUX_LogPriority threshold;
    } cases[] = {
        {HUX_LOG_CATEGORY_APPLICATION, HUX_LOG_PRIORITY_INFO},
        {HUX_LOG_CATEGORY_ERROR, HUX_LOG_PRIORITY_CRITICAL},
        {HUX_LOG_CATEGORY_ASSERT, HUX_LOG_PRIORITY_WARN},
        {HUX_LOG_CATEGORY_VIDEO, HUX_LOG_PRIORITY_CRITICAL},
        {HUX_LOG_CATEGORY_INPUT, HUX_LOG_PRIORITY_CRITICAL},
        {HUX_LOG_CATEGORY_TEST, HUX_LOG_PRIORITY_VERBOSE},
        {-1, HUX_LOG_PRIORITY_CRITICAL},
        {1000, HUX_LOG_PRIORITY_CRITICAL},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_LogGetPriority(c.category), c.threshold) << c.category;
        capture_.lines.clear();
        // Sends one message at each priority; those from the threshold up must arrive. For the
        // application category, with threshold 3, these are p3 to p6.
        for (int p = HUX_LOG_PRIORITY_VERBOSE; p <= HUX_LOG_PRIORITY_CRITICAL; p++) {
            HUX_LogMessage(c.category, (HUX_LogPriority)p, "p%d", p);
        }
        std::vector<Line> expected;
        for (int p = c.threshold; p <= HUX_LOG_PRIORITY_CRITICAL; p++) {
            expected.push_back({c.category, p, "p" + std::to_string(p)});
        }
        EXPECT_EQ(lines(), expected) << "category " << c.category;
    }
}

TEST_F(LogTest, EachEntryHasItsPriority)
{
    // Opens the thresholds of categories 0 and 7, so that verbose and debug messages arrive too.
    HUX_LogSetAllPriority(HUX_LOG_PRIORITY_VERBOSE);
    HUX_Log("app %d", 0);
    HUX_LogVerbose(7, "v%s", "");
    HUX_LogDebug(7, "d");
    HUX_LogInfo(7, "i");
    HUX_LogWarn(7, "w");
    HUX_LogError(7, "e");
    HUX_LogCritical(7, "c");
    const std::vector<Line> expected = {
        {0, 3, "app 0"}, {7, 1, "v"}, {7, 2, "d"}, {7, 3, "i"}, {7, 4, "w"}, {7, 5, "e"}, {7, 6, "c"},
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(LogTest, OneLineEndIsStripped)
{
    // Only one final \n, or one final \r\n, is removed. So "text\r\r\n" keeps a \r, and "text\n\r"
    // stays as it is because it does not end in \n.
    struct Case {
        const char *message, *logged;
    } cases[] = {
        {"text\n", "text"},
        {"text\r\n", "text"},
        {"text\n\n", "text\n"},
        {"text\r", "text\r"},
        {"text\n\r", "text\n\r"},
        {"text\r\r\n", "text\r"},
        {"\n", ""},
        {"\r\n", ""},
        {"", ""},
        {"a\nb", "a\nb"},
    };
    for (const Case &c : cases) {
        capture_.lines.clear();
        HUX_Log("%s", c.message);
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_EQ(lines()[0].text, c.logged);
    }
}

TEST_F(LogTest, LongMessagesArriveWhole)
{
    // The lengths lie close around 256 and then well beyond it. Each message must lose its added
    // line end and not a single x.
    for (size_t length : {255u, 256u, 257u, 300u, 5000u}) {
        const std::string text(length, 'x');
        capture_.lines.clear();
        HUX_Log("%s\n", text.c_str());
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_EQ(lines()[0].text, text) << length;
    }
    // A line end past the stack buffer is stripped too.
    capture_.lines.clear();
    HUX_Log("%s\r\n", std::string(400, 'y').c_str());
    EXPECT_EQ(lines()[0].text, std::string(400, 'y'));
}

TEST_F(LogTest, PrioritiesOutsideTheRangeAreDropped)
{
    // With a threshold of 0, a plain threshold test would let 7 and 100 through, so their absence
    // shows that the upper end of the range is checked as well.
    HUX_LogSetAllPriority((HUX_LogPriority)0);
    for (int p : {-1, 7, 100, INT32_MIN}) HUX_LogMessage(0, (HUX_LogPriority)p, "dropped");
    EXPECT_TRUE(lines().empty());
    // Priority 0 passes only a threshold of 0.
    HUX_LogMessage(0, (HUX_LogPriority)0, "zero");
    // Setting all thresholds left this category at verbose, which is 1, so priority 0 falls below
    // it.
    HUX_LogMessage(HUX_LOG_CATEGORY_TEST, (HUX_LogPriority)0, "test category stays at verbose");
    EXPECT_EQ(lines(), (std::vector<Line>{{0, 0, "zero"}}));
}

TEST_F(LogTest, SetAllLeavesTheTestThreshold)
{
    // Category 5 gets its own threshold first, to show that setting all replaces such overrides
    // too: debug becomes error.
    HUX_LogSetPriority(5, HUX_LOG_PRIORITY_DEBUG);
    HUX_LogSetAllPriority(HUX_LOG_PRIORITY_ERROR);
    EXPECT_EQ(HUX_LogGetPriority(5), HUX_LOG_PRIORITY_ERROR) << "overrides follow";
    EXPECT_EQ(HUX_LogGetPriority(HUX_LOG_CATEGORY_ERROR), HUX_LOG_PRIORITY_ERROR);
    EXPECT_EQ(HUX_LogGetPriority(HUX_LOG_CATEGORY_TEST), HUX_LOG_PRIORITY_VERBOSE);
    HUX_Log("silenced");
    HUX_LogVerbose(HUX_LOG_CATEGORY_TEST, "kept");
    // 8 is the test category and 1 the verbose priority.
    EXPECT_EQ(lines(), (std::vector<Line>{{8, 1, "kept"}}));
}

TEST_F(LogTest, OverridesAndReset)
{
    HUX_LogSetPriority(5, HUX_LOG_PRIORITY_VERBOSE);
    HUX_LogSetPriority(HUX_LOG_CATEGORY_TEST, HUX_LOG_PRIORITY_ERROR);
    HUX_LogSetPriority(5, HUX_LOG_PRIORITY_INFO);  // changes the override in place
    EXPECT_EQ(HUX_LogGetPriority(5), HUX_LOG_PRIORITY_INFO);
    EXPECT_EQ(HUX_LogGetPriority(HUX_LOG_CATEGORY_TEST), HUX_LOG_PRIORITY_ERROR);
    EXPECT_EQ(HUX_LogGetPriority(6), HUX_LOG_PRIORITY_CRITICAL);

    // Three calls set a threshold, but two of them were for category 5 and share one block. The
    // reset must therefore free exactly two blocks, one for category 5 and one for the test
    // category.
    const int allocations = HUX_GetNumAllocations();
    HUX_LogResetPriorities();
    EXPECT_EQ(HUX_GetNumAllocations(), allocations - 2) << "the two overrides were not freed";
    EXPECT_EQ(HUX_LogGetPriority(5), HUX_LOG_PRIORITY_CRITICAL);
    EXPECT_EQ(HUX_LogGetPriority(HUX_LOG_CATEGORY_TEST), HUX_LOG_PRIORITY_VERBOSE);
}

TEST_F(LogTest, QuitResetsThePrioritiesButKeepsTheHook)
{
    HUX_LogSetAllPriority(HUX_LOG_PRIORITY_CRITICAL);
    HUX_LogQuit();
    HUX_LogQuit();  // harmless when repeated
    EXPECT_EQ(HUX_LogGetPriority(HUX_LOG_CATEGORY_APPLICATION), HUX_LOG_PRIORITY_INFO);
    // Logging has to work between quit and init as well, with the hook still in place.
    HUX_Log("after quit");
    HUX_LogInit();
    HUX_LogInit();
    HUX_Log("after init");
    EXPECT_EQ(lines(), (std::vector<Line>{{0, 3, "after quit"}, {0, 3, "after init"}}));
}

TEST_F(LogTest, OutputFunctionRoundTrip)
{
    HUX_LogOutputFunction fn = nullptr;
    void *userdata = nullptr;
    HUX_LogGetOutputFunction(&fn, &userdata);
    EXPECT_EQ(fn, Capture::Output);
    EXPECT_EQ(userdata, &capture_);
    // Both out parameters may be null.
    HUX_LogGetOutputFunction(nullptr, nullptr);

    // SetUp read these before installing the capture, so they show the output that was set before
    // the test.
    EXPECT_NE(saved_output_, nullptr) << "no default output";
    EXPECT_EQ(saved_userdata_, nullptr);
}

// Counts the blocks asked for while it is installed.
int malloc_calls = 0;
// The function that does the real allocation. It must be set before anything allocates through
// CountingMalloc, which calls it without a check. It is a global because the malloc hook has no
// userdata.
HUX_malloc_func real_malloc;
void *CountingMalloc(size_t size)
{
    malloc_calls++;
    return real_malloc(size);
}

TEST_F(LogTest, NoHookMeansNothingIsFormatted)
{
    // Prepares the log beforehand, so that blocks needed for its mutex are not counted below.
    HUX_LogInit();
    hux_test::ScopedMemoryHooks hooks(CountingMalloc);
    ASSERT_TRUE(hooks.installed());
    real_malloc = hooks.saved().malloc_func;
    const std::string text(1000, 'z');  // needs a heap buffer when formatted
    malloc_calls = 0;
    HUX_Log("%s", text.c_str());
    // Proves that the counter sees the buffer of a long message. Without this, the zero below
    // could also mean that the hook counts nothing.
    EXPECT_EQ(malloc_calls, 1) << "the counting hook does not see the long-message buffer";
    HUX_LogSetOutputFunction(nullptr, nullptr);
    malloc_calls = 0;
    HUX_Log("%s", text.c_str());
    EXPECT_EQ(malloc_calls, 0);
}

// The hook never runs twice at once, also while the log mutex is first made.
TEST_F(LogTest, HookCallsAreSerialised)
{
    // Drops the mutex, so that the threads below also compete to make it anew.
    HUX_LogQuit();
    struct State {
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> calls{0};
    } state;
    HUX_LogSetOutputFunction(
        [](void *userdata, int, HUX_LogPriority, const char *) {
            auto *s = static_cast<State *>(userdata);
            // fetch_add returns the count before the addition, so anything but 0 means another
            // thread is already in the hook.
            if (s->inside.fetch_add(1) != 0) s->overlaps++;
            // Stretches the time spent in the hook, so that a missing lock would show as an
            // overlap.
            for (int i = 0; i < 50; i++) std::this_thread::yield();
            s->inside.fetch_sub(1);
            s->calls++;
        },
        &state);
    constexpr int kThreads = 8, kMessages = 200;
    // Holds the threads back until all of them exist, so that their first messages come as close
    // together as possible.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&go, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kMessages; i++) HUX_Log("thread %d message %d", t, i);
        });
    }
    go = true;
    for (std::thread &t : threads) t.join();
    // 8 threads with 200 messages each make 1600 calls; a lower number would mean lost messages.
    EXPECT_EQ(state.calls, kThreads * kMessages);
    EXPECT_EQ(state.overlaps, 0);
}

// The default output, through the exported entries of the shared library.
TEST(LogOutput, DefaultLinesOnStandardError)
{
    const hux_test::ProcessResult r = hux_test::RunProcess({HUX_LOG_CHILD, "lines"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line end is stripped from each message and one is added after it, so "assert warn\n\n"
    // ends in two and "test verbose\r" keeps its \r. The lines named "dropped" are missing.
    const std::string expected = "INFO: hello 42\n"
                                 "CRITICAL: video critical\n"
                                 "CRITICAL: error text\n"
                                 "WARN: assert warn\n\n"
                                 "VERBOSE: test verbose\r\n"
                                 "ERROR: " +
        std::string(300, 'L') +
        "\n"
        "DEBUG: after lowering\n";
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
}

TEST(LogOutput, LinesFromSeveralThreadsNeverMix)
{
    const hux_test::ProcessResult r = hux_test::RunProcess({HUX_LOG_CHILD, "threads"});
    // Cut to 2000 characters, because the child can write about 800 kilobytes.
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
    size_t count = 0, start = 0;
    while (start < r.err.size()) {
        const size_t end = r.err.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "unterminated line";
        const std::string line = r.err.substr(start, end - start);
        // "INFO: <thread letter> x 1000"
        ASSERT_EQ(line.size(), 6u + 1000u) << line.substr(0, 80);
        ASSERT_EQ(line.substr(0, 6), "INFO: ");
        // line[6] is the first letter after the prefix, and all that follow must equal it. The
        // size check above makes sure that it exists.
        EXPECT_EQ(line.find_first_not_of(line[6], 6), std::string::npos) << "mixed line";
        start = end + 1;
        count++;
    }
    // Without the count, lines that were lost as a whole would go unnoticed.
    EXPECT_EQ(count, 8u * 100u);
}

}  // namespace
