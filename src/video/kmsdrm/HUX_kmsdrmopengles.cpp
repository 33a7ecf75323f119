/* KMS/DRM GL: EGL on the window's GBM surface; a swap shows its frame by a
   mode set the first time and by page flips after, each waiting for the one
   before it. */
#include "HUX_internal.h"

#include "HUX_kmsdrmvideo.h"

#include <errno.h>
#include <poll.h>

#include "video/HUX_egl_c.h"
#include "HUX_scoped.h"

namespace {

/* How long a swap waits for the flip before it. */
constexpr int FLIP_TIMEOUT_MS = 1000;

}  // namespace

HUX_INTERNAL int KMSDRM_GLES_LoadLibrary(HUX_VideoDevice *, const char *)
{
    return 0; /* the first GL window loads EGL */
}

HUX_INTERNAL void KMSDRM_GLES_UnloadLibrary(HUX_VideoDevice *) { }

HUX_INTERNAL void KMSDRM_GLES_DefaultProfileConfig(HUX_VideoDevice *, int *, int *, int *) { }

// Needs the window's EGL surface to exist already, since the context is created against it.
HUX_INTERNAL HUX_GLContext KMSDRM_GLES_CreateContext(HUX_VideoDevice *_this, HUX_Window *window)
{
    KMSDRM_WindowData *windata = (KMSDRM_WindowData *)window->driverdata;
    HUX_GLContext context = HUX_EGL_CreateContext(_this, (EGLSurface)windata->egl_surface);
    if (context) {
        windata->made_current = HUX_TRUE; /* current on its surface now */
    }
    return context;
}

// A null window passes a null surface to EGL, which is how a context is released.
HUX_INTERNAL int KMSDRM_GLES_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context)
{
    KMSDRM_WindowData *windata = window ? (KMSDRM_WindowData *)window->driverdata : nullptr;
    const int result = HUX_EGL_MakeCurrent(_this, windata ? (EGLSurface)windata->egl_surface : nullptr, context);
    // Set only for a real window with a context; releasing the context leaves the window's flag as
    // it was.
    if (result == 0 && windata && context) {
        windata->made_current = HUX_TRUE;
    }
    return result;
}

/* The flip waits on the card's events: no EGL call. */
HUX_INTERNAL int KMSDRM_GLES_SetSwapInterval(HUX_VideoDevice *_this, int interval)
{
    if (!_this->egl_data) {
        return HUX_SetError("EGL not initialized");
    }
    // Nothing is checked against the card here. KMSDRM_GLES_SwapWindow reads the stored value for
    // each flip, so a change applies from the next swap.
    if (interval != 0 && interval != 1) {
        return HUX_SetError("Only swap intervals of 0 or 1 are supported");
    }
    _this->egl_data->egl_swapinterval = interval;
    return 0;
}

namespace {

// GBM runs this when it destroys the buffer object, so the framebuffer goes with its buffer and
// nobody else frees the record.
void FBDestroyCallback(struct gbm_bo *, void *data)
{
    KMSDRM_FBInfo *fb_info = (KMSDRM_FBInfo *)data;
    if (fb_info && fb_info->drm_fd >= 0 && fb_info->fb_id) {
        KMSDRM_drmModeRmFB(fb_info->drm_fd, fb_info->fb_id);
        HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "Delete DRM FB %u", fb_info->fb_id);
    }
    HUX_free(fb_info);
}

/* The buffer object's framebuffer, made at its first use. */
KMSDRM_FBInfo *FBFromBO(HUX_VideoDevice *_this, struct gbm_bo *bo)
{
    // A GBM surface hands out the same few buffer objects in turn; the record kept as user data
    // saves adding a framebuffer for each frame.
    KMSDRM_FBInfo *fb_info = (KMSDRM_FBInfo *)KMSDRM_gbm_bo_get_user_data(bo);
    if (fb_info) {
        return fb_info;
    }
    fb_info = hux::HeapObject<KMSDRM_FBInfo>();
    if (!fb_info) {
        return nullptr;
    }
    fb_info->drm_fd = ((KMSDRM_VideoData *)_this->driverdata)->drm_fd;

    const uint32_t width = KMSDRM_gbm_bo_get_width(bo);
    const uint32_t height = KMSDRM_gbm_bo_get_height(bo);
    const uint32_t stride = KMSDRM_gbm_bo_get_stride(bo);
    const uint32_t handle = KMSDRM_gbm_bo_get_handle(bo).u32;
    // Depth 24 at 32 bits per pixel: the top byte is not used as alpha on the screen.
    if (KMSDRM_drmModeAddFB(fb_info->drm_fd, width, height, 24, 32, stride, handle, &fb_info->fb_id) != 0) {
        // GBM does not know the record yet, so it is freed by hand; after gbm_bo_set_user_data the
        // callback owns it.
        HUX_free(fb_info);
        return nullptr;
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "New DRM FB (%u): %ux%u, stride %u from BO %p", fb_info->fb_id, width, height,
                 stride, (void *)bo);
    KMSDRM_gbm_bo_set_user_data(bo, fb_info, FBDestroyCallback);
    return fb_info;
}

// Called from drmHandleEvent; data is the window's flip_pending, the address given to
// drmModePageFlip.
void FlipHandler(int, unsigned int, unsigned int, unsigned int, void *data)
{
    *(int *)data = HUX_FALSE;
}

}  // namespace

