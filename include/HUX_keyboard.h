/* Keyboard state and key records. */
#ifndef HUX_keyboard_h_
#define HUX_keyboard_h_

#include "HUX_stdinc.h"
#include "HUX_keycode.h"
#include "HUX_scancode.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One key as a key event reports it. */
typedef struct HUX_Keysym {
    HUX_Scancode scancode;
    HUX_Keycode keycode;
    uint16_t mod; /* HUX_Keymod bits */
    uint32_t unused;
} HUX_Keysym;

#ifdef __cplusplus
}
#endif

#endif
