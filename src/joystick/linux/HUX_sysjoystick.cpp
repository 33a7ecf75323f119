/* The Linux joystick driver: finds joysticks among the kernel's input nodes
   (event nodes, or joydev nodes in the classic mode), keeps the list of
   present devices and notices arrivals and departures through udev, an
   inotify watch on /dev/input, or rescans of it. */
#include "HUX_internal.h"

#include "HUX_sysjoystick_c.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/joystick.h>
#include <string.h>
#include <sys/inotify.h>

#include <utility>

#include "HUX_scoped.h"
#include "core/linux/HUX_devicelist.h"
#include "core/linux/HUX_evdev_capabilities.h"
#include "core/linux/HUX_sandbox.h"
#include "core/linux/HUX_syscalls.h"
#include "core/linux/HUX_udev.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"

namespace {

// Discovers joystick nodes and maintains the list of present devices that the driver table at the
// end hands to the core. Startup offers the nodes named by a hint, rescans the input directory
// once, then settles on udev notices, an inotify watch or timed rescans. These routes meet in
// MaybeAddDevice, which opens a node, lets IsJoystick identify it and appends an entry.
// LINUX_JoystickDetect is the periodic step: it drains the chosen source, then drops entries whose
// open joystick lost its device. The list, the method and the timers are shared file-level state,
// and an entry and the joystick open on it point at each other.
enum EnumerationMethod {
    ENUMERATION_UNSET,
    ENUMERATION_LIBUDEV,
    ENUMERATION_FALLBACK /* inotify watch, else rescans */
};

constexpr const char *INPUT_DIR = "/dev/input";
constexpr uint32_t RESCAN_INTERVAL_MS = 3000;
constexpr uint32_t INOTIFY_MASK = IN_DELETE | IN_CREATE | IN_MOVE | IN_ATTRIB;
// IN_ATTRIB counts as an arrival because a new node often becomes readable only once its
// permissions are set. An open that failed at IN_CREATE is thereby tried again.
constexpr uint32_t INOTIFY_ADDED = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
constexpr uint32_t INOTIFY_REMOVED = IN_DELETE | IN_MOVED_FROM;
// The two halves do not overlap and together give the whole mask: 0x184 | 0x240 = 0x3C4. A kind of
// event added to the mask must also go into one of them, or InotifyDetect will ignore it.
static_assert(INOTIFY_MASK == 0x3C4 && INOTIFY_ADDED == 0x184 && INOTIFY_REMOVED == 0x240);
static_assert(sizeof(struct inotify_event) == 16, "inotify record head");
constexpr size_t INOTIFY_READ_SIZE = 4096;
constexpr size_t PRODUCT_NAME_SIZE = 128;

EnumerationMethod enumeration_method = ENUMERATION_UNSET;
bool classic_joysticks = false;
// Set only after a successful subscription, so that LINUX_JoystickQuit unsubscribes exactly when
// there is something to give back.
bool udev_subscribed = false; /* holds a udev reference and the callback */
int inotify_fd = -1;
HUX_DeviceList<LINUX_JoylistEntry> joylist;
uint32_t last_joy_detect_time = 0; /* 0: no rescan yet */
// Modification time of the input directory at the last rescan. While it is unchanged,
// FallbackDetect does not read the directory again.
time_t last_input_dir_mtime = 0;

/* Node names: the base name is a prefix and a non-empty run of digits. */

bool StrHasPrefix(const char *string, const char *prefix)
{
    return HUX_strncmp(string, prefix, HUX_strlen(prefix)) == 0;
}

bool StrIsInteger(const char *string)
{
    // An empty string is refused here, since the loop below would accept it. This is what keeps a
    // bare "js" or "event" from passing as a node.
    if (!*string) {
        return false;
    }
    for (const char *p = string; *p; ++p) {
        // The cast matters because a plain char may be negative, which the ctype style of function
        // is not defined for.
        if (!HUX_isdigit((unsigned char)*p)) {
            return false;
        }
    }
    return true;
}

bool IsNode(const char *path, const char *prefix)
{
    // Works on full paths and on bare directory entry names alike. "/dev/input/event12" gives the
    // base "event12" and the digits "12", while "js0" has no slash and is its own base.
    const char *slash = HUX_strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    return StrHasPrefix(base, prefix) && StrIsInteger(base + HUX_strlen(prefix));
}

bool IsJoystickJSNode(const char *path)
{
    return IsNode(path, "js");
}

bool IsJoystickEventNode(const char *path)
{
    return IsNode(path, "event");
}

bool IsJoystickDeviceNode(const char *path)
{
    // The two modes exclude each other. A pad usually has both a js and an event node, and
    // accepting both would list it twice.
    return classic_joysticks ? IsJoystickJSNode(path) : IsJoystickEventNode(path);
}

/* Classification of a node. */

bool GuessIsJoystick(int fd)
{
    uint64_t evbit[HUX_EVDEV_EV_WORDS] = {};
    uint64_t keybit[HUX_EVDEV_KEY_WORDS] = {};
    uint64_t relbit[HUX_EVDEV_REL_WORDS] = {};
    uint64_t absbit[HUX_EVDEV_ABS_WORDS] = {};
    // A node that refuses one of the four requests is no usable event device and counts as no
    // joystick. The bitmaps start zeroed because the kernel may fill fewer bytes than were asked
    // for.
    if (HUX_syscalls.ioctl(fd, EVIOCGBIT(0, sizeof(evbit)), evbit) < 0 ||
        HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keybit)), keybit) < 0 ||
        HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_REL, sizeof(relbit)), relbit) < 0 ||
        HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_ABS, sizeof(absbit)), absbit) < 0) {
        return false;
    }
    return (HUX_EVDEV_GuessDeviceClass(evbit, absbit, keybit, relbit) & HUX_UDEV_DEVICE_JOYSTICK) != 0;
}

