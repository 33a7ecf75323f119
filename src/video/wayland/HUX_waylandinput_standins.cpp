/* Stand-ins for the seat, cursor and keyboard code of the Wayland driver:
   the pump and the wait read and dispatch the connection, the wake-up is a
   wl_display.sync, the input globals are bound and released, and nothing
   else of input is served. */
#include "HUX_waylandevents_c.h"

#include "core/unix/HUX_poll.h"
#include "events/HUX_events_c.h"

#include <errno.h>

#include <algorithm>

// Binds the registry's input globals into Wayland_VideoData, releases them again, and moves events
// between the connection and their handlers. The pump and the wait share one pattern: flush
// requests, announce a read, then read or cancel it, and dispatch what was queued. A wake-up sent
// from elsewhere works through the same connection, since the compositor's reply makes the waiting
// descriptor readable. Pointer constraints and keyboard grabs are refused, and their releases
// succeed because nothing was taken.
template <typename T>
static T *Bind(Wayland_VideoData *data, uint32_t id, const struct wl_interface *interface, uint32_t version)
{
    return (T *)wl_registry_bind(data->registry, id, interface, version);
}

HUX_INTERNAL void Wayland_display_add_input(Wayland_VideoData *data, uint32_t id, uint32_t version)
{
    // Without memory the seat is not bound and data->seat_input is left as it was.
    Wayland_Input *input = (Wayland_Input *)HUX_calloc(1, sizeof(*input));
    if (!input) {
        return;
    }
    input->video_data = data;
    // Binding above the advertised version is a protocol error, and 5 is the highest asked for
    // here: an offer of 7 binds 5, an offer of 3 binds 3.
    input->seat = Bind<struct wl_seat>(data, id, &wl_seat_interface, std::min<uint32_t>(version, 5));
    data->seat_input = input;
    wl_display_flush(data->display);
}

HUX_INTERNAL void Wayland_display_destroy_input(Wayland_VideoData *data)
{
    // The seat's proxy goes before the record that holds its pointer. Clearing seat_input makes a
    // second call do nothing.
    Wayland_Input *input = data->seat_input;
    if (!input) {
        return;
    }
    if (input->seat) {
        wl_seat_destroy(input->seat);
    }
    HUX_free(input);
    data->seat_input = NULL;
}

HUX_INTERNAL void Wayland_display_add_relative_pointer_manager(Wayland_VideoData *data, uint32_t id)
{
    data->relative_pointer_manager =
        Bind<struct zwp_relative_pointer_manager_v1>(data, id, &zwp_relative_pointer_manager_v1_interface, 1);
}

HUX_INTERNAL void Wayland_display_destroy_relative_pointer_manager(Wayland_VideoData *data)
{
    Wayland_Destroy(data->relative_pointer_manager, zwp_relative_pointer_manager_v1_destroy);
}

HUX_INTERNAL void Wayland_display_add_pointer_constraints(Wayland_VideoData *data, uint32_t id)
{
    data->pointer_constraints =
        Bind<struct zwp_pointer_constraints_v1>(data, id, &zwp_pointer_constraints_v1_interface, 1);
}

HUX_INTERNAL void Wayland_display_destroy_pointer_constraints(Wayland_VideoData *data)
{
    Wayland_Destroy(data->pointer_constraints, zwp_pointer_constraints_v1_destroy);
}

HUX_INTERNAL void Wayland_add_text_input_manager(Wayland_VideoData *data, uint32_t id, uint32_t version)
{
    (void)version;
    // Version 1 can be bound whatever the compositor advertises, so the offered version is not
    // consulted.
    data->text_input_manager =
        Bind<struct zwp_text_input_manager_v3>(data, id, &zwp_text_input_manager_v3_interface, 1);
}

HUX_INTERNAL void Wayland_add_data_device_manager(Wayland_VideoData *data, uint32_t id, uint32_t version)
{
    // Capped at 3 in the same way as the seat: an offer of 2 stays 2.
    data->data_device_manager = Bind<struct wl_data_device_manager>(data, id, &wl_data_device_manager_interface,
                                                                    std::min<uint32_t>(version, 3));
}

HUX_INTERNAL void Wayland_add_primary_selection_device_manager(Wayland_VideoData *data, uint32_t id,
                                                               uint32_t version)
{
    (void)version;
    data->primary_selection_device_manager = Bind<struct zwp_primary_selection_device_manager_v1>(
        data, id, &zwp_primary_selection_device_manager_v1_interface, 1);
}

HUX_INTERNAL void Wayland_input_add_tablet(Wayland_Input *input, struct zwp_tablet_manager_v2 *tablet_manager)
{
    (void)input;
    (void)tablet_manager;
}

HUX_INTERNAL void Wayland_touch_create(Wayland_VideoData *data, uint32_t id)
{
    // A repeated announcement replaces the earlier record; without this its proxy and memory would
    // be lost when qt_touch is overwritten.
    Wayland_touch_destroy(data);
    Wayland_QtTouch *touch = (Wayland_QtTouch *)HUX_calloc(1, sizeof(*touch));
    if (!touch) {
        return;
    }
    touch->proxy = Bind<struct qt_touch_extension>(data, id, &qt_touch_extension_interface, 1);
    data->qt_touch = touch;
}

