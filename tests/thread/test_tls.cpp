// Thread-local storage: ids, tables, destructors and the fallback slot.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_test_threads.h"
#include "thread/HUX_thread_c.h"

namespace {

// Runs fn on a fresh library thread, which has no table yet.
template <typename F>
void OnNewThread(F fn)
{
    // Captures fn by reference, and callers check results right afterwards, so this relies on
    // RunOnThreads returning only once the thread has ended.
    hux_test::RunOnThreads(1, [&](int) { fn(); });
}

// Four threads draw 50 ids each, 200 in all. The run is gapless only while nothing else in the
// process creates ids.
TEST(TLS, IdsAreConsecutiveAcrossThreads)
{
    constexpr int threads = 4, each = 50;
    std::vector<HUX_TLSID> ids[threads];
    hux_test::RunOnThreads(threads, [&](int index) {
        // Each thread appends to its own vector, so no lock is needed.
        for (int i = 0; i < each; i++) ids[index].push_back(HUX_TLSCreate());
    });
    std::vector<HUX_TLSID> all;
    for (auto &v : ids) {
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        all.insert(all.end(), v.begin(), v.end());
    }
    std::sort(all.begin(), all.end());
    // Not an exact 1, since ids may have been handed out before this test.
    EXPECT_GE(all.front(), 1u);
    // After sorting, a duplicate would show as a step of 0 and a gap as a step above 1.
    for (size_t i = 1; i < all.size(); i++) ASSERT_EQ(all[i], all[i - 1] + 1) << "ids must be unique and dense";
    EXPECT_EQ(HUX_TLSCreate(), all.back() + 1);
}

TEST(TLS, TableGrowsWithSpareEntries)
{
    // Ids 5 and 10 must have been handed out before they can be set. If the count is already past
    // 10, this uses up one id and stops.
    while (HUX_TLSCreate() < 10) { }
    OnNewThread([] {
        EXPECT_EQ(HUX_SYS_GetTLSData(), nullptr);
        EXPECT_EQ(HUX_TLSGet(5), nullptr);
        int value;
        ASSERT_EQ(HUX_TLSSet(5, &value, nullptr), 0);
        ASSERT_NE(HUX_SYS_GetTLSData(), nullptr);
        // Four spare entries: setting id 5 gives a limit of 5 + 4 = 9, and setting id 10 below
        // gives 14.
        EXPECT_EQ(HUX_SYS_GetTLSData()->limit, 9u);
        EXPECT_EQ(HUX_TLSGet(5), &value);
        EXPECT_EQ(HUX_TLSGet(6), nullptr);
        EXPECT_EQ(HUX_TLSGet(10), nullptr);  // beyond the table
        EXPECT_EQ(HUX_TLSGet(0), nullptr);
        // Reading id 10 returned null without growing the table.
        EXPECT_EQ(HUX_SYS_GetTLSData()->limit, 9u);
        ASSERT_EQ(HUX_TLSSet(10, &value, nullptr), 0);  // grows, keeping the old entries
        EXPECT_EQ(HUX_SYS_GetTLSData()->limit, 14u);
        EXPECT_EQ(HUX_TLSGet(5), &value);
        EXPECT_EQ(HUX_TLSGet(10), &value);
    });
}

TEST(TLS, IdsNeverHandedOutAreInvalid)
{
    const HUX_TLSID max = std::numeric_limits<HUX_TLSID>::max();
    OnNewThread([&] {
        HUX_ClearError();  // makes the error record's id first
        // The newest id, so last + 1 is the first one not yet handed out.
        const HUX_TLSID last = HUX_TLSCreate();
        // The large ids straddle the overflow of a limit with four spare entries: max - 4 gives
        // exactly max, while max - 3 would wrap to 0.
        for (HUX_TLSID id : {0u, last + 1, max - 4, max - 3, max}) {
            HUX_ClearError();
            EXPECT_EQ(HUX_TLSSet(id, "x", nullptr), -1) << id;
            EXPECT_STREQ(HUX_GetError(), "Parameter 'id' is invalid") << id;
            EXPECT_EQ(HUX_TLSGet(id), nullptr) << id;
        }
        const HUX_TLSData *table = HUX_SYS_GetTLSData();  // only the error record's
        ASSERT_NE(table, nullptr);
        // A huge limit would mean that a refused id had still sized the table.
        EXPECT_LT(table->limit, 1000u);
    });
}

TEST(TLS, ValuesBelongToOneThread)
{
    const HUX_TLSID id = HUX_TLSCreate();
    int mine;
    ASSERT_EQ(HUX_TLSSet(id, &mine, nullptr), 0);
    OnNewThread([&] {
        EXPECT_EQ(HUX_TLSGet(id), nullptr);
        int theirs;
        ASSERT_EQ(HUX_TLSSet(id, &theirs, nullptr), 0);
        EXPECT_EQ(HUX_TLSGet(id), &theirs);
    });
    EXPECT_EQ(HUX_TLSGet(id), &mine);
    // The entry points to a local variable, so it is dropped before that variable goes out of
    // scope.
    HUX_TLSCleanup();
}

// The log of the running test. Each test using Record or RecordOther must set it before storing
// values. It has no lock, so only one thread at a time may write to it.
std::vector<std::string> *destroyed;

// Null is spelled out, because a std::string cannot be built from a null pointer.
void Record(void *value)
{
    destroyed->push_back(value ? static_cast<const char *>(value) : "(null)");
}

// The prefix shows which destructor ran. Unlike Record, it needs a value that is not null.
void RecordOther(void *value)
{
    destroyed->push_back(std::string("other ") + static_cast<const char *>(value));
}

TEST(TLS, DestructorsRunInIdOrderWhenTheThreadEnds)
{
    std::vector<std::string> log;
    destroyed = &log;
    struct Ids {
        // Braced initializers run from left to right, so a to d receive ascending ids.
        HUX_TLSID a, b, c, d;
    } ids = {HUX_TLSCreate(), HUX_TLSCreate(), HUX_TLSCreate(), HUX_TLSCreate()};
    HUX_Thread *thread = HUX_CreateThread(
        [](void *data) -> int {
            const Ids *ids = static_cast<Ids *>(data);
            // Stored in the order c, a, b, d, so that running by id differs from running in the
            // order of storing.
            HUX_TLSSet(ids->c, "c", Record);
            HUX_TLSSet(ids->a, "a", Record);
            HUX_TLSSet(ids->b, nullptr, Record);  // a NULL value is destroyed too
            HUX_TLSSet(ids->d, "d", Record);
            HUX_TLSSet(ids->d, "d2", RecordOther);  // replaces without destroying
            destroyed->push_back("returning");
            return 5;
        },
        "destructors", &ids);
    ASSERT_NE(thread, nullptr);
    int status = 0;
    HUX_WaitThread(thread, &status);
    EXPECT_EQ(status, 5);
    // "returning" comes first, so destructors run after the function returns. Plain "d" is missing
    // because its entry was replaced.
    EXPECT_EQ(log, (std::vector<std::string>{"returning", "a", "(null)", "c", "other d2"}));
}

TEST(TLS, CleanupOnAnApplicationThread)
{
    std::vector<std::string> log;
    destroyed = &log;
    const HUX_TLSID id = HUX_TLSCreate();
    ASSERT_EQ(HUX_TLSSet(id, "value", Record), 0);
    HUX_SetError("kept until cleanup");
    HUX_TLSCleanup();
    EXPECT_EQ(log, std::vector<std::string>{"value"});
    EXPECT_EQ(HUX_SYS_GetTLSData(), nullptr);
    EXPECT_EQ(HUX_TLSGet(id), nullptr);
    EXPECT_STREQ(HUX_GetError(), "") << "the error record goes with the table";
    HUX_TLSCleanup();  // a thread without a table: nothing happens
    // Still one entry: the second cleanup did not destroy the value again.
    EXPECT_EQ(log.size(), 1u);
}

// A destructor that uses the library may store new values, even a fresh
// error record; they are destroyed too, and a destructor that keeps storing
// values cannot hold up the cleanup for ever.
HUX_TLSID restore_id, late_id;
// Needs no atomic: the thread's destructors write it, and the test reads it after that thread has
// ended.
int restores;

// Stores under late_id, which is higher than the id being destroyed, and Record logs that value in
// turn.
void StoresAnother(void *value)
{
    Record(value);
    HUX_SetError("set while cleaning up");
    HUX_TLSSet(late_id, "late", Record);
}

// Puts its own entry back on each run, so a cleanup that went on until the table was empty would
// never end.
void StoresItselfAgain(void *)
{
    restores++;
    HUX_TLSSet(restore_id, "again", StoresItselfAgain);
}

TEST(TLS, ValuesStoredByDestructorsAreDestroyed)
{
    std::vector<std::string> log;
    destroyed = &log;
    const HUX_TLSID first = HUX_TLSCreate();
    late_id = HUX_TLSCreate();
    restore_id = HUX_TLSCreate();
    restores = 0;
    OnNewThread([&] {
        HUX_SetError("record made before the values");
        HUX_TLSSet(first, "first", StoresAnother);
        HUX_TLSSet(restore_id, "again", StoresItselfAgain);
    });
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
    // At least 2 shows that a value stored during cleanup is destroyed as well; the upper limit
    // shows that the repeats are bounded.
    EXPECT_GE(restores, 2);
    EXPECT_LE(restores, 8);
}

// Threads that the library did not make lose their values, error record
// included, when they end, without calling the cleanup.
std::atomic<int> foreign_destroyed;

TEST(TLS, ValuesOfForeignThreadsEndWithTheThread)
{
    const HUX_TLSID id = HUX_TLSCreate();
    foreign_destroyed = 0;
    // Taken before the threads start, so tables and error records left behind by them would raise
    // the later count.
    const int blocks = HUX_GetNumAllocations();
    constexpr int kThreads = 100;
    std::vector<pthread_t> threads(kThreads);
    for (pthread_t &t : threads) {
        ASSERT_EQ(pthread_create(
                      &t, nullptr,
                      [](void *arg) -> void * {
                          HUX_SetError("set on a foreign thread");
                          // Captures nothing, so it converts to a plain function pointer. The
                          // counter is global for that reason, and atomic because many threads may
                          // end at once.
                          HUX_TLSSet(*static_cast<HUX_TLSID *>(arg), "value", [](void *) { foreign_destroyed++; });
                          return nullptr;
                      },
                      const_cast<HUX_TLSID *>(&id)),
                  0);
    }
    // Thread-exit destructors finish before a join returns, so the counts below are final. The
    // joins also keep id alive for as long as the threads read it.
    for (pthread_t t : threads) pthread_join(t, nullptr);
    EXPECT_EQ(foreign_destroyed, kThreads);
    EXPECT_EQ(HUX_GetNumAllocations(), blocks) << "tables of ended threads are still live";
}

}  // namespace
