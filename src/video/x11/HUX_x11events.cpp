/* The X11 event dispatcher: keys and text, pointer, focus, window state,
   keymap changes and window-manager messages, and the routing of
   clipboard, drag-and-drop, XRandR and XInput2 traffic. */
#include "HUX_internal.h"

#include "HUX_x11events.h"

#include "core/linux/HUX_ime.h"
#include "events/HUX_events_c.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"
#include "HUX_x11clipboard.h"
#include "HUX_x11dnd.h"
#include "HUX_x11errortrap.h"
#include "HUX_x11keyboard.h"
#include "HUX_x11modes.h"
#include "HUX_x11window.h"
#include "HUX_x11xinput2.h"

namespace {

// Turns X events into the library's own events. X11_DispatchEvent lets the input method filter an
// event first, then serves extension and clipboard traffic, and finally finds the window's data
// and switches on the type; events without a known window go to HandleWindowless. A key that the
// input method took is remembered in videodata, so HandleKey does not report its press twice. The
// window's data holds what later events are compared with, such as the last configuration, a
// postponed focus change and the time of the last focus gain.
constexpr int KEY_TEXT_SIZE = 32;
// A press that comes sooner than this after a focus gain is taken as the click that gave the
// focus.
constexpr int FOCUS_CLICK_MS = 10;
// How far ahead the deadline of a focus change is set when it arrives during a mode switch.
constexpr int MODE_SWITCH_FOCUS_DELAY_MS = 200;

constexpr int SCANCODE_SCROLLLOCK = 71;
constexpr int SCANCODE_NUMLOCK = 83;
/* Left control to right GUI, and the mode key. */
constexpr int KEY_LCTRL = 0x400000E0;
constexpr int KEY_RGUI = 0x400000E7;
constexpr int KEY_MODE = 0x40000101;

}  // namespace

static_assert(sizeof(HUX_SysWMmsg) <= HUX_SYSWMMSG_SIZE, "the queue keeps the whole message");

namespace {

// The query leaves the event's state as it is.
bool TextInputEnabled(void)
{
    return HUX_EventState(HUX_TEXTINPUT, HUX_QUERY) == HUX_ENABLE;
}

bool InRelativeMode(void)
{
    return HUX_GetMouse()->relative_mode;
}

/* Relative motion comes from XInput2 raw events, not from core motion. */
bool RawRelativeMode(void)
{
    const HUX_Mouse *mouse = HUX_GetMouse();
    return mouse->relative_mode && !mouse->relative_mode_warp;
}

// A linear search that accepts a missing array and empty entries. Null tells the dispatcher to
// treat the event as windowless.
X11_WindowData *FindWindowData(const X11_VideoData *videodata, Window w)
{
    if (!videodata->windows) {
        return nullptr;
    }
    for (int i = 0; i < videodata->window_count; ++i) {
        X11_WindowData *data = videodata->windows[i];
        if (data && data->x_window == w) {
            return data;
        }
    }
    return nullptr;
}

// Passes the raw event on to the application, and does no copying when those events are switched
// off.
void SendSysWM(const XEvent *xevent)
{
    if (HUX_EventState(HUX_SYSWMEVENT, HUX_QUERY) != HUX_ENABLE) {
        return;
    }
    HUX_SysWMmsg wmmsg;
    HUX_zero(wmmsg);
    HUX_VERSION(&wmmsg.version);
    wmmsg.subsystem = HUX_SYSWM_X11;
    wmmsg.event = *xevent;
    HUX_SendSysWMEvent(&wmmsg);
}

// Returns False for each event, so the search runs over the whole queue and removes nothing; a hit
// is reported through args[1]. A release at time 5000 matches a press of the same key at 5000 or
// 5001. A press at 4999 does not match, because the unsigned difference becomes huge.
Bool KeyRepeatCheckIfEvent(Display *, XEvent *chkev, XPointer arg)
{
    XEvent **args = (XEvent **)arg;
    const XEvent *release = args[0];
    if (chkev->type == KeyPress && chkev->xkey.keycode == release->xkey.keycode &&
        (unsigned long)(chkev->xkey.time - release->xkey.time) <= 1) {
        args[1] = chkev;
    }
    return False;
}

// When a mapped window is reparented, the server sends an unmap, a reparent and a map event for
// the one request, so they share its serial. Returning true makes XCheckIfEvent take the event off
// the queue.
Bool isReparentNotify(Display *, XEvent *ev, XPointer arg)
{
    const XEvent *unmap = (const XEvent *)arg;
    return ev->type == ReparentNotify && ev->xreparent.window == unmap->xunmap.window &&
        ev->xreparent.serial == unmap->xunmap.serial;
}

Bool isMapNotify(Display *, XEvent *ev, XPointer arg)
{
    const XEvent *unmap = (const XEvent *)arg;
    return ev->type == MapNotify && ev->xmap.window == unmap->xunmap.window && ev->xmap.serial == unmap->xunmap.serial;
}

// Asks the window manager to carry on the drag by sending _NET_WM_MOVERESIZE to the root window.
// From here on the manager moves or sizes the window, and the results come back as ordinary
// configure events.
void InitiateWindowMoveOrResize(HUX_VideoDevice *_this, const X11_WindowData *data, const HUX_Point *point, long action)
{
    Display *display = X11_Video(_this)->display;
    const HUX_Window *window = data->window;
    // The button press gave this client an automatic pointer grab. It must be released first, or
    // the window manager could not grab the pointer for the drag.
    X11_XUngrabPointer(display, CurrentTime);
    X11_XFlush(display);
    XEvent evt;
    HUX_zero(evt);
    evt.xclient.type = ClientMessage;
    evt.xclient.window = data->x_window;
    evt.xclient.message_type = X11_XInternAtom(display, "_NET_WM_MOVERESIZE", True);
    evt.xclient.format = 32;
    // The message wants root coordinates: a window at (100, 50) pressed at (20, 10) sends (120,
    // 60).
    evt.xclient.data.l[0] = window->x + point->x;
    evt.xclient.data.l[1] = window->y + point->y;
    evt.xclient.data.l[2] = action;
    evt.xclient.data.l[3] = Button1;
    evt.xclient.data.l[4] = 0;
    X11_XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &evt);
    X11_XSync(display, False);
}

