/* Keyboard state: focus, pressed keys and their sources, modifiers and the
   keymap, and the key and text events. */
#include "HUX_internal.h"

#include "HUX_events_c.h"
#include "HUX_keyboard_c.h"
#include "HUX_mouse_c.h"

#include "video/HUX_sysvideo.h"

namespace {

// Holds the keyboard's state in one static record and turns key, text and focus reports into
// events. Key reports go through one function, which merges the sources holding a key, updates the
// key state, looks up the keycode, adjusts the modifiers and then pushes the event. The focus
// window supplies the id put in key and text events, so a focus change sends what belongs to the
// old window before it switches. Keys pressed by the auto-release source stay down until a
// separate call releases them.
struct Keyboard {
    HUX_Window *focus;
    // Holds the bits of pressed modifier keys together with the lock bits, which outlast the key
    // press.
    HUX_Keymod modstate;
    uint8_t keysource[HUX_NUM_SCANCODES]; /* KEYBOARD_* sources holding the key */
    // HUX_GetKeyboardState hands out a pointer to this array.
    uint8_t keystate[HUX_NUM_SCANCODES];
    HUX_Keycode keymap[HUX_NUM_SCANCODES];
    // Lets the release call skip its scan over all keys when there is nothing to release.
    bool autorelease_pending;
};

Keyboard keyboard;

constexpr HUX_Scancode SCANCODE_LEFT_SHIFT = 225;
constexpr HUX_Scancode NUMBER_ROW_FIRST = 30; /* "1" .. "9", then "0" */
constexpr HUX_Scancode NUMBER_ROW_LAST = 39;

/* Keys that hold a modifier bit while pressed. */
struct ModifierKey {
    HUX_Keycode keycode;
    HUX_Keymod bit;
};

// Matched by keycode rather than scancode, so a keymap that moves a modifier to another key moves
// its bit as well.
constexpr ModifierKey MODIFIER_KEYS[] = {
    {HUX_SCANCODE_TO_KEYCODE(224), HUX_KMOD_LCTRL}, {HUX_SCANCODE_TO_KEYCODE(225), HUX_KMOD_LSHIFT},
    {HUX_SCANCODE_TO_KEYCODE(226), HUX_KMOD_LALT},  {HUX_SCANCODE_TO_KEYCODE(227), HUX_KMOD_LGUI},
    {HUX_SCANCODE_TO_KEYCODE(228), HUX_KMOD_RCTRL}, {HUX_SCANCODE_TO_KEYCODE(229), HUX_KMOD_RSHIFT},
    {HUX_SCANCODE_TO_KEYCODE(230), HUX_KMOD_RALT},  {HUX_SCANCODE_TO_KEYCODE(231), HUX_KMOD_RGUI},
    {HUX_SCANCODE_TO_KEYCODE(257), HUX_KMOD_MODE},
};

/* Keys whose bit flips on every press. */
constexpr ModifierKey LOCK_KEYS[] = {
    {HUX_SCANCODE_TO_KEYCODE(83), HUX_KMOD_NUM},
    {HUX_SCANCODE_TO_KEYCODE(57), HUX_KMOD_CAPS},
    {HUX_SCANCODE_TO_KEYCODE(71), HUX_KMOD_SCROLL},
};

// Returns 0 for a key not in the table, which callers can OR in or mask out without effect.
template <size_t N>
HUX_Keymod FindModifier(const ModifierKey (&keys)[N], HUX_Keycode keycode)
{
    for (const ModifierKey &key : keys) {
        if (key.keycode == keycode) {
            return key.bit;
        }
    }
    return 0;
}

/* Where a 7-bit character lies on a US keyboard. */
struct ASCIIKeyInfo {
    HUX_Scancode scancode;
    HUX_Keymod mod;
};

constexpr HUX_Keymod SHIFT = HUX_KMOD_SHIFT;

/* Punctuation keys with their plain and shifted characters. */
struct PunctuationKey {
    HUX_Scancode scancode;
    char plain;
    char shifted;
};

constexpr PunctuationKey PUNCTUATION_KEYS[] = {
    {45, '-', '_'},  {46, '=', '+'}, {47, '[', '{'}, {48, ']', '}'}, {49, '\\', '|'}, {51, ';', ':'},
    {52, '\'', '"'}, {53, '`', '~'}, {54, ',', '<'}, {55, '.', '>'}, {56, '/', '?'},
};

/* The digit row's shifted symbols, from "1" to "0". */
constexpr char DIGIT_ROW_SHIFTED[] = "!@#$%^&*()";

// Wraps the array because a function can't return a plain one. The index is not checked and must
// be 0 to 127.
struct ASCIIKeyTable {
    ASCIIKeyInfo info[128];
    constexpr ASCIIKeyInfo &operator[](int ch) { return info[ch]; }
    constexpr const ASCIIKeyInfo &operator[](int ch) const { return info[ch]; }
};

// Built at compile time. Letters run from scancode 4, so 'c' gets 6. Characters that aren't set
// here keep scancode 0.
constexpr ASCIIKeyTable MakeASCIIKeyInfoTable()
{
    ASCIIKeyTable table{};
    for (int i = 0; i < 26; ++i) {
        table['a' + i] = {4 + i, 0};
        table['A' + i] = {4 + i, SHIFT};
    }
    for (int i = 0; i < 10; ++i) {
        const HUX_Scancode key = NUMBER_ROW_FIRST + i;
        // The row ends with 0, not with the character after '9', so the tenth key is a special
        // case.
        table[i == 9 ? '0' : '1' + i] = {key, 0};
        table[DIGIT_ROW_SHIFTED[i]] = {key, SHIFT};
    }
    for (const PunctuationKey &key : PUNCTUATION_KEYS) {
        table[key.plain] = {key.scancode, 0};
        table[key.shifted] = {key.scancode, SHIFT};
    }
    table[' '] = {44, 0};
    table['\b'] = {42, 0};
    table['\n'] = {40, 0};
    table['\r'] = {40, 0};
    // Has to follow the punctuation loop, which sets this entry's modifier to 0.
    table['`'].mod = SHIFT; /* as on the tilde */
    table[127] = {42, SHIFT};
    return table;
}

constexpr ASCIIKeyTable ASCII_KEYS = MakeASCIIKeyInfoTable();

static_assert(ASCII_KEYS['@'].scancode == 31 && ASCII_KEYS['\t'].scancode == 0);

// Guards the per-key arrays, which are indexed directly by scancode.
bool IsValidKey(HUX_Scancode scancode)
{
    return scancode > HUX_SCANCODE_UNKNOWN && scancode < HUX_NUM_SCANCODES;
}

uint32_t FocusWindowID(void)
{
    return keyboard.focus ? keyboard.focus->id : 0;
}

/* Alt+Tab leaves a fullscreen window that holds the keyboard. */
void MinimizeOnAltTab(HUX_Keycode keycode, uint8_t state)
{
    constexpr uint32_t grabbed_fullscreen = HUX_WINDOW_KEYBOARD_GRABBED | HUX_WINDOW_FULLSCREEN;
    HUX_Window *focus = keyboard.focus;
    // The modifier state is already updated when this runs. Tab is recognised by keycode, so it
    // follows the keymap.
    if (keycode == '\t' && state == HUX_PRESSED && (keyboard.modstate & HUX_KMOD_ALT) && focus &&
        (focus->flags & grabbed_fullscreen) == grabbed_fullscreen &&
        HUX_GetHintBoolean(HUX_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, HUX_TRUE)) {
        HUX_MinimizeWindow(focus);
    }
}

// Lock keys change on key down only: Caps Lock down sets its bit, the release leaves it, and the
// next press clears it. Left and right modifiers have separate bits, so releasing one Shift leaves
// the other's bit set.
void UpdateModifiers(HUX_Keycode keycode, uint32_t type)
{
    HUX_Keymod &modstate = keyboard.modstate;
    if (type == HUX_KEYUP) {
        modstate &= (HUX_Keymod)~FindModifier(MODIFIER_KEYS, keycode);
        return;
    }
    const HUX_Keymod lock = FindModifier(LOCK_KEYS, keycode);
    if (lock) {
        modstate ^= lock;
    } else {
        modstate |= FindModifier(MODIFIER_KEYS, keycode);
    }
}

/* Calls the driver's text-input start or stop while text events are on. */
void SetDriverTextInput(bool start)
{
    if (!HUX_IsEventEnabled(HUX_TEXTINPUT)) {
        return;
    }
    HUX_VideoDevice *video = HUX_GetVideoDevice();
    if (!video) {
        return;
    }
    // A driver may leave either operation null, and the call is then skipped.
    void (*operation)(HUX_VideoDevice *) = start ? video->StartTextInput : video->StopTextInput;
    if (operation) {
        operation(video);
    }
}

}  // namespace

