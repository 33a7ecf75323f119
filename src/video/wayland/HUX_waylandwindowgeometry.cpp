/* Window geometry on Wayland: the logical size, the buffer size that
   follows from the scale, an integer buffer scale or a viewport, the
   outputs the surface is on, fullscreen, maximize, minimize, size limits
   and modality. */
#include "HUX_internal.h"

#include "HUX_waylandwindow.h"

#include <float.h>

#include <algorithm>

#include "HUX_waylandevents.h"
#include "events/HUX_events_c.h"

namespace {

// Compares against the whole mask because HUX_WINDOW_FULLSCREEN_DESKTOP contains the
// HUX_WINDOW_FULLSCREEN bit: a plain non-zero test would also accept an exclusive fullscreen
// window.
HUX_bool IsDesktopFullscreen(const HUX_Window *window)
{
    return (window->flags & HUX_WINDOW_FULLSCREEN_DESKTOP) == HUX_WINDOW_FULLSCREEN_DESKTOP;
}

HUX_bool IsHighDPI(const HUX_Window *window)
{
    return (window->flags & HUX_WINDOW_ALLOW_HIGHDPI) != 0;
}

/* The output's current mode in pixels, turned as its logical size is. */
void OutputPixelSize(const Wayland_OutputData *output, int *width, int *height)
{
    // In wl_output the odd transforms are the quarter turns, flipped or not. A 3840x2160 mode with
    // transform 1 therefore gives 2160x3840.
    const HUX_bool turned = (output->transform & 1) != 0;
    *width = turned ? output->mode_height : output->mode_width;
    *height = turned ? output->mode_width : output->mode_height;
}

// Decides between viewport scaling and an integer buffer scale. GetBufferSize and
// Wayland_ConfigureWindowGeometry both ask here, so the buffer and the surface state follow the
// same choice.
HUX_bool NeedViewport(HUX_Window *window)
{
    const Wayland_WindowData *wind = (const Wayland_WindowData *)window->driverdata;
    if (!wind->video_data->viewporter) {
        return HUX_FALSE;
    }
    if (Wayland_IsExclusiveFullscreen(window)) {
        const Wayland_OutputData *output = Wayland_GetWindowOutput(window);
        int fs_width, fs_height;
        Wayland_GetFullscreenDimensions(window, &fs_width, &fs_height, nullptr, nullptr);
        // A mode of the output's own logical size needs no scaling. A true result also guarantees
        // that the output exists, which Wayland_ConfigureWindowGeometry relies on.
        return output && (fs_width != output->logical_width || fs_height != output->logical_height);
    }
    // A scale of 1.5 differs from its rounded value 2 and needs a viewport; 2.0 does not, since
    // wl_surface_set_buffer_scale can express it.
    return IsHighDPI(window) && Wayland_FloatsDiffer(wind->scale, HUX_roundf(wind->scale));
}

// Computes the buffer in pixels. An 800x600 high-DPI window at scale 1.5 gets 1200x900 with a
// viewport; without a viewporter it gets 1600x1200, from the scale rounded up to 2.
void GetBufferSize(HUX_Window *window, int *width, int *height)
{
    const Wayland_WindowData *wind = (const Wayland_WindowData *)window->driverdata;
    if (Wayland_IsExclusiveFullscreen(window)) {
        Wayland_GetFullscreenDimensions(window, nullptr, nullptr, width, height);
    } else if (NeedViewport(window)) {
        *width = (int)HUX_lround((double)window->w * wind->scale);
        *height = (int)HUX_lround((double)window->h * wind->scale);
    } else {
        // Must round the same way as the wl_surface_set_buffer_scale call in
        // Wayland_ConfigureWindowGeometry, or buffer and surface size would no longer match.
        const int scale = (int)HUX_ceilf(wind->scale);
        *width = window->w * scale;
        *height = window->h * scale;
    }
}

// Shows a source of src pixels at dst logical units. Does nothing without a viewporter.
void SetDrawSurfaceViewport(HUX_Window *window, int src_width, int src_height, int dst_width, int dst_height)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    Wayland_VideoData *video = wind->video_data;
    if (!video->viewporter) {
        return;
    }
    // A surface may have only one viewport, and asking for a second is a protocol error, so the
    // first is kept and updated.
    if (!wind->viewport) {
        wind->viewport = wp_viewporter_get_viewport(video->viewporter, wind->surface);
    }
    // The source rectangle is measured after the buffer scale is applied. Callers set that scale
    // to 1 first, so these units are buffer pixels.
    wp_viewport_set_source(wind->viewport, wl_fixed_from_int(0), wl_fixed_from_int(0), wl_fixed_from_int(src_width),
                           wl_fixed_from_int(src_height));
    wp_viewport_set_destination(wind->viewport, dst_width, dst_height);
}

