/* Timers: callbacks run on one background thread in due order. */
#include "HUX_internal.h"

#include <algorithm>

#include "thread/HUX_thread_c.h"

namespace {

struct Timer {
    int timerID;
    HUX_TimerCallback callback;
    void *param;
    uint32_t interval;
    uint64_t scheduled; /* the tick at which it is due; 64 bits never wrap */
    HUX_AtomicInt canceled;
    Timer *next;
};

struct TimerMap {
    int timerID;
    Timer *timer;
    TimerMap *next;
};

struct TimerData {
    HUX_Thread *thread;
    HUX_AtomicInt nextID;
    TimerMap *timermap; /* newest first, under timermap_lock */
    HUX_Mutex *timermap_lock;

    /* The fields above are used by the application's threads, the ones below
       mostly by the timer thread: keep them on other cache lines. */
    char pad[128];

    HUX_SpinLock lock; /* guards pending and freelist */
    HUX_Semaphore *sem;
    Timer *pending; /* added since the thread last looked, newest first */
    Timer *freelist;
    HUX_AtomicInt active;

    Timer *timers; /* due order; the timer thread's own */
};

TimerData timer_data;

/* Before the first timer due later; after those due at the same tick. */
void InsertTimer(TimerData *data, Timer *timer)
{
    Timer **link = &data->timers;
    while (*link && timer->scheduled >= (*link)->scheduled) {
        link = &(*link)->next;
    }
    timer->next = *link;
    *link = timer;
}

void FreeTimers(Timer *timer)
{
    while (timer) {
        Timer *next = timer->next;
        HUX_free(timer);
        timer = next;
    }
}

int TimerThread(void *arg)
{
    TimerData *data = (TimerData *)arg;
    Timer *retired_head = nullptr;
    Timer *retired_tail = nullptr;

    for (;;) {
        HUX_AtomicLock(&data->lock);
        Timer *pending = data->pending;
        data->pending = nullptr;
        if (retired_head) {
            retired_tail->next = data->freelist;
            data->freelist = retired_head;
        }
        HUX_AtomicUnlock(&data->lock);
        retired_head = retired_tail = nullptr;

        while (pending) {
            Timer *next = pending->next;
            InsertTimer(data, pending);
            pending = next;
        }

        if (!HUX_AtomicGet(&data->active)) {
            return 0;
        }

        uint32_t delay = HUX_MUTEX_MAXWAIT;
        const uint64_t tick = HUX_GetTicks64();
        while (data->timers) {
            Timer *current = data->timers;
            if (tick < current->scheduled) {
                /* Short of "forever", so that even an interval of 2^32 - 1 comes due. */
                delay = (uint32_t)std::min<uint64_t>(current->scheduled - tick, HUX_MUTEX_MAXWAIT - 1);
                break;
            }
            data->timers = current->next;

            const uint32_t interval =
                HUX_AtomicGet(&current->canceled) ? 0 : current->callback(current->interval, current->param);
            if (interval > 0) {
                /* From this pass's tick, so callbacks do not add drift. */
                current->interval = interval;
                current->scheduled = tick + interval;
                InsertTimer(data, current);
            } else {
                current->next = nullptr;
                if (retired_tail) {
                    retired_tail->next = current;
                } else {
                    retired_head = current;
                }
                retired_tail = current;
                HUX_AtomicSet(&current->canceled, 1);
            }
        }

        const uint64_t elapsed = HUX_GetTicks64() - tick;
        delay = elapsed > delay ? 0 : delay - (uint32_t)elapsed;
        HUX_SemWaitTimeout(data->sem, delay);
    }
}

}  // namespace

