/* Single requests on Wayland windows: activation, grabs, screensaver
   inhibition, Qt surface hints and the window-system information. */
#include "HUX_internal.h"

#include "HUX_waylandwindow.h"

#include "HUX_waylandevents.h"
#include "core/linux/HUX_dbus.h"
#include "events/HUX_events_c.h"

namespace {

// Answers the commit made in ActivateWindow: the compositor delivers the token string, which is
// handed back to it to activate the window's surface. The token object has then served its
// purpose, so it is destroyed and the field cleared; a null field means that no request is
// pending.
void HandleActivationDone(void *data, struct xdg_activation_token_v1 *xdg_activation_token_v1, const char *token)
{
    Wayland_WindowData *window = (Wayland_WindowData *)data;
    // An answer counts only when it belongs to the request the window currently holds.
    if (xdg_activation_token_v1 == window->activation_token) {
        xdg_activation_v1_activate(window->video_data->xdg_activation, token, window->surface);
        xdg_activation_token_v1_destroy(window->activation_token);
        window->activation_token = nullptr;
    }
}

// libwayland keeps the pointer to a listener instead of copying it, so the table has to outlive
// every token; static storage guarantees that.
constexpr struct xdg_activation_token_v1_listener ACTIVATION_LISTENER = {HandleActivationDone};

// Starts an activation and returns before it has happened; the rest follows in
// HandleActivationDone once the compositor replies. Both surface and seat may be null, and serial
// is used only together with a seat.
void ActivateWindow(Wayland_VideoData *data, Wayland_WindowData *wind, struct wl_surface *surface, uint32_t serial,
                    struct wl_seat *seat)
{
    // The activation protocol is optional in a compositor. Without it the request is dropped and
    // the caller is not told.
    if (!data->xdg_activation) {
        return;
    }
    /* Only the newest request activates. */
    if (wind->activation_token) {
        // The field is overwritten below, so the old object must go first or its pointer would be
        // lost. A destroyed token delivers no further event.
        xdg_activation_token_v1_destroy(wind->activation_token);
    }
    wind->activation_token = xdg_activation_v1_get_activation_token(data->xdg_activation);
    xdg_activation_token_v1_add_listener(wind->activation_token, &ACTIVATION_LISTENER, wind);
    if (surface) {
        xdg_activation_token_v1_set_surface(wind->activation_token, surface);
    }
    if (seat) {
        xdg_activation_token_v1_set_serial(wind->activation_token, serial, seat);
    }
    // The commit closes the description of the request, so the surface and serial have to be set
    // before it.
    xdg_activation_token_v1_commit(wind->activation_token);
}

}  // namespace

// Names the window's own surface as the one asking. There is no input event behind the call, hence
// no seat, and the serial 0 is never sent.
HUX_INTERNAL void Wayland_RaiseWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    ActivateWindow((Wayland_VideoData *)_this->driverdata, wind, wind->surface, 0, nullptr);
}

// Uses the same token path as raising, but names neither a requesting surface nor a seat. How the
// request is shown is up to the compositor, and 0 is returned without waiting for its answer.
HUX_INTERNAL int Wayland_FlashWindow(HUX_VideoDevice *_this, HUX_Window *window, HUX_FlashOperation)
{
    ActivateWindow((Wayland_VideoData *)_this->driverdata, (Wayland_WindowData *)window->driverdata, nullptr, 0,
                   nullptr);
    return 0;
}

namespace {

// One missing extent is enough: 100 x 0 is empty, and so is a negative width. The position plays
// no part.
HUX_bool IsEmptyRect(const HUX_Rect &rect)
{
    return rect.w <= 0 || rect.h <= 0;
}

}  // namespace

// The pointer can be confined for two reasons, a rectangle or a grab, and is released here only
// when neither holds. The rectangle is read from the window, so the new one must be stored there
// before this call.
HUX_INTERNAL void Wayland_SetWindowMouseRect(HUX_VideoDevice *_this, HUX_Window *window)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    if (IsEmptyRect(window->mouse_rect) && !(window->flags & HUX_WINDOW_MOUSE_GRABBED)) {
        Wayland_UnconfinePointer(data->seat_input, window);
    } else {
        Wayland_ConfinePointer(data->seat_input, window);
    }
}

// Counterpart of Wayland_SetWindowMouseRect. Ending a grab while a rectangle of, say, 200 x 100 is
// set leaves the confinement in place, because the rectangle still asks for it.
HUX_INTERNAL void Wayland_SetWindowMouseGrab(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    if (grabbed) {
        Wayland_ConfinePointer(data->seat_input, window);
    } else if (IsEmptyRect(window->mouse_rect)) {
        Wayland_UnconfinePointer(data->seat_input, window);
    }
}

