/* The video device: driver choice, video start and stop, and the checks that
   every video call makes. */
#include "HUX_internal.h"

#include <stddef.h>

#include "HUX_video_c.h"
#include "events/HUX_events_c.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"
#include "events/HUX_touch_c.h"

namespace {

// Holds the one current video device for the process; null means video is not running, and the
// checks here test it before touching driver state. Start brings up input state first, then picks
// a driver by name list or table order, then hands the device to StartDevice, which makes it
// current before running the driver's own start. HUX_VideoQuit undoes this: input, windows,
// libraries, driver, display records and last the device. Both start functions quit a running
// device first, so at most one is started at a time.
HUX_VideoDevice *_this = nullptr;

// The order matters: it is the order of trial when no driver is named, and the index order of
// HUX_GetVideoDriver. Two names share DUMMY_CreateDevice, so the chosen name comes from the entry,
// not from the create function.
const VideoBootStrap BOOTSTRAP[] = {
    {"x11", "HUX X11 video driver", X11_CreateDevice},
    {"wayland", "HUX Wayland video driver", Wayland_CreateDevice},
    {"KMSDRM", "KMS/DRM Video Driver", KMSDRM_CreateDevice},
    {"offscreen", "HUX offscreen video driver", OFFSCREEN_CreateDevice},
    {"dummy", "HUX dummy video driver", DUMMY_CreateDevice},
    {"evdev", "HUX dummy video driver with evdev", DUMMY_CreateDevice},
};

}  // namespace

