// Mapping text and the store: the element grammar, key names, adding lines
// with their errors, "hint:" conditions, priorities, the "crc:" field,
// query texts, mapping files and the configuration hints.
#include "hux_gamecontroller_test.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#include "hux_test_tempdir.h"

namespace {

using hux_test::Error;
using hux_test::GameControllerTest;
using hux_test::GUID;
using hux_test::GUIDText;
using hux_test::Take;

// The bindings of a mapping text, one "output<-input" entry each: "leftx[-32768,32767]<-a0[-32768,32767]",
// "a<-b3", "dpup<-h0.1".
std::vector<std::string> Bindings(const char *mapping)
{
    // The array stays null and the count 0 until the parser fills them, so a text without valid
    // elements comes back as an empty vector. Parse errors are not reported here; they stay in the
    // library's error text for the caller to read.
    HUX_ExtendedGameControllerBind *bindings = nullptr;
    int count = 0;
    HUX_PrivateParseGameControllerBindings(mapping, &bindings, &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const HUX_ExtendedGameControllerBind &b = bindings[i];
        std::string s;
        // A button is either bound or not and has no range, so only an axis output prints one.
        // That lets the string comparison below check the sign and direction of an output as well
        // as its name.
        if (b.outputType == HUX_CONTROLLER_BINDTYPE_AXIS) {
            s = std::string(HUX_GameControllerGetStringForAxis(b.output.axis.axis)) + "[" +
                std::to_string(b.output.axis.axis_min) + "," + std::to_string(b.output.axis.axis_max) + "]";
        } else {
            s = HUX_GameControllerGetStringForButton(b.output.button);
        }
        s += "<-";
        switch (b.inputType) {
        case HUX_CONTROLLER_BINDTYPE_AXIS:
            s += "a" + std::to_string(b.input.axis.axis) + "[" + std::to_string(b.input.axis.axis_min) + "," +
                std::to_string(b.input.axis.axis_max) + "]";
            break;
        case HUX_CONTROLLER_BINDTYPE_BUTTON: s += "b" + std::to_string(b.input.button); break;
        // Whatever is neither an axis nor a button is printed as a hat, so an unexpected input
        // type would show up as an "h" entry and fail the comparison.
        default: s += "h" + std::to_string(b.input.hat.hat) + "." + std::to_string(b.input.hat.hat_mask); break;
        }
        out.push_back(s);
    }
    // The parser's array belongs to the caller. Every entry has been copied into a std::string by
    // now, so nothing in the result points into it.
    HUX_free(bindings);
    return out;
}

TEST(MappingGrammar, ElementsAndTheirErrors)
{
    // The range of an axis named without a sign, on either side of the binding. Half ranges are
    // spelled out in the rows.
    const std::string full = "[-32768,32767]";
    // Two kinds of failure are told apart. A malformed or unknown element is skipped and the parse
    // goes on: "foo:b0,a:b1," still gives a<-b1. A name or value of more than 20 characters ends
    // the parse, and the message shows its first 20: the 21-letter key keeps the "a" before it but
    // loses the "b" after it.
    struct Case {
        const char *mapping;
        // Ranges are written as the parser stores them, and the first end may be the larger one.
        // "-a1" is [0,-32768], from rest to full deflection, and "~" swaps the ends, so "-a1~"
        // becomes [-32768,0] and "a1~" becomes [32767,-32768].
        std::vector<std::string> bindings;
        const char *error;  // "" for none
    } cases[] = {
        {"a:b0,", {"a<-b0"}, ""},
        {"a:b0", {"a<-b0"}, ""},         // the last element needs no comma
        {" a : b 1 , ", {"a<-b1"}, ""},  // spaces count nowhere
        {"A:b2,LeftX:a0,", {"a<-b2", "leftx" + full + "<-a0" + full}, ""},
        {"+a:b1,-start:b2,", {"a<-b1", "start<-b2"}, ""},  // a sign before a button key is ignored
        {"-leftx:a0,", {"leftx[0,-32768]<-a0" + full}, ""},
        {"+leftx:a0,", {"leftx[0,32767]<-a0" + full}, ""},
        {"lefttrigger:a2,", {"lefttrigger[0,32767]<-a2" + full}, ""},
        {"-righttrigger:a2,", {"righttrigger[0,32767]<-a2" + full}, ""},  // triggers are always 0..32767
        {"lefttrigger:-a2,", {"lefttrigger[0,32767]<-a2[0,-32768]"}, ""},
        {"lefty:+a1,", {"lefty" + full + "<-a1[0,32767]"}, ""},
        {"lefty:a1~,", {"lefty" + full + "<-a1[32767,-32768]"}, ""},
        {"lefty:-a1~,", {"lefty" + full + "<-a1[-32768,0]"}, ""},
        {"a:a12,b:b2~,", {"a<-a12" + full, "b<-b2"}, ""},
        {"a:a99999999999,", {"a<-a2147483647" + full}, ""},  // indices never turn negative
        {"dpup:h0.1,dpdown:h3.12,", {"dpup<-h0.1", "dpdown<-h3.12"}, ""},
        {"dpup:h10.1,", {}, "Unexpected joystick element: h10.1"},  // one digit for the hat
        {"dpup:h0.,dpup:h0,dpup:hx.1,", {}, "Unexpected joystick element: hx.1"},
        {"a:b,", {}, "Unexpected joystick element: b"},
        {"a:-a,", {}, "Unexpected joystick element: a"},  // the message leaves out the sign
        {"a:B0,", {}, "Unexpected joystick element: B0"},
        {"leftx:,a:b0,", {"a<-b0"}, "Unexpected joystick element: "},
        {"foo:b0,a:b1,", {"a<-b1"}, "Unexpected controller element foo"},
        {"-foo:b0,", {}, "Unexpected controller element foo"},
        {"a:b0,,b:b1,", {"a<-b0", "b<-b1"}, "Unexpected controller element "},
        {"crc:1234,a:b0,", {"a<-b0"}, "Unexpected controller element crc"},
        {"a:x:b3,", {"a<-b3"}, ""},  // a second colon starts the value again
        {"abcdefghijklmnopqrst:b0,", {}, "Unexpected controller element abcdefghijklmnopqrst"},  // 20 fit
        {"a:b0,abcdefghijklmnopqrstu:b0,b:b1,", {"a<-b0"}, "Button name too large: abcdefghijklmnopqrst"},
        {"a:b01234567890123456789,b:b1,", {}, "Joystick button name too large: b0123456789012345678"},
        // A "hint:" value is too long to be an element: it ends the parse, so it stands last.
        {"a:b0,hint:HUX_GAMECONTROLLER_USE_BUTTON_LABELS:=1,b:b1,",
         {"a<-b0"},
         "Joystick button name too large: HUX_GAMECONTROLLER_U"},
        {"", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mapping);
        // The error text outlives the call that set it, so without this a row that expects ""
        // would see the message of the row before.
        HUX_ClearError();
        EXPECT_EQ(Bindings(c.mapping), c.bindings);
        // Read after the parse, so it is the message that stands once the whole text has been gone
        // through.
        EXPECT_EQ(Error(), c.error);
    }
}

TEST(MappingGrammar, KeyNames)
{
    // One leading sign is skipped and case is ignored. In "++leftx" the second sign becomes part
    // of the name, so nothing matches, and a sign alone leaves an empty name.
    const std::pair<const char *, int> axes[] = {
        {"leftx", 0},    {"LEFTY", 1}, {"+rightx", 2}, {"-righty", 3}, {"lefttrigger", 4}, {"righttrigger", 5},
        {"++leftx", -1}, {"+", -1},    {"", -1},       {nullptr, -1},  {"a", -1},
    };
    for (const auto &[text, axis] : axes) {
        EXPECT_EQ(HUX_GameControllerGetAxisFromString(text), axis) << (text ? text : "NULL");
    }
    // Unlike the axis lookup, this one takes no sign: "+a" is unknown here although the grammar
    // accepts "+a:b1". The element parser therefore has to drop the sign before it looks up a
    // button.
    const std::pair<const char *, int> buttons[] = {
        {"a", 0},         {"Guide", 5}, {"DPRIGHT", 14}, {"misc1", 15}, {"paddle4", 19},
        {"touchpad", 20}, {"+a", -1},   {"", -1},        {nullptr, -1}, {"leftx", -1},
    };
    for (const auto &[text, button] : buttons) {
        EXPECT_EQ(HUX_GameControllerGetButtonFromString(text), button) << (text ? text : "NULL");
    }
    // The round trip ties the name table to the enum. A value without a name would give null,
    // which the lookup answers with -1, and a name in the wrong place would come back as another
    // index.
    for (int i = 0; i < HUX_CONTROLLER_AXIS_MAX; ++i) {
        EXPECT_EQ(HUX_GameControllerGetAxisFromString(HUX_GameControllerGetStringForAxis((HUX_GameControllerAxis)i)),
                  i);
    }
    for (int i = 0; i < HUX_CONTROLLER_BUTTON_MAX; ++i) {
        EXPECT_EQ(
            HUX_GameControllerGetButtonFromString(HUX_GameControllerGetStringForButton((HUX_GameControllerButton)i)),
            i);
    }
    // MAX is the first value past the loops above. It and INVALID must give null, not a string
    // from outside the table.
    EXPECT_EQ(HUX_GameControllerGetStringForAxis(HUX_CONTROLLER_AXIS_INVALID), nullptr);
    EXPECT_EQ(HUX_GameControllerGetStringForAxis(HUX_CONTROLLER_AXIS_MAX), nullptr);
    EXPECT_EQ(HUX_GameControllerGetStringForButton(HUX_CONTROLLER_BUTTON_INVALID), nullptr);
    EXPECT_EQ(HUX_GameControllerGetStringForButton(HUX_CONTROLLER_BUTTON_MAX), nullptr);
}

// Digits 5 to 8 are zero, which means no name CRC, so the texts expected for this GUID have no
// "crc:" field unless a line brings one. TheCRCField fills in these digits.
const std::string kGUID = "03000000aabb0000ccdd000001000000";  // in no built-in row

TEST_F(GameControllerTest, AddingLines)
{
    // The built-in rows are counted first, so the checks hold however many there are.
    const int base = HUX_GameControllerNumMappings();
    struct Case {
        const char *line;
        // 1 means a new node, 0 that no node was added, and -1 an error.
        int result;
        const char *error;
    } cases[] = {
        {nullptr, -1, "Parameter 'mappingString' is invalid"},
        {"no comma", -1, "Couldn't parse GUID from no comma"},
        {"03000000aabb0000ccdd000001000000,one comma", -1,
         "Couldn't parse name from 03000000aabb0000ccdd000001000000,one comma"},
        {"03000000aabb0000ccdd000001000000,Pad,a:b0,", 1, ""},
        {"03000000aabb0000ccdd000001000000,Pad,a:b0,", 0, ""},  // the same GUID again
        {"03000000aabb0000ccdd000001000000,Pad 2,a:b1,", 0, ""},
        {"03000000aabb0000ccdd000002000000,Pad v2,", 1, ""},         // an empty mapping text is kept
        {"0300ZZ00aabb0000ccdd0000030000009999,Long,a:b0,", 1, ""},  // non-digits count as 0, 16 bytes at most
    };
    // The rows build on each other and must run in this order: the second "Pad" line gives 0 only
    // because the first has already stored that GUID.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line ? c.line : "NULL");
        HUX_ClearError();
        EXPECT_EQ(HUX_GameControllerAddMapping(c.line), c.result);
        EXPECT_EQ(Error(), c.error);
    }
    // Three rows answered 1. The two that met a stored GUID replaced its content and left the
    // count alone.
    EXPECT_EQ(HUX_GameControllerNumMappings(), base + 3);
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(kGUID))), kGUID + ",Pad 2,a:b1,platform:Linux");
    // The first comma ends the name and the second follows the empty mapping text, so "platform:"
    // still starts an element of its own.
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID("03000000aabb0000ccdd000002000000"))),
              "03000000aabb0000ccdd000002000000,Pad v2,,platform:Linux");
    // In the line's GUID, "ZZ" is read as 00 and the "9999" after the 32nd digit is dropped, which
    // leaves the GUID looked up here.
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID("03000000aabb0000ccdd000003000000"))),
              "03000000aabb0000ccdd000003000000,Long,a:b0,platform:Linux");
}

