/* Window events: the window's state follows what the window system reports. */
#include "HUX_internal.h"

#include "HUX_events_c.h"

#include "video/HUX_sysvideo.h"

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

/* The flag rules: the event counts only when (flags & test) is nonzero
   (need_set) or zero (otherwise); then clear, set, and run the hook. */
struct FlagRule {
    uint8_t id;
    uint32_t test;
    bool need_set;
    uint32_t clear;
    uint32_t set;
    void (*hook)(HUX_Window *window);
};

constexpr FlagRule FLAG_RULES[] = {
    {HUX_WINDOWEVENT_SHOWN, HUX_WINDOW_SHOWN, false, HUX_WINDOW_HIDDEN | HUX_WINDOW_MINIMIZED, HUX_WINDOW_SHOWN,
     HUX_OnWindowShown},
    {HUX_WINDOWEVENT_HIDDEN, HUX_WINDOW_SHOWN, true, HUX_WINDOW_SHOWN, HUX_WINDOW_HIDDEN, HUX_OnWindowHidden},
    {HUX_WINDOWEVENT_MINIMIZED, HUX_WINDOW_MINIMIZED, false, HUX_WINDOW_MAXIMIZED, HUX_WINDOW_MINIMIZED,
     HUX_OnWindowMinimized},
    {HUX_WINDOWEVENT_MAXIMIZED, HUX_WINDOW_MAXIMIZED, false, HUX_WINDOW_MINIMIZED, HUX_WINDOW_MAXIMIZED, nullptr},
    {HUX_WINDOWEVENT_RESTORED, HUX_WINDOW_MINIMIZED | HUX_WINDOW_MAXIMIZED, true,
     HUX_WINDOW_MINIMIZED | HUX_WINDOW_MAXIMIZED, 0, HUX_OnWindowRestored},
    {HUX_WINDOWEVENT_ENTER, HUX_WINDOW_MOUSE_FOCUS, false, 0, HUX_WINDOW_MOUSE_FOCUS, HUX_OnWindowEnter},
    {HUX_WINDOWEVENT_LEAVE, HUX_WINDOW_MOUSE_FOCUS, true, HUX_WINDOW_MOUSE_FOCUS, 0, HUX_OnWindowLeave},
    {HUX_WINDOWEVENT_FOCUS_GAINED, HUX_WINDOW_INPUT_FOCUS, false, 0, HUX_WINDOW_INPUT_FOCUS, HUX_OnWindowFocusGained},
    {HUX_WINDOWEVENT_FOCUS_LOST, HUX_WINDOW_INPUT_FOCUS, true, HUX_WINDOW_INPUT_FOCUS, 0, HUX_OnWindowFocusLost},
};

/* A new position or size; the windowed geometry follows unless fullscreen,
   also when nothing changed. False when it is the current one. */
bool ApplyGeometry(HUX_Window *window, int &x, int &y, int &windowed_x, int &windowed_y, int data1, int data2)
{
    if (!(window->flags & HUX_WINDOW_FULLSCREEN)) {
        windowed_x = data1;
        windowed_y = data2;
    }
    if (data1 == x && data2 == y) {
        return false;
    }
    x = data1;
    y = data2;
    return true;
}

/* The state rule of each id: false when the event changes nothing. */
bool ApplyWindowState(HUX_Window *window, uint8_t windowevent, int data1, int data2)
{
    switch (windowevent) {
    case HUX_WINDOWEVENT_MOVED:
        if (HUX_WINDOWPOS_ISUNDEFINED((uint32_t)data1) || HUX_WINDOWPOS_ISUNDEFINED((uint32_t)data2) ||
            !ApplyGeometry(window, window->x, window->y, window->windowed.x, window->windowed.y, data1, data2)) {
            return false;
        }
        HUX_OnWindowMoved(window);
        return true;
    case HUX_WINDOWEVENT_RESIZED:
        if (!ApplyGeometry(window, window->w, window->h, window->windowed.w, window->windowed.h, data1, data2)) {
            return false;
        }
        HUX_OnWindowResized(window);
        return true;
    default: break;
    }
    for (const FlagRule &rule : FLAG_RULES) {
        if (rule.id != windowevent) {
            continue;
        }
        if (((window->flags & rule.test) != 0) != rule.need_set) {
            return false;
        }
        window->flags = (window->flags & ~rule.clear) | rule.set;
        if (rule.hook) {
            rule.hook(window);
        }
        break;
    }
    return true;
}

/* Queues the event, first dropping the window's queued events that it makes
   stale: SIZE_CHANGED drops SIZE_CHANGED and RESIZED, MOVED and EXPOSED drop
   their own kind. */
int PostWindowEvent(HUX_Event *event)
{
    HUX_WindowEvent &record = event->window;
    WindowEventMatch match = {record.windowid, record.event, HUX_WINDOWEVENT_NONE, false};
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
    case HUX_WINDOWEVENT_EXPOSED: HUX_FilterEvents(RemovePendingWindowEvents, &match); break;
    default: break;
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
