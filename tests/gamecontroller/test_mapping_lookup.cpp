// Lookup: the matching passes of a GUID, the mappings generated for HIDAPI,
// RAWINPUT and WGI GUIDs, the device matching with its name rules and the
// default mapping, and the automatic mappings of driver descriptions.
#include "hux_gamecontroller_test.h"

namespace {

using hux_test::Error;
using hux_test::GameControllerTest;
using hux_test::GUID;
using hux_test::GUIDText;
using hux_test::ScopedJoystickDriver;
using hux_test::Take;
using hux_test::Text;

// Asks the internal lookup with exact matching off and returns the name of the mapping that won,
// so a test can tell which pass decided. "(none)" stands for a null result, since a name cannot be
// read through it.
std::string NameFor(const std::string &guid)
{
    HUX_ControllerMapping *mapping = HUX_PrivateGetControllerMappingForGUID(GUID(guid), HUX_FALSE);
    return mapping ? mapping->name : "(none)";
}

TEST_F(GameControllerTest, MatchingPassesOfOneGUID)
{
    // V1 and V2 share vendor and product and differ in version (1 and 2) and in CRC, so the name
    // returned shows what decided. The order of adding matters: V1 comes first and is therefore
    // the answer when neither version nor CRC fits.
    ASSERT_EQ(HUX_GameControllerAddMapping("03000000aabb0000ccdd000001000000,V1,crc:1111,a:b1,"), 1);
    ASSERT_EQ(HUX_GameControllerAddMapping("03000000aabb0000ccdd000002000000,V2,crc:2222,a:b2,"), 1);
    ASSERT_EQ(HUX_GameControllerAddMapping("05000000414243444546474849500000,Named,a:b0,"), 1);
    // Bus, CRC (little-endian), vendor, product, version, signature and data.
    const std::pair<const char *, const char *> cases[] = {
        {"03000000aabb0000ccdd000001000000", "V1"},
        {"03000000aabb0000ccdd000002000000", "V2"},
        {"03002222aabb0000ccdd000001000000", "V1"},  // the same version wins over a matching CRC
        {"03002222aabb0000ccdd000003000000", "V2"},  // another version: the CRC picks
        {"03003333aabb0000ccdd000003000000", "V1"},  // no CRC fits: the first of the GUID
        {"03000000aabb0000ccdd000003000000", "V1"},
        {"03000000aabb0000ccde000001000000", "(none)"},
        {"050000004142434445464748495000ff", "(none)"},
        {"0500000041424344454647484950ff00", "(none)"},  // no vendor or product: the version counts
        {"05000000414243444546474849500000", "Named"},
    };
    // One query differs from the stored rows only in its product (ccde for ccdd) and finds
    // nothing: the version and CRC may be relaxed, the vendor and product may not.
    for (const auto &[guid, name] : cases) {
        EXPECT_EQ(NameFor(guid), name) << guid;
    }
    // The same GUID gave V1 in the table above, where the version could be passed over.
    HUX_ControllerMapping *exact =
        HUX_PrivateGetControllerMappingForGUID(GUID("03000000aabb0000ccdd000003000000"), HUX_TRUE);
    EXPECT_EQ(exact, nullptr) << "an exact lookup keeps the version";
}

// The "crc:" field that a mapping stored for the GUID gets.
std::string CRCField(HUX_JoystickGUID guid)
{
    uint16_t crc;
    HUX_GetJoystickGUIDInfo(guid, nullptr, nullptr, nullptr, &crc);
    char field[16];
    // Four hex digits with leading zeros, so the field is at most nine characters and fits the
    // buffer. The result is copied into the returned string before the local buffer goes away.
    HUX_snprintf(field, sizeof(field), "crc:%.4x,", crc);
    // A CRC of zero means that the GUID carries none, and the mapping text then has no such field
    // at all.
    return crc ? field : "";
}

// The query text of a generated mapping: the caller's GUID, "*", the text
// and the GUID's name CRC.
std::string Generated(HUX_JoystickGUID guid, const std::string &text)
{
    // The whole text is compared, so the order of the parts counts: the CRC field follows the
    // bindings and the platform comes last. The fixed platform name ties these expectations to
    // Linux.
    return GUIDText(guid) + ",*," + text + CRCField(guid) + "platform:Linux";
}

// For each device the first query has to generate a mapping and store it, and the second has to
// find that one. The count of mappings tells the two apart, as the text is the same both times.
TEST_F(GameControllerTest, HIDAPIMappingsByVendorProductAndSubtype)
{
    // The bindings of a complete pad, to which most cases add their extra buttons. The extras are
    // appended after "y:b3," and their button numbers differ by device: misc1 is b15 on one and
    // b16 on another.
    const std::string full = "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,guide:b5,leftshoulder:b9,"
                             "leftstick:b7,lefttrigger:a4,leftx:a0,lefty:a1,rightshoulder:b10,rightstick:b8,"
                             "righttrigger:a5,rightx:a2,righty:a3,start:b6,x:b2,y:b3,";
    const std::string gamecube = "a:b0,b:b1,dpdown:b6,dpleft:b4,dpright:b5,dpup:b7,lefttrigger:a4,leftx:a0,lefty:a1,"
                                 "rightshoulder:b9,righttrigger:a5,rightx:a2,righty:a3,start:b8,x:b2,y:b3,";
    // The sub-type becomes the last byte of the GUID. It alone separates the two 0x2017 rows (9
    // and 13), which must still get different texts and a stored mapping each.
    struct Case {
        uint16_t vendor, product;
        uint8_t subtype;
        bool vertical;
        std::string text;
    } cases[] = {
        {0x0079, 0x1846, 5, false, gamecube},  // (057E:0337 has a built-in row)
        {0x057E, 0x2017, 9, false,
         "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,leftshoulder:b9,rightshoulder:b10,start:b6,"},
        {0x057E, 0x2017, 13, false,
         "a:b0,b:b1,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,guide:b5,rightshoulder:b10,righttrigger:a5,start:b6,"
         "misc1:b15,"},
        {0x057E, 0x2006, 1, false,
         "a:b0,b:b1,guide:b5,leftshoulder:b9,leftstick:b7,leftx:a0,lefty:a1,rightshoulder:b10,start:b6,x:b2,y:b3,"
         "paddle2:b17,paddle4:b19,"},
        {0x057E, 0x2016, 1, true,
         "back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,leftshoulder:b9,leftstick:b7,lefttrigger:a4,leftx:a0,"
         "lefty:a1,misc1:b15,paddle2:b17,paddle4:b19,"},
        {0x057E, 0x2007, 2, true,
         "a:b0,b:b1,guide:b5,rightshoulder:b10,rightstick:b8,righttrigger:a5,rightx:a2,righty:a3,start:b6,x:b2,y:b3,"
         "paddle1:b16,paddle3:b18,"},
        {0x057E, 0x2009, 3, false, full + "misc1:b15,"},  // a Switch Pro controller
        {0x057E, 0x2008, 0, false, full + "misc1:b15,paddle1:b16,paddle2:b17,paddle3:b18,paddle4:b19,"},
        {0x045E, 0x0B13, 0, false, full + "misc1:b15,"},
        {0x045E, 0x0B00, 0, false, full + "paddle1:b15,paddle2:b17,paddle3:b16,paddle4:b18,"},
        {0x28DE, 0x1102, 0, false, full + "paddle1:b16,paddle2:b15,"},
        {0x054C, 0x05C4, 0, false, full + "touchpad:b15,"},
        {0x054C, 0x0CE6, 0, false, full + "touchpad:b15,misc1:b16,"},
        {0x0955, 0x7210, 0, false, full + "misc1:b15,touchpad:b16,"},
        {0x0955, 0x7214, 0, false, full + "misc1:b15,"},
        {0x18D1, 0x9400, 0, false, full + "misc1:b15,"},
        {0x0000, 0x0000, 0, false, full + "misc1:b15,"},
        {0x1234, 0x5678, 0, false, full},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.product << " sub-type " << std::dec
                                        << (int)c.subtype << (c.vertical ? " vertical" : ""));
        // Set before the first query, because the text is generated then and later queries return
        // the stored one. It is written in every round, also as "0", so that a vertical case does
        // not affect the next.
        HUX_SetHint("HUX_JOYSTICK_HIDAPI_VERTICAL_JOY_CONS", c.vertical ? "1" : "0");
        const HUX_JoystickGUID guid =
            HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, c.vendor, c.product, 0x100, c.vertical ? "Upright" : "Pad",
                                   HUX_JOYSTICK_SIGNATURE_HIDAPI, c.subtype);
        // Taken anew in each round, since every earlier case has left its mapping in the store.
        const int before = HUX_GameControllerNumMappings();
        EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(guid)), Generated(guid, c.text));
        EXPECT_EQ(HUX_GameControllerNumMappings(), before + 1) << "the generated mapping is stored";
        EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(guid)), Generated(guid, c.text));
        EXPECT_EQ(HUX_GameControllerNumMappings(), before + 1) << "and found again";
    }
}

