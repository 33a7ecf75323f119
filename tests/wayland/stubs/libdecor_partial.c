/* A libdecor that has every name the Wayland driver looks up but
   libdecor_frame_get_xdg_toplevel. */
#define STUB(name)   \
    void *name(void) \
    {                \
        return 0;    \
    }

/* Each line expands to a function with external linkage that takes nothing and returns a null
   pointer: STUB(libdecor_unref) defines void *libdecor_unref(void). Only the names count, since a
   lookup by name succeeds while a call does no work. A name the driver starts to look up has to be
   added here, or more than one symbol is absent. */
STUB(libdecor_unref)
STUB(libdecor_new)
STUB(libdecor_decorate)
STUB(libdecor_frame_unref)
STUB(libdecor_frame_set_title)
STUB(libdecor_frame_set_app_id)
STUB(libdecor_frame_set_max_content_size)
STUB(libdecor_frame_set_min_content_size)
STUB(libdecor_frame_resize)
STUB(libdecor_frame_move)
STUB(libdecor_frame_commit)
STUB(libdecor_frame_set_minimized)
STUB(libdecor_frame_set_maximized)
STUB(libdecor_frame_unset_maximized)
STUB(libdecor_frame_set_fullscreen)
STUB(libdecor_frame_unset_fullscreen)
STUB(libdecor_frame_set_capabilities)
STUB(libdecor_frame_unset_capabilities)
STUB(libdecor_frame_has_capability)
STUB(libdecor_frame_set_visibility)
STUB(libdecor_frame_is_visible)
STUB(libdecor_frame_is_floating)
STUB(libdecor_frame_set_parent)
STUB(libdecor_frame_get_xdg_surface)
STUB(libdecor_frame_map)
STUB(libdecor_state_new)
STUB(libdecor_state_free)
STUB(libdecor_configuration_get_content_size)
STUB(libdecor_configuration_get_window_state)
STUB(libdecor_dispatch)
