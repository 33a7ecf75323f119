// The Wayland driver's clipboard, primary selection and drops against a
// compositor the target plays: it puts its own request and proxy functions
// into the driver's libwayland pointers, and one script per input sends the
// device events (offers with any types, selections, drag enter, leave and
// drop, requests to this process's sources) and the bytes each transfer
// delivers. Only live objects are named, as libwayland would.
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "video/wayland/HUX_waylanddyn.h"
#include "video/wayland/HUX_waylandevents.h"
#include "video/wayland/HUX_waylandvideo.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "primary-selection-unstable-v1-client-protocol.h"

namespace {

FuzzScript *script = nullptr;

// ---- proxies --------------------------------------------------------------------

enum Kind { kOther, kDevice, kPrimaryDevice, kOffer, kPrimaryOffer, kSource, kPrimarySource };

struct Proxy {
    Kind kind;
    uint32_t version;
    void *user_data = nullptr;
    const void *listener = nullptr;
};

std::vector<Proxy *> live;  // every proxy the driver holds

Proxy *NewProxy(Kind kind, uint32_t version)
{
    Proxy *p = new Proxy{kind, version};
    live.push_back(p);
    return p;
}

void Forget(Proxy *p)
{
    for (size_t i = 0; i < live.size(); ++i) {
        if (live[i] == p) {
            live.erase(live.begin() + (ptrdiff_t)i);
            delete p;
            return;
        }
    }
    check(!"a proxy the driver does not hold");
}

Kind KindOf(const struct wl_interface *interface)
{
    const std::string name = interface->name;
    if (name == "wl_data_device") return kDevice;
    if (name == "zwp_primary_selection_device_v1") return kPrimaryDevice;
    if (name == "wl_data_source") return kSource;
    if (name == "zwp_primary_selection_source_v1") return kPrimarySource;
    return kOther;
}

// The next transfer's bytes go into the pipe at once; its end is closed.
void Deliver(int fd)
{
    const std::string bytes = script->Text(script->U8() * 16u);
    if (!bytes.empty()) check(write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size());
}

struct wl_proxy *MarshalFlags(struct wl_proxy *proxy, uint32_t opcode, const struct wl_interface *interface,
                              uint32_t version, uint32_t flags, ...)
{
    Proxy *p = (Proxy *)proxy;
    va_list args;
    va_start(args, flags);
    const bool receive = (p->kind == kOffer && opcode == WL_DATA_OFFER_RECEIVE) ||
        (p->kind == kPrimaryOffer && opcode == ZWP_PRIMARY_SELECTION_OFFER_V1_RECEIVE);
    if (receive) {
        const char *mime = va_arg(args, const char *);
        const int fd = va_arg(args, int);
        check(mime != NULL);
        Deliver(fd);
    }
    va_end(args);
    Proxy *made = interface ? NewProxy(KindOf(interface), version) : nullptr;
    if (flags & WL_MARSHAL_FLAG_DESTROY) Forget(p);
    return (struct wl_proxy *)made;
}

int AddListener(struct wl_proxy *proxy, void (**implementation)(void), void *data)
{
    Proxy *p = (Proxy *)proxy;
    check(p->listener == nullptr);
    p->listener = (const void *)implementation;
    p->user_data = data;
    return 0;
}

void *GetUserData(struct wl_proxy *proxy)
{
    return ((Proxy *)proxy)->user_data;
}
void SetUserData(struct wl_proxy *proxy, void *data)
{
    ((Proxy *)proxy)->user_data = data;
}
uint32_t GetVersion(struct wl_proxy *proxy)
{
    return ((Proxy *)proxy)->version;
}
void Destroy(struct wl_proxy *proxy)
{
    Forget((Proxy *)proxy);
}
int Flush(struct wl_display *)
{
    return 0;
}

// ---- the driver's records ---------------------------------------------------------

HUX_VideoDevice device;
Wayland_VideoData video;
Wayland_Input input;
Proxy seat{kOther, 7}, manager{kOther, 3}, primary_manager{kOther, 1}, display{kOther, 1};

// A live proxy of the kind, or NULL when there is none or the script says so.
Proxy *Pick(Kind kind)
{
    std::vector<Proxy *> of;
    for (Proxy *p : live) {
        if (p->kind == kind) of.push_back(p);
    }
    const uint8_t b = script->U8();
    if (of.empty() || b == 0xFF) return nullptr;
    return of[b % of.size()];
}

const char *const kMimes[] = {
    "text/plain;charset=utf-8", "text/uri-list", "text/plain", "TEXT", "UTF8_STRING", "STRING", "image/png", ""};

std::string Mime()
{
    const uint8_t b = script->U8();
    if (b < sizeof(kMimes) / sizeof(kMimes[0])) return kMimes[b];
    return script->Text(b % 32);  // any bytes up to a NUL, as libwayland hands strings
}

void Offer(bool primary)
{
    Proxy *dev = Pick(primary ? kPrimaryDevice : kDevice);
    if (!dev) return;
    Proxy *offer = NewProxy(primary ? kPrimaryOffer : kOffer, 1 + script->U8() % 3);
    if (primary) {
        ((const zwp_primary_selection_device_v1_listener *)dev->listener)
            ->data_offer(dev->user_data, (zwp_primary_selection_device_v1 *)dev,
                         (zwp_primary_selection_offer_v1 *)offer);
    } else {
        ((const wl_data_device_listener *)dev->listener)
            ->data_offer(dev->user_data, (wl_data_device *)dev, (wl_data_offer *)offer);
    }
}

void OfferType(bool primary)
{
    Proxy *offer = Pick(primary ? kPrimaryOffer : kOffer);
    if (!offer || !offer->listener) return;
    const std::string mime = Mime();
    if (primary) {
        ((const zwp_primary_selection_offer_v1_listener *)offer->listener)
            ->offer(offer->user_data, (zwp_primary_selection_offer_v1 *)offer, mime.c_str());
    } else {
        ((const wl_data_offer_listener *)offer->listener)
            ->offer(offer->user_data, (wl_data_offer *)offer, mime.c_str());
    }
}

void DeviceEvent()
{
    Proxy *dev = Pick(kDevice);
    if (!dev) return;
    const wl_data_device_listener *l = (const wl_data_device_listener *)dev->listener;
    wl_data_device *d = (wl_data_device *)dev;
    switch (script->U8() % 5) {
    case 0: l->selection(dev->user_data, d, (wl_data_offer *)Pick(kOffer)); break;
    case 1:
        l->enter(dev->user_data, d, script->U8(), NULL, wl_fixed_from_int(1), wl_fixed_from_int(1),
                 (wl_data_offer *)Pick(kOffer));
        break;
    case 2: l->leave(dev->user_data, d); break;
    case 3: l->motion(dev->user_data, d, 1, 0, 0); break;
    default: l->drop(dev->user_data, d); break;
    }
}

void PrimarySelection()
{
    Proxy *dev = Pick(kPrimaryDevice);
    if (!dev) return;
    ((const zwp_primary_selection_device_v1_listener *)dev->listener)
        ->selection(dev->user_data, (zwp_primary_selection_device_v1 *)dev,
                    (zwp_primary_selection_offer_v1 *)Pick(kPrimaryOffer));
}

// A request to one of this process's sources: what it writes is its text or nothing.
void SourceEvent(bool primary, const std::string &text)
{
    Proxy *src = Pick(primary ? kPrimarySource : kSource);
    if (!src) return;
    const uint8_t what = script->U8();
    if (what & 1) {
        if (primary) {
            ((const zwp_primary_selection_source_v1_listener *)src->listener)
                ->cancelled(src->user_data, (zwp_primary_selection_source_v1 *)src);
        } else {
            ((const wl_data_source_listener *)src->listener)->cancelled(src->user_data, (wl_data_source *)src);
        }
        return;
    }
    int fds[2];
    check(pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0);
    const std::string mime = Mime();
    if (primary) {
        ((const zwp_primary_selection_source_v1_listener *)src->listener)
            ->send(src->user_data, (zwp_primary_selection_source_v1 *)src, mime.c_str(), fds[1]);
    } else {
        ((const wl_data_source_listener *)src->listener)
            ->send(src->user_data, (wl_data_source *)src, mime.c_str(), fds[1]);
    }
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) got.append(buf, (size_t)n);
    close(fds[0]);
    check(got.empty() || got == text);
}

