/* Window framebuffers: an X image over shared memory or the library's heap,
   copied to the window rectangle by rectangle; and shaped windows. */
#include "HUX_internal.h"

#include "HUX_x11framebuffer.h"

#include <algorithm>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "pixels/HUX_pixels_c.h"
#include "HUX_x11modes.h"
#include "HUX_x11window.h"

namespace {

// Set by shm_errhandler and read back in AttachSharedSegment. Both variables are file-wide because
// an X error handler gets no user pointer, so only one attach may be in progress at a time.
bool shm_error = false;
XErrorHandler X_handler = nullptr;

/* The server refuses segments it cannot reach (another host). */
int shm_errhandler(Display *d, XErrorEvent *e)
{
    // A refused attach is noted and swallowed, since Xlib ignores the return value. Other errors
    // go on to the handler that was installed before.
    if (e->error_code == BadAccess) {
        shm_error = true;
        return 0;
    }
    return X_handler(d, e);
}

bool have_mitshm(Display *dpy)
{
    return HUX_X11_HAVE_SHM && X11_XShmQueryExtension(dpy);
}

/* A private segment attached on both sides and marked for removal, so it
   goes with the last detach; false leaves nothing attached. */
bool AttachSharedSegment(Display *display, XShmSegmentInfo *shminfo, size_t size)
{
    // The mode 0600 lets only the owning user read and write the segment.
    shminfo->shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shminfo->shmid < 0) {
        return false;
    }
    bool failed = false;
    shminfo->shmaddr = (char *)shmat(shminfo->shmid, nullptr, 0);
    if (shminfo->shmaddr == (char *)-1) {
        failed = true;
    } else {
        shminfo->readOnly = False;
        shm_error = false;
        X_handler = X11_XSetErrorHandler(shm_errhandler);
        X11_XShmAttach(display, shminfo);
        // XShmAttach is only queued, and a refusal comes back asynchronously. The sync makes it
        // arrive while shm_errhandler is still installed; without it, shm_error would be tested
        // too early and the old handler would receive the error.
        X11_XSync(display, False);
        X11_XSetErrorHandler(X_handler);
        if (shm_error) {
            shmdt(shminfo->shmaddr);
            failed = true;
        }
    }
    // Runs on success and failure alike. After a good attach the memory lives on until both sides
    // detach, even if the process dies; after a failed one it goes away at once.
    shmctl(shminfo->shmid, IPC_RMID, nullptr);
    return !failed;
}

}  // namespace

// Trims a rectangle to the area from 0,0 to w,h. Returns false when nothing is left, and then
// clipped is not written.
HUX_INTERNAL HUX_bool X11_ClipUpdateRect(const HUX_Rect *rect, int w, int h, HUX_Rect *clipped)
{
    HUX_Rect r = *rect;
    if (r.w <= 0 || r.h <= 0 || r.x + r.w <= 0 || r.y + r.h <= 0) {
        return HUX_FALSE;
    }
    // Moves the left edge to 0 and drops the hidden part from the width: x = -10, w = 30 becomes x
    // = 0, w = 20. The test above ensured x + w > 0, so the width stays positive.
    if (r.x < 0) {
        r.w += r.x;
        r.x = 0;
    }
    if (r.y < 0) {
        r.h += r.y;
        r.y = 0;
    }
    /* Wholly right of or below the window: nothing of it is left. */
    if (r.x >= w || r.y >= h) {
        return HUX_FALSE;
    }
    // With w = 100, a rectangle at x = 90 that is 30 wide keeps 10 columns.
    if (r.x + r.w > w) {
        r.w = w - r.x;
    }
    if (r.y + r.h > h) {
        r.h = h - r.y;
    }
    *clipped = r;
    return HUX_TRUE;
}

