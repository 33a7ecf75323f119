/* Game controllers: joysticks described as gamepads by a mapping, with the
   mapping store, the gamepad's axes and buttons, and the controller's
   rumble, lights, touchpads and sensors. */
#ifndef HUX_gamecontroller_h_
#define HUX_gamecontroller_h_

#include "HUX_stdinc.h"
#include "HUX_joystick.h"
#include "HUX_rwops.h"
#include "HUX_sensor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open game controller. */
typedef struct HUX_GameController HUX_GameController;

/* The controller family a device belongs to. */
typedef enum {
    HUX_CONTROLLER_TYPE_UNKNOWN = 0,
    HUX_CONTROLLER_TYPE_XBOX360 = 1,
    HUX_CONTROLLER_TYPE_XBOXONE = 2,
    HUX_CONTROLLER_TYPE_PS3 = 3,
    HUX_CONTROLLER_TYPE_PS4 = 4,
    HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO = 5,
    HUX_CONTROLLER_TYPE_VIRTUAL = 6,
    HUX_CONTROLLER_TYPE_PS5 = 7,
    HUX_CONTROLLER_TYPE_AMAZON_LUNA = 8,
    HUX_CONTROLLER_TYPE_GOOGLE_STADIA = 9,
    HUX_CONTROLLER_TYPE_NVIDIA_SHIELD = 10,
    HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT = 11,
    HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT = 12,
    HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR = 13
} HUX_GameControllerType;

/* What a gamepad control is bound to on the joystick. */
typedef enum {
    HUX_CONTROLLER_BINDTYPE_NONE = 0,
    HUX_CONTROLLER_BINDTYPE_BUTTON = 1,
    HUX_CONTROLLER_BINDTYPE_AXIS = 2,
    HUX_CONTROLLER_BINDTYPE_HAT = 3
} HUX_GameControllerBindType;

typedef struct HUX_GameControllerButtonBind {
    HUX_GameControllerBindType bindType;
    union {
        int button;
        int axis;
        struct {
            int hat;
            int hat_mask;
        } hat;
    } value;
} HUX_GameControllerButtonBind;

/* Sticks run from -32768 to 32767, triggers from 0 to 32767. */
typedef enum {
    HUX_CONTROLLER_AXIS_INVALID = -1,
    HUX_CONTROLLER_AXIS_LEFTX,
    HUX_CONTROLLER_AXIS_LEFTY,
    HUX_CONTROLLER_AXIS_RIGHTX,
    HUX_CONTROLLER_AXIS_RIGHTY,
    HUX_CONTROLLER_AXIS_TRIGGERLEFT,
    HUX_CONTROLLER_AXIS_TRIGGERRIGHT,
    HUX_CONTROLLER_AXIS_MAX
} HUX_GameControllerAxis;

typedef enum {
    HUX_CONTROLLER_BUTTON_INVALID = -1,
    HUX_CONTROLLER_BUTTON_A,
    HUX_CONTROLLER_BUTTON_B,
    HUX_CONTROLLER_BUTTON_X,
    HUX_CONTROLLER_BUTTON_Y,
    HUX_CONTROLLER_BUTTON_BACK,
    HUX_CONTROLLER_BUTTON_GUIDE,
    HUX_CONTROLLER_BUTTON_START,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,
    HUX_CONTROLLER_BUTTON_RIGHTSTICK,
    HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
    HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
    HUX_CONTROLLER_BUTTON_DPAD_UP,
    HUX_CONTROLLER_BUTTON_DPAD_DOWN,
    HUX_CONTROLLER_BUTTON_DPAD_LEFT,
    HUX_CONTROLLER_BUTTON_DPAD_RIGHT,
    HUX_CONTROLLER_BUTTON_MISC1,   /* share, microphone or capture */
    HUX_CONTROLLER_BUTTON_PADDLE1, /* upper right, as seen from the back */
    HUX_CONTROLLER_BUTTON_PADDLE2, /* upper left */
    HUX_CONTROLLER_BUTTON_PADDLE3, /* lower right */
    HUX_CONTROLLER_BUTTON_PADDLE4, /* lower left */
    HUX_CONTROLLER_BUTTON_TOUCHPAD,
    HUX_CONTROLLER_BUTTON_MAX
} HUX_GameControllerButton;