TEST_F(GameControllerTest, DefaultAndXInputLines)
{
    const int base = HUX_GameControllerNumMappings();
    // No letter of "xinput" is a hex digit, so read as a GUID the word is all zeros. Neither the
    // count nor a GUID lookup shows such a line, so the test looks at the store's own pointer.
    EXPECT_EQ(HUX_GameControllerAddMapping("xinput,First,a:b0,"), 1);
    EXPECT_EQ(HUX_GameControllerAddMapping("XInput,Second,a:b1,"), 1) << "the zero GUID is never found";
    EXPECT_EQ(HUX_GameControllerNumMappings(), base) << "nor counted";
    EXPECT_STREQ(s_pXInputMapping->name, "Second");

    // Read as hex, "default" gives d, e, f, a and then zeros for u, l and t. That is a GUID other
    // than zero, so this line is counted, can be reached by index, and is replaced by the second
    // one whatever its case.
    EXPECT_EQ(HUX_GameControllerAddMapping("default,Fallback,a:b2,"), 1);
    EXPECT_EQ(HUX_GameControllerAddMapping("DEFAULT,Fallback 2,a:b3,"), 0);
    EXPECT_STREQ(s_pDefaultMapping->name, "Fallback 2");
    EXPECT_EQ(HUX_GameControllerNumMappings(), base + 1);
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base)),
              "defa" + std::string(28, '0') + ",Fallback 2,a:b3,platform:Linux");
}

