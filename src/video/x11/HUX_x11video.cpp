/* The X11 video device: two server connections, the operation table, the
   error handler that puts the desktop modes back, and video start and stop. */
#include "HUX_internal.h"

#include "HUX_x11video.h"

#include <unistd.h>

#include "core/linux/HUX_fileroot.h"
#include "core/linux/HUX_ime.h"
#include "HUX_x11clipboard.h"
#include "HUX_x11keyboard.h"
#include "HUX_x11mouse.h"
#include "HUX_x11xinput2.h"
#include "HUX_x11pump.h"
#include "HUX_x11framebuffer.h"
#include "HUX_x11modes.h"
#include "HUX_x11opengl.h"
#include "HUX_x11vulkan.h"
#include "HUX_x11window.h"
#include "video/HUX_vulkan_internal.h"

namespace {

// The handler that was in place before X11_CreateDevice installed X11_SafetyNetErrHandler. Xlib
// keeps one error handler for the whole process, so it is held here and not in the device record;
// X11_DeleteDevice puts it back.
XErrorHandler orig_x11_errhandler = nullptr;
// Nonzero once the safety net has run for the current device; X11_CreateDevice sets it back to 0.
int safety_net_triggered = 0;
XErrorHandler handler = nullptr; /* saved around the window-manager check */

// Undoes X11_CreateDevice in an order that matters. Vulkan goes first, since its unloading reads
// the driver data to find the XCB bridge. The X11 symbols go last, because the Xlib calls above
// are made through them.
void X11_DeleteDevice(HUX_VideoDevice *device)
{
    X11_VideoData *data = X11_Video(device);
    if (device->vulkan_config.loader_handle && device->Vulkan_UnloadLibrary) {
        device->Vulkan_UnloadLibrary(device);
    }
    if (data->display) {
        // From here on an X error no longer enters X11_SafetyNetErrHandler, which would look up a
        // device that is being torn down.
        X11_XSetErrorHandler(orig_x11_errhandler);
        X11_XCloseDisplay(data->display);
    }
    if (data->wakeup_display) {
        X11_XCloseDisplay(data->wakeup_display);
    }
    HUX_free(data->windows);
    if (device->wakeup_lock) {
        HUX_DestroyMutex(device->wakeup_lock);
    }
    HUX_free(data);
    HUX_free(device);
    HUX_X11_UnloadSymbols();
}

// The atoms come first because the later steps and the window code read them from the driver data.
// Only the modes and the keyboard can make the start fail; the other steps report nothing back.
int X11_VideoInit(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);

    data->wm_class = get_classname();
    data->pid = getpid();
    // A number shared by the windows of this device, written into the WM_HINTS of each created
    // window. Mixing in the device address keeps two devices of one process apart, though their
    // pid is the same.
    data->window_group = (XID)((intptr_t)data->pid ^ (intptr_t)_this);

// One request per name. The False argument makes the server create an atom it does not know yet,
// so a field is usable even when no window manager has interned its name. The same list declares
// the fields, so one new entry there adds both.
#define HUX_X11_INTERN(name) data->name = X11_XInternAtom(data->display, #name, False);
    HUX_X11_ATOMS(HUX_X11_INTERN)
#undef HUX_X11_INTERN

    X11_CheckWindowManager(_this);

    if (X11_InitModes(_this) < 0) {
        return -1;
    }
    X11_InitXinput2(_this);
    X11_InitXfixes(_this);
    if (X11_InitKeyboard(_this) != 0) {
        return -1;
    }
    X11_InitMouse(_this);
    X11_InitTouch(_this);
    return 0;
}

// Leaves both connections, the lock and the record itself to X11_DeleteDevice, so the display is
// still open for the input method to close. wm_class and xim are set to null so that a second quit
// does not release them again.
void X11_VideoQuit(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    X11_QuitClipboard(_this);
    HUX_free(data->wm_class);
    data->wm_class = nullptr;
    if (data->xim) {
        X11_XCloseIM(data->xim);
        data->xim = nullptr;
    }
    X11_QuitModes(_this);
    X11_QuitKeyboard(_this);
    X11_QuitMouse(_this);
    X11_QuitTouch(_this);
}

