/* Threads over POSIX threads. */
#include "HUX_internal.h"

#include "thread/HUX_thread_c.h"

#include <atomic>
#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace {

/* Left to the application's own threads. */
constexpr int APPLICATION_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGCHLD, SIGWINCH, SIGVTALRM, SIGPROF,
};

using SetName = int (*)(pthread_t, const char *);
/* Looked up once, on the creating thread before the first thread runs. */
std::atomic<SetName> set_name{nullptr};
// Stored with release after set_name: a thread that loads true with acquire also sees the pointer,
// although set_name itself is relaxed.
std::atomic<bool> checked_setname{false};

// Gives HUX_RunThread the signature pthread_create wants. The user's result travels in
// thread->status, so null is returned and the join ignores it.
void *RunThread(void *data)
{
    HUX_RunThread((HUX_Thread *)data);
    return nullptr;
}

}  // namespace

HUX_INTERNAL int HUX_SYS_CreateThread(HUX_Thread *thread)
{
    if (!checked_setname.load(std::memory_order_acquire)) {
        set_name.store((SetName)dlsym(RTLD_DEFAULT, "pthread_setname_np"), std::memory_order_relaxed);
        checked_setname.store(true, std::memory_order_release);
    }

    pthread_attr_t type;
    if (pthread_attr_init(&type) != 0) {
        return HUX_SetError("Couldn't initialize pthread attributes");
    }
    // Joinable, so that HUX_WaitThread can join it; HUX_DetachThread gives up that right later.
    pthread_attr_setdetachstate(&type, PTHREAD_CREATE_JOINABLE);
    if (thread->stacksize) {
        pthread_attr_setstacksize(&type, thread->stacksize); /* a refusal keeps the default */
    }
    const int rc = pthread_create(&thread->handle, &type, RunThread, thread);
    pthread_attr_destroy(&type);
    // The pthread calls return the error number itself, not -1, so anything but 0 is a failure.
    if (rc != 0) {
        return HUX_SetError("Not enough resources to create thread");
    }
    return 0;
}

// Must run on the new thread, because the name and the signal mask set here are those of the
// caller.
HUX_INTERNAL void HUX_SYS_SetupThread(const char *name)
{
    if (name) {
        HUX_assert(checked_setname.load(std::memory_order_acquire));
        const SetName setname = set_name.load(std::memory_order_relaxed);
        // A name over 15 characters is refused, not cut, so it is shortened and tried again:
        // "AudioOutputThread" becomes "AudioOutputThre". Without pthread_setname_np the thread
        // stays unnamed.
        if (setname && setname(pthread_self(), name) == ERANGE) {
            char namebuf[16]; /* the system's limit, terminator included */
            HUX_strlcpy(namebuf, name, sizeof(namebuf));
            setname(pthread_self(), namebuf);
        }
    }

    sigset_t mask;
    sigemptyset(&mask);
    for (const int sig : APPLICATION_SIGNALS) {
        sigaddset(&mask, sig);
    }
    // Adds to the mask inherited from the creating thread; the system then delivers these signals
    // to a thread that does not block them.
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);

    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
}

// The priority picks a policy first, then a recognised policy hint replaces it. Time critical with
// the realtime hint set gives SCHED_RR, but a policy hint of "fifo" turns that into SCHED_FIFO. An
// unknown hint text leaves the priority's choice.
HUX_INTERNAL int HUX_SYS_ThreadPolicy(HUX_ThreadPriority priority, int current_policy)
{
    const char *policyhint = HUX_GetHint("HUX_THREAD_PRIORITY_POLICY");
    const HUX_bool timecritical_realtime = HUX_GetHintBoolean("HUX_THREAD_FORCE_REALTIME_TIME_CRITICAL", HUX_FALSE);

    int policy = current_policy;
    switch (priority) {
    case HUX_THREAD_PRIORITY_LOW:
    case HUX_THREAD_PRIORITY_NORMAL:
    case HUX_THREAD_PRIORITY_HIGH: policy = SCHED_OTHER; break;
    case HUX_THREAD_PRIORITY_TIME_CRITICAL: policy = timecritical_realtime ? SCHED_RR : SCHED_OTHER; break;
    }

    if (policyhint) {
        static const struct {
            const char *name;
            int policy;
        } named[] = {
            {"other", SCHED_OTHER},
            {"rr", SCHED_RR},
            {"fifo", SCHED_FIFO},
        };
        if (HUX_strcmp(policyhint, "current") == 0) {
            policy = current_policy;
        }
        for (const auto &n : named) {
            if (HUX_strcmp(policyhint, n.name) == 0) {
                policy = n.policy;
            }
        }
    }
    return policy;
}

HUX_INTERNAL int HUX_SYS_SetThreadPriority(HUX_ThreadPriority priority)
{
    int policy;
    struct sched_param sched;
    // Only the policy is needed from this call, for the "current" hint.
    if (pthread_getschedparam(pthread_self(), &policy, &sched) != 0) {
        return HUX_SetError("pthread_getschedparam() failed");
    }
    policy = HUX_SYS_ThreadPolicy(priority, policy);
    /* Turns the priority into a nice value or a realtime priority, directly
       or through the system's service. */
    return HUX_LinuxSetThreadPriorityAndPolicy((int64_t)gettid(), priority, policy);
}

HUX_INTERNAL void HUX_SYS_WaitThread(HUX_Thread *thread)
{
    // Returns once the thread has ended. A handle can be joined only once, and not after a detach.
    pthread_join(thread->handle, nullptr);
}

HUX_INTERNAL void HUX_SYS_DetachThread(HUX_SYS_ThreadHandle handle)
{
    pthread_detach(handle);
}

// The system may reuse an id after its thread has been joined or has ended detached, so it
// identifies a thread only during that thread's life.
HUX_threadID HUX_ThreadID(void)
{
    return (HUX_threadID)pthread_self();
}
