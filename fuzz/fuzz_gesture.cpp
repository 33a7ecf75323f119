// Gesture templates read from arbitrary bytes in a memory stream, into one
// device or into every device; a stroke is then matched against whatever was
// read and everything is written back. The first byte picks the target and
// whether the rest is the stream itself or a pattern repeated to a length
// the second byte gives (so that short inputs make whole templates too).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "HUX_internal.h"
#include "events/HUX_touch_c.h"

namespace {

void check(bool ok)
{
    if (!ok) abort();
}

// A closed stroke with enough points to be matched.
void DrawStroke(HUX_TouchID touch)
{
    HUX_SendTouch(touch, 1, NULL, HUX_TRUE, 0.2f, 0.2f, 1.0f);
    for (int i = 1; i <= 80; ++i) {
        const float t = (float)i / 80.0f;
        const float x = t < 0.5f ? 0.2f + t : 0.7f - (t - 0.5f);
        const float y = t < 0.5f ? 0.2f + t * t : 0.45f - (t - 0.5f) * 0.5f;
        HUX_SendTouchMotion(touch, 1, NULL, x, y, 1.0f);
    }
    HUX_SendTouch(touch, 1, NULL, HUX_FALSE, 0.2f, 0.2f, 1.0f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    HUX_SetHint("HUX_TOUCH_MOUSE_EVENTS", "0");
    return HUX_InitSubSystem(HUX_INIT_EVENTS);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 0x7FFFFFFF) {
        return 0;
    }
    const HUX_TouchID targets[] = {1, 2, -1, 3};
    const HUX_TouchID target = targets[data[0] % 4];
    HUX_AddTouch(1, HUX_TOUCH_DEVICE_DIRECT, "screen");
    HUX_AddTouch(2, HUX_TOUCH_DEVICE_DIRECT, "pad");

    const uint8_t *bytes = data + 1;
    size_t length = size - 1;
    uint8_t *tiled = NULL;
    if ((data[0] & 4) && size > 2) {
        length = (size_t)data[1] * 40;
        tiled = (uint8_t *)malloc(length + 1);
        check(tiled != NULL);
        for (size_t i = 0; i < length; ++i) {
            tiled[i] = data[2 + i % (size - 2)];
        }
        bytes = tiled;
    }

    /* No bytes make no stream, and no stream loads nothing. */
    HUX_RWops *src = HUX_RWFromConstMem(bytes, (int)length);
    const int loaded = HUX_LoadDollarTemplates(target, src);
    if (src) {
        HUX_RWclose(src);
    }
    free(tiled);
    const int whole = (int)(length / 512);
    if (!src) {
        check(loaded == 0);
    } else if (target == 3) {
        check(loaded == -1);
    } else {
        check(loaded == (whole > 0 ? whole : -1));
    }

    DrawStroke(1);
    DrawStroke(2);

    // Everything read is written back whole.
    const size_t capacity = (size_t)(whole * 2 + 2) * 512;
    void *out = malloc(capacity);
    check(out != NULL);
    HUX_RWops *dst = HUX_RWFromMem(out, (int)capacity);
    const int saved = HUX_SaveAllDollarTemplates(dst);
    check(saved == (int)(HUX_RWtell(dst) / 512));
    HUX_RWclose(dst);
    free(out);

    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    HUX_TouchQuit();
    return 0;
}