/* The operations sit in a fixed order right after the name. */
#define HUX_SLOT_AT(slot, index)                                                                              \
    static_assert(offsetof(HUX_VideoDevice, slot) == sizeof(const char *) + (index) * sizeof(void (*)(void)), \
                  #slot " is operation " #index)
// The index counts pointers after the name: with 8-byte pointers, operation 2 must sit at 8 + 2 *
// 8 = 24. Inserting or moving an operation in the struct stops the build until the indexes after
// it are renumbered.
HUX_SLOT_AT(VideoInit, 0);
HUX_SLOT_AT(VideoQuit, 1);
HUX_SLOT_AT(ResetTouch, 2);
HUX_SLOT_AT(GetDisplayBounds, 3);
HUX_SLOT_AT(GetDisplayUsableBounds, 4);
HUX_SLOT_AT(GetDisplayDPI, 5);
HUX_SLOT_AT(GetDisplayModes, 6);
HUX_SLOT_AT(SetDisplayMode, 7);
HUX_SLOT_AT(CreateWindow, 8);
HUX_SLOT_AT(CreateWindowFrom, 9);
HUX_SLOT_AT(SetWindowTitle, 10);
HUX_SLOT_AT(SetWindowIcon, 11);
HUX_SLOT_AT(SetWindowPosition, 12);
HUX_SLOT_AT(SetWindowSize, 13);
HUX_SLOT_AT(SetWindowMinimumSize, 14);
HUX_SLOT_AT(SetWindowMaximumSize, 15);
HUX_SLOT_AT(GetWindowBordersSize, 16);
HUX_SLOT_AT(GetWindowSizeInPixels, 17);
HUX_SLOT_AT(SetWindowOpacity, 18);
HUX_SLOT_AT(SetWindowModalFor, 19);
HUX_SLOT_AT(SetWindowInputFocus, 20);
HUX_SLOT_AT(ShowWindow, 21);
HUX_SLOT_AT(HideWindow, 22);
HUX_SLOT_AT(RaiseWindow, 23);
HUX_SLOT_AT(MaximizeWindow, 24);
HUX_SLOT_AT(MinimizeWindow, 25);
HUX_SLOT_AT(RestoreWindow, 26);
HUX_SLOT_AT(SetWindowBordered, 27);
HUX_SLOT_AT(SetWindowResizable, 28);
HUX_SLOT_AT(SetWindowAlwaysOnTop, 29);
HUX_SLOT_AT(SetWindowFullscreen, 30);
HUX_SLOT_AT(SetWindowGammaRamp, 31);
HUX_SLOT_AT(GetWindowGammaRamp, 32);
HUX_SLOT_AT(GetWindowICCProfile, 33);
HUX_SLOT_AT(GetWindowDisplayIndex, 34);
HUX_SLOT_AT(SetWindowMouseRect, 35);
HUX_SLOT_AT(SetWindowMouseGrab, 36);
HUX_SLOT_AT(SetWindowKeyboardGrab, 37);
HUX_SLOT_AT(DestroyWindow, 38);
HUX_SLOT_AT(CreateWindowFramebuffer, 39);
HUX_SLOT_AT(UpdateWindowFramebuffer, 40);
HUX_SLOT_AT(DestroyWindowFramebuffer, 41);
HUX_SLOT_AT(OnWindowEnter, 42);
HUX_SLOT_AT(FlashWindow, 43);
HUX_SLOT_AT(CreateShaper, 44);
HUX_SLOT_AT(SetWindowShape, 45);
HUX_SLOT_AT(ResizeWindowShape, 46);
HUX_SLOT_AT(GetWindowWMInfo, 47);
HUX_SLOT_AT(GL_LoadLibrary, 48);
HUX_SLOT_AT(GL_GetProcAddress, 49);
HUX_SLOT_AT(GL_UnloadLibrary, 50);
HUX_SLOT_AT(GL_CreateContext, 51);
HUX_SLOT_AT(GL_MakeCurrent, 52);
HUX_SLOT_AT(GL_GetDrawableSize, 53);
HUX_SLOT_AT(GL_SetSwapInterval, 54);
HUX_SLOT_AT(GL_GetSwapInterval, 55);
HUX_SLOT_AT(GL_SwapWindow, 56);
HUX_SLOT_AT(GL_DeleteContext, 57);
HUX_SLOT_AT(GL_DefaultProfileConfig, 58);
HUX_SLOT_AT(Vulkan_LoadLibrary, 59);
HUX_SLOT_AT(Vulkan_UnloadLibrary, 60);
HUX_SLOT_AT(Vulkan_GetInstanceExtensions, 61);
HUX_SLOT_AT(Vulkan_CreateSurface, 62);
HUX_SLOT_AT(Vulkan_GetDrawableSize, 63);
HUX_SLOT_AT(Metal_CreateView, 64);
HUX_SLOT_AT(Metal_DestroyView, 65);
HUX_SLOT_AT(Metal_GetLayer, 66);
HUX_SLOT_AT(Metal_GetDrawableSize, 67);
HUX_SLOT_AT(WaitEventTimeout, 68);
HUX_SLOT_AT(SendWakeupEvent, 69);
HUX_SLOT_AT(PumpEvents, 70);
HUX_SLOT_AT(SuspendScreenSaver, 71);
HUX_SLOT_AT(StartTextInput, 72);
HUX_SLOT_AT(StopTextInput, 73);
HUX_SLOT_AT(SetTextInputRect, 74);
HUX_SLOT_AT(ClearComposition, 75);
HUX_SLOT_AT(IsTextInputShown, 76);
HUX_SLOT_AT(HasScreenKeyboardSupport, 77);
HUX_SLOT_AT(ShowScreenKeyboard, 78);
HUX_SLOT_AT(HideScreenKeyboard, 79);
HUX_SLOT_AT(IsScreenKeyboardShown, 80);
HUX_SLOT_AT(GetWindowScreenOrigin, 81);
HUX_SLOT_AT(SetClipboardText, 82);
HUX_SLOT_AT(GetClipboardText, 83);
HUX_SLOT_AT(HasClipboardText, 84);
HUX_SLOT_AT(SetPrimarySelectionText, 85);
HUX_SLOT_AT(GetPrimarySelectionText, 86);
HUX_SLOT_AT(HasPrimarySelectionText, 87);
HUX_SLOT_AT(ShowMessageBox, 88);
HUX_SLOT_AT(SetWindowHitTest, 89);
HUX_SLOT_AT(AcceptDragAndDrop, 90);
// Catches an operation appended after the last one, which none of the checks above would notice.
static_assert(offsetof(HUX_VideoDevice, thread) ==
                  offsetof(HUX_VideoDevice, AcceptDragAndDrop) + sizeof(void (*)(void)),
              "the common data follows the 91 operations");
#undef HUX_SLOT_AT

HUX_INTERNAL HUX_VideoDevice *HUX_GetVideoDevice(void)
{
    return _this;
}

// Neither device is started, stopped or freed here, so the caller must keep the returned one to
// put it back or dispose of it.
HUX_INTERNAL HUX_VideoDevice *HUX_SetVideoDevice(HUX_VideoDevice *device)
{
    HUX_VideoDevice *previous = _this;
    _this = device;
    return previous;
}

HUX_INTERNAL int HUX_UninitializedVideo(void)
{
    return HUX_SetError("Video subsystem has not been initialized");
}

HUX_INTERNAL int HUX_ContextNotSupported(const char *name)
{
    // These errors can be raised with no device current, so the name is read only behind a test of
    // the pointer.
    return HUX_SetError("%s support is either not configured in HUX "
                        "or not available in current HUX video driver (%s) or platform",
                        name, _this ? _this->name : "");
}

HUX_INTERNAL int HUX_DllNotSupported(const char *name)
{
    return HUX_SetError("No dynamic %s support in current HUX video driver (%s)", name, _this ? _this->name : "");
}

HUX_INTERNAL HUX_bool HUX_IsVideoContextExternal(void)
{
    return HUX_GetHintBoolean("HUX_VIDEO_EXTERNAL_CONTEXT", HUX_FALSE);
}

HUX_INTERNAL HUX_bool HUX_OnVideoThread(void)
{
    // The thread is the one that ran StartDevice; without a device the answer is false on every
    // thread.
    return _this && HUX_ThreadID() == _this->thread;
}

HUX_INTERNAL uint32_t HUX_DefaultGraphicsBackends(HUX_VideoDevice *)
{
    return 0; /* no default backend */
}

HUX_INTERNAL HUX_bool HUX_ShouldAllowTopmost(void)
{
    return HUX_GetHintBoolean("HUX_ALLOW_TOPMOST", HUX_TRUE);
}

// Returns the device so that a caller can test and use it in one step; on null the error is
// already set.
HUX_INTERNAL HUX_VideoDevice *HUX_CheckVideo(void)
{
    if (!_this) {
        HUX_UninitializedVideo();
    }
    return _this;
}

HUX_INTERNAL HUX_VideoDevice *HUX_CheckWindow(HUX_Window *window)
{
    if (!_this) {
        HUX_UninitializedVideo();
        return nullptr;
    }
    if (window) {
        // Compares addresses along the list instead of reading the window's magic, so a pointer to
        // a destroyed window is rejected without being dereferenced.
        for (HUX_Window *w = _this->windows; w; w = w->next) {
            if (w == window) {
                return _this;
            }
        }
    }
    HUX_SetError("Invalid window");
    return nullptr;
}

namespace {

/* Keyboard, mouse and touch state, which video start brings up first. */
void StopInputState(void)
{
    // Reverse of the order in StartInputState, with the event subsystem last.
    HUX_TouchQuit();
    HUX_MouseQuit();
    HUX_KeyboardQuit();
    HUX_QuitSubSystem(HUX_INIT_EVENTS);
}

int StartInputState(void)
{
    if (HUX_InitSubSystem(HUX_INIT_EVENTS) < 0) {
        return -1;
    }
    if (HUX_KeyboardInit() < 0) {
        goto keyboard_failed;
    }
    if (HUX_MouseInit() < 0) {
        goto mouse_failed;
    }
    if (HUX_TouchInit() < 0) {
        goto touch_failed;
    }
    return 0;

// The labels fall through, so each failure undoes just what came before it: a touch failure runs
// all three steps, a mouse failure enters one lower and quits the keyboard and events.
touch_failed:
    HUX_MouseQuit();
mouse_failed:
    HUX_KeyboardQuit();
keyboard_failed:
    HUX_QuitSubSystem(HUX_INIT_EVENTS);
    return -1;
}

/* The first device that a listed driver makes: items are compared whole,
   ignoring case, and only the first entry of a name is tried. Without a
   list every driver is tried in order. */
HUX_VideoDevice *CreateDevice(const char *names, const char **name)
{
    if (!names || !*names) {
        for (const VideoBootStrap &entry : BOOTSTRAP) {
            if (HUX_VideoDevice *device = entry.create()) {
                *name = entry.name;
                return device;
            }
        }
        return nullptr;
    }
    // For "wayland,x11" the first pass has length 7 and moves on to "x11"; the second finds no
    // comma, takes length 3 and ends the loop. A trailing comma yields an item of length 0, which
    // matches no entry.
    for (const char *item = names; item;) {
        const char *comma = HUX_strchr(item, ',');
        const size_t length = comma ? (size_t)(comma - item) : HUX_strlen(item);
        for (const VideoBootStrap &entry : BOOTSTRAP) {
            // The length test comes first because the comparison covers only length characters:
            // without it "way" would match "wayland".
            if (HUX_strlen(entry.name) == length && HUX_strncasecmp(entry.name, item, length) == 0) {
                if (HUX_VideoDevice *device = entry.create()) {
                    *name = entry.name;
                    return device;
                }
                // A named driver that cannot run here is not an error yet; the next item in the
                // list gets its turn.
                break;
            }
        }
        item = comma ? comma + 1 : nullptr;
    }
    return nullptr;
}

/* The start steps after the driver choice. */
int StartDevice(HUX_VideoDevice *device)
{
    // Made current before VideoInit, since HUX_VideoQuit returns at once without a current device
    // and could not clean up a failed start.
    _this = device;
    device->next_object_id = 1;
    device->thread = HUX_ThreadID();
    device->gl_config.driver_loaded = 0;
    device->gl_config.dll_handle = nullptr;
    HUX_GL_ResetAttributes();
    device->current_glwin_tls = HUX_TLSCreate();
    device->current_glctx_tls = HUX_TLSCreate();

    if (device->VideoInit(device) < 0) {
        // This also calls the driver's VideoQuit, so a driver must cope with being stopped after
        // its VideoInit failed part way.
        HUX_VideoQuit();
        HUX_assert(!_this);
        return -1;
    }
    if (device->num_displays == 0) {
        HUX_VideoQuit();
        HUX_assert(!_this);
        // Set after the quit, so that nothing during the teardown can replace this message.
        return HUX_SetError("The video driver did not add any displays");
    }

    if (!HUX_GetHintBoolean("HUX_VIDEO_ALLOW_SCREENSAVER", HUX_FALSE)) {
        HUX_DisableScreenSaver();
    }
    // Without a screen keyboard text input is on from the start; with one, it is left for a later
    // call.
    if (!HUX_HasScreenKeyboardSupport()) {
        HUX_StartTextInput();
    }
    return 0;
}

}  // namespace

int HUX_VideoInit(const char *driver_name)
{
    if (_this) {
        HUX_VideoQuit();
    }
    HUX_TicksInit();
    if (StartInputState() < 0) {
        return -1;
    }

    // An explicit name wins and the hint is then not read. Either may be a comma-separated list.
    const char *names = driver_name ? driver_name : HUX_GetHint("HUX_VIDEODRIVER");
    const char *name = nullptr;
    HUX_VideoDevice *device = CreateDevice(names, &name);
    if (!device) {
        if (names) {
            HUX_SetError("%s not available", names);
        } else {
            HUX_SetError("No available video device");
        }
        StopInputState();
        return -1;
    }
    device->name = name;
    return StartDevice(device);
}

// Takes ownership of a device that is not null, even on failure. It must not be the current
// device, which the quit below would delete.
HUX_INTERNAL int HUX_VideoInitWithDevice(HUX_VideoDevice *device)
{
    if (!device) {
        return HUX_InvalidParamError("device");
    }
    if (_this) {
        HUX_VideoQuit();
    }
    HUX_TicksInit();
    if (StartInputState() < 0) {
        // The device is not current yet, so HUX_VideoQuit would not reach it and it is deleted
        // directly.
        device->DeleteDevice(device);
        return -1;
    }
    return StartDevice(device);
}

void HUX_VideoQuit(void)
{
    if (!_this) {
        return;
    }
    HUX_ForgetWakeupDevice(_this);
    StopInputState();
    HUX_EnableScreenSaver();

    // Takes the list head afresh each time and relies on HUX_DestroyWindow to unlink it. Windows
    // go first, while the driver and its libraries still work.
    while (_this->windows) {
        HUX_DestroyWindow(_this->windows);
    }
    /* Loads the application made and never undid. */
    if (_this->gl_config.driver_loaded > 0) {
        // Lowers the load count so that one unload is the last: after three loads, 3 becomes 1 and
        // a single call releases the library.
        _this->gl_config.driver_loaded = 1;
        HUX_GL_UnloadLibrary();
    }
    if (_this->vulkan_config.loader_loaded > 0) {
        _this->vulkan_config.loader_loaded = 1;
        HUX_Vulkan_UnloadLibrary();
    }
    // The display array is still whole here, so the driver can reach its records. Driver data it
    // releases itself must be set to null, because the loop below frees what is left.
    _this->VideoQuit(_this);

    for (int i = 0; i < _this->num_displays; ++i) {
        HUX_VideoDisplay *display = &_this->displays[i];
        // Works by index on the current device, so it must run before the array is freed.
        HUX_ResetDisplayModes(i);
        HUX_free(display->desktop_mode.driverdata);
        HUX_free(display->driverdata);
        HUX_free(display->name);
    }
    HUX_free(_this->displays);
    _this->displays = nullptr;
    _this->num_displays = 0;

    HUX_free(_this->clipboard_text);
    _this->clipboard_text = nullptr;
    HUX_free(_this->primary_selection_text);
    _this->primary_selection_text = nullptr;

    // The driver frees the device, so the pointer is cleared right after; a second quit then
    // returns at the top.
    _this->DeleteDevice(_this);
    _this = nullptr;
}

int HUX_GetNumVideoDrivers(void)
{
    // Counts table entries, including drivers that cannot run on this machine.
    return (int)HUX_arraysize(BOOTSTRAP);
}

const char *HUX_GetVideoDriver(int index)
{
    if (index < 0 || index >= HUX_GetNumVideoDrivers()) {
        return nullptr;
    }
    return BOOTSTRAP[index].name;
}

const char *HUX_GetCurrentVideoDriver(void)
{
    if (!_this) {
        HUX_UninitializedVideo();
        return nullptr;
    }
    return _this->name;
}

HUX_INTERNAL HUX_bool HUX_HasWindows(void)
{
    return _this && _this->windows;
}

HUX_INTERNAL HUX_Window *HUX_GetFocusWindow(void)
{
    if (!_this) {
        return nullptr;
    }
    // The list is newest first, so if two windows carried the flag the newer would be returned.
    for (HUX_Window *window = _this->windows; window; window = window->next) {
        if (window->flags & HUX_WINDOW_INPUT_FOCUS) {
            return window;
        }
    }
    return nullptr;
}

HUX_INTERNAL void HUX_UpdateDragAndDrop(HUX_VideoDevice *device, HUX_Window *window)
{
    if (device->AcceptDragAndDrop) {
        // One enabled drop event is enough; drops are refused only when both files and text are
        // disabled.
        const HUX_bool accept = HUX_EventState(HUX_DROPFILE, HUX_QUERY) == HUX_ENABLE ||
            HUX_EventState(HUX_DROPTEXT, HUX_QUERY) == HUX_ENABLE;
        device->AcceptDragAndDrop(window, accept);
    }
}

HUX_INTERNAL void HUX_ToggleDragAndDropSupport(void)
{
    if (!_this) {
        return;
    }
    for (HUX_Window *window = _this->windows; window; window = window->next) {
        HUX_UpdateDragAndDrop(_this, window);
    }
}