/* Mappings. A line reads "GUID,name,element,element,...": the GUID as 32
   hex digits (or "default", or "xinput"), a name ("*" for the joystick's
   own), then key:value elements such as "a:b0", "leftx:a0", "dpup:h0.1",
   "-lefty:-a1~", and the special keys "platform:", "hint:" and "crc:".
   Returned texts are the caller's, to be freed with HUX_free. */
extern HUX_DECLSPEC int HUX_GameControllerAddMapping(const char *mapping);
/* Adds the lines of a stream whose "platform:" names this system; returns
   how many stored a new mapping, or -1. */
extern HUX_DECLSPEC int HUX_GameControllerAddMappingsFromRW(HUX_RWops *rw, int freerw);
#define HUX_GameControllerAddMappingsFromFile(file) HUX_GameControllerAddMappingsFromRW(HUX_RWFromFile(file, "rb"), 1)
extern HUX_DECLSPEC int HUX_GameControllerNumMappings(void);
extern HUX_DECLSPEC char *HUX_GameControllerMappingForIndex(int mapping_index);
extern HUX_DECLSPEC char *HUX_GameControllerMappingForGUID(HUX_JoystickGUID guid);
extern HUX_DECLSPEC char *HUX_GameControllerMapping(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC char *HUX_GameControllerMappingForDeviceIndex(int joystick_index);

/* Devices, by joystick device index. */
extern HUX_DECLSPEC HUX_bool HUX_IsGameController(int joystick_index);
extern HUX_DECLSPEC const char *HUX_GameControllerNameForIndex(int joystick_index);
extern HUX_DECLSPEC const char *HUX_GameControllerPathForIndex(int joystick_index);
extern HUX_DECLSPEC HUX_GameControllerType HUX_GameControllerTypeForIndex(int joystick_index);

/* Opening a device that is open already gives the same controller with one
   more reference; each open wants one close. */
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerOpen(int joystick_index);
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerFromInstanceID(HUX_JoystickID joyid);
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerFromPlayerIndex(int player_index);
extern HUX_DECLSPEC void HUX_GameControllerClose(HUX_GameController *gamecontroller);

extern HUX_DECLSPEC const char *HUX_GameControllerName(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC const char *HUX_GameControllerPath(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC HUX_GameControllerType HUX_GameControllerGetType(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC int HUX_GameControllerGetPlayerIndex(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC void HUX_GameControllerSetPlayerIndex(HUX_GameController *gamecontroller, int player_index);
extern HUX_DECLSPEC uint16_t HUX_GameControllerGetVendor(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC uint16_t HUX_GameControllerGetProduct(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC uint16_t HUX_GameControllerGetProductVersion(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC uint16_t HUX_GameControllerGetFirmwareVersion(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC const char *HUX_GameControllerGetSerial(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerGetAttached(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC HUX_Joystick *HUX_GameControllerGetJoystick(HUX_GameController *gamecontroller);

/* HUX_QUERY, HUX_DISABLE or HUX_ENABLE for all ten controller event types. */
extern HUX_DECLSPEC int HUX_GameControllerEventState(int state);
extern HUX_DECLSPEC void HUX_GameControllerUpdate(void);

/* Names of the mapping keys. */
extern HUX_DECLSPEC HUX_GameControllerAxis HUX_GameControllerGetAxisFromString(const char *str);
extern HUX_DECLSPEC const char *HUX_GameControllerGetStringForAxis(HUX_GameControllerAxis axis);
extern HUX_DECLSPEC HUX_GameControllerButton HUX_GameControllerGetButtonFromString(const char *str);
extern HUX_DECLSPEC const char *HUX_GameControllerGetStringForButton(HUX_GameControllerButton button);

/* The gamepad, as of the last update. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasAxis(HUX_GameController *gamecontroller, HUX_GameControllerAxis axis);
extern HUX_DECLSPEC HUX_GameControllerButtonBind HUX_GameControllerGetBindForAxis(HUX_GameController *gamecontroller,
                                                                                  HUX_GameControllerAxis axis);
extern HUX_DECLSPEC int16_t HUX_GameControllerGetAxis(HUX_GameController *gamecontroller, HUX_GameControllerAxis axis);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasButton(HUX_GameController *gamecontroller,
                                                         HUX_GameControllerButton button);
extern HUX_DECLSPEC HUX_GameControllerButtonBind HUX_GameControllerGetBindForButton(HUX_GameController *gamecontroller,
                                                                                    HUX_GameControllerButton button);
extern HUX_DECLSPEC uint8_t HUX_GameControllerGetButton(HUX_GameController *gamecontroller,
                                                        HUX_GameControllerButton button);

/* Touchpads: each out pointer may be NULL. */
extern HUX_DECLSPEC int HUX_GameControllerGetNumTouchpads(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC int HUX_GameControllerGetNumTouchpadFingers(HUX_GameController *gamecontroller, int touchpad);
extern HUX_DECLSPEC int HUX_GameControllerGetTouchpadFinger(HUX_GameController *gamecontroller, int touchpad,
                                                            int finger, uint8_t *state, float *x, float *y,
                                                            float *pressure);

/* Sensors: values arrive once a sensor is enabled. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasSensor(HUX_GameController *gamecontroller, HUX_SensorType type);
extern HUX_DECLSPEC int HUX_GameControllerSetSensorEnabled(HUX_GameController *gamecontroller, HUX_SensorType type,
                                                           HUX_bool enabled);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerIsSensorEnabled(HUX_GameController *gamecontroller,
                                                               HUX_SensorType type);
extern HUX_DECLSPEC float HUX_GameControllerGetSensorDataRate(HUX_GameController *gamecontroller,
                                                              HUX_SensorType type);
extern HUX_DECLSPEC int HUX_GameControllerGetSensorData(HUX_GameController *gamecontroller, HUX_SensorType type,
                                                        float *data, int num_values);
/* timestamp (microseconds) may be NULL. */
extern HUX_DECLSPEC int HUX_GameControllerGetSensorDataWithTimestamp(HUX_GameController *gamecontroller,
                                                                     HUX_SensorType type, uint64_t *timestamp,
                                                                     float *data, int num_values);

/* Rumble, trigger rumble, lights and raw effects, through the joystick. */
extern HUX_DECLSPEC int HUX_GameControllerRumble(HUX_GameController *gamecontroller, uint16_t low_frequency_rumble,
                                                 uint16_t high_frequency_rumble, uint32_t duration_ms);
extern HUX_DECLSPEC int HUX_GameControllerRumbleTriggers(HUX_GameController *gamecontroller, uint16_t left_rumble,
                                                         uint16_t right_rumble, uint32_t duration_ms);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasLED(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasRumble(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasRumbleTriggers(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC int HUX_GameControllerSetLED(HUX_GameController *gamecontroller, uint8_t red, uint8_t green,
                                                 uint8_t blue);
extern HUX_DECLSPEC int HUX_GameControllerSendEffect(HUX_GameController *gamecontroller, const void *data, int size);

/* Symbol names of another platform's glyph set: NULL here. */
extern HUX_DECLSPEC const char *HUX_GameControllerGetAppleSFSymbolsNameForButton(HUX_GameController *gamecontroller,
                                                                                 HUX_GameControllerButton button);
extern HUX_DECLSPEC const char *HUX_GameControllerGetAppleSFSymbolsNameForAxis(HUX_GameController *gamecontroller,
                                                                               HUX_GameControllerAxis axis);

#ifdef __cplusplus
}
#endif

#endif
