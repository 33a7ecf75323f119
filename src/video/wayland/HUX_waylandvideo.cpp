/* The Wayland video device: the connection, the registry's globals, the
   choice of decorations, the application id and the teardown. */
#include "HUX_internal.h"

#include "HUX_waylandvideo.h"

#include <algorithm>

#include "HUX_waylandevents.h"
#include "HUX_waylandopengles.h"
#include "HUX_waylandwindow.h"
#include "HUX_scoped.h"
#include "core/linux/HUX_fileroot.h"
#include "events/HUX_events_c.h"
#include "video/HUX_egl_c.h"

namespace {

/* The proxy tags of the driver's own surfaces and outputs. */
const char *const surface_tag = "hux-window";
// The tag is the address of this variable, not the text it points at, so surface_tag and
// output_tag have to stay two separate objects that live as long as the program. Their strings are
// never compared.
const char *const output_tag = "hux-output";

}  // namespace

HUX_INTERNAL void Wayland_RegisterSurface(struct wl_surface *surface)
{
    // libwayland stores the tag in the proxy itself, so the mark needs no table and goes away with
    // the surface. Setting it again just writes the same pointer.
    wl_proxy_set_tag((struct wl_proxy *)surface, &surface_tag);
}

HUX_INTERNAL void Wayland_RegisterOutput(struct wl_output *output)
{
    wl_proxy_set_tag((struct wl_proxy *)output, &output_tag);
}

HUX_INTERNAL HUX_bool Wayland_IsOwnSurface(struct wl_surface *surface)
{
    // A proxy made by other code in the process, such as a toolkit or libdecor sharing the
    // connection, carries another tag or none and so compares false. This has to be asked before
    // the proxy's user data is read as one of the driver's own records.
    return wl_proxy_get_tag((struct wl_proxy *)surface) == &surface_tag;
}

HUX_INTERNAL HUX_bool Wayland_IsOwnOutput(struct wl_output *output)
{
    return wl_proxy_get_tag((struct wl_proxy *)output) == &output_tag;
}

HUX_INTERNAL int Wayland_VideoReconnect(HUX_VideoDevice *)
{
    return 0;
}

namespace {

/* The application id: the environment's, else the executable's name. */
char *GetClassName(void)
{
    // A variable set to an empty string counts as unset: with HUX_VIDEO_WAYLAND_WMCLASS="" and
    // HUX_VIDEO_X11_WMCLASS="game" the result is "game". The environment's string is duplicated
    // because the caller keeps the result in app_id, and Wayland_VideoQuit releases that with
    // HUX_free.
    const char *name = HUX_getenv("HUX_VIDEO_WAYLAND_WMCLASS");
    if (name && *name) {
        return HUX_strdup(name);
    }
    name = HUX_getenv("HUX_VIDEO_X11_WMCLASS");
    if (name && *name) {
        return HUX_strdup(name);
    }
    return HUX_ExecutableName();
}

// libdecor calls this when its context fails. The error is only logged: data->libdecor keeps its
// value, and no window is told.
void HandleLibdecorError(struct libdecor *, enum libdecor_error error, const char *message)
{
    HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "libdecor error (%d): %s\n", (int)error, message);
}

constexpr struct libdecor_interface MakeLibdecorInterface(void)
{
    // The empty braces zero the whole struct, including the slots libdecor reserves for later
    // callbacks. Setting error by name then leaves those slots null whatever their number or
    // order.
    struct libdecor_interface iface { };
    iface.error = HandleLibdecorError;
    return iface;
}

// libdecor keeps the pointer handed to libdecor_new instead of copying the struct, so this needs
// static storage.
struct libdecor_interface decor_interface = MakeLibdecorInterface();

