/* The mapping store: mapping lines and their fields, the "hint:" condition,
   priorities, the built-in rows, mapping files and the configuration hints,
   the store's queries, and the names of the gamepad's axes and buttons. */
#include "HUX_internal.h"

#include "HUX_gamecontroller_c.h"
#include "HUX_gamecontrollerdb.h"

#include <string.h>

#include <algorithm>

// Head of the linked store, in the order of insertion. It owns its nodes, which keep their address
// until HUX_GameControllerQuitMappings. The order matters: where several nodes fit, the lookup
// takes the first.
HUX_ControllerMapping *s_pSupportedControllers = nullptr;
// Points into the store without owning the node; set when a "default" line adds a new one.
HUX_ControllerMapping *s_pDefaultMapping = nullptr;
HUX_ControllerMapping *s_pXInputMapping = nullptr;

namespace {

// Indexed by the axis enum, so the order is fixed. The closing null ends the search loop and is
// the extra element that the assertion below counts.
constexpr const char *AXIS_NAMES[] = {
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger", nullptr,
};
static_assert(HUX_arraysize(AXIS_NAMES) == HUX_CONTROLLER_AXIS_MAX + 1, "one name per axis");

constexpr const char *BUTTON_NAMES[] = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "misc1",
    "paddle1",
    "paddle2",
    "paddle3",
    "paddle4",
    "touchpad",
    nullptr,
};
static_assert(HUX_arraysize(BUTTON_NAMES) == HUX_CONTROLLER_BUTTON_MAX + 1, "one name per button");

constexpr size_t GUID_TEXT_MAX = 32;     /* characters the GUID conversion reads */
constexpr size_t HINT_NAME_MAX = 127;    /* characters of a "hint:" name */
constexpr size_t PLATFORM_NAME_MAX = 61; /* characters of a "platform:" name */
constexpr size_t MAPPING_FILE_PATH_SIZE = 1024;

const char *const CONFIG_HINT = "HUX_GAMECONTROLLERCONFIG";
const char *const CONFIG_FILE_HINT = "HUX_GAMECONTROLLERCONFIG_FILE";

/* The three fields of a line: GUID up to the first comma, name up to the
   second, the mapping text after it. */
struct MappingFields {
    // guid and name point into the caller's line and have no zero byte at their end, hence the
    // lengths. They last only as long as that line.
    const char *guid;
    size_t guid_length;
    const char *name; /* NULL without a second comma */
    size_t name_length;
    const char *mapping;
};

/* False without a first comma. */
bool SplitMappingString(const char *line, MappingFields &fields)
{
    const char *first = HUX_strchr(line, ',');
    if (!first) {
        return false;
    }
    fields.guid = line;
    fields.guid_length = (size_t)(first - line);
    const char *second = HUX_strchr(first + 1, ',');
    // A line with a single comma still splits, with a null name and mapping;
    // HUX_PrivateAddMappingForGUID then rejects it for the missing name.
    fields.name = second ? first + 1 : nullptr;
    fields.name_length = second ? (size_t)(second - first - 1) : 0;
    fields.mapping = second ? second + 1 : nullptr;
    return true;
}

