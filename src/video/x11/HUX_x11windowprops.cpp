/* Window title, icon, gamma, colour profile, grabs, window-system
   information, hit testing, drop acceptance and the urgency flash. */
#include "HUX_internal.h"

#include "HUX_x11window.h"

#include "HUX_x11xinput2.h"

namespace {

// Applies per-window state to the X server: titles, icon, gamma, input grabs, drop support and
// urgency hints, and reads back the colour profile and native handles. The entry points mostly
// fetch the display from the video device and the X window from the window's driver data, then
// change a property or make a grab. Property changes pass through Xlib's output buffer, so several
// functions flush it, and the grab functions sync instead. Grab and flash calls also leave state
// in the driver data, such as mouse_grabbed and flash_stop_tick. One failed run of pointer grab
// attempts is remembered on the shared video data and affects later windows too.
constexpr long XDND_VERSION = 5L;
constexpr int POINTER_GRAB_TRIES = 100;
constexpr int POINTER_GRAB_RETRY_MS = 50;
constexpr int BRIEF_FLASH_MS = 1000;

}  // namespace

// Writes the title twice: WM_NAME in the locale's encoding, then _NET_WM_NAME in UTF-8. The order
// matters on failure: a UTF-8 conversion error is returned after WM_NAME has already been sent. A
// title the locale cannot fully hold counts as success, with 0 returned.
HUX_INTERNAL int HUX_X11_SetWindowTitle(Display *display, Window xwindow, char *title)
{
    const Atom _NET_WM_NAME = X11_XInternAtom(display, "_NET_WM_NAME", False);
    XTextProperty titleprop;
    const int conv = X11_XmbTextListToTextProperty(display, &title, 1, XTextStyle, &titleprop);

    if (X11_XSupportsLocale() != True) {
        return HUX_SetError("Current locale not supported by X server, cannot continue.");
    }
    if (conv == 0) {
        X11_XSetTextProperty(display, xwindow, &titleprop, XA_WM_NAME);
        X11_XFree(titleprop.value);
    } else if (conv < 0) {
        return HUX_OutOfMemory();
    } else {
        /* Characters the locale cannot hold: neither name changes. */
        HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "%d characters were not convertible to the current locale!", conv);
        return 0;
    }

    // titleprop is reused here, which works because the locale version was released just above.
    // Xlib returns a positive count for unconvertible characters and a negative code for errors,
    // so anything but Success is treated as failure.
    const Status status = X11_Xutf8TextListToTextProperty(display, &title, 1, XUTF8StringStyle, &titleprop);
    if (status != Success) {
        return HUX_SetError("Failed to convert title to UTF8! Bad encoding, or bad Xorg encoding? Window title: «%s»",
                            title);
    }
    X11_XSetTextProperty(display, xwindow, &titleprop, _NET_WM_NAME);
    X11_XFree(titleprop.value);
    X11_XFlush(display);
    return 0;
}

HUX_INTERNAL void X11_SetWindowTitle(HUX_VideoDevice *_this, HUX_Window *window)
{
    // Xlib's text list takes non-const strings, so a missing title is passed as a writable empty
    // array rather than a literal.
    char empty[1] = "";
    HUX_X11_SetWindowTitle(X11_Video(_this)->display, X11_Window(window)->x_window,
                           window->title ? window->title : empty);
}

// A null icon deletes the property. If the buffer cannot be allocated, the previous icon stays and
// the caller is not told.
HUX_INTERNAL void X11_SetWindowIcon(HUX_VideoDevice *_this, HUX_Window *window, HUX_Surface *icon)
{
    X11_VideoData *videodata = X11_Video(_this);
    X11_WindowData *data = X11_Window(window);
    Display *display = videodata->display;
    const Atom _NET_WM_ICON = videodata->_NET_WM_ICON;

    if (icon) {
        // The property holds width, height, then the pixels row by row. A 16 by 16 icon needs 2 +
        // 256 = 258 elements.
        const int propsize = 2 + icon->w * icon->h;
        // Xlib expects format 32 data as an array of long, even where long is 64 bits wide, so the
        // 32-bit pixels have to be widened one at a time and cannot be copied as a block.
        long *propdata = (long *)HUX_malloc((size_t)propsize * sizeof(long));
        if (propdata) {
            propdata[0] = icon->w;
            propdata[1] = icon->h;
            long *dst = &propdata[2];
            for (int y = 0; y < icon->h; ++y) {
                // Rows are found through pitch, in bytes, because a surface row may be longer than
                // w pixels.
                const uint32_t *src = (const uint32_t *)((const uint8_t *)icon->pixels + y * icon->pitch);
                for (int x = 0; x < icon->w; ++x) {
                    *dst++ = (long)src[x];
                }
            }
            X11_XChangeProperty(display, data->x_window, _NET_WM_ICON, XA_CARDINAL, 32, PropModeReplace,
                                (const unsigned char *)propdata, propsize);
            HUX_free(propdata);
        }
    } else {
        X11_XDeleteProperty(display, data->x_window, _NET_WM_ICON);
    }
    X11_XFlush(display);
}