// Loads the default keymap without announcing a change.
HUX_INTERNAL int HUX_KeyboardInit(void)
{
    HUX_Keycode keymap[HUX_NUM_SCANCODES];
    HUX_GetDefaultKeymap(keymap);
    HUX_SetKeymap(0, keymap, HUX_NUM_SCANCODES, HUX_FALSE);
    return 0;
}

HUX_INTERNAL void HUX_KeyboardQuit(void) { }

HUX_INTERNAL void HUX_SetKeymap(int start, const HUX_Keycode *keys, int length, HUX_bool send_event)
{
    // Comparing length with the space left after start avoids the overflow that start + length
    // could have.
    if (start < 0 || length <= 0 || length > HUX_NUM_SCANCODES - start || !keys) {
        return;
    }
    HUX_Keycode scratch[HUX_NUM_SCANCODES];
    HUX_memcpy(&scratch[start], keys, sizeof(*keys) * length);
    // The number row is given its digits whatever the caller passed, so scancode 31 is '2' in any
    // layout. Entries outside the caller's range are written too, but only the range is copied on.
    for (HUX_Scancode s = NUMBER_ROW_FIRST; s <= NUMBER_ROW_LAST; ++s) {
        scratch[s] = s == NUMBER_ROW_LAST ? '0' : '1' + (s - NUMBER_ROW_FIRST);
    }
    const size_t bytes = sizeof(*keys) * length;
    // Compared after the digits are set, so a map that differs only in the number row counts as
    // unchanged and sends no event.
    if (HUX_memcmp(&scratch[start], &keyboard.keymap[start], bytes) == 0) {
        return;
    }
    HUX_memcpy(&keyboard.keymap[start], &scratch[start], bytes);
    if (send_event) {
        HUX_SendKeymapChangedEvent();
    }
}

