// The rumble queue on device records over FakeHID: merging, size limits,
// pacing, the stop and a restart, and the first start from several threads.
// A device whose writes are slow holds the writer while a test queues.
#include "hux_hidapi_test.h"

#include <memory>

#include "hux_alloc_check.h"
#include "hux_test_threads.h"

namespace {

using hux_test::FakeHID;
using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::HidLogEntry;
using hux_test::Report;
using hux_test::WaitUntil;

// A device record with an open FakeHID device, as the core keeps it.
struct QueueDevice {
    FakeHidDevice &fake;
    // The queue is given the address of this record and lowers rumble_pending in it later, so the
    // record must stay in place until its requests are complete.
    HUX_HIDAPI_Device device{};

    explicit QueueDevice(FakeHidDevice &f)
        : fake(f)
    {
        device.dev_lock = HUX_CreateMutex();
        device.dev = HUX_hid_open_path(f.path.c_str(), 0);
    }
    ~QueueDevice()
    {
        HUX_hid_close(device.dev);
        HUX_DestroyMutex(device.dev_lock);
    }
    int Send(const Report &report) { return HUX_HIDAPI_SendRumble(&device, report.data(), (int)report.size()); }
    int pending() { return HUX_AtomicGet(&device.rumble_pending); }
    std::vector<Report> written() { return fake.Logged(HidCall::Write); }
};

class RumbleQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HUX_hid_init(), 0); }
    void TearDown() override
    {
        // The writer is stopped first. It completes what is still queued, which needs the records
        // and their locks, so only then may the records go, and hidapi after the devices are
        // closed.
        HUX_HIDAPI_QuitRumble();
        devices.clear();
        HUX_hid_exit();
        HUX_Quit();
    }
    QueueDevice &Device(int write_delay_ms = 0)
    {
        FakeHidDevice &f = fake.Add(0x1234, 0x5678);
        f.write_delay_ms = write_delay_ms;
        // Each record is allocated on its own: a growing vector moves only the pointers, so the
        // returned reference and the address given to the queue stay good when a test adds more
        // devices.
        devices.push_back(std::make_unique<QueueDevice>(f));
        return *devices.back();
    }
    // Waits until no record has a request pending. The tests read the write logs right after it,
    // so the count may fall only once the write was tried.
    bool Drained()
    {
        return WaitUntil([&] {
            for (auto &d : devices) {
                if (d->pending()) return false;
            }
            return true;
        });
    }

    FakeHID fake;
    std::vector<std::unique_ptr<QueueDevice>> devices;
};

TEST_F(RumbleQueue, ANewerReportOfTheSameKindReplacesTheQueuedOne)
{
    QueueDevice &slow = Device(60);
    QueueDevice &a = Device();
    QueueDevice &b = Device();
    ASSERT_EQ(slow.Send({0x01}), 1);
    // From here the 60 ms write is the window in which the sends below must all be queued. A send
    // that came later could find its predecessor already written and nothing to merge with.
    ASSERT_TRUE(WaitUntil([&] { return !slow.fake.Log().empty(); })) << "the writer is in the slow write";

    EXPECT_EQ(b.Send({0x10, 1, 1}), 3);
    EXPECT_EQ(a.Send({0x10, 2, 2}), 3);
    EXPECT_EQ(b.Send({0x10, 3, 3}), 3) << "merged, across a's report";
    // Two sends to b count as one request, since {0x10, 3, 3} took the place of {0x10, 1, 1}. The
    // two 0x11 reports differ in size (3 and 2) and are added, which makes 3.
    EXPECT_EQ(b.pending(), 1);
    EXPECT_EQ(b.Send({0x11, 4, 4}), 3) << "another report id";
    EXPECT_EQ(b.Send({0x11, 5}), 2) << "another size";
    EXPECT_EQ(b.pending(), 3);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(b.written(), (std::vector<Report>{{0x10, 3, 3}, {0x11, 4, 4}, {0x11, 5}}));
    EXPECT_EQ(a.written(), (std::vector<Report>{{0x10, 2, 2}}));
}

