/* The HIDAPI joystick core: the list of HID devices, refreshed when the HID
   layer's change count moves; a controller driver chosen for each from the
   match list; the instances the drivers announce, numbered as the joystick
   core's device indices; and the joystick driver table that forwards the
   core's requests to the controller drivers. */
#include "HUX_internal.h"

#include "HUX_hidapijoystick_c.h"

#include <limits.h>
#include <math.h>

#include <algorithm>

#include "HUX_hidapi_rumble.h"
#include "HUX_scoped.h"

// FindDriver and HIDAPI_IsDeviceSupported walk this table from the front, and the first enabled
// driver that accepts a device wins, so the order is a priority. The combined driver is not here:
// FindDriver picks it for devices with children.
HUX_HIDAPI_DeviceDriver *HUX_HIDAPI_drivers[HUX_HIDAPI_NUM_DRIVERS] = {
    &HUX_HIDAPI_DriverGameCube,      &HUX_HIDAPI_DriverLuna,
    &HUX_HIDAPI_DriverShield,        &HUX_HIDAPI_DriverPS3,
    &HUX_HIDAPI_DriverPS3ThirdParty, &HUX_HIDAPI_DriverPS4,
    &HUX_HIDAPI_DriverPS5,           &HUX_HIDAPI_DriverStadia,
    &HUX_HIDAPI_DriverSteam,         &HUX_HIDAPI_DriverNintendoClassic,
    &HUX_HIDAPI_DriverJoyCons,       &HUX_HIDAPI_DriverSwitch,
    &HUX_HIDAPI_DriverWii,           &HUX_HIDAPI_DriverXbox360,
    &HUX_HIDAPI_DriverXbox360W,      &HUX_HIDAPI_DriverXboxOne,
};

// Singly linked. HIDAPI_AddDevice appends at the tail, so a new device never shifts the device
// indices of those before it.
HUX_HIDAPI_Device *HUX_HIDAPI_devices = nullptr;
// Follows the Joy-Con hint through DriverHintChanged. IsAllowed uses it in place of a driver's
// enabled flag for the combined pair.
HUX_bool HUX_HIDAPI_combine_joycons = HUX_TRUE;

namespace {

constexpr char HINT_HIDAPI[] = "HUX_JOYSTICK_HIDAPI";
constexpr char HINT_COMBINE_JOY_CONS[] = "HUX_JOYSTICK_HIDAPI_COMBINE_JOY_CONS";

/* Waits of the open and deletion paths. */
constexpr uint32_t OPEN_SETTLE_MS = 10;
constexpr uint32_t RUMBLE_WAIT_STEP_MS = 10;
// With the 10 ms step, a close waits at most 3 * 10 = 30 ms for queued reports.
constexpr int CLOSE_RUMBLE_WAITS = 3;

/* Devices of this vendor are offered to the drivers whatever their usage. */
constexpr uint16_t USB_VENDOR_VALVE = 0x28DE;
constexpr uint16_t USB_VENDOR_MICROSOFT = 0x045E;
constexpr uint16_t USB_VENDOR_NINTENDO = 0x057E;
constexpr uint16_t USB_VENDOR_NVIDIA = 0x0955;
constexpr uint16_t USB_PRODUCT_JOYCON_PAIR = 0x2008;
constexpr uint16_t USB_PRODUCT_XBOX360_WIRELESS_RECEIVER = 0x0719;
constexpr uint16_t USB_PRODUCT_XBOX360_XUSB_CONTROLLER = 0x02A1;
constexpr uint16_t USB_PRODUCT_XBOX_ONE_XBOXGIP_CONTROLLER = 0x02FF;
constexpr uint16_t USB_PRODUCT_XBOX_ONE_XINPUT_CONTROLLER = 0x02FE;
constexpr uint16_t USB_PRODUCT_NVIDIA_SHIELD_CONTROLLER = 0xB400;

/* HID usages of a top-level collection that a controller may have. */
constexpr uint16_t USAGE_PAGE_GENERIC_DESKTOP = 0x0001;
constexpr uint16_t USAGE_JOYSTICK = 0x0004;
constexpr uint16_t USAGE_GAMEPAD = 0x0005;
constexpr uint16_t USAGE_MULTIAXISCONTROLLER = 0x0008;

/* The USB interface of the Xbox protocols. */
constexpr int LIBUSB_CLASS_VENDOR_SPEC = 255;
constexpr int XB360_IFACE_SUBCLASS = 93;
constexpr int XB360_IFACE_PROTOCOL = 1;    /* wired */
constexpr int XB360W_IFACE_PROTOCOL = 129; /* wireless */
constexpr int XBONE_IFACE_SUBCLASS = 71;
constexpr int XBONE_IFACE_PROTOCOL = 208;

// Listed searches these vendor tables linearly, so their order carries no meaning.
constexpr uint16_t XBOX360_VENDORS[] = {
    0x0079, 0x044F, 0x045E, 0x046D, 0x056E, 0x06A3, 0x0738, 0x07FF, 0x0E6F, 0x0F0D, 0x1038, 0x11C9,
    0x12AB, 0x1430, 0x146B, 0x1532, 0x15E4, 0x162E, 0x1689, 0x1949, 0x1BAD, 0x20D6, 0x24C6, 0x2C22,
};
constexpr uint16_t XBOXONE_VENDORS[] = {
    0x045E, 0x0738, 0x0E6F, 0x0F0D, 0x1532, 0x20D6, 0x24C6, 0x2DC8, 0x2E24,
};

// Counted by UpdateDrivers. At zero, the list pass skips enumeration, which leaves the plain
// devices unseen and so deletes them.
int enabled_drivers = 0;
// Taken only by try-lock through Pass, so a thread never waits on it.
HUX_SpinLock pass_lock = 0;
// Set by the hint callback and consumed by HIDAPI_UpdateDeviceList, which then recomputes the
// drivers' enabled flags before it enumerates.
HUX_bool hints_changed = HUX_FALSE;
// The HID layer's count at the last list pass. Code that wants another pass writes 0, so that the
// next HIDAPI_JoystickDetect finds a difference from a nonzero count.
uint32_t change_count = 0;
// Counts announced joysticks, not list entries: a combined joystick's id stands in the parent and
// in each half but counts once.
int joystick_count = 0;
bool initialized = false;
// True while HIDAPI_JoystickQuit deletes the devices, so that their disconnections send no removal
// notices to the core.
bool shutting_down = false;

/* One device-list or update pass for a scope: false while another thread
   runs one, which this thread then skips. */
class Pass {
public:
    Pass()
        : held_(HUX_AtomicTryLock(&pass_lock))
    { }
    ~Pass()
    {
        // Unlocking without having locked would end the pass of the thread that does hold the
        // lock.
        if (held_) {
            HUX_AtomicUnlock(&pass_lock);
        }
    }
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;

