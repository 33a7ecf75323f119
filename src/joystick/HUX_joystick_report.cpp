/* What drivers report about their devices: arrivals and removals, axes,
   trackballs, hats, buttons, battery, touchpads and sensors. Each report is
   compared with the stored state first and posts only a change. */
#include "HUX_internal.h"

#include "HUX_sysjoystick.h"

#include <algorithm>
#include <atomic>

namespace {

// The installed tap, or null for none. It is atomic because HUX_SetJoystickReportTap may swap it
// while reports are running; its release store pairs with the acquire load in Tap.
std::atomic<HUX_JoystickReportTap> report_tap{nullptr};

/* Hands a report to the tap, when one is set, before any filtering. */
void Tap(HUX_JoystickReportKind kind, HUX_Joystick *joystick, int index, int value, int value2 = 0,
         const float *data = nullptr, int num_values = 0, int finger = 0, uint64_t timestamp_us = 0)
{
    // Loaded once, so the null test and the call below use the same pointer even when the tap is
    // swapped in between.
    const HUX_JoystickReportTap tap = report_tap.load(std::memory_order_acquire);
    if (HUX_likely(!tap)) {
        return;
    }
    HUX_JoystickReport report;
    HUX_zero(report);
    report.kind = kind;
    // Tap runs before the callers validate the joystick, so a null one can arrive here and is
    // reported as instance -1.
    report.instance_id = joystick ? joystick->instance_id : -1;
    report.index = index;
    report.finger = finger;
    report.value = value;
    report.value2 = value2;
    report.num_values = num_values;
    if (data) {
        // At most three values are copied, while report.num_values keeps the caller's count: for 6
        // values, data holds the first three and num_values is still 6.
        std::copy(data, data + std::clamp(num_values, 0, 3), report.data);
    }
    report.timestamp_us = timestamp_us;
    // The report lives on this stack frame, so the tap must copy whatever it wants to keep after
    // it returns.
    tap(&report);
}

/* Axis reports within this distance of the resting value are noise until
   the first real move. */
constexpr int AXIS_JITTER = 409;
/* A first reading at an extreme is replaced by the first one within this
   distance of the centre (triggers, unsettled sticks). */
constexpr int AXIS_CENTRE_RANGE = 8190;

/* Pushes event when its type is enabled; 1 when it was queued. */
int Post(HUX_Event &event)
{
    if (HUX_EventState(event.type, HUX_QUERY) != HUX_ENABLE) {
        return 0;
    }
    return HUX_PushEvent(&event) == 1;
}

HUX_Event Record(uint32_t type)
{
    HUX_Event event;
    HUX_zero(event);
    event.type = type;
    return event;
}

/* The device numbering as of the last notice, so that a removal knows where
   the device stood after its driver has dropped it. count -1: unknown. */
HUX_JoystickID *device_ids = nullptr;
// Number of valid entries in device_ids. At -1 the loop in ForgetDevice makes no pass, so a
// removal then finds no position.
int device_count = 0;

void RecordDevices(void)
{
    const int count = HUX_NumJoysticks();
    // At least one entry is requested, since a realloc to size zero may return NULL and would be
    // taken for a failure here.
    HUX_JoystickID *ids = (HUX_JoystickID *)HUX_realloc(device_ids, (size_t)std::max(count, 1) * sizeof(*ids));
    if (!ids) {
        // A failed realloc leaves the old block allocated and still owned by device_ids; only its
        // contents are marked out of date, and the next call can grow it again.
        device_count = -1;
        return;
    }
    for (int i = 0; i < count; ++i) {
        ids[i] = HUX_JoystickGetDeviceInstanceID(i);
    }
    device_ids = ids;
    device_count = count;
}

/* Where the device stood; -1 when that is not known. */
int ForgetDevice(HUX_JoystickID instance_id)
{
    for (int i = 0; i < device_count; ++i) {
        if (device_ids[i] == instance_id) {
            // Closes the gap so that later removals find the shifted positions. With ids 5, 7, 9,
            // removing 7 leaves 5, 9 and returns 1; removing 9 afterwards also returns 1.
            std::copy(device_ids + i + 1, device_ids + device_count, device_ids + i);
            --device_count;
            return i;
        }
    }
    return -1;
}

/* Queued device-added events of type name device indices: the one of the
   removed device goes, larger ones move down by one. */
void UpdateEventsForDeviceRemoval(int device_index, uint32_t type)
{
    // With no buffer, this call only counts the matching events, which sizes the buffer below.
    const int count = HUX_PeepEvents(nullptr, 0, HUX_PEEKEVENT, type, type);
    if (count <= 0) {
        return;
    }
    HUX_Event stack_events[128 / sizeof(HUX_Event)];
    HUX_Event *events = stack_events;
    if ((size_t)count > HUX_arraysize(stack_events)) {
        events = (HUX_Event *)HUX_malloc((size_t)count * sizeof(*events));
        if (!events) {
            return;
        }
    }

    // Takes the events off the queue so they can be edited. An error gives a negative count, and
    // then the loop is skipped and nothing is put back.
    const int taken = HUX_PeepEvents(events, count, HUX_GETEVENT, type, type);
    int kept = 0;
    for (int i = 0; i < taken; ++i) {
        // For removed index 1, queued indices 0, 1, 3 become 0, 2: the 1 is dropped and the 3
        // moves down. The kept events are packed at the front of the same buffer, in order.
        if (events[i].joydevice.which == device_index) {
            continue;
        }
        if (events[i].joydevice.which > device_index) {
            --events[i].joydevice.which;
        }
        events[kept++] = events[i];
    }
    if (kept > 0) {
        HUX_PeepEvents(events, kept, HUX_ADDEVENT, 0, 0);
    }

    if (events != stack_events) {
        HUX_free(events);
    }
}

/* Appends a zero-filled entry; NULL, with nothing changed, without memory. */
template <typename T>
T *GrowByOne(T *&array, int &count)
{
    // Goes to a separate pointer because a failed realloc returns NULL but keeps the old block,
    // which array must still own.
    T *grown = (T *)HUX_realloc(array, (size_t)(count + 1) * sizeof(T));
    if (!grown) {
        return nullptr;
    }
    array = grown;
    // realloc does not clear the added space. The returned pointer holds only until the array
    // grows again, as growth may move the block.
    HUX_zero(grown[count]);
    return &grown[count++];
}

}  // namespace

