/* The open joystick record and the table that every joystick driver fills. */
#ifndef HUX_sysjoystick_h_
#define HUX_sysjoystick_h_

#include "HUX_joystick_c.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_JoystickAxisInfo {
    int16_t initial_value; /* the value the axis showed when first seen */
    int16_t value;         /* the last value stored */
    int16_t zero;          /* the resting value */
    HUX_bool has_initial_value;
    HUX_bool has_second_value;
    HUX_bool sent_initial_value;
    HUX_bool sending_initial_value;
} HUX_JoystickAxisInfo;

typedef struct HUX_JoystickBallInfo {
    int32_t dx; /* motion since the last read */
    int32_t dy;
} HUX_JoystickBallInfo;

typedef struct HUX_JoystickTouchpadFingerInfo {
    uint8_t state; /* 0 up, otherwise down */
    float x;       /* 0..1 */
    float y;
    float pressure;
} HUX_JoystickTouchpadFingerInfo;

typedef struct HUX_JoystickTouchpadInfo {
    int nfingers;
    HUX_JoystickTouchpadFingerInfo *fingers;
} HUX_JoystickTouchpadInfo;

typedef struct HUX_JoystickSensorInfo {
    HUX_SensorType type;
    HUX_bool enabled;
    float rate; /* Hz */
    float data[3];
    uint64_t timestamp_us;
} HUX_JoystickSensorInfo;

struct HUX_JoystickDriver;

struct HUX_Joystick {
    const void *magic; /* &joystick_magic while listed */
    HUX_JoystickID instance_id;
    char *name;
    char *path;
    char *serial; /* set by the driver's Open */
    HUX_JoystickGUID guid;
    uint16_t firmware_version;

    int naxes; /* the four counts are set by the driver's Open */
    HUX_JoystickAxisInfo *axes;
    int nhats;
    uint8_t *hats;
    int nballs;
    HUX_JoystickBallInfo *balls;
    int nbuttons;
    uint8_t *buttons;

    int ntouchpads;
    HUX_JoystickTouchpadInfo *touchpads;

    int nsensors;
    int nsensors_enabled; /* kept by the game-controller layer */
    HUX_JoystickSensorInfo *sensors;

    uint16_t low_frequency_rumble;
    uint16_t high_frequency_rumble;
    uint32_t rumble_expiration; /* ticks; 0 = none */
    uint32_t rumble_resend;     /* ticks; 0 = none */

    uint16_t left_trigger_rumble;
    uint16_t right_trigger_rumble;
    uint32_t trigger_rumble_expiration;

    uint8_t led_red;
    uint8_t led_green;
    uint8_t led_blue;
    uint32_t led_expiration; /* after this tick the same colour goes out again */

    HUX_bool attached;
    HUX_bool is_game_controller;
    HUX_bool delayed_guide_button; /* a guide release held back by the game-controller layer */
    HUX_JoystickPowerLevel epowerlevel;

    struct HUX_JoystickDriver *driver;
    void *hwdata; /* the driver's own record */

    int ref_count;
    struct HUX_Joystick *next; /* next older open joystick, on the core's list */
};

/* Capability bits of GetCapabilities. */
constexpr uint32_t HUX_JOYCAP_LED = 0x01;
constexpr uint32_t HUX_JOYCAP_RUMBLE = 0x02;
constexpr uint32_t HUX_JOYCAP_RUMBLE_TRIGGERS = 0x04;

/* One entry of an automatic gamepad description. */
typedef enum {
    EMappingKind_None = 0,
    EMappingKind_Button = 1,
    EMappingKind_Axis = 2,
    EMappingKind_Hat = 3
} EMappingKind;

typedef struct HUX_InputMapping {
    EMappingKind kind;
    uint8_t target; /* button or axis index; for a hat, hat * 16 + HUX_HAT mask */
} HUX_InputMapping;

