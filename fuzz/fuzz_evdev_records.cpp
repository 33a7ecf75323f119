// Records from keyboards, mice and touch devices as the evdev layer reads
// them, fed through the kernel-call table, with text typed through a
// console whose keymaps hold entries of every key type. The first byte picks
// the device; every 8 bytes after it are one record (type, code, value in
// the machine's order), and a shorter rest is a cut record. Like the kernel,
// the device passes on only what it declares. Reading never fails, every
// record is read, and the text state is empty after each key.
#include <stdint.h>
#include <string.h>

#include "../tests/common/hux_fake_kernel.h"
#define HUX_FAKE_UDEV_FUNCTIONS
#include "../tests/common/hux_fake_udev.h"
#include "HUX_internal.h"
#include "core/linux/HUX_evdev.h"
#include "fuzz_check.h"

namespace {

struct Devices {
    hux_test::FakeKernel kernel;
    hux_test::FakeUdev udev{kernel};
    std::vector<hux_test::FakeNode *> nodes;
};
Devices *devices = NULL;

void Declare(hux_test::FakeNode &n, int type, int first, int last)
{
    for (int code = first; code <= last; ++code) n.Set(type, code);
}

void AddDevices(Devices &d)
{
    hux_test::FakeNode &keyboard = d.kernel.Add("event0");
    Declare(keyboard, EV_KEY, 1, 0x2FF);
    keyboard.properties["ID_INPUT_KEY"] = "1";

    hux_test::FakeNode &mouse = d.kernel.Add("event1");
    Declare(mouse, EV_KEY, BTN_LEFT, BTN_TASK);
    Declare(mouse, EV_REL, REL_X, REL_HWHEEL_HI_RES);
    mouse.properties["ID_INPUT_MOUSE"] = "1";

    hux_test::FakeNode &plain_mouse = d.kernel.Add("event2");
    Declare(plain_mouse, EV_KEY, BTN_LEFT, BTN_MIDDLE);
    plain_mouse.Rel(REL_X).Rel(REL_Y).Rel(REL_WHEEL).Rel(REL_HWHEEL);
    plain_mouse.properties["ID_INPUT_MOUSE"] = "1";

    hux_test::FakeNode &tablet = d.kernel.Add("event3");
    tablet.Key(BTN_LEFT).Abs(ABS_X, 0, 32767).Abs(ABS_Y, 0, 32767);
    tablet.properties["ID_INPUT_MOUSE"] = "1";

    hux_test::FakeNode &touch = d.kernel.Add("event4");
    touch.name = "Fuzz Touch";
    touch.Key(BTN_TOUCH).Abs(ABS_X, 0, 1000).Abs(ABS_Y, 0, 1000).Abs(ABS_MT_SLOT, 0, 3);
    touch.Abs(ABS_MT_TRACKING_ID, 0, 65535).Abs(ABS_MT_POSITION_X, -100, 100).Abs(ABS_MT_POSITION_Y, 0, 0);
    touch.Abs(ABS_MT_PRESSURE, 0, 255);
    touch.properties["ID_INPUT_TOUCHSCREEN"] = "1";

    hux_test::FakeNode &single = d.kernel.Add("event5");
    single.name = "Fuzz Single Touch";
    single.Key(BTN_TOUCH).Abs(ABS_X, INT32_MIN, INT32_MAX).Abs(ABS_Y, 10, 20).Abs(ABS_MT_SLOT, 0, 0);
    single.Abs(ABS_MT_PRESSURE, 5, 5);
    single.properties["ID_INPUT_TOUCHSCREEN"] = "1";

    for (auto &n : d.kernel.nodes()) d.nodes.push_back(n.get());

    /* Maps 0 to 15 and a few above; every key type in each. */
    hux_test::FakeConsole &console = d.kernel.AddConsole();
    uint32_t seed = 12345;
    for (int table : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 64, 255}) {
        std::array<uint16_t, 256> &map = console.Map(table);
        for (int key = 0; key < 256; ++key) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t r = seed >> 8;
            map[key] = r & 0x100000 ? (uint16_t)(r & 0xFFFF) : (uint16_t)(0xF000 | (r & 0xFFF));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    if (!devices) {
        devices = new Devices;
        AddDevices(*devices);
        HUX_SetHint("HUX_VIDEODRIVER", "evdev");
        HUX_SetHint("HUX_NO_SIGNAL_HANDLERS", "1");
        check(HUX_InitSubSystem(HUX_INIT_VIDEO) == 0);
        check(HUX_EVDEV_GetState() && HUX_EVDEV_GetState()->devices.count == (int)devices->nodes.size());
        check(HUX_EVDEV_GetState()->kbd && HUX_EVDEV_GetState()->kbd->key_maps[255]);
        HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
    }
    hux_test::FakeNode &node = *devices->nodes[data[0] % devices->nodes.size()];

    size_t offset = 1;
    for (; offset + 8 <= size; offset += 8) {
        input_event e{};
        memcpy(&e.type, data + offset, 2);
        memcpy(&e.code, data + offset + 2, 2);
        memcpy(&e.value, data + offset + 4, 4);
        if (e.type == EV_SYN || (e.type < EV_CNT && e.code < KEY_CNT && node.Has(e.type, e.code))) {
            node.pending.append((const char *)&e, sizeof(e));
        }
    }
    node.pending.append((const char *)data + offset, size - offset);

    HUX_PumpEvents();
    check(node.pending.empty());
    const HUX_EVDEV_State *state = HUX_EVDEV_GetState();
    check(state->kbd->text_len == 0);
    check(state->devices.count == (int)devices->nodes.size() && HUX_GetNumTouchDevices() == 2);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