/* One pad reports a version the mappings do not know; others a changing one. */
void FixupDeviceInfoForMapping(int fd, struct input_id *id)
{
    // The version is rewritten only if the pad also has BTN_TRIGGER_HAPPY1. When the key request
    // fails, the reported version stays.
    if (id->vendor == 0x045E && id->product == 0x0B05 && id->version == 0x0903) {
        uint64_t keybit[HUX_EVDEV_KEY_WORDS] = {};
        if (HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keybit)), keybit) >= 0 &&
            HUX_TestBit(keybit, BTN_TRIGGER_HAPPY1)) {
            id->version = 0x0902;
        }
    }
    // The version becomes part of the GUID, so a changing one would give the same pad a different
    // GUID from one connection to the next. Zero makes it constant.
    if (id->vendor == 0x3250 && (id->product == 0x1001 || id->product == 0x1002)) {
        id->version = 0;
    }
}

/* The one controller that stays here while HIDAPI serves its ids. */
bool IsVirtualJoystick(uint16_t vendor, uint16_t product, uint16_t version, const char *name)
{
    return vendor == 0x045E && product == 0x02EA && version == 0 && HUX_strcmp(name, "Xbox One S Controller") == 0;
}

bool IsJoystick(const char *path, int fd, hux::HeapPtr<char> *name_out, HUX_JoystickGUID *guid)
{
    // Starts zeroed, so any id that is not filled in below goes into the GUID as 0. On a joydev
    // node that always holds for bustype, which is not requested there.
    struct input_id id = {};
    char product_name[PRODUCT_NAME_SIZE] = {};

    // Doubles as the test for the kind of node: event nodes do not know this joydev request, so
    // its failure leads to the evdev branch.
    if (HUX_syscalls.ioctl(fd, JSIOCGNAME(sizeof(product_name)), product_name) >= 0) {
        /* A joydev node: only udev knows its ids. */
        HUX_UDEV_GetProductInfo(path, &id.vendor, &id.product, &id.version);
    } else {
        /* udev has classed the device already. */
        if (enumeration_method != ENUMERATION_LIBUDEV && !GuessIsJoystick(fd)) {
            return false;
        }
        if (HUX_syscalls.ioctl(fd, EVIOCGID, &id) < 0 ||
            HUX_syscalls.ioctl(fd, EVIOCGNAME(sizeof(product_name)), product_name) < 0) {
            return false;
        }
    }
    // A device name that fills the buffer may arrive without its terminator, and the name is used
    // as a C string from here on.
    product_name[sizeof(product_name) - 1] = '\0';

    hux::HeapPtr<char> name(HUX_CreateJoystickName(id.vendor, id.product, nullptr, product_name));
    if (!name) {
        return false;
    }
    // The check runs on the ids as the device reported them, before the fixup below changes the
    // version. HIDAPI_IsDevicePresent currently returns HUX_FALSE for any ids, so this turns
    // nothing away.
    if (!IsVirtualJoystick(id.vendor, id.product, id.version, name.get()) &&
        HIDAPI_IsDevicePresent(id.vendor, id.product, id.version, name.get())) {
        return false; /* the HIDAPI driver serves it */
    }
    // Must come before the GUID is built, since the GUID carries the version that mappings are
    // matched by.
    FixupDeviceInfoForMapping(fd, &id);
    *guid = HUX_CreateJoystickGUID(id.bustype, id.vendor, id.product, id.version, name.get(), 0, 0);
    if (HUX_ShouldIgnoreJoystick(name.get(), *guid)) {
        return false;
    }
    *name_out = std::move(name);
    return true;
}