// Tries shared memory first and falls back to the heap. An error return may leave the graphics
// context in data->gc, where the next X11_DestroyWindowFramebuffer frees it.
HUX_INTERNAL int X11_CreateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window, uint32_t *format,
                                             void **pixels, int *pitch)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = data->video->display;

    // Drops the image and context of an earlier call, which would leak when the fields are
    // overwritten below.
    X11_DestroyWindowFramebuffer(_this, window);

    XGCValues gcv;
    gcv.graphics_exposures = False;
    data->gc = X11_XCreateGC(display, data->x_window, GCGraphicsExposures, &gcv);
    if (!data->gc) {
        return HUX_SetError("Couldn't create graphics context");
    }

    XVisualInfo vinfo;
    if (X11_GetVisualInfoFromVisual(display, data->visual, &vinfo) < 0) {
        return HUX_SetError("Couldn't get window visual information");
    }
    *format = X11_GetPixelFormatFromVisualInfo(display, &vinfo);
    if (*format == HUX_PIXELFORMAT_UNKNOWN) {
        return HUX_SetError("Unknown window pixel format");
    }
    *pitch = (int)HUX_CalculatePitch(*format, (size_t)window->w, HUX_FALSE);
    const size_t size = (size_t)window->h * (size_t)*pitch;

    if (have_mitshm(display)) {
        XShmSegmentInfo *shminfo = &data->shm_info;
        if (AttachSharedSegment(display, shminfo, size)) {
            data->ximage = X11_XShmCreateImage(display, data->visual, (unsigned)vinfo.depth, ZPixmap, shminfo->shmaddr,
                                               shminfo, (unsigned)window->w, (unsigned)window->h);
            if (data->ximage) {
                data->ximage->byte_order = LSBFirst;
                data->use_mitshm = HUX_TRUE;
                *pixels = shminfo->shmaddr;
                return 0;
            }
            // The segment was attached but no image could be made for it, so both sides let go
            // before the heap path takes over. use_mitshm is still unset here, so the destroy
            // function would not do it.
            X11_XShmDetach(display, shminfo);
            X11_XSync(display, False);
            shmdt(shminfo->shmaddr);
        }
    }

    *pixels = HUX_malloc(size);
    if (!*pixels) {
        return HUX_OutOfMemory();
    }
    // With a pad of 32 and a line length of 0, Xlib works out the row size itself, rounded up to 4
    // bytes: 5 pixels of 16 bits take 12 bytes. This has to agree with *pitch, which sized the
    // block.
    data->ximage = X11_XCreateImage(display, data->visual, (unsigned)vinfo.depth, ZPixmap, 0, (char *)*pixels,
                                    (unsigned)window->w, (unsigned)window->h, 32, 0);
    if (!data->ximage) {
        HUX_free(*pixels);
        *pixels = nullptr;
        return HUX_SetError("Couldn't create XImage");
    }
    // Declares the pixels little-endian; XPutImage swaps them if the server's order differs.
    data->ximage->byte_order = LSBFirst;
    return 0;
}

HUX_INTERNAL int X11_UpdateWindowFramebuffer(HUX_VideoDevice *, HUX_Window *window, const HUX_Rect *rects, int numrects)
{
    X11_WindowData *data = X11_Window(window);
    Display *display = data->video->display;
    XImage *image = data->ximage;
    // Without a framebuffer this does nothing and still reports success.
    if (!image) {
        return 0;
    }
    /* The image is the window's size when it was made. */
    const int w = std::min(window->w, image->width);
    const int h = std::min(window->h, image->height);

    for (int i = 0; i < numrects; ++i) {
        HUX_Rect r;
        if (!X11_ClipUpdateRect(&rects[i], w, h, &r)) {
            continue;
        }
        if (data->use_mitshm) {
            X11_XShmPutImage(display, data->x_window, data->gc, image, r.x, r.y, r.x, r.y, (unsigned)r.w, (unsigned)r.h,
                             False);
        } else {
            X11_XPutImage(display, data->x_window, data->gc, image, r.x, r.y, r.x, r.y, (unsigned)r.w, (unsigned)r.h);
        }
    }
    // Waits until the server has handled the copies. With shared memory it reads the pixels
    // directly, so drawing the next frame sooner could show up in this one.
    X11_XSync(display, False);
    return 0;
}

HUX_INTERNAL void X11_DestroyWindowFramebuffer(HUX_VideoDevice *, HUX_Window *window)
{
    X11_WindowData *data = X11_Window(window);
    if (!data) {
        return;
    }
    Display *display = data->video->display;

    if (data->ximage) {
        /* The image's own destroy would hand heap pixels to the C library. */
        void *heap_pixels = nullptr;
        if (!data->use_mitshm) {
            heap_pixels = data->ximage->data;
            data->ximage->data = nullptr;
        }
        // For a shared image this frees only the structure; the segment is detached separately
        // below, which is why use_mitshm is cleared last.
        XDestroyImage(data->ximage);
        HUX_free(heap_pixels);
        if (data->use_mitshm) {
            X11_XShmDetach(display, &data->shm_info);
            X11_XSync(display, False);
            shmdt(data->shm_info.shmaddr);
            data->use_mitshm = HUX_FALSE;
        }
        data->ximage = nullptr;
    }
    if (data->gc) {
        X11_XFreeGC(display, data->gc);
        data->gc = nullptr;
    }
}

