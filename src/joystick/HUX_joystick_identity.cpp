/* Who a joystick is: its GUID, its display name, and the device kinds that
   vendor, product, name and GUID tell. */
#include "HUX_internal.h"

#include "HUX_gamecontroller_c.h"
#include "HUX_sysjoystick.h"
#include "controller_type.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "joystick/hidapi/HUX_hidapijoystick_c.h"

namespace {

/* GUID layout: byte offsets of the 16-bit little-endian fields. */
constexpr int GUID_BUS = 0;
constexpr int GUID_CRC = 2;
constexpr int GUID_VENDOR = 4;
// The two zero fields stay 0 in the vendor and product form. In the name form they lie inside the
// text, which is how HUX_GetJoystickGUIDInfo tells the two forms apart.
constexpr int GUID_ZERO1 = 6;
constexpr int GUID_PRODUCT = 8;
constexpr int GUID_ZERO2 = 10;
constexpr int GUID_VERSION = 12;
constexpr int GUID_SIGNATURE = 14;
constexpr int GUID_DRIVER_DATA = 15;
/* The name form: the name from the vendor field on. */
constexpr int GUID_NAME = GUID_VENDOR;
/* Buses from here on name no bus. */
constexpr uint16_t GUID_FIRST_NON_BUS = 0x20;

// Builds the value byte by byte, so the result does not depend on the byte order of the machine:
// the bytes 5e 04 read as 0x045e.
uint16_t ReadLE16(const HUX_JoystickGUID &guid, int offset)
{
    return (uint16_t)(guid.data[offset] | guid.data[offset + 1] << 8);
}

// The counterpart of ReadLE16. It touches just the two bytes at offset and keeps whatever the rest
// of the GUID holds.
void WriteLE16(HUX_JoystickGUID &guid, int offset, uint16_t value)
{
    guid.data[offset] = (uint8_t)value;
    guid.data[offset + 1] = (uint8_t)(value >> 8);
}

// The casts come before the shift: a 16-bit vendor would otherwise be promoted to a signed int,
// and one of 0x8000 or more would be shifted into its sign bit. 0x046d and 0xc294 give 0x046dc294.
// The result is a constant expression for constant ids, so it can also serve as a case label.
#define VIDPID(vendor, product) ((uint32_t)(vendor) << 16 | (uint32_t)(product))

// Consulted by HUX_JoystickAxesCenteredAtZero for devices whose axis count is not two.
constexpr uint32_t ZERO_CENTERED_JOYSTICKS[] = {
    VIDPID(0x0e8f, 0x3013), /* HuiJia SNES USB adapter */
    VIDPID(0x05a0, 0x3232), /* 8Bitdo Zero Gamepad */
};

// The product lists are searched from start to end for an exact match, so neither the order of the
// entries nor a repeated one changes the answer.
constexpr uint32_t WHEEL_JOYSTICKS[] = {
    VIDPID(0x046d, 0xc294), VIDPID(0x046d, 0xc295), VIDPID(0x046d, 0xc298), VIDPID(0x046d, 0xc299),
    VIDPID(0x046d, 0xc29a), VIDPID(0x046d, 0xc29b), VIDPID(0x046d, 0xc24f), VIDPID(0x046d, 0xc260),
    VIDPID(0x046d, 0xc261), VIDPID(0x046d, 0xc262), VIDPID(0x046d, 0xc26e), VIDPID(0x046d, 0xca03),
    VIDPID(0x044f, 0xb65d), VIDPID(0x044f, 0xb66d), VIDPID(0x044f, 0xb677), VIDPID(0x044f, 0xb696),
    VIDPID(0x044f, 0xb66e), VIDPID(0x044f, 0xb66f), VIDPID(0x044f, 0xb66d), VIDPID(0x044f, 0xb65e),
    VIDPID(0x044f, 0xb664), VIDPID(0x044f, 0xb669),
};

// HUX_GetJoystickGUIDType asks for wheels, arcade sticks, flight sticks and throttles in that
// order, so an id put on two of these lists gets the kind tested first.
constexpr uint32_t ARCADESTICK_JOYSTICKS[] = {
    VIDPID(0x0079, 0x181a), VIDPID(0x0079, 0x181b), VIDPID(0x0c12, 0x0ef6), VIDPID(0x0e6f, 0x0109),
    VIDPID(0x0f0d, 0x0016), VIDPID(0x0f0d, 0x001b), VIDPID(0x0f0d, 0x0063), VIDPID(0x0f0d, 0x006a),
    VIDPID(0x0f0d, 0x0078), VIDPID(0x0f0d, 0x008a), VIDPID(0x0f0d, 0x008c), VIDPID(0x0f0d, 0x00aa),
    VIDPID(0x0f0d, 0x00ed), VIDPID(0x0f0d, 0x011c), VIDPID(0x0f0d, 0x011e), VIDPID(0x0f0d, 0x0184),
    VIDPID(0x1532, 0x0a00), VIDPID(0x1bad, 0xf03d), VIDPID(0x1bad, 0xf502), VIDPID(0x1bad, 0xf504),
    VIDPID(0x1bad, 0xf506), VIDPID(0x20d6, 0xa715), VIDPID(0x24c6, 0x5000), VIDPID(0x24c6, 0x5501),
    VIDPID(0x24c6, 0x550e), VIDPID(0x2c22, 0x2300), VIDPID(0x2c22, 0x2302), VIDPID(0x2c22, 0x2303),
    VIDPID(0x2c22, 0x2500), VIDPID(0x2c22, 0x2502), VIDPID(0x2c22, 0x2503),
};

constexpr uint32_t FLIGHTSTICK_JOYSTICKS[] = {
    VIDPID(0x044f, 0x0402), VIDPID(0x0738, 0x2221), VIDPID(0x044f, 0xb10a),
    VIDPID(0x046d, 0xc215), VIDPID(0x231d, 0x0126), VIDPID(0x231d, 0x0127),
};

constexpr uint32_t THROTTLE_JOYSTICKS[] = {
    VIDPID(0x044f, 0x0404),
    VIDPID(0x0738, 0xa221),
};

/* Keyboards, mice, tablets and other devices with joystick-like controls. */
constexpr uint32_t JOYSTICK_BLACKLIST[] = {
    VIDPID(0x045e, 0x009d), VIDPID(0x045e, 0x00b0), VIDPID(0x045e, 0x00b4), VIDPID(0x045e, 0x0730),
    VIDPID(0x045e, 0x0745), VIDPID(0x045e, 0x0748), VIDPID(0x045e, 0x0750), VIDPID(0x045e, 0x0768),
    VIDPID(0x045e, 0x0773), VIDPID(0x045e, 0x07a5), VIDPID(0x045e, 0x07b2), VIDPID(0x045e, 0x0800),
    VIDPID(0x046d, 0xc30a), VIDPID(0x04d9, 0xa0df), VIDPID(0x056a, 0x0010), VIDPID(0x056a, 0x0011),
    VIDPID(0x056a, 0x0012), VIDPID(0x056a, 0x0013), VIDPID(0x056a, 0x0014), VIDPID(0x056a, 0x0015),
    VIDPID(0x056a, 0x0016), VIDPID(0x056a, 0x0017), VIDPID(0x056a, 0x0018), VIDPID(0x056a, 0x0019),
    VIDPID(0x056a, 0x00d1), VIDPID(0x056a, 0x030e), VIDPID(0x09da, 0x054f), VIDPID(0x09da, 0x1410),
    VIDPID(0x09da, 0x3043), VIDPID(0x09da, 0x31b5), VIDPID(0x09da, 0x3997), VIDPID(0x09da, 0x3f8b),
    VIDPID(0x09da, 0x51f4), VIDPID(0x09da, 0x5589), VIDPID(0x09da, 0x7b22), VIDPID(0x09da, 0x7f2d),
    VIDPID(0x09da, 0x8090), VIDPID(0x09da, 0x9033), VIDPID(0x09da, 0x9066), VIDPID(0x09da, 0x9090),
    VIDPID(0x09da, 0x90c0), VIDPID(0x09da, 0xf012), VIDPID(0x09da, 0xf32a), VIDPID(0x09da, 0xf613),
    VIDPID(0x09da, 0xf624), VIDPID(0x1b1c, 0x1b3c), VIDPID(0x1d57, 0xad03), VIDPID(0x1e7d, 0x2e4a),
    VIDPID(0x20a0, 0x422d), VIDPID(0x2516, 0x001f), VIDPID(0x2516, 0x0028), VIDPID(0x04d9, 0x8008),
    VIDPID(0x04d9, 0x8009), VIDPID(0x04d9, 0xa292), VIDPID(0x04d9, 0xa293), VIDPID(0x1532, 0x0266),
    VIDPID(0x1532, 0x0282), VIDPID(0x26ce, 0x01a2), VIDPID(0x20d6, 0x0002),
};

/* Mice that report a joystick; listed only when "HUX_JOYSTICK_ROG_CHAKRAM" is on. */
constexpr uint32_t ROG_CHAKRAM_LIST[] = {
    VIDPID(0x0b05, 0x1958), VIDPID(0x0b05, 0x18e3), VIDPID(0x0b05, 0x18e5),
    VIDPID(0x0b05, 0x1a18), VIDPID(0x0b05, 0x1a1a), VIDPID(0x0b05, 0x1a1c),
};

// N is deduced from the array, so the lists need no length constant and no end marker. Passing a
// pointer instead of an array does not compile.
template <size_t N>
bool InList(const uint32_t (&list)[N], uint32_t vidpid)
{
    return std::find(std::begin(list), std::end(list), vidpid) != std::end(list);
}

// Gives 0 for a GUID that carries no ids, such as one in the name form. No product list holds 0,
// so such a device matches none of them.
uint32_t GUIDVidPid(HUX_JoystickGUID guid)
{
    // These may start uninitialized because HUX_GetJoystickGUIDInfo writes each output that is not
    // null, with 0 when there is no id.
    uint16_t vendor, product;
    HUX_GetJoystickGUIDInfo(guid, &vendor, &product, nullptr, nullptr);
    return VIDPID(vendor, product);
}

// True when the kind guessed from the ids is one of those given; a single guess serves the whole
// list.
bool KindIs(uint16_t vendor, uint16_t product, std::initializer_list<EControllerType> kinds)
{
    const EControllerType kind = GuessControllerType(vendor, product);
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Looks at the product alone. Product numbers mean something only within one vendor, so the caller
// has to test the vendor as well.
bool ProductIn(uint16_t product, std::initializer_list<uint16_t> products)
{
    return std::find(products.begin(), products.end(), product) != products.end();
}

bool HasSignature(HUX_JoystickGUID guid, uint8_t signature)
{
    return guid.data[GUID_SIGNATURE] == signature;
}

// A null name contains nothing. The search is case-sensitive and also finds part inside a longer
// word.
bool NameContains(const char *name, const char *part)
{
    return name && HUX_strstr(name, part);
}

/* Maker names shortened at the start of joystick names. */
constexpr struct {
    // Compared without regard to case, and the first matching row wins. A prefix that begins with
    // another one must therefore stand before it: with "HORI CO.,LTD" first, "HORI CO.,LTD. Pad"
    // would become "HORI. Pad".
    const char *prefix;
    // Must not be longer than the prefix, because the name is rewritten in its own buffer. An
    // empty text just drops the prefix.
    const char *replacement;
} replacements[] = {
    {"ASTRO Gaming", "ASTRO"},     {"Bensussen Deutsch & Associates,Inc.(BDA)", "BDA"},
    {"NVIDIA Corporation ", ""},   {"Performance Designed Products", "PDP"},
    {"HORI CO.,LTD.", "HORI"},     {"HORI CO.,LTD", "HORI"},
    {"Mad Catz Inc.", "Mad Catz"}, {"QANBA USA, LLC", "Qanba"},
    {"QANBA USA,LLC", "Qanba"},    {"Unknown ", ""},
};

/* How many leading characters a and b share, in any case. */
int PrefixMatch(const char *a, const char *b)
{
    int matched = 0;
    // Stops at the end of either string, so neither is read past its terminator. The casts keep
    // characters above 127 from reaching HUX_tolower as negative numbers.
    while (a[matched] && b[matched] &&
           HUX_tolower((unsigned char)a[matched]) == HUX_tolower((unsigned char)b[matched])) {
        ++matched;
    }
    return matched;
}

// Returns a pointer into the given text, not a copy, so the result lives only as long as the text.
// A text of spaces alone gives the empty string.
const char *SkipSpaces(const char *text)
{
    while (*text == ' ') {
        ++text;
    }
    return text;
}

/* The name a device without names gets from its kind. */
char *NameFromIds(uint16_t vendor, uint16_t product)
{
    // Without ids there is no kind to look up and no number worth showing.
    if (!vendor && !product) {
        return HUX_strdup("Controller");
    }
    // Asks with for_ui set, so the XInput variants of Switch and PS4 controllers get their
    // readable names too. A kind without a row here, such as a Joy-Con, ends up with the number
    // form.
    switch (HUX_GetJoystickGameControllerTypeFromVIDPID(vendor, product, nullptr, HUX_TRUE)) {
    case HUX_CONTROLLER_TYPE_XBOX360: return HUX_strdup("Xbox 360 Controller");
    case HUX_CONTROLLER_TYPE_XBOXONE: return HUX_strdup("Xbox One Controller");
    case HUX_CONTROLLER_TYPE_PS3: return HUX_strdup("PS3 Controller");
    case HUX_CONTROLLER_TYPE_PS4: return HUX_strdup("PS4 Controller");
    case HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return HUX_strdup("Nintendo Switch Pro Controller");
    case HUX_CONTROLLER_TYPE_PS5: return HUX_strdup("PS5 Controller");
    default: {
        char *name = nullptr;
        // The ids are padded to four digits, for example "0x046d/0x0a1f". On failure the result is
        // a plain null, whatever HUX_asprintf left in name.
        return HUX_asprintf(&name, "0x%.4x/0x%.4x", vendor, product) < 0 ? nullptr : name;
    }
    }
}

/* Trims trailing spaces and collapses inner runs to one space. */
void CleanSpaces(char *name)
{
    // Works in place: out never gets ahead of in, so no character is overwritten before it is
    // read.
    char *out = name;
    for (const char *in = name; *in; ++in) {
        // A space is kept only after a character other than a space that was already written,
        // which drops leading spaces as well. "  A  B " becomes "A B " here, and the loop below
        // removes the last space.
        if (*in != ' ' || (out > name && out[-1] != ' ')) {
            *out++ = *in;
        }
    }
    while (out > name && out[-1] == ' ') {
        --out;
    }
    *out = '\0';
}

// Replaces a known maker name at the very start of the name, in place. The first matching row ends
// the search, so at most one replacement is made.
void ShortenMakerName(char *name)
{
    for (const auto &row : replacements) {
        const size_t prefix_len = HUX_strlen(row.prefix);
        if (HUX_strncasecmp(name, row.prefix, prefix_len) == 0) {
            const size_t replacement_len = HUX_strlen(row.replacement);
            // Keeps the copy within the prefix, so it cannot overwrite the tail that is moved next
            // or run past the buffer.
            if (replacement_len <= prefix_len) {
                HUX_memcpy(name, row.replacement, replacement_len);
                // Source and target may overlap, hence memmove; the + 1 takes the terminator
                // along. In "HORI CO.,LTD. Pad" the prefix has 13 characters and the replacement
                // 4, so the 5 bytes of " Pad" move from offset 13 to offset 4.
                HUX_memmove(name + replacement_len, name + prefix_len, HUX_strlen(name + prefix_len) + 1);
            }
            return;
        }
    }
}

/* "Logitech Logitech Dual Action" becomes "Logitech Dual Action". */
void RemoveRepeatedWord(char *name)
{
    const int len = (int)HUX_strlen(name);
    // Tries each later position k as the start of a second copy of the opening words. The copy
    // need not follow directly: "Xbox Gamepad (Xbox One)" becomes "Gamepad (Xbox One)". Names
    // shorter than three characters never enter the loop.
    for (int k = 1; k + 1 < len; ++k) {
        // Walks back from the longest match to a space, so that only whole words are cut. In
        // "Logitech Logitech Dual Action" k = 9 matches 9 characters; name[9] is a letter, but
        // name[8] is a space, so l is 8.
        for (int l = PrefixMatch(name, name + k); l > 0; --l) {
            if (name[l] == ' ') {
                // Drops the first l characters and the space after them. The len - l bytes include
                // the terminator: 29 - 8 = 21 for the 20 characters of "Logitech Dual Action".
                HUX_memmove(name, name + l + 1, (size_t)(len - l));
                return;
            }
        }
    }
}

}  // namespace

/* GUIDs. */

HUX_INTERNAL HUX_JoystickGUID HUX_CreateJoystickGUID(uint16_t bus, uint16_t vendor, uint16_t product, uint16_t version,
                                                     const char *name, uint8_t driver_signature, uint8_t driver_data)
{
    // Starting from zeros matters: the two zero fields are not written below, and a short name
    // leaves the rest of its space at 0.
    HUX_JoystickGUID guid = {};
    if (!name) {
        name = "";
    }
    WriteLE16(guid, GUID_BUS, bus);
    // The CRC covers the full name, even where the name form below has to cut the text.
    WriteLE16(guid, GUID_CRC, HUX_crc16(0, name, HUX_strlen(name)));

    // Both ids are needed for this form. If either is 0, the other one and the version are not
    // stored, and the name takes their place.
    if (vendor && product) {
        WriteLE16(guid, GUID_VENDOR, vendor);
        WriteLE16(guid, GUID_PRODUCT, product);
        WriteLE16(guid, GUID_VERSION, version);
        guid.data[GUID_SIGNATURE] = driver_signature;
        guid.data[GUID_DRIVER_DATA] = driver_data;
    } else if (driver_signature) {
        // The name gets bytes 4 to 13, that is nine characters and a terminator, so that it cannot
        // run into the signature and driver data behind it.
        HUX_strlcpy((char *)&guid.data[GUID_NAME], name, GUID_SIGNATURE - GUID_NAME);
        guid.data[GUID_SIGNATURE] = driver_signature;
        guid.data[GUID_DRIVER_DATA] = driver_data;
    } else {
        // With no signature to store, the name may also use the last bytes of the GUID.
        HUX_strlcpy((char *)&guid.data[GUID_NAME], name, sizeof(guid.data) - GUID_NAME);
    }
    return guid;
}

HUX_INTERNAL HUX_JoystickGUID HUX_CreateJoystickGUIDForName(const char *name)
{
    // Zero ids and a zero signature select the last branch of HUX_CreateJoystickGUID, the one with
    // the most room for the name.
    return HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_UNKNOWN, 0, 0, 0, name, 0, 0);
}

