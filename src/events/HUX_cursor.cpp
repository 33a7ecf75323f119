/* Cursors: made and shown by the video driver, listed by the mouse. */
#include "HUX_internal.h"

#include "HUX_mouse_c.h"

namespace {

// Creates cursors through the driver callbacks in the HUX_Mouse record, keeps them in its linked
// list and decides which one the driver shows. Bitmap cursors are first drawn into a 32-bit
// surface and then take the path of color cursors. HUX_SetCursor is the place where the state
// reaches the driver; called with null, it shows the cursor again without changing the current
// one, which is how a change of visibility takes effect.
constexpr uint32_t OPAQUE_BLACK = 0xFF000000;
constexpr uint32_t OPAQUE_WHITE = 0xFFFFFFFF;
constexpr uint32_t TRANSPARENT = 0x00000000;

// Puts the cursor at the head of the list. A null cursor is ignored, so callers may pass on a
// failed driver result unchecked.
void LinkCursor(HUX_Mouse &mouse, HUX_Cursor *cursor)
{
    if (cursor) {
        cursor->next = mouse.cursors;
        mouse.cursors = cursor;
    }
}

bool IsListed(const HUX_Mouse &mouse, const HUX_Cursor *cursor)
{
    for (const HUX_Cursor *c = mouse.cursors; c; c = c->next) {
        if (c == cursor) {
            return true;
        }
    }
    return false;
}

/* A pixel of a 1-bit cursor: data set is black, else the mask makes it
   white or transparent. */
uint32_t BitmapPixel(bool data, bool mask)
{
    if (data) {
        return OPAQUE_BLACK;
    }
    return mask ? OPAQUE_WHITE : TRANSPARENT;
}

}  // namespace

HUX_INTERNAL void HUX_SetDefaultCursor(HUX_Cursor *cursor)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    // Set before the call below, because HUX_SetCursor accepts an unlisted cursor only if it is
    // the default one.
    mouse.def_cursor = cursor;
    if (!mouse.cur_cursor) {
        HUX_SetCursor(cursor);
    }
}

HUX_Cursor *HUX_CreateCursor(const uint8_t *data, const uint8_t *mask, int w, int h, int hot_x, int hot_y)
{
    if (!data) {
        HUX_InvalidParamError("data");
        return nullptr;
    }
    if (!mask) {
        HUX_InvalidParamError("mask");
        return nullptr;
    }
    // The upper limit keeps w + 7 within an int: 0x7FFFFFF8 + 7 is exactly 0x7FFFFFFF.
    if (w < 0 || w > 0x7FFFFFF8) {
        HUX_InvalidParamError("w");
        return nullptr;
    }
    // Rows consist of whole bytes, so 9 pixels become 16 and 8 stay 8. Both data and mask must
    // hold width / 8 bytes for each of the h rows.
    const int width = (w + 7) & ~7;
    HUX_Surface *surface = HUX_CreateRGBSurface(0, width, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!surface) {
        return nullptr;
    }
    for (int y = 0; y < surface->h; ++y) {
        uint32_t *row = (uint32_t *)((uint8_t *)surface->pixels + (size_t)y * surface->pitch);
        for (int x = 0; x < width; x += 8) {
            const uint8_t data_bits = *data++;
            const uint8_t mask_bits = *mask++;
            for (int bit = 0; bit < 8; ++bit) {
                // The highest bit is the leftmost pixel: bit 0 tests 0x80 and bit 7 tests 0x01.
                const uint8_t m = (uint8_t)(0x80 >> bit);
                row[x + bit] = BitmapPixel(data_bits & m, mask_bits & m);
            }
        }
    }
    HUX_Cursor *cursor = HUX_CreateColorCursor(surface, hot_x, hot_y);
    // Released whether or not a cursor was made; the surface served only as input.
    HUX_FreeSurface(surface);
    return cursor;
}

