// Failed checks: the handler's answers, the report list, the report at quit,
// and the default handler's prompt and exit status in a child process.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#include "hux_raw_enums.h"
#include "hux_test_process.h"

namespace {

// Checks how failed checks are answered, counted, listed and reported. The AssertTest fixture
// works inside this process: it sends log output to log_lines, installs a scripted handler,
// reports failures on records it owns, then compares what the handler saw with the report list and
// the logged text. The AssertChild tests run a separate program, because an abort, a break or a
// prompt would end or block the test run, and compare its exit status and output. The handler, the
// report list and the log output are shared by the whole process, so the fixture resets them
// around its tests.
struct Seen {
    std::string condition, function, file;
    int line;
    unsigned count;
    bool operator==(const Seen &) const = default;
};

// Lets a failed comparison print the values of a Seen instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const Seen &s)
{
    return os << "{" << s.condition << ", " << s.function << ", " << s.file << ":" << s.line << ", " << s.count << "}";
}

// Answers from a script (the last answer repeats) and records each call.
struct ScriptedHandler {
    std::vector<HUX_AssertState> answers;
    std::vector<Seen> seen;
    // Static, since the handler is a plain function pointer; the object to work on comes back
    // through userdata.
    static HUX_AssertState Handle(const HUX_AssertData *data, void *userdata)
    {
        auto *self = static_cast<ScriptedHandler *>(userdata);
        // Copies the strings and the count at the time of the call, because later failures change
        // the same record: two reports of one site must be seen as counts 1 and 2.
        self->seen.push_back({data->condition, data->function, data->filename, data->linenum, data->trigger_count});
        const size_t i = self->seen.size() - 1;
        // With two answers, the third call has i = 2 and falls back to the last one. The script
        // must therefore hold at least one answer.
        return i < self->answers.size() ? self->answers[i] : self->answers.back();
    }
};

std::vector<std::string> log_lines;
// Also a check in itself: a message of another category or priority logged during a fixture test
// makes that test fail.
void CaptureLog(void *, int category, HUX_LogPriority priority, const char *message)
{
    EXPECT_EQ(category, HUX_LOG_CATEGORY_ASSERT);
    EXPECT_EQ(priority, HUX_LOG_PRIORITY_WARN);
    log_lines.push_back(message);
}

class AssertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives a single test, so failures left by earlier code in this process are
        // dropped first.
        HUX_ResetAssertionReport();
        // Must come before the next call, which replaces the values saved here.
        HUX_LogGetOutputFunction(&saved_output_, &saved_userdata_);
        HUX_LogSetOutputFunction(CaptureLog, nullptr);
        log_lines.clear();
        // A value inherited from the caller's environment would answer for the default handler.
        unsetenv("HUX_ASSERT");
    }
    void TearDown() override
    {
        // The custom handler goes and the list is emptied before the quit, so the quit has no
        // report to write. The list must also let go of its records here, as they die with the
        // fixture.
        HUX_SetAssertionHandler(nullptr, nullptr);
        HUX_ResetAssertionReport();
        HUX_Quit();  // frees the assertion and log mutexes
        HUX_LogSetOutputFunction(saved_output_, saved_userdata_);
        unsetenv("HUX_ASSERT");
    }
    // Replaces the answers but keeps what was already seen. After a second script, the call index
    // continues from the old calls, so a test that scripts twice should give one answer the second
    // time.
    void Script(std::vector<HUX_AssertState> answers)
    {
        handler_.answers = std::move(answers);
        HUX_SetAssertionHandler(ScriptedHandler::Handle, &handler_);
    }
    // A check site's record; like a real site's it outlives the report.
    HUX_AssertData &Site(const char *condition)
    {
        // A deque keeps earlier records in place as it grows, which the list's pointers and the
        // returned references need. The new record starts zeroed, and its condition points at the
        // caller's string without copying it.
        HUX_AssertData &data = sites_.emplace_back();
        data.condition = condition;
        return data;
    }
    // Follows the next pointers, so the result has the order of the list itself and can be
    // compared in one step.
    std::vector<const HUX_AssertData *> Report() const
    {
        std::vector<const HUX_AssertData *> out;
        for (const HUX_AssertData *d = HUX_GetAssertionReport(); d; d = d->next) out.push_back(d);
        return out;
    }
    ScriptedHandler handler_;
    std::deque<HUX_AssertData> sites_;
    HUX_LogOutputFunction saved_output_ = nullptr;
    void *saved_userdata_ = nullptr;
};

