/* The X11 event loop: pump, wait, wake-up from other threads, and the
   screensaver. */
#ifndef HUX_x11pump_h_
#define HUX_x11pump_h_

#include "HUX_x11video.h"

#ifdef __cplusplus
extern "C" {
#endif

void X11_PumpEvents(HUX_VideoDevice *_this);
/* 1 when an event was dispatched or the caller should look again, 0 on
   timeout, below 0 when the wait failed. */
int X11_WaitEventTimeout(HUX_VideoDevice *_this, int timeout);
/* From any thread, under the device's wakeup_lock. */
void X11_SendWakeupEvent(HUX_VideoDevice *_this, HUX_Window *window);
int X11_SuspendScreenSaver(HUX_VideoDevice *_this);

/* Takes the next queued event without blocking. */
HUX_bool X11_PollEvent(Display *display, XEvent *event);
/* Applies the held-back focus changes whose time has come. */
void X11_HandleFocusChanges(HUX_VideoDevice *_this);

#ifdef __cplusplus
}
#endif

#endif
