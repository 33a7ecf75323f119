/* The console keyboard text layer: the console's keymaps read at start, and
   key codes turned into UTF-8 text as the console would type it. */
#include "HUX_internal.h"

#include "HUX_evdev_kbd.h"
#include "HUX_syscalls.h"
#include "events/HUX_keyboard_c.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>

#include "HUX_evdev_kbd_default_keymap.h"

namespace {

static_assert(sizeof(struct kbentry) == 4, "kbentry: table, index, value");
static_assert(sizeof(struct kbdiacr) == 3 && sizeof(struct kbdiacrs) == 4 + 256 * 3, "kbdiacrs");
static_assert(KDGKBENT == 0x4B46 && KDGKBMODE == 0x4B44 && KDSKBMODE == 0x4B45 && KDGKBDIACR == 0x4B4A &&
              KDGKBLED == 0x4B64 && KDSETLED == 0x4B32 && TIOCLINUX == 0x541C);
static_assert(K_UNICODE == 3 && K_OFF == 4 && K_NOSUCHMAP == 0x27F && TIOCL_GETSHIFTSTATE == 6);
static_assert(NR_SHIFT == HUX_EVDEV_SHIFT_KINDS && KG_CAPSSHIFT == 8);

constexpr const char *CONSOLE_PATH = "/dev/tty";
constexpr uint16_t TYPED_ENTRY = 0xF000; /* entries from here on have a type */
constexpr size_t MAX_TEXT = HUX_EVDEV_TEXT_SIZE - 1;
constexpr int MAX_CODE_POINT = 0x10FFFF;
constexpr unsigned NUM_SPEC_FUNCTIONS = 20;
constexpr unsigned LOCK_BITS = 8; /* lockstate and slockstate are bytes */

/* Keypad values 0 to 20, and the dead characters of KT_DEAD 0 to 5. */
constexpr char PAD_CHARS[] = "0123456789+-*/\r,.?()#";
static_assert(sizeof(PAD_CHARS) - 1 == 21);
constexpr uint8_t DEAD_KEY_CHARS[] = {'`', '\'', '^', '~', '"', ','};

typedef HUX_EVDEV_ConsoleKeyboard Kbd;

/* The console calls; a failure leaves the state as it was. */

int ConsoleRequest(const Kbd *kbd, unsigned long request, void *arg)
{
    // After init has closed the descriptor, or failed to open it, a request fails here without a
    // system call, so the callers need no check of their own.
    return kbd->fd < 0 ? -1 : HUX_syscalls.ioctl(kbd->fd, request, arg);
}

int ConsoleSetMode(const Kbd *kbd, int mode)
{
    return ConsoleRequest(kbd, KDSKBMODE, (void *)(intptr_t)mode);
}

void WriteLeds(Kbd *kbd)
{
    // The Scroll, Num and Caps Lock flags use the same bits as the LEDs, so the flags can be sent
    // as they are.
    ConsoleRequest(kbd, KDSETLED, (void *)(uintptr_t)kbd->ledflagstate);
}

/* Reads every map that exists in the console; false when a query or an
   allocation failed, with nothing kept. */
bool LoadConsoleKeymaps(Kbd *kbd)
{
    uint16_t **maps = (uint16_t **)HUX_calloc(HUX_EVDEV_KEYMAP_COUNT, sizeof(*maps));
    if (!maps) {
        return false;
    }
    bool ok = true;
    for (int table = 0; ok && table < HUX_EVDEV_KEYMAP_COUNT; ++table) {
        struct kbentry entry = {(unsigned char)table, 0, 0};
        if (ConsoleRequest(kbd, KDGKBENT, &entry) < 0) {
            ok = false;
            break;
        }
        // The query for key 0 tells that a map is missing; its entry stays null, which
        // HUX_EVDEV_kbd_keycode and KeySlock test for.
        if (entry.kb_value == K_NOSUCHMAP) {
            continue;
        }
        maps[table] = (uint16_t *)HUX_malloc(HUX_EVDEV_KEYMAP_SIZE * sizeof(uint16_t));
        ok = maps[table] != nullptr;
        for (int key = 0; ok && key < HUX_EVDEV_KEYMAP_SIZE; ++key) {
            entry.kb_index = (unsigned char)key;
            ok = ConsoleRequest(kbd, KDGKBENT, &entry) >= 0;
            // The console hands entries out with the top four bits flipped, and flipping them back
            // gives the form that HUX_EVDEV_kbd_keycode expects. A letter read as 0x0B61 becomes
            // 0xFB61, and U+20AC, read as 0xD0AC, becomes 0x20AC.
            maps[table][key] = entry.kb_value ^ TYPED_ENTRY;
        }
    }
    if (!ok) {
        for (int table = 0; table < HUX_EVDEV_KEYMAP_COUNT; ++table) {
            HUX_free(maps[table]);
        }
        HUX_free(maps);
        return false;
    }
    kbd->key_maps = maps;
    return true;
}

void FreeConsoleKeymaps(Kbd *kbd)
{
    if (kbd->key_maps == DEFAULT_KEY_MAPS) {
        return;
    }
    uint16_t **maps = (uint16_t **)kbd->key_maps;
    for (int table = 0; table < HUX_EVDEV_KEYMAP_COUNT; ++table) {
        HUX_free(maps[table]);
    }
    HUX_free(maps);
    kbd->key_maps = DEFAULT_KEY_MAPS;
}

/* Text. */

void PutByte(Kbd *kbd, uint8_t byte)
{
    if (kbd->text_len < MAX_TEXT) {
        kbd->text[kbd->text_len++] = (char)byte;
    }
}

// Appends the code point as one to four bytes: U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
// Surrogates, 0xFFFF and values above 0x10FFFF add nothing.
void PutUtf8(Kbd *kbd, uint32_t c)
{
    if (c < 0x80) {
        PutByte(kbd, (uint8_t)c);
    } else if (c < 0x800) {
        PutByte(kbd, (uint8_t)(0xC0 | (c >> 6)));
        PutByte(kbd, (uint8_t)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFF) {
            return;
        }
        PutByte(kbd, (uint8_t)(0xE0 | (c >> 12)));
        PutByte(kbd, (uint8_t)(0x80 | ((c >> 6) & 0x3F)));
        PutByte(kbd, (uint8_t)(0x80 | (c & 0x3F)));
    } else if (c <= (uint32_t)MAX_CODE_POINT) {
        PutByte(kbd, (uint8_t)(0xF0 | (c >> 18)));
        PutByte(kbd, (uint8_t)(0x80 | ((c >> 12) & 0x3F)));
        PutByte(kbd, (uint8_t)(0x80 | ((c >> 6) & 0x3F)));
        PutByte(kbd, (uint8_t)(0x80 | (c & 0x3F)));
    }
}

/* Dead keys: the pending one combined with c; what c becomes. */
uint32_t HandleDiacritic(Kbd *kbd, uint32_t c)
{
    const uint32_t d = kbd->diacr;
    kbd->diacr = 0;
    const struct kbdiacrs *accents = kbd->accents;
    const unsigned count = accents->kb_cnt < 256 ? accents->kb_cnt : 256;
    for (unsigned i = 0; i < count; ++i) {
        if (accents->kbdiacr[i].diacr == d && accents->kbdiacr[i].base == c) {
            return accents->kbdiacr[i].result;
        }
    }
    // Without a pair in the table, a pending '^' followed by a space or a second '^' gives '^'
    // itself; followed by another character, it is typed first and that character comes back
    // unchanged. The accent is used up either way.
    if (c == ' ' || c == d) {
        return d;
    }
    PutUtf8(kbd, d);
    return c;
}

/* Special functions (KT_SPEC). */

void FnEnter(Kbd *kbd)
{
    if (kbd->diacr) {
        PutUtf8(kbd, kbd->diacr);
        kbd->diacr = 0;
    }
}

/* Lock flags change on a press, not on its auto-repeats. */
void SetLockFlags(Kbd *kbd, unsigned flags)
{
    if (kbd->rep) {
        return;
    }
    kbd->ledflagstate = (uint8_t)flags;
    WriteLeds(kbd);
}

void FnCapsToggle(Kbd *kbd)
{
    SetLockFlags(kbd, kbd->ledflagstate ^ K_CAPSLOCK);
}

void FnCapsOn(Kbd *kbd)
{
    SetLockFlags(kbd, kbd->ledflagstate | K_CAPSLOCK);
}

void FnNum(Kbd *kbd)
{
    SetLockFlags(kbd, kbd->ledflagstate ^ K_NUMLOCK);
}

void FnCompose(Kbd *kbd)
{
    kbd->dead_key_next = HUX_TRUE;
}

typedef void (*FnHandler)(Kbd *kbd);
constexpr FnHandler FN_HANDLERS[NUM_SPEC_FUNCTIONS] = {
    nullptr, FnEnter, nullptr, nullptr,  nullptr,   nullptr, nullptr, FnCapsToggle, FnNum,   nullptr,
    nullptr, nullptr, nullptr, FnCapsOn, FnCompose, nullptr, nullptr, nullptr,      nullptr, FnNum,
};

/* Key types; up is true for a release. */

void KeyIgnore(Kbd *, uint8_t, bool) { }

void KeySelf(Kbd *kbd, uint8_t value, bool up)
{
    if (up) {
        return;
    }
    uint32_t c = value;
    // A pending accent is combined before Compose is looked at. After Compose, ' and e, the first
    // character is held as the accent and the second is combined with it; a pair in the table then
    // yields one character.
    if (kbd->diacr) {
        c = HandleDiacritic(kbd, c);
    }
    if (kbd->dead_key_next) {
        kbd->dead_key_next = HUX_FALSE;
        kbd->diacr = c;
        return;
    }
    PutUtf8(kbd, c);
}

void KeyDeadUnicode(Kbd *kbd, uint32_t c, bool up)
{
    if (up) {
        return;
    }
    // Two dead keys in a row go through the table as well, and the outcome stays pending for the
    // next character.
    kbd->diacr = kbd->diacr ? HandleDiacritic(kbd, c) : c;
}

void KeyDead(Kbd *kbd, uint8_t value, bool up)
{
    if (value < sizeof(DEAD_KEY_CHARS)) {
        KeyDeadUnicode(kbd, DEAD_KEY_CHARS[value], up);
    }
}

void KeyDead2(Kbd *kbd, uint8_t value, bool up)
{
    KeyDeadUnicode(kbd, value, up);
}

void KeySpec(Kbd *kbd, uint8_t value, bool up)
{
    if (up || value >= NUM_SPEC_FUNCTIONS || !FN_HANDLERS[value]) {
        return;
    }
    FN_HANDLERS[value](kbd);
}

void KeyPad(Kbd *kbd, uint8_t value, bool up)
{
    if (up || value >= sizeof(PAD_CHARS) - 1 || !(kbd->ledflagstate & K_NUMLOCK)) {
        return;
    }
    PutUtf8(kbd, (uint8_t)PAD_CHARS[value]);
}

void KeyShift(Kbd *kbd, uint8_t value, bool up)
{
    // A repeat of a held modifier would raise its count again, and one release would no longer
    // clear it.
    if (kbd->rep || value >= HUX_EVDEV_SHIFT_KINDS) {
        return;
    }
    if (value == KG_CAPSSHIFT) {
        value = KG_SHIFT;
        if (!up) {
            kbd->ledflagstate &= ~K_CAPSLOCK;
            WriteLeds(kbd);
        }
    }
    const uint8_t old_state = kbd->shift_state;
    if (up) {
        // Each modifier has a count because two keys can share it: with both Shift keys down,
        // releasing one leaves the bit set. The test covers a release whose press came before the
        // layer started.
        if (kbd->shift_down[value]) {
            kbd->shift_down[value]--;
        }
    } else {
        kbd->shift_down[value]++;
    }
    if (kbd->shift_down[value]) {
        kbd->shift_state |= (uint8_t)(1u << value);
    } else {
        kbd->shift_state &= (uint8_t) ~(1u << value);
    }
    /* Releasing Alt after a keypad number types it. */
    if (up && kbd->shift_state != old_state && kbd->npadch != -1) {
        PutUtf8(kbd, (uint32_t)kbd->npadch);
        kbd->npadch = -1;
    }
}

void KeyAscii(Kbd *kbd, uint8_t value, bool up)
{
    if (up) {
        return;
    }
    // Values 0 to 9 are decimal digits and those from 10 on hexadecimal ones. 2, 3, 3 gives 233,
    // and 24 then 19 gives 14 * 16 + 9 = 233.
    const int base = value < 10 ? 10 : 16;
    const int digit = value < 10 ? value : value - 10;
    if (kbd->npadch == -1) {
        kbd->npadch = digit;
    } else if (kbd->npadch <= MAX_CODE_POINT) {
        // Growth stops above the last code point, so the number cannot overflow, and PutUtf8 then
        // drops it.
        kbd->npadch = kbd->npadch * base + digit;
    }
}

void KeyLock(Kbd *kbd, uint8_t value, bool up)
{
    if (up || kbd->rep || value >= LOCK_BITS) {
        return;
    }
    kbd->lockstate ^= (uint8_t)(1u << value);
}

void KeySlock(Kbd *kbd, uint8_t value, bool up)
{
    KeyShift(kbd, value, up);
    if (up || kbd->rep || value >= LOCK_BITS) {
        return;
    }
    const uint8_t bit = (uint8_t)(1u << value);
    kbd->slockstate ^= bit;
    // Different sticky modifiers add up. If no map exists for the combination, only the newest one
    // is kept.
    if (!kbd->key_maps[kbd->lockstate ^ kbd->slockstate]) {
        kbd->slockstate = 0;
        kbd->slockstate ^= bit;
    }
}

typedef void (*KeyHandler)(Kbd *kbd, uint8_t value, bool up);
/* k_fn, k_cons, k_cur, k_meta, k_lowercase and k_brl produce nothing here. */
constexpr KeyHandler KEY_HANDLERS[16] = {
    KeySelf,   KeyIgnore, KeySpec, KeyPad,    KeyDead,  KeyIgnore, KeyIgnore, KeyShift,
    KeyIgnore, KeyAscii,  KeyLock, KeyIgnore, KeySlock, KeyDead2,  KeyIgnore, KeyIgnore,
};
// The handlers are picked by type number, so these values must match the table. KT_LETTER needs no
// handler because HUX_EVDEV_kbd_keycode turns it into KT_LATIN first.
static_assert(KT_LATIN == 0 && KT_SPEC == 2 && KT_PAD == 3 && KT_DEAD == 4 && KT_SHIFT == 7 && KT_ASCII == 9 &&
              KT_LOCK == 10 && KT_LETTER == 11 && KT_SLOCK == 12 && KT_DEAD2 == 13);

}  // namespace

