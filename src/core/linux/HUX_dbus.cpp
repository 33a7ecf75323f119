/* The D-Bus client: loads libdbus, opens the buses, and runs calls. */
#include "HUX_internal.h"

#include "HUX_dbus.h"
#include "HUX_scoped.h"

#include <stdarg.h>
#include <stddef.h>

namespace {

// Binds libdbus functions at run time into one shared context, opens private connections to the
// session bus and, if it answers, the system bus, and runs method calls over them.
// HUX_DBus_GetContext starts the client on demand; the start runs under a spin lock and stores the
// session pointer last, as the sign that the rest is ready. The variadic calls go through two
// internal helpers that both build their message in NewCall. The blocking one then reads the reply
// through ReadOutArguments, which saves the caller's storage first and restores it on failure.
constexpr char DBUS_LIBRARY[] = "libdbus-1.so.3";
void *dbus_handle = nullptr;
HUX_DBus_SymbolSource symbol_source = nullptr; /* for tests, in place of the library */
bool dbus_bound = false;                       /* the context holds every function */
HUX_bool is_dbus_available = HUX_TRUE;         /* cleared for good by a failed start */
HUX_SpinLock spinlock_dbus_init = 0;
HUX_DBusContext dbus;

struct Symbol {
    const char *name;
    size_t offset;
};
// One entry per listed function: for "free" it yields the name "dbus_free" and the offset of the
// member free, so the table and the context cannot drift apart.
#define HUX_DBUS_SYMBOL(name) {"dbus_" #name, offsetof(HUX_DBusContext, name)},
constexpr Symbol DBUS_SYMBOLS[] = {HUX_DBUS_FUNCTIONS(HUX_DBUS_SYMBOL)};
#undef HUX_DBUS_SYMBOL

void UnloadDBUSLibrary(void)
{
    if (dbus_handle) {
        HUX_UnloadObject(dbus_handle);
        dbus_handle = nullptr;
    }
}

/* Binds every function in table order, from the source when there is one;
   -1 at the first one missing. */
int LoadDBUSSyms(void)
{
    for (const Symbol &s : DBUS_SYMBOLS) {
        void *fn = symbol_source ? symbol_source(s.name) : HUX_LoadFunction(dbus_handle, s.name);
        if (!fn) {
            return -1;
        }
        // The members have different function pointer types, so the address is copied as raw bytes
        // to the member's offset.
        HUX_memcpy((char *)&dbus + s.offset, &fn, sizeof(fn));
    }
    return 0;
}

/* A library that lacks a function is unloaded again. */
int LoadDBUSLibrary(void)
{
    // The bindings survive HUX_DBus_Quit, so a restart skips loading and goes straight to opening
    // connections.
    if (dbus_bound) {
        return 0;
    }
    if (!symbol_source && !dbus_handle) {
        dbus_handle = HUX_LoadObject(DBUS_LIBRARY);
        if (!dbus_handle) {
            return -1;
        }
    }
    // Members bound before the missing one stay written, but dbus_bound stays false, so a later
    // attempt binds the whole table again.
    if (LoadDBUSSyms() < 0) {
        UnloadDBUSLibrary();
        return -1;
    }
    dbus_bound = true;
    return 0;
}

// The acquire load pairs with the release store in InitLocked: a thread that gets a non-null
// pointer here also sees the bound functions and system_conn.
DBusConnection *SessionConnection(void)
{
    return __atomic_load_n(&dbus.session_conn, __ATOMIC_ACQUIRE);
}

/* Runs under the spin lock. The connections are published last, so that a
   user that sees the session connection sees the whole context. */
void InitLocked(void)
{
    if (LoadDBUSLibrary() < 0) {
        is_dbus_available = HUX_FALSE;
        return;
    }
    // Sets up libdbus's locking before the first connection exists, since connections may be used
    // from several threads.
    if (!dbus.threads_init_default()) {
        is_dbus_available = HUX_FALSE;
        return;
    }

    DBusError err;
    dbus.error_init(&err);
    // A private connection belongs to this client alone, which is what allows HUX_DBus_Quit to
    // close it; libdbus forbids closing a shared one.
    DBusConnection *session = dbus.bus_get_private(DBUS_BUS_SESSION, &err);
    if (dbus.error_is_set(&err) || !session) {
        dbus.error_free(&err);
        // Runs with the spin lock held, which works because HUX_DBus_Quit does not take that lock.
        HUX_DBus_Quit();
        is_dbus_available = HUX_FALSE;
        return;
    }
    // libdbus turns this on for bus connections, and the whole process would exit when the bus
    // goes away.
    dbus.connection_set_exit_on_disconnect(session, FALSE);

    // The system bus is optional: a failure here leaves system null and the start still succeeds.
    // The error can be reused because the session step left it unset.
    DBusConnection *system = dbus.bus_get_private(DBUS_BUS_SYSTEM, &err);
    if (!dbus.error_is_set(&err) && system) {
        dbus.connection_set_exit_on_disconnect(system, FALSE);
    } else {
        system = nullptr;
    }
    dbus.error_free(&err);

    dbus.system_conn = system;
    __atomic_store_n(&dbus.session_conn, session, __ATOMIC_RELEASE);
}

/* Bytes of caller storage that dbus_message_get_args writes for a basic
   type; 0 for a type it does not read as a basic value. */
size_t BasicStorageSize(int type)
{
    // The 0 result doubles as a type check: CollectOutArguments and HUX_DBus_CallWithBasicReply
    // reject such types, for example DBUS_TYPE_VARIANT.
    switch (type) {
    case DBUS_TYPE_BYTE: return 1;
    case DBUS_TYPE_INT16:
    case DBUS_TYPE_UINT16: return 2;
    // dbus_bool_t is 32 bits wide, so a boolean needs 4 bytes of storage; a one-byte bool would be
    // overrun.
    case DBUS_TYPE_BOOLEAN:
    case DBUS_TYPE_INT32:
    case DBUS_TYPE_UINT32:
    case DBUS_TYPE_UNIX_FD: return 4;
    case DBUS_TYPE_INT64:
    case DBUS_TYPE_UINT64:
    case DBUS_TYPE_DOUBLE: return 8;
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH:
    case DBUS_TYPE_SIGNATURE: return sizeof(char *);
    default: return 0;
    }
}

// These types are read as a char pointer into the message, so their text must be copied before the
// reply is released.
bool IsStringLike(int type)
{
    return type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH || type == DBUS_TYPE_SIGNATURE;
}

/* Steps over the in-section of an argument list and its closing 0. */
void SkipInArguments(va_list *ap)
{
    // Must consume exactly what the append step takes per type, or the out-section is misread. For
    // STRING, &app, STRING, &reason, 0, UINT32, &cookie, 0 it takes the first five and leaves the
    // list at UINT32.
    for (int type = va_arg(*ap, int); type != DBUS_TYPE_INVALID; type = va_arg(*ap, int)) {
        if (type == DBUS_TYPE_ARRAY) {
            (void)va_arg(*ap, int);    /* element type */
            (void)va_arg(*ap, void *); /* address of the array */
            (void)va_arg(*ap, int);    /* element count */
        } else {
            (void)va_arg(*ap, void *);
        }
    }
}

/* One out-argument: its type and where its value (and for an array, its
   count) goes, with the bytes that were there before. */
constexpr int MAX_OUT_ARGS = 8;
struct OutArg {
    int type;
    void *value;
    int *count;
    // Eight bytes fit the widest basic types (64-bit integers and doubles) as well as a pointer.
    uint8_t saved_value[8];
    int saved_count;
};

/* Notes every out-argument and saves what its storage holds. */
int CollectOutArguments(va_list *ap, OutArg *args)
{
    int n = 0;
    for (int type = va_arg(*ap, int); type != DBUS_TYPE_INVALID; type = va_arg(*ap, int)) {
        // Checked before the slot is taken: with eight entries filled, a ninth type makes the call
        // fail instead of writing past args.
        if (n == MAX_OUT_ARGS) {
            return -1;
        }
        OutArg &a = args[n++];
        a.type = type;
        a.count = nullptr;
        if (type == DBUS_TYPE_ARRAY) {
            (void)va_arg(*ap, int);
            a.value = va_arg(*ap, void *);
            a.count = va_arg(*ap, int *);
            // Saves the caller's array pointer, not the elements it points to.
            HUX_memcpy(a.saved_value, a.value, sizeof(void *));
            a.saved_count = *a.count;
        } else {
            a.value = va_arg(*ap, void *);
            const size_t size = BasicStorageSize(type);
            if (size == 0) {
                return -1;
            }
            HUX_memcpy(a.saved_value, a.value, size);
        }
    }
    return n;
}

// Puts back pointers and plain values without freeing anything, so whatever the storage owns by
// then must be released first.
void RestoreOutArguments(const OutArg *args, int n)
{
    for (int i = 0; i < n; ++i) {
        const OutArg &a = args[i];
        if (a.type == DBUS_TYPE_ARRAY) {
            HUX_memcpy(a.value, a.saved_value, sizeof(void *));
            *a.count = a.saved_count;
        } else {
            HUX_memcpy(a.value, a.saved_value, BasicStorageSize(a.type));
        }
    }
}

/* Strings point into the reply until they are copied; the copies replace
   them, or on failure everything goes back as it was. */
bool CopyOutStrings(const OutArg *args, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!IsStringLike(args[i].type)) {
            continue;
        }
        char **slot = (char **)args[i].value;
        char *copy = HUX_strdup(*slot);
        if (!copy) {
            // If the copy at index 2 fails, the string copies at 0 and 1 are freed here. The slots
            // still hold stale pointers until ReadOutArguments restores them.
            for (int j = 0; j < i; ++j) {
                if (IsStringLike(args[j].type)) {
                    HUX_free(*(char **)args[j].value);
                }
            }
            return false;
        }
        *slot = copy;
    }
    return true;
}

