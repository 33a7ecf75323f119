// The X11 device: creation, video start, the window-manager check, the
// class name, DirectColor and the error handler's safety net.
#include "x11_test.h"

#include "hux_alloc_check.h"

namespace hux_x11_test {
namespace {

class X11Device : public X11Test {};

TEST_F(X11Device, StartsOnXvfbWithOneDisplay)
{
    StartXvfb();
    StartVideo();
    EXPECT_STREQ(HUX_GetCurrentVideoDriver(), "x11");
    EXPECT_EQ(HUX_GetNumVideoDisplays(), 1);
}

}  // namespace
}  // namespace hux_x11_test