HUX_INTERNAL void HUX_SetJoystickGUIDVendor(HUX_JoystickGUID *guid, uint16_t vendor)
{
    // Overwrites the field without checking the form. In a name form GUID these bytes are the
    // first two characters of the name, so this setter and those for product and version suit only
    // GUIDs that carry ids.
    WriteLE16(*guid, GUID_VENDOR, vendor);
}

HUX_INTERNAL void HUX_SetJoystickGUIDProduct(HUX_JoystickGUID *guid, uint16_t product)
{
    WriteLE16(*guid, GUID_PRODUCT, product);
}

HUX_INTERNAL void HUX_SetJoystickGUIDVersion(HUX_JoystickGUID *guid, uint16_t version)
{
    WriteLE16(*guid, GUID_VERSION, version);
}

HUX_INTERNAL void HUX_SetJoystickGUIDCRC(HUX_JoystickGUID *guid, uint16_t crc)
{
    // The CRC sits at the same place in both forms, so this works for either. It does not touch a
    // name stored behind it.
    WriteLE16(*guid, GUID_CRC, crc);
}

void HUX_GetJoystickGUIDInfo(HUX_JoystickGUID guid, uint16_t *vendor, uint16_t *product, uint16_t *version,
                             uint16_t *crc16)
{
    const uint16_t bus = ReadLE16(guid, GUID_BUS);
    const bool names_bus = bus < GUID_FIRST_NON_BUS;
    // Stays 0 for everything the GUID does not tell, so a caller reads 0 as "unknown".
    uint16_t ids[4] = {}; /* vendor, product, version, crc */

    // The virtual bus 0xFF lies above the bus limit and has to be admitted by name. The zero
    // fields then rule out the name form: for "Joystick" the bytes at offset 6 are 'y' and 's', so
    // its letters are not taken for ids.
    if ((names_bus || bus == HUX_HARDWARE_BUS_VIRTUAL) && ReadLE16(guid, GUID_ZERO1) == 0 &&
        ReadLE16(guid, GUID_ZERO2) == 0) {
        ids[0] = ReadLE16(guid, GUID_VENDOR);
        ids[1] = ReadLE16(guid, GUID_PRODUCT);
        ids[2] = ReadLE16(guid, GUID_VERSION);
        ids[3] = ReadLE16(guid, GUID_CRC);
    } else if (names_bus) {
        ids[3] = ReadLE16(guid, GUID_CRC); /* the name form */
    }
    // Must keep the order of ids. A null pointer means the caller does not want that value.
    uint16_t *outputs[] = {vendor, product, version, crc16};
    for (int i = 0; i < 4; ++i) {
        if (outputs[i]) {
            *outputs[i] = ids[i];
        }
    }
}

