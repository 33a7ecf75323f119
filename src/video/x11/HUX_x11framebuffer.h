/* Window framebuffers as X images, in shared memory when the server
   allows, and window shapes through the Shape extension. */
#ifndef HUX_x11framebuffer_h_
#define HUX_x11framebuffer_h_

#include "HUX_x11video.h"

#ifdef __cplusplus
extern "C" {
#endif

int X11_CreateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, uint32_t *format, void **pixels,
                                int *pitch);
int X11_UpdateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, const HUX_Rect *rects, int numrects);
void X11_DestroyWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window);

/* The driver data of a window shaper: one bit per pixel, rows of
   (w + 7) / 8 bytes. */
typedef struct X11_ShapeData {
    uint8_t *bitmap;
    int bitmapsize;
} X11_ShapeData;

HUX_WindowShaper *X11_CreateShaper(HUX_Window *window);
int X11_SetWindowShape(HUX_WindowShaper *shaper, HUX_Surface *shape, HUX_WindowShapeMode *shape_mode);
int X11_ResizeWindowShape(HUX_Window *window);

/* The part of an update rectangle inside a w x h window; false when none
   is left. */
HUX_bool X11_ClipUpdateRect(const HUX_Rect *rect, int w, int h, HUX_Rect *clipped);

#ifdef __cplusplus
}
#endif

#endif
