/* OpenGL ES of the offscreen driver: EGL on a device display, pbuffer
   surfaces for OPENGL windows. */
#ifndef HUX_offscreenopengles_h_
#define HUX_offscreenopengles_h_

#include "HUX_internal.h"

#include "video/HUX_sysvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

int OFFSCREEN_GLES_LoadLibrary(HUX_VideoDevice *_this, const char *path);
HUX_GLContext OFFSCREEN_GLES_CreateContext(HUX_VideoDevice *_this, HUX_Window *window);
int OFFSCREEN_GLES_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context);
int OFFSCREEN_GLES_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
