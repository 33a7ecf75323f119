/* The X11 keyboard: key codes to scancodes, the layout's keymap, detectable
   auto-repeat, the X input method and the text-input operations. */
#ifndef HUX_x11keyboard_h_
#define HUX_x11keyboard_h_

#include "HUX_x11video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the keyboard is ready. */
int X11_InitKeyboard(HUX_VideoDevice *_this);
void X11_UpdateKeymap(HUX_VideoDevice *_this, HUX_bool send_event);
void X11_QuitKeyboard(HUX_VideoDevice *_this);

KeySym X11_KeyCodeToSym(HUX_VideoDevice *_this, KeyCode keycode, unsigned char group);
HUX_Scancode X11_KeyCodeToHUXScancode(HUX_VideoDevice *_this, KeyCode keycode);
uint32_t X11_KeyCodeToUcs4(HUX_VideoDevice *_this, KeyCode keycode, unsigned char group);

/* The modifiers XOpenIM runs with: the D-Bus input methods and servers
   without detectable auto-repeat get none from the XIM. */
const char *X11_InputMethodModifiers(const char *xmodifiers, HUX_bool detectable_autorepeat);

void X11_StartTextInput(HUX_VideoDevice *_this);
void X11_StopTextInput(HUX_VideoDevice *_this);
void X11_SetTextInputRect(HUX_VideoDevice *_this, const HUX_Rect *rect);
HUX_bool X11_HasScreenKeyboardSupport(HUX_VideoDevice *_this);
void X11_ShowScreenKeyboard(HUX_VideoDevice *_this, HUX_Window *window);
void X11_HideScreenKeyboard(HUX_VideoDevice *_this, HUX_Window *window);
HUX_bool X11_IsScreenKeyboardShown(HUX_VideoDevice *_this, HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