// The tests run from strongest to weakest. The ALLOW hint set to false wins even over PREFER set
// to true. With both hints at their defaults, a compositor that announced xdg-decoration gives
// false, unless ignore_xdg is set, which gives true.
HUX_bool ShouldUseLibdecor(Wayland_VideoData *data, HUX_bool ignore_xdg)
{
    if (!HUX_WAYLAND_HAVE_WAYLAND_LIBDECOR) {
        return HUX_FALSE;
    }
    if (!HUX_GetHintBoolean("HUX_VIDEO_WAYLAND_ALLOW_LIBDECOR", HUX_TRUE)) {
        return HUX_FALSE;
    }
    if (HUX_GetHintBoolean("HUX_VIDEO_WAYLAND_PREFER_LIBDECOR", HUX_FALSE)) {
        return HUX_TRUE;
    }
    if (ignore_xdg) {
        return HUX_TRUE;
    }
    // A null manager means "not announced" only after the registry's globals have been handled.
    // Before that it is null for every compositor and this would always choose libdecor.
    return !data->decoration_manager;
}

}  // namespace

HUX_INTERNAL HUX_bool Wayland_LoadLibdecor(Wayland_VideoData *data, HUX_bool ignore_xdg)
{
    // A context that exists is reused without asking the hints again, so the choice holds until
    // Wayland_VideoQuit drops it. A false result stores nothing, so a later call, for instance
    // with ignore_xdg set, can still create one.
    if (data->libdecor) {
        return HUX_TRUE;
    }
    if (!ShouldUseLibdecor(data, ignore_xdg)) {
        return HUX_FALSE;
    }
    data->libdecor = libdecor_new(data->display, &decor_interface);
    return data->libdecor != nullptr;
}

