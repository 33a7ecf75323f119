// The queue: order, the limit, ranges, the filter, the watchers and the
// enable state.
#include <cstring>
#include <string>

#include "hux_events_test.h"
#include "hux_memory_hooks.h"

namespace {

using hux_test::EventsTest;
using hux_test::Queued;
using hux_test::TakeAll;
using hux_test::Types;
using hux_test::UserEvent;

// Reads user.code out of each record whatever its type, so the result means something for user
// events alone. Comparing the returned list checks the number, the order and the identity of the
// events at once.
std::vector<int32_t> Codes(const std::vector<HUX_Event> &events)
{
    std::vector<int32_t> codes;
    for (const HUX_Event &e : events) codes.push_back(e.user.code);
    return codes;
}

// Hands back HUX_PushEvent's own result, which the tests tell apart: 1 for a queued event, 0 for
// one the filter dropped, -1 for a failure. The record is a local that is gone on return, so what
// is read later is the queue's own copy.
int Push(uint32_t type, int32_t code = 0)
{
    HUX_Event e = UserEvent(type, code);
    return HUX_PushEvent(&e);
}

TEST_F(EventsTest, EventsComeOutInTheOrderTheyWentIn)
{
    // Two types alternate, so a queue that grouped events by type would give 0, 2, 4, 1, 3 instead
    // of the order pushed.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Push(HUX_USEREVENT + (i % 2), i), 1);
    EXPECT_EQ(Codes(TakeAll()), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Queued(), 0);
}

TEST_F(EventsTest, TheQueueHoldsAtMost65535Events)
{
    // Codes 0 to 65534 fill the queue exactly, so the next push is the first one to fail.
    for (int i = 0; i < 65535; ++i) ASSERT_EQ(Push(HUX_USEREVENT, i), 1) << i;
    EXPECT_EQ(Push(HUX_USEREVENT, 65535), -1);
    EXPECT_STREQ(HUX_GetError(), "Event queue is full (65535 events)");
    EXPECT_EQ(Queued(), 65535);

    HUX_Event e;
    // Taking a single event shows that the oldest, code 0, survived the refused push, and frees
    // one place for the push below.
    ASSERT_EQ(HUX_PeepEvents(&e, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT), 1);
    EXPECT_EQ(e.user.code, 0);
    EXPECT_EQ(Push(HUX_USEREVENT, 65536), 1) << "a taken event makes room again";
}

TEST_F(EventsTest, TheFilterDropsEventsBeforeAnyWatcherSeesThem)
{
    // Static, because a lambda that captures nothing can still use it, and such a lambda converts
    // to the plain function pointer the library takes. The value outlives the test body, hence the
    // reset on the next line.
    static int watched;
    watched = 0;
    auto drop_odd = [](void *, HUX_Event *e) { return (e->user.code % 2 == 0) ? 1 : 0; };
    auto watcher = [](void *, HUX_Event *) {
        ++watched;
        return 1;
    };
    int tag;
    HUX_SetEventFilter(drop_odd, &tag);
    HUX_AddEventWatch(watcher, nullptr);

    HUX_EventFilter filter = nullptr;
    void *userdata = nullptr;
    EXPECT_TRUE(HUX_GetEventFilter(&filter, &userdata));
    EXPECT_EQ(filter, (HUX_EventFilter)drop_odd);
    EXPECT_EQ(userdata, &tag);

    // Code 1 is odd, so the filter returns 0 and the push reports 0, not -1: a dropped event is no
    // failure. Code 2 passes, and the count of 1 shows that the watcher did not meet code 1.
    EXPECT_EQ(Push(HUX_USEREVENT, 1), 0);
    EXPECT_EQ(Push(HUX_USEREVENT, 2), 1);
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(Codes(TakeAll()), std::vector<int32_t>{2});

    ASSERT_EQ(Push(HUX_USEREVENT, 4), 1);
    HUX_SetEventFilter(nullptr, nullptr);
    EXPECT_EQ(Queued(), 0) << "setting the filter empties the queue";
    // The variable still holds the old filter from the first query, so the null found below was
    // written by this call even though it returns false.
    EXPECT_FALSE(HUX_GetEventFilter(&filter, nullptr));
    EXPECT_EQ(filter, nullptr);
}

// Records every watcher call as "name:code".
std::vector<std::string> calls;

// A watcher whose behaviour a test can choose. The tests register the shared Call with the
// object's address as user data, so the object must stay alive as long as events can reach it, and
// the address is what tells two watchers apart.
struct Watcher {
    const char *name;
    std::function<void(HUX_Event *)> action;
    static int Call(void *userdata, HUX_Event *e)
    {
        Watcher *w = (Watcher *)userdata;
        // The call is recorded before the action runs, so calls made by a nested push are listed
        // after the call that caused them.
        calls.push_back(std::string(w->name) + ":" + std::to_string(e->user.code));
        if (w->action) w->action(e);
        return 1;
    }
};

TEST_F(EventsTest, WatchersRunInOrderAndNestedPushesQueueFirst)
{
    calls.clear();
    Watcher a{"a", [](HUX_Event *e) {
                  // The check for code 1 ends the recursion: the nested event has code 2, passes
                  // through this same watcher and pushes nothing more.
                  if (e->user.code == 1) Push(HUX_USEREVENT, 2);
              }};
    Watcher b{"b", nullptr};
    HUX_AddEventWatch(Watcher::Call, &a);
    HUX_AddEventWatch(Watcher::Call, &b);

    ASSERT_EQ(Push(HUX_USEREVENT, 1), 1);
    // Event 1 reaches a, which pushes event 2; that one runs through a and b and is queued before
    // the outer push goes on to b and queues event 1. An event is thus queued after its watchers
    // have returned.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "a:2", "b:2", "b:1"}));
    EXPECT_EQ(Codes(TakeAll()), (std::vector<int32_t>{2, 1})) << "the event a watcher pushes comes first";

    // Both watchers share the function Call, so the removal has to match the user data as well to
    // take out a and leave b.
    HUX_DelEventWatch(Watcher::Call, &a);
    calls.clear();
    ASSERT_EQ(Push(HUX_USEREVENT, 3), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"b:3"});
}

