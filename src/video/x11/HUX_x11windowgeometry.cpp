/* Moving, sizing, showing, stacking and re-styling live X11 windows. Most
   requests go to the window manager, and some watch for its answer. */
#include "HUX_internal.h"

#include "HUX_x11window.h"

#include "core/unix/HUX_poll.h"
#include "events/HUX_events_c.h"
#include "HUX_x11framebuffer.h"
#include "HUX_x11modes.h"

namespace {

// These are the action codes of an EWMH state message. They travel in its first data word, ahead
// of the atoms of the states to change.
constexpr long _NET_WM_STATE_REMOVE = 0L;
constexpr long _NET_WM_STATE_ADD = 1L;

/* How long, and how often, the window manager's answer is looked for. */
constexpr int SETTLE_TIMEOUT_MS = 100;
constexpr int SETTLE_POLL_MS = 10;
/* A window manager may keep a window from being mapped at all. */
constexpr int MAP_TIMEOUT_MS = 1000;

}  // namespace

namespace {

// An Xlib error handler gets no caller data, so it reports through this file-wide flag. SettleWait
// clears it before each pass, and the check functions read it once their replies are in.
int caught_x11_error = 0;

// Stands in while SettleWait polls, because Xlib's default handler ends the process, and a window
// can disappear between two queries. Xlib ignores the return value.
int CatchAnyError(Display *, XErrorEvent *)
{
    caught_x11_error = 1;
    return 0;
}

// A predicate for XCheckIfEvent. win is the address of a Window, not the id itself, so the
// variable must outlive the call. Xlib runs it with the display locked, so it must not call Xlib.
Bool isMapNotify(Display *, XEvent *ev, XPointer win)
{
    return ev->type == MapNotify && ev->xmap.window == *((Window *)win);
}

Bool isUnmapNotify(Display *, XEvent *ev, XPointer win)
{
    return ev->type == UnmapNotify && ev->xunmap.window == *((Window *)win);
}

/* Takes the first queued event the predicate accepts, waiting for one at
   most timeout_ms; false when none came. */
bool WaitForEvent(Display *display, Bool (*predicate)(Display *, XEvent *, XPointer), Window window, int timeout_ms)
{
    const uint64_t deadline = HUX_GetTicks64() + (uint64_t)timeout_ms;
    XEvent event;
    for (;;) {
        // A match is removed from the queue, so the normal event loop won't see it, while events
        // that don't match stay queued in order. Looking before the deadline test gives even a
        // timeout of 0 one look.
        if (X11_XCheckIfEvent(display, &event, predicate, (XPointer)&window)) {
            return true;
        }
        const uint64_t now = HUX_GetTicks64();
        if (now >= deadline) {
            return false;
        }
        // Sleeps until the connection has data or the time left runs out. Unrelated traffic wakes
        // it too, so the rest is worked out anew each time: with a 1000 ms limit, a wake-up after
        // 300 ms leaves 700 ms.
        HUX_IOReady(ConnectionNumber(display), HUX_IOR_READ, (int)(deadline - now));
    }
}

/* Runs check every 10 ms, for at most 100 ms, until it finds the window
   changed; a pass that raised an X error counts as no change. check reads
   caught_x11_error after its requests and keeps its result only without
   one. */
template <typename Check>
void SettleWait(Display *display, Check check)
{
    // Flushes out errors of earlier requests while the previous handler is still installed, so
    // they are reported there and not mistaken for a failure of the polling.
    X11_XSync(display, False);
    const XErrorHandler prev = X11_XSetErrorHandler(CatchAnyError);
    const uint64_t deadline = HUX_GetTicks64() + SETTLE_TIMEOUT_MS;
    for (;;) {
        // Cleared on every pass, so that one failed query spoils only its own pass and the next
        // can still succeed.
        caught_x11_error = 0;
        X11_XSync(display, False);
        // Comes before the deadline test, so check runs at least once. If it always fails, the
        // passes fall at about 0, 10, 20 and so on up to 100 ms, and the wait then ends without
        // telling the caller.
        if (check()) {
            break;
        }
        if (HUX_GetTicks64() >= deadline) {
            break;
        }
        HUX_Delay(SETTLE_POLL_MS);
    }
    // The handler is global to the process, so every way out of the loop has to pass through here
    // to put the previous one back.
    X11_XSetErrorHandler(prev);
    caught_x11_error = 0;
}

/* A change of a window's position or size and its settle wait: read gives
   the pair before change(display, data) and then until one that differs
   from where it started is kept in *a, *b and ends the wait; so does one
   equal to the request already in *a, *b. */
template <typename Change>
void ChangeAndSettle(HUX_Window *window, void (*read)(Display *, Window, int *, int *), int *a, int *b, Change change)
{
    // On entry *a and *b hold the request, and change usually reads the same window fields. If a
    // window at (100, 100) is asked to go to (200, 150) and the window manager picks (200, 174),
    // the fields end as (200, 174). On a timeout they keep the request.
    X11_WindowData *data = X11_Window(window);
    Display *display = data->video->display;
    int orig_a = 0, orig_b = 0;
    X11_XSync(display, False);
    // Must be read before change runs. Read afterwards, the pair could already be the new one, and
    // the wait would find no difference.
    read(display, data->x_window, &orig_a, &orig_b);
    change(display, data);
    SettleWait(display, [&]() {
        int x, y;
        read(display, data->x_window, &x, &y);
        // The queries wait for their replies, so an error of this pass is known by now. x and y
        // mean nothing after one and must not reach the window record.
        if (caught_x11_error) {
            return false;
        }
        // Any move away from the start counts as the answer, even if it isn't what was asked for,
        // since the window manager has the last word.
        if (x != orig_a || y != orig_b) {
            *a = x;
            *b = y;
            return true;
        }
        // Reached only when nothing has moved. It is true if the request equals the starting pair,
        // which saves waiting out the full timeout for a change that won't come.
        return x == *a && y == *b;
    });
}

/* The window's origin on the root window, wherever the window manager
   reparented it. */
void GetRootPosition(Display *display, Window xwindow, int *x, int *y)
{
    // The attributes give a position relative to the parent, which is the root or a window
    // manager's frame. With a frame at (100, 80) and the window at (4, 24) inside it, the
    // translation gives (104, 104). Under the root itself it changes nothing.
    Window root, parent = DefaultRootWindow(display), *children = nullptr;
    unsigned int childcount = 0;
    X11_XQueryTree(display, xwindow, &root, &parent, &children, &childcount);
    // The child list comes along with the parent and isn't needed, but Xlib allocated it, so it is
    // freed here. It is null for a window without children.
    if (children) {
        X11_XFree(children);
    }
    XWindowAttributes attrs;
    HUX_zero(attrs);
    X11_XGetWindowAttributes(display, xwindow, &attrs);
    Window child;
    X11_XTranslateCoordinates(display, parent, DefaultRootWindow(display), attrs.x, attrs.y, x, y, &child);
}

// Asks the server, so it gives the size in force and not the one requested. A failed query leaves
// the zeroed attributes and yields 0 by 0, so callers that poll check the error flag before using
// it.
void GetSize(Display *display, Window xwindow, int *w, int *h)
{
    XWindowAttributes attrs;
    HUX_zero(attrs);
    X11_XGetWindowAttributes(display, xwindow, &attrs);
    *w = attrs.width;
    *h = attrs.height;
}

// The event is sent to the root window but names xwindow as its subject. For _NET_WM_STATE, d0 is
// the action and d1 and d2 are up to two states changed together. The message is only buffered, so
// callers flush or sync afterwards.
void SendNetWMMessage(Display *display, int screen, Window xwindow, Atom type, long d0, long d1, long d2, long d3)
{
    XEvent e;
    HUX_zero(e);
    e.xany.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = xwindow;
    e.xclient.message_type = type;
    // Format 32 means the data words are passed as C longs, also where a long has 64 bits. The
    // fifth word stays 0 from the clearing above.
    e.xclient.format = 32;
    e.xclient.data.l[0] = d0;
    e.xclient.data.l[1] = d1;
    e.xclient.data.l[2] = d2;
    e.xclient.data.l[3] = d3;
    // The window manager selects substructure redirection on the root window, and this mask is
    // what makes the server deliver the event to it.
    X11_XSendEvent(display, RootWindow(display, screen), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
}

/* Changes the normal size hints through fill(hints). */
template <typename Fill>
void UpdateSizeHints(Display *display, Window xwindow, Fill fill)
{
    XSizeHints *sizehints = X11_XAllocSizeHints();
    long userhints = 0;
    // Reads the present hints first, because setting them replaces the whole property. fill can
    // then touch only its own fields and flags. If the window has no hints yet, it starts from the
    // zeroed structure.
    X11_XGetWMNormalHints(display, xwindow, sizehints, &userhints);
    fill(sizehints);
    X11_XSetWMNormalHints(display, xwindow, sizehints);
    X11_XFree(sizehints);
}

/* Makes the window manager apply changed hints: the same size again, at
   the window's place, on top. */
void ReapplyGeometry(Display *display, HUX_Window *window, const X11_WindowData *data)
{
    X11_XResizeWindow(display, data->x_window, (unsigned)window->w, (unsigned)window->h);
    // window->x and window->y mean the client area, while the move request places the outer corner
    // of the frame. With x at 100 and a left border of 4, the request is for 96.
    X11_XMoveWindow(display, data->x_window, window->x - data->frame_left, window->y - data->frame_top);
    X11_XRaiseWindow(display, data->x_window);
}

/* The minimum (PMinSize) or maximum (PMaxSize) of a resizable window. */
void SetSizeLimit(HUX_VideoDevice *_this, HUX_Window *window, long which)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = X11_Video(_this)->display;
    // A window of fixed size is held by equal minimum and maximum hints, and writing a limit here
    // would loosen them. Its limits stay in the window record, where X11_SetWindowResizable picks
    // them up later.
    if (window->flags & HUX_WINDOW_RESIZABLE) {
        UpdateSizeHints(display, data->x_window, [&](XSizeHints *hints) {
            if (which == PMinSize) {
                hints->min_width = window->min_w;
                hints->min_height = window->min_h;
            } else {
                hints->max_width = window->max_w;
                hints->max_height = window->max_h;
            }
            // Adds to the mask, so setting one limit leaves the other in force.
            hints->flags |= which;
        });
        ReapplyGeometry(display, window, data);
    }
    X11_XFlush(display);
}

void SetWindowActive(HUX_VideoDevice *_this, HUX_Window *window)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = data->video->display;
    // An unmapped window is skipped without notice, so a caller that wants it activated has to
    // show it first, as X11_RestoreWindow does.
    if (X11_IsWindowMapped(_this, window)) {
        // The 1 marks the request as coming from an application. The time of the last user input
        // lets the window manager judge whether the window may take the focus.
        SendNetWMMessage(display, X11_WindowScreen(_this, window), data->x_window, data->video->_NET_ACTIVE_WINDOW, 1,
                         (long)data->last_user_time, 0, 0);
        X11_XFlush(display);
    }
}