// Resets to the empty state from which RecordDevices can start again. Until then ForgetDevice
// answers -1 and removals leave the queued added events alone.
HUX_INTERNAL void HUX_JoystickForgetDevices(void)
{
    HUX_free(device_ids);
    device_ids = nullptr;
    device_count = 0;
}

// True when background input is not allowed and the program has windows but none holds keyboard
// focus; a program without windows is not filtered. The report functions use it to drop presses
// and motion but still accept releases and recentering, so no control stays held after focus is
// lost.
HUX_INTERNAL HUX_bool HUX_PrivateJoystickShouldIgnoreEvent(void)
{
    return !HUX_JoystickAllowsBackgroundEvents() && HUX_HasWindows() && !HUX_GetKeyboardFocus();
}

/* Arrivals and removals. */

HUX_INTERNAL void HUX_PrivateJoystickAdded(HUX_JoystickID instance_id)
{
    const int device_index = HUX_JoystickGetDeviceIndexFromInstanceID(instance_id);
    if (device_index < 0) {
        return;
    }
    HUX_AssertJoysticksLocked();
    if (HUX_JoysticksQuitting()) {
        return;
    }
    // The numbering is saved on each arrival, while the new device is listed, because at its
    // removal the driver may no longer list it.
    RecordDevices();

    HUX_JoystickDriver *driver;
    int driver_index;
    if (HUX_GetDriverAndJoystickIndex(device_index, &driver, &driver_index)) {
        // A slot requested by the driver wins. Without one, only a game controller is given a free
        // slot; other joysticks stay without a player.
        int player_index = driver->GetDevicePlayerIndex(driver_index);
        if (player_index < 0 && HUX_IsGameController(device_index)) {
            player_index = HUX_FindFreePlayerIndex();
        }
        if (player_index >= 0) {
            HUX_SetJoystickIDForPlayerIndex(player_index, instance_id);
        }
    }

    HUX_Event event = Record(HUX_JOYDEVICEADDED);
    // Added events carry a device index, which shifts when other devices go, unlike the instance
    // id in removed events. That is why a removal has to edit the queued ones.
    event.joydevice.which = device_index;
    Post(event);
}