/* The list. */

void FreeJoylistItem(LINUX_JoylistEntry *item)
{
    // The entry owns these three strings and records. This sends no removal notice and does not
    // touch an open joystick, which is the part of RemoveJoylistItem.
    HUX_free(item->auto_mapping);
    HUX_free(item->path);
    HUX_free(item->name);
    HUX_free(item);
}

void AppendJoylistItem(LINUX_JoylistEntry *item)
{
    // The entry is listed before the core hears of it, so a query made in response to the notice
    // can already find it. Its name, GUID and instance id must therefore be set beforehand.
    joylist.Append(item);
    HUX_PrivateJoystickAdded(item->instance_id);
}

/* An open joystick of the entry stays until the application closes it. */
void RemoveJoylistItem(LINUX_JoylistEntry *item, LINUX_JoylistEntry *prev)
{
    // Clears the open joystick's pointer back to the entry, which is about to be freed.
    // LINUX_JoystickClose tests that pointer and would otherwise write into freed memory.
    if (item->hwdata) {
        item->hwdata->entry = nullptr;
    }
    joylist.Unlink(item, prev);
    // Sent after unlinking, so the core no longer finds the device, but before the free, because
    // the instance id is read from the entry.
    HUX_PrivateJoystickRemoved(item->instance_id);
    FreeJoylistItem(item);
}

/* The new count, or -1 when nothing was listed. */
int MaybeAddDevice(const char *path)
{
    dev_t rdev;
    // Turns away a node that is already listed. Rescans, repeated attribute events and the udev
    // scan rely on this, since they offer the same nodes again and again.
    if (!joylist.IsNewNode(path, &rdev)) {
        return -1;
    }
    const int fd = HUX_syscalls.open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    hux::HeapPtr<char> name;
    HUX_JoystickGUID guid;
    const bool joystick = IsJoystick(path, fd, &name, &guid);
    // The descriptor serves identification only. LINUX_JoystickOpen opens the path anew when the
    // application wants the device.
    HUX_syscalls.close(fd);
    if (!joystick) {
        return -1;
    }

    LINUX_JoylistEntry *item = joylist.NewEntry(path, rdev);
    if (!item) {
        return -1;
    }
    // Ownership of the name passes to the entry here. On the earlier returns the HeapPtr still
    // holds it and frees it.
    item->name = name.release();
    item->guid = guid;
    // The instance id is drawn after the last step that can fail, so rejected nodes use up none.
    item->instance_id = HUX_GetNextJoystickInstanceID();
    AppendJoylistItem(item);
    return joylist.count;
}

/* The removed entry's instance id, or -1. */
HUX_JoystickID MaybeRemoveDevice(const char *path)
{
    LINUX_JoylistEntry *prev;
    // Also yields the predecessor, which the singly linked list needs for unlinking. Paths that
    // were never listed end here, so callers need not check what kind of node vanished.
    LINUX_JoylistEntry *item = joylist.FindPath(path, &prev);
    if (!item) {
        return -1;
    }
    const HUX_JoystickID instance_id = item->instance_id;
    RemoveJoylistItem(item, prev);
    return instance_id;
}

