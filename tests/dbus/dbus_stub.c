/* A libdbus-1.so.3 that lacks dbus_shutdown, the last function the D-Bus
   client binds before the two message accessors. Calling anything here is
   a fault of the client. */
#include <stdlib.h>

/* Gives each listed D-Bus name a function that aborts, so a loader can find the name while a call
   ends the process at once. The signature is void(void) whatever the real function takes, since no
   body looks at its arguments; including the D-Bus headers here would therefore bring conflicting
   declarations. */
#define STUB(name)  \
    void name(void) \
    {               \
        abort();    \
    }

/* dbus_shutdown has to stay out of this list: with it the library would look complete, and the
   client would go on to call the stubs. */
STUB(dbus_bus_get_private)
STUB(dbus_bus_register)
STUB(dbus_bus_add_match)
STUB(dbus_connection_open_private)
STUB(dbus_connection_set_exit_on_disconnect)
STUB(dbus_connection_get_is_connected)
STUB(dbus_connection_add_filter)
STUB(dbus_connection_try_register_object_path)
STUB(dbus_connection_send)
STUB(dbus_connection_send_with_reply_and_block)
STUB(dbus_connection_close)
STUB(dbus_connection_ref)
STUB(dbus_connection_unref)
STUB(dbus_connection_flush)
STUB(dbus_connection_read_write)
STUB(dbus_connection_dispatch)
STUB(dbus_message_is_signal)
STUB(dbus_message_new_method_call)
STUB(dbus_message_append_args)
STUB(dbus_message_append_args_valist)
STUB(dbus_message_iter_init_append)
STUB(dbus_message_iter_open_container)
STUB(dbus_message_iter_append_basic)
STUB(dbus_message_iter_close_container)
STUB(dbus_message_get_args)
STUB(dbus_message_get_args_valist)
STUB(dbus_message_iter_init)
STUB(dbus_message_iter_next)
STUB(dbus_message_iter_get_basic)
STUB(dbus_message_iter_get_arg_type)
STUB(dbus_message_iter_recurse)
STUB(dbus_message_unref)
STUB(dbus_threads_init_default)
STUB(dbus_error_init)
STUB(dbus_error_is_set)
STUB(dbus_error_free)
STUB(dbus_get_local_machine_id)
STUB(dbus_free)
STUB(dbus_free_string_array)
STUB(dbus_message_get_sender)
STUB(dbus_message_get_path)