void ReadText(bool primary)
{
    char *text = primary ? Wayland_GetPrimarySelectionText(&device) : Wayland_GetClipboardText(&device);
    check(text != NULL);
    HUX_free(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    check(HUX_InitSubSystem(HUX_INIT_EVENTS) == 0);
    HUX_EventState(HUX_DROPFILE, HUX_ENABLE);
    check(HUX_WAYLAND_LoadSymbols());
    WAYLAND_wl_proxy_marshal_flags = MarshalFlags;
    WAYLAND_wl_proxy_add_listener = AddListener;
    WAYLAND_wl_proxy_get_user_data = GetUserData;
    WAYLAND_wl_proxy_set_user_data = SetUserData;
    WAYLAND_wl_proxy_get_version = GetVersion;
    WAYLAND_wl_proxy_destroy = Destroy;
    WAYLAND_wl_display_flush = Flush;
    device.driverdata = &video;
    video.display = (struct wl_display *)&display;
    video.seat_input = &input;
    video.data_device_manager = (struct wl_data_device_manager *)&manager;
    video.primary_selection_device_manager = (struct zwp_primary_selection_device_manager_v1 *)&primary_manager;
    input.video_data = &video;
    input.seat = (struct wl_seat *)&seat;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzScript in(data, size);
    script = &in;
    Wayland_CreateDataDevice(&video);
    Wayland_CreatePrimarySelectionDevice(&video);
    std::string texts[2];
    for (int step = 0; step < 256 && in.more(); ++step) {
        const uint8_t op = in.U8();
        const bool primary = op & 0x80;
        switch (op % 10) {
        case 0: Offer(primary); break;
        case 1: OfferType(primary); break;
        case 2: DeviceEvent(); break;
        case 3: PrimarySelection(); break;
        case 4: ReadText(primary); break;
        case 5: (primary ? Wayland_HasPrimarySelectionText : Wayland_HasClipboardText)(&device); break;
        case 6: {
            const std::string text = in.Text(in.U8() % 64);
            if ((primary ? Wayland_SetPrimarySelectionText : Wayland_SetClipboardText)(&device, text.c_str()) == 0) {
                texts[primary] = text.c_str();
            }
            break;
        }
        case 7: SourceEvent(primary, texts[primary]); break;
        case 8: Wayland_SetInputSerial(&input, in.U8()); break;
        default: HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT); break;
        }
    }
    Wayland_DestroyDataDevices(&input);
    // The driver destroyed all it made; what the compositor announced and
    // nobody took up goes with the connection.
    for (Proxy *p : live) check(p->kind == kOffer || p->kind == kPrimaryOffer);
    while (!live.empty()) Forget(live.back());
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    script = nullptr;
    return 0;
}
