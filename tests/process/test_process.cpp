// The spawn helper of the tests (hux_test_process.h) and what every test
// program does at its start (hux_test_start.cpp): a started program's whole
// tree ends when the test stops it, ends, or is killed; statuses, output,
// environment and the grace time of a stop.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hux_test_process.h"
#include "hux_test_tempdir.h"
#include "hux_wait_for.h"

namespace {

using hux_test::Process;
using hux_test::Spawn;

// The process has ended and been reaped, or is a zombie nobody reaps yet.
bool Ended(pid_t pid)
{
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z';
}

bool AllEnd(const std::vector<pid_t> &pids)
{
    return hux_test::WaitFor(
        [&] {
            for (pid_t p : pids)
                if (!Ended(p)) return false;
            return true;
        },
        [] {}, 30000);
}

// A tree under the program: a child, a child in a session of its own and
// an orphan whose parent is gone; their pids, then "ready".
const char kTree[] = "sleep 1000 & echo $!\n"
                     "setsid sleep 1000 & echo $!\n"
                     "sh -c 'sleep 1000 & echo $!'\n"
                     "echo ready\n"
                     "wait\n";

// Starts the tree; the program's pid and those of its tree.
std::vector<pid_t> StartTree(Process &process)
{
    std::vector<pid_t> pids;
    if (!process.Start({{"/bin/sh", "-c", kTree}, {}, "", false, true})) return pids;
    std::vector<std::string> lines;
    if (!process.WaitForLine("ready", nullptr, 30000, &lines)) return pids;
    pids.push_back(process.pid());
    for (const std::string &l : lines)
        if (l != "ready") pids.push_back(atoi(l.c_str()));
    return pids;
}

TEST(Process, TheTreeEndsWithAStop)
{
    Process process;
    const std::vector<pid_t> pids = StartTree(process);
    ASSERT_EQ(pids.size(), 4u);
    for (pid_t p : pids) EXPECT_FALSE(Ended(p)) << p;
    EXPECT_TRUE(process.Running());
    EXPECT_EQ(process.Stop(), 128 + SIGKILL);
    for (pid_t p : pids) EXPECT_TRUE(Ended(p)) << p << " is left after the stop";
    EXPECT_FALSE(process.Running());
}

// The tree ends when the process that started it ends without a stop:
// killed, or ending by itself.
TEST(Process, TheTreeEndsWithItsStarter)
{
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "ended");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t starter = hux_test::ForkChild();
        if (starter == 0) {
            close(fds[0]);
            Process *process = new Process;  // never stopped
            const std::vector<pid_t> pids = StartTree(*process);
            const size_t n = pids.size();
            if (write(fds[1], &n, sizeof(n)) != sizeof(n) ||
                write(fds[1], pids.data(), n * sizeof(pid_t)) != (ssize_t)(n * sizeof(pid_t)))
                _exit(2);
            if (killed) pause();
            _exit(0);
        }
        close(fds[1]);
        size_t n = 0;
        ASSERT_EQ(read(fds[0], &n, sizeof(n)), (ssize_t)sizeof(n));
        ASSERT_EQ(n, 4u);
        std::vector<pid_t> pids(n);
        ASSERT_EQ(read(fds[0], pids.data(), n * sizeof(pid_t)), (ssize_t)(n * sizeof(pid_t)));
        close(fds[0]);
        if (killed) {
            for (pid_t p : pids) EXPECT_FALSE(Ended(p)) << p;
            kill(starter, SIGKILL);
        }
        waitpid(starter, nullptr, 0);
        EXPECT_TRUE(AllEnd(pids));
    }
}

TEST(Process, Statuses)
{
    const struct {
        std::vector<std::string> argv;
        bool starts;
        int status;
    } cases[] = {
        {{"/bin/sh", "-c", "exit 3"}, true, 3},
        {{"/bin/sh", "-c", "kill -TERM $$"}, true, 128 + SIGTERM},
        {{"/nonexistent/program"}, false, 127},
        {{"hux-no-such-program"}, false, 127},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argv[0] + " " + (c.argv.size() > 2 ? c.argv[2] : ""));
        Process process;
        EXPECT_EQ(process.Start({c.argv}), c.starts);
        EXPECT_EQ(process.WaitForExit(30000), c.status);
        EXPECT_FALSE(process.Running());
        EXPECT_EQ(process.Stop(), c.status);
        EXPECT_EQ(hux_test::RunProcess(c.argv).status, c.status);
    }
}