    explicit operator bool() const { return held_; }

private:
    bool held_;
};

/* A mutex for a scope when it is free; false when another holds it. */
class TryMutexLock {
public:
    explicit TryMutexLock(HUX_Mutex *mutex)
        : mutex_(HUX_TryLockMutex(mutex) == 0 ? mutex : nullptr)
    { }
    ~TryMutexLock()
    {
        if (mutex_) {
            HUX_UnlockMutex(mutex_);
        }
    }
    TryMutexLock(const TryMutexLock &) = delete;
    TryMutexLock &operator=(const TryMutexLock &) = delete;

    explicit operator bool() const { return mutex_ != nullptr; }

private:
    // Null when the try failed, so the destructor unlocks only what the constructor locked.
    HUX_Mutex *mutex_;
};

template <size_t N>
bool Listed(const uint16_t (&list)[N], uint16_t vendor)
{
    return std::find(list, list + N, vendor) != list + N;
}

// Only notes the change. Drivers are released or set up later, in the next list pass, which
// setting change_count to 0 brings about.
void DriverHintChanged(void *, const char *name, const char *, const char *hint)
{
    // The same callback serves every hint registered in HIDAPI_JoystickInit, so the name tells
    // which one changed. Only this hint's value is read here; drivers report theirs through
    // IsEnabled.
    if (HUX_strcmp(name, HINT_COMBINE_JOY_CONS) == 0) {
        HUX_HIDAPI_combine_joycons = HUX_GetStringBoolean(hint, HUX_TRUE);
    }
    hints_changed = HUX_TRUE;
    change_count = 0;
}

/* The served device at a device index and the instance it shows there. */
HUX_HIDAPI_Device *DeviceByIndex(int device_index, HUX_JoystickID *instance_id)
{
    // A negative index would pass the comparison with num_joysticks below and read in front of the
    // array.
    if (device_index < 0) {
        return nullptr;
    }
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        // A half's ids are already listed by its combined parent, so counting the half too would
        // give one joystick two indices.
        if (device->parent || !device->driver) {
            continue;
        }
        // The index is reduced by each device's count until it falls inside one. With devices of 1
        // and 2 joysticks, index 2 fails 2 < 1, becomes 1, passes 1 < 2 and gives joysticks[1] of
        // the second.
        if (device_index < device->num_joysticks) {
            if (instance_id) {
                *instance_id = device->joysticks[device_index];
            }
            return device;
        }
        device_index -= device->num_joysticks;
    }
    // *instance_id is left untouched here; HIDAPI_JoystickGetDeviceInstanceID relies on that for
    // its -1.
    return nullptr;
}

bool HasInstance(const HUX_HIDAPI_Device *device, HUX_JoystickID instance_id)
{
    return std::find(device->joysticks, device->joysticks + device->num_joysticks, instance_id) !=
        device->joysticks + device->num_joysticks;
}

// Compares addresses only and never reads through the wanted pointer, so it may be asked about a
// record that has been freed.
bool InList(const HUX_HIDAPI_Device *wanted)
{
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        if (device == wanted) {
            return true;
        }
    }
    return false;
}

/* Waits while the writer still holds reports of the device. */
void WaitForQueuedReports(HUX_HIDAPI_Device *device)
{
    // There is no time limit: the wait ends only when the pending count comes down to zero.
    while (HUX_AtomicGet(&device->rumble_pending) > 0) {
        HUX_Delay(RUMBLE_WAIT_STEP_MS);
    }
}

/* One UpdateDevice of the device's driver, with dev_lock held. */
void UpdateWithLockHeld(HUX_HIDAPI_Device *device)
{
    // The flag is true exactly while the driver's UpdateDevice runs under dev_lock, and must be
    // cleared before the lock goes.
    device->updating = HUX_TRUE;
    device->driver->UpdateDevice(device);
    device->updating = HUX_FALSE;
}

void UpdateLocked(HUX_HIDAPI_Device *device)
{
    // Waits for the lock, unlike HIDAPI_UpdateDevices, which skips a busy device: an open needs
    // the update to have happened.
    const hux::MutexLock lock(device->dev_lock);
    UpdateWithLockHeld(device);
}

HUX_HIDAPI_DeviceDriver *FindDriver(HUX_HIDAPI_Device *device)
{
    // A combined device has no HID node of its own to match, so it bypasses the ignore list, the
    // usage filter and the driver table.
    if (device->num_children > 0) {
        return &HUX_HIDAPI_DriverCombined;
    }
    if (HUX_ShouldIgnoreJoystick(device->name, device->guid)) {
        return nullptr;
    }
    // A usage page or usage of 0 counts as not reported and passes. For other vendors, page 0x0001
    // with usage 0x0006, a keyboard, is refused here before a driver sees it.
    if (device->vendor_id != USB_VENDOR_VALVE) {
        if (device->usage_page && device->usage_page != USAGE_PAGE_GENERIC_DESKTOP) {
            return nullptr;
        }
        if (device->usage && device->usage != USAGE_JOYSTICK && device->usage != USAGE_GAMEPAD &&
            device->usage != USAGE_MULTIAXISCONTROLLER) {
            return nullptr;
        }
    }
    for (HUX_HIDAPI_DeviceDriver *driver : HUX_HIDAPI_drivers) {
        if (driver->enabled &&
            driver->IsSupportedDevice(device, device->name, device->type, device->vendor_id, device->product_id,
                                      device->version, device->interface_number, device->interface_class,
                                      device->interface_subclass, device->interface_protocol)) {
            return driver;
        }
    }
    return nullptr;
}

// Undoes SetupDriver, in a fixed order: joysticks are closed while the driver can still serve
// them, then the driver frees its part, then the node is closed, and the context goes last.
void ReleaseDriver(HUX_HIDAPI_Device *device)
{
    if (!device->driver) {
        return;
    }
    // Each call removes the id from this device, even when the id is shared with a combined
    // parent, so joysticks[0] is a new one every time and the loop ends.
    while (device->num_joysticks > 0) {
        HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
    }
    device->driver->FreeDevice(device);
    device->driver = nullptr;

    {
        // dev is closed and cleared under dev_lock, so that a holder of the lock never sees the
        // handle vanish in the middle of its use.
        const hux::MutexLock lock(device->dev_lock);
        if (device->dev) {
            HUX_hid_close(device->dev);
            device->dev = nullptr;
        }
    }

    /* The completion callbacks of queued reports may still write the
       context: the writer drops those reports now that dev is closed. */
    WaitForQueuedReports(device);
    HUX_free(device->context);
    device->context = nullptr;
}

/* Opens the node with the joystick lock released at every level this
   thread holds, one level a call. */