TEST_F(GameControllerTest, HintConditions)
{
    struct Case {
        // Set anew for each row, so no value carries over from the row before.
        const char *hint_value;  // of HUX_TEST_CONDITION, nullptr: unset
        // The value after ":=" stands in for an unset hint, and "!" inverts the outcome last.
        // Unset with "!...:=1" is 1, inverted to false, so the line is not added; with the hint at
        // "0" the default is ignored and the inversion gives true.
        const char *condition;
        bool added;
    } cases[] = {
        {nullptr, "hint:HUX_TEST_CONDITION", false},  // an unset hint without ":=" is false
        {nullptr, "hint:HUX_TEST_CONDITION:=1", true},   {nullptr, "hint:!HUX_TEST_CONDITION", true},
        {nullptr, "hint:!HUX_TEST_CONDITION:=1", false}, {"0", "hint:!HUX_TEST_CONDITION:=1", true},
        {"1", "hint:HUX_TEST_CONDITION", true},          {"false", "hint:HUX_TEST_CONDITION:=1", false},
    };
    int product = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " with " + (c.hint_value ? c.hint_value : "no value"));
        HUX_SetHint("HUX_TEST_CONDITION", c.hint_value);
        char guid[33];
        // Each row gets its own GUID, so a mapping stored by an earlier row cannot be found by a
        // later one. The text is 16 digits, 2 for the number and 14 more, which fills the buffer
        // of 33 with its terminator.
        HUX_snprintf(guid, sizeof(guid), "03000000aabb0000%02xdd000001000000", ++product);
        const std::string line = std::string(guid) + ",Conditional,a:b0," + c.condition + ",";
        EXPECT_EQ(HUX_GameControllerAddMapping(line.c_str()), c.added ? 1 : 0);
        char *text = HUX_GameControllerMappingForGUID(GUID(guid));
        // A result of 0 may also mean that a node was replaced, so only the lookup proves that the
        // line was left out.
        EXPECT_EQ(text != nullptr, c.added);
        HUX_free(text);
    }

    // The condition is searched in the whole line, name included.
    HUX_SetHint("HUX_TEST_CONDITION", "0");
    EXPECT_EQ(HUX_GameControllerAddMapping((kGUID + ",hint:HUX_TEST_CONDITION,a:b0,").c_str()), 0);
    EXPECT_EQ(HUX_GameControllerMappingForGUID(GUID(kGUID)), nullptr);
}

