/* Raw HID devices: the list, and the strings of each device that opens. */
#include <stdio.h>
#include <wchar.h>

#include "HUX.h"

int main(void)
{
    HUX_hid_device_info *devices, *info;
    int count = 0;

    if (HUX_hid_init() < 0) {
        printf("no HID layer: %s\n", HUX_GetError());
        return 1;
    }
    /* 0, 0 lists every device; the list is the caller's to free. */
    devices = HUX_hid_enumerate(0, 0);
    for (info = devices; info; info = info->next) {
        HUX_hid_device *device = HUX_hid_open_path(info->path, 0);
        wchar_t product[128] = L"";
        if (device) {
            HUX_hid_get_product_string(device, product, 128);
            HUX_hid_close(device);
        }
        printf("%04x:%04x %ls (%s)\n", info->vendor_id, info->product_id, product, device ? "opened" : "not opened");
        count++;
    }
    HUX_hid_free_enumeration(devices);
    printf("%d HID device(s)\n", count);
    return HUX_hid_exit() == 0 ? 0 : 1;
}
