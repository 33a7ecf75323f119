/* Windows: creation, wrapping of native windows, destruction, ids and named
   data. */
#include "HUX_internal.h"

#include "HUX_video_c.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"
#include "HUX_scoped.h"

namespace {

/* Flags a window takes from the creation request. */
constexpr uint32_t CREATE_FLAGS = HUX_WINDOW_OPENGL | HUX_WINDOW_BORDERLESS | HUX_WINDOW_RESIZABLE |
    HUX_WINDOW_MINIMIZED | HUX_WINDOW_ALLOW_HIGHDPI | HUX_WINDOW_ALWAYS_ON_TOP | HUX_WINDOW_SKIP_TASKBAR |
    HUX_WINDOW_UTILITY | HUX_WINDOW_TOOLTIP | HUX_WINDOW_POPUP_MENU | HUX_WINDOW_VULKAN | HUX_WINDOW_METAL;

}  // namespace
// The build stops when the list or the value of a flag changes the mask. FULLSCREEN, MAXIMIZED,
// HIDDEN and the grab flags are left out of it on purpose of order: FinishWindowCreation applies
// them after the driver has made the window.
static_assert(CREATE_FLAGS == 0x300FA072, "creation mask");

namespace {

// A request may name at most one flag of each of these two groups; callers count the set bits to
// check it.
constexpr uint32_t GRAPHICS_FLAGS = HUX_WINDOW_OPENGL | HUX_WINDOW_VULKAN | HUX_WINDOW_METAL;
constexpr uint32_t POPUP_FLAGS = HUX_WINDOW_UTILITY | HUX_WINDOW_TOOLTIP | HUX_WINDOW_POPUP_MENU;

/* The largest width and height of a window. */
constexpr int MAX_WINDOW_SIZE = 16384;

/* Each graphics flag needs the driver operation that serves it. */
int CheckGraphicsSupport(HUX_VideoDevice *_this, uint32_t flags)
{
    // Checked before a library is loaded, so a refusal here has nothing to undo.
    if ((flags & HUX_WINDOW_OPENGL) && !_this->GL_CreateContext) {
        return HUX_ContextNotSupported("OpenGL");
    }
    if ((flags & HUX_WINDOW_VULKAN) && !_this->Vulkan_CreateSurface) {
        return HUX_ContextNotSupported("Vulkan");
    }
    if ((flags & HUX_WINDOW_METAL) && !_this->Metal_CreateView) {
        return HUX_ContextNotSupported("Metal");
    }
    return 0;
}

/* Takes the load references that the graphics flags need; on a failure
   none is kept. */
int LoadGraphicsLibraries(uint32_t flags)
{
    // Metal has no library to load. The null path accepts a Vulkan loader that is already loaded,
    // whatever its path.
    if ((flags & HUX_WINDOW_OPENGL) && HUX_GL_LoadLibrary(nullptr) < 0) {
        return -1;
    }
    if ((flags & HUX_WINDOW_VULKAN) && HUX_Vulkan_LoadLibrary(nullptr) < 0) {
        // The GL reference taken just above is given back, as the caller will not unload after a
        // failure.
        if (flags & HUX_WINDOW_OPENGL) {
            HUX_GL_UnloadLibrary();
        }
        return -1;
    }
    return 0;
}

// Gives back one reference for each flag set, so the flags must be those whose load succeeded.
// Passing them a second time would take references from other windows.
void UnloadGraphicsLibraries(uint32_t flags)
{
    if (flags & HUX_WINDOW_OPENGL) {
        HUX_GL_UnloadLibrary();
    }
    if (flags & HUX_WINDOW_VULKAN) {
        HUX_Vulkan_UnloadLibrary();
    }
}

HUX_Window *AllocWindow(HUX_VideoDevice *_this, uint32_t flags)
{
    HUX_Window *window = hux::HeapObject<HUX_Window>();
    if (!window) {
        return nullptr;
    }
    // The mark ties the window to its device; HUX_DestroyWindow clears it before the memory is
    // freed.
    window->magic = &_this->window_magic;
    // Ids count up with each allocation and are not handed back, so a creation that fails later
    // still uses one up.
    window->id = _this->next_object_id++;
    window->flags = flags;
    window->last_fullscreen_flags = flags;
    window->opacity = 1.0f;
    window->brightness = 1.0f;
    return window;
}

void LinkWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    // The newest window becomes the head. Linking must come before the driver's creation call,
    // because a failure there goes to HUX_DestroyWindow: with a null prev it sets the head to the
    // window's next, which for an unlinked window would drop the rest of the list.
    window->prev = nullptr;
    window->next = _this->windows;
    if (_this->windows) {
        _this->windows->prev = window;
    }
    _this->windows = window;
}