void InitiateWindowMove(HUX_VideoDevice *_this, const X11_WindowData *data, const HUX_Point *point)
{
    InitiateWindowMoveOrResize(_this, data, point, 8 /* _NET_WM_MOVERESIZE_MOVE */);
}

void InitiateWindowResize(HUX_VideoDevice *_this, const X11_WindowData *data, const HUX_Point *point, int direction)
{
    // Only 0 to 7 are resize directions; 8 would start a move instead.
    if (direction < 0 || direction > 7) {
        return;
    }
    InitiateWindowMoveOrResize(_this, data, point, direction);
}

/* _NET_WM_MOVERESIZE directions of the resize results, from top-left. */
constexpr int DIRECTIONS[] = {0, 1, 2, 3, 4, 5, 6, 7};

// Asks the application's callback what the pressed point stands for. True means that the press
// started a move or resize and must not be reported as a button.
HUX_bool ProcessHitTest(HUX_VideoDevice *_this, const X11_WindowData *data, const XEvent *xev)
{
    HUX_Window *window = data->window;
    if (!window->hit_test) {
        return HUX_FALSE;
    }
    const HUX_Point point = {xev->xbutton.x, xev->xbutton.y};
    const HUX_HitTestResult rc = window->hit_test(window, &point, window->hit_test_data);
    if (rc == HUX_HITTEST_DRAGGABLE) {
        InitiateWindowMove(_this, data, &point);
        return HUX_TRUE;
    }
    // The range test and the subtraction rely on the resize results being consecutive and in the
    // order of the table, so the top-left result gives index 0.
    if (rc >= HUX_HITTEST_RESIZE_TOPLEFT && rc <= HUX_HITTEST_RESIZE_LEFT) {
        InitiateWindowResize(_this, data, &point, DIRECTIONS[rc - HUX_HITTEST_RESIZE_TOPLEFT]);
        return HUX_TRUE;
    }
    return HUX_FALSE;
}

// Finds which modifier bit a key is bound to, as the server can assign Num Lock and Scroll Lock
// freely. The result is 0 when the key is bound to none, and a test against that mask is then
// false.
int ModifierMaskOf(HUX_VideoDevice *_this, HUX_Scancode wanted)
{
    X11_VideoData *videodata = X11_Video(_this);
    XModifierKeymap *xmods = X11_XGetModifierMapping(videodata->display);
    if (!xmods) {
        return 0;
    }
    int mask = 0;
    const int n = xmods->max_keypermod;
    // Rows 0 to 2 are Shift, Lock and Control; rows 3 to 7 are Mod1 to Mod5. A key found in row 4
    // gives 1 << 4 = 16, which is Mod2Mask. The break leaves only the inner loop, so a later row
    // with the same key wins.
    for (int i = 3; i < 8; ++i) {
        for (int j = 0; j < n; ++j) {
            // Each row has max_keypermod places: with 4 of them, row 4 starts at index 16.
            const KeyCode kc = xmods->modifiermap[i * n + j];
            if (videodata->keycode_to_scancode[kc] == (uint32_t)wanted) {
                mask = 1 << i;
                break;
            }
        }
    }
    X11_XFreeModifiermap(xmods);
    return mask;
}

/* The text of a key press through the input context; a text longer than
   the buffer is looked up again into one of its size. */