/* Names. */

HUX_INTERNAL char *HUX_CreateJoystickName(uint16_t vendor, uint16_t product, const char *vendor_name,
                                          const char *product_name)
{
    // A name known for the ids beats whatever the device reports. It is returned as a copy,
    // because the caller owns the result, and skips the clean-up below.
    const char *known = GuessControllerName(vendor, product);
    if (known) {
        return HUX_strdup(known);
    }

    // Null counts as empty, and so does a name made only of spaces, which would otherwise pass the
    // tests below and leave a blank name.
    vendor_name = SkipSpaces(vendor_name ? vendor_name : "");
    product_name = SkipSpaces(product_name ? product_name : "");

    char *name = nullptr;
    if (*vendor_name && *product_name) {
        if (HUX_asprintf(&name, "%s %s", vendor_name, product_name) < 0) {
            name = nullptr;
        }
    } else if (*product_name) {
        name = HUX_strdup(product_name);
    } else {
        // Also reached with a vendor name but no product name: the maker alone does not name the
        // device.
        name = NameFromIds(vendor, product);
    }
    // Each of the three ways above can run out of memory, and the clean-up steps read the name
    // without a check.
    if (!name) {
        return nullptr;
    }

    // The order counts. Single spaces let the maker prefixes match, and the shortened maker may
    // then repeat the first word of the product: "HORI CO.,LTD." with "HORI Pad" becomes "HORI
    // HORI Pad" and finally "HORI Pad".
    CleanSpaces(name);
    ShortenMakerName(name);
    RemoveRepeatedWord(name);
    return name;
}

