/* The joystick core's internal interface: start and stop, the lock, instance
   ids, GUIDs and device kinds, and the reporting calls of the drivers. */
#ifndef HUX_joystick_c_h_
#define HUX_joystick_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The joystick lock: a recursive mutex with a depth count. */
HUX_bool HUX_JoysticksLocked(void);
/* Takes the lock when it is free or this thread holds it; false otherwise. */
HUX_bool HUX_TryLockJoysticks(void);
/* An assertion report when the lock is not held. */
void HUX_AssertJoysticksLocked(void);
HUX_bool HUX_JoysticksInitialized(void);
/* True while the joystick subsystem shuts down. */
HUX_bool HUX_JoysticksQuitting(void);

/* One id per device a driver announces; ids are never handed out twice. */
HUX_JoystickID HUX_GetNextJoystickInstanceID(void);
/* The device index of an instance, or -1. */
int HUX_JoystickGetDeviceIndexFromInstanceID(HUX_JoystickID instance_id);
/* The handle test, under the lock: an open joystick, listed from the start
   of its driver's Open to its last close. A closed or foreign handle is
   never read; false with "Parameter 'joystick' is invalid". */
HUX_bool HUX_PrivateJoystickValid(HUX_Joystick *joystick);
/* The same test without the error text, for a caller that holds the lock. */
HUX_bool HUX_PrivateJoystickIsOpen(const HUX_Joystick *joystick);

/* The player table, lock held. A slot holds an instance id or -1; slots go
   up to HUX_MAX_PLAYER_INDEX. */
constexpr int HUX_MAX_PLAYER_INDEX = 1023;
int HUX_FindFreePlayerIndex(void);
int HUX_GetPlayerIndexForJoystickID(HUX_JoystickID instance_id);
HUX_JoystickID HUX_GetJoystickIDForPlayerIndex(int player_index);
/* Moves the instance to the slot (a negative slot frees its slot), tells its
   driver, and moves a displaced instance to the first free slot. A slot past
   HUX_MAX_PLAYER_INDEX fails with "Player index %d is too large (at most
   %d)" and changes nothing. */
HUX_bool HUX_SetJoystickIDForPlayerIndex(int player_index, HUX_JoystickID instance_id);

/* GUIDs: bus, name CRC, vendor, product, version, driver signature and data,
   16-bit fields little-endian. Without vendor or product the name follows
   the CRC. */
constexpr uint16_t HUX_HARDWARE_BUS_UNKNOWN = 0x00;
constexpr uint16_t HUX_HARDWARE_BUS_USB = 0x03;
constexpr uint16_t HUX_HARDWARE_BUS_BLUETOOTH = 0x05;
constexpr uint16_t HUX_HARDWARE_BUS_VIRTUAL = 0xFF;

constexpr uint8_t HUX_JOYSTICK_SIGNATURE_HIDAPI = 'h';
constexpr uint8_t HUX_JOYSTICK_SIGNATURE_XINPUT = 'x';
constexpr uint8_t HUX_JOYSTICK_SIGNATURE_WGI = 'w';
constexpr uint8_t HUX_JOYSTICK_SIGNATURE_RAWINPUT = 'r';
constexpr uint8_t HUX_JOYSTICK_SIGNATURE_VIRTUAL = 'v';

HUX_JoystickGUID HUX_CreateJoystickGUID(uint16_t bus, uint16_t vendor, uint16_t product, uint16_t version,
                                        const char *name, uint8_t driver_signature, uint8_t driver_data);
HUX_JoystickGUID HUX_CreateJoystickGUIDForName(const char *name);
void HUX_SetJoystickGUIDVendor(HUX_JoystickGUID *guid, uint16_t vendor);
void HUX_SetJoystickGUIDProduct(HUX_JoystickGUID *guid, uint16_t product);
void HUX_SetJoystickGUIDVersion(HUX_JoystickGUID *guid, uint16_t version);
void HUX_SetJoystickGUIDCRC(HUX_JoystickGUID *guid, uint16_t crc);

/* The display name of a device, owned by the caller; NULL without memory. */
char *HUX_CreateJoystickName(uint16_t vendor, uint16_t product, const char *vendor_name, const char *product_name);

HUX_GameControllerType HUX_GetJoystickGameControllerTypeFromVIDPID(uint16_t vendor, uint16_t product, const char *name,
                                                                   HUX_bool for_ui);
HUX_GameControllerType HUX_GetJoystickGameControllerTypeFromGUID(HUX_JoystickGUID guid, const char *name);
HUX_JoystickType HUX_GetJoystickGUIDType(HUX_JoystickGUID guid);
/* Exactly two axes, or a device known to rest its axes at zero. */
HUX_bool HUX_JoystickAxesCenteredAtZero(HUX_Joystick *joystick);
/* Devices that are no joysticks, and those the ignore hints name. */
HUX_bool HUX_ShouldIgnoreJoystick(const char *name, HUX_JoystickGUID guid);

