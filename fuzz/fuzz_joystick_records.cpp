// Records from a joystick node as the Linux driver reads them: input_event
// records from an event node, or js_event records from a joydev node in the
// classic mode, fed through the kernel-call table. The first byte picks the
// mode and the correction hints. Reading never fails, the state stays in
// range, and the node is closed again. libudev is a fake over the same
// nodes, so that no start of the subsystem walks the machine's devices.
#include <stdint.h>
#include <stdlib.h>

#include "../tests/common/hux_fake_kernel.h"
#define HUX_FAKE_UDEV_FUNCTIONS
#include "../tests/common/hux_fake_udev.h"
#include "HUX_internal.h"

namespace {

void check(bool ok)
{
    if (!ok) abort();
}

void AddNodes(hux_test::FakeKernel &kernel)
{
    hux_test::FakeNode &pad = kernel.AddGamepad("event0");
    pad.Abs(ABS_HAT1X, -32768, 32767).Abs(ABS_HAT1Y, -32768, 32767).Abs(ABS_THROTTLE, 0, 0);
    pad.Abs(ABS_HAT2X, -100, 100, 0, 10).Rel(REL_X).Rel(REL_Y).Key(KEY_A).Key(BTN_TRIGGER_HAPPY40);

    std::vector<uint16_t> buttons;
    for (int i = 0; i < 12; ++i) buttons.push_back((uint16_t)(i < 11 ? BTN_SOUTH + i : KEY_MAX));
    kernel.AddJoydev("js0", {ABS_X, ABS_Y, ABS_HAT0X, ABS_HAT0Y, ABS_HAT3Y, ABS_MAX}, buttons);
}

/* The subsystem runs across inputs and restarts only when the mode changes. */
hux_test::FakeKernel *kernel = NULL;
hux_test::FakeUdev *fake_udev = NULL;
int running_mode = -1;

void StartInMode(int classic)
{
    if (running_mode >= 0) {
        HUX_Quit();
    }
    HUX_SetHint("HUX_JOYSTICK_DISABLE_UDEV", "1");
    HUX_SetHint("HUX_LINUX_JOYSTICK_CLASSIC", classic ? "1" : "0");
    check(HUX_InitSubSystem(HUX_INIT_JOYSTICK) == 0);
    check(HUX_NumJoysticks() == 1);
    running_mode = classic;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    if (!kernel) {
        kernel = new hux_test::FakeKernel;
        fake_udev = new hux_test::FakeUdev(*kernel);
        AddNodes(*kernel);
    }
    if ((mode & 1) != running_mode) StartInMode(mode & 1);

    /* Read at each open. */
    HUX_SetHint("HUX_LINUX_JOYSTICK_DEADZONES", mode & 2 ? "1" : "0");
    HUX_SetHint("HUX_LINUX_HAT_DEADZONES", mode & 4 ? "1" : "0");
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    check(joystick != NULL);

    /* Whole records and a cut one at the end, in two reads' worth each. */
    hux_test::FakeNode &node = *kernel->Find(mode & 1 ? "/dev/input/js0" : "/dev/input/event0");
    const size_t half = (size - 1) / 2;
    node.pending.assign((const char *)data + 1, half);
    HUX_JoystickUpdate();
    node.pending.assign((const char *)data + 1 + half, size - 1 - half);
    HUX_JoystickUpdate();
    check(node.pending.empty());

    for (int i = 0; i < HUX_JoystickNumHats(joystick); ++i) {
        const uint8_t hat = HUX_JoystickGetHat(joystick, i);
        check(hat == HUX_HAT_CENTERED || hat == HUX_HAT_UP || hat == HUX_HAT_RIGHT || hat == HUX_HAT_DOWN ||
              hat == HUX_HAT_LEFT || hat == HUX_HAT_RIGHTUP || hat == HUX_HAT_RIGHTDOWN || hat == HUX_HAT_LEFTUP ||
              hat == HUX_HAT_LEFTDOWN);
    }
    for (int i = 0; i < HUX_JoystickNumButtons(joystick); ++i) {
        check(HUX_JoystickGetButton(joystick, i) <= 1);
    }
    HUX_JoystickClose(joystick);
    check(node.open_fds == 0);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
