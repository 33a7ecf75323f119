/* Power sources of Linux: UPower over the system bus, sysfs, /proc/acpi and
   /proc/apm. Files are read under the file root. */
#include "HUX_internal.h"

#include <dirent.h>
#include <limits.h>

#include "core/linux/HUX_dbus.h"
#include "core/linux/HUX_fileroot.h"
#include "power/HUX_syspower.h"

namespace {

/* The battery kept so far among several: the one with the most time left,
   or without times the fullest. */
struct BestBattery {
    // These defaults are also the result when no battery is offered at all.
    HUX_PowerState state = HUX_POWERSTATE_NO_BATTERY;
    int seconds = -1;
    int percent = -1;

    // Gives true when the offered battery was kept, so a caller can remember further facts about
    // that same battery.
    bool Offer(HUX_PowerState s, int secs, int pct)
    {
        // A known time beats an unknown one: after (-1 s, 80%), an offer of (600 s, 20%) replaces
        // it, and a later (-1 s, 100%) does not. The case of two unknown percentages lets a first
        // battery without any figures still replace the default state.
        const bool replaces = (secs < 0 && seconds < 0) ? (pct > percent || (pct < 0 && percent < 0)) : secs > seconds;
        if (replaces) {
            state = s;
            seconds = secs;
            percent = pct;
        }
        return replaces;
    }

    void Report(HUX_PowerState *s, int *secs, int *pct) const
    {
        *s = state;
        *secs = seconds;
        *pct = percent;
    }
};

/* A percentage a source reported, capped at 100; below 0 it is unknown. */
int CapPercent(int pct)
{
    return pct < 0 ? -1 : pct > 100 ? 100 : pct;
}

/* A percentage from a floating-point value, truncated and capped at 100;
   one below 0 (or not a number) is unknown. */
int TruncatePercent(double value)
{
    // Written as a negation so that NaN, which fails every comparison, lands here and never
    // reaches the cast.
    if (!(value >= 0.0)) {
        return -1;
    }
    // The cap is tested before the cast, because converting a double beyond the range of int is
    // undefined.
    return value >= 100.0 ? 100 : (int)value;
}

// Limits to the range of int instead of wrapping: 3000000000 becomes INT_MAX.
int ClampToInt(long long value)
{
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : (int)value);
}

/* Calls fn(name) for every entry of a folder under the file root but "."
   and ".."; false when the folder cannot be opened. */
template <typename Fn>
bool ForEachEntry(const char *folder, Fn fn)
{
    char rooted[4096];
    const char *path = HUX_RootedPath(folder, rooted, sizeof(rooted));
    // A null path counts as a folder that cannot be opened.
    DIR *dir = path ? opendir(path) : nullptr;
    if (!dir) {
        return false;
    }
    // The name belongs to the directory stream and may be overwritten by the next readdir, so fn
    // must not keep the pointer.
    while (struct dirent *entry = readdir(dir)) {
        if (HUX_strcmp(entry->d_name, ".") != 0 && HUX_strcmp(entry->d_name, "..") != 0) {
            fn(entry->d_name);
        }
    }
    closedir(dir);
    return true;
}

/* Reads folder/entry/file into buffer; false when it cannot be read. */
bool ReadEntryFile(const char *folder, const char *entry, const char *file, char *buffer, size_t size)
{
    char path[1024];
    const int len = HUX_snprintf(path, sizeof(path), "%s/%s/%s", folder, entry, file);
    // A path that does not fit is refused, since a cut one could name a different file.
    return len > 0 && (size_t)len < sizeof(path) && HUX_ReadRootedFile(path, buffer, size) >= 0;
}

/* UPower */

constexpr char UPOWER_NODE[] = "org.freedesktop.UPower";
constexpr char UPOWER_DEVICE_INTERFACE[] = "org.freedesktop.UPower.Device";

constexpr uint32_t UPOWER_TYPE_BATTERY = 2;

// States 2 and 3 both count as running on battery; a number outside 1 to 4 is unknown.
HUX_PowerState UPowerState(uint32_t state)
{
    switch (state) {
    case 1: return HUX_POWERSTATE_CHARGING;
    case 2:
    case 3: return HUX_POWERSTATE_ON_BATTERY;
    case 4: return HUX_POWERSTATE_CHARGED;
    default: return HUX_POWERSTATE_UNKNOWN;
    }
}

