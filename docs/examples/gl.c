/* OpenGL ES on an OPENGL window, and what the driver says about Vulkan.
   The offscreen driver runs GL ES on an EGL device display. */
#include <stdio.h>
#include <string.h>

#include "HUX.h"

#define GL_COLOR_BUFFER_BIT 0x4000
#define GL_RGBA 0x1908
#define GL_UNSIGNED_BYTE 0x1401

typedef void (*ClearColorFn)(float r, float g, float b, float a);
typedef void (*ClearFn)(unsigned int mask);
typedef void (*ReadPixelsFn)(int x, int y, int w, int h, unsigned int format, unsigned int type, void *pixels);

/* ISO C has no cast from void * to a function pointer: copy the bytes. */
static int Load(void *fn, size_t size, const char *name)
{
    void *address = HUX_GL_GetProcAddress(name);
    memcpy(fn, &address, size);
    return address != NULL;
}

int main(void)
{
    HUX_Window *window;
    HUX_GLContext context;
    ClearColorFn glClearColor;
    ClearFn glClear;
    ReadPixelsFn glReadPixels;
    unsigned char pixel[4] = {0, 0, 0, 0};
    unsigned int count = 0;
    int major = 0;

    if (HUX_Init(HUX_INIT_VIDEO) < 0) {
        printf("HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    /* Attributes apply to the windows and contexts made after them. Set
       both version numbers: the default is 2.1, which GLX refuses for GL ES. */
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, HUX_GL_CONTEXT_PROFILE_ES);
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MAJOR_VERSION, 2);
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MINOR_VERSION, 0);

    /* An OPENGL window loads the GL library; the new context is current. */
    window = HUX_CreateWindow("GL", 0, 0, 64, 64, HUX_WINDOW_OPENGL);
    context = window ? HUX_GL_CreateContext(window) : NULL;
    if (!context) {
        printf("no GL context: %s\n", HUX_GetError());
        HUX_Quit();
        return 1;
    }
    if (!Load(&glClearColor, sizeof(glClearColor), "glClearColor") || !Load(&glClear, sizeof(glClear), "glClear") ||
        !Load(&glReadPixels, sizeof(glReadPixels), "glReadPixels")) {
        printf("GL functions missing: %s\n", HUX_GetError());
        HUX_Quit();
        return 1;
    }
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    HUX_GL_SwapWindow(window);
    HUX_GL_GetAttribute(HUX_GL_CONTEXT_MAJOR_VERSION, &major);
    printf("GL ES %d context, cleared to %d,%d,%d\n", major, pixel[0], pixel[1], pixel[2]);

    /* Vulkan wants a driver with Vulkan surfaces: X11, Wayland or KMS/DRM. */
    if (HUX_Vulkan_LoadLibrary(NULL) == 0) {
        HUX_Vulkan_GetInstanceExtensions(NULL, &count, NULL);
        printf("Vulkan: %u instance extensions needed\n", count);
        HUX_Vulkan_UnloadLibrary();
    } else {
        printf("Vulkan: %s\n", HUX_GetError());
    }

    HUX_GL_DeleteContext(context);
    HUX_DestroyWindow(window);
    HUX_Quit();
    return pixel[0] == 255 && pixel[1] == 0 && major >= 2 ? 0 : 1;
}