void SetWindowMaximized(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool maximized)
{
    X11_WindowData *data = X11_Window(window);
    X11_VideoData *videodata = data->video;
    Display *display = videodata->display;

    if (maximized) {
        // The flag changes before any request goes out, because the branch for unmapped windows
        // builds the state property from window->flags.
        window->flags |= HUX_WINDOW_MAXIMIZED;
    } else {
        // In fullscreen only the flag is cleared. SetWindowFullscreenViaWM reads it on the way out
        // and then sends the matching add or remove.
        window->flags &= ~HUX_WINDOW_MAXIMIZED;
        /* Leaving fullscreen settles it. */
        if (window->flags & HUX_WINDOW_FULLSCREEN) {
            return;
        }
    }
    if (X11_IsWindowMapped(_this, window)) {
        // Both directions go into one message, so the window manager can treat them as a single
        // maximize instead of two steps.
        SendNetWMMessage(display, X11_WindowScreen(_this, window), data->x_window, videodata->_NET_WM_STATE,
                         maximized ? _NET_WM_STATE_ADD : _NET_WM_STATE_REMOVE,
                         (long)videodata->_NET_WM_STATE_MAXIMIZED_VERT, (long)videodata->_NET_WM_STATE_MAXIMIZED_HORZ,
                         0);
    } else {
        // While a window is unmapped, the client writes the state property itself, and the window
        // manager reads it when the window is mapped. Once it is mapped, changes have to be
        // requested by message.
        X11_SetNetWMState(_this, data->x_window, window->flags);
    }
    X11_XFlush(display);
}

