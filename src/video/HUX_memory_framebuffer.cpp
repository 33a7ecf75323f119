/* Window framebuffers in plain memory for the drivers without a window
   system. */
#include "HUX_internal.h"

#include "HUX_memory_framebuffer_c.h"

/* Named window data that holds the framebuffer surface. */
static const char *const kSurfaceName = "_HUX_DummySurface";

// Keeps a window's framebuffer as a surface stored under a name in the window's data. Creation
// replaces the stored surface and hands out its pixels, an update finds it by the same name and
// may save it as a BMP file, and destruction takes it out and frees it.
HUX_INTERNAL void HUX_DestroyMemoryFramebuffer(HUX_Window *window)
{
    HUX_Surface *surface = (HUX_Surface *)HUX_SetWindowData(window, kSurfaceName, NULL);
    HUX_FreeSurface(surface);
}

HUX_INTERNAL int HUX_CreateMemoryFramebuffer(HUX_Window *window, uint32_t *format, void **pixels, int *pitch)
{
    // The old surface goes first, so pixels handed out earlier are invalid from here on, even if
    // creation then fails.
    HUX_DestroyMemoryFramebuffer(window);

    int w, h;
    HUX_GetWindowSize(window, &w, &h);
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, HUX_PIXELFORMAT_RGB888);
    if (!surface) {
        return -1;
    }
    HUX_SetWindowData(window, kSurfaceName, surface);
    // Reading the entry back shows whether it was stored. Otherwise nothing would own the surface,
    // so it is freed here.
    if (HUX_GetWindowData(window, kSurfaceName) != surface) {
        HUX_FreeSurface(surface);
        return -1;
    }
    *format = HUX_PIXELFORMAT_RGB888;
    *pixels = surface->pixels;
    *pitch = surface->pitch;
    return 0;
}

HUX_INTERNAL int HUX_UpdateMemoryFramebuffer(const HUX_MemoryFramebufferKind *kind, HUX_Window *window)
{
    HUX_Surface *surface = (HUX_Surface *)HUX_GetWindowData(window, kSurfaceName);
    if (!surface) {
        return HUX_SetError("%s", kind->missing_error);
    }
    if (HUX_getenv(kind->save_frames)) {
        char file[128];
        const int frame = ++*kind->frame_count;
        HUX_snprintf(file, sizeof(file), kind->file_format, HUX_GetWindowID(window), frame);
        if (HUX_RWops *dst = HUX_RWFromFile(file, "wb")) {
            HUX_SaveBMP_RW(surface, dst, 1);
        }
    }
    return 0;
}
