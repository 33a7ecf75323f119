/* X11 windows: the visual and colormap, the X window with what window
   managers read of it, the driver record, foreign windows, destruction. */
#include "HUX_internal.h"

#include "HUX_x11window.h"

#include "events/HUX_keyboard_c.h"
#include "HUX_x11xinput2.h"
#include "HUX_x11framebuffer.h"
#include "HUX_x11modes.h"
#include "HUX_x11opengl.h"
#include "HUX_scoped.h"

/* What every created window hears of. */
#define X11_WINDOW_EVENTS                                                                                      \
    (KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | \
     PointerMotionMask | KeymapStateMask | ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask)
// Pins the sum of the bits: the seven key, button, crossing and motion masks give 0x7F, keymap and
// exposure add 0xC000, structure 0x20000, focus 0x200000 and property 0x400000. Adding an event
// above means changing this number too.
static_assert(X11_WINDOW_EVENTS == 0x62C07F, "window event mask");

namespace {

/* _MOTIF_WM_HINTS: only the decorations field is set. */
constexpr int MWM_HINTS_DECORATIONS = 2;
// The property is five longs in a fixed order: flags, functions, decorations, input mode, status.
constexpr int MOTIF_HINT_ITEMS = 5;

// Sizes the array in SetProtocols, which has no bounds check of its own; a further protocol needs
// a larger value.
constexpr int MAX_PROTOCOLS = 3;

}  // namespace

namespace {

// A window that lies on no display gets the first one. The result is null only when there is no
// display or it has no driver data, and callers have to handle that.
X11_DisplayData *DisplayDataForWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    if (!display && _this->num_displays > 0) {
        display = &_this->displays[0];
    }
    return display ? (X11_DisplayData *)display->driverdata : nullptr;
}

/* The trailing zero bits of a channel mask and the channel's maximum. */
void ChannelShift(unsigned long mask, int *shift, unsigned long *max)
{
    *shift = mask ? __builtin_ctzl(mask) : 0;
    *max = mask >> *shift;
}

/* A visual asked for by "HUX_VIDEO_X11_WINDOW_VISUALID"; false when none
   has that id. */
bool VisualFromHint(Display *display, const char *hint, Visual **visual, int *depth)
{
    // Only the visual id is compared, because VisualIDMask is the only mask given; the other
    // template fields are ignored.
    XVisualInfo template_info;
    HUX_zero(template_info);
    // Base 0 accepts both notations: "0x21" and "33" ask for the same visual.
    template_info.visualid = (VisualID)HUX_strtol(hint, nullptr, 0);
    int nvis = 0;
    XVisualInfo *vi = X11_XGetVisualInfo(display, VisualIDMask, &template_info, &nvis);
    if (!vi) {
        return false;
    }
    *visual = vi->visual;
    *depth = vi->depth;
    // Frees only the list. The Visual it pointed to belongs to the display connection and stays
    // valid for the caller.
    X11_XFree(vi);
    return true;
}

/* Every cell of a writable DirectColor colormap, on a linear ramp. */
int CreateDirectColorColormap(Display *display, Window root, Visual *visual, Colormap *colormap)
{
    *colormap = X11_XCreateColormap(display, root, visual, AllocAll);
    if (!*colormap) {
        return HUX_SetError("Could not create writable colormap");
    }
    const int ncolors = visual->map_entries;
    // X11_FillDirectColorCells divides by the number of cells minus one, so it needs at least two.
    // A smaller map is left as it was created.
    if (ncolors < 2) {
        return 0;
    }
    XColor *colorcells = (XColor *)HUX_malloc((size_t)ncolors * sizeof(XColor));
    if (!colorcells) {
        return HUX_OutOfMemory();
    }
    // A null ramp asks for the linear one. AllocAll above made the cells writable, without which
    // XStoreColors would fail.
    X11_FillDirectColorCells(visual, ncolors, nullptr, colorcells);
    X11_XStoreColors(display, *colormap, colorcells, ncolors);
    HUX_free(colorcells);
    return 0;
}