/* Reads the out-section of ap from the reply; the caller's storage changes
   only when every argument was read. */
bool ReadOutArguments(DBusMessage *reply, va_list *ap)
{
    OutArg args[MAX_OUT_ARGS];
    va_list walk;
    // Collecting uses up a list, so it walks a copy; ap has to stay at the first out-type for the
    // real read below.
    va_copy(walk, *ap);
    const int n = CollectOutArguments(&walk, args);
    va_end(walk);
    // With no out-arguments, the arrival of a reply is enough for success and its contents are not
    // looked at.
    if (n == 0) {
        return true;
    }
    if (n < 0) {
        return false;
    }
    // The valist functions of libdbus take the first type as a separate parameter and the rest
    // from the list.
    const int firsttype = va_arg(*ap, int);
    // A type mismatch can show up after earlier arguments were already written, hence the restore.
    if (!dbus.message_get_args_valist(reply, nullptr, firsttype, *ap)) {
        RestoreOutArguments(args, n);
        return false;
    }
    if (!CopyOutStrings(args, n)) {
        for (int i = 0; i < n; ++i) {
            if (args[i].type == DBUS_TYPE_ARRAY) {
                dbus.free_string_array(*(char ***)args[i].value);
            }
        }
        RestoreOutArguments(args, n);
        return false;
    }
    return true;
}

