/* What every controller driver may share: the joystick lock around a hint
   watcher, the enabling hint slots, the context allocation, and the slots
   of operations a driver does not support. */
#ifndef HUX_hidapi_driver_common_h_
#define HUX_hidapi_driver_common_h_

#include "HUX_internal.h"

#include "HUX_hidapijoystick_c.h"
#include "joystick/HUX_joystick_c.h"

namespace hidapi {

/* Holds the joystick lock for a scope (hint watchers run on any thread). */
struct JoystickLock {
    JoystickLock() { HUX_LockJoysticks(); }
    ~JoystickLock() { HUX_UnlockJoysticks(); }
    JoystickLock(const JoystickLock &) = delete;
    JoystickLock &operator=(const JoystickLock &) = delete;
};

/* The hint slots of a driver enabled by Hint: on by default with
   "HUX_JOYSTICK_HIDAPI", or off whatever that says. */
inline HUX_bool HintEnabled(const char *hint, bool on_by_default)
{
    const HUX_bool fallback = on_by_default && HUX_GetHintBoolean("HUX_JOYSTICK_HIDAPI", HUX_TRUE);
    return HUX_GetHintBoolean(hint, fallback);
}
template <const char *Hint>
void RegisterHints(HUX_HintCallback callback, void *userdata)
{
    HUX_AddHintCallback(Hint, callback, userdata);
}
template <const char *Hint>
void UnregisterHints(HUX_HintCallback callback, void *userdata)
{
    HUX_DelHintCallback(Hint, callback, userdata);
}
template <const char *Hint, bool OnByDefault>
HUX_bool IsEnabled(void)
{
    return HintEnabled(Hint, OnByDefault);
}

/* Allocates the zeroed context and links it with the device; NULL with
   the out-of-memory error. */
template <typename Context>
Context *CreateContext(HUX_HIDAPI_Device *device)
{
    Context *ctx = (Context *)HUX_calloc(1, sizeof(Context));
    if (!ctx) {
        HUX_OutOfMemory();
        return NULL;
    }
    ctx->device = device;
    device->context = ctx;
    return ctx;
}

inline int GetDevicePlayerIndex(HUX_HIDAPI_Device *, HUX_JoystickID)
{
    return -1;
}
inline int UnsupportedRumble(HUX_HIDAPI_Device *, HUX_Joystick *, uint16_t, uint16_t)
{
    return HUX_Unsupported();
}
inline int UnsupportedLED(HUX_HIDAPI_Device *, HUX_Joystick *, uint8_t, uint8_t, uint8_t)
{
    return HUX_Unsupported();
}
inline int UnsupportedEffect(HUX_HIDAPI_Device *, HUX_Joystick *, const void *, int)
{
    return HUX_Unsupported();
}
inline int UnsupportedSensors(HUX_HIDAPI_Device *, HUX_Joystick *, HUX_bool)
{
    return HUX_Unsupported();
}
inline void FreeDevice(HUX_HIDAPI_Device *)
{
}

}  // namespace hidapi

#endif