// Tells the window manager what kind of window this is and whether compositing may be bypassed for
// it. The flags are tested in order, so a window with both the utility and the tooltip flag
// becomes a utility window.
void SetWindowType(X11_VideoData *data, HUX_Window *window, Window w)
{
    Display *display = data->display;
    const char *wintype_name = nullptr;
    // For _NET_WM_BYPASS_COMPOSITOR, 2 asks that the window stay composited and 1 asks for the
    // bypass. Only the plain normal type below gets 1; a type from a flag or from the hint keeps
    // 2.
    long compositor = 2;
    if (window->flags & HUX_WINDOW_UTILITY) {
        wintype_name = "_NET_WM_WINDOW_TYPE_UTILITY";
    } else if (window->flags & HUX_WINDOW_TOOLTIP) {
        wintype_name = "_NET_WM_WINDOW_TYPE_TOOLTIP";
    } else if (window->flags & HUX_WINDOW_POPUP_MENU) {
        wintype_name = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    } else {
        const char *hint = HUX_GetHint("HUX_X11_WINDOW_TYPE");
        if (hint && *hint) {
            // The hint's text becomes the atom name unchanged, so it has to be a full name such as
            // "_NET_WM_WINDOW_TYPE_DIALOG".
            wintype_name = hint;
        } else {
            wintype_name = "_NET_WM_WINDOW_TYPE_NORMAL";
            compositor = 1;
        }
    }

    const Atom _NET_WM_WINDOW_TYPE = X11_XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom wintype = X11_XInternAtom(display, wintype_name, False);
    X11_XChangeProperty(display, w, _NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace, (const unsigned char *)&wintype,
                        1);
    if (HUX_GetHintBoolean("HUX_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", HUX_TRUE)) {
        const Atom _NET_WM_BYPASS_COMPOSITOR = X11_XInternAtom(display, "_NET_WM_BYPASS_COMPOSITOR", False);
        X11_XChangeProperty(display, w, _NET_WM_BYPASS_COMPOSITOR, XA_CARDINAL, 32, PropModeReplace,
                            (const unsigned char *)&compositor, 1);
    }
}

void SetWindowManagerHints(X11_VideoData *data, HUX_Window *window, Window w)
{
    Display *display = data->display;

    XSizeHints *sizehints = X11_XAllocSizeHints();
    sizehints->flags = 0;
    if (!(window->flags & HUX_WINDOW_RESIZABLE)) {
        // Equal minimum and maximum sizes are how a window manager learns that a window has a
        // fixed size: at 640 by 480 both limits are 640 by 480.
        sizehints->min_width = sizehints->max_width = window->w;
        sizehints->min_height = sizehints->max_height = window->h;
        sizehints->flags |= (PMaxSize | PMinSize);
    }
    sizehints->x = window->x;
    sizehints->y = window->y;
    // Marks the position as chosen by the user, which asks the window manager to keep it and not
    // place the window itself.
    sizehints->flags |= USPosition;

    XWMHints *wmhints = X11_XAllocWMHints();
    wmhints->input = True;
    wmhints->window_group = data->window_group;
    wmhints->flags = InputHint | WindowGroupHint;

    XClassHint *classhints = X11_XAllocClassHint();
    // The text stays owned by the driver data; freeing the class hint below frees only the
    // structure. X11_VideoInit has to have set wm_class before a window is made.
    classhints->res_name = data->wm_class;
    classhints->res_class = data->wm_class;

    X11_XSetWMProperties(display, w, nullptr, nullptr, nullptr, 0, sizehints, wmhints, classhints);
    X11_XFree(sizehints);
    X11_XFree(wmhints);
    X11_XFree(classhints);

    if (data->pid > 0) {
        // Copied into a long because Xlib reads 32-bit property items as longs. Passing the
        // address of the int32_t field would read past it where a long has 64 bits.
        const long pid = data->pid;
        const Atom _NET_WM_PID = X11_XInternAtom(display, "_NET_WM_PID", False);
        X11_XChangeProperty(display, w, _NET_WM_PID, XA_CARDINAL, 32, PropModeReplace, (const unsigned char *)&pid, 1);
    }
}

