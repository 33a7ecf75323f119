/* Gesture templates: recording, saving and loading. */
#ifndef HUX_gesture_h_
#define HUX_gesture_h_

#include "HUX_stdinc.h"
#include "HUX_rwops.h"
#include "HUX_touch.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Names a template: a hash of its points. */
typedef int64_t HUX_GestureID;

/* The next stroke on the device (every device for a negative id) becomes a
   template, announced by HUX_DOLLARRECORD. 1, or 0 for an unknown device. */
extern HUX_DECLSPEC int HUX_RecordGesture(HUX_TouchID touchId);

/* Templates are written as 64 points of two floats each, 512 bytes, in the
   machine's byte order. */

/* Writes the templates of every device; the number written. */
extern HUX_DECLSPEC int HUX_SaveAllDollarTemplates(HUX_RWops *dst);
/* Writes the template of one gesture id; 1 when written whole, 0 when not,
   -1 with "Unknown gestureId". */
extern HUX_DECLSPEC int HUX_SaveDollarTemplate(HUX_GestureID gestureId, HUX_RWops *dst);

/* Reads templates into one device, or every device for a negative id; the
   number read, or -1. */
extern HUX_DECLSPEC int HUX_LoadDollarTemplates(HUX_TouchID touchId, HUX_RWops *src);

#ifdef __cplusplus
}
#endif

#endif
