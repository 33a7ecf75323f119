/* The key-code tables, one per keyboard system; 0 where a key has no
   scancode. */
#include "HUX_internal.h"

#include "HUX_scancode_tables_c.h"

namespace {

// The key code is the index and the trailing comments give the index of each row's first entry, so
// the order of the numbers is the data. Code 0 gives 4 and code 10 gives 100. Several codes may
// share one scancode: 54 and 63 both give 231, so the table cannot be turned round into a unique
// reverse map.
constexpr HUX_Scancode DARWIN_SCANCODE_TABLE[] = {
    4,   22,  7,  9,  11, 10, 29,  27,  6,   25,  100, 5,   20,  26,  8,   21,  /* 0 */
    28,  23,  30, 31, 32, 33, 35,  34,  46,  38,  36,  45,  37,  39,  48,  18,  /* 16 */
    24,  47,  12, 19, 40, 15, 13,  52,  14,  51,  49,  54,  56,  17,  16,  55,  /* 32 */
    43,  44,  53, 42, 88, 41, 231, 227, 225, 57,  226, 224, 229, 230, 228, 231, /* 48 */
    108, 99,  0,  85, 0,  87, 0,   83,  128, 129, 127, 84,  88,  0,   86,  109, /* 64 */
    110, 103, 98, 89, 90, 91, 92,  93,  94,  95,  0,   96,  97,  137, 135, 133, /* 80 */
    62,  63,  64, 60, 65, 66, 145, 68,  144, 70,  107, 71,  0,   67,  101, 69,  /* 96 */
    0,   72,  73, 74, 75, 76, 61,  77,  59,  78,  58,  80,  79,  81,  82,  102, /* 112 */
};

// Covers codes 0 to 255; code 30 gives 4. The zeros from 231 to the end are codes in range without
// a scancode. Some values exceed 255, such as 286 at code 208, so the entry type must be wider
// than a byte.
constexpr HUX_Scancode LINUX_SCANCODE_TABLE[] = {
    0,   41,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  45,  46,  42,  43,  /* 0 */
    20,  26,  8,   21,  23,  28,  24,  12,  18,  19,  47,  48,  40,  224, 4,   22,  /* 16 */
    7,   9,   10,  11,  13,  14,  15,  51,  52,  53,  225, 49,  29,  27,  6,   25,  /* 32 */
    5,   17,  16,  54,  55,  56,  229, 85,  226, 44,  57,  58,  59,  60,  61,  62,  /* 48 */
    63,  64,  65,  66,  67,  83,  71,  95,  96,  97,  86,  92,  93,  94,  87,  89,  /* 64 */
    90,  91,  98,  99,  0,   148, 100, 68,  69,  135, 146, 147, 138, 136, 139, 139, /* 80 */
    88,  228, 84,  154, 230, 0,   74,  82,  75,  80,  79,  77,  81,  78,  73,  76,  /* 96 */
    0,   127, 129, 128, 102, 103, 215, 72,  0,   133, 144, 145, 137, 227, 231, 101, /* 112 */
    120, 121, 0,   122, 0,   124, 0,   125, 126, 123, 117, 118, 266, 0,   282, 0,   /* 128 */
    0,   0,   0,   0,   283, 284, 264, 0,   0,   0,   0,   265, 274, 267, 270, 271, /* 144 */
    0,   281, 281, 258, 261, 259, 260, 0,   285, 0,   0,   0,   269, 273, 0,   0,   /* 160 */
    0,   0,   0,   182, 183, 0,   121, 104, 105, 106, 107, 108, 109, 110, 111, 112, /* 176 */
    113, 114, 115, 0,   0,   0,   0,   0,   261, 0,   0,   0,   0,   0,   0,   261, /* 192 */
    286, 0,   70,  0,   0,   0,   0,   265, 0,   268, 0,   0,   0,   0,   153, 155, /* 208 */
    275, 276, 263, 277, 278, 279, 280, 0,   0,   0,   0,   0,   0,   0,   0,   0,   /* 224 */
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   /* 240 */
};

// Entries 0 to 83 equal those of LINUX_SCANCODE_TABLE. The tables part at code 84, which gives 154
// here, 230 in XFREE86_SCANCODE_TABLE2 and 0 in the Linux one, so a driver that picks the wrong id
// gets most letters right and other keys wrong. This one stops at code 146.
constexpr HUX_Scancode XFREE86_SCANCODE_TABLE[] = {
    0,   41,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  45,  46,  42,  43,  /* 0 */
    20,  26,  8,   21,  23,  28,  24,  12,  18,  19,  47,  48,  40,  224, 4,   22,  /* 16 */
    7,   9,   10,  11,  13,  14,  15,  51,  52,  53,  225, 49,  29,  27,  6,   25,  /* 32 */
    5,   17,  16,  54,  55,  56,  229, 85,  226, 44,  57,  58,  59,  60,  61,  62,  /* 48 */
    63,  64,  65,  66,  67,  83,  71,  95,  96,  97,  86,  92,  93,  94,  87,  89,  /* 64 */
    90,  91,  98,  99,  154, 257, 100, 68,  69,  74,  82,  75,  80,  275, 79,  77,  /* 80 */
    81,  78,  73,  76,  88,  228, 72,  70,  84,  230, 0,   227, 231, 101, 104, 105, /* 96 */
    106, 107, 108, 135, 0,   0,   103, 0,   0,   138, 0,   139, 0,   137, 0,   0,   /* 112 */
    0,   0,   0,   0,   102, 127, 129, 128, 117, 120, 121, 0,   122, 0,   124, 0,   /* 128 */
    125, 126, 123,                                                                  /* 144 */
};

// Close to the Linux table but not a copy: code 128 gives 155 here and 120 there, and code 171
// gives 104 here and 0 there. A change to one table therefore can't simply be carried over to the
// other. The last code is 247.
constexpr HUX_Scancode XFREE86_SCANCODE_TABLE2[] = {
    0,   41,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  45,  46,  42,  43,  /* 0 */
    20,  26,  8,   21,  23,  28,  24,  12,  18,  19,  47,  48,  40,  224, 4,   22,  /* 16 */
    7,   9,   10,  11,  13,  14,  15,  51,  52,  53,  225, 49,  29,  27,  6,   25,  /* 32 */
    5,   17,  16,  54,  55,  56,  229, 85,  226, 44,  57,  58,  59,  60,  61,  62,  /* 48 */
    63,  64,  65,  66,  67,  83,  71,  95,  96,  97,  86,  92,  93,  94,  87,  89,  /* 64 */
    90,  91,  98,  99,  230, 257, 100, 68,  69,  135, 146, 147, 138, 136, 139, 0,   /* 80 */
    88,  228, 84,  70,  230, 0,   74,  82,  75,  80,  79,  77,  81,  78,  73,  76,  /* 96 */
    0,   127, 129, 128, 102, 103, 215, 72,  0,   99,  144, 145, 137, 227, 231, 101, /* 112 */
    155, 121, 0,   122, 0,   124, 0,   125, 126, 123, 117, 118, 266, 0,   282, 0,   /* 128 */
    0,   0,   0,   0,   283, 284, 264, 0,   0,   0,   0,   265, 274, 267, 270, 271, /* 144 */
    0,   281, 281, 258, 261, 259, 260, 0,   285, 0,   0,   104, 269, 273, 0,   0,   /* 160 */
    0,   0,   0,   182, 183, 0,   121, 104, 105, 106, 107, 108, 109, 110, 111, 0,   /* 176 */
    0,   0,   0,   257, 0,   0,   0,   0,   261, 0,   0,   0,   0,   0,   0,   261, /* 192 */
    286, 0,   70,  0,   0,   0,   0,   265, 0,   268, 0,   0,   0,   0,   0,   155, /* 208 */
    275, 276, 263, 277, 278, 279, 280, 0,   0,   0,   0,   0,   0,   0,   0,   0,   /* 224 */
    0,   0,   0,   0,   0,   0,   0,   0,                                           /* 240 */
};

// The shortest table, with codes 0 to 80. Code 30 gives 4 and code 80 gives 69; 4 and 5 are the
// only empty codes.
constexpr HUX_Scancode XVNC_SCANCODE_TABLE[] = {
    224, 228, 225, 229, 0,  0,  226, 230, 44, 39, 30, 31, 32, 33, 34, 35, /* 0 */
    36,  37,  38,  45,  46, 47, 48,  51,  52, 53, 54, 55, 56, 49, 4,  5,  /* 16 */
    6,   7,   8,   9,   10, 11, 12,  13,  14, 15, 16, 17, 18, 19, 20, 21, /* 32 */
    22,  23,  24,  25,  26, 27, 28,  29,  42, 40, 43, 41, 76, 74, 77, 75, /* 48 */
    78,  82,  81,  80,  79, 58, 59,  60,  61, 62, 63, 64, 65, 66, 67, 68, /* 64 */
    69,                                                                   /* 80 */
};

// Keeps the length beside the pointer, because the array size is lost once a table is reached
// through a pointer.
struct ScancodeTableEntry {
    HUX_ScancodeTable id;
    const HUX_Scancode *table;
    int num_entries;
};

// Rows are found by id and not by position, so their order need not follow the enum. HUX_arraysize
// has to be given the array itself, as here. A new table needs an enum value, a row here and a
// size check below.
constexpr ScancodeTableEntry SCANCODE_TABLES[] = {
    {HUX_SCANCODE_TABLE_DARWIN, DARWIN_SCANCODE_TABLE, (int)HUX_arraysize(DARWIN_SCANCODE_TABLE)},
    {HUX_SCANCODE_TABLE_LINUX, LINUX_SCANCODE_TABLE, (int)HUX_arraysize(LINUX_SCANCODE_TABLE)},
    {HUX_SCANCODE_TABLE_XFREE86_1, XFREE86_SCANCODE_TABLE, (int)HUX_arraysize(XFREE86_SCANCODE_TABLE)},
    {HUX_SCANCODE_TABLE_XFREE86_2, XFREE86_SCANCODE_TABLE2, (int)HUX_arraysize(XFREE86_SCANCODE_TABLE2)},
    {HUX_SCANCODE_TABLE_XVNC, XVNC_SCANCODE_TABLE, (int)HUX_arraysize(XVNC_SCANCODE_TABLE)},
};

// The array sizes come from the initializers, so one number lost or added would shift each later
// key code without a compile error. These counts catch that, for example 9 rows of 16 plus 3
// making 147. They do not notice two swapped values.
static_assert(HUX_arraysize(DARWIN_SCANCODE_TABLE) == 128);
static_assert(HUX_arraysize(LINUX_SCANCODE_TABLE) == 256);
static_assert(HUX_arraysize(XFREE86_SCANCODE_TABLE) == 147);
static_assert(HUX_arraysize(XFREE86_SCANCODE_TABLE2) == 248);
static_assert(HUX_arraysize(XVNC_SCANCODE_TABLE) == 81);

}  // namespace

// Searches the rows for the id. num_entries must not be null: it is written on both paths, so a
// caller may pass an uninitialized variable.
HUX_INTERNAL const HUX_Scancode *HUX_GetScancodeTable(HUX_ScancodeTable table, int *num_entries)
{
    for (const ScancodeTableEntry &entry : SCANCODE_TABLES) {
        if (entry.id == table) {
            *num_entries = entry.num_entries;
            // The table is constant static data that lasts as long as the program, so the caller
            // must not free it.
            return entry.table;
        }
    }
    *num_entries = 0;
    return nullptr;
}

HUX_INTERNAL HUX_Scancode HUX_GetScancodeFromTable(HUX_ScancodeTable table, int keycode)
{
    int num_entries;
    const HUX_Scancode *entries = HUX_GetScancodeTable(table, &num_entries);
    // The null test covers an unknown id, and the range test keeps codes from outside the table,
    // negative ones included, from indexing it. With the XVNC table, 80 is the last code accepted
    // and 81 is turned away.
    if (!entries || keycode < 0 || keycode >= num_entries) {
        return HUX_SCANCODE_UNKNOWN;
    }
    // An entry of 0 is returned as it stands, so callers see a gap in the table in the same way as
    // a code beyond its end.
    return entries[keycode];
}