TEST_F(EventsTest, AWatcherCanRemoveItselfDuringADispatch)
{
    calls.clear();
    Watcher once{"once", nullptr};
    // Set after construction because the action needs the address of the watcher it belongs to.
    // The removal runs while the dispatch is still walking the watchers.
    once.action = [&once](HUX_Event *) { HUX_DelEventWatch(Watcher::Call, &once); };
    Watcher after{"after", nullptr};
    HUX_AddEventWatch(Watcher::Call, &once);
    HUX_AddEventWatch(Watcher::Call, &after);

    Push(HUX_USEREVENT, 1);
    Push(HUX_USEREVENT, 2);
    // Seeing after:1 shows that the removal did not make the running dispatch skip the next
    // watcher; the second push no longer finds the removed one.
    EXPECT_EQ(calls, (std::vector<std::string>{"once:1", "after:1", "after:2"}));

    HUX_DelEventWatch(Watcher::Call, &after);
    calls.clear();
    Push(HUX_USEREVENT, 3);
    EXPECT_TRUE(calls.empty()) << "no watcher record is left behind";
}

// A watcher removed inside a nested dispatch stays in the array until the
// outer dispatch ends, so the outer one calls every other watcher once.
TEST_F(EventsTest, RemovalInsideANestedDispatchKeepsTheOuterOneIntact)
{
    calls.clear();
    Watcher a{"a", [](HUX_Event *e) {
                  if (e->user.code == 1) Push(HUX_USEREVENT, 2);
              }};
    Watcher b{"b", nullptr};
    // This first runs inside the nested dispatch for code 2, while the outer one for code 1 has
    // got no further than a.
    b.action = [&b](HUX_Event *) { HUX_DelEventWatch(Watcher::Call, &b); };
    Watcher c{"c", nullptr};
    HUX_AddEventWatch(Watcher::Call, &a);
    HUX_AddEventWatch(Watcher::Call, &b);
    HUX_AddEventWatch(Watcher::Call, &c);

    Push(HUX_USEREVENT, 1);
    // The outer dispatch waits at a:1 while the nested one gives a:2, b:2 and c:2; then it
    // resumes, passes over the removed b without calling it, and reaches c.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "a:2", "b:2", "c:2", "c:1"}));
}