HUX_Cursor *HUX_CreateColorCursor(HUX_Surface *surface, int hot_x, int hot_y)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    if (!surface) {
        HUX_InvalidParamError("surface");
        return nullptr;
    }
    if (!mouse.CreateCursor) {
        HUX_SetError("Cursors are not currently supported");
        return nullptr;
    }
    if (hot_x < 0 || hot_y < 0 || hot_x >= surface->w || hot_y >= surface->h) {
        HUX_SetError("Cursor hot spot doesn't lie within cursor");
        return nullptr;
    }
    // Holds only a surface made here, so the release at the end does not touch the caller's own.
    HUX_Surface *converted = nullptr;
    if (surface->format->format != HUX_PIXELFORMAT_ARGB8888) {
        converted = HUX_ConvertSurfaceFormat(surface, HUX_PIXELFORMAT_ARGB8888, 0);
        if (!converted) {
            return nullptr;
        }
        surface = converted;
    }
    HUX_Cursor *cursor = mouse.CreateCursor(surface, hot_x, hot_y);
    LinkCursor(mouse, cursor);
    HUX_FreeSurface(converted);
    return cursor;
}

HUX_Cursor *HUX_CreateSystemCursor(HUX_SystemCursor id)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    if (!mouse.CreateSystemCursor) {
        HUX_SetError("CreateSystemCursor is not currently supported");
        return nullptr;
    }
    HUX_Cursor *cursor = mouse.CreateSystemCursor(id);
    LinkCursor(mouse, cursor);
    return cursor;
}

void HUX_SetCursor(HUX_Cursor *cursor)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    if (cursor) {
        // The list search keeps out pointers that were never linked here or are already freed.
        if (cursor != mouse.def_cursor && !IsListed(mouse, cursor)) {
            HUX_SetError("Cursor not associated with the current mouse");
            return;
        }
        mouse.cur_cursor = cursor;
    } else {
        // Null asks for a refresh: the current cursor while a window has the mouse focus,
        // otherwise the default.
        cursor = mouse.focus ? mouse.cur_cursor : mouse.def_cursor;
    }
    if (!mouse.ShowCursor) {
        return;
    }
    // While hidden or in relative mode the driver gets null, but cur_cursor keeps the choice for
    // later.
    if (cursor && mouse.cursor_shown && !mouse.relative_mode) {
        mouse.ShowCursor(cursor);
    } else {
        mouse.ShowCursor(nullptr);
    }
}

HUX_Cursor *HUX_GetCursor(void)
{
    return HUX_GetMouse()->cur_cursor;
}

HUX_Cursor *HUX_GetDefaultCursor(void)
{
    return HUX_GetMouse()->def_cursor;
}

// Null and the default cursor are left alone, and a cursor missing from the list is not passed to
// the driver.
void HUX_FreeCursor(HUX_Cursor *cursor)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    if (!cursor || cursor == mouse.def_cursor) {
        return;
    }
    // The mouse moves to another cursor first, so the driver is not still showing the one about to
    // be freed.
    if (cursor == mouse.cur_cursor) {
        /* Without a default cursor nothing stays current. */
        if (mouse.def_cursor) {
            HUX_SetCursor(mouse.def_cursor);
        } else {
            mouse.cur_cursor = nullptr;
            HUX_SetCursor(nullptr);
        }
    }
    // link points at the pointer leading to the node, so the head and later nodes are unlinked the
    // same way.
    for (HUX_Cursor **link = &mouse.cursors; *link; link = &(*link)->next) {
        if (*link == cursor) {
            *link = cursor->next;
            if (mouse.FreeCursor) {
                mouse.FreeCursor(cursor);
            }
            return;
        }
    }
}

// Returns the visibility from before the call, 1 or 0. A negative toggle only asks.
int HUX_ShowCursor(int toggle)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    const int shown = mouse.cursor_shown ? 1 : 0;
    if (toggle >= 0) {
        const HUX_bool show = toggle != 0;
        if (show != mouse.cursor_shown) {
            mouse.cursor_shown = show;
            HUX_SetCursor(nullptr);
        }
    }
    return shown;
}