// Dropping the viewport ends its cropping and scaling with the next surface commit. The pointer is
// cleared so that a later need creates a new one.
void UnsetDrawSurfaceViewport(HUX_Window *window)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (wind->viewport) {
        wp_viewport_destroy(wind->viewport);
        wind->viewport = nullptr;
    }
}

/* The opaque region (0, 0, applied size), or none. */
void SetOpaqueRegion(Wayland_WindowData *wind, HUX_bool opaque)
{
    if (!opaque) {
        // A null region means that nothing is opaque, so the compositor blends the whole surface
        // with what lies behind.
        wl_surface_set_opaque_region(wind->surface, nullptr);
        return;
    }
    struct wl_region *region = wl_compositor_create_region(wind->video_data->compositor);
    wl_region_add(region, 0, 0, wind->applied_width, wind->applied_height);
    wl_surface_set_opaque_region(wind->surface, region);
    // The compositor took a copy of the region with the request above, so the object can go at
    // once.
    wl_region_destroy(region);
}

// Tells libdecor the applied content size so that the decorations fit it. Call it after
// Wayland_ConfigureWindowGeometry has updated that size; it does nothing for other roles or a
// missing frame.
void CommitLibdecorFrame(HUX_Window *window)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR && wind->shell_surface.decor.decor_frame) {
        struct libdecor_state *state = libdecor_state_new(wind->applied_width, wind->applied_height);
        // The configuration is null because this commit is started here and does not answer a
        // configure event.
        libdecor_frame_commit(wind->shell_surface.decor.decor_frame, state, nullptr);
        libdecor_state_free(state);
    }
}

}  // namespace

HUX_INTERNAL HUX_bool Wayland_IsExclusiveFullscreen(const HUX_Window *window)
{
    // Both tests are needed: the first bit is also set for desktop fullscreen, which the second
    // excludes.
    return (window->flags & HUX_WINDOW_FULLSCREEN) &&
        (window->flags & HUX_WINDOW_FULLSCREEN_DESKTOP) != HUX_WINDOW_FULLSCREEN_DESKTOP;
}

HUX_INTERNAL HUX_bool Wayland_FloatsDiffer(float a, float b)
{
    // The tolerance grows with the larger magnitude, so it means the same relative error at scale
    // 1 and at scale 3. Two zeros compare as equal, because 0 is not greater than 0.
    return HUX_fabsf(a - b) > FLT_EPSILON * std::max(HUX_fabsf(a), HUX_fabsf(b));
}

HUX_INTERNAL Wayland_OutputData *Wayland_GetWindowOutput(HUX_Window *window)
{
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    return display ? (Wayland_OutputData *)display->driverdata : nullptr;
}

// Starts from the size in the compositor's configure, fills the gaps from the output, then lets an
// explicit mode override both. Fullscreen size and buffer size part only for a high-DPI window
// without an explicit mode.
HUX_INTERNAL void Wayland_GetFullscreenDimensions(HUX_Window *window, int *fs_width, int *fs_height, int *buf_width,
                                                  int *buf_height)
{
    const Wayland_WindowData *wind = (const Wayland_WindowData *)window->driverdata;
    const Wayland_OutputData *output = Wayland_GetWindowOutput(window);
    int width = wind->fullscreen_configure_width;
    int height = wind->fullscreen_configure_height;
    int pixel_width = 0, pixel_height = 0;
    if (output) {
        // Each axis is filled by itself, since a configure may leave either one at 0. With no
        // output as well, a missing axis stays 0.
        if (!width) {
            width = output->logical_width;
        }
        if (!height) {
            height = output->logical_height;
        }
        OutputPixelSize(output, &pixel_width, &pixel_height);
    }

    int fw = width, fh = height, bw = width, bh = height;
    // An explicit mode gives the same numbers for window and buffer: 1280x720 stays 1280x720 on
    // any output, and scaling it up is left to the viewport.
    if (!IsDesktopFullscreen(window) && window->fullscreen_mode.w != 0 && window->fullscreen_mode.h != 0) {
        fw = bw = window->fullscreen_mode.w;
        fh = bh = window->fullscreen_mode.h;
    } else if (IsHighDPI(window)) {
        // High DPI draws at the full resolution of the mode. These values are 0 when the window
        // has no output.
        bw = pixel_width;
        bh = pixel_height;
    }
    if (fs_width) {
        *fs_width = fw;
    }
    if (fs_height) {
        *fs_height = fh;
    }
    if (buf_width) {
        *buf_width = bw;
    }
    if (buf_height) {
        *buf_height = bh;
    }
}

