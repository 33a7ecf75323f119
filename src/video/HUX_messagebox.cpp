/* Message boxes: the driver's own box, else the X11 or the Wayland one, with
   the mouse, cursor and keyboard state kept around the box. */
#include "HUX_internal.h"

#include "HUX_video_c.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"

namespace {

// Counts the boxes now on screen. HUX_ShowMessageBox raises the count, puts the input state into a
// form a box can be used with, lets ShowBox try the available systems in turn, then restores the
// state and the error text. HUX_ShowSimpleMessageBox only builds the data for a box with one
// button.
HUX_AtomicInt messagebox_count;

}  // namespace

HUX_INTERNAL int HUX_GetMessageBoxCount(void)
{
    return HUX_AtomicGet(&messagebox_count);
}

namespace {

/* A box without a parent suits every window system; one with a parent only
   the parent's, when that can be told. */
bool MessageboxValidForDriver(const HUX_MessageBoxData *messageboxdata, HUX_SYSWM_TYPE kind)
{
    if (!messageboxdata->window) {
        return true;
    }
    HUX_SysWMinfo info;
    HUX_zero(info);
    HUX_VERSION(&info.version);
    if (!HUX_GetWindowWMInfo(messageboxdata->window, &info)) {
        return true;
    }
    return info.subsystem == kind;
}

// Each system is tried only while the result is still -1, so any other result from the driver's
// own box ends the search.
int ShowBox(const HUX_MessageBoxData *data, int *buttonid)
{
    // Starting with no error text lets the end of the function tell a silent failure, which gets a
    // general message, from one already explained.
    HUX_ClearError();
    int result = -1;
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (_this && _this->ShowMessageBox) {
        result = _this->ShowMessageBox(_this, data, buttonid);
    }
    if (result == -1 && MessageboxValidForDriver(data, HUX_SYSWM_X11) && X11_ShowMessageBox(data, buttonid) == 0) {
        result = 0;
    }
    if (result == -1 && MessageboxValidForDriver(data, HUX_SYSWM_WAYLAND) &&
        Wayland_ShowMessageBox(data, buttonid) == 0) {
        result = 0;
    }
    if (result == -1 && !*HUX_GetError()) {
        HUX_SetError("No message system available");
    }
    return result;
}

}  // namespace

int HUX_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid)
{
    if (!messageboxdata) {
        return HUX_InvalidParamError("messageboxdata");
    }
    if (messageboxdata->numbuttons < 0) {
        return HUX_SetError("Invalid number of buttons");
    }

    // Raised only after the argument checks, so their early returns need no matching decrement.
    HUX_AtomicAdd(&messagebox_count, 1);

    // Focus, relative mode and cursor state are read before they are changed, as they are needed
    // for the restore.
    HUX_Window *focus = HUX_GetKeyboardFocus();
    const HUX_bool relative_mode = HUX_GetRelativeMouseMode();
    HUX_UpdateMouseCapture(HUX_FALSE);
    HUX_SetRelativeMouseMode(HUX_FALSE);
    const int show_cursor = HUX_ShowCursor(1);
    HUX_ResetKeyboard();

    int dummy_buttonid;
    // The systems below thus get a valid place for the button even if the caller does not want it.
    if (!buttonid) {
        buttonid = &dummy_buttonid;
    }
    // The caller's data is const, so missing texts are replaced in a copy.
    HUX_MessageBoxData data = *messageboxdata;
    if (!data.title) {
        data.title = "";
    }
    if (!data.message) {
        data.message = "";
    }
    const int result = ShowBox(&data, buttonid);

    /* The restore steps keep the text of a failed box. */
    char *error = result < 0 ? HUX_strdup(HUX_GetError()) : nullptr;

    HUX_AtomicAdd(&messagebox_count, -1);
    if (focus) {
        HUX_RaiseWindow(focus);
    }
    HUX_ShowCursor(show_cursor);
    HUX_SetRelativeMouseMode(relative_mode);
    HUX_UpdateMouseCapture(HUX_FALSE);

    // If the copy of the text could not be allocated, the error is left as the restore steps had
    // it.
    if (error) {
        HUX_SetError("%s", error);
        HUX_free(error);
    }
    return result;
}

int HUX_ShowSimpleMessageBox(uint32_t flags, const char *title, const char *message, HUX_Window *window)
{
    // A local button is enough, because the data is used only until the call returns.
    const HUX_MessageBoxButtonData button = {
        HUX_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | HUX_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    HUX_MessageBoxData data;
    HUX_zero(data);
    data.flags = flags;
    data.window = window;
    data.title = title;
    data.message = message;
    data.numbuttons = 1;
    data.buttons = &button;
    return HUX_ShowMessageBox(&data, nullptr);
}