/* A method call with the in-section of ap appended (an empty one appends
   nothing); NULL without a connection or when building fails. */
DBusMessage *NewCall(DBusConnection *conn, const char *node, const char *path, const char *interface,
                     const char *method, va_list *ap)
{
    // This test must come before any use of the function table, whose members are null until the
    // library is bound. It also covers both internal callers, which stop when they get no message.
    if (!conn) {
        return nullptr;
    }
    DBusMessage *msg = dbus.message_new_method_call(node, path, interface, method);
    if (!msg) {
        return nullptr;
    }
    const int firsttype = va_arg(*ap, int);
    if (firsttype != DBUS_TYPE_INVALID && !dbus.message_append_args_valist(msg, firsttype, *ap)) {
        dbus.message_unref(msg);
        return nullptr;
    }
    return msg;
}

// Sends the call and blocks until a reply or the timeout of 300 ms. An error reply also yields a
// null reply, so it counts as failure.
HUX_bool CallMethodInternal(DBusConnection *conn, const char *node, const char *path, const char *interface,
                            const char *method, va_list *ap)
{
    va_list outs;
    // NewCall uses up ap while appending, so the out-section is found from a copy taken
    // beforehand.
    va_copy(outs, *ap);
    HUX_bool result = HUX_FALSE;
    DBusMessage *msg = NewCall(conn, node, path, interface, method, ap);
    if (msg) {
        DBusMessage *reply = dbus.connection_send_with_reply_and_block(conn, msg, HUX_DBUS_TIMEOUT_MS, nullptr);
        if (reply) {
            SkipInArguments(&outs);
            result = ReadOutArguments(reply, &outs) ? HUX_TRUE : HUX_FALSE;
            // Released after reading, because until CopyOutStrings has run the strings still point
            // into the reply.
            dbus.message_unref(reply);
        }
        dbus.message_unref(msg);
    }
    va_end(outs);
    return result;
}

