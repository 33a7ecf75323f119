/* How a GUID and a joystick device find their mapping, and the mappings the
   library writes itself: for HIDAPI, RAWINPUT and WGI devices by their
   driver signature, and from a driver's automatic gamepad description. */
#include "HUX_internal.h"

#include "HUX_gamecontroller_c.h"

namespace {

/* The GUID's last byte: the Nintendo sub-type of HIDAPI devices, the
   device kind of WGI ones. */
constexpr int GUID_DRIVER_DATA = 15;
constexpr size_t MAPPING_TEXT_SIZE = 1024;
constexpr size_t NAME_SIZE = 128;
constexpr uint8_t WGI_GAMECONTROLLER = 1;

// Buttons are numbered in the order of BUTTON_NAMES (a is b0, dpright b14) and axes in that of
// AXIS_NAMES (leftx a0, righttrigger a5). The text of HIDAPIExtras is appended behind it, so the
// closing comma has to stay.
const char *const FULL_GAMEPAD =
    "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,guide:b5,leftshoulder:b9,leftstick:b7,"
    "lefttrigger:a4,leftx:a0,lefty:a1,rightshoulder:b10,rightstick:b8,righttrigger:a5,rightx:a2,righty:a3,"
    "start:b6,x:b2,y:b3,";

const char *const GAMECUBE_ADAPTER =
    "a:b0,b:b1,dpdown:b6,dpleft:b4,dpright:b5,dpup:b7,lefttrigger:a4,leftx:a0,lefty:a1,rightshoulder:b9,"
    "righttrigger:a5,rightx:a2,righty:a3,start:b8,x:b2,y:b3,";

// The first field only fills the place of a GUID: HUX_PrivateAddMappingForGUID takes the GUID as
// an argument and reads just the name and the mapping text from the line.
const char *const X360_WIRELESS_RECEIVER_LINE =
    "none,X360 Wireless Controller,a:b0,b:b1,back:b6,dpdown:b14,dpleft:b11,dpright:b12,dpup:b13,guide:b8,"
    "leftshoulder:b4,leftstick:b9,lefttrigger:a2,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b10,righttrigger:a5,"
    "rightx:a3,righty:a4,start:b7,x:b2,y:b3,";

const char *const RAWINPUT_LINE =
    "none,*,a:b0,b:b1,x:b2,y:b3,back:b6,guide:b10,start:b7,leftstick:b8,rightstick:b9,leftshoulder:b4,"
    "rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
    "lefttrigger:a4,righttrigger:a5,";

const char *const WGI_LINE =
    "none,*,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,leftstick:b8,rightstick:b9,leftshoulder:b4,rightshoulder:b5,"
    "dpup:b10,dpdown:b12,dpleft:b13,dpright:b11,leftx:a1,lefty:a0~,rightx:a3,righty:a2~,lefttrigger:a4,"
    "righttrigger:a5,";

/* Nintendo devices of the HIDAPI drivers by the GUID's sub-type. */
struct NintendoLayout {
    uint8_t subtype;
    const char *text;
};
// Searched after NINTENDO_FULL_SUBTYPES, so a sub-type listed in both places would get the full
// gamepad.
constexpr NintendoLayout NINTENDO_LAYOUTS[] = {
    {9, "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,leftshoulder:b9,rightshoulder:b10,start:b6,"},
    {10, "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,leftshoulder:b9,rightshoulder:b10,start:b6,"},
    {11,
     "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,leftshoulder:b9,lefttrigger:a4,"
     "rightshoulder:b10,righttrigger:a5,start:b6,x:b2,y:b3,"},
    {12,
     "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,guide:b5,leftshoulder:b9,leftstick:b7,"
     "lefttrigger:a4,leftx:a0,lefty:a1,rightshoulder:b10,righttrigger:a5,start:b6,x:b2,y:b3,misc1:b15,"},
    {13,
     "a:b0,b:b1,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,guide:b5,rightshoulder:b10,righttrigger:a5,start:b6,"
     "misc1:b15,"},
    {128, "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,guide:b5,start:b6,x:b2,y:b3,"},
    {129,
     "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,guide:b5,leftshoulder:b9,lefttrigger:a4,"
     "leftx:a0,lefty:a1,start:b6,x:b2,y:b3,"},
};
/* Sub-types that get the full gamepad. */
constexpr uint8_t NINTENDO_FULL_SUBTYPES[] = {0, 3, 130, 131};
constexpr uint8_t JOYCON_LEFT_SUBTYPE = 1;

/* A single Joy-Con: held upright with "HUX_JOYSTICK_HIDAPI_VERTICAL_JOY_CONS", else sideways. */
const char *JoyConLayout(uint8_t subtype)
{
    // Everything but the left sub-type is treated as the right one, including sub-types in neither
    // table, because NintendoLayoutText ends here for whatever it does not recognize.
    const bool left = subtype == JOYCON_LEFT_SUBTYPE;
    // The hint is read on each call, but a mapping already stored for the GUID is found before one
    // is generated, so a later change of the hint does not by itself alter that mapping.
    if (HUX_GetHintBoolean("HUX_JOYSTICK_HIDAPI_VERTICAL_JOY_CONS", HUX_FALSE)) {
        return left ? "back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,leftshoulder:b9,leftstick:b7,"
                      "lefttrigger:a4,leftx:a0,lefty:a1,misc1:b15,paddle2:b17,paddle4:b19,"
                    : "a:b0,b:b1,guide:b5,rightshoulder:b10,rightstick:b8,righttrigger:a5,rightx:a2,righty:a3,start:b6,"
                      "x:b2,y:b3,paddle1:b16,paddle3:b18,";
    }
    // Sideways, the two sides differ only in the paddles: the left one has b17 and b19, the right
    // one b16 and b18.
    return left ? "a:b0,b:b1,guide:b5,leftshoulder:b9,leftstick:b7,leftx:a0,lefty:a1,rightshoulder:b10,start:b6,x:b2,"
                  "y:b3,paddle2:b17,paddle4:b19,"
                : "a:b0,b:b1,guide:b5,leftshoulder:b9,leftstick:b7,leftx:a0,lefty:a1,rightshoulder:b10,start:b6,x:b2,"
                  "y:b3,paddle1:b16,paddle3:b18,";
}

/* The text for a Nintendo device, or NULL when it gets the full gamepad. */
const char *NintendoLayoutText(uint8_t subtype)
{
    // Null is a result here, not an error: it sends HUX_CreateMappingForHIDAPIController to the
    // one branch that also adds the extras.
    for (uint8_t full : NINTENDO_FULL_SUBTYPES) {
        if (subtype == full) {
            return nullptr;
        }
    }
    for (const NintendoLayout &layout : NINTENDO_LAYOUTS) {
        if (layout.subtype == subtype) {
            return layout.text;
        }
    }
    return JoyConLayout(subtype);
}

/* What the full gamepad of a HIDAPI device adds for its kind. */
const char *HIDAPIExtras(uint16_t vendor, uint16_t product, HUX_JoystickGUID guid)
{
    // The first match decides and the texts are not combined; the type from the GUID is asked only
    // when none of the device tests holds. The extras number their buttons from b15 on, the first
    // one that FULL_GAMEPAD leaves free.
    if (HUX_IsJoystickXboxSeriesX(vendor, product)) {
        return "misc1:b15,";
    }
    if (HUX_IsJoystickXboxOneElite(vendor, product)) {
        return "paddle1:b15,paddle2:b17,paddle3:b16,paddle4:b18,";
    }
    if (HUX_IsJoystickSteamController(vendor, product)) {
        return "paddle1:b16,paddle2:b15,";
    }
    if (HUX_IsJoystickNintendoSwitchJoyConPair(vendor, product)) {
        return "misc1:b15,paddle1:b16,paddle2:b17,paddle3:b18,paddle4:b19,";
    }
    switch (HUX_GetJoystickGameControllerTypeFromGUID(guid, nullptr)) {
    case HUX_CONTROLLER_TYPE_PS4: return "touchpad:b15,";
    case HUX_CONTROLLER_TYPE_PS5: return "touchpad:b15,misc1:b16,";
    case HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case HUX_CONTROLLER_TYPE_AMAZON_LUNA:
    case HUX_CONTROLLER_TYPE_GOOGLE_STADIA: return "misc1:b15,";
    case HUX_CONTROLLER_TYPE_NVIDIA_SHIELD: return product == 0x7210 ? "misc1:b15,touchpad:b16," : "misc1:b15,";
    // A device that reports neither vendor nor product gets misc1; one with either id gets nothing
    // extra.
    default: return !vendor && !product ? "misc1:b15," : "";
    }
}

// Generated lines go into the store like other rows, at default priority, so the next lookup of
// the same non-zero GUID finds the node and does not build the text again. The returned node
// belongs to the store; null means it could not be added.
HUX_ControllerMapping *StoreGenerated(HUX_JoystickGUID guid, const char *line)
{
    HUX_bool existing;
    return HUX_PrivateAddMappingForGUID(guid, line, &existing, HUX_CONTROLLER_MAPPING_PRIORITY_DEFAULT);
}

/* Appends "key:value," for one entry of an automatic description. */
void AppendToMappingString(char *text, size_t size, const char *key, HUX_InputMapping entry)
{
    // The longest key, "rightshoulder", takes 13 of these 32 bytes, which leaves 18 for the colon,
    // the kind, the numbers and the comma.
    char element[32];
    switch (entry.kind) {
    case EMappingKind_None: return;
    case EMappingKind_Button: HUX_snprintf(element, sizeof(element), "%s:b%i,", key, entry.target); break;
    case EMappingKind_Axis: HUX_snprintf(element, sizeof(element), "%s:a%i,", key, entry.target); break;
    case EMappingKind_Hat:
        // The target packs the hat and its direction mask: 0x12 is hat 1 with mask 2 and gives
        // "h1.2".
        HUX_snprintf(element, sizeof(element), "%s:h%i.%i,", key, entry.target >> 4, entry.target & 0x0F);
        break;
    default: HUX_assert(HUX_FALSE); return;
    }
    HUX_strlcat(text, element, size);
}

bool NameHas(const char *name, const char *part)
{
    return HUX_strstr(name, part) != nullptr;
}

}  // namespace

