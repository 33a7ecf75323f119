/* Thread priority: the kernel where it allows the change, otherwise the
   desktop's realtime portal or RealtimeKit over D-Bus. */
#include "HUX_internal.h"

#include "HUX_threadprio.h"
#include "HUX_dbus.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000
#endif

namespace {

/* The service and its limits, fixed at the first request to it. */
int rtkit_min_nice_level = -20;
int rtkit_max_realtime_priority = 99;
int64_t rtkit_max_rttime_usec = 200000;
HUX_bool rtkit_use_session_conn = HUX_FALSE;
const char *rtkit_dbus_node = nullptr;
const char *rtkit_dbus_path = nullptr;
const char *rtkit_dbus_interface = nullptr;
pthread_once_t rtkit_initialize_once = PTHREAD_ONCE_INIT;

constexpr char PORTAL_NODE[] = "org.freedesktop.portal.Desktop";
constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
constexpr char PORTAL_INTERFACE[] = "org.freedesktop.portal.Realtime";
constexpr char RTKIT_NODE[] = "org.freedesktop.RealtimeKit1";
constexpr char RTKIT_PATH[] = "/org/freedesktop/RealtimeKit1";

/* The soft RLIMIT_RTTIME is half the service's limit; at 0 the kernel stops
   a realtime thread on its first tick, so a smaller limit grants nothing. */
constexpr int64_t MIN_RTTIME_USEC = 2;

HUX_bool RealtimePortalSupported(DBusConnection *conn)
{
    int64_t res;
    return HUX_DBus_QueryPropertyOnConnection(conn, PORTAL_NODE, PORTAL_PATH, PORTAL_INTERFACE, "RTTimeUSecMax",
                                              DBUS_TYPE_INT64, &res);
}

void SetRtkitInterface(void)
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    if (dbus && RealtimePortalSupported(dbus->session_conn)) {
        rtkit_use_session_conn = HUX_TRUE;
        rtkit_dbus_node = PORTAL_NODE;
        rtkit_dbus_path = PORTAL_PATH;
        rtkit_dbus_interface = PORTAL_INTERFACE;
    } else {
        rtkit_use_session_conn = HUX_FALSE;
        rtkit_dbus_node = RTKIT_NODE;
        rtkit_dbus_path = RTKIT_PATH;
        rtkit_dbus_interface = RTKIT_NODE;
    }
}

DBusConnection *GetRtkitConnection(void)
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    if (!dbus) {
        return nullptr;
    }
    return rtkit_use_session_conn ? dbus->session_conn : dbus->system_conn;
}

/* One limit of the service, or its default when it cannot be read. */
template <typename T>
T ReadLimit(DBusConnection *conn, const char *property, int type, T fallback)
{
    T value = fallback;
    if (conn) {
        HUX_DBus_QueryPropertyOnConnection(conn, rtkit_dbus_node, rtkit_dbus_path, rtkit_dbus_interface, property, type,
                                           &value);
    }
    return value;
}

void RtkitInitialize(void)
{
    SetRtkitInterface();
    DBusConnection *conn = GetRtkitConnection();
    rtkit_min_nice_level = ReadLimit<int32_t>(conn, "MinNiceLevel", DBUS_TYPE_INT32, -20);
    rtkit_max_rttime_usec = ReadLimit<int64_t>(conn, "RTTimeUSecMax", DBUS_TYPE_INT64, 200000);
    /* Read without the once-guard by the priority mapping. */
    __atomic_store_n(&rtkit_max_realtime_priority, ReadLimit<int32_t>(conn, "MaxRealtimePriority", DBUS_TYPE_INT32, 99),
                     __ATOMIC_RELAXED);
}

/* A realtime thread must block before it uses up RLIMIT_RTTIME, and its
   children must not inherit the realtime policy. */
HUX_bool RtkitInitializeRealtimeThread(void)
{
    struct rlimit rlimit;
    if (getrlimit(RLIMIT_RTTIME, &rlimit) != 0) {
        return HUX_FALSE;
    }
    rlimit.rlim_cur = (rlim_t)(rtkit_max_rttime_usec / 2);
    rlimit.rlim_max = (rlim_t)rtkit_max_rttime_usec;
    if (setrlimit(RLIMIT_RTTIME, &rlimit) != 0) {
        return HUX_FALSE;
    }
    struct sched_param param;
    if (sched_getparam(0, &param) != 0) {
        return HUX_FALSE;
    }
    const int policy = sched_getscheduler(0);
    if (policy < 0 || sched_setscheduler(0, policy | SCHED_RESET_ON_FORK, &param) != 0) {
        return HUX_FALSE;
    }
    return HUX_TRUE;
}