// Returns HUX_TRUE at once when no flip is pending. HUX_FALSE means the old buffer may still be on
// screen and must not be released.
HUX_INTERNAL HUX_bool KMSDRM_WaitPageflip(HUX_VideoDevice *_this, KMSDRM_WindowData *windata)
{
    const int fd = ((KMSDRM_VideoData *)_this->driverdata)->drm_fd;
    drmEventContext ev;
    // Zeroing leaves the other handlers null, so page flips are the only events acted on.
    HUX_zero(ev);
    ev.version = 4;
    ev.page_flip_handler = FlipHandler;

    struct pollfd pfd;
    pfd.fd = fd;
    pfd.events = POLLIN;
    while (windata->flip_pending) {
        pfd.revents = 0;
        const int ready = poll(&pfd, 1, FLIP_TIMEOUT_MS);
        if (ready < 0) {
            if (errno == EINTR) {
                // A signal cut the wait short; the next poll starts with the full timeout again.
                continue;
            }
            HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "DRM poll error");
            return HUX_FALSE;
        }
        if (ready == 0) {
            /* flip_pending stays: a late completion still counts. */
            HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "DRM poll timeout");
            return HUX_FALSE;
        }
        if (pfd.revents & (POLLHUP | POLLERR)) {
            HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "DRM poll hup or error");
            return HUX_FALSE;
        }
        if (pfd.revents & POLLIN) {
            // The events read may complete another window's flip, so the loop tests this window's
            // flag again rather than trusting the wakeup.
            KMSDRM_drmHandleEvent(fd, &ev);
        }
    }
    return HUX_TRUE;
}

namespace {

// Logs the reason and gives the 0 that a failed swap returns.
int SwapFailed(const char *message)
{
    HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "%s", message);
    return 0;
}

}  // namespace

// Returns 1 once a frame was handed over. Over three frames with buffers A, B and C: the first
// sets the mode with A, the second flips to B with A as front_bo, and the third waits for that
// flip, releases A, keeps B as front_bo and flips to C.
HUX_INTERNAL int KMSDRM_GLES_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    KMSDRM_WindowData *windata = (KMSDRM_WindowData *)window->driverdata;
    KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)HUX_GetDisplayForWindow(window)->driverdata;

    if (windata->surfaces_dirty) {
        KMSDRM_CreateSurfaces(_this, window); /* a failure shows at eglSwapBuffers */
    }
    // This has to come before the release below: until the flip is done the card may still scan
    // out front_bo.
    if (!KMSDRM_WaitPageflip(_this, windata)) {
        return SwapFailed("Wait for previous pageflip failed");
    }

    if (windata->front_bo) {
        KMSDRM_gbm_surface_release_buffer(windata->gbm_surface, windata->front_bo);
    }
    // The wait has finished, so the buffer queued last time is now the one on screen.
    windata->front_bo = windata->next_bo;
    // If the swap fails before a new buffer is locked, this stays null; the next swap then finds
    // no front_bo and goes through the mode set again.
    windata->next_bo = nullptr;

    if (!_this->egl_data || !windata->egl_surface ||
        !_this->egl_data->eglSwapBuffers(_this->egl_data->egl_display, (EGLSurface)windata->egl_surface)) {
        return SwapFailed("eglSwapBuffers failed");
    }
    // GBM allows this lock once after each eglSwapBuffers, so it must follow the swap directly.
    windata->next_bo = KMSDRM_gbm_surface_lock_front_buffer(windata->gbm_surface);
    if (!windata->next_bo) {
        return SwapFailed("Could not lock front buffer on GBM surface");
    }
    const KMSDRM_FBInfo *fb_info = FBFromBO(_this, windata->next_bo);
    if (!fb_info) {
        return SwapFailed("Could not get a framebuffer");
    }

    if (!windata->front_bo) {
        /* The first frame since the surfaces were made sets the mode. */
        if (KMSDRM_drmModeSetCrtc(viddata->drm_fd, dispdata->crtc->crtc_id, fb_info->fb_id, 0, 0,
                                  &dispdata->connector->connector_id, 1, &dispdata->active_mode) != 0) {
            return SwapFailed("Could not set videomode on CRTC.");
        }
        return 1;
    }

    uint32_t flags = DRM_MODE_PAGE_FLIP_EVENT;
    // Without the async capability an interval of 0 still flips at the vertical blank.
    if (_this->egl_data->egl_swapinterval == 0 && viddata->async_flip_capable) {
        flags |= DRM_MODE_PAGE_FLIP_ASYNC;
    }
    // The address of flip_pending goes to the kernel and comes back in the event, so the window
    // data must outlive a pending flip.
    const int ret =
        KMSDRM_drmModePageFlip(viddata->drm_fd, dispdata->crtc->crtc_id, fb_info->fb_id, flags, &windata->flip_pending);
    if (ret == 0) {
        // Setting the flag after the call loses nothing, because events are read in
        // KMSDRM_WaitPageflip and not in between. When queueing fails it stays false and the next
        // swap does not wait.
        windata->flip_pending = HUX_TRUE;
    } else {
        HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "Could not queue pageflip: %d", ret);
    }
    return 1;
}
