/* Clipboard and primary-selection text over X selections. */
#ifndef HUX_x11clipboard_h_
#define HUX_x11clipboard_h_

#include "HUX_x11video.h"

#ifdef __cplusplus
extern "C" {
#endif

int X11_SetClipboardText(HUX_VideoDevice *_this, const char *text);
char *X11_GetClipboardText(HUX_VideoDevice *_this);
HUX_bool X11_HasClipboardText(HUX_VideoDevice *_this);
int X11_SetPrimarySelectionText(HUX_VideoDevice *_this, const char *text);
char *X11_GetPrimarySelectionText(HUX_VideoDevice *_this);
HUX_bool X11_HasPrimarySelectionText(HUX_VideoDevice *_this);

/* Requests for the offered text and the answers to our own. */
void X11_HandleClipboardEvent(HUX_VideoDevice *_this, XEvent *xevent);
/* The hidden window and the offered texts go. */
void X11_QuitClipboard(HUX_VideoDevice *_this);

#ifdef __cplusplus
}
#endif

#endif
