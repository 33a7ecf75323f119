/* Windows on Wayland: the surface, its shell role (xdg toplevel, xdg popup
   or libdecor frame), decorations, title, and the handlers through which
   the compositor configures and closes it. */
#include "HUX_internal.h"

#include "HUX_waylandwindow.h"

#include <stdlib.h>

#include <algorithm>

#include "HUX_waylandevents.h"
#include "events/HUX_events_c.h"
#include "events/HUX_mouse_c.h"
#include "video/HUX_egl_c.h"
#include "HUX_scoped.h"

namespace {

/* Tooltips and popup menus sit this far from the pointer. */
constexpr int POPUP_POINTER_OFFSET = 8;

// Either bit is enough: Wayland_CreateWindow gives such a window the xdg popup role and keeps it
// away from libdecor.
constexpr uint32_t POPUP_FLAGS = HUX_WINDOW_TOOLTIP | HUX_WINDOW_POPUP_MENU;

// Already false while a hide is under way, before the hidden flag itself may be set.
HUX_bool IsVisible(const HUX_Window *window)
{
    return !window->is_hiding && !(window->flags & HUX_WINDOW_HIDDEN);
}

/* A dispatch that fails while a show waits for its configure loses the
   connection: one quit event, and the show ends. */
HUX_bool WaitForConfigure(Wayland_VideoData *viddata, const int *configured)
{
    // The flag is set by HandleXdgSurfaceConfigure or HandleFrameConfigure, which run inside the
    // dispatch below. A flag that is already set returns at once without reading the connection.
    while (!*configured) {
        wl_display_flush(viddata->display);
        // A negative result is a broken connection, so trying again would not help. The
        // disconnected flag is shared by all windows of the display and keeps a second failing
        // show from sending another quit.
        if (wl_display_dispatch(viddata->display) < 0) {
            if (!viddata->disconnected) {
                viddata->disconnected = 1;
                HUX_SendQuit();
            }
            return HUX_FALSE;
        }
    }
    return HUX_TRUE;
}

/* A size the compositor configures: false when it gives none (a side not
   above 0), else bounded by the largest size taken. */
HUX_bool TakeConfigureSize(int *width, int *height)
{
    // On false both values stay as they came in, so the caller must choose a size itself. One
    // missing side is enough: 0 by 600 counts as no size.
    if (*width <= 0 || *height <= 0) {
        return HUX_FALSE;
    }
    *width = std::min(*width, WAYLAND_MAX_SIZE);
    *height = std::min(*height, WAYLAND_MAX_SIZE);
    return HUX_TRUE;
}

// Second half of a configure for the xdg roles. HandleToplevelConfigure has by then stored the new
// size in the window, and here it is applied and acknowledged in one go.
void HandleXdgSurfaceConfigure(void *data, struct xdg_surface *xdg, uint32_t serial)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)data;
    HUX_Window *window = wind->window;
    /* The size came with the toplevel configure before this one. */
    Wayland_HandleResize(window, window->w, window->h, wind->scale);
    // The serial ties the answer to this configure; xdg-shell wants it sent before the commit that
    // carries the new state.
    xdg_surface_ack_configure(xdg, serial);
    // Ends the loop in WaitForConfigure when a show is waiting.
    wind->shell_surface.xdg.configured = 1;
}

constexpr struct xdg_surface_listener SHELL_SURFACE_LISTENER = {HandleXdgSurfaceConfigure};

