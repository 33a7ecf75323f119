/* Timers: callbacks run on one background thread in due order. */
#include "HUX_internal.h"

#include <algorithm>

#include "HUX_scoped.h"
#include "thread/HUX_futexlock.h"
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

/* One run of the service, from its start to its stop. */
struct TimerData {
    HUX_Thread *thread;
    HUX_AtomicInt nextID;
    TimerMap *timermap; /* newest first, under service_lock */

    /* The fields above are used by the application's threads, the ones below
       mostly by the timer thread: keep them on other cache lines. */
    char pad[128];

    HUX_SpinLock lock; /* guards pending and freelist */
    HUX_Semaphore *sem;
    Timer *pending; /* added since the thread last looked, newest first */
    Timer *freelist;
    HUX_AtomicInt active;

    Timer *timers;     /* due order; the timer thread's own */
    bool frees_itself; /* stopped from one of its callbacks: the thread frees it */
};

/* Guards the running service and its id map. Starts, stops, adds and
   removals hold it, so none meets a service that is half made or half torn
   down; a stop gives it back before it waits for the thread, whose callbacks
   may add and remove timers. A service being stopped is no longer running:
   an add meanwhile starts a new one. */
HUX_FutexLock service_lock;
TimerData *service = nullptr;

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

/* Frees a stopped service whose thread has ended. */
void FreeService(TimerData *data)
{
    HUX_DestroySemaphore(data->sem);
    FreeTimers(data->timers);
    FreeTimers(data->pending);
    FreeTimers(data->freelist);
    while (data->timermap) {
        TimerMap *entry = data->timermap;
        data->timermap = entry->next;
        HUX_free(entry);
    }
    HUX_free(data);
}

int TimerThread(void *arg)
{
    TimerData *data = (TimerData *)arg;
    Timer *retired_head = nullptr;
    Timer *retired_tail = nullptr;

    for (;;) {
        /* A stopped service leaves what was added last for the stop to free. */
        const bool running = HUX_AtomicGet(&data->active);
        Timer *pending = nullptr;
        {
            const hux::SpinLockGuard lock(&data->lock);
            if (running) {
                pending = data->pending;
                data->pending = nullptr;
            }
            if (retired_head) {
                retired_tail->next = data->freelist;
                data->freelist = retired_head;
            }
        }
        retired_head = retired_tail = nullptr;
        if (!running) {
            break;
        }

        while (pending) {
            Timer *next = pending->next;
            InsertTimer(data, pending);
            pending = next;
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
    if (data->frees_itself) {
        FreeService(data);
    }
    return 0;
}

/* Unlinks the map entry of id; service_lock held. */
TimerMap *TakeMapEntry(TimerData *data, HUX_TimerID id)
{
    for (TimerMap **link = &data->timermap; *link; link = &(*link)->next) {
        TimerMap *entry = *link;
        if (entry->timerID == id) {
            *link = entry->next;
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

HUX_INTERNAL int HUX_TimerInit(void)
{
    const hux::LockGuard guard(service_lock);
    if (service) {
        return 0;
    }
    TimerData *data = (TimerData *)HUX_calloc(1, sizeof(*data));
    if (!data) {
        return HUX_OutOfMemory();
    }
    data->sem = HUX_CreateSemaphore(0);
    if (!data->sem) {
        HUX_free(data);
        return -1;
    }
    /* Every start hands out ids from 1 again. */
    HUX_AtomicSet(&data->nextID, 1);
    HUX_AtomicSet(&data->active, 1);
    data->thread = HUX_CreateThreadInternal(TimerThread, "HUXTimer", 0, data);
    if (!data->thread) {
        FreeService(data);
        return -1;
    }
    service = data;
    return 0;
}

HUX_INTERNAL void HUX_TimerQuit(void)
{
    TimerData *data;
    {
        const hux::LockGuard guard(service_lock);
        data = service;
        if (!data) {
            return;
        }
        service = nullptr;
        HUX_AtomicSet(&data->active, 0);
        HUX_SemPost(data->sem);
    }
    if (HUX_GetThreadID(data->thread) == HUX_ThreadID()) {
        /* A callback stops the service: its thread ends once the callback
           returns, and cannot wait for itself. */
        data->frees_itself = true;
        HUX_DetachThread(data->thread);
        return;
    }
    HUX_WaitThread(data->thread, nullptr);
    FreeService(data);
}

HUX_TimerID HUX_AddTimer(uint32_t interval, HUX_TimerCallback callback, void *param)
{
    if (!callback) {
        HUX_InvalidParamError("callback");
        return 0;
    }

    const hux::LockGuard guard(service_lock);
    if (!service && HUX_TimerInit() < 0) {
        return 0;
    }
    TimerData *data = service;
    Timer *timer;
    {
        const hux::SpinLockGuard lock(&data->lock);
        timer = data->freelist;
        if (timer) {
            data->freelist = timer->next;
        }
    }

    if (timer) {
        /* Drops the map entry of a timer that ended by itself. */
        HUX_free(TakeMapEntry(data, timer->timerID));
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
    entry->next = data->timermap;
    data->timermap = entry;

    {
        const hux::SpinLockGuard lock(&data->lock);
        timer->next = data->pending;
        data->pending = timer;
    }

    /* The thread recomputes its wait at once. */
    HUX_SemPost(data->sem);
    return id;
}

HUX_bool HUX_RemoveTimer(HUX_TimerID id)
{
    const hux::LockGuard guard(service_lock);
    TimerMap *entry = service ? TakeMapEntry(service, id) : nullptr;
    if (!entry) {
        return HUX_FALSE;
    }
    /* The thread retires the timer when it comes due. */
    const HUX_bool canceled = HUX_AtomicCAS(&entry->timer->canceled, 0, 1);
    HUX_free(entry);
    return canceled;
}
