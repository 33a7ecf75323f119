/* The X11 driver's input layers (dispatcher, keyboard, mouse, touch,
   XInput2, XFixes) as the rest of the driver calls them. Until they are in
   this build, HUX_x11_input_standins.cpp answers for them; their own
   headers take these declarations over. */
#ifndef HUX_x11_input_standins_h_
#define HUX_x11_input_standins_h_

#include "HUX_x11video.h"

struct X11_WindowData;

#ifdef __cplusplus
extern "C" {
#endif

/* One event of the main connection. */
void X11_DispatchEvent(HUX_VideoDevice *_this, XEvent *xevent);
void X11_DispatchFocusIn(HUX_VideoDevice *_this, struct X11_WindowData *data);
void X11_DispatchFocusOut(HUX_VideoDevice *_this, struct X11_WindowData *data);

void X11_InitXinput2(HUX_VideoDevice *_this);
void X11_InitXfixes(HUX_VideoDevice *_this);
void X11_Xinput2SelectTouch(HUX_VideoDevice *_this, HUX_Window *window);
void X11_Xinput2GrabTouch(HUX_VideoDevice *_this, HUX_Window *window);
void X11_Xinput2UngrabTouch(HUX_VideoDevice *_this, HUX_Window *window);
void X11_DestroyPointerBarrier(HUX_VideoDevice *_this, HUX_Window *window);

/* 0 when the keyboard is ready. */
int X11_InitKeyboard(HUX_VideoDevice *_this);
void X11_QuitKeyboard(HUX_VideoDevice *_this);
void X11_InitMouse(HUX_VideoDevice *_this);
void X11_QuitMouse(HUX_VideoDevice *_this);
void X11_InitTouch(HUX_VideoDevice *_this);
void X11_QuitTouch(HUX_VideoDevice *_this);

#ifdef __cplusplus
}
#endif

#endif
