/* The Wayland client libraries, opened at run time. Included before any
   Wayland header: every wl_, xkb_ and libdecor_ call of the driver, and of
   the protocol bindings' inline requests, goes through a WAYLAND_ pointer
   filled by HUX_WAYLAND_LoadSymbols. */
#ifndef HUX_waylanddyn_h_
#define HUX_waylanddyn_h_

#include "HUX_internal.h"

#include "HUX_waylandsym.h"

#include <wayland-client-core.h>

/* Takes the pointer's type from the real prototype, so a changed signature in the system header
   carries over without an edit here. For wl_proxy_get_id it makes WAYLAND_type_wl_proxy_get_id a
   pointer to a function that takes a struct wl_proxy pointer and returns uint32_t. The &name part
   is macro-expanded, so this must be used while name still means the library's function. After the
   redirecting defines it would become &(*WAYLAND_wl_proxy_get_id), which refers to a pointer whose
   own type is still being made. */
#define HUX_WAYLAND_POINTER_TYPE(name) typedef decltype(&name) WAYLAND_type_##name;
/* Interface descriptions are data, not functions: looking up such a name yields the address of a
   struct wl_interface, so the pointer type is written out instead of being taken from a
   declaration. That matters for the order here, because the core protocol header, which declares
   the descriptions, comes in only further down. The const keeps callers from writing to the loaded
   library's description. */
#define HUX_WAYLAND_DATA_TYPE(name) typedef const struct wl_interface *WAYLAND_type_##name;
/* The client list takes two macros, the first applied to function names and the second to
   interface descriptions; the other modules' lists take one. The order from here on is fixed:
   types from the untouched prototypes, then the pointer declarations, then the defines that
   redirect each name, and only then the protocol header, whose inline functions must be compiled
   with the redirected names. Including that header earlier would leave its requests calling the
   client library directly, which would then have to be linked. The EGL, cursor, xkb and libdecor
   lists wait until their own headers have supplied the prototypes. */
HUX_WAYLAND_CLIENT_SYMBOLS(HUX_WAYLAND_POINTER_TYPE, HUX_WAYLAND_DATA_TYPE)

#define HUX_WAYLAND_POINTER_DECL(name) extern "C" WAYLAND_type_##name WAYLAND_##name;
HUX_WAYLAND_CLIENT_SYMBOLS(HUX_WAYLAND_POINTER_DECL, HUX_WAYLAND_POINTER_DECL)

