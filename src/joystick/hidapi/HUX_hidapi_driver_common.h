/* What every HIDAPI controller driver writes the same way: its enabling
   hints, the context it allocates and reads, reports read through their
   layouts, the read loop and the end of an update pass, queued reports,
   buttons from the bits of a byte, the d-pad, the player-lights hint
   watcher, brightness hints, the slots of requests it does not support,
   and its table built around the slots it fills. */
#ifndef HUX_hidapi_driver_common_h_
#define HUX_hidapi_driver_common_h_

#include "HUX_internal.h"

#include "HUX_hidapi_rumble.h"
#include "HUX_hidapijoystick_c.h"
#include "HUX_scoped.h"
#include "joystick/HUX_joystick_c.h"

namespace hidapi {

/* A driver's enabling hints, most specific first: each is watched, and the
   first that is set decides; when none is, "HUX_JOYSTICK_HIDAPI" decides a
   driver on by default, and a driver off by default stays off. */
template <bool OnByDefault, const char *First, const char *...Rest>
struct HintSet {
    static constexpr const char *hint = First;

    static void Register(HUX_HintCallback callback, void *userdata)
    {
        HUX_AddHintCallback(First, callback, userdata);
        (HUX_AddHintCallback(Rest, callback, userdata), ...);
    }
    static void Unregister(HUX_HintCallback callback, void *userdata)
    {
        HUX_DelHintCallback(First, callback, userdata);
        (HUX_DelHintCallback(Rest, callback, userdata), ...);
    }
    static HUX_bool Decide(HUX_bool fallback)
    {
        if constexpr (sizeof...(Rest) > 0) {
            fallback = HintSet<OnByDefault, Rest...>::Decide(fallback);
        }
        return HUX_GetHintBoolean(First, fallback);
    }
    static HUX_bool IsEnabled(void)
    {
        return Decide(OnByDefault && HUX_GetHintBoolean("HUX_JOYSTICK_HIDAPI", HUX_TRUE));
    }
};
template <const char *...Hints>
using EnablingHints = HintSet<true, Hints...>;
template <const char *...Hints>
using OptInHints = HintSet<false, Hints...>;

/* The hints of a driver that no hint turns off, known by its label. */
template <const char *Label>
struct NoHints {
    static constexpr const char *hint = Label;

