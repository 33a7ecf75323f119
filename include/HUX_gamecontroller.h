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

/* What one gamepad control reads: a joystick button, an axis, or a hat and its direction bits. */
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

/* The gamepad's 21 buttons; -1 names none. */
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

/* Adds or replaces the mapping of one GUID; 1 when a new one was stored, 0 when one existed (or
   its hint: condition is false), -1 on error. Only the commas after the GUID and the name are
   checked: the elements are read when a controller opens with the mapping, and those not
   understood are skipped, setting the error text of that successful open. */
extern HUX_DECLSPEC int HUX_GameControllerAddMapping(const char *mapping);
/* Adds the lines of a stream whose "platform:" names this system; returns
   how many stored a new mapping, or -1. */
extern HUX_DECLSPEC int HUX_GameControllerAddMappingsFromRW(HUX_RWops *rw, int freerw);
#define HUX_GameControllerAddMappingsFromFile(file) HUX_GameControllerAddMappingsFromRW(HUX_RWFromFile(file, "rb"), 1)
/* The number of stored mappings. */
extern HUX_DECLSPEC int HUX_GameControllerNumMappings(void);
/* The text of stored mapping index, for HUX_free; NULL with "Mapping not available". */
extern HUX_DECLSPEC char *HUX_GameControllerMappingForIndex(int mapping_index);
/* The text of the mapping a device with this GUID gets, for HUX_free; NULL with "Mapping not
   available". */
extern HUX_DECLSPEC char *HUX_GameControllerMappingForGUID(HUX_JoystickGUID guid);
/* The text of the controller's mapping, with its joystick's GUID, for HUX_free; NULL on failure. */
extern HUX_DECLSPEC char *HUX_GameControllerMapping(HUX_GameController *gamecontroller);
/* The text of the mapping joystick device index gets, for HUX_free; NULL when it has none. */
extern HUX_DECLSPEC char *HUX_GameControllerMappingForDeviceIndex(int joystick_index);

/* Devices, by joystick device index. */

/* 1 when joystick device index has a mapping, so that it opens as a controller. */
extern HUX_DECLSPEC HUX_bool HUX_IsGameController(int joystick_index);
/* The mapping's name (or the joystick's, for "*"), owned by the library; NULL without a mapping. */
extern HUX_DECLSPEC const char *HUX_GameControllerNameForIndex(int joystick_index);
/* The device path of a device with a mapping, owned by the library; NULL otherwise. */
extern HUX_DECLSPEC const char *HUX_GameControllerPathForIndex(int joystick_index);
/* The controller family of joystick device index, known or not; HUX_CONTROLLER_TYPE_UNKNOWN
   outside the list. */
extern HUX_DECLSPEC HUX_GameControllerType HUX_GameControllerTypeForIndex(int joystick_index);

/* Opening a device that is open already gives the same controller with one
   more reference; each open wants one close. */

/* Opens joystick device index as a controller; NULL on failure. */
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerOpen(int joystick_index);
/* The open controller of a joystick instance id, or NULL (no error text). */
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerFromInstanceID(HUX_JoystickID joyid);
/* The open controller of a player index, or NULL. */
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerFromPlayerIndex(int player_index);
/* Drops one reference; the last closes the controller and its joystick. NULL is ignored. */
extern HUX_DECLSPEC void HUX_GameControllerClose(HUX_GameController *gamecontroller);