TEST_F(GameControllerTest, RAWINPUTAndWGIMappings)
{
    // The signature alone leads to this mapping; the data byte is 0. The d-pad sits on hat 0 with
    // one bit for each direction: up 1, right 2, down 4, left 8.
    const HUX_JoystickGUID raw =
        HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, 0x1234, 0x0001, 0, "Raw", HUX_JOYSTICK_SIGNATURE_RAWINPUT, 0);
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(raw)),
              Generated(raw,
                        "a:b0,b:b1,x:b2,y:b3,back:b6,guide:b10,start:b7,leftstick:b8,rightstick:b9,"
                        "leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
                        "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,"));

    // The data byte 1 marks a game controller here; the value 2 below gets no mapping. Unlike the
    // RAWINPUT text, this one has the d-pad on buttons b10 to b13 and each stick's y axis before
    // its x axis, so leftx is a1 and lefty a0.
    const HUX_JoystickGUID wgi =
        HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, 0x1234, 0x0002, 0, "Pad", HUX_JOYSTICK_SIGNATURE_WGI, 1);
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(wgi)),
              Generated(wgi,
                        "a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,leftstick:b8,rightstick:b9,leftshoulder:b4,"
                        "rightshoulder:b5,dpup:b10,dpdown:b12,dpleft:b13,dpright:b11,leftx:a1,lefty:a0~,"
                        "rightx:a3,righty:a2~,lefttrigger:a4,righttrigger:a5,"));

    const int before = HUX_GameControllerNumMappings();
    const std::pair<uint8_t, uint8_t> nothing[] = {
        {HUX_JOYSTICK_SIGNATURE_WGI, 2},      // a WGI device that is no game controller
        {HUX_JOYSTICK_SIGNATURE_VIRTUAL, 1},  // virtual devices describe themselves
        {HUX_JOYSTICK_SIGNATURE_XINPUT, 1},
        {0, 0},
    };
    for (const auto &[signature, data] : nothing) {
        // Product 0x0003 differs from the two products used above, whose mappings are now stored.
        // With one of those, a stored mapping could answer and hide that nothing is generated.
        const HUX_JoystickGUID guid =
            HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, 0x1234, 0x0003, 0, "Pad", signature, data);
        EXPECT_EQ(HUX_GameControllerMappingForGUID(guid), nullptr) << (int)signature;
        EXPECT_EQ(Error(), "Mapping not available");
    }
    // A failed lookup must not leave an entry behind, so four of them keep the count where it was.
    EXPECT_EQ(HUX_GameControllerNumMappings(), before);
}

