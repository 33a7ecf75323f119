/* Key names and the built-in keymap. */
#include "HUX_internal.h"

#include "HUX_keyboard_c.h"

#include <array>

namespace {

// Translates between scancodes, keycodes and printable names, and supplies the built-in keymap.
// INITIAL_NAMES is the common source: InitialNames spreads it into a table indexed by scancode
// that can be changed at run time, and DefaultKeymap derives a constant keycode table from it at
// compile time. Going from keycode to name, a key either leads back to its scancode's name or is
// written out as UTF-8 text. Going from name to keycode, a single character stands for itself and
// longer ASCII names are searched in the names table, then mapped through the constant keymap.
// Renaming a key therefore changes both directions of name lookup but no keycode.
struct ScancodeName {
    HUX_Scancode scancode;
    const char *name;
};

// An entry gives its scancode both a name and a keycode, so a scancode left out, such as 100, has
// a null name and keycode 0. Names may repeat: "Return" stands at 40 and 158, and a search by name
// finds the lower scancode.
constexpr ScancodeName INITIAL_NAMES[] = {
    {4, "A"},
    {5, "B"},
    {6, "C"},
    {7, "D"},
    {8, "E"},
    {9, "F"},
    {10, "G"},
    {11, "H"},
    {12, "I"},
    {13, "J"},
    {14, "K"},
    {15, "L"},
    {16, "M"},
    {17, "N"},
    {18, "O"},
    {19, "P"},
    {20, "Q"},
    {21, "R"},
    {22, "S"},
    {23, "T"},
    {24, "U"},
    {25, "V"},
    {26, "W"},
    {27, "X"},
    {28, "Y"},
    {29, "Z"},
    {30, "1"},
    {31, "2"},
    {32, "3"},
    {33, "4"},
    {34, "5"},
    {35, "6"},
    {36, "7"},
    {37, "8"},
    {38, "9"},
    {39, "0"},
    {40, "Return"},
    {41, "Escape"},
    {42, "Backspace"},
    {43, "Tab"},
    {44, "Space"},
    {45, "-"},
    {46, "="},
    {47, "["},
    {48, "]"},
    {49, "\\"},
    {50, "#"},
    {51, ";"},
    {52, "'"},
    {53, "`"},
    {54, ","},
    {55, "."},
    {56, "/"},
    {57, "CapsLock"},
    {58, "F1"},
    {59, "F2"},
    {60, "F3"},
    {61, "F4"},
    {62, "F5"},
    {63, "F6"},
    {64, "F7"},
    {65, "F8"},
    {66, "F9"},
    {67, "F10"},
    {68, "F11"},
    {69, "F12"},
    {70, "PrintScreen"},
    {71, "ScrollLock"},
    {72, "Pause"},
    {73, "Insert"},
    {74, "Home"},
    {75, "PageUp"},
    {76, "Delete"},
    {77, "End"},
    {78, "PageDown"},
    {79, "Right"},
    {80, "Left"},
    {81, "Down"},
    {82, "Up"},
    {83, "Numlock"},
    {84, "Keypad /"},
    {85, "Keypad *"},
    {86, "Keypad -"},
    {87, "Keypad +"},
    {88, "Keypad Enter"},
    {89, "Keypad 1"},
    {90, "Keypad 2"},
    {91, "Keypad 3"},
    {92, "Keypad 4"},
    {93, "Keypad 5"},
    {94, "Keypad 6"},
    {95, "Keypad 7"},
    {96, "Keypad 8"},
    {97, "Keypad 9"},
    {98, "Keypad 0"},
    {99, "Keypad ."},
    {101, "Application"},
    {102, "Power"},
    {103, "Keypad ="},
    {104, "F13"},
    {105, "F14"},
    {106, "F15"},
    {107, "F16"},
    {108, "F17"},
    {109, "F18"},
    {110, "F19"},
    {111, "F20"},
    {112, "F21"},
    {113, "F22"},
    {114, "F23"},
    {115, "F24"},
    {116, "Execute"},
    {117, "Help"},
    {118, "Menu"},
    {119, "Select"},
    {120, "Stop"},
    {121, "Again"},
    {122, "Undo"},
    {123, "Cut"},
    {124, "Copy"},
    {125, "Paste"},
    {126, "Find"},
    {127, "Mute"},
    {128, "VolumeUp"},
    {129, "VolumeDown"},
    {133, "Keypad ,"},
    {134, "Keypad = (AS400)"},
    {153, "AltErase"},
    {154, "SysReq"},
    {155, "Cancel"},
    {156, "Clear"},
    {157, "Prior"},
    {158, "Return"},
    {159, "Separator"},
    {160, "Out"},
    {161, "Oper"},
    {162, "Clear / Again"},
    {163, "CrSel"},
    {164, "ExSel"},
    {176, "Keypad 00"},
    {177, "Keypad 000"},
    {178, "ThousandsSeparator"},
    {179, "DecimalSeparator"},
    {180, "CurrencyUnit"},
    {181, "CurrencySubUnit"},
    {182, "Keypad ("},
    {183, "Keypad )"},
    {184, "Keypad {"},
    {185, "Keypad }"},
    {186, "Keypad Tab"},
    {187, "Keypad Backspace"},
    {188, "Keypad A"},
    {189, "Keypad B"},
    {190, "Keypad C"},
    {191, "Keypad D"},
    {192, "Keypad E"},
    {193, "Keypad F"},
    {194, "Keypad XOR"},
    {195, "Keypad ^"},
    {196, "Keypad %"},
    {197, "Keypad <"},
    {198, "Keypad >"},
    {199, "Keypad &"},
    {200, "Keypad &&"},
    {201, "Keypad |"},
    {202, "Keypad ||"},
    {203, "Keypad :"},
    {204, "Keypad #"},
    {205, "Keypad Space"},
    {206, "Keypad @"},
    {207, "Keypad !"},
    {208, "Keypad MemStore"},
    {209, "Keypad MemRecall"},
    {210, "Keypad MemClear"},
    {211, "Keypad MemAdd"},
    {212, "Keypad MemSubtract"},
    {213, "Keypad MemMultiply"},
    {214, "Keypad MemDivide"},
    {215, "Keypad +/-"},
    {216, "Keypad Clear"},
    {217, "Keypad ClearEntry"},
    {218, "Keypad Binary"},
    {219, "Keypad Octal"},
    {220, "Keypad Decimal"},
    {221, "Keypad Hexadecimal"},
    {224, "Left Ctrl"},
    {225, "Left Shift"},
    {226, "Left Alt"},
    {227, "Left GUI"},
    {228, "Right Ctrl"},
    {229, "Right Shift"},
    {230, "Right Alt"},
    {231, "Right GUI"},
    {257, "ModeSwitch"},
    {258, "AudioNext"},
    {259, "AudioPrev"},
    {260, "AudioStop"},
    {261, "AudioPlay"},
    {262, "AudioMute"},
    {263, "MediaSelect"},
    {264, "WWW"},
    {265, "Mail"},
    {266, "Calculator"},
    {267, "Computer"},
    {268, "AC Search"},
    {269, "AC Home"},
    {270, "AC Back"},
    {271, "AC Forward"},
    {272, "AC Stop"},
    {273, "AC Refresh"},
    {274, "AC Bookmarks"},
    {275, "BrightnessDown"},
    {276, "BrightnessUp"},
    {277, "DisplaySwitch"},
    {278, "KBDIllumToggle"},
    {279, "KBDIllumDown"},
    {280, "KBDIllumUp"},
    {281, "Eject"},
    {282, "Sleep"},
    {283, "App1"},
    {284, "App2"},
    {285, "AudioRewind"},
    {286, "AudioFastForward"},
    {287, "SoftLeft"},
    {288, "SoftRight"},
    {289, "Call"},
    {290, "EndCall"},
};

/* Named keys that type a character keep it in the built-in keymap. */
struct ScancodeCharacter {
    HUX_Scancode scancode;
    HUX_Keycode character;
};

// Overrides the scancode-based keycodes that DefaultKeymap assigns first. Scancode 40 thus becomes
// '\r', while the other "Return", 158, is not listed and keeps 0x4000009E.
constexpr ScancodeCharacter CHARACTER_KEYS[] = {
    {40, '\r'}, {41, '\033'}, {42, '\b'}, {43, '\t'}, {44, ' '}, {45, '-'}, {46, '='}, {47, '['}, {48, ']'},
    {49, '\\'}, {50, '#'},    {51, ';'},  {52, '\''}, {53, '`'}, {54, ','}, {55, '.'}, {56, '/'}, {76, 127},
};

using ScancodeNames = std::array<const char *, HUX_NUM_SCANCODES>;
using Keymap = std::array<HUX_Keycode, HUX_NUM_SCANCODES>;

// Value-initialization leaves null in each slot without an entry; the lookups test for that null
// before they use a name.
constexpr ScancodeNames InitialNames()
{
    ScancodeNames names{};
    for (const ScancodeName &entry : INITIAL_NAMES) {
        names[entry.scancode] = entry.name;
    }
    return names;
}

/* Letters and digits type themselves, the other character keys their
   character, and every other named key has its scancode as keycode. */
constexpr Keymap DefaultKeymap()
{
    // Starts from all zeros, so a scancode without a name ends with keycode 0, meaning no key.
    Keymap keymap{};
    // This pass has to come first: it covers letters, digits and punctuation too, and the later
    // steps overwrite those slots with characters.
    for (const ScancodeName &entry : INITIAL_NAMES) {
        keymap[entry.scancode] = HUX_SCANCODE_TO_KEYCODE(entry.scancode);
    }
    // Relies on scancodes 4 to 29 following the alphabet: 22 gives 'a' + 18, which is 's'. The
    // keycode is lower case although the name is "S".
    for (HUX_Scancode s = 4; s <= 29; ++s) {
        keymap[s] = 'a' + (s - 4);
    }
    for (HUX_Scancode s = 30; s <= 38; ++s) {
        keymap[s] = '1' + (s - 30);
    }
    // Zero sits after nine in scancode order but before one in character order, so the loop above
    // cannot reach it.
    keymap[39] = '0';
    for (const ScancodeCharacter &entry : CHARACTER_KEYS) {
        keymap[entry.scancode] = entry.character;
    }
    return keymap;
}

static_assert(HUX_arraysize(INITIAL_NAMES) == 227);
// Samples three outcomes of the build: a named key with the scancode bit (57 is 0x39), a letter,
// and a gap in the names.
static_assert(DefaultKeymap()[57] == 0x40000039 && DefaultKeymap()[4] == 'a' && DefaultKeymap()[100] == 0);

constexpr Keymap DEFAULT_KEYMAP = DefaultKeymap();
// Writable, unlike the keymap, because HUX_SetScancodeName replaces single entries.
ScancodeNames scancode_names = InitialNames();

/* The name that HUX_GetKeyName builds for a character key. */
char key_name[8];

// Guards the indexing of both tables. HUX_SCANCODE_UNKNOWN itself passes; HUX_NUM_SCANCODES, the
// array length, does not.
bool IsValidScancode(HUX_Scancode scancode)
{
    return scancode >= HUX_SCANCODE_UNKNOWN && scancode < HUX_NUM_SCANCODES;
}

/* Control characters that are named after their key. */
HUX_Scancode ScancodeOfControlKey(HUX_Keycode key)
{
    // These six keycodes mirror entries of CHARACTER_KEYS and must be kept in step with them.
    // Written as characters they would give a blank or unprintable name, so HUX_GetKeyName shows
    // the key's name instead.
    switch (key) {
    case '\b': return 42;
    case '\t': return 43;
    case '\r': return 40;
    case '\033': return 41;
    case ' ': return 44;
    case 127: return 76;
    default: return HUX_SCANCODE_UNKNOWN;
    }
}

/* Whether a keycode without the scancode bit is a character that UTF-8 can
   write: a code point up to U+10FFFF that is not a surrogate. */
bool IsCharacter(HUX_Keycode key)
{
    return key >= 0 && key <= 0x10FFFF && !(key >= 0xD800 && key <= 0xDFFF);
}

/* A text of exactly one UTF-8 sequence led by the first byte; continuation
   bytes are taken as they are. 0 for any other length, and for a value
   that is no character. */
HUX_Keycode DecodeSequence(const char *name, size_t length)
{
    // Bytes are read unsigned because plain char may be signed, and lead bytes would then compare
    // as negative. The caller passes a first byte of at least 0xC0, which is why the last branch
    // can assume a two-byte sequence.
    const uint8_t *bytes = (const uint8_t *)name;
    size_t expected;
    uint32_t ch;
    if (bytes[0] >= 0xF0) {
        expected = 4;
        ch = bytes[0] & 0x07;
    } else if (bytes[0] >= 0xE0) {
        expected = 3;
        ch = bytes[0] & 0x0F;
    } else {
        expected = 2;
        ch = bytes[0] & 0x1F;
    }
    // Rejects truncated sequences as well as text after the first character, without setting an
    // error: "é" followed by "a" is 3 bytes where 2 are expected.
    if (length != expected) {
        return 0;
    }
    // Each further byte adds six bits. For "é", bytes C3 A9, the lead leaves 0x03, and 0x03 << 6 |
    // 0x29 gives 0xE9.
    for (size_t i = 1; i < length; ++i) {
        ch = (ch << 6) | (bytes[i] & 0x3F);
    }
    // Correct length does not ensure a valid value: F4 90 80 80 decodes to 0x110000 and ED A0 80
    // to the surrogate 0xD800. Both set an error and give 0.
    if (!IsCharacter((HUX_Keycode)ch)) {
        HUX_InvalidParamError("name");
        return 0;
    }
    return (HUX_Keycode)ch;
}

}  // namespace