HUX_INTERNAL int HUX_TimerInit(void)
{
    TimerData *data = &timer_data;
    if (HUX_AtomicGet(&data->active)) {
        return 0;
    }
    data->timermap_lock = HUX_CreateMutex();
    if (!data->timermap_lock) {
        return -1;
    }
    data->sem = HUX_CreateSemaphore(0);
    if (!data->sem) {
        HUX_DestroyMutex(data->timermap_lock);
        data->timermap_lock = nullptr;
        return -1;
    }
    /* Every start hands out ids from 1 again. */
    HUX_AtomicSet(&data->nextID, 1);
    HUX_AtomicSet(&data->active, 1);
    data->thread = HUX_CreateThreadInternal(TimerThread, "HUXTimer", 0, data);
    if (!data->thread) {
        HUX_TimerQuit();
        return -1;
    }
    return 0;
}

HUX_INTERNAL void HUX_TimerQuit(void)
{
    TimerData *data = &timer_data;
    if (!HUX_AtomicCAS(&data->active, 1, 0)) {
        return;
    }
    if (data->thread) {
        HUX_SemPost(data->sem);
        HUX_WaitThread(data->thread, nullptr);
        data->thread = nullptr;
    }
    HUX_DestroySemaphore(data->sem);
    data->sem = nullptr;

    FreeTimers(data->timers);
    FreeTimers(data->pending);
    FreeTimers(data->freelist);
    data->timers = data->pending = data->freelist = nullptr;
    while (data->timermap) {
        TimerMap *entry = data->timermap;
        data->timermap = entry->next;
        HUX_free(entry);
    }
    HUX_DestroyMutex(data->timermap_lock);
    data->timermap_lock = nullptr;
}

HUX_TimerID HUX_AddTimer(uint32_t interval, HUX_TimerCallback callback, void *param)
{
    TimerData *data = &timer_data;
    if (!callback) {
        HUX_InvalidParamError("callback");
        return 0;
    }

    HUX_AtomicLock(&data->lock);
    if (!HUX_AtomicGet(&data->active) && HUX_TimerInit() < 0) {
        HUX_AtomicUnlock(&data->lock);
        return 0;
    }
    Timer *timer = data->freelist;
    if (timer) {
        data->freelist = timer->next;
    }
    HUX_AtomicUnlock(&data->lock);

    if (timer) {
        /* Drops the map entry of a timer that ended by itself. */
        HUX_RemoveTimer(timer->timerID);
    } else {
        timer = (Timer *)HUX_malloc(sizeof(*timer));
        if (!timer) {
            HUX_OutOfMemory();
            return 0;
        }
    }
    const HUX_TimerID id = HUX_AtomicAdd(&data->nextID, 1);
    timer->timerID = id;
    timer->callback = callback;
    timer->param = param;
    timer->interval = interval;
    timer->scheduled = HUX_GetTicks64() + interval;
    HUX_AtomicSet(&timer->canceled, 0);

    TimerMap *entry = (TimerMap *)HUX_malloc(sizeof(*entry));
    if (!entry) {
        HUX_free(timer);
        HUX_OutOfMemory();
        return 0;
    }
    entry->timer = timer;
    entry->timerID = id;

    HUX_LockMutex(data->timermap_lock);
    entry->next = data->timermap;
    data->timermap = entry;
    HUX_UnlockMutex(data->timermap_lock);

    HUX_AtomicLock(&data->lock);
    timer->next = data->pending;
    data->pending = timer;
    HUX_AtomicUnlock(&data->lock);

    /* The thread recomputes its wait at once. */
    HUX_SemPost(data->sem);
    return id;
}

HUX_bool HUX_RemoveTimer(HUX_TimerID id)
{
    TimerData *data = &timer_data;
    if (!HUX_AtomicGet(&data->active)) {
        return HUX_FALSE;
    }

    TimerMap *entry = nullptr;
    HUX_LockMutex(data->timermap_lock);
    for (TimerMap **link = &data->timermap; *link; link = &(*link)->next) {
        if ((*link)->timerID == id) {
            entry = *link;
            *link = entry->next;
            break;
        }
    }
    HUX_UnlockMutex(data->timermap_lock);

    if (!entry) {
        return HUX_FALSE;
    }
    /* The thread retires the timer when it comes due. */
    const HUX_bool canceled = HUX_AtomicCAS(&entry->timer->canceled, 0, 1);
    HUX_free(entry);
    return canceled;
}