    static void Register(HUX_HintCallback, void *) { }
    static void Unregister(HUX_HintCallback, void *) { }
    static HUX_bool IsEnabled(void) { return HUX_TRUE; }
};

/* A zeroed context of size bytes as the device's, or nullptr with the
   out-of-memory error. */
inline void *NewContext(HUX_HIDAPI_Device *device, size_t size)
{
    void *context = HUX_calloc(1, size);
    if (!context) {
        HUX_OutOfMemory();
        return nullptr;
    }
    device->context = context;
    return context;
}

/* The same for a Context that points back at its device. */
template <typename Context>
Context *CreateContext(HUX_HIDAPI_Device *device)
{
    Context *ctx = (Context *)NewContext(device, sizeof(Context));
    if (ctx) {
        ctx->device = device;
    }
    return ctx;
}

/* The device's context as the driver's Context. */
template <typename Context>
Context *Ctx(const HUX_HIDAPI_Device *device)
{
    return (Context *)device->context;
}

/* A report's bytes through its layout: a struct of bytes with an asserted
   size, no longer than what the caller has checked the report holds. */
template <typename Layout>
const Layout &ReportAs(const uint8_t *data)
{
    static_assert(alignof(Layout) == 1, "a layout of bytes");
    return *reinterpret_cast<const Layout *>(data);
}
template <typename Layout>
Layout &ReportAs(uint8_t *data)
{
    static_assert(alignof(Layout) == 1, "a layout of bytes");
    return *reinterpret_cast<Layout *>(data);
}

/* The open joystick of the device's first instance, or nullptr. */
inline HUX_Joystick *OpenJoystickOf(const HUX_HIDAPI_Device *device)
{
    return device->num_joysticks > 0 ? HUX_JoystickFromInstanceID(device->joysticks[0]) : nullptr;
}

/* Disconnects the first instance after a failed read; the update's result. */
inline HUX_bool FinishUpdate(HUX_HIDAPI_Device *device, int last_result)
{
    if (last_result < 0 && device->num_joysticks > 0) {
        HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
    }
    return last_result >= 0;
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

/* The update of a device with one joystick: nothing while it has none;
   else every pending report, read into an N-byte buffer whose first byte
   is FirstByte, goes to handle(open joystick or nullptr, data, size), then
   after(open joystick) runs the driver's timers; a read error removes the
   joystick. */
template <size_t N, uint8_t FirstByte = 0, typename Handle, typename After>
HUX_bool UpdateOneJoystick(HUX_HIDAPI_Device *device, Handle handle, After after)
{
    if (device->num_joysticks <= 0) {
        return HUX_FALSE;
    }
    HUX_Joystick *joystick = OpenJoystickOf(device);
    uint8_t data[N];
    const int last = ReadReports(
        device, data, [&](uint8_t *report, int size) { handle(joystick, report, size); }, FirstByte);
    after(joystick);
    return FinishUpdate(device, last);
}

template <size_t N, uint8_t FirstByte = 0, typename Handle>
HUX_bool UpdateOneJoystick(HUX_HIDAPI_Device *device, Handle handle)
{
    return UpdateOneJoystick<N, FirstByte>(device, handle, [](HUX_Joystick *) {});
}

/* Wrap-safe: ms have passed since tick since. */
inline bool TicksPassed(uint32_t since, uint32_t ms, uint32_t now = HUX_GetTicks())
{
    return HUX_TICKS_PASSED(now, since + ms);
}

/* Queues a report: 0, or -1 with the error when the queue took another
   size. */
inline int SendReport(HUX_HIDAPI_Device *device, const uint8_t *report, int size,
                      const char *error = "Couldn't send rumble packet")
{
    if (HUX_HIDAPI_SendRumble(device, report, size) != size) {
        return HUX_SetError("%s", error);
    }
    return 0;
}

/* The watcher of a player-lights hint over a context with player_lights,
   whose Update writes the lights: a change of the hint writes them once.
   Hint watchers run on any thread, so it takes the joystick lock. */
template <typename Context, void (*Update)(Context *)>
void PlayerLightsHintChanged(void *userdata, const char *, const char *, const char *value)
{
    const hux::JoystickLock lock;
    Context *ctx = (Context *)userdata;
    const bool on = HUX_GetStringBoolean(value, HUX_TRUE) != HUX_FALSE;
    if (on != ctx->player_lights) {
        ctx->player_lights = on;
        Update(ctx);
    }
}

/* A brightness hint's value, 0 to 255: a text with a point is a number
   times scale (NaN and below zero as 0, clamped before it becomes an int),
   any other text a boolean, on_value when true. */
inline int HintBrightness(const char *hint, double scale, int on_value)
{
    if (HUX_strchr(hint, '.')) {
        const double value = HUX_atof(hint) * scale;
        if (!(value > 0.0)) {
            return 0;
        }
        return value >= 255.0 ? 255 : (int)value;
    }
    return HUX_GetStringBoolean(hint, HUX_TRUE) ? on_value : 0;
}

/* Buttons for bits 0 to 7 of a byte, reported in bit order; NO_BUTTON
   skips a bit. */
constexpr uint8_t NO_BUTTON = 0xFF;
using ButtonBits = uint8_t[8];
inline void ReportBits(HUX_Joystick *joystick, uint8_t bits, const ButtonBits &buttons)
{
    for (int bit = 0; bit < 8; ++bit) {
        if (buttons[bit] != NO_BUTTON) {
            HUX_PrivateJoystickButton(joystick, buttons[bit], (bits >> bit) & 1);
        }
    }
}

/* Buttons for some bits of a byte, reported in table order. */
struct BitButton {
    uint8_t bit;
    uint8_t button;
};
template <size_t N>
void ReportBits(HUX_Joystick *joystick, uint8_t bits, const BitButton (&table)[N])
{
    for (const BitButton &b : table) {
        HUX_PrivateJoystickButton(joystick, b.button, (bits >> b.bit) & 1);
    }
}

/* The buttons of a byte by one of the tables above, when it changed since
   the previous report. */
template <typename Table>
void ReportChangedBits(HUX_Joystick *joystick, uint8_t bits, uint8_t previous, const Table &buttons)
{
    if (bits != previous) {
        ReportBits(joystick, bits, buttons);
    }
}

/* A d-pad position, 0 up and clockwise by 45 degrees to 7 up-left (any
   other value centred), as the down, up, right and left buttons. */
inline void ReportDpad(HUX_Joystick *joystick, int position)
{
    const bool valid = position >= 0 && position <= 7;
    const bool up = valid && (position == 7 || position <= 1);
    const bool right = valid && position >= 1 && position <= 3;
    const bool down = valid && position >= 3 && position <= 5;
    const bool left = valid && position >= 5;
    HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_DOWN, down);
    HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_UP, up);
    HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_RIGHT, right);
    HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_LEFT, left);
}

