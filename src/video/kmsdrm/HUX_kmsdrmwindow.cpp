/* KMS/DRM windows: each covers its display. The first GL window opens the
   card and makes the GBM device, every GL window gets a GBM surface with an
   EGL surface on it, and the last one closes everything again. Vulkan
   windows touch none of it. */
#include "HUX_internal.h"

#include "HUX_kmsdrmvideo.h"

#include <fcntl.h>

#include "core/linux/HUX_syscalls.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"
#include "events/HUX_events_c.h"
#include "video/HUX_egl_c.h"
#include "HUX_scoped.h"

namespace {

// Puts windows on a display through GBM and EGL, rebuilds their surfaces when the size or the mode
// changes, and reads or writes the CRTC's gamma ramp. KMSDRM_CreateWindow runs GBMInit, LoadEGL
// and KMSDRM_CreateSurfaces in that order, since EGL is loaded on the GBM device and each EGL
// surface on a GBM surface; KMSDRM_DestroyWindow goes the other way. Later changes pass through
// KMSDRM_DirtySurfaces. The card, the GBM device, the window list and vulkan_mode are shared in
// the video device's driverdata, the modes and the CRTC sit in the display's, the surfaces in the
// window's.
KMSDRM_DisplayData *DisplayDataOf(HUX_Window *window)
{
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    return display ? (KMSDRM_DisplayData *)display->driverdata : nullptr;
}

// Returns 0, or a negative result with the error set. gbm_device alone decides which, so it has to
// be null on entry; GBMDeinit leaves it that way.
int GBMInit(HUX_VideoDevice *_this)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    // O_CLOEXEC keeps the card's descriptor out of programs this process executes.
    viddata->drm_fd = HUX_syscalls.open(viddata->card_path, O_RDWR | O_CLOEXEC);
    if (viddata->drm_fd >= 0) {
        KMSDRM_drmSetMaster(viddata->drm_fd);
        viddata->gbm_device = KMSDRM_gbm_create_device(viddata->drm_fd);
    }
    // A failed open ends here too, as the device was then not even tried. The descriptor is set to
    // -1 after closing so that GBMDeinit does not close the same number again.
    if (!viddata->gbm_device) {
        if (viddata->drm_fd >= 0) {
            HUX_syscalls.close(viddata->drm_fd);
            viddata->drm_fd = -1;
        }
        return HUX_SetError("Couldn't create gbm device.");
    }
    viddata->gbm_ready = HUX_TRUE;
    return 0;
}

// The device goes before the descriptor it was created on. Each handle is reset as it is released,
// so a second call finds nothing to do, and a cleared gbm_ready makes the next GL window run
// GBMInit again.
void GBMDeinit(HUX_VideoDevice *_this)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    if (viddata->gbm_device) {
        KMSDRM_gbm_device_destroy(viddata->gbm_device);
        viddata->gbm_device = nullptr;
    }
    if (viddata->drm_fd >= 0) {
        HUX_syscalls.close(viddata->drm_fd);
        viddata->drm_fd = -1;
    }
    viddata->gbm_ready = HUX_FALSE;
}

/* The fullscreen mode for fullscreen windows, else the connector mode
   closest to the windowed size, else the mode found at start. */
drmModeModeInfo GetModeToSet(HUX_Window *window)
{
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)display->driverdata;
    if (window->flags & HUX_WINDOW_FULLSCREEN) {
        return dispdata->fullscreen_mode;
    }
    const drmModeModeInfo *mode = KMSDRM_GetClosestDisplayMode(display, window->windowed.w, window->windowed.h, 0);
    return mode ? *mode : dispdata->initial_mode;
}