HUX_hid_device *OpenWithoutJoystickLock(const char *path)
{
    // The recursion ends here, once this thread holds no level of the lock.
    if (!HUX_JoysticksLocked()) {
        return HUX_hid_open_path(path, 0);
    }
    // Each call gives up one level and takes it back on return. A lock held twice is released
    // twice, the node is opened, and two returns restore the depth of two.
    const hux::CallLock<HUX_UnlockJoysticks, HUX_LockJoysticks> released;
    return OpenWithoutJoystickLock(path);
}

// Other threads can change the device list during this call, so the caller must pass a path it
// owns and check its device pointer again afterwards.
HUX_hid_device *OpenUnlocked(const char *path)
{
    HUX_Delay(OPEN_SETTLE_MS);
    return OpenWithoutJoystickLock(path);
}

// Needs a device with a driver, unless it is the Joy-Con pair.
bool IsAllowed(HUX_HIDAPI_Device *device)
{
    // The pair is served by the combined driver, whose enabled flag UpdateDrivers does not set
    // because that driver is not in the table; the hint decides instead.
    bool enabled = device->vendor_id == USB_VENDOR_NINTENDO && device->product_id == USB_PRODUCT_JOYCON_PAIR
        ? HUX_HIDAPI_combine_joycons
        : device->driver->enabled;
    // A combined device lives only as long as each half has an enabled driver of its own.
    for (int i = 0; i < device->num_children; ++i) {
        HUX_HIDAPI_Device *child = device->children[i];
        if (!child->driver || !child->driver->enabled) {
            enabled = false;
        }
    }
    return enabled;
}

/* Keeps, releases or finds the device's driver. *removed: the device left
   the list while the lock was released and must not be touched. */
void SetupDriver(HUX_HIDAPI_Device *device, bool *removed)
{
    *removed = false;
    if (device->driver) {
        if (!IsAllowed(device)) {
            ReleaseDriver(device);
        }
        // A device whose driver was just released is not matched again in this call; a later
        // driver update can find it another one.
        return;
    }
    // A first match without opening, so that nodes no driver wants are left alone.
    if (!FindDriver(device)) {
        return;
    }
    // A combined device has no node to open and keeps dev null; its halves hold the open handles.
    if (device->num_children == 0) {
        /* A copy: the device may go while the lock is released. */
        const hux::HeapPtr<char> path(HUX_strdup(device->path));
        if (!path) {
            return;
        }
        HUX_hid_device *dev = OpenUnlocked(path.get());
        // Must come before any use of device, which another thread may have deleted during the
        // open. The handle then belongs to nobody and is closed here.
        if (!InList(device)) {
            *removed = true;
            if (dev) {
                HUX_hid_close(dev);
            }
            return;
        }
        if (!dev) {
            HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI_SetupDeviceDriver() couldn't open %s: %s\n", path.get(),
                         HUX_GetError());
            return;
        }
        // Reads then return at once when no report is waiting, so an update does not stall on a
        // quiet device.
        HUX_hid_set_nonblocking(dev, 1);
        device->dev = dev;
    }

    // Matched again, because the drivers' enabled flags and the device's data may have changed
    // while the lock was released.
    device->driver = FindDriver(device);
    // A failed InitDevice is followed by the full release, so a driver's FreeDevice must cope with
    // a device that is only partly set up.
    if (device->driver && !device->driver->InitDevice(device)) {
        ReleaseDriver(device);
    }
    // Reached with an open handle when the second match found no driver; after a failed
    // InitDevice, ReleaseDriver has closed it already.
    if (!device->driver && device->dev) {
        const hux::MutexLock lock(device->dev_lock);
        HUX_hid_close(device->dev);
        device->dev = nullptr;
    }
}

void UpdateDrivers(void)
{
    enabled_drivers = 0;
    for (HUX_HIDAPI_DeviceDriver *driver : HUX_HIDAPI_drivers) {
        // Flags are all refreshed before the devices are walked, since matching a device may
        // consult each driver in the table.
        driver->enabled = driver->IsEnabled();
        if (driver->enabled) {
            ++enabled_drivers;
        }
    }
    /* A device deleted while the lock was released starts the walk again. */
    HUX_HIDAPI_Device *device = HUX_HIDAPI_devices;
    // When the current device was deleted, its next pointer is gone too. Starting over is cheap
    // for devices that already have an allowed driver: SetupDriver returns at once for them.
    while (device) {
        bool removed;
        SetupDriver(device, &removed);
        device = removed ? HUX_HIDAPI_devices : device->next;
    }
}

// Path and ids must both match, so a different product that turns up on a reused path is treated
// as a new device.
HUX_HIDAPI_Device *FindListed(const HUX_hid_device_info *info)
{
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        if (device->vendor_id == info->vendor_id && device->product_id == info->product_id &&
            HUX_strcmp(device->path, info->path) == 0) {
            return device;
        }
    }
    return nullptr;
}

/* Deletes a child's whole family: every child of its parent, then the
   parent. */
void DeleteFamily(HUX_HIDAPI_Device *parent)
{
    // HIDAPI_DelDevice takes the child out of this array, so children[0] is the next one each time
    // and the count falls to zero.
    while (parent->num_children > 0) {
        HIDAPI_DelDevice(parent->children[0]);
    }
    HIDAPI_DelDevice(parent);
}

void DeleteUnwanted(void)
{
    HUX_HIDAPI_Device *device = HUX_HIDAPI_devices;
    while (device) {
        // Saved before the deletion frees the device.
        HUX_HIDAPI_Device *next = device->next;
        // Gone from the enumeration, or served once and now with neither a joystick nor an open
        // node. A device without a joystick whose node is still open stays, as does a present
        // device that no driver wanted.
        const bool doomed = !device->seen ||
            ((device->driver || device->num_children > 0) && device->num_joysticks == 0 && !device->dev);
        if (doomed) {
            // Asks for one more pass, which can add again a device that is still plugged in.
            change_count = 0;
            if (device->parent) {
                DeleteFamily(device->parent);
                // The saved next may have been a sibling or the parent and be freed by now, so the
                // walk restarts at the head.
                next = HUX_HIDAPI_devices;
            } else {
                HIDAPI_DelDevice(device);
            }
        }
        device = next;
    }
}

// Tells whether ids seen through another system interface may mean a device on this list. Example:
// 045E:02FF matches any device typed as Xbox One, whatever its own product id.
HUX_bool IsEquivalentToDevice(uint16_t vendor_id, uint16_t product_id, const HUX_HIDAPI_Device *device)
{
    if (vendor_id == device->vendor_id && product_id == device->product_id) {
        return HUX_TRUE;
    }
    if (vendor_id == USB_VENDOR_MICROSOFT) {
        if (product_id == USB_PRODUCT_XBOX360_XUSB_CONTROLLER &&
            device->product_id == USB_PRODUCT_XBOX360_WIRELESS_RECEIVER) {
            return HUX_TRUE;
        }
        if (product_id == USB_PRODUCT_XBOX_ONE_XBOXGIP_CONTROLLER && device->type == HUX_CONTROLLER_TYPE_XBOXONE) {
            return HUX_TRUE;
        }
        if (product_id == USB_PRODUCT_XBOX_ONE_XINPUT_CONTROLLER &&
            (device->type == HUX_CONTROLLER_TYPE_XBOX360 || device->type == HUX_CONTROLLER_TYPE_XBOXONE)) {
            return HUX_TRUE;
        }
    }
    return vendor_id == USB_VENDOR_NVIDIA && product_id == USB_PRODUCT_NVIDIA_SHIELD_CONTROLLER &&
        device->type == HUX_CONTROLLER_TYPE_NVIDIA_SHIELD;
}

