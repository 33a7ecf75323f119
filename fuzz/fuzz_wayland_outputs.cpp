// What a compositor tells the Wayland driver about its outputs, against the
// compositor the target plays (fuzz_wayland_compositor.h), with the dummy
// video driver holding the displays: outputs announced and removed,
// geometries, modes, scales and xdg-output positions, sizes and names with
// any numbers, and their done events. A registered display keeps a scale
// and sizes that a window's buffer can be made from.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "video/wayland/HUX_waylanddyn.h"
#include "video/wayland/HUX_waylandvideo.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "fuzz_wayland_compositor.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

using fuzz_wayland::ListenerOf;
using fuzz_wayland::Proxy;

enum Kind { kOther, kOutput, kXdgOutput };

int KindOf(const struct wl_interface *interface)
{
    const std::string name = interface->name;
    if (name == "wl_output") return kOutput;
    if (name == "zxdg_output_v1") return kXdgOutput;
    return kOther;
}

Wayland_VideoData video;
Proxy registry{kOther, 1}, xdg_manager{kOther, 3};
std::vector<uint32_t> names;  // the outputs announced and not removed
uint32_t next_name = 1;

// A number as compositors send them, or any.
int32_t Number(FuzzScript &in)
{
    static const int32_t kNumbers[] = {0,    1,    2,     3,     -1,        16,        17,
                                       1080, 1920, 32768, 32769, 100000000, INT32_MAX, INT32_MIN};
    const uint8_t b = in.U8();
    if (b < 0xC0) return kNumbers[b % HUX_arraysize(kNumbers)];
    if (b < 0xE0) return (int32_t)(b - 0xC0) * 120;
    return (int32_t)in.U32();
}

Wayland_OutputData *OutputOf(const Proxy *p)
{
    return (Wayland_OutputData *)p->user_data;
}

void OutputEvent(FuzzScript &in)
{
    Proxy *p = fuzz_wayland::Pick(in, kOutput);
    if (!p) return;
    const wl_output_listener *l = ListenerOf<wl_output_listener>(p);
    struct wl_output *o = (struct wl_output *)p;
    switch (in.U8() % 4) {
    case 0: {
        const int32_t x = Number(in), y = Number(in), pw = Number(in), ph = Number(in), transform = Number(in);
        const std::string model = in.Text(in.U8() % 16);
        l->geometry(p->user_data, o, x, y, pw, ph, 0, "hux", model.c_str(), transform);
        break;
    }
    case 1: {
        const uint32_t flags = in.U8();
        const int32_t w = Number(in), h = Number(in), refresh = Number(in);
        l->mode(p->user_data, o, flags, w, h, refresh);
        break;
    }
    case 2: l->scale(p->user_data, o, Number(in)); break;
    default: l->done(p->user_data, o); break;
    }
}

void XdgOutputEvent(FuzzScript &in)
{
    Proxy *p = fuzz_wayland::Pick(in, kXdgOutput);
    if (!p) return;
    const zxdg_output_v1_listener *l = ListenerOf<zxdg_output_v1_listener>(p);
    zxdg_output_v1 *o = (zxdg_output_v1 *)p;
    switch (in.U8() % 4) {
    case 0: {
        const int32_t x = Number(in), y = Number(in);
        l->logical_position(p->user_data, o, x, y);
        break;
    }
    case 1: {
        const int32_t w = Number(in), h = Number(in);
        l->logical_size(p->user_data, o, w, h);
        break;
    }
    case 2: l->done(p->user_data, o); break;
    default: l->description(p->user_data, o, in.Text(in.U8() % 16).c_str()); break;
    }
}

// Every registered display has a scale and sizes in range.
void CheckDisplays()
{
    for (Wayland_OutputData *o = video.outputs; o; o = o->next) {
        if (o->display_index < 0) continue;
        check(o->scale >= 1.0f / WAYLAND_MAX_SCALE && o->scale <= WAYLAND_MAX_SCALE);
        check(o->mode_width >= 1 && o->mode_width <= WAYLAND_MAX_SIZE);
        check(o->mode_height >= 1 && o->mode_height <= WAYLAND_MAX_SIZE);
        check(o->logical_width >= 1 && o->logical_width <= WAYLAND_MAX_SIZE * (int)WAYLAND_MAX_SCALE);
        check(o->logical_height >= 1 && o->logical_height <= WAYLAND_MAX_SIZE * (int)WAYLAND_MAX_SCALE);
        HUX_DisplayMode mode;
        check(HUX_GetDesktopDisplayMode(o->display_index, &mode) == 0);
        check(mode.w >= 1 && mode.h >= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("HUX_VIDEODRIVER", "dummy", 1);
    check(HUX_Init(HUX_INIT_VIDEO) == 0);
    fuzz_wayland::Install(KindOf, nullptr);
    video.registry = (struct wl_registry *)&registry;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzScript in(data, size);
    // No xdg-output, or its manager at version 1 to 3 (from 3 on the
    // output's own done ends a description).
    const uint8_t xdg = in.U8() % 4;
    xdg_manager.version = xdg;
    video.xdg_output_manager = xdg ? (struct zxdg_output_manager_v1 *)&xdg_manager : nullptr;
    for (int step = 0; step < 128 && in.more(); ++step) {
        switch (in.U8() % 6) {
        case 0:
            if (names.size() < 4) {
                names.push_back(next_name);
                check(Wayland_AddDisplay(&video, next_name++) == 0);
            }
            break;
        case 1:
            if (!names.empty()) {
                const size_t i = in.U8() % names.size();
                Wayland_FreeDisplay(&video, names[i]);
                names.erase(names.begin() + (ptrdiff_t)i);
            }
            break;
        case 2:
        case 3: OutputEvent(in); break;
        case 4: XdgOutputEvent(in); break;
        default: HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT); break;
        }
        CheckDisplays();
    }
    for (uint32_t name : names) Wayland_FreeDisplay(&video, name);
    names.clear();
    check(video.outputs == nullptr);
    check(fuzz_wayland::live.empty());
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
