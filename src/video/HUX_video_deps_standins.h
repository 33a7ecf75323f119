/* Internal functions of layers that are not in this build yet and that the
   video core calls; each layer replaces its declarations with its own header
   when it joins the build. */
#ifndef HUX_video_deps_standins_h_
#define HUX_video_deps_standins_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Keyboard, mouse and touch state. */
int HUX_KeyboardInit(void);
void HUX_KeyboardQuit(void);
int HUX_MouseInit(void);
void HUX_MouseQuit(void);
int HUX_TouchInit(void);
void HUX_TouchQuit(void);
void HUX_SetKeyboardFocus(HUX_Window *window);
void HUX_SetMouseFocus(HUX_Window *window);
int HUX_UpdateMouseCapture(HUX_bool force_release);
void HUX_PerformWarpMouseInWindow(HUX_Window *window, int x, int y, HUX_bool ignore_relative_mode);
/* Relative mode is emulated by warping the pointer. */
HUX_bool HUX_MouseRelativeModeWarp(void);

/* Evdev input of the console. */
int HUX_EVDEV_Init(void);
void HUX_EVDEV_Poll(void);
void HUX_EVDEV_Quit(void);

#ifdef __cplusplus
}
#endif

#endif