HUX_INTERNAL HUX_WindowShaper *X11_CreateShaper(HUX_Window *window)
{
    if (!HUX_X11_HAVE_XSHAPE) {
        return nullptr;
    }
    HUX_WindowShaper *result = (HUX_WindowShaper *)HUX_calloc(1, sizeof(*result));
    X11_ShapeData *data = result ? (X11_ShapeData *)HUX_calloc(1, sizeof(*data)) : nullptr;
    if (!data) {
        HUX_free(result);
        HUX_OutOfMemory();
        return nullptr;
    }
    result->window = window;
    result->mode.mode = HUX_SHAPE_MODE_DEFAULT;
    result->mode.parameters.binarizationCutoff = 1;
    result->driverdata = data;
    // Must be set before the resize call, which finds the shaper through the window.
    window->shaper = result;
    if (X11_ResizeWindowShape(window) != 0) {
        HUX_free(data->bitmap);
        HUX_free(data);
        HUX_free(result);
        window->shaper = nullptr;
        return nullptr;
    }
    return result;
}

HUX_INTERNAL int X11_ResizeWindowShape(HUX_Window *window)
{
    HUX_WindowShaper *shaper = window->shaper;
    if (!shaper || !shaper->driverdata) {
        return -1;
    }
    X11_ShapeData *data = (X11_ShapeData *)shaper->driverdata;
    // One bit per pixel, with rows rounded up to whole bytes: 10 by 4 pixels take 2 * 4 = 8 bytes.
    const int bitmapsize = ((window->w + 7) / 8) * window->h;
    // The null test makes a later call retry after a failed allocation, when bitmapsize already
    // holds the new size.
    if (data->bitmapsize != bitmapsize || !data->bitmap) {
        data->bitmapsize = bitmapsize;
        HUX_free(data->bitmap);
        data->bitmap = (uint8_t *)HUX_malloc((size_t)bitmapsize);
        if (!data->bitmap) {
            return HUX_OutOfMemory();
        }
    }
    HUX_memset(data->bitmap, 0, (size_t)data->bitmapsize);

    /* Off-screen until the first shape is set. */
    shaper->userx = (uint32_t)window->x;
    shaper->usery = (uint32_t)window->y;
    HUX_SetWindowPosition(window, -1000, -1000);
    return 0;
}

HUX_INTERNAL int X11_SetWindowShape(HUX_WindowShaper *shaper, HUX_Surface *shape, HUX_WindowShapeMode *shape_mode)
{
    if (!shaper || !shape || !shaper->driverdata) {
        return HUX_NONSHAPEABLE_WINDOW;
    }
    const int mode = shape_mode ? shape_mode->mode : shaper->mode.mode;
    const bool alpha_mode = mode == HUX_SHAPE_MODE_DEFAULT || mode == HUX_SHAPE_MODE_BINARIZE_ALPHA ||
        mode == HUX_SHAPE_MODE_REVERSE_BINARIZE_ALPHA;
    // The alpha modes need an alpha channel in the surface; other modes pass without one.
    if (!shape->format->Amask && alpha_mode) {
        return HUX_INVALID_SHAPE_ARGUMENT;
    }
    HUX_Window *window = shaper->window;
    // The bitmap has the size X11_ResizeWindowShape gave it from the window, so a surface of other
    // dimensions is turned away before anything is written.
    if (shape->w != window->w || shape->h != window->h) {
        return HUX_WINDOW_LACKS_SHAPE;
    }
    X11_ShapeData *data = (X11_ShapeData *)shaper->driverdata;
    X11_WindowData *windowdata = X11_Window(window);
    Display *display = windowdata->video->display;

    HUX_CalculateShapeBitmap(shaper->mode, shape, data->bitmap, 8);

    const Pixmap shapemask = X11_XCreateBitmapFromData(display, windowdata->x_window, (const char *)data->bitmap,
                                                       (unsigned)window->w, (unsigned)window->h);
    X11_XShapeCombineMask(display, windowdata->x_window, ShapeBounding, 0, 0, shapemask, ShapeSet);
    X11_XSync(display, False);
    // The server has taken the shape from the mask by now, so the pixmap is no longer needed.
    X11_XFreePixmap(display, shapemask);
    return 0;
}