// Offers one device to best. A device that is not a battery, does not supply the system or fails
// one of these three queries is passed over and leaves best untouched.
void CheckUPowerDevice(DBusConnection *conn, const char *path, BestBattery &best)
{
    uint32_t type = 0, ui32 = 0;
    HUX_bool power_supply = HUX_FALSE, present = HUX_FALSE;
    double d = 0.0;
    int64_t si64 = 0;

    // The query comes first in the condition, so type is compared only once it has been filled in.
    if (!HUX_DBus_QueryPropertyOnConnection(conn, UPOWER_NODE, path, UPOWER_DEVICE_INTERFACE, "Type", DBUS_TYPE_UINT32,
                                            &type) ||
        type != UPOWER_TYPE_BATTERY) {
        return;
    }
    if (!HUX_DBus_QueryPropertyOnConnection(conn, UPOWER_NODE, path, UPOWER_DEVICE_INTERFACE, "PowerSupply",
                                            DBUS_TYPE_BOOLEAN, &power_supply) ||
        !power_supply) {
        return;
    }
    // Only a failed query drops the device here; a battery reported as absent goes on and is
    // offered as NO_BATTERY.
    if (!HUX_DBus_QueryPropertyOnConnection(conn, UPOWER_NODE, path, UPOWER_DEVICE_INTERFACE, "IsPresent",
                                            DBUS_TYPE_BOOLEAN, &present)) {
        return;
    }

    HUX_PowerState state = HUX_POWERSTATE_NO_BATTERY;
    if (present) {
        /* Fresh values first; the reply carries nothing. */
        HUX_DBus_CallMethodOnConnection(conn, UPOWER_NODE, path, UPOWER_DEVICE_INTERFACE, "Refresh", DBUS_TYPE_INVALID,
                                        DBUS_TYPE_INVALID);
        state = HUX_DBus_QueryPropertyOnConnection(conn, UPOWER_NODE, path, UPOWER_DEVICE_INTERFACE, "State",
                                                   DBUS_TYPE_UINT32, &ui32)
            ? UPowerState(ui32)
            : HUX_POWERSTATE_UNKNOWN;
    }

    // Both figures start as unknown and stay so when their query fails; that does not reject the
    // battery.
    int pct = -1;
    if (HUX_DBus_QueryPropertyOnConnection(conn, UPOWER_NODE, path, UPOWER_DEVICE_INTERFACE, "Percentage",
                                           DBUS_TYPE_DOUBLE, &d)) {
        pct = TruncatePercent(d);
    }
    int secs = -1;
    if (HUX_DBus_QueryPropertyOnConnection(conn, UPOWER_NODE, path, UPOWER_DEVICE_INTERFACE, "TimeToEmpty",
                                           DBUS_TYPE_INT64, &si64)) {
        // Zero is taken as no estimate, not as an empty battery.
        secs = si64 <= 0 ? -1 : ClampToInt(si64);
    }
    best.Offer(state, secs, pct);
}

/* /proc/acpi */

/* The next "key: value" line of text, split in place; false at the end of
   the list (no text left, a line without ':' or without a value). */
bool NextKeyValue(char **text, char **key, char **value)
{
    // For "present:  yes\nnext" the key is "present", the value "yes", and text moves on to
    // "next". On false, text stays where it was.
    char *p = *text;
    while (*p == ' ') {
        ++p;
    }
    *key = p;
    // Stopping at the line end as well keeps the search for ':' from running into the following
    // line.
    while (*p && *p != ':' && *p != '\n') {
        ++p;
    }
    if (*p != ':') {
        return false;
    }
    *p++ = '\0';
    while (*p == ' ') {
        ++p;
    }
    // Tested before value is set, so a caller sees a value only when it has at least one
    // character.
    if (!*p || *p == '\n') {
        return false;
    }
    *value = p;
    while (*p && *p != '\n') {
        ++p;
    }
    // The end of the text is not stepped over; the next call then finds an empty string and gives
    // false.
    if (*p) {
        *p++ = '\0';
    }
    *text = p;
    return true;
}

/* A number followed by its unit, as in "4400 mAh"; -1 otherwise. */
int AmountWithUnit(const char *value)
{
    char *end = nullptr;
    const long amount = HUX_strtol(value, &end, 10);
    // "4400 mAh" gives 4400, while "unknown" has no digits and "4400" no space, so both give -1. A
    // negative amount passes through, and the callers drop it.
    return (end != value && *end == ' ') ? ClampToInt(amount) : -1;
}

/* /proc/apm */

