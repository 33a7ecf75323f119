/* A window, its surface, and the events it brings. With no display the
   offscreen driver runs; its windows are memory. The wayland and KMSDRM
   drivers have no window surfaces: there the example says so and stops,
   and a program draws with GL ES (see gl.c) or Vulkan instead. */
#include <stdio.h>
#include <string.h>

#include "HUX.h"

static int Draw(HUX_Window *window, uint8_t r, uint8_t g, uint8_t b)
{
    /* The surface belongs to the window; after a resize, ask for it again. */
    HUX_Surface *surface = HUX_GetWindowSurface(window);
    if (!surface) {
        printf("no window surface: %s\n", HUX_GetError());
        return -1;
    }
    HUX_FillRect(surface, NULL, HUX_MapRGB(surface->format, r, g, b));
    return HUX_UpdateWindowSurface(window);
}

int main(void)
{
    HUX_Window *window;
    HUX_Rect bounds;
    HUX_Event event;
    int w, h, shown = 0;

    if (HUX_Init(HUX_INIT_VIDEO) < 0) {
        printf("HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    HUX_GetDisplayBounds(0, &bounds);
    printf("driver %s, %d display(s), the first %dx%d\n", HUX_GetCurrentVideoDriver(), HUX_GetNumVideoDisplays(),
           bounds.w, bounds.h);

    window =
        HUX_CreateWindow("Example", HUX_WINDOWPOS_CENTERED, HUX_WINDOWPOS_CENTERED, 320, 240, HUX_WINDOW_RESIZABLE);
    if (!window) {
        printf("HUX_CreateWindow failed: %s\n", HUX_GetError());
        HUX_Quit();
        return 1;
    }
    if (Draw(window, 255, 128, 0) < 0) {
        /* Asking again never helps on the drivers without surfaces. */
        const char *driver = HUX_GetCurrentVideoDriver();
        const int surfaceless = strcmp(driver, "wayland") == 0 || strcmp(driver, "KMSDRM") == 0;
        if (surfaceless) {
            printf("the %s driver has no window surfaces: draw with GL ES or Vulkan\n", driver);
        }
        HUX_Quit();
        return surfaceless ? 0 : 1;
    }

    HUX_SetWindowSize(window, 400, 300);
    HUX_GetWindowSize(window, &w, &h);
    if (Draw(window, 0, 128, 255) < 0) {
        HUX_Quit();
        return 1;
    }

    /* Events wait in the queue until the program takes them. */
    while (HUX_PollEvent(&event)) {
        if (event.type == HUX_WINDOWEVENT && event.window.event == HUX_WINDOWEVENT_SHOWN) {
            shown = 1;
        }
    }
    printf("window %u is %dx%d, shown %d\n", HUX_GetWindowID(window), w, h, shown);

    HUX_DestroyWindow(window);
    HUX_Quit();
    return w == 400 && h == 300 && shown ? 0 : 1;
}
