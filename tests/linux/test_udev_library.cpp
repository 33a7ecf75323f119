// The udev layer over the system's libudev, which this program does not
// link: the lookup in the process fails and the library is loaded instead.
#include <gtest/gtest.h>

#include "HUX_internal.h"
#include "core/linux/HUX_udev.h"

namespace {

TEST(UdevLibrary, ALoadThatFallsBackLeavesTheCallersErrorText)
{
    for (const char *text : {"the caller's", ""}) {
        SCOPED_TRACE(text);
        HUX_SetError("%s", text);
        if (!*text) HUX_ClearError();
        ASSERT_EQ(HUX_UDEV_Init(), 0) << HUX_GetError();
        EXPECT_NE(HUX_UDEV_GetState()->udev_handle, nullptr) << "bound from the library";
        EXPECT_STREQ(HUX_GetError(), text);
        HUX_UDEV_Quit();
    }
}

}  // namespace