// Returns null only without memory. Without a usable console the record still works, with the
// built-in maps and a descriptor of -1.
HUX_INTERNAL HUX_EVDEV_ConsoleKeyboard *HUX_EVDEV_kbd_init(void)
{
    Kbd *kbd = (Kbd *)HUX_calloc(1, sizeof(*kbd));
    if (!kbd) {
        return nullptr;
    }
    kbd->npadch = -1;
    kbd->key_maps = DEFAULT_KEY_MAPS;
    kbd->accents = &default_accents;
    kbd->fd = HUX_syscalls.open(CONSOLE_PATH, O_RDONLY | O_CLOEXEC);

    char shift_state[1] = {TIOCL_GETSHIFTSTATE};
    if (ConsoleRequest(kbd, TIOCLINUX, shift_state) == 0) {
        kbd->shift_state = (uint8_t)shift_state[0];
    }
    char flags;
    if (ConsoleRequest(kbd, KDGKBLED, &flags) == 0) {
        kbd->ledflagstate = (uint8_t)flags;
    }
    ConsoleRequest(kbd, KDGKBDIACR, kbd->accents);

    // Doubles as the test for a virtual console, and saves the mode that HUX_EVDEV_kbd_quit
    // restores.
    if (ConsoleRequest(kbd, KDGKBMODE, &kbd->old_kbd_mode) < 0) {
        /* Not a virtual console: its mode is never touched. */
        if (kbd->fd >= 0) {
            HUX_syscalls.close(kbd->fd);
            kbd->fd = -1;
        }
        return kbd;
    }

    /* Typed entries read back whole only in the Unicode mode. */
    ConsoleSetMode(kbd, K_UNICODE);
    LoadConsoleKeymaps(kbd);

    if (!HUX_getenv("HUX_INPUT_LINUX_KEEP_KBD")) {
        // Comes after the maps are read, which needs the Unicode mode. From here the console
        // itself no longer acts on keys, so typing does not also reach the terminal.
        ConsoleSetMode(kbd, K_OFF);
        if (!HUX_GetHintBoolean("HUX_NO_SIGNAL_HANDLERS", HUX_FALSE)) {
            HUX_EVDEV_kbd_register_emerg_cleanup(kbd);
        }
    }
    return kbd;
}