HUX_INTERNAL void HUX_SetKeyboardFocus(HUX_Window *window)
{
    HUX_Window *old = keyboard.focus;

    // Held keys are released while the old window still has the focus, so their key-up events
    // carry its id. A direct change to another window leaves the keys down.
    if (old && !window) {
        HUX_ResetKeyboard();
    }
    if (old && window != old) {
        HUX_assert(!window || !(window->flags & HUX_WINDOW_MOUSE_CAPTURE));
        if (old->flags & HUX_WINDOW_MOUSE_CAPTURE) {
            HUX_CaptureMouse(HUX_FALSE);
            HUX_UpdateMouseCapture(HUX_TRUE);
            /* A driver without a capture operation sets the flag itself while
               buttons are held, and a refused release keeps it: the capture
               ends with the focus either way. */
            old->flags &= ~HUX_WINDOW_MOUSE_CAPTURE;
        }
        HUX_SendWindowEvent(old, HUX_WINDOWEVENT_FOCUS_LOST, 0, 0);
        SetDriverTextInput(false);
    }

    keyboard.focus = window;

    // Also runs when the window already had the focus.
    if (window) {
        HUX_SendWindowEvent(window, HUX_WINDOWEVENT_FOCUS_GAINED, 0, 0);
        SetDriverTextInput(true);
    }
}

// Returns 1 only when an event was queued; a 0 can still mean that the state changed. A keycode of
// 0 means the keymap decides.
HUX_INTERNAL int HUX_SendKeyboardKeyInternal(uint8_t source, uint8_t state, HUX_Scancode scancode, HUX_Keycode keycode)
{
    if (!IsValidKey(scancode)) {
        return 0;
    }
    uint32_t type;
    uint8_t repeat = 0;
    if (state == HUX_PRESSED) {
        type = HUX_KEYDOWN;
        if (keyboard.keystate[scancode] == HUX_PRESSED) {
            // A second source pressing a held key is only noted, without an event. The same source
            // pressing it again counts as a repeat.
            if (!(keyboard.keysource[scancode] & source)) {
                keyboard.keysource[scancode] |= source;
                return 0;
            }
            repeat = 1;
        }
        keyboard.keysource[scancode] |= source;
    } else if (state == HUX_RELEASED) {
        type = HUX_KEYUP;
        if (keyboard.keystate[scancode] != HUX_PRESSED) {
            return 0;
        }
        // A release from one source drops all of them, so the key goes up at the first release.
        keyboard.keysource[scancode] = 0;
    } else {
        return 0;
    }
    keyboard.keystate[scancode] = state;

    if (!keycode) {
        keycode = keyboard.keymap[scancode];
    }
    if (source == KEYBOARD_AUTORELEASE) {
        keyboard.autorelease_pending = true;
    }
    // Runs before the event is filled in, so the key down of left Shift already carries the Shift
    // bit. It also runs when key events are disabled, which keeps the modifiers current.
    UpdateModifiers(keycode, type);

    int posted = 0;
    if (HUX_IsEventEnabled(type)) {
        HUX_Event event;
        HUX_zero(event);
        event.type = type;
        event.keyboard.windowid = FocusWindowID();
        event.keyboard.state = state;
        event.keyboard.repeat = repeat;
        event.keyboard.keysym.scancode = scancode;
        event.keyboard.keysym.keycode = keycode;
        event.keyboard.keysym.mod = keyboard.modstate;
        posted = HUX_PushEvent(&event) > 0;
    }

    MinimizeOnAltTab(keycode, state);
    return posted;
}

