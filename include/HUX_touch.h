/* Touch devices and the fingers down on them. */
#ifndef HUX_touch_h_
#define HUX_touch_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t HUX_TouchID;
typedef int64_t HUX_FingerID;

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

extern HUX_DECLSPEC int HUX_GetNumTouchDevices(void);
/* 0 for an index out of range. */
extern HUX_DECLSPEC HUX_TouchID HUX_GetTouchDevice(int index);
extern HUX_DECLSPEC const char *HUX_GetTouchName(int index);
extern HUX_DECLSPEC HUX_TouchDeviceType HUX_GetTouchDeviceType(HUX_TouchID touchID);
extern HUX_DECLSPEC int HUX_GetNumTouchFingers(HUX_TouchID touchID);
/* Owned by the device; its contents change as fingers come and go. */
extern HUX_DECLSPEC HUX_Finger *HUX_GetTouchFinger(HUX_TouchID touchID, int index);

#ifdef __cplusplus
}
#endif

#endif