/* From here on the client functions are the loaded ones. */
#define wl_proxy_marshal (*WAYLAND_wl_proxy_marshal)
#define wl_proxy_create (*WAYLAND_wl_proxy_create)
#define wl_proxy_destroy (*WAYLAND_wl_proxy_destroy)
#define wl_proxy_add_listener (*WAYLAND_wl_proxy_add_listener)
#define wl_proxy_set_user_data (*WAYLAND_wl_proxy_set_user_data)
#define wl_proxy_get_user_data (*WAYLAND_wl_proxy_get_user_data)
#define wl_proxy_get_version (*WAYLAND_wl_proxy_get_version)
#define wl_proxy_get_id (*WAYLAND_wl_proxy_get_id)
#define wl_proxy_get_class (*WAYLAND_wl_proxy_get_class)
#define wl_proxy_set_queue (*WAYLAND_wl_proxy_set_queue)
#define wl_proxy_create_wrapper (*WAYLAND_wl_proxy_create_wrapper)
#define wl_proxy_wrapper_destroy (*WAYLAND_wl_proxy_wrapper_destroy)
#define wl_display_connect (*WAYLAND_wl_display_connect)
#define wl_display_connect_to_fd (*WAYLAND_wl_display_connect_to_fd)
#define wl_display_disconnect (*WAYLAND_wl_display_disconnect)
#define wl_display_get_fd (*WAYLAND_wl_display_get_fd)
#define wl_display_dispatch (*WAYLAND_wl_display_dispatch)
#define wl_display_dispatch_queue (*WAYLAND_wl_display_dispatch_queue)
#define wl_display_dispatch_queue_pending (*WAYLAND_wl_display_dispatch_queue_pending)
#define wl_display_dispatch_pending (*WAYLAND_wl_display_dispatch_pending)
#define wl_display_prepare_read (*WAYLAND_wl_display_prepare_read)
#define wl_display_prepare_read_queue (*WAYLAND_wl_display_prepare_read_queue)
#define wl_display_read_events (*WAYLAND_wl_display_read_events)
#define wl_display_cancel_read (*WAYLAND_wl_display_cancel_read)
#define wl_display_get_error (*WAYLAND_wl_display_get_error)
#define wl_display_flush (*WAYLAND_wl_display_flush)
#define wl_display_roundtrip (*WAYLAND_wl_display_roundtrip)
#define wl_display_create_queue (*WAYLAND_wl_display_create_queue)
#define wl_event_queue_destroy (*WAYLAND_wl_event_queue_destroy)
#define wl_log_set_handler_client (*WAYLAND_wl_log_set_handler_client)
#define wl_list_init (*WAYLAND_wl_list_init)
#define wl_list_insert (*WAYLAND_wl_list_insert)
#define wl_list_remove (*WAYLAND_wl_list_remove)
#define wl_list_length (*WAYLAND_wl_list_length)
#define wl_list_empty (*WAYLAND_wl_list_empty)
#define wl_list_insert_list (*WAYLAND_wl_list_insert_list)
#define wl_proxy_marshal_constructor (*WAYLAND_wl_proxy_marshal_constructor)
#define wl_proxy_marshal_constructor_versioned (*WAYLAND_wl_proxy_marshal_constructor_versioned)
#define wl_proxy_set_tag (*WAYLAND_wl_proxy_set_tag)
#define wl_proxy_get_tag (*WAYLAND_wl_proxy_get_tag)
#define wl_proxy_marshal_flags (*WAYLAND_wl_proxy_marshal_flags)
#define wl_proxy_marshal_array_flags (*WAYLAND_wl_proxy_marshal_array_flags)

/* The core protocol's inline requests, then the other modules' headers. Their
   interface descriptions (wl_surface_interface and the rest) are the
   library's own copies of the loaded ones. */
#include <wayland-client-protocol.h>
#include <wayland-egl-core.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <libdecor.h>

HUX_WAYLAND_EGL_SYMBOLS(HUX_WAYLAND_POINTER_TYPE)
HUX_WAYLAND_CURSOR_SYMBOLS(HUX_WAYLAND_POINTER_TYPE)
HUX_WAYLAND_XKB_SYMBOLS(HUX_WAYLAND_POINTER_TYPE)
HUX_WAYLAND_LIBDECOR_SYMBOLS(HUX_WAYLAND_POINTER_TYPE)
HUX_WAYLAND_EGL_SYMBOLS(HUX_WAYLAND_POINTER_DECL)
HUX_WAYLAND_CURSOR_SYMBOLS(HUX_WAYLAND_POINTER_DECL)
HUX_WAYLAND_XKB_SYMBOLS(HUX_WAYLAND_POINTER_DECL)
HUX_WAYLAND_LIBDECOR_SYMBOLS(HUX_WAYLAND_POINTER_DECL)

#define wl_egl_window_create (*WAYLAND_wl_egl_window_create)
#define wl_egl_window_destroy (*WAYLAND_wl_egl_window_destroy)
#define wl_egl_window_resize (*WAYLAND_wl_egl_window_resize)
#define wl_egl_window_get_attached_size (*WAYLAND_wl_egl_window_get_attached_size)