// Used both for a rebuild by KMSDRM_CreateSurfaces and for the end of a window. The order matters:
// the CRTC stops showing the buffers, the context lets go of the EGL surface, the buffers return
// to the GBM surface, and that surface goes last.
void DestroySurfaces(HUX_VideoDevice *_this, HUX_Window *window)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    KMSDRM_DisplayData *dispdata = DisplayDataOf(window);
    KMSDRM_WindowData *windata = (KMSDRM_WindowData *)window->driverdata;

    /* The CRTC goes back to what it showed at start, when these surfaces
       showed a frame; one that was off is turned off again. */
    if (dispdata && dispdata->crtc && dispdata->connector && (windata->front_bo || windata->next_bo)) {
        const uint32_t crtc_id = dispdata->crtc->crtc_id;
        int ret = KMSDRM_drmModeSetCrtc(viddata->drm_fd, crtc_id, dispdata->crtc->buffer_id, 0, 0,
                                        &dispdata->connector->connector_id, 1, &dispdata->initial_mode);
        // Only a CRTC without a valid mode at start gets this second try; buffer 0 with no
        // connector and no mode turns it off. For one that had a mode, the first failure stands.
        if (ret && !dispdata->crtc->mode_valid) {
            ret = KMSDRM_drmModeSetCrtc(viddata->drm_fd, crtc_id, 0, 0, 0, nullptr, 0, nullptr);
        }
        // A failure is only logged, as the surfaces have to go in any case.
        if (ret) {
            HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "Could not restore CRTC");
        }
    }

    // EGL keeps a surface alive while it is current, and the GBM surface beneath it is destroyed a
    // few steps further on, so the context is detached first.
    HUX_EGL_MakeCurrent(_this, nullptr, nullptr);

    if (windata->egl_surface) {
        HUX_EGL_DestroySurface(_this, (EGLSurface)windata->egl_surface);
        windata->egl_surface = nullptr;
    }
    // A locked buffer is given back to the surface it came from, so both releases have to come
    // before gbm_surface_destroy.
    if (windata->front_bo) {
        KMSDRM_gbm_surface_release_buffer(windata->gbm_surface, windata->front_bo);
        windata->front_bo = nullptr;
    }
    if (windata->next_bo) {
        KMSDRM_gbm_surface_release_buffer(windata->gbm_surface, windata->next_bo);
        windata->next_bo = nullptr;
    }
    if (windata->gbm_surface) {
        KMSDRM_gbm_surface_destroy(windata->gbm_surface);
        windata->gbm_surface = nullptr;
    }
}

}  // namespace

// Serves the first creation and every rebuild. The surfaces take the size of the mode, not of the
// window: if the closest mode for a 1200x700 window is 1280x720, the GBM surface and the resize
// event both say 1280x720. Returns a negative result with the error set on failure, and then
// neither surface is left.
HUX_INTERNAL int KMSDRM_CreateSurfaces(HUX_VideoDevice *_this, HUX_Window *window)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    KMSDRM_WindowData *windata = (KMSDRM_WindowData *)window->driverdata;
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)display->driverdata;
    const uint32_t use = GBM_BO_USE_SCANOUT | GBM_BO_USE_RENDERING;

    if (windata->gbm_surface) {
        DestroySurfaces(_this, window);
    }
    // Not a reason to stop: the creation of the surface below gives the real answer, and its
    // failure is the one returned.
    if (!KMSDRM_gbm_device_is_format_supported(viddata->gbm_device, GBM_FORMAT_ARGB8888, use)) {
        HUX_LogWarn(HUX_LOG_CATEGORY_VIDEO, "GBM surface format not supported. Trying anyway.");
    }

    // The chosen mode is stored in the display's record and announced as current before the
    // surface is made; the reference below reads it from that record.
    dispdata->active_mode = GetModeToSet(window);
    const drmModeModeInfo &mode = dispdata->active_mode;
    const HUX_DisplayMode current = KMSDRM_DisplayModeOf(&mode, nullptr);
    HUX_SetCurrentDisplayMode(display, &current);

    windata->gbm_surface =
        KMSDRM_gbm_surface_create(viddata->gbm_device, mode.hdisplay, mode.vdisplay, GBM_FORMAT_ARGB8888, use);
    if (!windata->gbm_surface) {
        return HUX_SetError("Could not create GBM surface");
    }

    int result = 0;
    // The EGL config has to match the pixel format of the GBM surface, so the visual is demanded
    // before the EGL surface is created.
    HUX_EGL_SetRequiredVisualId(_this, KMSDRM_VISUAL_ARGB8888);
    windata->egl_surface = HUX_EGL_CreateSurface(_this, (NativeWindowType)windata->gbm_surface);
    if (!windata->egl_surface) {
        result = HUX_SetError("Could not create EGL window surface");
    } else {
        // On a rebuild DestroySurfaces has detached the context in EGL; this binds the calling
        // thread's current context to the new surface, so that drawing can go on.
        result = HUX_EGL_MakeCurrent(_this, (EGLSurface)windata->egl_surface, HUX_GL_GetCurrentContext());
    }

    // Announces the size of the mode, since that is what there is to draw into, whatever size the
    // window asked for.
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_RESIZED, mode.hdisplay, mode.vdisplay);
    windata->surfaces_dirty = HUX_FALSE;

    // The EGL surface goes before the GBM surface it was made on. With gbm_surface null again,
    // KMSDRM_DirtySurfaces does not try to rebuild for this window.
    if (result < 0) {
        if (windata->egl_surface) {
            HUX_EGL_DestroySurface(_this, (EGLSurface)windata->egl_surface);
            windata->egl_surface = nullptr;
        }
        KMSDRM_gbm_surface_destroy(windata->gbm_surface);
        windata->gbm_surface = nullptr;
    }
    return result;
}