HUX_INTERNAL int HUX_SendKeyboardKey(uint8_t state, HUX_Scancode scancode)
{
    return HUX_SendKeyboardKeyInternal(KEYBOARD_HARDWARE, state, scancode, 0);
}

HUX_INTERNAL int HUX_SendKeyboardKeyAndKeycode(uint8_t state, HUX_Scancode scancode, HUX_Keycode keycode)
{
    return HUX_SendKeyboardKeyInternal(KEYBOARD_HARDWARE, state, scancode, keycode);
}

// Sends only the press; HUX_ReleaseAutoReleaseKeys sends the release.
HUX_INTERNAL int HUX_SendKeyboardKeyAutoRelease(HUX_Scancode scancode)
{
    return HUX_SendKeyboardKeyInternal(KEYBOARD_AUTORELEASE, HUX_PRESSED, scancode, 0);
}

// Types a character as key presses: 'A' becomes left Shift down, scancode 4 down and up, then left
// Shift up. Characters from 128 up have no key, and their sends are refused by the scancode check.
// The result is 0 whether or not events were queued.
HUX_INTERNAL int HUX_SendKeyboardUnicodeKey(uint32_t ch)
{
    const ASCIIKeyInfo info = ch < 128 ? ASCII_KEYS[(int)ch] : ASCIIKeyInfo{HUX_SCANCODE_UNKNOWN, 0};
    const bool shift = (info.mod & HUX_KMOD_SHIFT) != 0;
    if (shift) {
        HUX_SendKeyboardKey(HUX_PRESSED, SCANCODE_LEFT_SHIFT);
    }
    HUX_SendKeyboardKey(HUX_PRESSED, info.scancode);
    HUX_SendKeyboardKey(HUX_RELEASED, info.scancode);
    if (shift) {
        HUX_SendKeyboardKey(HUX_RELEASED, SCANCODE_LEFT_SHIFT);
    }
    return 0;
}

HUX_INTERNAL void HUX_ReleaseAutoReleaseKeys(void)
{
    if (!keyboard.autorelease_pending) {
        return;
    }
    for (HUX_Scancode s = 0; s < HUX_NUM_SCANCODES; ++s) {
        // Tests for equality, not for the bit, so a key that the hardware holds as well stays
        // down.
        if (keyboard.keysource[s] == KEYBOARD_AUTORELEASE) {
            HUX_SendKeyboardKeyInternal(KEYBOARD_AUTORELEASE, HUX_RELEASED, s, 0);
        }
    }
    // Cleared after the loop, because releasing a key with this source sets the flag again.
    keyboard.autorelease_pending = false;
}

HUX_INTERNAL HUX_bool HUX_HardwareKeyboardKeyPressed(void)
{
    // Looks at the sources rather than the key state, so keys held only by auto-release don't
    // count.
    for (uint8_t source : keyboard.keysource) {
        if (source & KEYBOARD_HARDWARE) {
            return HUX_TRUE;
        }
    }
    return HUX_FALSE;
}

