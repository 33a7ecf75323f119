/* Keyboard state, key records and key names. */
#ifndef HUX_keyboard_h_
#define HUX_keyboard_h_

#include "HUX_stdinc.h"
#include "HUX_keycode.h"
#include "HUX_scancode.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Alt+Tab minimises a fullscreen window that grabs the keyboard (default 1). */
#define HUX_HINT_ALLOW_ALT_TAB_WHILE_GRABBED "HUX_ALLOW_ALT_TAB_WHILE_GRABBED"
/* Compositions longer than 31 bytes arrive whole as HUX_TEXTEDITING_EXT
   (default 0). */
#define HUX_HINT_IME_SUPPORT_EXTENDED_TEXT "HUX_IME_SUPPORT_EXTENDED_TEXT"

/* One key as a key event reports it. */
typedef struct HUX_Keysym {
    HUX_Scancode scancode;
    HUX_Keycode keycode;
    uint16_t mod; /* HUX_Keymod bits */
    uint32_t unused;
} HUX_Keysym;

/* The window with keyboard focus, or NULL. */
extern HUX_DECLSPEC HUX_Window *HUX_GetKeyboardFocus(void);

/* The live state of every scancode (HUX_PRESSED or HUX_RELEASED), indexed by
   scancode; numkeys, when given, receives HUX_NUM_SCANCODES. */
extern HUX_DECLSPEC const uint8_t *HUX_GetKeyboardState(int *numkeys);

/* Releases every pressed key, with key-up events. */
extern HUX_DECLSPEC void HUX_ResetKeyboard(void);

/* The current modifier state (HUX_KMOD_ bits). */
extern HUX_DECLSPEC HUX_Keymod HUX_GetModState(void);
/* Replaces the modifier state; sends no event. */
extern HUX_DECLSPEC void HUX_SetModState(HUX_Keymod modstate);

/* The keycode of a scancode in the current keymap. */
extern HUX_DECLSPEC HUX_Keycode HUX_GetKeyFromScancode(HUX_Scancode scancode);
/* The lowest scancode of a keycode in the current keymap; HUX_SCANCODE_UNKNOWN when none. */
extern HUX_DECLSPEC HUX_Scancode HUX_GetScancodeFromKey(HUX_Keycode key);

/* Names: "" when a key has none. The texts belong to the library; the name
   of a character key lives until the next HUX_GetKeyName. */

/* The name of a scancode, "" when it has none. */
extern HUX_DECLSPEC const char *HUX_GetScancodeName(HUX_Scancode scancode);
/* The lowest scancode with this name (any case); 0 with the "name" parameter error when none. */
extern HUX_DECLSPEC HUX_Scancode HUX_GetScancodeFromName(const char *name);
/* The name of a keycode: a character key's character (a to z in upper case), else its scancode's name. */
extern HUX_DECLSPEC const char *HUX_GetKeyName(HUX_Keycode key);
/* The keycode of a name (any case); 0 with the "name" parameter error when none. */
extern HUX_DECLSPEC HUX_Keycode HUX_GetKeyFromName(const char *name);

/* Turns text input on: enables HUX_TEXTINPUT and HUX_TEXTEDITING and shows the
   screen keyboard where there is one. */
extern HUX_DECLSPEC void HUX_StartTextInput(void);
/* 1 while HUX_TEXTINPUT events are enabled. */
extern HUX_DECLSPEC HUX_bool HUX_IsTextInputActive(void);
/* Turns text input off and hides the screen keyboard. */
extern HUX_DECLSPEC void HUX_StopTextInput(void);
/* Drops the input method's composition, where the driver has one. */
extern HUX_DECLSPEC void HUX_ClearComposition(void);
/* 1 while the driver shows a text input element of its own. */
extern HUX_DECLSPEC HUX_bool HUX_IsTextInputShown(void);
/* Tells the input method where the text being typed is, so that its candidate
   list can avoid it. */
extern HUX_DECLSPEC void HUX_SetTextInputRect(const HUX_Rect *rect);

/* 1 when the video driver has an on-screen keyboard. */
extern HUX_DECLSPEC HUX_bool HUX_HasScreenKeyboardSupport(void);
/* 1 while the on-screen keyboard is shown for the window. */
extern HUX_DECLSPEC HUX_bool HUX_IsScreenKeyboardShown(HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