namespace {

// The compositor uses pings to find clients that hang. The pong has to carry the same serial, and
// it is sent only while events are being dispatched, so a program that stops pumping events can be
// shown as not responding.
void HandleWmBasePing(void *, struct xdg_wm_base *xdg, uint32_t serial)
{
    xdg_wm_base_pong(xdg, serial);
}

constexpr struct xdg_wm_base_listener WM_BASE_LISTENER = {HandleWmBasePing};

// The event is not used, but it needs a handler: libwayland aborts the program when an event
// arrives for a null listener entry.
void HandleWindowManagerHints(void *, struct qt_windowmanager *, int32_t) { }

void HandleWindowManagerQuit(void *, struct qt_windowmanager *)
{
    HUX_SendQuit();
}

constexpr struct qt_windowmanager_listener WINDOWMANAGER_LISTENER = {
    HandleWindowManagerHints,
    HandleWindowManagerQuit,
};

// Runs once for each global during dispatch, in whatever order the compositor announces them, so
// no branch may count on another having run. Interfaces that match no name are ignored, and the
// fields of globals that never appear stay null.
void HandleRegistryGlobal(void *data, struct wl_registry *, uint32_t id, const char *interface, uint32_t version)
{
    Wayland_VideoData *d = (Wayland_VideoData *)data;

    if (HUX_strcmp(interface, "wl_compositor") == 0) {
        // Binding above the announced version is a protocol error that ends the connection, and
        // binding above what the driver handles could bring unknown events. The minimum meets both
        // limits: an announced 6 binds 4, an announced 3 binds 3.
        d->compositor =
            Wayland_Bind<struct wl_compositor>(d, id, &wl_compositor_interface, std::min<uint32_t>(version, 4));
    } else if (HUX_strcmp(interface, "wl_output") == 0) {
        Wayland_AddDisplay(d, id);
    } else if (HUX_strcmp(interface, "wl_seat") == 0) {
        Wayland_AddSeat(d, id, version);
    } else if (HUX_strcmp(interface, "xdg_wm_base") == 0) {
        // Version 3 is the ceiling because later versions send further toplevel events, such as
        // configure_bounds from version 4, and these would need handlers of their own.
        d->xdg_wm_base =
            Wayland_Bind<struct xdg_wm_base>(d, id, &xdg_wm_base_interface, std::min<uint32_t>(version, 3));
        if (d->xdg_wm_base) {
            xdg_wm_base_add_listener(d->xdg_wm_base, &WM_BASE_LISTENER, nullptr);
        }
    } else if (HUX_strcmp(interface, "wl_shm") == 0) {
        // A plain 1 needs no minimum, as no global is announced below version 1.
        d->shm = Wayland_Bind<struct wl_shm>(d, id, &wl_shm_interface, 1);
    } else if (HUX_strcmp(interface, "zwp_relative_pointer_manager_v1") == 0) {
        Wayland_AddRelativePointerManager(d, id);
    } else if (HUX_strcmp(interface, "zwp_pointer_constraints_v1") == 0) {
        Wayland_AddPointerConstraints(d, id);
    } else if (HUX_strcmp(interface, "zwp_keyboard_shortcuts_inhibit_manager_v1") == 0) {
        d->shortcuts_inhibit_manager = Wayland_Bind<struct zwp_keyboard_shortcuts_inhibit_manager_v1>(
            d, id, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1);
    } else if (HUX_strcmp(interface, "zwp_idle_inhibit_manager_v1") == 0) {
        d->idle_inhibit_manager =
            Wayland_Bind<struct zwp_idle_inhibit_manager_v1>(d, id, &zwp_idle_inhibit_manager_v1_interface, 1);
    } else if (HUX_strcmp(interface, "xdg_activation_v1") == 0) {
        d->xdg_activation = Wayland_Bind<struct xdg_activation_v1>(d, id, &xdg_activation_v1_interface, 1);
    } else if (HUX_strcmp(interface, "zwp_text_input_manager_v3") == 0) {
        Wayland_AddTextInputManager(d, id, version);
    } else if (HUX_strcmp(interface, "wl_data_device_manager") == 0) {
        Wayland_AddDataDeviceManager(d, id, version);
    } else if (HUX_strcmp(interface, "zwp_primary_selection_device_manager_v1") == 0) {
        Wayland_AddPrimarySelectionDeviceManager(d, id, version);
    } else if (HUX_strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
        d->decoration_manager =
            Wayland_Bind<struct zxdg_decoration_manager_v1>(d, id, &zxdg_decoration_manager_v1_interface, 1);
    } else if (HUX_strcmp(interface, "zwp_tablet_manager_v2") == 0) {
        d->tablet_manager = Wayland_Bind<struct zwp_tablet_manager_v2>(d, id, &zwp_tablet_manager_v2_interface, 1);
        // The seat may be announced before or after this manager. If it is already there, the
        // tablet is attached now; otherwise only the stored manager remains for later use.
        if (d->seat_input) {
            Wayland_AddTablet(d->seat_input, d->tablet_manager);
        }
    } else if (HUX_strcmp(interface, "zxdg_output_manager_v1") == 0) {
        d->xdg_output_manager = Wayland_Bind<struct zxdg_output_manager_v1>(d, id, &zxdg_output_manager_v1_interface,
                                                                            std::min<uint32_t>(version, 3));
        // Outputs announced before this manager may already be bound, so they are gone over as
        // soon as it exists.
        Wayland_InitXdgOutput(d);
    } else if (HUX_strcmp(interface, "wp_viewporter") == 0) {
        d->viewporter = Wayland_Bind<struct wp_viewporter>(d, id, &wp_viewporter_interface, 1);
    } else if (HUX_strcmp(interface, "qt_touch_extension") == 0) {
        Wayland_CreateQtTouch(d, id);
    } else if (HUX_strcmp(interface, "qt_surface_extension") == 0) {
        d->qt_surface_extension = Wayland_Bind<struct qt_surface_extension>(d, id, &qt_surface_extension_interface, 1);
    } else if (HUX_strcmp(interface, "qt_windowmanager") == 0) {
        d->qt_windowmanager = Wayland_Bind<struct qt_windowmanager>(d, id, &qt_windowmanager_interface, 1);
        if (d->qt_windowmanager) {
            qt_windowmanager_add_listener(d->qt_windowmanager, &WINDOWMANAGER_LISTENER, d);
        }
    }
}

void HandleRegistryGlobalRemove(void *data, struct wl_registry *, uint32_t id)
{
    /* Only outputs go away; other globals keep what was bound. */
    Wayland_FreeDisplay((Wayland_VideoData *)data, id);
}

constexpr struct wl_registry_listener REGISTRY_LISTENER = {
    HandleRegistryGlobal,
    HandleRegistryGlobalRemove,
};

// Starts video on the connection that Wayland_CreateDevice opened. The first roundtrip collects
// the globals and the second the events of the objects bound from them, so steps that depend on a
// global must not move above the first.
int Wayland_VideoInit(HUX_VideoDevice *_this)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;

