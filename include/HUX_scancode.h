/* Physical key codes. */
#ifndef HUX_scancode_h_
#define HUX_scancode_h_

#include "HUX_stdinc.h"

/* Position of a key on the keyboard, independent of the layout: 4 to 231
   follow the USB keyboard usage page, 257 on are media and application
   keys. */
typedef int HUX_Scancode;

/* An unknown key; never pressed. */
#define HUX_SCANCODE_UNKNOWN 0

/* Scancodes run from 0 to HUX_NUM_SCANCODES - 1. */
#define HUX_NUM_SCANCODES 512

#endif