HUX_INTERNAL HUX_ControllerMapping *HUX_PrivateMatchControllerMappingForGUID(HUX_JoystickGUID guid, HUX_bool match_crc,
                                                                             HUX_bool match_version)
{
    // Stays 0 when the CRC is not to be matched; the CRC of each node is then taken as 0 too, so
    // the comparison passes whatever the node's text holds.
    uint16_t crc = 0;
    if (match_crc) {
        HUX_GetJoystickGUIDInfo(guid, nullptr, nullptr, nullptr, &crc);
    }
    // Stored nodes have a zero CRC field in their GUID and keep the CRC in their text, so the
    // field has to be cleared before GUIDs are compared, but only after it has been read above.
    HUX_SetJoystickGUIDCRC(&guid, 0);
    if (!match_version) {
        HUX_SetJoystickGUIDVersion(&guid, 0);
    }

    // The index is keyed by the GUID with its version. A search that ignores the version cannot
    // use it and walks the whole list below.
    if (match_version) {
        /* The nodes of exactly this GUID, in list order, from the index. */
        for (HUX_ControllerMapping *node = HUX_PrivateFirstMappingWithGUID(guid); node; node = node->next_same_guid) {
            // A node without a "crc:" field counts as CRC 0, so a search for a non-zero CRC passes
            // over it.
            if ((match_crc ? HUX_PrivateGetMappingCRC(node->mapping) : 0) == crc) {
                return node;
            }
        }
        return nullptr;
    }

    static const HUX_JoystickGUID zero = {};
    for (HUX_ControllerMapping *node = s_pSupportedControllers; node; node = node->next) {
        // Nodes with a zero GUID, which AppendNode leaves out of the index, must not match here
        // either.
        if (HUX_memcmp(&node->guid, &zero, sizeof(zero)) == 0) {
            continue;
        }
        HUX_JoystickGUID node_guid = node->guid;
        if (!match_version) {
            HUX_SetJoystickGUIDVersion(&node_guid, 0);
        }
        // CRC and version are zero on both sides by now, so GUIDs that differ only there compare
        // equal, and the first such node in list order wins.
        if (HUX_memcmp(&node_guid, &guid, sizeof(guid)) != 0) {
            continue;
        }
        const uint16_t node_crc = match_crc ? HUX_PrivateGetMappingCRC(node->mapping) : 0;
        if (node_crc == crc) {
            return node;
        }
    }
    return nullptr;
}