int LookupWithContext(XIC xic, XKeyEvent *event, char *buffer, int size, char **longtext, KeySym *keysym)
{
    Status status = 0;
    // Xutf8LookupString does not terminate the text, so one byte is held back for that.
    int len = X11_Xutf8LookupString(xic, event, buffer, size - 1, keysym, &status);
    // On overflow the return value is the size needed: a text of 40 bytes does not fit the 31
    // usable ones, so 41 are allocated and 40 offered to the second lookup.
    if (status == XBufferOverflow && len > 0) {
        char *big = (char *)HUX_malloc((size_t)len + 1);
        if (big) {
            len = X11_Xutf8LookupString(xic, event, big, len, keysym, &status);
            if (status == XLookupChars || status == XLookupBoth) {
                big[len > 0 ? len : 0] = '\0';
                *longtext = big;
                return len;
            }
            HUX_free(big);
        }
        buffer[0] = '\0';
        return 0;
    }
    // The other statuses mean no text, though a keysym may have been found.
    if (status != XLookupChars && status != XLookupBoth) {
        len = 0;
    }
    buffer[len > 0 ? len : 0] = '\0';
    return len;
}

// Looks up text and keysym, offers the key to the input method, and reports what it leaves over. A
// key the input method consumes sends neither key nor text, but a press still counts as user
// activity.
void HandleKey(HUX_VideoDevice *_this, X11_WindowData *data, XEvent *xevent)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    const KeyCode keycode = (KeyCode)xevent->xkey.keycode;
    char text[KEY_TEXT_SIZE];
    char *longtext = nullptr;
    KeySym keysym = NoSymbol;
    // The plain lookup leaves the buffer untouched when it finds no text, so it has to start out
    // empty.
    HUX_zero(text);

    // Xutf8LookupString is defined for key presses only, so releases take the plain lookup, as
    // does a window without an input context.
    if (HUX_X11_HAVE_UTF8 && data->xic && xevent->type == KeyPress) {
        LookupWithContext(data->xic, &xevent->xkey, text, sizeof(text), &longtext, &keysym);
    } else {
        XLookupStringAsUTF8(&xevent->xkey, text, sizeof(text), &keysym, nullptr);
    }
    const char *typed = longtext ? longtext : text;

    HUX_bool consumed = HUX_FALSE;
    if (TextInputEnabled()) {
        // Both presses and releases are offered, so the input method can follow keys that are held
        // down.
        consumed = HUX_IME_ProcessKeyEvent((uint32_t)keysym, keycode, xevent->type == KeyPress ? 1 : 0);
    }

    if (!consumed) {
        if (xevent->type == KeyPress) {
            // Same code and same time mean that X11_DispatchEvent has already reported this press
            // when the event was filtered; only its text is new.
            if (keycode != videodata->filtered_keycode || xevent->xkey.time != videodata->filtered_key_time) {
                HUX_SendKeyboardKey(HUX_PRESSED, (HUX_Scancode)videodata->keycode_to_scancode[keycode]);
            }
            if (*typed) {
                HUX_SendKeyboardText(typed);
            }
        } else if (!X11_KeyRepeat(display, xevent)) {
            HUX_SendKeyboardKey(HUX_RELEASED, (HUX_Scancode)videodata->keycode_to_scancode[keycode]);
        }
    }
    HUX_free(longtext);

    if (xevent->type == KeyPress) {
        X11_UpdateUserTime(data, xevent->xkey.time);
    }
}

// Sorts a press into wheel, hit test or button, in that order, since X reports wheel steps as
// buttons. A press used by the hit test returns early and does not touch the user time.
void HandleButtonPress(HUX_VideoDevice *_this, X11_WindowData *data, XEvent *xevent)
{
    Display *display = X11_Video(_this)->display;
    HUX_Window *window = data->window;
    int xticks = 0, yticks = 0;
    if (X11_IsWheelEvent(display, xevent, &xticks, &yticks)) {
        // X11_IsWheelEvent counts button 6 as +1, and the horizontal sign is turned here, so
        // button 6 sends -1 and button 7 sends +1.
        HUX_SendMouseWheel(window, 0, (float)-xticks, (float)yticks, HUX_MOUSEWHEEL_NORMAL);
    } else {
        unsigned int button = xevent->xbutton.button;
        if (button == Button1 && ProcessHitTest(_this, data, xevent)) {
            HUX_SendWindowEvent(window, HUX_WINDOWEVENT_HIT_TEST, 0, 0);
            return;
        }
        if (button > 7) {
            // Closes the gap left by the wheel buttons: button 8 becomes HUX_BUTTON_X1 and button
            // 9 the number after it. HandleButtonRelease does the same, so press and release
            // agree.
            button -= 8 - HUX_BUTTON_X1;
        }
        HUX_bool ignore_click = HUX_FALSE;
        if (data->focus_in_tick) {
            const uint32_t now = HUX_GetTicks();
            // Focus at tick 1000 makes a press at 1005 leave 5, which is ignored unless the hint
            // allows it, while a press at 1010 leaves 0 and is sent. The signed difference keeps
            // this right when the counter wraps.
            if ((int32_t)((data->focus_in_tick + FOCUS_CLICK_MS) - now) > 0) {
                ignore_click = !HUX_GetHintBoolean("HUX_MOUSE_FOCUS_CLICKTHROUGH", HUX_FALSE);
            }
            // Cleared at the first button press after the focus gain, so later presses skip the
            // test.
            data->focus_in_tick = 0;
        }
        if (!ignore_click) {
            HUX_SendMouseButton(window, 0, HUX_PRESSED, (uint8_t)button);
        }
    }
    X11_UpdateUserTime(data, xevent->xbutton.time);
}

