/* The udev layer: libudev bound at run time, one context and netlink
   monitor shared by every holder, and the subscribers that hear of input
   and sound devices. */
#include "HUX_internal.h"
#include "HUX_scoped.h"

#include "HUX_udev.h"
#include "core/unix/HUX_poll.h"

#include <stddef.h>

namespace {

// Keeps one heap record, _this, with the bound functions, the udev context, the monitor and a
// linked list of callbacks. The first HUX_UDEV_Init builds it and later ones only raise ref_count;
// the HUX_UDEV_Quit that brings the count down to zero takes it apart. Devices reach subscribers
// from an enumeration in HUX_UDEV_Scan or from the monitor's queue in HUX_UDEV_Poll, and both pass
// through DeviceEvent, which works out the class bits and calls the list in order. Calls into
// libudev go through _this->syms, so the record must exist and be loaded first.
constexpr const char *UDEV_LIBRARIES[] = {"libudev.so.1", "libudev.so.0"};

/* Each symbol's name and its place in the table. */
struct SymbolSlot {
    const char *name;
    size_t offset;
};
#define HUX_UDEV_SYMBOL_SLOT(ret, name, params) {#name, offsetof(HUX_UDEV_Symbols, name)},
// Expands the same list that declares the fields of HUX_UDEV_Symbols, so names and offsets cannot
// drift apart.
constexpr SymbolSlot SYMBOL_SLOTS[] = {HUX_UDEV_SYMBOLS(HUX_UDEV_SYMBOL_SLOT)};
#undef HUX_UDEV_SYMBOL_SLOT
static_assert(sizeof(SYMBOL_SLOTS) / sizeof(SYMBOL_SLOTS[0]) == 26, "26 libudev functions");
// LoadSymbols copies sizeof(void *) bytes into each slot, which is only right while every field is
// a single pointer.
static_assert(sizeof(HUX_UDEV_Symbols) == 26 * sizeof(void *), "one pointer each");

/* The capability bitmaps read from sysfs. */
constexpr size_t CAPABILITY_TEXT_SIZE = 4096;

// NULL while the layer is stopped. No lock guards it, so holders must not start, stop or poll from
// several threads at once.
HUX_UDEV_State *_this = nullptr;

/* Binds every symbol from handle (NULL: the process itself) in table order,
   stopping at the first missing one. */
bool LoadSymbols(void *handle)
{
    for (const SymbolSlot &slot : SYMBOL_SLOTS) {
        void *fn = HUX_LoadFunction(handle, slot.name);
        if (!fn) {
            return false;
        }
        // Copies the pointer's bytes, since the slot is a function pointer of another type reached
        // by its offset. After a failure the earlier slots stay filled; the next library tried
        // overwrites them from the first slot on.
        HUX_memcpy((char *)&_this->syms + slot.offset, &fn, sizeof(fn));
    }
    return true;
}

/* Words of a capability attribute: hexadecimal words separated by spaces,
   the most significant first; the rightmost becomes word 0. */
void GetCapabilities(struct udev_device *dev, const char *name, uint64_t *words, size_t count)
{
    HUX_memset(words, 0, count * sizeof(*words));
    const char *value = _this->syms.udev_device_get_sysattr_value(dev, name);
    if (!value) {
        return;
    }
    char text[CAPABILITY_TEXT_SIZE];
    HUX_strlcpy(text, value, sizeof(text));
    size_t word = 0;
    char *end = text + HUX_strlen(text);
    // Reads from the right end. For "3 10000", words[0] becomes 0x10000, the space is turned into
    // a terminator, and words[1] becomes 0x3, which sets bits 64 and 65. Empty text leaves all
    // words zero, and words beyond count are dropped.
    while (end > text && word < count) {
        char *start = end;
        while (start > text && start[-1] != ' ') {
            --start;
        }
        *end = '\0';
        words[word++] = HUX_strtoull(start, nullptr, 16);
        end = start > text ? start - 1 : text;
    }
}

/* The class from the capability bitmaps of the device or its nearest input
   parent that has them. */
int GuessDeviceClass(struct udev_device *dev)
{
    // An event node usually lacks the attribute itself and its input parent carries it. The parent
    // belongs to the child device in libudev, so it is not released here.
    while (dev && !_this->syms.udev_device_get_sysattr_value(dev, "capabilities/ev")) {
        dev = _this->syms.udev_device_get_parent_with_subsystem_devtype(dev, "input", nullptr);
    }
    if (!dev) {
        return 0;
    }
    uint64_t ev[HUX_EVDEV_EV_WORDS], abs[HUX_EVDEV_ABS_WORDS], rel[HUX_EVDEV_REL_WORDS], key[HUX_EVDEV_KEY_WORDS];
    GetCapabilities(dev, "capabilities/ev", ev, HUX_EVDEV_EV_WORDS);
    GetCapabilities(dev, "capabilities/abs", abs, HUX_EVDEV_ABS_WORDS);
    GetCapabilities(dev, "capabilities/rel", rel, HUX_EVDEV_REL_WORDS);
    GetCapabilities(dev, "capabilities/key", key, HUX_EVDEV_KEY_WORDS);
    return HUX_EVDEV_GuessDeviceClass(ev, abs, key, rel);
}

// A missing property counts as not set, and so does any value other than exactly "1".
bool PropertyIsOne(struct udev_device *dev, const char *key)
{
    const char *value = _this->syms.udev_device_get_property_value(dev, key);
    return value && HUX_strcmp(value, "1") == 0;
}

/* The class of an input device; false when it is to be ignored. */
bool InputDeviceClass(struct udev_device *dev, int *devclass)
{
    struct Property {
        const char *key;
        int devclass;
        const char *unless_hint_false; /* NULL: always read */
    };
    static constexpr Property properties[] = {
        {"ID_INPUT_JOYSTICK", HUX_UDEV_DEVICE_JOYSTICK, nullptr},
        {"ID_INPUT_ACCELEROMETER", HUX_UDEV_DEVICE_JOYSTICK, "HUX_ACCELEROMETER_AS_JOYSTICK"},
        {"ID_INPUT_MOUSE", HUX_UDEV_DEVICE_MOUSE, nullptr},
        {"ID_INPUT_TOUCHSCREEN", HUX_UDEV_DEVICE_TOUCHSCREEN, nullptr},
        {"ID_INPUT_KEY", HUX_UDEV_DEVICE_KEYBOARD, nullptr},
    };
    *devclass = 0;
    // The bits add up: a device marked as both mouse and key gets both classes. The accelerometer
    // entry is skipped only when its hint is false, as the default is true.
    for (const Property &p : properties) {
        if (p.unless_hint_false && !HUX_GetHintBoolean(p.unless_hint_false, HUX_TRUE)) {
            continue;
        }
        if (PropertyIsOne(dev, p.key)) {
            *devclass |= p.devclass;
        }
    }
    if (*devclass) {
        return true;
    }

    const char *id_class = _this->syms.udev_device_get_property_value(dev, "ID_CLASS");
    if (!id_class) {
        *devclass = GuessDeviceClass(dev);
        // True even if the guess is 0, so subscribers still hear of an input device of unknown
        // class. An ID_CLASS that matches nothing below gives false instead, and the device is not
        // reported.
        return true;
    }
    static constexpr Property classes[] = {
        {"joystick", HUX_UDEV_DEVICE_JOYSTICK, nullptr},
        {"mouse", HUX_UDEV_DEVICE_MOUSE, nullptr},
        {"kbd", HUX_UDEV_DEVICE_KEYBOARD, nullptr},
    };
    for (const Property &c : classes) {
        if (HUX_strcmp(id_class, c.key) == 0) {
            *devclass = c.devclass;
            return true;
        }
    }
    return false;
}

/* Tells every subscriber of one device. */
void DeviceEvent(HUX_UDEV_deviceevent type, struct udev_device *dev)
{
    const char *path = _this->syms.udev_device_get_devnode(dev);
    const char *subsystem = _this->syms.udev_device_get_subsystem(dev);
    // Parent entries such as input0 have no device node; there is nothing for a subscriber to
    // open, so they are passed over.
    if (!path || !subsystem) {
        return;
    }
    int devclass = 0;
    if (HUX_strcmp(subsystem, "sound") == 0) {
        devclass = HUX_UDEV_DEVICE_SOUND;
    } else if (HUX_strcmp(subsystem, "input") != 0 || !InputDeviceClass(dev, &devclass)) {
        return;
    }
    // The link is read after the callback returns, so a callback must leave its own item in the
    // list during the call.
    for (HUX_UDEV_CallbackItem *item = _this->first; item; item = item->next) {
        item->callback(type, devclass, path);
    }
}

/* The enumeration of the context, or NULL with the error. */
struct udev_enumerate *ScanDevices(const char *const *subsystems, size_t count)
{
    struct udev_enumerate *enumerate = _this->syms.udev_enumerate_new(_this->udev);
    if (!enumerate) {
        HUX_SetError("udev_enumerate_new() failed");
        return nullptr;
    }
    // Several subsystems widen the match, they do not narrow it. With count 0 no filter is added
    // and the scan lists devices of every subsystem.
    for (size_t i = 0; i < count; ++i) {
        _this->syms.udev_enumerate_add_match_subsystem(enumerate, subsystems[i]);
    }
    _this->syms.udev_enumerate_scan_devices(enumerate);
    return enumerate;
}

/* Calls f(device) for each listed device until it answers true. */
template <typename F>
void ForEachDevice(struct udev_enumerate *enumerate, F f)
{
    for (struct udev_list_entry *item = _this->syms.udev_enumerate_get_list_entry(enumerate); item;
         item = _this->syms.udev_list_entry_get_next(item)) {
        struct udev_device *dev =
            _this->syms.udev_device_new_from_syspath(_this->udev, _this->syms.udev_list_entry_get_name(item));
        // A device may have gone since the scan; the rest are still visited.
        if (!dev) {
            continue;
        }
        const bool done = f(dev);
        // Released before the test of done, so that stopping early does not leak the device. f
        // must not keep dev or its strings.
        _this->syms.udev_device_unref(dev);
        if (done) {
            break;
        }
    }
    _this->syms.udev_enumerate_unref(enumerate);
}

constexpr const char *WATCHED_SUBSYSTEMS[] = {"input", "sound"};

}  // namespace