// A device of the virtual driver that shows the name, GUID and description
// the test gives it.
struct FakeDevice {
    // Borrowed, not copied: a test that points it at its own string has to keep that string alive
    // while the device is queried. Null stands for a device without a name.
    const char *name = "Fake Pad";
    HUX_JoystickGUID guid = {};
    // Decides whether the driver offers the description below. While it is false, a mapping can
    // only come from the GUID, the name or the default line.
    bool describes = false;
    // Starts out zeroed, and a field left that way yields no binding, so a test fills in just the
    // ones it expects to see.
    HUX_GamepadMapping description = {};
};
// Global because the driver table holds plain function pointers: the lambdas below cannot capture
// anything and need a fixed place to read from. Tests change it between queries without attaching
// the device again.
FakeDevice fake;

// Copies the virtual driver and replaces three entries, so attaching and all else still work as
// before. The replacements ignore the device index, which means every device of this driver shows
// the same fake data.
HUX_JoystickDriver FakeDriver()
{
    HUX_JoystickDriver driver = HUX_VIRTUAL_JoystickDriver;
    driver.GetDeviceName = [](int) { return fake.name; };
    driver.GetDeviceGUID = [](int) { return fake.guid; };
    driver.GetGamepadMapping = [](int, HUX_GamepadMapping *out) -> HUX_bool {
        // The output is written only when there is a description; otherwise the caller's structure
        // stays as it was and the result says so.
        if (fake.describes) *out = fake.description;
        return fake.describes;
    };
    return driver;
}

// Gives each test one attached device, index 0, whose identity comes from the global fake. The
// tests set the fields they need and then query by index.
class DeviceMatchingTest : public GameControllerTest {
protected:
    void SetUp() override
    {
        GameControllerTest::SetUp();
        // The global outlives each test, so it is reset here, before the attach, or a device would
        // start with the name and GUID of the test before.
        fake = FakeDevice();
        ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0), 0);
    }
    // Must stay declared before scoped_, which takes its address: members are built in this order
    // and destroyed in reverse, so the table exists for as long as scoped_ does.
    HUX_JoystickDriver driver_ = FakeDriver();
    ScopedJoystickDriver scoped_{2, &driver_};
};

