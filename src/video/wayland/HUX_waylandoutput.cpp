/* Outputs: each wl_output, with its xdg output when the compositor has
   one, becomes a display with a desktop mode in logical units, a native
   mode in pixels and emulated fullscreen sizes. */
#include "HUX_internal.h"

#include "HUX_waylandvideo.h"

#include <algorithm>

#include "events/HUX_events_c.h"
#include "video/HUX_video_c.h"

namespace {

/* Fullscreen sizes offered beside the output's own, largest first per
   aspect. */
constexpr struct {
    // Landscape sizes; AddEmulatedModes swaps the sides for a tall output, so a portrait entry has
    // no place here.
    int w, h;
} emulated_sizes[] = {
    {7680, 4320}, {6144, 3160}, {5120, 2880}, {4096, 2304}, {3840, 2160}, {3200, 1800}, {2880, 1620}, {2560, 1440},
    {2048, 1152}, {1920, 1080}, {1600, 900},  {1368, 768},  {1280, 720},  {864, 486},   {2560, 1600}, {1920, 1200},
    {1680, 1050}, {1440, 900},  {1280, 800},  {720, 480},   {2048, 1536}, {1920, 1440}, {1600, 1200}, {1440, 1080},
    {1400, 1050}, {1280, 1024}, {1280, 960},  {1152, 864},  {1024, 768},  {800, 600},   {640, 480},
};
// Adding or dropping a size stops the build until this number is changed with it.
static_assert(HUX_arraysize(emulated_sizes) == 31, "emulated sizes");

// In the wl_output enum the odd values are the quarter turns: 1 is 90 degrees, 3 is 270, and 5 and
// 7 are the same with a flip. Under them a mode's width and height trade places on screen; 0, 2, 4
// and 6 keep them.
HUX_bool IsOddTransform(int transform)
{
    return (transform & 1) != 0;
}

/* Orientation of each wl_output transform: for a panel narrower than it is
   tall, and for any other. */
HUX_DisplayOrientation TransformOrientation(int transform, HUX_bool tall_panel)
{
    // Indexed straight by the transform, so the caller must have checked that it lies in 0 to 7. A
    // quarter turn changes the shape: 1 gives landscape here and portrait in the wide table.
    static const HUX_DisplayOrientation tall[8] = {
        HUX_ORIENTATION_PORTRAIT,          HUX_ORIENTATION_LANDSCAPE,        HUX_ORIENTATION_PORTRAIT_FLIPPED,
        HUX_ORIENTATION_LANDSCAPE_FLIPPED, HUX_ORIENTATION_PORTRAIT_FLIPPED, HUX_ORIENTATION_LANDSCAPE_FLIPPED,
        HUX_ORIENTATION_PORTRAIT,          HUX_ORIENTATION_LANDSCAPE,
    };
    static const HUX_DisplayOrientation wide[8] = {
        HUX_ORIENTATION_LANDSCAPE,        HUX_ORIENTATION_PORTRAIT,          HUX_ORIENTATION_LANDSCAPE_FLIPPED,
        HUX_ORIENTATION_PORTRAIT_FLIPPED, HUX_ORIENTATION_LANDSCAPE_FLIPPED, HUX_ORIENTATION_PORTRAIT_FLIPPED,
        HUX_ORIENTATION_LANDSCAPE,        HUX_ORIENTATION_PORTRAIT,
    };
    return tall_panel ? tall[transform] : wide[transform];
}

/* The modes hold the wl_output handle, which the core must not free. */
void ClearModeDriverData(HUX_VideoDisplay *display)
{
    // Covers the listed modes and the two copies kept beside them, which carry the same handle. It
    // has to run before the modes are reset.
    for (int i = 0; i < display->num_display_modes; ++i) {
        display->display_modes[i].driverdata = nullptr;
    }
    display->desktop_mode.driverdata = nullptr;
    display->current_mode.driverdata = nullptr;
}

// Takes the first listed mode as the upper bound and copies it for each size that fits, so an
// emulated mode inherits its format, refresh rate and wl_output handle. Without a listed mode
// there is nothing to measure against.
void AddEmulatedModes(HUX_VideoDisplay *display, HUX_bool portrait)
{
    if (display->num_display_modes == 0) {
        return;
    }
    const HUX_DisplayMode reference = display->display_modes[0];
    for (const auto &size : emulated_sizes) {
        HUX_DisplayMode mode = reference;
        mode.w = portrait ? size.h : size.w;
        mode.h = portrait ? size.w : size.h;
        // With a 2560x1440 reference, 1920x1080 passes, 2560x1600 is too high, and 2560x1440
        // itself is left out because it is the reference.
        if (mode.w <= reference.w && mode.h <= reference.h && (mode.w != reference.w || mode.h != reference.h)) {
            HUX_AddDisplayMode(display, &mode);
        }
    }
}

/* The largest logical size: the largest mode at the smallest scale. */
constexpr int MAX_LOGICAL_SIZE = WAYLAND_MAX_SIZE * (int)WAYLAND_MAX_SCALE;

// A mode with a side that fails this is not stored, so a zero in mode_width keeps meaning that no
// usable mode has come.
HUX_bool SizeInRange(int size)
{
    return size >= 1 && size <= WAYLAND_MAX_SIZE;
}

// The range is the same factor both ways, since an output may be enlarged as well as reduced.
HUX_bool ScaleInRange(float scale)
{
    return scale >= 1.0f / WAYLAND_MAX_SCALE && scale <= WAYLAND_MAX_SCALE;
}

/* The logical size of a mode side at the scale; at least 1. */
int LogicalSize(int pixels, float scale)
{
    // The cast cuts the fraction off: 3840 at 1.5 gives 2560, and 1366 at 1.5 gives 910. The lower
    // bound keeps a tiny mode at a large scale from ending as 0.
    return std::max(1, (int)((float)pixels / scale));
}

// A negative index means that the output has no display yet; its modes and name then gather in
// pending_display.
HUX_VideoDisplay *RegisteredDisplay(const Wayland_OutputData *driverdata)
{
    return driverdata->display_index >= 0 ? HUX_GetDisplay(driverdata->display_index) : nullptr;
}

// Opens a description. Sizes, scale and names that follow are only stored, and HandleOutputDone
// turns them into modes. Setting done_count back to 0 is what lets the next done events through.
void HandleOutputGeometry(void *data, struct wl_output *, int x, int y, int physical_width, int physical_height,
                          int /*subpixel*/, const char * /*make*/, const char *model, int transform)
{
    Wayland_OutputData *driverdata = (Wayland_OutputData *)data;

    if (driverdata->done_count != 0) {
        /* A new description: the modes are built again at its done. */
        if (HUX_VideoDisplay *display = RegisteredDisplay(driverdata)) {
            ClearModeDriverData(display);
            HUX_ResetDisplayModes(driverdata->display_index);
        }
        driverdata->done_count = 0;
    }
    // Once the xdg output has sent a logical position, that one wins and this one is ignored.
    if (!driverdata->xdg_position_known) {
        driverdata->x = x;
        driverdata->y = y;
    }
    driverdata->physical_width_mm = physical_width;
    driverdata->physical_height_mm = physical_height;
    // The model is a stopgap name: it is taken when none is set yet, while an xdg description
    // replaces whatever is there. After registration the name is left alone.
    if (driverdata->display_index < 0 && !driverdata->pending_display.name && model) {
        driverdata->pending_display.name = HUX_strdup(model);
    }
    driverdata->transform = transform;
    // A transform outside the enum would index past the tables, so the former orientation stays. A
    // panel that reports 0 by 0 millimetres counts as wide.
    if (transform >= WL_OUTPUT_TRANSFORM_NORMAL && transform <= WL_OUTPUT_TRANSFORM_FLIPPED_270) {
        driverdata->orientation = TransformOrientation(transform, physical_width < physical_height);
    }
}

// Modes other than the current one are dropped, so the display's list is built from one real mode
// plus derived sizes.
void HandleOutputMode(void *data, struct wl_output *, uint32_t flags, int width, int height, int refresh)
{
    Wayland_OutputData *driverdata = (Wayland_OutputData *)data;
    if (!(flags & WL_OUTPUT_MODE_CURRENT) || !SizeInRange(width) || !SizeInRange(height)) {
        return;
    }
    driverdata->mode_width = width;
    driverdata->mode_height = height;
    // Provisional: the mode size stands in as the logical size until the done handler divides it
    // by the scale. An xdg size already received is kept.
    if (!driverdata->xdg_size_known) {
        driverdata->logical_width = width;
        driverdata->logical_height = height;
    }
    driverdata->refresh_mhz = refresh;
}

// There are 25.4 millimetres to an inch: 2560 pixels across 600 mm give about 108. A side of 0 mm,
// meaning unknown, gives 0 instead of a division by zero.
float DotsPerInch(int pixels, int millimetres)
{
    return millimetres ? (float)pixels * 25.4f / (float)millimetres : 0.0f;
}

// Builds the modes from what the other handlers stored: first the native mode in pixels, then the
// scale, then the desktop mode in logical units. They go to the registered display if there is
// one, else to the pending one, which is then registered.
void HandleOutputDone(void *data, struct wl_output *output)
{
    Wayland_OutputData *driverdata = (Wayland_OutputData *)data;
    Wayland_VideoData *video = driverdata->video_data;
    const HUX_bool mode_emulation = HUX_GetHintBoolean("HUX_VIDEO_WAYLAND_MODE_EMULATION", HUX_TRUE);

    /* With an xdg output a description is complete at its second done. */
    const int expected = driverdata->xdg_output ? 2 : 1;
    // The count stops one past the expected value, so one done per description gets through. With
    // 2 expected it runs 1, 2, 3, 3, and the second done builds the modes; further ones are
    // ignored until a geometry event sets it back to 0.
    driverdata->done_count = std::min(driverdata->done_count, expected) + 1;
    if (driverdata->done_count != expected) {
        return;
    }
    if (!driverdata->mode_width || !driverdata->mode_height) {
        /* No usable mode yet, so no display: the next done tries again. */
        driverdata->done_count = expected - 1;
        return;
    }

    const HUX_bool odd = IsOddTransform(driverdata->transform);
    HUX_DisplayMode native_mode;
    HUX_zero(native_mode);
    native_mode.format = HUX_PIXELFORMAT_RGB888;
    // The native mode is stated as seen on screen: a 3840x2160 mode turned by 90 degrees becomes
    // 2160x3840.
    native_mode.w = odd ? driverdata->mode_height : driverdata->mode_width;
    native_mode.h = odd ? driverdata->mode_width : driverdata->mode_height;
    // The protocol gives millihertz, so 59940 becomes 60.
    native_mode.refresh_rate = (int)HUX_round(driverdata->refresh_mhz / 1000.0);
    native_mode.driverdata = output;

    if (driverdata->xdg_size_known) {
        /* An xdg logical size is already turned, as the native mode is. */
        const float scale = (float)native_mode.w / (float)driverdata->logical_width;
        // Both sides must be in range, though the width alone sets the scale. A native 3840x2160
        // with a logical 2560x1440 gives 1.5, a fraction that the whole-number wl_output factor
        // cannot express.
        if (ScaleInRange(scale) && ScaleInRange((float)native_mode.h / (float)driverdata->logical_height)) {
            driverdata->scale = scale;
        } else {
            HUX_LogWarn(HUX_LOG_CATEGORY_VIDEO, "xdg_output logical size %dx%d out of range, using wl_output scale",
                        driverdata->logical_width, driverdata->logical_height);
            // Clearing the flag makes the next step work the logical size out from the scale, and
            // makes the step after it treat that size as not yet turned.
            driverdata->xdg_size_known = 0;
        }
    }
    if (!driverdata->xdg_size_known) {
        // Worked out from the mode as sent, so on a turned output these are still the unturned
        // sides.
        driverdata->logical_width = LogicalSize(driverdata->mode_width, driverdata->scale);
        driverdata->logical_height = LogicalSize(driverdata->mode_height, driverdata->scale);
    }

    /* An xdg logical size is already turned. */
    const HUX_bool turn_logical = odd && !driverdata->xdg_size_known;
    // At scale 2 and a 90 degree turn, a 3840x2160 mode gives a logical 1920x1080 and a desktop
    // mode of 1080x1920. An xdg size of 1080x1920 is taken as it stands; turning it again would
    // undo the turn.
    HUX_DisplayMode desktop_mode = native_mode;
    desktop_mode.w = turn_logical ? driverdata->logical_height : driverdata->logical_width;
    desktop_mode.h = turn_logical ? driverdata->logical_width : driverdata->logical_height;

    HUX_VideoDisplay *display = RegisteredDisplay(driverdata);
    HUX_VideoDisplay *target = display ? display : &driverdata->pending_display;

    // The native mode has more pixels than the desktop mode here, and showing it takes a viewport
    // that maps a buffer of one size to a surface of another. It is added first because
    // AddEmulatedModes uses the first listed mode as its bound.
    if (driverdata->scale > 1.0f && video->viewporter) {
        HUX_AddDisplayMode(target, &native_mode);
    }

    /* DPI of the logical size; a turned output swaps the roles. */
    const int across = odd ? driverdata->logical_height : driverdata->logical_width;
    const int down = odd ? driverdata->logical_width : driverdata->logical_height;
    const int across_mm = odd ? driverdata->physical_height_mm : driverdata->physical_width_mm;
    const int down_mm = odd ? driverdata->physical_width_mm : driverdata->physical_height_mm;
    driverdata->horizontal_dpi = DotsPerInch(across, across_mm);
    driverdata->vertical_dpi = DotsPerInch(down, down_mm);
    driverdata->diagonal_dpi = HUX_ComputeDiagonalDPI(across, down, (float)across_mm / 25.4f, (float)down_mm / 25.4f);

    HUX_AddDisplayMode(target, &desktop_mode);
    HUX_SetCurrentDisplayMode(target, &desktop_mode);
    HUX_SetDesktopDisplayMode(target, &desktop_mode);

    if (video->viewporter && mode_emulation) {
        // This has to follow the additions above, as it needs a reference mode in the list. A
        // turned output asks for tall sizes, as does one that is taller than wide by itself.
        AddEmulatedModes(target, odd || driverdata->logical_height > driverdata->logical_width);
    }

    if (!display) {
        driverdata->pending_display.orientation = driverdata->orientation;
        // The link back from the core's display; the bounds, DPI and teardown functions find the
        // output's record through it.
        driverdata->pending_display.driverdata = driverdata;
        const int index = HUX_AddVideoDisplay(&driverdata->pending_display, !video->starting);
        if (index < 0) {
            return; /* the pending display keeps what it holds; the next done tries again */
        }
        driverdata->display_index = index;
        HUX_free(driverdata->pending_display.name);
        // With the pointers zeroed, FreeOutput cannot free the same list or name a second time.
        HUX_zero(driverdata->pending_display); /* the display owns the mode list now */
    } else {
        HUX_SendDisplayEvent(display, HUX_DISPLAYEVENT_ORIENTATION, driverdata->orientation);
    }
}

void HandleOutputScale(void *data, struct wl_output *, int32_t factor)
{
    /* The logical size is divided by it: a factor below 1 or above the
       largest scale is not taken. */
    if (factor >= 1 && (float)factor <= WAYLAND_MAX_SCALE) {
        ((Wayland_OutputData *)data)->scale = (float)factor;
    }
}

// The slots follow the protocol's event order. Wayland_AddDisplay asks for version 2, which has
// done and scale but not the last two events; a higher version would need handlers in place of the
// null pointers.
constexpr struct wl_output_listener OUTPUT_LISTENER = {
    HandleOutputGeometry,
    HandleOutputMode,
    HandleOutputDone,
    HandleOutputScale,
    nullptr, /* name and description come from version 4 on */
    nullptr,
};

// From here on HandleOutputGeometry leaves the position alone, whichever event comes later.
void HandleXdgOutputLogicalPosition(void *data, struct zxdg_output_v1 *, int32_t x, int32_t y)
{
    Wayland_OutputData *driverdata = (Wayland_OutputData *)data;
    driverdata->x = x;
    driverdata->y = y;
    driverdata->xdg_position_known = 1;
}

// Stores the size and marks it as known; the scale itself follows in HandleOutputDone. A rejected
// size leaves the earlier values and the flag untouched.
void HandleXdgOutputLogicalSize(void *data, struct zxdg_output_v1 *, int32_t width, int32_t height)
{
    Wayland_OutputData *driverdata = (Wayland_OutputData *)data;
    /* The scale is computed from it, and a window may read it before the
       done that ends the description. */
    if (width <= 0 || height <= 0 || width > MAX_LOGICAL_SIZE || height > MAX_LOGICAL_SIZE) {
        return;
    }
    // This compares with the mode size stored earlier. A 3840 wide mode at factor 2 with a logical
    // width of 3840 would mean a scale of 1, which contradicts the factor, so the factor is kept.
    // At factor 1 equal widths are as they should be.
    if (driverdata->logical_width && driverdata->logical_height &&
        (float)driverdata->logical_width / (float)width == 1.0f && driverdata->scale != 1.0f) {
        /* The compositor reports the mode size as the logical size. */
        HUX_LogWarn(HUX_LOG_CATEGORY_VIDEO, "xdg_output scale did not match, overriding with wl_output scale");
        return;
    }
    driverdata->logical_width = width;
    driverdata->logical_height = height;
    driverdata->xdg_size_known = 1;
}

// Below version 3 this done is counted together with the output's own, so the two make up one
// complete description.
void HandleXdgOutputDone(void *data, struct zxdg_output_v1 *xdg_output)
{
    Wayland_OutputData *driverdata = (Wayland_OutputData *)data;
    /* From version 3 on the output's own done ends the description. */
    if (zxdg_output_v1_get_version(xdg_output) < 3) {
        HandleOutputDone(data, driverdata->output);
    }
}

void HandleXdgOutputName(void *, struct zxdg_output_v1 *, const char *) { }

void HandleXdgOutputDescription(void *data, struct zxdg_output_v1 *, const char *description)
{
    Wayland_OutputData *driverdata = (Wayland_OutputData *)data;
    if (driverdata->display_index < 0 && description) {
        // The copy is made before the old name is freed, so a failed allocation leaves the earlier
        // name in place.
        char *copy = HUX_strdup(description);
        if (copy) {
            HUX_free(driverdata->pending_display.name);
            driverdata->pending_display.name = copy;
        }
    }
}

constexpr struct zxdg_output_v1_listener XDG_OUTPUT_LISTENER = {
    HandleXdgOutputLogicalPosition, HandleXdgOutputLogicalSize, HandleXdgOutputDone, HandleXdgOutputName,
    HandleXdgOutputDescription,
};

// Once xdg_output is set, HandleOutputDone expects two done events instead of one. If no proxy is
// returned the output goes on with wl_output data alone.
void AddXdgOutput(Wayland_OutputData *driverdata)
{
    Wayland_VideoData *video = driverdata->video_data;
    driverdata->xdg_output = zxdg_output_manager_v1_get_xdg_output(video->xdg_output_manager, driverdata->output);
    if (driverdata->xdg_output) {
        zxdg_output_v1_add_listener(driverdata->xdg_output, &XDG_OUTPUT_LISTENER, driverdata);
    }
}

}  // namespace