// A slot that is not named here, nor filled by X11_GL_SetSlots, stays null from the zeroed
// allocation in X11_CreateDevice, so a new operation needs its line here to be reachable.
void FillOperations(HUX_VideoDevice *device)
{
    device->VideoInit = X11_VideoInit;
    device->VideoQuit = X11_VideoQuit;
    device->GetDisplayModes = X11_GetDisplayModes;
    device->GetDisplayBounds = X11_GetDisplayBounds;
    device->GetDisplayUsableBounds = X11_GetDisplayUsableBounds;
    device->GetDisplayDPI = X11_GetDisplayDPI;
    device->SetDisplayMode = X11_SetDisplayMode;
    device->SuspendScreenSaver = X11_SuspendScreenSaver;
    device->PumpEvents = X11_PumpEvents;
    device->WaitEventTimeout = X11_WaitEventTimeout;
    device->SendWakeupEvent = X11_SendWakeupEvent;
    device->ResetTouch = X11_ResetTouch;

    device->CreateWindow = X11_CreateWindow;
    device->CreateWindowFrom = X11_CreateWindowFrom;
    device->DestroyWindow = X11_DestroyWindow;

    device->SetWindowPosition = X11_SetWindowPosition;
    device->SetWindowSize = X11_SetWindowSize;
    device->SetWindowMinimumSize = X11_SetWindowMinimumSize;
    device->SetWindowMaximumSize = X11_SetWindowMaximumSize;
    device->GetWindowBordersSize = X11_GetWindowBordersSize;
    device->SetWindowOpacity = X11_SetWindowOpacity;
    device->SetWindowModalFor = X11_SetWindowModalFor;
    device->SetWindowInputFocus = X11_SetWindowInputFocus;
    device->ShowWindow = X11_ShowWindow;
    device->HideWindow = X11_HideWindow;
    device->RaiseWindow = X11_RaiseWindow;
    device->MaximizeWindow = X11_MaximizeWindow;
    device->MinimizeWindow = X11_MinimizeWindow;
    device->RestoreWindow = X11_RestoreWindow;
    device->SetWindowBordered = X11_SetWindowBordered;
    device->SetWindowResizable = X11_SetWindowResizable;
    device->SetWindowAlwaysOnTop = X11_SetWindowAlwaysOnTop;
    device->SetWindowFullscreen = X11_SetWindowFullscreen;

    device->SetWindowTitle = X11_SetWindowTitle;
    device->SetWindowIcon = X11_SetWindowIcon;
    device->SetWindowGammaRamp = X11_SetWindowGammaRamp;
    device->GetWindowICCProfile = X11_GetWindowICCProfile;
    device->SetWindowMouseRect = X11_SetWindowMouseRect;
    device->SetWindowMouseGrab = X11_SetWindowMouseGrab;
    device->SetWindowKeyboardGrab = X11_SetWindowKeyboardGrab;
    device->GetWindowWMInfo = X11_GetWindowWMInfo;
    device->SetWindowHitTest = X11_SetWindowHitTest;
    device->AcceptDragAndDrop = X11_AcceptDragAndDrop;
    device->FlashWindow = X11_FlashWindow;

    device->CreateWindowFramebuffer = X11_CreateWindowFramebuffer;
    device->UpdateWindowFramebuffer = X11_UpdateWindowFramebuffer;
    device->DestroyWindowFramebuffer = X11_DestroyWindowFramebuffer;
    device->CreateShaper = X11_CreateShaper;
    device->SetWindowShape = X11_SetWindowShape;
    device->ResizeWindowShape = X11_ResizeWindowShape;

    device->SetClipboardText = X11_SetClipboardText;
    device->GetClipboardText = X11_GetClipboardText;
    device->HasClipboardText = X11_HasClipboardText;
    device->SetPrimarySelectionText = X11_SetPrimarySelectionText;
    device->GetPrimarySelectionText = X11_GetPrimarySelectionText;
    device->HasPrimarySelectionText = X11_HasPrimarySelectionText;

    device->StartTextInput = X11_StartTextInput;
    device->StopTextInput = X11_StopTextInput;
    device->SetTextInputRect = X11_SetTextInputRect;
    device->HasScreenKeyboardSupport = X11_HasScreenKeyboardSupport;
    device->ShowScreenKeyboard = X11_ShowScreenKeyboard;
    device->HideScreenKeyboard = X11_HideScreenKeyboard;
    device->IsScreenKeyboardShown = X11_IsScreenKeyboardShown;
    device->GetWindowScreenOrigin = X11_GetWindowScreenOrigin;

    // The hint is read once, while the device is made; changing it later does not alter these
    // slots.
    X11_GL_SetSlots(device, HUX_GetHintBoolean("HUX_VIDEO_X11_FORCE_EGL", HUX_FALSE));

    device->Vulkan_LoadLibrary = X11_Vulkan_LoadLibrary;
    device->Vulkan_UnloadLibrary = X11_Vulkan_UnloadLibrary;
    device->Vulkan_GetInstanceExtensions = HUX_Vulkan_GetDriverInstanceExtensions;
    device->Vulkan_CreateSurface = X11_Vulkan_CreateSurface;

    device->DeleteDevice = X11_DeleteDevice;
    device->quirk_flags = HUX_VIDEO_QUIRK_NO_TEXTURE_FRAMEBUFFER_ON_WSL;
}

}  // namespace

