// What the Linux joystick tests share: the joystick subsystem started over a
// scripted kernel and a fake libudev, and helpers that read its state.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../events/hux_events_test.h"
#include "hux_linux_device_test.h"
#include "joystick/HUX_sysjoystick.h"

namespace hux_test {

class LinuxJoystickTest : public LinuxDeviceTest {
protected:
    // Starts the joystick subsystem with these hints.
    void Start(std::map<std::string, std::string> hints = {})
    {
        for (auto &h : hints) HUX_SetHint(h.first.c_str(), h.second.c_str());
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
    }
    void StartWithoutUdev() { Start({{"HUX_JOYSTICK_DISABLE_UDEV", "1"}}); }

    // The device paths in device-index order.
    static std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        for (int i = 0; i < HUX_NumJoysticks(); ++i) {
            const char *path = HUX_JoystickPathForIndex(i);
            paths.push_back(path ? path : "(null)");
        }
        return paths;
    }
    // Opens the device at this path.
    static HUX_Joystick *Open(const std::string &path)
    {
        for (int i = 0; i < HUX_NumJoysticks(); ++i) {
            if (path == HUX_JoystickPathForIndex(i)) return HUX_JoystickOpen(i);
        }
        return nullptr;
    }
    static int Count(const std::vector<HUX_Event> &events, uint32_t type)
    {
        int n = 0;
        for (const HUX_Event &e : events) n += e.type == type;
        return n;
    }
};

}  // namespace hux_test