void SetWindowFullscreenViaWM(HUX_VideoDevice *_this, HUX_Window *window, HUX_VideoDisplay *_display,
                              HUX_bool fullscreen)
{
    X11_WindowData *data = X11_Window(window);
    X11_VideoData *videodata = data->video;
    Display *display = videodata->display;
    // The screen comes from the display passed in, not from the window's present place. Its
    // driverdata is read without a check and must be set.
    const int screen = ((const X11_DisplayData *)_display->driverdata)->screen;

    if (X11_IsWindowMapped(_this, window)) {
        int orig_x, orig_y, orig_w, orig_h;
        X11_XSync(display, False);
        // Starting geometry for the wait below, taken before the hints and the state change so
        // that any difference is their effect.
        GetRootPosition(display, data->x_window, &orig_x, &orig_y);
        GetSize(display, data->x_window, &orig_w, &orig_h);

        // Equal minimum and maximum hints can make a window manager refuse to enlarge the window,
        // so they are lifted before fullscreen is requested. On leaving, they pin the windowed
        // size again: with 640 by 480 stored, both limits become 640 by 480.
        if (!(window->flags & HUX_WINDOW_RESIZABLE)) {
            UpdateSizeHints(display, data->x_window, [&](XSizeHints *hints) {
                if (fullscreen) {
                    hints->flags &= ~(PMinSize | PMaxSize);
                } else {
                    hints->flags |= PMinSize | PMaxSize;
                    hints->min_width = hints->max_width = window->windowed.w;
                    hints->min_height = hints->max_height = window->windowed.h;
                }
            });
        }

        SendNetWMMessage(display, screen, data->x_window, videodata->_NET_WM_STATE,
                         fullscreen ? _NET_WM_STATE_ADD : _NET_WM_STATE_REMOVE,
                         (long)videodata->_NET_WM_STATE_FULLSCREEN, 0, 0);
        /* The maximized state is what the window says. */
        if (!fullscreen) {
            // Sent after fullscreen is removed. It carries out a maximize or restore that changed
            // only the flag in the meantime.
            SendNetWMMessage(display, screen, data->x_window, videodata->_NET_WM_STATE,
                             (window->flags & HUX_WINDOW_MAXIMIZED) ? _NET_WM_STATE_ADD : _NET_WM_STATE_REMOVE,
                             (long)videodata->_NET_WM_STATE_MAXIMIZED_VERT,
                             (long)videodata->_NET_WM_STATE_MAXIMIZED_HORZ, 0);
        }

        // The first pass that sees a move or a resize reports it and ends the wait. A window that
        // already covered the screen exactly shows no difference, so the wait runs its full time
        // and sends no event.
        SettleWait(display, [&]() {
            int x, y, w, h;
            GetRootPosition(display, data->x_window, &x, &y);
            GetSize(display, data->x_window, &w, &h);
            if (caught_x11_error) {
                return false;
            }
            const bool moved = x != orig_x || y != orig_y;
            const bool resized = w != orig_w || h != orig_h;
            if (moved) {
                HUX_SendWindowEvent(window, HUX_WINDOWEVENT_MOVED, x, y);
            }
            if (resized) {
                HUX_SendWindowEvent(window, HUX_WINDOWEVENT_RESIZED, w, h);
            }
            return moved || resized;
        });
    } else {
        // Works on a copy: only the fullscreen bit of the property is chosen here, and
        // window->flags is left to the caller.
        uint32_t flags = window->flags;
        if (fullscreen) {
            flags |= HUX_WINDOW_FULLSCREEN;
        } else {
            flags &= ~HUX_WINDOW_FULLSCREEN;
        }
        X11_SetNetWMState(_this, data->x_window, flags);
    }

    // A DirectColor window takes its colours from its own colormap, which shows properly only
    // while installed. It is installed for fullscreen alone, since other windows may need the
    // hardware map.
    if (data->visual->c_class == DirectColor) {
        if (fullscreen) {
            X11_XInstallColormap(display, data->colormap);
        } else {
            X11_XUninstallColormap(display, data->colormap);
        }
    }
    X11_XFlush(display);
}

}  // namespace