HUX_INTERNAL void HUX_EVDEV_kbd_quit(HUX_EVDEV_ConsoleKeyboard *kbd)
{
    if (!kbd) {
        return;
    }
    HUX_EVDEV_kbd_unregister_emerg_cleanup();
    if (kbd->fd >= 0) {
        // An open descriptor means the mode was saved at start, so it can be put back before the
        // close.
        ConsoleSetMode(kbd, kbd->old_kbd_mode);
        HUX_syscalls.close(kbd->fd);
        kbd->fd = -1;
    }
    FreeConsoleKeymaps(kbd);
    HUX_free(kbd);
}

HUX_INTERNAL void HUX_EVDEV_kbd_keycode(HUX_EVDEV_ConsoleKeyboard *kbd, unsigned int keycode, int down)
{
    if (!kbd) {
        return;
    }
    kbd->rep = down == 2 ? HUX_TRUE : HUX_FALSE;

    // Bit n of the index stands for modifier n. Held and sticky modifiers are joined and locks
    // flip them: Shift held with Shift locked is 1 ^ 1 = 0, the plain map.
    const unsigned shift_final = (unsigned)(kbd->shift_state | kbd->slockstate) ^ kbd->lockstate;
    const uint16_t *key_map = kbd->key_maps[shift_final];
    if (!key_map) {
        /* A combination without a map: start again from no modifiers. */
        kbd->shift_state = 0;
        kbd->slockstate = 0;
        kbd->lockstate = 0;
        return;
    }
    if (keycode >= HUX_EVDEV_KEYMAP_SIZE) {
        return;
    }

    uint16_t keysym = key_map[keycode];
    if (keysym < TYPED_ENTRY) {
        if (down) {
            PutUtf8(kbd, keysym);
        }
    } else {
        // 0xFB61 gives type 0xFB - 0xF0 = 11, a letter, and value 0x61, 'a'. The type is at most
        // 15, which the 16 handlers cover.
        unsigned type = KTYP(keysym) - 0xF0;
        if (type == KT_LETTER) {
            type = KT_LATIN;
            if (kbd->ledflagstate & K_CAPSLOCK) {
                // Caps Lock takes the letter from the map with Shift flipped, so Caps Lock and
                // Shift together give the small letter again; without such a map the letter stays.
                const uint16_t *shifted = kbd->key_maps[shift_final ^ (1u << KG_SHIFT)];
                if (shifted) {
                    keysym = shifted[keycode];
                }
            }
        }
        KEY_HANDLERS[type](kbd, (uint8_t)KVAL(keysym), down == 0);
        // The sticky key's own press and release are spared, or the modifier would be gone before
        // the next key.
        if (type != KT_SLOCK) {
            kbd->slockstate = 0; /* sticky modifiers last one key */
        }
    }

    // One key can leave several characters, such as an accent that did not combine and the letter
    // after it; they go out as one string, and the buffer is empty for the next key.
    if (kbd->text_len) {
        kbd->text[kbd->text_len] = '\0';
        HUX_SendKeyboardText(kbd->text);
        kbd->text_len = 0;
    }
}