// Goes from the strictest match to the loosest: GUID with CRC, GUID alone, then both again with
// the version ignored, and last a mapping generated for the device's driver. The generated one is
// stored, so a lookup can add a node. Null means that no step gave a mapping.
HUX_INTERNAL HUX_ControllerMapping *HUX_PrivateGetControllerMappingForGUID(HUX_JoystickGUID guid, HUX_bool exact_match)
{
    uint16_t vendor, product, crc;
    HUX_GetJoystickGUIDInfo(guid, &vendor, &product, nullptr, &crc);

    HUX_ControllerMapping *mapping = nullptr;
    if (crc) {
        mapping = HUX_PrivateMatchControllerMappingForGUID(guid, HUX_TRUE, HUX_TRUE);
    }
    if (!mapping) {
        mapping = HUX_PrivateMatchControllerMappingForGUID(guid, HUX_FALSE, HUX_TRUE);
    }
    // An exact search has to stop before the generating branches: they store their result through
    // HUX_PrivateAddMappingForGUID, which calls this method with exact_match set and would
    // otherwise come back here without end.
    if (mapping || exact_match) {
        return mapping;
    }

    // The version is ignored only when the GUID has both a vendor and a product, so that what is
    // left to compare still identifies a device.
    if (vendor && product) {
        if (crc) {
            mapping = HUX_PrivateMatchControllerMappingForGUID(guid, HUX_TRUE, HUX_FALSE);
        }
        if (!mapping) {
            mapping = HUX_PrivateMatchControllerMappingForGUID(guid, HUX_FALSE, HUX_FALSE);
        }
        if (mapping) {
            return mapping;
        }
    }

    if (HUX_IsJoystickHIDAPI(guid)) {
        return HUX_CreateMappingForHIDAPIController(guid);
    }
    if (HUX_IsJoystickRAWINPUT(guid)) {
        return HUX_CreateMappingForRAWINPUTController(guid);
    }
    if (HUX_IsJoystickWGI(guid)) {
        return HUX_CreateMappingForWGIController(guid);
    }
    return nullptr;
}

