/* KMS/DRM mouse cursor: drawn by the display's cursor plane from a GBM
   buffer object of the size the card asks for. */
#include "HUX_internal.h"

#include "HUX_kmsdrmvideo.h"

#include <algorithm>

#include "events/HUX_mouse_c.h"

// Keeps each cursor as a premultiplied image in memory and shows it through the cursor plane of
// the display that holds the focused window. KMSDRM_InitMouse hooks the functions into the shared
// mouse state; creating a cursor converts its surface, showing it copies the image into the
// display's buffer object and hands that to the CRTC, and moving it changes only the plane's
// position. KMSDRM_CreateCursorBO has to succeed for a display before a cursor can be shown or
// moved there. The pixels belong to this record, and KMSDRM_FreeCursor frees both.
typedef struct KMSDRM_CursorData {
    int hot_x, hot_y;
    int width, height;
    uint32_t *pixels; /* premultiplied ARGB8888, rows of width pixels */
} KMSDRM_CursorData;

namespace {

/* The default arrow, 16x16, rows high byte first: 1 in data is black, 0 in
   data with 1 in mask white, 0 in both transparent. */
const uint8_t DEFAULT_CDATA[32] = {
    0x00, 0x00, 0x40, 0x00, 0x60, 0x00, 0x70, 0x00, 0x78, 0x00, 0x7C, 0x00, 0x7E, 0x00, 0x7F, 0x00,
    0x7F, 0x80, 0x7C, 0x00, 0x6C, 0x00, 0x46, 0x00, 0x06, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00,
};
// The second row shows the scheme: data 0x40 with mask 0xE0 gives white, black, white from the
// left, then transparent pixels.
const uint8_t DEFAULT_CMASK[32] = {
    0xC0, 0x00, 0xE0, 0x00, 0xF0, 0x00, 0xF8, 0x00, 0xFC, 0x00, 0xFE, 0x00, 0xFF, 0x00, 0xFF, 0x80,
    0xFF, 0xC0, 0xFF, 0xE0, 0xFE, 0x00, 0xEF, 0x00, 0xCF, 0x00, 0x87, 0x80, 0x07, 0x80, 0x03, 0x00,
};

// Needs a current video device; its driverdata is read without a check.
KMSDRM_VideoData *VideoData(void)
{
    return (KMSDRM_VideoData *)HUX_GetVideoDevice()->driverdata;
}

// The display under the focused window, or null when that window has none; callers test
// mouse->focus first.
KMSDRM_DisplayData *FocusDisplayData(const HUX_Mouse *mouse)
{
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(mouse->focus);
    return display ? (KMSDRM_DisplayData *)display->driverdata : nullptr;
}

}  // namespace

// Needs the card open and the GBM device made. A failure sets the error text and returns without a
// new buffer object; with cursor_bo null, showing a cursor on this display then reports an error.
HUX_INTERNAL void KMSDRM_CreateCursorBO(HUX_VideoDisplay *display)
{
    KMSDRM_VideoData *viddata = VideoData();
    KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)display->driverdata;

    if (!KMSDRM_gbm_device_is_format_supported(viddata->gbm_device, GBM_FORMAT_ARGB8888,
                                               GBM_BO_USE_CURSOR | GBM_BO_USE_WRITE)) {
        HUX_SetError("Unsupported pixel format for cursor");
        return;
    }
    // drmGetCap gives 0 on success, so either non-zero result means the size is unknown.
    if (KMSDRM_drmGetCap(viddata->drm_fd, DRM_CAP_CURSOR_WIDTH, &dispdata->cursor_width) ||
        KMSDRM_drmGetCap(viddata->drm_fd, DRM_CAP_CURSOR_HEIGHT, &dispdata->cursor_height)) {
        HUX_SetError("Could not get the recommended GBM cursor size");
        return;
    }
    if (dispdata->cursor_width == 0 || dispdata->cursor_height == 0) {
        HUX_SetError("Could not get an usable GBM cursor size");
        return;
    }
    // GBM_BO_USE_WRITE is what permits gbm_bo_write later, and the linear layout fits the plain
    // row after row image that DumpCursorToBO builds.
    dispdata->cursor_bo =
        KMSDRM_gbm_bo_create(viddata->gbm_device, (uint32_t)dispdata->cursor_width, (uint32_t)dispdata->cursor_height,
                             GBM_FORMAT_ARGB8888, GBM_BO_USE_CURSOR | GBM_BO_USE_WRITE | GBM_BO_USE_LINEAR);
    if (!dispdata->cursor_bo) {
        HUX_SetError("Could not create GBM cursor BO");
        return;
    }
    // The same descriptor as the card's, not a duplicate, so destroying the buffer object must not
    // close it.
    dispdata->cursor_bo_fd = viddata->drm_fd;
}