// Brings a hidden, newly made window into the asked state through the same calls a program would
// use. flags is the request, not window->flags, since several of these bits are not stored at
// creation.
void FinishWindowCreation(HUX_VideoDevice *_this, HUX_Window *window, uint32_t flags)
{
    HUX_UpdateDragAndDrop(_this, window);
    if (flags & HUX_WINDOW_MAXIMIZED) {
        HUX_MaximizeWindow(window);
    }
    if (flags & HUX_WINDOW_MINIMIZED) {
        HUX_MinimizeWindow(window);
    }
    if (flags & HUX_WINDOW_FULLSCREEN) {
        HUX_SetWindowFullscreen(window, flags);
    }
    if (flags & HUX_WINDOW_MOUSE_GRABBED) {
        HUX_SetWindowGrab(window, HUX_TRUE);
    }
    if (flags & HUX_WINDOW_KEYBOARD_GRABBED) {
        HUX_SetWindowKeyboardGrab(window, HUX_TRUE);
    }
    // Showing comes last, after the size state and grabs have been asked for.
    if (!(flags & HUX_WINDOW_HIDDEN)) {
        HUX_ShowWindow(window);
    }
}

/* A fullscreen window takes the bounds of its display, with the size of the
   closest mode unless it is desktop fullscreen. */
void PlaceFullscreenWindow(HUX_Window *window, uint32_t flags)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // Without a display the asked position and size stay.
    const int index = HUX_WindowDisplayIndex(window);
    if (index < 0) {
        return;
    }
    HUX_VideoDisplay *display = &_this->displays[index];
    HUX_Rect bounds;
    HUX_DisplayBounds(_this, index, &bounds);
    // On a 1920x1080 display a request for 1280x720 with a closest mode of 1280x720 gives that
    // size at the display's corner. With no close mode found, the size stays 1920x1080.
    if (!HUX_IsDesktopFullscreen(flags) && (window->w != bounds.w || window->h != bounds.h)) {
        HUX_DisplayMode request, closest;
        HUX_zero(request);
        request.w = window->w;
        request.h = window->h;
        if (HUX_GetClosestDisplayModeForDisplay(display, &request, &closest)) {
            bounds.w = closest.w;
            bounds.h = closest.h;
        }
    }
    window->fullscreen_mode.w = bounds.w;
    window->fullscreen_mode.h = bounds.h;
    window->x = bounds.x;
    window->y = bounds.y;
    window->w = bounds.w;
    window->h = bounds.h;
}

}  // namespace

