// The D-Bus client against a private bus daemon and fake services: calls
// with typed argument lists, replies copied or left alone, the reply
// timeout, a lost bus, and start-up after quit or failure.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "hux_test_dbus.h"
#include "hux_test_process.h"

namespace {

using hux_test::DeadBusAddress;
using hux_test::FakeServices;
using hux_test::RunInChild;
using hux_test::TestBus;

// Drives the D-Bus client against a private session bus, with fake services where a test needs
// particular replies. The fixture tests do their client work inside RunInChild and first call
// UseBuses, because the client takes the bus addresses from the environment when it connects. A
// method call lists its in-arguments as type and pointer pairs up to DBUS_TYPE_INVALID, then its
// out-arguments up to a second one. The last tests cover a start that fails, for want of a bus or
// of a library function.
const char bus_node[] = "org.freedesktop.DBus";
const char bus_path[] = "/org/freedesktop/DBus";

// Has to run before the first HUX_DBus_GetContext. The system bus defaults to a dead address, so
// the tests do not reach the machine's own one.
void UseBuses(const std::string &session, const std::string &system = DeadBusAddress())
{
    setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", system.c_str(), 1);
}

// GoogleTest builds a new fixture for each test, so each gets a bus of its own and may kill it.
class DBusClient : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running without a bus.
    void SetUp() override { ASSERT_TRUE(session.ok()); }
    TestBus session;
};

TEST_F(DBusClient, RepliesAreReadIntoTheCallersStorage)
{
    RunInChild([&] {
        UseBuses(session.address());
        HUX_DBusContext *dbus = HUX_DBus_GetContext();
        ASSERT_NE(dbus, nullptr);
        // A missing system bus does not make the context unavailable; the session connection is
        // enough.
        EXPECT_EQ(dbus->system_conn, nullptr) << "no system bus listens";

        // A string is the caller's own copy.
        char *id = nullptr;
        // GetId takes no arguments, so the first DBUS_TYPE_INVALID follows the method name
        // directly.
        ASSERT_TRUE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID, DBUS_TYPE_STRING, &id,
                                        DBUS_TYPE_INVALID));
        ASSERT_NE(id, nullptr);
        // A bus id is 16 bytes written as 32 hex digits.
        EXPECT_EQ(strlen(id), 32u);
        // Taken just before the free: the count drops by one only if the string came from the
        // library's own allocator.
        const int blocks = HUX_GetNumAllocations();
        HUX_free(id);
        EXPECT_EQ(HUX_GetNumAllocations(), blocks - 1) << "the string was copied with HUX_strdup";

        // In-arguments, and a string array from libdbus.
        const char *name = bus_node;
        char *owner = nullptr;
        ASSERT_TRUE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetNameOwner", DBUS_TYPE_STRING, &name,
                                        DBUS_TYPE_INVALID, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID));
        // The bus is the owner of its own name, so the answer equals the question.
        EXPECT_STREQ(owner, bus_node);
        HUX_free(owner);

        char **names = nullptr;
        int count = 0;
        // An array takes four items in the out-section: the array type, the element type, and
        // pointers to the array and to its length.
        ASSERT_TRUE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "ListNames", DBUS_TYPE_INVALID, DBUS_TYPE_ARRAY,
                                        DBUS_TYPE_STRING, &names, &count, DBUS_TYPE_INVALID));
        bool found = false;
        for (int i = 0; i < count; ++i) found = found || strcmp(names[i], bus_node) == 0;
        EXPECT_TRUE(found);
        // libdbus allocated this array, so it goes back through libdbus and not through HUX_free.
        dbus->free_string_array(names);

        // An empty out-section succeeds on any reply.
        EXPECT_TRUE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID, DBUS_TYPE_INVALID));
        HUX_DBus_Quit();
    });
}

TEST_F(DBusClient, FailedCallsLeaveTheStorageAlone)
{
    RunInChild([&] {
        UseBuses(session.address());
        ASSERT_NE(HUX_DBus_GetContext(), nullptr);
        // The checks below compare the pointer with this buffer's address, so even a copy with
        // equal text would be noticed.
        char sentinel[] = "untouched";
        char *text = sentinel;
        uint32_t number = 1234;

        // The first value matches, the second is missing: nothing is kept.
        EXPECT_FALSE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID, DBUS_TYPE_STRING,
                                         &text, DBUS_TYPE_UINT32, &number, DBUS_TYPE_INVALID));
        EXPECT_EQ(text, sentinel);
        EXPECT_EQ(number, 1234u);

        // Another type than the reply's.
        EXPECT_FALSE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID, DBUS_TYPE_UINT32,
                                         &number, DBUS_TYPE_INVALID));
        EXPECT_EQ(number, 1234u);

        // An error reply.
        const char *missing = "org.hux.NobodyOwnsThis";
        EXPECT_FALSE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetNameOwner", DBUS_TYPE_STRING, &missing,
                                         DBUS_TYPE_INVALID, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID));
        EXPECT_EQ(text, sentinel);

        // No connection.
        EXPECT_FALSE(HUX_DBus_CallMethodOnConnection(nullptr, bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID,
                                                     DBUS_TYPE_INVALID));
        EXPECT_FALSE(
            HUX_DBus_CallVoidMethodOnConnection(nullptr, bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID));
        HUX_DBus_Quit();
    });
}