/* Entries whose device failed a read with ENODEV. */
void HandlePendingRemovals(void)
{
    LINUX_JoylistEntry *prev = nullptr;
    for (LINUX_JoylistEntry *item = joylist.head; item;) {
        // Saved before the removal, which frees the item. In the same way prev moves on only past
        // items that stay, so it is always the predecessor of the next one.
        LINUX_JoylistEntry *next = item->next;
        if (item->hwdata && item->hwdata->device_gone) {
            RemoveJoylistItem(item, prev);
        } else {
            prev = item;
        }
        item = next;
    }
}

/* Change notices. */

void UdevCallback(HUX_UDEV_deviceevent udev_type, int udev_class, const char *devpath)
{
    if (!devpath) {
        return;
    }
    switch (udev_type) {
    case HUX_UDEV_DEVICEADDED:
        // With the classic mode off, "js0" gives true != false and is dropped while "event5" gives
        // false != false and goes on. With it on, the outcomes swap.
        if (!(udev_class & HUX_UDEV_DEVICE_JOYSTICK) || IsJoystickJSNode(devpath) != classic_joysticks) {
            return;
        }
        HUX_Delay(10); /* let the device's other nodes settle */
        MaybeAddDevice(devpath);
        break;
    case HUX_UDEV_DEVICEREMOVED: MaybeRemoveDevice(devpath); break;
    }
}

void InotifyDetect(void)
{
    alignas(struct inotify_event) char buffer[INOTIFY_READ_SIZE];
    // The descriptor is non-blocking, so with nothing queued this returns -1 at once. One block is
    // read per call, and what remains in the queue waits for the next detect pass.
    const ssize_t bytes = HUX_syscalls.read(inotify_fd, buffer, sizeof(buffer));
    if (bytes <= 0) {
        return;
    }
    size_t offset = 0;
    while ((size_t)bytes - offset >= sizeof(struct inotify_event)) {
        struct inotify_event event;
        // Copies the record head out, then steps by head plus name length. A name such as "event5"
        // is padded with zeros to 16 bytes, so its record takes 16 + 16 = 32 bytes.
        HUX_memcpy(&event, buffer + offset, sizeof(event));
        const size_t length = sizeof(event) + event.len;
        if (length > (size_t)bytes - offset) {
            break;
        }
        // Events about the watched directory itself carry no name and are skipped.
        if (event.len > 0) {
            char path[PATH_MAX];
            // The precision limits the copy to the name field, and the zero padding ends it
            // earlier.
            HUX_snprintf(path, sizeof(path), "%s/%.*s", INPUT_DIR, (int)event.len, buffer + offset + sizeof(event));
            if (IsJoystickDeviceNode(path)) {
                if (event.mask & INOTIFY_ADDED) {
                    MaybeAddDevice(path);
                } else if (event.mask & INOTIFY_REMOVED) {
                    MaybeRemoveDevice(path);
                }
            }
        }
        offset += length;
    }
}

/* Rescans. */

/* The joydev number of event node n, or -1. */
int EventJoystickIndex(int event_number)
{
    char path[64];
    HUX_snprintf(path, sizeof(path), "/sys/class/input/event%d/device", event_number);
    DIR *dir = HUX_syscalls.opendir(path);
    if (!dir) {
        return -1;
    }
    /* The last "js" entry in alphabetical order. */
    char last[sizeof(((struct dirent *)0)->d_name)] = "";
    bool found = false;
    while (struct dirent *entry = HUX_syscalls.readdir(dir)) {
        // The order is that of strings, not of numbers: with "js2" and "js10" present, "js2" wins.
        // The index is then read from behind the two letters.
        if (StrHasPrefix(entry->d_name, "js") && (!found || HUX_strcmp(entry->d_name, last) > 0)) {
            HUX_strlcpy(last, entry->d_name, sizeof(last));
            found = true;
        }
    }
    HUX_syscalls.closedir(dir);
    return found ? HUX_atoi(last + 2) : -1;
}

