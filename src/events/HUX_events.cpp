/* The event queue: push, peek and get, the filter and the watchers, and the
   per-type enable state. */
#include "HUX_internal.h"

#include "HUX_events_c.h"
#include "HUX_gesture_c.h"

#include <atomic>

#include "HUX_scoped.h"
#include "thread/HUX_futexlock.h"
#include "video/HUX_sysvideo.h"

namespace {

constexpr int MAX_QUEUED_EVENTS = 65535;

/* A message copy: owned by a queued entry, handed out by a take, or spare. */
struct EventEntryMsg {
    alignas(8) uint8_t msg[HUX_SYSWMMSG_SIZE];
    EventEntryMsg *next;
};

/* A queued event with its links, in at most two cache lines: a push under
   the lock touches little more. A SYSWMEVENT's message lies out of line. */
struct EventEntry {
    EventEntry *prev; /* stale in the front entry */
    EventEntry *next;
    EventEntryMsg *msg; /* the queued message's copy, or NULL */
    HUX_Event event;
};
static_assert(sizeof(EventEntry) <= 80, "an entry spans at most two cache lines");

struct alignas(64) EventQueue {
    HUX_FutexLock lock; /* recursive: a filter may queue events */
    /* The rest on another cache line than the lock, which waiters read. */
    alignas(64) bool active;
    std::atomic<int> count; /* changed under the lock only */
    int max_events_seen;
    EventEntry *head;
    EventEntry *tail;
    /* Removed entries, the last removed on top; room for every entry made,
       so that a removal never allocates. An add pops without reading the
       entry, which another thread may have touched last. */
    EventEntry **spare;
    int spare_count, entries_made, spare_room;
    EventEntryMsg *wmmsg_used; /* handed out since the last get */
    EventEntryMsg *wmmsg_free;
};
EventQueue queue;

std::atomic<int> sentinels_pending{0}; /* changed under the queue lock only */

struct EventWatcher {
    HUX_EventFilter callback;
    void *userdata;
    bool removed;
};

/* The filter and the watchers, guarded by the recursive watcher lock. It
   lives as long as the process, so that a push that meets a stop never
   takes a lock that the stop destroys. Taken before the queue lock. */
HUX_FutexLock watchers_lock;
EventWatcher event_filter;
EventWatcher *watchers = nullptr;
int watchers_count = 0;
int watchers_dispatching = 0; /* depth of nested dispatches */
bool watchers_removed = false;
/* A filter or a watcher exists: a push without either skips the lock. */
std::atomic<bool> hooks_present{false};

/* Disabled types, one bit per type in 32-bit words, eight words for each
   high byte of the type. They live as long as the process, so a query on
   another thread never reads memory that a stop frees. */
constexpr int EVENT_BLOCK_WORDS = 8;
std::atomic<uint32_t> disabled_events[256 * EVENT_BLOCK_WORDS];

std::atomic<uint32_t> &DisabledWord(uint32_t type)
{
    return disabled_events[(type >> 5) & (256 * EVENT_BLOCK_WORDS - 1)];
}

/* A type of the block of type's high byte is disabled. */
bool BlockHasDisabledType(uint32_t type)
{
    const std::atomic<uint32_t> *block = &DisabledWord(type & ~0xFFu);
    for (int i = 0; i < EVENT_BLOCK_WORDS; ++i) {
        if (block[i].load(std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

std::atomic<uint32_t> next_user_event{HUX_USEREVENT};

std::atomic<bool> update_joysticks{true};
std::atomic<bool> update_sensors{true};

void UpdateHooks(void)
{
    hooks_present.store(event_filter.callback || watchers_count > 0, std::memory_order_release);
}

/* Frees the string that a queued event owns. */
void FreeEventText(HUX_Event *event)
{
    switch (event->type) {
    case HUX_DROPFILE:
    case HUX_DROPTEXT:
    case HUX_DROPBEGIN:
    case HUX_DROPCOMPLETE:
        HUX_free(event->drop.file);
        event->drop.file = nullptr;
        break;
    case HUX_TEXTEDITING_EXT:
        HUX_free(event->texteditingext.text);
        event->texteditingext.text = nullptr;
        break;
    default: break;
    }
}

/* The front of a spare list, or a new block. */
template <typename T>
T *TakeSpare(T *&spare)
{
    T *item = spare;
    if (item) {
        spare = item->next;
    } else {
        item = (T *)HUX_malloc(sizeof(T));
    }
    return item;
}

/* A new entry, with room to keep it once it is removed; queue lock held. */
[[gnu::noinline]] EventEntry *MakeEntry(void)
{
    if (queue.entries_made == queue.spare_room) {
        const int room = queue.spare_room ? 2 * queue.spare_room : 64;
        EventEntry **spare = (EventEntry **)HUX_realloc(queue.spare, (size_t)room * sizeof(*spare));
        if (!spare) {
            return nullptr;
        }
        queue.spare = spare;
        queue.spare_room = room;
    }
    EventEntry *entry = (EventEntry *)HUX_malloc(sizeof(*entry));
    if (entry) {
        ++queue.entries_made;
    }
    return entry;
}

/* The entry that was removed last, or a new one; queue lock held. */
inline EventEntry *TakeEntry(void)
{
    if (HUX_likely(queue.spare_count > 0)) {
        return queue.spare[--queue.spare_count];
    }
    return MakeEntry();
}

void GiveEntryBack(EventEntry *entry)
{
    queue.spare[queue.spare_count++] = entry;
}

/* Adds to a count changed under the queue lock only, which is held: no
   locked instruction is needed. */
int AddUnderLock(std::atomic<int> &count, int delta)
{
    const int sum = count.load(std::memory_order_relaxed) + delta;
    count.store(sum, std::memory_order_relaxed);
    return sum;
}

void ReleaseMessage(EventEntry *entry)
{
    if (entry->msg) {
        entry->msg->next = queue.wmmsg_free;
        queue.wmmsg_free = entry->msg;
        entry->msg = nullptr;
    }
}

/* Appends one event to a queue with room; queue lock held. 1 when added,
   0 without memory. */
[[gnu::always_inline]] inline int AddEvent(HUX_Event *event)
{
    EventEntry *entry = TakeEntry();
    if (!entry) {
        return 0;
    }
    entry->msg = nullptr;
    entry->event = *event;
    if (event->type == HUX_SYSWMEVENT && event->syswm.msg) {
        /* A null message stays null. */
        entry->msg = TakeSpare(queue.wmmsg_free);
        if (!entry->msg) {
            GiveEntryBack(entry);
            return 0;
        }
        HUX_memcpy(entry->msg->msg, event->syswm.msg, HUX_SYSWMMSG_SIZE);
        entry->event.syswm.msg = (HUX_SysWMmsg *)entry->msg->msg;
    }

    HUX_LogEvent(event);
    if (event->type == HUX_POLLSENTINEL) {
        AddUnderLock(sentinels_pending, 1);
    }

    entry->next = nullptr;
    entry->prev = queue.tail;
    if (queue.tail) {
        queue.tail->next = entry;
    } else {
        queue.head = entry;
    }
    queue.tail = entry;

    const int new_count = AddUnderLock(queue.count, 1);
    if (new_count > queue.max_events_seen) {
        queue.max_events_seen = new_count;
    }
    return 1;
}

/* Unlinks an entry into the spare list, with the message copy it still
   owns; queue lock held. */
[[gnu::always_inline]] inline void CutEvent(EventEntry *entry)
{
    EventEntry *next = entry->next;
    if (entry == queue.head) {
        /* The new front keeps a stale prev, which nothing reads: a take
           leaves the line of the next entry, which its producer wrote,
           alone. */
        queue.head = next;
        if (!next) {
            queue.tail = nullptr;
        }
    } else {
        EventEntry *prev = entry->prev;
        prev->next = next;
        if (next) {
            next->prev = prev;
        } else {
            queue.tail = prev;
        }
    }

    if (entry->event.type == HUX_POLLSENTINEL) {
        AddUnderLock(sentinels_pending, -1);
    }

    ReleaseMessage(entry);
    GiveEntryBack(entry);
    AddUnderLock(queue.count, -1);
}

/* Removes an entry that nobody takes, with the string it owns. */
void DiscardEvent(EventEntry *entry)
{
    FreeEventText(&entry->event);
    CutEvent(entry);
}

template <typename T>
void FreeList(T *&list)
{
    while (list) {
        T *next = list->next;
        HUX_free(list);
        list = next;
    }
}

/* Runs the filter and the watchers; false when the filter dropped the event.
   Out of line, so that a push without hooks saves fewer registers. */
[[gnu::noinline]] bool RunHooks(HUX_Event *event)
{
    const hux::LockGuard lock(watchers_lock);
    if (event_filter.callback && !event_filter.callback(event_filter.userdata, event)) {
        return false;
    }
    if (watchers_count > 0) {
        /* Watchers added meanwhile wait for the next event; none is removed
           from the array before the outermost dispatch ends. */
        const int count = watchers_count;
        ++watchers_dispatching;
        for (int i = 0; i < count; ++i) {
            const EventWatcher watcher = watchers[i];
            if (!watcher.removed) {
                watcher.callback(watcher.userdata, event);
            }
        }
        if (--watchers_dispatching == 0 && watchers_removed) {
            for (int i = watchers_count - 1; i >= 0; --i) {
                if (watchers[i].removed) {
                    --watchers_count;
                    for (int j = i; j < watchers_count; ++j) {
                        watchers[j] = watchers[j + 1];
                    }
                }
            }
            watchers_removed = false;
            UpdateHooks();
        }
    }
    return true;
}

bool DispatchToHooks(HUX_Event *event)
{
    return !hooks_present.load(std::memory_order_acquire) || RunHooks(event);
}

/* What a take from the stopped queue reports. */
void SetShutDownError(void)
{
    HUX_SetError("The event system has been shut down");
}

/* Appends events; -1 when the queue is shut down. Inlined, so that a push
   gets a path of its own for one event. */
[[gnu::always_inline]] inline int AddEvents(HUX_Event *events, int numevents)
{
    int used = 0;
    bool full = false;
    {
        const hux::LockGuard lock(queue.lock);
        if (!queue.active) {
            return -1;
        }
        for (int i = 0; i < numevents; ++i) {
            if (queue.count.load(std::memory_order_relaxed) >= MAX_QUEUED_EVENTS) {
                full = true; /* and stays so for the rest */
                break;
            }
            used += AddEvent(&events[i]);
        }
    }
    /* Formatted after the lock is given back, which a full queue's taker
       waits for. */
    if (full) {
        HUX_SetError("Event queue is full (%d events)", MAX_QUEUED_EVENTS);
    }
    return used;
}

/* Peeks at or takes events; -1 when the queue is shut down. failed: no
   memory for the first message copy. Inlined, so that a caller with fixed
   arguments gets a loop of its own. */
[[gnu::always_inline]] inline int ReadEvents(HUX_Event *events, int numevents, HUX_EventAction action, uint32_t minType,
                                             uint32_t maxType, HUX_bool include_sentinel, bool &failed)
{
    const hux::LockGuard lock(queue.lock);
    if (!queue.active) {
        return -1;
    }

    if (action == HUX_GETEVENT) {
        /* Message copies handed out before are recycled now. */
        while (queue.wmmsg_used) {
            EventEntryMsg *msg = queue.wmmsg_used;
            queue.wmmsg_used = msg->next;
            msg->next = queue.wmmsg_free;
            queue.wmmsg_free = msg;
        }
    }

    int used = 0;
    int sentinels_seen = 0;
    EventEntry *next;
    for (EventEntry *entry = queue.head; entry && (!events || used < numevents); entry = next) {
        next = entry->next;
        const uint32_t type = entry->event.type;
        if (type < minType || type > maxType) {
            continue;
        }
        if (events) {
            events[used] = entry->event;
            if (type == HUX_SYSWMEVENT && entry->msg) {
                /* A take hands out the entry's copy, a peek a copy of it. */
                EventEntryMsg *msg = entry->msg;
                if (action == HUX_GETEVENT) {
                    entry->msg = nullptr;
                } else {
                    msg = TakeSpare(queue.wmmsg_free);
                    if (!msg) {
                        failed = used == 0;
                        break;
                    }
                    HUX_memcpy(msg->msg, entry->msg->msg, HUX_SYSWMMSG_SIZE);
                }
                msg->next = queue.wmmsg_used;
                queue.wmmsg_used = msg;
                events[used].syswm.msg = (HUX_SysWMmsg *)msg->msg;
            }
            if (action == HUX_GETEVENT) {
                CutEvent(entry);
            }
        }
        if (type != HUX_POLLSENTINEL) {
            ++used;
        } else if (include_sentinel) {
            /* Only the last queued sentinel counts. */
            if (events && action == HUX_GETEVENT) {
                if (sentinels_pending.load(std::memory_order_relaxed) == 0) {
                    ++used;
                }
            } else if (++sentinels_seen == sentinels_pending.load(std::memory_order_relaxed)) {
                ++used;
            }
        }
    }
    if (action == HUX_GETEVENT && queue.head) {
        /* The next take reads the new front and writes its link: asked for
           now, it is here by then, though producers wrote it last. */
        __builtin_prefetch(queue.head, 1);
    }
    return used;
}

/* Stops the queue and frees what it holds; report: the statistics hint. */
void StopQueue(const char *report)
{
    const hux::LockGuard lock(queue.lock);
    queue.active = false;

    if (report && HUX_atoi(report)) {
        HUX_Log("HUX EVENT QUEUE: Maximum events in-flight: %d\n", queue.max_events_seen);
    }

    for (EventEntry *entry = queue.head; entry; entry = entry->next) {
        FreeEventText(&entry->event);
        ReleaseMessage(entry);
    }
    FreeList(queue.head);
    while (queue.spare_count > 0) {
        HUX_free(queue.spare[--queue.spare_count]);
    }
    HUX_free(queue.spare);
    queue.spare = nullptr;
    queue.entries_made = queue.spare_room = 0;
    FreeList(queue.wmmsg_used);
    FreeList(queue.wmmsg_free);
    queue.tail = nullptr;
    queue.count.store(0, std::memory_order_relaxed);
    queue.max_events_seen = 0;
    sentinels_pending.store(0, std::memory_order_relaxed);
}

}  // namespace

HUX_INTERNAL int HUX_GetPendingSentinels(void)
{
    return sentinels_pending.load(std::memory_order_relaxed);
}

HUX_INTERNAL int HUX_PollQueuedEvent(HUX_Event *event)
{
    bool failed = false; /* a take makes no copy */
    const int used = ReadEvents(event, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT, HUX_TRUE, failed);
    if (used < 0) {
        SetShutDownError();
        return 0;
    }
    return used > 0 && event->type != HUX_POLLSENTINEL;
}

HUX_INTERNAL int HUX_PeepEventsInternal(HUX_Event *events, int numevents, HUX_EventAction action, uint32_t minType,
                                        uint32_t maxType, HUX_bool include_sentinel)
{
    if (action != HUX_ADDEVENT && action != HUX_PEEKEVENT && action != HUX_GETEVENT) {
        return HUX_InvalidParamError("action");
    }
    if (action == HUX_ADDEVENT && !events && numevents > 0) {
        return HUX_InvalidParamError("events");
    }
    if (action == HUX_ADDEVENT) {
        const int used = AddEvents(events, numevents);
        if (used > 0) {
            HUX_SendWakeupEvent();
        }
        return used;
    }

    bool failed = false;
    const int used = ReadEvents(events, numevents, action, minType, maxType, include_sentinel, failed);
    if (used < 0) {
        if (action == HUX_GETEVENT) {
            SetShutDownError();
        }
        return -1;
    }
    if (failed) {
        return HUX_OutOfMemory();
    }
    return used;
}

int HUX_PeepEvents(HUX_Event *events, int numevents, HUX_EventAction action, uint32_t minType, uint32_t maxType)
{
    return HUX_PeepEventsInternal(events, numevents, action, minType, maxType, HUX_FALSE);
}

HUX_bool HUX_HasEvent(uint32_t type)
{
    return HUX_HasEvents(type, type);
}

HUX_bool HUX_HasEvents(uint32_t minType, uint32_t maxType)
{
    return HUX_PeepEvents(nullptr, 0, HUX_PEEKEVENT, minType, maxType) > 0;
}

void HUX_FlushEvent(uint32_t type)
{
    HUX_FlushEvents(type, type);
}

void HUX_FlushEvents(uint32_t minType, uint32_t maxType)
{
    const hux::LockGuard lock(queue.lock);
    if (queue.active) {
        EventEntry *next;
        for (EventEntry *entry = queue.head; entry; entry = next) {
            next = entry->next;
            const uint32_t type = entry->event.type;
            if (type >= minType && type <= maxType) {
                DiscardEvent(entry);
            }
        }
    }
}

void HUX_FilterEvents(HUX_EventFilter filter, void *userdata)
{
    if (!filter) {
        return;
    }
    const hux::LockGuard lock(queue.lock);
    EventEntry *next;
    for (EventEntry *entry = queue.head; entry; entry = next) {
        next = entry->next;
        if (!filter(userdata, &entry->event)) {
            DiscardEvent(entry);
        }
    }
}

int HUX_PushEvent(HUX_Event *event)
{
    if (!event) {
        return HUX_InvalidParamError("event");
    }
    event->common.timestamp = HUX_GetTicks();

    if (!DispatchToHooks(event)) {
        return 0;
    }
    if (AddEvents(event, 1) <= 0) {
        return -1;
    }
    HUX_SendWakeupEvent();
    if (event->type >= HUX_FINGERDOWN && event->type <= HUX_FINGERMOTION) {
        HUX_GestureProcessEvent(event);
    }
    return 1;
}

HUX_INTERNAL int HUX_PushEventWithText(HUX_Event *event, char *text)
{
    const int result = HUX_PushEvent(event);
    if (result <= 0) {
        HUX_free(text);
    }
    return result;
}

void HUX_SetEventFilter(HUX_EventFilter filter, void *userdata)
{
    const hux::LockGuard lock(watchers_lock);
    event_filter.callback = filter;
    event_filter.userdata = userdata;
    UpdateHooks();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
}

HUX_bool HUX_GetEventFilter(HUX_EventFilter *filter, void **userdata)
{
    EventWatcher event_ok = {};
    {
        const hux::LockGuard lock(watchers_lock);
        event_ok = event_filter;
    }
    if (filter) {
        *filter = event_ok.callback;
    }
    if (userdata) {
        *userdata = event_ok.userdata;
    }
    return event_ok.callback != nullptr;
}

void HUX_AddEventWatch(HUX_EventFilter filter, void *userdata)
{
    const hux::LockGuard lock(watchers_lock);
    EventWatcher *grown = (EventWatcher *)HUX_realloc(watchers, (size_t)(watchers_count + 1) * sizeof(*grown));
    if (grown) {
        watchers = grown;
        watchers[watchers_count] = EventWatcher{filter, userdata, false};
        ++watchers_count;
        UpdateHooks();
    }
}

void HUX_DelEventWatch(HUX_EventFilter filter, void *userdata)
{
    const hux::LockGuard lock(watchers_lock);
    for (int i = 0; i < watchers_count; ++i) {
        EventWatcher &watcher = watchers[i];
        if (watcher.callback != filter || watcher.userdata != userdata || watcher.removed) {
            continue;
        }
        if (watchers_dispatching) {
            watcher.removed = true;
            watchers_removed = true;
        } else {
            --watchers_count;
            for (int j = i; j < watchers_count; ++j) {
                watchers[j] = watchers[j + 1];
            }
            UpdateHooks();
        }
        break;
    }
}

uint8_t HUX_EventState(uint32_t type, int state)
{
    std::atomic<uint32_t> &word = DisabledWord(type);
    const uint32_t bit = 1u << (type & 31);
    const uint8_t current = (word.load(std::memory_order_relaxed) & bit) ? HUX_DISABLE : HUX_ENABLE;

    if (state != HUX_ENABLE && state != HUX_DISABLE) {
        return current;
    }
    if (state != current) {
        if (state == HUX_ENABLE) {
            word.fetch_and(~bit, std::memory_order_relaxed);
        } else {
            word.fetch_or(bit, std::memory_order_relaxed);
            HUX_FlushEvent(type);
        }
        HUX_CalculateShouldUpdateJoysticks(HUX_GetHintBoolean("HUX_AUTO_UPDATE_JOYSTICKS", HUX_TRUE));
        HUX_CalculateShouldUpdateSensors(HUX_GetHintBoolean("HUX_AUTO_UPDATE_SENSORS", HUX_TRUE));
    }
    if (type == HUX_DROPFILE || type == HUX_DROPTEXT) {
        HUX_ToggleDragAndDropSupport();
    }
    return current;
}

uint32_t HUX_RegisterEvents(int numevents)
{
    if (numevents <= 0) {
        return (uint32_t)-1;
    }
    uint32_t first = next_user_event.load(std::memory_order_relaxed);
    do {
        if (first + (uint32_t)numevents > HUX_LASTEVENT) {
            return (uint32_t)-1;
        }
    } while (!next_user_event.compare_exchange_weak(first, first + (uint32_t)numevents, std::memory_order_relaxed));
    return first;
}

HUX_INTERNAL HUX_bool HUX_ShouldUpdateJoysticks(void)
{
    return update_joysticks.load(std::memory_order_relaxed);
}

HUX_INTERNAL HUX_bool HUX_ShouldUpdateSensors(void)
{
    return update_sensors.load(std::memory_order_relaxed);
}

HUX_INTERNAL void HUX_CalculateShouldUpdateJoysticks(HUX_bool hint_value)
{
    const bool some_enabled = !BlockHasDisabledType(HUX_JOYAXISMOTION) || HUX_JoystickEventState(HUX_QUERY);
    update_joysticks.store(hint_value && some_enabled, std::memory_order_relaxed);
}

HUX_INTERNAL void HUX_CalculateShouldUpdateSensors(HUX_bool hint_value)
{
    update_sensors.store(hint_value && HUX_EventState(HUX_SENSORUPDATE, HUX_QUERY), std::memory_order_relaxed);
}

HUX_INTERNAL int HUX_SendAppEvent(uint32_t type)
{
    if (HUX_EventState(type, HUX_QUERY) != HUX_ENABLE) {
        return 0;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = type;
    return HUX_PushEvent(&event) > 0;
}

HUX_INTERNAL int HUX_SendKeymapChangedEvent(void)
{
    return HUX_SendAppEvent(HUX_KEYMAPCHANGED);
}

HUX_INTERNAL int HUX_SendLocaleChangedEvent(void)
{
    return HUX_SendAppEvent(HUX_LOCALECHANGED);
}

HUX_INTERNAL int HUX_SendSysWMEvent(HUX_SysWMmsg *msg)
{
    if (HUX_EventState(HUX_SYSWMEVENT, HUX_QUERY) != HUX_ENABLE) {
        return 0;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = HUX_SYSWMEVENT;
    event.syswm.msg = msg;
    return HUX_PushEvent(&event) > 0;
}

HUX_INTERNAL int HUX_StartEventLoop(void)
{
    const hux::LockGuard lock(queue.lock);

    /* Text input turns the two text types on again. */
    HUX_EventState(HUX_TEXTINPUT, HUX_DISABLE);
    HUX_EventState(HUX_TEXTEDITING, HUX_DISABLE);
    HUX_EventState(HUX_SYSWMEVENT, HUX_DISABLE);

    queue.active = true;
    return 0;
}

/* Every type enabled again; a type can be disabled before the event loop
   ever starts, so shut-down calls this too. */
HUX_INTERNAL void HUX_ResetEventStates(void)
{
    for (std::atomic<uint32_t> &word : disabled_events) {
        word.store(0, std::memory_order_relaxed);
    }
}

HUX_INTERNAL void HUX_StopEventLoop(void)
{
    StopQueue(HUX_GetHint("HUX_EVENT_QUEUE_STATISTICS"));
    HUX_ResetEventStates();

    const hux::LockGuard lock(watchers_lock);
    HUX_free(watchers);
    watchers = nullptr;
    watchers_count = 0;
    watchers_removed = false;
    HUX_zero(event_filter);
    UpdateHooks();
}
