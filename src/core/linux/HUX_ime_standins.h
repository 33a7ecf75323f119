/* What the input methods need of the keyboard layer until it is in this
   build. */
#ifndef HUX_ime_standins_h_
#define HUX_ime_standins_h_

#define HUX_KMOD_LSHIFT 0x0001
#define HUX_KMOD_RSHIFT 0x0002
#define HUX_KMOD_LCTRL 0x0040
#define HUX_KMOD_RCTRL 0x0080
#define HUX_KMOD_LALT 0x0100
#define HUX_KMOD_RALT 0x0200
#define HUX_KMOD_LGUI 0x0400
#define HUX_KMOD_RGUI 0x0800
#define HUX_KMOD_NUM 0x1000
#define HUX_KMOD_CAPS 0x2000
#define HUX_KMOD_MODE 0x4000

#ifdef __cplusplus
extern "C" {
#endif

int HUX_SendKeyboardText(const char *text);
int HUX_SendEditingText(const char *text, int start, int length);

#ifdef __cplusplus
}
#endif

#endif