TEST_F(AssertTest, RetryTestsTheConditionAgain)
{
    Script({HUX_ASSERTION_RETRY});
    int tests = 0;
    // The values 1, 2 and 3 fail and call the handler with a retry each; 4 passes. That makes four
    // evaluations but three calls.
    HUX_assert(++tests >= 4);
    EXPECT_EQ(tests, 4);
    ASSERT_EQ(handler_.seen.size(), 3u);
    EXPECT_EQ(handler_.seen[0].condition, "++tests >= 4");
    EXPECT_EQ(handler_.seen[0].function, "TestBody");
    EXPECT_EQ(handler_.seen[2].count, 3u);
}

TEST_F(AssertTest, PassingChecksReportNothing)
{
    Script({HUX_ASSERTION_ABORT});
    int evaluations = 0;
    // The counter shows that a passing check evaluates its condition exactly once.
    HUX_assert(++evaluations == 1);
    EXPECT_EQ(evaluations, 1);
    EXPECT_TRUE(handler_.seen.empty());
    EXPECT_EQ(HUX_GetAssertionReport(), nullptr);
}

TEST_F(AssertTest, AnswersGoBackToTheCaller)
{
    // Plain ints, because 5 and -1 are not answers of the enum and must still come back unchanged.
    // Always-ignore is the one answer that is translated: the caller gets ignore, and the record
    // keeps the flag.
    struct Case {
        int answer, result;
    } cases[] = {
        {HUX_ASSERTION_RETRY, HUX_ASSERTION_RETRY},
        {HUX_ASSERTION_BREAK, HUX_ASSERTION_BREAK},
        {HUX_ASSERTION_IGNORE, HUX_ASSERTION_IGNORE},
        {HUX_ASSERTION_ALWAYS_IGNORE, HUX_ASSERTION_IGNORE},
        {5, 5},
        {-1, -1},
    };
    for (const Case &c : cases) {
        HUX_AssertData &data = Site("case");
        EXPECT_EQ(hux_test_ReportAssertionAnswering(&data, c.answer), c.result) << c.answer;
        EXPECT_EQ(data.always_ignore, c.answer == HUX_ASSERTION_ALWAYS_IGNORE) << c.answer;
        HUX_ResetAssertionReport();
    }
}

TEST_F(AssertTest, AReportWithoutASiteIsRefused)
{
    Script({HUX_ASSERTION_ABORT});
    HUX_ClearError();
    // A null record sets the error and returns ignore without asking the handler, whose scripted
    // abort would otherwise end the run.
    EXPECT_EQ(HUX_ReportAssertion(nullptr, "f", "file.c", 1), HUX_ASSERTION_IGNORE);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'data' is invalid");
    EXPECT_TRUE(handler_.seen.empty());
    EXPECT_TRUE(Report().empty());
}

TEST_F(AssertTest, TheFirstFailureFixesTheSite)
{
    Script({HUX_ASSERTION_IGNORE});
    HUX_AssertData &data = Site("x");
    HUX_ReportAssertion(&data, "first", "a.c", 10);
    // The second report names another function, file and line, yet the handler must see the first
    // ones again, with only the count raised.
    HUX_ReportAssertion(&data, "second", "b.c", 20);
    const std::vector<Seen> expected = {{"x", "first", "a.c", 10, 1}, {"x", "first", "a.c", 10, 2}};
    EXPECT_EQ(handler_.seen, expected);

    // After a reset the next failure sets the site again.
    HUX_ResetAssertionReport();
    HUX_ReportAssertion(&data, "third", "c.c", 30);
    EXPECT_EQ(handler_.seen.back(), (Seen{"x", "third", "c.c", 30, 1}));
}