HUX_INTERNAL void HUX_GetDefaultKeymap(HUX_Keycode *keymap)
{
    // Copies the whole table, so the destination needs room for HUX_NUM_SCANCODES keycodes.
    HUX_memcpy(keymap, DEFAULT_KEYMAP.data(), sizeof(DEFAULT_KEYMAP));
}

HUX_INTERNAL HUX_Keycode HUX_GetDefaultKeyFromScancode(HUX_Scancode scancode)
{
    // Both an invalid scancode and one without a key give 0; only the invalid one sets an error.
    if (!IsValidScancode(scancode)) {
        HUX_InvalidParamError("scancode");
        return 0;
    }
    return DEFAULT_KEYMAP[scancode];
}

HUX_INTERNAL void HUX_SetScancodeName(HUX_Scancode scancode, const char *name)
{
    // An out-of-range scancode is ignored without an error. A null name removes the entry, since
    // lookups skip null and report "" for it.
    if (IsValidScancode(scancode)) {
        scancode_names[scancode] = name;
    }
}

HUX_INTERNAL char *HUX_UCS4ToUTF8(uint32_t ch, char *dst)
{
    uint8_t *p = (uint8_t *)dst;
    // Chooses the shortest form that holds the value, one to four bytes, so dst needs room for
    // four. U+20AC takes the three-byte branch and becomes E2 82 AC. No value is rejected here,
    // which is why HUX_GetKeyName runs IsCharacter beforehand.
    if (ch < 0x80) {
        *p++ = (uint8_t)ch;
    } else if (ch < 0x800) {
        *p++ = (uint8_t)(0xC0 | (ch >> 6));
        *p++ = (uint8_t)(0x80 | (ch & 0x3F));
    } else if (ch <= 0xFFFF) {
        *p++ = (uint8_t)(0xE0 | (ch >> 12));
        *p++ = (uint8_t)(0x80 | ((ch >> 6) & 0x3F));
        *p++ = (uint8_t)(0x80 | (ch & 0x3F));
    } else {
        *p++ = (uint8_t)(0xF0 | ((ch >> 18) & 0x07));
        *p++ = (uint8_t)(0x80 | ((ch >> 12) & 0x3F));
        *p++ = (uint8_t)(0x80 | ((ch >> 6) & 0x3F));
        *p++ = (uint8_t)(0x80 | (ch & 0x3F));
    }
    return (char *)p;
}

