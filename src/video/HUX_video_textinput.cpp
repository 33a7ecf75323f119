/* Text input and the screen keyboard. Text input is on exactly while the
   text events are enabled; the calls work without video, which only skips
   the driver. */
#include "HUX_internal.h"

#include "HUX_video_c.h"

// Switches text events on and off and passes the matching requests to the driver. Starting enables
// the events first, then shows the screen keyboard for the focused window and starts the driver's
// text input; stopping goes through these steps in reverse. The event state is the one record of
// whether text input is active. The other calls forward to an optional driver operation and do
// nothing, or answer false, when it or the device is absent.
void HUX_StartTextInput(void)
{
    HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
    HUX_EventState(HUX_TEXTEDITING, HUX_ENABLE);
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this) {
        return;
    }
    HUX_Window *focus = HUX_GetFocusWindow();
    if (focus && _this->ShowScreenKeyboard) {
        _this->ShowScreenKeyboard(_this, focus);
    }
    if (_this->StartTextInput) {
        _this->StartTextInput(_this);
    }
}

HUX_bool HUX_IsTextInputActive(void)
{
    // TEXTINPUT alone is asked, as start and stop switch both events together.
    return HUX_EventState(HUX_TEXTINPUT, HUX_QUERY) == HUX_ENABLE;
}

void HUX_StopTextInput(void)
{
    // The driver stops while the events are still enabled; without a device the events are
    // disabled all the same.
    if (HUX_VideoDevice *_this = HUX_GetVideoDevice()) {
        if (_this->StopTextInput) {
            _this->StopTextInput(_this);
        }
        HUX_Window *focus = HUX_GetFocusWindow();
        if (focus && _this->HideScreenKeyboard) {
            _this->HideScreenKeyboard(_this, focus);
        }
    }
    HUX_EventState(HUX_TEXTINPUT, HUX_DISABLE);
    HUX_EventState(HUX_TEXTEDITING, HUX_DISABLE);
}

void HUX_SetTextInputRect(const HUX_Rect *rect)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // Nothing is stored here, so a rectangle given without a device is not applied later.
    if (_this && _this->SetTextInputRect) {
        _this->SetTextInputRect(_this, rect);
    }
}

void HUX_ClearComposition(void)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (_this && _this->ClearComposition) {
        _this->ClearComposition(_this);
    }
}

HUX_bool HUX_IsTextInputShown(void)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    return _this && _this->IsTextInputShown && _this->IsTextInputShown(_this);
}

HUX_bool HUX_HasScreenKeyboardSupport(void)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    return _this && _this->HasScreenKeyboardSupport && _this->HasScreenKeyboardSupport(_this);
}

HUX_bool HUX_IsScreenKeyboardShown(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // A null window answers false before the driver is asked.
    return window && _this && _this->IsScreenKeyboardShown && _this->IsScreenKeyboardShown(_this, window);
}
