/* The process-wide D-Bus client: libdbus opened at run time, private session
   and system connections, and blocking calls with typed argument lists. */
#ifndef HUX_dbus_h_
#define HUX_dbus_h_

#include "HUX_stdinc.h"

#include <dbus/dbus.h>

/* libdbus functions, bound in this order; every one is required. The last
   two (the sender and path of a message) serve the signal checks of the
   input-method clients. */
#define HUX_DBUS_FUNCTIONS(X)               \
    X(bus_get_private)                      \
    X(bus_register)                         \
    X(bus_add_match)                        \
    X(connection_open_private)              \
    X(connection_set_exit_on_disconnect)    \
    X(connection_get_is_connected)          \
    X(connection_add_filter)                \
    X(connection_try_register_object_path)  \
    X(connection_send)                      \
    X(connection_send_with_reply_and_block) \
    X(connection_close)                     \
    X(connection_ref)                       \
    X(connection_unref)                     \
    X(connection_flush)                     \
    X(connection_read_write)                \
    X(connection_dispatch)                  \
    X(message_is_signal)                    \
    X(message_new_method_call)              \
    X(message_append_args)                  \
    X(message_append_args_valist)           \
    X(message_iter_init_append)             \
    X(message_iter_open_container)          \
    X(message_iter_append_basic)            \
    X(message_iter_close_container)         \
    X(message_get_args)                     \
    X(message_get_args_valist)              \
    X(message_iter_init)                    \
    X(message_iter_next)                    \
    X(message_iter_get_basic)               \
    X(message_iter_get_arg_type)            \
    X(message_iter_recurse)                 \
    X(message_unref)                        \
    X(threads_init_default)                 \
    X(error_init)                           \
    X(error_is_set)                         \
    X(error_free)                           \
    X(get_local_machine_id)                 \
    X(free)                                 \
    X(free_string_array)                    \
    X(shutdown)                             \
    X(message_get_sender)                   \
    X(message_get_path)

/* Each member holds the libdbus function of its name with "dbus_" in front. */
typedef struct HUX_DBusContext {
    DBusConnection *session_conn; /* set while the client is initialised */
    DBusConnection *system_conn;  /* NULL when the system bus did not answer */
#define HUX_DBUS_MEMBER(name) decltype(&dbus_##name) name;
    HUX_DBUS_FUNCTIONS(HUX_DBUS_MEMBER)
#undef HUX_DBUS_MEMBER
} HUX_DBusContext;

/* Every reply is awaited this long. */
constexpr int HUX_DBUS_TIMEOUT_MS = 300;

#ifdef __cplusplus
extern "C" {
#endif

void HUX_DBus_Init(void);
void HUX_DBus_Quit(void);

/* For tests: from the next start on, the client's functions come from source
   (each looked up by its name with "dbus_" in front) instead of libdbus, or
   again from libdbus with NULL; an earlier failed start no longer counts.
   Only while the client is stopped. */
typedef void *(*HUX_DBus_SymbolSource)(const char *name);
void HUX_DBus_SetSymbolSource(HUX_DBus_SymbolSource source);

/* The client, initialised on first use; NULL when D-Bus is unavailable. */
HUX_DBusContext *HUX_DBus_GetContext(void);

/* Method calls. The arguments after the method are one list in two
   sections, each ended by type 0 (DBUS_TYPE_INVALID): the in-arguments as
   dbus_message_append_args takes them, then the out-arguments as
   dbus_message_get_args takes them. True when a reply came and every
   out-argument was read; otherwise the out storage is left as it was.
   Strings and object paths read are heap copies that the caller frees with
   HUX_free; string arrays are libdbus's, freed with free_string_array. */
HUX_bool HUX_DBus_CallMethod(const char *node, const char *path, const char *interface, const char *method, ...);
HUX_bool HUX_DBus_CallMethodOnConnection(DBusConnection *conn, const char *node, const char *path,
                                         const char *interface, const char *method, ...);

/* Sends a call without waiting for a reply; in-arguments only. */
HUX_bool HUX_DBus_CallVoidMethod(const char *node, const char *path, const char *interface, const char *method, ...);
HUX_bool HUX_DBus_CallVoidMethodOnConnection(DBusConnection *conn, const char *node, const char *path,
                                             const char *interface, const char *method, ...);

/* Reads one property of the given D-Bus type into result (a string-like
   value as a heap copy); a value of another type leaves result alone. */
HUX_bool HUX_DBus_QueryProperty(const char *node, const char *path, const char *interface, const char *property,
                                int expectedtype, void *result);
HUX_bool HUX_DBus_QueryPropertyOnConnection(DBusConnection *conn, const char *node, const char *path,
                                            const char *interface, const char *property, int expectedtype,
                                            void *result);

/* Sends a prepared message and reads the reply's first value, unwrapped
   from a variant, when it has the expected type. The message stays the
   caller's. */
HUX_bool HUX_DBus_CallWithBasicReply(DBusConnection *conn, DBusMessage *msg, int expectedtype, void *result);

/* Appends an a{sv} dictionary of one entry whose value is a string. */
HUX_bool HUX_DBus_AppendDictWithKeyValue(DBusMessageIter *iterInit, const char *key, const char *value);

/* Screensaver: a nudge that the user is active (nothing while inhibited),
   and inhibition on or off; false asks the caller to use its own means. */
void HUX_DBus_ScreensaverTickle(void);
HUX_bool HUX_DBus_ScreensaverInhibit(HUX_bool inhibit);

/* The client's stop: a portal inhibition's request path is dropped. */
void HUX_DBus_ScreensaverForget(void);

#ifdef __cplusplus
}
#endif

#endif
