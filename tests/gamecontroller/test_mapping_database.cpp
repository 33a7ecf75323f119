// The built-in rows: every row parses into bindings, GUIDs are unique but
// for the button-label pairs and the Wii Remote rows, the pairs differ only
// in their face buttons, and loading them gives the store its content.
#include <map>
#include <set>
#include <sstream>

#include "hux_gamecontroller_test.h"
#include "joystick/HUX_gamecontrollerdb.h"

namespace {

using hux_test::GameControllerTest;
using hux_test::GUID;
using hux_test::Take;

const char *const kLabels = "HUX_GAMECONTROLLER_USE_BUTTON_LABELS";

struct Row {
    int index;
    std::string guid, name, condition;                          // condition: "", "on" or "off"
    std::vector<std::pair<std::string, std::string>> elements;  // bindings, in order
    std::string crc;
};

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (int i = 0; CONTROLLER_MAPPINGS[i]; ++i) {
        std::stringstream line(CONTROLLER_MAPPINGS[i]);
        Row row;
        row.index = i;
        std::getline(line, row.guid, ',');
        std::getline(line, row.name, ',');
        for (std::string element; std::getline(line, element, ',');) {
            const size_t colon = element.find(':');
            const std::string key = element.substr(0, colon), value = element.substr(colon + 1);
            if (key == "hint") {
                row.condition = value == std::string("!") + kLabels + ":=1" ? "off"
                    : value == std::string(kLabels) + ":=1"                 ? "on"
                                                                            : value;
            } else if (key == "crc") {
                row.crc = value;
            } else {
                row.elements.push_back({key, value});
            }
        }
        rows.push_back(row);
    }
    return rows;
}

std::map<std::string, std::string> Bound(const Row &row)
{
    std::map<std::string, std::string> bound;
    for (const auto &[key, value] : row.elements) bound[key] = value;
    return bound;
}

TEST(MappingDatabase, EveryRowIsWellFormedAndParses)
{
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 346u);
    EXPECT_EQ(rows.front().guid, "xinput");
    EXPECT_EQ(rows.back().guid, "hidapi");
    int conditional = 0, with_crc = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << row.index << " " << row.name);
        const std::string line = CONTROLLER_MAPPINGS[row.index];
        EXPECT_EQ(line.back(), ',');
        EXPECT_EQ(line.find("platform:"), std::string::npos);
        EXPECT_FALSE(row.name.empty());
        if (row.index > 0 && row.index < 345) {
            EXPECT_EQ(row.guid.find_first_not_of("0123456789abcdef"), std::string::npos);
            EXPECT_EQ(row.guid.size(), 32u);
        }
        // Each element is a binding, but for the one row whose sticks have no value.
        const std::string mapping = line.substr(row.guid.size() + row.name.size() + 2);
        HUX_ExtendedGameControllerBind *bindings = nullptr;
        int count = 0;
        HUX_PrivateParseGameControllerBindings(mapping.c_str(), &bindings, &count);
        HUX_free(bindings);
        const int empty = row.index == 73 ? 4 : 0;
        EXPECT_EQ(count, (int)row.elements.size() - empty);
        // Enough for a game: the face buttons and start.
        const auto bound = Bound(row);
        for (const char *key : {"a", "b", "start"}) EXPECT_TRUE(bound.count(key)) << key;
        conditional += !row.condition.empty();
        with_crc += !row.crc.empty();
    }
    EXPECT_EQ(conditional, 80);
    EXPECT_EQ(with_crc, 6);
}