// Derives the buffer size first, then updates surface scale, viewport, applied size and input
// scale, and last what depends on the applied size. Surface state is sent only when a size
// changed. It does not commit the surface itself, so the caller has to see to that where needed.
HUX_INTERNAL void Wayland_ConfigureWindowGeometry(HUX_Window *window)
{
    Wayland_WindowData *data = (Wayland_WindowData *)window->driverdata;
    Wayland_VideoData *viddata = data->video_data;

    // Saved first because GetBufferSize writes straight into these fields.
    const int old_buffer_width = data->buffer_width;
    const int old_buffer_height = data->buffer_height;
    GetBufferSize(window, &data->buffer_width, &data->buffer_height);
    const HUX_bool buffer_changed = data->buffer_width != old_buffer_width || data->buffer_height != old_buffer_height;
    // Windows without EGL have no egl_window to resize. The two zeros keep the content's offset
    // unchanged.
    if (data->egl_window && buffer_changed) {
        wl_egl_window_resize(data->egl_window, data->buffer_width, data->buffer_height, 0, 0);
    }

    HUX_bool size_changed;
    if (Wayland_IsExclusiveFullscreen(window) && NeedViewport(window)) {
        /* An emulated mode is scaled to the whole output. */
        const Wayland_OutputData *output = Wayland_GetWindowOutput(window);
        // The output is not tested for null here: for an exclusive window NeedViewport is true
        // only if there is one.
        int output_width = data->fullscreen_configure_width;
        int output_height = data->fullscreen_configure_height;
        if (!output_width) {
            output_width = output->logical_width;
        }
        if (!output_height) {
            output_height = output->logical_height;
        }
        // Compared with the area covered on the output, not with window->w and window->h, which
        // hold the emulated mode.
        size_changed = output_width != data->applied_width || output_height != data->applied_height;
        if (size_changed || buffer_changed) {
            int fs_width, fs_height;
            Wayland_GetFullscreenDimensions(window, &fs_width, &fs_height, nullptr, nullptr);
            // The viewport does all the scaling, so the buffer scale must be 1 or the two would
            // multiply.
            wl_surface_set_buffer_scale(data->surface, 1);
            SetDrawSurfaceViewport(window, data->buffer_width, data->buffer_height, output_width, output_height);
            data->applied_width = output_width;
            data->applied_height = output_height;
            // Pointer positions arrive in surface units and must land in the mode. With 1280 shown
            // across 1920 the factor is about 0.667, so surface x 960 becomes window x 640.
            data->input_scale_x = (float)fs_width / (float)output_width;
            data->input_scale_y = (float)fs_height / (float)output_height;
        }
    } else {
        size_changed = window->w != data->applied_width || window->h != data->applied_height;
        // A change of scale alone leaves the size equal but alters the buffer, so either
        // difference must lead to new surface state.
        if (size_changed || buffer_changed) {
            if (NeedViewport(window)) {
                wl_surface_set_buffer_scale(data->surface, 1);
                SetDrawSurfaceViewport(window, data->buffer_width, data->buffer_height, window->w, window->h);
            } else {
                // A viewport left from a fractional scale or an emulated mode would go on forcing
                // its old destination size.
                UnsetDrawSurfaceViewport(window);
                wl_surface_set_buffer_scale(data->surface, (int32_t)HUX_ceilf(data->scale));
            }
            data->applied_width = window->w;
            data->applied_height = window->h;
            // Window and surface units are the same here, so factors left by an emulated mode are
            // reset.
            data->input_scale_x = 1.0f;
            data->input_scale_y = 1.0f;
        }
    }

    if (size_changed) {
        // The opaque region covers the applied size and would be too small or too large after a
        // change. With transparency allowed, no region is set here.
        if (!viddata->egl_transparency) {
            SetOpaqueRegion(data, HUX_TRUE);
        }
        // The confinement is requested again for the window's new size.
        if (data->confined_pointer) {
            Wayland_ConfinePointer(viddata->seat_input, window);
        }
    }
}

// Stores the new size and scale, applies them, then reports to the application. The buffer is
// compared too: going from scale 1 to 2 at a constant 800x600 changes only the pixels, yet needs a
// redraw.
HUX_INTERNAL HUX_bool Wayland_HandleResize(HUX_Window *window, int width, int height, float scale)
{
    Wayland_WindowData *data = (Wayland_WindowData *)window->driverdata;
    const int old_w = window->w, old_h = window->h;
    // Taken before the geometry call, which overwrites both fields.
    const int old_buffer_width = data->buffer_width, old_buffer_height = data->buffer_height;

    window->w = width;
    window->h = height;
    data->scale = scale;
    Wayland_ConfigureWindowGeometry(window);

    if (data->resize_event_due || old_w != width || old_h != height || data->buffer_width != old_buffer_width ||
        data->buffer_height != old_buffer_height) {
        /* The event system drops a resize to the stored size: a change of
           scale alone must still reach the application. */
        window->w = 0;
        window->h = 0;
        HUX_SendWindowEvent(window, HUX_WINDOWEVENT_RESIZED, width, height);
        // Restores the size cleared above, so the window ends up with it whatever the event call
        // stored.
        window->w = width;
        window->h = height;
        data->resize_event_due = 0;
        return HUX_TRUE;
    }
    return HUX_FALSE;
}