// Checks the request, takes the library references, fills in the window and then lets the driver
// make it. Until the references are taken a failure can just return; after that the references,
// and later the window too, must be given up.
HUX_Window *HUX_CreateWindow(const char *title, int x, int y, int w, int h, uint32_t flags)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // A program may create a window without starting video first; it is started here.
    if (!_this) {
        if (HUX_Init(HUX_INIT_VIDEO) < 0) {
            return nullptr;
        }
        _this = HUX_CheckVideo();
        if (!_this) {
            return nullptr;
        }
    }

    if (__builtin_popcount(flags & POPUP_FLAGS) > 1) {
        HUX_SetError("Conflicting window flags specified");
        return nullptr;
    }
    // Sizes below 1 are raised, not refused: 0x0 becomes 1x1. Above the limit the call fails, so
    // 16385 is an error and 16384 is not.
    if (w < 1) {
        w = 1;
    }
    if (h < 1) {
        h = 1;
    }
    if (w > MAX_WINDOW_SIZE || h > MAX_WINDOW_SIZE) {
        HUX_SetError("Window is too large.");
        return nullptr;
    }
    if (__builtin_popcount(flags & GRAPHICS_FLAGS) > 1) {
        HUX_SetError("Conflicting window flags specified");
        return nullptr;
    }
    // The driver's default applies when no graphics kind was asked for, unless the context is
    // managed from outside.
    if (!(flags & GRAPHICS_FLAGS) && !HUX_IsVideoContextExternal()) {
        flags |= HUX_DefaultGraphicsBackends(_this);
    }
    // The support check runs first, so nothing is loaded for a kind that the driver cannot serve.
    if (CheckGraphicsSupport(_this, flags) < 0 || LoadGraphicsLibraries(flags) < 0) {
        return nullptr;
    }
    // Must come before the flags are copied into the window below.
    if ((flags & HUX_WINDOW_ALLOW_HIGHDPI) && HUX_GetHintBoolean("HUX_VIDEO_HIGHDPI_DISABLED", HUX_FALSE)) {
        flags &= ~HUX_WINDOW_ALLOW_HIGHDPI;
    }

    // The window starts hidden whatever was asked. The full request stays in flags for the later
    // steps.
    HUX_Window *window = AllocWindow(_this, (flags & CREATE_FLAGS) | HUX_WINDOW_HIDDEN);
    if (!window) {
        // No window holds the references yet, so they are given back by hand.
        UnloadGraphicsLibraries(flags);
        return nullptr;
    }
    window->x = x;
    window->y = y;
    window->w = w;
    window->h = h;
    // One special coordinate is enough to have both worked out on the display.
    if (HUX_IsSpecialPosition(x) || HUX_IsSpecialPosition(y)) {
        HUX_CenterOnDisplay(HUX_WindowDisplayIndex(window), w, h, &window->x, &window->y, HUX_TRUE);
    }
    // Saved ahead of the fullscreen placement, so the asked rectangle is still known when the
    // window leaves fullscreen.
    window->windowed.x = window->x;
    window->windowed.y = window->y;
    window->windowed.w = window->w;
    window->windowed.h = window->h;
    if (flags & HUX_WINDOW_FULLSCREEN) {
        PlaceFullscreenWindow(window, flags);
    }

    // Taken again here because centering or fullscreen placement may have moved the window.
    window->display_index = HUX_WindowDisplayIndex(window);
    LinkWindow(_this, window);

    // HUX_DestroyWindow also unlinks the window and gives back its library references, so they
    // must not be unloaded here too.
    if (_this->CreateWindow && _this->CreateWindow(_this, window) < 0) {
        HUX_DestroyWindow(window);
        return nullptr;
    }

    /* The driver has seen the asked minimization; its report sets it again. */
    window->flags &= ~HUX_WINDOW_MINIMIZED;

    if (title) {
        HUX_SetWindowTitle(window, title);
    }
    FinishWindowCreation(_this, window, flags);

    // Read afresh, since the steps above and the driver's reports may have changed the flags from
    // those asked for.
    const uint32_t now = window->flags;
    HUX_UpdateFullscreenMode(
        window, (now & HUX_WINDOW_FULLSCREEN) && (now & HUX_WINDOW_SHOWN) && !(now & HUX_WINDOW_MINIMIZED));
    return window;
}

HUX_Window *HUX_CreateWindowFrom(const void *data)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return nullptr;
    }
    if (!_this->CreateWindowFrom) {
        HUX_Unsupported();
        return nullptr;
    }

    /* A GL library loaded here is unloaded again when a later check fails. */
    uint32_t flags = HUX_WINDOW_FOREIGN;
    // Hints stand in for the flags argument, as the caller has only the native window to give.
    if (HUX_GetHintBoolean("HUX_VIDEO_FOREIGN_WINDOW_OPENGL", HUX_FALSE)) {
        if (CheckGraphicsSupport(_this, HUX_WINDOW_OPENGL) < 0 || LoadGraphicsLibraries(HUX_WINDOW_OPENGL) < 0) {
            return nullptr;
        }
        flags |= HUX_WINDOW_OPENGL;
    }
    if (HUX_GetHintBoolean("HUX_VIDEO_FOREIGN_WINDOW_VULKAN", HUX_FALSE)) {
        if (CheckGraphicsSupport(_this, HUX_WINDOW_VULKAN) < 0) {
            // flags names just the references taken so far, so this frees a GL library from the
            // step above, or nothing.
            UnloadGraphicsLibraries(flags);
            return nullptr;
        }
        if (flags & HUX_WINDOW_OPENGL) {
            UnloadGraphicsLibraries(flags);
            HUX_SetError("Vulkan and OpenGL not supported on same window");
            return nullptr;
        }
        // GL is ruled out at this point, so a failed load leaves no reference to return.
        if (LoadGraphicsLibraries(HUX_WINDOW_VULKAN) < 0) {
            return nullptr;
        }
        flags |= HUX_WINDOW_VULKAN;
    }

    HUX_Window *window = AllocWindow(_this, flags);
    if (!window) {
        UnloadGraphicsLibraries(flags);
        return nullptr;
    }
    LinkWindow(_this, window);

    if (_this->CreateWindowFrom(_this, window, data) < 0) {
        HUX_DestroyWindow(window);
        return nullptr;
    }
    // Worked out after the driver call, because this function sets no position of its own.
    window->display_index = HUX_WindowDisplayIndex(window);
    HUX_UpdateDragAndDrop(_this, window);
    return window;
}