struct ScanEntry {
    char *name;
    int number;         /* after "js" or "event" */
    int joystick_index; /* evdev mode: the joydev number, or -1 */
};

int CompareEntries(const void *a, const void *b)
{
    const ScanEntry *ea = (const ScanEntry *)a;
    const ScanEntry *eb = (const ScanEntry *)b;
    // Nodes with a joydev number come first, in that order, and the rest follow by event number.
    // For example event7 with js0 precedes event3 with js1, and event2 without one comes last. The
    // order decides list positions and instance ids.
    if (!classic_joysticks) {
        if (ea->joystick_index != -1 && eb->joystick_index != -1) {
            return ea->joystick_index - eb->joystick_index;
        }
        if (ea->joystick_index != -1) {
            return -1;
        }
        if (eb->joystick_index != -1) {
            return 1;
        }
    }
    return ea->number - eb->number;
}

/* The device nodes of the directory; count < 0 when it cannot be read. */
ScanEntry *ScanEntries(int *count)
{
    *count = -1;
    DIR *dir = HUX_syscalls.opendir(INPUT_DIR);
    if (!dir) {
        return nullptr;
    }
    ScanEntry *entries = nullptr;
    int capacity = 0;
    *count = 0;
    const char *prefix = classic_joysticks ? "js" : "event";
    while (struct dirent *entry = HUX_syscalls.readdir(dir)) {
        if (!IsJoystickDeviceNode(entry->d_name)) {
            continue;
        }
        if (*count == capacity) {
            capacity = capacity ? capacity * 2 : 16;
            // The result goes into a separate pointer so that a failed growth keeps the entries
            // gathered so far, which the caller still uses and frees.
            ScanEntry *grown = (ScanEntry *)HUX_realloc(entries, (size_t)capacity * sizeof(*entries));
            if (!grown) {
                break; /* a later rescan finds the rest */
            }
            entries = grown;
        }
        // Taken after the growth, which may have moved the array. The count rises only once the
        // name is copied, so counted entries never hold a null name.
        ScanEntry &e = entries[*count];
        e.name = HUX_strdup(entry->d_name);
        if (!e.name) {
            break;
        }
        e.number = HUX_atoi(entry->d_name + HUX_strlen(prefix));
        e.joystick_index = classic_joysticks ? -1 : EventJoystickIndex(e.number);
        ++*count;
    }
    HUX_syscalls.closedir(dir);
    return entries;
}

void FallbackDetect(void)
{
    const uint32_t now = HUX_GetTicks();
    // After a rescan at tick 5000, calls before tick 8000 return here. A zero time skips the wait,
    // which is how startup forces a pass.
    if (last_joy_detect_time && !HUX_TICKS_PASSED(now, last_joy_detect_time + RESCAN_INTERVAL_MS)) {
        return;
    }
    struct stat sb;
    if (HUX_syscalls.stat(INPUT_DIR, &sb) == 0 && sb.st_mtime != last_input_dir_mtime) {
        int count;
        ScanEntry *entries = ScanEntries(&count);
        // The count is -1 for an unreadable directory, in which case neither the sort nor the loop
        // runs.
        if (count > 1) {
            HUX_qsort(entries, (size_t)count, sizeof(*entries), CompareEntries);
        }
        for (int i = 0; i < count; ++i) {
            char path[PATH_MAX];
            HUX_snprintf(path, sizeof(path), "%s/%s", INPUT_DIR, entries[i].name);
            MaybeAddDevice(path);
            HUX_free(entries[i].name);
        }
        HUX_free(entries);
        last_input_dir_mtime = sb.st_mtime;
    }
    last_joy_detect_time = now ? now : 1; /* 0 means no rescan yet */
}