TEST(MappingDatabase, GUIDsAreUniqueButForLabelPairsAndTheWiiRemote)
{
    const std::vector<Row> rows = Rows();
    std::map<std::string, std::vector<int>> by_guid;
    for (const Row &row : rows) by_guid[row.guid].push_back(row.index);

    int pairs = 0, swapped_face_buttons = 0;
    // A pair: adjacent rows of one name, first with the labels, then without;
    // the label row exchanges a with b and x with y, or for the GameCube b with x.
    auto check_pair = [&](const Row &on, const Row &off) {
        EXPECT_EQ(off.index, on.index + 1);
        EXPECT_EQ(on.name, off.name);
        EXPECT_EQ(on.condition, "on");
        EXPECT_EQ(off.condition, "off");
        auto swapped = Bound(off);
        if (on.name == "Nintendo GameCube Controller") {
            std::swap(swapped["b"], swapped["x"]);
        } else {
            std::swap(swapped["a"], swapped["b"]);
            std::swap(swapped["x"], swapped["y"]);
            ++swapped_face_buttons;
        }
        EXPECT_EQ(Bound(on), swapped);
        ++pairs;
    };
    for (const auto &[guid, indices] : by_guid) {
        SCOPED_TRACE(guid);
        if (indices.size() == 1) {
            const Row &row = rows[indices[0]];
            EXPECT_TRUE(row.condition.empty() || row.index == 5 || row.index == 6) << "a lone conditional row";
        } else if (guid == "050000007e0500000603000000060000") {
            // The Wii Remote's row follows the pair of its classic controller.
            ASSERT_EQ(indices, (std::vector<int>{195, 196, 199}));
            check_pair(rows[195], rows[196]);
            EXPECT_EQ(rows[199].name, "Nintendo Wii Remote");
            EXPECT_EQ(rows[199].crc, "60be");
            EXPECT_EQ(rows[195].crc, "0d8a");
        } else {
            ASSERT_EQ(indices.size(), 2u);
            check_pair(rows[indices[0]], rows[indices[1]]);
        }
    }
    EXPECT_EQ(pairs, 39);
    EXPECT_EQ(swapped_face_buttons, 38);
    EXPECT_EQ(rows[5].condition, "on");
    EXPECT_EQ(rows[6].condition, "off");
    EXPECT_EQ(rows[5].name, rows[6].name);
}

TEST_F(GameControllerTest, LoadingTheRowsWithTheLabelsOn)
{
    EXPECT_EQ(HUX_GameControllerNumMappings(), 304);
    const std::string pro = Take(HUX_GameControllerMappingForGUID(GUID("030000007e0500000920000011810000")));
    EXPECT_NE(pro.find(",a:b1,"), std::string::npos) << pro;
    EXPECT_EQ(Take(HUX_GameControllerMappingForIndex(0)).substr(0, 8 + 33),
              std::string(CONTROLLER_MAPPINGS[1]).substr(0, 8 + 33));
    EXPECT_NE(Take(HUX_GameControllerMappingForIndex(0)).find("hint:HUX_GAMECONTROLLER_USE_BUTTON_LABELS:=1,"),
              std::string::npos);

    // The Wii Remote row takes the node of the classic controller's row.
    const std::string wii = Take(HUX_GameControllerMappingForGUID(GUID("050000007e0500000603000000060000")));
    EXPECT_EQ(wii, std::string(CONTROLLER_MAPPINGS[199]) + "platform:Linux");

    // The last counted node is the "hidapi" row.
    const std::string last = Take(HUX_GameControllerMappingForIndex(303));
    EXPECT_EQ(last, "00da" + std::string(28, '0') + std::string(CONTROLLER_MAPPINGS[345]).substr(6) + "platform:Linux");

    // XInput: the zero-GUID node, not counted.
    ASSERT_NE(s_pXInputMapping, nullptr);
    EXPECT_STREQ(s_pXInputMapping->name, "*");
    EXPECT_EQ(s_pDefaultMapping, nullptr);
}

TEST(MappingDatabase, LoadingTheRowsWithTheLabelsOff)
{
    HUX_SetHint(kLabels, "0");
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    EXPECT_EQ(HUX_GameControllerNumMappings(), 304);
    const std::string pro = Take(HUX_GameControllerMappingForGUID(GUID("030000007e0500000920000011810000")));
    EXPECT_NE(pro.find(",a:b0,"), std::string::npos) << pro;
    EXPECT_NE(Take(HUX_GameControllerMappingForIndex(0)).find("hint:!HUX_GAMECONTROLLER_USE_BUTTON_LABELS:=1,"),
              std::string::npos);
    const std::string m30 = Take(HUX_GameControllerMappingForGUID(GUID("05000000c82d00005106000000010000")));
    EXPECT_NE(m30.find("8BitDo M30 Gamepad"), std::string::npos) << "the row for labels off";
    EXPECT_EQ(HUX_GameControllerMappingForGUID(GUID("03000000c82d00000650000011010000")), nullptr);
    HUX_Quit();
}

}  // namespace
