// The compositor the Wayland targets play: their own request and proxy
// functions in the driver's libwayland pointers. Every proxy the driver
// holds is a record of a kind the target names from its interface; the
// target sees each request, and names only live proxies in the events it
// sends, as libwayland would.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <vector>

#include "HUX_internal.h"
#include "video/wayland/HUX_waylanddyn.h"
#include "fuzz_check.h"
#include "fuzz_script.h"

namespace fuzz_wayland {

struct Proxy {
    int kind;
    uint32_t version;
    void *user_data = nullptr;
    const void *listener = nullptr;
    const char *const *tag = nullptr;
};

// Every proxy the driver holds.
inline std::vector<Proxy *> live;

// The kind of the proxy a request makes, from its interface; what the
// target does with each request (its proxy, opcode and arguments).
inline int (*kind_of)(const struct wl_interface *interface) = nullptr;
inline void (*on_request)(Proxy *proxy, uint32_t opcode, va_list args) = nullptr;

inline Proxy *NewProxy(int kind, uint32_t version)
{
    Proxy *p = new Proxy{kind, version};
    live.push_back(p);
    return p;
}

inline void Forget(Proxy *p)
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

inline void ForgetAll()
{
    while (!live.empty()) Forget(live.back());
}

// A live proxy of the kind, or NULL when there is none or the script says so.
inline Proxy *Pick(FuzzScript &script, int kind)
{
    std::vector<Proxy *> of;
    for (Proxy *p : live) {
        if (p->kind == kind) of.push_back(p);
    }
    const uint8_t b = script.U8();
    if (of.empty() || b == 0xFF) return nullptr;
    return of[b % of.size()];
}

// The listener the driver gave the proxy, as its table.
template <typename Listener>
const Listener *ListenerOf(const Proxy *p)
{
    check(p->listener != nullptr);
    return (const Listener *)p->listener;
}

namespace detail {

inline struct wl_proxy *MarshalFlags(struct wl_proxy *proxy, uint32_t opcode, const struct wl_interface *interface,
                                     uint32_t version, uint32_t flags, ...)
{
    Proxy *p = (Proxy *)proxy;
    if (on_request) {
        va_list args;
        va_start(args, flags);
        on_request(p, opcode, args);
        va_end(args);
    }
    Proxy *made = interface ? NewProxy(kind_of ? kind_of(interface) : 0, version) : nullptr;
    if (flags & WL_MARSHAL_FLAG_DESTROY) Forget(p);
    return (struct wl_proxy *)made;
}

inline int AddListener(struct wl_proxy *proxy, void (**implementation)(void), void *data)
{
    Proxy *p = (Proxy *)proxy;
    check(p->listener == nullptr);
    p->listener = (const void *)implementation;
    p->user_data = data;
    return 0;
}

inline void *GetUserData(struct wl_proxy *proxy)
{
    return ((Proxy *)proxy)->user_data;
}

inline void SetUserData(struct wl_proxy *proxy, void *data)
{
    ((Proxy *)proxy)->user_data = data;
}

inline uint32_t GetVersion(struct wl_proxy *proxy)
{
    return ((Proxy *)proxy)->version;
}

inline void SetTag(struct wl_proxy *proxy, const char *const *tag)
{
    ((Proxy *)proxy)->tag = tag;
}

inline const char *const *GetTag(struct wl_proxy *proxy)
{
    return ((Proxy *)proxy)->tag;
}

inline void Destroy(struct wl_proxy *proxy)
{
    Forget((Proxy *)proxy);
}

inline int Flush(struct wl_display *)
{
    return 0;
}

}  // namespace detail

// Loads the driver's libraries and puts the compositor in their place.
inline void Install(int (*kinds)(const struct wl_interface *), void (*hook)(Proxy *, uint32_t, va_list))
{
    check(HUX_WAYLAND_LoadSymbols());
    kind_of = kinds;
    on_request = hook;
    WAYLAND_wl_proxy_marshal_flags = detail::MarshalFlags;
    WAYLAND_wl_proxy_add_listener = detail::AddListener;
    WAYLAND_wl_proxy_get_user_data = detail::GetUserData;
    WAYLAND_wl_proxy_set_user_data = detail::SetUserData;
    WAYLAND_wl_proxy_get_version = detail::GetVersion;
    WAYLAND_wl_proxy_set_tag = detail::SetTag;
    WAYLAND_wl_proxy_get_tag = detail::GetTag;
    WAYLAND_wl_proxy_destroy = detail::Destroy;
    WAYLAND_wl_display_flush = detail::Flush;
}

}  // namespace fuzz_wayland