// Applies a size the core has already stored in the window. The floating size is remembered only
// if it was applied, because the early return leaves saved_width and saved_height alone.
HUX_INTERNAL void Wayland_SetWindowSize(HUX_VideoDevice *, HUX_Window *window)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR && wind->shell_surface.decor.decor_frame &&
        !libdecor_frame_is_floating(wind->shell_surface.decor.decor_frame)) {
        /* Maximized, tiled or fullscreen: the size waits for floating. */
        wind->resize_after_floating = 1;
        return;
    }
    Wayland_ConfigureWindowGeometry(window);
    // Follows the geometry call because the frame takes its size from the applied values.
    CommitLibdecorFrame(window);
    wind->saved_width = window->windowed.w;
    wind->saved_height = window->windowed.h;
}

// Picks limits from the window flags and sends them to the frame or the toplevel. Limits are
// pending surface state, so they take effect with a commit, made here or by the caller.
HUX_INTERNAL void Wayland_SetMinMaxDimensions(HUX_Window *window, HUX_bool commit)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    // Popups have no size limits in xdg-shell, and their role object shares storage with the
    // toplevel. Leaving here keeps a popup from being used as one.
    if (wind->shell_role == WAYLAND_SURFACE_XDG_POPUP) {
        if (commit) {
            wl_surface_commit(wind->surface);
        }
        return;
    }

    // Zero means no limit in either direction, which is what a fullscreen window keeps, since the
    // output may be larger or smaller than the limits.
    int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
    if (window->flags & HUX_WINDOW_FULLSCREEN) {
        /* no limits */
    } else if (window->flags & HUX_WINDOW_RESIZABLE) {
        min_width = window->min_w;
        min_height = window->min_h;
        max_width = window->max_w;
        max_height = window->max_h;
    } else {
        /* A window that cannot be resized keeps its size. */
        min_width = max_width = window->windowed.w;
        min_height = max_height = window->windowed.h;
    }

    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        struct libdecor_frame *frame = wind->shell_surface.decor.decor_frame;
        // Without a role object there is nothing to limit, so the call ends with no request and no
        // commit.
        if (!frame) {
            return;
        }
        libdecor_frame_set_min_content_size(frame, min_width, min_height);
        libdecor_frame_set_max_content_size(frame, max_width, max_height);
        if (commit) {
            // The frame state goes out before the surface commit, so that the commit carries both.
            CommitLibdecorFrame(window);
            wl_surface_commit(wind->surface);
        }
    } else if (wind->video_data->xdg_wm_base) {
        struct xdg_toplevel *toplevel = wind->shell_surface.xdg.roleobj.xdg_toplevel;
        if (!toplevel) {
            return;
        }
        xdg_toplevel_set_min_size(toplevel, min_width, min_height);
        xdg_toplevel_set_max_size(toplevel, max_width, max_height);
        if (commit) {
            wl_surface_commit(wind->surface);
        }
    }
}

// The limit is not passed in: it is read from the window, so min_w and min_h must be stored before
// this call.
HUX_INTERNAL void Wayland_SetWindowMinimumSize(HUX_VideoDevice *, HUX_Window *window)
{
    Wayland_SetMinMaxDimensions(window, HUX_TRUE);
}

HUX_INTERNAL void Wayland_SetWindowMaximumSize(HUX_VideoDevice *, HUX_Window *window)
{
    Wayland_SetMinMaxDimensions(window, HUX_TRUE);
}

// Reports the last computed buffer size. Without driver data the outputs are left untouched, so
// the caller must give them a value first.
HUX_INTERNAL void Wayland_GetWindowSizeInPixels(HUX_VideoDevice *, HUX_Window *window, int *w, int *h)
{
    const Wayland_WindowData *data = (const Wayland_WindowData *)window->driverdata;
    if (data) {
        *w = data->buffer_width;
        *h = data->buffer_height;
    }
}

namespace {

/* Asks the compositor for fullscreen on the output, or to leave it (NULL). */
void SetFullscreen(HUX_Window *window, struct wl_output *output)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    const HUX_bool resizable = (window->flags & HUX_WINDOW_RESIZABLE) != 0;

