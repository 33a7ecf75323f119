/* Every name the Wayland driver takes from the client libraries, by module
   and in lookup order. FN names a function, DATA a data object (the core
   protocol's interface descriptions). */
#ifndef HUX_waylandsym_h_
#define HUX_waylandsym_h_

/* Lists library entry points as macros that apply a caller's macro to each name, so that one list
   can yield declarations, pointers or lookups that agree with each other. The caller passes FN,
   and for the client library also DATA, and expands the list once for each purpose. Nothing
   separates the entries, so the passed macro must bring its own semicolons or commas. The
   backslashes join a list into one line: a // comment inside would swallow the rest, and a new
   last entry needs a backslash on the line before it. */
#define HUX_WAYLAND_CLIENT_SYMBOLS(FN, DATA)   \
    FN(wl_proxy_marshal)                       \
    FN(wl_proxy_create)                        \
    FN(wl_proxy_destroy)                       \
    FN(wl_proxy_add_listener)                  \
    FN(wl_proxy_set_user_data)                 \
    FN(wl_proxy_get_user_data)                 \
    FN(wl_proxy_get_version)                   \
    FN(wl_proxy_get_id)                        \
    FN(wl_proxy_get_class)                     \
    FN(wl_proxy_set_queue)                     \
    FN(wl_proxy_create_wrapper)                \
    FN(wl_proxy_wrapper_destroy)               \
    FN(wl_display_connect)                     \
    FN(wl_display_connect_to_fd)               \
    FN(wl_display_disconnect)                  \
    FN(wl_display_get_fd)                      \
    FN(wl_display_dispatch)                    \
    FN(wl_display_dispatch_queue)              \
    FN(wl_display_dispatch_queue_pending)      \
    FN(wl_display_dispatch_pending)            \
    FN(wl_display_prepare_read)                \
    FN(wl_display_prepare_read_queue)          \
    FN(wl_display_read_events)                 \
    FN(wl_display_cancel_read)                 \
    FN(wl_display_get_error)                   \
    FN(wl_display_flush)                       \
    FN(wl_display_roundtrip)                   \
    FN(wl_display_create_queue)                \
    FN(wl_event_queue_destroy)                 \
    FN(wl_log_set_handler_client)              \
    FN(wl_list_init)                           \
    FN(wl_list_insert)                         \
    FN(wl_list_remove)                         \
    FN(wl_list_length)                         \
    FN(wl_list_empty)                          \
    FN(wl_list_insert_list)                    \
    FN(wl_proxy_marshal_constructor)           \
    FN(wl_proxy_marshal_constructor_versioned) \
    FN(wl_proxy_set_tag)                       \
    FN(wl_proxy_get_tag)                       \
    FN(wl_proxy_marshal_flags)                 \
    FN(wl_proxy_marshal_array_flags)           \
    DATA(wl_seat_interface)                    \
    DATA(wl_surface_interface)                 \
    DATA(wl_shm_pool_interface)                \
    DATA(wl_buffer_interface)                  \
    DATA(wl_registry_interface)                \
    DATA(wl_region_interface)                  \
    DATA(wl_pointer_interface)                 \
    DATA(wl_keyboard_interface)                \
    DATA(wl_touch_interface)                   \
    DATA(wl_compositor_interface)              \
    DATA(wl_output_interface)                  \
    DATA(wl_shm_interface)                     \
    DATA(wl_data_device_interface)             \
    DATA(wl_data_source_interface)             \
    DATA(wl_data_offer_interface)              \
    DATA(wl_data_device_manager_interface)     \
    DATA(wl_callback_interface)

/* The glue between a wl_surface and EGL: the window object made here is what EGL takes as its
   native window. Its size is set by wl_egl_window_resize and not by the surface, so a resized
   window needs that call, while the last entry reports the size of the buffer attached last. */
#define HUX_WAYLAND_EGL_SYMBOLS(FN) \
    FN(wl_egl_window_create)        \
    FN(wl_egl_window_destroy)       \
    FN(wl_egl_window_resize)        \
    FN(wl_egl_window_get_attached_size)