/* Device kinds. */

HUX_INTERNAL HUX_GameControllerType HUX_GetJoystickGameControllerTypeFromVIDPID(uint16_t vendor, uint16_t product,
                                                                                const char *name, HUX_bool for_ui)
{
    // Without ids only the name is left to go by. It has to match one of these exactly, including
    // case.
    if (!vendor && !product) {
        static const char *const switch_names[] = {"Lic Pro Controller", "Nintendo Wireless Gamepad",
                                                   "Wireless Gamepad"};
        for (const char *switch_name : switch_names) {
            if (name && HUX_strcmp(name, switch_name) == 0) {
                return HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO;
            }
        }
        return HUX_CONTROLLER_TYPE_UNKNOWN;
    }

    // These ids are settled here and never reach GuessControllerType, so an entry in this switch
    // overrides its answer.
    switch (VIDPID(vendor, product)) {
    case VIDPID(0x0001, 0x0001): return HUX_CONTROLLER_TYPE_UNKNOWN;
    case VIDPID(0x045e, 0x02fe): return HUX_CONTROLLER_TYPE_XBOXONE;
    case VIDPID(0x1949, 0x0419):
    case VIDPID(0x0171, 0x0419): return HUX_CONTROLLER_TYPE_AMAZON_LUNA;
    case VIDPID(0x18d1, 0x9400): return HUX_CONTROLLER_TYPE_GOOGLE_STADIA;
    case VIDPID(0x057e, 0x2006): return HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT;
    // The name separates devices that share this id. The test finds part of a word, so "SNES
    // Controller" counts as well; a null name gives the right Joy-Con.
    case VIDPID(0x057e, 0x2007):
        return NameContains(name, "NES Controller") ? HUX_CONTROLLER_TYPE_UNKNOWN
                                                    : HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT;
    // One id stands for either side, so the name decides: with "(L)" it is the left one,
    // otherwise, also without a name, the right one.
    case VIDPID(0x057e, 0x200e):
        return NameContains(name, "(L)") ? HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT
                                         : HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT;
    case VIDPID(0x057e, 0x2008): return HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR;
    case VIDPID(0x0955, 0x7210):
    case VIDPID(0x0955, 0x7214): return HUX_CONTROLLER_TYPE_NVIDIA_SHIELD;
    default: break;
    }

    switch (GuessControllerType(vendor, product)) {
    case k_eControllerType_Xbox360: return HUX_CONTROLLER_TYPE_XBOX360;
    case k_eControllerType_XboxOne: return HUX_CONTROLLER_TYPE_XBOXONE;
    case k_eControllerType_PS3: return HUX_CONTROLLER_TYPE_PS3;
    case k_eControllerType_PS4: return HUX_CONTROLLER_TYPE_PS4;
    case k_eControllerType_SwitchPro:
    case k_eControllerType_SwitchInputOnly: return HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO;
    case k_eControllerType_PS5: return HUX_CONTROLLER_TYPE_PS5;
    // The XInput variants are named after their real family only for display. Other callers get
    // unknown and so do not treat them as native Switch or PS4 devices.
    case k_eControllerType_XInputSwitch:
        return for_ui ? HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO : HUX_CONTROLLER_TYPE_UNKNOWN;
    case k_eControllerType_XInputPS4: return for_ui ? HUX_CONTROLLER_TYPE_PS4 : HUX_CONTROLLER_TYPE_UNKNOWN;
    // Takes in kinds that have no counterpart above, such as the Steam ones, not just ids that
    // were not recognized.
    default: return HUX_CONTROLLER_TYPE_UNKNOWN;
    }
}

