/* Joysticks: devices, open joysticks, their state, rumble and lights, and
   virtual joysticks driven by the application. */
#ifndef HUX_joystick_h_
#define HUX_joystick_h_

#include "HUX_stdinc.h"
#include "HUX_guid.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open joystick. */
typedef struct HUX_Joystick HUX_Joystick;

/* Bus, name checksum, vendor, product, version, driver signature and data. */
typedef HUX_GUID HUX_JoystickGUID;

/* Stays with a device while it is attached and is never handed out again;
   -1 for none. */
typedef int32_t HUX_JoystickID;

typedef enum {
    HUX_JOYSTICK_TYPE_UNKNOWN = 0,
    HUX_JOYSTICK_TYPE_GAMECONTROLLER = 1,
    HUX_JOYSTICK_TYPE_WHEEL = 2,
    HUX_JOYSTICK_TYPE_ARCADE_STICK = 3,
    HUX_JOYSTICK_TYPE_FLIGHT_STICK = 4,
    HUX_JOYSTICK_TYPE_DANCE_PAD = 5,
    HUX_JOYSTICK_TYPE_GUITAR = 6,
    HUX_JOYSTICK_TYPE_DRUM_KIT = 7,
    HUX_JOYSTICK_TYPE_ARCADE_PAD = 8,
    HUX_JOYSTICK_TYPE_THROTTLE = 9
} HUX_JoystickType;

typedef enum {
    HUX_JOYSTICK_POWER_UNKNOWN = -1,
    HUX_JOYSTICK_POWER_EMPTY = 0,
    HUX_JOYSTICK_POWER_LOW = 1,
    HUX_JOYSTICK_POWER_MEDIUM = 2,
    HUX_JOYSTICK_POWER_FULL = 3,
    HUX_JOYSTICK_POWER_WIRED = 4,
    HUX_JOYSTICK_POWER_MAX = 5
} HUX_JoystickPowerLevel;

#define HUX_JOYSTICK_AXIS_MAX 32767
#define HUX_JOYSTICK_AXIS_MIN -32768

/* Hat positions: the four directions and their diagonal sums. */
#define HUX_HAT_CENTERED 0x00
#define HUX_HAT_UP 0x01
#define HUX_HAT_RIGHT 0x02
#define HUX_HAT_DOWN 0x04
#define HUX_HAT_LEFT 0x08
#define HUX_HAT_RIGHTUP (HUX_HAT_RIGHT | HUX_HAT_UP)
#define HUX_HAT_RIGHTDOWN (HUX_HAT_RIGHT | HUX_HAT_DOWN)
#define HUX_HAT_LEFTUP (HUX_HAT_LEFT | HUX_HAT_UP)
#define HUX_HAT_LEFTDOWN (HUX_HAT_LEFT | HUX_HAT_DOWN)

/* The joystick lock: held around every driver call; recursive. */
extern HUX_DECLSPEC void HUX_LockJoysticks(void);
extern HUX_DECLSPEC void HUX_UnlockJoysticks(void);

/* Devices, by an index from 0 to HUX_NumJoysticks() - 1. Indices shift when
   devices come and go. */
extern HUX_DECLSPEC int HUX_NumJoysticks(void);
extern HUX_DECLSPEC const char *HUX_JoystickNameForIndex(int device_index);
extern HUX_DECLSPEC const char *HUX_JoystickPathForIndex(int device_index);
extern HUX_DECLSPEC int HUX_JoystickGetDevicePlayerIndex(int device_index);
extern HUX_DECLSPEC HUX_JoystickGUID HUX_JoystickGetDeviceGUID(int device_index);
extern HUX_DECLSPEC uint16_t HUX_JoystickGetDeviceVendor(int device_index);
extern HUX_DECLSPEC uint16_t HUX_JoystickGetDeviceProduct(int device_index);
extern HUX_DECLSPEC uint16_t HUX_JoystickGetDeviceProductVersion(int device_index);
extern HUX_DECLSPEC HUX_JoystickType HUX_JoystickGetDeviceType(int device_index);
extern HUX_DECLSPEC HUX_JoystickID HUX_JoystickGetDeviceInstanceID(int device_index);