TEST_F(EventsTest, PeekGetAndFlushWorkOnTypeRanges)
{
    for (uint32_t t = 0; t < 4; ++t) ASSERT_EQ(Push(HUX_USEREVENT + t, (int32_t)t), 1);

    // With no array a peek counts the matches. The types 1 and 2 above HUX_USEREVENT both count,
    // so the range includes both of its ends.
    EXPECT_EQ(HUX_PeepEvents(nullptr, 0, HUX_PEEKEVENT, HUX_USEREVENT + 1, HUX_USEREVENT + 2), 2);
    HUX_Event e[4];
    EXPECT_EQ(HUX_PeepEvents(e, 4, HUX_PEEKEVENT, HUX_USEREVENT + 1, HUX_USEREVENT + 2), 2);
    EXPECT_EQ(e[0].user.code, 1);
    EXPECT_EQ(e[1].user.code, 2);
    // Three events match here, but the limit of 1 wins and the earliest queued is returned.
    EXPECT_EQ(HUX_PeepEvents(e, 1, HUX_PEEKEVENT, HUX_USEREVENT + 1, HUX_LASTEVENT), 1);
    EXPECT_EQ(e[0].user.code, 1);

    EXPECT_EQ(HUX_PeepEvents(e, 4, HUX_GETEVENT, HUX_USEREVENT + 2, HUX_USEREVENT + 2), 1);
    EXPECT_EQ(e[0].user.code, 2);
    EXPECT_TRUE(HUX_HasEvent(HUX_USEREVENT + 3));
    EXPECT_FALSE(HUX_HasEvent(HUX_USEREVENT + 2));
    EXPECT_TRUE(HUX_HasEvents(HUX_USEREVENT + 2, HUX_USEREVENT + 3));
    EXPECT_FALSE(HUX_HasEvents(HUX_QUIT, HUX_USEREVENT - 1));

    // Code 2 was already taken above, so this removes codes 1 and 3 and leaves code 0, whose type
    // lies just below the range.
    HUX_FlushEvents(HUX_USEREVENT + 1, HUX_USEREVENT + 3);
    EXPECT_EQ(Codes(TakeAll()), std::vector<int32_t>{0});
}

TEST_F(EventsTest, AGetWithoutArrayOnlyCounts)
{
    for (int i = 0; i < 3; ++i) Push(HUX_USEREVENT, i);
    EXPECT_EQ(HUX_PeepEvents(nullptr, 0, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT), 3);
    HUX_Event e;
    // An array with a limit of 0 gives 0 and not the count: it is the null array that asks for a
    // count. Neither call removes anything, hence the 3 still queued.
    EXPECT_EQ(HUX_PeepEvents(&e, 0, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT), 0);
    EXPECT_EQ(Queued(), 3);
}

TEST_F(EventsTest, FilterEventsRemovesWhatTheFilterRefuses)
{
    for (int i = 0; i < 6; ++i) Push(HUX_USEREVENT, i);
    // Here the filter judges events already in the queue. Codes 0 and 3 are multiples of 3, so it
    // returns 0 and they are removed; the others keep their order.
    HUX_FilterEvents([](void *, HUX_Event *e) { return e->user.code % 3 ? 1 : 0; }, nullptr);
    EXPECT_EQ(Codes(TakeAll()), (std::vector<int32_t>{1, 2, 4, 5}));
}

