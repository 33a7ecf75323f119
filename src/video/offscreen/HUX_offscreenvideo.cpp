/* The offscreen video driver: one display whose only mode fits any size,
   windows without a window system and their surfaces in memory. */
#include "HUX_internal.h"

#include "HUX_offscreenwindow.h"
#include "../HUX_memory_framebuffer_c.h"

static int frame_count = 0;

static const HUX_MemoryFramebufferKind offscreen_framebuffer = {
    "Couldn't find offscreen surface for window",
    "HUX_VIDEO_OFFSCREEN_SAVE_FRAMES",
    "HUX_window%d-%8.8d.bmp",
    &frame_count,
};

static int OFFSCREEN_VideoInit(HUX_VideoDevice *_this)
{
    HUX_DisplayMode mode;
    HUX_zero(mode);
    mode.format = HUX_PIXELFORMAT_RGB888;
    mode.w = 1024;
    mode.h = 768;
    if (HUX_AddBasicVideoDisplay(&mode) < 0) {
        return -1;
    }
    /* A mode of all zeros: fullscreen windows keep the size they ask for. */
    HUX_zero(mode);
    HUX_AddDisplayMode(&_this->displays[0], &mode);
    return 0;
}

static void OFFSCREEN_VideoQuit(HUX_VideoDevice *_this)
{
    (void)_this;
}

static int OFFSCREEN_SetDisplayMode(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_DisplayMode *mode)
{
    (void)_this;
    (void)display;
    (void)mode;
    return 0;
}

static void OFFSCREEN_PumpEvents(HUX_VideoDevice *_this)
{
    (void)_this;
}

static int HUX_OFFSCREEN_CreateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, uint32_t *format,
                                                 void **pixels, int *pitch)
{
    (void)_this;
    return HUX_CreateMemoryFramebuffer(window, format, pixels, pitch);
}

static int HUX_OFFSCREEN_UpdateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, const HUX_Rect *rects,
                                                 int numrects)
{
    (void)_this;
    (void)rects;
    (void)numrects;
    return HUX_UpdateMemoryFramebuffer(&offscreen_framebuffer, window);
}

static void HUX_OFFSCREEN_DestroyWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window)
{
    (void)_this;
    HUX_DestroyMemoryFramebuffer(window);
}

static void OFFSCREEN_DeleteDevice(HUX_VideoDevice *device)
{
    HUX_free(device);
}

HUX_INTERNAL HUX_VideoDevice *OFFSCREEN_CreateDevice(void)
{
    HUX_VideoDevice *device = (HUX_VideoDevice *)HUX_calloc(1, sizeof(*device));
    if (!device) {
        HUX_OutOfMemory();
        return NULL;
    }
    device->VideoInit = OFFSCREEN_VideoInit;
    device->VideoQuit = OFFSCREEN_VideoQuit;
    device->SetDisplayMode = OFFSCREEN_SetDisplayMode;
    device->PumpEvents = OFFSCREEN_PumpEvents;
    device->CreateWindowFramebuffer = HUX_OFFSCREEN_CreateWindowFramebuffer;
    device->UpdateWindowFramebuffer = HUX_OFFSCREEN_UpdateWindowFramebuffer;
    device->DestroyWindowFramebuffer = HUX_OFFSCREEN_DestroyWindowFramebuffer;
    device->CreateWindow = OFFSCREEN_CreateWindow;
    device->DestroyWindow = OFFSCREEN_DestroyWindow;

    device->DeleteDevice = OFFSCREEN_DeleteDevice;
    return device;
}