/* Opening a device that is open already gives the same joystick with one
   more reference; each open wants one close. */
extern HUX_DECLSPEC HUX_Joystick *HUX_JoystickOpen(int device_index);
extern HUX_DECLSPEC HUX_Joystick *HUX_JoystickFromInstanceID(HUX_JoystickID instance_id);
extern HUX_DECLSPEC HUX_Joystick *HUX_JoystickFromPlayerIndex(int player_index);
extern HUX_DECLSPEC void HUX_JoystickClose(HUX_Joystick *joystick);

/* Virtual joysticks: the application sets their state, the next update
   reports it. */
#define HUX_VIRTUAL_JOYSTICK_DESC_VERSION 1

typedef struct HUX_VirtualJoystickDesc {
    uint16_t version; /* HUX_VIRTUAL_JOYSTICK_DESC_VERSION */
    uint16_t type; /* HUX_JoystickType */
    uint16_t naxes;
    uint16_t nbuttons;
    uint16_t nhats;
    uint16_t vendor_id;
    uint16_t product_id;
    uint16_t reserved; /* set to 0 */
    uint32_t button_mask; /* game controller only: bit i = gamepad button i; 0 = the first nbuttons */
    uint32_t axis_mask;   /* game controller only: bit i = gamepad axis i; 0 = by naxes */
    const char *name;     /* NULL for a name from the type */

    void *userdata; /* passed to every callback; each callback may be NULL */
    void (*Update)(void *userdata);
    void (*SetPlayerIndex)(void *userdata, int player_index);
    int (*Rumble)(void *userdata, uint16_t low_frequency_rumble, uint16_t high_frequency_rumble);
    int (*RumbleTriggers)(void *userdata, uint16_t left_rumble, uint16_t right_rumble);
    int (*SetLED)(void *userdata, uint8_t red, uint8_t green, uint8_t blue);
    int (*SendEffect)(void *userdata, const void *data, int size);
} HUX_VirtualJoystickDesc;

/* The new device's index, or -1. */
extern HUX_DECLSPEC int HUX_JoystickAttachVirtual(int type, int naxes, int nbuttons, int nhats);
extern HUX_DECLSPEC int HUX_JoystickAttachVirtualEx(const HUX_VirtualJoystickDesc *desc);
extern HUX_DECLSPEC int HUX_JoystickDetachVirtual(int device_index);
extern HUX_DECLSPEC HUX_bool HUX_JoystickIsVirtual(int device_index);
extern HUX_DECLSPEC int HUX_JoystickSetVirtualAxis(HUX_Joystick *joystick, int axis, int16_t value);
extern HUX_DECLSPEC int HUX_JoystickSetVirtualButton(HUX_Joystick *joystick, int button, uint8_t value);
extern HUX_DECLSPEC int HUX_JoystickSetVirtualHat(HUX_Joystick *joystick, int hat, uint8_t value);

/* An open joystick. */
extern HUX_DECLSPEC const char *HUX_JoystickName(HUX_Joystick *joystick);
extern HUX_DECLSPEC const char *HUX_JoystickPath(HUX_Joystick *joystick);
extern HUX_DECLSPEC int HUX_JoystickGetPlayerIndex(HUX_Joystick *joystick);
/* A negative index frees the joystick's player slot. */
extern HUX_DECLSPEC void HUX_JoystickSetPlayerIndex(HUX_Joystick *joystick, int player_index);
extern HUX_DECLSPEC HUX_JoystickGUID HUX_JoystickGetGUID(HUX_Joystick *joystick);
extern HUX_DECLSPEC uint16_t HUX_JoystickGetVendor(HUX_Joystick *joystick);
extern HUX_DECLSPEC uint16_t HUX_JoystickGetProduct(HUX_Joystick *joystick);
extern HUX_DECLSPEC uint16_t HUX_JoystickGetProductVersion(HUX_Joystick *joystick);
extern HUX_DECLSPEC uint16_t HUX_JoystickGetFirmwareVersion(HUX_Joystick *joystick);
extern HUX_DECLSPEC const char *HUX_JoystickGetSerial(HUX_Joystick *joystick);
extern HUX_DECLSPEC HUX_JoystickType HUX_JoystickGetType(HUX_Joystick *joystick);
extern HUX_DECLSPEC HUX_bool HUX_JoystickGetAttached(HUX_Joystick *joystick);
extern HUX_DECLSPEC HUX_JoystickID HUX_JoystickInstanceID(HUX_Joystick *joystick);
extern HUX_DECLSPEC HUX_JoystickPowerLevel HUX_JoystickCurrentPowerLevel(HUX_Joystick *joystick);