int InotifyInit(void)
{
    return HUX_syscalls.inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

/* Offers each ':'-separated piece of the device hint, empty ones included. */
int AddHintDevices(const char *devices)
{
    // The pieces are cut by writing terminators over the colons, which must not happen in the
    // hint's own string.
    char *copy = HUX_strdup(devices);
    if (!copy) {
        return HUX_OutOfMemory();
    }
    for (char *piece = copy;;) {
        char *colon = HUX_strchr(piece, ':');
        if (colon) {
            *colon = '\0';
        }
        // A hinted path is not held to the js or event naming that the other routes demand. A
        // rejected piece does not make the whole hint fail.
        MaybeAddDevice(piece);
        if (!colon) {
            break;
        }
        piece = colon + 1;
    }
    HUX_free(copy);
    return 0;
}

/* The table's operations. */

void LINUX_JoystickDetect(void)
{
    if (enumeration_method == ENUMERATION_LIBUDEV) {
        HUX_UDEV_Poll();
    } else if (inotify_fd >= 0 && last_joy_detect_time != 0) {
        InotifyDetect();
    } else {
        FallbackDetect();
    }
    // Runs after the source is drained, whatever the method. LINUX_JoystickUpdate only marks a
    // lost device, and here its entry goes.
    HandlePendingRemovals();
    HUX_UpdateSteamControllers();
}

int LINUX_JoystickInit(void)
{
    const char *devices = HUX_GetHint("HUX_JOYSTICK_DEVICE");
    classic_joysticks = HUX_GetHintBoolean("HUX_LINUX_JOYSTICK_CLASSIC", HUX_FALSE);
    // Reset before any node is offered, so that a second start does not trust a udev
    // classification left over from the first.
    enumeration_method = ENUMERATION_UNSET;

    if (devices && AddHintDevices(devices) < 0) {
        return -1;
    }
    HUX_InitSteamControllers(LINUX_SteamControllerConnectedCallback, LINUX_SteamControllerDisconnectedCallback);

    /* The first pass rescans whatever the method. */
    last_joy_detect_time = 0;
    last_input_dir_mtime = 0;
    LINUX_JoystickDetect();

    if (HUX_GetHintBoolean("HUX_JOYSTICK_DISABLE_UDEV", HUX_FALSE)) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "udev disabled by HUX_JOYSTICK_DISABLE_UDEV");
        enumeration_method = ENUMERATION_FALLBACK;
    } else if (HUX_DetectSandbox() != HUX_SANDBOX_NONE) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "Container detected, disabling udev integration");
        enumeration_method = ENUMERATION_FALLBACK;
    } else {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "Using udev for joystick device discovery");
        enumeration_method = ENUMERATION_LIBUDEV;
    }

    if (enumeration_method == ENUMERATION_LIBUDEV) {
        // The callback may be given nodes the startup rescan has already listed, and
        // MaybeAddDevice turns those away. A failed subscription fails the whole start.
        const int status = HUX_UDEV_Subscribe(UdevCallback);
        if (status < 0) {
            return status == -2 ? HUX_SetError("Could not set up joystick <-> udev callback") : -1;
        }
        udev_subscribed = true;
        HUX_UDEV_Scan(); /* listed nodes are known by their device number */
        return 0;
    }

    inotify_fd = InotifyInit();
    // Failure here is not fatal. With inotify_fd at -1, LINUX_JoystickDetect keeps choosing the
    // timed rescans.
    if (inotify_fd < 0) {
        HUX_LogWarn(HUX_LOG_CATEGORY_INPUT, "Unable to initialize inotify, falling back to polling: %s",
                    strerror(errno));
    } else if (HUX_syscalls.inotify_add_watch(inotify_fd, INPUT_DIR, INOTIFY_MASK) < 0) {
        // Saved because the close that follows may overwrite errno before the message is built.
        const int error = errno;
        HUX_syscalls.close(inotify_fd);
        inotify_fd = -1;
        HUX_LogWarn(HUX_LOG_CATEGORY_INPUT, "Unable to add inotify watch, falling back to polling: %s",
                    strerror(error));
    }
    return 0;
}

int LINUX_JoystickGetCount(void)
{
    return joylist.count;
}

const char *LINUX_JoystickGetDeviceName(int device_index)
{
    // The index must be below LINUX_JoystickGetCount, as the entry is used without a check here
    // and in the other getters.
    return LINUX_JoystickByDevIndex(device_index)->name;
}

