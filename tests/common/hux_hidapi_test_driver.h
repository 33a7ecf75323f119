// A controller driver for the HIDAPI core's match list, for tests: it takes
// devices with its ids and reads a plain gamepad report (optional report id
// 1, a byte of eight buttons, two axis bytes), announces one or more
// instances, rumbles through the rumble queue with report 0x10 (id, low and
// high strength bytes), and logs every operation the core calls. Scoped: it
// takes a slot of the match list and gives it back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "joystick/hidapi/HUX_hidapi_rumble.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"

namespace hux_test {

using Report = std::vector<uint8_t>;

// One of these hangs off each device's context pointer, zeroed by InitDevice, so both counts start
// at 0. The second is atomic because the writer thread adds to it while a test may read it.
struct TestDriverContext {
    int reports;                 // input reports read
    HUX_AtomicInt rumbles_sent;  // rumble reports completed (on the writer thread)
};

// The core calls plain function pointers that carry no driver object, so the static callbacks find
// their settings and log through current_. That allows one live TestDriver at a time.
class TestDriver {
public:
    static constexpr uint16_t kVendor = 0x1209;
    static constexpr uint16_t kProduct = 0x4855;
    static constexpr const char *kHint = "HUX_JOYSTICK_HIDAPI_TEST";
    static constexpr uint8_t kInputReportId = 1;
    static constexpr uint8_t kRumbleReportId = 0x10;
    static constexpr int kAxes = 2, kButtons = 8;

    // What the driver does; change it while the core does not run it.
    uint16_t vendor_id = kVendor, product_id = kProduct;
    // Read by both InputReport and ReadReport, so a report built under one setting must also be
    // read under it.
    bool numbered_reports = false;
    int instances = 1;
    bool init_fails = false;  // after announcing its instances
    bool open_fails = false;
    bool rumble_callback = false;                        // rumble completes through a callback that writes the context
    int player_index = -1;                               // what GetDevicePlayerIndex asks for
    std::function<void(HUX_HIDAPI_Device *)> on_update;  // first thing in each update

    // The operations called, in order ("InitDevice", "FreeDevice dev=open", ...).
    std::vector<std::string> calls;
    // Matches the whole string: "CloseJoystick" does not count "CloseJoystick pending", and
    // operations logged with an id or state need it in the argument.
    int Calls(const std::string &call) const
    {
        int n = 0;
        for (const std::string &c : calls) n += c == call;
        return n;
    }

    explicit TestDriver(int slot = 0)
        : slot_(slot)
    {
        // Set before the table goes into the slot, since a callback reached through the table
        // dereferences current_.
        current_ = this;
        saved_ = HUX_HIDAPI_drivers[slot];
        HUX_HIDAPI_drivers[slot] = &table_;
    }
    ~TestDriver()
    {
        // The reverse of the constructor: the slot gets its old driver back before current_
        // becomes null, so the list never leads to callbacks without an object.
        HUX_HIDAPI_drivers[slot_] = saved_;
        current_ = nullptr;
    }
    // The match list holds the address of this object's table_, and a copy's destructor would
    // restore the slot a second time.
    TestDriver(const TestDriver &) = delete;
    TestDriver &operator=(const TestDriver &) = delete;

    HUX_HIDAPI_DeviceDriver *table() { return &table_; }

    // Button bits, then the two axes (0x80 rests).
    Report InputReport(uint8_t buttons, uint8_t x = 0x80, uint8_t y = 0x80) const
    {
        return numbered_reports ? Report{kInputReportId, buttons, x, y} : Report{buttons, x, y};
    }
    // Spreads a byte over the full signed 16-bit range: 0 gives -32768, 255 gives 65535 - 32768 =
    // 32767. The resting byte 0x80 gives 32896 - 32768 = 128, not 0, so tests must expect 128 at
    // rest.
    static int16_t Axis(uint8_t b) { return (int16_t)(b * 257 - 32768); }

private:
    static TestDriver &T() { return *current_; }
    static TestDriverContext *Context(HUX_HIDAPI_Device *device) { return (TestDriverContext *)device->context; }