/* The joystick driver operations. */

int HIDAPI_JoystickInit(void)
{
    // Makes repeated calls harmless; HIDAPI_IsDevicePresent calls this on every query.
    if (initialized) {
        return 0;
    }
    if (HUX_hid_init() != 0) {
        return HUX_SetError("Couldn't initialize hidapi");
    }
    for (HUX_HIDAPI_DeviceDriver *driver : HUX_HIDAPI_drivers) {
        driver->RegisterHints(DriverHintChanged, driver);
    }
    HUX_AddHintCallback(HINT_COMBINE_JOY_CONS, DriverHintChanged, nullptr);
    HUX_AddHintCallback(HINT_HIDAPI, DriverHintChanged, nullptr);
    // Read before the enumeration: a device that arrives during it moves the count past this
    // value, and the next detection runs another pass. It also replaces the 0 a hint callback may
    // have written above.
    change_count = HUX_hid_device_change_count();
    HIDAPI_UpdateDeviceList();
    HIDAPI_UpdateDevices();
    // Set only after the first pass, so a failed HUX_hid_init leaves the next call free to try
    // again.
    initialized = true;
    return 0;
}

int HIDAPI_JoystickGetCount(void)
{
    return joystick_count;
}

void HIDAPI_JoystickDetect(void)
{
    const Pass pass;
    // Nothing is lost by skipping: change_count is not updated, so a later call still sees the
    // difference.
    if (!pass) {
        return;
    }
    const uint32_t count = HUX_hid_device_change_count();
    if (change_count != count) {
        // Stored before the pass, because the pass itself may write 0 to ask for another one, and
        // storing afterwards would wipe out that request.
        change_count = count;
        HIDAPI_UpdateDeviceList();
    }
}

// The text belongs to the device record and is valid only until the device is renamed or deleted.
// The same ownership holds for the path below.
const char *HIDAPI_JoystickGetDeviceName(int device_index)
{
    HUX_HIDAPI_Device *device = DeviceByIndex(device_index, nullptr);
    return device ? device->name : nullptr;
}

const char *HIDAPI_JoystickGetDevicePath(int device_index)
{
    HUX_HIDAPI_Device *device = DeviceByIndex(device_index, nullptr);
    return device ? device->path : nullptr;
}

int HIDAPI_JoystickGetDevicePlayerIndex(int device_index)
{
    HUX_JoystickID instance_id;
    HUX_HIDAPI_Device *device = DeviceByIndex(device_index, &instance_id);
    // No driver check is needed, as DeviceByIndex returns only devices that have one.
    return device ? device->driver->GetDevicePlayerIndex(device, instance_id) : -1;
}

void HIDAPI_JoystickSetDevicePlayerIndex(int device_index, int player_index)
{
    HUX_JoystickID instance_id;
    HUX_HIDAPI_Device *device = DeviceByIndex(device_index, &instance_id);
    if (device) {
        device->driver->SetDevicePlayerIndex(device, instance_id, player_index);
    }
}

HUX_JoystickGUID HIDAPI_JoystickGetDeviceGUID(int device_index)
{
    HUX_HIDAPI_Device *device = DeviceByIndex(device_index, nullptr);
    HUX_JoystickGUID guid;
    if (device) {
        guid = device->guid;
    } else {
        // An index without a device gives the all-zero GUID.
        HUX_zero(guid);
    }
    return guid;
}

HUX_JoystickID HIDAPI_JoystickGetDeviceInstanceID(int device_index)
{
    HUX_JoystickID instance_id = -1;
    DeviceByIndex(device_index, &instance_id);
    return instance_id;
}

// Ties a core joystick to the device and instance at the index. hwdata is attached only at the
// end, so each earlier failure leaves the joystick without it and the holder frees the allocation.
int HIDAPI_JoystickOpen(HUX_Joystick *joystick, int device_index)
{
    HUX_JoystickID instance_id;
    HUX_HIDAPI_Device *device = DeviceByIndex(device_index, &instance_id);
    if (!device || !device->driver) {
        return HUX_SetError("Couldn't find HIDAPI device at index %d\n", device_index);
    }
    hux::HeapPtr<HIDAPI_JoystickData[]> hwdata = hux::HeapArray<HIDAPI_JoystickData>(1);
    if (!hwdata) {
        return -1;
    }
    hwdata[0].device = device;

    /* Fresh state for the driver's open. */
    UpdateLocked(device);

    /* That update may have disconnected the pad; the next pass would then
       delete the device under the joystick. */
    if (!HasInstance(device, instance_id)) {
        return HUX_SetError("HIDAPI device at index %d was disconnected", device_index);
    }
    if (!device->driver->OpenJoystick(device, joystick)) {
        // The instance is withdrawn after a failed open. joystick->hwdata is not set yet, so the
        // close this may trigger returns without calling the driver.
        HIDAPI_JoystickDisconnected(device, instance_id);
        return -1;
    }
    // A serial the driver set during its open takes precedence. The joystick gets its own copy,
    // because the device's text can be replaced or freed.
    if (!joystick->serial && device->serial) {
        joystick->serial = HUX_strdup(device->serial);
    }
    joystick->hwdata = hwdata.release();
    return 0;
}

// Null once the joystick is closed, since HIDAPI_JoystickClose clears hwdata. The requests below
// turn that into a "device disconnected" error, or into no capabilities.
HUX_HIDAPI_Device *DeviceOf(HUX_Joystick *joystick)
{
    HIDAPI_JoystickData *hwdata = (HIDAPI_JoystickData *)joystick->hwdata;
    return hwdata ? hwdata->device : nullptr;
}

int HIDAPI_JoystickRumble(HUX_Joystick *joystick, uint16_t low_frequency_rumble, uint16_t high_frequency_rumble)
{
    HUX_HIDAPI_Device *device = DeviceOf(joystick);
    if (!device) {
        return HUX_SetError("Rumble failed, device disconnected");
    }
    return device->driver->RumbleJoystick(device, joystick, low_frequency_rumble, high_frequency_rumble);
}

int HIDAPI_JoystickRumbleTriggers(HUX_Joystick *joystick, uint16_t left_rumble, uint16_t right_rumble)
{
    HUX_HIDAPI_Device *device = DeviceOf(joystick);
    if (!device) {
        return HUX_SetError("Rumble failed, device disconnected");
    }
    return device->driver->RumbleJoystickTriggers(device, joystick, left_rumble, right_rumble);
}

