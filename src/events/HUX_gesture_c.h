/* Gesture recognition: what the push and the touch registry call. */
#ifndef HUX_gesture_c_h_
#define HUX_gesture_c_h_

#ifdef __cplusplus
extern "C" {
#endif

/* Shown every event after it was queued; acts on finger events. */
void HUX_GestureProcessEvent(HUX_Event *event);

/* The gesture record of each touch device; 0 or -1. */
int HUX_GestureAddTouch(HUX_TouchID touchId);
int HUX_GestureDelTouch(HUX_TouchID touchId);
void HUX_GestureQuit(void);

#ifdef __cplusplus
}
#endif

#endif
