/* Starts the library, prints what it is, then draws coloured rectangles into
   a window and saves the frame as HUX_demo.bmp in the current folder. With an
   X11 or Wayland display the window is shown on it for a few seconds
   (HUX_DEMO_SECONDS, 0 to close at once); without one the offscreen driver
   also saves each update as a BMP file. Where the window has no surface (the
   Wayland and KMS/DRM drivers draw only through GL or Vulkan) the same
   picture is drawn with OpenGL ES and read back. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "HUX.h"

typedef struct {
    HUX_Rect rect;
    uint8_t r, g, b;
} Box;

/* In a 640x480 window, from its top left corner; the first is the background. */
static const Box boxes[] = {
    {{0, 0, 640, 480}, 24, 24, 32},      {{40, 40, 260, 180}, 220, 60, 50},    {{340, 40, 260, 180}, 60, 180, 80},
    {{40, 260, 260, 180}, 50, 100, 220}, {{340, 260, 260, 180}, 240, 200, 40},
};
#define BOX_COUNT (sizeof(boxes) / sizeof(boxes[0]))
enum { WIDTH = 640, HEIGHT = 480 };

/* The few OpenGL ES calls the picture needs, looked up at run time. */
#define GL_SCISSOR_TEST 0x0C11
#define GL_COLOR_BUFFER_BIT 0x4000
#define GL_RGBA 0x1908
#define GL_UNSIGNED_BYTE 0x1401
typedef struct {
    void (*Enable)(unsigned cap);
    void (*Scissor)(int x, int y, int w, int h);
    void (*ClearColor)(float r, float g, float b, float a);
    void (*Clear)(unsigned mask);
    void (*Finish)(void);
    void (*ReadPixels)(int x, int y, int w, int h, unsigned format, unsigned type, void *pixels);
} GLES;

typedef struct {
    HUX_Window *window;
    HUX_GLContext context; /* NULL when the window has a surface */
    GLES gl;
} Demo;

static void print_frame(const char *name, const HUX_Surface *surface)
{
    char cwd[4096];
    printf("frame: %s/%s (%dx%d, %s)\n", getcwd(cwd, sizeof(cwd)) ? cwd : ".", name, surface->w, surface->h,
           HUX_GetPixelFormatName(surface->format->format));
}

static int load_gles(GLES *gl)
{
    *(void **)&gl->Enable = HUX_GL_GetProcAddress("glEnable");
    *(void **)&gl->Scissor = HUX_GL_GetProcAddress("glScissor");
    *(void **)&gl->ClearColor = HUX_GL_GetProcAddress("glClearColor");
    *(void **)&gl->Clear = HUX_GL_GetProcAddress("glClear");
    *(void **)&gl->Finish = HUX_GL_GetProcAddress("glFinish");
    *(void **)&gl->ReadPixels = HUX_GL_GetProcAddress("glReadPixels");
    if (!gl->Enable || !gl->Scissor || !gl->ClearColor || !gl->Clear || !gl->Finish || !gl->ReadPixels) {
        HUX_SetError("OpenGL ES lacks a function the demo needs");
        return -1;
    }
    return 0;
}

/* A window with a surface, or else one with an OpenGL ES 2 context. */
static int open_window(Demo *demo)
{
    demo->window = HUX_CreateWindow("HUX demo", HUX_WINDOWPOS_CENTERED, HUX_WINDOWPOS_CENTERED, WIDTH, HEIGHT, 0);
    if (!demo->window) return -1;
    if (HUX_GetWindowSurface(demo->window)) return 0;
    printf("no window surface (%s): drawing with OpenGL ES\n", HUX_GetError());
    HUX_DestroyWindow(demo->window);

    HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, HUX_GL_CONTEXT_PROFILE_ES);
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MAJOR_VERSION, 2);
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MINOR_VERSION, 0);
    demo->window =
        HUX_CreateWindow("HUX demo", HUX_WINDOWPOS_CENTERED, HUX_WINDOWPOS_CENTERED, WIDTH, HEIGHT, HUX_WINDOW_OPENGL);
    if (!demo->window) return -1;
    demo->context = HUX_GL_CreateContext(demo->window);
    if (!demo->context) return -1;
    return load_gles(&demo->gl);
}

static int draw_surface(Demo *demo)
{
    HUX_Surface *surface = HUX_GetWindowSurface(demo->window);
    if (!surface) return -1;
    for (size_t i = 0; i < BOX_COUNT; ++i) {
        HUX_FillRect(surface, &boxes[i].rect, HUX_MapRGB(surface->format, boxes[i].r, boxes[i].g, boxes[i].b));
    }
    return HUX_UpdateWindowSurface(demo->window);
}