uint32_t HIDAPI_JoystickGetCapabilities(HUX_Joystick *joystick)
{
    HUX_HIDAPI_Device *device = DeviceOf(joystick);
    return device ? device->driver->GetJoystickCapabilities(device, joystick) : 0;
}

int HIDAPI_JoystickSetLED(HUX_Joystick *joystick, uint8_t red, uint8_t green, uint8_t blue)
{
    HUX_HIDAPI_Device *device = DeviceOf(joystick);
    if (!device) {
        return HUX_SetError("SetLED failed, device disconnected");
    }
    return device->driver->SetJoystickLED(device, joystick, red, green, blue);
}

int HIDAPI_JoystickSendEffect(HUX_Joystick *joystick, const void *data, int size)
{
    HUX_HIDAPI_Device *device = DeviceOf(joystick);
    if (!device) {
        return HUX_SetError("SendEffect failed, device disconnected");
    }
    return device->driver->SendJoystickEffect(device, joystick, data, size);
}

int HIDAPI_JoystickSetSensorsEnabled(HUX_Joystick *joystick, HUX_bool enabled)
{
    /* The game-controller layer calls without the lock, which keeps the
       device from going away meanwhile. */
    const hux::JoystickLock lock;
    HUX_HIDAPI_Device *device = DeviceOf(joystick);
    if (!device) {
        return HUX_SetError("SetSensorsEnabled failed, device disconnected");
    }
    return device->driver->SetJoystickSensorsEnabled(device, joystick, enabled);
}

void HIDAPI_JoystickUpdate(HUX_Joystick *)
{
    /* HIDAPI_UpdateDevices reads every device. */
}

void HIDAPI_JoystickClose(HUX_Joystick *joystick)
{
    HIDAPI_JoystickData *hwdata = (HIDAPI_JoystickData *)joystick->hwdata;
    // Already closed, or never fully opened.
    if (!hwdata) {
        return;
    }
    HUX_HIDAPI_Device *device = hwdata->device;
    {
        // A close can come from inside a driver's update that found the pad gone, with dev_lock
        // held. The lock is given up for this block so that the device's queued reports can still
        // be handled during the waits.
        const hidapi::ReleasedLock released = hidapi::ReleaseUpdateLock(device);
        // Checks up to three times and then goes on even if reports are still pending; unlike
        // ReleaseDriver, a close does not wait without limit.
        for (int i = 0; i < CLOSE_RUMBLE_WAITS; ++i) {
            if (HUX_AtomicGet(&device->rumble_pending) > 0) {
                HUX_Delay(RUMBLE_WAIT_STEP_MS);
            }
        }
    }
    // Needs the driver still in place, which is why ReleaseDriver disconnects the joysticks before
    // it clears the pointer.
    device->driver->CloseJoystick(device, joystick);
    HUX_free(hwdata);
    joystick->hwdata = nullptr;
}

void HIDAPI_JoystickQuit(void)
{
    if (!initialized) {
        return;
    }
    // Must precede the deletions below, whose disconnections would otherwise each be reported to
    // the core.
    shutting_down = true;
    HUX_HIDAPI_QuitRumble();
    while (HUX_HIDAPI_devices) {
        // A half cannot go alone without leaving its combined device incomplete, so the family
        // goes together, the parent last.
        if (HUX_HIDAPI_devices->parent) {
            DeleteFamily(HUX_HIDAPI_devices->parent);
        } else {
            HIDAPI_DelDevice(HUX_HIDAPI_devices);
        }
    }
    // Each deletion disconnects the device's joysticks, so a remainder means that the count and
    // the lists have drifted apart.
    HUX_assert(joystick_count == 0);

    for (HUX_HIDAPI_DeviceDriver *driver : HUX_HIDAPI_drivers) {
        // Callback and user pointer must be the same pair that HIDAPI_JoystickInit registered.
        driver->UnregisterHints(DriverHintChanged, driver);
    }
    HUX_DelHintCallback(HINT_COMBINE_JOY_CONS, DriverHintChanged, nullptr);
    HUX_DelHintCallback(HINT_HIDAPI, DriverHintChanged, nullptr);

    HUX_hid_exit();
    change_count = 0;
    shutting_down = false;
    initialized = false;
}

HUX_bool HIDAPI_JoystickGetGamepadMapping(int, HUX_GamepadMapping *)
{
    return HUX_FALSE; /* the mapping database has HIDAPI mappings */
}

}  // namespace

// Initialized by position: the entries must stay in the order in which HUX_JoystickDriver declares
// its members.
HUX_JoystickDriver HUX_HIDAPI_JoystickDriver = {
    HIDAPI_JoystickInit,
    HIDAPI_JoystickGetCount,
    HIDAPI_JoystickDetect,
    HIDAPI_JoystickGetDeviceName,
    HIDAPI_JoystickGetDevicePath,
    HIDAPI_JoystickGetDevicePlayerIndex,
    HIDAPI_JoystickSetDevicePlayerIndex,
    HIDAPI_JoystickGetDeviceGUID,
    HIDAPI_JoystickGetDeviceInstanceID,
    HIDAPI_JoystickOpen,
    HIDAPI_JoystickRumble,
    HIDAPI_JoystickRumbleTriggers,
    HIDAPI_JoystickGetCapabilities,
    HIDAPI_JoystickSetLED,
    HIDAPI_JoystickSendEffect,
    HIDAPI_JoystickSetSensorsEnabled,
    HIDAPI_JoystickUpdate,
    HIDAPI_JoystickClose,
    HIDAPI_JoystickQuit,
    HIDAPI_JoystickGetGamepadMapping,
};

/* The device list. */

namespace {

/* Frees a record that no list holds and no driver serves. */
void FreeRecord(HUX_HIDAPI_Device *device)
{
    // HIDAPI_AddDevice also passes records it could not finish, whose remaining fields are still
    // null from calloc. The joystick array and the context are not freed here; ReleaseDriver must
    // have dealt with them.
    HUX_DestroyMutex(device->dev_lock);
    HUX_free(device->serial);
    HUX_free(device->name);
    HUX_free(device->path);
    // Only the array of pointers; the child devices are records of their own in the list.
    HUX_free(device->children);
    HUX_free(device);
}

}  // namespace

