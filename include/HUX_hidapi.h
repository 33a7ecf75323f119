/* Raw HID devices: listing, opening, and the input, output and feature
   reports and strings of an open device. */
#ifndef HUX_hidapi_h_
#define HUX_hidapi_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open device. */
typedef struct HUX_hid_device HUX_hid_device;

/* One listed device; a list is a chain owned by its caller. Wide strings
   end with a zero; a field that the system does not report is 0, -1 for the
   interface number. */
typedef struct HUX_hid_device_info {
    char *path; /* what HUX_hid_open_path opens */
    uint16_t vendor_id;
    uint16_t product_id;
    wchar_t *serial_number;       /* may be NULL */
    uint16_t release_number;      /* bcdDevice */
    wchar_t *manufacturer_string; /* may be NULL */
    wchar_t *product_string;      /* may be NULL */
    uint16_t usage_page;
    uint16_t usage;
    int interface_number;
    int interface_class;
    int interface_subclass;
    int interface_protocol;
    struct HUX_hid_device_info *next;
} HUX_hid_device_info;

/* Starts the HID layer; counted, each success wants one HUX_hid_exit. 0, or -1. */
extern HUX_DECLSPEC int HUX_hid_init(void);
/* Drops one start; the last stops the layer. 0. */
extern HUX_DECLSPEC int HUX_hid_exit(void);

/* Changes whenever devices may have come or gone; never 0 while the layer
   can run. */
extern HUX_DECLSPEC uint32_t HUX_hid_device_change_count(void);

/* The devices with these ids (0 matches any), a list for HUX_hid_free_enumeration;
   NULL when none. */
extern HUX_DECLSPEC HUX_hid_device_info *HUX_hid_enumerate(uint16_t vendor_id, uint16_t product_id);
/* Frees a list of HUX_hid_enumerate; NULL is ignored. */
extern HUX_DECLSPEC void HUX_hid_free_enumeration(HUX_hid_device_info *devs);

/* Opens the first listed device with these ids (and serial, unless NULL); NULL on failure. */
extern HUX_DECLSPEC HUX_hid_device *HUX_hid_open(uint16_t vendor_id, uint16_t product_id, const wchar_t *serial_number);
/* Opens the device at path (bExclusive is ignored); NULL on failure. */
extern HUX_DECLSPEC HUX_hid_device *HUX_hid_open_path(const char *path, int bExclusive);

/* Reports start with their report id (0 for devices without numbered
   reports). Each call gives the byte count, or -1; a read gives 0 when no
   report came in time (milliseconds -1 waits, 0 polls). */

/* Sends an output report (data[0] its id); the bytes written, or -1. */
extern HUX_DECLSPEC int HUX_hid_write(HUX_hid_device *dev, const unsigned char *data, size_t length);
/* Reads one input report; the bytes read, 0 when none came within milliseconds, or -1. */
extern HUX_DECLSPEC int HUX_hid_read_timeout(HUX_hid_device *dev, unsigned char *data, size_t length, int milliseconds);
/* Reads one input report, waiting or not as HUX_hid_set_nonblocking set; as above. */
extern HUX_DECLSPEC int HUX_hid_read(HUX_hid_device *dev, unsigned char *data, size_t length);
/* Makes HUX_hid_read poll (nonblock 1) or wait (0); 0 or -1. */
extern HUX_DECLSPEC int HUX_hid_set_nonblocking(HUX_hid_device *dev, int nonblock);
/* Sends a feature report (data[0] its id); the bytes sent, or -1. */
extern HUX_DECLSPEC int HUX_hid_send_feature_report(HUX_hid_device *dev, const unsigned char *data, size_t length);
/* Reads the feature report named by data[0] into data, its id first; the bytes read, or -1. */
extern HUX_DECLSPEC int HUX_hid_get_feature_report(HUX_hid_device *dev, unsigned char *data, size_t length);
/* Closes an open device. */
extern HUX_DECLSPEC void HUX_hid_close(HUX_hid_device *dev);

/* Strings of maxlen wide characters at most, the zero included: 0, or -1. */

/* Copies the manufacturer's name into string; 0 or -1. */
extern HUX_DECLSPEC int HUX_hid_get_manufacturer_string(HUX_hid_device *dev, wchar_t *string, size_t maxlen);
/* Copies the product's name into string; 0 or -1. */
extern HUX_DECLSPEC int HUX_hid_get_product_string(HUX_hid_device *dev, wchar_t *string, size_t maxlen);
/* Copies the serial number into string; 0 or -1. */
extern HUX_DECLSPEC int HUX_hid_get_serial_number_string(HUX_hid_device *dev, wchar_t *string, size_t maxlen);
/* A string by its USB index: not supported by this layer, -1. */
extern HUX_DECLSPEC int HUX_hid_get_indexed_string(HUX_hid_device *dev, int string_index, wchar_t *string,
                                                   size_t maxlen);

/* Starts or stops a Bluetooth scan: does nothing on this platform. */
extern HUX_DECLSPEC void HUX_hid_ble_scan(HUX_bool active);

#ifdef __cplusplus
}
#endif

#endif