/* The next token separated by spaces and line ends, cut in place. */
char *NextToken(char **text)
{
    // Runs of separators count as one, so no token is empty. When only separators remain the
    // result is null and text does not move.
    char *p = *text;
    while (*p == ' ' || *p == '\n') {
        ++p;
    }
    if (!*p) {
        return nullptr;
    }
    char *token = p;
    while (*p && *p != ' ' && *p != '\n') {
        ++p;
    }
    // Steps over the separator just cut, but never past the end of the text.
    if (*p) {
        *p++ = '\0';
    }
    *text = p;
    return token;
}

/* A whole integer in C notation (decimal, 0x hex or leading-zero octal). */
bool WholeInteger(const char *token, long long *value)
{
    char *end = nullptr;
    *value = HUX_strtoll(token, &end, 0);
    // The whole token must be consumed: "0x03" gives 3, "12x" fails, and so does an empty token.
    return *token && end != token && *end == '\0';
}

}  // namespace

HUX_bool HUX_GetPowerInfo_Linux_org_freedesktop_upower(HUX_PowerState *state, int *seconds, int *percent)
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    // False here and after a failed call lets HUX_GetPowerInfo go on to the next source.
    if (!dbus) {
        return HUX_FALSE;
    }
    char **paths = nullptr;
    int numpaths = 0;
    if (!HUX_DBus_CallMethodOnConnection(dbus->system_conn, UPOWER_NODE, "/org/freedesktop/UPower", UPOWER_NODE,
                                         "EnumerateDevices", DBUS_TYPE_INVALID, DBUS_TYPE_ARRAY, DBUS_TYPE_OBJECT_PATH,
                                         &paths, &numpaths, DBUS_TYPE_INVALID)) {
        return HUX_FALSE;
    }
    // An empty device list is still an answer: best then reports NO_BATTERY.
    BestBattery best;
    for (int i = 0; i < numpaths; ++i) {
        CheckUPowerDevice(dbus->system_conn, paths[i], best);
    }
    // The array came from the D-Bus reply and is released with the library's own function, after
    // the last use of its paths. Nothing in best points into it.
    dbus->free_string_array(paths);
    best.Report(state, seconds, percent);
    return HUX_TRUE;
}

HUX_bool HUX_GetPowerInfo_Linux_sys_class_power_supply(HUX_PowerState *state, int *seconds, int *percent)
{
    static const char base[] = "/sys/class/power_supply";
    BestBattery best;
    // Opening the folder is what counts as an answer, even when it holds no battery.
    const bool opened = ForEachEntry(base, [&best](const char *name) {
        // One buffer serves every read of this entry, so each text has to be used before the next
        // file is read.
        char text[64];
        auto read = [&](const char *file) { return ReadEntryFile(base, name, file, text, sizeof(text)); };
        // The match is exact and the expected strings include the line end that sysfs puts after a
        // value.
        auto reads = [&](const char *file, const char *expected) {
            return read(file) && HUX_strcmp(text, expected) == 0;
        };

        // A missing "scope" file makes the second test false, so the battery is kept; a missing
        // "type" file skips the entry.
        if (!reads("type", "Battery\n") || reads("scope", "device\n")) {
            return; /* not a battery, or one inside a peripheral */
        }
        HUX_PowerState st = HUX_POWERSTATE_UNKNOWN;
        // Without a "present" file the battery is taken as there, and "status" decides.
        if (reads("present", "0\n")) {
            st = HUX_POWERSTATE_NO_BATTERY;
        } else if (read("status")) {
            if (HUX_strcmp(text, "Charging\n") == 0) {
                st = HUX_POWERSTATE_CHARGING;
            } else if (HUX_strcmp(text, "Discharging\n") == 0) {
                st = HUX_POWERSTATE_ON_BATTERY;
            } else if (HUX_strcmp(text, "Full\n") == 0 || HUX_strcmp(text, "Not charging\n") == 0) {
                // A battery that is on power but not charging is reported as charged.
                st = HUX_POWERSTATE_CHARGED;
            }
        }
        const int pct = read("capacity") ? CapPercent(HUX_atoi(text)) : -1;
        int secs = -1;
        // When this file can be read it settles the matter: a value of 0 or less means unknown,
        // and the estimate below is not tried.
        if (read("time_to_empty_now")) {
            secs = HUX_atoi(text);
            if (secs <= 0) {
                secs = -1;
            }
        } else if (st == HUX_POWERSTATE_ON_BATTERY) {
            // Time is estimated only while discharging. HUX_atoi's result is widened because the
            // product below needs more than 32 bits.
            const long long energy = read("energy_now") ? HUX_atoi(text) : -1;
            const long long power = read("power_now") ? HUX_atoi(text) : -1;
            // Also rules out a division by zero.
            if (energy >= 0 && power > 0) {
                // Energy over power gives hours, hence the 3600: 50000000 over 10000000 is 5
                // hours, or 18000 seconds. The intermediate product is 180000000000.
                secs = ClampToInt(energy * 3600 / power);
            }
        }
        best.Offer(st, secs, pct);
    });
    if (!opened) {
        return HUX_FALSE;
    }
    best.Report(state, seconds, percent);
    return HUX_TRUE;
}

