/* The HID front and the platform layer below it. The front validates
   handles and owns the lists it hands out; a platform layer lists, opens and
   drives the devices. The hidraw layer is the system's; a test may put
   another in its place while the front is stopped. */
#ifndef HUX_hidapi_c_h_
#define HUX_hidapi_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The operations on one open device of a platform layer, in this order.
   Each takes the platform's device and otherwise the arguments of the
   exported call of the same name. */
typedef struct HUX_hid_backend {
    int (*hid_write)(void *device, const unsigned char *data, size_t length);
    int (*hid_read_timeout)(void *device, unsigned char *data, size_t length, int milliseconds);
    int (*hid_read)(void *device, unsigned char *data, size_t length);
    int (*hid_set_nonblocking)(void *device, int nonblock);
    int (*hid_send_feature_report)(void *device, const unsigned char *data, size_t length);
    int (*hid_get_feature_report)(void *device, unsigned char *data, size_t length);
    void (*hid_close)(void *device);
    int (*hid_get_manufacturer_string)(void *device, wchar_t *string, size_t maxlen);
    int (*hid_get_product_string)(void *device, wchar_t *string, size_t maxlen);
    int (*hid_get_serial_number_string)(void *device, wchar_t *string, size_t maxlen);
    int (*hid_get_indexed_string)(void *device, int string_index, wchar_t *string, size_t maxlen);
    /* The last error text, or NULL. */
    const wchar_t *(*hid_error)(void *device);
} HUX_hid_backend;

typedef struct HUX_hid_platform {
    /* 0, or -1 when the layer cannot run. */
    int (*Start)(void);
    /* The backend's stop result. */
    int (*Stop)(void);
    /* Runs the change detection; the count of changes noticed so far. */
    uint32_t (*DeviceChangeCount)(void);
    /* Lists made with the library's allocator, freed by FreeEnumeration. */
    HUX_hid_device_info *(*Enumerate)(uint16_t vendor_id, uint16_t product_id);
    void (*FreeEnumeration)(HUX_hid_device_info *devs);
    /* An open device, or NULL. */
    void *(*Open)(uint16_t vendor_id, uint16_t product_id, const wchar_t *serial_number);
    void *(*OpenPath)(const char *path, int exclusive);
    const HUX_hid_backend *backend;
} HUX_hid_platform;

extern const HUX_hid_platform HUX_hidraw_platform;

/* Puts a platform layer under the front (NULL: the hidraw layer). Only
   while the front is stopped. */
void HUX_hid_SetPlatform(const HUX_hid_platform *platform);

/* Sets the error text from a platform's wide text; NULL does nothing. */
void HUX_SetHIDAPIError(const wchar_t *error);

#ifdef __cplusplus
}
#endif

#endif
