// The Wayland driver's clipboard, primary selection and drops against a
// compositor the target plays (fuzz_wayland_compositor.h): one script per
// input sends the device events (offers with any types, up to hundreds,
// selections, drag enter, leave and drop, requests to this process's
// sources) and the bytes each transfer delivers, at once or in pieces from a
// slow peer that moves the tick clock. A text read is the bytes sent when
// they came within the transfer's deadline, else nothing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "timer/HUX_timer_c.h"
#include "video/wayland/HUX_waylanddyn.h"
#include "video/wayland/HUX_waylandevents.h"
#include "video/wayland/HUX_waylandvideo.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "fuzz_wayland_compositor.h"
#include "primary-selection-unstable-v1-client-protocol.h"

namespace {

using fuzz_wayland::ListenerOf;
using fuzz_wayland::Proxy;

FuzzScript *script = nullptr;

// ---- proxies --------------------------------------------------------------------

enum Kind { kOther, kDevice, kPrimaryDevice, kOffer, kPrimaryOffer, kSource, kPrimarySource };

int KindOf(const struct wl_interface *interface)
{
    const std::string name = interface->name;
    if (name == "wl_data_device") return kDevice;
    if (name == "zwp_primary_selection_device_v1") return kPrimaryDevice;
    if (name == "wl_data_source") return kSource;
    if (name == "zwp_primary_selection_source_v1") return kPrimarySource;
    return kOther;
}

Proxy *Pick(Kind kind)
{
    return fuzz_wayland::Pick(*script, kind);
}

// ---- transfers --------------------------------------------------------------------

// The tick clock of the run, which only a slow peer moves, as its pieces come.
constexpr uint64_t START_MS = 1000000;
// A transfer may take this long (the driver's deadline).
constexpr uint64_t TRANSFER_MS = 5000;

// The last transfer delivered: its bytes, and whether they all came in time.
struct Transfer {
    bool delivered = false;
    std::string bytes;
    bool in_time = true;
} last;

// A slow peer: each piece after the clock moved by its delay, the next once
// the driver has read it; then the end of the pipe.
struct Piece {
    uint64_t delay_ms;
    std::string bytes;
};
std::thread trickler;

void Trickle(int fd, std::vector<Piece> pieces)
{
    for (const Piece &piece : pieces) {
        HUX_TicksSetTestClock(HUX_TRUE, HUX_GetTicks64() + piece.delay_ms);
        if (!piece.bytes.empty() && write(fd, piece.bytes.data(), piece.bytes.size()) < 0) break;
        int queued = 1;
        while (ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) {
            struct pollfd p = {fd, 0, 0};
            if (poll(&p, 1, 1) > 0 && (p.revents & (POLLERR | POLLHUP))) break;
        }
    }
    close(fd);
}

void JoinTrickler()
{
    if (trickler.joinable()) trickler.join();
}

// The next transfer's bytes: at once, or (length byte 0xFF) in pieces from
// a slow peer. Its end is closed when they are written.
void Deliver(int fd)
{
    JoinTrickler();
    last = Transfer{};
    last.delivered = true;
    const uint8_t length = script->U8();
    if (length != 0xFF) {
        last.bytes = script->Text(length * 16u);
        if (!last.bytes.empty()) check(write(fd, last.bytes.data(), last.bytes.size()) == (ssize_t)last.bytes.size());
        return;
    }
    std::vector<Piece> pieces(1 + script->U8() % 8);
    uint64_t waited = 0;
    for (Piece &piece : pieces) {
        piece.delay_ms = script->U8() * 40u;
        piece.bytes = script->Text(script->U8() % 64);
        waited += piece.delay_ms;
        last.bytes += piece.bytes;
    }
    last.in_time = waited < TRANSFER_MS;
    const int kept = dup(fd);
    check(kept >= 0);
    trickler = std::thread(Trickle, kept, std::move(pieces));
}

void OnRequest(Proxy *p, uint32_t opcode, va_list args)
{
    const bool receive = (p->kind == kOffer && opcode == WL_DATA_OFFER_RECEIVE) ||
        (p->kind == kPrimaryOffer && opcode == ZWP_PRIMARY_SELECTION_OFFER_V1_RECEIVE);
    if (receive) {
        const char *mime = va_arg(args, const char *);
        const int fd = va_arg(args, int);
        check(mime != NULL);
        Deliver(fd);
    }
}

// ---- the driver's records ---------------------------------------------------------

HUX_VideoDevice device;
Wayland_VideoData video;
Wayland_Input input;
Proxy seat{kOther, 7}, manager{kOther, 3}, primary_manager{kOther, 1}, display{kOther, 1};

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
    Proxy *offer = fuzz_wayland::NewProxy(primary ? kPrimaryOffer : kOffer, 1 + script->U8() % 3);
    if (primary) {
        ((const zwp_primary_selection_device_v1_listener *)dev->listener)
            ->data_offer(dev->user_data, (zwp_primary_selection_device_v1 *)dev,
                         (zwp_primary_selection_offer_v1 *)offer);
    } else {
        ((const wl_data_device_listener *)dev->listener)
            ->data_offer(dev->user_data, (wl_data_device *)dev, (wl_data_offer *)offer);
    }
}

void SendType(Proxy *offer, bool primary, const char *mime)
{
    if (primary) {
        ListenerOf<zwp_primary_selection_offer_v1_listener>(offer)->offer(
            offer->user_data, (zwp_primary_selection_offer_v1 *)offer, mime);
    } else {
        ListenerOf<wl_data_offer_listener>(offer)->offer(offer->user_data, (wl_data_offer *)offer, mime);
    }
}

// One type, or (type byte 0xFE) hundreds of them.
void OfferType(bool primary)
{
    Proxy *offer = Pick(primary ? kPrimaryOffer : kOffer);
    if (!offer || !offer->listener) return;
    if (script->U8() == 0xFE) {
        for (int i = 0; i < 600; ++i) SendType(offer, primary, ("x/" + std::to_string(i)).c_str());
        return;
    }
    SendType(offer, primary, Mime().c_str());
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

// A text read is what the compositor sent (up to its first NUL) or nothing,
// and nothing when the peer took longer than the deadline.
void ReadText(bool primary)
{
    last.delivered = false;
    char *text = primary ? Wayland_GetPrimarySelectionText(&device) : Wayland_GetClipboardText(&device);
    check(text != NULL);
    if (last.delivered) {
        JoinTrickler();
        check(text[0] == '\0' || (last.in_time && strcmp(text, last.bytes.c_str()) == 0));
    }
    HUX_free(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    signal(SIGPIPE, SIG_IGN);  // a slow peer's pipe closed by the driver
    check(HUX_InitSubSystem(HUX_INIT_EVENTS) == 0);
    HUX_EventState(HUX_DROPFILE, HUX_ENABLE);
    HUX_TicksSetTestClock(HUX_TRUE, START_MS);
    fuzz_wayland::Install(KindOf, OnRequest);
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
        JoinTrickler();
    }
    Wayland_DestroyDataDevices(&input);
    // The driver destroyed all it made; what the compositor announced and
    // nobody took up goes with the connection.
    for (Proxy *p : fuzz_wayland::live) check(p->kind == kOffer || p->kind == kPrimaryOffer);
    fuzz_wayland::ForgetAll();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    script = nullptr;
    return 0;
}
