/* The exported HID calls: a counted start of the platform layer, device
   lists copied into the library's memory, and handles that are valid while
   they are in the table of open handles. */
#include "HUX_internal.h"

#include "HUX_hidapi_c.h"

#include "HUX_scoped.h"
#include "thread/HUX_futexlock.h"

struct HUX_hid_device {
    const void *magic; /* &DEVICE_MAGIC while the handle is open */
    void *device;      /* the platform's device */
    const HUX_hid_backend *backend;
    /* The table's hold and one for each call in progress: the last to let
       go closes the platform's device and frees the handle. */
    HUX_AtomicInt holds;
};

namespace {

constexpr char DEVICE_MAGIC = 0;

const HUX_hid_platform *platform = &HUX_hidraw_platform;
int refcount = 0;

/* The open handles; a pointer is compared with them before anything reads
   through it. A few at most: one array, searched in order. */
HUX_FutexLock handles_lock;
HUX_hid_device **handles = nullptr;
int handle_count = 0;
int handle_capacity = 0;

/* The layer runs, started here when nothing started it yet. */
bool Started(void)
{
    return refcount > 0 || HUX_hid_init() == 0;
}

/* The handle's slot in the table, or -1 for any other pointer; lock held. */
int FindHandle(const HUX_hid_device *dev)
{
    for (int i = 0; i < handle_count; ++i) {
        if (handles[i] == dev) {
            return dev->magic == &DEVICE_MAGIC ? i : -1;
        }
    }
    return -1;
}

/* Puts a new handle into the table; false when memory runs out. */
bool AddHandle(HUX_hid_device *dev)
{
    const hux::LockGuard guard(handles_lock);
    if (handle_count == handle_capacity) {
        const int capacity = handle_capacity ? 2 * handle_capacity : 8;
        void *grown = HUX_realloc(handles, (size_t)capacity * sizeof(*handles));
        if (!grown) {
            return false;
        }
        handles = (HUX_hid_device **)grown;
        handle_capacity = capacity;
    }
    handles[handle_count++] = dev;
    return true;
}

/* The error of a NULL, closed or foreign pointer. */
void InvalidDevice(void)
{
    HUX_SetError("Invalid device");
}

/* A hold on an open handle for one call; false for any other pointer. */
bool Hold(HUX_hid_device *dev)
{
    const hux::LockGuard guard(handles_lock);
    if (FindHandle(dev) < 0) {
        return false;
    }
    HUX_AtomicAdd(&dev->holds, 1);
    return true;
}

/* Takes an open handle out of the table, which goes with the last one;
   false for any other pointer. */
bool Unlink(HUX_hid_device *dev)
{
    const hux::LockGuard guard(handles_lock);
    const int slot = FindHandle(dev);
    if (slot < 0) {
        return false;
    }
    handles[slot] = handles[--handle_count];
    if (handle_count == 0) {
        HUX_free(handles);
        handles = nullptr;
        handle_capacity = 0;
    }
    dev->magic = nullptr;
    return true;
}

void Release(HUX_hid_device *dev)
{
    if (HUX_AtomicAdd(&dev->holds, -1) == 1) {
        dev->backend->hid_close(dev->device);
        HUX_free(dev);
    }
}

/* A device call: the platform's result, with its error text on failure. */
template <typename Op, typename... Args>
int Call(HUX_hid_device *dev, Op op, Args... args)
{
    if (!Hold(dev)) {
        InvalidDevice();
        return -1;
    }
    const int result = (dev->backend->*op)(dev->device, args...);
    if (result < 0) {
        HUX_SetHIDAPIError(dev->backend->hid_error(dev->device));
    }
    Release(dev);
    return result;
}

HUX_hid_device *WrapDevice(void *device)
{
    if (!device) {
        return nullptr;
    }
    HUX_hid_device *dev = (HUX_hid_device *)HUX_malloc(sizeof(*dev));
    if (dev) {
        dev->magic = &DEVICE_MAGIC;
        dev->device = device;
        dev->backend = platform->backend;
        HUX_AtomicSet(&dev->holds, 1);
    }
    if (!dev || !AddHandle(dev)) {
        HUX_free(dev);
        platform->backend->hid_close(device);
        HUX_OutOfMemory();
        return nullptr;
    }
    return dev;
}

/* A copy of one node without its link; NULL when memory runs out. */
HUX_hid_device_info *CopyNode(const HUX_hid_device_info *node)
{
    HUX_hid_device_info *copy = (HUX_hid_device_info *)HUX_malloc(sizeof(*copy));
    if (!copy) {
        return nullptr;
    }
    *copy = *node;
    copy->next = nullptr;
    copy->path = node->path ? HUX_strdup(node->path) : nullptr;
    copy->serial_number = node->serial_number ? HUX_wcsdup(node->serial_number) : nullptr;
    copy->manufacturer_string = node->manufacturer_string ? HUX_wcsdup(node->manufacturer_string) : nullptr;
    copy->product_string = node->product_string ? HUX_wcsdup(node->product_string) : nullptr;
    if ((node->path && !copy->path) || (node->serial_number && !copy->serial_number) ||
        (node->manufacturer_string && !copy->manufacturer_string) || (node->product_string && !copy->product_string)) {
        HUX_hid_free_enumeration(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace

HUX_INTERNAL void HUX_hid_SetPlatform(const HUX_hid_platform *layer)
{
    HUX_assert(refcount == 0);
    platform = layer ? layer : &HUX_hidraw_platform;
}

HUX_INTERNAL void HUX_SetHIDAPIError(const wchar_t *error)
{
    if (!error) {
        return;
    }
    const size_t length = HUX_wcslen(error);
    char *text = HUX_iconv_string("UTF-8", "WCHAR_T", (const char *)error, (length + 1) * sizeof(wchar_t));
    if (text) {
        HUX_SetError("%s", text);
        HUX_free(text);
    }
}

int HUX_hid_init(void)
{
    if (refcount > 0) {
        ++refcount;
        return 0;
    }
    if (platform->Start() < 0) {
        return -1;
    }
    refcount = 1;
    return 0;
}

int HUX_hid_exit(void)
{
    if (refcount == 0 || --refcount > 0) {
        return 0;
    }
    return platform->Stop();
}

uint32_t HUX_hid_device_change_count(void)
{
    if (!Started()) {
        return 0;
    }
    const uint32_t count = platform->DeviceChangeCount();
    return count ? count : 1;
}

HUX_hid_device_info *HUX_hid_enumerate(uint16_t vendor_id, uint16_t product_id)
{
    if (!Started()) {
        return nullptr;
    }
    HUX_hid_device_info *devs = platform->Enumerate(vendor_id, product_id);
    HUX_hid_device_info *head = nullptr;
    HUX_hid_device_info **tail = &head;
    for (const HUX_hid_device_info *node = devs; node; node = node->next) {
        HUX_hid_device_info *copy = CopyNode(node);
        if (!copy) {
            platform->FreeEnumeration(devs);
            HUX_hid_free_enumeration(head);
            HUX_OutOfMemory();
            return nullptr;
        }
        *tail = copy;
        tail = &copy->next;
    }
    platform->FreeEnumeration(devs);
    return head;
}

void HUX_hid_free_enumeration(HUX_hid_device_info *devs)
{
    while (devs) {
        HUX_hid_device_info *next = devs->next;
        HUX_free(devs->path);
        HUX_free(devs->serial_number);
        HUX_free(devs->manufacturer_string);
        HUX_free(devs->product_string);
        HUX_free(devs);
        devs = next;
    }
}

HUX_hid_device *HUX_hid_open(uint16_t vendor_id, uint16_t product_id, const wchar_t *serial_number)
{
    if (!Started()) {
        return nullptr;
    }
    return WrapDevice(platform->Open(vendor_id, product_id, serial_number));
}

HUX_hid_device *HUX_hid_open_path(const char *path, int bExclusive)
{
    if (!path) {
        HUX_InvalidParamError("path");
        return nullptr;
    }
    if (!Started()) {
        return nullptr;
    }
    return WrapDevice(platform->OpenPath(path, bExclusive));
}

int HUX_hid_write(HUX_hid_device *dev, const unsigned char *data, size_t length)
{
    return Call(dev, &HUX_hid_backend::hid_write, data, length);
}

int HUX_hid_read_timeout(HUX_hid_device *dev, unsigned char *data, size_t length, int milliseconds)
{
    return Call(dev, &HUX_hid_backend::hid_read_timeout, data, length, milliseconds);
}

int HUX_hid_read(HUX_hid_device *dev, unsigned char *data, size_t length)
{
    return Call(dev, &HUX_hid_backend::hid_read, data, length);
}

int HUX_hid_set_nonblocking(HUX_hid_device *dev, int nonblock)
{
    return Call(dev, &HUX_hid_backend::hid_set_nonblocking, nonblock);
}

int HUX_hid_send_feature_report(HUX_hid_device *dev, const unsigned char *data, size_t length)
{
    return Call(dev, &HUX_hid_backend::hid_send_feature_report, data, length);
}

int HUX_hid_get_feature_report(HUX_hid_device *dev, unsigned char *data, size_t length)
{
    return Call(dev, &HUX_hid_backend::hid_get_feature_report, data, length);
}

void HUX_hid_close(HUX_hid_device *dev)
{
    if (!Unlink(dev)) {
        InvalidDevice();
        return;
    }
    /* A call still in progress on another thread closes it when it ends. */
    Release(dev);
}

int HUX_hid_get_manufacturer_string(HUX_hid_device *dev, wchar_t *string, size_t maxlen)
{
    return Call(dev, &HUX_hid_backend::hid_get_manufacturer_string, string, maxlen);
}

int HUX_hid_get_product_string(HUX_hid_device *dev, wchar_t *string, size_t maxlen)
{
    return Call(dev, &HUX_hid_backend::hid_get_product_string, string, maxlen);
}

int HUX_hid_get_serial_number_string(HUX_hid_device *dev, wchar_t *string, size_t maxlen)
{
    return Call(dev, &HUX_hid_backend::hid_get_serial_number_string, string, maxlen);
}

int HUX_hid_get_indexed_string(HUX_hid_device *dev, int string_index, wchar_t *string, size_t maxlen)
{
    return Call(dev, &HUX_hid_backend::hid_get_indexed_string, string_index, string, maxlen);
}

void HUX_hid_ble_scan(HUX_bool) { }