TEST_F(AssertTest, ReportListsEachFailedSiteOnceNewestFirst)
{
    Script({HUX_ASSERTION_IGNORE});
    HUX_AssertData &a = Site("a"), &b = Site("b"), &c = Site("c");
    // First failures come in the order a, b, c, so the list reads c, b, a. Repeats raise the
    // counts to 3, 2 and 1 without moving or adding an entry.
    for (HUX_AssertData *d : {&a, &b, &a, &c, &b, &a}) HUX_ReportAssertion(d, "f", "f.c", 1);
    EXPECT_EQ(Report(), (std::vector<const HUX_AssertData *>{&c, &b, &a}));
    EXPECT_EQ(a.trigger_count, 3u);
    EXPECT_EQ(b.trigger_count, 2u);
    EXPECT_EQ(c.trigger_count, 1u);

    HUX_ResetAssertionReport();
    EXPECT_EQ(HUX_GetAssertionReport(), nullptr);
    // The reset must clear the records too, not just the head of the list; a stale next pointer
    // would link old sites into a new list.
    for (const HUX_AssertData *d : {&a, &b, &c}) {
        EXPECT_EQ(d->trigger_count, 0u);
        EXPECT_EQ(d->next, nullptr);
    }
}

TEST_F(AssertTest, AlwaysIgnoreSilencesTheSiteButStillCounts)
{
    // The abort in second place is there to be missed: a silenced site must never reach it,
    // although its count goes on to 3.
    Script({HUX_ASSERTION_ALWAYS_IGNORE, HUX_ASSERTION_ABORT});
    HUX_AssertData &data = Site("quiet");
    for (int i = 0; i < 3; i++) EXPECT_EQ(HUX_ReportAssertion(&data, "f", "f.c", 1), HUX_ASSERTION_IGNORE);
    EXPECT_EQ(handler_.seen.size(), 1u);
    EXPECT_EQ(data.trigger_count, 3u);
    EXPECT_EQ(data.always_ignore, 1);

    HUX_ResetAssertionReport();
    EXPECT_EQ(data.always_ignore, 0);
    Script({HUX_ASSERTION_IGNORE});
    HUX_ReportAssertion(&data, "f", "f.c", 1);
    EXPECT_EQ(handler_.seen.size(), 2u) << "the reset did not clear always-ignore";
}

TEST_F(AssertTest, HandlerSettings)
{
    // Starts non-null, so the null below proves that the getter wrote it.
    void *userdata = &handler_;
    EXPECT_EQ(HUX_GetAssertionHandler(&userdata), HUX_GetDefaultAssertionHandler());
    EXPECT_EQ(userdata, nullptr);
    EXPECT_NE(HUX_GetDefaultAssertionHandler(), nullptr);

    Script({HUX_ASSERTION_IGNORE});
    EXPECT_EQ(HUX_GetAssertionHandler(&userdata), &ScriptedHandler::Handle);
    EXPECT_EQ(userdata, &handler_);
    EXPECT_EQ(HUX_GetAssertionHandler(nullptr), &ScriptedHandler::Handle);

    // A null handler restores the default one, and the user data passed along with it is dropped.
    HUX_SetAssertionHandler(nullptr, &handler_);
    EXPECT_EQ(HUX_GetAssertionHandler(&userdata), HUX_GetDefaultAssertionHandler());
    EXPECT_EQ(userdata, nullptr) << "the default handler takes no user data";
}

TEST_F(AssertTest, QuitWritesTheReportForACustomHandler)
{
    // The second answer silences the second site, so its repeat is counted without a call and the
    // third answer stays unused.
    Script({HUX_ASSERTION_IGNORE, HUX_ASSERTION_ALWAYS_IGNORE, HUX_ASSERTION_IGNORE});
    HUX_AssertData &once = Site("x > 0"), &twice = Site("p != NULL");
    HUX_ReportAssertion(&once, "Alpha", "alpha.c", 12);
    HUX_ReportAssertion(&twice, "Beta", "beta.c", 34);
    HUX_ReportAssertion(&twice, "Beta", "beta.c", 34);

    HUX_Quit();
    // One log message per entry, newest site first. The pair covers both wordings, "1 time" and "2
    // times", and both states of the ignore flag.
    const std::vector<std::string> expected = {
        "\n\nHUX assertion report.",
        "All HUX assertions between last init/quit:\n",
        "'p != NULL'\n    * Beta (beta.c:34)\n    * triggered 2 times.\n    * always ignore: yes.",
        "'x > 0'\n    * Alpha (alpha.c:12)\n    * triggered 1 time.\n    * always ignore: no.",
        "",
    };
    EXPECT_EQ(log_lines, expected);
    EXPECT_EQ(HUX_GetAssertionReport(), nullptr) << "the report did not empty the list";
    EXPECT_EQ(twice.always_ignore, 0);

    log_lines.clear();
    HUX_Quit();
    EXPECT_TRUE(log_lines.empty()) << "an empty list writes no report";
}

