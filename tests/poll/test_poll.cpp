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

namespace {

using Clock = std::chrono::steady_clock;

class PollTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
    void TearDown() override
    {
        close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

TEST_F(PollTest, EmptyPipeTimesOut)
{
    EXPECT_EQ(HUX_IOReady(fds[0], HUX_IOR_READ, 0), 0);
    const auto start = Clock::now();
    EXPECT_EQ(HUX_IOReady(fds[0], HUX_IOR_READ, 50), 0);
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
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        (void)!write(fds[1], "x", 1);
    });
    EXPECT_GT(HUX_IOReady(fds[0], HUX_IOR_READ, -1), 0);
    writer.join();
}

std::atomic<int> signals_seen{0};

// Interrupts a thread's wait with signals until told to stop; writes to the
// pipe after the first few when asked.
class Interrupter {
public:
    Interrupter(pthread_t target, int write_fd)
        : target_(target)
        , write_fd_(write_fd)
    {
        struct sigaction sa = {};
        sa.sa_handler = [](int) { signals_seen++; };
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, &old_);  // no SA_RESTART
        signals_seen = 0;
        thread_ = std::thread([this] {
            for (int i = 0; !stop_; i++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (stop_) break;
                pthread_kill(target_, SIGUSR1);
                if (i == 3 && write_fd_ >= 0) (void)!write(write_fd_, "x", 1);
            }
        });
    }
    ~Interrupter()
    {
        stop_ = true;
        thread_.join();
        sigaction(SIGUSR1, &old_, nullptr);
    }

private:
    pthread_t target_;
    int write_fd_;
    std::atomic<bool> stop_{false};
    struct sigaction old_;
    std::thread thread_;
};

TEST_F(PollTest, SignalsRestartTheWait)
{
    Interrupter interrupter(pthread_self(), fds[1]);
    EXPECT_GT(HUX_IOReady(fds[0], HUX_IOR_READ, 5000), 0) << "the wait must outlast the signals";
    EXPECT_GE(signals_seen.load(), 1);
}

TEST_F(PollTest, NoRetryReturnsAtTheFirstSignal)
{
    Interrupter interrupter(pthread_self(), -1);
    const auto start = Clock::now();
    errno = 0;
    EXPECT_EQ(HUX_IOReady(fds[0], HUX_IOR_READ | HUX_IOR_NO_RETRY, 5000), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
}

}  // namespace
