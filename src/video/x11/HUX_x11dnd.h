/* The target side of XDND: offers, status answers, the drop's data and the
   URI lists it carries. */
#ifndef HUX_x11dnd_h_
#define HUX_x11dnd_h_

#include "HUX_x11video.h"

struct X11_WindowData;

#ifdef __cplusplus
extern "C" {
#endif

/* True when the message was an XDND enter, position or drop. */
HUX_bool X11_HandleXdndMessage(HUX_VideoDevice *_this, struct X11_WindowData *data, const XClientMessageEvent *msg);
/* The drop's data, when it is the conversion asked for. */
void X11_HandleXdndSelectionNotify(HUX_VideoDevice *_this, struct X11_WindowData *data, const XSelectionEvent *sel);

Atom X11_PickTarget(Display *display, const Atom *list, int list_count);

#ifdef __cplusplus
}
#endif

#endif