void SetProtocols(X11_VideoData *data, Window w)
{
    Atom protocols[MAX_PROTOCOLS];
    int proto_count = 0;
    // With WM_DELETE_WINDOW announced, closing the window arrives as a message the program can
    // answer; without it a window manager may cut the connection.
    protocols[proto_count++] = data->WM_DELETE_WINDOW;
    protocols[proto_count++] = data->WM_TAKE_FOCUS;
    // A window manager uses the ping to find programs that hang. The hint switches it off, and
    // then two protocols are sent, not three.
    if (HUX_GetHintBoolean("HUX_VIDEO_X11_NET_WM_PING", HUX_TRUE)) {
        protocols[proto_count++] = data->_NET_WM_PING;
    }
    X11_XSetWMProtocols(data->display, w, protocols, proto_count);
}

}  // namespace

// The screen of the window's display, or the connection's default screen when there is no display
// data.
HUX_INTERNAL int X11_WindowScreen(HUX_VideoDevice *_this, HUX_Window *window)
{
    const X11_DisplayData *displaydata = DisplayDataForWindow(_this, window);
    return displaydata ? displaydata->screen : DefaultScreen(X11_Video(_this)->display);
}

// Spreads n cells evenly over each channel. With a red mask of 0xFF0000 and 256 cells, the shift
// is 16 and the maximum 255, so cell 128 has the red pixel bits 128 << 16 and, without a ramp, the
// intensity 65535 * 128 / 255 = 32896. n must be at least 2, because the code divides by n - 1.
HUX_INTERNAL void X11_FillDirectColorCells(const Visual *visual, int n, const uint16_t *ramp, XColor *cells)
{
    int rshift, gshift, bshift;
    unsigned long rmax, gmax, bmax;
    ChannelShift(visual->red_mask, &rshift, &rmax);
    ChannelShift(visual->green_mask, &gshift, &gmax);
    ChannelShift(visual->blue_mask, &bshift, &bmax);

    const unsigned long last = (unsigned long)(n - 1);
    for (int i = 0; i < n; i++) {
        const unsigned long u = (unsigned long)i;
        XColor *cell = &cells[i];
        cell->pixel = ((rmax * u / last) << rshift) | ((gmax * u / last) << gshift) | ((bmax * u / last) << bshift);
        if (ramp) {
            // The ramp holds 768 entries: 256 for red, then green, then blue. The cell index is
            // scaled to 0..255, so with 64 cells, cell 32 reads entry 32 * 255 / 63 = 129 and cell
            // 63 reads entry 255.
            const size_t entry = (size_t)(u * 255 / last);
            cell->red = ramp[entry];
            cell->green = ramp[256 + entry];
            cell->blue = ramp[512 + entry];
        } else {
            cell->red = cell->green = cell->blue = (unsigned short)(65535 * u / last);
        }
        cell->flags = DoRed | DoGreen | DoBlue;
    }
}

HUX_INTERNAL void SetWindowBordered(Display *display, int screen, Window window, HUX_bool border)
{
    // True means the atom is only looked up, not created. None tells that no client of this server
    // has used the name, so no window manager there reads these hints.
    const Atom WM_HINTS = X11_XInternAtom(display, "_MOTIF_WM_HINTS", True);
    if (WM_HINTS != None) {
        // A bordered window gets {2, 0, 1, 0, 0} and a borderless one {2, 0, 0, 0, 0}. The first
        // item says that only the decorations item counts.
        const long motif[MOTIF_HINT_ITEMS] = {MWM_HINTS_DECORATIONS, 0, border ? 1 : 0, 0, 0};
        X11_XChangeProperty(display, window, WM_HINTS, WM_HINTS, 32, PropModeReplace, (const unsigned char *)motif,
                            MOTIF_HINT_ITEMS);
    } else {
        X11_XSetTransientForHint(display, window, RootWindow(display, screen));
    }
}

