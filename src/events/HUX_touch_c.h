/* Touch devices: what the drivers register and report through. */
#ifndef HUX_touch_c_h_
#define HUX_touch_c_h_

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_Touch {
    HUX_TouchID id;
    HUX_TouchDeviceType type;
    int num_fingers; /* the first num_fingers of fingers are down */
    int max_fingers; /* the rest are kept for reuse */
    HUX_Finger **fingers;
    char *name;
} HUX_Touch;

/* Start and stop of the registry, by the video core. */
int HUX_TouchInit(void);
void HUX_TouchQuit(void);

/* Registers a device (a known id keeps its entry); its index, or -1. */
int HUX_AddTouch(HUX_TouchID touchID, HUX_TouchDeviceType type, const char *name);
void HUX_DelTouch(HUX_TouchID touchID);

/* An unknown id asks the driver to list its devices again. */
HUX_Touch *HUX_GetTouch(HUX_TouchID touchID);
int HUX_GetTouchIndex(HUX_TouchID touchID);
HUX_Finger *HUX_GetFinger(const HUX_Touch *touch, HUX_FingerID fingerID);
int HUX_GetFingerIndex(const HUX_Touch *touch, HUX_FingerID fingerID);
int HUX_AddFinger(HUX_Touch *touch, HUX_FingerID fingerID, float x, float y, float pressure);
int HUX_DelFinger(HUX_Touch *touch, HUX_FingerID fingerID);

/* Finger down, up and motion with x, y and pressure from 0 to 1; 1 when an
   event was queued, 0 when not, -1 for an unknown device. */
int HUX_SendTouch(HUX_TouchID touchID, HUX_FingerID fingerID, HUX_Window *window, HUX_bool down, float x, float y,
                  float pressure);
int HUX_SendTouchMotion(HUX_TouchID touchID, HUX_FingerID fingerID, HUX_Window *window, float x, float y,
                        float pressure);

#ifdef __cplusplus
}
#endif

#endif
