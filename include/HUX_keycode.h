/* Layout-dependent key codes and modifier bits. */
#ifndef HUX_keycode_h_
#define HUX_keycode_h_

#include "HUX_stdinc.h"

/* Virtual key of the current layout. */
typedef int32_t HUX_Keycode;

/* Modifier key bits. */
typedef uint16_t HUX_Keymod;

#endif