// Sets up the record and the listeners and returns 0 before the output has described itself. The
// display appears later, when HandleOutputDone has a complete description with a usable mode.
HUX_INTERNAL int Wayland_AddDisplay(Wayland_VideoData *data, uint32_t id)
{
    struct wl_output *output = Wayland_Bind<struct wl_output>(data, id, &wl_output_interface, 2);
    if (!output) {
        return HUX_SetError("Failed to retrieve output.");
    }
    Wayland_OutputData *driverdata = (Wayland_OutputData *)HUX_calloc(1, sizeof(*driverdata));
    if (!driverdata) {
        wl_output_destroy(output);
        return HUX_OutOfMemory();
    }
    driverdata->video_data = data;
    driverdata->output = output;
    driverdata->registry_name = id;
    // Stands until a scale event or an xdg size changes it, and keeps the divisions by the scale
    // defined.
    driverdata->scale = 1.0f;
    // Zero would be a real display index, so the zeroed record needs this to count as
    // unregistered.
    driverdata->display_index = -1;

    wl_output_add_listener(output, &OUTPUT_LISTENER, driverdata);
    Wayland_RegisterOutput(output);

    // Appending at the tail keeps the list in the order the outputs were announced. Walking a
    // pointer to the link spares a special case for the empty list.
    Wayland_OutputData **tail = &data->outputs;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = driverdata;

    // Without the manager this is left to Wayland_InitXdgOutput, which catches up on outputs that
    // were added earlier.
    if (data->xdg_output_manager) {
        AddXdgOutput(driverdata);
    }
    return 0;
}

