/* Keyboard state: what the video drivers, the input layers and the video
   core call. */
#ifndef HUX_keyboard_c_h_
#define HUX_keyboard_c_h_

#ifdef __cplusplus
extern "C" {
#endif

/* Sources that hold a key down; a key is pressed while any holds it. */
constexpr uint8_t KEYBOARD_HARDWARE = 0x01;
constexpr uint8_t KEYBOARD_AUTORELEASE = 0x02;

/* Start and stop of the keyboard state, by the video core. */
int HUX_KeyboardInit(void);
void HUX_KeyboardQuit(void);

/* The built-in keymap, HUX_NUM_SCANCODES keycodes. */
void HUX_GetDefaultKeymap(HUX_Keycode *keymap);

/* Installs length keycodes for the scancodes from start; the number row
   always keeps its digits. send_event announces a change. */
void HUX_SetKeymap(int start, const HUX_Keycode *keys, int length, HUX_bool send_event);

/* Moves keyboard focus; NULL releases every pressed key first. */
void HUX_SetKeyboardFocus(HUX_Window *window);

/* Key presses and releases; 1 when an event was queued. A keycode of 0 takes
   the keymap's. */
int HUX_SendKeyboardKey(uint8_t state, HUX_Scancode scancode);
int HUX_SendKeyboardKeyAndKeycode(uint8_t state, HUX_Scancode scancode, HUX_Keycode keycode);
/* A press that the next pump releases. */
int HUX_SendKeyboardKeyAutoRelease(HUX_Scancode scancode);
int HUX_SendKeyboardKeyInternal(uint8_t source, uint8_t state, HUX_Scancode scancode, HUX_Keycode keycode);

/* Types one 7-bit character as the key presses of a US keyboard; 0. */
int HUX_SendKeyboardUnicodeKey(uint32_t ch);

/* Releases the keys pressed with automatic release; run by every pump. */
void HUX_ReleaseAutoReleaseKeys(void);

/* A key is held by the hardware source. */
HUX_bool HUX_HardwareKeyboardKeyPressed(void);

/* Committed text, cut into events on character boundaries; 1 when any was
   queued. Text that begins with a control character is dropped. */
int HUX_SendKeyboardText(const char *text);

/* The input method's composition with its cursor and selection. */
int HUX_SendEditingText(const char *text, int start, int length);

/* Sets or clears modifier bits without an event. */
void HUX_ToggleModState(HUX_Keymod modstate, HUX_bool toggle);

/* Names and keycodes of the built-in vocabulary. */
/* The name is not copied: it must live as long as it is used. */
void HUX_SetScancodeName(HUX_Scancode scancode, const char *name);
HUX_Keycode HUX_GetDefaultKeyFromScancode(HUX_Scancode scancode);

/* Writes the UTF-8 form of a code point (no terminator) and returns the end. */
char *HUX_UCS4ToUTF8(uint32_t ch, char *dst);

#ifdef __cplusplus
}
#endif

#endif