HUX_bool RtkitSetPriorityNice(pid_t thread, int nice_level)
{
    pthread_once(&rtkit_initialize_once, RtkitInitialize);
    DBusConnection *conn = GetRtkitConnection();

    const uint64_t pid = (uint64_t)getpid();
    const uint64_t tid = (uint64_t)thread;
    const int32_t nice = nice_level < rtkit_min_nice_level ? rtkit_min_nice_level : nice_level;
    if (!conn) {
        return HUX_FALSE;
    }
    return HUX_DBus_CallMethodOnConnection(conn, rtkit_dbus_node, rtkit_dbus_path, rtkit_dbus_interface,
                                           "MakeThreadHighPriorityWithPID", DBUS_TYPE_UINT64, &pid, DBUS_TYPE_UINT64,
                                           &tid, DBUS_TYPE_INT32, &nice, DBUS_TYPE_INVALID, DBUS_TYPE_INVALID);
}

HUX_bool RtkitSetPriorityRealtime(pid_t thread, int rt_priority)
{
    pthread_once(&rtkit_initialize_once, RtkitInitialize);
    DBusConnection *conn = GetRtkitConnection();

    const uint64_t pid = (uint64_t)getpid();
    const uint64_t tid = (uint64_t)thread;
    const int max = __atomic_load_n(&rtkit_max_realtime_priority, __ATOMIC_RELAXED);
    const int clamped = rt_priority > max ? max : rt_priority;
    /* A service whose limits allow no priority, or no time to run, is not
       asked, and the process's limit stays as it was. */
    if (clamped < 0 || rtkit_max_rttime_usec < MIN_RTTIME_USEC) {
        return HUX_FALSE;
    }
    const uint32_t priority = (uint32_t)clamped;

    /* Only the calling thread is prepared, whichever thread was named. */
    RtkitInitializeRealtimeThread();

    if (!conn) {
        return HUX_FALSE;
    }
    return HUX_DBus_CallMethodOnConnection(conn, rtkit_dbus_node, rtkit_dbus_path, rtkit_dbus_interface,
                                           "MakeThreadRealtimeWithPID", DBUS_TYPE_UINT64, &pid, DBUS_TYPE_UINT64, &tid,
                                           DBUS_TYPE_UINT32, &priority, DBUS_TYPE_INVALID, DBUS_TYPE_INVALID);
}

int SetPriorityFailed(void)
{
    return HUX_SetError("setpriority() failed");
}

/* Kernel thread ids are positive pid_t values (0 names the caller); a wider
   id is refused rather than cut down to another thread's. */
bool FitsThreadID(int64_t threadID)
{
    return threadID >= 0 && threadID <= INT32_MAX;
}

}  // namespace

void HUX_LinuxForgetRealtimeService(void)
{
    rtkit_min_nice_level = -20;
    __atomic_store_n(&rtkit_max_realtime_priority, 99, __ATOMIC_RELAXED);
    rtkit_max_rttime_usec = 200000;
    rtkit_initialize_once = PTHREAD_ONCE_INIT;
}

int HUX_LinuxSetThreadPriority(int64_t threadID, int priority)
{
    if (!FitsThreadID(threadID)) {
        return HUX_InvalidParamError("threadID");
    }
    const pid_t thread = (pid_t)threadID;
    if (setpriority(PRIO_PROCESS, (id_t)thread, priority) == 0) {
        return 0;
    }
    if (RtkitSetPriorityNice(thread, priority)) {
        return 0;
    }
    return SetPriorityFailed();
}

int HUX_LinuxSetThreadPriorityAndPolicy(int64_t threadID, HUX_ThreadPriority priority, int schedPolicy)
{
    if (!FitsThreadID(threadID)) {
        return HUX_InvalidParamError("threadID");
    }
    const pid_t thread = (pid_t)threadID;

    if (schedPolicy == SCHED_FIFO || schedPolicy == SCHED_RR) {
        const int max = __atomic_load_n(&rtkit_max_realtime_priority, __ATOMIC_RELAXED);
        int rt_priority;
        switch (priority) {
        case HUX_THREAD_PRIORITY_LOW: rt_priority = 1; break;
        case HUX_THREAD_PRIORITY_HIGH:
            rt_priority = (int)((int64_t)max * 3 / 4); /* the service's maximum may be any int */
            break;
        case HUX_THREAD_PRIORITY_TIME_CRITICAL: rt_priority = max; break;
        default: rt_priority = max / 2; break;
        }
        return RtkitSetPriorityRealtime(thread, rt_priority) ? 0 : SetPriorityFailed();
    }

    int nice_level;
    switch (priority) {
    case HUX_THREAD_PRIORITY_LOW: nice_level = 19; break;
    case HUX_THREAD_PRIORITY_HIGH: nice_level = -10; break;
    case HUX_THREAD_PRIORITY_TIME_CRITICAL: nice_level = -20; break;
    default: nice_level = 0; break;
    }
    if (setpriority(PRIO_PROCESS, (id_t)thread, nice_level) == 0) {
        return 0;
    }
    return RtkitSetPriorityNice(thread, nice_level) ? 0 : SetPriorityFailed();
}