// A stop with a grace time lets the program end by itself on SIGTERM; one
// without kills it at once.
TEST(Process, GraceTime)
{
    hux_test::TempDir dir;
    for (const int grace : {30000, 0}) {
        SCOPED_TRACE(grace);
        const std::string marker = dir.File("marker-" + std::to_string(grace));
        Spawn spawn{
            {"/bin/sh", "-c", "trap 'echo > " + marker + "; exit 5' TERM\necho ready\nwhile :; do sleep 0.1; done\n"},
            {},
            "",
            false,
            true};
        spawn.term_ms = grace;
        Process process(spawn);
        ASSERT_TRUE(process.WaitForLine("ready", nullptr, 30000));
        EXPECT_EQ(process.Stop(), grace ? 5 : 128 + SIGKILL);
        EXPECT_EQ(access(marker.c_str(), F_OK) == 0, grace != 0);
    }
}

TEST(Process, RunProcessGathersOutputAndLeavesNothing)
{
    // The background sleep holds standard output open past the end of its
    // shell: it ends with the run.
    const hux_test::ProcessResult r =
        hux_test::RunProcess({"/bin/sh", "-c", "cat; echo err >&2; sleep 1000 & echo $!; exit 4"}, {}, "in\n");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "err\n");
    ASSERT_EQ(r.out.compare(0, 3, "in\n"), 0) << r.out;
    EXPECT_TRUE(Ended(atoi(r.out.c_str() + 3))) << r.out;

    // More than a pipe holds, on both outputs.
    const hux_test::ProcessResult big =
        hux_test::RunProcess({"/bin/sh", "-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2"});
    EXPECT_EQ(big.status, 0);
    EXPECT_EQ(big.out.size(), 300000u);
    EXPECT_EQ(big.err.size(), 200000u);
}

TEST(Process, EnvironmentAndPath)
{
    hux_test::TempDir dir;
    const std::string probe = dir.Write("hux-probe", "#!/bin/sh\necho \"found $A-${B-unset}\"\n");
    chmod(probe.c_str(), 0755);
    setenv("B", "set", 1);
    // PATH of the program's environment finds it; B goes, A comes.
    const hux_test::ProcessResult r = hux_test::RunProcess({"hux-probe"}, {"PATH=" + dir.path(), "A=1", "B"});
    unsetenv("B");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "found 1-unset\n");
}

// Run by TheTestProgramTakesWhatItStartedAlong as a program of its own:
// starts a test program and a plain program the raw way, prints their pids
// and then ends or waits to be killed.
TEST(ProcessChild, StartsTwoAndEnds)
{
    const char *mode = getenv("HUX_TEST_PROCESS_CHILD");
    if (!mode) GTEST_SKIP() << "runs as the child of Process.TheTestProgramTakesWhatItStartedAlong";
    if (std::string(mode) == "wait") {
        printf("waiting\n");
        fflush(stdout);
        pause();
        return;
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t program = fork();
    if (program == 0) {
        dup2(fds[1], 1);
        setenv("HUX_TEST_PROCESS_CHILD", "wait", 1);
        execl("/proc/self/exe", "test_process", "--gtest_filter=ProcessChild.StartsTwoAndEnds", (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    // Past its start.
    std::string buffer;
    ASSERT_TRUE(hux_test::ReadLineWith(fds[0], buffer, "waiting", nullptr, 30000));
    const pid_t plain = fork();
    if (plain == 0) {
        execl("/bin/sleep", "sleep", "1000", (char *)nullptr);
        _exit(127);
    }
    printf("pids %d %d\n", (int)program, (int)plain);
    fflush(stdout);
    if (std::string(mode) == "kill") pause();
}

// A test program ends with its parent, and what it started outside a
// keeper ends with it.
TEST(Process, TheTestProgramTakesWhatItStartedAlong)
{
    for (const char *mode : {"kill", "end"}) {
        SCOPED_TRACE(mode);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = hux_test::ForkChild();
        if (child == 0) {
            dup2(fds[1], 1);
            setenv("HUX_TEST_PROCESS_CHILD", mode, 1);
            execl("/proc/self/exe", "test_process", "--gtest_filter=ProcessChild.StartsTwoAndEnds", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string buffer, line;
        ASSERT_TRUE(hux_test::ReadLineWith(fds[0], buffer, "pids ", &line, 30000));
        close(fds[0]);
        int program = 0, plain = 0;
        ASSERT_EQ(sscanf(line.c_str(), "pids %d %d", &program, &plain), 2) << line;
        if (std::string(mode) == "kill") {
            EXPECT_FALSE(Ended(program));
            EXPECT_FALSE(Ended(plain));
            kill(child, SIGKILL);
        }
        waitpid(child, nullptr, 0);
        EXPECT_TRUE(AllEnd({program, plain}));
    }
}

}  // namespace