char *CopyText(const char *text, size_t length)
{
    char *copy = (char *)HUX_malloc(length + 1);
    if (copy) {
        HUX_memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Comparing the lengths first keeps a mere prefix from matching: neither "def" nor "defaults" is
// "default", while "DEFAULT" is.
bool FieldIs(const char *field, size_t length, const char *word)
{
    return HUX_strlen(word) == length && HUX_strncasecmp(field, word, length) == 0;
}

bool IsZeroGUID(const HUX_JoystickGUID &guid)
{
    static const HUX_JoystickGUID s_zeroGUID = {};
    return HUX_memcmp(&guid, &s_zeroGUID, sizeof(guid)) == 0;
}

uint16_t GUIDCRC(HUX_JoystickGUID guid)
{
    uint16_t crc;
    HUX_GetJoystickGUIDInfo(guid, nullptr, nullptr, nullptr, &crc);
    return crc;
}

/* The line's "hint:" condition: true without one. */
bool HintConditionHolds(const char *line)
{
    const char *condition = HUX_strstr(line, "hint:");
    if (!condition) {
        return true;
    }
    condition += 5;
    const bool negate = *condition == '!';
    if (negate) {
        ++condition;
    }
    char name[HINT_NAME_MAX + 1];
    size_t length = 0;
    while (length < HINT_NAME_MAX && condition[length] && condition[length] != ',' && condition[length] != ':') {
        name[length] = condition[length];
        ++length;
    }
    name[length] = '\0';

    int default_value = 0;
    // For "hint:!NAME:=1," the name is "NAME" and the default true. If the lookup falls back to
    // that default, the negation makes the condition false and the line is skipped.
    if (condition[length] == ':' && condition[length + 1] == '=') {
        default_value = HUX_atoi(condition + length + 2);
    }
    const bool value = HUX_GetHintBoolean(name, default_value != 0) != HUX_FALSE;
    return negate ? !value : value;
}

/* The text with its "crc:" field set to crc, or NULL without memory. The
   field keeps its place; a text without one gets it at the end. */
char *SetCRCField(const char *mapping, uint16_t crc)
{
    char *text = nullptr;
    const char *field = HUX_strstr(mapping, "crc:");
    // With crc 0x00ab, "a:b0,crc:1234,b:b1," becomes "a:b0,crc:00ab,b:b1,". A field that ends the
    // text without a comma gets one.
    if (field) {
        const char *comma = HUX_strchr(field, ',');
        const char *rest = comma ? comma + 1 : "";
        HUX_asprintf(&text, "%.*s%s%.4x,%s", (int)(field - mapping), mapping, "crc:", crc, rest);
    } else {
        /* Appended as an element of its own. */
        const size_t length = HUX_strlen(mapping);
        // Keeps the new field from running into the last element: "a:b0" becomes "a:b0,crc:00ab,",
        // while "a:b0," gets no second comma.
        const char *separator = length > 0 && mapping[length - 1] != ',' ? "," : "";
        HUX_asprintf(&text, "%s%scrc:%.4x,", mapping, separator, crc);
    }
    return text;
}

/* Calls f with each line of text[0..size), each ended by a zero byte in
   place of its "\n" and without a "\r" before it; the last line runs to the
   end, so text ending in "\n" gives an empty last line. */
template <typename F>
void ForEachLine(char *text, size_t size, F f)
{
    // text needs size + 1 writable bytes, because the zero byte of the last line can go to
    // text[size].
    char *end = text + size;
    for (char *line = text;;) {
        char *newline = (char *)memchr(line, '\n', (size_t)(end - line));
        char *line_end = newline ? newline : end;
        // The first test keeps an empty line from looking at the byte before it. "x\r\ny\n" gives
        // "x", "y" and "".
        if (line_end > line && line_end[-1] == '\r') {
            --line_end;
        }
        *line_end = '\0';
        f(line);
        if (!newline) {
            return;
        }
        line = newline + 1;
    }
}

/* The line's "platform:" field names this system. */
bool IsLineForPlatform(const char *line, const char *platform)
{
    const char *field = HUX_strstr(line, "platform:");
    if (!field) {
        return false;
    }
    field += 9;
    // The comma is required: a line that ends right after the platform's name does not count.
    const char *comma = HUX_strchr(field, ',');
    if (!comma || (size_t)(comma - field) > PLATFORM_NAME_MAX) {
        return false;
    }
    return FieldIs(field, (size_t)(comma - field), platform);
}

void GameControllerLoadHints(void)
{
    const char *hint = HUX_GetHint(CONFIG_HINT);
    if (!hint || !*hint) {
        return;
    }
    const size_t size = HUX_strlen(hint);
    // ForEachLine writes zero bytes into its text, so it gets a copy and the hint's own string
    // stays as it is.
    char *lines = CopyText(hint, size);
    if (!lines) {
        return;
    }
    // Results are ignored: a line that cannot be parsed, such as the empty one after a final
    // newline, does not stop the others. Unlike lines from a file, these are not filtered by
    // platform.
    ForEachLine(lines, size, [](const char *line) {
        HUX_PrivateGameControllerAddMapping(line, HUX_CONTROLLER_MAPPING_PRIORITY_USER);
    });
    HUX_free(lines);
}

bool GetControllerMappingFilePath(char *path, size_t size)
{
    const char *hint = HUX_GetHint(CONFIG_FILE_HINT);
    // A path that does not fit is refused as a whole, since a cut one could name another file.
    if (!hint || !*hint || HUX_strlen(hint) >= size) {
        return false;
    }
    HUX_strlcpy(path, hint, size);
    return true;
}

/* The store's index by GUID (CRC field zero): open addressing over a power
   of two of slots, at most half of them used; each slot holds the first and
   the last node of its GUID, whose nodes are chained in list order. */
struct GUIDSlot {
    HUX_JoystickGUID guid;
    HUX_ControllerMapping *first, *last; /* first NULL: an empty slot */
};
constexpr size_t INDEX_FIRST_SIZE = 256;

GUIDSlot *s_index = nullptr;
size_t s_index_size = 0, s_index_used = 0;
// Holding the address of the link to fill next lets AppendNode work without a walk and without a
// special case for the empty list.
HUX_ControllerMapping **s_list_end = &s_pSupportedControllers; /* the last node's link */

// Mixes the two 8-byte halves of the GUID into one number. The final shift folds high bits down,
// because FindSlot uses only the low ones. The CRC field has to be zero already, or GUIDs that
// differ only there would land apart.
size_t GUIDHash(const HUX_JoystickGUID &guid)
{
    uint64_t a, b;
    HUX_memcpy(&a, guid.data, 8);
    HUX_memcpy(&b, guid.data + 8, 8);
    const uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    return (size_t)(h ^ (h >> 29));
}

/* The slot of the GUID, or the empty slot where it would go. */
GUIDSlot *FindSlot(GUIDSlot *slots, size_t size, const HUX_JoystickGUID &guid)
{
    // Linear probing: the mask wraps the last slot to slot 0 and works only for a power of two.
    // The loop ends because ReserveSlot keeps at least half the slots empty. Slots are never
    // emptied one by one, so a gap proves the GUID absent.
    for (size_t i = GUIDHash(guid) & (size - 1);; i = (i + 1) & (size - 1)) {
        if (!slots[i].first || HUX_memcmp(&slots[i].guid, &guid, sizeof(guid)) == 0) {
            return &slots[i];
        }
    }
}

/* Room for one more GUID; false without memory. */
bool ReserveSlot(void)
{
    // With 256 slots the 128th GUID still fits (128 * 2 = 256) and the 129th doubles the table to
    // 512. The first call finds size 0 and allocates.
    if ((s_index_used + 1) * 2 <= s_index_size) {
        return true;
    }
    const size_t size = s_index_size ? s_index_size * 2 : INDEX_FIRST_SIZE;
    // Zeroed memory makes the new slots empty, as FindSlot expects. The old table stays in use
    // until the copy is complete, so a failure here loses nothing.
    GUIDSlot *slots = (GUIDSlot *)HUX_calloc(size, sizeof(*slots));
    if (!slots) {
        return false;
    }
    // A slot's position depends on the table size, so the used ones are placed anew. The chains
    // hang on the nodes and need no change.
    for (size_t i = 0; i < s_index_size; ++i) {
        if (s_index[i].first) {
            *FindSlot(slots, size, s_index[i].guid) = s_index[i];
        }
    }
    HUX_free(s_index);
    s_index = slots;
    s_index_size = size;
    return true;
}

/* Appends a new node to the list and to its GUID's chain; false without
   memory, and then the node is in neither. */
bool AppendNode(HUX_ControllerMapping *node)
{
    node->next = nullptr;
    node->next_same_guid = nullptr;
    // A node with a zero GUID goes into the list only. No lookup by GUID finds it, so another line
    // with such a GUID adds a further node instead of replacing this one.
    if (!IsZeroGUID(node->guid)) {
        // Done before anything is linked, so a failure leaves list and index untouched. It must
        // also precede FindSlot, since growing replaces the table the slot pointer leads into.
        if (!ReserveSlot()) {
            return false;
        }
        GUIDSlot *slot = FindSlot(s_index, s_index_size, node->guid);
        if (slot->first) {
            slot->last->next_same_guid = node;
        } else {
            slot->guid = node->guid;
            slot->first = node;
            ++s_index_used;
        }
        slot->last = node;
    }
    *s_list_end = node;
    s_list_end = &node->next;
    return true;
}

/* The index-th node that is counted and listed. */
HUX_ControllerMapping *MappingAt(int index)
{
    for (HUX_ControllerMapping *node = s_pSupportedControllers; node && index >= 0; node = node->next) {
        // index counts down only on nodes with a non-zero GUID: for a list of zero, A and B, index
        // 1 passes the first, drops to 0 at A and returns B. A negative index gives null.
        if (!IsZeroGUID(node->guid) && index-- == 0) {
            return node;
        }
    }
    return nullptr;
}

}  // namespace

/* Lines and nodes. */

HUX_INTERNAL uint16_t HUX_PrivateGetMappingCRC(const char *mapping)
{
    const char *field = HUX_strstr(mapping, "crc:");
    // Reads hexadecimal digits up to the first other character, such as the comma. A missing field
    // and "crc:0000" both give 0, which stands for no CRC.
    return field ? (uint16_t)HUX_strtol(field + 4, nullptr, 16) : 0;
}

// Returns the node for the GUID, with *existing true if it was already there, even when its higher
// priority kept its text unchanged. On failure it returns null, leaves *existing alone and frees
// what it allocated.
HUX_INTERNAL HUX_ControllerMapping *HUX_PrivateAddMappingForGUID(HUX_JoystickGUID guid, const char *mapping_string,
                                                                 HUX_bool *existing,
                                                                 HUX_ControllerMappingPriority priority)
{
    MappingFields fields;
    if (!SplitMappingString(mapping_string, fields) || !fields.name) {
        HUX_SetError("Couldn't parse name from %s", mapping_string);
        return nullptr;
    }
    char *name = CopyText(fields.name, fields.name_length);
    if (!name) {
        HUX_OutOfMemory();
        return nullptr;
    }
    char *mapping = HUX_strdup(fields.mapping);
    if (!mapping) {
        HUX_free(name);
        HUX_SetError("Couldn't parse %s", mapping_string);
        return nullptr;
    }

    // Brings GUID and text to the same CRC before the lookup, which reads it from the GUID, while
    // a node keeps it only in its text. A CRC in the GUID overrides the one in the text.
    const uint16_t crc = GUIDCRC(guid);
    if (crc) {
        char *with_crc = SetCRCField(mapping, crc);
        if (with_crc) {
            HUX_free(mapping);
            mapping = with_crc;
        }
    } else {
        const uint16_t mapping_crc = HUX_PrivateGetMappingCRC(mapping);
        if (mapping_crc) {
            HUX_SetJoystickGUIDCRC(&guid, mapping_crc);
        }
    }

    // An exact search, so that neither a node of another version is overwritten nor a generated
    // mapping set off.
    HUX_ControllerMapping *node = HUX_PrivateGetControllerMappingForGUID(guid, HUX_TRUE);
    if (node) {
        // Equal priority replaces, so of two such lines the later one wins. The node keeps its
        // address and place, which leaves the index, the chains and s_pDefaultMapping valid.
        if (priority < node->priority) {
            HUX_free(name);
            HUX_free(mapping);
        } else {
            HUX_free(node->name);
            HUX_free(node->mapping);
            node->name = name;
            node->mapping = mapping;
            node->priority = priority;
            HUX_PrivateGameControllerRefreshMapping(node);
        }
        *existing = HUX_TRUE;
        return node;
    }

    node = (HUX_ControllerMapping *)HUX_malloc(sizeof(*node));
    if (!node) {
        HUX_free(name);
        HUX_free(mapping);
        HUX_OutOfMemory();
        return nullptr;
    }
    // From here on the CRC lives only in the mapping text; the index and the comparisons in the
    // lookup rely on stored GUIDs having it zero.
    HUX_SetJoystickGUIDCRC(&guid, 0);
    node->guid = guid;
    node->name = name;
    node->mapping = mapping;
    node->priority = priority;
    // Until this succeeds the node and its strings belong to this method, so a failure frees all
    // three.
    if (!AppendNode(node)) {
        HUX_free(name);
        HUX_free(mapping);
        HUX_free(node);
        HUX_OutOfMemory();
        return nullptr;
    }
    *existing = HUX_FALSE;
    return node;
}

// Returns the head of a chain that the caller follows through next_same_guid. Zero GUIDs are not
// indexed, and before the first insertion there is no table to probe.
HUX_INTERNAL HUX_ControllerMapping *HUX_PrivateFirstMappingWithGUID(HUX_JoystickGUID guid)
{
    HUX_SetJoystickGUIDCRC(&guid, 0);
    if (!s_index || IsZeroGUID(guid)) {
        return nullptr;
    }
    return FindSlot(s_index, s_index_size, guid)->first;
}

// Returns 1 for a new node, 0 when the GUID was already known or the line's condition fails, and a
// negative value on error. HUX_GameControllerAddMappingsFromRW counts only the 1s.
HUX_INTERNAL int HUX_PrivateGameControllerAddMapping(const char *mapping_string, HUX_ControllerMappingPriority priority)
{
    if (!mapping_string) {
        return HUX_InvalidParamError("mappingString");
    }
    if (!HintConditionHolds(mapping_string)) {
        return 0;
    }
    MappingFields fields;
    if (!SplitMappingString(mapping_string, fields)) {
        return HUX_SetError("Couldn't parse GUID from %s", mapping_string);
    }
    const bool is_default = FieldIs(fields.guid, fields.guid_length, "default");
    const bool is_xinput = FieldIs(fields.guid, fields.guid_length, "xinput");
    char guid_text[GUID_TEXT_MAX + 1];
    // The size cuts the copy at the end of the field, with one byte for the terminator: "default"
    // gives 8, and a field of 40 characters gives 33.
    HUX_strlcpy(guid_text, fields.guid, std::min(fields.guid_length, GUID_TEXT_MAX) + 1);
    const HUX_JoystickGUID guid = HUX_JoystickGetGUIDFromString(guid_text);

    HUX_bool existing = HUX_FALSE;
    HUX_ControllerMapping *node = HUX_PrivateAddMappingForGUID(guid, mapping_string, &existing, priority);
    if (!node) {
        return -1;
    }
    if (existing) {
        return 0;
    }
    if (is_default) {
        s_pDefaultMapping = node;
    } else if (is_xinput) {
        s_pXInputMapping = node;
    }
    return 1;
}

// Writes a node as a full mapping line. The GUID comes separately because a caller may want the
// one it asked for, not the node's. The caller owns the returned text.
HUX_INTERNAL char *CreateMappingString(HUX_ControllerMapping *mapping, HUX_JoystickGUID guid)
{
    char guid_text[GUID_TEXT_MAX + 1];
    HUX_JoystickGetGUIDString(guid, guid_text, sizeof(guid_text));

    const char *platform = HUX_GetPlatform();
    const bool add_platform = !HUX_strstr(mapping->mapping, "platform:");
    const size_t length = HUX_strlen(mapping->mapping);
    // A text ending in "b:b1" needs a comma before "platform:", one ending in "b:b1," does not.
    const bool add_comma = add_platform && (length == 0 || mapping->mapping[length - 1] != ',');

    char *text = nullptr;
    if (HUX_asprintf(&text, "%s,%s,%s%s%s%s", guid_text, mapping->name, mapping->mapping, add_comma ? "," : "",
                     add_platform ? "platform:" : "", add_platform ? platform : "") < 0) {
        HUX_OutOfMemory();
        return nullptr;
    }
    // Keeps only the first platform: a text with "platform:A,platform:B," is cut after
    // "platform:A,".
    char *first = HUX_strstr(text, "platform:");
    char *second = first ? HUX_strstr(first + 9, "platform:") : nullptr;
    if (second) {
        *second = '\0';
    }
    return text;
}

/* Start and stop. */

HUX_INTERNAL int HUX_GameControllerInitMappings(void)
{
    // Sources load in a fixed order: built-in rows, then the file at API priority, then the hint
    // at user priority. A later line replaces an earlier node only if its priority is not lower. A
    // source that fails does not stop the others, and the result is 0 either way.
    for (const char *const *row = CONTROLLER_MAPPINGS; *row; ++row) {
        HUX_PrivateGameControllerAddMapping(*row, HUX_CONTROLLER_MAPPING_PRIORITY_DEFAULT);
    }
    char path[MAPPING_FILE_PATH_SIZE];
    if (GetControllerMappingFilePath(path, sizeof(path))) {
        HUX_GameControllerAddMappingsFromRW(HUX_RWFromFile(path, "rb"), 1);
    }
    GameControllerLoadHints();
    HUX_GameControllerInitIgnoreLists();
    return 0;
}

HUX_INTERNAL void HUX_GameControllerQuitMappings(void)
{
    while (s_pSupportedControllers) {
        HUX_ControllerMapping *node = s_pSupportedControllers;
        // The head moves on before the node is freed, since the link lies in the node.
        s_pSupportedControllers = node->next;
        HUX_free(node->name);
        HUX_free(node->mapping);
        HUX_free(node);
    }
    // Would otherwise point into a freed node, where the next AppendNode would write.
    s_list_end = &s_pSupportedControllers;
    HUX_free(s_index);
    s_index = nullptr;
    s_index_size = s_index_used = 0;
    s_pDefaultMapping = nullptr;
    s_pXInputMapping = nullptr;
    HUX_DelEventWatch(HUX_GameControllerEventWatcher, nullptr);
    HUX_GameControllerQuitIgnoreLists();
}

/* The exported interface. */

int HUX_GameControllerAddMapping(const char *mapping)
{
    return HUX_WithJoysticksLocked(
        [mapping] { return HUX_PrivateGameControllerAddMapping(mapping, HUX_CONTROLLER_MAPPING_PRIORITY_API); });
}

int HUX_GameControllerAddMappingsFromRW(HUX_RWops *rw, int freerw)
{
    if (!rw) {
        return HUX_SetError("Invalid RWops");
    }
    const auto close = [rw, freerw] {
        if (freerw) {
            HUX_RWclose(rw);
        }
    };
    const int64_t size = HUX_RWsize(rw);
    // Ensures that size + 1, with the extra byte for the terminator, still fits size_t.
    if (size < 0 || (uint64_t)size >= SIZE_MAX) {
        close();
        return HUX_SetError("Could not determine the size of the DB");
    }
    char *buffer = (char *)HUX_malloc((size_t)size + 1);
    if (!buffer) {
        close();
        return HUX_SetError("Could not allocate space to read DB into memory");
    }
    if (HUX_RWread(rw, buffer, (size_t)size, 1) != 1) {
        close();
        HUX_free(buffer);
        return HUX_SetError("Could not read DB");
    }
    // The whole stream is in memory by now, so it is closed before this method takes the lock.
    close();
    buffer[size] = '\0';

    const char *platform = HUX_GetPlatform();
    int added = 0;
    HUX_WithJoysticksLocked([&] {
        ForEachLine(buffer, (size_t)size, [&](const char *line) {
            // Lines without a matching platform field, blank ones included, are skipped before
            // they are parsed. A line that only updates a node is not counted.
            if (IsLineForPlatform(line, platform) &&
                HUX_PrivateGameControllerAddMapping(line, HUX_CONTROLLER_MAPPING_PRIORITY_API) == 1) {
                ++added;
            }
        });
        return 0;
    });
    HUX_free(buffer);
    return added;
}

int HUX_GameControllerNumMappings(void)
{
    return HUX_WithJoysticksLocked([] {
        int count = 0;
        for (HUX_ControllerMapping *node = s_pSupportedControllers; node; node = node->next) {
            // Leaves out the same nodes as MappingAt, so each index from 0 to count - 1 finds one.
            count += !IsZeroGUID(node->guid);
        }
        return count;
    });
}

char *HUX_GameControllerMappingForIndex(int mapping_index)
{
    return HUX_WithJoysticksLocked([mapping_index]() -> char * {
        HUX_ControllerMapping *node = MappingAt(mapping_index);
        if (!node) {
            HUX_SetError("Mapping not available");
            return nullptr;
        }
        return CreateMappingString(node, node->guid);
    });
}

char *HUX_GameControllerMappingForGUID(HUX_JoystickGUID guid)
{
    return HUX_WithJoysticksLocked([guid]() -> char * {
        HUX_ControllerMapping *node = HUX_PrivateGetControllerMappingForGUID(guid, HUX_FALSE);
        if (!node) {
            HUX_SetError("Mapping not available");
            return nullptr;
        }
        // Prints the GUID asked for, since the node may have matched without CRC or version. The
        // lookup may also have stored a generated mapping, which raises the number of mappings.
        return CreateMappingString(node, guid);
    });
}

char *HUX_GameControllerMappingForDeviceIndex(int joystick_index)
{
    return HUX_WithJoysticksLocked([joystick_index]() -> char * {
        HUX_ControllerMapping *node = HUX_PrivateGetControllerMapping(joystick_index);
        if (!node) {
            return nullptr;
        }
        char guid_text[GUID_TEXT_MAX + 1];
        HUX_JoystickGetGUIDString(HUX_JoystickGetDeviceGUID(joystick_index), guid_text, sizeof(guid_text));
        char *text = nullptr;
        // Unlike CreateMappingString, this adds no platform field. The text carries the device's
        // own GUID, and the caller owns it.
        if (HUX_asprintf(&text, "%s,%s,%s", guid_text, node->name, node->mapping) < 0) {
            HUX_OutOfMemory();
            return nullptr;
        }
        return text;
    });
}

HUX_bool HUX_IsGameController(int joystick_index)
{
    // The callee takes the lock itself, so no wrapper is needed. Even this question can store a
    // generated mapping.
    return HUX_PrivateGetControllerMapping(joystick_index) != nullptr;
}

const char *HUX_GameControllerNameForIndex(int joystick_index)
{
    return HUX_WithJoysticksLocked([joystick_index]() -> const char * {
        HUX_ControllerMapping *node = HUX_PrivateGetControllerMapping(joystick_index);
        if (!node) {
            return nullptr;
        }
        // A name from the node points into the store and lasts until the mapping is replaced or
        // the store is emptied; the caller must not free it.
        return HUX_strcmp(node->name, "*") == 0 ? HUX_JoystickNameForIndex(joystick_index) : node->name;
    });
}

const char *HUX_GameControllerPathForIndex(int joystick_index)
{
    return HUX_WithJoysticksLocked([joystick_index]() -> const char * {
        return HUX_PrivateGetControllerMapping(joystick_index) ? HUX_JoystickPathForIndex(joystick_index) : nullptr;
    });
}

/* Names of the mapping keys. */

HUX_GameControllerAxis HUX_GameControllerGetAxisFromString(const char *str)
{
    if (!str || !*str) {
        return HUX_CONTROLLER_AXIS_INVALID;
    }
    // The sign does not change the result: "+leftx" and "leftx" both give 0. A sign alone leaves
    // an empty string, which matches no name.
    if (*str == '+' || *str == '-') {
        ++str;
    }
    for (int i = 0; AXIS_NAMES[i]; ++i) {
        if (HUX_strcasecmp(str, AXIS_NAMES[i]) == 0) {
            return (HUX_GameControllerAxis)i;
        }
    }
    return HUX_CONTROLLER_AXIS_INVALID;
}

const char *HUX_GameControllerGetStringForAxis(HUX_GameControllerAxis axis)
{
    // The upper bound also keeps out the index of the closing null. The string belongs to the
    // table and must not be freed.
    return axis > HUX_CONTROLLER_AXIS_INVALID && axis < HUX_CONTROLLER_AXIS_MAX ? AXIS_NAMES[axis] : nullptr;
}

HUX_GameControllerButton HUX_GameControllerGetButtonFromString(const char *str)
{
    if (!str || !*str) {
        return HUX_CONTROLLER_BUTTON_INVALID;
    }
    // No sign is skipped here, so "+a" is not a button. Case is ignored: "DPUP" gives 11, its
    // place in the table.
    for (int i = 0; BUTTON_NAMES[i]; ++i) {
        if (HUX_strcasecmp(str, BUTTON_NAMES[i]) == 0) {
            return (HUX_GameControllerButton)i;
        }
    }
    return HUX_CONTROLLER_BUTTON_INVALID;
}

const char *HUX_GameControllerGetStringForButton(HUX_GameControllerButton button)
{
    return button > HUX_CONTROLLER_BUTTON_INVALID && button < HUX_CONTROLLER_BUTTON_MAX ? BUTTON_NAMES[button]
                                                                                        : nullptr;
}
