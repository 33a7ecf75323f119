/* Clipboard and primary-selection text: the driver's, or kept by the core
   when the driver has no clipboard. */
#include "HUX_internal.h"

#include "HUX_video_c.h"

namespace {

/* One text: its slots, its storage in the device and its messages. */
struct Selection {
    // These are pointers to members, so a constant record can name device fields without holding a
    // device. The functions below apply them to whichever device is current at the time of the
    // call.
    int (*HUX_VideoDevice::*set)(HUX_VideoDevice *, const char *);
    char *(*HUX_VideoDevice::*get)(HUX_VideoDevice *);
    HUX_bool (*HUX_VideoDevice::*has)(HUX_VideoDevice *);
    char *HUX_VideoDevice::*stored;
    const char *set_error;
    const char *get_error;
    const char *has_error;
};

constexpr Selection CLIPBOARD = {
    &HUX_VideoDevice::SetClipboardText,
    &HUX_VideoDevice::GetClipboardText,
    &HUX_VideoDevice::HasClipboardText,
    &HUX_VideoDevice::clipboard_text,
    "Video subsystem must be initialized to set clipboard text",
    "Video subsystem must be initialized to get clipboard text",
    "Video subsystem must be initialized to check clipboard text",
};

constexpr Selection PRIMARY_SELECTION = {
    &HUX_VideoDevice::SetPrimarySelectionText,
    &HUX_VideoDevice::GetPrimarySelectionText,
    &HUX_VideoDevice::HasPrimarySelectionText,
    &HUX_VideoDevice::primary_selection_text,
    "Video subsystem must be initialized to set primary selection text",
    "Video subsystem must be initialized to get primary selection text",
    "Video subsystem must be initialized to check primary selection text",
};

int SetText(const Selection &selection, const char *text)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this) {
        return HUX_SetError("%s", selection.set_error);
    }
    if (!text) {
        text = "";
    }
    // Once the driver supplies this slot, the call ends here and the stored copy is left as it
    // was. The slot receives "" where the caller passed NULL.
    if (_this->*selection.set) {
        return (_this->*selection.set)(_this, text);
    }
    char *copy = HUX_strdup(text);
    if (!copy) {
        return HUX_OutOfMemory();
    }
    // The copy is made before the old text is freed. A failed allocation therefore keeps the
    // previous text, and text may even point at the stored string itself.
    HUX_free(_this->*selection.stored);
    _this->*selection.stored = copy;
    return 0;
}

char *GetText(const Selection &selection)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this) {
        HUX_SetError("%s", selection.get_error);
        // The failure result is a heap copy just like the stored-text result below, so the caller
        // frees both the same way and need not test for a literal.
        return HUX_strdup("");
    }
    if (_this->*selection.get) {
        return (_this->*selection.get)(_this);
    }
    const char *text = _this->*selection.stored;
    return HUX_strdup(text ? text : "");
}

HUX_bool HasText(const Selection &selection)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this) {
        HUX_SetError("%s", selection.has_error);
        return HUX_FALSE;
    }
    if (_this->*selection.has) {
        return (_this->*selection.has)(_this);
    }
    const char *text = _this->*selection.stored;
    // Empty text counts as no text. After SetText stores "" for a NULL argument, the pointer is
    // set but its first character is zero, so the answer is false.
    return text && *text;
}

}  // namespace

int HUX_SetClipboardText(const char *text)
{
    return SetText(CLIPBOARD, text);
}

char *HUX_GetClipboardText(void)
{
    return GetText(CLIPBOARD);
}

HUX_bool HUX_HasClipboardText(void)
{
    return HasText(CLIPBOARD);
}

int HUX_SetPrimarySelectionText(const char *text)
{
    return SetText(PRIMARY_SELECTION, text);
}

char *HUX_GetPrimarySelectionText(void)
{
    return GetText(PRIMARY_SELECTION);
}

HUX_bool HUX_HasPrimarySelectionText(void)
{
    return HasText(PRIMARY_SELECTION);
}
