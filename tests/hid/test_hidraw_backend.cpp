// The hidraw layer's device calls over scripted kernel calls: the report
// descriptor scan at open, feature sends that meet EPIPE, reads with and
// without a timeout, and strings of a node udev does not know.
#include <gtest/gtest.h>

#include <errno.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <string.h>

#include <vector>

#include "HUX_internal.h"
#include "core/linux/HUX_syscalls.h"
#include "hux_alloc_check.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Open hands this number out and Close compares against it. The scripted calls below do not pass
// it to the kernel, so it need not name an open descriptor.
constexpr int kFd = 4242;
constexpr const char *kPath = "/dev/hidraw-scripted";

// The node's side of the kernel calls.
struct ScriptedNode {
    Bytes descriptor = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01, 0xC0};
    bool descriptor_fails = false;
    // Ioctl counts this down as sends fail, so a test that sends several times has to set it again
    // for each case.
    int epipe_left = 0;     // feature sends that fail with EPIPE first
    int feature_errno = 0;  // then this error, when set
    int sends = 0;
    short revents = POLLIN;  // what poll reports
    int poll_result = 1;
    int polls = 0, last_poll_timeout = 0;
    Bytes pending;  // what a read gives; empty: EAGAIN
    Bytes written;
    bool closed = false;
};
// One global, because the syscall table holds plain functions with no context argument. SetUp
// replaces it with a fresh ScriptedNode before each test.
ScriptedNode node;

int Open(const char *path, int)
{
    // The comma expression sets errno first and then yields -1, so the caller sees the same pair a
    // failing system call leaves.
    if (strcmp(path, kPath) != 0) return errno = ENOENT, -1;
    return kFd;
}
int Close(int fd)
{
    // Closing any other descriptor puts the flag back to false, so it speaks for the last close
    // alone.
    node.closed = fd == kFd;
    return 0;
}
int Ioctl(int, unsigned long request, void *arg)
{
    if (request == HIDIOCGRDESCSIZE) {
        // The failure acts on the size query alone; the HIDIOCGRDESC branch below would still
        // answer.
        if (node.descriptor_fails) return errno = EIO, -1;
        *(int *)arg = (int)node.descriptor.size();
        return 0;
    }
    if (request == HIDIOCGRDESC) {
        auto *d = (hidraw_report_descriptor *)arg;
        // The copy is bounded both by the size the caller put in the struct and by the scripted
        // bytes, so a short request gets a prefix.
        memcpy(d->value, node.descriptor.data(), std::min<size_t>(d->size, node.descriptor.size()));
        return 0;
    }
    // A HIDIOCSFEATURE request carries the report length inside its value, so the requests for 4
    // and 0 bytes differ. Comparing the command number alone matches a send of any length.
    if (_IOC_NR(request) == _IOC_NR(HIDIOCSFEATURE(0))) {
        ++node.sends;
        // EPIPE comes before feature_errno: with epipe_left 2 and EIO, sends one and two give
        // EPIPE and the third gives EIO.
        if (node.epipe_left > 0) return --node.epipe_left, errno = EPIPE, -1;
        if (node.feature_errno) return errno = node.feature_errno, -1;
        return (int)_IOC_SIZE(request);
    }
    return errno = EINVAL, -1;
}
// Returns at once whatever the timeout, which is just recorded. revents is filled in even when the
// scripted result is 0 or -1.
int Poll(struct pollfd *fds, nfds_t, int timeout)
{
    ++node.polls;
    node.last_poll_timeout = timeout;
    fds->revents = node.revents;
    return node.poll_result;
}
ssize_t Read(int, void *buf, size_t count)
{
    // A read leaves pending as it is, so the same report can be read again and again until the
    // test changes it.
    if (node.pending.empty()) return errno = EAGAIN, -1;
    const size_t n = std::min(count, node.pending.size());
    memcpy(buf, node.pending.data(), n);
    return (ssize_t)n;
}
ssize_t Write(int, const void *buf, size_t count)
{
    node.written.assign((const uint8_t *)buf, (const uint8_t *)buf + count);
    return (ssize_t)count;
}
int Fstat(int, struct stat *)
{
    return errno = ENOSYS, -1;  // udev cannot find the node
}

class HidrawBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        node = ScriptedNode{};
        // GTEST_SKIP returns from SetUp here, so the syscall table stays as it was. The real calls
        // serve HUX_hid_init; the scripted ones go in after it.
        if (HUX_hid_init() != 0) GTEST_SKIP() << "no libudev: " << HUX_GetError();
        HUX_Syscalls &s = HUX_syscalls;
        s.open = Open;
        s.close = Close;
        s.ioctl = Ioctl;
        s.poll = Poll;
        s.read = Read;
        s.write = Write;
        s.fstat = Fstat;
    }
    void TearDown() override
    {
        // The real calls come back before HUX_hid_exit, which therefore does not run on the
        // script.
        HUX_syscalls = HUX_default_syscalls;
        HUX_hid_exit();
        HUX_Quit();
    }
};