/* The frame drawn after a change goes to the new surfaces: they are made at
   once where this thread draws into the window, or nothing draws yet. A
   window drawn into elsewhere gets them at its next swap. */
HUX_INTERNAL void KMSDRM_DirtySurfaces(HUX_Window *window)
{
    KMSDRM_WindowData *windata = (KMSDRM_WindowData *)window->driverdata;
    // Set before the attempt below. KMSDRM_CreateSurfaces clears it once a GBM surface exists; it
    // stays set when the rebuild is left for later or no GBM surface could be made.
    windata->surfaces_dirty = HUX_TRUE;
    const drmModeModeInfo mode = GetModeToSet(window);
    // The new size is announced even when the surfaces have to wait. It comes from the same
    // GetModeToSet that KMSDRM_CreateSurfaces asks.
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_RESIZED, mode.hdisplay, mode.vdisplay);

    // A context is current in one thread at a time, so only the thread that holds it for this
    // window can move it to a new surface.
    const bool drawn_here = HUX_GL_GetCurrentWindow() == window && HUX_GL_GetCurrentContext();
    // No context is at stake in this case: the window is not marked as made current and this
    // thread has none either.
    const bool undrawn = !windata->made_current && !HUX_GL_GetCurrentContext();
    // Without a GBM surface there is nothing to replace, so only the flag and the event remain.
    if (windata->gbm_surface && (drawn_here || undrawn)) {
        KMSDRM_CreateSurfaces(HUX_GetVideoDevice(), window); /* a failure shows at the swap */
    }
}

namespace {

/* EGL on the GBM device; when desktop GL cannot be had, GL ES 2.0. */
int LoadEGL(HUX_VideoDevice *_this)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    // The first pass uses gl_config as it was set up; the second overwrites the profile and the
    // version, and those values stay in gl_config after a success.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            _this->gl_config.profile_mask = HUX_GL_CONTEXT_PROFILE_ES;
            _this->gl_config.major_version = 2;
            _this->gl_config.minor_version = 0;
        }
        if (HUX_EGL_LoadLibrary(_this, nullptr, (NativeDisplayType)viddata->gbm_device, EGL_PLATFORM_GBM_KHR) == 0) {
            // KMSDRM_DestroyWindow sets this back to 0 when it unloads EGL with the last GL
            // window.
            _this->gl_config.driver_loaded = 1;
            return 0;
        }
        // KMSDRM_CreateWindow takes EGL as loaded when egl_data is set, so a leftover from a
        // failed try must not remain.
        if (_this->egl_data) { /* a failed display keeps its record */
            HUX_EGL_UnloadLibrary(_this);
        }
    }
    return HUX_SetError("Can't load EGL/GL library on window creation.");
}

// The list holds pointers and does not own the windows. It grows by one slot: with count 2 and
// capacity 2, the list is enlarged to 3 and the window lands at index 2. RemoveWindow leaves the
// capacity alone, so a freed slot is used again without a new allocation.
void AppendWindow(KMSDRM_VideoData *viddata, HUX_Window *window)
{
    if (viddata->window_count >= viddata->window_capacity) {
        const uint32_t capacity = viddata->window_capacity + 1;
        HUX_Window **list = (HUX_Window **)HUX_realloc(viddata->window_list, capacity * sizeof(*list));
        if (!list) {
            HUX_OutOfMemory();
            return;
        }
        // Taken over only after the null check: a failed realloc leaves the old block valid, and
        // window_list still points to it.
        viddata->window_list = list;
        viddata->window_capacity = capacity;
    }
    viddata->window_list[viddata->window_count++] = window;
}

// Closes the gap and keeps the order: with 4 windows and a match at index 1, 4 - 1 - 1 = 2
// pointers move down and the count becomes 3. A match at the last index moves nothing, and a
// window that is not listed changes nothing.
void RemoveWindow(KMSDRM_VideoData *viddata, HUX_Window *window)
{
    for (uint32_t i = 0; i < viddata->window_count; ++i) {
        if (viddata->window_list[i] == window) {
            HUX_memmove(&viddata->window_list[i], &viddata->window_list[i + 1],
                        (viddata->window_count - i - 1) * sizeof(*viddata->window_list));
            --viddata->window_count;
            return;
        }
    }
}

}  // namespace