// Works out the state and size but applies no size itself: it leaves them in the window and sets
// resize_event_due, and the xdg_surface configure that closes the sequence passes them to
// Wayland_HandleResize.
void HandleToplevelConfigure(void *data, struct xdg_toplevel *, int32_t width, int32_t height, struct wl_array *states)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)data;
    HUX_Window *window = wind->window;

    // Floating is what remains when the compositor names no fullscreen, maximized or tiled state,
    // so it starts true and those states clear it.
    HUX_bool fullscreen = HUX_FALSE, maximized = HUX_FALSE, floating = HUX_TRUE;
    const uint32_t *state = (const uint32_t *)states->data;
    // The array size is in bytes: 12 bytes hold 3 states. An empty array gives no states, hence a
    // floating window.
    const size_t count = states->size / sizeof(uint32_t);
    for (size_t i = 0; i < count; ++i) {
        switch (state[i]) {
        case XDG_TOPLEVEL_STATE_FULLSCREEN:
            fullscreen = HUX_TRUE;
            floating = HUX_FALSE;
            break;
        case XDG_TOPLEVEL_STATE_MAXIMIZED:
            maximized = HUX_TRUE;
            floating = HUX_FALSE;
            break;
        case XDG_TOPLEVEL_STATE_TILED_LEFT:
        case XDG_TOPLEVEL_STATE_TILED_RIGHT:
        case XDG_TOPLEVEL_STATE_TILED_TOP:
        case XDG_TOPLEVEL_STATE_TILED_BOTTOM: floating = HUX_FALSE; break;
        default: break;
        }
    }

    // Runs for both outcomes, so leaving fullscreen is noticed here as well as entering it.
    Wayland_UpdateWindowFullscreen(window, fullscreen);

    if (!fullscreen) {
        if (!TakeConfigureSize(&width, &height)) {
            /* The compositor leaves the size to the client. */
            width = wind->saved_width;
            height = wind->saved_height;
        }
        // A fixed-size window that floats keeps its windowed size whatever the compositor
        // suggests. When it is maximized or tiled it takes the configured size, without the limits
        // below.
        if (!(window->flags & HUX_WINDOW_RESIZABLE)) {
            if (floating) {
                width = window->windowed.w;
                height = window->windowed.h;
            }
        } else {
            // A maximum of 0 means no limit. The minimum is applied after the maximum, so it wins
            // if the two conflict. With a minimum of 200 and a maximum of 800, a configured width
            // of 1000 becomes 800 and one of 100 becomes 200.
            if (window->max_w > 0 && window->max_w <= width) {
                width = window->max_w;
            }
            if (width <= window->min_w) {
                width = window->min_w;
            }
            if (window->max_h > 0 && window->max_h <= height) {
                height = window->max_h;
            }
            if (height <= window->min_h) {
                height = window->min_h;
            }
        }
        // A window that is tiled or floating is reported as restored; the event does not tell the
        // two apart.
        HUX_SendWindowEvent(window, maximized ? HUX_WINDOWEVENT_MAXIMIZED : HUX_WINDOWEVENT_RESTORED, 0, 0);
        // Just floating sizes are remembered. A window floating at 800 by 600 and then maximized
        // to 1920 by 1080 still has 800 by 600 saved, and returns to it when the compositor later
        // sends 0 by 0.
        if (floating) {
            wind->saved_width = width;
            wind->saved_height = height;
        }
        // The new size is written to the window at once, so the later handler can no longer see a
        // difference by comparing. The flag carries the news that it changed.
        if (width != window->w || height != window->h) {
            window->w = width;
            window->h = height;
            wind->resize_event_due = 1;
        }
        return;
    }

    if (!TakeConfigureSize(&width, &height)) {
        // Zero stands for no size given. It is stored that way in the fullscreen_configure fields,
        // and further down it leaves the window's size alone.
        width = height = 0;
    }
    wind->fullscreen_configure_width = width;
    wind->fullscreen_configure_height = height;
    // Exclusive fullscreen replaces the configured size with the dimensions of the chosen mode, so
    // this must come after the configured size has been stored.
    if (Wayland_IsExclusiveFullscreen(window)) {
        Wayland_GetFullscreenDimensions(window, &width, &height, nullptr, nullptr);
    }
    if (width != 0 && height != 0 && (width != window->w || height != window->h)) {
        window->w = width;
        window->h = height;
        wind->resize_event_due = 1;
    }
    // The window may have gone fullscreen on an output with another scale. A changed scale calls
    // for a resize even when the size in window units is the same, because the buffer size depends
    // on it.
    if (window->flags & HUX_WINDOW_ALLOW_HIGHDPI) {
        const Wayland_OutputData *output = Wayland_GetWindowOutput(window);
        if (output && Wayland_FloatsDiffer(output->scale, wind->scale)) {
            wind->scale = output->scale;
            wind->resize_event_due = 1;
        }
    }
}

// Passes the wish on as an event and destroys nothing; the window stays until the application
// acts.
void HandleToplevelClose(void *data, struct xdg_toplevel *)
{
    HUX_SendWindowEvent(((Wayland_WindowData *)data)->window, HUX_WINDOWEVENT_CLOSE, 0, 0);
}

// The slots follow the order of the events in the protocol, so handlers cannot be reordered.
constexpr struct xdg_toplevel_listener TOPLEVEL_LISTENER = {
    HandleToplevelConfigure,
    HandleToplevelClose,
    nullptr, /* configure_bounds and wm_capabilities come from version 4 on */
    nullptr,
};

// The position and size the compositor settled on are ignored. The handler still has to exist,
// because libwayland aborts when an event arrives for an empty slot.
void HandlePopupConfigure(void *, struct xdg_popup *, int32_t, int32_t, int32_t, int32_t) { }

// The compositor has dismissed the popup, for instance. Its protocol objects stay alive until
// ReleasePopup destroys them.
void HandlePopupDone(void *data, struct xdg_popup *)
{
    HUX_SendWindowEvent(((Wayland_WindowData *)data)->window, HUX_WINDOWEVENT_CLOSE, 0, 0);
}

// Answers the reposition request in PopupWatch. The token is not compared, which is why that
// request can pass 0.
void HandlePopupRepositioned(void *, struct xdg_popup *, uint32_t) { }

constexpr struct xdg_popup_listener POPUP_LISTENER = {
    HandlePopupConfigure,
    HandlePopupDone,
    HandlePopupRepositioned,
};

/* Follows the pointer over the tooltip's parent. */
int PopupWatch(void *data, HUX_Event *event)
{
    // Runs for events of all types and windows, so it filters for motion over the one parent. The
    // coordinates are relative to that parent: a pointer at 100, 50 puts the tooltip at offset
    // 108, 58.
    if (event->type == HUX_MOUSEMOTION) {
        HUX_Window *window = (HUX_Window *)data;
        Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
        if (event->mousemotion.windowid == wind->shell_surface.xdg.roleobj.popup.parent_id) {
            xdg_positioner_set_offset(wind->shell_surface.xdg.roleobj.popup.xdg_positioner,
                                      event->mousemotion.x + POPUP_POINTER_OFFSET,
                                      event->mousemotion.y + POPUP_POINTER_OFFSET);
            // The popup keeps no link to the positioner, so a changed offset takes effect only
            // through this request. It exists from xdg_popup version 3 on, which CreatePopup
            // checks before adding the watch.
            xdg_popup_reposition(wind->shell_surface.xdg.roleobj.popup.xdg_popup,
                                 wind->shell_surface.xdg.roleobj.popup.xdg_positioner, 0);
        }
    }
    return 1;
}