TEST_F(GameControllerTest, PrioritiesDecideWhoReplacesWhom)
{
    // A built-in row gives way to an added line.
    const std::string ps4 = "030000004c050000c405000011810000";
    // 0 and not 1, because the built-in node is reused for this GUID.
    EXPECT_EQ(HUX_GameControllerAddMapping((ps4 + ",Mine,a:b7,").c_str()), 0);
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(ps4))), ps4 + ",Mine,a:b7,platform:Linux");

    // A line of the configuration hint holds against later added lines.
    HUX_Quit();
    // The hint is read when the subsystem starts, and a quit clears the hints, so it has to be set
    // between the two calls.
    HUX_SetHint("HUX_GAMECONTROLLERCONFIG", (kGUID + ",From the hint,a:b1,").c_str());
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0);
    // The refused line also gives 0, the same as a replacement. The query that follows is what
    // shows which line the store kept.
    EXPECT_EQ(HUX_GameControllerAddMapping((kGUID + ",From the API,a:b2,").c_str()), 0);
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(kGUID))), kGUID + ",From the hint,a:b1,platform:Linux");

    // Generated mappings have the lowest priority: an added line replaces one.
    const HUX_JoystickGUID hidapi =
        HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, 0x1234, 0x5678, 1, "Pad", HUX_JOYSTICK_SIGNATURE_HIDAPI, 0);
    // No line was added for this GUID, yet a mapping is found. The lookup comes first so that the
    // 0 below shows the added line taking over an existing node.
    ASSERT_NE(Take(HUX_GameControllerMappingForGUID(hidapi)), "(null)");
    EXPECT_EQ(HUX_GameControllerAddMapping((GUIDText(hidapi) + ",Replaced,a:b9,").c_str()), 0);
    EXPECT_NE(Take(HUX_GameControllerMappingForGUID(hidapi)).find(",Replaced,a:b9,"), std::string::npos);
}

