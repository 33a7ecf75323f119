/* Texts and kernel answers of the hidraw layer. */
#include "HUX_internal.h"

#include "HUX_hidraw_parse.h"

#include <sys/inotify.h>

#include <algorithm>

namespace {

/* Report descriptor items (the HID class definition, 6.2.2). */
constexpr uint8_t ITEM_REPORT_ID = 0x85;
constexpr uint8_t ITEM_LONG = 0xF0; /* this and above: long items */
constexpr size_t LONG_ITEM_HEADER = 3;
constexpr size_t SHORT_ITEM_HEADER = 1;
// Indexed by the low two bits of an item's key: code 3 stands for four data bytes, not three.
constexpr size_t SHORT_ITEM_SIZES[4] = {0, 1, 2, 4};

static_assert(sizeof(struct inotify_event) == 16, "inotify record head");

/* "hidraw" and one or more decimal digits, in the n bytes of name. */
bool IsNodeName(const char *name, size_t n)
{
    static const char prefix[] = "hidraw";
    constexpr size_t prefix_length = sizeof(prefix) - 1;
    if (n <= prefix_length || HUX_memcmp(name, prefix, prefix_length) != 0) {
        return false;
    }
    for (size_t i = prefix_length; i < n; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

/* Replaces *slot with a copy of value; false when memory runs out. */
bool Replace(char **slot, const char *value)
{
    // value must not point into *slot, which is freed before the copy is made. When the copy fails
    // the slot holds null, so the old pointer is not left dangling.
    HUX_free(*slot);
    *slot = HUX_strdup(value);
    return *slot != nullptr;
}

}  // namespace

// out is zeroed without freeing, so a struct that still holds texts must go through
// HUX_hidraw_FreeUevent first. After a false result it may hold some of the texts.
HUX_INTERNAL HUX_bool HUX_hidraw_ParseUevent(const char *text, HUX_hidraw_uevent *out)
{
    HUX_zerop(out);
    char *copy = text ? HUX_strdup(text) : nullptr;
    if (!copy) {
        return HUX_FALSE;
    }
    bool found_id = false, found_name = false, found_unique_id = false;
    char *saveptr = nullptr;
    for (char *line = HUX_strtokr(copy, "\n", &saveptr); line; line = HUX_strtokr(nullptr, "\n", &saveptr)) {
        char *value = HUX_strchr(line, '=');
        if (!value) {
            continue;
        }
        *value++ = '\0';
        if (HUX_strcmp(line, "HID_ID") == 0) {
            unsigned int bus;
            unsigned short vendor, product;
            // Example: "0005:00001234:0000ABCD" gives bus 5, vendor 0x1234 and product 0xABCD.
            // With fewer than three numbers nothing is stored.
            if (HUX_sscanf(value, "%x:%hx:%hx", &bus, &vendor, &product) == 3) {
                out->bus = bus;
                out->vendor_id = vendor;
                out->product_id = product;
                found_id = true;
            }
        } else if (HUX_strcmp(line, "HID_NAME") == 0) {
            found_name = Replace(&out->name, value);
        } else if (HUX_strcmp(line, "HID_UNIQ") == 0) {
            found_unique_id = Replace(&out->unique_id, value);
        }
    }
    HUX_free(copy);
    return found_id && found_name && found_unique_id;
}

HUX_INTERNAL void HUX_hidraw_FreeUevent(HUX_hidraw_uevent *uevent)
{
    HUX_free(uevent->name);
    HUX_free(uevent->unique_id);
    uevent->name = nullptr;
    uevent->unique_id = nullptr;
}

// Steps from item to item instead of searching the bytes, so a data byte of 0x85 is not taken for
// a key: in 09 85 the key 09 has size code 1, and the walk moves on by two.
HUX_INTERNAL HUX_bool HUX_hidraw_UsesNumberedReports(const uint8_t *descriptor, size_t size)
{
    size_t i = 0;
    while (i < size) {
        const uint8_t key = descriptor[i];
        if (key == ITEM_REPORT_ID) {
            return HUX_TRUE;
        }
        size_t data_size, header_size;
        if (key >= ITEM_LONG) {
            data_size = i + 1 < size ? descriptor[i + 1] : 0;
            header_size = LONG_ITEM_HEADER;
        } else {
            data_size = SHORT_ITEM_SIZES[key & 0x3];
            header_size = SHORT_ITEM_HEADER;
        }
        i += header_size + data_size;
    }
    return HUX_FALSE;
}

// Repeated id: with id 5, 05 05 11 22 becomes 05 11 22 00 and still counts 4. Missing id: 11 22 33
// in a buffer of 4 becomes 05 11 22 33 and counts 4. A count that is zero, negative or beyond
// length is returned with the buffer untouched.
HUX_INTERNAL int HUX_hidraw_RepairFeatureAnswer(uint8_t *buffer, size_t length, int n, uint8_t report_id)
{
    if (n <= 0 || (size_t)n > length) {
        return n;
    }
    if (n >= 2 && buffer[0] == report_id && buffer[1] == report_id) {
        /* The id twice: drop one, the count stays as the kernel gave it. */
        HUX_memmove(buffer + 1, buffer + 2, (size_t)n - 2);
        buffer[n - 1] = 0;
        return n;
    }
    if (buffer[0] != report_id) {
        /* No id: put it in front, dropping the last byte when full. */
        const size_t kept = (size_t)n < length ? (size_t)n : length - 1;
        HUX_memmove(buffer + 1, buffer, kept);
        buffer[0] = report_id;
        return (int)kept + 1;
    }
    return n;
}

// Example: "6.1.0-13-amd64" gives 0x60100. A text with only two numbers has patch 0, and a patch
// such as 300 is held at 255 so that it cannot run into the minor number.
HUX_INTERNAL int HUX_hidraw_ParseKernelVersion(const char *release)
{
    int major, minor, patch = 0;
    if (HUX_sscanf(release, "%d.%d.%d", &major, &minor, &patch) < 2) {
        return 0;
    }
    /* Unsigned: a nonsense text makes a nonsense version, never overflow. */
    return (int)((unsigned)major * 65536u + (unsigned)minor * 256u + (unsigned)(patch < 255 ? patch : 255));
}

HUX_INTERNAL int HUX_hidraw_DropStrayByte(uint8_t *buffer, int n, int kernel_version, HUX_bool numbered_reports)
{
    // A version of 0 means the release text could not be read; the report is then left whole.
    if (n > 0 && kernel_version != 0 && kernel_version <= HUX_HIDRAW_STRAY_BYTE_KERNEL && numbered_reports) {
        HUX_memmove(buffer, buffer + 1, (size_t)n - 1);
        return n - 1;
    }
    return n;
}

HUX_INTERNAL HUX_bool HUX_hidraw_IsNodeName(const char *name)
{
    return IsNodeName(name, HUX_strlen(name));
}

HUX_INTERNAL int HUX_hidraw_CountNodeEvents(const char *buffer, size_t bytes)
{
    int count = 0;
    size_t offset = 0;
    // offset never passes bytes, because the length check below bounds each step, so the
    // subtraction cannot wrap.
    while (bytes - offset >= sizeof(struct inotify_event)) {
        struct inotify_event event;
        HUX_memcpy(&event, buffer + offset, sizeof(event));
        const char *name = buffer + offset + sizeof(event);
        if (event.len > bytes - offset - sizeof(event)) {
            break;
        }
        /* The name is padded with zeros to its length, which may hold none. */
        if (IsNodeName(name, (size_t)(std::find(name, name + event.len, '\0') - name))) {
            ++count;
        }
        // len includes the padding of the name: a head of 16 bytes with a name field of 16 moves
        // the walk on by 32.
        offset += sizeof(event) + event.len;
    }
    return count;
}