// Replaces the whole property, so flags must describe the full wanted state and not just a change.
// It writes directly, which suits a window that is not mapped yet; on a mapped window the state
// belongs to the window manager and is changed by request.
HUX_INTERNAL void X11_SetNetWMState(HUX_VideoDevice *_this, Window xwindow, uint32_t flags)
{
    X11_VideoData *data = X11_Video(_this);
    Display *display = data->display;
    // At most seven entries are filled, since the taskbar and maximized flags add two atoms each.
    Atom atoms[16];
    int count = 0;

    if (flags & HUX_WINDOW_ALWAYS_ON_TOP) {
        atoms[count++] = data->_NET_WM_STATE_ABOVE;
    }
    if (flags & HUX_WINDOW_SKIP_TASKBAR) {
        atoms[count++] = data->_NET_WM_STATE_SKIP_TASKBAR;
        atoms[count++] = data->_NET_WM_STATE_SKIP_PAGER;
    }
    if (flags & HUX_WINDOW_INPUT_FOCUS) {
        atoms[count++] = data->_NET_WM_STATE_FOCUSED;
    }
    if (flags & HUX_WINDOW_MAXIMIZED) {
        atoms[count++] = data->_NET_WM_STATE_MAXIMIZED_VERT;
        atoms[count++] = data->_NET_WM_STATE_MAXIMIZED_HORZ;
    }
    if (flags & HUX_WINDOW_FULLSCREEN) {
        atoms[count++] = data->_NET_WM_STATE_FULLSCREEN;
    }

    if (count > 0) {
        X11_XChangeProperty(display, xwindow, data->_NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char *)atoms, count);
    } else {
        // With no state wanted the property is removed, so that atoms from an earlier call do not
        // linger.
        X11_XDeleteProperty(display, xwindow, data->_NET_WM_STATE);
    }
}

// The reverse of X11_SetNetWMState, though it does not report the always-on-top and taskbar
// states. It also reads window->flags, so the caller's earlier maximized flag must still be there.
HUX_INTERNAL uint32_t X11_GetNetWMState(HUX_VideoDevice *_this, HUX_Window *window, Window xwindow)
{
    X11_VideoData *data = X11_Video(_this);
    Display *display = data->display;
    unsigned long numItems = 0;
    unsigned char *propertyValue = nullptr;
    uint32_t flags = 0;

    if (!X11_GetProperty(display, xwindow, data->_NET_WM_STATE, 1024L, XA_ATOM, 32, 0, &propertyValue, &numItems)) {
        return 0;
    }
    const long *atoms = (const long *)propertyValue;
    bool maximized_vert = false, maximized_horz = false, fullscreen = false;
    for (unsigned long i = 0; i < numItems; ++i) {
        const Atom atom = (Atom)atoms[i];
        if (atom == data->_NET_WM_STATE_HIDDEN) {
            flags |= HUX_WINDOW_HIDDEN;
        } else if (atom == data->_NET_WM_STATE_FOCUSED) {
            flags |= HUX_WINDOW_INPUT_FOCUS;
        } else if (atom == data->_NET_WM_STATE_MAXIMIZED_VERT) {
            maximized_vert = true;
        } else if (atom == data->_NET_WM_STATE_MAXIMIZED_HORZ) {
            maximized_horz = true;
        } else if (atom == data->_NET_WM_STATE_FULLSCREEN) {
            fullscreen = true;
        }
    }
    if (fullscreen) {
        flags |= HUX_WINDOW_FULLSCREEN;
    }
    // Both directions are needed: a window stretched in one direction only does not count as
    // maximized.
    if (maximized_vert && maximized_horz) {
        /* A fullscreen window keeps what it was. */
        if (!fullscreen) {
            flags |= HUX_WINDOW_MAXIMIZED;
        } else {
            flags |= window->flags & HUX_WINDOW_MAXIMIZED;
        }
    }

    XWindowAttributes attr;
    // IsUnmapped is 0, so after zeroing, a query that fills nothing in reads as a hidden window.
    HUX_zero(attr);
    X11_XGetWindowAttributes(display, xwindow, &attr);
    if (attr.map_state == IsUnmapped) {
        flags |= HUX_WINDOW_HIDDEN;
    }
    X11_XFree(propertyValue);
    return flags;
}