// True means the message was queued and flushed, not that the receiver accepted it or even exists.
HUX_bool CallVoidMethodInternal(DBusConnection *conn, const char *node, const char *path, const char *interface,
                                const char *method, va_list *ap)
{
    DBusMessage *msg = NewCall(conn, node, path, interface, method, ap);
    if (!msg) {
        return HUX_FALSE;
    }
    const bool sent = dbus.connection_send(conn, msg, nullptr);
    if (sent) {
        // Nothing here runs a dispatch loop, so without the flush the message could sit in the
        // outgoing queue.
        dbus.connection_flush(conn);
    }
    dbus.message_unref(msg);
    return sent ? HUX_TRUE : HUX_FALSE;
}

}  // namespace

void HUX_DBus_SetSymbolSource(HUX_DBus_SymbolSource source)
{
    const hux::SpinLockGuard guard(&spinlock_dbus_init);
    symbol_source = source;
    // Forces the next start to bind again. A library opened earlier stays open and is reused when
    // source is null.
    dbus_bound = false;
    is_dbus_available = HUX_TRUE;
}

void HUX_DBus_Init(void)
{
    const hux::SpinLockGuard guard(&spinlock_dbus_init);
    // Tested under the lock: of two threads that both found no session, the second sees the first
    // one's connection, or its failure, and does nothing.
    if (is_dbus_available && !dbus.session_conn) {
        InitLocked();
    }
}

void HUX_DBus_Quit(void)
{
    // libdbus requires a private connection to be closed before its last reference is dropped, so
    // the order is close, then unref.
    if (dbus.system_conn) {
        dbus.connection_close(dbus.system_conn);
        dbus.connection_unref(dbus.system_conn);
    }
    if (dbus.session_conn) {
        dbus.connection_close(dbus.session_conn);
        dbus.connection_unref(dbus.session_conn);
    }
    /* libdbus stays loaded and bound: its global state (the locks made by
       threads_init_default) is freed only by dbus_shutdown, which another
       user of libdbus in the process may still need not to run, so
       unloading would lose that memory at every stop. */
    dbus.system_conn = nullptr;
    __atomic_store_n(&dbus.session_conn, (DBusConnection *)nullptr, __ATOMIC_RELEASE);
    HUX_DBus_ScreensaverForget();
}

// Once started, this costs one atomic load and no lock. Init reports nothing, so the pointer is
// read again to learn the outcome; after a failed start later calls return null without a retry.
HUX_DBusContext *HUX_DBus_GetContext(void)
{
    if (!SessionConnection()) {
        HUX_DBus_Init();
    }
    return SessionConnection() ? &dbus : nullptr;
}

HUX_bool HUX_DBus_CallMethodOnConnection(DBusConnection *conn, const char *node, const char *path,
                                         const char *interface, const char *method, ...)
{
    va_list ap;
    va_start(ap, method);
    // The list goes by address so that each helper continues where the previous one stopped.
    const HUX_bool result = CallMethodInternal(conn, node, path, interface, method, &ap);
    va_end(ap);
    return result;
}

// Uses the session connection as it is and does not start the client, so it returns false before
// HUX_DBus_Init or HUX_DBus_GetContext has succeeded.
HUX_bool HUX_DBus_CallMethod(const char *node, const char *path, const char *interface, const char *method, ...)
{
    va_list ap;
    va_start(ap, method);
    const HUX_bool result = CallMethodInternal(SessionConnection(), node, path, interface, method, &ap);
    va_end(ap);
    return result;
}

HUX_bool HUX_DBus_CallVoidMethodOnConnection(DBusConnection *conn, const char *node, const char *path,
                                             const char *interface, const char *method, ...)
{
    va_list ap;
    va_start(ap, method);
    const HUX_bool result = CallVoidMethodInternal(conn, node, path, interface, method, &ap);
    va_end(ap);
    return result;
}

