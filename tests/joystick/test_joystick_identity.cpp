// Who a joystick is: GUID bytes, decoding and text, display names, the
// known-controller table and the kinds it and the device lists give.
#include <string.h>

#include <string>

#include "hux_joystick_test.h"
#include "joystick/controller_type.h"

namespace {

using Bytes = std::vector<int>;
using hux_test::JoystickTest;

// Widens the 16 bytes to int, so that expected lists can hold expressions such as crc & 0xFF
// without a narrowing error, and failures print numbers instead of characters.
Bytes BytesOf(const HUX_JoystickGUID &guid)
{
    return Bytes(guid.data, guid.data + 16);
}

// Computes the expected checksum from a start value of 0 over the name without its terminator. The
// name must not be NULL, because strlen reads it.
uint16_t Crc(const char *name)
{
    return HUX_crc16(0, name, strlen(name));
}

// The fields start at 1, not 0, so that a 0 in a result proves the decoder wrote it and did not
// just leave the output alone.
struct Decoded {
    uint16_t vendor = 1, product = 1, version = 1, crc = 1;
    bool operator==(const Decoded &o) const
    {
        return vendor == o.vendor && product == o.product && version == o.version && crc == o.crc;
    }
};

// Lets a failed EXPECT_EQ print the four values in decimal instead of raw bytes. It has to live in
// the namespace of Decoded to be found by argument-dependent lookup.
std::ostream &operator<<(std::ostream &os, const Decoded &d)
{
    return os << d.vendor << "/" << d.product << "/" << d.version << "/" << d.crc;
}

Decoded Decode(const HUX_JoystickGUID &guid)
{
    Decoded d;
    HUX_GetJoystickGUIDInfo(guid, &d.vendor, &d.product, &d.version, &d.crc);
    return d;
}

// Pins the layout used when vendor and product are both given. Each 16-bit value is stored low
// byte first: bus at 0, CRC at 2, vendor at 4, product at 8 and version at 12, with zero pairs at
// 6 and 10. Vendor 0x054C thus becomes 0x4C, 0x05. The signature and one data byte fill 14 and 15.
TEST(JoystickGUID, IdFormBytesAndDecoding)
{
    const uint16_t crc = Crc("Wireless Controller");
    const HUX_JoystickGUID guid = HUX_CreateJoystickGUID(0x03, 0x054C, 0x09CC, 0x0100, "Wireless Controller", 'h', 0);
    EXPECT_EQ(BytesOf(guid),
              (Bytes{0x03, 0x00, crc & 0xFF, crc >> 8, 0x4C, 0x05, 0, 0, 0xCC, 0x09, 0, 0, 0x00, 0x01, 0x68, 0x00}));
    EXPECT_EQ(Decode(guid), (Decoded{0x054C, 0x09CC, 0x0100, crc}));
    HUX_GetJoystickGUIDInfo(guid, NULL, NULL, NULL, NULL);  // every output may be missing

    // The four new values differ from each other and from the old ones, so a setter that writes to
    // a neighbouring field shows up in the decoded result.
    HUX_JoystickGUID edited = guid;
    HUX_SetJoystickGUIDVendor(&edited, 0x1234);
    HUX_SetJoystickGUIDProduct(&edited, 0x5678);
    HUX_SetJoystickGUIDVersion(&edited, 0x9ABC);
    HUX_SetJoystickGUIDCRC(&edited, 0xDEF0);
    EXPECT_EQ(Decode(edited), (Decoded{0x1234, 0x5678, 0x9ABC, 0xDEF0}));
}

// Pins the layout used when there is no vendor and product pair: after the bus and the CRC, the
// remaining bytes hold the start of the name.
TEST(JoystickGUID, NameFormBytes)
{
    const char *name = "Virtual Joystick Device";
    const uint16_t crc = Crc(name);
    Bytes plain = {0, 0, crc & 0xFF, crc >> 8};
    // Without a signature 12 bytes are left after the first 4, which take 11 characters and a
    // terminator. The CRC still covers the whole name, so longer names with the same start stay
    // distinct in most cases.
    for (char c : std::string("Virtual Joy")) plain.push_back((uint8_t)c);
    plain.push_back(0);
    EXPECT_EQ(BytesOf(HUX_CreateJoystickGUIDForName(name)), plain);
    // A product without a vendor is not enough for the other layout: 0x1234 is dropped along with
    // the version, and the bytes equal those of the name-only call.
    EXPECT_EQ(BytesOf(HUX_CreateJoystickGUID(0, 0, 0x1234, 7, name, 0, 0)), plain) << "the version is not stored";

    Bytes signed_form = {0xFF, 0, crc & 0xFF, crc >> 8};
    // A signature takes the last two bytes, so the name is cut to 9 characters: 4 + 9 + 1 + 2 =
    // 16.
    for (char c : std::string("Virtual J")) signed_form.push_back((uint8_t)c);
    signed_form.insert(signed_form.end(), {0, 'v', 9});
    EXPECT_EQ(BytesOf(HUX_CreateJoystickGUID(0xFF, 0, 0, 0, name, 'v', 9)), signed_form);

    EXPECT_EQ(BytesOf(HUX_CreateJoystickGUID(5, 0, 0, 0, NULL, 0, 0)),
              (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "no name: no CRC";
}

// Each case breaks or bends one condition of the vendor and product layout and checks which fields
// the decoder still gives.
TEST(JoystickGUID, DecodingGUIDsOfOtherForms)
{
    HUX_JoystickGUID guid = HUX_CreateJoystickGUID(0x05, 0x045E, 0x02E0, 0x0903, "Pad", 0, 0);
    // Byte 6 belongs to the zero pair between vendor and product. Once it is not 0, the bytes no
    // longer count as that layout and the ids must come back as 0, even though they are still
    // stored.
    guid.data[6] = 1;
    EXPECT_EQ(Decode(guid), (Decoded{0, 0, 0, Crc("Pad")})) << "a bus below 0x20 keeps its CRC";

    guid = HUX_CreateJoystickGUID(0x20, 0x045E, 0x02E0, 0x0903, "Pad", 0, 0);
    EXPECT_EQ(Decode(guid), (Decoded{0, 0, 0, 0})) << "0x20 and above is no bus";

    // The value 0xFF lies above the limit of 0x20 but is accepted as a bus of its own, so ids and
    // CRC are all decoded.
    guid = HUX_CreateJoystickGUID(0xFF, 0x045E, 0x02E0, 0x0903, "Pad", 'v', 1);
    EXPECT_EQ(Decode(guid), (Decoded{0x045E, 0x02E0, 0x0903, Crc("Pad")})) << "the virtual bus";

    // The bus is 0 here and the name fills the place of the ids. Its characters must not be
    // mistaken for a vendor or product.
    guid = HUX_CreateJoystickGUIDForName("A long device name");
    EXPECT_EQ(Decode(guid), (Decoded{0, 0, 0, Crc("A long device name")}));
}

TEST(JoystickGUID, TextForm)
{
    const HUX_JoystickGUID guid = HUX_CreateJoystickGUID(0x03, 0x054C, 0x0CE6, 0x8111, "", 'h', 0);
    // Two hex digits for each of the 16 bytes and a terminator make 33.
    char text[33];
    HUX_JoystickGetGUIDString(guid, text, sizeof(text));
    // The digits follow the stored byte order, so product 0x0CE6 reads e60c and version 0x8111
    // reads 1181. The closing 6800 is the signature 'h' and its data byte.
    EXPECT_STREQ(text, "030000004c050000e60c000011816800");
    EXPECT_EQ(BytesOf(HUX_JoystickGetGUIDFromString(text)), BytesOf(guid));

    // Six characters leave room for five digits, but the third byte would need a fifth and a
    // sixth, so the text stops after two bytes.
    char short_text[6];
    HUX_JoystickGetGUIDString(guid, short_text, sizeof(short_text));
    EXPECT_STREQ(short_text, "0300") << "whole bytes only";
}

// A virtual device is identified by bus 0xFF, signature 'v' and its joystick type in the last
// byte. The test reads this back first by device index, then through an opened handle, and both
// must agree.
TEST_F(JoystickTest, VirtualDevicesCarryTheirGUID)
{
    HUX_VirtualJoystickDesc desc;
    // Zeroing first matters: the members not set below must be 0 or NULL and not stray stack
    // contents.
    HUX_zero(desc);
    desc.version = HUX_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = HUX_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.vendor_id = 0x044F;
    desc.product_id = 0xB10A;
    desc.naxes = 3;
    desc.name = "Stick";
    // The returned index must be 0, since the calls below address the device by that number.
    ASSERT_EQ(HUX_JoystickAttachVirtualEx(&desc), 0);
    // The 4 is the value of HUX_JOYSTICK_TYPE_FLIGHT_STICK, set in the descriptor above.
    const HUX_JoystickGUID expected = HUX_CreateJoystickGUID(0xFF, 0x044F, 0xB10A, 0, "Stick", 'v', 4);
    EXPECT_EQ(BytesOf(HUX_JoystickGetDeviceGUID(0)), BytesOf(expected));
    EXPECT_EQ(HUX_JoystickGetDeviceVendor(0), 0x044F);
    EXPECT_EQ(HUX_JoystickGetDeviceProduct(0), 0xB10A);
    EXPECT_EQ(HUX_JoystickGetDeviceProductVersion(0), 0);
    EXPECT_EQ(HUX_JoystickGetDeviceType(0), HUX_JOYSTICK_TYPE_FLIGHT_STICK);

    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    EXPECT_EQ(BytesOf(HUX_JoystickGetGUID(joystick)), BytesOf(expected));
    EXPECT_EQ(HUX_JoystickGetVendor(joystick), 0x044F);
    EXPECT_EQ(HUX_JoystickGetProduct(joystick), 0xB10A);
    EXPECT_EQ(HUX_JoystickGetType(joystick), HUX_JOYSTICK_TYPE_FLIGHT_STICK);
    EXPECT_EQ(HUX_JoystickGetFirmwareVersion(joystick), 0);
    EXPECT_EQ(HUX_JoystickGetSerial(joystick), nullptr);
    HUX_JoystickClose(joystick);
}

// Walks through the naming rules in order of strength. A name from the known-controller table
// beats the device's own strings. Otherwise vendor and product are trimmed, inner runs of blanks
// shrink to one, and the two are joined. Without a product name, the kind of controller gives the
// name, then the ids in hex, and plain "Controller" if both ids are 0.
TEST(JoystickName, CleanedNames)
{
    // In the expected names a known vendor appears in its short form, whatever the case of the
    // input: "hori co.,ltd" with "Pad" gives "HORI Pad". A vendor that the product name already
    // begins with is not repeated, and the vendor "Unknown" is left out.
    struct Case {
        uint16_t vendor, product;
        const char *vendor_name, *product_name;
        const char *expected;
    } cases[] = {
        {0x045E, 0x028E, "Whoever", "Whatever", "Xbox 360 Controller"},  // the table's name wins
        {0x1234, 0x5678, "  Mad Catz Inc.", "Fightpad  Pro ", "Mad Catz Fightpad Pro"},
        {0x1234, 0x5678, "NVIDIA Corporation", "NVIDIA Controller v01.04", "NVIDIA Controller v01.04"},
        {0x1234, 0x5678, "Logitech", "Logitech Dual Action", "Logitech Dual Action"},
        {0x1234, 0x5678, "HORI CO.,LTD.", "Fighting Stick", "HORI Fighting Stick"},
        {0x1234, 0x5678, "hori co.,ltd", "Pad", "HORI Pad"},
        {0x1234, 0x5678, "Unknown", "Gamepad", "Gamepad"},
        {0x1234, 0x5678, "ACME", NULL, "0x1234/0x5678"},  // a vendor name alone is not used
        {0x1234, 0x5678, NULL, "   Pad   Two   ", "Pad Two"},
        {0x045E, 0x0B00, NULL, NULL, "Xbox One Elite 2 Controller"},
        {0x045E, 0x02FF, NULL, NULL, "Xbox One Controller"},  // an Xbox One kind without a name
        {0x054C, 0x05C4, NULL, NULL, "PS4 Controller"},
        {0x054C, 0x0268, NULL, NULL, "PS3 Controller"},
        {0x057E, 0x2009, NULL, NULL, "Nintendo Switch Pro Controller"},
        {0x054C, 0x0CE6, "", "", "PS5 Controller"},
        {0x0079, 0x18D4, NULL, NULL, "Xbox 360 Controller"},
        {0x28DE, 0x1102, NULL, NULL, "0x28de/0x1102"},
        {0, 0, NULL, NULL, "Controller"},
        {0, 0, "", "  ", "Controller"},
    };
    for (const Case &c : cases) {
        char *name = HUX_CreateJoystickName(c.vendor, c.product, c.vendor_name, c.product_name);
        // Stops the test on failure, since the name is compared as a string next. The string
        // belongs to the caller, who releases it with HUX_free.
        ASSERT_NE(name, nullptr);
        // Some rows have NULL names; GoogleTest prints a null char pointer as (null), so the
        // message works for them too.
        EXPECT_STREQ(name, c.expected) << c.vendor_name << " / " << c.product_name;
        HUX_free(name);
    }
}

// Samples the table for kind and name together. A NULL name stands both for an entry without a
// name and for a pair not in the table, so in those rows the kind alone can tell them apart.
TEST(JoystickKinds, KnownControllerTable)
{
    struct Case {
        uint16_t vendor, product;
        EControllerType kind;
        const char *name;
    } cases[] = {
        {0x054C, 0x05C4, k_eControllerType_PS4, NULL},
        {0x045E, 0x028E, k_eControllerType_Xbox360, "Xbox 360 Controller"},
        {0x0F0D, 0x00ED, k_eControllerType_XInputPS4, NULL},  // never its later Xbox One row
        {0x0E6F, 0x02A1, k_eControllerType_XboxOne, "PDP Xbox One Verdant Green"},
        {0x146B, 0x0D10, k_eControllerType_PS4, NULL},
        {0x28DE, 0x1101, k_eControllerType_Steam, NULL},
        {0x28DE, 0x1202, k_eControllerType_Steam2, NULL},
        {0x0079, 0x0006, k_eControllerType_Unknown, NULL},
        {0x054C, 0x0268, k_eControllerType_PS3, NULL},
        {0x05AC, 0x0001, k_eControllerType_Apple, NULL},
        {0x057E, 0x2009, k_eControllerType_SwitchPro, NULL},
        {0x057E, 0x2006, k_eControllerType_JoyConLeft, NULL},
        {0x057E, 0x2007, k_eControllerType_JoyConRight, NULL},
        {0x057E, 0x2008, k_eControllerType_JoyConPair, NULL},
        {0x20D6, 0xA711, k_eControllerType_SwitchInputOnly, NULL},
        {0x0000, 0x11FB, k_eControllerType_Other, NULL},
        {0x0F0D, 0x00DC, k_eControllerType_XInputSwitch, NULL},
        {0x054C, 0x0CE6, k_eControllerType_PS5, NULL},
        {0x0F0D, 0x0184, k_eControllerType_PS5, NULL},
        {0x0000, 0x0000, k_eControllerType_Xbox360, NULL},
        {0x0955, 0x7210, k_eControllerType_Xbox360, NULL},
        {0x1949, 0x041A, k_eControllerType_Xbox360, "Amazon Luna Controller"},
        {0x0E6F, 0xF501, k_eControllerType_XboxOne, NULL},  // the last row
        {0x1234, 0x5678, k_eControllerType_Unknown, NULL},  // not in the table
    };
    for (const Case &c : cases) {
        // The ids are printed in hex to match the way the rows are written, which makes a failing
        // row easy to find.
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.product);
        EXPECT_EQ(GuessControllerType(c.vendor, c.product), c.kind);
        // EXPECT_STREQ takes two NULLs as equal and NULL as different from any string, so rows
        // without a name need no separate check.
        EXPECT_STREQ(GuessControllerName(c.vendor, c.product), c.name);
    }
}

// The hint replaces the table's kind for single vendor and product pairs. An entry is found
// anywhere in the text, if its ids are written wholly in lower-case or wholly in upper-case
// digits. In the mixed row the entry is passed over and the answer falls back to the table. The
// word "Gamepad" turns a known pad into an unknown kind.
TEST(JoystickKinds, TheOverrideHint)
{
    struct Case {
        // The word after the equals sign may be short or the full enumerator name, and its case
        // does not matter. Only its start is compared, so extra letters at the end do no harm.
        const char *hint;
        uint16_t vendor, product;
        EControllerType kind;
    } cases[] = {
        {"0x045e/0x028e=PS4,0x054c/0x05c4=k_eControllerType_Xbox360", 0x045E, 0x028E, k_eControllerType_PS4},
        {"0x045e/0x028e=PS4,0x054c/0x05c4=k_eControllerType_Xbox360", 0x054C, 0x05C4, k_eControllerType_Xbox360},
        {"0x045E/0x028E=ps5", 0x045E, 0x028E, k_eControllerType_PS5},      // upper-case digits, any case word
        {"0x045E/0x028e=PS5", 0x045E, 0x028E, k_eControllerType_Xbox360},  // mixed digits match neither
        {"0x054c/0x05c4=Gamepad", 0x054C, 0x05C4, k_eControllerType_Unknown},
        {"x 0x1234/0x5678=SwitchPro;", 0x1234, 0x5678, k_eControllerType_SwitchPro},
        {"0x1234/0x5678=Steam", 0x1234, 0x5678, k_eControllerType_Steam},
        {"0x1234/0x5678=XboxOneS", 0x1234, 0x5678, k_eControllerType_XboxOne},  // a prefix is enough
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hint);
        // Each row replaces the hint of the one before, so the lookup has to follow the current
        // value and not one remembered from an earlier call.
        HUX_SetHint("HUX_GAMECONTROLLERTYPE", c.hint);
        EXPECT_EQ(GuessControllerType(c.vendor, c.product), c.kind);
    }
    HUX_SetHint("HUX_GAMECONTROLLERTYPE", "0x054c/0x05c4=Gamepad");
    EXPECT_EQ(GuessControllerName(0x045E, 0x028E), std::string("Xbox 360 Controller")) << "names ignore the hint";
    // The table lists this pair as the kind the predicate asks for, as KnownControllerTable shows.
    // The false answer proves that predicates go through the overridable lookup.
    EXPECT_FALSE(HUX_IsJoystickPS4(0x054C, 0x05C4));
    // Hints are global to the process; left in place, this one would change the kinds seen by
    // later tests.
    HUX_ClearHints();
}

// Maps ids, and in some cases the name, to the public controller type. With both ids 0 only the
// name can decide, and its case counts. For 0x057E/0x200E the name picks the side: "Joy-Con (L)"
// gives left and no name gives right. A name can also overrule the ids, as for 0x2007 with "NES
// Controller (R)".
TEST(JoystickKinds, GameControllerTypes)
{
    struct Case {
        uint16_t vendor, product;
        const char *name;
        // Some pads have a type only for display. 0x0F0D/0x00ED is unknown with false and gets its
        // look-alike's type with true.
        bool for_ui;
        HUX_GameControllerType type;
    } cases[] = {
        {0, 0, "Lic Pro Controller", false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
        {0, 0, "Wireless Gamepad", false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
        {0, 0, "wireless gamepad", false, HUX_CONTROLLER_TYPE_UNKNOWN},
        {0, 0, NULL, true, HUX_CONTROLLER_TYPE_UNKNOWN},
        {0x0001, 0x0001, NULL, true, HUX_CONTROLLER_TYPE_UNKNOWN},
        {0x045E, 0x02FE, NULL, false, HUX_CONTROLLER_TYPE_XBOXONE},
        {0x1949, 0x0419, NULL, false, HUX_CONTROLLER_TYPE_AMAZON_LUNA},
        {0x0171, 0x0419, NULL, false, HUX_CONTROLLER_TYPE_AMAZON_LUNA},
        {0x18D1, 0x9400, NULL, false, HUX_CONTROLLER_TYPE_GOOGLE_STADIA},
        {0x057E, 0x2006, NULL, false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT},
        {0x057E, 0x2007, NULL, false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT},
        {0x057E, 0x2007, "NES Controller (R)", false, HUX_CONTROLLER_TYPE_UNKNOWN},
        {0x057E, 0x200E, "Joy-Con (L)", false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT},
        {0x057E, 0x200E, NULL, false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT},
        {0x057E, 0x2008, NULL, false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR},
        {0x0955, 0x7210, NULL, false, HUX_CONTROLLER_TYPE_NVIDIA_SHIELD},
        {0x0955, 0x7214, NULL, false, HUX_CONTROLLER_TYPE_NVIDIA_SHIELD},
        {0x045E, 0x028E, NULL, false, HUX_CONTROLLER_TYPE_XBOX360},
        {0x045E, 0x02EA, NULL, false, HUX_CONTROLLER_TYPE_XBOXONE},
        {0x054C, 0x0268, NULL, false, HUX_CONTROLLER_TYPE_PS3},
        {0x054C, 0x09CC, NULL, false, HUX_CONTROLLER_TYPE_PS4},
        {0x057E, 0x2009, NULL, false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
        {0x0F0D, 0x00C1, NULL, false, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
        {0x054C, 0x0DF2, NULL, false, HUX_CONTROLLER_TYPE_PS5},
        {0x0F0D, 0x00DC, NULL, false, HUX_CONTROLLER_TYPE_UNKNOWN},
        {0x0F0D, 0x00DC, NULL, true, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
        {0x0F0D, 0x00ED, NULL, false, HUX_CONTROLLER_TYPE_UNKNOWN},
        {0x0F0D, 0x00ED, NULL, true, HUX_CONTROLLER_TYPE_PS4},
        {0x28DE, 0x1102, NULL, true, HUX_CONTROLLER_TYPE_UNKNOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.product << " " << (c.name ? c.name : ""));
        EXPECT_EQ(HUX_GetJoystickGameControllerTypeFromVIDPID(c.vendor, c.product, c.name, c.for_ui), c.type);
    }

    // From a GUID: display types, then the signature.
    EXPECT_EQ(HUX_GetJoystickGameControllerTypeFromGUID(HUX_CreateJoystickGUID(3, 0x0F0D, 0x00ED, 0, "", 0, 0), NULL),
              HUX_CONTROLLER_TYPE_PS4);
    // The pair 0x1234/1 has no type of its own, so the signature 'x' decides. In the case above
    // the ids already gave an answer, and it was the one for display, not the unknown that for_ui
    // false would give.
    EXPECT_EQ(HUX_GetJoystickGameControllerTypeFromGUID(HUX_CreateJoystickGUID(3, 0x1234, 1, 0, "", 'x', 0), NULL),
              HUX_CONTROLLER_TYPE_XBOXONE);
    // With vendor and product 0 there are no ids to look up, which leaves the signature 'v'.
    EXPECT_EQ(HUX_GetJoystickGameControllerTypeFromGUID(HUX_CreateJoystickGUID(0xFF, 0, 0, 0, "v", 'v', 1), NULL),
              HUX_CONTROLLER_TYPE_VIRTUAL);
    EXPECT_EQ(HUX_GetJoystickGameControllerTypeFromGUID(HUX_CreateJoystickGUID(3, 0x1234, 1, 0, "", 'h', 0), NULL),
              HUX_CONTROLLER_TYPE_UNKNOWN)
        << "no HIDAPI device has it";
}

// Signatures are looked at before ids. After 'v' or 'w' the last byte is the joystick type itself,
// so 0x045E/0x028E can be a throttle. After 'x' it is a subtype that gets translated: 7 and 11 are
// both guitars, 19 is an arcade pad and 20 is out of range. Without a signature the ids decide,
// and the lists of wheels, sticks and throttles beat the controller table, as 0x0F0D/0x00ED shows.
TEST(JoystickKinds, JoystickTypesFromGUIDs)
{
    struct Case {
        HUX_JoystickGUID guid;
        HUX_JoystickType type;
    } cases[] = {
        {HUX_CreateJoystickGUID(0xFF, 0x045E, 0x028E, 0, "v", 'v', 9), HUX_JOYSTICK_TYPE_THROTTLE},
        {HUX_CreateJoystickGUID(3, 0x045E, 0x028E, 0, "w", 'w', 2), HUX_JOYSTICK_TYPE_WHEEL},
        {HUX_CreateJoystickGUID(3, 0x1234, 1, 0, "x", 'x', 1), HUX_JOYSTICK_TYPE_GAMECONTROLLER},
        {HUX_CreateJoystickGUID(3, 0x1234, 1, 0, "x", 'x', 7), HUX_JOYSTICK_TYPE_GUITAR},
        {HUX_CreateJoystickGUID(3, 0x1234, 1, 0, "x", 'x', 11), HUX_JOYSTICK_TYPE_GUITAR},
        {HUX_CreateJoystickGUID(3, 0x1234, 1, 0, "x", 'x', 8), HUX_JOYSTICK_TYPE_DRUM_KIT},
        {HUX_CreateJoystickGUID(3, 0x1234, 1, 0, "x", 'x', 19), HUX_JOYSTICK_TYPE_ARCADE_PAD},
        {HUX_CreateJoystickGUID(3, 0x1234, 1, 0, "x", 'x', 20), HUX_JOYSTICK_TYPE_UNKNOWN},
        {HUX_CreateJoystickGUID(3, 0x046D, 0xC294, 0, "", 0, 0), HUX_JOYSTICK_TYPE_WHEEL},
        {HUX_CreateJoystickGUID(3, 0x0F0D, 0x00ED, 0, "", 0, 0), HUX_JOYSTICK_TYPE_ARCADE_STICK},
        {HUX_CreateJoystickGUID(3, 0x231D, 0x0127, 0, "", 0, 0), HUX_JOYSTICK_TYPE_FLIGHT_STICK},
        {HUX_CreateJoystickGUID(3, 0x0738, 0xA221, 0, "", 0, 0), HUX_JOYSTICK_TYPE_THROTTLE},
        {HUX_CreateJoystickGUID(3, 0x054C, 0x05C4, 0, "", 0, 0), HUX_JOYSTICK_TYPE_GAMECONTROLLER},
        {HUX_CreateJoystickGUID(3, 0x054C, 0x05C4, 0, "", 'h', 0), HUX_JOYSTICK_TYPE_UNKNOWN},
        {HUX_CreateJoystickGUID(3, 0x0079, 0x0006, 0, "", 0, 0), HUX_JOYSTICK_TYPE_UNKNOWN},
        {HUX_CreateJoystickGUID(3, 0x1234, 0x5678, 0, "", 0, 0), HUX_JOYSTICK_TYPE_UNKNOWN},
    };
    for (const Case &c : cases) {
        // The bytes are printed because they show bus, ids and signature at once and so identify
        // the failing row.
        EXPECT_EQ(HUX_GetJoystickGUIDType(c.guid), c.type) << testing::PrintToString(BytesOf(c.guid));
    }
}

// Pairs a match with a near miss for many predicates, to pin where one kind ends and the next
// begins. Some kinds overlap: 0x20D6/0xA716 satisfies both the Switch Pro check and its input-only
// variant, while 0x057E/0x2009 satisfies just the first. The Joy-Con check takes a single half but
// not the pair, 0x2008.
TEST(JoystickKinds, Predicates)
{
    using Predicate = HUX_bool (*)(uint16_t, uint16_t);
    struct Case {
        Predicate predicate;
        // A function pointer prints as a bare address, so each row carries a readable name for the
        // failure message.
        const char *name;
        uint16_t vendor, product;
        bool expected;
    } cases[] = {
        {HUX_IsJoystickXboxOne, "XboxOne", 0x045E, 0x02EA, true},
        {HUX_IsJoystickXboxOne, "XboxOne", 0x045E, 0x028E, false},
        {HUX_IsJoystickXboxOneElite, "Elite", 0x045E, 0x0B05, true},
        {HUX_IsJoystickXboxOneElite, "Elite", 0x045E, 0x0B12, false},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x045E, 0x0B13, true},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x20D6, 0x2001, true},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x20D6, 0x201A, true},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x20D6, 0x201B, false},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x20D6, 0x4002, true},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x0E6F, 0x02D9, true},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x0F0D, 0x0150, true},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x2DC8, 0x2002, true},
        {HUX_IsJoystickXboxSeriesX, "SeriesX", 0x2DC8, 0x2003, false},
        {HUX_IsJoystickBluetoothXboxOne, "Bluetooth", 0x045E, 0x0B22, true},
        {HUX_IsJoystickBluetoothXboxOne, "Bluetooth", 0x045E, 0x02EA, false},
        {HUX_IsJoystickPS4, "PS4", 0x054C, 0x09CC, true},
        {HUX_IsJoystickPS4, "PS4", 0x054C, 0x0CE6, false},
        {HUX_IsJoystickPS5, "PS5", 0x054C, 0x0CE6, true},
        {HUX_IsJoystickNintendoSwitchPro, "SwitchPro", 0x057E, 0x2009, true},
        {HUX_IsJoystickNintendoSwitchPro, "SwitchPro", 0x20D6, 0xA716, true},
        {HUX_IsJoystickNintendoSwitchProInputOnly, "InputOnly", 0x20D6, 0xA716, true},
        {HUX_IsJoystickNintendoSwitchProInputOnly, "InputOnly", 0x057E, 0x2009, false},
        {HUX_IsJoystickNintendoSwitchJoyCon, "JoyCon", 0x057E, 0x2006, true},
        {HUX_IsJoystickNintendoSwitchJoyCon, "JoyCon", 0x057E, 0x2008, false},
        {HUX_IsJoystickNintendoSwitchJoyConLeft, "Left", 0x057E, 0x2006, true},
        {HUX_IsJoystickNintendoSwitchJoyConLeft, "Left", 0x057E, 0x2007, false},
        {HUX_IsJoystickNintendoSwitchJoyConRight, "Right", 0x057E, 0x2007, true},
        {HUX_IsJoystickNintendoSwitchJoyConGrip, "Grip", 0x057E, 0x200E, true},
        {HUX_IsJoystickNintendoSwitchJoyConGrip, "Grip", 0x057E, 0x2008, false},
        {HUX_IsJoystickNintendoSwitchJoyConPair, "Pair", 0x057E, 0x2008, true},
        {HUX_IsJoystickSteamController, "Steam", 0x28DE, 0x1142, true},
        {HUX_IsJoystickSteamController, "Steam", 0x28DE, 0x1201, true},
        {HUX_IsJoystickSteamController, "Steam", 0x28DE, 0x1000, false},
    };
    for (const Case &c : cases) {
        // The cast turns any nonzero HUX_bool into true before the comparison with a bool.
        EXPECT_EQ((bool)c.predicate(c.vendor, c.product), c.expected)
            << c.name << " " << std::hex << c.vendor << ":" << c.product;
    }

    // The signature byte alone tells the backends apart: 'r' must satisfy one check and fail the
    // other four.
    const HUX_JoystickGUID guid = HUX_CreateJoystickGUID(3, 1, 1, 0, "", 'r', 0);
    EXPECT_TRUE(HUX_IsJoystickRAWINPUT(guid));
    EXPECT_FALSE(HUX_IsJoystickHIDAPI(guid) || HUX_IsJoystickXInput(guid) || HUX_IsJoystickWGI(guid) ||
                 HUX_IsJoystickVirtual(guid));
    // These lists take both ids packed into 32 bits, vendor in the upper half: 0x044FB66D is
    // vendor 0x044F, product 0xB66D. The same vendor's 0x0402 is a flight stick and no wheel, so
    // the product half matters too.
    EXPECT_TRUE(HUX_IsJoystickProductWheel(0x044FB66D));
    EXPECT_FALSE(HUX_IsJoystickProductWheel(0x044F0402));
    EXPECT_TRUE(HUX_IsJoystickProductFlightStick(0x044F0402));
}

