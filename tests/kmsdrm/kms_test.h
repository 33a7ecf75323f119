// What the KMS/DRM tests share: a started driver on a scripted card with the
// scripted EGL library, and the log lines it writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "fake_egl.h"
#include "fake_kms.h"
#include "kms_log_capture.h"
#include "video/HUX_sysvideo.h"
#include "video/kmsdrm/HUX_kmsdrmvideo.h"

namespace hux_test {

// Points the driver at the scripted EGL library and a card with one monitor. After the test it
// shuts video down and checks that the resources the script counts were given back. Changes meant
// for display setup go into kms before Start.
class KMSDRMTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_egl_reset();
        setenv("HUX_VIDEO_EGL_DRIVER", HUX_FAKE_EGL, 1);
        setenv("HUX_VIDEO_GL_DRIVER", HUX_FAKE_EGL, 1);
        kms.cards = {Monitor("card0")};
    }
    void TearDown() override
    {
        // The driver goes down before the counts are read, since a started display still holds
        // card records.
        HUX_VideoQuit();
        HUX_Quit();
        unsetenv("HUX_VIDEO_EGL_DRIVER");
        unsetenv("HUX_VIDEO_GL_DRIVER");
        EXPECT_EQ(kms.open_cards(), 0);
        EXPECT_EQ(kms.live_records(), 0);
        EXPECT_EQ(kms.gbm_devices, 0);
        EXPECT_EQ(kms.framebuffers, 0);
        EXPECT_TRUE(kms.surfaces_made.empty());
        EXPECT_TRUE(kms.cursor_bos.empty());
    }
    // A failed assertion returns from this helper, not from the calling test.
    void Start() { ASSERT_EQ(HUX_VideoInit("KMSDRM"), 0) << HUX_GetError(); }
    HUX_VideoDevice *Device() { return HUX_GetVideoDevice(); }
    // Dereferences the current device, so Start must have succeeded.
    KMSDRM_VideoData *Video() { return (KMSDRM_VideoData *)Device()->driverdata; }
    KMSDRM_DisplayData *Display(int index = 0) { return (KMSDRM_DisplayData *)HUX_GetDisplayDriverData(index); }
    static KMSDRM_WindowData *Data(HUX_Window *window) { return (KMSDRM_WindowData *)window->driverdata; }

    FakeKMS kms;
};

}  // namespace hux_test
