/* Touch devices and the fingers down on them. */
#ifndef HUX_touch_h_
#define HUX_touch_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Names a touch device. */
typedef int64_t HUX_TouchID;
/* Names a finger while it is down. */
typedef int64_t HUX_FingerID;

/* What kind of surface a touch device is. */
typedef enum {
    HUX_TOUCH_DEVICE_INVALID = -1,
    HUX_TOUCH_DEVICE_DIRECT,            /* touch screen */
    HUX_TOUCH_DEVICE_INDIRECT_ABSOLUTE, /* touch pad, absolute positions */
    HUX_TOUCH_DEVICE_INDIRECT_RELATIVE  /* touch pad, relative motion */
} HUX_TouchDeviceType;

/* A finger that is down; x, y and pressure from 0 to 1. */
typedef struct HUX_Finger {
    HUX_FingerID id;
    float x;
    float y;
    float pressure;
} HUX_Finger;

/* The number of touch devices. */
extern HUX_DECLSPEC int HUX_GetNumTouchDevices(void);
/* The id of touch device index; 0 with the error text for an index out of range. */
extern HUX_DECLSPEC HUX_TouchID HUX_GetTouchDevice(int index);
/* The name of touch device index, owned by the library; NULL for an index out of range. */
extern HUX_DECLSPEC const char *HUX_GetTouchName(int index);
/* The kind of a touch device; HUX_TOUCH_DEVICE_INVALID for an unknown id. */
extern HUX_DECLSPEC HUX_TouchDeviceType HUX_GetTouchDeviceType(HUX_TouchID touchID);
/* The number of fingers down on a device; 0 for an unknown id. */
extern HUX_DECLSPEC int HUX_GetNumTouchFingers(HUX_TouchID touchID);
/* Finger index of a device, owned by the device, its contents changing as fingers
   come and go; NULL when there is none. */
extern HUX_DECLSPEC HUX_Finger *HUX_GetTouchFinger(HUX_TouchID touchID, int index);

#ifdef __cplusplus
}
#endif

#endif
