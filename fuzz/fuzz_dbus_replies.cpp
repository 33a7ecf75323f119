// The D-Bus client and the desktop services over it on replies made from the
// input: method calls and property queries of every out type, UPower's
// battery list and properties, the limits of RealtimeKit and of the
// realtime portal, the screensaver service and the inhibit portal, and the
// input-method services (IBus over its portal and its own bus, Fcitx). The
// client binds the real libdbus for its messages and fake connections that
// answer each blocking call with the next reply of the input. Byte 0 picks
// the user (and whether the process looks sandboxed, and whether there is a
// system bus); then each reply is a byte (a multiple of 4: no reply within
// the timeout, else a return; bit 2: with a sender), a byte that picks the
// body's signature and the bytes of its values. Out storage changes only
// with a reply that was read whole; read values stay in their ranges.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sched.h>

#include <string>
#include <type_traits>
#include <vector>

#include "HUX_internal.h"
#include "core/linux/HUX_dbus.h"
#include "core/linux/HUX_ime.h"
#include "core/linux/HUX_threadprio.h"
#include "fuzz_check.h"
#include "fuzz_dbus_wire.h"
#include "power/HUX_syspower.h"

namespace {

/* Bodies of replies: the services' own shapes and near misses. */
const char *const reply_signatures[] = {"",   "u",  "b",  "s",   "o",  "x",  "i",     "d",  "t",   "y",
                                        "g",  "v",  "as", "ao",  "au", "us", "su",    "ou", "(o)", "a{sv}",
                                        "ob", "uu", "ay", "oay", "vv", "sv", "a(ss)", "n",  "q",   "h"};
const dbus_wire::Lists lists = {
    {"org.freedesktop.UPower", ":1.7"},
    {"u", "b", "s", "o", "x", "i", "d", "t", "y", "g", "n", "q", "as", "ao", "v", "(u)"},
};

dbus_wire::Input input;

/* The next reply of the input, or none when the input is used up. */
DBusMessage *NextReply()
{
    if (!input.More()) {
        return NULL;
    }
    const uint8_t kind = input.Byte();
    if (kind % 4 == 0) {
        return NULL;
    }
    const std::string signature = reply_signatures[input.Byte() % HUX_arraysize(reply_signatures)];
    std::string body;
    dbus_wire::Encoder(input, lists).Values(signature, body);
    std::vector<dbus_wire::Field> fields = {{5, 'u', "", 1}};
    if (kind & 4) {
        fields.push_back({7, 's', ":1.7"});
    }
    const std::string bytes = dbus_wire::Marshal(dbus_wire::kMethodReturn, fields, signature, body);
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_message_demarshal(bytes.data(), (int)bytes.size(), &err);
    dbus_error_free(&err);
    return reply;
}

/* Connections without a bus behind them. */
char session_bus, system_bus, private_bus;
bool system_bus_absent = false;

DBusConnection *Conn(char &bus)
{
    return (DBusConnection *)(void *)&bus;
}

DBusConnection *FakeBusGetPrivate(DBusBusType type, DBusError *)
{
    if (type == DBUS_BUS_SYSTEM) {
        return system_bus_absent ? NULL : Conn(system_bus);
    }
    return Conn(session_bus);
}
dbus_bool_t FakeBusRegister(DBusConnection *, DBusError *)
{
    return TRUE;
}
void FakeBusAddMatch(DBusConnection *, const char *, DBusError *) { }
DBusConnection *FakeConnectionOpenPrivate(const char *, DBusError *)
{
    return Conn(private_bus);
}
void FakeSetExitOnDisconnect(DBusConnection *, dbus_bool_t) { }
dbus_bool_t FakeGetIsConnected(DBusConnection *)
{
    return TRUE;
}
dbus_bool_t FakeAddFilter(DBusConnection *, DBusHandleMessageFunction, void *, DBusFreeFunction)
{
    return TRUE;
}
dbus_bool_t FakeTryRegisterObjectPath(DBusConnection *, const char *, const DBusObjectPathVTable *, void *, DBusError *)
{
    return TRUE;
}
dbus_bool_t FakeSend(DBusConnection *, DBusMessage *, dbus_uint32_t *)
{
    return TRUE;
}
/* A realtime request carries a priority that was never negative. */
void CheckRequest(DBusMessage *msg)
{
    const char *member = dbus_message_get_member(msg);
    if (!member || strcmp(member, "MakeThreadRealtimeWithPID") != 0) {
        return;
    }
    dbus_uint64_t pid = 0, tid = 0;
    dbus_uint32_t priority = 0;
    DBusError err;
    dbus_error_init(&err);
    check(dbus_message_get_args(msg, &err, DBUS_TYPE_UINT64, &pid, DBUS_TYPE_UINT64, &tid, DBUS_TYPE_UINT32, &priority,
                                DBUS_TYPE_INVALID));
    dbus_error_free(&err);
    check(priority <= INT32_MAX);
}

DBusMessage *FakeSendWithReplyAndBlock(DBusConnection *, DBusMessage *msg, int, DBusError *)
{
    CheckRequest(msg);
    return NextReply();
}
void FakeClose(DBusConnection *) { }
DBusConnection *FakeRef(DBusConnection *conn)
{
    return conn;
}
void FakeUnref(DBusConnection *) { }
void FakeFlush(DBusConnection *) { }
dbus_bool_t FakeReadWrite(DBusConnection *, int)
{
    return TRUE;
}
DBusDispatchStatus FakeDispatch(DBusConnection *)
{
    return DBUS_DISPATCH_COMPLETE;
}

struct Symbol {
    const char *name;
    void *function;
};
#define HUX_FUZZ_REAL(name) {"dbus_" #name, (void *)&dbus_##name},
Symbol symbols[] = {HUX_DBUS_FUNCTIONS(HUX_FUZZ_REAL)};
#undef HUX_FUZZ_REAL

template <typename Fake, typename Real>
void Override(const char *name, Fake fake, Real)
{
    static_assert(std::is_same_v<Fake, Real>, "a fake has its function's type");
    for (Symbol &s : symbols) {
        if (strcmp(s.name, name) == 0) s.function = (void *)fake;
    }
}
#define HUX_FUZZ_FAKE(name, fake) Override("dbus_" #name, &fake, &dbus_##name)

void *Source(const char *name)
{
    for (const Symbol &s : symbols) {
        if (strcmp(s.name, name) == 0) return s.function;
    }
    return NULL;
}

/* The folder of the IBus address file, removed at exit. */
char ibus_folder[] = "/tmp/hux-fuzz-ibus-XXXXXX";
std::string address_file;

void RemoveAddressFile()
{
    unlink(address_file.c_str());
    rmdir(ibus_folder);
}

struct Rig {
    Rig()
    {
        HUX_FUZZ_FAKE(bus_get_private, FakeBusGetPrivate);
        HUX_FUZZ_FAKE(bus_register, FakeBusRegister);
        HUX_FUZZ_FAKE(bus_add_match, FakeBusAddMatch);
        HUX_FUZZ_FAKE(connection_open_private, FakeConnectionOpenPrivate);
        HUX_FUZZ_FAKE(connection_set_exit_on_disconnect, FakeSetExitOnDisconnect);
        HUX_FUZZ_FAKE(connection_get_is_connected, FakeGetIsConnected);
        HUX_FUZZ_FAKE(connection_add_filter, FakeAddFilter);
        HUX_FUZZ_FAKE(connection_try_register_object_path, FakeTryRegisterObjectPath);
        HUX_FUZZ_FAKE(connection_send, FakeSend);
        HUX_FUZZ_FAKE(connection_send_with_reply_and_block, FakeSendWithReplyAndBlock);
        HUX_FUZZ_FAKE(connection_close, FakeClose);
        HUX_FUZZ_FAKE(connection_ref, FakeRef);
        HUX_FUZZ_FAKE(connection_unref, FakeUnref);
        HUX_FUZZ_FAKE(connection_flush, FakeFlush);
        HUX_FUZZ_FAKE(connection_read_write, FakeReadWrite);
        HUX_FUZZ_FAKE(connection_dispatch, FakeDispatch);
        HUX_DBus_SetSymbolSource(Source);

        /* IBus reads its address from a file, and watches its folder. */
        check(mkdtemp(ibus_folder) != NULL);
        address_file = std::string(ibus_folder) + "/address";
        atexit(RemoveAddressFile);
        FILE *file = fopen(address_file.c_str(), "w");
        check(file != NULL);
        fputs("IBUS_ADDRESS=unix:path=/nonexistent/ibus\n", file);
        fclose(file);
        setenv("IBUS_ADDRESS", address_file.c_str(), 1);
        check(HUX_Init(HUX_INIT_EVENTS) == 0);
    }
};

/* Method calls with each out-section; a failed call leaves the storage. */
void Calls()
{
    const char *const sentinel = "sentinel";
    {
        uint32_t u = 7;
        if (!HUX_DBus_CallMethod("a.b", "/a", "a.b", "U", DBUS_TYPE_INVALID, DBUS_TYPE_UINT32, &u, DBUS_TYPE_INVALID)) {
            check(u == 7);
        }
    }
    for (int type : {DBUS_TYPE_STRING, DBUS_TYPE_OBJECT_PATH, DBUS_TYPE_SIGNATURE}) {
        char *text = (char *)sentinel;
        if (HUX_DBus_CallMethod("a.b", "/a", "a.b", "S", DBUS_TYPE_INVALID, type, &text, DBUS_TYPE_INVALID)) {
            check(text != NULL && text != sentinel);
            HUX_free(text);
        } else {
            check(text == sentinel);
        }
    }
    {
        char *text = (char *)sentinel;
        uint32_t u = 7;
        dbus_bool_t b = 3;
        if (HUX_DBus_CallMethod("a.b", "/a", "a.b", "SUB", DBUS_TYPE_INVALID, DBUS_TYPE_STRING, &text, DBUS_TYPE_UINT32,
                                &u, DBUS_TYPE_BOOLEAN, &b, DBUS_TYPE_INVALID)) {
            check(text != NULL && text != sentinel && b <= 1);
            HUX_free(text);
        } else {
            check(text == sentinel && u == 7 && b == 3);
        }
    }
    for (int type : {DBUS_TYPE_STRING, DBUS_TYPE_OBJECT_PATH}) {
        char **array = (char **)&sentinel;
        int count = -7;
        if (HUX_DBus_CallMethod("a.b", "/a", "a.b", "A", DBUS_TYPE_INVALID, DBUS_TYPE_ARRAY, type, &array, &count,
                                DBUS_TYPE_INVALID)) {
            check(count >= 0 && (count == 0 || array != NULL));
            for (int i = 0; i < count; ++i) check(array[i] != NULL);
            dbus_free_string_array(array);
        } else {
            check(array == (char **)&sentinel && count == -7);
        }
    }
    /* Property queries of every basic type. */
    for (int type : {DBUS_TYPE_BYTE, DBUS_TYPE_BOOLEAN, DBUS_TYPE_INT16, DBUS_TYPE_UINT16, DBUS_TYPE_INT32,
                     DBUS_TYPE_UINT32, DBUS_TYPE_INT64, DBUS_TYPE_UINT64, DBUS_TYPE_DOUBLE, DBUS_TYPE_STRING,
                     DBUS_TYPE_OBJECT_PATH, DBUS_TYPE_SIGNATURE}) {
        union {
            uint64_t number;
            char *text;
        } value;
        value.number = 0x5A5A5A5A5A5A5A5Aull;
        const bool text = type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH || type == DBUS_TYPE_SIGNATURE;
        if (HUX_DBus_QueryProperty("a.b", "/a", "a.b", "P", type, &value)) {
            if (text) {
                check(value.text != NULL);
                HUX_free(value.text);
            }
        } else {
            check(value.number == 0x5A5A5A5A5A5A5A5Aull);
        }
    }
}

void UPower()
{
    HUX_PowerState state = (HUX_PowerState)-9;
    int seconds = -9, percent = -9;
    if (HUX_GetPowerInfo_Linux_org_freedesktop_upower(&state, &seconds, &percent)) {
        check(state >= HUX_POWERSTATE_UNKNOWN && state <= HUX_POWERSTATE_CHARGED);
        check(seconds == -1 || seconds > 0);
        check(percent >= -1 && percent <= 100);
    }
}

void Screensaver()
{
    HUX_DBus_ScreensaverTickle();
    HUX_DBus_ScreensaverInhibit(HUX_TRUE);
    HUX_DBus_ScreensaverTickle();
    HUX_DBus_ScreensaverInhibit(HUX_FALSE);
}

/* Realtime requests ask the service at once; a nice level for a thread
   that does not exist does too. The second request of each kind maps from
   the limits that the first one read. */
void ThreadPriority(uint8_t which)
{
    HUX_LinuxForgetRealtimeService();
    /* The process's limit is set again for each run (the fuzzer runs as
       root); a request may lower it, never to a soft limit of 0, which would
       stop a realtime thread on its first tick. */
    const struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_RTTIME, &unlimited);
    const HUX_ThreadPriority priority = (HUX_ThreadPriority)(which % 4);
    const int64_t thread = syscall(SYS_gettid);
    for (int i = 0; i < 2; ++i) {
        const int result = HUX_LinuxSetThreadPriorityAndPolicy(thread, priority, which & 4 ? SCHED_FIFO : SCHED_RR);
        check(result == 0 || result == -1);
    }
    struct rlimit rttime;
    check(getrlimit(RLIMIT_RTTIME, &rttime) == 0 && rttime.rlim_cur != 0);
    const int64_t no_thread = 0x7FFFFFFF;
    for (int i = 0; i < 2; ++i) {
        const int result = HUX_LinuxSetThreadPriorityAndPolicy(no_thread, priority, SCHED_OTHER);
        check(result == 0 || result == -1);
    }
}