HUX_INTERNAL HUX_bool X11_IsWindowMapped(HUX_VideoDevice *_this, HUX_Window *window)
{
    X11_WindowData *data = X11_Window(window);
    XWindowAttributes attr;
    HUX_zero(attr);
    X11_XGetWindowAttributes(X11_Video(_this)->display, data->x_window, &attr);
    // A window whose parent is unmapped is IsUnviewable and still counts as mapped. A failed query
    // leaves the zeroed state, which equals IsUnmapped, so the answer is then false.
    return attr.map_state != IsUnmapped;
}

HUX_INTERNAL void X11_GetWindowScreenOrigin(HUX_VideoDevice *_this, HUX_Window *window, int *x, int *y)
{
    const HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    const X11_DisplayData *displaydata = display ? (const X11_DisplayData *)display->driverdata : nullptr;
    if (!displaydata) {
        return;
    }
    Display *xdisplay = X11_Video(_this)->display;
    Window child;
    // Translates the window's own (0, 0), so frames and reparenting need no handling. The root
    // belongs to the display's screen, which need not be the default one.
    X11_XTranslateCoordinates(xdisplay, X11_Window(window)->x_window, RootWindow(xdisplay, displaydata->screen), 0, 0,
                              x, y, &child);
}

HUX_INTERNAL void X11_SetWindowPosition(HUX_VideoDevice *, HUX_Window *window)
{
    // window->x and window->y are both the request and the result. After the wait they hold the
    // place the window really got, if it moved in time.
    ChangeAndSettle(window, GetRootPosition, &window->x, &window->y, [window](Display *display, X11_WindowData *data) {
        X11_XMoveWindow(display, data->x_window, window->x - data->frame_left, window->y - data->frame_top);
    });
}