// Builds a record, appends it to the list and looks for its driver. Returns null when memory runs
// out, and also when the new device was deleted while its node was being opened. Call it with the
// joystick lock held, as the list pass does, since it changes the list.
HUX_INTERNAL HUX_HIDAPI_Device *HIDAPI_AddDevice(const HUX_hid_device_info *info, int num_children,
                                                 HUX_HIDAPI_Device **children)
{
    HUX_HIDAPI_Device *device = (HUX_HIDAPI_Device *)HUX_calloc(1, sizeof(*device));
    if (!device) {
        return nullptr;
    }
    device->path = HUX_strdup(info->path);
    device->dev_lock = device->path ? HUX_CreateMutex() : nullptr;
    if (!device->dev_lock) {
        FreeRecord(device);
        return nullptr;
    }
    // Keeps the new device through the DeleteUnwanted step of the pass that adds it.
    device->seen = HUX_TRUE;
    device->vendor_id = info->vendor_id;
    device->product_id = info->product_id;
    device->version = info->release_number;
    device->interface_number = info->interface_number;
    device->interface_class = info->interface_class;
    device->interface_subclass = info->interface_subclass;
    device->interface_protocol = info->interface_protocol;
    device->usage_page = info->usage_page;
    device->usage = info->usage;

    char *serial;
    {
        const hux::HeapPtr<char> manufacturer(HIDAPI_ConvertString(info->manufacturer_string));
        const hux::HeapPtr<char> product(HIDAPI_ConvertString(info->product_string));
        serial = HIDAPI_ConvertString(info->serial_number);
        device->name = HUX_CreateJoystickName(device->vendor_id, device->product_id, manufacturer.get(), product.get());
    }
    // An empty serial is dropped and the field stays null, so two devices without serials are
    // never taken for the same one by the serial comparisons further down.
    if (serial && *serial) {
        device->serial = serial;
    } else {
        HUX_free(serial);
    }
    if (!device->name) {
        FreeRecord(device);
        return nullptr;
    }

    // Built from the name as well as the ids, which is why HIDAPI_SetDeviceName has to update the
    // GUID later.
    device->guid = HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, device->vendor_id, device->product_id, device->version,
                                          device->name, HUX_JOYSTICK_SIGNATURE_HIDAPI, 0);
    device->joystick_type = HUX_JOYSTICK_TYPE_GAMECONTROLLER;
    device->type = HUX_GetJoystickGameControllerProtocol(device->name, device->vendor_id, device->product_id,
                                                         device->interface_number, device->interface_class,
                                                         device->interface_subclass, device->interface_protocol);
    // From here the record owns the children array and FreeRecord frees it. The failure returns
    // are all above, so when one of them is taken the array still belongs to the caller.
    if (num_children > 0) {
        device->num_children = num_children;
        device->children = children;
        for (int i = 0; i < num_children; ++i) {
            children[i]->parent = device;
        }
    }

    // Walks the links rather than the devices, so an empty list needs no special case: tail then
    // points at the head itself.
    HUX_HIDAPI_Device **tail = &HUX_HIDAPI_devices;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = device;

    bool removed;
    // The device must already be listed, because SetupDriver looks for it in the list after
    // opening the node and takes its absence for a deletion.
    SetupDriver(device, &removed);
    return removed ? nullptr : device;
}

// Unlinks, releases and frees a device. A caller walking the list must fetch the next device
// beforehand.
HUX_INTERNAL void HIDAPI_DelDevice(HUX_HIDAPI_Device *device)
{
    // Unlinked first, so that lookups made while the driver is being released no longer find the
    // device.
    for (HUX_HIDAPI_Device **link = &HUX_HIDAPI_devices; *link; link = &(*link)->next) {
        if (*link == device) {
            *link = device->next;
            break;
        }
    }
    // Runs while the parent and child links are intact: HIDAPI_JoystickDisconnected needs them to
    // remove a shared id from the combined device and both halves.
    ReleaseDriver(device);
    // ReleaseDriver returns early for a device without a driver, so the wait is repeated before
    // the record is freed.
    WaitForQueuedReports(device);

    // The halves outlive their combined device and count as devices of their own again.
    for (int i = 0; i < device->num_children; ++i) {
        device->children[i]->parent = nullptr;
    }
    /* A half that goes leaves its combined device, which never points at a
       freed half. */
    if (HUX_HIDAPI_Device *parent = device->parent) {
        HUX_HIDAPI_Device **end = parent->children + parent->num_children;
        // std::remove closes the gap and keeps the order of the others; the count drops only if
        // the device was really among the children.
        if (std::remove(parent->children, end, device) != end) {
            --parent->num_children;
        }
    }
    FreeRecord(device);
}

// One full list pass: drivers first, then mark, enumerate, delete and combine. It takes no Pass
// itself, so HIDAPI_JoystickDetect and HIDAPI_IsDevicePresent hold one around the call.
HUX_INTERNAL void HIDAPI_UpdateDeviceList(void)
{
    const hux::JoystickLock lock;

    // Comes before the enumeration, which depends on enabled_drivers and matches new devices
    // against the refreshed flags.
    if (hints_changed) {
        UpdateDrivers();
        hints_changed = HUX_FALSE;
    }

    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        // Combined devices do not appear in the enumeration. They keep their mark and leave
        // through their halves or by losing their joystick.
        if (device->num_children == 0) {
            device->seen = HUX_FALSE;
        }
    }
    if (enabled_drivers > 0) {
        HUX_hid_device_info *devs = HUX_hid_enumerate(0, 0);
        // Walks the enumeration, which this call owns, and not the device list, which can change
        // while HIDAPI_AddDevice has the lock released.
        for (HUX_hid_device_info *info = devs; info; info = info->next) {
            HUX_HIDAPI_Device *device = FindListed(info);
            if (device) {
                device->seen = HUX_TRUE;
            } else {
                HIDAPI_AddDevice(info, 0, nullptr);
            }
        }
        HUX_hid_free_enumeration(devs);
    }

    // Runs before the pairing below, so that halves which are gone cannot be combined.
    DeleteUnwanted();

    // Repeated until a call reports that it made no further pair.
    while (HIDAPI_CreateCombinedJoyCons()) { }
}

/* For the joystick core and the Linux driver. */

HUX_INTERNAL void HIDAPI_UpdateDevices(void)
{
    const Pass pass;
    if (!pass) {
        return;
    }
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        // A half is left to its combined parent, whose driver is the one called.
        if (device->parent || !device->driver) {
            continue;
        }
        // A device whose lock is taken is skipped for this round instead of holding up the others.
        const TryMutexLock lock(device->dev_lock);
        if (lock) {
            // A disconnection during the update leaves the record in the list, to be deleted by a
            // later list pass, so the walk can go on through device->next.
            UpdateWithLockHeld(device);
        }
    }
}

namespace {

/* A field of the first device with the GUID, or fallback. */
template <typename T>
T FromGUID(const HUX_JoystickGUID &guid, T HUX_HIDAPI_Device::*field, T fallback)
{
    const hux::JoystickLock lock;
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        // Compares the whole GUID byte by byte, including the checksum of the name, so a GUID
        // obtained before a rename no longer matches.
        if (HUX_memcmp(&guid, &device->guid, sizeof(guid)) == 0) {
            return device->*field;
        }
    }
    return fallback;
}

}  // namespace

