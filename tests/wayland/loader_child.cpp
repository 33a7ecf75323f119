// Prints what the Wayland loader finds with the libraries of this process's
// search path, and which driver video starts with.
#include <stdio.h>

#include "HUX_internal.h"
#include "video/wayland/HUX_waylandvideo.h"

int main(void)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    const int loaded = HUX_WAYLAND_LoadSymbols();
    printf("load=%d client=%d egl=%d cursor=%d xkb=%d libdecor=%d error=[%s]\n", loaded,
           HUX_WAYLAND_HAVE_WAYLAND_CLIENT, HUX_WAYLAND_HAVE_WAYLAND_EGL, HUX_WAYLAND_HAVE_WAYLAND_CURSOR,
           HUX_WAYLAND_HAVE_WAYLAND_XKB, HUX_WAYLAND_HAVE_WAYLAND_LIBDECOR, HUX_GetError());
    if (loaded) {
        HUX_WAYLAND_UnloadSymbols();
    }
    if (HUX_Init(HUX_INIT_VIDEO) < 0) {
        printf("video=[%s]\n", HUX_GetError());
        return 0;
    }
    printf("driver=%s\n", HUX_GetCurrentVideoDriver());
    if (HUX_strcmp(HUX_GetCurrentVideoDriver(), "wayland") == 0) {
        const Wayland_VideoData *data = (const Wayland_VideoData *)HUX_GetVideoDevice()->driverdata;
        printf("libdecor_context=%d\n", data->libdecor != NULL);
    }
    HUX_Quit();
    return 0;
}
