// Thread priority: what the kernel refuses goes to RealtimeKit on the system
// bus or to the realtime portal on the session bus. Each case runs in a
// child that keeps uid 0 (for the buses) but drops CAP_SYS_NICE.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hux_test_dbus.h"

namespace {

using hux_test::FakeServices;
using hux_test::RunInChild;
using hux_test::TestBus;
using Lines = std::vector<std::string>;

// Asks for thread priorities the kernel refuses and checks which service gets the request and with
// what value. The parent starts fakes on test buses; a child then drops CAP_SYS_NICE, sets the bus
// addresses and only after that calls the library, which would otherwise succeed in the kernel or
// connect elsewhere. After a round trip on the system connection, Requests() cuts the fakes' logs
// down to a method and a value for comparison. The other tests cover failing services, limits that
// grant nothing, thread ids out of range and the call through the thread layer.
bool DropSysNice()
{
    // Version 3 spreads the capability bits over two 32-bit elements, hence the array; pid 0 means
    // the calling thread.
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
    // Reads the current sets first, so that only one bit changes and the child keeps its other
    // capabilities.
    if (syscall(SYS_capget, &header, data) != 0) return false;
    // CAP_SYS_NICE is number 23, below 32, so its bit lies in the first element.
    const uint32_t bit = 1u << CAP_SYS_NICE;
    data[0].effective &= ~bit;
    // With the bit gone from the permitted set too, the child cannot raise it again.
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    // Tries a negative nice value to prove the drop took effect. If the kernel still granted it,
    // for example through RLIMIT_NICE, no request would ever reach a service.
    return syscall(SYS_capset, &header, data) == 0 && setpriority(PRIO_PROCESS, 0, -1) != 0;
}

struct Request {
    HUX_ThreadPriority priority;
    int policy;
};

struct Case {
    const char *name;
    std::vector<std::string> system_fakes;   // on the system bus
    std::vector<std::string> session_fakes;  // on the session bus
    std::vector<Request> requests;           // each must succeed
    Lines rtkit_calls;                       // the requests RealtimeKit gets ("method value")
    Lines portal_calls;                      // the requests the portal gets
};

// The trailing dot is part of the prefix that Requests() cuts off, which leaves the bare method
// name.
const char rtkit_iface[] = "org.freedesktop.RealtimeKit1.";
const char portal_iface[] = "org.freedesktop.portal.Realtime.";

// "Method pid tid value" lines of one interface, as "Method value" after
// checking the process and thread ids.
Lines Requests(const FakeServices &fakes, const char *iface, pid_t pid, pid_t tid)
{
    Lines out;
    for (std::string line : fakes.Calls(iface)) {
        line.erase(0, strlen(iface));
        char method[64];
        long long p, t, value;
        // The width of 63 leaves room for the terminator in method. With fewer than four fields
        // some numbers would be unset, so such a line is reported and skipped.
        if (sscanf(line.c_str(), "%63s %lld %lld %lld", method, &p, &t, &value) != 4) {
            ADD_FAILURE() << "unexpected call " << line;
            continue;
        }
        EXPECT_EQ(p, pid);
        EXPECT_EQ(t, tid);
        out.push_back(std::string(method) + " " + std::to_string(value));
    }
    return out;
}

TEST(ThreadPriority, RefusedRequestsGoToTheService)
{
    const HUX_ThreadPriority LOW = HUX_THREAD_PRIORITY_LOW, HIGH = HUX_THREAD_PRIORITY_HIGH,
                             CRITICAL = HUX_THREAD_PRIORITY_TIME_CRITICAL;
    // The fake's numbers are its lowest nice value, its highest realtime priority and its realtime
    // time limit. HIGH asks for nice -10, raised to the minimum where that is higher: -5 stays -5,
    // and -8 gives -8. In realtime LOW asks for 1 and HIGH for three quarters of the maximum: 20 *
    // 3 / 4 = 15, and 2147483647 * 3 / 4 = 1610612735, whose product does not fit in 32 bits.
    // Requests of one row share a child, so their order counts: in the last row the first CRITICAL
    // sends 99, the later one 2147483647.
    const Case cases[] = {
        {"HIGH within a minimum of -15",
         {"rtkit:-15,99,200000"},
         {},
         {{HIGH, SCHED_OTHER}},
         {"MakeThreadHighPriorityWithPID -10"},
         {}},
        {"HIGH raised to a minimum of -5",
         {"rtkit:-5,99,200000"},
         {},
         {{HIGH, SCHED_OTHER}},
         {"MakeThreadHighPriorityWithPID -5"},
         {}},
        {"realtime under a maximum of 20",
         {"rtkit:-20,20,200000"},
         {},
         {{CRITICAL, SCHED_RR}, {HIGH, SCHED_RR}, {LOW, SCHED_FIFO}},
         {"MakeThreadRealtimeWithPID 20", "MakeThreadRealtimeWithPID 15", "MakeThreadRealtimeWithPID 1"},
         {}},
        {"LOW needs no service",
         {"rtkit:-20,99,200000"},
         {"portal-realtime:-20,99,200000"},
         {{LOW, SCHED_OTHER}},
         {},
         {}},
        {"the portal wins when it answers",
         {"rtkit:-20,99,200000"},
         {"portal-realtime:-8,10,50000"},
         {{HIGH, SCHED_OTHER}, {CRITICAL, SCHED_FIFO}},
         {},
         {"MakeThreadHighPriorityWithPID -8", "MakeThreadRealtimeWithPID 10"}},
        {"a portal without Realtime leaves RealtimeKit",
         {"rtkit:-20,99,200000"},
         {"portal"},
         {{HIGH, SCHED_OTHER}},
         {"MakeThreadHighPriorityWithPID -10"},
         {}},
        {"a maximum at the top of the int range",
         {"rtkit:-20,2147483647,200000"},
         {},
         {{CRITICAL, SCHED_RR}, {HIGH, SCHED_RR}, {CRITICAL, SCHED_FIFO}},
         {"MakeThreadRealtimeWithPID 99", "MakeThreadRealtimeWithPID 1610612735",
          "MakeThreadRealtimeWithPID 2147483647"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestBus session, system("system");
        ASSERT_TRUE(session.ok() && system.ok());
        FakeServices rtkit(system.address(), c.system_fakes);
        // An empty list becomes a screensaver fake, so nothing on this session bus answers as the
        // portal.
        FakeServices portal(session.address(), c.session_fakes.empty() ? Lines{"screensaver"} : c.session_fakes);
        ASSERT_TRUE(rtkit.ok() && portal.ok());
        // A new child for each row keeps the dropped capability and the library's state from
        // reaching the next one.
        RunInChild([&] {
            ASSERT_TRUE(DropSysNice());
            setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
            setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
            // Has to be read in the child, whose ids differ from those of the parent.
            const pid_t tid = (pid_t)syscall(SYS_gettid);
            for (const Request &r : c.requests) {
                EXPECT_EQ(HUX_LinuxSetThreadPriorityAndPolicy(tid, r.priority, r.policy), 0) << HUX_GetError();
            }
            HUX_DBusContext *dbus = HUX_DBus_GetContext();
            ASSERT_NE(dbus, nullptr);
            // Waits until RealtimeKit's log is complete; otherwise an empty list could just mean
            // that a call is still on its way.
            hux_test::SyncWith(dbus->system_conn, "org.freedesktop.RealtimeKit1");
            EXPECT_EQ(Requests(rtkit, rtkit_iface, getpid(), tid), c.rtkit_calls);
            EXPECT_EQ(Requests(portal, portal_iface, getpid(), tid), c.portal_calls);
            if (c.rtkit_calls.empty()) {
                EXPECT_EQ(rtkit.Calls(rtkit_iface), Lines{}) << "no limits read either";
            }
            HUX_Quit();
        });
    }
}

TEST(ThreadPriority, LowNeedsNoBusAtAll)
{
    RunInChild([&] {
        ASSERT_TRUE(DropSysNice());
        setenv("DBUS_SESSION_BUS_ADDRESS", hux_test::DeadBusAddress().c_str(), 1);
        EXPECT_EQ(HUX_LinuxSetThreadPriorityAndPolicy(syscall(SYS_gettid), HUX_THREAD_PRIORITY_LOW, SCHED_OTHER), 0);
        // Raising the nice value needs no capability, so the kernel itself sets 19, the weakest
        // level, and the dead bus does not matter.
        EXPECT_EQ(getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid)), 19);
    });
}

TEST(ThreadPriority, FailuresReportSetpriority)
{
    // The first row fails although RealtimeKit is running: a working system bus alone is not
    // enough. A null rtkit starts no service at all.
    struct Case {
        const char *name;
        bool session_bus, system_bus;
        const char *rtkit;
    } cases[] = {
        {"no session bus", false, true, "rtkit:-20,99,200000"},
        {"no system bus", true, false, nullptr},
        {"RealtimeKit refuses", true, true, "rtkit:-20,99,200000,refuse"},
        {"RealtimeKit answers late", true, true, "rtkit:-20,99,200000,late"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestBus session, system("system");
        FakeServices rtkit(system.address(), c.rtkit ? Lines{c.rtkit} : Lines{});
        ASSERT_TRUE(rtkit.ok());
        RunInChild([&] {
            ASSERT_TRUE(DropSysNice());
            setenv("DBUS_SESSION_BUS_ADDRESS", (c.session_bus ? session.address() : hux_test::DeadBusAddress()).c_str(),
                   1);
            setenv("DBUS_SYSTEM_BUS_ADDRESS", (c.system_bus ? system.address() : hux_test::DeadBusAddress()).c_str(),
                   1);
            const int64_t tid = syscall(SYS_gettid);
            EXPECT_EQ(HUX_LinuxSetThreadPriorityAndPolicy(tid, HUX_THREAD_PRIORITY_HIGH, SCHED_OTHER), -1);
            // The caller sees the kernel call that failed first, not the trouble on the bus.
            EXPECT_STREQ(HUX_GetError(), "setpriority() failed");
            // Without this the next text check could pass on the message left by the call above.
            HUX_ClearError();
            // This entry takes a nice value instead of a priority level; -3 is refused like HIGH
            // and ends in the same error.
            EXPECT_EQ(HUX_LinuxSetThreadPriority(tid, -3), -1);
            EXPECT_STREQ(HUX_GetError(), "setpriority() failed");
            EXPECT_EQ(HUX_LinuxSetThreadPriorityAndPolicy(tid, HUX_THREAD_PRIORITY_TIME_CRITICAL, SCHED_RR), -1);
            HUX_Quit();
        });
    }
}

// A service whose limits grant no priority, or no time to run, is not asked
// for realtime, and the process's RLIMIT_RTTIME stays: a soft limit of 0
// would have the kernel stop a realtime thread on its first tick.
TEST(ThreadPriority, LimitsThatGrantNothingAreNotAsked)
{
    // A maximum of -5 grants no realtime priority, and times of 0 and -7 grant no time. A time of
    // 1 leaves no soft limit that is both above 0 and below the hard one. The time of 2 is the
    // smallest here that works, with soft 1 and hard 2.
    const struct {
        const char *rtkit;
        bool asked;
        rlim_t soft, hard;  // RLIMIT_RTTIME after the request, when asked
    } cases[] = {
        {"rtkit:-20,-5,200000", false, 0, 0}, {"rtkit:-20,99,0", false, 0, 0}, {"rtkit:-20,99,1", false, 0, 0},
        {"rtkit:-20,99,-7", false, 0, 0},     {"rtkit:-20,99,2", true, 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rtkit);
        TestBus session, system("system");
        FakeServices rtkit(system.address(), {c.rtkit});
        ASSERT_TRUE(session.ok() && rtkit.ok());
        RunInChild([&] {
            ASSERT_TRUE(DropSysNice());
            setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
            setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
            struct rlimit before, after;
            // The inherited limits differ between machines, so the refused rows compare with this
            // reading and not with fixed numbers.
            ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &before), 0);
            const pid_t tid = (pid_t)syscall(SYS_gettid);
            // The second request runs with the limits the first one may have set, and they must
            // come out the same.
            for (const HUX_ThreadPriority p : {HUX_THREAD_PRIORITY_LOW, HUX_THREAD_PRIORITY_TIME_CRITICAL}) {
                HUX_ClearError();
                EXPECT_EQ(HUX_LinuxSetThreadPriorityAndPolicy(tid, p, SCHED_RR), c.asked ? 0 : -1);
                if (!c.asked) EXPECT_STREQ(HUX_GetError(), "setpriority() failed");
            }
            ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &after), 0);
            EXPECT_EQ(after.rlim_cur, c.asked ? c.soft : before.rlim_cur);
            EXPECT_EQ(after.rlim_max, c.asked ? c.hard : before.rlim_max);
            hux_test::SyncWith(HUX_DBus_GetContext()->system_conn, "org.freedesktop.RealtimeKit1");
            // LOW asks for 1 and TIME_CRITICAL for the full maximum of 99; in a refused row
            // neither may arrive.
            EXPECT_EQ(Requests(rtkit, rtkit_iface, getpid(), tid),
                      c.asked ? (Lines{"MakeThreadRealtimeWithPID 1", "MakeThreadRealtimeWithPID 99"}) : Lines{});
            HUX_Quit();
        });
    }
}