HUX_INTERNAL int X11_SetWindowGammaRamp(HUX_VideoDevice *_this, HUX_Window *window, const uint16_t *ramp)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = X11_Video(_this)->display;
    Visual *visual = data->visual;

    // Only a DirectColor visual has separate, writable red, green and blue maps that can carry a
    // ramp, so other visuals are refused before anything is allocated.
    if (visual->c_class != DirectColor) {
        return HUX_SetError("Window doesn't have DirectColor visual");
    }
    const int ncolors = visual->map_entries;
    XColor *colorcells = (XColor *)HUX_malloc((size_t)ncolors * sizeof(XColor));
    if (!colorcells) {
        return HUX_OutOfMemory();
    }
    // A map with fewer than two entries cannot span a ramp. Nothing is stored then, but the call
    // still reports success.
    if (ncolors >= 2) {
        X11_FillDirectColorCells(visual, ncolors, ramp, colorcells);
        X11_XStoreColors(display, data->colormap, colorcells, ncolors);
        X11_XFlush(display);
    }
    HUX_free(colorcells);
    return 0;
}

// Returns a copy made with HUX_malloc, so the caller never holds Xlib's memory. On failure the
// result is null and *size is left untouched.
HUX_INTERNAL void *X11_GetWindowICCProfile(HUX_VideoDevice *_this, HUX_Window *window, size_t *size)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = X11_Video(_this)->display;
    XWindowAttributes attributes;
    HUX_zero(attributes);
    X11_XGetWindowAttributes(display, data->x_window, &attributes);
    const int screennum = X11_XScreenNumberOfScreen(attributes.screen);

    // sizeof counts the terminator, so the buffer has 14 + 12 = 26 bytes, enough for the prefix
    // and any 32-bit screen number.
    char icc_atom_string[sizeof("_ICC_PROFILE_") + 12];
    // Screen 0 uses the bare name, while others add their number, as in _ICC_PROFILE_1.
    if (screennum > 0) {
        HUX_snprintf(icc_atom_string, sizeof(icc_atom_string), "%s%d", "_ICC_PROFILE_", screennum);
    } else {
        HUX_strlcpy(icc_atom_string, "_ICC_PROFILE", sizeof(icc_atom_string));
    }
    // True means the atom is looked up but not created. None therefore shows that no client has
    // ever named such a profile on this server.
    const Atom iccProfileAtom = X11_XInternAtom(display, icc_atom_string, True);
    if (iccProfileAtom == None) {
        HUX_SetError("Screen is not calibrated.\n");
        return nullptr;
    }

    X11_Prop atomProp;
    X11_ReadProperty(&atomProp, display, RootWindow(display, screennum), iccProfileAtom);
    if (atomProp.format != 8) {
        /* Absent, or not bytes. */
        if (atomProp.data) {
            X11_XFree(atomProp.data);
        }
        HUX_SetError("Screen is not calibrated.\n");
        return nullptr;
    }

    const size_t bytes = (size_t)atomProp.count;
    // An empty profile still gets one byte, so a null result can only mean that allocation failed.
    void *ret = HUX_malloc(bytes ? bytes : 1);
    if (!ret) {
        X11_XFree(atomProp.data);
        HUX_OutOfMemory();
        return nullptr;
    }
    HUX_memcpy(ret, atomProp.data, bytes);
    *size = bytes;
    X11_XFree(atomProp.data);
    return ret;
}

HUX_INTERNAL void X11_SetWindowMouseGrab(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed)
{
    X11_WindowData *data = X11_Window(window);
    if (!data) {
        return;
    }
    X11_VideoData *videodata = data->video;
    Display *display = videodata->display;
    // Cleared before anything else, so the flag is true afterwards only if this call won the grab.
    // A hidden window or a refused grab leaves it false.
    data->mouse_grabbed = HUX_FALSE;

    if (grabbed) {
        /* The dispatcher grabs again when the window is mapped. */
        if (window->flags & HUX_WINDOW_HIDDEN) {
            return;
        }
        /* Another client may hold the pointer for a while: retry for 5 s,
           then give up for good. */
        if (!videodata->pointer_grab_broken) {
            const unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
            int attempts;
            for (attempts = 0; attempts < POINTER_GRAB_TRIES; attempts++) {
                // Owner events is True, so events for this client's other windows are still
                // reported to those windows. The window is also the confine-to argument, which
                // keeps the pointer inside it.
                if (X11_XGrabPointer(display, data->x_window, True, mask, GrabModeAsync, GrabModeAsync, data->x_window,
                                     None, CurrentTime) == GrabSuccess) {
                    data->mouse_grabbed = HUX_TRUE;
                    break;
                }
                HUX_Delay(POINTER_GRAB_RETRY_MS);
            }
            if (attempts >= POINTER_GRAB_TRIES) {
                HUX_LogWarn(HUX_LOG_CATEGORY_VIDEO,
                            "The X server refused to let us grab the mouse. You might experience input bugs.");
                // The flag lives on the shared video data, so later calls for any window skip the
                // wait of 100 times 50 ms. The touch grab and the raise below still happen.
                videodata->pointer_grab_broken = HUX_TRUE;
            }
        }
        X11_Xinput2GrabTouch(_this, window);
        X11_XRaiseWindow(display, data->x_window);
    } else {
        X11_XUngrabPointer(display, CurrentTime);
        X11_Xinput2UngrabTouch(_this, window);
    }
    // Waits until the server has handled the requests, so the grab or release is in force on
    // return.
    X11_XSync(display, False);
}