// Replaces the driver's window under the same HUX_Window, for example to change its graphics kind.
// The id, title, icon, hit test and named data stay with it. After a failure past the first checks
// it is still allocated and linked, but holds no graphics flags.
HUX_INTERNAL int HUX_RecreateWindow(HUX_Window *window, uint32_t flags)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    // These checks come before anything is torn down, so a refused request leaves the window
    // unchanged.
    if (__builtin_popcount(flags & GRAPHICS_FLAGS) > 1) {
        return HUX_SetError("Conflicting window flags specified");
    }
    if (CheckGraphicsSupport(_this, flags) < 0) {
        return -1;
    }

    const bool foreign = (window->flags & HUX_WINDOW_FOREIGN) != 0;
    // A wrapped window stays foreign and an own window cannot become foreign, whatever the caller
    // passes. The native part of a foreign window is neither destroyed nor made again.
    if (foreign) {
        flags |= HUX_WINDOW_FOREIGN;
    } else {
        flags &= ~HUX_WINDOW_FOREIGN;
        HUX_HideWindow(window);
    }

    // The surface and framebuffer go while the driver's window still exists.
    HUX_DestroyWindowSurface(_this, window);
    if (!foreign && _this->DestroyWindow) {
        _this->DestroyWindow(_this, window);
    }

    /* The window's flags follow its load references at every step. */
    UnloadGraphicsLibraries(window->flags);
    // With the flags cleared, a later HUX_DestroyWindow does not unload again if the new load
    // fails.
    window->flags &= ~GRAPHICS_FLAGS;
    if (LoadGraphicsLibraries(flags) < 0) {
        return -1;
    }
    window->flags = (flags & CREATE_FLAGS) | HUX_WINDOW_HIDDEN | (flags & HUX_WINDOW_FOREIGN);
    window->last_fullscreen_flags = window->flags;

    // The references just taken go back, and the flags with them, to keep the two in step.
    if (!foreign && _this->CreateWindow && _this->CreateWindow(_this, window) < 0) {
        UnloadGraphicsLibraries(window->flags);
        window->flags &= ~GRAPHICS_FLAGS;
        return -1;
    }

    // The new driver window knows none of the stored properties, so they are sent again.
    if (window->title && _this->SetWindowTitle) {
        _this->SetWindowTitle(_this, window);
    }
    if (window->icon && _this->SetWindowIcon) {
        _this->SetWindowIcon(_this, window, window->icon);
    }
    if (window->hit_test && _this->SetWindowHitTest) {
        _this->SetWindowHitTest(window, HUX_TRUE);
    }
    FinishWindowCreation(_this, window, flags);
    return 0;
}