const char *LINUX_JoystickGetDevicePath(int device_index)
{
    return LINUX_JoystickByDevIndex(device_index)->path;
}

int LINUX_JoystickGetDevicePlayerIndex(int)
{
    return -1;
}

void LINUX_JoystickSetDevicePlayerIndex(int, int) { }

HUX_JoystickGUID LINUX_JoystickGetDeviceGUID(int device_index)
{
    return LINUX_JoystickByDevIndex(device_index)->guid;
}

HUX_JoystickID LINUX_JoystickGetDeviceInstanceID(int device_index)
{
    return LINUX_JoystickByDevIndex(device_index)->instance_id;
}

int LINUX_JoystickRumbleTriggers(HUX_Joystick *, uint16_t, uint16_t)
{
    return HUX_Unsupported();
}

int LINUX_JoystickSetLED(HUX_Joystick *, uint8_t, uint8_t, uint8_t)
{
    return HUX_Unsupported();
}

int LINUX_JoystickSendEffect(HUX_Joystick *, const void *, int)
{
    return HUX_Unsupported();
}

int LINUX_JoystickSetSensorsEnabled(HUX_Joystick *, HUX_bool)
{
    return HUX_Unsupported();
}

void LINUX_JoystickQuit(void)
{
    if (inotify_fd >= 0) {
        HUX_syscalls.close(inotify_fd);
        inotify_fd = -1;
    }
    // Frees the entries without sending removal notices.
    joylist.Clear(FreeJoylistItem);
    if (udev_subscribed) {
        HUX_UDEV_Unsubscribe(UdevCallback);
        udev_subscribed = false;
    }
    HUX_QuitSteamControllers();
}

}  // namespace

LINUX_JoylistEntry *LINUX_JoystickByDevIndex(int device_index)
{
    return joylist.At(device_index);
}

bool LINUX_SteamControllerConnectedCallback(const char *name, HUX_JoystickGUID guid, HUX_JoystickID *instance_id)
{
    // These controllers have no kernel node, hence the empty path and device number 0.
    // LINUX_PrepareJoystickHwdata tests is_steam_controller and does not open the path.
    LINUX_JoylistEntry *item = joylist.NewEntry("", 0);
    if (item) {
        item->name = HUX_strdup(name);
    }
    if (!item || !item->name) {
        if (item) {
            FreeJoylistItem(item);
        }
        return false;
    }
    item->guid = guid;
    item->is_steam_controller = true;
    item->instance_id = HUX_GetNextJoystickInstanceID();
    *instance_id = item->instance_id;
    AppendJoylistItem(item);
    return true;
}

void LINUX_SteamControllerDisconnectedCallback(HUX_JoystickID instance_id)
{
    LINUX_JoylistEntry *prev;
    LINUX_JoylistEntry *item =
        joylist.Find([instance_id](LINUX_JoylistEntry *e) { return e->instance_id == instance_id; }, &prev);
    if (item) {
        RemoveJoylistItem(item, prev);
    }
}

// The initialisers are positional, so their order must match the fields of HUX_JoystickDriver.
HUX_JoystickDriver HUX_LINUX_JoystickDriver = {
    LINUX_JoystickInit,
    LINUX_JoystickGetCount,
    LINUX_JoystickDetect,
    LINUX_JoystickGetDeviceName,
    LINUX_JoystickGetDevicePath,
    LINUX_JoystickGetDevicePlayerIndex,
    LINUX_JoystickSetDevicePlayerIndex,
    LINUX_JoystickGetDeviceGUID,
    LINUX_JoystickGetDeviceInstanceID,
    LINUX_JoystickOpen,
    LINUX_JoystickRumble,
    LINUX_JoystickRumbleTriggers,
    LINUX_JoystickGetCapabilities,
    LINUX_JoystickSetLED,
    LINUX_JoystickSendEffect,
    LINUX_JoystickSetSensorsEnabled,
    LINUX_JoystickUpdate,
    LINUX_JoystickClose,
    LINUX_JoystickQuit,
    LINUX_JoystickGetGamepadMapping,
};