// The magic field holds the address of a member of the video device, so the test ties the window
// to this device. A null window gives false.
HUX_bool IsLiveWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    return window && window->magic == &_this->window_magic;
}

// Destroys a popup together with the popups opened from it. Null windows, windows without driver
// data and popups already released return early, so it may be called again for the same window.
void ReleasePopup(HUX_VideoDevice *_this, HUX_Window *popup)
{
    if (!IsLiveWindow(_this, popup) || !popup->driverdata) {
        return;
    }
    Wayland_WindowData *popupdata = (Wayland_WindowData *)popup->driverdata;
    auto &role = popupdata->shell_surface.xdg.roleobj.popup;
    if (!role.xdg_popup) {
        return;
    }

    // xdg-shell wants nested popups destroyed from the topmost down. If A has child B and B has
    // child C, a call for A destroys C, then B, then A.
    if (role.child) {
        ReleasePopup(_this, role.child);
        role.child = nullptr;
    }
    /* The parent's link goes with the popup, so it never names a window
       that is gone. */
    HUX_Window *parent = HUX_GetWindowFromID(role.parent_id);
    // The parent is looked up by its id and not kept as a pointer, so a parent that was destroyed
    // earlier simply is not found.
    if (parent && parent->driverdata) {
        Wayland_WindowData *parentdata = (Wayland_WindowData *)parent->driverdata;
        // Popup parents alone carry a child link; the role test keeps toplevel and libdecor
        // parents from being read as popups.
        if (parentdata->shell_role == WAYLAND_SURFACE_XDG_POPUP &&
            parentdata->shell_surface.xdg.roleobj.popup.child == popup) {
            parentdata->shell_surface.xdg.roleobj.popup.child = nullptr;
        }
    }
    // The same test as in CreatePopup, so the watch is removed when it was added. It has to come
    // before the destroy calls: it reads the version from the popup, and PopupWatch uses both
    // objects.
    if ((popup->flags & HUX_WINDOW_TOOLTIP) && xdg_popup_get_version(role.xdg_popup) >= 3) {
        HUX_DelEventWatch(PopupWatch, popup);
    }
    xdg_popup_destroy(role.xdg_popup);
    xdg_positioner_destroy(role.xdg_positioner);
    // A null xdg_popup marks the popup as released and is what the early return above tests.
    role.xdg_popup = nullptr;
    role.xdg_positioner = nullptr;
}

// A libdecor window has its xdg_surface inside the frame, so popups can hang off either kind of
// window. The result is null when the window has no shell surface at the moment.
struct xdg_surface *GetXdgSurface(Wayland_WindowData *wind)
{
    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        return wind->shell_surface.decor.decor_frame
            ? libdecor_frame_get_xdg_surface(wind->shell_surface.decor.decor_frame)
            : nullptr;
    }
    return wind->shell_surface.xdg.xdg_surface;
}

/* The popup hangs off the window under the pointer; without one it is made
   a toplevel. */