HUX_INTERNAL void X11_CheckWindowManager(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    Display *display = data->display;

    // Brings in the errors of earlier requests while the old handler is still set. Without it, a
    // BadWindow that has nothing to do with this check would be swallowed.
    X11_XSync(display, False);
    handler = X11_XSetErrorHandler(X11_CheckWindowManagerErrorHandler);

    const Atom check = X11_XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    unsigned char *prop = nullptr;
    unsigned long items = 0;
    Window wm_window = 0;
    if (X11_GetProperty(display, DefaultRootWindow(display), check, 1L, XA_WINDOW, 32, 1, &prop, &items)) {
        // Xlib hands out 32-bit property items as longs, also where a long has 64 bits, hence the
        // cast.
        wm_window = (Window)((const long *)prop)[0];
        X11_XFree(prop);
    }
    HUX_bool stands = HUX_FALSE;
    // The root's property can outlive the window manager that wrote it. If the root says 0x400001,
    // the same property on window 0x400001 must say 0x400001 too; a dead window gives BadWindow,
    // and a reused id does not name itself.
    if (wm_window && X11_GetProperty(display, wm_window, check, 1L, XA_WINDOW, 32, 1, &prop, &items)) {
        stands = (Window)((const long *)prop)[0] == wm_window;
        X11_XFree(prop);
    }
    // Errors arrive asynchronously, so this waits until those of the check have come in before the
    // old handler returns.
    X11_XSync(display, False);
    X11_XSetErrorHandler(handler);

    if (stands) {
        data->ewmh_wm = HUX_TRUE;
    }
}

HUX_INTERNAL HUX_bool X11_UseDirectColorVisuals(void)
{
    return HUX_getenv("HUX_VIDEO_X11_NODIRECTCOLOR") == nullptr;
}

// The environment's text is copied because X11_VideoQuit frees the result. A variable that is set
// but empty still wins over the executable name.
HUX_INTERNAL char *get_classname(void)
{
    const char *name = HUX_getenv("HUX_VIDEO_X11_WMCLASS");
    if (name) {
        return HUX_strdup(name);
    }
    return HUX_ExecutableName();
}

/* Makes no request on the failing connection: the desktop modes go back
   through a connection of their own, once per device. */
HUX_INTERNAL int X11_SafetyNetErrHandler(Display *display, XErrorEvent *e)
{
    if (!safety_net_triggered) {
        // Set before the restore, so that an error raised while restoring goes straight on to the
        // earlier handler and does not start a second restore.
        safety_net_triggered = 1;
        HUX_VideoDevice *device = HUX_GetVideoDevice();
        if (device) {
            X11_RestoreDesktopModes(device, X11_XDisplayString(display));
        }
    }
    if (orig_x11_errhandler) {
        // Xlib's default handler prints the error and ends the process, so the modes have to be
        // back before this call.
        return orig_x11_errhandler(display, e);
    }
    return 0;
}

// In use only between the two XSetErrorHandler calls of X11_CheckWindowManager. BadWindow is an
// expected answer there; other errors go to the handler saved in that function.
HUX_INTERNAL int X11_CheckWindowManagerErrorHandler(Display *display, XErrorEvent *e)
{
    if (e->error_code == BadWindow) {
        return 0;
    }
    return handler(display, e);
}

// Builds the device without starting video, which is left to X11_VideoInit. Each failure releases
// what was made before it, in reverse, and returns null.
HUX_INTERNAL HUX_VideoDevice *X11_CreateDevice(void)
{
    if (!HUX_X11_LoadSymbols()) {
        return nullptr;
    }
    // Xlib requires this before its other calls once several threads use it; the wake-up
    // connection may be used from any thread.
    X11_XInitThreads();

    Display *display = X11_XOpenDisplay(nullptr);
    if (!display) {
        HUX_X11_UnloadSymbols();
        return nullptr;
    }
    HUX_VideoDevice *device = (HUX_VideoDevice *)HUX_calloc(1, sizeof(HUX_VideoDevice));
    // data stays null when the device could not be allocated, so the one test below covers both
    // allocations.
    X11_VideoData *data = device ? (X11_VideoData *)HUX_calloc(1, sizeof(X11_VideoData)) : nullptr;
    if (!data) {
        HUX_free(device);
        X11_XCloseDisplay(display);
        HUX_X11_UnloadSymbols();
        HUX_OutOfMemory();
        return nullptr;
    }
    device->driverdata = data;
    data->display = display;
    // The cached pointer position is still the zero from calloc, so it starts out marked as stale.
    data->global_mouse_changed = HUX_TRUE;

    // The second connection is not optional: without it the first one is closed again and no
    // device is made.
    data->wakeup_display = X11_XOpenDisplay(nullptr);
    if (!data->wakeup_display) {
        X11_XCloseDisplay(display);
        HUX_free(data);
        HUX_free(device);
        HUX_X11_UnloadSymbols();
        return nullptr;
    }
    device->wakeup_lock = HUX_CreateMutex();

    // Installed after the last failure return, so a failed creation leaves the process's handler
    // untouched. The flag is cleared first, which gives a new device its own single restore.
    safety_net_triggered = 0;
    orig_x11_errhandler = X11_XSetErrorHandler(X11_SafetyNetErrHandler);

    data->handheld = HUX_GetHintBoolean("SteamDeck", HUX_FALSE);

    FillOperations(device);
    return device;
}
