/* Devices never offered as game controllers: the name rules, and the
   vendor/product lists of "HUX_GAMECONTROLLER_IGNORE_DEVICES" and of
   "HUX_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT" (which, when set, hides every
   device it does not name). */
#include "HUX_internal.h"

#include "HUX_gamecontroller_c.h"

#include <algorithm>

namespace {

// Refilled in place by LoadVIDPIDListFromHint and grown by Append: num_entries counts the pairs in
// use, max_entries the allocated ones, so the first never exceeds the second. The list owns
// entries, and the all-zero state is a valid empty list.
struct HUX_VendorProductList {
    int num_entries;
    int max_entries;
    uint32_t *entries; /* vendor << 16 | product */
};

HUX_VendorProductList ignored_controllers;
HUX_VendorProductList allowed_controllers;

constexpr int LIST_GROWTH = 16;
constexpr uint16_t STEAM_VIRTUAL_GAMEPAD_VENDOR = 0x28DE;
constexpr uint16_t STEAM_VIRTUAL_GAMEPAD_PRODUCT = 0x11FF;

const char *const IGNORE_HINT = "HUX_GAMECONTROLLER_IGNORE_DEVICES";
const char *const ALLOW_HINT = "HUX_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT";

/* Sensor and extension nodes that come with some controllers. */
constexpr const char *IGNORED_NAME_SUFFIXES[] = {
    " Motion Sensors", " Accelerometer", " IR", " Motion Plus", " Nunchuk",
};

// An empty suffix matches nothing. The length test comes before the subtraction, which would
// otherwise point before the start of text when the suffix is the longer one.
bool EndsWith(const char *text, const char *suffix)
{
    const size_t length = HUX_strlen(text);
    const size_t suffix_length = HUX_strlen(suffix);
    return suffix_length > 0 && length >= suffix_length && HUX_strcmp(text + length - suffix_length, suffix) == 0;
}

bool Append(HUX_VendorProductList &list, uint32_t entry)
{
    if (list.num_entries == list.max_entries) {
        const int capacity = list.max_entries + LIST_GROWTH;
        // The result goes to a separate pointer because a failed reallocation leaves the old block
        // allocated; the list then keeps its entries and its capacity.
        uint32_t *grown = (uint32_t *)HUX_realloc(list.entries, (size_t)capacity * sizeof(*grown));
        if (!grown) {
            return false;
        }
        list.entries = grown;
        list.max_entries = capacity;
    }
    list.entries[list.num_entries++] = entry;
    return true;
}

/* Reads a number at a "0x"; *end is where it stopped. */
uint16_t ReadId(const char *text, const char **end)
{
    char *stop;
    const long value = HUX_strtol(text, &stop, 0);
    *end = stop > text ? stop : text + 2;
    return (uint16_t)value;
}

/* Any text may separate the numbers; a value of "@file" names a file that
   holds the list. */
void LoadVIDPIDListFromHint(const char *hint, HUX_VendorProductList &list)
{
    // Only the count is reset; the storage stays for the next load. A null hint or a file that
    // cannot be loaded therefore leaves an empty list, not the previous one.
    list.num_entries = 0;
    if (!hint) {
        return;
    }
    char *file = nullptr;
    if (*hint == '@') {
        file = (char *)HUX_LoadFile(hint + 1, nullptr);
        if (!file) {
            return;
        }
        hint = file;
    }
    // Numbers are taken two at a time: "0x057e/0x0337" is stored as 0x057e0337. ReadId moves p
    // past each number so the search goes on, and a last number without a partner is dropped.
    for (const char *p = HUX_strstr(hint, "0x"); p; p = HUX_strstr(p, "0x")) {
        const uint16_t vendor = ReadId(p, &p);
        p = HUX_strstr(p, "0x");
        if (!p) {
            break;
        }
        const uint16_t product = ReadId(p, &p);
        if (!Append(list, (uint32_t)vendor << 16 | product)) {
            break;
        }
    }
    HUX_free(file);
}

bool InList(const HUX_VendorProductList &list, uint32_t entry)
{
    return std::find(list.entries, list.entries + list.num_entries, entry) != list.entries + list.num_entries;
}

void FreeList(HUX_VendorProductList &list)
{
    HUX_free(list.entries);
    // Clearing the counts along with the pointer lets a later load start again from an empty list.
    HUX_zero(list);
}

void IgnoreDevicesChanged(void *, const char *, const char *, const char *hint)
{
    LoadVIDPIDListFromHint(hint, ignored_controllers);
}

void IgnoreDevicesExceptChanged(void *, const char *, const char *, const char *hint)
{
    LoadVIDPIDListFromHint(hint, allowed_controllers);
}

}  // namespace

HUX_INTERNAL void HUX_GameControllerInitIgnoreLists(void)
{
    HUX_AddHintCallback(IGNORE_HINT, IgnoreDevicesChanged, nullptr);
    HUX_AddHintCallback(ALLOW_HINT, IgnoreDevicesExceptChanged, nullptr);
}

HUX_INTERNAL void HUX_GameControllerQuitIgnoreLists(void)
{
    // The callbacks go first, so no hint change can refill a list after its storage is freed.
    HUX_DelHintCallback(IGNORE_HINT, IgnoreDevicesChanged, nullptr);
    HUX_DelHintCallback(ALLOW_HINT, IgnoreDevicesExceptChanged, nullptr);
    FreeList(ignored_controllers);
    FreeList(allowed_controllers);
}

HUX_INTERNAL HUX_bool HUX_ShouldIgnoreGameController(const char *name, HUX_JoystickGUID guid)
{
    if (name) {
        // The name rules come before the lists, so a device they match is ignored even when the
        // allowed list names it.
        for (const char *suffix : IGNORED_NAME_SUFFIXES) {
            if (EndsWith(name, suffix)) {
                return HUX_TRUE;
            }
        }
        if ((HUX_strncmp(name, "Nintendo ", 9) == 0 && HUX_strstr(name, " IMU")) ||
            HUX_strcmp(name, "uinput-fpc") == 0) {
            return HUX_TRUE;
        }
    }
    // The GUID is not read when neither list has entries. An exception hint without a complete
    // number pair counts as not set here.
    if (ignored_controllers.num_entries == 0 && allowed_controllers.num_entries == 0) {
        return HUX_FALSE;
    }

    uint16_t vendor, product;
    HUX_GetJoystickGUIDInfo(guid, &vendor, &product, nullptr, nullptr);
    if (HUX_GetHintBoolean("HUX_GAMECONTROLLER_ALLOW_STEAM_VIRTUAL_GAMEPAD", HUX_FALSE) &&
        vendor == STEAM_VIRTUAL_GAMEPAD_VENDOR && product == STEAM_VIRTUAL_GAMEPAD_PRODUCT) {
        return HUX_FALSE;
    }
    const uint32_t entry = (uint32_t)vendor << 16 | product;
    // A non-empty allowed list decides alone; the ignored list is then not consulted.
    if (allowed_controllers.num_entries > 0) {
        return !InList(allowed_controllers, entry);
    }
    return InList(ignored_controllers, entry);
}