void HandleButtonRelease(HUX_VideoDevice *_this, X11_WindowData *data, const XEvent *xevent)
{
    int xticks = 0, yticks = 0;
    // The step was already reported at the press, so the release that follows it is dropped.
    if (X11_IsWheelEvent(X11_Video(_this)->display, xevent, &xticks, &yticks)) {
        return;
    }
    unsigned int button = xevent->xbutton.button;
    if (button > 7) {
        button -= 8 - HUX_BUTTON_X1;
    }
    HUX_SendMouseButton(data->window, 0, HUX_RELEASED, (uint8_t)button);
}

// Applies a focus change at once, or stores it while a display mode switch is running, since such
// a switch can move the focus back and forth.
void HandleFocus(HUX_VideoDevice *_this, X11_WindowData *data, const XEvent *xevent)
{
    const XFocusChangeEvent *focus = &xevent->xfocus;
    // Grabs borrow the keyboard for a while, an inferior detail stays inside the window, and the
    // pointer detail comes from where the pointer is. None of these changes which window has the
    // focus.
    if (focus->mode == NotifyGrab || focus->mode == NotifyUngrab || focus->detail == NotifyInferior ||
        focus->detail == NotifyPointer) {
        return;
    }
    const bool in = xevent->type == FocusIn;
    if (X11_Video(_this)->mode_switch_deadline) {
        data->deferred_focus = in ? X11_FOCUS_IN : X11_FOCUS_OUT;
        // A later change overwrites the stored one and starts the delay again: a focus-out at 5000
        // is due at 5200, but a focus-in at 5100 replaces it and is due at 5300.
        data->deferred_focus_deadline = HUX_GetTicks() + MODE_SWITCH_FOCUS_DELAY_MS;
    } else {
        // An older postponed change is dropped, so it cannot override the one applied now.
        data->deferred_focus = X11_FOCUS_NONE;
        data->deferred_focus_deadline = 0;
        if (in) {
            X11_DispatchFocusIn(_this, data);
        } else {
            X11_DispatchFocusOut(_this, data);
        }
    }
    if (in) {
        // Set even when the change itself is postponed, because the click that gave the focus can
        // follow right away.
        data->focus_in_tick = HUX_GetTicks();
    } else if (data->barrier_active) {
        X11_ConfineCursorWithFlags(_this, data->window, nullptr, X11_BARRIER_FROM_EVENT);
    }
}

// Brings the position into root coordinates, then reports a move and a resize separately, each
// only if its values differ from the last event.
void HandleConfigure(HUX_VideoDevice *_this, X11_WindowData *data, XEvent *xevent)
{
    X11_VideoData *videodata = X11_Video(_this);
    XConfigureEvent *configure = &xevent->xconfigure;
    if (!configure->send_event) {
        /* Relative to the frame: moved onto the root window. A window the
           server cannot list keeps the coordinates it came with. */
        Window root, parent, *children = nullptr;
        unsigned int nchildren = 0;
        // The parent is all that is needed; the list of children is allocated by Xlib and has to
        // be freed. Synthetic events skip this step, since a window manager sends them in root
        // coordinates already.
        if (X11_XQueryTree(videodata->display, configure->window, &root, &parent, &children, &nchildren)) {
            if (children) {
                X11_XFree(children);
            }
            Window child;
            int x = configure->x, y = configure->y;
            // With a frame at (300, 200) on the root and the window at (4, 24) inside it, the
            // result is (304, 224).
            if (X11_XTranslateCoordinates(configure->display, parent, DefaultRootWindow(configure->display),
                                          configure->x, configure->y, &x, &y, &child)) {
                configure->x = x;
                configure->y = y;
            }
        }
    }
    if (configure->x != data->last_configure.x || configure->y != data->last_configure.y) {
        HUX_SendWindowEvent(data->window, HUX_WINDOWEVENT_MOVED, configure->x, configure->y);
        if (TextInputEnabled()) {
            HUX_IME_UpdateTextRect(nullptr);
        }
    }
    if (configure->width != data->last_configure.width || configure->height != data->last_configure.height) {
        HUX_SendWindowEvent(data->window, HUX_WINDOWEVENT_RESIZED, configure->width, configure->height);
    }
    // Stored after the translation, so the next event is compared in the same coordinates. Storing
    // it earlier would make an unmoved window look moved.
    data->last_configure = *configure;
}