HUX_INTERNAL HUX_JoystickType HIDAPI_GetJoystickTypeFromGUID(HUX_JoystickGUID guid)
{
    return FromGUID(guid, &HUX_HIDAPI_Device::joystick_type, HUX_JOYSTICK_TYPE_UNKNOWN);
}

HUX_INTERNAL HUX_GameControllerType HIDAPI_GetGameControllerTypeFromGUID(HUX_JoystickGUID guid)
{
    return FromGUID(guid, &HUX_HIDAPI_Device::type, HUX_CONTROLLER_TYPE_UNKNOWN);
}

// Judges by the USB interface first and by the ids only if that fails. Example: class 255,
// subclass 93, protocol 129 and vendor 0x045E give Xbox 360 whatever the product id.
HUX_INTERNAL HUX_GameControllerType HUX_GetJoystickGameControllerProtocol(const char *name, uint16_t vendor,
                                                                          uint16_t product, int interface_number,
                                                                          int interface_class, int interface_subclass,
                                                                          int interface_protocol)
{
    if (interface_class == LIBUSB_CLASS_VENDOR_SPEC && interface_subclass == XB360_IFACE_SUBCLASS &&
        (interface_protocol == XB360_IFACE_PROTOCOL || interface_protocol == XB360W_IFACE_PROTOCOL) &&
        Listed(XBOX360_VENDORS, vendor)) {
        return HUX_CONTROLLER_TYPE_XBOX360;
    }
    // Unlike the Xbox 360 test, this one accepts interface 0 only, so the other interfaces of the
    // same pad fall through to the id lookup.
    if (interface_number == 0 && interface_class == LIBUSB_CLASS_VENDOR_SPEC &&
        interface_subclass == XBONE_IFACE_SUBCLASS && interface_protocol == XBONE_IFACE_PROTOCOL &&
        Listed(XBOXONE_VENDORS, vendor)) {
        return HUX_CONTROLLER_TYPE_XBOXONE;
    }
    return HUX_GetJoystickGameControllerTypeFromVIDPID(vendor, product, name, HUX_FALSE);
}

HUX_INTERNAL HUX_bool HIDAPI_IsDeviceSupported(uint16_t vendor_id, uint16_t product_id, uint16_t version,
                                               const char *name)
{
    // The interface is unknown here. Number -1 and class 0 fail both interface tests, so the type
    // comes from the ids and the name.
    const HUX_GameControllerType type = HUX_GetJoystickGameControllerProtocol(name, vendor_id, product_id, -1, 0, 0, 0);
    for (HUX_HIDAPI_DeviceDriver *driver : HUX_HIDAPI_drivers) {
        // A driver's IsSupportedDevice must therefore accept a null device and judge by the other
        // arguments.
        if (driver->enabled &&
            driver->IsSupportedDevice(nullptr, name, type, vendor_id, product_id, version, -1, 0, 0, 0)) {
            return HUX_TRUE;
        }
    }
    return HUX_FALSE;
}

HUX_INTERNAL HUX_bool HIDAPI_IsDevicePresent(uint16_t vendor_id, uint16_t product_id, uint16_t version,
                                             const char *name)
{
    // May be asked before the joystick core has started this driver, so it is initialized on
    // demand.
    if (HIDAPI_JoystickInit() != 0) {
        return HUX_FALSE;
    }
    // An Xbox pad can show up elsewhere under ids that no driver here knows, so the name alone is
    // enough to refresh the list. The match is case-sensitive.
    const bool xbox_name = name && (HUX_strstr(name, "Xbox") || HUX_strstr(name, "X-Box") || HUX_strstr(name, "XBOX"));
    if (HIDAPI_IsDeviceSupported(vendor_id, product_id, version, name) || xbox_name) {
        const Pass pass;
        // If another thread is in a pass, the list is searched as it stands.
        if (pass) {
            HIDAPI_UpdateDeviceList();
        }
    }
    const hux::JoystickLock lock;
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        // A listed device without a driver does not count as present, since no joystick comes from
        // it here.
        if (device->driver && IsEquivalentToDevice(vendor_id, product_id, device)) {
            return HUX_TRUE;
        }
    }
    return HUX_FALSE;
}

/* What the core offers to drivers. */

HUX_INTERNAL HUX_bool HIDAPI_JoystickConnected(HUX_HIDAPI_Device *device, HUX_JoystickID *joystick_id_out)
{
    // The combined joystick replaces those of the halves, so these are withdrawn before the new id
    // is added.
    for (int i = 0; i < device->num_children; ++i) {
        HUX_HIDAPI_Device *child = device->children[i];
        // Runs backwards because each disconnection removes the entry at j and moves up those
        // behind it.
        for (int j = child->num_joysticks - 1; j >= 0; --j) {
            HIDAPI_JoystickDisconnected(child, child->joysticks[j]);
        }
    }

    const HUX_JoystickID joystick_id = HUX_GetNextJoystickInstanceID();
    if (!HIDAPI_AddJoystickInstanceToDevice(device, joystick_id)) {
        HUX_OutOfMemory();
        return HUX_FALSE;
    }
    // The halves list the same id as their parent; HIDAPI_JoystickInstanceIsUnique recognizes a
    // shared joystick by that.
    for (int i = 0; i < device->num_children; ++i) {
        if (!HIDAPI_AddJoystickInstanceToDevice(device->children[i], joystick_id)) {
            // Rolls back only the halves that got the id: if the one at i = 1 fails, i-- leaves 0
            // and children[0] is undone, then the loop stops.
            while (i-- > 0) {
                HIDAPI_DelJoystickInstanceFromDevice(device->children[i], joystick_id);
            }
            HIDAPI_DelJoystickInstanceFromDevice(device, joystick_id);
            HUX_OutOfMemory();
            return HUX_FALSE;
        }
    }
    // Counted and announced only when each list holds the id, so the core can look the joystick up
    // at once.
    ++joystick_count;
    HUX_PrivateJoystickAdded(joystick_id);
    if (joystick_id_out) {
        *joystick_id_out = joystick_id;
    }
    return HUX_TRUE;
}

HUX_INTERNAL void HIDAPI_JoystickDisconnected(HUX_HIDAPI_Device *device, HUX_JoystickID joystick_id)
{
    const hux::JoystickLock lock;
    // False only for a device with a parent, so the pointer is not null. Going on with the parent
    // removes the id from both halves, whichever half reported the loss.
    if (!HIDAPI_JoystickInstanceIsUnique(device, joystick_id)) {
        device = device->parent; /* the id is the combined joystick's */
    }
    int i = 0;
    while (i < device->num_joysticks) {
        // The index moves only past other ids: after a removal the next id has slid into position
        // i.
        if (device->joysticks[i] != joystick_id) {
            ++i;
            continue;
        }
        // An open joystick is closed while its id is still listed and its device still has a
        // driver.
        if (HUX_Joystick *joystick = HUX_JoystickFromInstanceID(joystick_id)) {
            HIDAPI_JoystickClose(joystick);
        }
        HIDAPI_DelJoystickInstanceFromDevice(device, joystick_id);
        for (int j = 0; j < device->num_children; ++j) {
            HIDAPI_DelJoystickInstanceFromDevice(device->children[j], joystick_id);
        }
        --joystick_count;
        if (!shutting_down) {
            HUX_PrivateJoystickRemoved(joystick_id);
        }
    }
    /* The next hot-plug pass enumerates and deletes a device that went. */
    change_count = 0;
}

