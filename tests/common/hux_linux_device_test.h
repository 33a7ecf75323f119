// A test over scripted Linux devices: the scripted kernel, a fake libudev
// over it and a file root without sandbox markers. At the end the library
// has stopped, closed every descriptor and released udev.
#pragma once

#include <gtest/gtest.h>

#include "HUX_internal.h"
#include "core/linux/HUX_fileroot.h"
#include "hux_fake_udev.h"
#include "hux_test_tempdir.h"

namespace hux_test {

class LinuxDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { HUX_SetFileRoot(root.path().c_str()); }
    void TearDown() override
    {
        HUX_Quit();
        HUX_SetFileRoot(NULL);
        EXPECT_EQ(kernel.open_fds(), 0) << "descriptors left open";
        EXPECT_EQ(kernel.open_dirs(), 0);
        EXPECT_EQ(udev.devices, 0);
        EXPECT_EQ(udev.contexts, 0);
    }

    TempDir root;
    FakeKernel kernel;
    FakeUdev udev{kernel};
};

}  // namespace hux_test