// Reacts to properties the window manager or the keyboard tools change on the window: its state,
// the keyboard layout and the size of its frame.
void HandleProperty(HUX_VideoDevice *_this, X11_WindowData *data, const XEvent *xevent)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    HUX_Window *window = data->window;
    const Atom atom = xevent->xproperty.atom;

    // Until there has been user input, the first property change supplies a server time to start
    // from.
    if (!data->last_user_time) {
        data->last_user_time = xevent->xproperty.time;
    }

    if (atom == videodata->_NET_WM_STATE) {
        const uint32_t flags = X11_GetNetWMState(_this, window, xevent->xproperty.window);
        // The exclusive or keeps the bits in which the server's state and the window's flags
        // differ, so a state that is already known sends nothing.
        const uint32_t changed = flags ^ window->flags;
        // A change of fullscreen alone also lands here, and a window that is not hidden then goes
        // through the map handling again.
        if (changed & (HUX_WINDOW_HIDDEN | HUX_WINDOW_FULLSCREEN)) {
            if (flags & HUX_WINDOW_HIDDEN) {
                X11_DispatchUnmapNotify(data);
            } else {
                X11_DispatchMapNotify(data);
            }
        }
        if (changed & HUX_WINDOW_MAXIMIZED) {
            HUX_SendWindowEvent(
                window, (flags & HUX_WINDOW_MAXIMIZED) ? HUX_WINDOWEVENT_MAXIMIZED : HUX_WINDOWEVENT_RESTORED, 0, 0);
        }
    } else if (atom == videodata->XKLAVIER_STATE) {
        X11_UpdateKeymap(_this, HUX_TRUE);
    } else if (atom == videodata->_NET_FRAME_EXTENTS) {
        unsigned char *property = nullptr;
        unsigned long nitems = 0;
        if (X11_GetProperty(display, data->x_window, videodata->_NET_FRAME_EXTENTS, 16, XA_CARDINAL, 32, 4, &property,
                            &nitems)) {
            if (nitems == 4) {
                // Xlib returns format 32 items as longs, so the array must be read as long even
                // where that is 64 bits. The order is left, right, top, bottom.
                const long *extents = (const long *)property;
                data->frame_left = (int)extents[0];
                data->frame_right = (int)extents[1];
                data->frame_top = (int)extents[2];
                data->frame_bottom = (int)extents[3];
            }
            X11_XFree(property);
        }
    }
}

// Drag-and-drop messages are tried first, because they have message types of their own; what
// remains must be a WM_PROTOCOLS message in format 32.
void HandleClientMessage(HUX_VideoDevice *_this, X11_WindowData *data, XEvent *xevent)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    if (X11_HandleXdndMessage(_this, data, &xevent->xclient)) {
        return;
    }
    if (xevent->xclient.message_type != videodata->WM_PROTOCOLS || xevent->xclient.format != 32) {
        return;
    }
    const Atom protocol = (Atom)xevent->xclient.data.l[0];
    if (protocol == videodata->_NET_WM_PING) {
        const Window root = DefaultRootWindow(display);
        // The reply to a ping is the same message with the window changed to the root, sent back
        // to show that the program still responds. The other fields must stay as they came.
        xevent->xclient.window = root;
        X11_XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, xevent);
    } else if (protocol == videodata->WM_DELETE_WINDOW) {
        // Closing is only requested; the window is not destroyed here.
        HUX_SendWindowEvent(data->window, HUX_WINDOWEVENT_CLOSE, 0, 0);
    } else if (protocol == videodata->WM_TAKE_FOCUS) {
        HUX_SendWindowEvent(data->window, HUX_WINDOWEVENT_TAKE_FOCUS, 0, 0);
    }
}

// Tells a real unmap from one caused by reparenting. In the second case the matching reparent and
// map events are taken off the queue, so the window is reported neither hidden nor shown.
void HandleUnmap(HUX_VideoDevice *_this, X11_WindowData *data, XEvent *xevent)
{
    Display *display = X11_Video(_this)->display;
    XEvent ev;
    if (X11_XCheckIfEvent(display, &ev, isReparentNotify, (XPointer)xevent)) {
        X11_XCheckIfEvent(display, &ev, isMapNotify, (XPointer)xevent);
    } else {
        X11_DispatchUnmapNotify(data);
    }
    if (data->barrier_active) {
        X11_ConfineCursorWithFlags(_this, data->window, nullptr, X11_BARRIER_FROM_EVENT);
    }
}

