// What the haptic tests share: the haptic subsystem over a scripted kernel
// with force-feedback nodes.
#pragma once

#include "hux_linux_device_test.h"

namespace hux_test {

class HapticTest : public LinuxDeviceTest {
protected:
    void Start(uint32_t flags = HUX_INIT_HAPTIC) { ASSERT_EQ(HUX_InitSubSystem(flags), 0) << HUX_GetError(); }
    // A force-feedback wheel with every effect the kernel knows.
    FakeNode &AddWheel(const std::string &name)
    {
        FakeNode &n = kernel.AddGamepad(name);
        n.name = "Test Wheel";
        for (int ff : {FF_RUMBLE, FF_PERIODIC, FF_CONSTANT, FF_SPRING, FF_FRICTION, FF_DAMPER, FF_RAMP, FF_INERTIA,
                       FF_SQUARE, FF_TRIANGLE, FF_SINE, FF_SAW_UP, FF_SAW_DOWN, FF_CUSTOM, FF_GAIN, FF_AUTOCENTER})
            n.FF(ff);
        return n;
    }
    // A pad that only rumbles.
    FakeNode &AddRumblePad(const std::string &name)
    {
        FakeNode &n = kernel.AddGamepad(name);
        n.FF(FF_RUMBLE);
        return n;
    }
};

}  // namespace hux_test