// Covers devices that report themselves as joysticks but must be left out, and the hint that lets
// some of them back in.
TEST(JoystickKinds, DevicesThatAreNoJoysticks)
{
    // Builds a GUID in the vendor and product layout with bus 3, so the ids can be read back from
    // it. The name is the same for all devices, which leaves the ids to make the difference.
    auto ignored = [](uint16_t vendor, uint16_t product) {
        return (bool)HUX_ShouldIgnoreJoystick("Device", HUX_CreateJoystickGUID(3, vendor, product, 0, "Device", 0, 0));
    };
    EXPECT_TRUE(ignored(0x045E, 0x009D));
    EXPECT_TRUE(ignored(0x20D6, 0x0002)) << "the last row of the list";
    EXPECT_FALSE(ignored(0x045E, 0x028E));
    EXPECT_TRUE(ignored(0x0B05, 0x1A1C));
    // The pair 0x0B05/0x1A1C is ignored until this hint is set. The unrelated 0x045E/0x009D is
    // checked again afterwards, to show that the hint does not switch off the whole list.
    HUX_SetHint("HUX_JOYSTICK_ROG_CHAKRAM", "1");
    EXPECT_FALSE(ignored(0x0B05, 0x1A1C)) << "the hint lists the mice";
    EXPECT_TRUE(ignored(0x045E, 0x009D));
    HUX_ClearHints();
}

}  // namespace
