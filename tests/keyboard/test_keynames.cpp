// Key names, the built-in keymap, the key-code tables and the X keysym
// conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "HUX_internal.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_keysym_c.h"
#include "events/HUX_scancode_tables_c.h"
#include "hux_alloc_check.h"

namespace {

// Table-driven checks of the keyboard naming and conversion functions, comparing each result with
// literal values. One walk over the whole scancode range ties names, default keycodes and both
// reverse lookups together; the remaining tests pin single entries, boundaries and error texts.
// The error string and the scancode names are shared between calls, so tests clear the error
// before checking that a call sets one or leaves none, and the test that renames a scancode puts a
// name back at its end.
std::string Error()
{
    return HUX_GetError();
}

// The scancodes without a name, as ranges.
bool IsUnnamed(int s)
{
    // Both ends are inclusive. The ranges cover 4+1+3+18+11+2+25+221 = 285 of the 512 scancodes,
    // which leaves the 227 named ones that the round trip counts.
    const int ranges[][2] = {{0, 3},     {100, 100}, {130, 132}, {135, 152},
                             {165, 175}, {222, 223}, {232, 256}, {291, 511}};
    for (const auto &r : ranges) {
        if (s >= r[0] && s <= r[1]) return true;
    }
    return false;
}

TEST(KeyNames, EveryScancodeRoundTrips)
{
    int named = 0;
    for (int s = 0; s < HUX_NUM_SCANCODES; ++s) {
        const std::string name = HUX_GetScancodeName(s);
        const HUX_Keycode key = HUX_GetDefaultKeyFromScancode(s);
        // Both directions matter here: a name outside the unnamed ranges must exist, and one
        // inside them must not.
        EXPECT_EQ(name.empty(), IsUnnamed(s)) << s;
        EXPECT_EQ(key == 0, IsUnnamed(s)) << s;
        if (name.empty()) continue;
        ++named;
        // The second "Return" (158) is found as the first.
        const int expected = s == 158 ? 40 : s;
        EXPECT_EQ(HUX_GetScancodeFromName(name.c_str()), expected) << name;
        // Two scancodes share the name "Return", so the keycode of 158 cannot survive the trip
        // through its name and comes back as that of scancode 40.
        EXPECT_EQ(HUX_GetKeyFromName(HUX_GetKeyName(key)), s == 158 ? '\r' : key) << name;
        if (key & HUX_SCANCODE_MASK) {
            // Keycodes with the mask bit carry their scancode in the low bits: CapsLock is
            // scancode 57 (0x39), so its keycode is 0x40000039. Such keys have no character, so
            // key name and scancode name must agree.
            EXPECT_EQ(key, HUX_SCANCODE_TO_KEYCODE(s)) << name;
            EXPECT_EQ(name, HUX_GetKeyName(key));
        }
    }
    EXPECT_EQ(named, 227);
}

TEST(KeyNames, DefaultKeymapHoldsCharacters)
{
    const struct {
        int scancode;
        HUX_Keycode key;
    } cases[] = {
        {4, 'a'},   {29, 'z'},  {30, '1'},        {38, '9'},        {39, '0'},         {40, '\r'},        {41, 27},
        {42, '\b'}, {43, '\t'}, {44, ' '},        {49, '\\'},       {50, '#'},         {52, '\''},        {53, '`'},
        {56, '/'},  {76, 127},  {57, 0x40000039}, {58, 0x4000003A}, {224, 0x400000E0}, {290, 0x40000122},
    };
    HUX_Keycode keymap[HUX_NUM_SCANCODES];
    HUX_GetDefaultKeymap(keymap);
    int characters = 0;
    // Counts the entries that are neither empty nor built from a scancode. The total catches an
    // entry changing kind even when it is missing from the sampled cases.
    for (HUX_Keycode key : keymap) characters += key != 0 && !(key & HUX_SCANCODE_MASK);
    EXPECT_EQ(characters, 54);
    for (const auto &c : cases) {
        EXPECT_EQ(keymap[c.scancode], c.key) << c.scancode;
    }
    // 512 is one past the last valid index, so the lookup must refuse it instead of reading beyond
    // the keymap.
    EXPECT_EQ(HUX_GetDefaultKeyFromScancode(512), 0);
    EXPECT_EQ(Error(), "Parameter 'scancode' is invalid");
}

TEST(KeyNames, KeyNames)
{
    const struct {
        HUX_Keycode key;
        const char *name;
    } cases[] = {
        {0x40000039, "CapsLock"},
        {'a', "A"},
        {'z', "Z"},
        {0xE9, "\xC3\xA9"},
        {'\r', "Return"},
        {'\b', "Backspace"},
        {'\t', "Tab"},
        {27, "Escape"},
        {' ', "Space"},
        {127, "Delete"},
        {'1', "1"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0, ""},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(HUX_GetKeyName(c.key), c.name) << c.key;
    }
    HUX_ClearError();
    // The mask bit sends this keycode to the scancode names, so the error speaks of 'scancode' and
    // not of 'key'.
    EXPECT_STREQ(HUX_GetKeyName(HUX_SCANCODE_TO_KEYCODE(512)), "");
    EXPECT_EQ(Error(), "Parameter 'scancode' is invalid");
    // Keycodes that are no character have no UTF-8 text.
    for (HUX_Keycode key : {INT_MIN, INT_MIN + 1, 0x110000, 0x1FE000, 0xD800, 0xDFFF, 0x3FFFFFFF}) {
        // Clearing inside the loop makes each key set the error itself. These values all lack bit
        // 30, even the negative ones (INT_MIN is 0x80000000), so none of them counts as a scancode
        // key.
        HUX_ClearError();
        EXPECT_STREQ(HUX_GetKeyName(key), "") << key;
        EXPECT_EQ(Error(), "Parameter 'key' is invalid") << key;
    }
}

TEST(KeyNames, KeysFromNames)
{
    // Lookups by name ignore case, and a single character is its own name. In the "\xC3\x29" case,
    // 0xC3 gives 3 << 6 = 0xC0 and 0x29 adds its low six bits, which makes 0xE9.
    const struct {
        const char *name;
        HUX_Keycode key;
    } cases[] = {
        {"a", 'a'},
        {"A", 'a'},
        {"Space", ' '},
        {"Keypad Enter", 0x40000058},
        {"capslock", 0x40000039},
        {"RETURN", '\r'},
        {"\xC3\xA9", 0xE9},
        {"\xE2\x82\xAC", 0x20AC},
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"\xC3", 0},              // a sequence must be whole
        {"\xE2\x82\xAC\x41", 0},  // and alone
        {"\xC3\x29", 0xE9},       // continuation bits taken as they are
        {"#", '#'},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HUX_GetKeyFromName(c.name), c.key) << c.name;
    }
    HUX_ClearError();
    // A null name returns 0 quietly, unlike the empty string below, which returns 0 and sets an
    // error.
    EXPECT_EQ(HUX_GetKeyFromName(nullptr), 0);
    EXPECT_EQ(Error(), "") << "no name is no error";
    // Sequences whose value is no character: past U+10FFFF, a surrogate.
    for (const char *unknown : {"caps lock", "", "NoSuchKey", "\xF7\xBE\x80\x80", "\xF4\x90\x80\x80", "\xED\xA0\x80"}) {
        // The encoded values decode to 0x1FE000, 0x110000 and 0xD800. For the second: 4 << 18 is
        // 0x100000, and 0x10 << 12 adds 0x10000, one past the last code point.
        HUX_ClearError();
        EXPECT_EQ(HUX_GetKeyFromName(unknown), 0) << unknown;
        EXPECT_EQ(Error(), "Parameter 'name' is invalid") << unknown;
    }
}

