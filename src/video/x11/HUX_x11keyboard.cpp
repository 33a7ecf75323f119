/* The X11 keyboard: a fixed scancode table recognised from probe keys or
   one derived from the layout, the keymap of the current group, detectable
   auto-repeat, the X input method, text input and the on-screen keyboard. */
#include "HUX_internal.h"

#include "HUX_x11keyboard.h"

#include <locale.h>

#include <algorithm>

#include "core/linux/HUX_ime.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_keysym_c.h"
#include "events/HUX_scancode_tables_c.h"
#include "HUX_x11events.h"
#include "HUX_x11window.h"

/* The handheld platform's on-screen keyboard. */
#define OSK_URL_BASE "steam://"

namespace {

// A keysym paired with the scancode a fixed table must hold at that key's position to score a hit
// in FindTable.
struct ProbeKey {
    KeySym keysym;
    HUX_Scancode scancode;
};

/* Home, Page Up, Up, Left, Delete, keypad Enter. */
constexpr ProbeKey FINGERPRINT[] = {
    {XK_Home, 74}, {XK_Prior, 75}, {XK_Up, 82}, {XK_Left, 80}, {XK_Delete, 76}, {XK_KP_Enter, 88},
};

// FindTable tries these in order and changes its choice only for a strictly lower miss count, so
// on a tie the earlier entry wins.
constexpr HUX_ScancodeTable SCANCODE_SET[] = {
    HUX_SCANCODE_TABLE_DARWIN,
    HUX_SCANCODE_TABLE_XFREE86_1,
    HUX_SCANCODE_TABLE_XFREE86_2,
    HUX_SCANCODE_TABLE_XVNC,
};

// With six probes, a table needs at least four hits to be accepted.
constexpr int MAX_WRONG_PROBES = 2;
// Asked only when the six probes settle on no table. If this keysym sits exactly
// FALLBACK_PROBE_OFFSET codes above the lowest keycode, for example at 243 when the lowest is 8,
// the second XFree86 table is used.
constexpr KeySym FALLBACK_PROBE = 0x1008FF5B;
constexpr int FALLBACK_PROBE_OFFSET = 235;
constexpr unsigned XKB_MAP_PARTS = XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask;

/* Saves the process locale and modifiers, opens the input method in the
   environment's locale, and puts both back. */
void OpenInputMethod(X11_VideoData *data, HUX_bool detectable_autorepeat)
{
    // setlocale returns storage that a later call may overwrite, so the name is copied before the
    // locale changes.
    const char *current = setlocale(LC_ALL, nullptr);
    char *prev_locale = current ? HUX_strdup(current) : nullptr;
    const char *modifiers = X11_XSetLocaleModifiers(nullptr);
    char *prev_modifiers = modifiers ? HUX_strdup(modifiers) : nullptr;

    // The locale is switched before the modifiers because XSetLocaleModifiers acts on the current
    // locale, and XOpenIM binds both to the input method it opens. The restore below keeps the
    // same order.
    setlocale(LC_ALL, "");
    X11_XSetLocaleModifiers(X11_InputMethodModifiers(HUX_getenv("XMODIFIERS"), detectable_autorepeat));
    // XOpenIM returns null when no input method can be opened, so data->xim may be null
    // afterwards.
    data->xim = X11_XOpenIM(data->display, nullptr, data->wm_class, data->wm_class);

    if (prev_locale) {
        setlocale(LC_ALL, prev_locale);
        HUX_free(prev_locale);
    }
    if (prev_modifiers) {
        X11_XSetLocaleModifiers(prev_modifiers);
        HUX_free(prev_modifiers);
    }
}

/* The fixed table the probe keys fit best; NULL when none fits. */
const HUX_Scancode *FindTable(Display *display, int min_keycode, int *table_size)
{
    int offsets[HUX_arraysize(FINGERPRINT)];
    for (size_t i = 0; i < HUX_arraysize(FINGERPRINT); ++i) {
        // XKeysymToKeycode gives 0 for a keysym that no key carries. X keycodes start at 8 or
        // higher, so the offset turns negative and the probe counts as a miss in every table.
        offsets[i] = (int)(uint8_t)X11_XKeysymToKeycode(display, FINGERPRINT[i].keysym) - min_keycode;
    }
    const HUX_Scancode *best = nullptr;
    int best_size = 0;
    int best_wrong = (int)HUX_arraysize(FINGERPRINT) + 1;
    for (HUX_ScancodeTable id : SCANCODE_SET) {
        int size = 0;
        const HUX_Scancode *table = HUX_GetScancodeTable(id, &size);
        int wrong = 0;
        for (size_t k = 0; k < HUX_arraysize(FINGERPRINT); ++k) {
            const int off = offsets[k];
            if (off < 0 || off >= size || table[off] != FINGERPRINT[k].scancode) {
                ++wrong;
            }
        }
        if (wrong < best_wrong) {
            best = table;
            best_size = size;
            best_wrong = wrong;
        }
    }
    // best_size can still hold the size of a rejected table after this block, so the caller must
    // test the returned pointer before it uses the size.
    if (!best || best_wrong > MAX_WRONG_PROBES) {
        best = nullptr;
        if ((int)(uint8_t)X11_XKeysymToKeycode(display, FALLBACK_PROBE) - min_keycode == FALLBACK_PROBE_OFFSET) {
            best = HUX_GetScancodeTable(HUX_SCANCODE_TABLE_XFREE86_2, &best_size);
        }
    }
    *table_size = best_size;
    return best;
}

}  // namespace

