/* Windows of the offscreen driver. */
#ifndef HUX_offscreenwindow_h_
#define HUX_offscreenwindow_h_

#include "HUX_internal.h"

#include "video/HUX_sysvideo.h"

/* The window's driverdata. */
typedef struct OFFSCREEN_Window {
    HUX_Window *window;
    void *egl_surface; /* pbuffer of an OPENGL window */
} OFFSCREEN_Window;

#ifdef __cplusplus
extern "C" {
#endif

int OFFSCREEN_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window);
void OFFSCREEN_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
