/* Mouse state, relative mode, capture and cursors. */
#ifndef HUX_mouse_h_
#define HUX_mouse_h_

#include "HUX_stdinc.h"
#include "HUX_surface.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Hints of the mouse. */
#define HUX_HINT_MOUSE_DOUBLE_CLICK_TIME "HUX_MOUSE_DOUBLE_CLICK_TIME"         /* ms, default 500 */
#define HUX_HINT_MOUSE_DOUBLE_CLICK_RADIUS "HUX_MOUSE_DOUBLE_CLICK_RADIUS"     /* pixels, default 32 */
#define HUX_HINT_MOUSE_NORMAL_SPEED_SCALE "HUX_MOUSE_NORMAL_SPEED_SCALE"       /* factor outside relative mode */
#define HUX_HINT_MOUSE_RELATIVE_SPEED_SCALE "HUX_MOUSE_RELATIVE_SPEED_SCALE"   /* factor in relative mode */
#define HUX_HINT_MOUSE_RELATIVE_SYSTEM_SCALE "HUX_MOUSE_RELATIVE_SYSTEM_SCALE" /* the system's curve, default 0 */
#define HUX_HINT_MOUSE_RELATIVE_MODE_WARP "HUX_MOUSE_RELATIVE_MODE_WARP"       /* relative mode by warping, default 0 */
#define HUX_HINT_MOUSE_RELATIVE_WARP_MOTION "HUX_MOUSE_RELATIVE_WARP_MOTION"   /* report warps, default 0 */
#define HUX_HINT_MOUSE_AUTO_CAPTURE "HUX_MOUSE_AUTO_CAPTURE"                   /* capture while held, default 1 */
#define HUX_HINT_TOUCH_MOUSE_EVENTS "HUX_TOUCH_MOUSE_EVENTS"                   /* touch drives the mouse, default 1 */
#define HUX_HINT_MOUSE_TOUCH_EVENTS "HUX_MOUSE_TOUCH_EVENTS"                   /* mouse drives touch, default 0 */

/* A cursor, made by the video driver. */
typedef struct HUX_Cursor HUX_Cursor;

/* The shapes of HUX_CreateSystemCursor. */
typedef enum {
    HUX_SYSTEM_CURSOR_ARROW,
    HUX_SYSTEM_CURSOR_IBEAM,
    HUX_SYSTEM_CURSOR_WAIT,
    HUX_SYSTEM_CURSOR_CROSSHAIR,
    HUX_SYSTEM_CURSOR_WAITARROW,
    HUX_SYSTEM_CURSOR_SIZENWSE,
    HUX_SYSTEM_CURSOR_SIZENESW,
    HUX_SYSTEM_CURSOR_SIZEWE,
    HUX_SYSTEM_CURSOR_SIZENS,
    HUX_SYSTEM_CURSOR_SIZEALL,
    HUX_SYSTEM_CURSOR_NO,
    HUX_SYSTEM_CURSOR_HAND,
    HUX_NUM_SYSTEM_CURSORS
} HUX_SystemCursor;

/* Whether the wheel's values are as moved or flipped by the system. */
typedef enum { HUX_MOUSEWHEEL_NORMAL, HUX_MOUSEWHEEL_FLIPPED } HUX_MouseWheelDirection;

/* Buttons and their bits in a button mask. */
#define HUX_BUTTON(X) (1u << ((X)-1))
#define HUX_BUTTON_LEFT 1
#define HUX_BUTTON_MIDDLE 2
#define HUX_BUTTON_RIGHT 3
#define HUX_BUTTON_X1 4
#define HUX_BUTTON_X2 5
#define HUX_BUTTON_LMASK HUX_BUTTON(HUX_BUTTON_LEFT)
#define HUX_BUTTON_MMASK HUX_BUTTON(HUX_BUTTON_MIDDLE)
#define HUX_BUTTON_RMASK HUX_BUTTON(HUX_BUTTON_RIGHT)
#define HUX_BUTTON_X1MASK HUX_BUTTON(HUX_BUTTON_X1)
#define HUX_BUTTON_X2MASK HUX_BUTTON(HUX_BUTTON_X2)

/* The window with mouse focus, or NULL. */
extern HUX_DECLSPEC HUX_Window *HUX_GetMouseFocus(void);

/* The button mask of every mouse; x and y (each optional) receive the
   position in the focus window. */
extern HUX_DECLSPEC uint32_t HUX_GetMouseState(int *x, int *y);
/* The pointer in screen coordinates when the driver knows it, else as
   HUX_GetMouseState. */
extern HUX_DECLSPEC uint32_t HUX_GetGlobalMouseState(int *x, int *y);
/* The button mask; x and y (each optional) receive the motion since the last call. */
extern HUX_DECLSPEC uint32_t HUX_GetRelativeMouseState(int *x, int *y);

/* Moves the pointer inside a window (NULL: the mouse focus). */
extern HUX_DECLSPEC void HUX_WarpMouseInWindow(HUX_Window *window, int x, int y);
/* Moves the pointer in screen coordinates; -1 when the driver cannot. */
extern HUX_DECLSPEC int HUX_WarpMouseGlobal(int x, int y);

/* Relative mode hides the cursor and reports motion only. 0 or -1. */
extern HUX_DECLSPEC int HUX_SetRelativeMouseMode(HUX_bool enabled);
/* 1 while relative mode is on. */
extern HUX_DECLSPEC HUX_bool HUX_GetRelativeMouseMode(void);

/* Keeps the pointer with the focus window outside its area. 0 or -1. */
extern HUX_DECLSPEC int HUX_CaptureMouse(HUX_bool enabled);

/* A cursor from 1-bit images, w x h, rows of (w + 7) / 8 bytes, the leftmost
   pixel in the highest bit: data 1 is black, data 0 is white where the mask
   is 1 and transparent where it is 0. */
extern HUX_DECLSPEC HUX_Cursor *HUX_CreateCursor(const uint8_t *data, const uint8_t *mask, int w, int h, int hot_x,
                                                 int hot_y);
/* A cursor from a surface (converted to ARGB8888) with its hot spot; NULL with the error text. */
extern HUX_DECLSPEC HUX_Cursor *HUX_CreateColorCursor(HUX_Surface *surface, int hot_x, int hot_y);
/* A cursor of a system shape; NULL when the driver has none. */
extern HUX_DECLSPEC HUX_Cursor *HUX_CreateSystemCursor(HUX_SystemCursor id);
/* Makes cursor the current one and shows it (NULL: shows the current cursor again). */
extern HUX_DECLSPEC void HUX_SetCursor(HUX_Cursor *cursor);
/* The current cursor. */
extern HUX_DECLSPEC HUX_Cursor *HUX_GetCursor(void);
/* The video driver's default cursor. */
extern HUX_DECLSPEC HUX_Cursor *HUX_GetDefaultCursor(void);
/* Frees a cursor made by the Create calls (the default one and NULL are ignored). */
extern HUX_DECLSPEC void HUX_FreeCursor(HUX_Cursor *cursor);
/* 1 shows, 0 hides, -1 asks; returns the state before the call. */
extern HUX_DECLSPEC int HUX_ShowCursor(int toggle);

#ifdef __cplusplus
}
#endif

#endif