HUX_INTERNAL void X11_SetWindowSize(HUX_VideoDevice *, HUX_Window *window)
{
    ChangeAndSettle(window, GetSize, &window->w, &window->h, [window](Display *display, X11_WindowData *data) {
        // The shape is brought to the new size before the window itself is resized.
        if (HUX_IsShapedWindow(window)) {
            X11_ResizeWindowShape(window);
        }
        if (window->flags & HUX_WINDOW_RESIZABLE) {
            X11_XResizeWindow(display, data->x_window, (unsigned)window->w, (unsigned)window->h);
        } else {
            /* A fixed size changes through its limits. */
            UpdateSizeHints(display, data->x_window, [window](XSizeHints *hints) {
                // The limits must change before the resize is sent. With both still at 640 by 480,
                // a window manager could hold a request for 800 by 600 to the old size.
                hints->min_width = hints->max_width = window->w;
                hints->min_height = hints->max_height = window->h;
                hints->flags |= PMinSize | PMaxSize;
            });
            ReapplyGeometry(display, window, data);
        }
    });
}

HUX_INTERNAL void X11_SetWindowMinimumSize(HUX_VideoDevice *_this, HUX_Window *window)
{
    SetSizeLimit(_this, window, PMinSize);
}

HUX_INTERNAL void X11_SetWindowMaximumSize(HUX_VideoDevice *_this, HUX_Window *window)
{
    SetSizeLimit(_this, window, PMaxSize);
}

HUX_INTERNAL void X11_SetWindowResizable(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool resizable)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = X11_Video(_this)->display;
    UpdateSizeHints(display, data->x_window, [&](XSizeHints *hints) {
        if (resizable) {
            /* No maximum: as large as the protocol goes. */
            hints->min_width = window->min_w;
            hints->min_height = window->min_h;
            // A stored maximum of 0 means no limit: 0 becomes 0x7fffffff, while 1024 stays 1024.
            // Passing the 0 on would be read as a real maximum.
            hints->max_width = window->max_w ? window->max_w : 0x7fffffff;
            hints->max_height = window->max_h ? window->max_h : 0x7fffffff;
        } else {
            // Equal limits are how X11 expresses a fixed size, so the window is pinned at the size
            // it has now.
            hints->min_width = hints->max_width = window->w;
            hints->min_height = hints->max_height = window->h;
        }
        hints->flags |= PMinSize | PMaxSize;
    });
    ReapplyGeometry(display, window, data);
    X11_XFlush(display);
}

