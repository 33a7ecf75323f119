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

/* The kind of device, from its GUID. */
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

/* The battery level a device reports. */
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

/* Takes the joystick lock, held around every driver call; recursive. */
extern HUX_DECLSPEC void HUX_LockJoysticks(void);
/* Releases the joystick lock once. */
extern HUX_DECLSPEC void HUX_UnlockJoysticks(void);

/* Devices, by an index from 0 to HUX_NumJoysticks() - 1. Indices shift when
   devices come and go. */

/* The number of joystick devices. */
extern HUX_DECLSPEC int HUX_NumJoysticks(void);
/* The name of device index, owned by the library; NULL for an index out of range. */
extern HUX_DECLSPEC const char *HUX_JoystickNameForIndex(int device_index);
/* The device path of device index, owned by the library; NULL when it has none. */
extern HUX_DECLSPEC const char *HUX_JoystickPathForIndex(int device_index);
/* The player index of device index, -1 when it has none. */
extern HUX_DECLSPEC int HUX_JoystickGetDevicePlayerIndex(int device_index);
/* The GUID of device index; all zero for an index out of range. */
extern HUX_DECLSPEC HUX_JoystickGUID HUX_JoystickGetDeviceGUID(int device_index);
/* The USB vendor id of device index, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_JoystickGetDeviceVendor(int device_index);
/* The USB product id of device index, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_JoystickGetDeviceProduct(int device_index);
/* The product version of device index, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_JoystickGetDeviceProductVersion(int device_index);
/* The kind of device index (a gamepad when it has a mapping). */
extern HUX_DECLSPEC HUX_JoystickType HUX_JoystickGetDeviceType(int device_index);
/* The instance id of device index, -1 for an index out of range. */
extern HUX_DECLSPEC HUX_JoystickID HUX_JoystickGetDeviceInstanceID(int device_index);

/* Opening a device that is open already gives the same joystick with one
   more reference; each open wants one close. */

/* Opens device index (again: the same joystick, one more reference); NULL on failure. */
extern HUX_DECLSPEC HUX_Joystick *HUX_JoystickOpen(int device_index);
/* The open joystick of an instance id, or NULL (no error text). */
extern HUX_DECLSPEC HUX_Joystick *HUX_JoystickFromInstanceID(HUX_JoystickID instance_id);
/* The open joystick of a player index, or NULL. */
extern HUX_DECLSPEC HUX_Joystick *HUX_JoystickFromPlayerIndex(int player_index);
/* Drops one reference; the last closes the joystick. NULL is ignored. */
extern HUX_DECLSPEC void HUX_JoystickClose(HUX_Joystick *joystick);

/* Virtual joysticks: the application sets their state, the next update
   reports it. */
#define HUX_VIRTUAL_JOYSTICK_DESC_VERSION 1

/* What HUX_JoystickAttachVirtualEx makes: counts, ids, name and the callbacks for
   the application's device. */