    // No commit yet: the limits for the new state go out with the surface commit below. Entering
    // fullscreen with the old limits in place could hold the window at its fixed size.
    Wayland_SetMinMaxDimensions(window, HUX_FALSE);

    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        struct libdecor_frame *frame = wind->shell_surface.decor.decor_frame;
        if (!frame) {
            return;
        }
        /* libdecor lets only a resizable frame change its size. */
        if (!output) {
            libdecor_frame_unset_fullscreen(frame);
            if (!resizable) {
                // Takes back the resize capability lent on the way into fullscreen; it comes after
                // the request to leave.
                libdecor_frame_unset_capabilities(frame, LIBDECOR_ACTION_RESIZE);
            } else {
                CommitLibdecorFrame(window);
            }
            wl_surface_commit(wind->surface);
        } else {
            if (!resizable) {
                // Lent before the fullscreen request, because a fixed frame could not grow to the
                // output.
                libdecor_frame_set_capabilities(frame, LIBDECOR_ACTION_RESIZE);
            } else {
                CommitLibdecorFrame(window);
            }
            // Commits before the request, so the compositor sees the lifted limits when it picks
            // the fullscreen size.
            wl_surface_commit(wind->surface);
            libdecor_frame_set_fullscreen(frame, output);
        }
    } else if (wind->shell_role == WAYLAND_SURFACE_XDG_TOPLEVEL && wind->shell_surface.xdg.roleobj.xdg_toplevel) {
        struct xdg_toplevel *toplevel = wind->shell_surface.xdg.roleobj.xdg_toplevel;
        // Puts the limits into effect before either request below, for the same reason as with
        // libdecor.
        wl_surface_commit(wind->surface);
        if (output) {
            xdg_toplevel_set_fullscreen(toplevel, output);
        } else {
            xdg_toplevel_unset_fullscreen(toplevel);
        }
    }
}

}  // namespace

// Handles a change that comes from the core. It remembers the kind of fullscreen, skips a request
// that is already in force, and otherwise asks the compositor and waits for the round trip.
HUX_INTERNAL void Wayland_SetWindowFullscreen(HUX_VideoDevice *_this, HUX_Window *window, HUX_VideoDisplay *display,
                                              HUX_bool fullscreen)
{
    Wayland_VideoData *viddata = (Wayland_VideoData *)_this->driverdata;
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;

    /* A change the compositor made is not sent back. */
    if (wind->in_fullscreen_update || wind->shell_role == WAYLAND_SURFACE_XDG_POPUP) {
        return;
    }
    if (fullscreen) {
        // Leaves either HUX_WINDOW_FULLSCREEN or the full desktop mask, for
        // Wayland_UpdateWindowFullscreen to reuse if the compositor starts fullscreen later.
        wind->fullscreen_mode_flags = window->flags & HUX_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Nothing new to ask for. Sending the request again would bring no new state, so only the
    // geometry is refreshed.
    if ((int)fullscreen == wind->fullscreen_requested) {
        if (fullscreen) {
            /* The mode or the display may have changed. */
            Wayland_ConfigureWindowGeometry(window);
            CommitLibdecorFrame(window);
            wl_display_roundtrip(viddata->display);
        }
        return;
    }
    // Recorded before the round trip, during which a configure may be handled that compares with
    // it.
    wind->fullscreen_requested = fullscreen;
    const Wayland_OutputData *output = (const Wayland_OutputData *)display->driverdata;
    // A null output means leave. Entering on a display without driver data therefore also passes
    // null.
    SetFullscreen(window, fullscreen && output ? output->output : nullptr);
    // Waits until the compositor has processed the requests, so its answer can be handled before
    // the core goes on.
    wl_display_roundtrip(viddata->display);
}

// Brings the core in line with the compositor. Both directions update fullscreen_requested first
// and hold in_fullscreen_update around the core call, so that the change does not echo back as a
// new request.
HUX_INTERNAL void Wayland_UpdateWindowFullscreen(HUX_Window *window, HUX_bool fullscreen)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (!fullscreen) {
        // A window being hidden keeps its fullscreen flag, so that the loss of the state on hiding
        // is not taken for a wish to leave it.
        if (!window->is_hiding && !(window->flags & HUX_WINDOW_HIDDEN) && (window->flags & HUX_WINDOW_FULLSCREEN)) {
            wind->fullscreen_requested = 0;
            wind->in_fullscreen_update = 1;
            HUX_SetWindowFullscreen(window, 0);
            wind->in_fullscreen_update = 0;
            // The fullscreen flag is gone by now, so the normal limits return. They stay pending
            // for a later commit.
            Wayland_SetMinMaxDimensions(window, HUX_FALSE);
        }
        return;
    }
    // The core already knows, so there is nothing to report.
    if (window->flags & HUX_WINDOW_FULLSCREEN) {
        return;
    }
    /* The compositor made the window fullscreen on its own. */
    const HUX_bool have_mode = window->fullscreen_mode.w != 0 && window->fullscreen_mode.h != 0;
    // No earlier choice exists: a stored mode means exclusive, and no mode means desktop.
    if (wind->fullscreen_mode_flags == 0) {
        wind->fullscreen_mode_flags = have_mode ? HUX_WINDOW_FULLSCREEN : HUX_WINDOW_FULLSCREEN_DESKTOP;
    } else if (wind->fullscreen_mode_flags == HUX_WINDOW_FULLSCREEN && !have_mode) {
        wind->fullscreen_mode_flags = HUX_WINDOW_FULLSCREEN_DESKTOP;
    }
    wind->fullscreen_requested = 1;
    wind->in_fullscreen_update = 1;
    HUX_SetWindowFullscreen(window, wind->fullscreen_mode_flags);
    wind->in_fullscreen_update = 0;
}

