/* GL on Wayland through EGL, with buffer swaps throttled by the
   compositor's frame callbacks on a private queue, and Vulkan surfaces. */
#include "HUX_internal.h"

#include "HUX_waylandopengles.h"

#include "HUX_waylandevents.h"
#include "HUX_waylandwindow.h"
#include "core/unix/HUX_poll.h"
#include "video/HUX_egl_c.h"

#define VK_USE_PLATFORM_WAYLAND_KHR
#include "video/HUX_vulkan_internal.h"

namespace {

Wayland_VideoData *VideoData(HUX_VideoDevice *_this)
{
    return (Wayland_VideoData *)_this->driverdata;
}

}  // namespace

HUX_INTERNAL int Wayland_GLES_LoadLibrary(HUX_VideoDevice *_this, const char *path)
{
    Wayland_VideoData *data = VideoData(_this);
    const int result = HUX_EGL_LoadLibrary(_this, path, (NativeDisplayType)data->display, 0);
    Wayland_PumpEvents(_this);
    wl_display_flush(data->display);
    return result;
}

HUX_INTERNAL HUX_GLContext Wayland_GLES_CreateContext(HUX_VideoDevice *_this, HUX_Window *window)
{
    HUX_GLContext context = HUX_EGL_CreateContext(_this, ((Wayland_WindowData *)window->driverdata)->egl_surface);
    wl_display_flush(VideoData(_this)->display);
    return context;
}

// Binds the window's EGL surface and the context, or unbinds when either is null. The result is
// that of the bind; a failure to set the interval is not reported.
HUX_INTERNAL int Wayland_GLES_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context)
{
    int result;
    if (window && context) {
        result = HUX_EGL_MakeCurrent(_this, ((Wayland_WindowData *)window->driverdata)->egl_surface, context);
    } else {
        result = HUX_EGL_MakeCurrent(_this, nullptr, nullptr);
    }
    wl_display_flush(VideoData(_this)->display);
    /* The swap waits for frames itself: EGL's own interval stays 0. */
    if (_this->egl_data) {
        _this->egl_data->eglSwapInterval(_this->egl_data->egl_display, 0);
    }
    return result;
}

HUX_INTERNAL int Wayland_GLES_SetSwapInterval(HUX_VideoDevice *_this, int interval)
{
    if (!_this->egl_data) {
        return HUX_SetError("EGL not initialized");
    }
    // Values are clamped to -1..1, so 5 becomes 1 and -3 becomes -1. The stored value is read by
    // Wayland_GLES_SwapWindow, where both 1 and -1 mean waiting, while EGL itself is given 0 so
    // that it does not wait a second time.
    if (interval > 1) {
        interval = 1;
    } else if (interval < -1) {
        interval = -1;
    }
    _this->egl_data->egl_swapinterval = interval;
    _this->egl_data->eglSwapInterval(_this->egl_data->egl_display, 0);
    return 0;
}

HUX_INTERNAL int Wayland_GLES_GetSwapInterval(HUX_VideoDevice *_this)
{
    if (!_this->egl_data) {
        HUX_SetError("EGL not initialized");
        return 0;
    }
    // The interval the application asked for, after clamping, not the 0 that EGL was given.
    return _this->egl_data->egl_swapinterval;
}

namespace {

// Runs when the compositor signals that a new frame may be drawn. A frame callback fires once, so
// the handler requests the next one to keep the chain going. That request is pending surface state
// and takes effect with the next commit, which eglSwapBuffers makes.
void HandleSwapFrameDone(void *data, struct wl_callback *cb, uint32_t)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)data;
    HUX_AtomicSet(&wind->frame_done, 1);
    /* The next callback comes to the private queue too. */
    wind->swap_frame_callback = wl_surface_frame(wind->swap_frame_surface);
    wl_callback_destroy(cb);
    wl_callback_add_listener(wind->swap_frame_callback, &Wayland_swap_frame_listener, data);
}

/* Ten frame times of the window's display, or a second without a rate. */
uint32_t SwapWaitLimit(HUX_Window *window)
{
    const HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    const int refresh = display ? display->current_mode.refresh_rate : 0;
    // The quotient is in milliseconds: ten frames at 60 Hz give 10000 / 60 = 166, at 144 Hz 69.
    // The limit keeps a window that gets no frame callbacks, for instance a covered one, from
    // stopping the application.
    return refresh > 0 ? (uint32_t)(10000 / refresh) : 1000;
}

