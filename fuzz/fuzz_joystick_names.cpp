// Device strings as controllers report them: the display name built from a
// vendor and a product name, and the controller-kind override hint. The name
// is never longer than its parts, holds no run of spaces and no space at
// either end, and nothing leaks.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "HUX_internal.h"
#include "joystick/HUX_joystick_c.h"
#include "joystick/controller_type.h"

namespace {

void check(bool ok)
{
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    // Ids from a small set, so that both named and unnamed table rows come up.
    const uint16_t vendor = (uint16_t)(data[0] & 1 ? 0x045E : data[0] << 4);
    const uint16_t product = (uint16_t)(data[1] & 1 ? 0x02FF : data[1]);
    data += 2;
    size -= 2;

    // Vendor name, product name and hint, split at NUL bytes.
    char *text = (char *)HUX_malloc(size + 3);
    if (!text) return 0;
    memcpy(text, data, size);
    memset(text + size, 0, 3);
    const char *vendor_name = text;
    const char *product_name = vendor_name + strlen(vendor_name) + 1;
    const char *hint = product_name + strlen(product_name) + 1;

    const int before = HUX_GetNumAllocations();
    char *name = HUX_CreateJoystickName(vendor, product, vendor_name, product_name);
    if (name) {
        const size_t len = strlen(name);
        // A name made from the strings: the product name has more than spaces.
        if (!GuessControllerName(vendor, product) && product_name[strspn(product_name, " ")]) {
            check(len <= strlen(vendor_name) + 1 + strlen(product_name));
            check(!strstr(name, "  "));
            check(len == 0 || (name[0] != ' ' && name[len - 1] != ' '));
        }
        HUX_free(name);
    }
    check(HUX_GetNumAllocations() == before);

    HUX_SetHint("HUX_GAMECONTROLLERTYPE", hint);
    const EControllerType kind = GuessControllerType(vendor, product);
    check(kind >= k_eControllerType_Steam && kind <= k_eControllerType_XInputPS4);
    HUX_ClearHints();

    HUX_free(text);
    return 0;
}