HUX_INTERNAL void Wayland_SetWindowKeyboardGrab(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    if (grabbed) {
        Wayland_GrabKeyboard(window, data->seat_input);
    } else {
        Wayland_UngrabKeyboard(window);
    }
}

HUX_INTERNAL int Wayland_SetWindowHitTest(HUX_Window *, HUX_bool)
{
    return 0; /* the pointer code runs the hit test */
}

HUX_INTERNAL int Wayland_SuspendScreenSaver(HUX_VideoDevice *_this)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    const HUX_bool suspend = _this->suspend_screensaver != 0;
    /* The desktop service first; idle inhibitors when it refuses. Leaving
       suspension drops every inhibitor, whatever the service answers. */
    if (HUX_DBus_ScreensaverInhibit(suspend) && suspend) {
        return 0;
    }
    // Without the idle inhibit protocol there is nothing left to try, and the call still reports
    // success.
    if (!data->idle_inhibit_manager) {
        return 0;
    }
    for (HUX_Window *window = _this->windows; window; window = window->next) {
        Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
        if (!wind) {
            continue;
        }
        // The test of the stored pointer keeps it to one inhibitor per window, so repeated calls
        // neither leak an object nor destroy one twice.
        if (suspend && !wind->idle_inhibitor) {
            wind->idle_inhibitor =
                zwp_idle_inhibit_manager_v1_create_inhibitor(data->idle_inhibit_manager, wind->surface);
        } else if (!suspend && wind->idle_inhibitor) {
            zwp_idle_inhibitor_v1_destroy(wind->idle_inhibitor);
            wind->idle_inhibitor = nullptr;
        }
    }
    return 0;
}

namespace {

/* Words of the Qt hints and the protocol values they stand for. */
struct QtHintWord {
    const char *word;
    int32_t value;
};

// Matched without regard to case, in a list separated by commas.
constexpr QtHintWord QT_ORIENTATIONS[] = {
    {"portrait", QT_EXTENDED_SURFACE_ORIENTATION_PRIMARYORIENTATION},
    {"landscape", QT_EXTENDED_SURFACE_ORIENTATION_LANDSCAPEORIENTATION},
    {"inverted-portrait", QT_EXTENDED_SURFACE_ORIENTATION_INVERTEDPORTRAITORIENTATION},
    {"inverted-landscape", QT_EXTENDED_SURFACE_ORIENTATION_INVERTEDLANDSCAPEORIENTATION},
};

// Matched with exact case, in a list separated by spaces.
constexpr QtHintWord QT_WINDOW_FLAGS[] = {
    {"OverridesSystemGestures", QT_EXTENDED_SURFACE_WINDOWFLAG_OVERRIDESSYSTEMGESTURES},
    {"StaysOnTop", QT_EXTENDED_SURFACE_WINDOWFLAG_STAYSONTOP},
    {"BypassWindowManager", QT_EXTENDED_SURFACE_WINDOWFLAG_BYPASSWINDOWMANAGER},
};

/* The values of the items of a list split at separator, or'ed. */
template <size_t N>
int32_t ParseQtHint(const char *value, char separator, const QtHintWord (&words)[N], bool ignore_case)
{
    int32_t result = 0;
    // For "portrait,landscape" the first item has length 8 and the next starts after the comma;
    // the last one has no separator and runs to the end. A null or empty value gives 0, and
    // unknown words or empty items add nothing.
    for (const char *item = value; item && *item;) {
        const char *end = HUX_strchr(item, separator);
        const size_t length = end ? (size_t)(end - item) : HUX_strlen(item);
        for (const QtHintWord &word : words) {
            // The items are not terminated, so the comparison is bounded by length. Comparing the
            // lengths first keeps a mere beginning such as "land" from matching "landscape".
            if (HUX_strlen(word.word) == length &&
                (ignore_case ? HUX_strncasecmp(item, word.word, length) : HUX_strncmp(item, word.word, length)) == 0) {
                result |= word.value;
            }
        }
        item = end ? end + 1 : nullptr;
    }
    return result;
}

// The userdata is the surface given to Wayland_QtSurfaceSubscribe. Each change replaces the whole
// setting, so removing a word from the hint clears its bit, and a null value sets 0.
void QtHintChanged(void *userdata, const char *name, const char *, const char *newValue)
{
    struct qt_extended_surface *qt_extended_surface = (struct qt_extended_surface *)userdata;
    if (!name) {
        return;
    }
    if (HUX_strcmp(name, "HUX_QTWAYLAND_CONTENT_ORIENTATION") == 0) {
        qt_extended_surface_set_content_orientation(qt_extended_surface,
                                                    ParseQtHint(newValue, ',', QT_ORIENTATIONS, true));
    } else if (HUX_strcmp(name, "HUX_QTWAYLAND_WINDOW_FLAGS") == 0) {
        qt_extended_surface_set_window_flags(qt_extended_surface, ParseQtHint(newValue, ' ', QT_WINDOW_FLAGS, false));
    }
}

// Left empty on purpose: libwayland aborts when an event arrives whose listener entry is null.
void HandleQtOnscreenVisibility(void *, struct qt_extended_surface *, int32_t) { }

void HandleQtGenericProperty(void *, struct qt_extended_surface *, const char *, struct wl_array *) { }

// Only reports the wish to close as a window event; the window is not destroyed here.
void HandleQtClose(void *data, struct qt_extended_surface *)
{
    HUX_SendWindowEvent(((Wayland_WindowData *)data)->window, HUX_WINDOWEVENT_CLOSE, 0, 0);
}

}  // namespace

