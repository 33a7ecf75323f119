/* Clipboard and primary-selection text. */
#ifndef HUX_clipboard_h_
#define HUX_clipboard_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* NULL sets the empty text. */
extern HUX_DECLSPEC int HUX_SetClipboardText(const char *text);
/* A new text for HUX_free; "" when there is none or on failure. */
extern HUX_DECLSPEC char *HUX_GetClipboardText(void);
extern HUX_DECLSPEC HUX_bool HUX_HasClipboardText(void);

extern HUX_DECLSPEC int HUX_SetPrimarySelectionText(const char *text);
extern HUX_DECLSPEC char *HUX_GetPrimarySelectionText(void);
extern HUX_DECLSPEC HUX_bool HUX_HasPrimarySelectionText(void);

#ifdef __cplusplus
}
#endif

#endif
