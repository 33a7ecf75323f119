/* Layout-dependent key codes and modifier bits. */
#ifndef HUX_keycode_h_
#define HUX_keycode_h_

#include "HUX_stdinc.h"
#include "HUX_scancode.h"

/* Virtual key of the current layout: a character key is its Unicode code
   point (letters in lower case), any other key its scancode with
   HUX_SCANCODE_MASK set. */
typedef int32_t HUX_Keycode;

#define HUX_SCANCODE_MASK (1 << 30)
#define HUX_SCANCODE_TO_KEYCODE(X) ((X) | HUX_SCANCODE_MASK)

/* Modifier key bits. */
typedef uint16_t HUX_Keymod;

enum {
    HUX_KMOD_NONE = 0x0000,
    HUX_KMOD_LSHIFT = 0x0001,
    HUX_KMOD_RSHIFT = 0x0002,
    HUX_KMOD_LCTRL = 0x0040,
    HUX_KMOD_RCTRL = 0x0080,
    HUX_KMOD_LALT = 0x0100,
    HUX_KMOD_RALT = 0x0200,
    HUX_KMOD_LGUI = 0x0400,
    HUX_KMOD_RGUI = 0x0800,
    HUX_KMOD_NUM = 0x1000,
    HUX_KMOD_CAPS = 0x2000,
    HUX_KMOD_MODE = 0x4000,
    HUX_KMOD_SCROLL = 0x8000,

    HUX_KMOD_CTRL = HUX_KMOD_LCTRL | HUX_KMOD_RCTRL,
    HUX_KMOD_SHIFT = HUX_KMOD_LSHIFT | HUX_KMOD_RSHIFT,
    HUX_KMOD_ALT = HUX_KMOD_LALT | HUX_KMOD_RALT,
    HUX_KMOD_GUI = HUX_KMOD_LGUI | HUX_KMOD_RGUI
};

#endif