namespace {

/* One state request to the frame or the toplevel; nothing is sent without
   either. The compositor's next configure reports the real state. */
void RequestState(HUX_VideoDevice *_this, HUX_Window *window, void (*frame_request)(struct libdecor_frame *),
                  void (*toplevel_request)(struct xdg_toplevel *))
{
    Wayland_VideoData *viddata = (Wayland_VideoData *)_this->driverdata;
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR) {
        // No frame means the window is not shown through libdecor now, so the request is dropped
        // without a flush.
        if (!wind->shell_surface.decor.decor_frame) {
            return;
        }
        frame_request(wind->shell_surface.decor.decor_frame);
    } else if (viddata->xdg_wm_base) {
        if (!wind->shell_surface.xdg.roleobj.xdg_toplevel) {
            return;
        }
        toplevel_request(wind->shell_surface.xdg.roleobj.xdg_toplevel);
    }
    // Only pushes the request out and does not wait, unlike the round trip used for fullscreen.
    wl_display_flush(viddata->display);
}

// Tests the role before callers touch xdg_toplevel, which for a popup would hold the xdg_popup
// pointer.
HUX_bool IsPopup(HUX_Window *window)
{
    return ((Wayland_WindowData *)window->driverdata)->shell_role == WAYLAND_SURFACE_XDG_POPUP;
}

}  // namespace

// A popup has no maximized state, and a fixed window could not take the new size, so both are
// ignored.
HUX_INTERNAL void Wayland_MaximizeWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (IsPopup(window) || !(window->flags & HUX_WINDOW_RESIZABLE)) {
        return;
    }
    // Set ahead of the compositor's answer, so the flag shows what was asked for and not yet what
    // was granted.
    window->flags |= HUX_WINDOW_MAXIMIZED;
    RequestState(_this, window, libdecor_frame_set_maximized, xdg_toplevel_set_maximized);
}

// Sets no flag here, unlike maximize, so window->flags does not show the request.
HUX_INTERNAL void Wayland_MinimizeWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (!IsPopup(window)) {
        RequestState(_this, window, libdecor_frame_set_minimized, xdg_toplevel_set_minimized);
    }
}

// Undoes only the maximized state. No resizable test is needed, since clearing the flag and state
// does no harm to a fixed window.
HUX_INTERNAL void Wayland_RestoreWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (IsPopup(window)) {
        return;
    }
    window->flags &= ~HUX_WINDOW_MAXIMIZED;
    RequestState(_this, window, libdecor_frame_unset_maximized, xdg_toplevel_unset_maximized);
}

// Both windows need a live role object of the same kind, since the parent link joins frame to
// frame or toplevel to toplevel. Popups are refused before the union is read. Returns 0 on success
// and an error result otherwise.
HUX_INTERNAL int Wayland_SetWindowModalFor(HUX_VideoDevice *_this, HUX_Window *modal_window, HUX_Window *parent_window)
{
    Wayland_VideoData *viddata = (Wayland_VideoData *)_this->driverdata;
    Wayland_WindowData *modal = (Wayland_WindowData *)modal_window->driverdata;
    Wayland_WindowData *parent = (Wayland_WindowData *)parent_window->driverdata;

    if (modal->shell_role == WAYLAND_SURFACE_XDG_POPUP || parent->shell_role == WAYLAND_SURFACE_XDG_POPUP) {
        return HUX_SetError("Modal/Parent was a popup, not a toplevel");
    }
    if (viddata->libdecor) {
        // The frame pointer is null while the window has no role object, which is reported as
        // hidden.
        if (!modal->shell_surface.decor.decor_frame) {
            return HUX_SetError("Modal window was hidden");
        }
        if (!parent->shell_surface.decor.decor_frame) {
            return HUX_SetError("Parent window was hidden");
        }
        libdecor_frame_set_parent(modal->shell_surface.decor.decor_frame, parent->shell_surface.decor.decor_frame);
    } else {
        if (!viddata->xdg_wm_base) {
            return HUX_Unsupported();
        }
        if (!modal->shell_surface.xdg.roleobj.xdg_toplevel) {
            return HUX_SetError("Modal window was hidden");
        }
        if (!parent->shell_surface.xdg.roleobj.xdg_toplevel) {
            return HUX_SetError("Parent window was hidden");
        }
        xdg_toplevel_set_parent(modal->shell_surface.xdg.roleobj.xdg_toplevel,
                                parent->shell_surface.xdg.roleobj.xdg_toplevel);
    }
    wl_display_flush(viddata->display);
    return 0;
}

