/* The Linux joystick driver's records, shared by its discovery, device and
   mapping code and by the force-feedback driver. */
#ifndef HUX_linux_sysjoystick_c_h_
#define HUX_linux_sysjoystick_c_h_

#include <linux/input.h>
#include <sys/types.h>

#include "joystick/HUX_sysjoystick.h"

/* Kernel codes the driver maps: keys 0 to 766, absolute axes 0 to 62, and
   four hats of two codes each from ABS_HAT0X. */
constexpr int LINUX_KEY_CODES = KEY_MAX;
constexpr int LINUX_ABS_CODES = ABS_MAX;
constexpr int LINUX_KERNEL_HATS = 4;
constexpr uint8_t LINUX_UNMAPPED = 0xFF;
static_assert(KEY_MAX == 767 && ABS_MAX == 63 && ABS_HAT3Y == ABS_HAT0X + 2 * LINUX_KERNEL_HATS - 1);

/* How raw values of one absolute code are scaled. */
typedef struct LINUX_AxisCorrection {
    bool use_deadzones;
    int32_t coef[3]; /* dead-zone mode: the zone's ends in doubled units, and 2^28 / span */
    int32_t min, max;
    float scale; /* linear mode */
} LINUX_AxisCorrection;

/* A hat's range per code (0 X, 1 Y); it widens when a value beyond arrives. */
typedef struct LINUX_HatRange {
    bool use_deadzones;
    int32_t min[2];
    int32_t max[2];
} LINUX_HatRange;

struct LINUX_JoystickHWData;

/* A listed device; its driver-local index is its position in the list. */
typedef struct LINUX_JoylistEntry {
    HUX_JoystickID instance_id;
    char *path;
    char *name;
    HUX_JoystickGUID guid;
    dev_t rdev;                          /* a node already listed is known by its device number */
    struct LINUX_JoystickHWData *hwdata; /* of the joystick open on it, or NULL */
    struct LINUX_JoylistEntry *next;
    bool is_steam_controller;
    bool mapping_done;
    HUX_GamepadMapping *auto_mapping; /* NULL: no automatic mapping */
} LINUX_JoylistEntry;

/* The driver record of an open joystick. */
typedef struct LINUX_JoystickHWData {
    int fd;
    LINUX_JoylistEntry *entry; /* cleared when the entry is removed */
    HUX_JoystickGUID guid;
    char *path;
    bool has_ff_rumble;
    bool has_ff_sine;
    struct ff_effect rumble_effect; /* id -1 while none is uploaded */

    struct {
        int axis[2]; /* 0 negative, 1 centred, 2 positive */
    } * hat_state;   /* one per joystick hat */
    struct {
        int axis[2]; /* motion since the last update */
    } * ball_motion; /* one per trackball */

    uint8_t button_of_key[LINUX_KEY_CODES];
    uint8_t axis_of_abs[LINUX_ABS_CODES];
    bool key_present[LINUX_KEY_CODES];
    bool abs_present[LINUX_ABS_CODES];

    bool is_classic;
    uint16_t *js_button_codes; /* joydev maps, or NULL */
    uint8_t *js_axis_codes;

    LINUX_AxisCorrection axis_correction[LINUX_ABS_CODES];

    bool needs_full_poll;
    bool resyncing; /* the kernel dropped events: wait for SYN_REPORT */
    bool is_steam_controller;

    int hat_number[LINUX_KERNEL_HATS];
    bool has_hat[LINUX_KERNEL_HATS];
    LINUX_HatRange hat_range[LINUX_KERNEL_HATS];

    bool device_gone; /* a read failed with ENODEV */
} LINUX_JoystickHWData;

/* Discovery: the entry at a driver-local index, or NULL. */
LINUX_JoylistEntry *LINUX_JoystickByDevIndex(int device_index);

/* The device operations of the table. */
int LINUX_JoystickOpen(HUX_Joystick *joystick, int device_index);
int LINUX_JoystickRumble(HUX_Joystick *joystick, uint16_t low_frequency_rumble, uint16_t high_frequency_rumble);
uint32_t LINUX_JoystickGetCapabilities(HUX_Joystick *joystick);
void LINUX_JoystickUpdate(HUX_Joystick *joystick);
void LINUX_JoystickClose(HUX_Joystick *joystick);
HUX_bool LINUX_JoystickGetGamepadMapping(int device_index, HUX_GamepadMapping *out);

/* Opens the entry's node into the joystick's zero-filled record and maps its
   codes; 0, or -1 with the error set and nothing left open. */
int LINUX_PrepareJoystickHwdata(HUX_Joystick *joystick, LINUX_JoylistEntry *entry);

/* Axis scaling from the kernel's range of a code. */
void LINUX_SetAxisCorrection(LINUX_AxisCorrection *correction, const struct input_absinfo *info, bool use_deadzones);
int LINUX_AxisCorrect(const LINUX_AxisCorrection *correction, int value);

/* The controller service of the Steam-controller hooks. This build has none:
   it offers no inputs and never calls its callbacks. */
typedef bool (*LINUX_SteamControllerConnected)(const char *name, HUX_JoystickGUID guid, HUX_JoystickID *instance_id);
typedef void (*LINUX_SteamControllerDisconnected)(HUX_JoystickID instance_id);
bool LINUX_SteamControllerConnectedCallback(const char *name, HUX_JoystickGUID guid, HUX_JoystickID *instance_id);
void LINUX_SteamControllerDisconnectedCallback(HUX_JoystickID instance_id);

inline void HUX_InitSteamControllers(LINUX_SteamControllerConnected, LINUX_SteamControllerDisconnected) { }
inline void HUX_GetSteamControllerInputs(int *nbuttons, int *naxes, int *nhats)
{
    *nbuttons = 0;
    *naxes = 0;
    *nhats = 0;
}
inline void HUX_UpdateSteamControllers(void) { }
inline void HUX_UpdateSteamController(HUX_Joystick *) { }
inline void HUX_QuitSteamControllers(void) { }

#endif
