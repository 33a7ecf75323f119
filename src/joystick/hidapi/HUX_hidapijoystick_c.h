/* The HIDAPI joystick layer: its device record, the table of a controller
   driver, what the core offers to drivers, and what the joystick core and
   the game-controller layer call of it. */
#ifndef HUX_hidapijoystick_c_h_
#define HUX_hidapijoystick_c_h_

#include "HUX_internal.h"

#include "joystick/HUX_sysjoystick.h"

#ifdef __cplusplus
extern "C" {
#endif

struct HUX_HIDAPI_DeviceDriver;

/* One HID interface, or a combined device whose children are its halves.
   The core allocates, links and frees it; drivers read and write the fields
   their comments name. */
typedef struct HUX_HIDAPI_Device {
    char *name; /* UTF-8; replaced by HIDAPI_SetDeviceName */
    char *path; /* what HUX_hid_open_path opens */
    uint16_t vendor_id;
    uint16_t product_id;
    uint16_t version; /* bcdDevice for USB devices, else 0 */
    char *serial;     /* UTF-8, nullptr when empty; replaced by HIDAPI_SetDeviceSerial */
    HUX_JoystickGUID guid;
    int interface_number; /* -1 when not reported */
    int interface_class;
    int interface_subclass;
    int interface_protocol;
    uint16_t usage_page; /* 0 when not reported */
    uint16_t usage;
    HUX_bool is_bluetooth; /* set by drivers that can tell */
    HUX_JoystickType joystick_type;
    HUX_GameControllerType type; /* the guess made when added; drivers may correct it */

    struct HUX_HIDAPI_DeviceDriver *driver; /* nullptr while no driver serves it */
    void *context;                          /* the driver's state: one block from HUX_malloc, freed by the core */
    HUX_Mutex *dev_lock;                    /* held around UpdateDevice and around closing dev */
    HUX_hid_device *dev;                    /* open while a driver serves it; nullptr for a device with children */
    HUX_AtomicInt rumble_pending;           /* its reports in the rumble queue */

    int num_joysticks;
    HUX_JoystickID *joysticks; /* its instances, in the order they were added */

    HUX_bool seen;     /* present in the last enumeration */
    HUX_bool updating; /* 1 while UpdateDevice runs with dev_lock held */

    struct HUX_HIDAPI_Device *parent; /* the combined device it is a half of */
    int num_children;
    struct HUX_HIDAPI_Device **children;

    struct HUX_HIDAPI_Device *next;
} HUX_HIDAPI_Device;

/* A controller driver. Every operation is filled; one that is not supported
   fails through HUX_Unsupported() or reports no capability. The core calls
   every one with the joystick lock held but SetJoystickSensorsEnabled,
   which the game-controller layer calls without it (the core takes it). */
typedef struct HUX_HIDAPI_DeviceDriver {
    const char *hint; /* the driver's enabling hint; the core never reads it */
    HUX_bool enabled; /* IsEnabled as of the last device-list pass */
    /* Adds the callback for each hint that decides IsEnabled. */
    void (*RegisterHints)(HUX_HintCallback callback, void *userdata);
    void (*UnregisterHints)(HUX_HintCallback callback, void *userdata);
    HUX_bool (*IsEnabled)(void);
    /* No side effects; device is nullptr when the Linux joystick driver asks
       about a device it found. */
    HUX_bool (*IsSupportedDevice)(struct HUX_HIDAPI_Device *device, const char *name, HUX_GameControllerType type,
                                  uint16_t vendor_id, uint16_t product_id, uint16_t version, int interface_number,
                                  int interface_class, int interface_subclass, int interface_protocol);
    /* dev is open and non-blocking; allocates context and announces the
       joystick. False releases the device at once (FreeDevice follows). */
    HUX_bool (*InitDevice)(struct HUX_HIDAPI_Device *device);
    int (*GetDevicePlayerIndex)(struct HUX_HIDAPI_Device *device, HUX_JoystickID instance_id);
    void (*SetDevicePlayerIndex)(struct HUX_HIDAPI_Device *device, HUX_JoystickID instance_id, int player_index);
    /* With dev_lock held: reads every pending report with a zero timeout. */
    HUX_bool (*UpdateDevice)(struct HUX_HIDAPI_Device *device);
    /* Sets the joystick's counts; hwdata is still nullptr here. */
    HUX_bool (*OpenJoystick)(struct HUX_HIDAPI_Device *device, HUX_Joystick *joystick);
    int (*RumbleJoystick)(struct HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint16_t low_frequency_rumble,
                          uint16_t high_frequency_rumble);
    int (*RumbleJoystickTriggers)(struct HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint16_t left_rumble,
                                  uint16_t right_rumble);
    uint32_t (*GetJoystickCapabilities)(struct HUX_HIDAPI_Device *device, HUX_Joystick *joystick);
    int (*SetJoystickLED)(struct HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint8_t red, uint8_t green,
                          uint8_t blue);
    int (*SendJoystickEffect)(struct HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const void *data, int size);
    int (*SetJoystickSensorsEnabled)(struct HUX_HIDAPI_Device *device, HUX_Joystick *joystick, HUX_bool enabled);
    void (*CloseJoystick)(struct HUX_HIDAPI_Device *device, HUX_Joystick *joystick);
    /* After every instance is gone, with dev still open; releases what
       context refers to (context may be partly filled or nullptr). */
    void (*FreeDevice)(struct HUX_HIDAPI_Device *device);
} HUX_HIDAPI_DeviceDriver;

/* The driver data of an open HIDAPI joystick. */
typedef struct HIDAPI_JoystickData {
    HUX_HIDAPI_Device *device;
} HIDAPI_JoystickData;

/* The match list, in match order. */
constexpr int HUX_HIDAPI_NUM_DRIVERS = 16;
extern HUX_HIDAPI_DeviceDriver *HUX_HIDAPI_drivers[HUX_HIDAPI_NUM_DRIVERS];

extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverGameCube;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverLuna;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverShield;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS3;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS3ThirdParty;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS4;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS5;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverStadia;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverSteam;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverNintendoClassic;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverJoyCons;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverSwitch;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverWii;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXbox360;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXbox360W;
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXboxOne;
/* Serves every device with children; outside the match list. */
extern HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverCombined;

/* For drivers: joystick instances, lock held. Connected makes and announces
   a new instance (false without memory); Disconnected removes one, closing
   it first when open, and makes the next hot-plug pass enumerate again. */
HUX_bool HIDAPI_JoystickConnected(HUX_HIDAPI_Device *device, HUX_JoystickID *joystick_id_out);
void HIDAPI_JoystickDisconnected(HUX_HIDAPI_Device *device, HUX_JoystickID joystick_id);

/* For drivers: naming, before the joystick is announced. A nullptr, empty or
   unchanged text changes nothing; a new name also sets the GUID's CRC. */
void HIDAPI_SetDeviceName(HUX_HIDAPI_Device *device, const char *name);
void HIDAPI_SetDeviceProduct(HUX_HIDAPI_Device *device, uint16_t product_id);
void HIDAPI_SetDeviceSerial(HUX_HIDAPI_Device *device, const char *serial);

/* For drivers: a controller seen both over USB and Bluetooth. */
HUX_bool HIDAPI_HasConnectedUSBDevice(const char *serial);
void HIDAPI_DisconnectBluetoothDevice(const char *serial);

/* A HID wide string in UTF-8, owned by the caller; nullptr for nullptr or a
   string that cannot be converted. */
char *HIDAPI_ConvertString(const wchar_t *wide_string);

/* value from [value_min, value_max] onto [output_min, output_max], without
   clamping; the middle of the output range when the input range is empty. */
float HIDAPI_RemapVal(float val, float val_min, float val_max, float output_min, float output_max);
/* A float as a 16-bit axis value: clamped, toward zero, NaN as 0. */
int16_t HIDAPI_ClampToS16(float value);

/* The core's bookkeeping of instances; drivers use Connected and
   Disconnected. */
HUX_bool HIDAPI_AddJoystickInstanceToDevice(HUX_HIDAPI_Device *device, HUX_JoystickID joystick_id);
HUX_bool HIDAPI_DelJoystickInstanceFromDevice(HUX_HIDAPI_Device *device, HUX_JoystickID joystick_id);
/* False when the id is the one a half shares with its combined device. */
HUX_bool HIDAPI_JoystickInstanceIsUnique(HUX_HIDAPI_Device *device, HUX_JoystickID joystick_id);

/* The device list, for the combining of halves; lock held. Adding sets the
   device up and gives nullptr when it could not be recorded or went away;
   deleting releases it and waits for its queued reports. */
extern HUX_HIDAPI_Device *HUX_HIDAPI_devices;
extern HUX_bool HUX_HIDAPI_combine_joycons;
HUX_HIDAPI_Device *HIDAPI_AddDevice(const HUX_hid_device_info *info, int num_children, HUX_HIDAPI_Device **children);
void HIDAPI_DelDevice(HUX_HIDAPI_Device *device);
/* Pairs two served halves into a combined device: true when it made one. */
HUX_bool HIDAPI_CreateCombinedJoyCons(void);

/* One device-list pass: drivers re-evaluated after a hint change, devices
   added, set up and deleted. Callers hold the spin lock or know that no
   other pass runs. */
void HIDAPI_UpdateDeviceList(void);

/* For the joystick core: reads every HIDAPI device once; skips its pass
   while another thread does. */
void HIDAPI_UpdateDevices(void);

/* What is recorded for the device with this GUID; 0 when none has it. */
HUX_JoystickType HIDAPI_GetJoystickTypeFromGUID(HUX_JoystickGUID guid);
HUX_GameControllerType HIDAPI_GetGameControllerTypeFromGUID(HUX_JoystickGUID guid);

/* For the Linux joystick driver: true when a HIDAPI controller driver
   serves a device equivalent to these ids. */
HUX_bool HIDAPI_IsDevicePresent(uint16_t vendor_id, uint16_t product_id, uint16_t version, const char *name);
/* True when an enabled driver would take a device with these ids. */
HUX_bool HIDAPI_IsDeviceSupported(uint16_t vendor_id, uint16_t product_id, uint16_t version, const char *name);

/* The controller protocol a device speaks, by its USB interface and ids. */
HUX_GameControllerType HUX_GetJoystickGameControllerProtocol(const char *name, uint16_t vendor, uint16_t product,
                                                             int interface_number, int interface_class,
                                                             int interface_subclass, int interface_protocol);

#ifdef __cplusplus
}
#endif

#endif