// Makes the driver record for an X window and brings the library's window in line with what the
// server reports. created tells whether this driver made the X window, and so whether
// X11_DestroyWindow may destroy it. On failure window->driverdata is left untouched.
HUX_INTERNAL int SetupWindowData(HUX_VideoDevice *_this, HUX_Window *window, Window w, HUX_bool created)
{
    X11_VideoData *videodata = X11_Video(_this);
    X11_WindowData *data = hux::HeapObject<X11_WindowData>();
    if (!data) {
        return -1;
    }
    data->window = window;
    data->x_window = w;
    if (HUX_X11_HAVE_UTF8 && videodata->xim) {
        // These styles leave drawing the text being composed, and the input status, to the input
        // method, so the window needs no callbacks for them.
        data->xic = X11_XCreateIC(videodata->xim, XNClientWindow, w, XNFocusWindow, w, XNInputStyle,
                                  XIMPreeditNothing | XIMStatusNothing, nullptr);
    }
    data->created = created;
    data->video = videodata;

    // X11_DestroyWindow lowers the count but not the capacity. With three windows and one
    // destroyed, count is 2 and capacity 3, so the next window takes slot 2 without a new
    // allocation.
    if (videodata->window_count < videodata->window_capacity) {
        videodata->windows[videodata->window_count++] = data;
    } else {
        X11_WindowData **windowlist = (X11_WindowData **)HUX_realloc(
            videodata->windows, (size_t)(videodata->window_count + 1) * sizeof(*windowlist));
        // A failed realloc leaves the old list valid, and videodata->windows still points to it,
        // so only the new record and its input context are undone.
        if (!windowlist) {
            if (data->xic) {
                X11_XDestroyIC(data->xic);
            }
            HUX_free(data);
            return HUX_OutOfMemory();
        }
        windowlist[videodata->window_count] = data;
        videodata->windows = windowlist;
        // Raises the count first and then copies it: the first window turns 0 and 0 into 1 and 1.
        videodata->window_capacity = ++videodata->window_count;
    }

    XWindowAttributes attrib;
    HUX_zero(attrib);
    X11_XGetWindowAttributes(videodata->display, w, &attrib);
    // The server's values replace those that were asked for. The position is relative to the
    // parent window, which is the root for a window from X11_CreateWindow.
    window->x = attrib.x;
    window->y = attrib.y;
    window->w = attrib.width;
    window->h = attrib.height;
    if (attrib.map_state != IsUnmapped) {
        window->flags |= HUX_WINDOW_SHOWN;
    } else {
        window->flags &= ~HUX_WINDOW_SHOWN;
    }
    data->visual = attrib.visual;
    data->colormap = attrib.colormap;

    // Only adds flags; one that was set before and is missing from the property stays set.
    window->flags |= X11_GetNetWMState(_this, window, w);

    Window FocalWindow;
    int RevertTo = 0;
    // A foreign window may already have the focus, and no focus event would come to tell of it, so
    // the server is asked.
    X11_XGetInputFocus(videodata->display, &FocalWindow, &RevertTo);
    if (FocalWindow == w) {
        window->flags |= HUX_WINDOW_INPUT_FOCUS;
    }
    if (window->flags & HUX_WINDOW_INPUT_FOCUS) {
        HUX_SetKeyboardFocus(window);
    }

    // Set last; X11_CreateWindow fetches the record from here after a successful return.
    window->driverdata = data;
    return 0;
}