HUX_bool CreatePopup(Wayland_VideoData *c, Wayland_WindowData *data)
{
    HUX_Window *window = data->window;
    HUX_Window *parent = HUX_GetMouseFocus();
    Wayland_WindowData *parentdata = parent ? (Wayland_WindowData *)parent->driverdata : nullptr;
    struct xdg_surface *parent_surface = parentdata ? GetXdgSurface(parentdata) : nullptr;
    // Returns before anything is changed or created, so Wayland_ShowWindow can switch the window
    // to the toplevel role and go on with the same xdg_surface.
    if (!parent_surface) {
        return HUX_FALSE;
    }
    auto &role = data->shell_surface.xdg.roleobj.popup;
    role.parent_id = HUX_GetWindowID(parent);
    role.child = nullptr;
    if (parentdata->shell_role == WAYLAND_SURFACE_XDG_POPUP) {
        // A popup holds a single child link, so an earlier child must be released before another
        // one opens from the same popup.
        HUX_assert(parentdata->shell_surface.xdg.roleobj.popup.child == nullptr);
        parentdata->shell_surface.xdg.roleobj.popup.child = window;
    }

    /* A positioner needs a size and an anchor rectangle to be complete; the
       offset is then from the parent's corner. */
    const HUX_Mouse *mouse = HUX_GetMouse();
    role.xdg_positioner = xdg_wm_base_create_positioner(c->xdg_wm_base);
    xdg_positioner_set_size(role.xdg_positioner, window->w, window->h);
    // A one-pixel anchor in the parent's corner with gravity to the bottom right makes the offset
    // the popup's top left position. With the mouse at 30, 40 that is 38, 48.
    xdg_positioner_set_anchor_rect(role.xdg_positioner, 0, 0, 1, 1);
    xdg_positioner_set_anchor(role.xdg_positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(role.xdg_positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_offset(role.xdg_positioner, mouse->x + POPUP_POINTER_OFFSET, mouse->y + POPUP_POINTER_OFFSET);
    role.xdg_popup = xdg_surface_get_popup(data->shell_surface.xdg.xdg_surface, parent_surface, role.xdg_positioner);
    // This listener gets the window data, while the event watch below gets the window itself.
    // PopupWatch casts accordingly, so the two must not be swapped.
    xdg_popup_add_listener(role.xdg_popup, &POPUP_LISTENER, data);

    // Tooltips follow the pointer where the compositor can reposition popups. Popup menus, and
    // tooltips on older versions, stay where they opened.
    if ((window->flags & HUX_WINDOW_TOOLTIP) && xdg_popup_get_version(role.xdg_popup) >= 3) {
        HUX_AddEventWatch(PopupWatch, window);
    }
    return HUX_TRUE;
}

// Expects the xdg_surface to exist already; Wayland_ShowWindow makes it just before.
void CreateToplevel(Wayland_VideoData *c, Wayland_WindowData *data)
{
    struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(data->shell_surface.xdg.xdg_surface);
    data->shell_surface.xdg.roleobj.xdg_toplevel = toplevel;
    if (c->app_id) {
        xdg_toplevel_set_app_id(toplevel, c->app_id);
    }
    xdg_toplevel_add_listener(toplevel, &TOPLEVEL_LISTENER, data);
}

// For libdecor windows this does the work of both xdg handlers: it reads the states, chooses a
// size, applies it, and commits the frame with the configuration as the answer.
void HandleFrameConfigure(struct libdecor_frame *frame, struct libdecor_configuration *configuration, void *user_data)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)user_data;
    HUX_Window *window = wind->window;
    float scale = wind->scale;

    enum libdecor_window_state window_state;
    // A configuration without states counts as no state at all, which makes the window floating
    // and unfocused.
    if (!libdecor_configuration_get_window_state(configuration, &window_state)) {
        window_state = LIBDECOR_WINDOW_STATE_NONE;
    }
    const HUX_bool fullscreen = (window_state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
    const HUX_bool maximized = (window_state & LIBDECOR_WINDOW_STATE_MAXIMIZED) != 0;
    const HUX_bool focused = (window_state & LIBDECOR_WINDOW_STATE_ACTIVE) != 0;
    const HUX_bool tiled = (window_state &
                            (LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                             LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM)) != 0;
    const HUX_bool floating = !fullscreen && !maximized && !tiled;

    Wayland_UpdateWindowFullscreen(window, fullscreen);

    if (!fullscreen) {
        HUX_SendWindowEvent(window, maximized ? HUX_WINDOWEVENT_MAXIMIZED : HUX_WINDOWEVENT_RESTORED, 0, 0);
    }
    HUX_SendWindowEvent(window, focused ? HUX_WINDOWEVENT_FOCUS_GAINED : HUX_WINDOWEVENT_FOCUS_LOST, 0, 0);

    int width = 0, height = 0;
    if (!fullscreen) {
        // Outside fullscreen a fixed-size window takes its windowed size in all states. For a
        // resizable one resize_after_floating asks for the same once, at the next floating
        // configure, and is cleared on use.
        if (!(window->flags & HUX_WINDOW_RESIZABLE) || (floating && wind->resize_after_floating)) {
            width = window->windowed.w;
            height = window->windowed.h;
            wind->resize_after_floating = 0;
        } else {
            HUX_bool have_size = HUX_FALSE;
            // The size libdecor offers is used for a visible window that is maximized or tiled, or
            // that was floating at the previous configure too. The first floating configure after
            // another state falls through to the saved size.
            if ((!floating || wind->last_configure_floating) && IsVisible(window)) {
                have_size = libdecor_configuration_get_content_size(configuration, frame, &width, &height) &&
                    TakeConfigureSize(&width, &height);
            }
            if (!have_size) {
                if (floating) {
                    /* Back from maximized or tiled: the earlier floating size. */
                    width = wind->saved_width;
                    height = wind->saved_height;
                } else {
                    // A maximized or tiled window without a usable size keeps the one it has.
                    width = window->w;
                    height = window->h;
                }
            }
        }
    } else {
        // As in the xdg handler, 0 in the fullscreen_configure fields records that the compositor
        // gave no size. Here the window's current size stands in for the resize.
        if (libdecor_configuration_get_content_size(configuration, frame, &width, &height) &&
            TakeConfigureSize(&width, &height)) {
            wind->fullscreen_configure_width = width;
            wind->fullscreen_configure_height = height;
        } else {
            width = window->w;
            height = window->h;
            wind->fullscreen_configure_width = 0;
            wind->fullscreen_configure_height = 0;
        }
        // Comes after the configured size has been stored, as the exclusive mode's dimensions
        // overwrite the local width and height.
        if (Wayland_IsExclusiveFullscreen(window)) {
            Wayland_GetFullscreenDimensions(window, &width, &height, nullptr, nullptr);
        }
        if (window->flags & HUX_WINDOW_ALLOW_HIGHDPI) {
            if (const Wayland_OutputData *output = Wayland_GetWindowOutput(window)) {
                scale = output->scale;
            }
        }
    }

    // Fullscreen, maximized and tiled sizes are kept out, so the saved size is the one to come
    // back to.
    if (floating) {
        wind->saved_width = width;
        wind->saved_height = height;
    }
    // Must follow the choice of size above, which reads the value left by the previous configure.
    wind->last_configure_floating = floating;

    // Comes before the frame's state is made, because that state is built from applied_width and
    // applied_height and not from the size asked for.
    const HUX_bool redraw = Wayland_HandleResize(window, width, height, scale);
    wind->shell_surface.decor.configured = 1;

    struct libdecor_state *state = libdecor_state_new(wind->applied_width, wind->applied_height);
    // Passing the configuration along acknowledges this configure. The state object serves this
    // one call and is freed right after it.
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);

    // Changing capabilities can make libdecor commit the frame again with its last content size,
    // so this waits until the new size has been committed.
    Wayland_SetWindowResizable(HUX_GetVideoDevice(), window, (window->flags & HUX_WINDOW_RESIZABLE) != 0);

    /* The frame just drawn (activation, states) shows with the window's
       next commit, and libdecor dropped the buffers on show. When the window
       keeps its size nothing else has to be drawn for it: commit now. A new
       size comes with the application's next frame. */
    if (!redraw) {
        wl_surface_commit(wind->surface);
    }
}

