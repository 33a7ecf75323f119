// Waiting on a pipe until it is readable or writable.
#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "HUX_internal.h"
#include "core/unix/HUX_poll.h"
#include "hux_test_blocked.h"

namespace {

using Clock = std::chrono::steady_clock;

// Checks HUX_IOReady against a fresh pipe in each test: a timeout, readiness for reading, writing
// and hang-up, data that arrives during a wait, and signals. The fixture owns both pipe ends and
// closes them after the test. Where a second thread writes or sends signals, it first waits until
// the test's thread is seen inside a poll call, so that the event meets a running wait and not the
// moment before it.
class PollTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
    void TearDown() override
    {
        close(fds[0]);
        // A test that closes the write end itself sets fds[1] to -1, so that it is not closed
        // twice.
        if (fds[1] >= 0) close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

TEST_F(PollTest, EmptyPipeTimesOut)
{
    EXPECT_EQ(HUX_IOReady(fds[0], HUX_IOR_READ, 0), 0);
    const auto start = Clock::now();
    EXPECT_EQ(HUX_IOReady(fds[0], HUX_IOR_READ, 50), 0);
    // The bound sits 10 ms below the 50 ms timeout, which leaves room for coarse timers.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));
}

TEST_F(PollTest, ReadyWithDataForWritingAndAtHangUp)
{
    EXPECT_GT(HUX_IOReady(fds[1], HUX_IOR_WRITE, 0), 0);
    EXPECT_GT(HUX_IOReady(fds[1], HUX_IOR_READ | HUX_IOR_WRITE, 0), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_GT(HUX_IOReady(fds[0], HUX_IOR_READ, -1), 0) << "data is waiting";
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    EXPECT_EQ(HUX_IOReady(fds[0], HUX_IOR_READ, 0), 0) << "drained";
    close(fds[1]);
    fds[1] = -1;
    EXPECT_GT(HUX_IOReady(fds[0], HUX_IOR_READ, 1000), 0) << "the other end closed";
}

TEST_F(PollTest, DataArrivingLaterEndsAnUnlimitedWait)
{
    // Taken here, since inside the lambda it would be the writer's own thread id.
    const pid_t waiter = hux_test::ThreadTid();
    bool arrived_in_wait = false;
    std::thread writer([&] {
        arrived_in_wait = hux_test::WaitUntilInCall(waiter, hux_test::POLL_CALLS);
        (void)!write(fds[1], "x", 1);
    });
    EXPECT_GT(HUX_IOReady(fds[0], HUX_IOR_READ, -1), 0);
    // The join must come before arrived_in_wait is read: it is a plain bool that the writer sets.
    writer.join();
    EXPECT_TRUE(arrived_in_wait) << "the data came before the wait began";
}

std::atomic<int> signals_seen{0};

// Interrupts the wait of the thread that made it with signals until told to
// stop, the first once the thread polls; writes to the pipe after the first
// few when asked.
class Interrupter {
public:
    explicit Interrupter(int write_fd)
        : target_(pthread_self())
        , tid_(hux_test::ThreadTid())
        , write_fd_(write_fd)
    {
        struct sigaction sa = {};
        sa.sa_handler = [](int) { signals_seen++; };
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, &old_);  // no SA_RESTART
        signals_seen = 0;
        thread_ = std::thread([this] {
            hux_test::WaitUntilInCall(tid_, hux_test::POLL_CALLS);
            for (int i = 0; !stop_; i++) {
                // The period of the signals: each retry of the wait meets some.
                if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (stop_) break;
                pthread_kill(target_, SIGUSR1);
                // Comes right after the fourth signal, at least 60 ms after the first, so the wait
                // has met signals before data can end it.
                if (i == 3 && write_fd_ >= 0) (void)!write(write_fd_, "x", 1);
            }
        });
    }
    ~Interrupter()
    {
        // The thread must be gone before the old action is restored: a late SIGUSR1 under the
        // default action would end the process.
        stop_ = true;
        thread_.join();
        sigaction(SIGUSR1, &old_, nullptr);
    }

private:
    pthread_t target_;
    pid_t tid_;
    int write_fd_;
    std::atomic<bool> stop_{false};
    struct sigaction old_;
    std::thread thread_;
};

TEST_F(PollTest, SignalsRestartTheWait)
{
    Interrupter interrupter(fds[1]);
    EXPECT_GT(HUX_IOReady(fds[0], HUX_IOR_READ, 5000), 0) << "the wait must outlast the signals";
    EXPECT_GE(signals_seen.load(), 1);
}

TEST_F(PollTest, NoRetryReturnsAtTheFirstSignal)
{
    // With -1 nothing is ever written, so only a signal or the timeout can end the wait.
    Interrupter interrupter(-1);
    const auto start = Clock::now();
    errno = 0;
    EXPECT_EQ(HUX_IOReady(fds[0], HUX_IOR_READ | HUX_IOR_NO_RETRY, 5000), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
}

}  // namespace
