/* What kind of input device an evdev device is, from its capability bitmaps. */
#ifndef HUX_evdev_capabilities_h_
#define HUX_evdev_capabilities_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Device-class bits, as the udev layer reports them; 0 is unknown. */
typedef enum {
    HUX_UDEV_DEVICE_MOUSE = 0x0001,
    HUX_UDEV_DEVICE_KEYBOARD = 0x0002,
    HUX_UDEV_DEVICE_JOYSTICK = 0x0004,
    HUX_UDEV_DEVICE_SOUND = 0x0008,
    HUX_UDEV_DEVICE_TOUCHSCREEN = 0x0010,
    HUX_UDEV_DEVICE_ACCELEROMETER = 0x0020,
    HUX_UDEV_DEVICE_TOUCHPAD = 0x0040
} HUX_UDEV_deviceclass;

/* Words of the bitmaps: bit n of an array is bit n % 64 of word n / 64. */
constexpr int HUX_EVDEV_EV_WORDS = 1;
constexpr int HUX_EVDEV_ABS_WORDS = 1;
constexpr int HUX_EVDEV_KEY_WORDS = 12; /* key codes 0 to 767 */
constexpr int HUX_EVDEV_REL_WORDS = 1;

/* The class bits of a device with these event-type, absolute-axis, key and
   relative-axis bitmaps. */
int HUX_EVDEV_GuessDeviceClass(const uint64_t *bitmask_ev, const uint64_t *bitmask_abs, const uint64_t *bitmask_key,
                               const uint64_t *bitmask_rel);

#ifdef __cplusplus
}
#endif

#endif