HUX_INTERNAL int KMSDRM_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    const bool is_vulkan = (window->flags & HUX_WINDOW_VULKAN) != 0;
    KMSDRM_WindowData *windata = hux::HeapObject<KMSDRM_WindowData>();
    if (!windata) {
        return -1;
    }
    windata->video_data = viddata;
    // Attached before anything else can fail: the error returns below free nothing themselves, and
    // KMSDRM_DestroyWindow finds the record of a half-made window here.
    window->driverdata = windata;

    // While vulkan_mode is set, a window without the Vulkan flag gets no GBM or EGL surfaces
    // either.
    if (!is_vulkan && !viddata->vulkan_mode) {
        window->flags |= HUX_WINDOW_OPENGL;
        // GBM comes first because LoadEGL hands the GBM device to EGL as its native display. Both
        // tests let later GL windows share what the first one set up.
        if (!viddata->gbm_ready && GBMInit(_this) < 0) {
            return HUX_SetError("Can't init GBM on window creation.");
        }
        if (!_this->egl_data && LoadEGL(_this) < 0) {
            return -1;
        }
        HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
        KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)display->driverdata;
        KMSDRM_CreateCursorBO(display);
        KMSDRM_InitMouse(_this, display);

        // Filled before KMSDRM_CreateSurfaces runs, because GetModeToSet reads it for a window
        // that is created fullscreen.
        const drmModeModeInfo *mode = KMSDRM_GetClosestDisplayMode(display, window->windowed.w, window->windowed.h, 0);
        dispdata->fullscreen_mode = mode ? *mode : dispdata->initial_mode;

        if (KMSDRM_CreateSurfaces(_this, window) < 0) {
            return HUX_SetError("Can't window GBM/EGL surfaces on window creation.");
        }
    }

    // Listed only once its surfaces exist, so a window whose creation failed is not counted.
    AppendWindow(viddata, window);
    // Follows the window created last; KMSDRM_SetWindowSize reads it to tell whether there are
    // surfaces to rebuild.
    viddata->vulkan_mode = is_vulkan;

    // No window system hands out focus here, so a new window takes the mouse and the keyboard
    // itself.
    HUX_SetMouseFocus(window);
    HUX_SetKeyboardFocus(window);
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_MOVED, 0, 0);
    return 0;
}

// Undoes KMSDRM_CreateWindow, and returns at once for a window without a record, so a second call
// does no harm.
HUX_INTERNAL void KMSDRM_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    KMSDRM_WindowData *windata = (KMSDRM_WindowData *)window->driverdata;
    if (!windata) {
        return;
    }
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    KMSDRM_DisplayData *dispdata = display ? (KMSDRM_DisplayData *)display->driverdata : nullptr;
    const bool is_vulkan = (window->flags & HUX_WINDOW_VULKAN) != 0;

    // Has to come before GBMDeinit, which closes the descriptor this call needs.
    if (dispdata && dispdata->crtc) {
        KMSDRM_CrtcSetVrr(viddata->drm_fd, dispdata->crtc->crtc_id, dispdata->saved_vrr_enabled);
    }
    if (!is_vulkan && viddata->gbm_ready) {
        if (display) {
            KMSDRM_DestroyCursorBO(_this, display);
        }
        DestroySurfaces(_this, window);
        // The window is still listed at this point, so a count of 1 means it is the last. With two
        // windows the first destruction sees 2 and leaves EGL and GBM to the other.
        if (viddata->window_count <= 1) {
            if (_this->egl_data) {
                // EGL was loaded on the GBM device, so it is unloaded before GBMDeinit destroys
                // that device.
                HUX_EGL_UnloadLibrary(_this);
                _this->gl_config.driver_loaded = 0;
            }
            GBMDeinit(_this);
        }
    } else {
        viddata->vulkan_mode = HUX_FALSE;
    }

    RemoveWindow(viddata, window);
    HUX_free(windata);
    window->driverdata = nullptr;
}

HUX_INTERNAL int KMSDRM_CreateWindowFrom(HUX_VideoDevice *, HUX_Window *, const void *)
{
    return HUX_Unsupported();
}