    if (HUX_WAYLAND_HAVE_WAYLAND_XKB) {
        data->xkb_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    }
    // When the XKB flag is off, the context is still null from the zeroed allocation, so this one
    // test covers both a missing library and a failed call.
    if (!data->xkb_context) {
        return HUX_SetError("Failed to create XKB context");
    }
    data->registry = wl_display_get_registry(data->display);
    if (!data->registry) {
        return HUX_SetError("Failed to get the Wayland registry");
    }
    // The listener has to be in place before the roundtrip below, since libwayland drops events
    // for a proxy without one. The data pointer given here is what both handlers cast back.
    wl_registry_add_listener(data->registry, &REGISTRY_LISTENER, data);

    /* Every global is bound now, and the outputs start describing themselves. */
    wl_display_roundtrip(data->display);
    // Without wl_compositor no surface can be created. It is the only global whose absence stops
    // the start; the others are optional at this point.
    if (!data->compositor) {
        return HUX_SetError("The Wayland compositor offers no wl_compositor");
    }

    /* The choice depends on whether xdg-decoration was announced. */
    Wayland_LoadLibdecor(data, HUX_FALSE);

    /* The outputs' descriptions register the displays. */
    wl_display_roundtrip(data->display);

    Wayland_InitMouse();
    data->app_id = GetClassName();
    wl_display_flush(data->display);
    Wayland_InitKeyboard(_this);
    Wayland_InitWin(data);

    // Cleared last, so that the displays found during both roundtrips are registered without
    // events, while an output plugged in later is reported.
    data->starting = 0;
    return 0;
}

// Takes down what Wayland_VideoInit built, users before the things they use: windows, mouse and
// outputs first, then the seat, then the managers, and the registry last. The display stays
// connected, because destroying proxies needs it.
void VideoCleanup(HUX_VideoDevice *_this)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;

    Wayland_QuitWin(data);
    Wayland_FiniMouse(data);

    Wayland_FreeAllDisplays(_this);

    Wayland_DestroySeat(data);
    Wayland_DestroyPointerConstraints(data);
    Wayland_DestroyRelativePointerManager(data);

    // Wayland_Destroy skips null, so globals the compositor never offered need no test here, and
    // it clears each pointer so that none is destroyed twice.
    Wayland_Destroy(data->xdg_activation, xdg_activation_v1_destroy);
    Wayland_Destroy(data->idle_inhibit_manager, zwp_idle_inhibit_manager_v1_destroy);
    Wayland_Destroy(data->shortcuts_inhibit_manager, zwp_keyboard_shortcuts_inhibit_manager_v1_destroy);

    Wayland_QuitKeyboard(_this);

    Wayland_Destroy(data->text_input_manager, zwp_text_input_manager_v3_destroy);
    if (data->xkb_context) {
        // This drops one reference. A keymap that is still alive holds its own and keeps the
        // context's memory until it is released.
        xkb_context_unref(data->xkb_context);
        data->xkb_context = nullptr;
    }

    Wayland_Destroy(data->qt_windowmanager, qt_windowmanager_destroy);
    Wayland_Destroy(data->qt_surface_extension, qt_surface_extension_destroy);
    Wayland_DestroyQtTouch(data);

    Wayland_Destroy(data->tablet_manager, zwp_tablet_manager_v2_destroy);
    Wayland_Destroy(data->data_device_manager, wl_data_device_manager_destroy);
    Wayland_Destroy(data->shm, wl_shm_destroy);
    Wayland_Destroy(data->xdg_wm_base, xdg_wm_base_destroy);
    Wayland_Destroy(data->decoration_manager, zxdg_decoration_manager_v1_destroy);
    Wayland_Destroy(data->xdg_output_manager, zxdg_output_manager_v1_destroy);
    Wayland_Destroy(data->viewporter, wp_viewporter_destroy);
    Wayland_Destroy(data->primary_selection_device_manager, zwp_primary_selection_device_manager_v1_destroy);
    Wayland_Destroy(data->compositor, wl_compositor_destroy);
    Wayland_Destroy(data->registry, wl_registry_destroy);
}