TEST_F(RumbleQueue, SizesUpTo128AreWrittenWhole)
{
    QueueDevice &d = Device();
    Report full(128);
    // Each byte holds its own index, 0 to 127, so a cut or shifted copy shows up in the comparison
    // of the written report.
    for (size_t i = 0; i < full.size(); ++i) full[i] = (uint8_t)i;
    EXPECT_EQ(d.Send(Report(129, 0x55)), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't send rumble, size 129 is greater than 128");
    EXPECT_EQ(d.Send({}), -1);
    EXPECT_STREQ(HUX_GetError(), "Tried to send rumble with invalid size");
    EXPECT_EQ(d.pending(), 0);

    EXPECT_EQ(d.Send(full), 128);
    {
        // The lock lasts to the end of the block. It must be released before Drained waits, as the
        // writer shares the queue.
        const hidapi::RumbleLock queue;
        ASSERT_TRUE(queue);
        EXPECT_EQ(queue.Queue(&d.device, full.data(), -1), -1) << "a negative size is too big";
        EXPECT_EQ(queue.Queue(&d.device, nullptr, 0), 0) << "the locked form takes empty reports";
    }
    ASSERT_TRUE(Drained());
    EXPECT_EQ(d.written(), (std::vector<Report>{full, {}}));
}

TEST_F(RumbleQueue, TheLockedFormChangesAQueuedReportInPlace)
{
    QueueDevice &slow = Device(60);
    QueueDevice &d = Device();
    ASSERT_EQ(slow.Send({0x01}), 1);
    ASSERT_TRUE(WaitUntil([&] { return !slow.fake.Log().empty(); }));

    uint8_t *data;
    int *size, maximum;
    {
        const hidapi::RumbleLock queue;
        ASSERT_TRUE(queue);
        // The slow device's report doesn't count here: the question is asked for one device, and d
        // has nothing queued yet.
        EXPECT_FALSE(HUX_HIDAPI_GetPendingRumbleLocked(&d.device, &data, &size, &maximum));
        const uint8_t first[] = {0x31, 1};
        EXPECT_EQ(queue.Queue(&d.device, first, 2), 2);
    }
    {
        const hidapi::RumbleLock queue;
        ASSERT_TRUE(queue);
        // The pointers lead into the queued request itself, so they may be used only while this
        // lock is held.
        ASSERT_TRUE(HUX_HIDAPI_GetPendingRumbleLocked(&d.device, &data, &size, &maximum));
        EXPECT_EQ(maximum, 128);
        EXPECT_EQ(*size, 2);
        data[1] = 9;
        // This byte lies past the current size of 2, but within the maximum of 128. Raising the
        // size to 3 is what makes it part of the report.
        data[2] = 8;
        *size = 3;
    }
    ASSERT_TRUE(Drained());
    EXPECT_EQ(d.written(), (std::vector<Report>{{0x31, 9, 8}}));
}

TEST_F(RumbleQueue, WritesLeaveTenMillisecondsApart)
{
    QueueDevice &a = Device();
    QueueDevice &b = Device();
    // The ids 0x10 to 0x12 differ, so no report replaces another on its device and all six are
    // written. The pacing is checked across both devices, not for each alone: five gaps of 10 ms.
    for (uint8_t i = 0; i < 3; ++i) {
        ASSERT_EQ(a.Send({(uint8_t)(0x10 + i)}), 1);
        ASSERT_EQ(b.Send({(uint8_t)(0x10 + i)}), 1);
    }
    ASSERT_TRUE(Drained());
    std::vector<HidLogEntry> log = a.fake.Log();
    const std::vector<HidLogEntry> other = b.fake.Log();
    log.insert(log.end(), other.begin(), other.end());
    ASSERT_EQ(log.size(), 6u);
    // Each device has its own log, so the joined list is in order of time only after the sort.
    std::sort(log.begin(), log.end(), [](const HidLogEntry &x, const HidLogEntry &y) { return x.time_us < y.time_us; });
    for (size_t i = 1; i < log.size(); ++i) {
        EXPECT_GE(log[i].time_us - log[i - 1].time_us, 10000) << "write " << i;
        EXPECT_EQ(log[i].thread, log[0].thread) << "one writer";
    }
    EXPECT_EQ(log[0].data, Report{0x10}) << "oldest first";
    EXPECT_EQ(log[1].data, Report{0x10});
    EXPECT_EQ(log[5].data, Report{0x12});
}

TEST_F(RumbleQueue, StoppingCompletesEveryRequestAndTheNextReportRestarts)
{
    QueueDevice &slow = Device(80);
    QueueDevice &a = Device();
    QueueDevice &b = Device();
    ASSERT_EQ(slow.Send({0x01}), 1);
    ASSERT_TRUE(WaitUntil([&] { return !slow.fake.Log().empty(); }));

    int callbacks = 0;
    // A plain int is enough for the count, as it is read only after the stop has returned.
    auto counted = [](void *userdata) { ++*(int *)userdata; };
    for (QueueDevice *d : {&a, &b, &a}) {
        const hidapi::RumbleLock queue;
        ASSERT_TRUE(queue);
        const uint8_t report[] = {0x40};
        ASSERT_EQ(queue.Queue(&d->device, report, 1, counted, &callbacks), 1);
    }
    // Both reports to a are {0x40} and still count as two. A request queued with a callback isn't
    // merged here, so no callback gets lost.
    EXPECT_EQ(a.pending(), 2);
    HUX_HIDAPI_QuitRumble();
    EXPECT_EQ(callbacks, 3) << "each once, written or not";
    EXPECT_EQ(a.pending(), 0);
    EXPECT_EQ(b.pending(), 0);
    EXPECT_EQ(slow.pending(), 0);
    EXPECT_LE(a.written().size() + b.written().size(), 1u) << "at most the one taken at the wake-up is written";
    HUX_HIDAPI_QuitRumble();  // stopped already

    // The stop may or may not have let one report through, so the new write is counted from what
    // is there now.
    const size_t before = b.written().size();
    EXPECT_EQ(b.Send({0x41}), 1);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(b.written().size(), before + 1);
}

TEST_F(RumbleQueue, ReportsToAClosedDeviceAreCompletedWithoutWriting)
{
    QueueDevice &slow = Device(60);
    QueueDevice &d = Device();
    ASSERT_EQ(slow.Send({0x01}), 1);
    ASSERT_TRUE(WaitUntil([&] { return !slow.fake.Log().empty(); }));
    ASSERT_EQ(d.Send({0x02}), 1);
    // The writer uses the handle under this lock. Closing and clearing it in one hold means that
    // the writer finds either an open device or null, not a closed handle.
    HUX_LockMutex(d.device.dev_lock);
    HUX_hid_close(d.device.dev);
    d.device.dev = nullptr;
    HUX_UnlockMutex(d.device.dev_lock);
    ASSERT_TRUE(Drained());
    EXPECT_TRUE(d.written().empty());

    /* A failing write completes too. */
    d.device.dev = HUX_hid_open_path(d.fake.path.c_str(), 0);
    d.fake.fail_writes = true;
    ASSERT_EQ(d.Send({0x03}), 1);
    ASSERT_TRUE(Drained());
    // The failing write is logged once, so it was tried and not repeated. Send returned 1 all the
    // same, as it reports only the queuing.
    EXPECT_EQ(d.written().size(), 1u);
}

TEST_F(RumbleQueue, ConcurrentFirstCallersStartOneWriter)
{
    constexpr int kThreads = 8;
    std::vector<QueueDevice *> targets;
    // The devices are added before the threads start, since Device changes the fixture's vector
    // without a lock.
    for (int i = 0; i < kThreads; ++i) targets.push_back(&Device());
    std::atomic<int> arrived{0}, locked{0}, queued{0};
    hux_test::RunOnThreads(kThreads, [&](int i) {
        /* All at once: the first start races the others. */
        ++arrived;
        while (arrived < kThreads) { }
        const hidapi::RumbleLock queue;
        // A thread that gets no lock just leaves. The two counters show it afterwards, on the main
        // thread.
        if (!queue) return;
        ++locked;
        const uint8_t report[] = {(uint8_t)i};
        queued += queue.Queue(&targets[i]->device, report, 1) == 1;
    });
    EXPECT_EQ(locked, kThreads);
    EXPECT_EQ(queued, kThreads);
    ASSERT_TRUE(Drained());
    HUX_threadID writer = 0;
    for (QueueDevice *d : targets) {
        const std::vector<HidLogEntry> log = d->fake.Log();
        ASSERT_EQ(log.size(), 1u);
        // The first log gives the thread id that the others must match; 0 stands for none seen
        // yet.
        if (!writer) writer = log[0].thread;
        EXPECT_EQ(log[0].thread, writer);
    }
}

}  // namespace