void HandleFrameClose(struct libdecor_frame *, void *user_data)
{
    HUX_SendWindowEvent(((Wayland_WindowData *)user_data)->window, HUX_WINDOWEVENT_CLOSE, 0, 0);
}

/* libdecor drew the frame anew (the pointer over it, say) and dropped the
   buffers on show: they come back with the window's commit, which cannot
   wait for the application to draw. */
void HandleFrameCommit(struct libdecor_frame *, void *user_data)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)user_data;
    wl_surface_commit(wind->surface);
    // The commit brought back the old contents; the event lets the application draw new ones when
    // it is ready.
    HUX_SendWindowEvent(wind->window, HUX_WINDOWEVENT_EXPOSED, 0, 0);
}

constexpr struct libdecor_frame_interface MakeFrameInterface(void)
{
    // The empty braces zero the whole struct, so slots without a handler are null and not garbage.
    struct libdecor_frame_interface iface { };
    iface.configure = HandleFrameConfigure;
    iface.close = HandleFrameClose;
    iface.commit = HandleFrameCommit;
    return iface;
}

// Not const because libdecor_decorate takes a plain pointer, and at namespace scope because
// libdecor keeps that pointer for as long as the frame lives.
struct libdecor_frame_interface frame_interface = MakeFrameInterface();

/* The compositor refuses server-side decorations: client-side ones through
   libdecor, when it can be had. */
void HandleDecorationConfigure(void *data, struct zxdg_toplevel_decoration_v1 *, uint32_t mode)
{
    HUX_Window *window = (HUX_Window *)data;
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    // Client-side mode is what Wayland_SetWindowBordered asks for when a window is borderless, so
    // there it is the expected answer. It counts as a refusal just for a window that wants
    // borders.
    if (mode != ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE || (window->flags & HUX_WINDOW_BORDERLESS)) {
        return;
    }
    // Without libdecor the window stays an xdg toplevel, and no frame is drawn for it here.
    if (!Wayland_LoadLibdecor(wind->video_data, HUX_TRUE)) {
        return;
    }
    HUX_VideoDevice *device = HUX_GetVideoDevice();
    wl_display_roundtrip(wind->video_data->display);
    // The hide has to run under the old role, since it uses the role to find the decoration,
    // toplevel and xdg_surface to destroy. Only then may the fields be wiped and the role changed.
    Wayland_HideWindow(device, window);
    // Clears the configured flag along with the old pointers, so the show below creates a frame
    // and waits for that frame's own configure.
    HUX_zero(wind->shell_surface);
    wind->shell_role = WAYLAND_SURFACE_LIBDECOR;
    // A hidden window keeps the new role and gets its frame at its next show.
    if (IsVisible(window)) {
        Wayland_ShowWindow(device, window);
    }
}

constexpr struct zxdg_toplevel_decoration_v1_listener DECORATION_LISTENER = {
    HandleDecorationConfigure,
};

/* Unmaps the surface; a libdecor frame it has is shown or hidden with it
   and takes the application id again. */
void UnmapSurface(const Wayland_VideoData *c, Wayland_WindowData *wind, bool frame_visible)
{
    // Committing a null buffer is how Wayland unmaps a surface. It also meets the xdg-shell rule
    // that a surface must have no buffer when an xdg_surface is made for it.
    wl_surface_attach(wind->surface, nullptr, 0, 0);
    wl_surface_commit(wind->surface);
    struct libdecor_frame *frame =
        wind->shell_role == WAYLAND_SURFACE_LIBDECOR ? wind->shell_surface.decor.decor_frame : nullptr;
    if (frame) {
        libdecor_frame_set_visibility(frame, frame_visible);
        if (c->app_id) {
            libdecor_frame_set_app_id(frame, c->app_id);
        }
    }
}

}  // namespace