/* A driver for the devices of one controller type. */
template <HUX_GameControllerType Type>
HUX_bool IsSupportedType(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType type, uint16_t, uint16_t, uint16_t,
                         int, int, int, int)
{
    return type == Type;
}

/* The slots of requests a driver does not support. */
inline int NoPlayerIndex(HUX_HIDAPI_Device *, HUX_JoystickID)
{
    return -1;
}
inline void IgnorePlayerIndex(HUX_HIDAPI_Device *, HUX_JoystickID, int) { }
inline int UnsupportedRumble(HUX_HIDAPI_Device *, HUX_Joystick *, uint16_t, uint16_t)
{
    return HUX_Unsupported();
}
inline uint32_t NoCapabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return 0;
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
inline void NoClose(HUX_HIDAPI_Device *, HUX_Joystick *) { }
inline void NoFree(HUX_HIDAPI_Device *) { }

/* The slots a driver fills; those left out take the unsupported slot
   above (named in full: a slot's own name would stand for itself). */
struct Operations {
    decltype(HUX_HIDAPI_DeviceDriver::IsSupportedDevice) IsSupportedDevice;
    decltype(HUX_HIDAPI_DeviceDriver::InitDevice) InitDevice;
    decltype(HUX_HIDAPI_DeviceDriver::GetDevicePlayerIndex) GetDevicePlayerIndex = hidapi::NoPlayerIndex;
    decltype(HUX_HIDAPI_DeviceDriver::SetDevicePlayerIndex) SetDevicePlayerIndex = hidapi::IgnorePlayerIndex;
    decltype(HUX_HIDAPI_DeviceDriver::UpdateDevice) UpdateDevice;
    decltype(HUX_HIDAPI_DeviceDriver::OpenJoystick) OpenJoystick;
    decltype(HUX_HIDAPI_DeviceDriver::RumbleJoystick) RumbleJoystick = hidapi::UnsupportedRumble;
    decltype(HUX_HIDAPI_DeviceDriver::RumbleJoystickTriggers) RumbleJoystickTriggers = hidapi::UnsupportedRumble;
    decltype(HUX_HIDAPI_DeviceDriver::GetJoystickCapabilities) GetJoystickCapabilities = hidapi::NoCapabilities;
    decltype(HUX_HIDAPI_DeviceDriver::SetJoystickLED) SetJoystickLED = hidapi::UnsupportedLED;
    decltype(HUX_HIDAPI_DeviceDriver::SendJoystickEffect) SendJoystickEffect = hidapi::UnsupportedEffect;
    decltype(HUX_HIDAPI_DeviceDriver::SetJoystickSensorsEnabled) SetJoystickSensorsEnabled = hidapi::UnsupportedSensors;
    decltype(HUX_HIDAPI_DeviceDriver::CloseJoystick) CloseJoystick = hidapi::NoClose;
    decltype(HUX_HIDAPI_DeviceDriver::FreeDevice) FreeDevice = hidapi::NoFree;
};

template <typename Hints>
constexpr HUX_HIDAPI_DeviceDriver Driver(const Operations &o)
{
    return {
        Hints::hint,
        HUX_TRUE,
        Hints::Register,
        Hints::Unregister,
        Hints::IsEnabled,
        o.IsSupportedDevice,
        o.InitDevice,
        o.GetDevicePlayerIndex,
        o.SetDevicePlayerIndex,
        o.UpdateDevice,
        o.OpenJoystick,
        o.RumbleJoystick,
        o.RumbleJoystickTriggers,
        o.GetJoystickCapabilities,
        o.SetJoystickLED,
        o.SendJoystickEffect,
        o.SetJoystickSensorsEnabled,
        o.CloseJoystick,
        o.FreeDevice,
    };
}

}  // namespace hidapi

#endif
