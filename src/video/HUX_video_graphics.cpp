/* What the GL, Vulkan and Metal fronts share: windows of one graphics kind,
   counted library loads and drawable sizes. */
#include "HUX_internal.h"

#include "HUX_video_c.h"

// Checks windows against a graphics flag, keeps shared libraries loaded by reference count and
// asks the driver for drawable sizes. The count lives outside the library descriptor, behind a
// pointer, so loads and unloads made through separate descriptors meet in one number. The unload
// operation runs when the last reference goes, or after a failed load if the descriptor asks for
// it.
HUX_INTERNAL HUX_VideoDevice *HUX_CheckGraphicsWindow(HUX_Window *window, uint32_t flag, const char *error)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (_this && !(window->flags & flag)) {
        HUX_SetError("%s", error);
        return nullptr;
    }
    return _this;
}

HUX_INTERNAL int HUX_LoadCountedLibrary(HUX_VideoDevice *_this, const HUX_CountedLibrary *library, const char *path)
{
    int result;
    if (*library->count > 0) {
        // A null path accepts whichever library is loaded. A different path fails and leaves the
        // count as it was.
        if (path && HUX_strcmp(path, library->loaded_path) != 0) {
            return HUX_SetError("%s", library->already_loaded);
        }
        result = 0;
    } else {
        if (!library->load) {
            return HUX_DllNotSupported(library->kind);
        }
        result = library->load(_this, path);
    }
    if (result == 0) {
        ++*library->count;
    } else if (library->unload_after_failure && library->unload) {
        library->unload(_this);
    }
    return result;
}

HUX_INTERNAL void HUX_UnloadCountedLibrary(HUX_VideoDevice *_this, const HUX_CountedLibrary *library)
{
    // Going from 2 to 1 keeps the library, from 1 to 0 unloads it; a call at 0 changes nothing.
    if (*library->count > 0 && --*library->count == 0 && library->unload) {
        library->unload(_this);
    }
}

HUX_INTERNAL void HUX_GetDrawableSize(HUX_Window *window, int *w, int *h, HUX_DrawableSizeSlot slot)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return;
    }
    if (_this->*slot) {
        (_this->*slot)(_this, window, w, h);
    } else {
        HUX_GetWindowSizeInPixels(window, w, h);
    }
}
