/* Window events: the window's state follows what the window system reports. */
#include "HUX_internal.h"

#include "HUX_events_c.h"

namespace {

struct WindowEventMatch {
    uint32_t windowid;
    uint8_t first_id; /* removed ids: first_id, and also_id when not NONE */
    uint8_t also_id;
    bool removed_also_id;
};

/* Removes the queued window events of one window with the matching ids. */
int RemovePendingWindowEvents(void *userdata, HUX_Event *event)
{
    WindowEventMatch *match = (WindowEventMatch *)userdata;
    if (event->type != HUX_WINDOWEVENT || event->window.windowid != match->windowid) {
        return 1;
    }
    if (event->window.event == match->first_id) {
        return 0;
    }
    if (match->also_id != HUX_WINDOWEVENT_NONE && event->window.event == match->also_id) {
        match->removed_also_id = true;
        return 0;
    }
    return 1;
}

bool PositionIsUndefined(int coordinate)
{
    return ((uint32_t)coordinate & 0xFFFF0000u) == HUX_WINDOWPOS_UNDEFINED_MASK;
}

/* The state rule of each id: false when the event changes nothing. */
bool ApplyWindowState(HUX_Window *window, uint8_t windowevent, int data1, int data2)
{
    uint32_t &flags = window->flags;
    switch (windowevent) {
    case HUX_WINDOWEVENT_SHOWN:
        if (flags & HUX_WINDOW_SHOWN) {
            return false;
        }
        flags &= ~(HUX_WINDOW_HIDDEN | HUX_WINDOW_MINIMIZED);
        flags |= HUX_WINDOW_SHOWN;
        HUX_OnWindowShown(window);
        return true;
    case HUX_WINDOWEVENT_HIDDEN:
        if (!(flags & HUX_WINDOW_SHOWN)) {
            return false;
        }
        flags &= ~HUX_WINDOW_SHOWN;
        flags |= HUX_WINDOW_HIDDEN;
        HUX_OnWindowHidden(window);
        return true;
    case HUX_WINDOWEVENT_MOVED:
        if (PositionIsUndefined(data1) || PositionIsUndefined(data2)) {
            return false;
        }
        if (!(flags & HUX_WINDOW_FULLSCREEN)) {
            window->windowed.x = data1;
            window->windowed.y = data2;
        }
        if (data1 == window->x && data2 == window->y) {
            return false;
        }
        window->x = data1;
        window->y = data2;
        HUX_OnWindowMoved(window);
        return true;
    case HUX_WINDOWEVENT_RESIZED:
        if (!(flags & HUX_WINDOW_FULLSCREEN)) {
            window->windowed.w = data1;
            window->windowed.h = data2;
        }
        if (data1 == window->w && data2 == window->h) {
            return false;
        }
        window->w = data1;
        window->h = data2;
        HUX_OnWindowResized(window);
        return true;
    case HUX_WINDOWEVENT_MINIMIZED:
        if (flags & HUX_WINDOW_MINIMIZED) {
            return false;
        }
        flags &= ~HUX_WINDOW_MAXIMIZED;
        flags |= HUX_WINDOW_MINIMIZED;
        HUX_OnWindowMinimized(window);
        return true;
    case HUX_WINDOWEVENT_MAXIMIZED:
        if (flags & HUX_WINDOW_MAXIMIZED) {
            return false;
        }
        flags &= ~HUX_WINDOW_MINIMIZED;
        flags |= HUX_WINDOW_MAXIMIZED;
        return true;
    case HUX_WINDOWEVENT_RESTORED:
        if (!(flags & (HUX_WINDOW_MINIMIZED | HUX_WINDOW_MAXIMIZED))) {
            return false;
        }
        flags &= ~(HUX_WINDOW_MINIMIZED | HUX_WINDOW_MAXIMIZED);
        HUX_OnWindowRestored(window);
        return true;
    case HUX_WINDOWEVENT_ENTER:
        if (flags & HUX_WINDOW_MOUSE_FOCUS) {
            return false;
        }
        flags |= HUX_WINDOW_MOUSE_FOCUS;
        HUX_OnWindowEnter(window);
        return true;
    case HUX_WINDOWEVENT_LEAVE:
        if (!(flags & HUX_WINDOW_MOUSE_FOCUS)) {
            return false;
        }
        flags &= ~HUX_WINDOW_MOUSE_FOCUS;
        HUX_OnWindowLeave(window);
        return true;
    case HUX_WINDOWEVENT_FOCUS_GAINED:
        if (flags & HUX_WINDOW_INPUT_FOCUS) {
            return false;
        }
        flags |= HUX_WINDOW_INPUT_FOCUS;
        HUX_OnWindowFocusGained(window);
        return true;
    case HUX_WINDOWEVENT_FOCUS_LOST:
        if (!(flags & HUX_WINDOW_INPUT_FOCUS)) {
            return false;
        }
        flags &= ~HUX_WINDOW_INPUT_FOCUS;
        HUX_OnWindowFocusLost(window);
        return true;
    default:
        return true;
    }
}

/* Queues the event, first dropping the window's queued events that it makes
   stale: SIZE_CHANGED drops SIZE_CHANGED and RESIZED, MOVED and EXPOSED drop
   their own kind. */
int PostWindowEvent(HUX_Event *event)
{
    HUX_WindowEvent &record = event->window;
    WindowEventMatch match = { record.windowid, record.event, HUX_WINDOWEVENT_NONE, false };
    switch (record.event) {
    case HUX_WINDOWEVENT_SIZE_CHANGED:
        match.also_id = HUX_WINDOWEVENT_RESIZED;
        HUX_FilterEvents(RemovePendingWindowEvents, &match);
        if (match.removed_also_id) {
            /* The size events that stay queued all carry the newest size. */
            HUX_Event resized = *event;
            resized.window.event = HUX_WINDOWEVENT_RESIZED;
            if (HUX_PushEvent(&resized) <= 0) {
                return 0;
            }
        }
        break;
    case HUX_WINDOWEVENT_MOVED:
    case HUX_WINDOWEVENT_EXPOSED:
        HUX_FilterEvents(RemovePendingWindowEvents, &match);
        break;
    default:
        break;
    }
    return HUX_PushEvent(event) > 0;
}

}  // namespace

HUX_INTERNAL int HUX_SendWindowEvent(HUX_Window *window, uint8_t windowevent, int data1, int data2)
{
    if (!window || !ApplyWindowState(window, windowevent, data1, data2)) {
        return 0;
    }

    int posted = 0;
    if (HUX_EventState(HUX_WINDOWEVENT, HUX_QUERY) == HUX_ENABLE) {
        HUX_Event event;
        HUX_zero(event);
        event.type = HUX_WINDOWEVENT;
        event.window.windowid = window->id;
        event.window.event = windowevent;
        event.window.data1 = data1;
        event.window.data2 = data2;
        posted = PostWindowEvent(&event);
    }

    if (windowevent == HUX_WINDOWEVENT_CLOSE && !window->prev && !window->next &&
        HUX_GetHintBoolean("HUX_QUIT_ON_LAST_WINDOW_CLOSE", HUX_TRUE)) {
        HUX_SendQuit();
    }
    return posted;
}