TEST_F(HidrawBackend, OpenReadsTheDescriptorAndCloseClosesTheNode)
{
    EXPECT_EQ(HUX_hid_open_path("/dev/hidraw-missing", 0), nullptr);
    HUX_hid_device *dev = HUX_hid_open_path(kPath, 1);
    ASSERT_NE(dev, nullptr);
    const unsigned char report[] = {0x02, 0x10, 0x20};
    EXPECT_EQ(HUX_hid_write(dev, report, sizeof(report)), 3);
    EXPECT_EQ(node.written, Bytes(report, report + 3));
    HUX_hid_close(dev);
    EXPECT_TRUE(node.closed);

    /* A descriptor that cannot be read still opens. */
    node.descriptor_fails = true;
    dev = HUX_hid_open_path(kPath, 0);
    ASSERT_NE(dev, nullptr);
    HUX_hid_close(dev);
}

TEST_F(HidrawBackend, FeatureSendsRetryEpipeFiftyTimes)
{
    HUX_hid_device *dev = HUX_hid_open_path(kPath, 0);
    ASSERT_NE(dev, nullptr);
    const unsigned char report[] = {0x05, 1, 2, 3};
    struct Case {
        int epipe;
        int other_errno;
        int result, sends;
    };
    // The limit counts sends, not retries. With 49 EPIPEs the 50th send succeeds and returns the 4
    // bytes; with 50 or 60 the call gives up after 50 sends. An error other than EPIPE ends the
    // retries, so two EPIPEs and an EIO make 3 sends.
    const Case cases[] = {
        {0, 0, 4, 1}, {49, 0, 4, 50}, {50, 0, -1, 50}, {60, 0, -1, 50}, {2, EIO, -1, 3},
    };
    for (const Case &c : cases) {
        // Set again for each case: the one with 60 leaves 10 unused failures behind.
        node.epipe_left = c.epipe;
        node.feature_errno = c.other_errno;
        node.sends = 0;
        EXPECT_EQ(HUX_hid_send_feature_report(dev, report, sizeof(report)), c.result) << c.epipe;
        EXPECT_EQ(node.sends, c.sends) << c.epipe;
    }
    HUX_hid_close(dev);
}

TEST_F(HidrawBackend, ReadsPollOnlyWithATimeout)
{
    HUX_hid_device *dev = HUX_hid_open_path(kPath, 0);
    ASSERT_NE(dev, nullptr);
    unsigned char buffer[16];
    struct Case {
        const char *what;
        int timeout;
        int poll_result;
        short revents;
        Bytes pending;
        int result;
    };
    // Waiting data does not override poll: a poll result of 0 gives 0, and a hang-up gives -1 even
    // with POLLIN set. When poll promises data but the read meets EAGAIN, the answer is 0, not an
    // error.
    const Case cases[] = {
        {"a report", 0, 1, POLLIN, {1, 2, 3}, 3}, {"poll finds nothing", 5, 0, 0, {1, 2, 3}, 0},
        {"poll fails", 0, -1, 0, {1}, -1},        {"hang-up", 0, 1, POLLIN | POLLHUP, {1}, -1},
        {"error", 0, 1, POLLERR, {}, -1},         {"no data after all", 0, 1, POLLIN, {}, 0},
    };
    for (const Case &c : cases) {
        node.poll_result = c.poll_result;
        node.revents = c.revents;
        node.pending = c.pending;
        node.polls = 0;
        EXPECT_EQ(HUX_hid_read_timeout(dev, buffer, sizeof(buffer), c.timeout), c.result) << c.what;
        EXPECT_EQ(node.polls, 1) << c.what;
        EXPECT_EQ(node.last_poll_timeout, c.timeout) << c.what;
    }

    /* Blocking reads go straight to the node; non-blocking ones poll once. */
    node.pending = {7};
    node.polls = 0;
    node.poll_result = 1;
    node.revents = POLLIN;
    EXPECT_EQ(HUX_hid_read(dev, buffer, sizeof(buffer)), 1);
    EXPECT_EQ(node.polls, 0);
    HUX_hid_set_nonblocking(dev, 1);
    // The report {7} is still pending, as Read does not use it up.
    EXPECT_EQ(HUX_hid_read(dev, buffer, sizeof(buffer)), 1);
    EXPECT_EQ(node.polls, 1);
    EXPECT_EQ(node.last_poll_timeout, 0);
    HUX_hid_close(dev);
}

TEST_F(HidrawBackend, StringsOfAnUnknownNodeFailAndEndWithAZero)
{
    HUX_hid_device *dev = HUX_hid_open_path(kPath, 0);
    ASSERT_NE(dev, nullptr);
    wchar_t text[8] = L"garbage";
    EXPECT_EQ(HUX_hid_get_manufacturer_string(dev, text, 8), -1);
    EXPECT_EQ(text[0], L'\0');
    // The first call has already written a zero, so the text is refilled; otherwise the next check
    // would pass on the old one. Seven letters and the terminator make the 8 copied.
    wmemcpy(text, L"garbage", 8);
    EXPECT_EQ(HUX_hid_get_serial_number_string(dev, text, 8), -1);
    EXPECT_EQ(text[0], L'\0');
    EXPECT_EQ(HUX_hid_get_indexed_string(dev, 2, text, 8), -1);
    EXPECT_EQ(HUX_hid_get_product_string(dev, text, 0), -1) << "no room for the zero";
    HUX_hid_close(dev);
}

}  // namespace