void Wayland_VideoQuit(HUX_VideoDevice *_this)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    VideoCleanup(_this);
    // The context was created on data->display, so it has to go before Wayland_DeleteDevice
    // disconnects. Clearing the pointer lets Wayland_LoadLibdecor decide afresh at the next start.
    if (data->libdecor) {
        libdecor_unref(data->libdecor);
        data->libdecor = nullptr;
    }
    HUX_free(data->app_id);
    data->app_id = nullptr;
}

// Undoes Wayland_CreateDevice and runs after Wayland_VideoQuit, when no proxy is left on the
// connection.
void Wayland_DeleteDevice(HUX_VideoDevice *device)
{
    Wayland_VideoData *data = (Wayland_VideoData *)device->driverdata;
    if (data->display) {
        // Destroy requests are only queued, and disconnecting does not send them, so they are
        // flushed first.
        wl_display_flush(data->display);
        wl_display_disconnect(data->display);
    }
    if (device->wakeup_lock) {
        HUX_DestroyMutex(device->wakeup_lock);
    }
    HUX_free(data);
    HUX_free(device);
    // This comes last because the Wayland calls above go through the loaded symbols.
    HUX_WAYLAND_UnloadSymbols();
}

}  // namespace

HUX_INTERNAL HUX_VideoDevice *Wayland_CreateDevice(void)
{
    // The symbols come first, as even wl_display_connect needs them. From here on, each failure
    // undoes the earlier steps in reverse order before returning null.
    if (!HUX_WAYLAND_LoadSymbols()) {
        return nullptr;
    }
    // A null name makes libwayland pick the socket from the environment, WAYLAND_DISPLAY or its
    // default. Failure is the ordinary result where no compositor runs, and no error is set for
    // it.
    struct wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        HUX_WAYLAND_UnloadSymbols();
        return nullptr;
    }

    hux::HeapPtr<Wayland_VideoData> data((Wayland_VideoData *)HUX_calloc(1, sizeof(Wayland_VideoData)));
    // The device is allocated only if the data was, so testing device alone covers both failures.
    // The zeroed memory matters as well: null proxies and null callbacks mean "absent" everywhere
    // else.
    hux::HeapPtr<HUX_VideoDevice> device(data ? (HUX_VideoDevice *)HUX_calloc(1, sizeof(HUX_VideoDevice)) : nullptr);
    if (!device) {
        wl_display_disconnect(display);
        HUX_WAYLAND_UnloadSymbols();
        HUX_OutOfMemory();
        return nullptr;
    }
    data->starting = 1;
    data->display = display;
    // Ownership moves to the device here. The local data is empty afterwards, which is why its
    // fields are set above, and Wayland_DeleteDevice frees the record through driverdata.
    device->driverdata = data.release();
    device->wakeup_lock = HUX_CreateMutex();

    device->VideoInit = Wayland_VideoInit;
    device->VideoQuit = Wayland_VideoQuit;
    device->GetDisplayBounds = Wayland_GetDisplayBounds;
    device->GetDisplayDPI = Wayland_GetDisplayDPI;
    device->SuspendScreenSaver = Wayland_SuspendScreenSaver;

    device->PumpEvents = Wayland_PumpEvents;
    device->WaitEventTimeout = Wayland_WaitEventTimeout;
    device->SendWakeupEvent = Wayland_SendWakeupEvent;

    device->GL_SwapWindow = Wayland_GLES_SwapWindow;
    device->GL_GetSwapInterval = Wayland_GLES_GetSwapInterval;
    device->GL_SetSwapInterval = Wayland_GLES_SetSwapInterval;
    device->GL_MakeCurrent = Wayland_GLES_MakeCurrent;
    device->GL_CreateContext = Wayland_GLES_CreateContext;
    device->GL_LoadLibrary = Wayland_GLES_LoadLibrary;
    // Unloading and address lookup need nothing specific to Wayland, so the shared EGL functions
    // are entered directly.
    device->GL_UnloadLibrary = HUX_EGL_UnloadLibrary;
    device->GL_GetProcAddress = HUX_EGL_GetProcAddress;
    device->GL_DeleteContext = Wayland_GLES_DeleteContext;

    device->CreateWindow = Wayland_CreateWindow;
    device->ShowWindow = Wayland_ShowWindow;
    device->HideWindow = Wayland_HideWindow;
    device->RaiseWindow = Wayland_RaiseWindow;
    device->SetWindowFullscreen = Wayland_SetWindowFullscreen;
    device->MaximizeWindow = Wayland_MaximizeWindow;
    device->MinimizeWindow = Wayland_MinimizeWindow;
    device->SetWindowMouseRect = Wayland_SetWindowMouseRect;
    device->SetWindowMouseGrab = Wayland_SetWindowMouseGrab;
    device->SetWindowKeyboardGrab = Wayland_SetWindowKeyboardGrab;
    device->RestoreWindow = Wayland_RestoreWindow;
    device->SetWindowBordered = Wayland_SetWindowBordered;
    device->SetWindowResizable = Wayland_SetWindowResizable;
    device->SetWindowSize = Wayland_SetWindowSize;
    device->SetWindowMinimumSize = Wayland_SetWindowMinimumSize;
    device->SetWindowMaximumSize = Wayland_SetWindowMaximumSize;
    device->SetWindowModalFor = Wayland_SetWindowModalFor;
    device->SetWindowTitle = Wayland_SetWindowTitle;
    device->GetWindowSizeInPixels = Wayland_GetWindowSizeInPixels;
    device->DestroyWindow = Wayland_DestroyWindow;
    device->SetWindowHitTest = Wayland_SetWindowHitTest;
    device->FlashWindow = Wayland_FlashWindow;
    device->GetWindowWMInfo = Wayland_GetWindowWMInfo;

    device->StartTextInput = Wayland_StartTextInput;
    device->StopTextInput = Wayland_StopTextInput;
    device->SetTextInputRect = Wayland_SetTextInputRect;
    device->HasScreenKeyboardSupport = Wayland_HasScreenKeyboardSupport;
    device->SetClipboardText = Wayland_SetClipboardText;
    device->GetClipboardText = Wayland_GetClipboardText;
    device->HasClipboardText = Wayland_HasClipboardText;
    device->SetPrimarySelectionText = Wayland_SetPrimarySelectionText;
    device->GetPrimarySelectionText = Wayland_GetPrimarySelectionText;
    device->HasPrimarySelectionText = Wayland_HasPrimarySelectionText;

    device->Vulkan_LoadLibrary = Wayland_Vulkan_LoadLibrary;
    device->Vulkan_UnloadLibrary = Wayland_Vulkan_UnloadLibrary;
    device->Vulkan_GetInstanceExtensions = Wayland_Vulkan_GetInstanceExtensions;
    device->Vulkan_CreateSurface = Wayland_Vulkan_CreateSurface;

    device->DeleteDevice = Wayland_DeleteDevice;
    // A Wayland client has no core request for changing an output's mode, so mode switching is
    // turned off for this driver.
    device->quirk_flags =
        HUX_VIDEO_QUIRK_DISABLE_DISPLAY_MODE_SWITCHING | HUX_VIDEO_QUIRK_DISABLE_UNSET_FULLSCREEN_ON_MINIMIZE;
    return device.release();
}
