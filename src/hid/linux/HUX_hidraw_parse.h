/* What the hidraw layer reads out of the system's texts and the kernel's
   answers: the uevent of a "hid" device, report descriptors, feature answers
   of Bluetooth devices, the kernel version and inotify names. No state, no
   kernel calls. */
#ifndef HUX_hidraw_parse_h_
#define HUX_hidraw_parse_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

constexpr unsigned int HUX_HID_BUS_USB = 0x03;
constexpr unsigned int HUX_HID_BUS_BLUETOOTH = 0x05;

/* The keys of a "hid" device's uevent attribute; the texts are the
   library's heap copies. */
typedef struct HUX_hidraw_uevent {
    unsigned int bus;
    uint16_t vendor_id;
    uint16_t product_id;
    char *name;      /* HID_NAME */
    char *unique_id; /* HID_UNIQ */
} HUX_hidraw_uevent;

/* Reads "HID_ID" (bus:vendor:product in hexadecimal), "HID_NAME" and
   "HID_UNIQ", one "key=value" a line; a repeated key replaces the earlier
   one. True only when all three were found; the texts are freed either way
   by HUX_hidraw_FreeUevent. */
HUX_bool HUX_hidraw_ParseUevent(const char *text, HUX_hidraw_uevent *out);
void HUX_hidraw_FreeUevent(HUX_hidraw_uevent *uevent);

/* True when the report descriptor declares a Report ID item. */
HUX_bool HUX_hidraw_UsesNumberedReports(const uint8_t *descriptor, size_t size);

/* Mends the answer of n bytes to a feature request of a Bluetooth device
   that repeats or drops the report id, in a buffer of length bytes: the
   new byte count. Never writes past length; a full answer without the id
   loses its last byte. */
int HUX_hidraw_RepairFeatureAnswer(uint8_t *buffer, size_t length, int n, uint8_t report_id);

/* Kernels up to this version put a stray byte before numbered reports. */
constexpr int HUX_HIDRAW_STRAY_BYTE_KERNEL = 0x20621; /* 2.6.33 */
/* The kernel version major << 16 | minor << 8 | min(patch, 255) of a
   release text ("6.1.0-13-amd64"), or 0 when it has none. */
int HUX_hidraw_ParseKernelVersion(const char *release);
/* Drops the stray first byte of a report of n bytes on an old kernel: the
   new count. */
int HUX_hidraw_DropStrayByte(uint8_t *buffer, int n, int kernel_version, HUX_bool numbered_reports);

/* True for "hidraw" followed by one or more decimal digits. */
HUX_bool HUX_hidraw_IsNodeName(const char *name);
/* The inotify records in bytes of a read whose names are hidraw nodes; a
   record cut short ends the walk. */
int HUX_hidraw_CountNodeEvents(const char *buffer, size_t bytes);

#ifdef __cplusplus
}
#endif

#endif
