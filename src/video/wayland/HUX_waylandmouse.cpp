/* Wayland cursors: theme cursors at the pointer window's scale, with one
   loaded theme per pixel size, custom cursors in shared memory, and a warp
   emulated by the pointer lock while the cursor is hidden. */
#include "HUX_internal.h"

#include "HUX_waylandevents.h"

#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "HUX_waylandwindow.h"
#include "core/linux/HUX_dbus.h"
#include "events/HUX_mouse_c.h"

namespace {

// One cursor of either kind, told apart by shm_data. When it is set, the pixels are a private
// mapping and the cursor owns cursor_buffer. When it is null, system_id picks a theme image, and
// cursor_buffer, hotspot and size are filled in again at each show. Width, height and hotspot
// count buffer pixels, not scaled units.
struct CursorData {
    struct wl_buffer *cursor_buffer;
    struct wl_surface *cursor_surface;
    int hotspot_x, hotspot_y;
    int width, height;
    HUX_SystemCursor system_id;
    void *shm_data; /* custom cursors only */
};

constexpr const char *EMULATE_WARP_HINT = "HUX_VIDEO_WAYLAND_EMULATE_MOUSE_WARP";

/* The largest theme cursor asked for, in pixels: above the images of any
   theme at any scale, and an image of it stays far inside an int's bytes. */
constexpr int MAX_CURSOR_SIZE = 1024;

// The cursor callbacks get no device argument, so they look it up here. The result is null when
// there is no video device, which the show, warp and relative mode callbacks test for.
Wayland_VideoData *VideoData(void)
{
    HUX_VideoDevice *vd = HUX_GetVideoDevice();
    return vd ? (Wayland_VideoData *)vd->driverdata : nullptr;
}

/* ---- desktop settings ------------------------------------------------------ */

/* A setting of the desktop portal whose value has the type: a variant in a
   variant. A string comes back as a heap copy. */
HUX_bool ReadPortalSetting(const char *key, int type, void *out)
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    if (!dbus || !out || !dbus->session_conn) {
        return HUX_FALSE;
    }
    DBusMessage *msg = dbus->message_new_method_call(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read");
    if (!msg) {
        return HUX_FALSE;
    }
    const char *ns = "org.gnome.desktop.interface";
    if (!dbus->message_append_args(msg, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID)) {
        dbus->message_unref(msg);
        return HUX_FALSE;
    }
    // This blocks the caller until the portal answers or the timeout passes. An error reply also
    // comes back as null, so a desktop without the setting ends in HUX_FALSE.
    DBusMessage *reply =
        dbus->connection_send_with_reply_and_block(dbus->session_conn, msg, HUX_DBUS_TIMEOUT_MS, nullptr);
    dbus->message_unref(msg);
    if (!reply) {
        return HUX_FALSE;
    }
    HUX_bool ok = HUX_FALSE;
    DBusMessageIter iter, outer, inner;
    if (dbus->message_iter_init(reply, &iter) && dbus->message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        dbus->message_iter_recurse(&iter, &outer);
        if (dbus->message_iter_get_arg_type(&outer) == DBUS_TYPE_VARIANT) {
            dbus->message_iter_recurse(&outer, &inner);
            // A value of another type leaves out untouched and returns HUX_FALSE, so callers can
            // preset a default. The type passed in must match what out points to: an int32_t for
            // DBUS_TYPE_INT32, a char pointer for DBUS_TYPE_STRING.
            if (dbus->message_iter_get_arg_type(&inner) == type) {
                if (type == DBUS_TYPE_STRING) {
                    // The text belongs to the reply and dies with the unref below, hence the copy.
                    // The caller releases it with HUX_free.
                    const char *text = nullptr;
                    dbus->message_iter_get_basic(&inner, &text);
                    *(char **)out = HUX_strdup(text ? text : "");
                    ok = *(char **)out != nullptr;
                } else {
                    dbus->message_iter_get_basic(&inner, out);
                    ok = HUX_TRUE;
                }
            }
        }
    }
    dbus->message_unref(reply);
    return ok;
}

/* ---- theme cursors ---------------------------------------------------------- */

const char *SystemCursorName(HUX_SystemCursor id)
{
    // Indexed by HUX_SystemCursor, so the order must follow that enum. An enum value added without
    // a name here yields null, which GetSystemCursor treats as no cursor.
    static const char *const names[HUX_NUM_SYSTEM_CURSORS] = {
        "left_ptr",
        "xterm",
        "watch",
        "tcross",
        "watch",
        "top_left_corner",
        "top_right_corner",
        "sb_h_double_arrow",
        "sb_v_double_arrow",
        "fleur",
        "pirate",
        "hand2",
    };
    return (int)id >= 0 && id < HUX_NUM_SYSTEM_CURSORS ? names[id] : nullptr;
}

/* The pixel size of theme cursors, 1..MAX_CURSOR_SIZE. */
int CursorBaseSize(void)
{
    // The environment wins over the portal. "48" gives 48 without a D-Bus call, while an unset,
    // non-numeric or negative value gives 0 or less and leads to the portal. If that fails too,
    // the size is 24; a size of 5000 is cut to 1024.
    const char *env = HUX_getenv("XCURSOR_SIZE");
    long size = env ? HUX_strtol(env, nullptr, 10) : 0;
    if (size <= 0) {
        int32_t setting = 0;
        if (ReadPortalSetting("cursor-size", DBUS_TYPE_INT32, &setting)) {
            size = setting;
        }
    }
    return size > 0 ? (int)std::min<long>(size, MAX_CURSOR_SIZE) : 24;
}

// Looks for a loaded theme of exactly this size and otherwise loads and caches one. Cached themes
// stay until Wayland_FiniMouse, because the cursor buffers handed out by GetSystemCursor belong to
// them.
struct wl_cursor_theme *ThemeForSize(Wayland_VideoData *vdata, int size)
{
    for (int i = 0; i < vdata->theme_cache_count; ++i) {
        if (vdata->theme_cache[i].pixel_size == size) {
            return vdata->theme_cache[i].loaded_theme;
        }
    }
    Wayland_CursorTheme *cache =
        (Wayland_CursorTheme *)HUX_realloc(vdata->theme_cache, sizeof(*cache) * (size_t)(vdata->theme_cache_count + 1));
    if (!cache) {
        HUX_OutOfMemory();
        return nullptr;
    }
    // Stored at once, since realloc may have moved the array and the old pointer is then dead. The
    // count grows only after a successful load, so a failed load leaves the spare slot unused and
    // the next call tries again.
    vdata->theme_cache = cache;
    char *setting = nullptr;
    const char *name = HUX_getenv("XCURSOR_THEME");
    if (!name && ReadPortalSetting("cursor-theme", DBUS_TYPE_STRING, &setting)) {
        name = setting;
    }
    // A null name makes libwayland-cursor load its default theme. The name may point into setting,
    // so setting is freed only after the load.
    struct wl_cursor_theme *theme = wl_cursor_theme_load(name, size, vdata->shm);
    HUX_free(setting);
    if (!theme) {
        return nullptr;
    }
    cache[vdata->theme_cache_count].loaded_theme = theme;
    cache[vdata->theme_cache_count].pixel_size = size;
    vdata->theme_cache_count++;
    return theme;
}

/* Picks the theme image for the window under the pointer. */
HUX_bool GetSystemCursor(Wayland_VideoData *vdata, CursorData *cdata, float *scale)
{
    int size = CursorBaseSize();
    HUX_Window *focus = HUX_GetMouse()->focus;
    if (!focus || !focus->driverdata) {
        return HUX_FALSE;
    }
    const Wayland_WindowData *wind = (const Wayland_WindowData *)focus->driverdata;
    *scale = ceilf(wind->scale);
    // The scale is rounded up because a Wayland buffer scale is an integer. With a window scale of
    // 1.25 and a base size of 24, scale becomes 2 and the theme is loaded at 48 pixels; the
    // compositor then shows it at 24 units.
    size = (int)std::min(*scale * (float)size, (float)MAX_CURSOR_SIZE);

    const char *name = SystemCursorName(cdata->system_id);
    struct wl_cursor_theme *theme = name ? ThemeForSize(vdata, size) : nullptr;
    struct wl_cursor *cursor = theme ? wl_cursor_theme_get_cursor(theme, name) : nullptr;
    if (!cursor || cursor->image_count == 0) {
        return HUX_FALSE;
    }
    // Only the first image is used, so an animated theme cursor stands still. The buffer is
    // borrowed from the theme and must not be destroyed with the cursor.
    struct wl_cursor_image *image = cursor->images[0];
    cdata->cursor_buffer = wl_cursor_image_get_buffer(image);
    cdata->hotspot_x = (int)image->hotspot_x;
    cdata->hotspot_y = (int)image->hotspot_y;
    cdata->width = (int)image->width;
    cdata->height = (int)image->height;
    return cdata->cursor_buffer != nullptr;
}

/* ---- cursor objects --------------------------------------------------------- */

HUX_Cursor *AllocateCursor(CursorData **cdata)
{
    // Zeroed memory matters here: a null shm_data marks a theme cursor, and a null cursor_surface
    // tells Wayland_ShowCursor to create one. Either allocation may fail alone, and freeing the
    // null one does nothing.
    HUX_Cursor *cursor = (HUX_Cursor *)HUX_calloc(1, sizeof(*cursor));
    *cdata = (CursorData *)HUX_calloc(1, sizeof(**cdata));
    if (!cursor || !*cdata) {
        HUX_free(cursor);
        HUX_free(*cdata);
        HUX_OutOfMemory();
        return nullptr;
    }
    cursor->driverdata = *cdata;
    return cursor;
}

// Nothing to do on release: the pixels are written once in Wayland_CreateCursor and the buffer
// lives until Wayland_FreeCursor, so it is not reused for other content.
void HandleBufferRelease(void *, struct wl_buffer *) { }

constexpr struct wl_buffer_listener BUFFER_LISTENER = {HandleBufferRelease};

/* An anonymous file of the size in the runtime folder; -1 when none can be
   made. The name goes at once: the descriptor keeps the file. */
int CreateTempFile(off_t size)
{
    const char *dir = HUX_getenv("XDG_RUNTIME_DIR");
    char path[PATH_MAX];
    if (!dir || HUX_snprintf(path, sizeof(path), "%s/hux-shared-XXXXXX", dir) >= (int)sizeof(path)) {
        return -1;
    }
    // mkostemp replaces the six X characters in path, which is why unlink below can use the same
    // array. O_CLOEXEC keeps the descriptor out of programs started by this process, such as the
    // message box's zenity.
    const int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    unlink(path);
    // The new file is empty, and touching a mapping beyond the end of its file raises SIGBUS, so
    // it gets its full size before it is mapped.
    if (ftruncate(fd, size) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Fills in shm_data and cursor_buffer for a tightly packed image of four bytes per pixel. A 32 by
// 32 cursor has a stride of 128 and a size of 4096 bytes. On failure shm_data is null and the
// descriptor is closed, so the caller has just its own structures to free.
int CreateBufferFromShm(Wayland_VideoData *vdata, CursorData *d, int width, int height)
{
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = CreateTempFile(size);
    if (fd < 0) {
        return HUX_SetError("Creating mouse cursor buffer failed.");
    }
    d->shm_data = mmap(nullptr, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (d->shm_data == MAP_FAILED) {
        // MAP_FAILED is not null, and left in place it would pass for a valid mapping wherever
        // shm_data is tested.
        d->shm_data = nullptr;
        close(fd);
        return HUX_SetError("mmap() failed.");
    }
    struct wl_shm_pool *pool = wl_shm_create_pool(vdata->shm, fd, size);
    d->cursor_buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    wl_buffer_add_listener(d->cursor_buffer, &BUFFER_LISTENER, nullptr);
    // The buffer keeps the pool's memory alive in the compositor, and the mapping outlasts the
    // descriptor, so both pool and descriptor can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return 0;
}

HUX_Cursor *Wayland_CreateCursor(HUX_Surface *surface, int hot_x, int hot_y)
{
    Wayland_VideoData *vdata = VideoData();
    CursorData *data;
    HUX_Cursor *cursor = AllocateCursor(&data);
    if (!cursor) {
        return nullptr;
    }
    if (!vdata->shm || CreateBufferFromShm(vdata, data, surface->w, surface->h) < 0) {
        if (!vdata->shm) {
            HUX_SetError("Creating mouse cursor buffer failed.");
        }
        HUX_free(data);
        HUX_free(cursor);
        return nullptr;
    }
    // Wayland's ARGB8888 expects colour already multiplied by alpha. Writing after the buffer was
    // created is fine, as nothing is attached to a surface before the first show.
    HUX_PremultiplyAlpha(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                         HUX_PIXELFORMAT_ARGB8888, data->shm_data, surface->w * 4);
    data->hotspot_x = hot_x;
    data->hotspot_y = hot_y;
    data->width = surface->w;
    data->height = surface->h;
    return cursor;
}

// Records the id alone. The image is chosen in Wayland_ShowCursor, when the focused window and its
// scale are known.
HUX_Cursor *Wayland_CreateSystemCursor(HUX_SystemCursor id)
{
    CursorData *data;
    HUX_Cursor *cursor = AllocateCursor(&data);
    if (!cursor) {
        return nullptr;
    }
    data->system_id = id;
    return cursor;
}

void Wayland_FreeCursor(HUX_Cursor *cursor)
{
    if (!cursor) {
        return;
    }
    CursorData *d = (CursorData *)cursor->driverdata;
    if (d) {
        if (d->shm_data) {
            /* A theme's buffer belongs to the theme. */
            wl_buffer_destroy(d->cursor_buffer);
            munmap(d->shm_data, (size_t)d->width * 4 * (size_t)d->height);
        }
        if (d->cursor_surface) {
            wl_surface_destroy(d->cursor_surface);
        }
        HUX_free(d);
    }
    HUX_free(cursor);
}

// Shows a cursor, or hides it for null. Hiding clears cursor_shown, which is what lets
// Wayland_WarpMouse emulate warps; showing sets it and gives up a lock taken for such a warp. Both
// requests carry the serial of the latest pointer enter, since the compositor ignores a stale one.
int Wayland_ShowCursor(HUX_Cursor *cursor)
{
    Wayland_VideoData *vdata = VideoData();
    Wayland_Input *input = vdata ? vdata->seat_input : nullptr;
    struct wl_pointer *pointer = vdata ? vdata->pointer : nullptr;
    if (!pointer || !input) {
        return -1;
    }
    if (!cursor) {
        input->cursor_shown = 0;
        wl_pointer_set_cursor(pointer, input->enter_serial, nullptr, 0, 0);
        return 0;
    }
    CursorData *d = (CursorData *)cursor->driverdata;
    float scale = 1.0f;
    if (!d->shm_data && !GetSystemCursor(vdata, d, &scale)) {
        return -1;
    }
    /* The surface is made at the first show: a cursor never shown costs the
       compositor nothing. */
    if (!d->cursor_surface) {
        d->cursor_surface = wl_compositor_create_surface(vdata->compositor);
        if (!d->cursor_surface) {
            return -1;
        }
        wl_surface_set_user_data(d->cursor_surface, nullptr);
    }
    wl_surface_set_buffer_scale(d->cursor_surface, (int32_t)scale);
    // The hotspot is given in surface units and so is divided by the scale: pixel 8 at scale 2
    // becomes 4. Custom cursors keep scale 1.
    wl_pointer_set_cursor(pointer, input->enter_serial, d->cursor_surface, (int32_t)((float)d->hotspot_x / scale),
                          (int32_t)((float)d->hotspot_y / scale));
    // Attach, damage and scale are pending state that the commit applies together, so the commit
    // must come last.
    wl_surface_attach(d->cursor_surface, d->cursor_buffer, 0, 0);
    wl_surface_damage(d->cursor_surface, 0, 0, d->width, d->height);
    wl_surface_commit(d->cursor_surface);
    input->cursor_shown = 1;
    // Only a lock taken by Wayland_WarpMouse is released. One from relative mode has this flag
    // cleared and stays.
    if (input->warp_relative_mode) {
        Wayland_UnlockPointer(input);
        input->warp_relative_mode = 0;
    }
    return 0;
}

// The position is ignored, as the core protocol cannot move the pointer; a lock stands in for it.
// If the pointer is already locked nothing changes, and warp_relative_mode keeps saying who took
// the lock.
void Wayland_WarpMouse(HUX_Window *, int, int)
{
    Wayland_VideoData *vdata = VideoData();
    Wayland_Input *input = vdata ? vdata->seat_input : nullptr;
    if (!input || input->cursor_shown || input->no_warp_emulation) {
        HUX_Unsupported();
        return;
    }
    if (!vdata->pointer_locked) {
        if (Wayland_LockPointer(input) < 0) {
            HUX_Unsupported();
            return;
        }
        input->warp_relative_mode = 1;
    }
}

int Wayland_WarpMouseGlobal(int, int)
{
    return HUX_Unsupported();
}

int Wayland_SetRelativeMouseMode(HUX_bool enabled)
{
    Wayland_VideoData *vdata = VideoData();
    Wayland_Input *input = vdata ? vdata->seat_input : nullptr;
    if (!input) {
        return -1;
    }
    if (enabled) {
        /* An application that uses relative mode gets no emulated warps. */
        input->warp_relative_mode = 0;
        // Stays set after relative mode ends; a change of the hint can clear it.
        input->no_warp_emulation = 1;
        return Wayland_LockPointer(input);
    }
    return Wayland_UnlockPointer(input);
}

void EmulateMouseWarpChanged(void *userdata, const char *, const char *, const char *hint)
{
    Wayland_Input *input = (Wayland_Input *)userdata;
    // The hint enables emulation while the field forbids it, hence both negations. A null hint
    // falls back to the present state: with the field at 1 the default is false, and negating that
    // gives 1 again.
    input->no_warp_emulation = !HUX_GetStringBoolean(hint, !input->no_warp_emulation);
}

}  // namespace

HUX_INTERNAL void Wayland_InitMouse(void)
{
    HUX_Mouse *mouse = HUX_GetMouse();
    Wayland_VideoData *vdata = VideoData();
    Wayland_Input *input = vdata->seat_input;

    mouse->CreateCursor = Wayland_CreateCursor;
    mouse->CreateSystemCursor = Wayland_CreateSystemCursor;
    mouse->ShowCursor = Wayland_ShowCursor;
    mouse->FreeCursor = Wayland_FreeCursor;
    mouse->WarpMouse = Wayland_WarpMouse;
    mouse->WarpMouseGlobal = Wayland_WarpMouseGlobal;
    mouse->SetRelativeMouseMode = Wayland_SetRelativeMouseMode;

    if (input) {
        input->warp_relative_mode = 0;
        input->cursor_shown = 1;
        HUX_AddHintCallback(EMULATE_WARP_HINT, EmulateMouseWarpChanged, input);
    }
    HUX_SetDefaultCursor(Wayland_CreateSystemCursor(HUX_SYSTEM_CURSOR_ARROW));
}

// Destroys the themes and with them the buffers that theme cursors borrow. The hint callback is
// removed with the same function and pointer as in Wayland_InitMouse, so seat_input must still be
// set when this runs.
HUX_INTERNAL void Wayland_FiniMouse(Wayland_VideoData *data)
{
    for (int i = 0; i < data->theme_cache_count; ++i) {
        wl_cursor_theme_destroy(data->theme_cache[i].loaded_theme);
    }
    data->theme_cache_count = 0;
    HUX_free(data->theme_cache);
    data->theme_cache = nullptr;
    if (data->seat_input) {
        HUX_DelHintCallback(EMULATE_WARP_HINT, EmulateMouseWarpChanged, data->seat_input);
    }
}