TEST_F(DBusClient, PropertiesAreUnwrappedFromTheirVariant)
{
    // The script string sets the values the fake service reports; 42 and 123456789012 come back
    // below as the two properties.
    FakeServices fakes(session.address(), {"rtkit:-11,42,123456789012"});
    ASSERT_TRUE(fakes.ok());
    RunInChild([&] {
        UseBuses(session.address());
        ASSERT_NE(HUX_DBus_GetContext(), nullptr);
        const char *node = "org.freedesktop.RealtimeKit1", *path = "/org/freedesktop/RealtimeKit1";
        int32_t max = 0;
        int64_t usec = 0;
        EXPECT_TRUE(HUX_DBus_QueryProperty(node, path, node, "MaxRealtimePriority", DBUS_TYPE_INT32, &max));
        EXPECT_EQ(max, 42);
        EXPECT_TRUE(HUX_DBus_QueryProperty(node, path, node, "RTTimeUSecMax", DBUS_TYPE_INT64, &usec));
        // Too large for 32 bits, so a value cut short on the way would show.
        EXPECT_EQ(usec, 123456789012);

        char sentinel[] = "untouched";
        char *text = sentinel;
        uint32_t number = 5;
        EXPECT_FALSE(HUX_DBus_QueryProperty(node, path, node, "MaxRealtimePriority", DBUS_TYPE_STRING, &text));
        // The type has to match exactly: an INT32 property is refused as UINT32 although 42 fits
        // both.
        EXPECT_FALSE(HUX_DBus_QueryProperty(node, path, node, "MaxRealtimePriority", DBUS_TYPE_UINT32, &number));
        EXPECT_FALSE(HUX_DBus_QueryProperty(node, path, node, "NoSuchProperty", DBUS_TYPE_INT32, &number));
        EXPECT_EQ(text, sentinel);
        EXPECT_EQ(number, 5u);
        HUX_DBus_Quit();
    });
}

TEST_F(DBusClient, VoidCallsGoOutWithoutAReply)
{
    FakeServices fakes(session.address(), {"screensaver"});
    ASSERT_TRUE(fakes.ok());
    RunInChild([&] {
        UseBuses(session.address());
        HUX_DBusContext *dbus = HUX_DBus_GetContext();
        ASSERT_NE(dbus, nullptr);
        const uint32_t cookie = 99;
        const char *node = "org.freedesktop.ScreenSaver", *path = "/org/freedesktop/ScreenSaver";
        // The argument list ends at DBUS_TYPE_INVALID, so the string after it is not sent; the log
        // below shows 99 alone.
        EXPECT_TRUE(HUX_DBus_CallVoidMethod(node, path, node, "UnInhibit", DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID,
                                            DBUS_TYPE_STRING, "ignored"));
        // A void call does not wait for the service, so the log may be read only after the service
        // has caught up.
        ASSERT_TRUE(hux_test::SyncWith(dbus->session_conn, node));
        EXPECT_EQ(fakes.Log(), std::vector<std::string>{"org.freedesktop.ScreenSaver.UnInhibit 99"});
        HUX_DBus_Quit();
    });
}

TEST_F(DBusClient, ALateReplyTimesOut)
{
    FakeServices fakes(session.address(), {"rtkit:-20,99,200000,late"});
    ASSERT_TRUE(fakes.ok());
    RunInChild([&] {
        UseBuses(session.address());
        HUX_DBusContext *dbus = HUX_DBus_GetContext();
        ASSERT_NE(dbus, nullptr);
        const char *node = "org.freedesktop.RealtimeKit1", *path = "/org/freedesktop/RealtimeKit1";
        const uint64_t pid = 1, tid = 1;
        const int32_t nice = 0;
        // The steady clock is not moved by changes of the system time, which would spoil the
        // measurement.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(HUX_DBus_CallMethod(node, path, node, "MakeThreadHighPriorityWithPID", DBUS_TYPE_UINT64, &pid,
                                         DBUS_TYPE_UINT64, &tid, DBUS_TYPE_INT32, &nice, DBUS_TYPE_INVALID,
                                         DBUS_TYPE_INVALID));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // The lower bound shows that the client really waited, and the upper one that it gave up
        // before the late reply arrived.
        EXPECT_GE(ms, 280);
        EXPECT_LT(ms, 800) << "the reply comes after a second";
        HUX_DBus_Quit();
    });
}