/* Events of the root window and of windows the driver does not know. */
void HandleWindowless(HUX_VideoDevice *_this, XEvent *xevent)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    switch (xevent->type) {
    case KeymapNotify:
        // Key states matter only while one of the windows has the keyboard focus.
        if (HUX_GetKeyboardFocus()) {
            X11_ReconcileKeyboardState(_this);
        }
        break;
    case MappingNotify:
        // Xlib's cached tables need a refresh for keyboard and modifier changes, not for pointer
        // ones. It has to come before X11_UpdateKeymap, which runs in each case.
        if (xevent->xmapping.request == MappingKeyboard || xevent->xmapping.request == MappingModifier) {
            X11_XRefreshKeyboardMapping(&xevent->xmapping);
        }
        X11_UpdateKeymap(_this, HUX_TRUE);
        break;
    case PropertyNotify: {
        if (!videodata->windows) {
            break;
        }
        /* A synthetic event may name an atom that does not exist. */
        X11_BeginErrorTrap(display);
        char *name = X11_XGetAtomName(display, xevent->xproperty.atom);
        X11_EndErrorTrap(display);
        if (!name) {
            break;
        }
        static const char prefix[] = "_ICC_PROFILE";
        const size_t plen = sizeof(prefix) - 1;
        if (HUX_strncmp(name, prefix, plen) == 0) {
            const size_t len = HUX_strlen(name);
            for (int i = 0; i < videodata->window_count; ++i) {
                X11_WindowData *data = videodata->windows[i];
                if (!data) {
                    continue;
                }
                XWindowAttributes attrib;
                HUX_zero(attrib);
                // A window whose attributes cannot be read is left out, and the others are still
                // checked.
                if (!X11_XGetWindowAttributes(display, data->x_window, &attrib)) {
                    continue;
                }
                const int screen = X11_XScreenNumberOfScreen(attrib.screen);
                // The profile of screen 0 has the bare name, and other screens add an underscore
                // and their number. For "_ICC_PROFILE_1" the prefix is 12 characters and the
                // length 14, so the digit at offset 13 is compared with the window's screen 1.
                if ((screen == 0 && len == plen) ||
                    (len > plen + 1 && name[plen] == '_' && HUX_atoi(name + plen + 1) == screen)) {
                    HUX_SendWindowEvent(data->window, HUX_WINDOWEVENT_ICCPROF_CHANGED, 0, 0);
                }
            }
        }
        X11_XFree(name);
        break;
    }
    default: break;
    }
}

// The event carries only a cookie; its data must be fetched before use and released after. Both
// consumers run in between, because the data belongs to Xlib. An event without data is dropped.
void HandleGenericEvent(X11_VideoData *videodata, XEvent *xevent)
{
    XGenericEventCookie *cookie = &xevent->xcookie;
    if (!X11_XGetEventData(videodata->display, cookie)) {
        return;
    }
    X11_HandleXinput2Event(videodata, cookie);
    SendSysWM(xevent);
    X11_XFreeEventData(videodata->display, cookie);
}

}  // namespace

// X sends wheel steps as buttons 4 to 7: 4 and 5 are up and down, 6 and 7 are horizontal. The
// ticks are set to 0 for other buttons.
HUX_INTERNAL HUX_bool X11_IsWheelEvent(Display *, const XEvent *event, int *xticks, int *yticks)
{
    *xticks = *yticks = 0;
    switch (event->xbutton.button) {
    case 4: *yticks = 1; return HUX_TRUE;
    case 5: *yticks = -1; return HUX_TRUE;
    case 6: *xticks = 1; return HUX_TRUE;
    case 7: *xticks = -1; return HUX_TRUE;
    default: return HUX_FALSE;
    }
}

HUX_INTERNAL HUX_bool X11_KeyRepeat(Display *display, XEvent *event)
{
    XEvent *args[2] = {event, nullptr};
    // XPending also reads what has arrived on the connection, so a press sent together with the
    // release is in the queue before the search.
    if (X11_XPending(display)) {
        XEvent dummy;
        X11_XCheckIfEvent(display, &dummy, KeyRepeatCheckIfEvent, (XPointer)args);
    }
    return args[1] != nullptr;
}

// Core lookup yields Latin-1, so the bytes are converted in place to UTF-8: the single byte E9
// becomes C3 A9. The text can grow and is then cut to the buffer, and the result is the length
// that fitted. The buffer is not terminated when nothing was found.
HUX_INTERNAL int XLookupStringAsUTF8(XKeyEvent *event, char *buffer, int size, KeySym *keysym, XComposeStatus *status)
{
    int n = X11_XLookupString(event, buffer, size, keysym, status);
    if (n <= 0) {
        return n;
    }
    char *utf8 = HUX_iconv_string("UTF-8", "ISO-8859-1", buffer, (size_t)n);
    if (!utf8) {
        buffer[0] = '\0';
        return 0;
    }
    HUX_strlcpy(buffer, utf8, (size_t)size);
    HUX_free(utf8);
    return (int)HUX_strlen(buffer);
}

// Publishes the time of the last user input, which window managers use to decide whether a new
// window may take the focus. Zero is skipped because it is not a real time, and a repeated time
// saves a request.
HUX_INTERNAL void X11_UpdateUserTime(X11_WindowData *data, Time time)
{
    if (time == 0 || time == data->last_user_time) {
        return;
    }
    const long value = (long)time;
    X11_XChangeProperty(data->video->display, data->x_window, data->video->_NET_WM_USER_TIME, XA_CARDINAL, 32,
                        PropModeReplace, (const unsigned char *)&value, 1);
    data->last_user_time = time;
}