HUX_INTERNAL void Wayland_touch_destroy(Wayland_VideoData *data)
{
    // Works with no record and with a record whose bind gave no proxy, so Wayland_touch_create can
    // call it unconditionally.
    if (data->qt_touch) {
        if (data->qt_touch->proxy) {
            qt_touch_extension_destroy(data->qt_touch->proxy);
        }
        HUX_free(data->qt_touch);
        data->qt_touch = NULL;
    }
}

/* A failed dispatch loses the connection: one quit event, once. */
static void CheckDispatch(HUX_VideoDevice *_this, int result)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    // The tests run left to right: a reconnect is attempted only after a failure and only while
    // the connection is not yet given up. A successful reconnect sends no quit.
    if (result < 0 && !data->disconnected && !Wayland_VideoReconnect(_this)) {
        data->disconnected = 1;
        HUX_SendQuit();
    }
}

HUX_INTERNAL void Wayland_PumpEvents(HUX_VideoDevice *_this)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    if (data->libdecor) {
        libdecor_dispatch(data->libdecor, 0);
    }
    wl_display_flush(data->display);
    // Nonzero means events are already queued, so reading is skipped and they are dispatched
    // below. After a zero, the read must be either carried out or cancelled, or other threads
    // reading this display would block.
    if (wl_display_prepare_read(data->display) == 0) {
        // A timeout of 0 only polls, so the pump does not block when the socket is empty.
        if (HUX_IOReady(wl_display_get_fd(data->display), HUX_IOR_READ, 0) > 0) {
            wl_display_read_events(data->display);
        } else {
            wl_display_cancel_read(data->display);
        }
    }
    CheckDispatch(_this, wl_display_dispatch_pending(data->display));
}

// Runs handlers for queued events and turns the count into a wait result: 0 or 6 dispatched both
// give 1, and a negative failure is passed on.
static int DispatchQueued(Wayland_VideoData *data)
{
    if (data->libdecor) {
        libdecor_dispatch(data->libdecor, 0);
    }
    const int result = wl_display_dispatch_pending(data->display);
    return result < 0 ? result : 1;
}

HUX_INTERNAL int Wayland_WaitEventTimeout(HUX_VideoDevice *_this, int timeout)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    // Requests still in the buffer must go out before sleeping, or the compositor could not send
    // the replies being waited for.
    wl_display_flush(data->display);
    // With events already queued the socket may stay silent, so they are dispatched at once
    // instead of waiting.
    if (wl_display_prepare_read(data->display) != 0) {
        return DispatchQueued(data);
    }
    // HUX_IOR_NO_RETRY lets a signal end the wait instead of restarting it.
    const int ready = HUX_IOReady(wl_display_get_fd(data->display), HUX_IOR_READ | HUX_IOR_NO_RETRY, timeout);
    if (ready > 0) {
        wl_display_read_events(data->display);
        return DispatchQueued(data);
    }
    // Neither a timeout nor a failed wait reads anything, so the announced read is withdrawn here
    // for both.
    wl_display_cancel_read(data->display);
    if (ready == 0) {
        return 0;
    }
    return errno == EINTR ? 1 : ready;
}

static void wakeup_done(void *data, struct wl_callback *callback, uint32_t serial)
{
    (void)data;
    (void)serial;
    // A sync callback fires once, so its proxy is freed here; nothing else keeps a pointer to it.
    wl_callback_destroy(callback);
}

static const struct wl_callback_listener wakeup_listener = { wakeup_done };

HUX_INTERNAL void Wayland_SendWakeupEvent(HUX_VideoDevice *_this, HUX_Window *window)
{
    (void)window;
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    // The compositor answers a sync with a done event, and those bytes end the poll in
    // Wayland_WaitEventTimeout.
    struct wl_callback *callback = wl_display_sync(data->display);
    if (callback) {
        wl_callback_add_listener(callback, &wakeup_listener, NULL);
    }
    // Without the flush the sync could sit in the client's buffer while the waiting thread sleeps
    // on.
    wl_display_flush(data->display);
}

HUX_INTERNAL int Wayland_input_lock_pointer(Wayland_Input *input)
{
    (void)input;
    // Refusal tells the caller that the pointer still moves freely; the matching unlock returns 0
    // as there is nothing to undo.
    return -1;
}

HUX_INTERNAL int Wayland_input_unlock_pointer(Wayland_Input *input)
{
    (void)input;
    return 0;
}

HUX_INTERNAL int Wayland_input_confine_pointer(Wayland_Input *input, HUX_Window *window)
{
    (void)input;
    (void)window;
    return -1;
}

HUX_INTERNAL int Wayland_input_unconfine_pointer(Wayland_Input *input, HUX_Window *window)
{
    (void)input;
    (void)window;
    return 0;
}

HUX_INTERNAL int Wayland_input_grab_keyboard(HUX_Window *window, Wayland_Input *input)
{
    (void)window;
    (void)input;
    return -1;
}

HUX_INTERNAL int Wayland_input_ungrab_keyboard(HUX_Window *window)
{
    (void)window;
    return 0;
}

HUX_INTERNAL void Wayland_InitMouse(void)
{
}

HUX_INTERNAL void Wayland_FiniMouse(Wayland_VideoData *data)
{
    (void)data;
}

HUX_INTERNAL int Wayland_InitKeyboard(HUX_VideoDevice *_this)
{
    (void)_this;
    // Success with no work done, so a missing keyboard does not stop video from starting.
    return 0;
}

HUX_INTERNAL void Wayland_QuitKeyboard(HUX_VideoDevice *_this)
{
    (void)_this;
}