HUX_INTERNAL HUX_GameControllerType HUX_GetJoystickGameControllerTypeFromGUID(HUX_JoystickGUID guid, const char *name)
{
    // The ids come first and the driver signature is only the fallback, so a PS4 controller seen
    // through XInput is still reported as PS4. A GUID without ids passes 0 and 0, which leaves the
    // name to decide.
    uint16_t vendor, product;
    HUX_GetJoystickGUIDInfo(guid, &vendor, &product, nullptr, nullptr);
    const HUX_GameControllerType type = HUX_GetJoystickGameControllerTypeFromVIDPID(vendor, product, name, HUX_TRUE);
    if (type != HUX_CONTROLLER_TYPE_UNKNOWN) {
        return type;
    }
    if (HUX_IsJoystickXInput(guid)) {
        return HUX_CONTROLLER_TYPE_XBOXONE;
    }
    if (HUX_IsJoystickVirtual(guid)) {
        return HUX_CONTROLLER_TYPE_VIRTUAL;
    }
    if (HUX_IsJoystickHIDAPI(guid)) {
        return HIDAPI_GetGameControllerTypeFromGUID(guid);
    }
    return HUX_CONTROLLER_TYPE_UNKNOWN;
}

HUX_INTERNAL HUX_JoystickType HUX_GetJoystickGUIDType(HUX_JoystickGUID guid)
{
    // XInput devices are settled by their driver data alone. An unlisted sub-type returns unknown
    // at once, without a look at the product lists.
    if (HUX_IsJoystickXInput(guid)) {
        /* The device sub-type of the XInput interface. */
        switch (guid.data[GUID_DRIVER_DATA]) {
        case 1: return HUX_JOYSTICK_TYPE_GAMECONTROLLER;
        case 2: return HUX_JOYSTICK_TYPE_WHEEL;
        case 3: return HUX_JOYSTICK_TYPE_ARCADE_STICK;
        case 4: return HUX_JOYSTICK_TYPE_FLIGHT_STICK;
        case 5: return HUX_JOYSTICK_TYPE_DANCE_PAD;
        case 6:
        case 7:
        case 11: return HUX_JOYSTICK_TYPE_GUITAR;
        case 8: return HUX_JOYSTICK_TYPE_DRUM_KIT;
        case 19: return HUX_JOYSTICK_TYPE_ARCADE_PAD;
        default: return HUX_JOYSTICK_TYPE_UNKNOWN;
        }
    }
    // For these two drivers the byte is taken as a HUX_JoystickType value as it stands, with no
    // range check, so the driver must store a valid one.
    if (HUX_IsJoystickWGI(guid) || HUX_IsJoystickVirtual(guid)) {
        return (HUX_JoystickType)guid.data[GUID_DRIVER_DATA];
    }

    // The lists come before the general tests below, so a listed wheel or stick keeps its special
    // kind instead of being reported as a plain controller.
    const uint32_t vidpid = GUIDVidPid(guid);
    if (HUX_IsJoystickProductWheel(vidpid)) {
        return HUX_JOYSTICK_TYPE_WHEEL;
    }
    if (HUX_IsJoystickProductArcadeStick(vidpid)) {
        return HUX_JOYSTICK_TYPE_ARCADE_STICK;
    }
    if (HUX_IsJoystickProductFlightStick(vidpid)) {
        return HUX_JOYSTICK_TYPE_FLIGHT_STICK;
    }
    if (HUX_IsJoystickProductThrottle(vidpid)) {
        return HUX_JOYSTICK_TYPE_THROTTLE;
    }
    if (HUX_IsJoystickHIDAPI(guid)) {
        return HIDAPI_GetJoystickTypeFromGUID(guid);
    }
    // Splits the number again: 0x046dc294 gives vendor 0x046d and product 0xc294. Any recognized
    // kind is enough to call it a game controller.
    if (GuessControllerType((uint16_t)(vidpid >> 16), (uint16_t)vidpid) != k_eControllerType_Unknown) {
        return HUX_JOYSTICK_TYPE_GAMECONTROLLER;
    }
    return HUX_JOYSTICK_TYPE_UNKNOWN;
}

