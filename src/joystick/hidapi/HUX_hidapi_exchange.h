/* What the request/reply controller drivers share: reads that wait for the
   rumble queue, output written directly or queued, the wait for a reply,
   and the watcher of the button-labels hint. */
#ifndef HUX_hidapi_exchange_h_
#define HUX_hidapi_exchange_h_

#include "HUX_internal.h"

#include "HUX_hidapi_driver_common.h"
#include "HUX_hidapi_rumble.h"
#include "HUX_hidapijoystick_c.h"
#include "joystick/HUX_joystick_c.h"

namespace hidapi {

/* One zero-timeout read into buffer; 0 without reading while the device
   still has reports in the rumble queue (its reply cannot have come yet).
   Bytes past what was read are cleared, so no earlier report shows there. */
inline int ReadQueuedInput(HUX_HIDAPI_Device *device, uint8_t *buffer, int size)
{
    if (HUX_AtomicGet(&device->rumble_pending) > 0) {
        return 0;
    }
    const int read = HUX_hid_read_timeout(device->dev, buffer, (size_t)size, 0);
    if (read > 0 && read < size) {
        HUX_memset(buffer + read, 0, (size_t)(size - read));
    }
    return read;
}

/* Directly, or through the rumble queue in the order given. */
inline bool WriteOutput(HUX_HIDAPI_Device *device, const uint8_t *data, int size, bool synchronous)
{
    if (synchronous) {
        return HUX_hid_write(device->dev, data, (size_t)size) >= 0;
    }
    return QueueReport(device, data, size) >= 0;
}

enum class Awaited { Found, TimedOut, ReadError };

/* Reads until matches(size) takes a report, a read fails, or window_ms
   have passed; other reports are dropped. 1 ms pauses while nothing comes. */
template <typename Read, typename Match>
Awaited AwaitReport(uint32_t window_ms, Read read, Match matches)
{
    const uint32_t start = HUX_GetTicks();
    for (;;) {
        const int size = read();
        if (size < 0) {
            return Awaited::ReadError;
        }
        if (size > 0 && matches(size)) {
            return Awaited::Found;
        }
        if (size == 0) {
            HUX_Delay(1);
        }
        if (HUX_TICKS_PASSED(HUX_GetTicks(), start + window_ms)) {
            return Awaited::TimedOut;
        }
    }
}

/* The button-labels hint and its watcher over a context with
   use_button_labels. */
constexpr char HINT_USE_BUTTON_LABELS[] = "HUX_GAMECONTROLLER_USE_BUTTON_LABELS";

template <typename Context>
void ButtonLabelsHintChanged(void *userdata, const char *, const char *, const char *hint)
{
    const hux::JoystickLock lock;
    ((Context *)userdata)->use_button_labels = HUX_GetStringBoolean(hint, HUX_TRUE);
}

/* A trigger that is a button: all the way in, or released. */
inline int16_t TriggerAxis(bool pressed)
{
    return (int16_t)(pressed ? 32767 : -32768);
}

}  // namespace hidapi

#endif