HUX_INTERNAL void KMSDRM_DestroyCursorBO(HUX_VideoDevice *, HUX_VideoDisplay *display)
{
    KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)display->driverdata;
    // Clearing the pointer below makes a second call do nothing.
    if (dispdata->cursor_bo) {
        KMSDRM_gbm_bo_destroy(dispdata->cursor_bo);
        dispdata->cursor_bo = nullptr;
        dispdata->cursor_bo_fd = -1;
    }
}

namespace {

// Buffer handle 0 turns the CRTC's cursor off; the buffer object and its image stay.
int RemoveCursorFromBO(HUX_VideoDisplay *display)
{
    const KMSDRM_DisplayData *dispdata = (const KMSDRM_DisplayData *)display->driverdata;
    if (KMSDRM_drmModeSetCursor(VideoData()->drm_fd, dispdata->crtc->crtc_id, 0, 0, 0) != 0) {
        return HUX_SetError("Could not hide current cursor with drmModeSetCursor().");
    }
    return 0;
}

/* Copies the image into the top-left corner of a transparent buffer; what
   does not fit the buffer's rows or stride is cut. */
int DumpCursorToBO(KMSDRM_DisplayData *dispdata, HUX_Cursor *cursor)
{
    const KMSDRM_CursorData *curdata = (const KMSDRM_CursorData *)cursor->driverdata;
    if (!curdata || !dispdata->cursor_bo) {
        return HUX_SetError("Cursor or display not initialized properly.");
    }
    const uint32_t stride = KMSDRM_gbm_bo_get_stride(dispdata->cursor_bo);
    // The stride is in bytes and may exceed the width: a 64x64 buffer with a stride of 256 takes
    // 16384 bytes.
    const size_t size = (size_t)stride * dispdata->cursor_height;
    // Zeroed memory is what makes the area around a small image transparent. At least one byte is
    // asked for, so that null can only mean lack of memory.
    uint8_t *buffer = (uint8_t *)HUX_calloc(1, size ? size : 1);
    if (!buffer) {
        return HUX_OutOfMemory();
    }
    const uint64_t rows = std::min((uint64_t)curdata->height, dispdata->cursor_height);
    // Four bytes per pixel: a 32x32 cursor in a 64x64 buffer of stride 256 copies 32 rows of 128
    // bytes.
    const size_t row_bytes = std::min((size_t)curdata->width * 4, (size_t)stride);
    for (uint64_t row = 0; row < rows; ++row) {
        // The target steps in bytes by the stride, the source in whole pixels by the image's
        // width, since pixels is a uint32_t pointer.
        HUX_memcpy(buffer + row * stride, curdata->pixels + row * (uint64_t)curdata->width, row_bytes);
    }

    int result = 0;
    if (KMSDRM_gbm_bo_write(dispdata->cursor_bo, buffer, size) != 0) {
        result = HUX_SetError("Could not write to GBM cursor BO");
    } else {
        const int fd = VideoData()->drm_fd;
        const uint32_t handle = KMSDRM_gbm_bo_get_handle(dispdata->cursor_bo).u32;
        const uint32_t w = (uint32_t)dispdata->cursor_width, h = (uint32_t)dispdata->cursor_height;
        // A hot spot other than 0,0 goes along with drmModeSetCursor2; the plain call has no place
        // for one.
        const int ret = curdata->hot_x || curdata->hot_y
            ? KMSDRM_drmModeSetCursor2(fd, dispdata->crtc->crtc_id, handle, w, h, curdata->hot_x, curdata->hot_y)
            : KMSDRM_drmModeSetCursor(fd, dispdata->crtc->crtc_id, handle, w, h);
        if (ret != 0) {
            result = HUX_SetError("Failed to set DRM cursor.");
        }
    }
    // gbm_bo_write has taken its copy by now, so the buffer goes on success and on failure alike.
    HUX_free(buffer);
    return result;
}

// Also takes a half-made cursor, as KMSDRM_CreateCursor passes one when an allocation fails.
void KMSDRM_FreeCursor(HUX_Cursor *cursor)
{
    if (!cursor) {
        return;
    }
    KMSDRM_CursorData *curdata = (KMSDRM_CursorData *)cursor->driverdata;
    if (curdata) {
        HUX_free(curdata->pixels);
        HUX_free(curdata);
    }
    HUX_free(cursor);
}

// The surface is only read here; the cursor gets its own converted copy of the pixels.
HUX_Cursor *KMSDRM_CreateCursor(HUX_Surface *surface, int hot_x, int hot_y)
{
    HUX_Cursor *cursor = (HUX_Cursor *)HUX_calloc(1, sizeof(*cursor));
    KMSDRM_CursorData *curdata = cursor ? (KMSDRM_CursorData *)HUX_calloc(1, sizeof(*curdata)) : nullptr;
    if (curdata) {
        cursor->driverdata = curdata;
        curdata->hot_x = hot_x;
        curdata->hot_y = hot_y;
        curdata->width = surface->w;
        curdata->height = surface->h;
        // The extra byte keeps the request above zero for an empty surface; 16x16 asks for 1025
        // bytes.
        curdata->pixels = (uint32_t *)HUX_malloc((size_t)surface->w * (size_t)surface->h * 4 + 1);
    }
    if (!curdata || !curdata->pixels) {
        KMSDRM_FreeCursor(cursor);
        HUX_OutOfMemory();
        return nullptr;
    }
    // The target pitch of w * 4 packs the rows without gaps, which DumpCursorToBO relies on when
    // it steps by width. Colours are multiplied by alpha here, once, instead of at each show.
    HUX_PremultiplyAlpha(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                         HUX_PIXELFORMAT_ARGB8888, curdata->pixels, surface->w * 4);
    return cursor;
}

// A null cursor means hide. A focused window without a display counts as success with nothing
// drawn.
int KMSDRM_ShowCursor(HUX_Cursor *cursor)
{
    HUX_Mouse *mouse = HUX_GetMouse();
    if (!mouse) {
        return HUX_SetError("No mouse.");
    }
    if (mouse->focus && cursor) {
        KMSDRM_DisplayData *dispdata = FocusDisplayData(mouse);
        return dispdata ? DumpCursorToBO(dispdata, cursor) : 0;
    }
    /* Hidden, or no window to show it on: off on every display. */
    int result = 0;
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    for (int i = 0; i < _this->num_displays; ++i) {
        result = RemoveCursorFromBO(&_this->displays[i]);
    }
    return result;
}

// The cursor passed in is ignored: the position comes from the shared mouse state, and the plane
// keeps the image set by the last show.
void KMSDRM_MoveCursor(HUX_Cursor *)
{
    HUX_Mouse *mouse = HUX_GetMouse();
    if (!mouse || !mouse->cur_cursor || !mouse->focus) {
        return;
    }
    KMSDRM_DisplayData *dispdata = FocusDisplayData(mouse);
    if (!dispdata || !dispdata->cursor_bo) {
        HUX_SetError("Cursor not initialized properly.");
        return;
    }
    if (KMSDRM_drmModeMoveCursor(dispdata->cursor_bo_fd, dispdata->crtc->crtc_id, mouse->x, mouse->y) != 0) {
        HUX_SetError("drmModeMoveCursor() failed.");
    }
}

int KMSDRM_WarpMouseGlobal(int x, int y)
{
    HUX_Mouse *mouse = HUX_GetMouse();
    if (!mouse || !mouse->cur_cursor || !mouse->focus) {
        return HUX_SetError("No mouse or current cursor.");
    }
    // The motion goes out before the display is checked, so the pointer's position is reported
    // even where no cursor buffer exists and the call then returns an error.
    HUX_SendMouseMotion(mouse->focus, 0, 0, x, y);
    KMSDRM_DisplayData *dispdata = FocusDisplayData(mouse);
    if (!dispdata || !dispdata->cursor_bo) {
        return HUX_SetError("Cursor not initialized properly.");
    }
    const int ret = KMSDRM_drmModeMoveCursor(dispdata->cursor_bo_fd, dispdata->crtc->crtc_id, x, y);
    if (ret != 0) {
        HUX_SetError("drmModeMoveCursor() failed.");
    }
    return ret;
}

// The window is ignored: its coordinates are used as global ones, and the result is dropped
// because this hook returns nothing.
void KMSDRM_WarpMouse(HUX_Window *, int x, int y)
{
    KMSDRM_WarpMouseGlobal(x, y);
}

}  // namespace

// Called with a display; the hooks are shared by all displays, so setting them again for another
// one changes nothing.
HUX_INTERNAL void KMSDRM_InitMouse(HUX_VideoDevice *, HUX_VideoDisplay *display)
{
    HUX_Mouse *mouse = HUX_GetMouse();
    KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)display->driverdata;
    mouse->CreateCursor = KMSDRM_CreateCursor;
    mouse->ShowCursor = KMSDRM_ShowCursor;
    mouse->MoveCursor = KMSDRM_MoveCursor;
    mouse->FreeCursor = KMSDRM_FreeCursor;
    mouse->WarpMouse = KMSDRM_WarpMouse;
    mouse->WarpMouseGlobal = KMSDRM_WarpMouseGlobal;
    // The hooks are in place before the default cursor is made, and the flag keeps a later call
    // for the same display from making a second one.
    if (!dispdata->default_cursor_set) {
        HUX_SetDefaultCursor(HUX_CreateCursor(DEFAULT_CDATA, DEFAULT_CMASK, 16, 16, 0, 0));
        dispdata->default_cursor_set = HUX_TRUE;
    }
}