// Gives the surface its role objects, sends title and state, waits for the first configure, then
// settles decorations and activation. If the connection is lost during the wait it returns early
// and skips the rest.
HUX_INTERNAL void Wayland_ShowWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    Wayland_VideoData *c = (Wayland_VideoData *)_this->driverdata;
    Wayland_WindowData *data = (Wayland_WindowData *)window->driverdata;

    /* A second show starts from an unmapped surface. */
    UnmapSurface(c, data, true);

    if (data->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        // The frame outlives a hide, which merely makes it invisible, so a later show finds it and
        // skips this part.
        if (!data->shell_surface.decor.decor_frame) {
            data->shell_surface.decor.decor_frame =
                libdecor_decorate(c->libdecor, data->surface, &frame_interface, data);
            if (!data->shell_surface.decor.decor_frame) {
                HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "Failed to create libdecor frame!");
            } else {
                if (c->app_id) {
                    libdecor_frame_set_app_id(data->shell_surface.decor.decor_frame, c->app_id);
                }
                // Mapping makes libdecor start the configure exchange, which is why the libdecor
                // branch further down waits without a commit of its own.
                libdecor_frame_map(data->shell_surface.decor.decor_frame);
            }
        }
    } else if (c->xdg_wm_base) {
        // Made anew at a show, because Wayland_HideWindow destroys it.
        data->shell_surface.xdg.xdg_surface = xdg_wm_base_get_xdg_surface(c->xdg_wm_base, data->surface);
        xdg_surface_set_user_data(data->shell_surface.xdg.xdg_surface, data);
        xdg_surface_add_listener(data->shell_surface.xdg.xdg_surface, &SHELL_SURFACE_LISTENER, data);
        if (data->shell_role == WAYLAND_SURFACE_XDG_POPUP && !CreatePopup(c, data)) {
            // The change of role stays with the window, so later calls treat it as a toplevel too,
            // titles and decorations included.
            data->shell_role = WAYLAND_SURFACE_XDG_TOPLEVEL;
        }
        if (data->shell_role == WAYLAND_SURFACE_XDG_TOPLEVEL) {
            CreateToplevel(c, data);
        }
    }

    // On the xdg path these requests go out before the first commit, so the first configure can
    // already take the maximized state into account.
    Wayland_SetWindowTitle(_this, window);
    if (window->flags & HUX_WINDOW_MAXIMIZED) {
        Wayland_MaximizeWindow(_this, window);
    }
    if (window->flags & HUX_WINDOW_MINIMIZED) {
        Wayland_MinimizeWindow(_this, window);
    }

    /* The first configure gives the size. */
    if (data->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        // Without a frame no configure would come and the wait would not end.
        if (data->shell_surface.decor.decor_frame && !WaitForConfigure(c, &data->shell_surface.decor.configured)) {
            return;
        }
    } else if (c->xdg_wm_base) {
        // xdg-shell sends the first configure only after a commit without a buffer, so this must
        // come before the wait.
        wl_surface_commit(data->surface);
        if (data->shell_surface.xdg.xdg_surface && !WaitForConfigure(c, &data->shell_surface.xdg.configured)) {
            return;
        }
        if (data->shell_role == WAYLAND_SURFACE_XDG_TOPLEVEL && c->decoration_manager) {
            data->decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(
                c->decoration_manager, data->shell_surface.xdg.roleobj.xdg_toplevel);
            // The user data here is the window, unlike the window data the other listeners get;
            // HandleDecorationConfigure casts to match.
            zxdg_toplevel_decoration_v1_add_listener(data->decoration, &DECORATION_LISTENER, window);
        }
    } else {
        wl_surface_commit(data->surface);
    }

    if (data->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        // A new frame is visible by default, so just the borderless case needs a call.
        if (data->shell_surface.decor.decor_frame && (window->flags & HUX_WINDOW_BORDERLESS)) {
            Wayland_SetWindowBordered(_this, window, HUX_FALSE);
        }
    } else {
        // Asks for server-side or client-side mode. The compositor's reply reaches
        // HandleDecorationConfigure, which may move the window to libdecor.
        Wayland_SetWindowBordered(_this, window, !(window->flags & HUX_WINDOW_BORDERLESS));
    }

    /* Only the first window shown takes the launcher's token. */
    const char *token = HUX_getenv("XDG_ACTIVATION_TOKEN");
    if (c->xdg_activation && token) {
        xdg_activation_v1_activate(c->xdg_activation, token, data->surface);
        // Removing the variable keeps windows shown later, and programs started from here, from
        // using the same token again.
        unsetenv("XDG_ACTIVATION_TOKEN");
    }

    // Handlers run inside this call. HandleDecorationConfigure may be one of them and hide the
    // window and show it again, so the role and the shell objects can differ afterwards.
    wl_display_roundtrip(c->display);
}

// Takes the shell objects down from the outside in and keeps the wl_surface, so the window can be
// shown again. A libdecor frame is kept too and just made invisible.
HUX_INTERNAL void Wayland_HideWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    Wayland_VideoData *c = (Wayland_VideoData *)_this->driverdata;
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;

    // The protocol wants the decoration object gone before the toplevel it belongs to.
    if (wind->decoration) {
        zxdg_toplevel_decoration_v1_destroy(wind->decoration);
        wind->decoration = nullptr;
    }
    UnmapSurface(c, wind, false);

    if (wind->shell_role != WAYLAND_SURFACE_LIBDECOR && c->xdg_wm_base) {
        // The role object, popup or toplevel, has to go before its xdg_surface; the other order is
        // a protocol error.
        if (wind->shell_role == WAYLAND_SURFACE_XDG_POPUP) {
            ReleasePopup(_this, window);
        } else if (wind->shell_surface.xdg.roleobj.xdg_toplevel) {
            xdg_toplevel_destroy(wind->shell_surface.xdg.roleobj.xdg_toplevel);
            // The null also tells Wayland_SetWindowTitle that there is no toplevel to name while
            // the window is hidden.
            wind->shell_surface.xdg.roleobj.xdg_toplevel = nullptr;
        }
        if (wind->shell_surface.xdg.xdg_surface) {
            xdg_surface_destroy(wind->shell_surface.xdg.xdg_surface);
            wind->shell_surface.xdg.xdg_surface = nullptr;
        }
    }

    wl_display_roundtrip(c->display);
}

