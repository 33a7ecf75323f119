/* Shaped windows: borderless windows whose visible area follows a mask taken
   from a surface. */
#ifndef HUX_shape_h_
#define HUX_shape_h_

#include "HUX_stdinc.h"
#include "HUX_pixels.h"
#include "HUX_rect.h"
#include "HUX_surface.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the shape calls. */
#define HUX_NONSHAPEABLE_WINDOW -1
#define HUX_INVALID_SHAPE_ARGUMENT -2
#define HUX_WINDOW_LACKS_SHAPE -3

/* Values of HUX_WindowShapeMode.mode. */
enum {
    HUX_SHAPE_MODE_DEFAULT,                /* inside where alpha is not 0 */
    HUX_SHAPE_MODE_BINARIZE_ALPHA,         /* inside where alpha >= the cutoff */
    HUX_SHAPE_MODE_REVERSE_BINARIZE_ALPHA, /* inside where alpha <= the cutoff */
    HUX_SHAPE_MODE_COLOR_KEY               /* inside where red, green or blue differ from the key */
};

/* The cutoff of the two alpha modes, or the key of the colour-key mode. */
typedef union {
    uint8_t binarizationCutoff;
    HUX_Color colorKey;
} HUX_WindowShapeParams;

/* How a shape surface is read, and its parameter. */
typedef struct HUX_WindowShapeMode {
    int mode;
    HUX_WindowShapeParams parameters;
} HUX_WindowShapeMode;

/* A hidden borderless window that can take a shape; x and y are applied with the
   first shape. NULL on failure. */
extern HUX_DECLSPEC HUX_Window *HUX_CreateShapedWindow(const char *title, unsigned int x, unsigned int y,
                                                       unsigned int w, unsigned int h, uint32_t flags);
/* 1 when the window was made by HUX_CreateShapedWindow. */
extern HUX_DECLSPEC HUX_bool HUX_IsShapedWindow(HUX_Window *window);
/* Sets the window's visible area from shape, read as shape_mode says (NULL: the
   mode set before); 0, HUX_NONSHAPEABLE_WINDOW, HUX_INVALID_SHAPE_ARGUMENT or -1. */
extern HUX_DECLSPEC int HUX_SetWindowShape(HUX_Window *window, HUX_Surface *shape, HUX_WindowShapeMode *shape_mode);
/* Copies the mode into *shape_mode and gives 0; with NULL, 0 when a shape is set,
   else HUX_WINDOW_LACKS_SHAPE. HUX_NONSHAPEABLE_WINDOW for other windows. */
extern HUX_DECLSPEC int HUX_GetShapedWindowMode(HUX_Window *window, HUX_WindowShapeMode *shape_mode);

#ifdef __cplusplus
}
#endif

#endif