/* GUID text: 32 lower-case hex digits (33 bytes with the terminator). */
extern HUX_DECLSPEC void HUX_JoystickGetGUIDString(HUX_JoystickGUID guid, char *pszGUID, int cbGUID);
extern HUX_DECLSPEC HUX_JoystickGUID HUX_JoystickGetGUIDFromString(const char *pchGUID);
/* Each output may be NULL; ids that the GUID does not carry read 0. */
extern HUX_DECLSPEC void HUX_GetJoystickGUIDInfo(HUX_JoystickGUID guid, uint16_t *vendor, uint16_t *product,
                                                 uint16_t *version, uint16_t *crc16);

/* State, as of the last update. */
extern HUX_DECLSPEC int HUX_JoystickNumAxes(HUX_Joystick *joystick);
extern HUX_DECLSPEC int HUX_JoystickNumBalls(HUX_Joystick *joystick);
extern HUX_DECLSPEC int HUX_JoystickNumHats(HUX_Joystick *joystick);
extern HUX_DECLSPEC int HUX_JoystickNumButtons(HUX_Joystick *joystick);
extern HUX_DECLSPEC int16_t HUX_JoystickGetAxis(HUX_Joystick *joystick, int axis);
extern HUX_DECLSPEC HUX_bool HUX_JoystickGetAxisInitialState(HUX_Joystick *joystick, int axis, int16_t *state);
extern HUX_DECLSPEC uint8_t HUX_JoystickGetHat(HUX_Joystick *joystick, int hat);
/* Motion since the last read; the sums start again from 0. */
extern HUX_DECLSPEC int HUX_JoystickGetBall(HUX_Joystick *joystick, int ball, int *dx, int *dy);
extern HUX_DECLSPEC uint8_t HUX_JoystickGetButton(HUX_Joystick *joystick, int button);

/* Reads every device, sends expiring rumble and looks for new devices. The
   event pump calls it unless "HUX_AUTO_UPDATE_JOYSTICKS" is off. */
extern HUX_DECLSPEC void HUX_JoystickUpdate(void);
/* HUX_QUERY, HUX_DISABLE or HUX_ENABLE for all joystick event types. */
extern HUX_DECLSPEC int HUX_JoystickEventState(int state);

/* Motors: 0 to 0xFFFF; a duration of 0 runs until changed. */
extern HUX_DECLSPEC int HUX_JoystickRumble(HUX_Joystick *joystick, uint16_t low_frequency_rumble,
                                           uint16_t high_frequency_rumble, uint32_t duration_ms);
extern HUX_DECLSPEC int HUX_JoystickRumbleTriggers(HUX_Joystick *joystick, uint16_t left_rumble,
                                                   uint16_t right_rumble, uint32_t duration_ms);
extern HUX_DECLSPEC HUX_bool HUX_JoystickHasLED(HUX_Joystick *joystick);
extern HUX_DECLSPEC HUX_bool HUX_JoystickHasRumble(HUX_Joystick *joystick);
extern HUX_DECLSPEC HUX_bool HUX_JoystickHasRumbleTriggers(HUX_Joystick *joystick);
extern HUX_DECLSPEC int HUX_JoystickSetLED(HUX_Joystick *joystick, uint8_t red, uint8_t green, uint8_t blue);
/* A device-specific report, sent as it is. */
extern HUX_DECLSPEC int HUX_JoystickSendEffect(HUX_Joystick *joystick, const void *data, int size);

#ifdef __cplusplus
}
#endif

#endif