HUX_INTERNAL void HUX_PrivateJoystickRemoved(HUX_JoystickID instance_id)
{
    HUX_AssertJoysticksLocked();

    // Null when the device is not open; then there is no state to recentre, but the removed event
    // still goes out. For an open one, the releases are posted ahead of the removed event.
    HUX_Joystick *joystick = HUX_JoystickFromInstanceID(instance_id);
    if (joystick) {
        HUX_PrivateJoystickForceRecentering(joystick);
        joystick->attached = HUX_FALSE;
    }

    HUX_Event event = Record(HUX_JOYDEVICEREMOVED);
    event.joydevice.which = instance_id;
    Post(event);

    // ForgetDevice deletes the entry it finds, so it is called once and its answer serves both
    // event types.
    const int device_index = ForgetDevice(instance_id);
    if (device_index >= 0) {
        UpdateEventsForDeviceRemoval(device_index, HUX_JOYDEVICEADDED);
        UpdateEventsForDeviceRemoval(device_index, HUX_CONTROLLERDEVICEADDED);
    }

    const int player_index = HUX_GetPlayerIndexForJoystickID(instance_id);
    if (player_index >= 0) {
        HUX_SetJoystickIDForPlayerIndex(-1, instance_id);
    }
}

/* What drivers add at open. */

HUX_INTERNAL void HUX_PrivateJoystickAddTouchpad(HUX_Joystick *joystick, int nfingers)
{
    if (!HUX_PrivateJoystickValid(joystick)) {
        return;
    }
    HUX_JoystickTouchpadInfo *touchpad = GrowByOne(joystick->touchpads, joystick->ntouchpads);
    if (!touchpad) {
        return;
    }
    // calloc starts each finger up at position 0, 0 with no pressure.
    touchpad->fingers = nfingers > 0
        ? (HUX_JoystickTouchpadFingerInfo *)HUX_calloc((size_t)nfingers, sizeof(*touchpad->fingers))
        : nullptr;
    // The count follows the allocation. If that fails, or nfingers is not positive, the touchpad
    // still keeps its index but has no fingers, and reports for it are refused by the range check.
    touchpad->nfingers = touchpad->fingers ? nfingers : 0;
}

HUX_INTERNAL void HUX_PrivateJoystickAddSensor(HUX_Joystick *joystick, HUX_SensorType type, float rate)
{
    if (!HUX_PrivateJoystickValid(joystick)) {
        return;
    }
    // The new entry is zero-filled, so the sensor starts disabled and its reports are dropped
    // until something sets enabled.
    HUX_JoystickSensorInfo *sensor = GrowByOne(joystick->sensors, joystick->nsensors);
    if (sensor) {
        sensor->type = type;
        sensor->rate = rate;
    }
}

/* State reports. */

HUX_INTERNAL void HUX_PrivateJoystickForceRecentering(HUX_Joystick *joystick)
{
    // Everything goes through the normal report calls, so stored state, events and the tap stay in
    // step, and controls already at rest post nothing. An axis that has not reported yet is
    // skipped, as it has no resting value.
    for (int i = 0; i < joystick->naxes; ++i) {
        if (joystick->axes[i].has_initial_value) {
            HUX_PrivateJoystickAxis(joystick, (uint8_t)i, joystick->axes[i].zero);
        }
    }
    for (int i = 0; i < joystick->nbuttons; ++i) {
        HUX_PrivateJoystickButton(joystick, (uint8_t)i, HUX_RELEASED);
    }
    for (int i = 0; i < joystick->nhats; ++i) {
        HUX_PrivateJoystickHat(joystick, (uint8_t)i, HUX_HAT_CENTERED);
    }
    for (int i = 0; i < joystick->ntouchpads; ++i) {
        for (int j = 0; j < joystick->touchpads[i].nfingers; ++j) {
            HUX_PrivateJoystickTouchpad(joystick, i, j, 0, 0.0f, 0.0f, 0.0f);
        }
    }
}