namespace {

// Tells the core that the window is now on the given output. Wayland does not reveal window
// positions, so the origin of the display stands in for one. For a fullscreen window, ownership of
// the display moves as well.
void MoveWindow(HUX_Window *window, Wayland_OutputData *driverdata)
{
    HUX_VideoDevice *device = HUX_GetVideoDevice();
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    int index = -1;
    for (int i = 0; i < device->num_displays; ++i) {
        if (device->displays[i].driverdata == driverdata) {
            index = i;
            break;
        }
    }
    // The output is not among the core's displays, so there are no bounds to report.
    if (index < 0) {
        return;
    }
    HUX_VideoDisplay *display = &device->displays[index];

    HUX_bool owner_changed = HUX_FALSE;
    if ((window->flags & HUX_WINDOW_FULLSCREEN) && display->fullscreen_window != window) {
        // A display has one fullscreen window at a time, so the present owner is minimized to make
        // room.
        if (display->fullscreen_window) {
            HUX_MinimizeWindow(display->fullscreen_window);
        }
        // Clears the window's old claim, so that it does not own two displays after the move.
        for (int i = 0; i < device->num_displays; ++i) {
            if (device->displays[i].fullscreen_window == window) {
                device->displays[i].fullscreen_window = nullptr;
            }
        }
        display->fullscreen_window = window;
        owner_changed = HUX_TRUE;
    }

    /* The position tells the core which display the window is on. */
    HUX_Rect bounds;
    HUX_GetDisplayBounds(index, &bounds);
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_MOVED, bounds.x, bounds.y);

    // If the configure left an axis at 0, the size comes from the output, so a new display can
    // mean a new size. With both axes given, the size stays as it is.
    if (owner_changed && (wind->fullscreen_configure_width == 0 || wind->fullscreen_configure_height == 0)) {
        Wayland_ConfigureWindowGeometry(window);
        CommitLibdecorFrame(window);
    }
}

// Picks the scale for a high-DPI window and passes a change through Wayland_HandleResize at
// unchanged logical size. A window that is not high-DPI keeps the scale it has.
void UpdateScaleFactor(Wayland_WindowData *window)
{
    HUX_Window *w = window->window;
    if (!IsHighDPI(w)) {
        return;
    }
    float scale = window->scale;
    // A visible fullscreen window belongs to one output, so it takes that scale and ignores
    // neighbours it may briefly touch.
    if ((w->flags & HUX_WINDOW_FULLSCREEN) && (w->flags & HUX_WINDOW_SHOWN) && !(w->flags & HUX_WINDOW_MINIMIZED)) {
        if (const Wayland_OutputData *output = Wayland_GetWindowOutput(w)) {
            scale = output->scale;
        }
    } else if (window->entered_output_count > 0) {
        // The largest scale wins: across outputs at 1.0 and 2.0 the window draws at 2.0, so it is
        // scaled down on one and not blurred on the other. With no outputs the old scale stays.
        scale = window->entered_outputs[0]->scale;
        for (int i = 1; i < window->entered_output_count; ++i) {
            scale = std::max(scale, window->entered_outputs[i]->scale);
        }
    }
    if (Wayland_FloatsDiffer(scale, window->scale)) {
        Wayland_HandleResize(w, w->w, w->h, scale);
    }
}

// Adds the output to the end of the list, so the last entry is the newest, and treats that one as
// the window's display.
void HandleSurfaceEnter(void *data, struct wl_surface *surface, struct wl_output *output)
{
    Wayland_WindowData *window = (Wayland_WindowData *)data;
    // The connection can carry outputs and surfaces made by other code, whose user data would not
    // be a Wayland_OutputData.
    if (!output || !Wayland_IsOwnOutput(output) || !Wayland_IsOwnSurface(surface)) {
        return;
    }
    Wayland_OutputData *driverdata = (Wayland_OutputData *)wl_output_get_user_data(output);
    Wayland_OutputData **list = (Wayland_OutputData **)HUX_realloc(
        window->entered_outputs, (size_t)(window->entered_output_count + 1) * sizeof(*list));
    if (!list) {
        return; /* the window keeps the outputs it knew */
    }
    window->entered_outputs = list;
    window->entered_outputs[window->entered_output_count++] = driverdata;
    // Goes before the scale update, because a fullscreen window's scale is read from the display
    // the core now assigns to it.
    MoveWindow(window->window, driverdata);
    UpdateScaleFactor(window);
}