TEST_F(EventsTest, DisablingATypeFlushesItAndStopsItsSenders)
{
    Push(HUX_QUIT);
    Push(HUX_USEREVENT);
    // The returned value is the state before the call, so the first disable reports enabled and a
    // repeated one reports disabled. Disabling also drops the queued quit event, while the user
    // event beside it stays.
    EXPECT_EQ(HUX_EventState(HUX_QUIT, HUX_DISABLE), HUX_ENABLE);
    EXPECT_EQ(Types(TakeAll()), std::vector<uint32_t>{HUX_USEREVENT});
    EXPECT_EQ(HUX_EventState(HUX_QUIT, HUX_DISABLE), HUX_DISABLE);
    EXPECT_EQ(HUX_EventState(HUX_QUIT, HUX_QUERY), HUX_DISABLE);
    EXPECT_EQ(HUX_EventState(HUX_APP_TERMINATING, 7), HUX_ENABLE) << "any other state only asks";
    // For a disabled type the sender returns 0 and queues nothing, which differs from the -1 of a
    // failed push.
    EXPECT_EQ(HUX_SendQuit(), 0);
    EXPECT_EQ(Queued(), 0);

    EXPECT_EQ(HUX_EventState(HUX_QUIT, HUX_ENABLE), HUX_DISABLE);
    EXPECT_EQ(HUX_SendQuit(), 1);
    EXPECT_EQ(HUX_SendAppEvent(HUX_APP_LOWMEMORY), 1);
    EXPECT_EQ(HUX_SendKeymapChangedEvent(), 1);
    EXPECT_EQ(HUX_SendLocaleChangedEvent(), 1);
    EXPECT_EQ(Types(TakeAll()),
              (std::vector<uint32_t>{HUX_QUIT, HUX_APP_LOWMEMORY, HUX_KEYMAPCHANGED, HUX_LOCALECHANGED}));
}

TEST_F(EventsTest, TextAndWindowSystemTypesStartDisabled)
{
    for (uint32_t type : {HUX_TEXTINPUT, HUX_TEXTEDITING, HUX_SYSWMEVENT}) {
        EXPECT_EQ(HUX_EventState(type, HUX_QUERY), HUX_DISABLE) << std::hex << type;
    }
    EXPECT_EQ(HUX_EventState(HUX_TEXTEDITING_EXT, HUX_QUERY), HUX_ENABLE);
    HUX_EventState(HUX_USEREVENT + 0x1234, HUX_DISABLE);
    // The restart separates two cases: a disable made by the program does not survive it, while a
    // type that starts disabled is disabled again.
    HUX_Quit();
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0);
    EXPECT_EQ(HUX_EventState(HUX_USEREVENT + 0x1234, HUX_QUERY), HUX_ENABLE) << "the stop enables every type";
    EXPECT_EQ(HUX_EventState(HUX_TEXTINPUT, HUX_QUERY), HUX_DISABLE);
}

TEST_F(EventsTest, AWindowSystemMessageIsCopiedInAndOut)
{
    alignas(8) uint8_t msg[HUX_SYSWMMSG_SIZE];
    for (int i = 0; i < HUX_SYSWMMSG_SIZE; ++i) msg[i] = (uint8_t)i;
    EXPECT_EQ(HUX_SendSysWMEvent((HUX_SysWMmsg *)msg), 0) << "disabled at start";
    HUX_EventState(HUX_SYSWMEVENT, HUX_ENABLE);
    ASSERT_EQ(HUX_SendSysWMEvent((HUX_SysWMmsg *)msg), 1);
    uint8_t expected[HUX_SYSWMMSG_SIZE];
    memcpy(expected, msg, sizeof(msg));
    // If the queue had kept the pointer instead of copying the message, the 0xEE bytes written
    // here would show up in the comparisons below.
    memset(msg, 0xEE, sizeof(msg));

    HUX_Event peeked, got, later;
    ASSERT_EQ(HUX_PeepEvents(&peeked, 1, HUX_PEEKEVENT, HUX_SYSWMEVENT, HUX_SYSWMEVENT), 1);
    ASSERT_EQ(HUX_PeepEvents(&got, 1, HUX_GETEVENT, HUX_SYSWMEVENT, HUX_SYSWMEVENT), 1);
    ASSERT_NE(got.syswm.msg, nullptr);
    EXPECT_NE((void *)got.syswm.msg, (void *)msg);
    EXPECT_EQ(0, memcmp(got.syswm.msg, expected, sizeof(expected)));

    Push(HUX_USEREVENT);
    ASSERT_EQ(HUX_PeepEvents(&later, 1, HUX_PEEKEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT), 1);
    EXPECT_EQ(0, memcmp(got.syswm.msg, expected, sizeof(expected))) << "valid through later peeks";
}