HUX_INTERNAL void Wayland_SetWindowBordered(HUX_VideoDevice *, HUX_Window *window, HUX_bool bordered)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    const Wayland_VideoData *viddata = wind->video_data;

    // Popups have no decorations to switch.
    if (wind->shell_role == WAYLAND_SURFACE_XDG_POPUP) {
        return;
    }
    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        if (wind->shell_surface.decor.decor_frame) {
            libdecor_frame_set_visibility(wind->shell_surface.decor.decor_frame, bordered);
        }
    } else if (viddata->decoration_manager && wind->decoration) {
        zxdg_toplevel_decoration_v1_set_mode(wind->decoration,
                                             bordered ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE
                                                      : ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
}

HUX_INTERNAL void Wayland_SetWindowResizable(HUX_VideoDevice *, HUX_Window *window, HUX_bool resizable)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    // A libdecor frame has a resize capability to switch. xdg-shell has no such switch, so there
    // resizing is governed by the minimum and maximum size.
    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        if (wind->shell_surface.decor.decor_frame) {
            if (resizable) {
                libdecor_frame_set_capabilities(wind->shell_surface.decor.decor_frame, LIBDECOR_ACTION_RESIZE);
            } else {
                libdecor_frame_unset_capabilities(wind->shell_surface.decor.decor_frame, LIBDECOR_ACTION_RESIZE);
            }
        }
    } else {
        Wayland_SetMinMaxDimensions(window, HUX_TRUE);
    }
}

HUX_INTERNAL void Wayland_SetWindowTitle(HUX_VideoDevice *_this, HUX_Window *window)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    Wayland_VideoData *viddata = (Wayland_VideoData *)_this->driverdata;
    const char *title = window->title ? window->title : "";

    if (wind->shell_role == WAYLAND_SURFACE_XDG_POPUP) {
        return;
    }
    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        // No frame yet, so there is nothing to name. The title stays in the window, and
        // Wayland_ShowWindow calls this again once the frame has been made.
        if (!wind->shell_surface.decor.decor_frame) {
            return;
        }
        libdecor_frame_set_title(wind->shell_surface.decor.decor_frame, title);
    } else {
        if (!wind->shell_surface.xdg.roleobj.xdg_toplevel) {
            return;
        }
        xdg_toplevel_set_title(wind->shell_surface.xdg.roleobj.xdg_toplevel, title);
    }
    // Sends the title out now instead of leaving it queued until the next dispatch or flush.
    wl_display_flush(viddata->display);
}

namespace {

// Which output the window will appear on is not known yet, so a high-DPI window starts with the
// largest scale found. Outputs at 1.0, 1.5 and 2.0 give 2.0; without that flag the scale is 1.0.
void EnterCreationScale(HUX_VideoDevice *_this, Wayland_WindowData *data)
{
    data->scale = 1.0f;
    if (!(data->window->flags & HUX_WINDOW_ALLOW_HIGHDPI)) {
        return;
    }
    for (int i = 0; i < _this->num_displays; ++i) {
        const Wayland_OutputData *output = (const Wayland_OutputData *)_this->displays[i].driverdata;
        // Displays without driver data are skipped, and a scale below 1.0 does not lower the start
        // value.
        if (output && output->scale > data->scale) {
            data->scale = output->scale;
        }
    }
}

}  // namespace