/* A driver's description of its device as a gamepad, in the gamepad's
   button and axis order; the caller zero-fills it before asking. */
typedef struct HUX_GamepadMapping {
    HUX_InputMapping a, b, x, y;
    HUX_InputMapping back, guide, start;
    HUX_InputMapping leftstick, rightstick;
    HUX_InputMapping leftshoulder, rightshoulder;
    HUX_InputMapping dpup, dpdown, dpleft, dpright;
    HUX_InputMapping misc1;
    HUX_InputMapping paddle1, paddle2, paddle3, paddle4;
    HUX_InputMapping leftx, lefty, rightx, righty;
    HUX_InputMapping lefttrigger, righttrigger;
} HUX_GamepadMapping;
#ifdef __cplusplus
static_assert(sizeof(HUX_GamepadMapping) == 26 * sizeof(HUX_InputMapping), "26 gamepad entries");
#endif

/* A local index is the device's position within its driver. Every operation
   runs with the joystick lock held. */
typedef struct HUX_JoystickDriver {
    int (*Init)(void);
    int (*GetCount)(void);
    /* Finds added and removed devices and announces them. */
    void (*Detect)(void);
    const char *(*GetDeviceName)(int device_index);
    const char *(*GetDevicePath)(int device_index);
    /* The player slot the device asks for, or -1. */
    int (*GetDevicePlayerIndex)(int device_index);
    void (*SetDevicePlayerIndex)(int device_index, int player_index);
    HUX_JoystickGUID (*GetDeviceGUID)(int device_index);
    HUX_JoystickID (*GetDeviceInstanceID)(int device_index);
    /* Sets hwdata and the four counts; may add touchpads and sensors and set
       epowerlevel, serial and firmware_version. 0, or negative with the
       error set. */
    int (*Open)(HUX_Joystick *joystick, int device_index);
    int (*Rumble)(HUX_Joystick *joystick, uint16_t low_frequency_rumble, uint16_t high_frequency_rumble);
    int (*RumbleTriggers)(HUX_Joystick *joystick, uint16_t left_rumble, uint16_t right_rumble);
    uint32_t (*GetCapabilities)(HUX_Joystick *joystick); /* HUX_JOYCAP bits */
    int (*SetLED)(HUX_Joystick *joystick, uint8_t red, uint8_t green, uint8_t blue);
    int (*SendEffect)(HUX_Joystick *joystick, const void *data, int size);
    /* Called by the game-controller layer. */
    int (*SetSensorsEnabled)(HUX_Joystick *joystick, HUX_bool enabled);
    /* Reads the device and reports through the HUX_PrivateJoystick calls. */
    void (*Update)(HUX_Joystick *joystick);
    void (*Close)(HUX_Joystick *joystick);
    void (*Quit)(void);
    HUX_bool (*GetGamepadMapping)(int device_index, HUX_GamepadMapping *out);
} HUX_JoystickDriver;

/* The drivers, in the order that numbers their devices. */
extern HUX_JoystickDriver HUX_HIDAPI_JoystickDriver;
extern HUX_JoystickDriver HUX_LINUX_JoystickDriver;
extern HUX_JoystickDriver HUX_VIRTUAL_JoystickDriver;

constexpr int HUX_JOYSTICK_DRIVER_COUNT = 3;
extern HUX_JoystickDriver *HUX_joystick_drivers[HUX_JOYSTICK_DRIVER_COUNT];

/* Maps a device index to its driver and local index; sets "There are %d
   joysticks available" when none takes it. Lock held. */
HUX_bool HUX_GetDriverAndJoystickIndex(int device_index, HUX_JoystickDriver **driver, int *driver_index);

/* The driver's automatic gamepad description of a device; false for an
   invalid index or a driver without one. */
HUX_bool HUX_PrivateJoystickGetAutoGamepadMapping(int device_index, HUX_GamepadMapping *out);

#ifdef __cplusplus
}
#endif

#endif
