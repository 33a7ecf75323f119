/* The rumble queue: a process-wide FIFO of output reports and the thread
   that writes them, one every 10 ms, each under its device's lock. The
   writer never holds the queue lock and a device lock at once. */
#include "HUX_internal.h"

#include "HUX_hidapi_rumble.h"

#include "HUX_scoped.h"
#include "thread/HUX_thread_c.h"

namespace {

struct RumbleRequest {
    HUX_HIDAPI_Device *device;
    uint8_t data[HUX_HIDAPI_RUMBLE_MAX_SIZE];
    int size;
    HUX_HIDAPI_RumbleSentCallback callback;
    void *userdata;
    RumbleRequest *next; /* the next newer request */
};

struct RumbleContext {
    HUX_AtomicInt initialized; /* a start was attempted and not undone */
    HUX_AtomicInt ready;       /* that start finished: the lock exists */
    HUX_AtomicInt running;     /* the writer keeps going */
    HUX_Thread *thread;
    HUX_Mutex *lock;
    HUX_Semaphore *request_sem;   /* one count per queued request */
    RumbleRequest *requests_tail; /* newest */
    RumbleRequest *requests_head; /* oldest, written next */
};

RumbleContext rumble_context;

/* Takes the oldest request off the queue; lock held. */
RumbleRequest *TakeHead(RumbleContext *ctx)
{
    RumbleRequest *request = ctx->requests_head;
    if (request) {
        if (request == ctx->requests_tail) {
            ctx->requests_tail = nullptr;
        }
        ctx->requests_head = request->next;
    }
    return request;
}

/* Runs the request's callback, lowers its device's count and frees it. */
void Complete(RumbleRequest *request)
{
    if (request->callback) {
        request->callback(request->userdata);
    }
    HUX_AtomicAdd(&request->device->rumble_pending, -1);
    HUX_free(request);
}

int RumbleThread(void *data)
{
    RumbleContext *ctx = (RumbleContext *)data;
    HUX_SetThreadPriority(HUX_THREAD_PRIORITY_HIGH);

    while (HUX_AtomicGet(&ctx->running)) {
        HUX_SemWait(ctx->request_sem);

        RumbleRequest *request;
        {
            const hux::MutexLock lock(ctx->lock);
            request = TakeHead(ctx);
        }
        if (!request) {
            continue;
        }
        HUX_HIDAPI_Device *device = request->device;
        {
            const hux::MutexLock lock(device->dev_lock);
            if (device->dev) {
                HUX_hid_write(device->dev, request->data, (size_t)request->size);
            }
        }
        Complete(request);
        HUX_Delay(HUX_HIDAPI_RUMBLE_INTERVAL_MS);
    }
    return 0;
}

/* Stops the writer, drops what is queued and removes the queue; also
   undoes a start that failed half way. */
void StopRumbleThread(RumbleContext *ctx)
{
    HUX_AtomicSet(&ctx->running, 0);
    if (ctx->thread) {
        HUX_SemPost(ctx->request_sem);
        HUX_WaitThread(ctx->thread, nullptr);
        ctx->thread = nullptr;
    }
    {
        const hux::MutexLock lock(ctx->lock);
        while (RumbleRequest *request = TakeHead(ctx)) {
            Complete(request);
        }
    }
    HUX_DestroySemaphore(ctx->request_sem);
    ctx->request_sem = nullptr;
    HUX_DestroyMutex(ctx->lock);
    ctx->lock = nullptr;
    HUX_AtomicSet(&ctx->ready, 0);
    HUX_AtomicSet(&ctx->initialized, 0);
}

int StartRumbleThread(RumbleContext *ctx)
{
    ctx->lock = HUX_CreateMutex();
    if (ctx->lock) {
        ctx->request_sem = HUX_CreateSemaphore(0);
    }
    if (ctx->request_sem) {
        HUX_AtomicSet(&ctx->running, 1);
        ctx->thread = HUX_CreateThreadInternal(RumbleThread, "HIDAPI Rumble", 0, ctx);
    }
    if (!ctx->thread) {
        StopRumbleThread(ctx);
        return -1;
    }
    HUX_AtomicSet(&ctx->ready, 1);
    return 0;
}

/* The newest queued request of the device; lock held. */
RumbleRequest *NewestOf(HUX_HIDAPI_Device *device)
{
    RumbleRequest *found = nullptr;
    for (RumbleRequest *request = rumble_context.requests_head; request; request = request->next) {
        if (request->device == device) {
            found = request;
        }
    }
    return found;
}

}  // namespace