namespace {

// Kept apart from HUX_PrivateJoystickAxis so that the nested call below, which replays the first
// value, does not reach the tap as if the driver had sent it.
int ReportAxis(HUX_Joystick *joystick, uint8_t axis, int16_t value)
{
    HUX_AssertJoysticksLocked();
    if (!HUX_PrivateJoystickValid(joystick) || axis >= joystick->naxes) {
        return 0;
    }
    HUX_JoystickAxisInfo &info = joystick->axes[axis];

    // If the first reading is -32768 and the next is 100, the resting value becomes 100. If -20000
    // comes in between, has_second_value is set and the resting value stays -32768.
    const bool extreme = info.initial_value <= -32767 || info.initial_value == 32767;
    if (!info.has_initial_value || (!info.has_second_value && extreme && HUX_abs(value) <= AXIS_CENTRE_RANGE)) {
        info.initial_value = value;
        info.value = value;
        info.zero = value;
        info.has_initial_value = HUX_TRUE;
    } else if (value == info.value && !info.sending_initial_value) {
        return 0;
    } else {
        info.has_second_value = HUX_TRUE;
    }

    if (!info.sent_initial_value) {
        // info.value still holds the first value here, so distance is measured from that and not
        // from the previous report: from rest at 0, 300 is swallowed and 600 passes. Virtual
        // joysticks skip the test, so even their first report is posted.
        if (HUX_abs(value - info.value) <= AXIS_JITTER && !HUX_IsJoystickVirtual(joystick->guid)) {
            return 0;
        }
        // Set before the nested call, which would otherwise stop at the jitter test or, on a
        // virtual joystick, recurse without end. sending_initial_value lets that call past the
        // check for an unchanged value. Listeners thus get the starting value first and then the
        // move.
        info.sent_initial_value = HUX_TRUE;
        info.sending_initial_value = HUX_TRUE;
        ReportAxis(joystick, axis, info.initial_value);
        info.sending_initial_value = HUX_FALSE;
    }

    /* In the background only moves toward the resting value pass. */
    if (HUX_PrivateJoystickShouldIgnoreEvent()) {
        // With rest 0 and stored value 5000, 3000 and 0 pass, while 8000 is dropped and so is
        // -2000, which lies beyond rest on the other side.
        if (info.sending_initial_value || (value > info.zero && value >= info.value) ||
            (value < info.zero && value <= info.value)) {
            return 0;
        }
    }

    info.value = value;
    HUX_Event event = Record(HUX_JOYAXISMOTION);
    event.joyaxis.which = joystick->instance_id;
    event.joyaxis.axis = axis;
    event.joyaxis.value = value;
    return Post(event);
}

}  // namespace

HUX_INTERNAL int HUX_PrivateJoystickAxis(HUX_Joystick *joystick, uint8_t axis, int16_t value)
{
    Tap(HUX_JOYSTICK_REPORT_AXIS, joystick, axis, value);
    return ReportAxis(joystick, axis, value);
}

HUX_INTERNAL void HUX_PrivateJoystickAxisAtOpen(HUX_Joystick *joystick, uint8_t axis, int16_t value)
{
    Tap(HUX_JOYSTICK_REPORT_AXIS, joystick, axis, value);
    HUX_AssertJoysticksLocked();
    if (!HUX_PrivateJoystickValid(joystick) || axis >= joystick->naxes) {
        return;
    }
    /* Captured as a first report is, over what the open assumed. */
    HUX_JoystickAxisInfo &info = joystick->axes[axis];
    // Only stores the value and posts nothing. With the sent flag cleared, the first real move
    // posts this value ahead of itself; with has_second_value cleared, an extreme opening value
    // can still be replaced by a centred one.
    info.initial_value = value;
    info.value = value;
    info.zero = value;
    info.has_initial_value = HUX_TRUE;
    info.has_second_value = HUX_FALSE;
    info.sent_initial_value = HUX_FALSE;
}

HUX_INTERNAL int HUX_PrivateJoystickBall(HUX_Joystick *joystick, uint8_t ball, int16_t xrel, int16_t yrel)
{
    Tap(HUX_JOYSTICK_REPORT_BALL, joystick, ball, xrel, yrel);
    HUX_AssertJoysticksLocked();
    if (!HUX_PrivateJoystickValid(joystick) || ball >= joystick->nballs || HUX_PrivateJoystickShouldIgnoreEvent()) {
        return 0;
    }
    // Motion is relative, so there is no stored value to compare with and equal reports count each
    // time. The sums grow even when the event type is disabled, but not from motion ignored in the
    // background.
    joystick->balls[ball].dx += xrel;
    joystick->balls[ball].dy += yrel;

    HUX_Event event = Record(HUX_JOYBALLMOTION);
    event.joyball.which = joystick->instance_id;
    event.joyball.ball = ball;
    event.joyball.xrel = xrel;
    event.joyball.yrel = yrel;
    return Post(event);
}