// Takes the flags and the remaining charge from state, the full amount from info. Other keys are
// ignored, but a line that is not "key: value" ends the reading of its text.
void HUX_ParseProcACPIBattery(char *state, char *info, HUX_bool *present, HUX_bool *charging, int *percent)
{
    int remaining = -1, maximum = -1;
    char *key, *value;
    *present = HUX_FALSE;
    *charging = HUX_FALSE;
    while (NextKeyValue(&state, &key, &value)) {
        if (HUX_strcmp(key, "present") == 0) {
            if (HUX_strcmp(value, "yes") == 0) {
                *present = HUX_TRUE;
            }
        } else if (HUX_strcmp(key, "charging state") == 0) {
            // The combined wording "charging/discharging" counts as charging.
            if (HUX_strcmp(value, "charging/discharging") == 0 || HUX_strcmp(value, "charging") == 0) {
                *charging = HUX_TRUE;
            }
        } else if (HUX_strcmp(key, "remaining capacity") == 0) {
            const int amount = AmountWithUnit(value);
            // An unreadable amount leaves an earlier one in place.
            if (amount >= 0) {
                remaining = amount;
            }
        }
    }
    while (NextKeyValue(&info, &key, &value)) {
        // The percentage is measured against the design capacity, so a worn battery may stay below
        // 100 when full.
        if (HUX_strcmp(key, "design capacity") == 0) {
            const int amount = AmountWithUnit(value);
            if (amount >= 0) {
                maximum = amount;
            }
        }
    }
    *percent = -1;
    if (remaining >= 0 && maximum >= 0) {
        // A capacity of 0 gives 0% without dividing. Otherwise 2200 of 4400 gives 50.
        const int pct = maximum > 0 ? TruncatePercent(((float)remaining / (float)maximum) * 100.0f) : 0;
        *percent = pct < 0 ? 0 : pct;
    }
}

HUX_bool HUX_ParseProcACPIAdapter(char *state)
{
    HUX_bool online = HUX_FALSE;
    char *key, *value;
    // Only the local pointer advances, yet the caller's buffer is cut up and cannot be parsed
    // again.
    while (NextKeyValue(&state, &key, &value)) {
        if (HUX_strcmp(key, "state") == 0 && HUX_strcmp(value, "on-line") == 0) {
            online = HUX_TRUE;
        }
    }
    return online;
}

// Needs both folders: the batteries alone cannot tell charged from discharging, so a missing
// adapter folder makes the source give false. The outputs are written only after both have been
// read.
HUX_bool HUX_GetPowerInfo_Linux_proc_acpi(HUX_PowerState *state, int *seconds, int *percent)
{
    static const char battery_folder[] = "/proc/acpi/battery";
    static const char adapter_folder[] = "/proc/acpi/ac_adapter";

    bool have_battery = false, charging = false, have_ac = false;
    BestBattery best;
    if (!ForEachEntry(battery_folder, [&](const char *name) {
            // Each battery gets fresh buffers, because the parser cuts its texts in place.
            char state_text[1024], info_text[1024];
            if (!ReadEntryFile(battery_folder, name, "state", state_text, sizeof(state_text)) ||
                !ReadEntryFile(battery_folder, name, "info", info_text, sizeof(info_text))) {
                return;
            }
            HUX_bool present, is_charging;
            int pct;
            HUX_ParseProcACPIBattery(state_text, info_text, &present, &is_charging, &pct);
            // One present battery among the entries is enough.
            have_battery = have_battery || present;
            // No times are known here, so the fullest battery is kept, and charging has to follow
            // that battery rather than the last one read.
            if (best.Offer(HUX_POWERSTATE_UNKNOWN, -1, pct)) {
                charging = is_charging;
            }
        })) {
        return HUX_FALSE;
    }
    if (!ForEachEntry(adapter_folder, [&](const char *name) {
            char text[256];
            if (ReadEntryFile(adapter_folder, name, "state", text, sizeof(text)) && HUX_ParseProcACPIAdapter(text)) {
                have_ac = true;
            }
        })) {
        return HUX_FALSE;
    }

    // The order matters: charging is tested before mains power, so mains power without charging is
    // what means charged.
    if (!have_battery) {
        *state = HUX_POWERSTATE_NO_BATTERY;
    } else if (charging) {
        *state = HUX_POWERSTATE_CHARGING;
    } else if (have_ac) {
        *state = HUX_POWERSTATE_CHARGED;
    } else {
        *state = HUX_POWERSTATE_ON_BATTERY;
    }
    *seconds = best.seconds;
    *percent = best.percent;
    return HUX_TRUE;
}