TEST(KeyNames, ScancodeNamesAndTheirErrors)
{
    HUX_ClearError();
    // Scancode 100 is in range but unnamed, so the empty result comes without an error. That is
    // how a caller tells it from an invalid scancode.
    EXPECT_STREQ(HUX_GetScancodeName(100), "");
    EXPECT_EQ(Error(), "");
    for (int s : {512, -1}) {
        EXPECT_STREQ(HUX_GetScancodeName(s), "");
        EXPECT_EQ(Error(), "Parameter 'scancode' is invalid");
        // Leaves no message behind, so -1 has to produce its own, and so does the null name after
        // the loop.
        HUX_ClearError();
    }
    EXPECT_EQ(HUX_GetScancodeFromName(nullptr), 0);
    EXPECT_EQ(Error(), "Parameter 'name' is invalid");

    // A driver's own name replaces the built-in one, without a copy.
    static const char kName[] = "Ay";
    // The array is static because the library keeps this pointer and not the text; a shorter-lived
    // buffer would leave the name dangling.
    HUX_SetScancodeName(4, kName);
    // 600 is past the scancode range. Nothing is stored for it, and the checks that follow concern
    // only scancode 4.
    HUX_SetScancodeName(600, kName);
    // Compares addresses, not text, which is what shows that no copy was made.
    EXPECT_EQ(HUX_GetScancodeName(4), kName);
    EXPECT_EQ(HUX_GetScancodeFromName("ay"), 4);
    // The name outlives this test, so without this line later tests in the same process would find
    // scancode 4 under "Ay".
    HUX_SetScancodeName(4, "A");
}