TEST_F(DeviceMatchingTest, NoMappingUntilADefaultLine)
{
    // Neither this GUID nor the default name "Fake Pad" matches a built-in row or a name rule, so
    // every query by index has to come back empty.
    fake.guid = GUID("03000000aaaa0000bbbb000000000000");
    const int before = HUX_GameControllerNumMappings();
    EXPECT_FALSE(HUX_IsGameController(0));
    EXPECT_EQ(HUX_GameControllerNameForIndex(0), nullptr);
    EXPECT_EQ(HUX_GameControllerPathForIndex(0), nullptr);
    EXPECT_EQ(HUX_GameControllerMappingForDeviceIndex(0), nullptr);
    EXPECT_EQ(HUX_GameControllerNumMappings(), before) << "nothing is stored";

    // The word "default" takes the place of the GUID. The device is not attached again, so the
    // queries that failed above now succeed through this line alone.
    ASSERT_EQ(HUX_GameControllerAddMapping("default,Fallback,a:b0,"), 1);
    EXPECT_TRUE(HUX_IsGameController(0));
    EXPECT_EQ(Text(HUX_GameControllerNameForIndex(0)), "Fallback");
    EXPECT_EQ(Text(HUX_GameControllerPathForIndex(0)), Text(HUX_JoystickPathForIndex(0)));
    EXPECT_EQ(Take(HUX_GameControllerMappingForDeviceIndex(0)), "03000000aaaa0000bbbb000000000000,Fallback,a:b0,")
        << "the device's GUID, no platform";

    // Clears what the earlier failures left, so that the message checked next comes from the bad
    // index. With one device attached, 1 is the first index out of range.
    HUX_ClearError();
    EXPECT_FALSE(HUX_IsGameController(1));
    EXPECT_EQ(Error(), "There are 1 joysticks available");
    EXPECT_FALSE(HUX_IsGameController(-1));
}

TEST_F(DeviceMatchingTest, NameRules)
{
    // A mapping named "*" makes the device's own name show, so the first three cases expect their
    // name back. The receiver matches a row with a real name and shows that instead.
    struct Case {
        const char *name;
        const char *controller_name;  // NameForIndex, "(null)" without a mapping
    } cases[] = {
        {"Microsoft Xbox Pad", "Microsoft Xbox Pad"},  // the XInput row, whose name is "*"
        {"Generic X-Box pad", "Generic X-Box pad"},
        {"XBOX ONE", "XBOX ONE"},
        {"xbox pad", "(null)"},  // the words count in their own case
        {"Xbox 360 Wireless Receiver (Player 2)", "X360 Wireless Controller"},
    };
    // Each case gets its own product number, written into byte 8 of the GUID. A match is stored
    // for the GUID it was found for, so a repeated GUID would answer with the mapping of the case
    // before.
    uint8_t product = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.name = c.name;
        fake.guid = GUID("03000000aaaa0000bbbb000000000000");
        fake.guid.data[8] = ++product;
        EXPECT_EQ(Text(HUX_GameControllerNameForIndex(0)), c.controller_name);
    }
    // The device still has the name and GUID of the last case, the receiver, whose mapping is
    // listed here in full.
    EXPECT_EQ(Take(HUX_GameControllerMappingForDeviceIndex(0)),
              GUIDText(fake.guid) +
                  ",X360 Wireless Controller,a:b0,b:b1,back:b6,dpdown:b14,dpleft:b11,dpright:b12,dpup:b13,guide:b8,"
                  "leftshoulder:b4,leftstick:b9,lefttrigger:a2,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b10,"
                  "righttrigger:a5,rightx:a3,righty:a4,start:b7,x:b2,y:b3,")
        << "stored for the receiver's GUID";
    fake.name = nullptr;
    // A new product once more; under the old GUID the receiver's stored mapping would still be
    // found and the missing name would not matter.
    fake.guid.data[8] = ++product;
    EXPECT_FALSE(HUX_IsGameController(0)) << "a device without a name";
}

TEST_F(DeviceMatchingTest, BuiltInRowsMatchWhateverTheVersion)
{
    fake.name = "Wireless Controller";
    // Vendor 0x054C and product 0x05C4 with version 0x8111. The second GUID changes only the
    // version, to 0x9999, and must reach the same name.
    fake.guid = GUID("030000004c050000c405000011810000");
    EXPECT_EQ(Text(HUX_GameControllerNameForIndex(0)), "PS4 Controller");
    fake.guid = GUID("030000004c050000c405000099990000");
    EXPECT_EQ(Text(HUX_GameControllerNameForIndex(0)), "PS4 Controller");
    EXPECT_EQ(HUX_GameControllerTypeForIndex(0), HUX_CONTROLLER_TYPE_PS4);
}