// An id that no pid_t holds names no thread, not the one it would be cut to.
TEST(ThreadPriority, IdsBeyondTheKernelsRangeAreRefused)
{
    RunInChild([&] {
        setenv("DBUS_SESSION_BUS_ADDRESS", hux_test::DeadBusAddress().c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", hux_test::DeadBusAddress().c_str(), 1);
        const int64_t tid = syscall(SYS_gettid);
        // The child's own nice value shows whether a bad id was cut down and applied to this
        // thread.
        const int before = getpriority(PRIO_PROCESS, (id_t)tid);
        // Cut to 32 bits, the first id would be this very thread, and INT64_MIN would be 0, which
        // setpriority takes as the caller. The second is one above the largest pid_t and would
        // turn negative.
        for (const int64_t id : {(int64_t(1) << 32) | tid, int64_t(INT32_MAX) + 1, int64_t(-1), INT64_MIN}) {
            SCOPED_TRACE(id);
            // Picks a value other than the current one, so a change made by mistake would show in
            // the reading below.
            EXPECT_EQ(HUX_LinuxSetThreadPriority(id, before == 5 ? 6 : 5), -1);
            EXPECT_STREQ(HUX_GetError(), "Parameter 'threadID' is invalid");
            HUX_ClearError();
            EXPECT_EQ(HUX_LinuxSetThreadPriorityAndPolicy(id, HUX_THREAD_PRIORITY_LOW, SCHED_OTHER), -1);
            EXPECT_STREQ(HUX_GetError(), "Parameter 'threadID' is invalid");
            EXPECT_EQ(getpriority(PRIO_PROCESS, (id_t)tid), before);
        }
        HUX_Quit();
    });
}

// The thread layer reaches the service for the calling thread.
TEST(ThreadPriority, ThreadLayerAsksForTheCallingThread)
{
    TestBus session, system("system");
    // The session bus has no portal, so RealtimeKit is the service left to answer.
    FakeServices rtkit(system.address(), {"rtkit:-20,99,200000"});
    ASSERT_TRUE(rtkit.ok());
    RunInChild([&] {
        ASSERT_TRUE(DropSysNice());
        setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
        // Takes no thread id, so the tid in the logged call shows which thread the library filled
        // in.
        EXPECT_EQ(HUX_SetThreadPriority(HUX_THREAD_PRIORITY_HIGH), 0) << HUX_GetError();
        // The nice value goes out as given, since -4 lies within the minimum of -20.
        EXPECT_EQ(HUX_LinuxSetThreadPriority(syscall(SYS_gettid), -4), 0) << HUX_GetError();
        hux_test::SyncWith(HUX_DBus_GetContext()->system_conn, "org.freedesktop.RealtimeKit1");
        EXPECT_EQ(Requests(rtkit, rtkit_iface, getpid(), (pid_t)syscall(SYS_gettid)),
                  (Lines{"MakeThreadHighPriorityWithPID -10", "MakeThreadHighPriorityWithPID -4"}));
        HUX_Quit();
    });
}

}  // namespace
