/* Display events: displays that come, go or turn. */
#include "HUX_internal.h"

#include "HUX_events_c.h"

#include "video/HUX_sysvideo.h"

// Posts a display event, first storing a new orientation in the display. That is kept even while
// display events are disabled; an unknown or unchanged orientation ends the call early. The result
// is 1 when HUX_PushEvent reports success, otherwise 0.
HUX_INTERNAL int HUX_SendDisplayEvent(HUX_VideoDisplay *display, uint8_t displayevent, int data1)
{
    if (!display) {
        return 0;
    }
    if (displayevent == HUX_DISPLAYEVENT_ORIENTATION) {
        if (data1 == HUX_ORIENTATION_UNKNOWN || data1 == (int)display->orientation) {
            return 0;
        }
        display->orientation = (HUX_DisplayOrientation)data1;
    }

    if (HUX_EventState(HUX_DISPLAYEVENT, HUX_QUERY) != HUX_ENABLE) {
        return 0;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = HUX_DISPLAYEVENT;
    event.display.display = (uint32_t)HUX_GetIndexOfDisplay(display);
    event.display.event = displayevent;
    event.display.data1 = data1;
    return HUX_PushEvent(&event) > 0;
}
