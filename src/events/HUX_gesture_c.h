/* Gesture recognition: what the rest of the library calls. */
#ifndef HUX_gesture_c_h_
#define HUX_gesture_c_h_

#ifdef __cplusplus
extern "C" {
#endif

/* Shown every event after it was queued; acts on finger events. */
void HUX_GestureProcessEvent(HUX_Event *event);

#ifdef __cplusplus
}
#endif

#endif
