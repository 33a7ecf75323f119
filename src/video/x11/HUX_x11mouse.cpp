/* The X11 mouse operations: ARGB cursors through Xcursor, two-colour ones
   without it, cursor-font shapes, the hidden cursor, warps, relative mode
   through XInput2, capture by a pointer grab and the global pointer. */
#include "HUX_internal.h"

#include "HUX_x11mouse.h"

#include "events/HUX_mouse_c.h"
#include "HUX_x11displaydata.h"
#include "HUX_x11window.h"
#include "HUX_x11xinput2.h"
#include "HUX_scoped.h"

namespace {

// One cursor serves every window while the pointer is hidden. None means it has not been made yet,
// or has been freed again.
Cursor x11_empty_cursor = None;

// Takes the connection from the current video device, so every caller here needs that device to be
// in place with its display still open.
Display *GetDisplay(void)
{
    return X11_Video(HUX_GetVideoDevice())->display;
}

// The result is cached after the first success. A failed attempt leaves None behind, so the next
// call tries again and X11_ShowCursor meanwhile undefines the window cursors instead.
Cursor CreateEmptyCursor(void)
{
    if (x11_empty_cursor == None) {
        Display *display = GetDisplay();
        const char data[1] = {0};
        XColor color;
        HUX_zero(color);
        const Pixmap pixmap = X11_XCreateBitmapFromData(display, DefaultRootWindow(display), data, 1, 1);
        if (pixmap) {
            // The same 1x1 bitmap is source and mask. Its one bit is 0, and a clear mask bit
            // leaves the screen as it is, so neither the colours nor the hotspot matter.
            x11_empty_cursor = X11_XCreatePixmapCursor(display, pixmap, pixmap, &color, &color, 0, 0);
            X11_XFreePixmap(display, pixmap);
        }
    }
    return x11_empty_cursor;
}

void DestroyEmptyCursor(void)
{
    if (x11_empty_cursor != None) {
        X11_XFreeCursor(GetDisplay(), x11_empty_cursor);
        // Without the reset a later CreateEmptyCursor would hand out the ID of a freed cursor.
        x11_empty_cursor = None;
    }
}

HUX_Cursor *NewCursor(Cursor xcursor)
{
    HUX_Cursor *cursor = hux::HeapObject<HUX_Cursor>();
    if (!cursor) {
        return nullptr;
    }
    // An X cursor is an integer ID, not a pointer; it is stored in the field itself, so there is
    // nothing extra to free. CursorOf undoes the cast.
    cursor->driverdata = (void *)(uintptr_t)xcursor;
    return cursor;
}

Cursor CursorOf(const HUX_Cursor *cursor)
{
    return (Cursor)(uintptr_t)cursor->driverdata;
}

// Carries None rather than an X cursor, which makes X11_ShowCursor undefine the window's cursor so
// that the parent's one shows through.
HUX_Cursor *CreateDefaultCursor(void)
{
    return NewCursor(None);
}

// None on failure is not final: X11_CreateCursor then tries the two-colour form of the same
// surface.
Cursor CreateXCursorCursor(HUX_Surface *surface, int hot_x, int hot_y)
{
    XcursorImage *image = X11_XcursorImageCreate(surface->w, surface->h);
    if (!image) {
        HUX_OutOfMemory();
        return None;
    }
    image->xhot = (XcursorDim)hot_x;
    image->yhot = (XcursorDim)hot_y;
    image->delay = 0;
    HUX_assert(surface->format->format == HUX_PIXELFORMAT_ARGB8888);
    HUX_assert(surface->pitch == surface->w * 4);
    // A single copy is enough because the pitch has no padding, as asserted above. A 32x32 surface
    // has a pitch of 128 and copies 4096 bytes.
    HUX_memcpy(image->pixels, surface->pixels, (size_t)surface->h * (size_t)surface->pitch);
    const Cursor cursor = X11_XcursorImageLoadCursor(GetDisplay(), image);
    X11_XcursorImageDestroy(image);
    return cursor;
}

HUX_Cursor *X11_CreateCursor(HUX_Surface *surface, int hot_x, int hot_y)
{
    // The wrapper is allocated before the X cursor, so running out of memory here leaves no server
    // resource to release.
    HUX_Cursor *cursor = NewCursor(None);
    if (!cursor) {
        return nullptr;
    }
    Cursor x11_cursor = None;
    if (HUX_X11_HAVE_XCURSOR) {
        x11_cursor = CreateXCursorCursor(surface, hot_x, hot_y);
    }
    if (x11_cursor == None) {
        x11_cursor = X11_CreatePixmapCursor(surface, hot_x, hot_y);
    }
    // May still be None when both forms failed; the cursor is returned all the same and shows like
    // the default one.
    cursor->driverdata = (void *)(uintptr_t)x11_cursor;
    return cursor;
}

/* Cursor-font glyphs of the system shapes, by HUX_SystemCursor. */
constexpr unsigned int SYSTEM_CURSOR_GLYPHS[HUX_NUM_SYSTEM_CURSORS] = {
    68,  /* arrow: left_ptr */
    152, /* i-beam: xterm */
    150, /* wait: watch */
    130, /* crosshair: tcross */
    150, /* wait arrow: watch */
    134, /* NW-SE: top_left_corner */
    136, /* NE-SW: top_right_corner */
    108, /* W-E: sb_h_double_arrow */
    116, /* N-S: sb_v_double_arrow */
    52,  /* all: fleur */
    88,  /* no: pirate */
    60,  /* hand: hand2 */
};

HUX_Cursor *X11_CreateSystemCursor(HUX_SystemCursor id)
{
    // The cast folds both bounds into one test: a negative id such as -1 becomes a huge unsigned
    // value and fails it too.
    if ((unsigned)id >= HUX_arraysize(SYSTEM_CURSOR_GLYPHS)) {
        HUX_assert(!"Unknown system cursor");
        return nullptr;
    }
    HUX_Cursor *cursor = NewCursor(None);
    if (cursor) {
        cursor->driverdata = (void *)(uintptr_t)X11_XCreateFontCursor(GetDisplay(), SYSTEM_CURSOR_GLYPHS[id]);
    }
    return cursor;
}

void X11_FreeCursor(HUX_Cursor *cursor)
{
    const Cursor x11_cursor = CursorOf(cursor);
    // The default cursor and failed creations hold None, for which the server has nothing to free.
    if (x11_cursor != None) {
        X11_XFreeCursor(GetDisplay(), x11_cursor);
    }
    HUX_free(cursor);
}

int X11_ShowCursor(HUX_Cursor *cursor)
{
    // A null cursor asks for a hidden pointer, while a cursor that holds None asks for the
    // inherited shape; the two must not be confused.
    const Cursor x11_cursor = cursor ? CursorOf(cursor) : CreateEmptyCursor();
    HUX_VideoDevice *video = HUX_GetVideoDevice();
    Display *display = GetDisplay();
    for (HUX_Window *window = video->windows; window; window = window->next) {
        const X11_WindowData *data = X11_Window(window);
        if (!data) {
            continue;
        }
        if (x11_cursor != None) {
            X11_XDefineCursor(display, data->x_window, x11_cursor);
        } else {
            X11_XUndefineCursor(display, data->x_window);
        }
    }
    // Xlib only buffers the requests above, so without the flush the new shape could wait until
    // some later call sends them.
    X11_XFlush(display);
    return 0;
}

// x and y count from the origin of xwindow, so the same code serves window warps and, given a root
// window, global ones.
void WarpMouseInternal(Window xwindow, int x, int y)
{
    X11_VideoData *videodata = X11_Video(HUX_GetVideoDevice());
    Display *display = videodata->display;
    int deviceid = 0;
    // The client pointer is looked up only with a single screen and XInput2. In the other cases
    // deviceid stays 0 and the core warp below is used.
    if (ScreenCount(display) == 1 && HUX_X11_HAVE_XINPUT2) {
        X11_XIGetClientPointer(display, None, &deviceid);
    }
    if (deviceid != 0) {
        X11_XIWarpPointer(display, deviceid, None, xwindow, 0.0, 0.0, 0, 0, (double)x, (double)y);
    } else {
        X11_XWarpPointer(display, None, xwindow, 0, 0, 0, 0, x, y);
    }
    X11_XSync(display, False);
    // The cached position is out of date after a warp; the flag makes the next
    // X11_GetGlobalMouseState ask the server.
    videodata->global_mouse_changed = HUX_TRUE;
}

void X11_WarpMouse(HUX_Window *window, int x, int y)
{
    const X11_WindowData *data = X11_Window(window);
    /* The barriers hold the pointer. */
    if (data->barrier_active) {
        return;
    }
    WarpMouseInternal(data->x_window, x, y);
}

int X11_WarpMouseGlobal(int x, int y)
{
    WarpMouseInternal(DefaultRootWindow(GetDisplay()), x, y);
    return 0;
}

int X11_SetRelativeMouseMode(HUX_bool)
{
    // Switches nothing on the server; it only reports whether XInput2, which relative motion
    // depends on, was initialized.
    return X11_Xinput2IsInitialized() ? 0 : -1;
}

int X11_CaptureMouse(HUX_Window *window)
{
    Display *display = GetDisplay();
    HUX_Window *mouse_focus = HUX_GetMouseFocus();
    if (window) {
        const X11_WindowData *data = X11_Window(window);
        const unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
        // A window that already grabs the mouse keeps the pointer inside it during capture; for
        // others None lets it roam while events still arrive.
        const Window confined = data->mouse_grabbed ? data->x_window : None;
        const int rc = X11_XGrabPointer(display, data->x_window, False, mask, GrabModeAsync, GrabModeAsync, confined,
                                        None, CurrentTime);
        // The server can refuse, for instance while another client holds the pointer grab.
        if (rc != GrabSuccess) {
            return HUX_SetError("X server refused mouse capture");
        }
    } else if (mouse_focus) {
        HUX_UpdateWindowGrab(mouse_focus);
    } else {
        X11_XUngrabPointer(display, CurrentTime);
    }
    X11_XSync(display, False);
    return 0;
}

uint32_t X11_GetGlobalMouseState(int *x, int *y)
{
    HUX_VideoDevice *video = HUX_GetVideoDevice();
    X11_VideoData *videodata = X11_Video(video);
    Display *display = videodata->display;

    // The server is asked only after something marked the cache stale; otherwise the values from
    // the last query are returned without a round trip.
    if (videodata->global_mouse_changed) {
        for (int i = 0; i < video->num_displays; ++i) {
            const X11_DisplayData *data = (const X11_DisplayData *)video->displays[i].driverdata;
            if (!data) {
                continue;
            }
            Window root, child;
            int rootx, rooty, winx, winy;
            unsigned int mask;
            // The query returns False when the pointer is on a different screen, so the loop goes
            // on to the next display until one screen claims it.
            if (X11_XQueryPointer(display, RootWindow(display, data->screen), &root, &child, &rootx, &rooty, &winx,
                                  &winy, &mask)) {
                XWindowAttributes root_attrs;
                HUX_zero(root_attrs);
                X11_XGetWindowAttributes(display, root, &root_attrs);
                uint32_t buttons = 0;
                buttons |= (mask & Button1Mask) ? HUX_BUTTON_LMASK : 0;
                buttons |= (mask & Button2Mask) ? HUX_BUTTON_MMASK : 0;
                buttons |= (mask & Button3Mask) ? HUX_BUTTON_RMASK : 0;
                /* The server's mask has no side buttons. */
                buttons |= HUX_GetMouseState(nullptr, nullptr) & (HUX_BUTTON_X1MASK | HUX_BUTTON_X2MASK);
                videodata->global_mouse_pos.x = root_attrs.x + rootx;
                videodata->global_mouse_pos.y = root_attrs.y + rooty;
                videodata->global_mouse_mask = buttons;
                videodata->global_mouse_changed = HUX_FALSE;
                break;
            }
        }
    }
    HUX_assert(!videodata->global_mouse_changed);
    *x = videodata->global_mouse_pos.x;
    *y = videodata->global_mouse_pos.y;
    return videodata->global_mouse_mask;
}

}  // namespace

