/* What the Luna, Stadia, SHIELD and Steam Controller drivers share: the
   enabling hint, the set-up that names the device and announces its one
   joystick, the read loop of an update, the d-pad as four buttons, button
   bits through a table, and the operations a driver does not support. */
#ifndef HUX_hidapi_pads_h_
#define HUX_hidapi_pads_h_

#include "HUX_internal.h"

#include "HUX_hidapi_rumble.h"
#include "HUX_hidapijoystick_c.h"
#include "joystick/HUX_joystick_c.h"

namespace hidapi_pads {

/* The watcher on a driver's own hint. */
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

/* The driver's hint, defaulting to "HUX_JOYSTICK_HIDAPI". */
template <const char *Hint>
HUX_bool EnabledWithHidapi(void)
{
    return HUX_GetHintBoolean(Hint, HUX_GetHintBoolean("HUX_JOYSTICK_HIDAPI", HUX_TRUE));
}

/* A zeroed context of size bytes, the device renamed, its joystick
   announced. */
inline HUX_bool InitDevice(HUX_HIDAPI_Device *device, size_t size, const char *name)
{
    device->context = HUX_calloc(1, size);
    if (!device->context) {
        HUX_OutOfMemory();
        return HUX_FALSE;
    }
    HIDAPI_SetDeviceName(device, name);
    return HIDAPI_JoystickConnected(device, NULL);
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
    if (HUX_HIDAPI_SendRumble(device, report, (int)N) != (int)N) {
        return HUX_SetError("Couldn't send rumble packet");
    }
    return 0;
}

/* The open joystick of the device's first instance, or NULL. */
inline HUX_Joystick *OpenJoystickOf(const HUX_HIDAPI_Device *device)
{
    return HUX_JoystickFromInstanceID(device->joysticks[0]);
}

/* Reads with a zero timeout while reports come, each into the buffer
   cleared (first byte first_byte) and handed to handle(data, size); gives
   the last read's result. */
template <size_t N, typename Handle>
int ReadReports(HUX_HIDAPI_Device *device, uint8_t (&buffer)[N], Handle handle, uint8_t first_byte = 0)
{
    for (;;) {
        HUX_memset(buffer, 0, N);
        buffer[0] = first_byte;
        const int size = HUX_hid_read_timeout(device->dev, buffer, N, 0);
        if (size <= 0) {
            return size;
        }
        handle(buffer, size);
    }
}

/* An update: every pending report, read into an N-byte buffer, goes to
   handle(open joystick or NULL, data, size); then after(open joystick) runs
   the driver's timers; a read error removes the first instance. */
template <size_t N, typename Handle, typename After>
HUX_bool UpdateDevice(HUX_HIDAPI_Device *device, uint8_t first_byte, Handle handle, After after)
{
    if (device->num_joysticks <= 0) {
        return HUX_FALSE;
    }
    HUX_Joystick *joystick = OpenJoystickOf(device);
    uint8_t data[N];
    const int last = ReadReports(
        device, data, [&](const uint8_t *report, int size) { handle(joystick, report, size); }, first_byte);
    after(joystick);
    if (last < 0) {
        HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
        return HUX_FALSE;
    }
    return HUX_TRUE;
}

template <size_t N, typename Handle>
HUX_bool UpdateDevice(HUX_HIDAPI_Device *device, uint8_t first_byte, Handle handle)
{
    return UpdateDevice<N>(device, first_byte, handle, [](HUX_Joystick *) {});
}

/* A driver for the devices of one controller type. */
template <HUX_GameControllerType Type>
HUX_bool IsSupportedType(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType type, uint16_t, uint16_t,
                         uint16_t, int, int, int, int)
{
    return type == Type;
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

/* D-pad buttons. */
constexpr uint8_t BUTTON_DPAD_UP = 11, BUTTON_DPAD_DOWN = 12, BUTTON_DPAD_LEFT = 13, BUTTON_DPAD_RIGHT = 14;

/* A d-pad position, 0 up and clockwise by 45 degrees to 7 up-left (any
   other value centred), as the down, up, right and left buttons. */
inline void ReportDpad(HUX_Joystick *joystick, int position)
{
    const bool valid = position >= 0 && position <= 7;
    const bool up = valid && (position == 7 || position <= 1);
    const bool right = valid && position >= 1 && position <= 3;
    const bool down = valid && position >= 3 && position <= 5;
    const bool left = valid && position >= 5;
    HUX_PrivateJoystickButton(joystick, BUTTON_DPAD_DOWN, down);
    HUX_PrivateJoystickButton(joystick, BUTTON_DPAD_UP, up);
    HUX_PrivateJoystickButton(joystick, BUTTON_DPAD_RIGHT, right);
    HUX_PrivateJoystickButton(joystick, BUTTON_DPAD_LEFT, left);
}

/* One button from a bit of a byte. */
struct BitButton {
    uint8_t bit;
    uint8_t button;
};

/* The buttons of a table from the bits of a byte, in table order. */
template <size_t N>
void ReportBits(HUX_Joystick *joystick, uint8_t bits, const BitButton (&table)[N])
{
    for (const BitButton &b : table) {
        HUX_PrivateJoystickButton(joystick, b.button, (bits >> b.bit) & 1);
    }
}

/* The slots a driver fills the same way, and a table of them around the
   ones it fills itself. */
inline int NoPlayerIndex(HUX_HIDAPI_Device *, HUX_JoystickID)
{
    return -1;
}
inline void IgnorePlayerIndex(HUX_HIDAPI_Device *, HUX_JoystickID, int) {}
inline int NoRumble(HUX_HIDAPI_Device *, HUX_Joystick *, uint16_t, uint16_t)
{
    return HUX_Unsupported();
}
inline int NoLED(HUX_HIDAPI_Device *, HUX_Joystick *, uint8_t, uint8_t, uint8_t)
{
    return HUX_Unsupported();
}
inline int NoEffect(HUX_HIDAPI_Device *, HUX_Joystick *, const void *, int)
{
    return HUX_Unsupported();
}
inline int NoSensors(HUX_HIDAPI_Device *, HUX_Joystick *, HUX_bool)
{
    return HUX_Unsupported();
}
inline void NoClose(HUX_HIDAPI_Device *, HUX_Joystick *) {}
inline void NoFree(HUX_HIDAPI_Device *) {}

struct Operations {
    HUX_bool (*IsEnabled)(void);
    decltype(HUX_HIDAPI_DeviceDriver::IsSupportedDevice) IsSupportedDevice;
    decltype(HUX_HIDAPI_DeviceDriver::InitDevice) InitDevice;
    decltype(HUX_HIDAPI_DeviceDriver::UpdateDevice) UpdateDevice;
    decltype(HUX_HIDAPI_DeviceDriver::OpenJoystick) OpenJoystick;
    decltype(HUX_HIDAPI_DeviceDriver::RumbleJoystick) RumbleJoystick = NoRumble;
    decltype(HUX_HIDAPI_DeviceDriver::GetJoystickCapabilities) GetJoystickCapabilities;
    decltype(HUX_HIDAPI_DeviceDriver::SendJoystickEffect) SendJoystickEffect = NoEffect;
    decltype(HUX_HIDAPI_DeviceDriver::SetJoystickSensorsEnabled) SetJoystickSensorsEnabled = NoSensors;
    decltype(HUX_HIDAPI_DeviceDriver::CloseJoystick) CloseJoystick = NoClose;
};

template <const char *Hint>
constexpr HUX_HIDAPI_DeviceDriver Driver(const Operations &o)
{
    return {
        Hint,           HUX_TRUE,           RegisterHints<Hint>,       UnregisterHints<Hint>,
        o.IsEnabled,    o.IsSupportedDevice, o.InitDevice,             NoPlayerIndex,
        IgnorePlayerIndex, o.UpdateDevice,  o.OpenJoystick,            o.RumbleJoystick,
        NoRumble,       o.GetJoystickCapabilities, NoLED,              o.SendJoystickEffect,
        o.SetJoystickSensorsEnabled, o.CloseJoystick, NoFree,
    };
}

}  // namespace hidapi_pads

#endif