TEST_F(AssertTest, QuitWritesNothingForTheDefaultHandler)
{
    // Answers for the default handler, which would otherwise prompt on standard input.
    setenv("HUX_ASSERT", "ignore", 1);
    HUX_AssertData &data = Site("kept");
    HUX_ReportAssertion(&data, "f", "f.c", 1);
    // Drops the failure message that the default handler has just logged, so that only output of
    // the quit is left to find.
    log_lines.clear();
    HUX_Quit();
    EXPECT_TRUE(log_lines.empty());
    EXPECT_EQ(HUX_GetAssertionReport(), &data) << "the list stays with the default handler";
}

TEST_F(AssertTest, DefaultHandlerMessage)
{
    setenv("HUX_ASSERT", "ignore", 1);
    HUX_AssertData &data = Site("a == b");
    HUX_ReportAssertion(&data, "Func", "src/x.c", 7);
    HUX_ReportAssertion(&data, "Func", "src/x.c", 7);

    // Longer than the stack buffer.
    const std::string long_condition(400, 'c');
    HUX_AssertData &long_data = Site(long_condition.c_str());
    HUX_ReportAssertion(&long_data, "Func", "src/x.c", 8);

    const std::vector<std::string> expected = {
        "\n\nAssertion failure at Func (src/x.c:7), triggered 1 time:\n  'a == b'\n",
        "\n\nAssertion failure at Func (src/x.c:7), triggered 2 times:\n  'a == b'\n",
        "\n\nAssertion failure at Func (src/x.c:8), triggered 1 time:\n  '" + long_condition + "'\n",
    };
    EXPECT_EQ(log_lines, expected);
}

TEST_F(AssertTest, EnvironmentAnswers)
{
    // The match is exact: a capital letter or a trailing space makes a value unknown, and an
    // unknown value aborts.
    struct Case {
        const char *value;
        HUX_AssertState state;
    } cases[] = {
        {"abort", HUX_ASSERTION_ABORT},
        {"break", HUX_ASSERTION_BREAK},
        {"retry", HUX_ASSERTION_RETRY},
        {"ignore", HUX_ASSERTION_IGNORE},
        {"always_ignore", HUX_ASSERTION_ALWAYS_IGNORE},
        {"Abort", HUX_ASSERTION_ABORT},
        {"IGNORE", HUX_ASSERTION_ABORT},
        {"", HUX_ASSERTION_ABORT},
        {"ignore ", HUX_ASSERTION_ABORT},
    };
    HUX_AssertData &data = Site("c");
    // The handler is called directly here, so the fields that a report would have filled in are
    // set by hand.
    data.function = "f";
    data.filename = "f.c";
    data.trigger_count = 1;
    HUX_AssertionHandler prompt = HUX_GetDefaultAssertionHandler();
    for (const Case &c : cases) {
        setenv("HUX_ASSERT", c.value, 1);
        EXPECT_EQ(prompt(&data, nullptr), c.state) << "\"" << c.value << "\"";
    }
}