/* Cursor images from an installed theme. A theme is loaded for one pixel size, a cursor is looked
   up in it by name, and an image yields a wl_buffer. The buffers belong to the theme, so they must
   not be destroyed singly nor used after wl_cursor_theme_destroy. */
#define HUX_WAYLAND_CURSOR_SYMBOLS(FN) \
    FN(wl_cursor_theme_load)           \
    FN(wl_cursor_theme_destroy)        \
    FN(wl_cursor_theme_get_cursor)     \
    FN(wl_cursor_image_get_buffer)     \
    FN(wl_cursor_frame)

/* Turns key codes into symbols and text. The compositor sends the keymap as a string, a state is
   made from the keymap, and modifier events update that state before keys are looked up in it. The
   compose entries form a second chain, from a table for the locale to a state fed one symbol at a
   time, for dead keys and compose sequences. Objects in this library are reference counted, hence
   the unref entries. */
#define HUX_WAYLAND_XKB_SYMBOLS(FN)       \
    FN(xkb_state_key_get_syms)            \
    FN(xkb_keysym_to_utf8)                \
    FN(xkb_keymap_new_from_string)        \
    FN(xkb_state_new)                     \
    FN(xkb_keymap_key_repeats)            \
    FN(xkb_keymap_unref)                  \
    FN(xkb_state_unref)                   \
    FN(xkb_context_unref)                 \
    FN(xkb_context_new)                   \
    FN(xkb_state_update_mask)             \
    FN(xkb_compose_table_new_from_locale) \
    FN(xkb_compose_table_unref)           \
    FN(xkb_compose_state_new)             \
    FN(xkb_compose_state_unref)           \
    FN(xkb_compose_state_feed)            \
    FN(xkb_compose_state_get_status)      \
    FN(xkb_compose_state_get_one_sym)     \
    FN(xkb_keymap_key_for_each)           \
    FN(xkb_keymap_key_get_syms_by_level)  \
    FN(xkb_keysym_to_utf32)               \
    FN(xkb_keymap_mod_get_index)          \
    FN(xkb_keymap_layout_get_name)        \
    FN(xkb_state_serialize_layout)

/* Window frames drawn on the client side, for compositors that draw none. libdecor_decorate wraps
   a surface in a frame, and the frame owns the xdg surface and toplevel that the two getters
   return. A size takes effect through a libdecor_state passed to libdecor_frame_commit, and the
   state is freed afterwards by the caller. Events reach the frame through libdecor_dispatch. */
#define HUX_WAYLAND_LIBDECOR_SYMBOLS(FN)        \
    FN(libdecor_unref)                          \
    FN(libdecor_new)                            \
    FN(libdecor_decorate)                       \
    FN(libdecor_frame_unref)                    \
    FN(libdecor_frame_set_title)                \
    FN(libdecor_frame_set_app_id)               \
    FN(libdecor_frame_set_max_content_size)     \
    FN(libdecor_frame_set_min_content_size)     \
    FN(libdecor_frame_resize)                   \
    FN(libdecor_frame_move)                     \
    FN(libdecor_frame_commit)                   \
    FN(libdecor_frame_set_minimized)            \
    FN(libdecor_frame_set_maximized)            \
    FN(libdecor_frame_unset_maximized)          \
    FN(libdecor_frame_set_fullscreen)           \
    FN(libdecor_frame_unset_fullscreen)         \
    FN(libdecor_frame_set_capabilities)         \
    FN(libdecor_frame_unset_capabilities)       \
    FN(libdecor_frame_has_capability)           \
    FN(libdecor_frame_set_visibility)           \
    FN(libdecor_frame_is_visible)               \
    FN(libdecor_frame_is_floating)              \
    FN(libdecor_frame_set_parent)               \
    FN(libdecor_frame_get_xdg_surface)          \
    FN(libdecor_frame_get_xdg_toplevel)         \
    FN(libdecor_frame_map)                      \
    FN(libdecor_state_new)                      \
    FN(libdecor_state_free)                     \
    FN(libdecor_configuration_get_content_size) \
    FN(libdecor_configuration_get_window_state) \
    FN(libdecor_dispatch)

#endif