HUX_INTERNAL int HUX_SendKeyboardText(const char *text)
{
    if (!text) {
        return 0;
    }
    // As a signed char, the first byte of a multi-byte UTF-8 character would be negative and be
    // dropped as a control character. An empty text ends here too.
    const uint8_t first = (uint8_t)text[0];
    if (first < ' ' || first == 127) {
        return 0;
    }
    if (!HUX_IsEventEnabled(HUX_TEXTINPUT)) {
        return 0;
    }
    const uint32_t windowid = FocusWindowID();
    int posted = 0;
    // Long text is spread over several events, each continuing where the last copy ended. The
    // result is 1 if at least one of them was queued.
    while (*text) {
        HUX_Event event;
        HUX_zero(event);
        event.type = HUX_TEXTINPUT;
        event.textinput.windowid = windowid;
        const size_t length = HUX_utf8strlcpy(event.textinput.text, text, sizeof(event.textinput.text));
        // Without progress the loop would never end.
        if (length == 0) {
            break;
        }
        posted |= HUX_PushEvent(&event) > 0;
        text += length;
    }
    return posted;
}

HUX_INTERNAL int HUX_SendEditingText(const char *text, int start, int length)
{
    if (!HUX_IsEventEnabled(HUX_TEXTEDITING)) {
        return 0;
    }
    if (!text) {
        text = "";
    }
    HUX_Event event;
    HUX_zero(event);
    // The extended event is used only when the hint allows it and the text, with its terminator,
    // doesn't fit the fixed array. Otherwise the text is shortened to what the array holds.
    if (HUX_GetHintBoolean(HUX_HINT_IME_SUPPORT_EXTENDED_TEXT, HUX_FALSE) &&
        HUX_strlen(text) >= sizeof(event.textediting.text)) {
        char *copy = HUX_strdup(text);
        if (!copy) {
            HUX_OutOfMemory();
            return 0;
        }
        event.type = HUX_TEXTEDITING_EXT;
        event.texteditingext.windowid = FocusWindowID();
        event.texteditingext.text = copy;
        event.texteditingext.start = start;
        event.texteditingext.length = length;
        // The copy is handed over with the event and freed by that call if the event isn't queued,
        // so it must not be used afterwards.
        return HUX_PushEventWithText(&event, copy) > 0;
    }
    event.type = HUX_TEXTEDITING;
    event.textediting.windowid = FocusWindowID();
    HUX_utf8strlcpy(event.textediting.text, text, sizeof(event.textediting.text));
    event.textediting.start = start;
    event.textediting.length = length;
    return HUX_PushEvent(&event) > 0;
}

// Sets the given bits when toggle is true and clears them when it is false; it does not flip them.
HUX_INTERNAL void HUX_ToggleModState(HUX_Keymod modstate, HUX_bool toggle)
{
    if (toggle) {
        keyboard.modstate |= modstate;
    } else {
        keyboard.modstate &= (HUX_Keymod)~modstate;
    }
}

HUX_Window *HUX_GetKeyboardFocus(void)
{
    return keyboard.focus;
}

void HUX_ResetKeyboard(void)
{
    for (HUX_Scancode s = 0; s < HUX_NUM_SCANCODES; ++s) {
        if (keyboard.keystate[s] == HUX_PRESSED) {
            // Going through the normal send updates the modifiers and posts key-up events. Lock
            // bits stay, as a release doesn't touch them.
            HUX_SendKeyboardKey(HUX_RELEASED, s);
        }
    }
}

// Returns the live array, so its contents change as keys are reported. The pointer stays valid,
// and the caller must not free it.
const uint8_t *HUX_GetKeyboardState(int *numkeys)
{
    if (numkeys) {
        *numkeys = HUX_NUM_SCANCODES;
    }
    return keyboard.keystate;
}

HUX_Keymod HUX_GetModState(void)
{
    return keyboard.modstate;
}

// Replaces all bits, locks included, without changing which keys count as pressed.
void HUX_SetModState(HUX_Keymod modstate)
{
    keyboard.modstate = modstate;
}

HUX_Keycode HUX_GetKeyFromScancode(HUX_Scancode scancode)
{
    // Unlike IsValidKey, this lets HUX_SCANCODE_UNKNOWN itself through to the keymap.
    if (scancode < HUX_SCANCODE_UNKNOWN || scancode >= HUX_NUM_SCANCODES) {
        HUX_InvalidParamError("scancode");
        return 0;
    }
    return keyboard.keymap[scancode];
}

// When several keys map to the same keycode, the lowest scancode is returned.
HUX_Scancode HUX_GetScancodeFromKey(HUX_Keycode key)
{
    for (HUX_Scancode s = 0; s < HUX_NUM_SCANCODES; ++s) {
        if (keyboard.keymap[s] == key) {
            return s;
        }
    }
    return HUX_SCANCODE_UNKNOWN;
}