namespace {

/* Replaces an owned text by a copy of a non-empty different one; false when
   nothing changed. */
bool ReplaceText(char **slot, const char *text)
{
    // A missing or empty text never erases what is stored.
    if (!text || !*text || (*slot && HUX_strcmp(text, *slot) == 0)) {
        return false;
    }
    // Copied before the old text is freed, so the old one survives when memory runs out.
    char *copy = HUX_strdup(text);
    if (!copy) {
        return false;
    }
    HUX_free(*slot);
    *slot = copy;
    return true;
}

}  // namespace

HUX_INTERNAL void HIDAPI_SetDeviceName(HUX_HIDAPI_Device *device, const char *name)
{
    if (ReplaceText(&device->name, name)) {
        // Only after a real change, to keep the checksum in the GUID in step with the stored name.
        HUX_SetJoystickGUIDCRC(&device->guid, HUX_crc16(0, name, HUX_strlen(name)));
    }
}

HUX_INTERNAL void HIDAPI_SetDeviceProduct(HUX_HIDAPI_Device *device, uint16_t product_id)
{
    // Changes the GUID alone. device->product_id keeps the value the HID layer reports, by which
    // FindListed recognizes the device in the next pass.
    HUX_SetJoystickGUIDProduct(&device->guid, product_id);
}

HUX_INTERNAL void HIDAPI_SetDeviceSerial(HUX_HIDAPI_Device *device, const char *serial)
{
    ReplaceText(&device->serial, serial);
}

HUX_INTERNAL HUX_bool HIDAPI_HasConnectedUSBDevice(const char *serial)
{
    if (!serial) {
        return HUX_FALSE;
    }
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        // Devices without a serial are passed over, as they cannot be told apart this way.
        if (device->driver && !device->is_bluetooth && device->serial && HUX_strcmp(serial, device->serial) == 0) {
            return HUX_TRUE;
        }
    }
    return HUX_FALSE;
}

HUX_INTERNAL void HIDAPI_DisconnectBluetoothDevice(const char *serial)
{
    if (!serial) {
        return;
    }
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device; device = device->next) {
        if (device->driver && device->is_bluetooth && device->serial && HUX_strcmp(serial, device->serial) == 0) {
            // Only the joysticks go; the record stays in the list. Each call shortens the array,
            // so the first entry is taken until none is left.
            while (device->num_joysticks > 0) {
                HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
            }
        }
    }
}

HUX_INTERNAL char *HIDAPI_ConvertString(const wchar_t *wide_string)
{
    if (!wide_string) {
        return nullptr;
    }
    // Counts the terminator, so the converted text is terminated as well. With a 4-byte wchar_t,
    // "Pad" gives (3 + 1) * 4 = 16 bytes.
    const size_t bytes = (HUX_wcslen(wide_string) + 1) * sizeof(wchar_t);
    char *string = HUX_iconv_string("UTF-8", "WCHAR_T", (const char *)wide_string, bytes);
    // Some iconv implementations do not know the name WCHAR_T, hence the second try. The result
    // may still be null; otherwise the caller frees it.
    if (!string) {
        string = HUX_iconv_string("UTF-8", "UCS-4-INTERNAL", (const char *)wide_string, bytes);
    }
    return string;
}

HUX_INTERNAL float HIDAPI_RemapVal(float val, float val_min, float val_max, float output_min, float output_max)
{
    // An empty input range would divide by zero, so it maps to the middle of the output range.
    if (val_max == val_min) {
        return output_min + (output_max - output_min) / 2.0f;
    }
    // Linear and not clamped: an input outside its range lands outside the output range. Example:
    // 128 from 0..255 to -32768..32767 gives 128 * 65535 / 255 - 32768 = 128.
    return (val - val_min) * (output_max - output_min) / (val_max - val_min) + output_min;
}

HUX_INTERNAL int16_t HIDAPI_ClampToS16(float value)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (isnan(value)) {
        return 0;
    }
    // Clamped before the cast, which is undefined for values that do not fit. 40000.0 becomes
    // 32767; fractions are cut toward zero, so -1.9 becomes -1.
    return (int16_t)std::clamp(value, (float)INT16_MIN, (float)INT16_MAX);
}

HUX_INTERNAL HUX_bool HIDAPI_AddJoystickInstanceToDevice(HUX_HIDAPI_Device *device, HUX_JoystickID joystick_id)
{
    // The result goes to a local first, so that on failure the device keeps its old array and
    // count.
    HUX_JoystickID *joysticks = (HUX_JoystickID *)HUX_realloc(
        device->joysticks, (size_t)(device->num_joysticks + 1) * sizeof(*device->joysticks));
    if (!joysticks) {
        return HUX_FALSE;
    }
    device->joysticks = joysticks;
    device->joysticks[device->num_joysticks++] = joystick_id;
    return HUX_TRUE;
}

// Returns false when the id is not listed, which includes a device without joysticks, where the
// searched range is empty.
HUX_INTERNAL HUX_bool HIDAPI_DelJoystickInstanceFromDevice(HUX_HIDAPI_Device *device, HUX_JoystickID joystick_id)
{
    HUX_JoystickID *end = device->joysticks + device->num_joysticks;
    HUX_JoystickID *found = std::find(device->joysticks, end, joystick_id);
    if (found == end) {
        return HUX_FALSE;
    }
    // Moves the later ids up and keeps their order, on which the device indices depend: removing 7
    // from 5, 7, 9 leaves 5, 9.
    std::copy(found + 1, end, found);
    // The array is freed with its last id, so a device without joysticks always has a null pointer
    // here.
    if (--device->num_joysticks == 0) {
        HUX_free(device->joysticks);
        device->joysticks = nullptr;
    }
    return HUX_TRUE;
}

// Decides from the device's lists, not from the id passed in. A joystick is shared when the half
// and its parent list exactly one id each and it is the same: 4 and 4 is shared, 4 and 6 is not.
HUX_INTERNAL HUX_bool HIDAPI_JoystickInstanceIsUnique(HUX_HIDAPI_Device *device, HUX_JoystickID)
{
    return !(device->parent && device->num_joysticks == 1 && device->parent->num_joysticks == 1 &&
             device->joysticks[0] == device->parent->joysticks[0]);
}