TEST(KeyNames, UCS4ToUTF8)
{
    // The values sit on both sides of each change in length: 0x7F takes one byte, 0x80 two, 0x800
    // three and 0x10000 four. For 0x80, 0xC0 | (0x80 >> 6) gives 0xC2 and the empty low six bits
    // give 0x80.
    const struct {
        uint32_t ch;
        const char *utf8;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto &c : cases) {
        char buf[8];
        // The filler is nonzero so that a stray terminator would show up in the byte just after
        // the text.
        std::memset(buf, 0x55, sizeof(buf));
        const char *end = HUX_UCS4ToUTF8(c.ch, buf);
        // The returned pointer is one past the last byte written, so it serves directly as the end
        // of the range.
        EXPECT_EQ(std::string((const char *)buf, end), c.utf8) << c.ch;
        EXPECT_EQ(buf[std::strlen(c.utf8)], 0x55) << "no terminator is written";
    }
}

TEST(ScancodeTables, SizesAndEntries)
{
    const struct {
        HUX_ScancodeTable id;
        int count;
        int first, last;  // entries 0 and count - 1
    } tables[] = {
        {HUX_SCANCODE_TABLE_DARWIN, 128, 4, 102},    {HUX_SCANCODE_TABLE_LINUX, 256, 0, 0},
        {HUX_SCANCODE_TABLE_XFREE86_1, 147, 0, 123}, {HUX_SCANCODE_TABLE_XFREE86_2, 248, 0, 0},
        {HUX_SCANCODE_TABLE_XVNC, 81, 224, 69},
    };
    for (const auto &t : tables) {
        // Starts at an impossible count, so a call that forgets to fill it in fails the
        // comparison.
        int count = -1;
        const HUX_Scancode *table = HUX_GetScancodeTable(t.id, &count);
        // Stops the test here on null, because the next checks index the table.
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(count, t.count);
        EXPECT_EQ(table[0], t.first);
        EXPECT_EQ(table[count - 1], t.last);
        // The count itself is the first index past the end; it and -1 must both give 0 without a
        // read outside the table.
        EXPECT_EQ(HUX_GetScancodeFromTable(t.id, count), 0);
        EXPECT_EQ(HUX_GetScancodeFromTable(t.id, -1), 0);
    }
    int count = -1;
    EXPECT_EQ(HUX_GetScancodeTable((HUX_ScancodeTable)5, &count), nullptr);
    EXPECT_EQ(count, 0);
    // Key code 30 is scancode 4 in the Linux table, so the 0 here has to come from the unknown
    // table id.
    EXPECT_EQ(HUX_GetScancodeFromTable((HUX_ScancodeTable)5, 30), 0);

    const struct {
        HUX_ScancodeTable id;
        int keycode;
        HUX_Scancode scancode;
    } entries[] = {
        {HUX_SCANCODE_TABLE_LINUX, 30, 4},       {HUX_SCANCODE_TABLE_LINUX, 28, 40},
        {HUX_SCANCODE_TABLE_LINUX, 125, 227},    {HUX_SCANCODE_TABLE_LINUX, 226, 263},
        {HUX_SCANCODE_TABLE_XFREE86_1, 85, 257}, {HUX_SCANCODE_TABLE_XFREE86_2, 171, 104},
        {HUX_SCANCODE_TABLE_DARWIN, 53, 41},     {HUX_SCANCODE_TABLE_XVNC, 59, 41},
    };
    for (const auto &e : entries) {
        EXPECT_EQ(HUX_GetScancodeFromTable(e.id, e.keycode), e.scancode) << e.id << " " << e.keycode;
    }
}