// The callback keeps the bare surface pointer, so the subscription has to be removed before the
// surface is destroyed.
HUX_INTERNAL void Wayland_QtSurfaceSubscribe(struct qt_extended_surface *surface, const char *name)
{
    HUX_AddHintCallback(name, QtHintChanged, surface);
}

// Name, function and surface must be the same as at subscription, since together they identify the
// callback.
HUX_INTERNAL void Wayland_QtSurfaceUnsubscribe(struct qt_extended_surface *surface, const char *name)
{
    HUX_DelHintCallback(name, QtHintChanged, surface);
}

HUX_INTERNAL const struct qt_extended_surface_listener Wayland_qt_surface_listener = {
    HandleQtOnscreenVisibility,
    HandleQtGenericProperty,
    HandleQtClose,
};

// Fills in the native handles according to the version the caller wrote into info, which must
// therefore be set beforehand.
HUX_INTERNAL HUX_bool Wayland_GetWindowWMInfo(HUX_VideoDevice *_this, HUX_Window *window, HUX_SysWMinfo *info)
{
    Wayland_VideoData *viddata = (Wayland_VideoData *)_this->driverdata;
    const Wayland_WindowData *data = (const Wayland_WindowData *)window->driverdata;
    // Folds the version into one number for comparison: 2.0.15 gives 2 * 1000 + 0 * 100 + 15 =
    // 2015.
    const int version = info->version.major * 1000 + info->version.minor * 100 + info->version.patch;

    if (version < 2006) {
        info->subsystem = HUX_SYSWM_UNKNOWN;
        HUX_SetError("Version must be 2.0.6 or newer");
        return HUX_FALSE;
    }

    info->info.wl.display = viddata->display;
    info->info.wl.surface = data->surface;
    info->info.wl.shell_surface = nullptr;
    // Newer fields are written only for callers that state a version knowing them. An older caller
    // finds them untouched, not null.
    if (version >= 2015) {
        info->info.wl.egl_window = data->egl_window;
        struct xdg_surface *xdg_surface = nullptr;
        struct xdg_toplevel *xdg_toplevel = nullptr;
        struct xdg_popup *xdg_popup = nullptr;
        struct xdg_positioner *xdg_positioner = nullptr;
        // With libdecor the xdg objects belong to the frame and have to be asked for; without a
        // frame they stay null.
        if (data->shell_role == WAYLAND_SURFACE_LIBDECOR) {
            if (struct libdecor_frame *frame = data->shell_surface.decor.decor_frame) {
                xdg_surface = libdecor_frame_get_xdg_surface(frame);
                xdg_toplevel = libdecor_frame_get_xdg_toplevel(frame);
            }
        } else if (data->shell_surface.xdg.xdg_surface) {
            xdg_surface = data->shell_surface.xdg.xdg_surface;
            // The role decides which member of roleobj is valid, so it is checked before either
            // one is read. The handles of the other role are reported as null.
            if (data->shell_role == WAYLAND_SURFACE_XDG_TOPLEVEL) {
                xdg_toplevel = data->shell_surface.xdg.roleobj.xdg_toplevel;
            } else if (data->shell_role == WAYLAND_SURFACE_XDG_POPUP) {
                xdg_popup = data->shell_surface.xdg.roleobj.popup.xdg_popup;
                xdg_positioner = data->shell_surface.xdg.roleobj.popup.xdg_positioner;
            }
        }
        info->info.wl.xdg_surface = xdg_surface;
        if (version >= 2017) {
            info->info.wl.xdg_toplevel = xdg_toplevel;
            if (version >= 2022) {
                info->info.wl.xdg_popup = xdg_popup;
                info->info.wl.xdg_positioner = xdg_positioner;
            }
        }
    }
    info->subsystem = HUX_SYSWM_WAYLAND;
    return HUX_TRUE;
}
