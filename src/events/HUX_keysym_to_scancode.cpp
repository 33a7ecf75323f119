/* Scancodes of X keysyms, through the Linux key code they stand for. */
#include "HUX_internal.h"

#include "HUX_keysym_c.h"
#include "HUX_scancode_tables_c.h"

namespace {

// Turns an X keysym, with the X key code as a hint, into a scancode. A short table of direct
// answers is consulted first; other keysyms are reduced to a Linux key code, which the shared
// Linux scancode table then translates. That reduction tries the cheapest and most exact evidence
// first: a code embedded in the keysym, then the position hinted by the key code, then searches by
// keysym alone. The tables are constant and nothing is kept between calls, so the result depends
// on the two arguments and the tables alone.
struct KeysymScancode {
    uint32_t keysym;
    HUX_Scancode scancode;
};

// Stores the key code explicitly, which suits sparse, high codes: 0x20AC maps to 435, far past the
// end of the array that is indexed by key code.
struct KeysymLinuxKeycode {
    uint32_t keysym;
    int linux_keycode;
};

/* Keysyms whose key is not the one their Linux key code names, searched
   first; the rest, searched last, have no place in the array below. */
constexpr KeysymScancode KEYSYM_TO_SCANCODE[] = {
    {0xFF9C, 89},      {0xFF99, 90},      {0xFF9B, 91},      {0xFF96, 92},      {0xFF9D, 93},      {0xFF98, 94},
    {0xFF95, 95},      {0xFF97, 96},      {0xFF9A, 97},      {0xFF9E, 98},      {0xFF9F, 99},      {0xFF62, 116},
    {0xFFEE, 101},     {0xFE03, 230},     {0xFFEB, 227},     {0xFFEC, 231},     {0xFF7E, 257},     {0x1008FF65, 118},
    {0x1008FF81, 104}, {0x1008FF45, 105}, {0x1008FF46, 106}, {0x1008FF47, 107}, {0x1008FF48, 108}, {0x1008FF49, 109},
};

constexpr KeysymLinuxKeycode EXTENDED_LINUX_KEYCODE_KEYSYMS[] = {
    {0x1008FF2C, 162}, {0x1008FF68, 181}, {0xFF66, 182},     {0x1008FF4B, 204}, {0x1008FF59, 227}, {0x1008FF04, 228},
    {0x1008FF06, 229}, {0x1008FF05, 230}, {0x1008FF7B, 231}, {0x1008FF72, 232}, {0x1008FF90, 233}, {0x1008FF77, 234},
    {0x1008FF5B, 235}, {0x1008FF93, 236}, {0x1008FF94, 237}, {0x1008FF95, 238}, {0x1008FF96, 239}, {0x1008FE22, 241},
    {0x1008FE23, 242}, {0x1008FF07, 243}, {0x1008FFB4, 246}, {0x1008FFB5, 247}, {0x1008FFB2, 248}, {0x1008FF9C, 371},
    {0x1008FFB8, 372}, {0x1008FF87, 393}, {0x1008FF20, 397}, {0x1008FF99, 410}, {0x1008FF5E, 417}, {0x1008FF8B, 418},
    {0x1008FF8C, 419}, {0x1008FF89, 421}, {0x1008FF5C, 423}, {0x1008FF69, 427}, {0x1008FF8E, 430}, {0x1008FF61, 433},
    {0x24, 434},       {0x20AC, 435},     {0x1008FF9D, 436}, {0x1008FF9E, 437}, {0xFFF1, 497},     {0xFFF2, 498},
    {0xFFF3, 499},     {0xFFF4, 500},     {0xFFF5, 501},     {0xFFF6, 502},     {0xFFF7, 503},     {0xFFF8, 504},
    {0xFFF9, 505},     {0xFFF1, 506},     {0x1008FFA9, 530}, {0x1008FFB0, 531}, {0x1008FFB1, 532}, {0x1008FFB7, 561},
    {0xFE08, 584},
};

/* The keysym of every Linux key code on a US layout; 0 where none. */
constexpr uint32_t LINUX_KEYCODE_KEYSYMS[] = {
    0,          0xFF1B,     0x31,       0x32,       0x33,       0x34,       0x35,       0x36,       /* 0 */
    0x37,       0x38,       0x39,       0x30,       0x2D,       0x3D,       0xFF08,     0xFF09,     /* 8 */
    0x71,       0x77,       0x65,       0x72,       0x74,       0x79,       0x75,       0x69,       /* 16 */
    0x6F,       0x70,       0x5B,       0x5D,       0xFF0D,     0xFFE3,     0x61,       0x73,       /* 24 */
    0x64,       0x66,       0x67,       0x68,       0x6A,       0x6B,       0x6C,       0x3B,       /* 32 */
    0x27,       0x60,       0xFFE1,     0x5C,       0x7A,       0x78,       0x63,       0x76,       /* 40 */
    0x62,       0x6E,       0x6D,       0x2C,       0x2E,       0x2F,       0xFFE2,     0xFFAA,     /* 48 */
    0xFFE9,     0x20,       0xFFE5,     0xFFBE,     0xFFBF,     0xFFC0,     0xFFC1,     0xFFC2,     /* 56 */
    0xFFC3,     0xFFC4,     0xFFC5,     0xFFC6,     0xFFC7,     0xFF7F,     0xFF14,     0xFFB7,     /* 64 */
    0xFFB8,     0xFFB9,     0xFFAD,     0xFFB4,     0xFFB5,     0xFFB6,     0xFFAB,     0xFFB1,     /* 72 */
    0xFFB2,     0xFFB3,     0xFFB0,     0xFFAE,     0,          0,          0x3C,       0xFFC8,     /* 80 */
    0xFFC9,     0,          0xFF26,     0xFF25,     0xFF23,     0xFF27,     0xFF22,     0,          /* 88 */
    0xFF8D,     0xFFE4,     0xFFAF,     0xFF15,     0xFFEA,     0xFF0A,     0xFF50,     0xFF52,     /* 96 */
    0xFF55,     0xFF51,     0xFF53,     0xFF57,     0xFF54,     0xFF56,     0xFF63,     0xFFFF,     /* 104 */
    0,          0x1008FF12, 0x1008FF11, 0x1008FF13, 0x1008FF2A, 0xFFBD,     0xB1,       0xFF13,     /* 112 */
    0x1008FF4A, 0xFFAC,     0xFF31,     0xFF34,     0,          0xFFE7,     0xFFE8,     0xFF67,     /* 120 */
    0,          0xFF66,     0x1005FF70, 0xFF65,     0x1005FF71, 0x1008FF57, 0x1008FF6B, 0x1008FF6D, /* 128 */
    0xFF68,     0x1008FF58, 0xFF6A,     0xFF67,     0x1008FF1D, 0,          0x1008FF2F, 0x1008FF2B, /* 136 */
    0x1008FF5D, 0x1008FF7B, 0,          0x1008FF8A, 0x1008FF41, 0x1008FF42, 0x1008FF2E, 0x1008FF5A, /* 144 */
    0x1008FF2D, 0x1008FF74, 0x1008FF7F, 0x1008FF19, 0x1008FF30, 0x1008FF33, 0x1008FF26, 0x1008FF27, /* 152 */
    0,          0x1008FF2C, 0x1008FF2C, 0x1008FF17, 0x1008FF14, 0x1008FF16, 0x1008FF15, 0x1008FF1C, /* 160 */
    0x1008FF3E, 0x1008FF6E, 0,          0x1008FF81, 0x1008FF18, 0x1008FF73, 0x1008FF56, 0,          /* 168 */
    0,          0x1008FF78, 0x1008FF79, 0,          0,          0x1008FF68, 0xFF66,     0xFFCA,     /* 176 */
    0xFFCB,     0xFFCC,     0xFFCD,     0xFFCE,     0xFFCF,     0xFFD0,     0xFFD1,     0xFFD2,     /* 184 */
    0xFFD3,     0xFFD4,     0xFFD5,     0,          0,          0,          0,          0,          /* 192 */
    0x1008FF14, 0x1008FF31, 0x1008FF43, 0x1008FF44, 0x1008FF4B, 0x1008FFA7, 0x1008FF56, 0x1008FF14, /* 200 */
    0x1008FF97, 0,          0xFF61,     0,          0x1008FF8F, 0x1008FFB6, 0,          0x1008FF19, /* 208 */
    0x1008FF8E, 0x1008FF1B, 0x1008FF5F, 0x1008FF3C, 0x1008FF5E, 0x1008FF36, 0,          0xFF69,     /* 216 */
    0x1008FF03, 0x1008FF02, 0x1008FF32, 0x1008FF59, 0x1008FF04, 0x1008FF06, 0x1008FF05, 0x1008FF7B, /* 224 */
    0x1008FF72, 0x1008FF90, 0x1008FF77, 0x1008FF5B, 0x1008FF93, 0x1008FF94, 0x1008FF95, 0x1008FF96, /* 232 */
    0,          0x1008FE22, 0x1008FE23, 0x1008FF07, 0x100810F4, 0x100810F5, 0x1008FFB4, 0x1008FFB5, /* 240 */
};

static_assert(HUX_arraysize(KEYSYM_TO_SCANCODE) == 24);
static_assert(HUX_arraysize(EXTENDED_LINUX_KEYCODE_KEYSYMS) == 55);
// Position is meaning in this array: the index is the Linux key code, so a dropped or added
// element would shift the codes after it. The check catches a changed count, with 247 as the last
// code, but not two swapped entries.
static_assert(HUX_arraysize(LINUX_KEYCODE_KEYSYMS) == 248);

/* Keysyms in this range carry a Linux key code in their low bits. */
constexpr uint32_t LINUX_KEYCODE_KEYSYM_FIRST = 0x10081000;
constexpr uint32_t LINUX_KEYCODE_KEYSYM_LAST = 0x10081FFF;

/* X key codes are Linux key codes plus 8. */
constexpr uint32_t X_KEYCODE_OFFSET = 8;

// Gives the Linux key code for a keysym, or 0 when no step finds one. The keycode argument only
// helps to choose among candidates; a wrong or absent one still leaves the searches by keysym.
int LinuxKeycodeFromKeysym(uint32_t keysym, uint32_t keycode)
{
    // The offset within the range is the key code itself, so no table is needed: 0x100810F4 gives
    // 0xF4, or 244, the index where the array also holds that keysym.
    if (keysym >= LINUX_KEYCODE_KEYSYM_FIRST && keysym <= LINUX_KEYCODE_KEYSYM_LAST) {
        return (int)(keysym - LINUX_KEYCODE_KEYSYM_FIRST);
    }
    // For a key code below 8 the unsigned subtraction wraps to a huge number; the tests below
    // discard it before it can index the array.
    const uint32_t guess = keycode - X_KEYCODE_OFFSET;
    // Settles keysyms that occur at several positions. 0x1008FF14 stands at 164, 200 and 207: with
    // X key code 208 the guess is 200 and is confirmed, while the search below would stop at 164.
    // The guess counts only if the keysym agrees, because a user's layout may put another symbol
    // on that key.
    if (keycode >= X_KEYCODE_OFFSET && guess < HUX_arraysize(LINUX_KEYCODE_KEYSYMS) &&
        LINUX_KEYCODE_KEYSYMS[guess] == keysym) {
        return (int)guess;
    }
    // Without a confirmed guess the lowest index wins, so the order of duplicates matters: 0xFF67
    // stands at 127 and 139 and gives 127 here.
    for (size_t i = 0; i < HUX_arraysize(LINUX_KEYCODE_KEYSYMS); ++i) {
        if (LINUX_KEYCODE_KEYSYMS[i] == keysym) {
            return (int)i;
        }
    }
    // Comes after the array, so a keysym present in both takes its code from the array. Within
    // this table the first entry for a keysym wins.
    for (const KeysymLinuxKeycode &entry : EXTENDED_LINUX_KEYCODE_KEYSYMS) {
        if (entry.keysym == keysym) {
            return entry.linux_keycode;
        }
    }
    return 0;
}

}  // namespace