HUX_INTERNAL void X11_SetWindowKeyboardGrab(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed)
{
    X11_WindowData *data = X11_Window(window);
    if (!data) {
        return;
    }
    Display *display = X11_Video(_this)->display;
    if (grabbed) {
        // X refuses a keyboard grab on a window that is not viewable, so a hidden window is left
        // alone.
        if (window->flags & HUX_WINDOW_HIDDEN) {
            return;
        }
        X11_XGrabKeyboard(display, data->x_window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    } else {
        X11_XUngrabKeyboard(display, CurrentTime);
    }
    X11_XSync(display, False);
}

HUX_INTERNAL HUX_bool X11_GetWindowWMInfo(HUX_VideoDevice *_this, HUX_Window *window, HUX_SysWMinfo *info)
{
    const X11_WindowData *data = X11_Window(window);
    if (!data) {
        HUX_SetError("Window not initialized");
        return HUX_FALSE;
    }
    // The caller fills in version before the call. The layout of info depends on it, so nothing is
    // written when the major version differs.
    if (info->version.major == HUX_MAJOR_VERSION) {
        info->subsystem = HUX_SYSWM_X11;
        info->info.x11.display = X11_Video(_this)->display;
        info->info.x11.window = data->x_window;
        return HUX_TRUE;
    }
    HUX_SetError("Application not compiled with HUX %d", HUX_MAJOR_VERSION);
    return HUX_FALSE;
}

HUX_INTERNAL int X11_SetWindowHitTest(HUX_Window *, HUX_bool)
{
    return 0; /* the dispatcher asks the callback on button presses */
}

HUX_INTERNAL void X11_AcceptDragAndDrop(HUX_Window *window, HUX_bool accept)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = data->video->display;
    const Atom XdndAware = X11_XInternAtom(display, "XdndAware", False);
    if (accept) {
        // Held in a long because the property is sent as format 32, which Xlib reads in units of
        // long.
        const long xdnd_version = XDND_VERSION;
        X11_XChangeProperty(display, data->x_window, XdndAware, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char *)&xdnd_version, 1);
    } else {
        X11_XDeleteProperty(display, data->x_window, XdndAware);
    }
}

HUX_INTERNAL int X11_FlashWindow(HUX_VideoDevice *_this, HUX_Window *window, HUX_FlashOperation operation)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = X11_Video(_this)->display;
    // The existing hints are read, altered and written back whole, so other fields such as the
    // input model or icon survive.
    XWMHints *wmhints = X11_XGetWMHints(display, data->x_window);
    if (!wmhints) {
        return HUX_SetError("Couldn't get WM hints");
    }

    // Start from the unflashed state. Cancelling, or asking to flash a focused window, then needs
    // no branch of its own: the cleared hint is simply written back.
    wmhints->flags &= ~XUrgencyHint;
    data->flash_active = HUX_FALSE;
    data->flash_stop_tick = 0;

    const bool focused = (window->flags & HUX_WINDOW_INPUT_FOCUS) != 0;
    switch (operation) {
    case HUX_FLASH_BRIEFLY:
        if (!focused) {
            wmhints->flags |= XUrgencyHint;
            data->flash_active = HUX_TRUE;
            data->flash_stop_tick = HUX_GetTicks() + BRIEF_FLASH_MS;
            // Zero stands for no deadline, so a sum that wraps to exactly 0 is moved on to 1.
            if (!data->flash_stop_tick) {
                data->flash_stop_tick = 1;
            }
        }
        break;
    case HUX_FLASH_UNTIL_FOCUSED:
        if (!focused) {
            wmhints->flags |= XUrgencyHint;
            // flash_stop_tick stays 0 here, so this flash has no time limit.
            data->flash_active = HUX_TRUE;
        }
        break;
    default: break;
    }

    X11_XSetWMHints(display, data->x_window, wmhints);
    X11_XFree(wmhints);
    return 0;
}