HUX_INTERNAL int HUX_PrivateJoystickHat(HUX_Joystick *joystick, uint8_t hat, uint8_t value)
{
    Tap(HUX_JOYSTICK_REPORT_HAT, joystick, hat, value);
    HUX_AssertJoysticksLocked();
    if (!HUX_PrivateJoystickValid(joystick) || hat >= joystick->nhats || value == joystick->hats[hat]) {
        return 0;
    }
    // Only centring passes in the background. A refused direction is not stored, so the same
    // report is accepted once focus is back.
    if (value != HUX_HAT_CENTERED && HUX_PrivateJoystickShouldIgnoreEvent()) {
        return 0;
    }
    joystick->hats[hat] = value;

    HUX_Event event = Record(HUX_JOYHATMOTION);
    event.joyhat.which = joystick->instance_id;
    event.joyhat.hat = hat;
    event.joyhat.value = value;
    return Post(event);
}

HUX_INTERNAL int HUX_PrivateJoystickButton(HUX_Joystick *joystick, uint8_t button, uint8_t state)
{
    Tap(HUX_JOYSTICK_REPORT_BUTTON, joystick, button, state);
    // Only the two known states are accepted, since any other value would be stored and sent out
    // as a button-up event.
    if (!HUX_PrivateJoystickValid(joystick) || (state != HUX_RELEASED && state != HUX_PRESSED)) {
        return 0;
    }
    HUX_AssertJoysticksLocked();
    if (button >= joystick->nbuttons || state == joystick->buttons[button]) {
        return 0;
    }
    // A refused press is not stored, so its later release matches the stored state and posts
    // nothing. A button pressed before focus was lost still gets its release.
    if (state == HUX_PRESSED && HUX_PrivateJoystickShouldIgnoreEvent()) {
        return 0;
    }
    joystick->buttons[button] = state;

    HUX_Event event = Record(state == HUX_PRESSED ? HUX_JOYBUTTONDOWN : HUX_JOYBUTTONUP);
    event.joybutton.which = joystick->instance_id;
    event.joybutton.button = button;
    event.joybutton.state = state;
    return Post(event);
}

HUX_INTERNAL void HUX_PrivateJoystickBatteryLevel(HUX_Joystick *joystick, HUX_JoystickPowerLevel level)
{
    Tap(HUX_JOYSTICK_REPORT_BATTERY, joystick, 0, level);
    if (!HUX_PrivateJoystickValid(joystick)) {
        return;
    }
    // The joystick must be open here. Battery reports have no background filter, and the level is
    // stored whether or not the event was queued.
    HUX_assert(joystick->ref_count);
    if (level == joystick->epowerlevel) {
        return;
    }
    HUX_Event event = Record(HUX_JOYBATTERYUPDATED);
    event.joybattery.which = joystick->instance_id;
    event.joybattery.level = level;
    Post(event);
    joystick->epowerlevel = level;
}

