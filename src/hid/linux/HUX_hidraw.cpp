/* The hidraw layer: the machine's hidraw nodes listed through udev, opened,
   read and written; feature reports, device strings and the layer's start
   and stop. Kernel calls go through HUX_syscalls, libudev through the udev
   layer's table. No function sets the library's error text. */
#include "HUX_internal.h"

#include "HUX_hidraw_c.h"
#include "HUX_hidraw_parse.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>

#include "core/linux/HUX_sandbox.h"
#include "core/linux/HUX_syscalls.h"
#include "core/linux/HUX_udev.h"
#include "hid/HUX_hidapi_c.h"

namespace {

/* One open node. */
struct HidrawDevice {
    int device_handle;         /* -1 before the open */
    int blocking;              /* reads without a timeout wait */
    int uses_numbered_reports; /* the descriptor declares report ids */
    int needs_ble_hack;        /* repeats or drops report ids in feature answers */
};

/* Bluetooth devices of this vendor need the feature-answer repair. */
constexpr uint16_t BLE_HACK_VENDOR = 0x28DE;
constexpr int MAX_RETRIES = 50; /* feature sends that meet EPIPE */
/* The largest length an ioctl request can carry. */
constexpr size_t MAX_IOCTL_LENGTH = _IOC_SIZEMASK;

// The values index DEVICE_STRING_NAMES, so the enum and the array must keep the same order.
enum DeviceString { DEVICE_STRING_MANUFACTURER = 0, DEVICE_STRING_PRODUCT = 1, DEVICE_STRING_SERIAL = 2 };
constexpr const char *DEVICE_STRING_NAMES[] = {"manufacturer", "product", "serial"};

// Chosen in Start and passed on by DeviceChangeCount; Enumerate goes through udev whichever method
// is set.
int enumeration_method = HUX_HIDRAW_NOTICE_UDEV;
// Set by Start and cleared by Stop. Enumerate, Open and OpenPath answer NULL while it is null; the
// helpers below them use it without a check.
const HUX_UDEV_Symbols *udev_ctx = nullptr;
// 0 stands for unknown, either because uname failed or because the release text did not parse.
// ReadTimeout hands it to HUX_hidraw_DropStrayByte.
int kernel_version = 0;

void DetectKernelVersion(void)
{
    struct utsname name;
    kernel_version = uname(&name) == 0 ? HUX_hidraw_ParseKernelVersion(name.release) : 0;
    if (!kernel_version) {
        printf("Couldn't determine kernel version from version string \"%s\"\n", name.release);
    }
}

// Runs at the start and again before each enumeration and each open, so the kernel version is
// detected anew every time. It has no failing path.
int InitPlatform(void)
{
    if (!setlocale(LC_CTYPE, nullptr)) {
        setlocale(LC_CTYPE, "");
    }
    DetectKernelVersion();
    return 0;
}

int ExitPlatform(void)
{
    return 0;
}

/* A wide copy of a text under the locale's conversion: NULL stays NULL, a
   text it rejects becomes "". False when memory runs out. */
bool Utf8ToWide(const char *utf8, wchar_t **out)
{
    *out = nullptr;
    if (!utf8) {
        return true;
    }
    // With a null destination mbstowcs only counts, leaving out the final zero: "abc" gives 3, and
    // the buffer below gets 4 wide characters.
    size_t length = mbstowcs(nullptr, utf8, 0);
    if (length == (size_t)-1) {
        length = 0;
    }
    *out = (wchar_t *)HUX_calloc(length + 1, sizeof(wchar_t));
    if (!*out) {
        return false;
    }
    // The second pass writes exactly length characters and no terminator; the zero at the end
    // comes from HUX_calloc. With length 0 the buffer is already the empty text.
    if (length) {
        mbstowcs(*out, utf8, length);
    }
    return true;
}

// A missing attribute leaves *out NULL and still returns true, so false means only that memory ran
// out. The copy is needed because the attribute's text belongs to the udev device and goes with
// it.
bool CopyUdevString(struct udev_device *dev, const char *name, wchar_t **out)
{
    return Utf8ToWide(udev_ctx->udev_device_get_sysattr_value(dev, name), out);
}

/* Converts into the caller's buffer, which always ends with a zero: 0, or
   -1 when the text is missing or the conversion fails. */
int ConvertInto(wchar_t *string, size_t maxlen, const char *text)
{
    // There is no room even for the final zero, so the buffer must not be touched.
    if (maxlen == 0) {
        return -1;
    }
    string[0] = L'\0';
    if (!text) {
        return -1;
    }
    // mbstowcs adds no zero when it stops at its limit, so one place is held back. With maxlen 4
    // and "serial" it writes "ser", returns 3, and string[3] gets the zero. A shortened text still
    // counts as success.
    const size_t written = mbstowcs(string, text, maxlen - 1);
    // A rejected text may have left some converted characters behind; the buffer is emptied again
    // so that no partial text gets out.
    if (written == (size_t)-1) {
        string[0] = L'\0';
        return -1;
    }
    string[written] = L'\0';
    return 0;
}

// Reads the attribute as base 16, so "0110" gives 272. The missing value is returned only when the
// attribute is absent; a text without hex digits gives 0.
long HexAttribute(struct udev_device *dev, const char *name, long missing)
{
    const char *value = udev_ctx->udev_device_get_sysattr_value(dev, name);
    return value ? strtol(value, nullptr, 16) : missing;
}

// MakeNode also calls this for a node that is only partly filled, so each text pointer must be
// NULL or an allocation the node owns.
void FreeNode(HUX_hid_device_info *node)
{
    HUX_free(node->path);
    HUX_free(node->serial_number);
    HUX_free(node->manufacturer_string);
    HUX_free(node->product_string);
    HUX_free(node);
}

void FreeEnumeration(HUX_hid_device_info *devs)
{
    while (devs) {
        // The link has to be read before the node that holds it is freed.
        HUX_hid_device_info *next = devs->next;
        FreeNode(devs);
        devs = next;
    }
}

/* The udev record of an open node and its "hid" parent's uevent; released
   when it goes. */
class OpenNodeRecord {
public:
    // Stops at the first step that fails and leaves the later members at their null defaults. The
    // destructor and the accessors tell from those defaults how far it got.
    explicit OpenNodeRecord(int fd)
    {
        udev_ = udev_ctx->udev_new();
        if (!udev_) {
            printf("Can't create udev\n");
            return;
        }
        struct stat s;
        if (HUX_syscalls.fstat(fd, &s) < 0) {
            return;
        }
        // The device number from fstat ties the record to the open descriptor, so the path used
        // for the open is not needed here.
        device_ = udev_ctx->udev_device_new_from_devnum(udev_, 'c', s.st_rdev);
        if (!device_) {
            return;
        }
        // The parent is borrowed from device_ and lives as long as it does; it must not be
        // released separately.
        struct udev_device *hid = udev_ctx->udev_device_get_parent_with_subsystem_devtype(device_, "hid", nullptr);
        parsed_ = hid && HUX_hidraw_ParseUevent(udev_ctx->udev_device_get_sysattr_value(hid, "uevent"), &uevent_);
    }
    ~OpenNodeRecord()
    {
        // This runs even when nothing was parsed, which is why uevent_ starts zeroed.
        HUX_hidraw_FreeUevent(&uevent_);
        if (device_) {
            udev_ctx->udev_device_unref(device_);
        }
        if (udev_) {
            udev_ctx->udev_unref(udev_);
        }
    }
    // A copy would release the same udev references and uevent texts a second time.
    OpenNodeRecord(const OpenNodeRecord &) = delete;
    OpenNodeRecord &operator=(const OpenNodeRecord &) = delete;

