/* Metal views; no video driver of this system offers them. */
#ifndef HUX_metal_h_
#define HUX_metal_h_

#include "HUX_stdinc.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A Metal view handle. */
typedef void *HUX_MetalView;

/* A Metal view for the window: NULL with "Metal is not supported." here. */
extern HUX_DECLSPEC HUX_MetalView HUX_Metal_CreateView(HUX_Window *window);
/* Destroys a Metal view: does nothing here. */
extern HUX_DECLSPEC void HUX_Metal_DestroyView(HUX_MetalView view);
/* The layer of a Metal view: NULL with "Metal is not supported." here. */
extern HUX_DECLSPEC void *HUX_Metal_GetLayer(HUX_MetalView view);
/* The window's size in pixels, as HUX_GetWindowSizeInPixels gives it. */
extern HUX_DECLSPEC void HUX_Metal_GetDrawableSize(HUX_Window *window, int *w, int *h);

#ifdef __cplusplus
}
#endif

#endif