typedef struct HUX_VirtualJoystickDesc {
    uint16_t version; /* HUX_VIRTUAL_JOYSTICK_DESC_VERSION */
    uint16_t type;    /* HUX_JoystickType */
    uint16_t naxes;
    uint16_t nbuttons;
    uint16_t nhats;
    uint16_t vendor_id;
    uint16_t product_id;
    uint16_t reserved;    /* set to 0 */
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

/* Attaches a virtual joystick of a HUX_JoystickType with these counts; its device index, or -1. */
extern HUX_DECLSPEC int HUX_JoystickAttachVirtual(int type, int naxes, int nbuttons, int nhats);
/* Attaches a virtual joystick as described; its device index, or -1. */
extern HUX_DECLSPEC int HUX_JoystickAttachVirtualEx(const HUX_VirtualJoystickDesc *desc);
/* Removes the virtual joystick at device index; 0, or -1 when it is none. */
extern HUX_DECLSPEC int HUX_JoystickDetachVirtual(int device_index);
/* 1 when device index is a virtual joystick. */
extern HUX_DECLSPEC HUX_bool HUX_JoystickIsVirtual(int device_index);
/* Sets an axis of an open virtual joystick, reported at the next update; 0 or -1. */
extern HUX_DECLSPEC int HUX_JoystickSetVirtualAxis(HUX_Joystick *joystick, int axis, int16_t value);
/* Sets a button the same way; 0 or -1. */
extern HUX_DECLSPEC int HUX_JoystickSetVirtualButton(HUX_Joystick *joystick, int button, uint8_t value);
/* Sets a hat the same way; 0 or -1. */
extern HUX_DECLSPEC int HUX_JoystickSetVirtualHat(HUX_Joystick *joystick, int hat, uint8_t value);

/* An open joystick. */

/* The name, owned by the joystick; NULL on failure. */
extern HUX_DECLSPEC const char *HUX_JoystickName(HUX_Joystick *joystick);
/* The device path, owned by the joystick; NULL when it has none. */
extern HUX_DECLSPEC const char *HUX_JoystickPath(HUX_Joystick *joystick);
/* The player index, -1 when none is set or on failure. */
extern HUX_DECLSPEC int HUX_JoystickGetPlayerIndex(HUX_Joystick *joystick);
/* Moves the joystick to a player index; a negative index frees its player slot. */
extern HUX_DECLSPEC void HUX_JoystickSetPlayerIndex(HUX_Joystick *joystick, int player_index);
/* The device's GUID; all zero on failure. */
extern HUX_DECLSPEC HUX_JoystickGUID HUX_JoystickGetGUID(HUX_Joystick *joystick);
/* The USB vendor id, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_JoystickGetVendor(HUX_Joystick *joystick);
/* The USB product id, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_JoystickGetProduct(HUX_Joystick *joystick);
/* The product version, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_JoystickGetProductVersion(HUX_Joystick *joystick);
/* The firmware version, 0 when unknown. */
extern HUX_DECLSPEC uint16_t HUX_JoystickGetFirmwareVersion(HUX_Joystick *joystick);
/* The serial number, owned by the joystick; NULL when unknown. */
extern HUX_DECLSPEC const char *HUX_JoystickGetSerial(HUX_Joystick *joystick);
/* The kind of device (a gamepad when it is opened as a controller too). */
extern HUX_DECLSPEC HUX_JoystickType HUX_JoystickGetType(HUX_Joystick *joystick);
/* 1 while the device is connected. */
extern HUX_DECLSPEC HUX_bool HUX_JoystickGetAttached(HUX_Joystick *joystick);
/* The instance id, -1 on failure. */
extern HUX_DECLSPEC HUX_JoystickID HUX_JoystickInstanceID(HUX_Joystick *joystick);
/* The battery level; HUX_JOYSTICK_POWER_UNKNOWN when unknown or on failure. */
extern HUX_DECLSPEC HUX_JoystickPowerLevel HUX_JoystickCurrentPowerLevel(HUX_Joystick *joystick);

/* Writes the GUID as 32 lower-case hex digits into pszGUID (33 bytes with the terminator). */
extern HUX_DECLSPEC void HUX_JoystickGetGUIDString(HUX_JoystickGUID guid, char *pszGUID, int cbGUID);
/* Reads a GUID from its text, as HUX_GUIDFromString does. */
extern HUX_DECLSPEC HUX_JoystickGUID HUX_JoystickGetGUIDFromString(const char *pchGUID);
/* Takes vendor, product, version and name checksum out of a GUID; each output may
   be NULL, and ids the GUID does not carry read 0. */
extern HUX_DECLSPEC void HUX_GetJoystickGUIDInfo(HUX_JoystickGUID guid, uint16_t *vendor, uint16_t *product,
                                                 uint16_t *version, uint16_t *crc16);

/* State, as of the last update. */

/* The number of axes, -1 on failure. */
extern HUX_DECLSPEC int HUX_JoystickNumAxes(HUX_Joystick *joystick);
/* The number of trackballs, -1 on failure. */
extern HUX_DECLSPEC int HUX_JoystickNumBalls(HUX_Joystick *joystick);
/* The number of hats, -1 on failure. */
extern HUX_DECLSPEC int HUX_JoystickNumHats(HUX_Joystick *joystick);
/* The number of buttons, -1 on failure. */
extern HUX_DECLSPEC int HUX_JoystickNumButtons(HUX_Joystick *joystick);
/* The axis position, -32768 to 32767; 0 for an axis it does not have. */
extern HUX_DECLSPEC int16_t HUX_JoystickGetAxis(HUX_Joystick *joystick, int axis);
/* 1 when the axis had a value at open, which goes to *state (if not NULL). */
extern HUX_DECLSPEC HUX_bool HUX_JoystickGetAxisInitialState(HUX_Joystick *joystick, int axis, int16_t *state);
/* The hat's HUX_HAT_ bits; 0 for a hat it does not have. */
extern HUX_DECLSPEC uint8_t HUX_JoystickGetHat(HUX_Joystick *joystick, int hat);
/* Copies the trackball's motion since the last read into *dx and *dy and starts
   again from 0; 0 or -1. */
extern HUX_DECLSPEC int HUX_JoystickGetBall(HUX_Joystick *joystick, int ball, int *dx, int *dy);
/* 1 while the button is held, else 0. */
extern HUX_DECLSPEC uint8_t HUX_JoystickGetButton(HUX_Joystick *joystick, int button);

/* Reads every device, sends expiring rumble and looks for new devices. The
   event pump calls it unless "HUX_AUTO_UPDATE_JOYSTICKS" is off. */
extern HUX_DECLSPEC void HUX_JoystickUpdate(void);
/* HUX_DISABLE or HUX_ENABLE sets all joystick event types and returns state;
   HUX_QUERY returns 1 when any is enabled. */
extern HUX_DECLSPEC int HUX_JoystickEventState(int state);

/* Runs the two rumble motors at strengths 0 to 0xFFFF (both 0 stop them) for
   duration_ms, at most 65535; 0 runs until changed. 0, or -1 when unsupported. */
extern HUX_DECLSPEC int HUX_JoystickRumble(HUX_Joystick *joystick, uint16_t low_frequency_rumble,
                                           uint16_t high_frequency_rumble, uint32_t duration_ms);
/* Runs the trigger motors the same way; 0, or -1 when unsupported. */
extern HUX_DECLSPEC int HUX_JoystickRumbleTriggers(HUX_Joystick *joystick, uint16_t left_rumble, uint16_t right_rumble,
                                                   uint32_t duration_ms);
/* 1 when the joystick has a light whose colour can be set. */
extern HUX_DECLSPEC HUX_bool HUX_JoystickHasLED(HUX_Joystick *joystick);
/* 1 when the joystick can rumble. */
extern HUX_DECLSPEC HUX_bool HUX_JoystickHasRumble(HUX_Joystick *joystick);
/* 1 when its triggers can rumble. */
extern HUX_DECLSPEC HUX_bool HUX_JoystickHasRumbleTriggers(HUX_Joystick *joystick);
/* Sets the light's colour (sent again at most every 5 s when unchanged); 0, or -1
   when unsupported. */
extern HUX_DECLSPEC int HUX_JoystickSetLED(HUX_Joystick *joystick, uint8_t red, uint8_t green, uint8_t blue);
/* Sends a driver-specific effect report of size bytes as it is; 0, or -1 when unsupported. */
extern HUX_DECLSPEC int HUX_JoystickSendEffect(HUX_Joystick *joystick, const void *data, int size);

#ifdef __cplusplus
}
#endif

#endif