    bool has_udev() const { return udev_ != nullptr; }
    /* The hid parent's uevent, or NULL. */
    const HUX_hidraw_uevent *uevent() const { return parsed_ ? &uevent_ : nullptr; }
    // Call it only after uevent() returned non-null, which implies that device_ was found. The
    // result is borrowed and ends with the record.
    struct udev_device *usb_device() const
    {
        return udev_ctx->udev_device_get_parent_with_subsystem_devtype(device_, "usb", "usb_device");
    }

private:
    struct udev *udev_ = nullptr;
    struct udev_device *device_ = nullptr;
    HUX_hidraw_uevent uevent_ = {};
    bool parsed_ = false;
};

/* 1 for a Bluetooth device of the vendor whose feature answers need the
   repair, 0 for others, -1 when udev cannot tell. */
int IsBLE(HidrawDevice *dev)
{
    OpenNodeRecord record(dev->device_handle);
    if (!record.has_udev()) {
        return -1;
    }
    const HUX_hidraw_uevent *uevent = record.uevent();
    if (!uevent) {
        return -1;
    }
    return uevent->bus == HUX_HID_BUS_BLUETOOTH && uevent->vendor_id == BLE_HACK_VENDOR;
}

// Bluetooth devices are answered from the uevent of the hid parent, all others from the attributes
// of the USB device above the node. The udev record is looked up anew on each call and released on
// return.
int GetDeviceString(HidrawDevice *dev, DeviceString key, wchar_t *string, size_t maxlen)
{
    // Set first, so that the early returns below leave the caller an empty text and not old
    // contents.
    if (maxlen > 0) {
        string[0] = L'\0';
    }
    OpenNodeRecord record(dev->device_handle);
    const HUX_hidraw_uevent *uevent = record.uevent();
    if (!uevent) {
        return -1;
    }
    if (uevent->bus == HUX_HID_BUS_BLUETOOTH) {
        switch (key) {
        case DEVICE_STRING_MANUFACTURER: return ConvertInto(string, maxlen, "");
        case DEVICE_STRING_PRODUCT: return ConvertInto(string, maxlen, uevent->name);
        case DEVICE_STRING_SERIAL: {
            /* The address without its colons. */
            char serial[256];
            size_t n = 0;
            // The bound keeps the last of the 256 places for the zero. "aa:bb:cc" becomes "aabbcc"
            // with n at 6.
            for (const char *c = uevent->unique_id; *c && n < sizeof(serial) - 1; ++c) {
                if (*c != ':') {
                    serial[n++] = *c;
                }
            }
            serial[n] = '\0';
            return ConvertInto(string, maxlen, serial);
        }
        }
        return -1;
    }
    struct udev_device *usb = record.usb_device();
    if (!usb) {
        return -1;
    }
    return ConvertInto(string, maxlen, udev_ctx->udev_device_get_sysattr_value(usb, DEVICE_STRING_NAMES[key]));
}

/* True when the ignore hint names the vendor, or the vendor and product. */
bool IsIgnored(const char *hint, uint16_t vendor_id, uint16_t product_id)
{
    if (!hint) {
        return false;
    }
    char vendor_match[16], product_match[16];
    // A hint entry with product 0x0000 covers every product of its vendor. Ids are padded to four
    // digits, so vendor 0x5ac is looked for as "0x05ac/0x0000"; that form takes 13 characters and
    // a zero, which fits the 16. The search ignores case.
    HUX_snprintf(vendor_match, sizeof(vendor_match), "0x%.4x/0x0000", vendor_id);
    HUX_snprintf(product_match, sizeof(product_match), "0x%.4x/0x%.4x", vendor_id, product_id);
    return HUX_strcasestr(hint, vendor_match) || HUX_strcasestr(hint, product_match);
}

/* The node of one listed hidraw device: false when it is skipped; *failed
   when memory ran out. */
bool MakeNode(struct udev_device *raw_dev, const char *hint, uint16_t vendor_id, uint16_t product_id,
              HUX_hid_device_info **out, bool *failed)
{
    *out = nullptr;
    *failed = false;
    // Borrowed from raw_dev and possibly NULL, which is checked before its first use.
    const char *dev_path = udev_ctx->udev_device_get_devnode(raw_dev);
    struct udev_device *hid_dev = udev_ctx->udev_device_get_parent_with_subsystem_devtype(raw_dev, "hid", nullptr);
    if (!hid_dev) {
        return false;
    }
    HUX_hidraw_uevent uevent;
    const bool parsed = HUX_hidraw_ParseUevent(udev_ctx->udev_device_get_sysattr_value(hid_dev, "uevent"), &uevent);
    // Frees the uevent's texts on every return below, also after a failed parse; it therefore
    // relies on HUX_hidraw_ParseUevent leaving the struct fit to be freed in that case too.
    struct Release {
        HUX_hidraw_uevent &uevent;
        ~Release() { HUX_hidraw_FreeUevent(&uevent); }
    } release{uevent};
    if (!parsed) {
        return false;
    }
    if (uevent.bus != HUX_HID_BUS_USB && uevent.bus != HUX_HID_BUS_BLUETOOTH) {
        return false;
    }
    // OpenDevicePath opens for reading and writing, so a node that does not permit both is left
    // out of the list.
    if (!dev_path || HUX_syscalls.access(dev_path, R_OK | W_OK) != 0) {
        return false;
    }
    if (IsIgnored(hint, uevent.vendor_id, uevent.product_id)) {
        return false;
    }
    // A zero id in the request matches any device: vendor 0x1234 with product 0 lists all products
    // of that vendor.
    if ((vendor_id && vendor_id != uevent.vendor_id) || (product_id && product_id != uevent.product_id)) {
        return false;
    }

    // A node that reports the USB bus but has no USB device above it is skipped, since its strings
    // and release number would come from there.
    struct udev_device *usb_dev = nullptr;
    if (uevent.bus == HUX_HID_BUS_USB) {
        usb_dev = udev_ctx->udev_device_get_parent_with_subsystem_devtype(raw_dev, "usb", "usb_device");
        if (!usb_dev) {
            return false;
        }
    }

    // Zeroed memory keeps the unset texts NULL for FreeNode and the link NULL, so the node can end
    // a list.
    HUX_hid_device_info *node = (HUX_hid_device_info *)HUX_calloc(1, sizeof(*node));
    if (!node) {
        *failed = true;
        return false;
    }
    node->vendor_id = uevent.vendor_id;
    node->product_id = uevent.product_id;
    // Stays -1 for Bluetooth devices and for USB devices without an interface record or number.
    node->interface_number = -1;
    node->path = HUX_strdup(dev_path);
    // The unique id is copied as it stands, colons included, and this is the text OpenDevice
    // compares a requested serial number with. From here on ok turns false only when memory runs
    // out.
    bool ok = node->path && Utf8ToWide(uevent.unique_id, &node->serial_number);
    if (ok && usb_dev) {
        ok = CopyUdevString(usb_dev, DEVICE_STRING_NAMES[DEVICE_STRING_MANUFACTURER], &node->manufacturer_string) &&
            CopyUdevString(usb_dev, DEVICE_STRING_NAMES[DEVICE_STRING_PRODUCT], &node->product_string);
        node->release_number = (uint16_t)HexAttribute(usb_dev, "bcdDevice", 0);
        struct udev_device *intf_dev =
            udev_ctx->udev_device_get_parent_with_subsystem_devtype(raw_dev, "usb", "usb_interface");
        if (intf_dev) {
            node->interface_number = (int)HexAttribute(intf_dev, "bInterfaceNumber", -1);
        }
    } else if (ok) {
        ok = Utf8ToWide("", &node->manufacturer_string) && Utf8ToWide(uevent.name, &node->product_string);
    }
    if (!ok) {
        FreeNode(node);
        *failed = true;
        return false;
    }
    *out = node;
    return true;
}

// The caller owns the list and frees it with FreeEnumeration. NULL can mean no match, a layer that
// is not started or a udev failure.
HUX_hid_device_info *Enumerate(uint16_t vendor_id, uint16_t product_id)
{
    if (!udev_ctx) {
        return nullptr;
    }
    const char *hint = HUX_GetHint("HUX_HIDAPI_IGNORE_DEVICES");
    InitPlatform();

    struct udev *udev = udev_ctx->udev_new();
    if (!udev) {
        printf("Can't create udev\n");
        return nullptr;
    }
    HUX_hid_device_info *head = nullptr;
    // Points at the link to fill next, first head and then the last node's next, so nodes keep
    // udev's order without a special case for the first.
    HUX_hid_device_info **tail = &head;
    struct udev_enumerate *enumerate = udev_ctx->udev_enumerate_new(udev);
    if (enumerate) {
        udev_ctx->udev_enumerate_add_match_subsystem(enumerate, "hidraw");
        udev_ctx->udev_enumerate_scan_devices(enumerate);
        for (struct udev_list_entry *entry = udev_ctx->udev_enumerate_get_list_entry(enumerate); entry;
             entry = udev_ctx->udev_list_entry_get_next(entry)) {
            struct udev_device *raw_dev =
                udev_ctx->udev_device_new_from_syspath(udev, udev_ctx->udev_list_entry_get_name(entry));
            // A device may have gone since the scan; only that entry is skipped.
            if (!raw_dev) {
                continue;
            }
            HUX_hid_device_info *node;
            bool failed;
            if (MakeNode(raw_dev, hint, vendor_id, product_id, &node, &failed)) {
                *tail = node;
                tail = &node->next;
            }
            // The node holds copies of its texts, so the device can go now. It must be released
            // before the break as well.
            udev_ctx->udev_device_unref(raw_dev);
            if (failed) {
                break; /* the list ends at the last complete node */
            }
        }
        udev_ctx->udev_enumerate_unref(enumerate);
    }
    udev_ctx->udev_unref(udev);
    return head;
}

// The exclusive argument has no effect here. Only lack of memory or a failed open makes this
// return NULL; when the report descriptor cannot be read, the device still opens and
// uses_numbered_reports stays 0.
void *OpenDevicePath(const char *path, int /*exclusive*/)
{
    InitPlatform();
    HidrawDevice *dev = (HidrawDevice *)HUX_calloc(1, sizeof(*dev));
    if (!dev) {
        return nullptr;
    }
    dev->device_handle = -1;
    dev->blocking = 1;

    // O_CLOEXEC keeps the descriptor out of programs started later. Without O_NONBLOCK a plain
    // read waits, which ReadTimeout relies on for negative timeouts.
    dev->device_handle = HUX_syscalls.open(path, O_RDWR | O_CLOEXEC);
    if (dev->device_handle < 0) {
        HUX_free(dev);
        return nullptr;
    }
    int desc_size = 0;
    if (HUX_syscalls.ioctl(dev->device_handle, HIDIOCGRDESCSIZE, &desc_size) < 0) {
        perror("HIDIOCGRDESCSIZE");
    } else {
        struct hidraw_report_descriptor rpt_desc;
        HUX_zero(rpt_desc);
        // The size tells the kernel how much to copy into the fixed array, so it is kept within
        // it: -1 becomes 0 and 5000 becomes 4096.
        rpt_desc.size = (uint32_t)std::clamp(desc_size, 0, HID_MAX_DESCRIPTOR_SIZE);
        if (HUX_syscalls.ioctl(dev->device_handle, HIDIOCGRDESC, &rpt_desc) < 0) {
            perror("HIDIOCGRDESC");
        } else {
            // The size is limited once more after the kernel call, so the parser cannot run past
            // the array.
            const size_t size = std::min(rpt_desc.size, (uint32_t)HID_MAX_DESCRIPTOR_SIZE);
            dev->uses_numbered_reports = HUX_hidraw_UsesNumberedReports(rpt_desc.value, size);
        }
    }
    // The handle must be open by now, because IsBLE finds the udev record through it. Its -1 for
    // "cannot tell" counts as no repair.
    dev->needs_ble_hack = IsBLE(dev) == 1;
    return dev;
}

void *OpenDevice(uint16_t vendor_id, uint16_t product_id, const wchar_t *serial_number)
{
    HUX_hid_device_info *devs = Enumerate(vendor_id, product_id);
    const char *path = nullptr;
    for (HUX_hid_device_info *node = devs; node; node = node->next) {
        // Enumerate takes a zero id as "any", but this test is exact, so a zero id opens only a
        // device that reports zero. Without a serial number the first match is taken.
        if (node->vendor_id == vendor_id && node->product_id == product_id &&
            (!serial_number || (node->serial_number && HUX_wcscmp(serial_number, node->serial_number) == 0))) {
            path = node->path;
            break;
        }
    }
    // The path points into the list, so the list may be freed only after the open.
    void *dev = path ? OpenDevicePath(path, 0) : nullptr;
    FreeEnumeration(devs);
    return dev;
}

HidrawDevice *Device(void *device)
{
    return (HidrawDevice *)device;
}

int Write(void *device, const unsigned char *data, size_t length)
{
    return (int)HUX_syscalls.write(Device(device)->device_handle, data, length);
}

// A negative timeout skips the poll and lets the read itself wait; 0 checks once without waiting.
// A result of 0 means that no report came in time, -1 that the poll or read failed or the node
// reported an error.
int ReadTimeout(void *device, unsigned char *data, size_t length, int milliseconds)
{
    HidrawDevice *dev = Device(device);
    if (milliseconds >= 0) {
        struct pollfd fds;
        fds.fd = dev->device_handle;
        fds.events = POLLIN;
        fds.revents = 0;
        const int ready = HUX_syscalls.poll(&fds, 1, milliseconds);
        if (ready <= 0) {
            return ready < 0 ? -1 : 0;
        }
        // An error or hang-up ends the call even when POLLIN is set along with it.
        if (fds.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return -1;
        }
    }
    int bytes = (int)HUX_syscalls.read(dev->device_handle, data, length);
    // These errors mean that nothing is there to read yet, so they are reported as an empty read
    // and not as a failure.
    if (bytes < 0 && (errno == EAGAIN || errno == EINPROGRESS)) {
        bytes = 0;
    }
    if (bytes > 0) {
        // The repair may change the count, so its result is what the caller gets, not that of the
        // read.
        bytes = HUX_hidraw_DropStrayByte(data, bytes, kernel_version, dev->uses_numbered_reports);
    }
    return bytes;
}

int Read(void *device, unsigned char *data, size_t length)
{
    return ReadTimeout(device, data, length, Device(device)->blocking ? -1 : 0);
}

// Changes only the flag that Read turns into a timeout of -1 or 0. The descriptor stays as it was,
// and ReadTimeout called directly does not look at the flag.
int SetNonblocking(void *device, int nonblock)
{
    Device(device)->blocking = !nonblock;
    return 0;
}

int SendFeatureReport(void *device, const unsigned char *data, size_t length)
{
    // The length becomes part of the request number. Where its field has 14 bits, 16383 is the
    // largest that fits, and 16384 would spill into the direction bits next to it.
    if (length > MAX_IOCTL_LENGTH) {
        errno = EINVAL;
        return -1;
    }
    // Only EPIPE is tried again, at once and without a pause; any other error returns on its first
    // occurrence. After the fiftieth EPIPE the result is -1 with errno still EPIPE.
    for (int attempt = 0; attempt < MAX_RETRIES; ++attempt) {
        const int res = HUX_syscalls.ioctl(Device(device)->device_handle, HIDIOCSFEATURE(length), (void *)data);
        if (res >= 0) {
            return res;
        }
        if (errno != EPIPE) {
            perror("ioctl (SFEATURE)");
            return res;
        }
    }
    return -1;
}

int GetFeatureReport(void *device, unsigned char *data, size_t length)
{
    HidrawDevice *dev = Device(device);
    if (length > MAX_IOCTL_LENGTH) {
        errno = EINVAL;
        return -1;
    }
    // The requested id has to be saved here, because the ioctl writes the answer over the same
    // buffer. With length 0 there is no byte to read.
    const uint8_t report_id = length ? data[0] : 0;
    const int res = HUX_syscalls.ioctl(dev->device_handle, HIDIOCGFEATURE(length), data);
    if (res < 0) {
        perror("ioctl (GFEATURE)");
        return res;
    }
    if (dev->needs_ble_hack) {
        return HUX_hidraw_RepairFeatureAnswer(data, length, res, report_id);
    }
    return res;
}

// The front calls this when the last hold on the handle is gone, so no other call through that
// handle is still using the device.
void Close(void *device)
{
    HidrawDevice *dev = Device(device);
    if (!dev) {
        return;
    }
    HUX_syscalls.close(dev->device_handle);
    HUX_free(dev);
}

int GetManufacturerString(void *device, wchar_t *string, size_t maxlen)
{
    return GetDeviceString(Device(device), DEVICE_STRING_MANUFACTURER, string, maxlen);
}

int GetProductString(void *device, wchar_t *string, size_t maxlen)
{
    return GetDeviceString(Device(device), DEVICE_STRING_PRODUCT, string, maxlen);
}

int GetSerialNumberString(void *device, wchar_t *string, size_t maxlen)
{
    return GetDeviceString(Device(device), DEVICE_STRING_SERIAL, string, maxlen);
}

int GetIndexedString(void *, int, wchar_t *, size_t)
{
    return -1;
}

// With NULL the front's HUX_SetHIDAPIError does nothing, so a failed device call leaves the
// library's error text as it was.
const wchar_t *LastError(void *)
{
    return nullptr;
}

// Filled by position, so the order must follow HUX_hid_backend. Several entries share a signature,
// such as the manufacturer, product and serial getters, and swapping those would still compile.
constexpr HUX_hid_backend BACKEND = {
    Write,
    ReadTimeout,
    Read,
    SetNonblocking,
    SendFeatureReport,
    GetFeatureReport,
    Close,
    GetManufacturerString,
    GetProductString,
    GetSerialNumberString,
    GetIndexedString,
    LastError,
};

/* The layer's start: the notice method, the udev table, the backend. */
int Start(void)
{
    // Only the variable's presence counts; a value of "0" disables udev notices too.
    if (HUX_getenv("HUX_HIDAPI_JOYSTICK_DISABLE_UDEV")) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "udev disabled by HUX_HIDAPI_JOYSTICK_DISABLE_UDEV");
        enumeration_method = HUX_HIDRAW_NOTICE_INOTIFY;
    } else if (HUX_DetectSandbox() != HUX_SANDBOX_NONE) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "Container detected, disabling HIDAPI udev integration");
        enumeration_method = HUX_HIDRAW_NOTICE_INOTIFY;
    } else {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "Using udev for HIDAPI joystick device discovery");
        enumeration_method = HUX_HIDRAW_NOTICE_UDEV;
    }
    // Needed with either notice method, because listing devices and reading their strings use this
    // table. On failure the front keeps its count at 0, so a later call tries the start again.
    udev_ctx = HUX_UDEV_GetUdevSyms();
    if (!udev_ctx) {
        return -1;
    }
    return InitPlatform();
}

int Stop(void)
{
    // Discovery is shut down first, while the udev table is still held.
    HIDAPI_ShutdownDiscovery();
    int result = 0;
    if (udev_ctx) {
        result = ExitPlatform();
        // From here until the next start, Enumerate, Open and OpenPath return NULL.
        udev_ctx = nullptr;
    }
    HUX_UDEV_ReleaseUdevSyms();
    return result;
}

uint32_t DeviceChangeCount(void)
{
    return HIDAPI_UpdateDiscovery(enumeration_method);
}

void *Open(uint16_t vendor_id, uint16_t product_id, const wchar_t *serial_number)
{
    return udev_ctx ? OpenDevice(vendor_id, product_id, serial_number) : nullptr;
}

void *OpenPath(const char *path, int exclusive)
{
    return udev_ctx ? OpenDevicePath(path, exclusive) : nullptr;
}

}  // namespace

// Filled by position in the order of HUX_hid_platform. The front uses this table unless
// HUX_hid_SetPlatform puts another in its place.
const HUX_hid_platform HUX_hidraw_platform = {
    Start, Stop, DeviceChangeCount, Enumerate, FreeEnumeration, Open, OpenPath, &BACKEND,
};