TEST(Keysyms, Scancodes)
{
    // X keycodes are Linux key codes plus 8: keycode 38 is Linux code 30, which the Linux table
    // maps to scancode 4. Where the keycode is 0, the keysym alone has to decide.
    const struct {
        uint32_t keysym, keycode;
        HUX_Scancode scancode;
    } cases[] = {
        {0x61, 38, 4},            // "a" on its key
        {0x61, 9, 4},             // on a key that holds another keysym: found by search
        {0x41, 0, 4},             // upper case is lower case
        {0xFF9C, 0, 89},          // keypad End is keypad 1
        {0x1008FF65, 0, 118},     // Menu
        {0xFF0D, 36, 40},         // Return
        {0x10081000 + 30, 0, 4},  // a Linux key code in the keysym
        {0x1008FF2C, 0, 281},     // Eject, first of two key codes
        {0x1008FF9C, 0, 0},       // a key code beyond the Linux table
        {0x12345678, 0, 0},
        {0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HUX_GetScancodeFromKeySym(c.keysym, c.keycode), c.scancode) << std::hex << c.keysym;
    }
}

TEST(Keysyms, UnicodeCodePoints)
{
    // Keysyms from 0x1000000 up carry the code point in their low bits, so 0x1000041 is 0x41.
    // Older ones need a table, such as 0x1A1 for 0x104. Function keys like 0xFF08, gaps like 0x1A4
    // and values past the Unicode range give 0.
    const struct {
        uint32_t keysym, ucs4;
    } cases[] = {
        {0x20AC, 0x20AC}, {0x1000041, 0x41}, {0x1A1, 0x104}, {0x590, 0x6F0}, {0x41, 0x41},    {0xFF, 0xFF},
        {0x13BC, 0x152},  {0x7A1, 0x386},    {0x6C1, 0x430}, {0xFF08, 0},    {0xEA1, 0x1101}, {0x14B2, 0x531},
        {0x15D0, 0x10D0}, {0x1E9F, 0x303},   {0x680, 0x492}, {0, 0},         {0x1A4, 0},      {0x2FFFFFF, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HUX_KeySymToUcs4(c.keysym), c.ucs4) << std::hex << c.keysym;
    }
    // A hole just before 0x590, whose own value is 0x6F0; checking every keysym in it guards the
    // edge of that block.
    for (uint32_t keysym = 0x58A; keysym <= 0x58F; ++keysym) {
        EXPECT_EQ(HUX_KeySymToUcs4(keysym), 0u) << std::hex << keysym;
    }
}

}  // namespace