// Picks a visual, creates the X window unmapped, writes the properties window managers read, and
// only then builds the driver record and selects events. The properties come before the window is
// shown because a window manager reads them when it is mapped.
HUX_INTERNAL int X11_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    X11_VideoData *data = X11_Video(_this);
    const X11_DisplayData *displaydata = DisplayDataForWindow(_this, window);
    if (!displaydata) {
        return HUX_SetError("Couldn't create window");
    }
    const HUX_bool force_override_redirect = HUX_GetHintBoolean("HUX_X11_FORCE_OVERRIDE_REDIRECT", HUX_FALSE);
    Display *display = data->display;
    const int screen = displaydata->screen;
    Visual *visual = displaydata->visual;
    int depth = displaydata->depth;

    const char *visual_hint = HUX_GetHint("HUX_VIDEO_X11_WINDOW_VISUALID");
    const bool use_egl = (window->flags & HUX_WINDOW_OPENGL) && X11_GL_WindowUsesEGL(_this);
    // The visual comes from the hint if given. Otherwise an OpenGL window asks GLX or EGL for one,
    // unless "HUX_VIDEO_X11_VISUALID" is set, and the remaining cases keep the display's own
    // visual.
    if (visual_hint && *visual_hint) {
        if (!VisualFromHint(display, visual_hint, &visual, &depth)) {
            return -1;
        }
    } else if ((window->flags & HUX_WINDOW_OPENGL) && !HUX_getenv("HUX_VIDEO_X11_VISUALID")) {
        XVisualInfo *vinfo =
            use_egl ? X11_GLES_GetVisual(_this, display, screen) : X11_GL_GetVisual(_this, display, screen);
        if (!vinfo) {
            return -1;
        }
        visual = vinfo->visual;
        depth = vinfo->depth;
        X11_XFree(vinfo);
    }

    // Override-redirect takes the window out of the window manager's hands, so a tooltip or menu
    // appears where it is put, without a frame.
    const bool override_redirect =
        (window->flags & (HUX_WINDOW_TOOLTIP | HUX_WINDOW_POPUP_MENU)) || force_override_redirect;

    const Window root = RootWindow(display, screen);
    XSetWindowAttributes xattr;
    HUX_zero(xattr);
    xattr.override_redirect = override_redirect ? True : False;
    // With no background the server does not paint exposed areas, which avoids a flash before the
    // program draws.
    xattr.background_pixmap = None;
    // Must be given, like the colormap below: the defaults are copied from the parent, and for a
    // depth or visual unlike the root's the server would reject the window with BadMatch.
    xattr.border_pixel = 0;
    xattr.backing_store = NotUseful;
    if (visual->c_class == DirectColor) {
        if (CreateDirectColorColormap(display, root, visual, &xattr.colormap) < 0) {
            return -1;
        }
    } else {
        xattr.colormap = X11_XCreateColormap(display, root, visual, AllocNone);
    }

    const Window w =
        X11_XCreateWindow(display, root, window->windowed.x, window->windowed.y, (unsigned)window->windowed.w,
                          (unsigned)window->windowed.h, 0, depth, InputOutput, visual,
                          CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWBackingStore | CWColormap, &xattr);
    if (!w) {
        return HUX_SetError("Couldn't create window");
    }

    SetWindowBordered(display, screen, w, !(window->flags & HUX_WINDOW_BORDERLESS));
    SetWindowManagerHints(data, window, w);
    X11_SetNetWMState(_this, w, window->flags);
    SetWindowType(data, window, w);
    SetProtocols(data, w);

    if (SetupWindowData(_this, window, w, HUX_TRUE) < 0) {
        // No record refers to the X window yet, so X11_DestroyWindow could not find it; it has to
        // be destroyed here.
        X11_XDestroyWindow(display, w);
        return -1;
    }
    X11_WindowData *windowdata = X11_Window(window);

    if (use_egl && X11_GLES_CreateWindowSurface(_this, windowdata) < 0) {
        return -1;
    }

    // The input method may need events beyond the driver's own mask to compose text. They are
    // added to the selection below.
    long fevent = 0;
    if (HUX_X11_HAVE_UTF8 && windowdata->xic) {
        X11_XGetICValues(windowdata->xic, XNFilterEvents, &fevent, nullptr);
    }

    X11_Xinput2SelectTouch(_this, window);

    X11_XSelectInput(display, w, X11_WINDOW_EVENTS | fevent);
    // XSelectInput replaces the mask this connection had on the root, so root events selected
    // earlier on it would be lost.
    X11_XSelectInput(display, root, PropertyChangeMask);
    X11_XFlush(display);
    return 0;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME. The text returned is a new heap