// For a manager that turns up after some outputs. Those that have an xdg output already are
// skipped, so calling it again does no harm.
HUX_INTERNAL void Wayland_InitXdgOutput(Wayland_VideoData *data)
{
    for (Wayland_OutputData *node = data->outputs; node; node = node->next) {
        if (!node->xdg_output) {
            AddXdgOutput(node);
        }
    }
}

namespace {

/* The proxies and the record of an output whose display is gone or was
   never registered. */
void FreeOutput(Wayland_OutputData *driverdata)
{
    // The xdg output was made from the wl_output, so it goes first.
    if (driverdata->xdg_output) {
        zxdg_output_v1_destroy(driverdata->xdg_output);
    }
    wl_output_destroy(driverdata->output);
    // Matters for an output that was never registered: its pending modes still hold the handle
    // just destroyed. For a registered one the pending display was zeroed and there is nothing to
    // clear.
    ClearModeDriverData(&driverdata->pending_display);
    HUX_free(driverdata->pending_display.display_modes);
    HUX_free(driverdata->pending_display.name);
    HUX_free(driverdata);
}

/* Removes a registered display with its modes and name. */
void DeleteDisplay(int index)
{
    HUX_VideoDisplay *display = HUX_GetDisplay(index);
    ClearModeDriverData(display);
    // The record belongs to this driver and is released in FreeOutput, so the core's display lets
    // go of it first.
    display->driverdata = nullptr;
    HUX_ResetDisplayModes(index);
    // Read before the display is deleted, because its entry cannot be relied on afterwards; the
    // string itself is freed last.
    char *name = display->name;
    HUX_DelVideoDisplay(index);
    HUX_free(name);
}

}  // namespace