    static void RegisterHints(HUX_HintCallback callback, void *userdata)
    {
        HUX_AddHintCallback(kHint, callback, userdata);
    }
    static void UnregisterHints(HUX_HintCallback callback, void *userdata)
    {
        HUX_DelHintCallback(kHint, callback, userdata);
    }
    static HUX_bool IsEnabled(void)
    {
        // The driver's own hint decides when it is set; otherwise the general HIDAPI hint does,
        // and with neither set the driver is enabled.
        return HUX_GetHintBoolean(kHint, HUX_GetHintBoolean("HUX_JOYSTICK_HIDAPI", HUX_TRUE));
    }
    static HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType, uint16_t vendor_id,
                                      uint16_t product_id, uint16_t, int, int, int, int)
    {
        return vendor_id == T().vendor_id && product_id == T().product_id;
    }
    static HUX_bool InitDevice(HUX_HIDAPI_Device *device)
    {
        T().calls.push_back("InitDevice");
        device->context = HUX_calloc(1, sizeof(TestDriverContext));
        if (!device->context) return HUX_FALSE;
        // With init_fails the instances are already announced when this returns false, so the core
        // meets a failed init on a device that has joysticks.
        for (int i = 0; i < T().instances; ++i) {
            if (!HIDAPI_JoystickConnected(device, nullptr)) return HUX_FALSE;
        }
        return !T().init_fails;
    }
    static int GetDevicePlayerIndex(HUX_HIDAPI_Device *, HUX_JoystickID id)
    {
        T().calls.push_back("GetDevicePlayerIndex " + std::to_string(id));
        return T().player_index;
    }
    static void SetDevicePlayerIndex(HUX_HIDAPI_Device *, HUX_JoystickID id, int player_index)
    {
        T().calls.push_back("SetDevicePlayerIndex " + std::to_string(id) + " " + std::to_string(player_index));
    }
    // Takes the first instance each time because the list shrinks under the loop, which ends only
    // if each call lowers num_joysticks.
    static void Disconnect(HUX_HIDAPI_Device *device)
    {
        while (device->num_joysticks > 0) HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
    }
    // Drops a report with the wrong id or fewer than three payload bytes before it is counted.
    // With ids on, {1, 0x05, x, y} loses its first byte, then 0x05 presses buttons 0 and 2 and
    // releases the other six. Every instance of the device gets the same state, and one without a
    // joystick object is skipped.
    static void ReadReport(HUX_HIDAPI_Device *device, const uint8_t *data, int size)
    {
        if (T().numbered_reports) {
            if (size < 1 || data[0] != kInputReportId) return;
            ++data;
            --size;
        }
        if (size < 3) return;
        Context(device)->reports++;
        for (int i = 0; i < device->num_joysticks; ++i) {
            HUX_Joystick *joystick = HUX_JoystickFromInstanceID(device->joysticks[i]);
            if (!joystick) continue;
            for (uint8_t b = 0; b < kButtons; ++b) HUX_PrivateJoystickButton(joystick, b, (data[0] >> b) & 1);
            HUX_PrivateJoystickAxis(joystick, 0, Axis(data[1]));
            HUX_PrivateJoystickAxis(joystick, 1, Axis(data[2]));
        }
    }
    // Drains all waiting reports in one pass: the zero timeout makes a read return 0 at once when
    // nothing is left. A negative size means the device is gone, so its instances are disconnected
    // before the false return.
    static HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
    {
        if (T().on_update) T().on_update(device);
        uint8_t data[64];
        for (;;) {
            const int size = HUX_hid_read_timeout(device->dev, data, sizeof(data), 0);
            if (size == 0) return HUX_TRUE;
            if (size < 0) {
                Disconnect(device);
                return HUX_FALSE;
            }
            ReadReport(device, data, size);
        }
    }
    static HUX_bool OpenJoystick(HUX_HIDAPI_Device *, HUX_Joystick *joystick)
    {
        // Logged before the refusal, so failed opens are counted too.
        T().calls.push_back("OpenJoystick");
        if (T().open_fails) {
            HUX_SetError("The test pad refuses");
            return HUX_FALSE;
        }
        // These sizes must cover the buttons and axes ReadReport sends.
        joystick->naxes = kAxes;
        joystick->nbuttons = kButtons;
        joystick->epowerlevel = HUX_JOYSTICK_POWER_WIRED;
        return HUX_TRUE;
    }
    // Runs on the writer thread with the device's context as userdata, so the context must outlive
    // the queued report.
    static void RumbleSent(void *userdata) { HUX_AtomicAdd(&((TestDriverContext *)userdata)->rumbles_sent, 1); }
    // Keeps the high byte of each strength: 0x1234 is sent as 0x12, and anything below 0x100 as 0.
    static int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low, uint16_t high)
    {
        const uint8_t report[] = {kRumbleReportId, (uint8_t)(low >> 8), (uint8_t)(high >> 8)};
        int result;
        if (T().rumble_callback) {
            // Queue is called under the rumble lock, which is held until the end of this block; if
            // it could not be taken, nothing is queued.
            const hidapi::RumbleLock queue;
            if (!queue) return -1;
            result = queue.Queue(device, report, sizeof(report), RumbleSent, device->context);
        } else {
            result = HUX_HIDAPI_SendRumble(device, report, sizeof(report));
        }
        // Any non-negative result from either path becomes 0, the success value reported to the
        // core.
        return result < 0 ? -1 : 0;
    }
    static int Unsupported2(HUX_HIDAPI_Device *, HUX_Joystick *, uint16_t, uint16_t) { return HUX_Unsupported(); }
    static uint32_t Capabilities(HUX_HIDAPI_Device *, HUX_Joystick *) { return HUX_JOYCAP_RUMBLE; }
    static int SetLED(HUX_HIDAPI_Device *, HUX_Joystick *, uint8_t, uint8_t, uint8_t) { return HUX_Unsupported(); }
    // Writes straight to the device, past the rumble queue, and treats a short write as failure.
    static int SendEffect(HUX_HIDAPI_Device *device, HUX_Joystick *, const void *data, int size)
    {
        return HUX_hid_write(device->dev, (const unsigned char *)data, (size_t)size) == size ? 0 : -1;
    }
    static int SetSensorsEnabled(HUX_HIDAPI_Device *, HUX_Joystick *, HUX_bool enabled)
    {
        // Also records whether the joystick lock is held during the call, as in "SetSensorsEnabled
        // 1 locked".
        T().calls.push_back(std::string("SetSensorsEnabled ") + (enabled ? "1" : "0") +
                            (HUX_JoysticksLocked() ? " locked" : ""));
        return 0;
    }
    static void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
    {
        // Shows whether rumble reports were still queued for the device when the core closed the
        // joystick.
        T().calls.push_back(HUX_AtomicGet(&device->rumble_pending) ? "CloseJoystick pending" : "CloseJoystick");
    }
    static void FreeDevice(HUX_HIDAPI_Device *device)
    {
        // Shows whether the device handle was still set when the core freed the device.
        T().calls.push_back(device->dev ? "FreeDevice dev=open" : "FreeDevice dev=closed");
    }

    static inline TestDriver *current_ = nullptr;
    // Filled by position, so the entries must keep the member order of HUX_HIDAPI_DeviceDriver.
    HUX_HIDAPI_DeviceDriver table_ = {
        kHint,
        HUX_TRUE,
        RegisterHints,
        UnregisterHints,
        IsEnabled,
        IsSupportedDevice,
        InitDevice,
        GetDevicePlayerIndex,
        SetDevicePlayerIndex,
        UpdateDevice,
        OpenJoystick,
        RumbleJoystick,
        Unsupported2,
        Capabilities,
        SetLED,
        SendEffect,
        SetSensorsEnabled,
        CloseJoystick,
        FreeDevice,
    };
    int slot_;
    HUX_HIDAPI_DeviceDriver *saved_;
};

}  // namespace hux_test