/* A window always covers its display: nothing of these changes anything. */
HUX_INTERNAL void KMSDRM_SetWindowTitle(HUX_VideoDevice *, HUX_Window *) { }
HUX_INTERNAL void KMSDRM_SetWindowIcon(HUX_VideoDevice *, HUX_Window *, HUX_Surface *) { }
HUX_INTERNAL void KMSDRM_SetWindowPosition(HUX_VideoDevice *, HUX_Window *) { }
HUX_INTERNAL void KMSDRM_ShowWindow(HUX_VideoDevice *, HUX_Window *) { }
HUX_INTERNAL void KMSDRM_HideWindow(HUX_VideoDevice *, HUX_Window *) { }
HUX_INTERNAL void KMSDRM_RaiseWindow(HUX_VideoDevice *, HUX_Window *) { }
HUX_INTERNAL void KMSDRM_MaximizeWindow(HUX_VideoDevice *, HUX_Window *) { }
HUX_INTERNAL void KMSDRM_MinimizeWindow(HUX_VideoDevice *, HUX_Window *) { }
HUX_INTERNAL void KMSDRM_RestoreWindow(HUX_VideoDevice *, HUX_Window *) { }

// In Vulkan mode there are no GBM or EGL surfaces to rebuild, so the change is ignored.
HUX_INTERNAL void KMSDRM_SetWindowSize(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (!((KMSDRM_VideoData *)_this->driverdata)->vulkan_mode) {
        KMSDRM_DirtySurfaces(window);
    }
}

HUX_INTERNAL void KMSDRM_SetWindowFullscreen(HUX_VideoDevice *_this, HUX_Window *window, HUX_VideoDisplay *, HUX_bool)
{
    // The display and the on/off argument are not used: GetModeToSet looks at the window's flags,
    // so the fullscreen flag must be up to date before this call.
    KMSDRM_SetWindowSize(_this, window);
}

/* Ramps of 256 entries per channel: red, green, blue. libdrm gives -errno on
   failure, so any result but 0 is one. */
namespace {

// Also the distance between channels in one array: red fills 0 to 255, green 256 to 511 and blue
// 512 to 767, so a ramp needs 768 entries.
constexpr int GAMMA_SIZE = 256;

}  // namespace

// Writes straight into the caller's array, which must hold all three channels.
HUX_INTERNAL int KMSDRM_GetWindowGammaRamp(HUX_VideoDevice *_this, HUX_Window *window, uint16_t *ramp)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    KMSDRM_DisplayData *dispdata = DisplayDataOf(window);
    if (KMSDRM_drmModeCrtcGetGamma(viddata->drm_fd, dispdata->crtc->crtc_id, GAMMA_SIZE, &ramp[0], &ramp[GAMMA_SIZE],
                                   &ramp[2 * GAMMA_SIZE]) != 0) {
        return HUX_SetError("Failed to get gamma ramp");
    }
    return 0;
}

// Passes on a copy of 3 * 256 * 2 = 1536 bytes, so the caller's const ramp is not handed to
// libdrm. The copy is freed on success and on failure alike.
HUX_INTERNAL int KMSDRM_SetWindowGammaRamp(HUX_VideoDevice *_this, HUX_Window *window, const uint16_t *ramp)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    KMSDRM_DisplayData *dispdata = DisplayDataOf(window);
    const size_t size = 3 * GAMMA_SIZE * sizeof(uint16_t);
    uint16_t *copy = (uint16_t *)HUX_malloc(size);
    if (!copy) {
        return HUX_OutOfMemory();
    }
    HUX_memcpy(copy, ramp, size);
    int result = 0;
    if (KMSDRM_drmModeCrtcSetGamma(viddata->drm_fd, dispdata->crtc->crtc_id, GAMMA_SIZE, &copy[0], &copy[GAMMA_SIZE],
                                   &copy[2 * GAMMA_SIZE]) != 0) {
        result = HUX_SetError("Failed to set gamma ramp");
    }
    HUX_free(copy);
    return result;
}

HUX_INTERNAL HUX_bool KMSDRM_GetWindowWMInfo(HUX_VideoDevice *_this, HUX_Window *, HUX_SysWMinfo *info)
{
    // Packs the version into one number: 2.0.14 gives 2014 and is refused, 2.0.15 gives 2015 and
    // passes. The caller has to fill in the version before the call.
    const int version = info->version.major * 1000 + info->version.minor * 100 + info->version.patch;
    if (version <= 2014) {
        HUX_SetError("Version must be 2.0.15 or newer");
        return HUX_FALSE;
    }
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    // The descriptor and the device are the driver's own, not duplicates: the caller must not
    // close them, and they end with GBMDeinit.
    info->subsystem = HUX_SYSWM_KMSDRM;
    info->info.kmsdrm.dev_index = viddata->devindex;
    info->info.kmsdrm.drm_fd = viddata->drm_fd;
    info->info.kmsdrm.gbm_dev = viddata->gbm_device;
    return HUX_TRUE;
}