// Each queued message goes with its own event, through peeks, flushes, the
// filter and takes, and again after the copies were recycled; the ones still
// queued at the stop are freed with it.
TEST_F(EventsTest, WindowSystemMessagesStayWithTheirEvents)
{
    HUX_EventState(HUX_SYSWMEVENT, HUX_ENABLE);
    const auto send = [](uint8_t tag) {
        alignas(8) uint8_t msg[HUX_SYSWMMSG_SIZE];
        memset(msg, tag, sizeof(msg));
        return HUX_SendSysWMEvent((HUX_SysWMmsg *)msg);
    };
    // Looks at the last byte while the filter below looks at the first, so a copy cut short would
    // be noticed.
    const auto tag_of = [](const HUX_Event &e) { return ((const uint8_t *)e.syswm.msg)[HUX_SYSWMMSG_SIZE - 1]; };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (uint8_t tag = 1; tag <= 8; ++tag) ASSERT_EQ(send(tag), 1);
        // Removes tag 3 from the middle, leaving 1, 2, 4, 5, 6, 7, 8. The get below takes the
        // first four and the flush removes 6, 7 and 8, so the next round starts with an empty
        // queue.
        HUX_FilterEvents([](void *, HUX_Event *e) { return ((const uint8_t *)e->syswm.msg)[0] == 3 ? 0 : 1; }, nullptr);
        HUX_Event peeked[2];
        ASSERT_EQ(HUX_PeepEvents(peeked, 2, HUX_PEEKEVENT, HUX_SYSWMEVENT, HUX_SYSWMEVENT), 2);
        EXPECT_EQ(tag_of(peeked[0]), 1);
        EXPECT_EQ(tag_of(peeked[1]), 2);
        HUX_Event got[4];
        ASSERT_EQ(HUX_PeepEvents(got, 4, HUX_GETEVENT, HUX_SYSWMEVENT, HUX_SYSWMEVENT), 4);
        const uint8_t want[4] = {1, 2, 4, 5};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tag_of(got[i]), want[i]);
            EXPECT_EQ(((const uint8_t *)got[i].syswm.msg)[0], want[i]) << "the whole copy";
        }
        HUX_FlushEvent(HUX_SYSWMEVENT);
        EXPECT_EQ(Queued(), 0);
    }
    ASSERT_EQ(send(9), 1);  // left queued for the stop
}

// A push that gets no memory for its entry, or for the room to keep the
// entry once it is removed, fails and queues nothing; the next one with
// memory succeeds, and removed entries serve later pushes without memory.
TEST_F(EventsTest, PushesWithoutMemoryFailCleanly)
{
    HUX_SetError("the thread's error record exists before counting");
    // A budget of 0 already refuses the entry; a budget of 1 grants it and refuses the room for
    // keeping it.
    for (int budget = 0; budget < 2; ++budget) {
        hux_test::CountingAllocator refuse(budget);
        EXPECT_EQ(Push(HUX_USEREVENT, 1), -1) << budget;
    }
    EXPECT_EQ(Queued(), 0);
    // These pushes get their memory, and taking all 100 events turns their entries into spares.
    // The block below can then push 100 times without memory, and its 101st push fails.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Push(HUX_USEREVENT, i), 1);
    ASSERT_EQ(TakeAll().size(), 100u);
    {
        hux_test::CountingAllocator refuse(0);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(Push(HUX_USEREVENT, i), 1) << i;
        EXPECT_EQ(Push(HUX_USEREVENT, 100), -1) << "every spare entry is in use";
    }
    EXPECT_EQ(Codes(TakeAll()).size(), 100u);
}

// The filter of HUX_FilterEvents runs under the queue's lock; what it pushes
// is queued after the events it looks at.
TEST_F(EventsTest, AFilterOverTheQueueMayPushEvents)
{
    for (int i = 0; i < 3; ++i) Push(HUX_USEREVENT, i);
    HUX_FilterEvents(
        [](void *, HUX_Event *e) {
            // Codes 0, 1 and 2 add 10, 11 and 12. The limit keeps those from adding more, should
            // the filter be shown them too.
            if (e->user.code < 10) Push(HUX_USEREVENT, e->user.code + 10);
            return 1;
        },
        nullptr);
    EXPECT_EQ(Codes(TakeAll()), (std::vector<int32_t>{0, 1, 2, 10, 11, 12}));
}