/* Dispatches only the private queue, never a blocking read. */
void WaitForFrame(Wayland_VideoData *videodata, Wayland_WindowData *wind, uint32_t limit)
{
    struct wl_display *display = videodata->display;
    const uint64_t start = HUX_GetTicks64();
    while (HUX_AtomicGet(&wind->frame_done) == 0) {
        // Sends queued requests first, because the compositor cannot answer a commit that is still
        // in the client's buffer.
        wl_display_flush(display);
        // A nonzero result means the private queue already holds events. They are dispatched and
        // the loop tests frame_done again. After a zero result the thread has announced a read,
        // and each path below must either read or cancel it, or other reading threads would hang.
        if (wl_display_prepare_read_queue(display, wind->swap_frame_queue) != 0) {
            wl_display_dispatch_queue_pending(display, wind->swap_frame_queue);
            continue;
        }
        // Computed as signed so that a passed deadline turns negative instead of wrapping to a
        // huge wait. It is worked out anew each round, so events for other queues do not extend
        // the limit.
        const int64_t remaining = (int64_t)(start + limit) - (int64_t)HUX_GetTicks64();
        if (remaining < 1) {
            wl_display_cancel_read(display);
            break;
        }
        if (HUX_IOReady(wl_display_get_fd(display), HUX_IOR_READ, (int)remaining) < 1) {
            wl_display_cancel_read(display);
            break;
        }
        /* Events of other queues wait for the next pump. */
        wl_display_read_events(display);
        wl_display_dispatch_queue_pending(display, wind->swap_frame_queue);
    }
    // Consumes the signal so that the next swap waits for a new frame. After a timeout the swap
    // goes ahead anyway, and a callback that arrives later lets the next wait end at once.
    HUX_AtomicSet(&wind->frame_done, 0);
}

}  // namespace

// Defined outside the unnamed namespace because it is shared through a header, which also lets
// HandleSwapFrameDone refer to it above.
HUX_INTERNAL const struct wl_callback_listener Wayland_swap_frame_listener = {HandleSwapFrameDone};

HUX_INTERNAL int Wayland_GLES_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    // A hidden window reports success without swapping, since no frame callback can be expected
    // for a surface that is not on screen.
    if (window->flags & HUX_WINDOW_HIDDEN) {
        return 0;
    }
    // The wait comes before the swap: it holds back this buffer until the compositor is ready for
    // it, and the swap then commits the callback request made by HandleSwapFrameDone.
    if (_this->egl_data->egl_swapinterval != 0) {
        WaitForFrame(VideoData(_this), wind, SwapWaitLimit(window));
    }
    if (!_this->egl_data->eglSwapBuffers(_this->egl_data->egl_display, wind->egl_surface)) {
        return HUX_EGL_SetErrorEx("unable to show color buffer in an OS-native window", "eglSwapBuffers",
                                  _this->egl_data->eglGetError());
    }
    wl_display_flush(VideoData(_this)->display);
    return 0;
}

HUX_INTERNAL void Wayland_GLES_DeleteContext(HUX_VideoDevice *_this, HUX_GLContext context)
{
    HUX_EGL_DeleteContext(_this, context);
    wl_display_flush(VideoData(_this)->display);
}

HUX_INTERNAL int Wayland_Vulkan_LoadLibrary(HUX_VideoDevice *_this, const char *path)
{
    return HUX_Vulkan_LoadDriverLibrary(_this, path, "VK_KHR_wayland_surface");
}

HUX_INTERNAL void Wayland_Vulkan_UnloadLibrary(HUX_VideoDevice *_this)
{
    HUX_Vulkan_UnloadDriverLibrary(_this);
}

HUX_INTERNAL HUX_bool Wayland_Vulkan_GetInstanceExtensions(HUX_VideoDevice *_this, HUX_Window *window, unsigned *count,
                                                           const char **names)
{
    return HUX_Vulkan_GetDriverInstanceExtensions(_this, window, count, names);
}

// Creates a Vulkan surface on the window's wl_surface. The instance must have been created with
// VK_KHR_wayland_surface, otherwise the function lookup gives null. On success the surface is the
// caller's, and it has to be destroyed before the window's wl_surface.
HUX_INTERNAL HUX_bool Wayland_Vulkan_CreateSurface(HUX_VideoDevice *_this, HUX_Window *window, VkInstance instance,
                                                   VkSurfaceKHR *surface)
{
    const PFN_vkGetInstanceProcAddr get_proc = HUX_Vulkan_LoadedGetInstanceProcAddr(_this);
    if (!get_proc) {
        return HUX_FALSE;
    }
    const PFN_vkCreateWaylandSurfaceKHR create =
        (PFN_vkCreateWaylandSurfaceKHR)get_proc(instance, "vkCreateWaylandSurfaceKHR");
    if (!create) {
        HUX_SetError("VK_KHR_wayland_surface extension is not enabled in the Vulkan instance.");
        return HUX_FALSE;
    }
    VkWaylandSurfaceCreateInfoKHR info;
    // Clears pNext and flags, which Vulkan requires to be null and zero here; stray stack values
    // would be read as an extension chain.
    HUX_zero(info);
    info.sType = VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR;
    info.display = VideoData(_this)->display;
    info.surface = ((Wayland_WindowData *)window->driverdata)->surface;
    const VkResult result = create(instance, &info, nullptr, surface);
    if (result != VK_SUCCESS) {
        HUX_SetError("vkCreateWaylandSurfaceKHR failed: %s", HUX_Vulkan_GetResultString(result));
        return HUX_FALSE;
    }
    return HUX_TRUE;
}
