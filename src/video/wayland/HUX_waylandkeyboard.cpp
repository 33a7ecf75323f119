/* The Wayland keyboard: the compositor's keymap in xkbcommon, the event
   system's keymap for the current layout, keys, text through compose or the
   input method, modifiers, and key repeat on the library's own clock. */
#include "HUX_internal.h"

#include "HUX_waylandevents.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HUX_scoped.h"
#include "HUX_waylandwindow.h"
#include "core/linux/HUX_ime.h"
#include "events/HUX_events_c.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_keysym_c.h"
#include "events/HUX_scancode_tables_c.h"

namespace {

/* xkbcommon's key codes are the Linux ones plus 8. */
constexpr int XKB_OFFSET = 8;

/* The largest keymap taken; real ones are tens of KiB. */
constexpr uint32_t MAX_KEYMAP_SIZE = 16u << 20;

/* ---- repeat --------------------------------------------------------------- */

void SetKeyRepeat(Wayland_KeyboardRepeat *r, uint32_t key, uint32_t time, uint32_t scancode, HUX_bool has_text,
                  const char text[8])
{
    // Arms the repeat for a newly pressed key, replacing the one before it. Nothing is armed until
    // the compositor has sent its repeat settings, or when it gave a rate of 0, which turns repeat
    // off.
    if (!r->configured || !r->rate) {
        return;
    }
    r->active = 1;
    r->key_code = key;
    // Two start times are kept because the compositor's clock and the library's have unrelated
    // origins. Elapsed time must be taken against the start from the same clock.
    r->press_time = time;
    r->press_ticks = HUX_GetTicks();
    // Counted in milliseconds from the press, not as a clock time: a delay of 600 makes the first
    // repeat due at 600.
    r->next_due = (uint32_t)r->delay;
    r->scancode = scancode;
    if (has_text) {
        HUX_memcpy(r->text, text, sizeof(r->text));
    } else {
        // An empty string tells Wayland_HandleKeyRepeat to send key events without text.
        r->text[0] = '\0';
    }
}

void ClearKeyRepeat(Wayland_KeyboardRepeat *r)
{
    if (r->configured) {
        r->active = 0;
    }
}

HUX_bool KeyRepeatIsSetFor(const Wayland_KeyboardRepeat *r, uint32_t key)
{
    // Releasing some other key must not stop the repeat, so the key code is compared as well.
    return Wayland_KeyRepeatIsSet(r) && r->key_code == key;
}

void SetKeyRepeatText(Wayland_KeyboardRepeat *r, const char text[8])
{
    // Only the text changes; the key, its start times and next_due go on as before.
    if (r->configured) {
        HUX_memcpy(r->text, text, sizeof(r->text));
    }
}

}  // namespace

// Sends the repeats due after elapsed milliseconds since the press and returns whether there were
// any. With rate 25 and next_due 600, the interval is 40; elapsed 700 gives 100 / 40 + 1 = 3
// repeats, for 600, 640 and 680, and next_due becomes 720.
HUX_INTERNAL HUX_bool Wayland_HandleKeyRepeat(Wayland_KeyboardRepeat *r, uint32_t elapsed)
{
    // The rate is tested before the division below, since new settings can set it to 0 while a key
    // is held. The signed difference keeps the comparison right when the 32-bit count wraps.
    if (!r->rate || (int32_t)(elapsed - r->next_due) < 0) {
        return HUX_FALSE;
    }
    const uint32_t interval = 1000 / (uint32_t)r->rate;
    uint32_t due = (elapsed - r->next_due) / interval + 1;
    /* A long gap (a stalled pump, a release stamped long after its press)
       gives at most one second of repeats; the older ones are skipped. */
    const uint32_t most = (uint32_t)r->rate;
    // At rate 25 and next_due 600, elapsed 2600 makes 51 due. Skipping 26 moves next_due to 1640,
    // and sending 25 moves it to 2640, the same schedule as if all had been sent.
    if (due > most) {
        r->next_due += (due - most) * interval;
        due = most;
    }
    for (uint32_t i = 0; i < due; ++i) {
        // A key taken by the input method was armed without a scancode, so no key event is
        // repeated for it.
        if (r->scancode) {
            HUX_SendKeyboardKey(HUX_PRESSED, (HUX_Scancode)r->scancode);
        }
        if (r->text[0]) {
            HUX_SendKeyboardText(r->text);
        }
    }
    r->next_due += due * interval;
    return HUX_TRUE;
}

