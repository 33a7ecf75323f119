// What the haptic tests share: the haptic subsystem over a scripted kernel
// with force-feedback nodes.
#pragma once

#include <gtest/gtest.h>

#include "HUX_internal.h"
#include "core/linux/HUX_fileroot.h"
#include "hux_fake_udev.h"
#include "hux_test_tempdir.h"

namespace hux_test {

class HapticTest : public ::testing::Test {
protected:
    /* No sandbox markers, whatever the machine has. */
    void SetUp() override { HUX_SetFileRoot(root.path().c_str()); }
    void TearDown() override
    {
        HUX_Quit();
        HUX_SetFileRoot(NULL);
        EXPECT_EQ(kernel.open_fds(), 0) << "descriptors left open";
        EXPECT_EQ(udev.contexts, 0);
    }
    void Start(uint32_t flags = HUX_INIT_HAPTIC)
    {
        ASSERT_EQ(HUX_InitSubSystem(flags), 0) << HUX_GetError();
    }
    // A force-feedback wheel with every effect the kernel knows.
    FakeNode &AddWheel(const std::string &name)
    {
        FakeNode &n = kernel.AddGamepad(name);
        n.name = "Test Wheel";
        for (int ff : { FF_RUMBLE, FF_PERIODIC, FF_CONSTANT, FF_SPRING, FF_FRICTION, FF_DAMPER, FF_RAMP, FF_INERTIA,
                        FF_SQUARE, FF_TRIANGLE, FF_SINE, FF_SAW_UP, FF_SAW_DOWN, FF_CUSTOM, FF_GAIN, FF_AUTOCENTER })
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

    TempDir root;
    FakeKernel kernel;
    FakeUdev udev{ kernel };
};

}  // namespace hux_test
