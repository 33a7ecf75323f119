/* Touch devices, the fingers down on them, and the emulation of the mouse
   by a finger. */
#include "HUX_internal.h"

#include "HUX_events_c.h"
#include "HUX_gesture_c.h"
#include "HUX_mouse_c.h"
#include "HUX_touch_c.h"

#include "video/HUX_sysvideo.h"

namespace {

// Entries 0 to touch_count - 1 are in use. Each device is allocated on its own, so growing the
// array moves the pointers but not the devices.
HUX_Touch **touch_devices = nullptr;
int touch_count = 0;

/* The finger that drives the mouse while touch emulates it. */
bool finger_touching = false;
// The two ids mean something only while finger_touching is true; they are not reset when the
// finger lifts.
HUX_TouchID track_touchid;
HUX_FingerID track_fingerid;

// Both ids are compared because two devices may use the same finger id.
bool IsTracked(HUX_TouchID id, HUX_FingerID fingerid)
{
    return finger_touching && track_touchid == id && track_fingerid == fingerid;
}

/* A finger's place in window pixels, inside the window. */
int FingerToWindow(float position, int size)
{
    // On a width of 640, 0.5 gives 320, while 1.0 gives 640, one past the last column, and becomes
    // 639. A size of 0 makes the upper limit -1, which the last line raises to 0.
    int pixel = HUX_FloatToInt(position * (float)size);
    if (pixel > size - 1) {
        pixel = size - 1;
    }
    return pixel < 0 ? 0 : pixel;
}

/* A finger down, up or moving drives the left button and the pointer. */
void EmulateMouse(HUX_TouchID id, HUX_FingerID fingerid, HUX_Window *window, bool down, bool motion, float x, float y)
{
    HUX_Mouse *mouse = HUX_GetMouse();
    // Fingers that were themselves made from the mouse must not make mouse events again, or the
    // two emulations would feed each other.
    if (!mouse->touch_mouse_events || id == HUX_MOUSE_TOUCHID) {
        return;
    }
    if (window) {
        const int pos_x = FingerToWindow(x, window->w), pos_y = FingerToWindow(y, window->h);
        if (motion) {
            if (IsTracked(id, fingerid)) {
                HUX_SendMouseMotion(window, HUX_TOUCH_MOUSEID, 0, pos_x, pos_y);
            }
        } else if (down) {
            // Only the first finger presses the button; further fingers are ignored until it
            // lifts. The pointer is moved first so that the press happens at the finger's place.
            if (!finger_touching) {
                HUX_SendMouseMotion(window, HUX_TOUCH_MOUSEID, 0, pos_x, pos_y);
                HUX_SendMouseButton(window, HUX_TOUCH_MOUSEID, HUX_PRESSED, HUX_BUTTON_LEFT);
            }
        } else if (IsTracked(id, fingerid)) {
            HUX_SendMouseButton(window, HUX_TOUCH_MOUSEID, HUX_RELEASED, HUX_BUTTON_LEFT);
        }
    }
    if (motion) {
        return;
    }
    // Tracking changes after the events are sent, because the tests above need the state from
    // before this call. It also changes without a window, so a finger that lands outside one still
    // counts as the tracked finger.
    if (down) {
        if (!finger_touching) {
            finger_touching = true;
            track_touchid = id;
            track_fingerid = fingerid;
        }
    } else if (IsTracked(id, fingerid)) {
        finger_touching = false;
    }
}

/* Finger events are made from the mouse only while that is asked for. */
bool DropsMouseFingers(HUX_TouchID id)
{
    return id == HUX_MOUSE_TOUCHID && !HUX_GetMouse()->mouse_touch_events;
}

// Returns 1 when the event was queued and 0 when the type is disabled, or the push was refused or
// failed. Without a window the event carries window id 0.
int PushFingerEvent(uint32_t type, HUX_TouchID id, HUX_FingerID fingerid, HUX_Window *window, float x, float y,
                    float dx, float dy, float pressure)
{
    if (!HUX_IsEventEnabled(type)) {
        return 0;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = type;
    event.touchfinger.touchid = id;
    event.touchfinger.fingerid = fingerid;
    event.touchfinger.x = x;
    event.touchfinger.y = y;
    event.touchfinger.dx = dx;
    event.touchfinger.dy = dy;
    event.touchfinger.pressure = pressure;
    event.touchfinger.windowid = window ? window->id : 0;
    return HUX_PushEvent(&event) > 0;
}

void FreeTouch(HUX_Touch *touch)
{
    // Runs to max_fingers and not num_fingers, since the spare records behind the fingers that are
    // down are owned too.
    for (int i = 0; i < touch->max_fingers; ++i) {
        HUX_free(touch->fingers[i]);
    }
    HUX_free(touch->fingers);
    HUX_free(touch->name);
    HUX_free(touch);
}

}  // namespace

HUX_INTERNAL int HUX_TouchInit(void)
{
    return 0;
}

HUX_INTERNAL int HUX_GetTouchIndex(HUX_TouchID touchID)
{
    for (int i = 0; i < touch_count; ++i) {
        if (touch_devices[i]->id == touchID) {
            return i;
        }
    }
    return -1;
}

// An unknown id returns null even when the reset registers the device during this call; the caller
// finds it on a later report. Public queries that come through here can trigger the reset as well.
HUX_INTERNAL HUX_Touch *HUX_GetTouch(HUX_TouchID touchID)
{
    const int index = HUX_GetTouchIndex(touchID);
    if (index >= 0) {
        return touch_devices[index];
    }
    HUX_VideoDevice *video = HUX_GetVideoDevice();
    if (video && video->ResetTouch) {
        HUX_SetError("Unknown touch id %d, resetting", (int)touchID);
        video->ResetTouch(video);
    } else {
        HUX_SetError("Unknown touch device id %d, cannot reset", (int)touchID);
    }
    return nullptr;
}

HUX_INTERNAL int HUX_GetFingerIndex(const HUX_Touch *touch, HUX_FingerID fingerID)
{
    for (int i = 0; i < touch->num_fingers; ++i) {
        if (touch->fingers[i]->id == fingerID) {
            return i;
        }
    }
    return -1;
}

HUX_INTERNAL HUX_Finger *HUX_GetFinger(const HUX_Touch *touch, HUX_FingerID fingerID)
{
    const int index = HUX_GetFingerIndex(touch, fingerID);
    return index >= 0 ? touch->fingers[index] : nullptr;
}

// On failure the registry still holds what it held before: the larger array is kept, but
// touch_count grows only once both the device and its name exist.
HUX_INTERNAL int HUX_AddTouch(HUX_TouchID touchID, HUX_TouchDeviceType type, const char *name)
{
    const int existing = HUX_GetTouchIndex(touchID);
    if (existing >= 0) {
        return existing;
    }
    HUX_Touch **devices = (HUX_Touch **)HUX_realloc(touch_devices, (size_t)(touch_count + 1) * sizeof(*devices));
    if (!devices) {
        return HUX_OutOfMemory();
    }
    touch_devices = devices;

    HUX_Touch *touch = (HUX_Touch *)HUX_calloc(1, sizeof(*touch));
    char *copy = HUX_strdup(name ? name : "");
    if (!touch || !copy) {
        HUX_free(touch);
        HUX_free(copy);
        return HUX_OutOfMemory();
    }
    touch->id = touchID;
    touch->type = type;
    touch->name = copy;

    const int index = touch_count++;
    devices[index] = touch;
    HUX_GestureAddTouch(touchID);
    return index;
}

HUX_INTERNAL void HUX_DelTouch(HUX_TouchID touchID)
{
    // With an empty registry the lookup is skipped, since a miss there would set an error and ask
    // the driver for a reset.
    if (touch_count == 0 || !HUX_GetTouch(touchID)) {
        return;
    }
    const int index = HUX_GetTouchIndex(touchID);
    FreeTouch(touch_devices[index]);
    --touch_count;
    // The last device fills the gap, so device indices do not stay valid across a removal. Of
    // devices A, B and C, removing A leaves C at index 0 and B at 1.
    touch_devices[index] = touch_devices[touch_count];
    /* A finger of a device that is gone no longer drives the mouse. */
    if (finger_touching && track_touchid == touchID) {
        finger_touching = false;
    }
    HUX_GestureDelTouch(touchID);
}

HUX_INTERNAL void HUX_TouchQuit(void)
{
    // Going from the end removes the last entry each time, so no device is moved into a slot
    // already passed.
    for (int i = touch_count - 1; i >= 0; --i) {
        HUX_DelTouch(touch_devices[i]->id);
    }
    HUX_free(touch_devices);
    touch_devices = nullptr;
    touch_count = 0;
    finger_touching = false;
    HUX_GestureQuit();
}

HUX_INTERNAL int HUX_AddFinger(HUX_Touch *touch, HUX_FingerID fingerID, float x, float y, float pressure)
{
    // A new record is allocated only when no spare one is left. The array is stored before the
    // record is allocated, and max_fingers grows last, so a failure in between leaves no counted
    // slot without a record.
    if (touch->num_fingers == touch->max_fingers) {
        HUX_Finger **fingers =
            (HUX_Finger **)HUX_realloc(touch->fingers, (size_t)(touch->max_fingers + 1) * sizeof(*fingers));
        if (!fingers) {
            return HUX_OutOfMemory();
        }
        touch->fingers = fingers;
        fingers[touch->max_fingers] = (HUX_Finger *)HUX_malloc(sizeof(HUX_Finger));
        if (!fingers[touch->max_fingers]) {
            return HUX_OutOfMemory();
        }
        ++touch->max_fingers;
    }
    HUX_Finger *finger = touch->fingers[touch->num_fingers++];
    finger->id = fingerID;
    finger->x = x;
    finger->y = y;
    finger->pressure = pressure;
    return 0;
}

HUX_INTERNAL int HUX_DelFinger(HUX_Touch *touch, HUX_FingerID fingerID)
{
    const int index = HUX_GetFingerIndex(touch, fingerID);
    if (index < 0) {
        return -1;
    }
    --touch->num_fingers;
    HUX_Finger *finger = touch->fingers[index];
    // Swaps the lifted finger with the last one down and keeps its record as a spare. With A, B, C
    // down, lifting A gives C, B and then the spare A. Finger indices can change, and a pointer to
    // A's record will later describe another finger.
    touch->fingers[index] = touch->fingers[touch->num_fingers];
    touch->fingers[touch->num_fingers] = finger;
    return 0;
}

HUX_INTERNAL int HUX_SendTouch(HUX_TouchID touchID, HUX_FingerID fingerID, HUX_Window *window, HUX_bool down, float x,
                               float y, float pressure)
{
    HUX_Touch *touch = HUX_GetTouch(touchID);
    if (!touch) {
        return -1;
    }
    // The mouse is emulated before the finger list is consulted, so the two do not depend on each
    // other.
    EmulateMouse(touchID, fingerID, window, down, false, x, y);
    if (DropsMouseFingers(touchID)) {
        return 0;
    }

    if (down) {
        // A second down without an up between them is treated as a missed lift: the old finger is
        // sent up first, which keeps ids unique in the list and gives each down event its own up.
        if (HUX_GetFinger(touch, fingerID)) {
            HUX_SendTouch(touchID, fingerID, window, HUX_FALSE, x, y, pressure);
        }
        if (HUX_AddFinger(touch, fingerID, x, y, pressure) < 0) {
            return 0;
        }
        return PushFingerEvent(HUX_FINGERDOWN, touchID, fingerID, window, x, y, 0.0f, 0.0f, pressure);
    }

    const HUX_Finger *finger = HUX_GetFinger(touch, fingerID);
    if (!finger) {
        return 0;
    }
    // The up event uses the last stored position and ignores the x and y passed in. It is built
    // before HUX_DelFinger turns the record into a spare.
    const int posted =
        PushFingerEvent(HUX_FINGERUP, touchID, fingerID, window, finger->x, finger->y, 0.0f, 0.0f, pressure);
    HUX_DelFinger(touch, fingerID);
    return posted;
}

HUX_INTERNAL int HUX_SendTouchMotion(HUX_TouchID touchID, HUX_FingerID fingerID, HUX_Window *window, float x, float y,
                                     float pressure)
{
    HUX_Touch *touch = HUX_GetTouch(touchID);
    if (!touch) {
        return -1;
    }
    EmulateMouse(touchID, fingerID, window, true, true, x, y);
    if (DropsMouseFingers(touchID)) {
        return 0;
    }

    HUX_Finger *finger = HUX_GetFinger(touch, fingerID);
    if (!finger) {
        // Motion of a finger that is not down becomes a down event, so a program does not see
        // movement without a start.
        return HUX_SendTouch(touchID, fingerID, window, HUX_TRUE, x, y, pressure);
    }
    // The differences are taken before the stored values are replaced. A move from x 0.25 to 0.5
    // reports dx 0.25. A change of pressure alone also sends an event, with dx and dy 0.
    const float dx = x - finger->x, dy = y - finger->y, dp = pressure - finger->pressure;
    if (dx == 0.0f && dy == 0.0f && dp == 0.0f) {
        return 0;
    }
    finger->x = x;
    finger->y = y;
    finger->pressure = pressure;
    return PushFingerEvent(HUX_FINGERMOTION, touchID, fingerID, window, x, y, dx, dy, pressure);
}

int HUX_GetNumTouchDevices(void)
{
    return touch_count;
}

HUX_TouchID HUX_GetTouchDevice(int index)
{
    if (index < 0 || index >= touch_count) {
        HUX_SetError("Unknown touch device index %d", index);
        return 0;
    }
    return touch_devices[index]->id;
}

const char *HUX_GetTouchName(int index)
{
    if (index < 0 || index >= touch_count) {
        HUX_SetError("Unknown touch device");
        return nullptr;
    }
    // The string belongs to the device and is freed by HUX_DelTouch.
    return touch_devices[index]->name;
}

HUX_TouchDeviceType HUX_GetTouchDeviceType(HUX_TouchID touchID)
{
    const HUX_Touch *touch = HUX_GetTouch(touchID);
    return touch ? touch->type : HUX_TOUCH_DEVICE_INVALID;
}

int HUX_GetNumTouchFingers(HUX_TouchID touchID)
{
    const HUX_Touch *touch = HUX_GetTouch(touchID);
    return touch ? touch->num_fingers : 0;
}

HUX_Finger *HUX_GetTouchFinger(HUX_TouchID touchID, int index)
{
    const HUX_Touch *touch = HUX_GetTouch(touchID);
    if (!touch) {
        return nullptr;
    }
    if (index < 0 || index >= touch->num_fingers) {
        HUX_SetError("Unknown touch finger");
        return nullptr;
    }
    // This is the live record, not a copy: later motion changes it, and after the finger lifts it
    // may be reused.
    return touch->fingers[index];
}