const char *HUX_GetScancodeName(HUX_Scancode scancode)
{
    if (!IsValidScancode(scancode)) {
        HUX_InvalidParamError("scancode");
        return "";
    }
    // A valid scancode without a name gives "" with no error, so callers never receive null.
    const char *name = scancode_names[scancode];
    return name ? name : "";
}

HUX_Scancode HUX_GetScancodeFromName(const char *name)
{
    if (name && *name) {
        // The first match in scancode order wins and case is ignored: "return" gives 40, not 158.
        // Null slots are passed over before the comparison.
        for (HUX_Scancode s = 0; s < HUX_NUM_SCANCODES; ++s) {
            if (scancode_names[s] && HUX_strcasecmp(name, scancode_names[s]) == 0) {
                return s;
            }
        }
    }
    HUX_InvalidParamError("name");
    return HUX_SCANCODE_UNKNOWN;
}

const char *HUX_GetKeyName(HUX_Keycode key)
{
    // The scancode bit marks keys that type no character: 0x40000039 loses the bit, leaving 57,
    // "CapsLock".
    if (key & HUX_SCANCODE_MASK) {
        return HUX_GetScancodeName((HUX_Scancode)(key & ~HUX_SCANCODE_MASK));
    }
    const HUX_Scancode control = ScancodeOfControlKey(key);
    if (control != HUX_SCANCODE_UNKNOWN) {
        return HUX_GetScancodeName(control);
    }
    if (!IsCharacter(key)) {
        HUX_InvalidParamError("key");
        return "";
    }
    // Letters are shown as on the key caps, 'a' as "A"; HUX_GetKeyFromName undoes this. Only ASCII
    // letters change, so "é" stays lower case.
    if (key >= 'a' && key <= 'z') {
        key -= 'a' - 'A';
    }
    // At most four bytes and the terminator go into the shared buffer. The next call for a
    // character key overwrites it, so a caller that keeps the name must copy it.
    char *end = HUX_UCS4ToUTF8((uint32_t)key, key_name);
    *end = '\0';
    return key_name;
}

HUX_Keycode HUX_GetKeyFromName(const char *name)
{
    if (!name) {
        return 0;
    }
    const size_t length = HUX_strlen(name);
    const uint8_t first = (uint8_t)name[0];
    // Tested before the length, so a lone lead byte such as C3 goes to DecodeSequence and yields 0
    // instead of being taken as a character.
    if (first >= 0xC0) {
        return DecodeSequence(name, length);
    }
    // One character needs no table: "A" gives 'a' and "5" gives '5', even if the scancode names
    // have been changed.
    if (length == 1) {
        return (first >= 'A' && first <= 'Z') ? first + ('a' - 'A') : first;
    }
    const HUX_Scancode scancode = HUX_GetScancodeFromName(name);
    // "Return" finds 40 and gives '\r'; "capslock" finds 57 and gives 0x40000039. The built-in
    // keymap answers here, not one installed by HUX_SetKeymap. An empty name also arrives here and
    // gives 0 with an error set, whereas null returned 0 without one.
    return scancode == HUX_SCANCODE_UNKNOWN ? 0 : DEFAULT_KEYMAP[scancode];
}
