/* Metal views; no video driver of this system offers them. */
#ifndef HUX_metal_h_
#define HUX_metal_h_

#include "HUX_stdinc.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void *HUX_MetalView;

extern HUX_DECLSPEC HUX_MetalView HUX_Metal_CreateView(HUX_Window *window);
extern HUX_DECLSPEC void HUX_Metal_DestroyView(HUX_MetalView view);
extern HUX_DECLSPEC void *HUX_Metal_GetLayer(HUX_MetalView view);
extern HUX_DECLSPEC void HUX_Metal_GetDrawableSize(HUX_Window *window, int *w, int *h);

#ifdef __cplusplus
}
#endif

#endif
