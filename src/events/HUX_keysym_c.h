/* X keysyms, as the X11 and Wayland keyboards report them. */
#ifndef HUX_keysym_c_h_
#define HUX_keysym_c_h_

#ifdef __cplusplus
extern "C" {
#endif

/* The scancode of a keysym on the X key code keycode; 0 when unknown. */
HUX_Scancode HUX_GetScancodeFromKeySym(uint32_t keysym, uint32_t keycode);

/* The Unicode code point of a keysym; 0 when it has none. */
uint32_t HUX_KeySymToUcs4(uint32_t keysym);

#ifdef __cplusplus
}
#endif

#endif