#define wl_cursor_theme_load (*WAYLAND_wl_cursor_theme_load)
#define wl_cursor_theme_destroy (*WAYLAND_wl_cursor_theme_destroy)
#define wl_cursor_theme_get_cursor (*WAYLAND_wl_cursor_theme_get_cursor)
#define wl_cursor_image_get_buffer (*WAYLAND_wl_cursor_image_get_buffer)
#define wl_cursor_frame (*WAYLAND_wl_cursor_frame)

#define xkb_state_key_get_syms (*WAYLAND_xkb_state_key_get_syms)
#define xkb_keysym_to_utf8 (*WAYLAND_xkb_keysym_to_utf8)
#define xkb_keymap_new_from_string (*WAYLAND_xkb_keymap_new_from_string)
#define xkb_state_new (*WAYLAND_xkb_state_new)
#define xkb_keymap_key_repeats (*WAYLAND_xkb_keymap_key_repeats)
#define xkb_keymap_unref (*WAYLAND_xkb_keymap_unref)
#define xkb_state_unref (*WAYLAND_xkb_state_unref)
#define xkb_context_unref (*WAYLAND_xkb_context_unref)
#define xkb_context_new (*WAYLAND_xkb_context_new)
#define xkb_state_update_mask (*WAYLAND_xkb_state_update_mask)
#define xkb_compose_table_new_from_locale (*WAYLAND_xkb_compose_table_new_from_locale)
#define xkb_compose_table_unref (*WAYLAND_xkb_compose_table_unref)
#define xkb_compose_state_new (*WAYLAND_xkb_compose_state_new)
#define xkb_compose_state_unref (*WAYLAND_xkb_compose_state_unref)
#define xkb_compose_state_feed (*WAYLAND_xkb_compose_state_feed)
#define xkb_compose_state_get_status (*WAYLAND_xkb_compose_state_get_status)
#define xkb_compose_state_get_one_sym (*WAYLAND_xkb_compose_state_get_one_sym)
#define xkb_keymap_key_for_each (*WAYLAND_xkb_keymap_key_for_each)
#define xkb_keymap_key_get_syms_by_level (*WAYLAND_xkb_keymap_key_get_syms_by_level)
#define xkb_keysym_to_utf32 (*WAYLAND_xkb_keysym_to_utf32)
#define xkb_keymap_mod_get_index (*WAYLAND_xkb_keymap_mod_get_index)
#define xkb_keymap_layout_get_name (*WAYLAND_xkb_keymap_layout_get_name)
#define xkb_state_serialize_layout (*WAYLAND_xkb_state_serialize_layout)

#define libdecor_unref (*WAYLAND_libdecor_unref)
#define libdecor_new (*WAYLAND_libdecor_new)
#define libdecor_decorate (*WAYLAND_libdecor_decorate)
#define libdecor_frame_unref (*WAYLAND_libdecor_frame_unref)
#define libdecor_frame_set_title (*WAYLAND_libdecor_frame_set_title)
#define libdecor_frame_set_app_id (*WAYLAND_libdecor_frame_set_app_id)
#define libdecor_frame_set_max_content_size (*WAYLAND_libdecor_frame_set_max_content_size)
#define libdecor_frame_set_min_content_size (*WAYLAND_libdecor_frame_set_min_content_size)
#define libdecor_frame_resize (*WAYLAND_libdecor_frame_resize)
#define libdecor_frame_move (*WAYLAND_libdecor_frame_move)
#define libdecor_frame_commit (*WAYLAND_libdecor_frame_commit)
#define libdecor_frame_set_minimized (*WAYLAND_libdecor_frame_set_minimized)
#define libdecor_frame_set_maximized (*WAYLAND_libdecor_frame_set_maximized)
#define libdecor_frame_unset_maximized (*WAYLAND_libdecor_frame_unset_maximized)
#define libdecor_frame_set_fullscreen (*WAYLAND_libdecor_frame_set_fullscreen)
#define libdecor_frame_unset_fullscreen (*WAYLAND_libdecor_frame_unset_fullscreen)
#define libdecor_frame_set_capabilities (*WAYLAND_libdecor_frame_set_capabilities)
#define libdecor_frame_unset_capabilities (*WAYLAND_libdecor_frame_unset_capabilities)
#define libdecor_frame_has_capability (*WAYLAND_libdecor_frame_has_capability)
#define libdecor_frame_set_visibility (*WAYLAND_libdecor_frame_set_visibility)
#define libdecor_frame_is_visible (*WAYLAND_libdecor_frame_is_visible)
#define libdecor_frame_is_floating (*WAYLAND_libdecor_frame_is_floating)
#define libdecor_frame_set_parent (*WAYLAND_libdecor_frame_set_parent)
#define libdecor_frame_get_xdg_surface (*WAYLAND_libdecor_frame_get_xdg_surface)
#define libdecor_frame_get_xdg_toplevel (*WAYLAND_libdecor_frame_get_xdg_toplevel)
#define libdecor_frame_map (*WAYLAND_libdecor_frame_map)
#define libdecor_state_new (*WAYLAND_libdecor_state_new)
#define libdecor_state_free (*WAYLAND_libdecor_state_free)
#define libdecor_configuration_get_content_size (*WAYLAND_libdecor_configuration_get_content_size)
#define libdecor_configuration_get_window_state (*WAYLAND_libdecor_configuration_get_window_state)
#define libdecor_dispatch (*WAYLAND_libdecor_dispatch)

