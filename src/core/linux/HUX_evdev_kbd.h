/* Text from key codes the way the Linux console makes it: its keymaps and
   accent table, shift, lock and sticky state, LEDs, dead keys, compose and
   keypad numbers. While it reads the keyboard the console's own keyboard is
   off; its mode comes back at the stop, at exit and on a fatal signal. */
#ifndef HUX_evdev_kbd_h_
#define HUX_evdev_kbd_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

struct kbdiacrs;

constexpr int HUX_EVDEV_KEYMAP_SIZE = 256;  /* entries per map, by key code */
constexpr int HUX_EVDEV_KEYMAP_COUNT = 256; /* maps, by shift combination */
constexpr int HUX_EVDEV_SHIFT_KINDS = 9;    /* KG_SHIFT .. KG_CAPSSHIFT */
constexpr int HUX_EVDEV_TEXT_SIZE = 128;

typedef struct HUX_EVDEV_ConsoleKeyboard {
    int fd;           /* "/dev/tty", or -1 */
    int old_kbd_mode; /* restored at the stop */
    /* One map per shift combination, NULL where the console has none:
       loaded from the console (owned) or the built-in ones. */
    const uint16_t *const *key_maps;
    uint8_t shift_down[HUX_EVDEV_SHIFT_KINDS]; /* keys held per shift kind */
    HUX_bool dead_key_next;                    /* compose: the next character is a dead key */
    int npadch;                                /* keypad number being typed, -1 when none */
    struct kbdiacrs *accents;
    uint32_t diacr; /* pending dead key, 0 when none */
    HUX_bool rep;   /* the key event is an auto-repeat */
    uint8_t lockstate, slockstate, ledflagstate, shift_state;
    char text[HUX_EVDEV_TEXT_SIZE]; /* UTF-8 of the current key */
    uint32_t text_len;
} HUX_EVDEV_ConsoleKeyboard;

/* The state, or NULL without memory. Opens the console, reads its maps and
   switches its keyboard off. */
HUX_EVDEV_ConsoleKeyboard *HUX_EVDEV_kbd_init(void);
/* Gives the console its mode back and frees the state; NULL does nothing. */
void HUX_EVDEV_kbd_quit(HUX_EVDEV_ConsoleKeyboard *kbd);
/* One key record (value 0 release, 1 press, 2 auto-repeat); sends the text
   it makes. NULL does nothing. */
void HUX_EVDEV_kbd_keycode(HUX_EVDEV_ConsoleKeyboard *kbd, unsigned int keycode, int down);

/* The emergency restore of the console mode: armed while the console
   keyboard is off, through an exit handler and the fatal signals. */
void HUX_EVDEV_kbd_register_emerg_cleanup(HUX_EVDEV_ConsoleKeyboard *kbd);
void HUX_EVDEV_kbd_unregister_emerg_cleanup(void);

#ifdef __cplusplus
}
#endif

#endif