TEST_F(AssertTest, ReportsFromSeveralThreadsAreSerialised)
{
    struct State {
        // Counts the threads now inside the handler, the entries that found another one there, and
        // the finished calls. They are atomic so that the counting stays valid even if the
        // serialisation fails.
        std::atomic<int> inside{0}, overlaps{0}, calls{0};
        static HUX_AssertState Handle(const HUX_AssertData *, void *userdata)
        {
            auto *s = static_cast<State *>(userdata);
            // fetch_add returns the value before the addition, so anything but 0 means another
            // thread has not left yet.
            if (s->inside.fetch_add(1) != 0) s->overlaps++;
            // Gives the other threads time to enter while this one is inside; without it an
            // overlap could go unnoticed.
            for (int i = 0; i < 20; i++) std::this_thread::yield();
            s->inside.fetch_sub(1);
            s->calls++;
            return HUX_ASSERTION_IGNORE;
        }
    } state;
    HUX_SetAssertionHandler(State::Handle, &state);
    // Static storage lets the thread lambda use the record without a capture.
    static HUX_AssertData shared = {};
    shared.condition = "shared";
    constexpr int kThreads = 6, kReports = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([] {
            for (int i = 0; i < kReports; i++) HUX_ReportAssertion(&shared, "f", "f.c", 1);
        });
    }
    // The count in the record is a plain field, so it is read only after all threads have ended.
    // It must reach 6 * 200 = 1200.
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(state.overlaps, 0);
    EXPECT_EQ(state.calls, kThreads * kReports);
    EXPECT_EQ(shared.trigger_count, (unsigned)(kThreads * kReports));
    EXPECT_EQ(Report(), (std::vector<const HUX_AssertData *>{&shared}));
}

void *NoMalloc(size_t)
{
    return nullptr;
}
void *NoCalloc(size_t, size_t)
{
    return nullptr;
}

TEST_F(AssertTest, WithoutItsMutexAReportIgnoresTheCheck)
{
    Script({HUX_ASSERTION_ABORT});
    HUX_AssertData &data = Site("no mutex");
    HUX_Quit();  // the mutex goes; the next report makes a new one
    HUX_AssertState state;
    {
        // The block limits the failing allocators to this one report; the result is kept outside
        // and checked afterwards.
        hux_test::ScopedMemoryHooks hooks(NoMalloc, NoCalloc);
        ASSERT_TRUE(hooks.installed());
        state = HUX_ReportAssertion(&data, "f", "f.c", 1);
    }
    EXPECT_EQ(state, HUX_ASSERTION_IGNORE);
    EXPECT_TRUE(handler_.seen.empty());
    // The record stays untouched as well: without the mutex neither the count nor the site may be
    // written.
    EXPECT_EQ(data.trigger_count, 0u);
    EXPECT_EQ(data.function, nullptr);
    EXPECT_EQ(HUX_GetAssertionReport(), nullptr);
}

// Runs the child with the given mode, environment and standard input.
hux_test::ProcessResult RunChild(const std::string &mode, const std::string &hux_assert, const std::string &input = "")
{
    // Without a value the bare name is passed, with no equals sign. The prompt tests depend on the
    // variable giving no answer then.
    std::vector<std::string> env = {hux_assert.empty() ? "HUX_ASSERT" : "HUX_ASSERT=" + hux_assert};
    return hux_test::RunProcess({HUX_ASSERT_CHILD, mode}, env, input);
}

// The message the child's check logs, with its file and line.
std::string ChildMessage(unsigned count)
{
    // Looks up the line of the check in the child's source, so edits above it do not break the
    // expected text. The check must stand on one line there, and the last match wins.
    const std::string file = HUX_TEST_SOURCE_DIR "/tests/assert/assert_child.c";
    std::ifstream in(file);
    std::string text;
    int line = 0, site = 0;
    while (std::getline(in, text)) {
        line++;
        if (text.find("HUX_assert(Passes());") != std::string::npos) site = line;
    }
    return "WARN: \n\nAssertion failure at main (" + file + ":" + std::to_string(site) + "), triggered " +
        std::to_string(count) + (count == 1 ? " time" : " times") + ":\n  'Passes()'\n\n";
}

size_t Count(const std::string &haystack, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) n++;
    return n;
}

// Compared byte for byte with the child's error output, so it must change together with the
// handler's prompt.
constexpr const char *kPrompt = "Abort/Break/Retry/Ignore/AlwaysIgnore? [abriA] : ";
// The usual status for a process ended by a signal: 128 plus the signal number, 5 for SIGTRAP.
constexpr int kSigtrapStatus = 128 + 5;

