/* The X client libraries, opened at run time: one pointer per function,
   named X11_ and the function's own name, and one availability flag per
   module. The headers give only the types; nothing here is linked. */
#ifndef HUX_x11dyn_h_
#define HUX_x11dyn_h_

#include "HUX_internal.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xext.h>
#include <X11/extensions/Xdbe.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>

#include "HUX_x11sym.h"

/* Xlib's internal and extension-writer entries, which the public headers
   do not declare. */
extern "C" {
void _XEatData(Display *dpy, unsigned long n);
int _XFlush(Display *dpy);
void _XFlushGCCache(Display *dpy, GC gc);
int _XRead(Display *dpy, char *data, long size);
void _XReadPad(Display *dpy, char *data, long size);
void _XSend(Display *dpy, const char *data, long size);
Status _XReply(Display *dpy, xReply *rep, int extra, Bool discard);
unsigned long _XSetLastRequestRead(Display *dpy, xGenericReply *rep);
int _XData32(Display *dpy, const long *data, unsigned len);
void _XRead32(Display *dpy, long *data, long len);
typedef Bool (*X11_WireToEventProc)(Display *display, XEvent *re, xEvent *event);
typedef Status (*X11_EventToWireProc)(Display *display, XEvent *re, xEvent *event);
X11_WireToEventProc XESetWireToEvent(Display *display, int event_number, X11_WireToEventProc proc);
X11_EventToWireProc XESetEventToWire(Display *display, int event_number, X11_EventToWireProc proc);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define HUX_X11_DECLARE(module, name) extern decltype(&::name) X11_##name;
HUX_X11_SYMBOLS(HUX_X11_DECLARE)
#undef HUX_X11_DECLARE
#pragma GCC diagnostic pop

/* 1 when every function of the module was found. */
#define HUX_X11_DECLARE_FLAG(module) extern int HUX_X11_HAVE_##module;
HUX_X11_MODULES(HUX_X11_DECLARE_FLAG)
#undef HUX_X11_DECLARE_FLAG

extern "C" {
/* 1 when core Xlib is bound; each 1 needs one HUX_X11_UnloadSymbols. */
int HUX_X11_LoadSymbols(void);
void HUX_X11_UnloadSymbols(void);

/* The first opened library's symbol of that name; when none has it, 0 goes
   into the module's flag. */
void *X11_GetSym(const char *name, int *flag);
}

#endif
