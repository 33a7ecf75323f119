/* Devices of the drivers without a window system: window framebuffers in
   plain memory, optionally dumped to BMP files at every update. */
#include "HUX_internal.h"

#include "HUX_memoryvideo_c.h"

#include "HUX_scoped.h"

namespace {

/* Named window data that holds the framebuffer surface. */
const char *const SURFACE_NAME = "_HUX_DummySurface";

// Builds a video device whose windows draw into ordinary surfaces. The device carries a pointer to
// its kind in driverdata, from which updates take the error text, the dump settings and the frame
// counter. Each surface hangs on its window as named data, from creation until it is replaced or
// destroyed.
void DestroyWindowFramebuffer(HUX_VideoDevice *, HUX_Window *window)
{
    HUX_Surface *surface = (HUX_Surface *)HUX_SetWindowData(window, SURFACE_NAME, nullptr);
    HUX_FreeSurface(surface);
}

int CreateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, uint32_t *format, void **pixels, int *pitch)
{
    // Creating again replaces the framebuffer, so a window never holds two; pixel pointers given
    // out before become invalid.
    DestroyWindowFramebuffer(_this, window);

    int w, h;
    HUX_GetWindowSize(window, &w, &h);
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, HUX_PIXELFORMAT_RGB888);
    if (!surface) {
        return -1;
    }
    HUX_SetWindowData(window, SURFACE_NAME, surface);
    // A surface that did not get stored could not be found by a later destroy, so it is freed at
    // once and the outputs stay unset.
    if (HUX_GetWindowData(window, SURFACE_NAME) != surface) {
        HUX_FreeSurface(surface);
        return -1;
    }
    *format = HUX_PIXELFORMAT_RGB888;
    *pixels = surface->pixels;
    *pitch = surface->pitch;
    return 0;
}

/* The rectangles are not looked at: a dump holds the whole surface. */
int UpdateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, const HUX_Rect *, int)
{
    const HUX_MemoryFramebufferKind *kind = (const HUX_MemoryFramebufferKind *)_this->driverdata;
    HUX_Surface *surface = (HUX_Surface *)HUX_GetWindowData(window, SURFACE_NAME);
    if (!surface) {
        return HUX_SetError("%s", kind->missing_error);
    }
    if (HUX_getenv(kind->save_frames)) {
        char file[128];
        // The counter is raised before use and shared by all windows of the kind, so numbers may
        // skip within one window's files.
        const int frame = ++*kind->frame_count;
        HUX_snprintf(file, sizeof(file), kind->file_format, HUX_GetWindowID(window), frame);
        // A file that cannot be opened loses that dump only: the number stays used and the update
        // still succeeds.
        if (HUX_RWops *dst = HUX_RWFromFile(file, "wb")) {
            HUX_SaveBMP_RW(surface, dst, 1);
        }
    }
    return 0;
}

int SetDisplayMode(HUX_VideoDevice *, HUX_VideoDisplay *, HUX_DisplayMode *)
{
    return 0;
}

void DeleteDevice(HUX_VideoDevice *device)
{
    HUX_free(device);
}

}  // namespace

HUX_INTERNAL HUX_VideoDevice *HUX_CreateMemoryVideoDevice(const HUX_MemoryFramebufferKind *kind)
{
    HUX_VideoDevice *device = hux::HeapObject<HUX_VideoDevice>();
    if (!device) {
        return nullptr;
    }
    // The pointer is kept, not a copy, so the kind must outlive the device. DeleteDevice frees the
    // device alone.
    device->driverdata = (void *)kind;
    device->SetDisplayMode = SetDisplayMode;
    device->CreateWindowFramebuffer = CreateWindowFramebuffer;
    device->UpdateWindowFramebuffer = UpdateWindowFramebuffer;
    device->DestroyWindowFramebuffer = DestroyWindowFramebuffer;
    device->DeleteDevice = DeleteDevice;
    return device;
}

HUX_INTERNAL int HUX_AddMemoryVideoDisplay(HUX_VideoDevice *_this, const HUX_DisplayMode *listed)
{
    HUX_DisplayMode mode;
    HUX_zero(mode);
    mode.format = HUX_PIXELFORMAT_RGB888;
    mode.w = 1024;
    mode.h = 768;
    // The display has to be registered before its entry in displays can be used below.
    if (HUX_AddBasicVideoDisplay(&mode) < 0) {
        return -1;
    }
    // Without a mode from the caller, the display's own 1024 x 768 mode is listed.
    HUX_AddDisplayMode(&_this->displays[0], listed ? listed : &mode);
    return 0;
}
