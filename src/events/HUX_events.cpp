/* The event queue: push, peek and get, the filter and the watchers, and the
   per-type enable state. */
#include "HUX_internal.h"

#include "HUX_events_c.h"
#include "HUX_gesture_c.h"
#include "thread/HUX_futexlock.h"

#include <atomic>

namespace {

constexpr int HUX_MAX_QUEUED_EVENTS = 65535;

/* A message copy: owned by a queued entry, handed out by a take, or spare. */
struct HUX_EventEntryMsg {
    alignas(8) uint8_t msg[HUX_SYSWMMSG_SIZE];
    HUX_EventEntryMsg *next;
};

/* A queued event with its links, in at most two cache lines: a push under
   the lock touches little more. A SYSWMEVENT's message lies out of line. */
struct HUX_EventEntry {
    HUX_EventEntry *prev;
    HUX_EventEntry *next;
    HUX_EventEntryMsg *msg; /* the queued message's copy, or NULL */
    HUX_Event event;
};
static_assert(sizeof(HUX_EventEntry) <= 80, "an entry spans at most two cache lines");

struct HUX_EventQueue {
    HUX_FutexLock lock; /* recursive: a filter may queue events */
    bool active;
    std::atomic<int> count; /* changed under the lock only */
    int max_events_seen;
    HUX_EventEntry *head;
    HUX_EventEntry *tail;
    /* Removed entries, the last removed on top; room for every entry made,
       so that a removal never allocates. An add pops without reading the
       entry, which another thread may have touched last. */
    HUX_EventEntry **spare;
    int spare_count, entries_made, spare_room;
    HUX_EventEntryMsg *wmmsg_used; /* handed out since the last get */
    HUX_EventEntryMsg *wmmsg_free;
};
HUX_EventQueue HUX_EventQ;

std::atomic<int> HUX_sentinel_pending{0};

struct HUX_EventWatcher {
    HUX_EventFilter callback;
    void *userdata;
    bool removed;
};

/* The filter and the watchers, guarded by the recursive watcher lock. */
HUX_Mutex *HUX_event_watchers_lock = NULL;
HUX_EventWatcher HUX_EventOK;
HUX_EventWatcher *HUX_event_watchers = NULL;
int HUX_event_watchers_count = 0;
int HUX_event_watchers_dispatching = 0; /* depth of nested dispatches */
bool HUX_event_watchers_removed = false;
/* A filter or a watcher exists: a push without either skips the lock. */
std::atomic<bool> HUX_event_hooks{false};

/* Disabled types, one block of 256 bits per high byte of the type. */
constexpr int HUX_EVENT_BLOCK_WORDS = 8;
std::atomic<uint32_t *> HUX_disabled_events[256];

std::atomic<uint32_t> HUX_userevents{HUX_USEREVENT};

std::atomic<bool> HUX_update_joysticks{true};
std::atomic<bool> HUX_update_sensors{true};

/* Lock helpers: true when the lock is held or does not exist. */
bool LockIfExists(HUX_Mutex *lock)
{
    return !lock || HUX_LockMutex(lock) == 0;
}

void UnlockIfExists(HUX_Mutex *lock)
{
    if (lock) {
        HUX_UnlockMutex(lock);
    }
}

void UpdateHooks(void)
{
    HUX_event_hooks.store(HUX_EventOK.callback || HUX_event_watchers_count > 0, std::memory_order_release);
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
        event->drop.file = NULL;
        break;
    case HUX_TEXTEDITING_EXT:
        HUX_free(event->texteditingext.text);
        event->texteditingext.text = NULL;
        break;
    default:
        break;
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

/* The entry that was removed last, or a new one; queue lock held. */
HUX_EventEntry *TakeEntry(void)
{
    if (HUX_EventQ.spare_count > 0) {
        return HUX_EventQ.spare[--HUX_EventQ.spare_count];
    }
    if (HUX_EventQ.entries_made == HUX_EventQ.spare_room) {
        const int room = HUX_EventQ.spare_room ? 2 * HUX_EventQ.spare_room : 64;
        HUX_EventEntry **spare =
            (HUX_EventEntry **)HUX_realloc(HUX_EventQ.spare, (size_t)room * sizeof(*spare));
        if (!spare) {
            return NULL;
        }
        HUX_EventQ.spare = spare;
        HUX_EventQ.spare_room = room;
    }
    HUX_EventEntry *entry = (HUX_EventEntry *)HUX_malloc(sizeof(*entry));
    if (entry) {
        ++HUX_EventQ.entries_made;
    }
    return entry;
}

void GiveEntryBack(HUX_EventEntry *entry)
{
    HUX_EventQ.spare[HUX_EventQ.spare_count++] = entry;
}

/* Adds to the count; queue lock held, so no locked instruction is needed. */
int AddToCount(int delta)
{
    const int count = HUX_EventQ.count.load(std::memory_order_relaxed) + delta;
    HUX_EventQ.count.store(count, std::memory_order_relaxed);
    return count;
}

void ReleaseMessage(HUX_EventEntry *entry)
{
    if (entry->msg) {
        entry->msg->next = HUX_EventQ.wmmsg_free;
        HUX_EventQ.wmmsg_free = entry->msg;
        entry->msg = NULL;
    }
}

/* Appends one event; queue lock held. 1 when added. */
int HUX_AddEvent(HUX_Event *event)
{
    const int count = HUX_EventQ.count.load(std::memory_order_relaxed);
    if (count >= HUX_MAX_QUEUED_EVENTS) {
        HUX_SetError("Event queue is full (%d events)", count);
        return 0;
    }

    HUX_EventEntry *entry = TakeEntry();
    if (!entry) {
        return 0;
    }
    entry->msg = NULL;
    entry->event = *event;
    if (event->type == HUX_SYSWMEVENT && event->syswm.msg) {
        /* A null message stays null. */
        entry->msg = TakeSpare(HUX_EventQ.wmmsg_free);
        if (!entry->msg) {
            GiveEntryBack(entry);
            return 0;
        }
        HUX_memcpy(entry->msg->msg, event->syswm.msg, HUX_SYSWMMSG_SIZE);
        entry->event.syswm.msg = (HUX_SysWMmsg *)entry->msg->msg;
    }

    HUX_LogEvent(event);
    if (event->type == HUX_POLLSENTINEL) {
        HUX_sentinel_pending.fetch_add(1, std::memory_order_relaxed);
    }

    entry->next = NULL;
    entry->prev = HUX_EventQ.tail;
    if (HUX_EventQ.tail) {
        HUX_EventQ.tail->next = entry;
    } else {
        HUX_EventQ.head = entry;
    }
    HUX_EventQ.tail = entry;

    const int new_count = AddToCount(1);
    if (new_count > HUX_EventQ.max_events_seen) {
        HUX_EventQ.max_events_seen = new_count;
    }
    return 1;
}

/* Unlinks an entry into the spare list, with the message copy it still
   owns; queue lock held. */
void HUX_CutEvent(HUX_EventEntry *entry)
{
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        HUX_EventQ.head = entry->next;
    }
    if (entry->next) {
        entry->next->prev = entry->prev;
    } else {
        HUX_EventQ.tail = entry->prev;
    }

    if (entry->event.type == HUX_POLLSENTINEL) {
        HUX_sentinel_pending.fetch_sub(1, std::memory_order_relaxed);
    }

    ReleaseMessage(entry);
    GiveEntryBack(entry);
    AddToCount(-1);
}

/* Removes an entry that nobody takes, with the string it owns. */
void HUX_DiscardEvent(HUX_EventEntry *entry)
{
    FreeEventText(&entry->event);
    HUX_CutEvent(entry);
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

/* Runs the filter and the watchers; false when the filter dropped the event. */
bool DispatchToHooks(HUX_Event *event)
{
    if (!HUX_event_hooks.load(std::memory_order_acquire) || !LockIfExists(HUX_event_watchers_lock)) {
        return true;
    }
    if (HUX_EventOK.callback && !HUX_EventOK.callback(HUX_EventOK.userdata, event)) {
        UnlockIfExists(HUX_event_watchers_lock);
        return false;
    }
    if (HUX_event_watchers_count > 0) {
        /* Watchers added meanwhile wait for the next event; none is removed
           from the array before the outermost dispatch ends. */
        const int count = HUX_event_watchers_count;
        ++HUX_event_watchers_dispatching;
        for (int i = 0; i < count; ++i) {
            const HUX_EventWatcher watcher = HUX_event_watchers[i];
            if (!watcher.removed) {
                watcher.callback(watcher.userdata, event);
            }
        }
        if (--HUX_event_watchers_dispatching == 0 && HUX_event_watchers_removed) {
            for (int i = HUX_event_watchers_count - 1; i >= 0; --i) {
                if (HUX_event_watchers[i].removed) {
                    --HUX_event_watchers_count;
                    for (int j = i; j < HUX_event_watchers_count; ++j) {
                        HUX_event_watchers[j] = HUX_event_watchers[j + 1];
                    }
                }
            }
            HUX_event_watchers_removed = false;
            UpdateHooks();
        }
    }
    UnlockIfExists(HUX_event_watchers_lock);
    return true;
}

}  // namespace

HUX_INTERNAL int HUX_GetPendingSentinels(void)
{
    return HUX_sentinel_pending.load(std::memory_order_relaxed);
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
    HUX_EventQ.lock.Lock();
    if (!HUX_EventQ.active) {
        HUX_EventQ.lock.Unlock();
        if (action == HUX_GETEVENT) {
            HUX_SetError("The event system has been shut down");
        }
        return -1;
    }

    int used = 0;
    if (action == HUX_ADDEVENT) {
        for (int i = 0; i < numevents; ++i) {
            used += HUX_AddEvent(&events[i]);
        }
        HUX_EventQ.lock.Unlock();
        if (used > 0) {
            HUX_SendWakeupEvent();
        }
        return used;
    }

    if (action == HUX_GETEVENT) {
        /* Message copies handed out before are recycled now. */
        while (HUX_EventQ.wmmsg_used) {
            HUX_EventEntryMsg *msg = HUX_EventQ.wmmsg_used;
            HUX_EventQ.wmmsg_used = msg->next;
            msg->next = HUX_EventQ.wmmsg_free;
            HUX_EventQ.wmmsg_free = msg;
        }
    }

    bool failed = false;
    int sentinels_seen = 0;
    HUX_EventEntry *next;
    for (HUX_EventEntry *entry = HUX_EventQ.head; entry && (!events || used < numevents); entry = next) {
        next = entry->next;
        const uint32_t type = entry->event.type;
        if (type < minType || type > maxType) {
            continue;
        }
        if (events) {
            events[used] = entry->event;
            if (type == HUX_SYSWMEVENT && entry->msg) {
                /* A take hands out the entry's copy, a peek a copy of it. */
                HUX_EventEntryMsg *msg = entry->msg;
                if (action == HUX_GETEVENT) {
                    entry->msg = NULL;
                } else {
                    msg = TakeSpare(HUX_EventQ.wmmsg_free);
                    if (!msg) {
                        failed = used == 0;
                        break;
                    }
                    HUX_memcpy(msg->msg, entry->msg->msg, HUX_SYSWMMSG_SIZE);
                }
                msg->next = HUX_EventQ.wmmsg_used;
                HUX_EventQ.wmmsg_used = msg;
                events[used].syswm.msg = (HUX_SysWMmsg *)msg->msg;
            }
            if (action == HUX_GETEVENT) {
                HUX_CutEvent(entry);
            }
        }
        if (type != HUX_POLLSENTINEL) {
            ++used;
        } else if (include_sentinel) {
            /* Only the last queued sentinel counts. */
            if (events && action == HUX_GETEVENT) {
                if (HUX_sentinel_pending.load(std::memory_order_relaxed) == 0) {
                    ++used;
                }
            } else if (++sentinels_seen == HUX_sentinel_pending.load(std::memory_order_relaxed)) {
                ++used;
            }
        }
    }
    HUX_EventQ.lock.Unlock();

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
    return HUX_PeepEvents(NULL, 0, HUX_PEEKEVENT, minType, maxType) > 0;
}

void HUX_FlushEvent(uint32_t type)
{
    HUX_FlushEvents(type, type);
}

void HUX_FlushEvents(uint32_t minType, uint32_t maxType)
{
    HUX_EventQ.lock.Lock();
    if (HUX_EventQ.active) {
        HUX_EventEntry *next;
        for (HUX_EventEntry *entry = HUX_EventQ.head; entry; entry = next) {
            next = entry->next;
            const uint32_t type = entry->event.type;
            if (type >= minType && type <= maxType) {
                HUX_DiscardEvent(entry);
            }
        }
    }
    HUX_EventQ.lock.Unlock();
}

void HUX_FilterEvents(HUX_EventFilter filter, void *userdata)
{
    if (!filter) {
        return;
    }
    HUX_EventQ.lock.Lock();
    HUX_EventEntry *next;
    for (HUX_EventEntry *entry = HUX_EventQ.head; entry; entry = next) {
        next = entry->next;
        if (!filter(userdata, &entry->event)) {
            HUX_DiscardEvent(entry);
        }
    }
    HUX_EventQ.lock.Unlock();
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
    if (HUX_PeepEventsInternal(event, 1, HUX_ADDEVENT, 0, 0, HUX_FALSE) <= 0) {
        return -1;
    }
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
    if (!LockIfExists(HUX_event_watchers_lock)) {
        return;
    }
    HUX_EventOK.callback = filter;
    HUX_EventOK.userdata = userdata;
    UpdateHooks();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    UnlockIfExists(HUX_event_watchers_lock);
}

HUX_bool HUX_GetEventFilter(HUX_EventFilter *filter, void **userdata)
{
    HUX_EventWatcher event_ok = {};
    if (LockIfExists(HUX_event_watchers_lock)) {
        event_ok = HUX_EventOK;
        UnlockIfExists(HUX_event_watchers_lock);
    }
    if (filter) {
        *filter = event_ok.callback;
    }
    if (userdata) {
        *userdata = event_ok.userdata;
    }
    return event_ok.callback != NULL;
}

void HUX_AddEventWatch(HUX_EventFilter filter, void *userdata)
{
    if (!LockIfExists(HUX_event_watchers_lock)) {
        return;
    }
    HUX_EventWatcher *watchers = (HUX_EventWatcher *)HUX_realloc(
        HUX_event_watchers, (size_t)(HUX_event_watchers_count + 1) * sizeof(*watchers));
    if (watchers) {
        HUX_event_watchers = watchers;
        watchers[HUX_event_watchers_count] = HUX_EventWatcher{ filter, userdata, false };
        ++HUX_event_watchers_count;
        UpdateHooks();
    }
    UnlockIfExists(HUX_event_watchers_lock);
}

void HUX_DelEventWatch(HUX_EventFilter filter, void *userdata)
{
    if (!LockIfExists(HUX_event_watchers_lock)) {
        return;
    }
    for (int i = 0; i < HUX_event_watchers_count; ++i) {
        HUX_EventWatcher &watcher = HUX_event_watchers[i];
        if (watcher.callback != filter || watcher.userdata != userdata || watcher.removed) {
            continue;
        }
        if (HUX_event_watchers_dispatching) {
            watcher.removed = true;
            HUX_event_watchers_removed = true;
        } else {
            --HUX_event_watchers_count;
            for (int j = i; j < HUX_event_watchers_count; ++j) {
                HUX_event_watchers[j] = HUX_event_watchers[j + 1];
            }
            UpdateHooks();
        }
        break;
    }
    UnlockIfExists(HUX_event_watchers_lock);
}

uint8_t HUX_EventState(uint32_t type, int state)
{
    std::atomic<uint32_t *> &slot = HUX_disabled_events[(type >> 8) & 0xFF];
    const uint32_t bit = 1u << (type & 31);
    const int word = (type >> 5) & 7;

    uint32_t *block = slot.load(std::memory_order_acquire);
    const uint8_t current = (block && (__atomic_load_n(&block[word], __ATOMIC_RELAXED) & bit)) ? HUX_DISABLE : HUX_ENABLE;

    if (state != HUX_ENABLE && state != HUX_DISABLE) {
        return current;
    }
    if (state != current) {
        bool changed = false;
        if (state == HUX_ENABLE) {
            __atomic_fetch_and(&block[word], ~bit, __ATOMIC_RELAXED);
            changed = true;
        } else {
            if (!block) {
                uint32_t *fresh = (uint32_t *)HUX_calloc(HUX_EVENT_BLOCK_WORDS, sizeof(uint32_t));
                if (fresh) {
                    block = fresh;
                    uint32_t *expected = NULL;
                    if (!slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
                        HUX_free(fresh);
                        block = expected;
                    }
                }
            }
            if (block) {
                __atomic_fetch_or(&block[word], bit, __ATOMIC_RELAXED);
                HUX_FlushEvent(type);
                changed = true;
            }
        }
        if (changed) {
            HUX_CalculateShouldUpdateJoysticks(HUX_GetHintBoolean("HUX_AUTO_UPDATE_JOYSTICKS", HUX_TRUE));
            HUX_CalculateShouldUpdateSensors(HUX_GetHintBoolean("HUX_AUTO_UPDATE_SENSORS", HUX_TRUE));
        }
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
    uint32_t first = HUX_userevents.load(std::memory_order_relaxed);
    do {
        if (first + (uint32_t)numevents > HUX_LASTEVENT) {
            return (uint32_t)-1;
        }
    } while (!HUX_userevents.compare_exchange_weak(first, first + (uint32_t)numevents, std::memory_order_relaxed));
    return first;
}

HUX_INTERNAL HUX_bool HUX_ShouldUpdateJoysticks(void)
{
    return HUX_update_joysticks.load(std::memory_order_relaxed);
}

HUX_INTERNAL HUX_bool HUX_ShouldUpdateSensors(void)
{
    return HUX_update_sensors.load(std::memory_order_relaxed);
}

HUX_INTERNAL void HUX_CalculateShouldUpdateJoysticks(HUX_bool hint_value)
{
    const bool some_enabled =
        !HUX_disabled_events[HUX_JOYAXISMOTION >> 8].load(std::memory_order_acquire) || HUX_JoystickEventState(HUX_QUERY);
    HUX_update_joysticks.store(hint_value && some_enabled, std::memory_order_relaxed);
}

HUX_INTERNAL void HUX_CalculateShouldUpdateSensors(HUX_bool hint_value)
{
    HUX_update_sensors.store(hint_value && HUX_EventState(HUX_SENSORUPDATE, HUX_QUERY), std::memory_order_relaxed);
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
    HUX_EventQ.lock.Lock();

    if (!HUX_event_watchers_lock) {
        HUX_event_watchers_lock = HUX_CreateMutex();
        if (!HUX_event_watchers_lock) {
            HUX_EventQ.lock.Unlock();
            return -1;
        }
    }

    /* Text input turns the two text types on again. */
    HUX_EventState(HUX_TEXTINPUT, HUX_DISABLE);
    HUX_EventState(HUX_TEXTEDITING, HUX_DISABLE);
    HUX_EventState(HUX_SYSWMEVENT, HUX_DISABLE);

    HUX_EventQ.active = true;
    HUX_EventQ.lock.Unlock();
    return 0;
}

/* Every type enabled again; a type can be disabled before the event loop
   ever starts, so shut-down calls this too. */
HUX_INTERNAL void HUX_ResetEventStates(void)
{
    for (std::atomic<uint32_t *> &slot : HUX_disabled_events) {
        HUX_free(slot.exchange(NULL, std::memory_order_acq_rel));
    }
}

HUX_INTERNAL void HUX_StopEventLoop(void)
{
    const char *report = HUX_GetHint("HUX_EVENT_QUEUE_STATISTICS");

    HUX_EventQ.lock.Lock();
    HUX_EventQ.active = false;

    if (report && HUX_atoi(report)) {
        HUX_Log("HUX EVENT QUEUE: Maximum events in-flight: %d\n", HUX_EventQ.max_events_seen);
    }

    for (HUX_EventEntry *entry = HUX_EventQ.head; entry; entry = entry->next) {
        FreeEventText(&entry->event);
        ReleaseMessage(entry);
    }
    FreeList(HUX_EventQ.head);
    while (HUX_EventQ.spare_count > 0) {
        HUX_free(HUX_EventQ.spare[--HUX_EventQ.spare_count]);
    }
    HUX_free(HUX_EventQ.spare);
    HUX_EventQ.spare = NULL;
    HUX_EventQ.entries_made = HUX_EventQ.spare_room = 0;
    FreeList(HUX_EventQ.wmmsg_used);
    FreeList(HUX_EventQ.wmmsg_free);
    HUX_EventQ.tail = NULL;
    HUX_EventQ.count.store(0, std::memory_order_relaxed);
    HUX_EventQ.max_events_seen = 0;
    HUX_sentinel_pending.store(0, std::memory_order_relaxed);

    HUX_ResetEventStates();

    if (HUX_event_watchers_lock) {
        HUX_DestroyMutex(HUX_event_watchers_lock);
        HUX_event_watchers_lock = NULL;
    }
    HUX_free(HUX_event_watchers);
    HUX_event_watchers = NULL;
    HUX_event_watchers_count = 0;
    HUX_event_watchers_removed = false;
    HUX_zero(HUX_EventOK);
    UpdateHooks();

    HUX_EventQ.lock.Unlock();
}
