/* The offscreen video driver: one display whose only mode fits any size,
   windows without a window system, their surfaces in memory, and OpenGL ES
   on an EGL device display. */
#include "HUX_internal.h"

#include "HUX_offscreenopengles.h"
#include "HUX_offscreenwindow.h"
#include "video/HUX_egl_c.h"
#include "video/HUX_memoryvideo_c.h"

namespace {

int frame_count = 0;

const HUX_MemoryFramebufferKind FRAMEBUFFER_KIND = {
    "Couldn't find offscreen surface for window",
    "HUX_VIDEO_OFFSCREEN_SAVE_FRAMES",
    "HUX_window%d-%8.8d.bmp",
    &frame_count,
};

/* A listed mode of all zeros: fullscreen windows keep the size they ask for. */
int OFFSCREEN_VideoInit(HUX_VideoDevice *_this)
{
    HUX_DisplayMode any;
    HUX_zero(any);
    return HUX_AddMemoryVideoDisplay(_this, &any);
}

void OFFSCREEN_VideoQuit(HUX_VideoDevice *) { }

void OFFSCREEN_PumpEvents(HUX_VideoDevice *) { }

}  // namespace

HUX_INTERNAL HUX_VideoDevice *OFFSCREEN_CreateDevice(void)
{
    HUX_VideoDevice *device = HUX_CreateMemoryVideoDevice(&FRAMEBUFFER_KIND);
    if (!device) {
        return nullptr;
    }
    device->VideoInit = OFFSCREEN_VideoInit;
    device->VideoQuit = OFFSCREEN_VideoQuit;
    device->PumpEvents = OFFSCREEN_PumpEvents;
    device->CreateWindow = OFFSCREEN_CreateWindow;
    device->DestroyWindow = OFFSCREEN_DestroyWindow;

    device->GL_LoadLibrary = OFFSCREEN_GLES_LoadLibrary;
    device->GL_GetProcAddress = HUX_EGL_GetProcAddress;
    device->GL_UnloadLibrary = HUX_EGL_UnloadLibrary;
    device->GL_CreateContext = OFFSCREEN_GLES_CreateContext;
    device->GL_MakeCurrent = OFFSCREEN_GLES_MakeCurrent;
    device->GL_SetSwapInterval = HUX_EGL_SetSwapInterval;
    device->GL_GetSwapInterval = HUX_EGL_GetSwapInterval;
    device->GL_SwapWindow = OFFSCREEN_GLES_SwapWindow;
    device->GL_DeleteContext = HUX_EGL_DeleteContext;
    return device;
}