TEST_F(EventsTest, AWindowSystemEventWithoutMessagePassesThrough)
{
    HUX_Event e;
    HUX_zero(e);
    // This type starts disabled and nothing here enables it, yet both calls below queue it: the
    // senders check the state, a direct push or add does not. The zeroed record has a null msg,
    // which both paths must pass on as it is.
    e.type = HUX_SYSWMEVENT;
    ASSERT_EQ(HUX_PushEvent(&e), 1);
    ASSERT_EQ(HUX_PeepEvents(&e, 1, HUX_ADDEVENT, 0, 0), 1);
    HUX_Event got[2];
    ASSERT_EQ(HUX_PeepEvents(got, 2, HUX_GETEVENT, HUX_SYSWMEVENT, HUX_SYSWMEVENT), 2);
    EXPECT_EQ(got[0].syswm.msg, nullptr);
    EXPECT_EQ(got[1].syswm.msg, nullptr);
}

TEST_F(EventsTest, OnlyTheLastQueuedSentinelCounts)
{
    HUX_Event sentinels[2];
    HUX_zero(sentinels);
    sentinels[0].type = sentinels[1].type = HUX_POLLSENTINEL;
    Push(HUX_USEREVENT, 5);
    ASSERT_EQ(HUX_PeepEvents(sentinels, 2, HUX_ADDEVENT, 0, 0), 2);
    EXPECT_EQ(HUX_GetPendingSentinels(), 2);

    EXPECT_EQ(Queued(), 1) << "the public interface never counts sentinels";
    // Counting sentinels, the result is 2 and not 3: one user event plus the last sentinel,
    // although two are pending.
    EXPECT_EQ(HUX_PeepEventsInternal(nullptr, 0, HUX_PEEKEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT, HUX_TRUE), 2);

    HUX_Event e[2];
    ASSERT_EQ(HUX_PeepEventsInternal(e, 2, HUX_GETEVENT, HUX_POLLSENTINEL, HUX_POLLSENTINEL, HUX_TRUE), 1);
    EXPECT_EQ(e[0].type, (uint32_t)HUX_POLLSENTINEL);
    EXPECT_EQ(HUX_GetPendingSentinels(), 0) << "the first is removed without counting";
    EXPECT_EQ(Codes(TakeAll()), std::vector<int32_t>{5});
}

TEST_F(EventsTest, AStoppedQueueRefusesEveryAction)
{
    Push(HUX_USEREVENT);
    HUX_Quit();
    HUX_Event e = UserEvent(HUX_USEREVENT);
    HUX_SetError("before");
    // Adding and peeking on a stopped queue fail without touching the error text, while a get sets
    // it. The text "before" is what makes that difference visible.
    EXPECT_EQ(HUX_PeepEvents(&e, 1, HUX_ADDEVENT, 0, 0), -1);
    EXPECT_EQ(HUX_PeepEvents(&e, 1, HUX_PEEKEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT), -1);
    EXPECT_STREQ(HUX_GetError(), "before");
    EXPECT_EQ(HUX_PeepEvents(&e, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT), -1);
    EXPECT_STREQ(HUX_GetError(), "The event system has been shut down");
    EXPECT_EQ(HUX_PushEvent(&e), -1);
    // Puts the marker back, so that the text read below must come from the poll, which reports the
    // stop through the error and returns 0 rather than -1.
    HUX_SetError("before");
    EXPECT_EQ(HUX_PollEvent(&e), 0);
    EXPECT_STREQ(HUX_GetError(), "The event system has been shut down");
}

