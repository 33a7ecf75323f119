/* Starts the library, prints what it is, then draws coloured rectangles into
   a window. With an X11 or Wayland display the window is shown on it for a
   few seconds (HUX_DEMO_SECONDS, 0 to close at once) and the frame is also
   saved as HUX_demo.bmp; without one the offscreen driver saves each update
   as a BMP file. Files go to the current folder. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "HUX.h"

static void print_frame(const char *name, const HUX_Surface *surface)
{
    char cwd[4096];
    printf("frame: %s/%s (%dx%d, %s)\n", getcwd(cwd, sizeof(cwd)) ? cwd : ".", name, surface->w, surface->h,
           HUX_GetPixelFormatName(surface->format->format));
}

/* Events until the time is up or the window is closed. */
static void show(HUX_Window *window, uint32_t milliseconds)
{
    const uint32_t start = HUX_GetTicks();
    while (HUX_GetTicks() - start < milliseconds) {
        HUX_Event event;
        if (!HUX_WaitEventTimeout(&event, 50)) continue;
        if (event.type == HUX_QUIT) return;
        if (event.type == HUX_WINDOWEVENT && event.window.windowid == HUX_GetWindowID(window)) {
            if (event.window.event == HUX_WINDOWEVENT_CLOSE) return;
            if (event.window.event == HUX_WINDOWEVENT_EXPOSED) HUX_UpdateWindowSurface(window);
        }
    }
}

static int draw(int offscreen)
{
    static const struct {
        HUX_Rect rect;
        uint8_t r, g, b;
    } boxes[] = {
        { { 0, 0, 640, 480 }, 24, 24, 32 },   { { 40, 40, 260, 180 }, 220, 60, 50 },
        { { 340, 40, 260, 180 }, 60, 180, 80 }, { { 40, 260, 260, 180 }, 50, 100, 220 },
        { { 340, 260, 260, 180 }, 240, 200, 40 },
    };
    HUX_Window *window = HUX_CreateWindow("HUX demo", HUX_WINDOWPOS_CENTERED, HUX_WINDOWPOS_CENTERED, 640, 480, 0);
    if (!window) {
        fprintf(stderr, "HUX_CreateWindow failed: %s\n", HUX_GetError());
        return -1;
    }
    HUX_Surface *surface = HUX_GetWindowSurface(window);
    if (!surface) {
        fprintf(stderr, "HUX_GetWindowSurface failed: %s\n", HUX_GetError());
        HUX_DestroyWindow(window);
        return -1;
    }
    for (size_t i = 0; i < sizeof(boxes) / sizeof(boxes[0]); ++i) {
        HUX_FillRect(surface, &boxes[i].rect, HUX_MapRGB(surface->format, boxes[i].r, boxes[i].g, boxes[i].b));
    }
    int result = HUX_UpdateWindowSurface(window);
    if (result < 0) {
        fprintf(stderr, "HUX_UpdateWindowSurface failed: %s\n", HUX_GetError());
    } else if (offscreen) {
        char name[64];
        snprintf(name, sizeof(name), "HUX_window%u-%8.8d.bmp", HUX_GetWindowID(window), 1);
        print_frame(name, surface);
    } else {
        if (HUX_SaveBMP(surface, "HUX_demo.bmp") == 0) print_frame("HUX_demo.bmp", surface);
        const char *seconds = getenv("HUX_DEMO_SECONDS");
        show(window, (uint32_t)(seconds ? atoi(seconds) : 5) * 1000);
    }
    HUX_DestroyWindow(window);
    return result;
}

int main(void)
{
    if (HUX_Init(0) < 0) {
        fprintf(stderr, "HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    HUX_Version version;
    HUX_GetVersion(&version);
    printf("HUX %u.%u.%u\n", version.major, version.minor, version.patch);
    printf("revision: %s\n", HUX_GetRevision());
    printf("platform: %s\n", HUX_GetPlatform());
    printf("processors: %d, memory: %d MiB, SSE2: %s\n", HUX_GetCPUCount(), HUX_GetSystemRAM(),
           HUX_HasSSE2() ? "yes" : "no");

    /* A real display when there is one, else frames saved to files. */
    int offscreen = 0;
    if ((!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) || HUX_VideoInit(NULL) < 0) {
        offscreen = 1;
        setenv("HUX_VIDEO_OFFSCREEN_SAVE_FRAMES", "1", 1);
        if (HUX_VideoInit("offscreen") < 0) {
            fprintf(stderr, "HUX_VideoInit failed: %s\n", HUX_GetError());
            HUX_Quit();
            return 1;
        }
    }
    printf("video driver: %s\n", HUX_GetCurrentVideoDriver());
    int result = draw(offscreen);
    HUX_Quit();
    return result < 0 ? 1 : 0;
}