HUX_INTERNAL void X11_SetWindowBordered(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool bordered)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = X11_Video(_this)->display;
    // Noted before the change, because re-framing can unmap the window and so cost it the focus,
    // which is given back below.
    const bool focused = (window->flags & HUX_WINDOW_INPUT_FOCUS) != 0;
    const bool visible = !(window->flags & HUX_WINDOW_HIDDEN);

    SetWindowBordered(display, X11_WindowScreen(_this, window), data->x_window, bordered);
    X11_XFlush(display);

    if (visible) {
        /* The window manager re-frames the window: wait until it is back. */
        const uint64_t deadline = HUX_GetTicks64() + MAP_TIMEOUT_MS;
        XWindowAttributes attr;
        for (;;) {
            X11_XSync(display, False);
            HUX_zero(attr);
            X11_XGetWindowAttributes(display, data->x_window, &attr);
            // Viewable also requires every ancestor to be mapped, the new frame included, so a
            // mapped window inside an unmapped frame keeps waiting. After one second the loop
            // gives up with the state it last saw.
            if (attr.map_state == IsViewable || HUX_GetTicks64() >= deadline) {
                break;
            }
            HUX_Delay(1);
        }
        // Tested again because the loop may have ended on its deadline, and focusing a window that
        // isn't viewable raises a BadMatch error.
        if (focused && attr.map_state == IsViewable) {
            X11_XSetInputFocus(display, data->x_window, RevertToParent, CurrentTime);
        }
    }

    /* The re-parenting's unmap and map are not the application's. */
    X11_XSync(display, False);
    XEvent event;
    // Neither call blocks, and each removes at most one event for this window. The sync above has
    // already brought in whatever the server sent.
    X11_XCheckIfEvent(display, &event, &isUnmapNotify, (XPointer)&data->x_window);
    X11_XCheckIfEvent(display, &event, &isMapNotify, (XPointer)&data->x_window);

    // Asks for the recorded size again, as the new frame may have changed the client area.
    X11_XResizeWindow(display, data->x_window, (unsigned)window->w, (unsigned)window->h);
    X11_XSync(display, False);
}

HUX_INTERNAL int X11_GetWindowBordersSize(HUX_VideoDevice *, HUX_Window *window, int *top, int *left, int *bottom,
                                          int *right)
{
    // Answers from the border sizes kept in the window record without asking the server, so the
    // values are as fresh as their last update. The parameters run top, left, bottom, right.
    const X11_WindowData *data = X11_Window(window);
    *left = data->frame_left;
    *right = data->frame_right;
    *top = data->frame_top;
    *bottom = data->frame_bottom;
    return 0;
}

HUX_INTERNAL int X11_SetWindowOpacity(HUX_VideoDevice *_this, HUX_Window *window, float opacity)
{
    X11_VideoData *videodata = X11_Video(_this);
    X11_WindowData *data = X11_Window(window);
    Display *display = videodata->display;
    const Atom _NET_WM_WINDOW_OPACITY = videodata->_NET_WM_WINDOW_OPACITY;

    // No property means fully opaque, so it is deleted for exactly 1.0 instead of being set to the
    // highest value.
    if (opacity == 1.0f) {
        X11_XDeleteProperty(display, data->x_window, _NET_WM_WINDOW_OPACITY);
    } else {
        const uint32_t FullyOpaque = 0xFFFFFFFF;
        // Scales 0.0 to 1.0 onto the 32-bit range; 0.5 gives 2147483647 after truncation. The
        // product is taken in double because a float can't hold 0xFFFFFFFF exactly. The result is
        // a long because Xlib expects longs for format 32.
        const long alpha = (long)((double)opacity * (double)FullyOpaque);
        X11_XChangeProperty(display, data->x_window, _NET_WM_WINDOW_OPACITY, XA_CARDINAL, 32, PropModeReplace,
                            (const unsigned char *)&alpha, 1);
    }
    return 0;
}

HUX_INTERNAL int X11_SetWindowModalFor(HUX_VideoDevice *_this, HUX_Window *modal_window, HUX_Window *parent_window)
{
    // This hint tells the window manager which window the dialog belongs to, so that it can be
    // kept above its parent. Nothing else is set here.
    X11_XSetTransientForHint(X11_Video(_this)->display, X11_Window(modal_window)->x_window,
                             X11_Window(parent_window)->x_window);
    return 0;
}

HUX_INTERNAL int X11_SetWindowInputFocus(HUX_VideoDevice *_this, HUX_Window *window)
{
    // X refuses focus to a window that can't be seen, so an unmapped one fails here with -1 before
    // any request is sent.
    if (!X11_IsWindowMapped(_this, window)) {
        return -1;
    }
    Display *display = X11_Video(_this)->display;
    X11_XSetInputFocus(display, X11_Window(window)->x_window, RevertToNone, CurrentTime);
    X11_XFlush(display);
    return 0;
}