/* Kinds by vendor and product. */
HUX_bool HUX_IsJoystickXboxOne(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickXboxOneElite(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickXboxSeriesX(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickBluetoothXboxOne(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickPS4(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickPS5(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickNintendoSwitchPro(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickNintendoSwitchProInputOnly(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickNintendoSwitchJoyCon(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickNintendoSwitchJoyConLeft(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickNintendoSwitchJoyConRight(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickNintendoSwitchJoyConGrip(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickNintendoSwitchJoyConPair(uint16_t vendor, uint16_t product);
HUX_bool HUX_IsJoystickSteamController(uint16_t vendor, uint16_t product);

/* Kinds by the GUID's driver signature. */
HUX_bool HUX_IsJoystickXInput(HUX_JoystickGUID guid);
HUX_bool HUX_IsJoystickWGI(HUX_JoystickGUID guid);
HUX_bool HUX_IsJoystickHIDAPI(HUX_JoystickGUID guid);
HUX_bool HUX_IsJoystickRAWINPUT(HUX_JoystickGUID guid);
HUX_bool HUX_IsJoystickVirtual(HUX_JoystickGUID guid);

/* Kinds by vendor << 16 | product. */
HUX_bool HUX_IsJoystickProductWheel(uint32_t vidpid);
HUX_bool HUX_IsJoystickProductArcadeStick(uint32_t vidpid);
HUX_bool HUX_IsJoystickProductFlightStick(uint32_t vidpid);
HUX_bool HUX_IsJoystickProductThrottle(uint32_t vidpid);

/* Drivers announce a device once it can be found by its id, and its removal
   once it is gone from their list. Lock held. */
void HUX_PrivateJoystickAdded(HUX_JoystickID instance_id);
void HUX_PrivateJoystickRemoved(HUX_JoystickID instance_id);

/* Touchpads and sensors are added only from a driver's Open. */
void HUX_PrivateJoystickAddTouchpad(HUX_Joystick *joystick, int nfingers);
void HUX_PrivateJoystickAddSensor(HUX_Joystick *joystick, HUX_SensorType type, float rate);

/* State reports, lock held: each compares with the stored state, drops what
   is no change, noise or background input, stores the rest and returns 1
   when its event was queued. */
int HUX_PrivateJoystickAxis(HUX_Joystick *joystick, uint8_t axis, int16_t value);
/* The value a driver read from the device during its open: the axis' state
   and resting value, posted with the first real move. */
void HUX_PrivateJoystickAxisAtOpen(HUX_Joystick *joystick, uint8_t axis, int16_t value);
int HUX_PrivateJoystickBall(HUX_Joystick *joystick, uint8_t ball, int16_t xrel, int16_t yrel);
int HUX_PrivateJoystickHat(HUX_Joystick *joystick, uint8_t hat, uint8_t value);
int HUX_PrivateJoystickButton(HUX_Joystick *joystick, uint8_t button, uint8_t state);
/* Not during a driver's Open: leave the level in epowerlevel there. */
void HUX_PrivateJoystickBatteryLevel(HUX_Joystick *joystick, HUX_JoystickPowerLevel level);
int HUX_PrivateJoystickTouchpad(HUX_Joystick *joystick, int touchpad, int finger, uint8_t state, float x, float y,
                                float pressure);
int HUX_PrivateJoystickSensor(HUX_Joystick *joystick, HUX_SensorType type, uint64_t timestamp_us, const float *data,
                              int num_values);
/* Reports every control back at rest. */
void HUX_PrivateJoystickForceRecentering(HUX_Joystick *joystick);
/* True when joystick input counts as background input. */
HUX_bool HUX_PrivateJoystickShouldIgnoreEvent(void);

/* A tap that sees every state report of a driver as it was made, before
   the core compares it with the stored state (for tests). */
typedef enum {
    HUX_JOYSTICK_REPORT_AXIS,
    HUX_JOYSTICK_REPORT_BALL,
    HUX_JOYSTICK_REPORT_HAT,
    HUX_JOYSTICK_REPORT_BUTTON,
    HUX_JOYSTICK_REPORT_BATTERY,
    HUX_JOYSTICK_REPORT_TOUCHPAD,
    HUX_JOYSTICK_REPORT_SENSOR
} HUX_JoystickReportKind;

typedef struct HUX_JoystickReport {
    HUX_JoystickReportKind kind;
    HUX_JoystickID instance_id; /* -1 for a NULL joystick */
    int index;                  /* axis, ball, hat, button, touchpad, or the sensor type */
    int finger;                 /* touchpad finger */
    int value;                  /* axis value, ball x, hat, button or finger state, battery level */
    int value2;                 /* ball y */
    float data[3];              /* finger x, y and pressure; sensor values */
    int num_values;             /* sensor values given */
    uint64_t timestamp_us;      /* sensor time */
} HUX_JoystickReport;

typedef void (*HUX_JoystickReportTap)(const HUX_JoystickReport *report);
/* NULL removes the tap. The tap runs on the reporting thread, lock held. */
void HUX_SetJoystickReportTap(HUX_JoystickReportTap tap);

/* Set by the "HUX_JOYSTICK_ALLOW_BACKGROUND_EVENTS" hint. */
HUX_bool HUX_JoystickAllowsBackgroundEvents(void);

/* Forgets the device numbering recorded for the removal notices. */
void HUX_JoystickForgetDevices(void);

#ifdef __cplusplus
}
#endif

#endif