HUX_INTERNAL HUX_ControllerMapping *HUX_PrivateGetControllerMappingForNameAndGUID(const char *name,
                                                                                  HUX_JoystickGUID guid)
{
    HUX_ControllerMapping *mapping = HUX_PrivateGetControllerMappingForGUID(guid, HUX_FALSE);
    if (!mapping && name) {
        // Tested before the shorter names, since this name contains "Xbox" as well and would
        // otherwise get the xinput mapping.
        if (NameHas(name, "Xbox 360 Wireless Receiver")) {
            mapping = StoreGenerated(guid, X360_WIRELESS_RECEIVER_LINE);
        } else if (NameHas(name, "Xbox") || NameHas(name, "X-Box") || NameHas(name, "XBOX")) {
            mapping = s_pXInputMapping;
        }
    }
    // Also reached when the xinput mapping is not set or the generated line could not be stored.
    // The default mapping may be null too, and then the caller gets null.
    return mapping ? mapping : s_pDefaultMapping;
}

HUX_INTERNAL HUX_bool HUX_IsGameControllerNameAndGUID(const char *name, HUX_JoystickGUID guid)
{
    // There is no device index here, so the driver's automatic description is not tried: a device
    // can fail this test and still get a mapping from HUX_PrivateGetControllerMapping.
    return HUX_WithJoysticksLocked(
        [=]() -> HUX_bool { return HUX_PrivateGetControllerMappingForNameAndGUID(name, guid) != nullptr; });
}

HUX_INTERNAL HUX_ControllerMapping *HUX_PrivateGetControllerMapping(int device_index)
{
    // Held for the whole method so that the count, the name, the GUID and the node belong to one
    // state of the device list. Methods such as HUX_GameControllerNameForIndex hold the joystick
    // lock already when they call this one, so it has to nest.
    const hux::JoystickLock lock;
    const int count = HUX_NumJoysticks();
    if (device_index < 0 || device_index >= count) {
        HUX_SetError("There are %d joysticks available", count);
        return nullptr;
    }
    const char *name = HUX_JoystickNameForIndex(device_index);
    const HUX_JoystickGUID guid = HUX_JoystickGetDeviceGUID(device_index);
    HUX_ControllerMapping *mapping = HUX_PrivateGetControllerMappingForNameAndGUID(name, guid);
    // The driver's description is the last resort: a default mapping already counts as a result,
    // so this runs only when there is none.
    if (!mapping) {
        HUX_GamepadMapping raw_map;
        HUX_zero(raw_map);
        if (HUX_PrivateJoystickGetAutoGamepadMapping(device_index, &raw_map)) {
            mapping = HUX_PrivateGenerateAutomaticControllerMapping(name, guid, &raw_map);
        }
    }
    return mapping;
}

