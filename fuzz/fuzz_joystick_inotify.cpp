// The Linux joystick driver's inotify watch on /dev/input, on one read of
// arbitrary bytes from a scripted kernel that has two pads (event0, event1)
// and a keyboard (event2). Each run starts with both pads listed; afterwards
// the list is what the whole records of the read make of it: a name's
// first added or removed bit lists or drops its pad.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <set>
#include <string>

#include "../tests/common/hux_fake_kernel.h"
#include "HUX_internal.h"
#include "fuzz_check.h"

namespace {

const std::string kPads[] = {"/dev/input/event0", "/dev/input/event1"};

struct Rig {
    hux_test::FakeKernel kernel;
    Rig()
    {
        kernel.AddGamepad("event0");
        kernel.AddGamepad("event1", 0x1234, 0x5679);
        kernel.Add("event2").Key(KEY_A).Key(KEY_B).Key(KEY_ESC);
        HUX_SetHint("HUX_JOYSTICK_DISABLE_UDEV", "1");
        HUX_SetHint("HUX_JOYSTICK_HIDAPI", "0");
        check(HUX_InitSubSystem(HUX_INIT_JOYSTICK) == 0);
    }
};

std::set<std::string> Listed()
{
    std::set<std::string> paths;
    for (int i = 0; i < HUX_NumJoysticks(); ++i) paths.insert(HUX_JoystickPathForIndex(i));
    return paths;
}

// The pads listed after the records of one read, as the kernel lays them out.
std::set<std::string> Expected(const uint8_t *data, size_t size)
{
    std::set<std::string> listed(std::begin(kPads), std::end(kPads));
    for (size_t at = 0; size - at >= sizeof(inotify_event);) {
        inotify_event e;
        memcpy(&e, data + at, sizeof(e));
        if (e.len > size - at - sizeof(e)) break;
        const char *name = (const char *)data + at + sizeof(e);
        const std::string path = "/dev/input/" + std::string(name, strnlen(name, e.len));
        at += sizeof(e) + e.len;
        if (e.len == 0 || (path != kPads[0] && path != kPads[1])) continue;
        if (e.mask & (IN_CREATE | IN_MOVED_TO | IN_ATTRIB)) {
            listed.insert(path);
        } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
            listed.erase(path);
        }
    }
    return listed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096) return 0;  // one read's worth
    static Rig *rig = new Rig;
    hux_test::FakeKernel &kernel = rig->kernel;

    kernel.inotify_raw = false;
    kernel.Inotify(IN_CREATE, "event0");
    kernel.Inotify(IN_CREATE, "event1");
    HUX_JoystickUpdate();
    check(Listed() == std::set<std::string>(std::begin(kPads), std::end(kPads)));

    kernel.inotify_raw = true;
    kernel.InotifyBytes(std::string((const char *)data, size));
    HUX_JoystickUpdate();
    check(Listed() == Expected(data, size));
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
