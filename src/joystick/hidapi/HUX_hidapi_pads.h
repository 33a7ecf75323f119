/* What the Luna, Stadia, SHIELD and Steam Controller drivers share: the
   set-up that names the device and announces its one joystick, the open
   with a cleared context, queued rumble and the previous report kept. */
#ifndef HUX_hidapi_pads_h_
#define HUX_hidapi_pads_h_

#include "HUX_internal.h"

#include "HUX_hidapi_driver_common.h"

namespace hidapi_pads {

using namespace hidapi;

/* A zeroed context of size bytes, the device renamed, its joystick
   announced. */
inline HUX_bool InitDevice(HUX_HIDAPI_Device *device, size_t size, const char *name)
{
    if (!NewContext(device, size)) {
        return HUX_FALSE;
    }
    HIDAPI_SetDeviceName(device, name);
    return HIDAPI_JoystickConnected(device, nullptr);
}

/* An open with the Context cleared: six axes, the buttons and the power
   level given. */
template <typename Context, int Buttons, HUX_JoystickPowerLevel Power>
HUX_bool OpenWithClearedContext(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    HUX_memset(device->context, 0, sizeof(Context));
    joystick->nbuttons = Buttons;
    joystick->naxes = 6;
    joystick->epowerlevel = Power;
    return HUX_TRUE;
}

/* Queues a rumble report: 0, or -1 when the queue took another size. */
template <size_t N>
int QueueRumble(HUX_HIDAPI_Device *device, const uint8_t (&report)[N])
{
    return SendReport(device, report, (int)N);
}

/* Set-up with a zeroed Context, the type made sure and the name given. */
template <typename Context, HUX_GameControllerType Type, const char *Name>
HUX_bool InitTypedDevice(HUX_HIDAPI_Device *device)
{
    device->type = Type;
    return InitDevice(device, sizeof(Context), Name);
}

/* Keeps a report (at most the buffer's size) for the next one's compares. */
template <size_t N>
void KeepReport(uint8_t (&last)[N], const uint8_t *data, int size)
{
    HUX_memcpy(last, data, (size_t)size < N ? (size_t)size : N);
}

}  // namespace hidapi_pads

#endif