HUX_INTERNAL int HUX_PrivateJoystickTouchpad(HUX_Joystick *joystick, int touchpad, int finger, uint8_t state, float x,
                                             float y, float pressure)
{
    const float position[3] = {x, y, pressure};
    Tap(HUX_JOYSTICK_REPORT_TOUCHPAD, joystick, touchpad, state, 0, position, 3, finger);
    if (!HUX_PrivateJoystickValid(joystick) || touchpad < 0 || touchpad >= joystick->ntouchpads) {
        return 0;
    }
    HUX_JoystickTouchpadInfo &pad = joystick->touchpads[touchpad];
    if (finger < 0 || finger >= pad.nfingers) {
        return 0;
    }
    HUX_JoystickTouchpadFingerInfo &info = pad.fingers[finger];

    if (!state) {
        // A lift reported at 0, 0 is taken to have no position: a finger last seen at 0.4, 0.6
        // goes up there and not in the corner. Pressure is zero for any lift.
        if (x == 0.0f && y == 0.0f) {
            x = info.x;
            y = info.y;
        }
        pressure = 0.0f;
    }
    // Clamped before the comparison, so x reports of 1.2 and then 1.3 both become 1.0 and the
    // second alone makes no motion event.
    x = std::clamp(x, 0.0f, 1.0f);
    y = std::clamp(y, 0.0f, 1.0f);
    pressure = std::clamp(pressure, 0.0f, 1.0f);

    if (state == info.state) {
        // A finger that is already up posts nothing, even if the reported position differs.
        if (!state || (x == info.x && y == info.y && pressure == info.pressure)) {
            return 0;
        }
    }

    uint32_t type;
    if (state == info.state) {
        type = HUX_CONTROLLERTOUCHPADMOTION;
    } else {
        type = state ? HUX_CONTROLLERTOUCHPADDOWN : HUX_CONTROLLERTOUCHPADUP;
    }
    // Lifts pass in the background so that a touch begun with focus still ends. A refused touch or
    // motion leaves the stored finger unchanged.
    if (type != HUX_CONTROLLERTOUCHPADUP && HUX_PrivateJoystickShouldIgnoreEvent()) {
        return 0;
    }

    info.state = state;
    info.x = x;
    info.y = y;
    info.pressure = pressure;

    HUX_Event event = Record(type);
    event.controllertouchpad.which = joystick->instance_id;
    event.controllertouchpad.touchpad = touchpad;
    event.controllertouchpad.finger = finger;
    event.controllertouchpad.x = x;
    event.controllertouchpad.y = y;
    event.controllertouchpad.pressure = pressure;
    return Post(event);
}

HUX_INTERNAL int HUX_PrivateJoystickSensor(HUX_Joystick *joystick, HUX_SensorType type, uint64_t timestamp_us,
                                           const float *data, int num_values)
{
    Tap(HUX_JOYSTICK_REPORT_SENSOR, joystick, type, 0, 0, data, num_values, 0, timestamp_us);
    if (!HUX_PrivateJoystickValid(joystick) || HUX_PrivateJoystickShouldIgnoreEvent()) {
        return 0;
    }
    HUX_JoystickSensorInfo *sensor = std::find_if(joystick->sensors, joystick->sensors + joystick->nsensors,
                                                  [type](const HUX_JoystickSensorInfo &s) { return s.type == type; });
    // The end test must come first, as the end pointer is not a sensor. When two sensors share a
    // type, only the first one added is found.
    if (sensor == joystick->sensors + joystick->nsensors || !sensor->enabled) {
        return 0;
    }
    // Limited to the size of the sensor's array: from six values the first three are used, and a
    // negative count copies none. Readings are not compared with the last one, so equal samples
    // post again.
    const int count = std::clamp(num_values, 0, (int)HUX_arraysize(sensor->data));
    std::copy(data, data + count, sensor->data);
    sensor->timestamp_us = timestamp_us;

    HUX_Event event = Record(HUX_CONTROLLERSENSORUPDATE);
    event.controllersensor.which = joystick->instance_id;
    event.controllersensor.sensor = type;
    std::copy(data, data + count, event.controllersensor.data);
    event.controllersensor.timestamp_us = timestamp_us;
    return Post(event);
}

HUX_INTERNAL void HUX_SetJoystickReportTap(HUX_JoystickReportTap tap)
{
    // Replaces the previous tap; null turns tapping off. It does not wait for a report already
    // being handed over, so the old tap may still be running when this returns.
    report_tap.store(tap, std::memory_order_release);
}

int HUX_JoystickEventState(int state)
{
    // The touchpad and sensor events posted above are not in this list, so this switch leaves them
    // as they are.
    static const uint32_t types[] = {
        HUX_JOYAXISMOTION, HUX_JOYBALLMOTION,  HUX_JOYHATMOTION,     HUX_JOYBUTTONDOWN,
        HUX_JOYBUTTONUP,   HUX_JOYDEVICEADDED, HUX_JOYDEVICEREMOVED, HUX_JOYBATTERYUPDATED,
    };
    if (state == HUX_QUERY) {
        int answer = HUX_DISABLE;
        // One enabled type is enough to answer enabled; otherwise the answer for the last type is
        // returned.
        for (uint32_t type : types) {
            answer = HUX_EventState(type, HUX_QUERY);
            if (answer == HUX_ENABLE) {
                break;
            }
        }
        return answer;
    }
    for (uint32_t type : types) {
        HUX_EventState(type, state);
    }
    // Returns the state that was passed in, not the earlier setting.
    return state;
}