// Makes the surface, its frame callbacks and the EGL objects, and picks the shell role. The role
// objects themselves come with Wayland_ShowWindow.
HUX_INTERNAL int Wayland_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    Wayland_VideoData *c = (Wayland_VideoData *)_this->driverdata;
    Wayland_WindowData *data = hux::HeapObject<Wayland_WindowData>();
    if (!data) {
        return -1;
    }
    window->driverdata = data;

    /* Every window that is not a Vulkan one draws through EGL. */
    if (!(window->flags & (HUX_WINDOW_VULKAN | HUX_WINDOW_OPENGL))) {
        HUX_GL_LoadLibrary(nullptr);
        window->flags |= HUX_WINDOW_OPENGL;
    }
    // A Wayland client neither chooses nor learns a toplevel's position, so an undefined one is
    // simply taken as 0.
    if (window->x == (int)HUX_WINDOWPOS_UNDEFINED) {
        window->x = 0;
    }
    if (window->y == (int)HUX_WINDOWPOS_UNDEFINED) {
        window->y = 0;
    }

    data->window = window;
    data->video_data = c;
    EnterCreationScale(_this, data);
    // Seeds the floating size, so a first configure that leaves the size to the client has
    // something to fall back on.
    data->saved_width = window->windowed.w;
    data->saved_height = window->windowed.h;

    data->surface = wl_compositor_create_surface(c->compositor);
    wl_surface_add_listener(data->surface, &Wayland_surface_listener, data);
    Wayland_RegisterSurface(data->surface);

    // Needs the scale set above, and comes before wl_egl_window_create, which takes buffer_width
    // and buffer_height.
    Wayland_ConfigureWindowGeometry(window);

    if (window->flags & HUX_WINDOW_OPENGL) {
        // A queue of its own lets a buffer swap wait for its frame callback without dispatching
        // the window's other events.
        data->swap_frame_queue = wl_display_create_queue(c->display);
        data->swap_frame_surface = (struct wl_surface *)wl_proxy_create_wrapper(data->surface);
        // The queue is set on a wrapper and not on the surface, whose own events stay on the
        // default queue. Objects made through the wrapper, such as the callback below, start out
        // on the new queue.
        wl_proxy_set_queue((struct wl_proxy *)data->swap_frame_surface, data->swap_frame_queue);
        data->swap_frame_callback = wl_surface_frame(data->swap_frame_surface);
        wl_callback_add_listener(data->swap_frame_callback, &Wayland_swap_frame_listener, data);
    }

    data->damage_frame_callback = wl_surface_frame(data->surface);
    wl_callback_add_listener(data->damage_frame_callback, &Wayland_damage_frame_listener, data);

    if (c->qt_surface_extension) {
        data->qt_surface = qt_surface_extension_get_extended_surface(c->qt_surface_extension, data->surface);
        Wayland_QtSurfaceSubscribe(data->qt_surface, "HUX_QTWAYLAND_CONTENT_ORIENTATION");
        Wayland_QtSurfaceSubscribe(data->qt_surface, "HUX_QTWAYLAND_WINDOW_FLAGS");
    }

    if (window->flags & HUX_WINDOW_OPENGL) {
        if (!HUX_WAYLAND_HAVE_WAYLAND_EGL) {
            return HUX_SetError("libwayland-egl is not available");
        }
        // The EGL window is sized in buffer pixels, not window units, and must exist before the
        // EGL surface that draws to it.
        data->egl_window = wl_egl_window_create(data->surface, data->buffer_width, data->buffer_height);
        data->egl_surface = HUX_EGL_CreateSurface(_this, (NativeWindowType)(uintptr_t)data->egl_window);
        if (!data->egl_surface) {
            return -1; /* the EGL layer's text */
        }
    }

    if (data->qt_surface) {
        qt_extended_surface_set_user_data(data->qt_surface, data);
        qt_extended_surface_add_listener(data->qt_surface, &Wayland_qt_surface_listener, data);
    }

    // A pointer lock belongs to one surface, so a window made while the pointer is locked has to
    // be brought in here.
    if (c->pointer_locked) {
        Wayland_LockPointer(c->seat_input);
    }

    wl_display_flush(c->display);
    Wayland_SuspendScreenSaver(_this);

    // libdecor frames decorate toplevels, so popups take the xdg path even when it is loaded. With
    // neither interface no role is set here, and Wayland_ShowWindow just commits the surface.
    if (c->libdecor && !(window->flags & POPUP_FLAGS)) {
        data->shell_role = WAYLAND_SURFACE_LIBDECOR;
    } else if (c->xdg_wm_base) {
        data->shell_role = (window->flags & POPUP_FLAGS) ? WAYLAND_SURFACE_XDG_POPUP : WAYLAND_SURFACE_XDG_TOPLEVEL;
    }
    return 0;
}

// Frees what Wayland_CreateWindow made, users before the things they use. The null tests let it
// run on a window whose creation stopped halfway.
HUX_INTERNAL void Wayland_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    Wayland_VideoData *c = (Wayland_VideoData *)_this->driverdata;
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;

    if (c && wind) {
        if (wind->egl_surface) {
            HUX_EGL_DestroySurface(_this, wind->egl_surface);
        }
        // The EGL surface draws into this window and goes before it; this in turn goes before the
        // wl_surface it wraps.
        Wayland_Destroy(wind->egl_window, wl_egl_window_destroy);
        Wayland_Destroy(wind->idle_inhibitor, zwp_idle_inhibitor_v1_destroy);
        Wayland_Destroy(wind->activation_token, xdg_activation_token_v1_destroy);
        Wayland_Destroy(wind->viewport, wp_viewport_destroy);
        HUX_free(wind->entered_outputs);

        // The callback and the wrapper are attached to the swap queue, so both go before the queue
        // does.
        Wayland_Destroy(wind->swap_frame_callback, wl_callback_destroy);
        if (wind->swap_frame_surface) {
            wl_proxy_wrapper_destroy(wind->swap_frame_surface);
        }
        Wayland_Destroy(wind->swap_frame_queue, wl_event_queue_destroy);
        Wayland_Destroy(wind->damage_frame_callback, wl_callback_destroy);
        if (wind->qt_surface) {
            Wayland_QtSurfaceUnsubscribe(wind->qt_surface, "HUX_QTWAYLAND_CONTENT_ORIENTATION");
            Wayland_QtSurfaceUnsubscribe(wind->qt_surface, "HUX_QTWAYLAND_WINDOW_FLAGS");
            qt_extended_surface_destroy(wind->qt_surface);
        }
        /* The frame goes before the surface it decorates. */
        if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR && wind->shell_surface.decor.decor_frame) {
            libdecor_frame_unref(wind->shell_surface.decor.decor_frame);
        }
        // The seat must drop its references to this window while the surface and its data still
        // exist.
        Wayland_SeatForgetWindow(c, wind);
        if (wind->surface) {
            wl_surface_destroy(wind->surface);
        }
        HUX_free(wind);
        wl_display_flush(c->display);
    }
    // CreatePopup and ReleasePopup test this pointer, so a window without driver data is passed
    // over there.
    window->driverdata = nullptr;
}