// Thousands of GUIDs beyond the built-in rows: the store keeps them in the
// order they came, finds each by its GUID (versions apart), and replaces a
// node in its place.
TEST_F(GameControllerTest, ManyMappingsKeepTheirOrderAndTheirNodes)
{
    const int base = HUX_GameControllerNumMappings();
    constexpr int kCount = 3000;
    // The number stands in digits 9 to 12 and, times 7919 and cut to 16 bits, in digits 17 to 20;
    // the version stands in digits 25 to 28. For i = 1 these are 0001, 1eef and the version.
    // Numbers below 65536 give distinct GUIDs, so none of the 3000 collide.
    const auto guid = [](int i, int version) {
        char text[33];
        snprintf(text, sizeof(text), "03000000%04x0000%04x0000%04x0000", i & 0xFFFF, (i * 7919) & 0xFFFF, version);
        return std::string(text);
    };
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(HUX_GameControllerAddMapping((guid(i, 1) + ",Pad " + std::to_string(i) + ",a:b0,").c_str()), 1) << i;
    }
    // Replaces every seventh node. The 0 says that none was added, and the index checks below say
    // that none moved.
    for (int i = 0; i < kCount; i += 7) {
        ASSERT_EQ(HUX_GameControllerAddMapping((guid(i, 1) + ",New " + std::to_string(i) + ",a:b1,").c_str()), 0) << i;
    }
    // Differs from a stored GUID in the version alone, which is enough for a node of its own at
    // the end.
    ASSERT_EQ(HUX_GameControllerAddMapping((guid(5, 2) + ",Version 2,a:b2,").c_str()), 1);
    ASSERT_EQ(HUX_GameControllerNumMappings(), base + kCount + 1);
    for (int i = 0; i < kCount; ++i) {
        const std::string want = guid(i, 1) +
            (i % 7 ? ",Pad " + std::to_string(i) + ",a:b0," : ",New " + std::to_string(i) + ",a:b1,") +
            "platform:Linux";
        // Index and GUID must lead to the same text: the index checks the order, the GUID the
        // lookup.
        ASSERT_EQ(Take(HUX_GameControllerMappingForIndex(base + i)), want) << i;
        ASSERT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(guid(i, 1)))), want) << i;
    }
    // The exact version wins, although "Pad 5" with version 1 stands earlier in the store.
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(guid(5, 2)))), guid(5, 2) + ",Version 2,a:b2,platform:Linux");
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base + kCount)), guid(5, 2) + ",Version 2,a:b2,platform:Linux");
    // Another version of a stored GUID finds the first node of that GUID.
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(guid(6, 9)))).substr(32), ",Pad 6,a:b0,platform:Linux");

    // A stop empties the store and its index; the next start builds both again.
    HUX_Quit();
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0);
    EXPECT_EQ(HUX_GameControllerNumMappings(), base);
    EXPECT_EQ(HUX_GameControllerMappingForGUID(GUID(guid(1, 1))), nullptr);
    ASSERT_EQ(HUX_GameControllerAddMapping((guid(1, 1) + ",Again,a:b3,").c_str()), 1);
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base)), guid(1, 1) + ",Again,a:b3,platform:Linux");
}