// The search finds the name anywhere in xmodifiers, and a null xmodifiers leaves the decision to
// detectable_autorepeat alone. With "@im=fcitx" the answer is "@im=none" whatever the flag says.
HUX_INTERNAL const char *X11_InputMethodModifiers(const char *xmodifiers, HUX_bool detectable_autorepeat)
{
    if ((xmodifiers && (HUX_strstr(xmodifiers, "@im=ibus") || HUX_strstr(xmodifiers, "@im=fcitx"))) ||
        !detectable_autorepeat) {
        return "@im=none";
    }
    return "";
}

// The XKB map has to be loaded before any keycode is translated, because X11_KeyCodeToSym reads
// it, and keycode_to_scancode has to be filled before X11_UpdateKeymap walks it.
HUX_INTERNAL int X11_InitKeyboard(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    Display *display = data->display;

    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (X11_XkbQueryExtension(display, nullptr, &data->xkb_event_base, nullptr, &major, &minor)) {
        data->xkb_keymap = X11_XkbGetMap(display, XKB_MAP_PARTS, XkbUseCoreKbd);
    }

    Bool detectable = False;
    // With detectable auto-repeat a held key sends repeated presses without releases in between.
    // The out value tells whether the server supports this.
    X11_XkbSetDetectableAutoRepeat(display, True, &detectable);

    if (HUX_X11_HAVE_UTF8) {
        OpenInputMethod(data, detectable ? HUX_TRUE : HUX_FALSE);
    }

    int min_keycode = 0, max_keycode = 0;
    X11_XDisplayKeycodes(display, &min_keycode, &max_keycode);

    int table_size = 0;
    const HUX_Scancode *table = FindTable(display, min_keycode, &table_size);
    if (table) {
        HUX_Keycode keymap[HUX_NUM_SCANCODES];
        HUX_GetDefaultKeymap(keymap);
        // The array is indexed by keycode up to 255, so a long table is cut short. With a lowest
        // keycode of 8, at most 248 entries are copied.
        const int count = std::min(table_size, 256 - min_keycode);
        for (int i = 0; i < count; ++i) {
            data->keycode_to_scancode[min_keycode + i] = (uint32_t)table[i];
        }
        // The layout may have moved a key away from where the fixed table has it. The layout's
        // scancode wins only if its default keycode carries HUX_SCANCODE_MASK, so a key that would
        // become a plain character key keeps the table's position.
        for (int i = min_keycode; i <= max_keycode; ++i) {
            const HUX_Scancode scancode = X11_KeyCodeToHUXScancode(_this, (KeyCode)i);
            if (scancode != (HUX_Scancode)data->keycode_to_scancode[i] && (keymap[scancode] & HUX_SCANCODE_MASK)) {
                data->keycode_to_scancode[i] = (uint32_t)scancode;
            }
        }
    } else {
        for (int i = min_keycode; i <= max_keycode; ++i) {
            data->keycode_to_scancode[i] = (uint32_t)X11_KeyCodeToHUXScancode(_this, (KeyCode)i);
        }
    }

    X11_UpdateKeymap(_this, HUX_FALSE);
    HUX_SetScancodeName(101, "Menu");
    HUX_IME_Init();
    X11_ReconcileKeyboardState(_this);
    return 0;
}