HUX_INTERNAL HUX_Scancode HUX_GetScancodeFromKeySym(uint32_t keysym, uint32_t keycode)
{
    // Has to precede the Linux lookup, because some of these keysyms would get a different answer
    // there: 0x1008FF81 is in the array at 171, but here it gives scancode 104 directly. The
    // keypad's navigation keysyms are also settled here: 0xFF9C, the keypad End, gives 89, the
    // same key as keypad 1, whatever the Num Lock state.
    for (const KeysymScancode &entry : KEYSYM_TO_SCANCODE) {
        if (entry.keysym == keysym) {
            return entry.scancode;
        }
    }
    // The array lists letters in lower case, so a shifted letter would match nothing without this
    // step. 'A' (0x41) becomes 0x61, found at index 30, which X key code 38 also points to.
    // Folding must happen before the call below, since the guess compares the keysym too.
    if (keysym >= 'A' && keysym <= 'Z') {
        keysym += 'a' - 'A';
    }
    // The key code is an intermediate step, not a scancode: the letter 'a' has Linux code 30,
    // while scancode 30 is the digit 1 in the key names. A keysym that matched nothing is passed
    // on as code 0.
    return HUX_GetScancodeFromTable(HUX_SCANCODE_TABLE_LINUX, LinuxKeycodeFromKeysym(keysym, keycode));
}