TEST_F(GameControllerTest, TheCRCField)
{
    // A GUID that carries a name CRC gives the text its "crc:" field; the
    // node's GUID has the CRC cleared.
    const std::string with_crc = "03003412aabb0000ccdd000001000000";
    const int base = HUX_GameControllerNumMappings();
    EXPECT_EQ(HUX_GameControllerAddMapping((with_crc + ",Pad,a:b0").c_str()), 1);
    // The CRC's low byte comes first in the GUID: digits "3412" are the value 0x1234, printed as
    // "crc:1234".
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base)), kGUID + ",Pad,a:b0,crc:1234,platform:Linux")
        << "the field is an element of its own even after a text without a final comma";

    // An existing field is rewritten in place.
    EXPECT_EQ(
        HUX_GameControllerAddMapping((std::string("03007856aabb0000ccdd000001000000") + ",Pad,crc:1234,a:b0,").c_str()),
        0);
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base)), kGUID + ",Pad,crc:5678,a:b0,platform:Linux");
    // The old value has two digits and the new one four, so the text grows in the middle and
    // "b:b1" behind the field has to survive.
    EXPECT_EQ(HUX_GameControllerAddMapping(
                  (std::string("0300bc9aaabb0000ccdd000001000000") + ",Pad,a:b0,crc:12,b:b1").c_str()),
              0);
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base)), kGUID + ",Pad,a:b0,crc:9abc,b:b1,platform:Linux");

    // Lines for one GUID that differ only in their "crc:" end up as one node
    // holding the later line.
    EXPECT_EQ(HUX_GameControllerAddMapping((kGUID + ",Later,crc:9abc,a:b1,").c_str()), 0);
    EXPECT_EQ(HUX_GameControllerNumMappings(), base + 1);
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base)), kGUID + ",Later,crc:9abc,a:b1,platform:Linux");
    EXPECT_EQ(HUX_PrivateGetMappingCRC("a:b0,crc:9abc,"), 0x9abc);
    EXPECT_EQ(HUX_PrivateGetMappingCRC("a:b0,"), 0);
}

TEST_F(GameControllerTest, QueryTexts)
{
    struct Case {
        const char *mapping;
        const char *query;  // after "GUID,Pad,"
    } cases[] = {
        {"a:b0,", "a:b0,platform:Linux"},
        {"a:b0", "a:b0,platform:Linux"},
        {"", ",platform:Linux"},
        {"a:b0,platform:Windows,", "a:b0,platform:Windows,"},  // a platform of its own stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mapping);
        // The first row adds the node (1) and the later ones replace it (0), so either result is
        // fine.
        EXPECT_GE(HUX_GameControllerAddMapping((kGUID + ",Pad," + c.mapping).c_str()), 0);
        // A comma is put before "platform:" only where the text lacks one: "a:b0," and "a:b0" give
        // the same answer, and the empty text gives a lone comma.
        EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(kGUID))), kGUID + ",Pad," + c.query);
    }
    // A name that says "platform:" keeps the text from naming two.
    EXPECT_EQ(HUX_GameControllerAddMapping((kGUID + ",platform:X,a:b0,").c_str()), 0);
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(kGUID))), kGUID + ",platform:X,a:b0,");

    HUX_ClearError();
    EXPECT_EQ(HUX_GameControllerMappingForIndex(-1), nullptr);
    EXPECT_EQ(Error(), "Mapping not available");
    EXPECT_EQ(HUX_GameControllerMappingForIndex(HUX_GameControllerNumMappings()), nullptr);
    EXPECT_EQ(HUX_GameControllerMappingForGUID(GUID("03000000aaaa0000bbbb000000000000")), nullptr);
    EXPECT_EQ(Error(), "Mapping not available");

    {
        // With a budget of 0 the first allocation fails. The block ends the allocator's life, so
        // only these checks run without memory.
        hux_test::CountingAllocator refuse(0);
        EXPECT_EQ(HUX_GameControllerMappingForIndex(0), nullptr);
        EXPECT_EQ(Error(), "Out of memory");
    }
}