// Removes the output and, if it was the newest, hands the window to the next newest. Leaving an
// older output does not move the window.
void HandleSurfaceLeave(void *data, struct wl_surface *surface, struct wl_output *output)
{
    Wayland_WindowData *window = (Wayland_WindowData *)data;
    if (!output || !Wayland_IsOwnOutput(output) || !Wayland_IsOwnSurface(surface) ||
        window->entered_output_count == 0) {
        return;
    }
    Wayland_OutputData *driverdata = (Wayland_OutputData *)wl_output_get_user_data(output);
    // Must be read before the loop below shifts the entries.
    const HUX_bool was_last = window->entered_outputs[window->entered_output_count - 1] == driverdata;
    int kept = 0;
    // Compacts in place and keeps the entry order. With A, B, C and B leaving, C moves to index 1
    // and kept ends at 2.
    for (int i = 0; i < window->entered_output_count; ++i) {
        if (window->entered_outputs[i] != driverdata) {
            window->entered_outputs[kept++] = window->entered_outputs[i];
        }
    }
    window->entered_output_count = kept;
    // On no output at all, the window stays on its last display until an enter event names
    // another.
    if (kept == 0) {
        HUX_free(window->entered_outputs);
        window->entered_outputs = nullptr;
    } else if (was_last) {
        MoveWindow(window->window, window->entered_outputs[kept - 1]);
    }
    UpdateScaleFactor(window);
}

// Marks the whole surface as damaged and then arms itself for the next frame, so the chain
// continues until the pending callback is destroyed.
void HandleDamageFrameDone(void *data, struct wl_callback *cb, uint32_t)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)data;
    /* The whole surface, every frame. */
    if (wl_compositor_get_version(wind->video_data->compositor) < WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        wl_surface_damage(wind->surface, 0, 0, wind->applied_width, wind->applied_height);
    } else {
        wl_surface_damage_buffer(wind->surface, 0, 0, wind->buffer_width, wind->buffer_height);
    }
    // A frame callback fires once, so the used one is freed and replaced. The new one starts to
    // count with the next commit of the surface.
    wl_callback_destroy(cb);
    wind->damage_frame_callback = wl_surface_frame(wind->surface);
    wl_callback_add_listener(wind->damage_frame_callback, &Wayland_damage_frame_listener, data);
}

// Runs when the hint changes and applies the new choice to existing windows; later resizes follow
// the stored flag.
void EglTransparencyChanged(void *userdata, const char *, const char *oldValue, const char *newValue)
{
    Wayland_VideoData *viddata = (Wayland_VideoData *)userdata;
    const HUX_bool oldval = HUX_GetStringBoolean(oldValue, HUX_FALSE);
    const HUX_bool newval = HUX_GetStringBoolean(newValue, HUX_FALSE);
    // Different strings can mean the same boolean, and then the regions are already right.
    if (oldval == newval) {
        return;
    }
    viddata->egl_transparency = newval;
    HUX_VideoDevice *device = HUX_GetVideoDevice();
    for (HUX_Window *window = device ? device->windows : nullptr; window; window = window->next) {
        // Windows without driver data have no surface to change and are skipped.
        if (Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata) {
            // The new region is pending state and shows with each window's next commit.
            SetOpaqueRegion(wind, !newval);
        }
    }
}

}  // namespace

HUX_INTERNAL const struct wl_surface_listener Wayland_surface_listener = {
    HandleSurfaceEnter,
    HandleSurfaceLeave,
};

HUX_INTERNAL const struct wl_callback_listener Wayland_damage_frame_listener = {HandleDamageFrameDone};

// Reads the hint once for the starting value, then listens for changes. The data pointer is kept
// by the callback, so Wayland_QuitWin must run before that data is freed.
HUX_INTERNAL void Wayland_InitWin(Wayland_VideoData *data)
{
    data->egl_transparency = HUX_GetHintBoolean("HUX_VIDEO_EGL_ALLOW_TRANSPARENCY", HUX_FALSE);
    HUX_AddHintCallback("HUX_VIDEO_EGL_ALLOW_TRANSPARENCY", EglTransparencyChanged, data);
}

HUX_INTERNAL void Wayland_QuitWin(Wayland_VideoData *data)
{
    // Name, function and pointer match the registration in Wayland_InitWin, which is how the
    // callback is found.
    HUX_DelHintCallback("HUX_VIDEO_EGL_ALLOW_TRANSPARENCY", EglTransparencyChanged, data);
}