TEST_F(DBusClient, ALostBusFailsCallsButNotTheProcess)
{
    RunInChild([&] {
        UseBuses(session.address());
        HUX_DBusContext *dbus = HUX_DBus_GetContext();
        ASSERT_NE(dbus, nullptr);
        session.Kill();
        // Dispatching the disconnection (as the input methods' pump does)
        // must not end the process.
        dbus->connection_read_write(dbus->session_conn, 100);
        // One dispatch handles one message, so the loop goes on until the queue is empty.
        while (dbus->connection_dispatch(dbus->session_conn) == DBUS_DISPATCH_DATA_REMAINS) { }
        char *id = nullptr;
        EXPECT_FALSE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID, DBUS_TYPE_STRING,
                                         &id, DBUS_TYPE_INVALID));
        EXPECT_FALSE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID, DBUS_TYPE_INVALID));
        // The result is left unchecked, as nothing waits for an answer; the call only has to
        // return.
        HUX_DBus_CallVoidMethod(bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID);
        EXPECT_EQ(id, nullptr);
        HUX_DBus_Quit();
    });
}

TEST_F(DBusClient, QuitThenUseOpensNewConnections)
{
    RunInChild([&] {
        UseBuses(session.address());
        ASSERT_EQ(HUX_Init(0), 0);
        HUX_DBusContext *dbus = HUX_DBus_GetContext();
        ASSERT_NE(dbus, nullptr);
        char *first = nullptr, *second = nullptr;
        auto unique_name = [](char **out) {
            // The connection's unique name shows as the owner of a name it takes.
            const char *name = "org.hux.Probe";
            const uint32_t flags = 0;
            uint32_t reply = 0;
            // The result is not looked at here: if the name was not taken, GetNameOwner below
            // fails and the caller's assertion catches it.
            HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "RequestName", DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT32,
                                &flags, DBUS_TYPE_INVALID, DBUS_TYPE_UINT32, &reply, DBUS_TYPE_INVALID);
            return HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetNameOwner", DBUS_TYPE_STRING, &name,
                                       DBUS_TYPE_INVALID, DBUS_TYPE_STRING, out, DBUS_TYPE_INVALID);
        };
        ASSERT_TRUE(unique_name(&first));
        HUX_Quit();
        // Quitting the library closes the D-Bus connections too. The context itself stays readable
        // through the old pointer, with its connection cleared.
        EXPECT_EQ(dbus->session_conn, nullptr);
        ASSERT_NE(HUX_DBus_GetContext(), nullptr);
        ASSERT_TRUE(unique_name(&second));
        // A bus does not hand out a unique name twice, so different names prove that a second
        // connection was made.
        EXPECT_STRNE(first, second);
        // Both strings are the caller's copies and outlive the connections they came from.
        HUX_free(first);
        HUX_free(second);
        HUX_DBus_Quit();
    });
}

TEST(DBusClientWithoutBus, StaysUnavailableAfterAFailedStart)
{
    TestBus session;
    ASSERT_TRUE(session.ok());
    RunInChild([&] {
        // Neither bus listens, so the first start fails.
        UseBuses(DeadBusAddress());
        EXPECT_EQ(HUX_DBus_GetContext(), nullptr);
        EXPECT_FALSE(HUX_DBus_CallMethod(bus_node, bus_path, bus_node, "GetId", DBUS_TYPE_INVALID, DBUS_TYPE_INVALID));
        // The address now points to a live bus, so the null below can only come from the
        // remembered failure.
        UseBuses(session.address());
        EXPECT_EQ(HUX_DBus_GetContext(), nullptr) << "a failed start is not tried again";
        HUX_DBus_Quit();
        // Quitting does not clear the remembered failure either.
        EXPECT_EQ(HUX_DBus_GetContext(), nullptr);
    });
}

// A libdbus without one of the functions the client binds (see dbus_stub.c)
// leaves D-Bus unavailable; none of the stub's functions is ever called.
TEST(DBusClientChild, LibraryWithoutAFunction)
{
    // The variable is set by the test below when it starts this one; in an ordinary run the stub
    // is not on the library path and the test skips.
    if (!getenv("HUX_TEST_DBUS_STUB")) {
        GTEST_SKIP() << "runs in the child of DBusClientStub.MissingFunctionMakesDBusUnavailable";
    }
    EXPECT_EQ(HUX_DBus_GetContext(), nullptr);
    // Asked twice to show that the failure holds and that the second call does not reach the stub
    // either.
    EXPECT_EQ(HUX_DBus_GetContext(), nullptr);
}

TEST(DBusClientStub, MissingFunctionMakesDBusUnavailable)
{
    TestBus session;
    ASSERT_TRUE(session.ok());
    // Starts this same program anew, because the dynamic loader reads LD_LIBRARY_PATH only when a
    // process starts. The session bus address is a live one, so the missing function is what makes
    // the client fail.
    const hux_test::ProcessResult r =
        hux_test::RunProcess({"/proc/self/exe", "--gtest_filter=DBusClientChild.LibraryWithoutAFunction"},
                             {"HUX_TEST_DBUS_STUB=1", "LD_LIBRARY_PATH=" HUX_DBUS_STUB_DIR,
                              "DBUS_SESSION_BUS_ADDRESS=" + session.address()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Exit status 0 would also come from a skipped test or a filter that matches nothing, so the
    // output has to show one that passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace
