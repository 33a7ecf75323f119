/* Displays of the X11 driver: one per connected XRandR output, or one for
   the whole screen without XRandR; their visuals, modes and switching. */
#include "HUX_internal.h"

#include "HUX_x11modes.h"

#include <errno.h>
#include <limits.h>

#include "pixels/HUX_pixels_c.h"
#include "video/HUX_video_c.h"
#include "HUX_edid.h"
#include "HUX_x11errortrap.h"
#include "HUX_x11property.h"

namespace {

// Both the current-resources query and the primary-output query used below arrived with XRandR
// 1.3, so an older server has to take the plain Xlib path.
constexpr int XRANDR_MIN_MAJOR = 1;
constexpr int XRANDR_MIN_MINOR = 3;
// Property reads count in 32-bit units, so 100 asks for up to 400 bytes, enough for three 128-byte
// EDID blocks.
constexpr int EDID_PROPERTY_LENGTH = 100; /* in 32-bit units */
constexpr float MM_PER_INCH = 25.4f;
constexpr int MODE_SWITCH_DEFER_MS = 400;

}  // namespace

namespace {

// Set by SetXRandRMode just before it installs its own handler. The handler is a plain function
// without a context argument, so the previous one has to be kept at file scope to pass other
// errors on and to be put back.
XErrorHandler PreXRRSetScreenSizeErrorHandler = nullptr;

/* A size in pixels over millimetres, as dots per inch; 0 without a size. */
float DotsPerInch(int pixels, int mm)
{
    // A panel 1920 pixels and 508 mm wide gives 1920 * 25.4 / 508 = 96. Outputs may report a size
    // of 0 mm, which must not reach the division.
    return mm ? pixels * MM_PER_INCH / (float)mm : 0.0f;
}

/* An output's size in millimetres (32 bits on the wire) as an int. */
int OutputMM(unsigned long mm)
{
    // A value above INT_MAX would turn negative in a plain cast and yield a negative DPI, so it is
    // held at INT_MAX.
    return mm > (unsigned long)INT_MAX ? INT_MAX : (int)mm;
}

// The horizontal and vertical values take millimetres, but the diagonal helper is given inches,
// hence the division there and not in the first two calls.
void SetDisplayDPI(X11_DisplayData *data, int w, int h, int mm_w, int mm_h)
{
    data->hdpi = DotsPerInch(w, mm_w);
    data->vdpi = DotsPerInch(h, mm_h);
    data->ddpi = HUX_ComputeDiagonalDPI(w, h, (float)mm_w / MM_PER_INCH, (float)mm_h / MM_PER_INCH);
}

/* The server's scanline pad for the depth, else the format's pixel size. */
int ScanlinePad(Display *display, int depth, uint32_t format)
{
    // The pitch of a single pixel is in bytes and the pad in bits, hence the factor 8. This value
    // stays when the server's list is unavailable or has no entry for the depth.
    int pad = (int)HUX_CalculatePitch(format, 1, HUX_TRUE) * 8;
    int n = 0;
    XPixmapFormatValues *p = X11_XListPixmapFormats(display, &n);
    if (p) {
        for (int i = 0; i < n; ++i) {
            if (p[i].depth == depth) {
                pad = p[i].scanline_pad;
                break;
            }
        }
        X11_XFree(p);
    }
    return pad;
}

/* Outputs that come and go are listed only by the full query. */
XRRScreenResources *GetScreenResources(Display *display, int screen)
{
    const Window root = RootWindow(display, screen);
    // This call returns what the server already knows, while the fallback below makes it probe the
    // hardware again, which can be slow. The fallback therefore runs only when the first answer is
    // missing or lists no outputs. The caller frees the result, which may still be null.
    XRRScreenResources *res = X11_XRRGetScreenResourcesCurrent(display, root);
    if (!res || res->noutput == 0) {
        if (res) {
            X11_XRRFreeScreenResources(res);
        }
        res = X11_XRRGetScreenResources(display, root);
    }
    return res;
}

// Looks the mode up by ID in the resource list and fills in size and refresh rate.
// mode->driverdata must already point to allocated mode data, as the ID is written through it.
// When the ID isn't listed, the mode is left untouched and HUX_FALSE returned.
HUX_bool SetXRandRModeInfo(Display *display, XRRScreenResources *res, RRCrtc crtc, RRMode modeID, HUX_DisplayMode *mode)
{
    for (int i = 0; i < res->nmode; ++i) {
        const XRRModeInfo *info = &res->modes[i];
        if (info->id != modeID) {
            continue;
        }
        /* An output that is on but shows nothing has no CRTC to ask. */
        Rotation rotation = 0;
        XRRCrtcInfo *crtcinfo = crtc != None ? X11_XRRGetCrtcInfo(display, res, crtc) : nullptr;
        if (crtcinfo) {
            rotation = crtcinfo->rotation;
            X11_XRRFreeCrtcInfo(crtcinfo);
        }
        // Mode timings describe the unrotated picture. On a CRTC turned by 90 or 270 degrees, a
        // 1920x1080 mode covers 1080x1920 pixels of the screen, so width and height change places.
        if (rotation & (RR_Rotate_90 | RR_Rotate_270)) {
            mode->w = (int)info->height;
            mode->h = (int)info->width;
        } else {
            mode->w = (int)info->width;
            mode->h = (int)info->height;
        }
        mode->refresh_rate = CalculateXRandRRefreshRate(info);
        ((X11_DisplayModeData *)mode->driverdata)->xrandr_mode = modeID;
        return HUX_TRUE;
    }
    return HUX_FALSE;
}

/* The monitor's product name when its EDID has one, else the output's name;
   then the diagonal in inches. */
void SetXRandRDisplayName(Display *display, Atom EDID, char *name, size_t namelen, RROutput output,
                          unsigned long widthmm, unsigned long heightmm)
{
    int nprop = 0;
    Atom *props = X11_XRRListOutputProperties(display, output, &nprop);
    for (int i = 0; i < nprop; ++i) {
        if (props[i] != EDID) {
            continue;
        }
        unsigned char *prop = nullptr;
        int actual_format = 0;
        unsigned long nitems = 0, bytes_after = 0;
        Atom actual_type;
        // The server may answer with any type and format, so the format and item count go to the
        // decoder along with the data. The property data and the decoded info are separate
        // allocations and are freed separately, by Xlib and by HUX_free.
        if (X11_XRRGetOutputProperty(display, output, props[i], 0, EDID_PROPERTY_LENGTH, False, False, AnyPropertyType,
                                     &actual_type, &actual_format, &nitems, &bytes_after, &prop) == Success) {
            MonitorInfo *info = decode_edid_property(prop, actual_format, nitems);
            if (info) {
                if (info->dsc_product_name[0]) {
                    HUX_strlcpy(name, info->dsc_product_name, namelen);
                }
                HUX_free(info);
            }
            if (prop) {
                X11_XFree(prop);
            }
        }
        // An output has at most one property under a given atom, so the search ends here whether
        // or not a name was decoded.
        break;
    }
    if (props) {
        X11_XFree(props);
    }

    const float mm = HUX_sqrtf((float)(widthmm * widthmm + heightmm * heightmm));
    // Adding 0.5 before the cast rounds to the nearest inch: 508 x 286 mm has a diagonal of about
    // 583 mm, or 22.95 inches, and becomes 23. An output without a physical size gives 0 and gets
    // no suffix.
    const int inches = (int)(mm / MM_PER_INCH + 0.5f);
    if (*name && inches) {
        const size_t len = HUX_strlen(name);
        // The suffix goes over the terminating zero, and only the space left in the buffer is
        // offered, so a long name cuts the suffix short instead of overrunning.
        HUX_snprintf(&name[len], namelen - len, " %d\"", inches);
    }
}

/* The data of a new display, with its mode's data (of that XRandR mode)
   linked into the mode; NULL when memory runs out. */
/* A display's record on a screen and visual, with the physical size its
   DPI comes from; NULL when out of memory. */
X11_DisplayData *NewDisplayData(HUX_DisplayMode *mode, RRMode modeID, int screen, const XVisualInfo &vinfo, int mm_w,
                                int mm_h, int scanline_pad)
{
    X11_DisplayData *displaydata = (X11_DisplayData *)HUX_calloc(1, sizeof(*displaydata));
    // The second allocation is tried only if the first succeeded, so one check of modedata covers
    // both failures.
    X11_DisplayModeData *modedata = displaydata ? (X11_DisplayModeData *)HUX_calloc(1, sizeof(*modedata)) : nullptr;
    if (!modedata) {
        HUX_free(displaydata);
        return nullptr;
    }
    modedata->xrandr_mode = modeID;
    mode->driverdata = modedata;
    displaydata->screen = screen;
    displaydata->visual = vinfo.visual;
    displaydata->depth = vinfo.depth;
    // The DPI comes from the size the mode has at this moment, so mode->w and mode->h must be set
    // before the call.
    SetDisplayDPI(displaydata, mode->w, mode->h, mm_w, mm_h);
    displaydata->scanline_pad = scanline_pad;
    return displaydata;
}

/* Frees what the driver gave a display; the core keeps the record. */
void FreeDisplayData(HUX_VideoDisplay *display)
{
    // The desktop and current modes start out sharing one driverdata pointer, so it is freed
    // through the desktop mode alone. Freeing it through both would be a double free.
    HUX_free(display->desktop_mode.driverdata);
    HUX_free(display->driverdata);
}

/* The display's index, 0 when the output is skipped, -1 without memory. */
int AddXRandRDisplay(HUX_VideoDevice *, Display *dpy, int screen, RROutput outputid, XRRScreenResources *res,
                     HUX_bool send_event)
{
    const Atom EDID = X11_XInternAtom(dpy, "EDID", False);
    XVisualInfo vinfo;
    if (get_visualinfo(dpy, screen, &vinfo) < 0) {
        return 0;
    }
    const uint32_t pixelformat = X11_GetPixelFormatFromVisualInfo(dpy, &vinfo);
    if (HUX_ISPIXELFORMAT_INDEXED(pixelformat)) {
        return 0;
    }
    const int scanline_pad = ScanlinePad(dpy, vinfo.depth, pixelformat);

    XRROutputInfo *output_info = X11_XRRGetOutputInfo(dpy, res, outputid);
    // A connected output without a CRTC shows nothing at present, so it has no position or mode to
    // record and is skipped like a disconnected one.
    if (!output_info || !output_info->crtc || output_info->connection == RR_Disconnected) {
        if (output_info) {
            X11_XRRFreeOutputInfo(output_info);
        }
        return 0;
    }
    char display_name[128];
    // The name belongs to output_info, which is freed a few lines below, so it has to be copied
    // first.
    HUX_strlcpy(display_name, output_info->name, sizeof(display_name));
    const unsigned long display_mm_width = output_info->mm_width;
    const unsigned long display_mm_height = output_info->mm_height;
    const RRCrtc output_crtc = output_info->crtc;
    X11_XRRFreeOutputInfo(output_info);

    XRRCrtcInfo *crtc = X11_XRRGetCrtcInfo(dpy, res, output_crtc);
    if (!crtc) {
        return 0;
    }
    HUX_DisplayMode mode;
    HUX_zero(mode);
    mode.format = pixelformat;
    // This size stands if the mode ID isn't found in the resource list. Otherwise
    // SetXRandRModeInfo replaces it with the mode's own size and adds the refresh rate.
    mode.w = (int)crtc->width;
    mode.h = (int)crtc->height;
    const RRMode modeID = crtc->mode;
    const int display_x = crtc->x;
    const int display_y = crtc->y;
    X11_XRRFreeCrtcInfo(crtc);

    // This has to come before SetXRandRModeInfo, which writes the mode ID through the driverdata
    // pointer set up here.
    X11_DisplayData *displaydata = NewDisplayData(&mode, modeID, screen, vinfo, OutputMM(display_mm_width),
                                                  OutputMM(display_mm_height), scanline_pad);
    if (!displaydata) {
        return HUX_OutOfMemory();
    }
    displaydata->x = display_x;
    displaydata->y = display_y;
    displaydata->use_xrandr = HUX_TRUE;
    displaydata->xrandr_output = outputid;

    SetXRandRModeInfo(dpy, res, output_crtc, modeID, &mode);
    SetXRandRDisplayName(dpy, EDID, display_name, sizeof(display_name), outputid, display_mm_width, display_mm_height);

    HUX_VideoDisplay display;
    HUX_zero(display);
    if (*display_name) {
        display.name = display_name;
    }
    display.desktop_mode = mode;
    display.current_mode = mode;
    display.driverdata = displaydata;
    // Once the display is added, its record holds the driver data, and the hotplug path frees it
    // when the output disconnects. If adding fails, nothing else refers to the data, so it is
    // freed here.
    const int index = HUX_AddVideoDisplay(&display, send_event);
    if (index < 0) {
        FreeDisplayData(&display);
    }
    return index;
}

// Keeps the display list in step with outputs that are plugged in or out. An output that is
// connected and already has a display needs nothing, so a repeated notice doesn't add it twice.
void HandleXRandROutputChange(HUX_VideoDevice *_this, const XRROutputChangeNotifyEvent *ev)
{
    HUX_VideoDisplay *display = nullptr;
    int displayidx = -1;
    for (int i = 0; i < _this->num_displays; ++i) {
        const X11_DisplayData *data = (const X11_DisplayData *)_this->displays[i].driverdata;
        if (data->xrandr_output == ev->output) {
            display = &_this->displays[i];
            displayidx = i;
            break;
        }
    }
    HUX_assert((displayidx == -1) == (display == nullptr));

    if (ev->connection == RR_Disconnected) {
        if (display) {
            // The record is copied before HUX_DelVideoDisplay takes it out of the list, because
            // its pointers are still needed afterwards to free the driver data and the name.
            HUX_VideoDisplay removed = *display;
            HUX_ResetDisplayModes(displayidx);
            HUX_DelVideoDisplay(displayidx);
            FreeDisplayData(&removed);
            HUX_free(removed.name);
        }
    } else if (ev->connection == RR_Connected && !display) {
        /* The output may be gone again by now, as a dock's outputs go. */
        Display *dpy = ev->display;
        const int screen = DefaultScreen(dpy);
        XVisualInfo vinfo;
        // Requests that name a vanished output draw an X error, and Xlib's default handler ends
        // the program on one. The trap must cover the resource query as well as the adding, and be
        // closed on every path.
        X11_BeginErrorTrap(dpy);
        if (get_visualinfo(dpy, screen, &vinfo) == 0) {
            XRRScreenResources *res = GetScreenResources(dpy, screen);
            if (res) {
                AddXRandRDisplay(_this, dpy, screen, ev->output, res, HUX_TRUE);
                X11_XRRFreeScreenResources(res);
            }
        }
        X11_EndErrorTrap(dpy);
    }
}

// Lists the outputs of every X screen and subscribes to their changes. It succeeds if at least one
// display was added, even when some outputs were skipped.
int InitModesXRandR(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    Display *dpy = data->display;
    const int screencount = ScreenCount(dpy);
    const int default_screen = DefaultScreen(dpy);
    const RROutput primary = X11_XRRGetOutputPrimary(dpy, RootWindow(dpy, default_screen));
    int xrandr_error_base = 0;

    // Beyond testing for the extension, this stores the event base that X11_HandleXRandREvent
    // later checks event types against.
    if (!X11_XRRQueryExtension(dpy, &data->xrandr_event_base, &xrandr_error_base)) {
        return HUX_SetError("XRRQueryExtension failed");
    }

    /* The primary output first, so that it becomes display 0. */
    for (int looking_for_primary = 1; looking_for_primary >= 0; --looking_for_primary) {
        for (int screen = 0; screen < screencount; screen++) {
            // The primary output was asked for on the default screen only, so the first pass has
            // no reason to visit the others.
            if (looking_for_primary && screen != default_screen) {
                continue;
            }
            XRRScreenResources *res = GetScreenResources(dpy, screen);
            if (!res) {
                continue;
            }
            for (int output = 0; output < res->noutput; output++) {
                const bool is_primary = screen == default_screen && res->outputs[output] == primary;
                // The first pass drops all but the primary output, and the second drops just the
                // primary, so no output is added twice. Without a primary output the first pass
                // adds nothing, and the second takes them all in the server's order.
                if (looking_for_primary ? res->outputs[output] != primary : is_primary) {
                    continue;
                }
                // A return of 0 can mean a skipped output or display index 0, and both let the
                // loop go on. Running out of memory or a refused add ends this screen's list, but
                // displays already added stay.
                if (AddXRandRDisplay(_this, dpy, screen, res->outputs[output], res, HUX_FALSE) == -1) {
                    break;
                }
            }
            X11_XRRFreeScreenResources(res);
            // Without this selection the server sends no output change events, and displays
            // plugged in later would go unnoticed.
            X11_XRRSelectInput(dpy, RootWindow(dpy, screen), RROutputChangeNotifyMask);
        }
    }

    if (_this->num_displays == 0) {
        return HUX_SetError("No available displays");
    }
    return 0;
}

// Describes the default screen as one display. Its record keeps use_xrandr at zero from the
// allocation, which is what later makes mode switching and restoring leave it alone.
int InitModesStdXlib(HUX_VideoDevice *_this)
{
    Display *dpy = X11_Video(_this)->display;
    const int default_screen = DefaultScreen(dpy);
    Screen *screen = ScreenOfDisplay(dpy, default_screen);
    XVisualInfo vinfo;

    if (get_visualinfo(dpy, default_screen, &vinfo) < 0) {
        return HUX_SetError("Failed to find an X11 visual for the primary display");
    }
    const uint32_t pixelformat = X11_GetPixelFormatFromVisualInfo(dpy, &vinfo);
    if (HUX_ISPIXELFORMAT_INDEXED(pixelformat)) {
        return HUX_SetError("Palettized video modes are no longer supported");
    }

    HUX_DisplayMode mode;
    HUX_zero(mode);
    mode.w = WidthOfScreen(screen);
    mode.h = HeightOfScreen(screen);
    mode.format = pixelformat;

    X11_DisplayData *displaydata = NewDisplayData(&mode, 0, default_screen, vinfo, WidthMMOfScreen(screen),
                                                  HeightMMOfScreen(screen), ScanlinePad(dpy, vinfo.depth, pixelformat));
    if (!displaydata) {
        return HUX_OutOfMemory();
    }
    // A DPI the user has configured takes precedence over the one worked out from the screen's
    // reported millimetres. Just the horizontal and vertical values are replaced, and the diagonal
    // keeps its physical figure.
    const int xft_dpi = GetXftDPI(dpy);
    if (xft_dpi > 0) {
        displaydata->hdpi = (float)xft_dpi;
        displaydata->vdpi = (float)xft_dpi;
    }

    HUX_VideoDisplay display;
    HUX_zero(display);
    display.name = (char *)"Generic X11 Display";
    display.desktop_mode = mode;
    display.current_mode = mode;
    display.driverdata = displaydata;
    if (HUX_AddVideoDisplay(&display, HUX_TRUE) < 0) {
        FreeDisplayData(&display);
        return -1;
    }
    return 0;
}

/* A size in pixels in the millimetres of a screen of the given size, held
   to the int range; 0 for a screen that claims no pixels. */
int ScaledMM(int pixels, int screen_mm, int screen_pixels)
{
    if (screen_pixels <= 0) {
        return 0;
    }
    // The product is formed in 64 bits because two ints can overflow 32. For 1280 pixels on a
    // screen of 1920 pixels and 508 mm: 1280 * 508 / 1920 = 338 mm, so the screen's pixel density
    // is kept.
    const int64_t mm = (int64_t)pixels * screen_mm / screen_pixels;
    return mm > INT_MAX ? INT_MAX : mm < INT_MIN ? INT_MIN : (int)mm;
}

int XRRSetScreenSizeErrHandler(Display *d, XErrorEvent *e)
{
    /* The screen size a mode needs may be refused; the mode is set anyway. */
    if (e->error_code == BadMatch || e->error_code == BadValue) {
        return 0;
    }
    // Any other error is not expected from the resize, so it goes to whichever handler was
    // installed before.
    return PreXRRSetScreenSizeErrorHandler(d, e);
}

/* Switches the display's CRTC to the mode over the given connection. */
int SetXRandRMode(Display *display, const X11_DisplayData *data, const HUX_DisplayMode *mode)
{
    const X11_DisplayModeData *modedata = (const X11_DisplayModeData *)mode->driverdata;
    const Window root = RootWindow(display, data->screen);

    XRRScreenResources *res = X11_XRRGetScreenResources(display, root);
    if (!res) {
        return HUX_SetError("Couldn't get XRandR screen resources");
    }
    XRROutputInfo *output_info = X11_XRRGetOutputInfo(display, res, data->xrandr_output);
    if (!output_info || output_info->connection == RR_Disconnected) {
        if (output_info) {
            X11_XRRFreeOutputInfo(output_info);
        }
        X11_XRRFreeScreenResources(res);
        return HUX_SetError("Couldn't get XRandR output info");
    }
    XRRCrtcInfo *crtc = output_info->crtc != None ? X11_XRRGetCrtcInfo(display, res, output_info->crtc) : nullptr;
    if (!crtc) {
        X11_XRRFreeOutputInfo(output_info);
        X11_XRRFreeScreenResources(res);
        return HUX_SetError("Couldn't get XRandR crtc info");
    }

    Status status = Success;
    // If the CRTC already runs the wanted mode, all of this is skipped and the call succeeds,
    // which spares a needless blanking.
    if (crtc->mode != modedata->xrandr_mode) {
        // The grab keeps other clients from acting on, or reconfiguring, the half-finished state
        // between switching the CRTC off and on again.
        X11_XGrabServer(display);
        // The CRTC is switched off first, as the server refuses a screen size that an active CRTC
        // doesn't fit into.
        status =
            X11_XRRSetCrtcConfig(display, res, output_info->crtc, CurrentTime, 0, 0, None, crtc->rotation, nullptr, 0);
        if (status == Success) {
            const int mm_width =
                ScaledMM(mode->w, DisplayWidthMM(display, data->screen), DisplayWidth(display, data->screen));
            const int mm_height =
                ScaledMM(mode->h, DisplayHeightMM(display, data->screen), DisplayHeight(display, data->screen));

            // Errors arrive asynchronously. This sync delivers those of earlier requests to the
            // old handler, and the one after the resize makes sure its own errors arrive while the
            // tolerant handler is still in place.
            X11_XSync(display, False);
            PreXRRSetScreenSizeErrorHandler = X11_XSetErrorHandler(XRRSetScreenSizeErrHandler);
            X11_XRRSetScreenSize(display, root, mode->w, mode->h, mm_width, mm_height);
            X11_XSync(display, False);
            X11_XSetErrorHandler(PreXRRSetScreenSizeErrorHandler);

            RROutput output = data->xrandr_output;
            status = X11_XRRSetCrtcConfig(display, res, output_info->crtc, CurrentTime, crtc->x, crtc->y,
                                          modedata->xrandr_mode, crtc->rotation, &output, 1);
        }
        /* Also after a refused disable: the server must not stay grabbed. */
        X11_XUngrabServer(display);
        // The ungrab is only queued in the client's buffer. Until it is sent, the server would
        // stay locked to all other clients.
        X11_XFlush(display);
    }

    X11_XRRFreeCrtcInfo(crtc);
    X11_XRRFreeOutputInfo(output_info);
    X11_XRRFreeScreenResources(res);

    if (status != Success) {
        return HUX_SetError("X11_XRRSetCrtcConfig failed");
    }
    return 0;
}

}  // namespace

HUX_INTERNAL int CalculateXRandRRefreshRate(const XRRModeInfo *info)
{
    // The product is unsigned and can wrap to 0 even if both factors are non-zero, as 65536 *
    // 65536 does in 32 bits, so it is tested as well as the factors.
    const unsigned int totals = info->hTotal * info->vTotal;
    if (info->hTotal == 0 || info->vTotal == 0 || totals == 0) {
        return 0;
    }
    /* The server's timings may claim any clock: a rate no int holds is
       unknown. */
    const double rate = HUX_round((double)info->dotClock / (double)totals);
    return rate <= (double)INT_MAX ? (int)rate : 0;
}

HUX_INTERNAL int get_visualinfo(Display *display, int screen, XVisualInfo *vinfo)
{
    // A visual ID from the environment wins over the search below. Base 0 lets it be written in
    // decimal or as 0x hexadecimal. If the server knows no such visual, the normal search still
    // runs.
    const char *visual_id = HUX_getenv("HUX_VIDEO_X11_VISUALID");
    if (visual_id) {
        XVisualInfo template_info;
        HUX_zero(template_info);
        template_info.visualid = (VisualID)HUX_strtol(visual_id, nullptr, 0);
        int nvis = 0;
        XVisualInfo *vi = X11_XGetVisualInfo(display, VisualIDMask, &template_info, &nvis);
        if (vi) {
            *vinfo = *vi;
            X11_XFree(vi);
            return 0;
        }
    }

    const int depth = DefaultDepth(display, screen);
    // The order is the preference: DirectColor only when enabled, then TrueColor, and the palette
    // classes last. A palette visual counts as found here, so callers that can't use one have to
    // check the pixel format themselves.
    if ((X11_UseDirectColorVisuals() && X11_XMatchVisualInfo(display, screen, depth, DirectColor, vinfo)) ||
        X11_XMatchVisualInfo(display, screen, depth, TrueColor, vinfo) ||
        X11_XMatchVisualInfo(display, screen, depth, PseudoColor, vinfo) ||
        X11_XMatchVisualInfo(display, screen, depth, StaticColor, vinfo)) {
        return 0;
    }
    return -1;
}

HUX_INTERNAL int X11_GetVisualInfoFromVisual(Display *display, Visual *visual, XVisualInfo *vinfo)
{
    XVisualInfo template_info;
    HUX_zero(template_info);
    // A visual ID identifies one visual on the server, so the first entry of the list is the one
    // wanted.
    template_info.visualid = X11_XVisualIDFromVisual(visual);
    int nvis = 0;
    XVisualInfo *vi = X11_XGetVisualInfo(display, VisualIDMask, &template_info, &nvis);
    if (vi) {
        *vinfo = *vi;
        X11_XFree(vi);
        return 0;
    }
    return -1;
}

HUX_INTERNAL uint32_t X11_GetPixelFormatFromVisualInfo(Display *display, XVisualInfo *vinfo)
{
    if (vinfo->c_class == DirectColor || vinfo->c_class == TrueColor) {
        const uint32_t Rmask = (uint32_t)vinfo->visual->red_mask;
        const uint32_t Gmask = (uint32_t)vinfo->visual->green_mask;
        const uint32_t Bmask = (uint32_t)vinfo->visual->blue_mask;
        // At depth 32, the bits no colour uses are taken as alpha: with masks FF0000, FF00 and FF
        // that leaves FF000000. At other depths the spare bits carry no meaning and the mask is 0.
        const uint32_t Amask = vinfo->depth == 32 ? 0xFFFFFFFFu & ~(Rmask | Gmask | Bmask) : 0;
        int bpp = vinfo->depth;
        // Depth counts the colour bits, not the storage. Depth 24 is commonly stored in 32 bits
        // per pixel but may be packed in 24, so the server's pixmap formats decide which.
        if (bpp == 24) {
            int n = 0;
            XPixmapFormatValues *p = X11_XListPixmapFormats(display, &n);
            if (p) {
                for (int i = 0; i < n; ++i) {
                    if (p[i].depth == 24) {
                        bpp = p[i].bits_per_pixel;
                        break;
                    }
                }
                X11_XFree(p);
            }
        }
        return HUX_MasksToPixelFormatEnum(bpp, Rmask, Gmask, Bmask, Amask);
    }

    if (vinfo->c_class == PseudoColor || vinfo->c_class == StaticColor) {
        // Several pixels share a byte at depths 4 and 1, so their order within it matters and
        // picks the format. At depth 8 it makes no difference.
        const bool lsb = BitmapBitOrder(display) == LSBFirst;
        switch (vinfo->depth) {
        case 8: return HUX_PIXELFORMAT_INDEX8;
        case 4: return lsb ? HUX_PIXELFORMAT_INDEX4LSB : HUX_PIXELFORMAT_INDEX4MSB;
        case 1: return lsb ? HUX_PIXELFORMAT_INDEX1LSB : HUX_PIXELFORMAT_INDEX1MSB;
        default: break;
        }
    }
    return HUX_PIXELFORMAT_UNKNOWN;
}

HUX_INTERNAL int GetXftDPI(Display *display)
{
    const char *xdefault_resource = X11_XGetDefault(display, "Xft", "dpi");
    if (!xdefault_resource) {
        return 0;
    }
    // errno keeps old values until something sets it, so it is cleared first; otherwise an earlier
    // ERANGE would discard a good setting. A result of 0 counts as no setting for
    // InitModesStdXlib.
    errno = 0;
    const int xft_dpi = HUX_atoi(xdefault_resource);
    return errno == ERANGE ? 0 : xft_dpi;
}

HUX_INTERNAL int X11_InitModes(HUX_VideoDevice *_this)
{
    Display *dpy = X11_Video(_this)->display;
    if (HUX_GetHintBoolean("HUX_VIDEO_X11_XRANDR", HUX_TRUE) && HUX_X11_HAVE_XRANDR) {
        int major = XRANDR_MIN_MAJOR, minor = XRANDR_MIN_MINOR;
        // Versions 1.3, 1.6 and 2.0 pass, while 1.2 falls through to plain Xlib. Once XRandR is
        // chosen its result is final: a failure there is returned and the Xlib path isn't tried.
        if (X11_XRRQueryVersion(dpy, &major, &minor) &&
            (major > XRANDR_MIN_MAJOR || (major == XRANDR_MIN_MAJOR && minor >= XRANDR_MIN_MINOR))) {
            return InitModesXRandR(_this);
        }
    }
    return InitModesStdXlib(_this);
}

HUX_INTERNAL void X11_QuitModes(HUX_VideoDevice *) { }

HUX_INTERNAL void X11_GetDisplayModes(HUX_VideoDevice *_this, HUX_VideoDisplay *display)
{
    Display *dpy = X11_Video(_this)->display;
    const X11_DisplayData *data = (const X11_DisplayData *)display->driverdata;

    if (data->use_xrandr) {
        XRRScreenResources *res = X11_XRRGetScreenResources(dpy, RootWindow(dpy, data->screen));
        if (!res) {
            return;
        }
        /* The display's output may be gone. */
        X11_BeginErrorTrap(dpy);
        XRROutputInfo *output_info = X11_XRRGetOutputInfo(dpy, res, data->xrandr_output);
        if (output_info && output_info->connection != RR_Disconnected) {
            for (int i = 0; i < output_info->nmode; ++i) {
                // Each mode gets its own data, because SetXRandRModeInfo stores the XRandR ID in
                // it and SetXRandRMode later reads it back to switch.
                X11_DisplayModeData *modedata = (X11_DisplayModeData *)HUX_calloc(1, sizeof(*modedata));
                if (!modedata) {
                    continue;
                }
                HUX_DisplayMode mode;
                HUX_zero(mode);
                mode.format = display->current_mode.format;
                mode.driverdata = modedata;
                // The data passes to the display's list only if the mode is accepted. For a mode
                // that isn't listed by the server or isn't taken by the core, it is freed here.
                if (!SetXRandRModeInfo(dpy, res, output_info->crtc, output_info->modes[i], &mode) ||
                    !HUX_AddDisplayMode(display, &mode)) {
                    HUX_free(modedata);
                }
            }
        }
        X11_EndErrorTrap(dpy);
        if (output_info) {
            X11_XRRFreeOutputInfo(output_info);
        }
        X11_XRRFreeScreenResources(res);
        return;
    }

    /* Without XRandR the desktop mode is the only one. */
    HUX_DisplayMode mode = display->desktop_mode;
    mode.format = display->current_mode.format;
    // The desktop mode's data is duplicated, not shared, so that the list entry and the desktop
    // mode can each free their own.
    X11_DisplayModeData *modedata = (X11_DisplayModeData *)HUX_malloc(sizeof(*modedata));
    if (modedata && display->desktop_mode.driverdata) {
        *modedata = *(const X11_DisplayModeData *)display->desktop_mode.driverdata;
    }
    mode.driverdata = modedata;
    if (!HUX_AddDisplayMode(display, &mode)) {
        HUX_free(modedata);
    }
}

HUX_INTERNAL int X11_SetDisplayMode(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_DisplayMode *mode)
{
    X11_VideoData *viddata = X11_Video(_this);
    const X11_DisplayData *data = (const X11_DisplayData *)display->driverdata;

    // The deadline is set before the XRandR check, so it also applies to a display whose switch
    // does nothing.
    viddata->mode_switch_deadline = HUX_GetTicks() + MODE_SWITCH_DEFER_MS;
    // The tick count can wrap around, and the sum could then land exactly on the value reserved
    // for no deadline.
    if (viddata->mode_switch_deadline == 0) {
        viddata->mode_switch_deadline = 1; /* 0 means none */
    }
    if (!data->use_xrandr) {
        return 0;
    }
    /* The display's output may be gone; what the server refuses fails the
       switch, which SetXRandRMode reports. */
    X11_BeginErrorTrap(viddata->display);
    const int result = SetXRandRMode(viddata->display, data, mode);
    X11_EndErrorTrap(viddata->display);
    return result;
}

HUX_INTERNAL void X11_RestoreDesktopModes(HUX_VideoDevice *_this, const char *display_name)
{
    // A connection of its own makes the restore independent of the state of the driver's main one.
    // If it can't be opened, the modes stay as they are.
    Display *dpy = X11_XOpenDisplay(display_name);
    if (!dpy) {
        return;
    }
    for (int i = 0; i < _this->num_displays; ++i) {
        const HUX_VideoDisplay *display = &_this->displays[i];
        const X11_DisplayData *data = (const X11_DisplayData *)display->driverdata;
        // The comparison is bytewise and includes the driverdata pointer, so it may report a
        // difference between equal modes. That is harmless, since SetXRandRMode does nothing when
        // the CRTC already has the wanted mode.
        if (data->use_xrandr &&
            HUX_memcmp(&display->current_mode, &display->desktop_mode, sizeof(display->desktop_mode)) != 0) {
            SetXRandRMode(dpy, data, &display->desktop_mode);
        }
    }
    X11_XCloseDisplay(dpy);
}

HUX_INTERNAL int X11_GetDisplayBounds(HUX_VideoDevice *, HUX_VideoDisplay *display, HUX_Rect *rect)
{
    const X11_DisplayData *data = (const X11_DisplayData *)display->driverdata;
    return HUX_DisplayBoundsAt(display, data->x, data->y, rect);
}

HUX_INTERNAL int X11_GetDisplayUsableBounds(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_Rect *rect)
{
    Display *dpy = X11_Video(_this)->display;
    // The full bounds are filled in first, so the rectangle holds them even when the work area
    // can't be read and -1 is returned.
    X11_GetDisplayBounds(_this, display, rect);

    const Atom _NET_WORKAREA = X11_XInternAtom(dpy, "_NET_WORKAREA", False);
    unsigned char *propdata = nullptr;
    unsigned long items = 0;
    int retval = -1;
    if (X11_GetProperty(dpy, DefaultRootWindow(dpy), _NET_WORKAREA, 4L, XA_CARDINAL, 32, 4, &propdata, &items)) {
        // Xlib hands out 32-bit property items as longs, which take 8 bytes on many 64-bit
        // systems, so the data must not be read as an int array.
        const long *p = (const long *)propdata;
        const HUX_Rect usable = {(int)p[0], (int)p[1], (int)p[2], (int)p[3]};
        retval = 0;
        // The work area spans the whole desktop, so it is cut to this display. With a work area of
        // 3840x1053 at (0, 27), a 1920x1080 display at x = 1920 gets 1920x1053 at (1920, 27).
        // Without any overlap the result is an empty rectangle.
        if (!HUX_IntersectRect(rect, &usable, rect)) {
            HUX_zerop(rect);
        }
        X11_XFree(propdata);
    }
    return retval;
}

HUX_INTERNAL int X11_GetDisplayDPI(HUX_VideoDevice *, HUX_VideoDisplay *display, float *ddpi, float *hdpi, float *vdpi)
{
    const X11_DisplayData *data = (const X11_DisplayData *)display->driverdata;
    if (ddpi) {
        *ddpi = data->ddpi;
    }
    if (hdpi) {
        *hdpi = data->hdpi;
    }
    if (vdpi) {
        *vdpi = data->vdpi;
    }
    // The diagonal value decides success. The outputs are written before this test, so they are
    // set on failure too.
    return data->ddpi != 0.0f ? 0 : HUX_SetError("Couldn't get DPI");
}

HUX_INTERNAL void X11_HandleXRandREvent(HUX_VideoDevice *_this, const XEvent *xevent)
{
    X11_VideoData *videodata = X11_Video(_this);
    HUX_assert(xevent->type == (videodata->xrandr_event_base + RRNotify));
    const XRRNotifyEvent *ev = (const XRRNotifyEvent *)xevent;
    // One event type carries several kinds of notice, and the subtype tells which. The cast to the
    // output event is valid only for this one, so the others are ignored.
    if (ev->subtype == RRNotify_OutputChange) {
        HandleXRandROutputChange(_this, (const XRROutputChangeNotifyEvent *)xevent);
    }
}