HUX_INTERNAL int HUX_UDEV_LoadLibrary(void)
{
    if (!_this) {
        return HUX_SetError("UDEV not initialized");
    }
    /* The lookups that fail on the way set the error text; a load that
       succeeds in the end leaves the caller's text as it was. */
    const hux::KeptError kept;
    if (!LoadSymbols(nullptr)) { /* else linked into the process already */
        for (const char *name : UDEV_LIBRARIES) {
            // Reached with a handle once a library has bound fully, or when an earlier call loaded
            // one.
            if (_this->udev_handle) {
                break;
            }
            _this->udev_handle = HUX_LoadObject(name);
            if (_this->udev_handle && !LoadSymbols(_this->udev_handle)) {
                // Clears udev_handle, so the next name is tried, and after the last name the test
                // below reports failure.
                HUX_UDEV_UnloadLibrary();
            }
        }
        if (!_this->udev_handle) {
            return -1;
        }
    }
    kept.Restore();
    return 0;
}

HUX_INTERNAL void HUX_UDEV_UnloadLibrary(void)
{
    if (_this && _this->udev_handle) {
        HUX_UnloadObject(_this->udev_handle);
        _this->udev_handle = nullptr;
    }
}

HUX_INTERNAL int HUX_UDEV_Init(void)
{
    if (!_this) {
        // The code below relies on a zeroed record: ref_count starts at 0, and HUX_UDEV_Quit tests
        // udev, udev_mon and first to see what was made.
        _this = hux::HeapObject<HUX_UDEV_State>();
        if (!_this) {
            return -1;
        }
        int status = HUX_UDEV_LoadLibrary();
        if (status == 0) {
            _this->udev = _this->syms.udev_new();
            if (!_this->udev) {
                status = HUX_SetError("udev_new() failed");
            }
        }
        if (status == 0) {
            // The "udev" source delivers events after the daemon has applied its rules, so the ID_
            // properties are already there to read.
            _this->udev_mon = _this->syms.udev_monitor_new_from_netlink(_this->udev, "udev");
            if (!_this->udev_mon) {
                status = HUX_SetError("udev_monitor_new_from_netlink() failed");
            }
        }
        if (status < 0) {
            // ref_count is still 0 here, so the decrement gives -1 and the half-built record is
            // torn down at once.
            HUX_UDEV_Quit();
            return status;
        }
        // libudev wants the filters in place before receiving is enabled.
        for (const char *subsystem : WATCHED_SUBSYSTEMS) {
            _this->syms.udev_monitor_filter_add_match_subsystem_devtype(_this->udev_mon, subsystem, nullptr);
        }
        _this->syms.udev_monitor_enable_receiving(_this->udev_mon);
        // A new record has no subscribers, so this scan calls nobody. A holder that wants the
        // present devices scans again after subscribing.
        HUX_UDEV_Scan();
    }
    _this->ref_count++;
    return 0;
}

