/* Physical key codes. */
#ifndef HUX_scancode_h_
#define HUX_scancode_h_

#include "HUX_stdinc.h"

/* Position of a key on the keyboard, independent of the layout. */
typedef int HUX_Scancode;

#endif