// Reads the unshifted keysym of a key, after bringing a group the key lacks into range by the
// key's own rule. For a key with two groups and group 3, clamping gives 1, wrapping gives 3 % 2 =
// 1, and redirecting gives the group the key names, or 0 if that is out of range too.
HUX_INTERNAL KeySym X11_KeyCodeToSym(HUX_VideoDevice *_this, KeyCode keycode, unsigned char group)
{
    X11_VideoData *data = X11_Video(_this);
    if (data->xkb_keymap) {
        const unsigned char info = XkbKeyGroupInfo(data->xkb_keymap, keycode);
        const unsigned num_groups = XkbNumGroups(info);
        if (num_groups && group >= num_groups) {
            const int action = XkbOutOfRangeGroupAction(info);
            if (action == XkbRedirectIntoRange) {
                group = (unsigned char)XkbOutOfRangeGroupNumber(info);
                if (group >= num_groups) {
                    group = 0;
                }
            } else if (action == XkbClampIntoRange) {
                group = (unsigned char)(num_groups - 1);
            } else {
                group = (unsigned char)(group % num_groups);
            }
        }
        return X11_XkbKeycodeToKeysym(data->display, keycode, group, 0);
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Without an XKB map the first keysym of the key is read and the requested group is ignored.
    return X11_XKeycodeToKeysym(data->display, keycode, 0);
#pragma GCC diagnostic pop
}

// Looks only at group 0, so the result does not change when the user switches to another group.
HUX_INTERNAL HUX_Scancode X11_KeyCodeToHUXScancode(HUX_VideoDevice *_this, KeyCode keycode)
{
    const KeySym keysym = X11_KeyCodeToSym(_this, keycode, 0);
    if (keysym == NoSymbol) {
        return HUX_SCANCODE_UNKNOWN;
    }
    return HUX_GetScancodeFromKeySym((uint32_t)keysym, keycode);
}

HUX_INTERNAL uint32_t X11_KeyCodeToUcs4(HUX_VideoDevice *_this, KeyCode keycode, unsigned char group)
{
    const KeySym keysym = X11_KeyCodeToSym(_this, keycode, group);
    if (keysym == NoSymbol) {
        return 0;
    }
    return HUX_KeySymToUcs4((uint32_t)keysym);
}

// Starts from the default keymap, so scancodes that no keycode maps to keep their default. When
// two keycodes share a scancode, the higher one is visited last and decides.
HUX_INTERNAL void X11_UpdateKeymap(HUX_VideoDevice *_this, HUX_bool send_event)
{
    X11_VideoData *data = X11_Video(_this);
    HUX_Keycode keymap[HUX_NUM_SCANCODES];
    HUX_GetDefaultKeymap(keymap);

    unsigned char group = 0;
    if (data->xkb_keymap) {
        // Refreshes the loaded map in place, so the lookups below see a layout that has changed
        // since the last call.
        X11_XkbGetUpdatedMap(data->display, XKB_MAP_PARTS, data->xkb_keymap);
        XkbStateRec state;
        if (X11_XkbGetState(data->display, XkbUseCoreKbd, &state) == Success) {
            group = state.group;
        }
    }

    for (int i = 0; i < 256; ++i) {
        const HUX_Scancode scancode = (HUX_Scancode)data->keycode_to_scancode[i];
        if (scancode == HUX_SCANCODE_UNKNOWN) {
            continue;
        }
        const uint32_t ucs4 = X11_KeyCodeToUcs4(_this, (KeyCode)i, group);
        if (ucs4) {
            keymap[scancode] = (HUX_Keycode)ucs4;
            continue;
        }
        // This key yields no character in the current group, so its keycode follows what the
        // layout puts on it in group 0, which can differ from the scancode in the table. Five
        // scancodes get control characters, the rest a keycode derived from the scancode.
        const HUX_Scancode own = X11_KeyCodeToHUXScancode(_this, (KeyCode)i);
        switch (own) {
        case 40: keymap[scancode] = '\r'; break;
        case 41: keymap[scancode] = '\x1B'; break;
        case 42: keymap[scancode] = '\b'; break;
        case 43: keymap[scancode] = '\t'; break;
        case 76: keymap[scancode] = '\x7F'; break;
        default: keymap[scancode] = HUX_SCANCODE_TO_KEYCODE(own); break;
        }
    }
    HUX_SetKeymap(0, keymap, HUX_NUM_SCANCODES, send_event);
}

HUX_INTERNAL void X11_QuitKeyboard(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    if (data->xkb_keymap) {
        // True frees the whole description and not just parts of it. Clearing the pointer keeps a
        // second call from freeing it again.
        X11_XkbFreeKeyboard(data->xkb_keymap, 0, True);
        data->xkb_keymap = nullptr;
    }
    HUX_IME_Quit();
}

namespace {

// Drops half-composed text in every window that has an input context. Xutf8ResetIC hands the
// pending string to the caller, who must free it even though it is not used.
void ResetXIM(HUX_VideoDevice *_this)
{
    X11_VideoData *videodata = _this ? X11_Video(_this) : nullptr;
    if (!videodata || !videodata->windows) {
        return;
    }
    for (int i = 0; i < videodata->window_count; ++i) {
        X11_WindowData *data = videodata->windows[i];
        if (data && data->xic) {
            char *contents = X11_Xutf8ResetIC(data->xic);
            if (contents) {
                X11_XFree(contents);
            }
        }
    }
}

}  // namespace

HUX_INTERNAL void X11_StartTextInput(HUX_VideoDevice *_this)
{
    ResetXIM(_this);
}

HUX_INTERNAL void X11_StopTextInput(HUX_VideoDevice *_this)
{
    ResetXIM(_this);
    HUX_IME_Reset();
}

HUX_INTERNAL void X11_SetTextInputRect(HUX_VideoDevice *, const HUX_Rect *rect)
{
    if (!rect) {
        HUX_InvalidParamError("rect");
        return;
    }
    HUX_IME_UpdateTextRect(rect);
}

HUX_INTERNAL HUX_bool X11_HasScreenKeyboardSupport(HUX_VideoDevice *_this)
{
    return X11_Video(_this)->handheld;
}

HUX_INTERNAL void X11_ShowScreenKeyboard(HUX_VideoDevice *_this, HUX_Window *)
{
    X11_VideoData *videodata = X11_Video(_this);
    if (!videodata->handheld) {
        return;
    }
    const int mode = HUX_GetHintBoolean("HUX_RETURN_KEY_HIDES_IME", HUX_FALSE) ? 0 : 1;
    char url[128];
    // The formatted text is 69 characters long, well within the buffer.
    HUX_snprintf(url, sizeof(url), OSK_URL_BASE "open/keyboard?XPosition=0&YPosition=0&Width=0&Height=0&Mode=%d", mode);
    HUX_OpenURL(url);
    videodata->osk_open = HUX_TRUE;
}

HUX_INTERNAL void X11_HideScreenKeyboard(HUX_VideoDevice *_this, HUX_Window *)
{
    X11_VideoData *videodata = X11_Video(_this);
    if (!videodata->handheld) {
        return;
    }
    HUX_OpenURL(OSK_URL_BASE "close/keyboard");
    videodata->osk_open = HUX_FALSE;
}

// Reports the flag set by the show and hide requests above; the keyboard itself is not asked.
HUX_INTERNAL HUX_bool X11_IsScreenKeyboardShown(HUX_VideoDevice *_this, HUX_Window *)
{
    return X11_Video(_this)->osk_open;
}