/* Scissored clears, scaled to the drawable; GL counts rows from the bottom. */
static void draw_gl(Demo *demo, int w, int h)
{
    demo->gl.Enable(GL_SCISSOR_TEST);
    for (size_t i = 0; i < BOX_COUNT; ++i) {
        const HUX_Rect *r = &boxes[i].rect;
        const int x0 = r->x * w / WIDTH, x1 = (r->x + r->w) * w / WIDTH;
        const int y0 = r->y * h / HEIGHT, y1 = (r->y + r->h) * h / HEIGHT;
        demo->gl.Scissor(x0, h - y1, x1 - x0, y1 - y0);
        demo->gl.ClearColor(boxes[i].r / 255.0f, boxes[i].g / 255.0f, boxes[i].b / 255.0f, 1.0f);
        demo->gl.Clear(GL_COLOR_BUFFER_BIT);
    }
}

/* The drawn frame, top row first, in a new surface. */
static HUX_Surface *read_gl(Demo *demo, int w, int h)
{
    HUX_Surface *frame = HUX_CreateRGBSurfaceWithFormat(0, w, h, 32, HUX_PIXELFORMAT_ABGR8888);
    uint8_t *rows = HUX_malloc((size_t)w * (size_t)h * 4);
    if (!frame || !rows) {
        HUX_FreeSurface(frame);
        HUX_free(rows);
        return NULL;
    }
    demo->gl.Finish();
    demo->gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    for (int y = 0; y < h; ++y) {
        HUX_memcpy((uint8_t *)frame->pixels + (size_t)y * (size_t)frame->pitch, rows + (size_t)(h - 1 - y) * w * 4,
                   (size_t)w * 4);
    }
    HUX_free(rows);
    return frame;
}

/* Draws the picture; *frame gets what was drawn when frame is not NULL (the
   caller frees it when *owned). */
static int draw(Demo *demo, HUX_Surface **frame, int *owned)
{
    if (!demo->context) {
        const int result = draw_surface(demo);
        if (frame) {
            *frame = HUX_GetWindowSurface(demo->window);
            *owned = 0;
        }
        return result;
    }
    int w, h;
    HUX_GL_GetDrawableSize(demo->window, &w, &h);
    draw_gl(demo, w, h);
    if (frame) {
        *frame = read_gl(demo, w, h);
        *owned = 1;
        if (!*frame) return -1;
    }
    HUX_GL_SwapWindow(demo->window);
    return 0;
}

/* Events until the time is up or the window is closed. */
static void show(Demo *demo, uint32_t milliseconds)
{
    const uint32_t start = HUX_GetTicks();
    while (HUX_GetTicks() - start < milliseconds) {
        HUX_Event event;
        if (!HUX_WaitEventTimeout(&event, 50)) continue;
        if (event.type == HUX_QUIT) return;
        if (event.type == HUX_WINDOWEVENT && event.window.windowid == HUX_GetWindowID(demo->window)) {
            if (event.window.event == HUX_WINDOWEVENT_CLOSE) return;
            if (event.window.event == HUX_WINDOWEVENT_EXPOSED) draw(demo, NULL, NULL);
        }
    }
}

static int run(int offscreen)
{
    Demo demo = {0};
    HUX_Surface *frame = NULL;
    int owned = 0;
    int result = open_window(&demo);
    if (result < 0) {
        fprintf(stderr, "opening the window failed: %s\n", HUX_GetError());
    } else if ((result = draw(&demo, &frame, &owned)) < 0) {
        fprintf(stderr, "drawing failed: %s\n", HUX_GetError());
    } else if ((result = HUX_SaveBMP(frame, "HUX_demo.bmp")) < 0) {
        fprintf(stderr, "HUX_SaveBMP failed: %s\n", HUX_GetError());
    } else {
        print_frame("HUX_demo.bmp", frame);
        if (offscreen) {
            char name[64];
            snprintf(name, sizeof(name), "HUX_window%u-%8.8d.bmp", HUX_GetWindowID(demo.window), 1);
            print_frame(name, frame);
        } else {
            const char *seconds = getenv("HUX_DEMO_SECONDS");
            show(&demo, (uint32_t)(seconds ? atoi(seconds) : 5) * 1000);
        }
    }
    if (owned) HUX_FreeSurface(frame);
    if (demo.context) HUX_GL_DeleteContext(demo.context);
    if (demo.window) HUX_DestroyWindow(demo.window);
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
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        offscreen = 1;
    } else if (HUX_VideoInit(NULL) < 0) {
        printf("no display (%s): drawing offscreen\n", HUX_GetError());
        offscreen = 1;
    }
    if (offscreen) {
        setenv("HUX_VIDEO_OFFSCREEN_SAVE_FRAMES", "1", 1);
        if (HUX_VideoInit("offscreen") < 0) {
            fprintf(stderr, "HUX_VideoInit failed: %s\n", HUX_GetError());
            HUX_Quit();
            return 1;
        }
    }
    printf("video driver: %s\n", HUX_GetCurrentVideoDriver());
    const int result = run(offscreen);
    HUX_Quit();
    return result < 0 ? 1 : 0;
}