HUX_INTERNAL void X11_ShowWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    X11_VideoData *videodata = X11_Video(_this);
    X11_WindowData *data = X11_Window(window);
    Display *display = videodata->display;

    if (!X11_IsWindowMapped(_this, window)) {
        X11_XMapRaised(display, data->x_window);
        /* The MapNotify is taken here; a foreign window is not waited for. */
        if (!(window->flags & HUX_WINDOW_FOREIGN)) {
            // The result is ignored: after a second without a MapNotify the call goes on as if the
            // window had been shown.
            WaitForEvent(display, &isMapNotify, data->x_window, MAP_TIMEOUT_MS);
        }
        X11_XFlush(display);
    }

    /* Without a window manager to hand it over, focus is set here, once the
       window can take it. */
    if (!videodata->ewmh_wm) {
        XWindowAttributes attr;
        HUX_zero(attr);
        X11_XSync(display, False);
        X11_XGetWindowAttributes(display, data->x_window, &attr);
        // Mapping may have timed out or a parent may still be hidden, and setting the focus would
        // then raise an error.
        if (attr.map_state == IsViewable) {
            X11_XSetInputFocus(display, data->x_window, RevertToNone, CurrentTime);
            X11_XFlush(display);
        }
    }
}

HUX_INTERNAL void X11_HideWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = X11_Video(_this)->display;

    if (X11_IsWindowMapped(_this, window)) {
        // Withdrawing also sends the window manager a synthetic UnmapNotify, so that it gives up
        // the window, which a plain unmap doesn't ensure.
        X11_XWithdrawWindow(display, data->x_window, X11_WindowScreen(_this, window));
        if (!(window->flags & HUX_WINDOW_FOREIGN)) {
            WaitForEvent(display, &isUnmapNotify, data->x_window, MAP_TIMEOUT_MS);
        }
        X11_XFlush(display);
    }
}

HUX_INTERNAL void X11_RaiseWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    Display *display = X11_Video(_this)->display;
    X11_XRaiseWindow(display, X11_Window(window)->x_window);
    // Raising changes only the stacking order. Focus is a separate request, and it is dropped if
    // the window is unmapped.
    SetWindowActive(_this, window);
    X11_XFlush(display);
}

HUX_INTERNAL void X11_MaximizeWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    SetWindowMaximized(_this, window, HUX_TRUE);
}

HUX_INTERNAL void X11_MinimizeWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    Display *display = X11_Video(_this)->display;
    // Iconifying is a message to the window manager, so without one that handles it the window
    // stays as it is.
    X11_XIconifyWindow(display, X11_Window(window)->x_window, X11_WindowScreen(_this, window));
    X11_XFlush(display);
}

HUX_INTERNAL void X11_RestoreWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    // The order matters: activation works only on a mapped window, so showing comes before it.
    // Mapping is also what brings a minimized window back. In fullscreen the first call just
    // clears the maximized flag.
    SetWindowMaximized(_this, window, HUX_FALSE);
    X11_ShowWindow(_this, window);
    SetWindowActive(_this, window);
}

HUX_INTERNAL void X11_SetWindowAlwaysOnTop(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool on_top)
{
    X11_WindowData *data = X11_Window(window);
    X11_VideoData *videodata = data->video;
    Display *display = videodata->display;

    if (X11_IsWindowMapped(_this, window)) {
        SendNetWMMessage(display, X11_WindowScreen(_this, window), data->x_window, videodata->_NET_WM_STATE,
                         on_top ? _NET_WM_STATE_ADD : _NET_WM_STATE_REMOVE, (long)videodata->_NET_WM_STATE_ABOVE, 0, 0);
    } else {
        // on_top isn't used on this path. The property is built from window->flags, so the caller
        // must have updated the flag there beforehand.
        X11_SetNetWMState(_this, data->x_window, window->flags);
    }
    X11_XFlush(display);
}

HUX_INTERNAL void X11_SetWindowFullscreen(HUX_VideoDevice *_this, HUX_Window *window, HUX_VideoDisplay *display,
                                          HUX_bool fullscreen)
{
    // Entering and leaving share one path. When a window of fixed size leaves fullscreen,
    // window->windowed must already hold the size to return to.
    SetWindowFullscreenViaWM(_this, window, display, fullscreen);
}