// A memory stream of the text; the caller frees it or hands it over.
HUX_RWops *Stream(const std::string &text)
{
    // The stream is given the string's own buffer, so the text must outlive it. Callers either
    // keep the string in a variable or use the stream up within the same expression.
    return HUX_RWFromConstMem(text.data(), (int)text.size());
}

TEST_F(GameControllerTest, MappingFilesKeepTheLinesOfThisPlatform)
{
    const int base = HUX_GameControllerNumMappings();
    const std::string file = "# a comment\r\n"
                             "03000000aabb0000ccdd000001000000,One,a:b0,platform:Linux,\r\n"      // CR-LF ends
                             "03000000aabb0000ccdd000002000000,Two,platform:linux,lefty:a1~\r\n"  // any case
                             "03000000aabb0000ccdd000003000000,Three,a:b0,platform:Linux2,\n"
                             "03000000aabb0000ccdd000004000000,Four,a:b0,platform:Windows,\n"
                             "03000000aabb0000ccdd000005000000,Five,a:b0,platform:Linux\n"  // no comma after the name
                             "03000000aabb0000ccdd000006000000,Six,a:b0,\n"                 // no platform
                             "03000000aabb0000ccdd000001000000,One again,a:b1,platform:Linux,\n"
                             "030000004c050000c405000011810000,Built in,a:b3,platform:Linux,\n"
                             "nocomma platform:Linux,\n"
                             "03000000aabb0000ccdd000007000000,Seven,a:b2,platform:Linux,";  // no final newline
    // Only new nodes count: One, Two and Seven make 3. "One again" and "Built in" replace nodes,
    // the line without commas has no GUID to read, and the remaining lines fail the platform test.
    EXPECT_EQ(HUX_GameControllerAddMappingsFromRW(Stream(file), 1), 3);
    EXPECT_EQ(HUX_GameControllerNumMappings(), base + 3);
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base)), kGUID + ",One again,a:b1,platform:Linux,")
        << "no carriage return in the stored text";
    // The platform may stand anywhere in the line and is matched without regard to case. The
    // stored text keeps the file's spelling and gets no second "platform:".
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID("03000000aabb0000ccdd000002000000"))),
              "03000000aabb0000ccdd000002000000,Two,platform:linux,lefty:a1~");
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID("030000004c050000c405000011810000"))),
              "030000004c050000c405000011810000,Built in,a:b3,platform:Linux,");

    // A platform name of 62 characters or more is no platform.
    const std::string long_name(62, 'L');
    // Nothing added is 0 and not an error, since the file itself could be read.
    EXPECT_EQ(HUX_GameControllerAddMappingsFromRW(
                  Stream("03000000aabb0000ccdd000008000000,Eight,a:b0,platform:" + long_name + ",\n"), 1),
              0);

    // The stream stays open without freerw.
    const std::string nine = "03000000aabb0000ccdd000009000000,Nine,a:b0,platform:Linux,\n";
    HUX_RWops *rw = Stream(nine);
    // With 0 the stream still belongs to the caller; the seek and the close below would act on a
    // closed stream if the call had freed it.
    EXPECT_EQ(HUX_GameControllerAddMappingsFromRW(rw, 0), 1);
    EXPECT_EQ(HUX_RWseek(rw, 0, HUX_RW_SEEK_SET), 0);
    EXPECT_EQ(HUX_RWclose(rw), 0);
}