/* The extension protocols, generated at build time. */
#include "xdg-shell-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "primary-selection-unstable-v1-client-protocol.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "tablet-unstable-v2-client-protocol.h"
#include "qt-surface-extension-client-protocol.h"
#include "qt-windowmanager-client-protocol.h"
#include "qt-touch-extension-client-protocol.h"

extern "C" {

/* Module flags: 1 when every name of the module was found. */
extern int HUX_WAYLAND_HAVE_WAYLAND_CLIENT;
/* Test this before using any wl_egl_ name, because HUX_WAYLAND_LoadSymbols reports success without
   it. At 0 some of the module's pointers may still be set, since the lookups go on after a miss,
   so one non-null pointer doesn't show that the rest can be called. It is also 0 before the first
   load and again after the last unload. */
extern int HUX_WAYLAND_HAVE_WAYLAND_EGL;
/* Independent of the EGL flag: a miss among the cursor names lowers this one alone. Without it the
   wl_cursor_ names may lead to null pointers, so a caller needs another path for its pointer
   images. */
extern int HUX_WAYLAND_HAVE_WAYLAND_CURSOR;
/* One flag covers both the keymap and state functions and the compose functions, as they share one
   symbol list. A library that has the keymap calls but lacks a single listed compose call
   therefore counts as missing altogether, and key events have to be handled without xkb. */
extern int HUX_WAYLAND_HAVE_WAYLAND_XKB;
/* All the libdecor names stand or fall together, so a libdecor that opens but lacks one listed
   name reads as 0, the same as no libdecor at all. Check it before libdecor_new, the entry point
   to the rest; at 0 window decorations have to come from elsewhere. */
extern int HUX_WAYLAND_HAVE_WAYLAND_LIBDECOR;

/* 1 when the client module is there (loaded now or before), else 0 with
   the loader's error text. Loads nest; each success needs one unload. */
int HUX_WAYLAND_LoadSymbols(void);
/* Call it once for each load that returned 1, and not after a load that returned 0, which has
   already given back its own hold; an extra call would take away a hold that belongs to someone
   else. The last unload sets every WAYLAND_ pointer to null, the module flags to 0 and the
   interface copies to zero. Since the plain wl_, xkb_ and libdecor_ names dereference those
   pointers, proxies, keymaps, cursor themes and the display connection must be destroyed before
   it, as their destroy functions can't be reached afterwards. */
void HUX_WAYLAND_UnloadSymbols(void);

/* The first opened library that has the name; NULL clears *have. */
void *WAYLAND_GetSym(const char *name, int *have);
}

#endif