/* The mapping's name (or the joystick's, for "*"), owned by the library; NULL on failure. */
extern HUX_DECLSPEC const char *HUX_GameControllerName(HUX_GameController *gamecontroller);
/* The device path, owned by the library; NULL on failure. */
extern HUX_DECLSPEC const char *HUX_GameControllerPath(HUX_GameController *gamecontroller);
/* The controller family; HUX_CONTROLLER_TYPE_UNKNOWN on failure. */
extern HUX_DECLSPEC HUX_GameControllerType HUX_GameControllerGetType(HUX_GameController *gamecontroller);
/* The player index, -1 when none is set or on failure. */
extern HUX_DECLSPEC int HUX_GameControllerGetPlayerIndex(HUX_GameController *gamecontroller);
/* Sets the player index (-1: none); some pads show it on their lights. */
extern HUX_DECLSPEC void HUX_GameControllerSetPlayerIndex(HUX_GameController *gamecontroller, int player_index);
/* The USB vendor id, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_GameControllerGetVendor(HUX_GameController *gamecontroller);
/* The USB product id, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_GameControllerGetProduct(HUX_GameController *gamecontroller);
/* The product version, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_GameControllerGetProductVersion(HUX_GameController *gamecontroller);
/* The firmware version, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_GameControllerGetFirmwareVersion(HUX_GameController *gamecontroller);
/* The serial number, owned by the library; NULL when unknown. */
extern HUX_DECLSPEC const char *HUX_GameControllerGetSerial(HUX_GameController *gamecontroller);
/* 1 while the device is connected. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerGetAttached(HUX_GameController *gamecontroller);
/* The joystick under the controller, owned by the controller; NULL on failure. */
extern HUX_DECLSPEC HUX_Joystick *HUX_GameControllerGetJoystick(HUX_GameController *gamecontroller);

/* HUX_DISABLE or HUX_ENABLE sets all ten controller event types and returns
   state; HUX_QUERY returns 1 when any of them is enabled. */
extern HUX_DECLSPEC int HUX_GameControllerEventState(int state);
/* Updates every open joystick, as the event pump does. */
extern HUX_DECLSPEC void HUX_GameControllerUpdate(void);

/* Names of the mapping keys. */

/* The axis of a mapping key ("leftx", any case, one sign allowed), or
   HUX_CONTROLLER_AXIS_INVALID. */
extern HUX_DECLSPEC HUX_GameControllerAxis HUX_GameControllerGetAxisFromString(const char *str);
/* The mapping key of an axis, or NULL. */
extern HUX_DECLSPEC const char *HUX_GameControllerGetStringForAxis(HUX_GameControllerAxis axis);
/* The button of a mapping key ("a", any case), or HUX_CONTROLLER_BUTTON_INVALID. */
extern HUX_DECLSPEC HUX_GameControllerButton HUX_GameControllerGetButtonFromString(const char *str);
/* The mapping key of a button, or NULL. */
extern HUX_DECLSPEC const char *HUX_GameControllerGetStringForButton(HUX_GameControllerButton button);

/* The gamepad, as of the last update. */

/* 1 when the mapping binds the axis. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasAxis(HUX_GameController *gamecontroller, HUX_GameControllerAxis axis);
/* What the axis reads on the joystick; bindType NONE when unbound or on failure. */
extern HUX_DECLSPEC HUX_GameControllerButtonBind HUX_GameControllerGetBindForAxis(HUX_GameController *gamecontroller,
                                                                                  HUX_GameControllerAxis axis);
/* The axis value through the mapping; 0 when unbound or on failure. */
extern HUX_DECLSPEC int16_t HUX_GameControllerGetAxis(HUX_GameController *gamecontroller, HUX_GameControllerAxis axis);
/* 1 when the mapping binds the button. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasButton(HUX_GameController *gamecontroller,
                                                         HUX_GameControllerButton button);
/* What the button reads on the joystick; bindType NONE when unbound or on failure. */
extern HUX_DECLSPEC HUX_GameControllerButtonBind HUX_GameControllerGetBindForButton(HUX_GameController *gamecontroller,
                                                                                    HUX_GameControllerButton button);
/* 1 while the button is held, else 0. */
extern HUX_DECLSPEC uint8_t HUX_GameControllerGetButton(HUX_GameController *gamecontroller,
                                                        HUX_GameControllerButton button);

/* Touchpads: each out pointer may be NULL. */

/* The number of touchpads; 0 on failure. */
extern HUX_DECLSPEC int HUX_GameControllerGetNumTouchpads(HUX_GameController *gamecontroller);
/* The number of finger slots of a touchpad; 0 for a touchpad it does not have. */
extern HUX_DECLSPEC int HUX_GameControllerGetNumTouchpadFingers(HUX_GameController *gamecontroller, int touchpad);
/* Copies one finger slot (state 1 while touching, x and y 0..1); 0, or -1 for a bad touchpad or
   finger. */