TEST_F(GameControllerTest, MappingFileErrors)
{
    EXPECT_EQ(HUX_GameControllerAddMappingsFromRW(nullptr, 1), -1);
    EXPECT_EQ(Error(), "Invalid RWops");
    hux_test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(HUX_GameControllerAddMappingsFromRW(HUX_RWFromFile(dir.Write("empty", "").c_str(), "rb"), 1), -1);
    EXPECT_EQ(Error(), "Could not read DB") << "one object of no bytes is never read";

    {
        const std::string one = "03000000aabb0000ccdd000001000000,One,a:b0,platform:Linux,\n";
        // Opened before memory is refused, so that the failure hits the buffer for the file's text
        // and not the making of the stream.
        HUX_RWops *rw = Stream(one);
        hux_test::CountingAllocator refuse(0);
        EXPECT_EQ(HUX_GameControllerAddMappingsFromRW(rw, 1), -1);
        EXPECT_EQ(Error(), "Could not allocate space to read DB into memory");
    }

    // A stream without a size is refused before a buffer is sized from it.
    const std::string x = "x";
    HUX_RWops *rw = Stream(x);
    rw->size = [](HUX_RWops *) -> int64_t { return -1; };
    EXPECT_EQ(HUX_GameControllerAddMappingsFromRW(rw, 1), -1);
    EXPECT_EQ(Error(), "Could not determine the size of the DB");
}

TEST(MappingConfiguration, TheConfigHintAndTheMappingFile)
{
    hux_test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.Write("mappings.txt",
                                       "03000000aabb0000ccdd000001000000,From the file,a:b0,platform:Linux,\r\n"
                                       "03000000aabb0000eeff000002000000,Not here,a:b0,platform:Windows,\r\n");
    // Both hints are set before the start, which is when they are read. That is why this test
    // starts and stops the library itself.
    HUX_SetHint("HUX_GAMECONTROLLERCONFIG_FILE", path.c_str());
    // Lines of the hint are added one by one: a bad one leaves the others.
    HUX_SetHint("HUX_GAMECONTROLLERCONFIG",
                "03000000aabb0000ccdd000003000000,Hint one,a:b0,\r\nbad line\n"
                "03000000aabb0000ccdd000001000000,Hint two,a:b1,\n");
    // Starting the joystick subsystem is enough to load the mappings, and the bad line in the hint
    // does not make the start fail.
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID("03000000aabb0000ccdd000003000000"))),
              "03000000aabb0000ccdd000003000000,Hint one,a:b0,platform:Linux");
    EXPECT_EQ(Take(HUX_GameControllerMappingForGUID(GUID(kGUID))), kGUID + ",Hint two,a:b1,platform:Linux")
        << "the hint's lines come after the file's";
    EXPECT_EQ(HUX_GameControllerMappingForGUID(GUID("03000000aabb0000eeff000002000000")), nullptr);
    HUX_Quit();

    // A path of 1024 characters or more is not read.
    HUX_SetHint("HUX_GAMECONTROLLERCONFIG_FILE", (std::string(1024, '/') + path).c_str());
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    EXPECT_EQ(HUX_GameControllerMappingForGUID(GUID("03000000aabb0000ccdd000003000000")), nullptr)
        << "the hints were cleared at quit";
    // The number of built-in rows alone, which shows that the file's line was not added either. It
    // has to change whenever rows are added to or taken from the built-in table.
    EXPECT_EQ(HUX_GameControllerNumMappings(), 304);
    HUX_Quit();
}

TEST_F(GameControllerTest, AddingFailsCleanlyWithoutMemory)
{
    const int base = HUX_GameControllerNumMappings();
    const std::string line = "03003412aabb0000ccdd000001000000,Pad,a:b0,";
    // Each round allows one more allocation, so every allocation on the way is made to fail once
    // before the line gets through. The GUID carries a CRC so that the writing of the "crc:" field
    // is covered too.
    for (int budget = 0; budget < 8; ++budget) {
        SCOPED_TRACE(budget);
        int result;
        {
            // Lives only for the one call, because the checks below need memory of their own to
            // build the query text.
            hux_test::CountingAllocator allocator(budget);
            result = HUX_GameControllerAddMapping(line.c_str());
        }
        // 1 and not 0 also shows that the failed rounds left no node for this GUID behind.
        if (result == 1) {
            EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(base)), kGUID + ",Pad,a:b0,crc:1234,platform:Linux");
            break;
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(HUX_GameControllerNumMappings(), base);
        // Without this the loop would simply end after the last round, and a line that could never
        // be stored would pass the test.
        ASSERT_LT(budget, 7) << "stored with enough memory";
    }
}

}  // namespace