void HUX_DestroyWindow(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return;
    }
    // From here on HUX_OnWindowResized sends no size events for this window.
    window->is_destroying = HUX_TRUE;

    if (!(window->flags & HUX_WINDOW_FOREIGN)) {
        HUX_HideWindow(window);
    }
    /* The focus goes with the window even where its flags were lost. */
    if ((window->flags & HUX_WINDOW_INPUT_FOCUS) || HUX_GetKeyboardFocus() == window) {
        HUX_SetKeyboardFocus(nullptr);
    }
    if ((window->flags & HUX_WINDOW_MOUSE_FOCUS) || HUX_GetMouseFocus() == window) {
        HUX_SetMouseFocus(nullptr);
    }
    // The context is released while its window still exists in the driver.
    if ((window->flags & HUX_WINDOW_OPENGL) && _this->current_glwin == window) {
        HUX_GL_MakeCurrent(window, nullptr);
    }

    // Surface first, then the driver's window, then the libraries: each step may still use what
    // the next one removes.
    HUX_DestroyWindowSurface(_this, window);
    if (_this->DestroyWindow) {
        _this->DestroyWindow(_this, window);
    }
    UnloadGraphicsLibraries(window->flags);

    // Displays and the grab hold plain pointers to windows, which would dangle after the free.
    for (int i = 0; i < _this->num_displays; ++i) {
        if (_this->displays[i].fullscreen_window == window) {
            _this->displays[i].fullscreen_window = nullptr;
        }
    }
    if (_this->grabbed_window == window) {
        _this->grabbed_window = nullptr;
    }

    window->magic = nullptr;
    HUX_free(window->title);
    HUX_FreeSurface(window->icon);
    HUX_free(window->gamma);
    // The entries and their names belong to the window. The user pointers do not and are left to
    // the program.
    while (window->data) {
        HUX_WindowUserData *entry = window->data;
        window->data = entry->next;
        HUX_free(entry->name);
        HUX_free(entry);
    }

    if (window->next) {
        window->next->prev = window->prev;
    }
    // A window without prev is the head, so the device's list must move on to its successor.
    if (window->prev) {
        window->prev->next = window->next;
    } else {
        _this->windows = window->next;
    }
    HUX_free(window);
}

uint32_t HUX_GetWindowID(HUX_Window *window)
{
    // Sets 0 apart as the answer for an invalid window.
    return HUX_CheckWindow(window) ? window->id : 0;
}

HUX_Window *HUX_GetWindowFromID(uint32_t id)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (_this) {
        // A linear walk from the newest window; an unknown id gives null without setting an error.
        for (HUX_Window *window = _this->windows; window; window = window->next) {
            if (window->id == id) {
                return window;
            }
        }
    }
    return nullptr;
}

uint32_t HUX_GetWindowFlags(HUX_Window *window)
{
    return HUX_CheckWindow(window) ? window->flags : 0;
}

// Returns the earlier value under the name, or null if there was none. A null userdata removes the
// entry, so null cannot be stored as a value.
void *HUX_SetWindowData(HUX_Window *window, const char *name, void *userdata)
{
    if (!HUX_CheckWindow(window)) {
        return nullptr;
    }
    if (!name || !*name) {
        HUX_InvalidParamError("name");
        return nullptr;
    }

    // prev trails one entry behind, so that a match can be unlinked from the singly linked list.
    for (HUX_WindowUserData *prev = nullptr, *entry = window->data; entry; prev = entry, entry = entry->next) {
        if (HUX_strcmp(entry->name, name) != 0) {
            continue;
        }
        void *last = entry->data;
        if (userdata) {
            entry->data = userdata;
        } else {
            if (prev) {
                prev->next = entry->next;
            } else {
                window->data = entry->next;
            }
            HUX_free(entry->name);
            HUX_free(entry);
        }
        return last;
    }

    // Removing a name that is not there is no error and allocates nothing.
    if (userdata) {
        HUX_WindowUserData *entry = (HUX_WindowUserData *)HUX_malloc(sizeof(*entry));
        // copy is null when either allocation fails, so one check covers both.
        char *copy = entry ? HUX_strdup(name) : nullptr;
        if (!copy) {
            HUX_free(entry);
            HUX_OutOfMemory();
            return nullptr;
        }
        // The name is a copy, so the caller's string may go away after the call.
        entry->name = copy;
        entry->data = userdata;
        entry->next = window->data;
        window->data = entry;
    }
    return nullptr;
}

void *HUX_GetWindowData(HUX_Window *window, const char *name)
{
    if (!HUX_CheckWindow(window)) {
        return nullptr;
    }
    if (!name || !*name) {
        HUX_InvalidParamError("name");
        return nullptr;
    }
    for (HUX_WindowUserData *entry = window->data; entry; entry = entry->next) {
        // Names compare exactly, with case.
        if (HUX_strcmp(entry->name, name) == 0) {
            return entry->data;
        }
    }
    return nullptr;
}