// The text after the name of a device's automatic mapping.
std::string AutomaticText(int index)
{
    const std::string text = Take(HUX_GameControllerMappingForDeviceIndex(index));
    const size_t name_end = text.find(',', 33);
    return name_end == std::string::npos ? text : text.substr(name_end + 1);
}

TEST_F(DeviceMatchingTest, AutomaticMappingsOfDescriptions)
{
    // The comma is deliberate: commas separate the fields of a mapping, so it becomes a space, and
    // with the space already there the expected name has two.
    fake.name = "Describing, Pad";
    fake.guid = HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, 0x1234, 0x4321, 0, fake.name, 0, 0);
    fake.describes = true;
    fake.description.a = {EMappingKind_Button, 3};
    fake.description.dpup = {EMappingKind_Hat, 0x01};
    // A hat target packs two numbers: the hat in the high four bits and the direction mask in the
    // low four. So 0x28 is written h2.8, and 0x01 above is h0.1.
    fake.description.dpleft = {EMappingKind_Hat, 0x28};
    fake.description.paddle4 = {EMappingKind_Button, 19};
    fake.description.leftx = {EMappingKind_Axis, 0};
    fake.description.righttrigger = {EMappingKind_Axis, 5};
    EXPECT_EQ(Take(HUX_GameControllerMappingForDeviceIndex(0)),
              GUIDText(fake.guid) +
                  ",Describing  Pad,a:b3,dpup:h0.1,dpleft:h2.8,paddle4:b19,leftx:a0,righttrigger:a5," +
                  CRCField(fake.guid));

    // Long names are cut to 127 characters.
    const std::string long_name(200, 'N');
    fake.name = long_name.c_str();
    // Changes the low product byte from 0x21 to 0x2E. With the old GUID the mapping stored by the
    // query above would answer, under the short name.
    fake.guid.data[8] ^= 0x0F;
    EXPECT_EQ(Text(HUX_GameControllerNameForIndex(0)), std::string(127, 'N'));
}

// Runs on the real virtual driver, without the fake, so the mapping comes from the counts and
// masks given when the device is attached.
TEST_F(GameControllerTest, VirtualGamepadsDescribeThemselves)
{
    struct Case {
        const char *name;
        int naxes, nbuttons;
        // With a mask of 0 the counts decide, and the first buttons and axes are taken in order.
        // Otherwise each set bit names a control, and the device's own buttons are numbered along
        // the set bits: 0x5 | 0x80000 has bits 0, 2 and 19, giving a:b0, x:b1 and paddle4:b2. Axis
        // mask 0x10 is bit 4, giving lefttrigger:a0.
        uint32_t button_mask, axis_mask;
        const char *text;
    } cases[] = {
        {"Full", 6, 15, 0, 0,
         "a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,leftshoulder:b9,"
         "rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
         "lefttrigger:a4,righttrigger:a5,"},
        {"Masked", 1, 3, 0x5 | 0x80000, 0x10, "a:b0,x:b1,paddle4:b2,lefttrigger:a0,"},
        {"Sticks", 2, 0, 0, 0, "leftx:a0,lefty:a1,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hux_test::RecordingPad pad;
        HUX_VirtualJoystickDesc desc = pad.Desc(HUX_JOYSTICK_TYPE_GAMECONTROLLER, c.naxes, c.nbuttons, 1);
        desc.name = c.name;
        desc.button_mask = c.button_mask;
        desc.axis_mask = c.axis_mask;
        const int index = HUX_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0);
        const HUX_JoystickGUID guid = HUX_JoystickGetDeviceGUID(index);
        EXPECT_EQ(Take(HUX_GameControllerMappingForDeviceIndex(index)), GUIDText(guid) + "," + c.name + "," + c.text)
            << "the name form of a virtual GUID carries no CRC";
        EXPECT_EQ(Text(HUX_GameControllerNameForIndex(index)), c.name);
        // Detached within the round, while the pad that supplied its description still exists.
        EXPECT_EQ(HUX_JoystickDetachVirtual(index), 0);
    }
    // The devices above are all detached, so the wheel is device 0. It has axes and buttons, but
    // its type keeps it from getting a mapping.
    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 2, 2, 0), 0);
    EXPECT_FALSE(HUX_IsGameController(0)) << "only game controllers describe themselves";
}

}  // namespace
