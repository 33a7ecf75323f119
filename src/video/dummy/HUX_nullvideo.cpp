/* The dummy video driver: one display and window surfaces in memory; in its
   evdev form the pump reads the console's input devices. It starts only
   when "HUX_VIDEODRIVER" names it. */
#include "HUX_internal.h"

#include "../HUX_memory_framebuffer_c.h"
#include "../HUX_video_deps_standins.h"

#define DUMMYVID_DRIVER_NAME "dummy"
#define DUMMYVID_DRIVER_EVDEV_NAME "evdev"

/* Once named, the evdev form stays on for the process. */
static bool evdev_mode = false;

static int frame_count = 0;

static const HUX_MemoryFramebufferKind dummy_framebuffer = {
    "Couldn't find dummy surface for window",
    "HUX_VIDEO_DUMMY_SAVE_FRAMES",
    "HUX_window%u-%8.8d.bmp",
    &frame_count,
};

static bool DUMMY_Available(void)
{
    const char *hint = HUX_GetHint("HUX_VIDEODRIVER");
    if (!hint) {
        return false;
    }
    if (HUX_strcmp(hint, DUMMYVID_DRIVER_NAME) == 0) {
        return true;
    }
    if (HUX_strcmp(hint, DUMMYVID_DRIVER_EVDEV_NAME) == 0) {
        evdev_mode = true;
        return true;
    }
    return false;
}

static int DUMMY_VideoInit(HUX_VideoDevice *_this)
{
    HUX_DisplayMode mode;
    HUX_zero(mode);
    mode.format = HUX_PIXELFORMAT_RGB888;
    mode.w = 1024;
    mode.h = 768;
    if (HUX_AddBasicVideoDisplay(&mode) < 0) {
        return -1;
    }
    HUX_AddDisplayMode(&_this->displays[0], &mode);
    HUX_EVDEV_Init();
    return 0;
}

static void DUMMY_VideoQuit(HUX_VideoDevice *_this)
{
    (void)_this;
    HUX_EVDEV_Quit();
}

static int DUMMY_SetDisplayMode(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_DisplayMode *mode)
{
    (void)_this;
    (void)display;
    (void)mode;
    return 0;
}

static void DUMMY_PumpEvents(HUX_VideoDevice *_this)
{
    (void)_this;
}

static void DUMMY_EVDEV_Poll(HUX_VideoDevice *_this)
{
    (void)_this;
    HUX_EVDEV_Poll();
}

static int HUX_DUMMY_CreateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, uint32_t *format,
                                             void **pixels, int *pitch)
{
    (void)_this;
    return HUX_CreateMemoryFramebuffer(window, format, pixels, pitch);
}

static int HUX_DUMMY_UpdateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, const HUX_Rect *rects,
                                             int numrects)
{
    (void)_this;
    (void)rects;
    (void)numrects;
    return HUX_UpdateMemoryFramebuffer(&dummy_framebuffer, window);
}

static void HUX_DUMMY_DestroyWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window)
{
    (void)_this;
    HUX_DestroyMemoryFramebuffer(window);
}

static void DUMMY_DeleteDevice(HUX_VideoDevice *device)
{
    HUX_free(device);
}

HUX_INTERNAL HUX_VideoDevice *DUMMY_CreateDevice(void)
{
    if (!DUMMY_Available()) {
        return NULL;
    }
    HUX_VideoDevice *device = (HUX_VideoDevice *)HUX_calloc(1, sizeof(*device));
    if (!device) {
        HUX_OutOfMemory();
        return NULL;
    }
    device->is_dummy = HUX_TRUE;

    device->VideoInit = DUMMY_VideoInit;
    device->VideoQuit = DUMMY_VideoQuit;
    device->SetDisplayMode = DUMMY_SetDisplayMode;
    device->PumpEvents = evdev_mode ? DUMMY_EVDEV_Poll : DUMMY_PumpEvents;
    device->CreateWindowFramebuffer = HUX_DUMMY_CreateWindowFramebuffer;
    device->UpdateWindowFramebuffer = HUX_DUMMY_UpdateWindowFramebuffer;
    device->DestroyWindowFramebuffer = HUX_DUMMY_DestroyWindowFramebuffer;

    device->DeleteDevice = DUMMY_DeleteDevice;
    return device;
}
