/* Keyboard state: what the rest of the library calls. */
#ifndef HUX_keyboard_c_h_
#define HUX_keyboard_c_h_

#ifdef __cplusplus
extern "C" {
#endif

/* Releases the keys pressed with automatic release; run by every pump. */
void HUX_ReleaseAutoReleaseKeys(void);

#ifdef __cplusplus
}
#endif

#endif
