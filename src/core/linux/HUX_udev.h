/* One shared, reference-counted connection to the device manager through
   libudev, opened at run time: present input and sound devices, hot-plug
   notices from its netlink monitor, and each device's class bits. */
#ifndef HUX_udev_h_
#define HUX_udev_h_

#include "HUX_stdinc.h"
#include "HUX_evdev_capabilities.h"

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* libudev's objects, used only through pointers. */
struct udev;
struct udev_device;
struct udev_enumerate;
struct udev_list_entry;
struct udev_monitor;

/* The libudev functions the layer binds, in table order: X(return type,
   name, parameters). The HID layer relies on the order and the names. */
#define HUX_UDEV_SYMBOLS(X)                                                                                       \
    X(const char *, udev_device_get_action, (struct udev_device *))                                               \
    X(const char *, udev_device_get_devnode, (struct udev_device *))                                              \
    X(const char *, udev_device_get_subsystem, (struct udev_device *))                                            \
    X(struct udev_device *, udev_device_get_parent_with_subsystem_devtype,                                        \
      (struct udev_device *, const char *subsystem, const char *devtype))                                         \
    X(const char *, udev_device_get_property_value, (struct udev_device *, const char *key))                      \
    X(const char *, udev_device_get_sysattr_value, (struct udev_device *, const char *sysattr))                   \
    X(struct udev_device *, udev_device_new_from_syspath, (struct udev *, const char *syspath))                   \
    X(struct udev_device *, udev_device_unref, (struct udev_device *))                                            \
    X(int, udev_enumerate_add_match_property, (struct udev_enumerate *, const char *property, const char *value)) \
    X(int, udev_enumerate_add_match_subsystem, (struct udev_enumerate *, const char *subsystem))                  \
    X(struct udev_list_entry *, udev_enumerate_get_list_entry, (struct udev_enumerate *))                         \
    X(struct udev_enumerate *, udev_enumerate_new, (struct udev *))                                               \
    X(int, udev_enumerate_scan_devices, (struct udev_enumerate *))                                                \
    X(struct udev_enumerate *, udev_enumerate_unref, (struct udev_enumerate *))                                   \
    X(const char *, udev_list_entry_get_name, (struct udev_list_entry *))                                         \
    X(struct udev_list_entry *, udev_list_entry_get_next, (struct udev_list_entry *))                             \
    X(int, udev_monitor_enable_receiving, (struct udev_monitor *))                                                \
    X(int, udev_monitor_filter_add_match_subsystem_devtype,                                                       \
      (struct udev_monitor *, const char *subsystem, const char *devtype))                                        \
    X(int, udev_monitor_get_fd, (struct udev_monitor *))                                                          \
    X(struct udev_monitor *, udev_monitor_new_from_netlink, (struct udev *, const char *name))                    \
    X(struct udev_device *, udev_monitor_receive_device, (struct udev_monitor *))                                 \
    X(struct udev_monitor *, udev_monitor_unref, (struct udev_monitor *))                                         \
    X(struct udev *, udev_new, (void))                                                                            \
    X(struct udev *, udev_unref, (struct udev *))                                                                 \
    X(struct udev_device *, udev_device_new_from_devnum, (struct udev *, char type, dev_t devnum))                \
    X(dev_t, udev_device_get_devnum, (struct udev_device *))

#define HUX_UDEV_SYMBOL_FIELD(ret, name, params) ret(*name) params;
typedef struct HUX_UDEV_Symbols {
    HUX_UDEV_SYMBOLS(HUX_UDEV_SYMBOL_FIELD)
} HUX_UDEV_Symbols;
#undef HUX_UDEV_SYMBOL_FIELD

typedef enum { HUX_UDEV_DEVICEADDED = 1, HUX_UDEV_DEVICEREMOVED = 2 } HUX_UDEV_deviceevent;

/* A subscriber: the event, the class bits (0 when unknown) and the device
   node, which is valid during the call. */
typedef void (*HUX_UDEV_Callback)(HUX_UDEV_deviceevent udev_type, int udev_class, const char *devpath);

typedef struct HUX_UDEV_CallbackItem {
    HUX_UDEV_Callback callback;
    struct HUX_UDEV_CallbackItem *next;
} HUX_UDEV_CallbackItem;

/* The layer's record, present while started. */
typedef struct HUX_UDEV_State {
    void *udev_handle; /* NULL when the functions came from the process */
    struct udev *udev;
    struct udev_monitor *udev_mon;
    int ref_count;
    HUX_UDEV_CallbackItem *first;
    HUX_UDEV_CallbackItem *last;
    HUX_UDEV_Symbols syms;
} HUX_UDEV_State;

/* Holders keep the order start, subscribe, scan, poll on every update;
   unsubscribe, stop. None of these takes a lock. */
int HUX_UDEV_Init(void); /* 0, or negative with the error set */
void HUX_UDEV_Quit(void);
void HUX_UDEV_Scan(void);                             /* reports every present device as added */
void HUX_UDEV_Poll(void);                             /* reports pending changes without waiting */
int HUX_UDEV_AddCallback(HUX_UDEV_Callback callback); /* 1, or -1 */
void HUX_UDEV_DelCallback(HUX_UDEV_Callback callback);
/* Vendor, product and version of the device with this node; each output is
   left alone when udev does not know it. */
HUX_bool HUX_UDEV_GetProductInfo(const char *device_path, uint16_t *vendor, uint16_t *product, uint16_t *version);
/* A holder's start and subscription in one: 0; -1 with "Could not initialize
   UDEV"; -2 when the subscription failed, with the start undone and the
   error text for the caller to set. HUX_UDEV_Unsubscribe undoes both. */
int HUX_UDEV_Subscribe(HUX_UDEV_Callback callback);
void HUX_UDEV_Unsubscribe(HUX_UDEV_Callback callback);
int HUX_UDEV_LoadLibrary(void);
void HUX_UDEV_UnloadLibrary(void);

/* The function table for the HID layer; takes a reference, which
   HUX_UDEV_ReleaseUdevSyms gives back. */
const HUX_UDEV_Symbols *HUX_UDEV_GetUdevSyms(void);
void HUX_UDEV_ReleaseUdevSyms(void);

/* The layer's record, or NULL while stopped (for tests). */
const HUX_UDEV_State *HUX_UDEV_GetState(void);

#ifdef __cplusplus
}
#endif

#endif