HUX_INTERNAL Cursor X11_CreatePixmapCursor(HUX_Surface *surface, int hot_x, int hot_y)
{
    Display *display = GetDisplay();
    HUX_assert(surface->format->format == HUX_PIXELFORMAT_ARGB8888);
    // Bitmap rows are padded to whole bytes: a width of 9 gives (9 + 7) / 8 = 2 bytes.
    const int width_bytes = (surface->w + 7) / 8;
    const size_t size = (size_t)width_bytes * (size_t)surface->h;
    // At least one byte is requested, so a null result can only mean that memory ran out, not that
    // the surface was empty.
    char *data_bits = (char *)HUX_calloc(1, size ? size : 1);
    char *mask_bits = (char *)HUX_calloc(1, size ? size : 1);
    if (!data_bits || !mask_bits) {
        HUX_free(data_bits);
        HUX_free(mask_bits);
        HUX_OutOfMemory();
        return None;
    }

    unsigned int rfg = 0, gfg = 0, bfg = 0, rbg = 0, gbg = 0, bbg = 0, fgBits = 0, bgBits = 0;
    const uint32_t *ptr = (const uint32_t *)surface->pixels;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            const uint32_t pixel = ptr[x];
            const unsigned int alpha = (pixel >> 24) & 0xFF;
            const unsigned int red = (pixel >> 16) & 0xFF;
            const unsigned int green = (pixel >> 8) & 0xFF;
            const unsigned int blue = pixel & 0xFF;
            const size_t byte = (size_t)y * (size_t)width_bytes + (size_t)(x / 8);
            // The mask has one bit per pixel, so partial transparency has to be cut to shown or
            // not shown; an alpha of 25 is hidden, 26 is shown.
            if (alpha > 25) {
                // Bits fill each byte from the lowest up, as XCreateBitmapFromData expects. Pixel
                // x = 10 lands in byte 1 of its row as bit 2, value 4.
                mask_bits[byte] |= (char)(1 << (x % 8));
            }
            // Splits pixels into two colour groups by channel sum, with 64 as the limit: (30, 30,
            // 30) sums to 90 and is foreground, (20, 20, 20) sums to 60 and is background.
            if (red + green + blue > 0x40) {
                data_bits[byte] |= (char)(1 << (x % 8));
                rfg += red;
                gfg += green;
                bfg += blue;
                ++fgBits;
            } else {
                rbg += red;
                gbg += green;
                bbg += blue;
                ++bgBits;
            }
        }
        // Steps by the pitch in bytes, not by the width, because surface rows may carry padding.
        ptr = (const uint32_t *)((const uint8_t *)ptr + surface->pitch);
    }

    XColor fg, bg;
    HUX_zero(fg);
    HUX_zero(bg);
    // Each colour is the average of its group, widened from 8 to 16 bits by 257, since 255 * 257 =
    // 65535. An empty group stays black, which also avoids dividing by zero.
    if (fgBits) {
        fg.red = (unsigned short)(rfg * 257 / fgBits);
        fg.green = (unsigned short)(gfg * 257 / fgBits);
        fg.blue = (unsigned short)(bfg * 257 / fgBits);
    }
    if (bgBits) {
        bg.red = (unsigned short)(rbg * 257 / bgBits);
        bg.green = (unsigned short)(gbg * 257 / bgBits);
        bg.blue = (unsigned short)(bbg * 257 / bgBits);
    }

    const Window root = DefaultRootWindow(display);
    const Pixmap data_pixmap =
        X11_XCreateBitmapFromData(display, root, data_bits, (unsigned)surface->w, (unsigned)surface->h);
    const Pixmap mask_pixmap =
        X11_XCreateBitmapFromData(display, root, mask_bits, (unsigned)surface->w, (unsigned)surface->h);
    const Cursor cursor =
        X11_XCreatePixmapCursor(display, data_pixmap, mask_pixmap, &fg, &bg, (unsigned)hot_x, (unsigned)hot_y);
    // The cursor no longer needs its bitmaps once it is created, so the pixmaps can go at once.
    X11_XFreePixmap(display, data_pixmap);
    X11_XFreePixmap(display, mask_pixmap);
    HUX_free(data_bits);
    HUX_free(mask_bits);
    return cursor;
}

HUX_INTERNAL void X11_InitMouse(HUX_VideoDevice *)
{
    HUX_Mouse *mouse = HUX_GetMouse();
    mouse->CreateCursor = X11_CreateCursor;
    mouse->CreateSystemCursor = X11_CreateSystemCursor;
    mouse->ShowCursor = X11_ShowCursor;
    mouse->FreeCursor = X11_FreeCursor;
    mouse->WarpMouse = X11_WarpMouse;
    mouse->WarpMouseGlobal = X11_WarpMouseGlobal;
    mouse->SetRelativeMouseMode = X11_SetRelativeMouseMode;
    mouse->CaptureMouse = X11_CaptureMouse;
    mouse->GetGlobalMouseState = X11_GetGlobalMouseState;
    // Comes after the callbacks are in place, so the mouse code can already reach them when it
    // receives its default cursor.
    HUX_SetDefaultCursor(CreateDefaultCursor());
}

// Both steps work on the X connection, so this has to run before the display is closed.
HUX_INTERNAL void X11_QuitMouse(HUX_VideoDevice *_this)
{
    X11_FreeXinput2Devices(X11_Video(_this));
    DestroyEmptyCursor();
}
