/* The X11 event dispatcher: one event of the main connection at a time,
   turned into the event system's reports. */
#ifndef HUX_x11events_h_
#define HUX_x11events_h_

#include "HUX_x11video.h"

struct X11_WindowData;

/* A window-system message: the library's version, the subsystem and the
   whole X event. */
struct HUX_SysWMmsg {
    HUX_Version version;
    uint32_t subsystem;
    XEvent event;
};

#ifdef __cplusplus
extern "C" {
#endif

void X11_DispatchEvent(HUX_VideoDevice *_this, XEvent *xevent);
void X11_DispatchFocusIn(HUX_VideoDevice *_this, struct X11_WindowData *data);
void X11_DispatchFocusOut(HUX_VideoDevice *_this, struct X11_WindowData *data);
void X11_DispatchMapNotify(struct X11_WindowData *data);
void X11_DispatchUnmapNotify(struct X11_WindowData *data);

/* Brings the library's key state in line with the server's. */
void X11_ReconcileKeyboardState(HUX_VideoDevice *_this);
int X11_GetNumLockModifierMask(HUX_VideoDevice *_this);
int X11_GetScrollLockModifierMask(HUX_VideoDevice *_this);

/* Wheel buttons 4 to 7 as ticks. */
HUX_bool X11_IsWheelEvent(Display *display, const XEvent *event, int *xticks, int *yticks);
/* True when a press of the released key is queued 0 or 1 ms later. */
HUX_bool X11_KeyRepeat(Display *display, XEvent *event);
/* XLookupString's Latin-1 text as UTF-8, cut to the buffer. */
int XLookupStringAsUTF8(XKeyEvent *event, char *buffer, int size, KeySym *keysym, XComposeStatus *status);
void X11_UpdateUserTime(struct X11_WindowData *data, Time time);

#ifdef __cplusplus
}
#endif

#endif