HUX_INTERNAL int X11_GetNumLockModifierMask(HUX_VideoDevice *_this)
{
    return ModifierMaskOf(_this, SCANCODE_NUMLOCK);
}

HUX_INTERNAL int X11_GetScrollLockModifierMask(HUX_VideoDevice *_this)
{
    return ModifierMaskOf(_this, SCANCODE_SCROLLLOCK);
}

// Brings the library's key state in line with the server's, since keys may have changed while
// another window had the focus. Lock states come from the pointer query's modifier mask and held
// keys from a bitmap of all keycodes.
HUX_INTERNAL void X11_ReconcileKeyboardState(HUX_VideoDevice *_this)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    char keys[32];
    HUX_zero(keys);
    X11_XQueryKeymap(display, keys);

    Window junk_window;
    int x, y;
    unsigned int mask;
    // Only the mask is of interest, so the windows and coordinates share dummy variables. When the
    // query fails, the lock states stay as they are.
    if (X11_XQueryPointer(display, DefaultRootWindow(display), &junk_window, &junk_window, &x, &y, &x, &y, &mask)) {
        HUX_ToggleModState(HUX_KMOD_CAPS, (mask & LockMask) ? HUX_TRUE : HUX_FALSE);
        HUX_ToggleModState(HUX_KMOD_NUM, (mask & (unsigned)X11_GetNumLockModifierMask(_this)) ? HUX_TRUE : HUX_FALSE);
        HUX_ToggleModState(HUX_KMOD_SCROLL,
                           (mask & (unsigned)X11_GetScrollLockModifierMask(_this)) ? HUX_TRUE : HUX_FALSE);
    }

    const uint8_t *state = HUX_GetKeyboardState(nullptr);
    for (int keycode = 0; keycode < 256; ++keycode) {
        const HUX_Scancode scancode = (HUX_Scancode)videodata->keycode_to_scancode[keycode];
        // 32 bytes hold 256 bits, one per keycode: keycode 38 is bit 6 of byte 4.
        const bool x11_pressed = (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
        const bool pressed = state[scancode] == HUX_PRESSED;
        if (x11_pressed && !pressed) {
            const HUX_Keycode sym = HUX_GetKeyFromScancode(scancode);
            // Of the keys already held, only modifiers are reported as pressed; a letter held
            // since before the focus gain would otherwise appear as typed here. Releases below
            // have no such limit, so no key stays stuck.
            if ((sym >= KEY_LCTRL && sym <= KEY_RGUI) || sym == KEY_MODE) {
                HUX_SendKeyboardKey(HUX_PRESSED, scancode);
            }
        } else if (!x11_pressed && pressed) {
            HUX_SendKeyboardKey(HUX_RELEASED, scancode);
        }
    }
}

// The focus is set before the key states are compared, so the keys sent by that step follow the
// focus change. An input context exists only for some windows and is told separately.
HUX_INTERNAL void X11_DispatchFocusIn(HUX_VideoDevice *_this, X11_WindowData *data)
{
    HUX_SetKeyboardFocus(data->window);
    X11_ReconcileKeyboardState(_this);
    if (data->xic) {
        X11_XSetICFocus(data->xic);
    }
    HUX_IME_SetFocus(HUX_TRUE);
    if (data->flash_active) {
        X11_FlashWindow(_this, data->window, HUX_FLASH_CANCEL);
    }
}

HUX_INTERNAL void X11_DispatchFocusOut(HUX_VideoDevice *, X11_WindowData *data)
{
    // Another window may have gained the focus already, and then it must not lose it here.
    if (data->window == HUX_GetKeyboardFocus()) {
        HUX_SetKeyboardFocus(nullptr);
    }
    if (data->xic) {
        X11_XUnsetICFocus(data->xic);
    }
    HUX_IME_SetFocus(HUX_FALSE);
}

HUX_INTERNAL void X11_DispatchMapNotify(X11_WindowData *data)
{
    HUX_Window *window = data->window;
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_RESTORED, 0, 0);
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_SHOWN, 0, 0);
    // The flags are read after the two events above, which may have changed them. The grab is
    // renewed only for a visible window with input focus.
    if (!(window->flags & HUX_WINDOW_HIDDEN) && (window->flags & HUX_WINDOW_INPUT_FOCUS)) {
        HUX_UpdateWindowGrab(window);
    }
}

HUX_INTERNAL void X11_DispatchUnmapNotify(X11_WindowData *data)
{
    HUX_SendWindowEvent(data->window, HUX_WINDOWEVENT_HIDDEN, 0, 0);
    HUX_SendWindowEvent(data->window, HUX_WINDOWEVENT_MINIMIZED, 0, 0);
}