HUX_INTERNAL HUX_bool HUX_JoystickAxesCenteredAtZero(HUX_Joystick *joystick)
{
    // The axis count must already be set, and joystick must not be null. The GUID is looked up
    // only when the count is not two.
    return joystick->naxes == 2 || InList(ZERO_CENTERED_JOYSTICKS, GUIDVidPid(joystick->guid));
}

HUX_INTERNAL HUX_bool HUX_ShouldIgnoreJoystick(const char *name, HUX_JoystickGUID guid)
{
    // The fixed list is tested before any hint, so no hint can bring a device on it back. A GUID
    // without ids is on neither list and is left to the last call.
    const uint32_t vidpid = GUIDVidPid(guid);
    if (InList(JOYSTICK_BLACKLIST, vidpid)) {
        return HUX_TRUE;
    }
    if (!HUX_GetHintBoolean("HUX_JOYSTICK_ROG_CHAKRAM", HUX_FALSE) && InList(ROG_CHAKRAM_LIST, vidpid)) {
        return HUX_TRUE;
    }
    return HUX_ShouldIgnoreGameController(name, guid);
}

/* Kinds by vendor and product. */

HUX_INTERNAL HUX_bool HUX_IsJoystickXboxOne(uint16_t vendor, uint16_t product)
{
    return KindIs(vendor, product, {k_eControllerType_XboxOne});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickXboxOneElite(uint16_t vendor, uint16_t product)
{
    // The kinds overlap: 0x0b05 is also on the Bluetooth list below, so a device can answer true
    // to several of these tests.
    return vendor == 0x045e && ProductIn(product, {0x02e3, 0x0b00, 0x0b05});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickXboxSeriesX(uint16_t vendor, uint16_t product)
{
    switch (vendor) {
    case 0x045e: return ProductIn(product, {0x0b12, 0x0b13});
    case 0x0e6f: return ProductIn(product, {0x02d6, 0x02d9, 0x02da});
    // The range includes both ends: 0x201a belongs to it, 0x201b does not.
    case 0x20d6: return (product >= 0x2001 && product <= 0x201a) || ProductIn(product, {0x4001, 0x4002});
    case 0x0f0d: return product == 0x0150;
    case 0x2dc8: return product == 0x2002;
    default: return HUX_FALSE;
    }
}

HUX_INTERNAL HUX_bool HUX_IsJoystickBluetoothXboxOne(uint16_t vendor, uint16_t product)
{
    return vendor == 0x045e && ProductIn(product, {0x02e0, 0x02fd, 0x0b05, 0x0b0c, 0x0b13, 0x0b20, 0x0b21, 0x0b22});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickPS4(uint16_t vendor, uint16_t product)
{
    // Does not count the XInput variant of PS4 controllers, although the type lookup shows that
    // one as PS4 when for_ui is set.
    return KindIs(vendor, product, {k_eControllerType_PS4});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickPS5(uint16_t vendor, uint16_t product)
{
    return KindIs(vendor, product, {k_eControllerType_PS5});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickNintendoSwitchPro(uint16_t vendor, uint16_t product)
{
    // The input-only kind counts as a Pro controller here too. Callers that need to tell them
    // apart also ask HUX_IsJoystickNintendoSwitchProInputOnly.
    return KindIs(vendor, product, {k_eControllerType_SwitchPro, k_eControllerType_SwitchInputOnly});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickNintendoSwitchProInputOnly(uint16_t vendor, uint16_t product)
{
    return KindIs(vendor, product, {k_eControllerType_SwitchInputOnly});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickNintendoSwitchJoyCon(uint16_t vendor, uint16_t product)
{
    // Covers what the guess calls a left or right Joy-Con. The grip and the pair have tests of
    // their own, by fixed ids.
    return KindIs(vendor, product, {k_eControllerType_JoyConLeft, k_eControllerType_JoyConRight});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickNintendoSwitchJoyConLeft(uint16_t vendor, uint16_t product)
{
    return KindIs(vendor, product, {k_eControllerType_JoyConLeft});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickNintendoSwitchJoyConRight(uint16_t vendor, uint16_t product)
{
    return KindIs(vendor, product, {k_eControllerType_JoyConRight});
}

HUX_INTERNAL HUX_bool HUX_IsJoystickNintendoSwitchJoyConGrip(uint16_t vendor, uint16_t product)
{
    return VIDPID(vendor, product) == VIDPID(0x057e, 0x200e);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickNintendoSwitchJoyConPair(uint16_t vendor, uint16_t product)
{
    return VIDPID(vendor, product) == VIDPID(0x057e, 0x2008);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickSteamController(uint16_t vendor, uint16_t product)
{
    return KindIs(vendor, product, {k_eControllerType_Steam, k_eControllerType_Steam2});
}

/* Kinds by driver signature. */

HUX_INTERNAL HUX_bool HUX_IsJoystickXInput(HUX_JoystickGUID guid)
{
    // The signature tests read one byte of the GUID and ignore the ids, so they tell which driver
    // made the GUID, not what the device is.
    return HasSignature(guid, HUX_JOYSTICK_SIGNATURE_XINPUT);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickWGI(HUX_JoystickGUID guid)
{
    return HasSignature(guid, HUX_JOYSTICK_SIGNATURE_WGI);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickHIDAPI(HUX_JoystickGUID guid)
{
    return HasSignature(guid, HUX_JOYSTICK_SIGNATURE_HIDAPI);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickRAWINPUT(HUX_JoystickGUID guid)
{
    return HasSignature(guid, HUX_JOYSTICK_SIGNATURE_RAWINPUT);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickVirtual(HUX_JoystickGUID guid)
{
    return HasSignature(guid, HUX_JOYSTICK_SIGNATURE_VIRTUAL);
}

/* Kinds by product list. */

HUX_INTERNAL HUX_bool HUX_IsJoystickProductWheel(uint32_t vidpid)
{
    // Expects the vendor in the high half, as VIDPID and GUIDVidPid build it. With the halves
    // swapped the search finds nothing or the wrong device.
    return InList(WHEEL_JOYSTICKS, vidpid);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickProductArcadeStick(uint32_t vidpid)
{
    return InList(ARCADESTICK_JOYSTICKS, vidpid);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickProductFlightStick(uint32_t vidpid)
{
    return InList(FLIGHTSTICK_JOYSTICKS, vidpid);
}

HUX_INTERNAL HUX_bool HUX_IsJoystickProductThrottle(uint32_t vidpid)
{
    return InList(THROTTLE_JOYSTICKS, vidpid);
}
