/* Thread objects: creation, the run wrapper, joining and detaching. */
#include "HUX_internal.h"

#include "HUX_thread_c.h"

namespace {

/* A positive decimal byte count, taken whole; anything else is the system's
   default. */
size_t StackSizeFromHint(void)
{
    const char *hint = HUX_GetHint("HUX_THREAD_STACK_SIZE");
    if (hint && *hint) {
        char *end = nullptr;
        const long long size = HUX_strtoll(hint, &end, 10);
        // "65536" is accepted; "64k" leaves end at the k and "-1" fails the sign test, so both
        // give 0.
        if (end && *end == '\0' && size > 0) {
            return (size_t)size;
        }
    }
    return 0;
}

void FreeThread(HUX_Thread *thread)
{
    HUX_free(thread->name);
    HUX_free(thread);
}

}  // namespace

HUX_INTERNAL void HUX_RunThread(HUX_Thread *thread)
{
    const HUX_ThreadFunction userfunc = thread->userfunc;
    void *userdata = thread->userdata;

    HUX_SYS_SetupThread(thread->name);
    // Taken from the running thread, not from handle, which pthread_create may not have written
    // yet. HUX_GetThreadID reads it from other threads, hence the atomic store.
    __atomic_store_n(&thread->threadid, HUX_ThreadID(), __ATOMIC_RELAXED);

    thread->status = userfunc(userdata);

    // Destructors finish before the state moves, so a detached object is not freed under them.
    HUX_TLSCleanup();

    /* Whoever moves the state last frees the object. */
    if (!HUX_AtomicCAS(&thread->state, HUX_THREAD_STATE_ALIVE, HUX_THREAD_STATE_ZOMBIE)) {
        // The first swap fails once the thread has been detached: nobody will join it, so it frees
        // its own object. If that swap succeeds, the object stays for HUX_WaitThread or
        // HUX_DetachThread to free.
        if (HUX_AtomicCAS(&thread->state, HUX_THREAD_STATE_DETACHED, HUX_THREAD_STATE_CLEANED)) {
            FreeThread(thread);
        }
    }
}

HUX_INTERNAL HUX_Thread *HUX_CreateThreadInternal(HUX_ThreadFunction fn, const char *name, size_t stacksize, void *data)
{
    if (!fn) {
        HUX_InvalidParamError("fn");
        return nullptr;
    }
    HUX_Thread *thread = (HUX_Thread *)HUX_calloc(1, sizeof(*thread));
    if (!thread) {
        HUX_OutOfMemory();
        return nullptr;
    }
    thread->status = -1;
    HUX_AtomicSet(&thread->state, HUX_THREAD_STATE_ALIVE);

    if (name) {
        thread->name = HUX_strdup(name);
        if (!thread->name) {
            HUX_OutOfMemory();
            HUX_free(thread);
            return nullptr;
        }
    }
    thread->userfunc = fn;
    thread->userdata = data;
    thread->stacksize = stacksize;

    // Fields that the new thread reads must be set before this call, as it may run before the call
    // returns. On failure no thread exists, so name and object are freed here.
    if (HUX_SYS_CreateThread(thread) < 0) {
        FreeThread(thread);
        return nullptr;
    }
    return thread;
}

HUX_Thread *HUX_CreateThreadWithStackSize(HUX_ThreadFunction fn, const char *name, size_t stacksize, void *data)
{
    return HUX_CreateThreadInternal(fn, name, stacksize, data);
}

HUX_Thread *HUX_CreateThread(HUX_ThreadFunction fn, const char *name, void *data)
{
    return HUX_CreateThreadInternal(fn, name, StackSizeFromHint(), data);
}

// Null asks for the calling thread's id. A thread that has not started running yet gives 0.
HUX_threadID HUX_GetThreadID(HUX_Thread *thread)
{
    return thread ? __atomic_load_n(&thread->threadid, __ATOMIC_RELAXED) : HUX_ThreadID();
}

const char *HUX_GetThreadName(HUX_Thread *thread)
{
    return thread ? thread->name : nullptr;
}

int HUX_SetThreadPriority(HUX_ThreadPriority priority)
{
    return HUX_SYS_SetThreadPriority(priority);
}

// The join makes the thread's write of status visible here without an atomic. The object is gone
// afterwards, so the pointer must not be used again.
void HUX_WaitThread(HUX_Thread *thread, int *status)
{
    if (!thread) {
        return;
    }
    HUX_SYS_WaitThread(thread);
    if (status) {
        *status = thread->status;
    }
    FreeThread(thread);
}

void HUX_DetachThread(HUX_Thread *thread)
{
    if (!thread) {
        return;
    }
    /* Read before the state changes: from then on the thread may free the
       object at any moment. */
    const HUX_SYS_ThreadHandle handle = thread->handle;
    // Winning this swap hands the object over to the thread; only the copied handle may be used
    // after it.
    if (HUX_AtomicCAS(&thread->state, HUX_THREAD_STATE_ALIVE, HUX_THREAD_STATE_DETACHED)) {
        HUX_SYS_DetachThread(handle);
        return;
    }
    const int state = HUX_AtomicGet(&thread->state);
    if (state == HUX_THREAD_STATE_DETACHED || state == HUX_THREAD_STATE_CLEANED) {
        return; /* already detached */
    }
    if (state == HUX_THREAD_STATE_ZOMBIE) {
        HUX_WaitThread(thread, nullptr); /* finished: free it now */
    } else {
        HUX_assert(0 && "Unexpected thread state");
    }
}