HUX_INTERNAL void HUX_UDEV_Quit(void)
{
    // With two holders the first call goes from 2 to 1 and returns; the second reaches 0 and goes
    // on.
    if (!_this || --_this->ref_count > 0) {
        return;
    }
    if (_this->udev_mon) {
        _this->syms.udev_monitor_unref(_this->udev_mon);
    }
    if (_this->udev) {
        _this->syms.udev_unref(_this->udev);
    }
    while (_this->first) {
        HUX_UDEV_CallbackItem *item = _this->first;
        _this->first = item->next;
        HUX_free(item);
    }
    // Comes after the unref calls, whose code lives in the library, and before the free, since the
    // handle is in the record.
    HUX_UDEV_UnloadLibrary();
    HUX_free(_this);
    _this = nullptr;
}

HUX_INTERNAL void HUX_UDEV_Scan(void)
{
    if (!_this) {
        return;
    }
    struct udev_enumerate *enumerate = ScanDevices(WATCHED_SUBSYSTEMS, 2);
    if (enumerate) {
        // Every subscriber hears each scan, also one requested by another holder, so the same
        // device can be reported as added more than once.
        ForEachDevice(enumerate, [](struct udev_device *dev) {
            DeviceEvent(HUX_UDEV_DEVICEADDED, dev);
            return false;
        });
    }
}