HUX_bool HUX_DBus_CallVoidMethod(const char *node, const char *path, const char *interface, const char *method, ...)
{
    va_list ap;
    va_start(ap, method);
    const HUX_bool result = CallVoidMethodInternal(SessionConnection(), node, path, interface, method, &ap);
    va_end(ap);
    return result;
}

// The storage at result must fit expectedtype, for example 8 bytes for DBUS_TYPE_INT64. It is
// written on success alone, and a string-like value becomes a heap copy for the caller to free
// with HUX_free.
HUX_bool HUX_DBus_CallWithBasicReply(DBusConnection *conn, DBusMessage *msg, int expectedtype, void *result)
{
    if (!conn || BasicStorageSize(expectedtype) == 0) {
        return HUX_FALSE;
    }
    DBusMessage *reply = dbus.connection_send_with_reply_and_block(conn, msg, HUX_DBUS_TIMEOUT_MS, nullptr);
    if (!reply) {
        return HUX_FALSE;
    }
    HUX_bool retval = HUX_FALSE;
    DBusMessageIter iter, variant;
    DBusMessageIter *value = &iter;
    // For a reply without arguments the iterator's type is DBUS_TYPE_INVALID, which matches no
    // accepted type, so the call returns false.
    dbus.message_iter_init(reply, &iter);
    // Takes off one variant layer, as property replies have; a plain value, such as the portal's
    // object path, is read directly.
    if (dbus.message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        dbus.message_iter_recurse(&iter, &variant);
        value = &variant;
    }
    if (dbus.message_iter_get_arg_type(value) == expectedtype) {
        if (IsStringLike(expectedtype)) {
            const char *text = nullptr;
            dbus.message_iter_get_basic(value, &text);
            char *copy = HUX_strdup(text);
            if (copy) {
                *(char **)result = copy;
                retval = HUX_TRUE;
            }
        } else {
            dbus.message_iter_get_basic(value, result);
            retval = HUX_TRUE;
        }
    }
    dbus.message_unref(reply);
    return retval;
}

HUX_bool HUX_DBus_QueryPropertyOnConnection(DBusConnection *conn, const char *node, const char *path,
                                            const char *interface, const char *property, int expectedtype, void *result)
{
    if (!conn) {
        return HUX_FALSE;
    }
    DBusMessage *msg = dbus.message_new_method_call(node, path, "org.freedesktop.DBus.Properties", "Get");
    if (!msg) {
        return HUX_FALSE;
    }
    HUX_bool retval = HUX_FALSE;
    // libdbus wants the address of each string pointer, not the pointer itself.
    if (dbus.message_append_args(msg, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID)) {
        retval = HUX_DBus_CallWithBasicReply(conn, msg, expectedtype, result);
    }
    dbus.message_unref(msg);
    return retval;
}

HUX_bool HUX_DBus_QueryProperty(const char *node, const char *path, const char *interface, const char *property,
                                int expectedtype, void *result)
{
    return HUX_DBus_QueryPropertyOnConnection(SessionConnection(), node, path, interface, property, expectedtype,
                                              result);
}

// Builds array, entry, key and variant from the outside in and closes them in reverse. The chain
// stops at the first failure with containers still open, so the caller must then drop the message,
// as PortalInhibit does.
HUX_bool HUX_DBus_AppendDictWithKeyValue(DBusMessageIter *iterInit, const char *key, const char *value)
{
    DBusMessageIter iterDict, iterEntry, iterValue;
    if (!dbus.message_iter_open_container(iterInit, DBUS_TYPE_ARRAY, "{sv}", &iterDict) ||
        !dbus.message_iter_open_container(&iterDict, DBUS_TYPE_DICT_ENTRY, nullptr, &iterEntry) ||
        !dbus.message_iter_append_basic(&iterEntry, DBUS_TYPE_STRING, &key) ||
        !dbus.message_iter_open_container(&iterEntry, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &iterValue) ||
        !dbus.message_iter_append_basic(&iterValue, DBUS_TYPE_STRING, &value) ||
        !dbus.message_iter_close_container(&iterEntry, &iterValue) ||
        !dbus.message_iter_close_container(&iterDict, &iterEntry) ||
        !dbus.message_iter_close_container(iterInit, &iterDict)) {
        return HUX_FALSE;
    }
    return HUX_TRUE;
}