extern HUX_DECLSPEC int HUX_GameControllerGetTouchpadFinger(HUX_GameController *gamecontroller, int touchpad,
                                                            int finger, uint8_t *state, float *x, float *y,
                                                            float *pressure);

/* Sensors: values arrive once a sensor is enabled. */

/* 1 when the controller has a sensor of the type. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasSensor(HUX_GameController *gamecontroller, HUX_SensorType type);
/* Starts or stops the sensor's reports; 0, or -1 when it has none of the type. */
extern HUX_DECLSPEC int HUX_GameControllerSetSensorEnabled(HUX_GameController *gamecontroller, HUX_SensorType type,
                                                           HUX_bool enabled);
/* 1 while the sensor reports. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerIsSensorEnabled(HUX_GameController *gamecontroller, HUX_SensorType type);
/* Reports per second of the sensor, 0 when unknown or absent. */
extern HUX_DECLSPEC float HUX_GameControllerGetSensorDataRate(HUX_GameController *gamecontroller, HUX_SensorType type);
/* Copies up to 3 values of the sensor; 0, or -1 when it has none of the type. */
extern HUX_DECLSPEC int HUX_GameControllerGetSensorData(HUX_GameController *gamecontroller, HUX_SensorType type,
                                                        float *data, int num_values);
/* The same, with the sensor's time in microseconds in *timestamp (which may
   be NULL). */
extern HUX_DECLSPEC int HUX_GameControllerGetSensorDataWithTimestamp(HUX_GameController *gamecontroller,
                                                                     HUX_SensorType type, uint64_t *timestamp,
                                                                     float *data, int num_values);

/* Rumble, trigger rumble, lights and raw effects, through the joystick. */

/* Runs the two rumble motors at strengths 0 to 0xFFFF (both 0 stop them) for
   duration_ms, at most 65535; 0 runs until changed. 0, or -1 when unsupported. */
extern HUX_DECLSPEC int HUX_GameControllerRumble(HUX_GameController *gamecontroller, uint16_t low_frequency_rumble,
                                                 uint16_t high_frequency_rumble, uint32_t duration_ms);
/* Runs the trigger motors the same way; 0, or -1 when unsupported. */
extern HUX_DECLSPEC int HUX_GameControllerRumbleTriggers(HUX_GameController *gamecontroller, uint16_t left_rumble,
                                                         uint16_t right_rumble, uint32_t duration_ms);
/* 1 when the controller has a light whose colour can be set. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasLED(HUX_GameController *gamecontroller);
/* 1 when the controller can rumble. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasRumble(HUX_GameController *gamecontroller);
/* 1 when its triggers can rumble. */
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasRumbleTriggers(HUX_GameController *gamecontroller);
/* Sets the light's colour; 0, or -1 when unsupported. */
extern HUX_DECLSPEC int HUX_GameControllerSetLED(HUX_GameController *gamecontroller, uint8_t red, uint8_t green,
                                                 uint8_t blue);
/* Sends a driver-specific effect report of size bytes; 0, or -1 when unsupported. */
extern HUX_DECLSPEC int HUX_GameControllerSendEffect(HUX_GameController *gamecontroller, const void *data, int size);

/* Symbol names of another platform's glyph set: NULL here. */

/* A glyph name of another platform for the button: always NULL here. */
extern HUX_DECLSPEC const char *HUX_GameControllerGetAppleSFSymbolsNameForButton(HUX_GameController *gamecontroller,
                                                                                 HUX_GameControllerButton button);
/* A glyph name of another platform for the axis: always NULL here. */
extern HUX_DECLSPEC const char *HUX_GameControllerGetAppleSFSymbolsNameForAxis(HUX_GameController *gamecontroller,
                                                                               HUX_GameControllerAxis axis);

#ifdef __cplusplus
}
#endif

#endif