HUX_INTERNAL void HUX_UDEV_Poll(void)
{
    if (!_this) {
        return;
    }
    const int fd = _this->syms.udev_monitor_get_fd(_this->udev_mon);
    // A timeout of 0 makes this drain what is queued and never wait.
    while (HUX_IOReady(fd, HUX_IOR_READ, 0)) {
        struct udev_device *dev = _this->syms.udev_monitor_receive_device(_this->udev_mon);
        if (!dev) {
            break;
        }
        const char *action = _this->syms.udev_device_get_action(dev);
        // Other actions, such as "change", are dropped, but the device is still released below.
        if (action && HUX_strcmp(action, "add") == 0) {
            DeviceEvent(HUX_UDEV_DEVICEADDED, dev);
        } else if (action && HUX_strcmp(action, "remove") == 0) {
            DeviceEvent(HUX_UDEV_DEVICEREMOVED, dev);
        }
        _this->syms.udev_device_unref(dev);
    }
}

HUX_INTERNAL int HUX_UDEV_AddCallback(HUX_UDEV_Callback callback)
{
    if (!_this) {
        return HUX_SetError("UDEV not initialized");
    }
    // Appended at the tail, so callbacks run in order of subscription. Adding the same function
    // twice makes two items and two calls per event.
    HUX_UDEV_CallbackItem *item = hux::HeapObject<HUX_UDEV_CallbackItem>();
    if (!item) {
        return -1;
    }
    item->callback = callback;
    if (_this->last) {
        _this->last->next = item;
    } else {
        _this->first = item;
    }
    _this->last = item;
    return 1;
}