HUX_INTERNAL HUX_bool Wayland_KeyRepeatIsSet(const Wayland_KeyboardRepeat *r)
{
    return r->configured && r->active;
}

/* ---- keymaps -------------------------------------------------------------- */

HUX_INTERNAL void Wayland_ReleaseXkbObjects(Wayland_Input *input)
{
    // The states go before the table and the keymap they were made from.
    Wayland_Destroy(input->xkb_objects.compose_state, xkb_compose_state_unref);
    Wayland_Destroy(input->xkb_objects.compose_table, xkb_compose_table_unref);
    Wayland_Destroy(input->xkb_objects.key_state, xkb_state_unref);
    Wayland_Destroy(input->xkb_objects.keymap, xkb_keymap_unref);
}

namespace {

// What MapKey needs during the walk over the keymap: the layout to read, and the table to fill,
// indexed by scancode.
struct KeycodeMap {
    uint32_t group;
    HUX_Keycode keycodes[HUX_NUM_SCANCODES];
};

// The last resort of MapKey, for keys whose symbol gives no character and no default keycode. Five
// keys get their control characters; others get the scancode with HUX_SCANCODE_MASK set, which
// keeps them apart from characters.
HUX_Keycode FallbackKeycode(HUX_Scancode scancode)
{
    switch (scancode) {
    case 40: /* return */ return 13;
    case 41: /* escape */ return 27;
    case 42: /* backspace */ return 8;
    case 43: /* tab */ return 9;
    case 76: /* delete */ return 127;
    default: return (HUX_Keycode)(scancode | HUX_SCANCODE_MASK);
    }
}

// Called by xkbcommon for each key of the keymap. A key with no known scancode, or no symbol in
// this layout, returns early and keeps the default entry that InstallKeymap put in the table.
void MapKey(struct xkb_keymap *keymap, xkb_keycode_t key, void *data)
{
    KeycodeMap *map = (KeycodeMap *)data;
    // The table is indexed by Linux key codes: xkb key 38 looks up entry 30.
    const HUX_Scancode scancode = HUX_GetScancodeFromTable(HUX_SCANCODE_TABLE_XFREE86_2, (int)key - XKB_OFFSET);
    if (scancode == HUX_SCANCODE_UNKNOWN) {
        return;
    }
    const xkb_keysym_t *syms;
    // Level 0 is the symbol without Shift, so keycodes do not depend on the modifiers held.
    if (xkb_keymap_key_get_syms_by_level(keymap, key, map->group, 0, &syms) <= 0) {
        return;
    }
    HUX_Keycode keycode = (HUX_Keycode)HUX_KeySymToUcs4(syms[0]);
    // The character wins; a symbol without one is turned into a scancode and takes that scancode's
    // default keycode.
    if (!keycode) {
        keycode = HUX_GetDefaultKeyFromScancode(HUX_GetScancodeFromKeySym(syms[0], key));
    }
    if (!keycode) {
        keycode = FallbackKeycode(scancode);
    }
    if ((int)scancode < HUX_NUM_SCANCODES) {
        map->keycodes[scancode] = keycode;
    }
}

void InstallKeymap(Wayland_Input *input, uint32_t group)
{
    KeycodeMap map;
    map.group = group;
    // The defaults are filled in first and MapKey overwrites the keys it can resolve, so no entry
    // is left unset. A layoutless keymap stays with the defaults altogether.
    HUX_GetDefaultKeymap(map.keycodes);
    if (!input->layoutless_keymap) {
        xkb_keymap_key_for_each(input->xkb_objects.keymap, MapKey, &map);
    }
    HUX_SetKeymap(0, map.keycodes, HUX_NUM_SCANCODES, HUX_TRUE);
}

/* The keymap's layout for the compositor's group, set in the state as the
   locked one: the state wraps any group into the keymap's layouts, while a
   key's symbols of one layout are read out of range for a group past them. */
uint32_t LayoutInUse(struct xkb_state *state, uint32_t group)
{
    // Group 3 in a keymap of two layouts comes back as 1. The call also zeroes the modifier masks,
    // which loses nothing because the caller passes a newly made state.
    xkb_state_update_mask(state, 0, 0, 0, 0, 0, group);
    return xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
}

uint32_t ModMask(struct xkb_keymap *keymap, const char *name)
{
    // A modifier at index 2 gives mask 4. One the keymap lacks gives 0, which matches no modifier
    // bits and so reads as not held.
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : 1u << index;
}

/* The keymap's text, copied out of the compositor's file: the compositor
   keeps the file and may shrink it or write to it while it is read, which
   would fault a mapping or change the text under the parser. NULL with the
   error set when the file holds fewer than size bytes. */
hux::HeapPtr<char[]> ReadKeymap(int fd, uint32_t size)
{
    struct stat st;
    // The size comes from the compositor, so it is checked against the file and the limit before
    // anything is allocated from it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < (off_t)size) {
        HUX_SetError("keymap file shorter than its size\n");
        return nullptr;
    }
    if (size > MAX_KEYMAP_SIZE) {
        HUX_SetError("keymap larger than %u bytes\n", MAX_KEYMAP_SIZE);
        return nullptr;
    }
    // One byte more than size leaves room for the terminator written after the loop.
    hux::HeapPtr<char[]> text = hux::HeapArray<char>((size_t)size + 1);
    if (!text) {
        return nullptr;
    }
    size_t got = 0;
    while (got < size) {
        // pread takes its own offset, so the descriptor's shared file position neither matters nor
        // moves. Short reads continue from got.
        const ssize_t n = pread(fd, text.get() + got, size - got, (off_t)got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the file: it shrank after the fstat above.
        if (n <= 0) {
            HUX_SetError("keymap file shorter than its size\n");
            return nullptr;
        }
        got += (size_t)n;
    }
    text[size] = '\0';
    return text;
}

// Takes a new keymap from the compositor and rebuilds all that depends on it: masks, key state,
// the installed keycodes and the compose objects. The descriptor belongs to this handler, so it is
// closed on the rejecting path and again as soon as the text has been copied.
void HandleKeyboardKeymap(void *data, struct wl_keyboard *, uint32_t format, int fd, uint32_t size)
{
    Wayland_Input *input = (Wayland_Input *)data;
    if (!input || format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    const hux::HeapPtr<char[]> text = ReadKeymap(fd, size);
    close(fd);
    if (!text) {
        return;
    }
    /* The text ends inside the size the compositor gave. */
    struct xkb_keymap *keymap = nullptr;
    if (memchr(text.get(), 0, size)) {
        keymap = xkb_keymap_new_from_string(input->video_data->xkb_context, text.get(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (!keymap) {
        HUX_SetError("failed to compile keymap\n");
        return;
    }

    // The old objects are released only once the new keymap has compiled, so a keymap that cannot
    // be read or parsed leaves the previous one working.
    Wayland_ReleaseXkbObjects(input);
    input->xkb_objects.keymap = keymap;
    input->xkb_objects.shift_mask = ModMask(keymap, XKB_MOD_NAME_SHIFT);
    input->xkb_objects.ctrl_mask = ModMask(keymap, XKB_MOD_NAME_CTRL);
    input->xkb_objects.alt_mask = ModMask(keymap, XKB_MOD_NAME_ALT);
    input->xkb_objects.gui_mask = ModMask(keymap, XKB_MOD_NAME_LOGO);
    input->xkb_objects.num_mask = ModMask(keymap, XKB_MOD_NAME_NUM);
    input->xkb_objects.caps_mask = ModMask(keymap, XKB_MOD_NAME_CAPS);

    input->xkb_objects.key_state = xkb_state_new(keymap);
    // The old objects are already gone at this point, so the new keymap is dropped too; the key
    // handlers test both pointers before using them.
    if (!input->xkb_objects.key_state) {
        HUX_SetError("failed to create XKB state\n");
        xkb_keymap_unref(keymap);
        input->xkb_objects.keymap = nullptr;
        return;
    }
    // A first layout without a name marks the keymap as layoutless, which changes how
    // InstallKeymap, ScancodeFromKey and HandleKeyboardModifiers work. It must be set before
    // InstallKeymap runs.
    input->layoutless_keymap = xkb_keymap_layout_get_name(keymap, 0) == nullptr;
    // A group known from the earlier keymap may not exist in this one, so it is resolved again.
    // Before any modifiers event there is no group, and the first such event installs the keymap.
    if (input->xkb_objects.layout_group != WAYLAND_NO_LAYOUT_GROUP) {
        input->xkb_objects.layout_group = LayoutInUse(input->xkb_objects.key_state, input->xkb_objects.layout_group);
        InstallKeymap(input, input->xkb_objects.layout_group);
    }

    // The usual locale precedence: LC_ALL, then LC_CTYPE, then LANG. A variable set to an empty
    // string counts as unset.
    const char *locale = HUX_getenv("LC_ALL");
    if (!locale || !*locale) {
        locale = HUX_getenv("LC_CTYPE");
        if (!locale || !*locale) {
            locale = HUX_getenv("LANG");
            if (!locale || !*locale) {
                locale = "C";
            }
        }
    }
    input->xkb_objects.compose_table =
        xkb_compose_table_new_from_locale(input->video_data->xkb_context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (input->xkb_objects.compose_table) {
        input->xkb_objects.compose_state =
            xkb_compose_state_new(input->xkb_objects.compose_table, XKB_COMPOSE_STATE_NO_FLAGS);
        // Compose is optional. The table is dropped so that table and state exist together, and
        // the keymap stays in use; KeyText then takes symbols uncomposed.
        if (!input->xkb_objects.compose_state) {
            HUX_SetError("could not create XKB compose state\n");
            xkb_compose_table_unref(input->xkb_objects.compose_table);
            input->xkb_objects.compose_table = nullptr;
        }
    }
}

// Expects an xkb key code, with the offset already added: Linux key 30 is passed as 38. A
// layoutless keymap is resolved through the key's symbol, others through the fixed table by key
// position.
HUX_Scancode ScancodeFromKey(Wayland_Input *input, uint32_t key)
{
    if (input->layoutless_keymap) {
        /* Layout 0 until the first modifiers event names one. */
        const uint32_t group =
            input->xkb_objects.layout_group == WAYLAND_NO_LAYOUT_GROUP ? 0 : input->xkb_objects.layout_group;
        const xkb_keysym_t *syms;
        if (!input->xkb_objects.keymap ||
            xkb_keymap_key_get_syms_by_level(input->xkb_objects.keymap, key, group, 0, &syms) <= 0) {
            return HUX_SCANCODE_UNKNOWN;
        }
        return HUX_GetScancodeFromKeySym(syms[0], key);
    }
    return HUX_GetScancodeFromTable(HUX_SCANCODE_TABLE_XFREE86_2, (int)key - XKB_OFFSET);
}

/* The key's text into text; true when there is text or the input method or
   compose took the key (handled then says so). */
HUX_bool KeyText(char text[8], Wayland_Input *input, uint32_t key, HUX_bool down, HUX_bool *handled)
{
    Wayland_WindowData *window = input->keyboard_window;
    // The window and the input must point at each other, so a window since taken over by another
    // seat gets no text from this one.
    if (!window || window->keyboard_seat != input || !input->xkb_objects.key_state) {
        return HUX_FALSE;
    }
    const xkb_keysym_t *syms;
    // Keys that give no symbol, or several at once, produce no text.
    if (xkb_state_key_get_syms(input->xkb_objects.key_state, key + XKB_OFFSET, &syms) != 1) {
        return HUX_FALSE;
    }
    xkb_keysym_t sym = syms[0];
    // The input method sees releases as well as presses, and comes before compose, so a key it
    // takes does not advance a compose sequence.
    if (HUX_IME_ProcessKeyEvent(sym, key + XKB_OFFSET, down ? HUX_PRESSED : HUX_RELEASED)) {
        if (handled) {
            *handled = HUX_TRUE;
        }
        return HUX_TRUE;
    }
    // A release makes no text, and feeding it to compose would count the key twice.
    if (!down) {
        return HUX_FALSE;
    }
    struct xkb_compose_state *compose = input->xkb_objects.compose_state;
    // Compose ignores modifier keys, so pressing Shift between two keys of a sequence does not
    // break it; the symbol is then used as it is.
    if (compose && xkb_compose_state_feed(compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose)) {
        case XKB_COMPOSE_COMPOSING:
            if (handled) {
                *handled = HUX_TRUE;
            }
            // Partway through a sequence, as after a dead accent, the key is reported as taken
            // while text stays empty.
            return HUX_TRUE;
        case XKB_COMPOSE_COMPOSED: sym = xkb_compose_state_get_one_sym(compose); break;
        case XKB_COMPOSE_NOTHING: break;
        // A cancelled sequence swallows the key that broke it: NoSymbol converts to no text below.
        default: sym = XKB_KEY_NoSymbol; break;
        }
    }
    // The result counts the terminating NUL, so "a" gives 2. Zero means no character and a
    // negative value means it did not fit in 8 bytes.
    return xkb_keysym_to_utf8(sym, text, 8) > 0;
}

// Turns one key event into a key event and, on a press, text and a repeat. Text is worked out
// first, because the input method or compose may take the key, and then no key event is sent.
void HandleKeyboardKey(void *data, struct wl_keyboard *, uint32_t serial, uint32_t time, uint32_t key, uint32_t state)
{
    Wayland_Input *input = (Wayland_Input *)data;
    char text[8] = {0};
    HUX_bool has_text = HUX_FALSE;
    HUX_bool handled_by_ime = HUX_FALSE;
    const HUX_bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    uint32_t scancode = HUX_SCANCODE_UNKNOWN;

    if (pressed) {
        has_text = KeyText(text, input, key, HUX_TRUE, &handled_by_ime);
    } else {
        // Overdue repeats are sent before the release, so that the application does not see
        // presses after it.
        if (KeyRepeatIsSetFor(&input->key_repeat, key)) {
            /* The repeats that were due before the release, on the compositor's clock. */
            Wayland_HandleKeyRepeat(&input->key_repeat, time - input->key_repeat.press_time);
            ClearKeyRepeat(&input->key_repeat);
        }
        KeyText(text, input, key, HUX_FALSE, &handled_by_ime);
    }

    if (!handled_by_ime) {
        scancode = ScancodeFromKey(input, key + XKB_OFFSET);
        HUX_SendKeyboardKey(pressed ? HUX_PRESSED : HUX_RELEASED, (HUX_Scancode)scancode);
    }

    if (pressed) {
        // With Control held the key acts as a shortcut, so no text is sent for the press.
        if (has_text && !(HUX_GetModState() & HUX_KMOD_CTRL)) {
            Wayland_SetInputSerial(input, serial);
            if (!handled_by_ime) {
                HUX_SendKeyboardText(text);
            }
        }
        // The keymap decides which keys repeat. One that does not leaves an earlier key's repeat
        // running.
        if (input->xkb_objects.keymap && xkb_keymap_key_repeats(input->xkb_objects.keymap, key + XKB_OFFSET)) {
            SetKeyRepeat(&input->key_repeat, key, time, scancode, has_text, text);
        }
    }
}

void HandleKeyboardModifiers(void *data, struct wl_keyboard *, uint32_t, uint32_t mods_depressed, uint32_t mods_latched,
                             uint32_t mods_locked, uint32_t group)
{
    Wayland_Input *input = (Wayland_Input *)data;
    if (input->xkb_objects.key_state) {
        xkb_state_update_mask(input->xkb_objects.key_state, mods_depressed, mods_latched, mods_locked, 0, 0, group);
        // From here on, group is the effective layout, already wrapped into the keymap's range, as
        // LayoutInUse gives it.
        group = xkb_state_serialize_layout(input->xkb_objects.key_state, XKB_STATE_LAYOUT_EFFECTIVE);
    }
    if (input->layoutless_keymap) {
        // Offsets instead of pointers let one constant table serve any Wayland_Input.
        static const struct {
            uint16_t keymod;
            size_t mask_offset;
        } mods[] = {
            {HUX_KMOD_SHIFT, offsetof(Wayland_Input, xkb_objects.shift_mask)},
            {HUX_KMOD_CTRL, offsetof(Wayland_Input, xkb_objects.ctrl_mask)},
            {HUX_KMOD_ALT, offsetof(Wayland_Input, xkb_objects.alt_mask)},
            {HUX_KMOD_GUI, offsetof(Wayland_Input, xkb_objects.gui_mask)},
            {HUX_KMOD_NUM, offsetof(Wayland_Input, xkb_objects.num_mask)},
            {HUX_KMOD_CAPS, offsetof(Wayland_Input, xkb_objects.caps_mask)},
        };
        // A modifier is on whether held, latched or locked. With a Shift mask of 1 and a Caps mask
        // of 2, nothing held and 2 locked gives Shift off and Caps on.
        const uint32_t m = mods_depressed | mods_latched | mods_locked;
        for (const auto &mod : mods) {
            const uint32_t mask = *(const uint32_t *)((const char *)input + mod.mask_offset);
            HUX_ToggleModState((HUX_Keymod)mod.keymod, (m & mask) != 0);
        }
    }
    // The held key may mean another character under the new modifiers, so its text is computed
    // again; a key that yields none keeps its former text.
    if (Wayland_KeyRepeatIsSet(&input->key_repeat)) {
        char text[8] = {0};
        if (KeyText(text, input, input->key_repeat.key_code, HUX_TRUE, nullptr)) {
            SetKeyRepeatText(&input->key_repeat, text);
        }
    }
    // Rebuilding the keycode table walks the whole keymap, so it is done only on a change of
    // layout. Without a keymap the group is still recorded, for HandleKeyboardKeymap to use.
    if (group != input->xkb_objects.layout_group) {
        input->xkb_objects.layout_group = group;
        if (input->xkb_objects.keymap) {
            InstallKeymap(input, group);
        }
    }
}

void HandleKeyboardRepeatInfo(void *data, struct wl_keyboard *, int32_t rate, int32_t delay)
{
    Wayland_Input *input = (Wayland_Input *)data;
    // Above 1000 the interval 1000 / rate in Wayland_HandleKeyRepeat would be 0 and the next
    // division would fail. Negative rates become 0, which means no repeat.
    input->key_repeat.rate = rate < 0 ? 0 : (rate > 1000 ? 1000 : rate);
    input->key_repeat.delay = delay;
    input->key_repeat.configured = 1;
}

/* Left and right shift, control, alt and GUI. */
constexpr HUX_Scancode MODIFIER_SCANCODES[] = {225, 229, 224, 228, 226, 230, 227, 231};

void HandleKeyboardEnter(void *data, struct wl_keyboard *, uint32_t, struct wl_surface *surface, struct wl_array *keys)
{
    Wayland_Input *input = (Wayland_Input *)data;
    Wayland_WindowData *window = Wayland_OwnWindow(surface);
    if (!window) {
        return;
    }
    // Both directions are linked, since KeyText compares them. Focus is set before the held keys
    // are reported below.
    input->keyboard_window = window;
    window->keyboard_seat = input;
    HUX_SetKeyboardFocus(window->window);
    // With a text input object the input method is reached through the compositor, so HUX_IME is
    // not told of focus here or on leave.
    if (!input->text_input) {
        HUX_IME_SetFocus(HUX_TRUE);
    }
    // The array holds Linux key codes of keys already down on entry. Only modifiers are reported,
    // so that a letter pressed in another window does not count as pressed here, while a held
    // Control still works.
    const uint32_t *held = (const uint32_t *)keys->data;
    for (size_t i = 0; i < keys->size / sizeof(uint32_t); ++i) {
        const HUX_Scancode scancode = ScancodeFromKey(input, held[i] + XKB_OFFSET);
        for (HUX_Scancode mod : MODIFIER_SCANCODES) {
            if (scancode == mod) {
                HUX_SendKeyboardKey(HUX_PRESSED, scancode);
                break;
            }
        }
    }
}

void HandleKeyboardLeave(void *data, struct wl_keyboard *, uint32_t, struct wl_surface *surface)
{
    Wayland_Input *input = (Wayland_Input *)data;
    Wayland_WindowData *window = Wayland_OwnWindow(surface);
    if (!window) {
        return;
    }
    window->window->flags &= ~HUX_WINDOW_MOUSE_CAPTURE;
    // The release will go to whichever surface has the focus next, so a repeat left running here
    // would have nothing to stop it.
    ClearKeyRepeat(&input->key_repeat);
    HUX_SetKeyboardFocus(nullptr);
    if (!input->text_input) {
        HUX_IME_SetFocus(HUX_FALSE);
    }
}

}  // namespace

// The order is that of the members of wl_keyboard_listener: keymap, enter, leave, key, modifiers,
// repeat info.
HUX_INTERNAL const struct wl_keyboard_listener Wayland_keyboard_listener = {
    HandleKeyboardKeymap, HandleKeyboardEnter,     HandleKeyboardLeave,
    HandleKeyboardKey,    HandleKeyboardModifiers, HandleKeyboardRepeatInfo,
};

HUX_INTERNAL int Wayland_InitKeyboard(HUX_VideoDevice *_this)
{
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    // The library's own input method is started only when the compositor offers no text input
    // manager, so the registry's globals must have been handled before this call.
    if (!d->text_input_manager) {
        HUX_IME_Init();
    }
    return 0;
}

HUX_INTERNAL void Wayland_QuitKeyboard(HUX_VideoDevice *_this)
{
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    // The same test as in Wayland_InitKeyboard, so text_input_manager must still hold its value
    // here; cleared earlier, it would lead to quitting an input method that was not started.
    if (!d->text_input_manager) {
        HUX_IME_Quit();
    }
}
