/* The screensaver switch: the device's suspend_screensaver, which the
   driver's SuspendScreenSaver reads after every change. */
#include "HUX_internal.h"

#include "HUX_video_c.h"

namespace {

void SetSuspended(bool suspended)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this || (_this->suspend_screensaver != 0) == suspended) {
        return;
    }
    _this->suspend_screensaver = suspended;
    if (_this->SuspendScreenSaver) {
        _this->SuspendScreenSaver(_this);
    }
}

}  // namespace

HUX_bool HUX_IsScreenSaverEnabled(void)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    return !_this || !_this->suspend_screensaver;
}

void HUX_EnableScreenSaver(void)
{
    SetSuspended(false);
}

void HUX_DisableScreenSaver(void)
{
    SetSuspended(true);
}