/* Generated mappings. */

HUX_INTERNAL HUX_ControllerMapping *HUX_CreateMappingForHIDAPIController(HUX_JoystickGUID guid)
{
    uint16_t vendor, product;
    HUX_GetJoystickGUIDInfo(guid, &vendor, &product, nullptr, nullptr);
    const uint8_t subtype = guid.data[GUID_DRIVER_DATA];

    char text[MAPPING_TEXT_SIZE];
    HUX_strlcpy(text, "none,*,", sizeof(text));
    const char *nintendo = nullptr;
    // The adapter is checked before the Nintendo branch because its first id pair has the same
    // vendor and would otherwise be given a layout by sub-type.
    if ((vendor == 0x057E && product == 0x0337) || (vendor == 0x0079 && product == 0x1846)) {
        HUX_strlcat(text, GAMECUBE_ADAPTER, sizeof(text));
    } else if (vendor == 0x057E && (nintendo = NintendoLayoutText(subtype)) != nullptr) {
        HUX_strlcat(text, nintendo, sizeof(text));
    } else {
        HUX_strlcat(text, FULL_GAMEPAD, sizeof(text));
        HUX_strlcat(text, HIDAPIExtras(vendor, product, guid), sizeof(text));
    }
    return StoreGenerated(guid, text);
}

HUX_INTERNAL HUX_ControllerMapping *HUX_CreateMappingForRAWINPUTController(HUX_JoystickGUID guid)
{
    return StoreGenerated(guid, RAWINPUT_LINE);
}

HUX_INTERNAL HUX_ControllerMapping *HUX_CreateMappingForWGIController(HUX_JoystickGUID guid)
{
    // Null here ends the search by GUID, so other device kinds fall back to the name rules and the
    // default mapping.
    if (guid.data[GUID_DRIVER_DATA] != WGI_GAMECONTROLLER) {
        return nullptr;
    }
    return StoreGenerated(guid, WGI_LINE);
}

HUX_INTERNAL HUX_ControllerMapping *HUX_PrivateGenerateAutomaticControllerMapping(const char *name,
                                                                                  HUX_JoystickGUID guid,
                                                                                  const HUX_GamepadMapping *raw_map)
{
    /* A comma would end the name field; a device without a name goes by
       the joystick's. */
    char name_field[NAME_SIZE];
    // Keeps at most 127 characters; a longer name is cut, which leaves most of the 1024 bytes of
    // text for the elements.
    HUX_strlcpy(name_field, name ? name : "*", sizeof(name_field));
    for (char *p = name_field; *p; ++p) {
        if (*p == ',') {
            *p = ' ';
        }
    }

    char text[MAPPING_TEXT_SIZE];
    HUX_snprintf(text, sizeof(text), "none,%s,", name_field);
    /* The description's entries: the buttons a to paddle4, then the axes. */
    const HUX_InputMapping *entries = &raw_map->a;
    constexpr int button_count = HUX_CONTROLLER_BUTTON_PADDLE4 + 1;
    // Ties the walk over entries to the struct: if fields were added or removed, the loop would no
    // longer cover exactly its entries.
    static_assert(sizeof(*raw_map) == (button_count + HUX_CONTROLLER_AXIS_MAX) * sizeof(*entries), "every entry");
    for (int i = 0; i < button_count + HUX_CONTROLLER_AXIS_MAX; ++i) {
        // There are 20 buttons from a to paddle4, so i = 0 is "a", i = 19 is "paddle4" and i = 20
        // is axis 0, "leftx". The touchpad has a name but no entry here.
        const char *key = i < button_count
            ? HUX_GameControllerGetStringForButton((HUX_GameControllerButton)i)
            : HUX_GameControllerGetStringForAxis((HUX_GameControllerAxis)(i - button_count));
        AppendToMappingString(text, sizeof(text), key, entries[i]);
    }
    return StoreGenerated(guid, text);
}
