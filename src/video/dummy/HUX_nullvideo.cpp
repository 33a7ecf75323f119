/* The dummy video driver: one display and window surfaces in memory; in its
   evdev form the pump reads the console's input devices. It starts only
   when "HUX_VIDEODRIVER" names it. */
#include "HUX_internal.h"

#include "video/HUX_memoryvideo_c.h"
#include "core/linux/HUX_evdev.h"

#define DUMMYVID_DRIVER_NAME "dummy"
#define DUMMYVID_DRIVER_EVDEV_NAME "evdev"

namespace {

/* Once named, the evdev form stays on for the process. */
bool evdev_mode = false;

int frame_count = 0;

const HUX_MemoryFramebufferKind FRAMEBUFFER_KIND = {
    "Couldn't find dummy surface for window",
    "HUX_VIDEO_DUMMY_SAVE_FRAMES",
    "HUX_window%u-%8.8d.bmp",
    &frame_count,
};

bool Available(void)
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

/* Evdev input runs in both forms; only the evdev form polls it. */
int DUMMY_VideoInit(HUX_VideoDevice *_this)
{
    if (HUX_AddMemoryVideoDisplay(_this, nullptr) < 0) {
        return -1;
    }
    HUX_EVDEV_Init();
    return 0;
}

void DUMMY_VideoQuit(HUX_VideoDevice *)
{
    HUX_EVDEV_Quit();
}

void DUMMY_PumpEvents(HUX_VideoDevice *) { }

void DUMMY_EVDEV_Poll(HUX_VideoDevice *)
{
    HUX_EVDEV_Poll();
}

}  // namespace

HUX_INTERNAL HUX_VideoDevice *DUMMY_CreateDevice(void)
{
    if (!Available()) {
        return nullptr;
    }
    HUX_VideoDevice *device = HUX_CreateMemoryVideoDevice(&FRAMEBUFFER_KIND);
    if (!device) {
        return nullptr;
    }
    device->is_dummy = HUX_TRUE;
    device->VideoInit = DUMMY_VideoInit;
    device->VideoQuit = DUMMY_VideoQuit;
    device->PumpEvents = evdev_mode ? DUMMY_EVDEV_Poll : DUMMY_PumpEvents;
    return device;
}