// Looks the output up by the registry name it was bound under, and does nothing for a name that is
// not in the list. The record is unlinked before the display goes, so the walk over the remaining
// outputs does not meet it.
HUX_INTERNAL void Wayland_FreeDisplay(Wayland_VideoData *data, uint32_t id)
{
    Wayland_OutputData **link = &data->outputs;
    while (*link && (*link)->registry_name != id) {
        link = &(*link)->next;
    }
    Wayland_OutputData *driverdata = *link;
    if (!driverdata) {
        return;
    }
    *link = driverdata->next;

    const int index = driverdata->display_index;
    if (index >= 0) {
        DeleteDisplay(index);
        // Deleting a display moves the later ones down by one: with displays 0, 1 and 2, removing
        // 1 makes the old 2 the new 1. Skipping this would leave outputs pointing at the wrong
        // display.
        for (Wayland_OutputData *node = data->outputs; node; node = node->next) {
            if (node->display_index > index) {
                node->display_index--;
            }
        }
    }
    FreeOutput(driverdata);
}

HUX_INTERNAL void Wayland_FreeAllDisplays(HUX_VideoDevice *_this)
{
    Wayland_VideoData *data = (Wayland_VideoData *)_this->driverdata;
    // From the last to the first, so that a deletion does not shift the displays still to be
    // visited.
    for (int i = _this->num_displays - 1; i >= 0; --i) {
        // Fetched first, because DeleteDisplay clears the pointer.
        Wayland_OutputData *driverdata = (Wayland_OutputData *)_this->displays[i].driverdata;
        DeleteDisplay(i);
        if (driverdata) {
            driverdata->display_index = -1;
        }
    }
    /* Every output, with those that never became a display. */
    while (Wayland_OutputData *node = data->outputs) {
        data->outputs = node->next;
        FreeOutput(node);
    }
}

// The position is the output's own, from wl_output or xdg output; the size is left to the shared
// helper.
HUX_INTERNAL int Wayland_GetDisplayBounds(HUX_VideoDevice *, HUX_VideoDisplay *display, HUX_Rect *rect)
{
    const Wayland_OutputData *driverdata = (const Wayland_OutputData *)display->driverdata;
    return HUX_DisplayBoundsAt(display, driverdata->x, driverdata->y, rect);
}

HUX_INTERNAL int Wayland_GetDisplayDPI(HUX_VideoDevice *, HUX_VideoDisplay *display, float *ddpi, float *hdpi,
                                       float *vdpi)
{
    const Wayland_OutputData *driverdata = (const Wayland_OutputData *)display->driverdata;
    if (ddpi) {
        *ddpi = driverdata->diagonal_dpi;
    }
    if (hdpi) {
        *hdpi = driverdata->horizontal_dpi;
    }
    if (vdpi) {
        *vdpi = driverdata->vertical_dpi;
    }
    // The values are written even when the call fails; a diagonal of 0 stands for an unknown
    // physical size.
    return driverdata->diagonal_dpi != 0.0f ? 0 : HUX_SetError("Couldn't get DPI");
}
