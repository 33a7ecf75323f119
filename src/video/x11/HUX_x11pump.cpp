/* The X11 event loop: draining the connection through the dispatcher, the
   driver's timed work, blocking waits, wake-ups and the screensaver. */
#include "HUX_internal.h"

#include "HUX_x11pump.h"

#include <errno.h>

#include "core/linux/HUX_dbus.h"
#include "core/linux/HUX_ime.h"
#include "core/unix/HUX_poll.h"
#include "HUX_x11events.h"
#include "HUX_x11window.h"

namespace {

// In milliseconds: after a reset at tick 5000 the next is due around tick 35000, at whichever pump
// comes then.
constexpr int SCREENSAVER_RESET_MS = 30000;

}  // namespace

namespace {

// Accepts whatever is queued, so XCheckIfEvent takes the oldest event. Xlib runs this with the
// display locked, so it must not call Xlib itself.
Bool isAnyEvent(Display *, XEvent *, XPointer)
{
    return True;
}

bool TextInputEnabled(void)
{
    return HUX_EventState(HUX_TEXTINPUT, HUX_QUERY) == HUX_ENABLE;
}

}  // namespace

// When the queue holds nothing, XCheckIfEvent flushes the output buffer and returns False instead
// of blocking as XNextEvent would. The event is then not to be used.
HUX_INTERNAL HUX_bool X11_PollEvent(Display *display, XEvent *event)
{
    return X11_XCheckIfEvent(display, event, isAnyEvent, nullptr) ? HUX_TRUE : HUX_FALSE;
}

HUX_INTERNAL void X11_HandleFocusChanges(HUX_VideoDevice *_this)
{
    X11_VideoData *videodata = X11_Video(_this);
    if (!videodata || !videodata->windows) {
        return;
    }
    const uint32_t now = HUX_GetTicks();
    for (int i = 0; i < videodata->window_count; ++i) {
        X11_WindowData *data = videodata->windows[i];
        // Slots in the window array may be NULL. The deadline counts only while a focus change is
        // pending, and clearing deferred_focus afterwards keeps it from being applied again at the
        // next pump.
        if (data && data->deferred_focus != X11_FOCUS_NONE && X11_TickPassed(data->deferred_focus_deadline, now)) {
            if (data->deferred_focus == X11_FOCUS_IN) {
                X11_DispatchFocusIn(_this, data);
            } else {
                X11_DispatchFocusOut(_this, data);
            }
            data->deferred_focus = X11_FOCUS_NONE;
        }
    }
}

HUX_INTERNAL void X11_PumpEvents(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    uint32_t now = HUX_GetTicks();

    // Zero stands for no mode switch pending.
    if (data->mode_switch_deadline && X11_TickPassed(data->mode_switch_deadline, now)) {
        data->mode_switch_deadline = 0;
    }

    if (_this->suspend_screensaver) {
        // A tick of 0 means no reset has been made yet, so the first pump with the screensaver
        // suspended resets it at once.
        if (!data->screensaver_tick || X11_TickPassed(data->screensaver_tick + SCREENSAVER_RESET_MS, now)) {
            X11_XResetScreenSaver(data->display);
            HUX_DBus_ScreensaverTickle();
            data->screensaver_tick = now;
        }
    }

    XEvent xevent;
    HUX_zero(xevent);
    // Runs until the queue is empty, so events that arrive during dispatch are handled in the same
    // pump.
    while (X11_PollEvent(data->display, &xevent)) {
        X11_DispatchEvent(_this, &xevent);
    }
    if (TextInputEnabled()) {
        HUX_IME_PumpEvents();
    }

    X11_HandleFocusChanges(_this);

    // The time is read again because dispatching may have taken long enough for a flash to run
    // out.
    now = HUX_GetTicks();
    for (int i = 0; i < data->window_count; ++i) {
        X11_WindowData *w = data->windows[i];
        if (w && w->flash_stop_tick && X11_TickPassed(w->flash_stop_tick, now)) {
            X11_FlashWindow(_this, w->window, HUX_FLASH_CANCEL);
        }
    }
}

HUX_INTERNAL int X11_WaitEventTimeout(HUX_VideoDevice *_this, int timeout)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    XEvent xevent;
    HUX_zero(xevent);

    /* Requests made before the wait reach the server. */
    X11_XFlush(display);
    if (!X11_PollEvent(display, &xevent)) {
        if (timeout == 0) {
            return 0;
        }
        // With HUX_IOR_NO_RETRY a signal ends the wait early, which the EINTR case below relies
        // on.
        const int err = HUX_IOReady(ConnectionNumber(display), HUX_IOR_READ | HUX_IOR_NO_RETRY, timeout);
        if (err > 0) {
            /* Another reader may have taken the data: look again. */
            if (!X11_PollEvent(display, &xevent)) {
                return 1;
            }
        } else if (err == 0) {
            return 0;
        } else {
            /* A signal may have queued a quit event. */
            return errno == EINTR ? 1 : err;
        }
    }

    // Just one event is dispatched here; others stay queued for the next call or for
    // X11_PumpEvents, which also does the timed work.
    X11_DispatchEvent(_this, &xevent);
    if (TextInputEnabled()) {
        HUX_IME_PumpEvents();
    }
    return 1;
}

HUX_INTERNAL void X11_SendWakeupEvent(HUX_VideoDevice *_this, HUX_Window *window)
{
    X11_VideoData *data = X11_Video(_this);
    // A connection of its own lets another thread send while the main one is blocked in
    // X11_WaitEventTimeout.
    Display *req_display = data->wakeup_display;
    XEvent event;
    HUX_zero(event);
    event.xclient.type = ClientMessage;
    event.xclient.display = req_display;
    event.xclient.send_event = True;
    event.xclient.message_type = data->_HUX_WAKEUP;
    event.xclient.format = 8;
    // With an empty event mask the server delivers to the client that created the window, so its
    // connection becomes readable and the wait ends. Without the flush the request could sit in
    // the output buffer.
    X11_XSendEvent(req_display, X11_Window(window)->x_window, False, NoEventMask, &event);
    X11_XFlush(req_display);
}

HUX_INTERNAL int X11_SuspendScreenSaver(HUX_VideoDevice *_this)
{
    Display *display = X11_Video(_this)->display;

    // D-Bus is tried first, for suspending and resuming alike; if it takes the request, the X
    // extension is left alone.
    if (HUX_DBus_ScreensaverInhibit(_this->suspend_screensaver)) {
        return 0;
    }
    if (_this->suspend_screensaver) {
        HUX_DBus_ScreensaverTickle();
    }
    if (!HUX_X11_HAVE_XSS) {
        return 0;
    }
    int dummy, major_version = 0, minor_version = 0;
    // XScreenSaverSuspend needs extension version 1.1: 1.0 is turned away, 1.1 and 2.0 pass. A
    // server without it still yields 0, not an error.
    if (!X11_XScreenSaverQueryExtension(display, &dummy, &dummy) ||
        !X11_XScreenSaverQueryVersion(display, &major_version, &minor_version) || major_version < 1 ||
        (major_version == 1 && minor_version < 1)) {
        return 0;
    }
    X11_XScreenSaverSuspend(display, _this->suspend_screensaver);
    X11_XResetScreenSaver(display);
    return 0;
}