struct BackEnd {
    HUX_bool (*init)(void);
    void (*set_focus)(HUX_bool);
    HUX_bool (*process_key)(uint32_t, uint32_t, uint8_t);
    void (*pump)(void);
    void (*reset)(void);
    void (*quit)(void);
};
constexpr BackEnd back_ends[] = {
    {HUX_IBus_Init, HUX_IBus_SetFocus, HUX_IBus_ProcessKeyEvent, HUX_IBus_PumpEvents, HUX_IBus_Reset, HUX_IBus_Quit},
    {HUX_Fcitx_Init, HUX_Fcitx_SetFocus, HUX_Fcitx_ProcessKeyEvent, HUX_Fcitx_PumpEvents, HUX_Fcitx_Reset,
     HUX_Fcitx_Quit},
};

void InputMethods()
{
    for (const BackEnd &b : back_ends) {
        if (b.init()) {
            b.set_focus(HUX_TRUE);
            b.process_key(0x61, 38, 1);
            b.pump();
            b.reset();
        }
        b.quit();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 0x10000) {
        return 0;
    }
    static Rig *rig = new Rig;
    (void)rig;
    const uint8_t which = data[0];
    input = {data + 1, data + size};
    system_bus_absent = which & 0x80;
    if (which & 0x40) {
        setenv("SNAP", "", 1), setenv("SNAP_NAME", "fuzz", 1), setenv("SNAP_REVISION", "1", 1);
    } else {
        unsetenv("SNAP");
    }
    check(HUX_DBus_GetContext() != NULL);

    switch ((which >> 3) % 5) {
    case 0: Calls(); break;
    case 1: UPower(); break;
    case 2: Screensaver(); break;
    case 3: ThreadPriority(which); break;
    default: InputMethods(); break;
    }
    HUX_DBus_Quit();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
