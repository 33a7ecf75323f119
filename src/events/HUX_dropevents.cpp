/* Drag-and-drop events: each drop arrives as DROPBEGIN, its items, and
   DROPCOMPLETE. */
#include "HUX_internal.h"

#include "HUX_events_c.h"

#include "video/HUX_sysvideo.h"

namespace {

/* A drop without window is open. */
HUX_bool app_is_dropping = HUX_FALSE;

}  // namespace

// Queues one step of a drop, preceded by DROPBEGIN when no drop is open for the window, or for the
// application if window is null. The open flag is set only after DROPBEGIN was pushed and cleared
// only after DROPCOMPLETE was, so a failed push leaves it as it stood. A disabled type returns 0
// before any of this.
HUX_INTERNAL int HUX_SendDrop(HUX_Window *window, uint32_t type, const char *text)
{
    if (HUX_EventState(type, HUX_QUERY) != HUX_ENABLE) {
        return 0;
    }

    int *is_dropping = window ? &window->is_dropping : &app_is_dropping;
    HUX_Event event;
    if (!*is_dropping) {
        /* Queued whatever the state of DROPBEGIN itself. */
        HUX_zero(event);
        event.type = HUX_DROPBEGIN;
        event.drop.windowid = window ? window->id : 0;
        if (HUX_PushEvent(&event) <= 0) {
            return 0;
        }
        *is_dropping = HUX_TRUE;
    }

    HUX_zero(event);
    event.type = type;
    event.drop.windowid = window ? window->id : 0;
    if (text) {
        // The event carries its own copy, so the caller's text need not outlive this call.
        event.drop.file = HUX_strdup(text);
        if (!event.drop.file) {
            HUX_OutOfMemory();
            return 0;
        }
    }
    if (HUX_PushEventWithText(&event, event.drop.file) <= 0) {
        return 0;
    }
    if (type == HUX_DROPCOMPLETE) {
        *is_dropping = HUX_FALSE;
    }
    return 1;
}

HUX_INTERNAL int HUX_SendDropFile(HUX_Window *window, const char *file)
{
    return HUX_SendDrop(window, HUX_DROPFILE, file);
}

HUX_INTERNAL int HUX_SendDropText(HUX_Window *window, const char *text)
{
    return HUX_SendDrop(window, HUX_DROPTEXT, text);
}

HUX_INTERNAL int HUX_SendDropComplete(HUX_Window *window)
{
    return HUX_SendDrop(window, HUX_DROPCOMPLETE, nullptr);
}
