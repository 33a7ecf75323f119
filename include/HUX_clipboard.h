/* Clipboard and primary-selection text. */
#ifndef HUX_clipboard_h_
#define HUX_clipboard_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the clipboard text (NULL: the empty text); 0, or -1 when video is not running. */
extern HUX_DECLSPEC int HUX_SetClipboardText(const char *text);
/* The clipboard text, a new text for HUX_free; "" when there is none or on failure. */
extern HUX_DECLSPEC char *HUX_GetClipboardText(void);
/* 1 when the clipboard holds a text that is not empty. */
extern HUX_DECLSPEC HUX_bool HUX_HasClipboardText(void);

/* Sets the primary selection's text (NULL: the empty text); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetPrimarySelectionText(const char *text);
/* The primary selection's text, a new text for HUX_free; "" when there is none or on failure. */
extern HUX_DECLSPEC char *HUX_GetPrimarySelectionText(void);
/* 1 when the primary selection holds a text that is not empty. */
extern HUX_DECLSPEC HUX_bool HUX_HasPrimarySelectionText(void);

#ifdef __cplusplus
}
#endif

#endif