// For "1.16 1.2 0x03 0x01 0x03 0x09 98% 120 min" the line power is 1 and flag 0x09 contains 0x08,
// so the result is charging, 98% and 7200 seconds.
HUX_bool HUX_ParseProcAPM(const char *text, HUX_PowerState *state, int *seconds, int *percent)
{
    char buffer[128];
    // Tokens are cut in place and text is const, so a copy is parsed; anything beyond 127
    // characters is lost.
    HUX_strlcpy(buffer, text, sizeof(buffer));
    char *p = buffer;

    /* Driver version, BIOS version and BIOS flags only have to exist. */
    for (int i = 0; i < 3; ++i) {
        if (!NextToken(&p)) {
            return HUX_FALSE;
        }
    }
    // The enumerators follow the order of the fields in the file and index numbers, so they cannot
    // be rearranged.
    enum { AC_LINE, BATTERY_STATUS, BATTERY_FLAG, BATTERY_PERCENT, BATTERY_TIME, FIELDS };
    long long numbers[FIELDS];
    for (int i = 0; i < FIELDS; ++i) {
        char *token = NextToken(&p);
        if (!token) {
            return HUX_FALSE;
        }
        const size_t len = HUX_strlen(token);
        // The percent sign would make WholeInteger fail. A token of just "%" becomes empty and is
        // rejected.
        if (i == BATTERY_PERCENT && len > 0 && token[len - 1] == '%') {
            token[len - 1] = '\0';
        }
        if (!WholeInteger(token, &numbers[i])) {
            return HUX_FALSE;
        }
    }
    // The ninth field has to exist, but only "min" changes the time; with other units the number
    // is used as seconds.
    const char *units = NextToken(&p);
    if (!units) {
        return HUX_FALSE;
    }
    const long long battery_flag = numbers[BATTERY_FLAG];
    const long long battery_percent = numbers[BATTERY_PERCENT];
    // Limited to int first, so the multiplication by 60 cannot overflow a long long.
    long long battery_time = ClampToInt(numbers[BATTERY_TIME]);
    if (HUX_strcmp(units, "min") == 0) {
        battery_time *= 60;
    }

    *seconds = -1;
    *percent = -1;
    // Tested before the single bits, since 0xFF contains 0x80 and 0x08 too and would otherwise
    // pass for a missing battery.
    if (battery_flag == 0xFF) {
        *state = HUX_POWERSTATE_UNKNOWN;
        return HUX_TRUE;
    }
    // Returns with time and percentage still -1, whatever the other fields say.
    if (battery_flag & 0x80) {
        *state = HUX_POWERSTATE_NO_BATTERY;
        return HUX_TRUE;
    }
    if (battery_flag & 0x08) {
        *state = HUX_POWERSTATE_CHARGING;
    } else if (numbers[AC_LINE] == 1) {
        *state = HUX_POWERSTATE_CHARGED;
    } else {
        *state = HUX_POWERSTATE_ON_BATTERY;
    }
    // A negative number leaves the -1 set above, and so does a negative time below.
    if (battery_percent >= 0) {
        *percent = battery_percent > 100 ? 100 : (int)battery_percent;
    }
    // Limited again, because minutes turned into seconds may exceed int.
    if (battery_time >= 0) {
        *seconds = ClampToInt(battery_time);
    }
    return HUX_TRUE;
}

HUX_bool HUX_GetPowerInfo_Linux_proc_apm(HUX_PowerState *state, int *seconds, int *percent)
{
    char text[128];
    // A file that cannot be read means this source has no answer, as does one the parser refuses.
    if (HUX_ReadRootedFile("/proc/apm", text, sizeof(text)) < 0) {
        return HUX_FALSE;
    }
    return HUX_ParseProcAPM(text, state, seconds, percent);
}