// copy, which the caller owns.
HUX_INTERNAL char *X11_GetWindowTitle(HUX_VideoDevice *_this, Window xwindow)
{
    X11_VideoData *data = X11_Video(_this);
    Display *display = data->display;
    unsigned long items = 0;
    unsigned char *propdata = nullptr;
    char *title = nullptr;

    if (X11_GetProperty(display, xwindow, data->_NET_WM_NAME, 8192L, data->UTF8_STRING, 8, 0, &propdata, &items)) {
        title = HUX_strdup((const char *)propdata);
        X11_XFree(propdata);
        return title;
    }
    if (X11_GetProperty(display, xwindow, XA_WM_NAME, 8192L, XA_STRING, 8, 0, &propdata, &items)) {
        // Converts from the locale's encoding. items + 1 takes in the zero byte that Xlib puts
        // behind the property data, so the result is terminated.
        title = HUX_iconv_string("UTF-8", "", (const char *)propdata, items + 1);
        HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "Failed to convert WM_NAME title expecting UTF8! Title: %s", title);
        X11_XFree(propdata);
        return title;
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "Could not get any window title response from Xorg, returning empty string!");
    return HUX_strdup("");
}

HUX_INTERNAL int X11_CreateWindowFrom(HUX_VideoDevice *_this, HUX_Window *window, const void *data)
{
    // The pointer's value is itself the X window id; nothing is read through it.
    const Window w = (Window)data;
    window->title = X11_GetWindowTitle(_this, w);
    // HUX_FALSE records that the X window belongs to someone else, so X11_DestroyWindow drops the
    // record and leaves the window alone.
    if (SetupWindowData(_this, window, w, HUX_FALSE) < 0) {
        return -1;
    }
    return 0;
}

// Also works on a window whose setup failed: with no driver record only the shaper is released.
HUX_INTERNAL void X11_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (window->shaper) {
        X11_ShapeData *shapedata = (X11_ShapeData *)window->shaper->driverdata;
        if (shapedata) {
            HUX_free(shapedata->bitmap);
            HUX_free(shapedata);
        }
        HUX_free(window->shaper);
        window->shaper = nullptr;
    }

    X11_WindowData *data = X11_Window(window);
    if (data) {
        X11_VideoData *videodata = data->video;
        Display *display = videodata->display;
        const int numwindows = videodata->window_count;
        X11_WindowData **windowlist = videodata->windows;
        for (int i = 0; i < numwindows; ++i) {
            if (windowlist[i] && windowlist[i]->window == window) {
                // The last entry fills the gap, so the list stays dense but its order changes:
                // removing A from A, B, C leaves C, B and a count of 2. Removing the last entry
                // just clears its slot.
                windowlist[i] = windowlist[numwindows - 1];
                windowlist[numwindows - 1] = nullptr;
                videodata->window_count--;
                break;
            }
        }
        // Done while the driver record and the X window still exist.
        if (videodata->confined_window == window) {
            X11_DestroyPointerBarrier(_this, window);
        }
        if (data->xic) {
            // The input context names this X window as its client, so it goes before the window
            // does.
            X11_XDestroyIC(data->xic);
        }
        if (data->created) {
            X11_XDestroyWindow(display, data->x_window);
            X11_XFlush(display);
        }
        HUX_free(data);
    }
    window->driverdata = nullptr;
}
