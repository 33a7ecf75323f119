/* The current video device and the parts of the video core that the event
   system reaches. */
#include "HUX_internal.h"

#include "HUX_sysvideo.h"

static HUX_VideoDevice *_this = NULL;

HUX_INTERNAL HUX_VideoDevice *HUX_GetVideoDevice(void)
{
    return _this;
}

HUX_INTERNAL HUX_VideoDevice *HUX_SetVideoDevice(HUX_VideoDevice *device)
{
    HUX_VideoDevice *previous = _this;
    _this = device;
    return previous;
}

HUX_INTERNAL int HUX_GetIndexOfDisplay(HUX_VideoDisplay *display)
{
    if (_this && display) {
        for (int i = 0; i < _this->num_displays; ++i) {
            if (display == &_this->displays[i]) {
                return i;
            }
        }
    }
    return 0;
}

HUX_INTERNAL void HUX_ToggleDragAndDropSupport(void)
{
    if (!_this || !_this->AcceptDragAndDrop) {
        return;
    }
    const HUX_bool accept = HUX_EventState(HUX_DROPFILE, HUX_QUERY) == HUX_ENABLE ||
                            HUX_EventState(HUX_DROPTEXT, HUX_QUERY) == HUX_ENABLE;
    for (HUX_Window *window = _this->windows; window; window = window->next) {
        _this->AcceptDragAndDrop(window, accept);
    }
}