HUX_INTERNAL int HUX_HIDAPI_LockRumble(void)
{
    RumbleContext *ctx = &rumble_context;
    for (;;) {
        if (HUX_AtomicCAS(&ctx->initialized, 0, 1)) {
            if (StartRumbleThread(ctx) < 0) {
                return -1;
            }
            break;
        }
        /* Another caller is starting the queue: wait for its outcome, and
           try again when its start failed. */
        while (!HUX_AtomicGet(&ctx->ready) && HUX_AtomicGet(&ctx->initialized)) {
            HUX_Delay(0);
        }
        if (HUX_AtomicGet(&ctx->ready)) {
            break;
        }
    }
    HUX_LockMutex(ctx->lock);
    return 0;
}

HUX_INTERNAL HUX_bool HUX_HIDAPI_GetPendingRumbleLocked(HUX_HIDAPI_Device *device, uint8_t **data, int **size,
                                                        int *maximum_size)
{
    RumbleRequest *request = NewestOf(device);
    if (!request) {
        return HUX_FALSE;
    }
    *data = request->data;
    *size = &request->size;
    *maximum_size = HUX_HIDAPI_RUMBLE_MAX_SIZE;
    return HUX_TRUE;
}

HUX_INTERNAL int HUX_HIDAPI_QueueRumbleLocked(HUX_HIDAPI_Device *device, const uint8_t *data, int size,
                                              HUX_HIDAPI_RumbleSentCallback callback, void *userdata)
{
    RumbleContext *ctx = &rumble_context;
    if (size < 0 || size > HUX_HIDAPI_RUMBLE_MAX_SIZE) {
        return HUX_SetError("Couldn't send rumble, size %d is greater than %d", size, HUX_HIDAPI_RUMBLE_MAX_SIZE);
    }
    RumbleRequest *request = hux::HeapObject<RumbleRequest>();
    if (!request) {
        return -1;
    }
    request->device = device;
    if (size > 0) {
        HUX_memcpy(request->data, data, (size_t)size);
    }
    request->size = size;
    request->callback = callback;
    request->userdata = userdata;
    HUX_AtomicAdd(&device->rumble_pending, 1);

    if (ctx->requests_tail) {
        ctx->requests_tail->next = request;
    } else {
        ctx->requests_head = request;
    }
    ctx->requests_tail = request;
    HUX_SemPost(ctx->request_sem);
    return size;
}

HUX_INTERNAL void HUX_HIDAPI_UnlockRumble(void)
{
    HUX_UnlockMutex(rumble_context.lock);
}

HUX_INTERNAL int HUX_HIDAPI_SendRumble(HUX_HIDAPI_Device *device, const uint8_t *data, int size)
{
    if (size <= 0) {
        return HUX_SetError("Tried to send rumble with invalid size");
    }
    const hidapi::RumbleLock queue;
    if (!queue) {
        return -1;
    }
    /* A burst of changes leaves one report with the newest state. */
    RumbleRequest *pending = NewestOf(device);
    if (pending && pending->size == size && pending->data[0] == data[0]) {
        HUX_memcpy(pending->data, data, (size_t)size);
        return size;
    }
    return queue.Queue(device, data, size);
}

HUX_INTERNAL void HUX_HIDAPI_QuitRumble(void)
{
    if (HUX_AtomicGet(&rumble_context.running) == 1) {
        StopRumbleThread(&rumble_context);
    }
}