// Takes one event through the filters in a fixed order; a branch that returns keeps the event from
// the later ones. The XRandR branch does not return, so its event is also offered as a raw
// message.
HUX_INTERNAL void X11_DispatchEvent(HUX_VideoDevice *_this, XEvent *xevent)
{
    X11_VideoData *videodata = X11_Video(_this);
    HUX_assert(videodata != nullptr);

    const int type = xevent->type;
    // X keycodes start at 8, so 0 is free to mean that this is not a key event.
    const uint8_t keycode = (type == KeyPress || type == KeyRelease) ? (uint8_t)xevent->xkey.keycode : 0;

    if (X11_XFilterEvent(xevent, None) == True) {
        /* The input method took it: the key is reported now, its text
           comes with the unfiltered twin of the same code and time. */
        if (keycode) {
            // HandleKey compares both values with the event that follows, so they are set before
            // the key is sent.
            videodata->filtered_keycode = keycode;
            videodata->filtered_key_time = xevent->xkey.time;
            HUX_SendKeyboardKey(type == KeyPress ? HUX_PRESSED : HUX_RELEASED,
                                (HUX_Scancode)videodata->keycode_to_scancode[keycode]);
        }
        return;
    }

    // Generic events have no window field, so they must leave before the lookup by window.
    if (type == GenericEvent) {
        HandleGenericEvent(videodata, xevent);
        return;
    }

    if (videodata->xrandr_event_base && type == videodata->xrandr_event_base + RRNotify) {
        X11_HandleXRandREvent(_this, xevent);
    }

    SendSysWM(xevent);

    // The hidden window is not in the list of windows; without this test its events would end in
    // HandleWindowless, and a waiting clipboard read would not be released.
    if (videodata->clipboard_window && xevent->xany.window == videodata->clipboard_window) {
        X11_HandleClipboardEvent(_this, xevent);
        return;
    }

    X11_WindowData *data = FindWindowData(videodata, xevent->xany.window);
    if (!data) {
        HandleWindowless(_this, xevent);
        return;
    }
    HUX_Window *window = data->window;

    switch (type) {
    case KeyPress:
    case KeyRelease: HandleKey(_this, data, xevent); break;
    case ButtonPress: HandleButtonPress(_this, data, xevent); break;
    case ButtonRelease: HandleButtonRelease(_this, data, xevent); break;
    case MotionNotify:
        // In raw relative mode XInput2 already delivers the movement, and core motion would count
        // it twice.
        if (!RawRelativeMode()) {
            HUX_SendMouseMotion(window, 0, 0, xevent->xmotion.x, xevent->xmotion.y);
        }
        break;
    case EnterNotify: {
        HUX_Mouse *mouse = HUX_GetMouse();
        HUX_SetMouseFocus(window);
        // The last position is set to the point of entry before a motion is sent, so movement
        // outside the window is not carried in.
        mouse->last_x = xevent->xcrossing.x;
        mouse->last_y = xevent->xcrossing.y;
        if (data->barrier_active && (window->flags & HUX_WINDOW_INPUT_FOCUS)) {
            X11_ConfineCursorWithFlags(_this, window, &data->confine_rect, X11_BARRIER_FROM_EVENT);
        }
        if (!InRelativeMode()) {
            HUX_SendMouseMotion(window, 0, 0, xevent->xcrossing.x, xevent->xcrossing.y);
        }
        HUX_UpdateWindowGrab(window);
        break;
    }
    case LeaveNotify:
        // The last position is sent while the window still has the mouse focus, which is cleared
        // below.
        if (!InRelativeMode()) {
            HUX_SendMouseMotion(window, 0, 0, xevent->xcrossing.x, xevent->xcrossing.y);
        }
        // Grabs and moves into a child window also send leave events, though the pointer has not
        // really left.
        if (xevent->xcrossing.mode != NotifyGrab && xevent->xcrossing.mode != NotifyUngrab &&
            xevent->xcrossing.detail != NotifyInferior) {
            // A fullscreen window keeps its keyboard grab when the pointer leaves it.
            if (!(window->flags & HUX_WINDOW_FULLSCREEN)) {
                X11_SetWindowKeyboardGrab(_this, window, HUX_FALSE);
            }
            HUX_SetMouseFocus(nullptr);
        }
        break;
    case FocusIn:
    case FocusOut: HandleFocus(_this, data, xevent); break;
    case Expose: HUX_SendWindowEvent(window, HUX_WINDOWEVENT_EXPOSED, 0, 0); break;
    case UnmapNotify: HandleUnmap(_this, data, xevent); break;
    case MapNotify:
        X11_DispatchMapNotify(data);
        if (data->barrier_active) {
            X11_ConfineCursorWithFlags(_this, window, &data->confine_rect, X11_BARRIER_FROM_EVENT);
        }
        break;
    case ConfigureNotify: HandleConfigure(_this, data, xevent); break;
    case PropertyNotify: HandleProperty(_this, data, xevent); break;
    // Answers to clipboard reads go to the hidden window and were handled above, so this one can
    // belong to a drop.
    case SelectionNotify: X11_HandleXdndSelectionNotify(_this, data, &xevent->xselection); break;
    case ClientMessage: HandleClientMessage(_this, data, xevent); break;
    default: break;
    }
}