TEST(AssertChild, EnvironmentDecides)
{
    // The child's check fails twice, then once in each later round, unless it is ignored. Retry
    // thus logs 2 + 1 + 1 = 4 messages and prints counts 2, 3 and 4. Always-ignore logs one
    // message while the counts still run to 3.
    struct Case {
        const char *value;
        int status;
        const char *out;
        unsigned messages;
    } cases[] = {
        {"ignore", 0, "went on, count 1\nwent on, count 2\nwent on, count 3\nquit\n", 3},
        {"retry", 0, "went on, count 2\nwent on, count 3\nwent on, count 4\nquit\n", 4},
        {"always_ignore", 0, "went on, count 1\nwent on, count 2\nwent on, count 3\nquit\n", 1},
        {"abort", 42, "", 1},
        {"Abort", 42, "", 1},
        {"break", kSigtrapStatus, "", 1},
    };
    for (const Case &c : cases) {
        const hux_test::ProcessResult r = RunChild("default", c.value);
        EXPECT_EQ(r.status, c.status) << c.value << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.value;
        EXPECT_EQ(Count(r.err, "Assertion failure at"), c.messages) << c.value << "\n" << r.err;
        EXPECT_EQ(r.err.find(kPrompt), std::string::npos) << "the variable did not answer";
    }
    // Compares the whole error output once, to show that nothing else is written between the
    // messages.
    const hux_test::ProcessResult r = RunChild("default", "ignore");
    EXPECT_EQ(r.err, ChildMessage(1) + ChildMessage(2) + ChildMessage(3));
}

TEST(AssertChild, PromptOnStandardInput)
{
    // 32 characters before the newline. If the line were taken in pieces of 31, the last a would
    // arrive alone and abort.
    const std::string long_line = std::string(31, 'z') + "a\n";
    struct Case {
        std::string input;
        int status;
        const char *out;
        unsigned prompts;
    } cases[] = {
        {"", 42, "", 1},  // end of input aborts
        {"a\n", 42, "", 1},
        {"i\ni\ni\n", 0, "went on, count 1\nwent on, count 2\nwent on, count 3\nquit\n", 3},
        {"x\n\nI\ni\nignore\nit\n", 0, "went on, count 1\nwent on, count 2\nwent on, count 3\nquit\n", 6},
        {"r\ni\ni\ni\n", 0, "went on, count 2\nwent on, count 3\nwent on, count 4\nquit\n", 4},
        {"A\n", 0, "went on, count 1\nwent on, count 2\nwent on, count 3\nquit\n", 1},
        {"i\n", 42, "went on, count 1\n", 2},  // input ends at the second failure
        // The rest of an over-long line is not read as the next answer.
        {long_line + "i\ni\ni\n", 0, "went on, count 1\nwent on, count 2\nwent on, count 3\nquit\n", 4},
        {"b\n", kSigtrapStatus, "", 1},
    };
    for (const Case &c : cases) {
        const hux_test::ProcessResult r = RunChild("default", "", c.input);
        EXPECT_EQ(r.status, c.status) << "input " << c.input << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << "input " << c.input;
        EXPECT_EQ(Count(r.err, kPrompt), c.prompts) << "input " << c.input << "\n" << r.err;
    }
    const hux_test::ProcessResult r = RunChild("default", "", "i\ni\ni\n");
    EXPECT_EQ(r.err, ChildMessage(1) + kPrompt + ChildMessage(2) + kPrompt + ChildMessage(3) + kPrompt);
}

// The first check aborts before the child prints anything, so its standard output is empty. The
// report of the custom handler must still be written on the way out.
TEST(AssertChild, AbortEndsWithStatus42AfterTheQuitReport)
{
    const hux_test::ProcessResult r = RunChild("abort-handler", "");
    EXPECT_EQ(r.status, 42) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("WARN: \n\nHUX assertion report.\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'Passes()'\n    * main ("), std::string::npos) << r.err;
}

TEST(AssertChild, FailuresWhileReportingEndTheProcess)
{
    // One mode fails a check inside the handler, the other inside the log output while the process
    // is already ending. Both must stop with the abort status instead of recursing, hanging or
    // falling back to the prompt.
    for (const char *mode : {"fail-inside", "fail-while-ending"}) {
        const hux_test::ProcessResult r = RunChild(mode, "");
        EXPECT_EQ(r.status, 42) << mode << "\n" << r.err;
        EXPECT_EQ(r.out, "") << mode;
        EXPECT_EQ(r.err.find(kPrompt), std::string::npos) << mode;
    }
}

}  // namespace