// A type disabled while the event loop never ran stays disabled until the
// library shuts down, which enables it again; the states hold no memory that
// a query on another thread could find freed.
TEST(EventStates, ShutDownEnablesTypesDisabledBeforeAnyStart)
{
    HUX_Quit();
    // The count is compared after the disable and again after the quit, so neither step may leave
    // the number of allocations changed.
    const int before = HUX_GetNumAllocations();
    EXPECT_EQ(HUX_EventState(HUX_USEREVENT + 1, HUX_DISABLE), HUX_ENABLE);
    EXPECT_EQ(HUX_EventState(HUX_USEREVENT + 1, HUX_QUERY), HUX_DISABLE);
    EXPECT_EQ(HUX_EventState(HUX_USEREVENT, HUX_QUERY), HUX_ENABLE) << "only the one type";
    EXPECT_EQ(HUX_GetNumAllocations(), before);
    HUX_Quit();
    EXPECT_EQ(HUX_GetNumAllocations(), before);
    EXPECT_EQ(HUX_EventState(HUX_USEREVENT + 1, HUX_QUERY), HUX_ENABLE);
}

TEST_F(EventsTest, BadArgumentsAreRefused)
{
    EXPECT_EQ(HUX_PushEvent(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'event' is invalid");
    // A null array is refused for an add, although for a peek or a get it asks for a count.
    EXPECT_EQ(HUX_PeepEvents(nullptr, 2, HUX_ADDEVENT, 0, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'events' is invalid");
    EXPECT_EQ(HUX_PeepEvents(nullptr, 0, (HUX_EventAction)7, 0, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'action' is invalid");
    EXPECT_EQ(Queued(), 0);
}

TEST_F(EventsTest, DropStatesReachTheDriverForEveryWindow)
{
    hux_test::TestVideoDevice video(2);
    using Calls = std::vector<std::pair<uint32_t, HUX_bool>>;

    HUX_EventState(HUX_DROPFILE, HUX_QUERY);
    EXPECT_TRUE(video.accept_calls.empty()) << "a query tells nobody";
    HUX_EventState(HUX_DROPFILE, HUX_ENABLE);
    EXPECT_EQ(video.accept_calls, (Calls{{2, 1}, {1, 1}})) << "also when nothing changed";
    video.accept_calls.clear();
    // Windows go on accepting drops while either drop type is enabled, so the driver is told 1
    // here and 0 once text drops are disabled too. The list is cleared between steps so that each
    // comparison sees one call's reports.
    HUX_EventState(HUX_DROPFILE, HUX_DISABLE);
    EXPECT_EQ(video.accept_calls, (Calls{{2, 1}, {1, 1}})) << "text drops are still wanted";
    video.accept_calls.clear();
    HUX_EventState(HUX_DROPTEXT, HUX_DISABLE);
    EXPECT_EQ(video.accept_calls, (Calls{{2, 0}, {1, 0}}));
}

TEST_F(EventsTest, SensorAutoUpdateFollowsTheTypeAndTheHint)
{
    EXPECT_TRUE(HUX_ShouldUpdateSensors());
    HUX_EventState(HUX_SENSORUPDATE, HUX_DISABLE);
    EXPECT_FALSE(HUX_ShouldUpdateSensors());
    HUX_EventState(HUX_SENSORUPDATE, HUX_ENABLE);
    EXPECT_TRUE(HUX_ShouldUpdateSensors());
    // The type is enabled at this point, so the hint alone stops the updates: both have to allow
    // them.
    HUX_SetHint("HUX_AUTO_UPDATE_SENSORS", "0");
    EXPECT_FALSE(HUX_ShouldUpdateSensors());
    HUX_SetHint("HUX_AUTO_UPDATE_JOYSTICKS", "false");
    EXPECT_FALSE(HUX_ShouldUpdateJoysticks());
    HUX_SetHint("HUX_AUTO_UPDATE_JOYSTICKS", "1");
    EXPECT_TRUE(HUX_ShouldUpdateJoysticks());
}

TEST_F(EventsTest, PollSentinelHintSwitchesTheType)
{
    HUX_SetHint("HUX_POLL_SENTINEL", "0");
    EXPECT_EQ(HUX_EventState(HUX_POLLSENTINEL, HUX_QUERY), HUX_DISABLE);
    // Removing the hint brings back the default, enabled. Both changes take effect at once,
    // without a restart.
    HUX_SetHint("HUX_POLL_SENTINEL", nullptr);
    EXPECT_EQ(HUX_EventState(HUX_POLLSENTINEL, HUX_QUERY), HUX_ENABLE);
}

}  // namespace