HUX_INTERNAL void HUX_UDEV_DelCallback(HUX_UDEV_Callback callback)
{
    if (!_this) {
        return;
    }
    HUX_UDEV_CallbackItem *prev = nullptr;
    for (HUX_UDEV_CallbackItem *item = _this->first; item; prev = item, item = item->next) {
        // Only the first match is removed, so a function added twice needs two removals.
        if (item->callback != callback) {
            continue;
        }
        if (prev) {
            prev->next = item->next;
        } else {
            HUX_assert(_this->first == item);
            _this->first = item->next;
        }
        if (item == _this->last) {
            // Becomes NULL when the list empties, which makes the next HUX_UDEV_AddCallback set
            // first again.
            _this->last = prev;
        }
        HUX_free(item);
        return;
    }
}

HUX_INTERNAL int HUX_UDEV_Subscribe(HUX_UDEV_Callback callback)
{
    if (HUX_UDEV_Init() < 0) {
        return HUX_SetError("Could not initialize UDEV");
    }
    if (HUX_UDEV_AddCallback(callback) < 0) {
        // Gives back the reference just taken; a failed subscription must not be followed by
        // HUX_UDEV_Unsubscribe.
        HUX_UDEV_Quit();
        return -2;
    }
    return 0;
}

HUX_INTERNAL void HUX_UDEV_Unsubscribe(HUX_UDEV_Callback callback)
{
    // Removal comes first because HUX_UDEV_Quit may free the record and its list.
    HUX_UDEV_DelCallback(callback);
    HUX_UDEV_Quit();
}

HUX_INTERNAL HUX_bool HUX_UDEV_GetProductInfo(const char *device_path, uint16_t *vendor, uint16_t *product,
                                              uint16_t *version)
{
    if (!_this) {
        return HUX_FALSE;
    }
    // No subsystem filter, because the node may belong to any kind of device.
    struct udev_enumerate *enumerate = ScanDevices(nullptr, 0);
    if (!enumerate) {
        return HUX_FALSE;
    }
    bool found = false;
    ForEachDevice(enumerate, [&](struct udev_device *dev) {
        const char *node = _this->syms.udev_device_get_devnode(dev);
        if (!node || HUX_strcmp(node, device_path) != 0) {
            return false;
        }
        const struct {
            const char *key;
            uint16_t *out;
        } ids[] = {{"ID_VENDOR_ID", vendor}, {"ID_MODEL_ID", product}, {"ID_REVISION", version}};
        // Values are hexadecimal without a prefix: "1234" gives 0x1234, or 4660. A matching node
        // counts as found even when none of the three is known.
        for (const auto &id : ids) {
            const char *value = _this->syms.udev_device_get_property_value(dev, id.key);
            if (value) {
                *id.out = (uint16_t)HUX_strtol(value, nullptr, 16);
            }
        }
        found = true;
        return true;
    });
    return found;
}

HUX_INTERNAL const HUX_UDEV_Symbols *HUX_UDEV_GetUdevSyms(void)
{
    if (HUX_UDEV_Init() < 0) {
        HUX_SetError("Could not initialize UDEV");
        return nullptr;
    }
    // Points into the shared record, so it is valid only until the caller's reference is released.
    return &_this->syms;
}

HUX_INTERNAL void HUX_UDEV_ReleaseUdevSyms(void)
{
    HUX_UDEV_Quit();
}

HUX_INTERNAL const HUX_UDEV_State *HUX_UDEV_GetState(void)
{
    return _this;
}
