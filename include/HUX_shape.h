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

typedef union {
    uint8_t binarizationCutoff;
    HUX_Color colorKey;
} HUX_WindowShapeParams;

typedef struct HUX_WindowShapeMode {
    int mode;
    HUX_WindowShapeParams parameters;
} HUX_WindowShapeMode;

/* A hidden borderless window; x and y are applied with the first shape. */
extern HUX_DECLSPEC HUX_Window *HUX_CreateShapedWindow(const char *title, unsigned int x, unsigned int y,
                                                       unsigned int w, unsigned int h, uint32_t flags);
extern HUX_DECLSPEC HUX_bool HUX_IsShapedWindow(HUX_Window *window);
/* 0, HUX_NONSHAPEABLE_WINDOW or HUX_INVALID_SHAPE_ARGUMENT; NULL shape_mode
   keeps the mode set before. */
extern HUX_DECLSPEC int HUX_SetWindowShape(HUX_Window *window, HUX_Surface *shape,
                                           HUX_WindowShapeMode *shape_mode);
/* NULL shape_mode: 0 when a shape is set, else HUX_WINDOW_LACKS_SHAPE. */
extern HUX_DECLSPEC int HUX_GetShapedWindowMode(HUX_Window *window, HUX_WindowShapeMode *shape_mode);

#ifdef __cplusplus
}
#endif

#endif
