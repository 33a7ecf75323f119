// What the test compositor's files share: the display, reports, surfaces,
// and the seat's globals and commands (hux_test_compositor_seat.cpp).
#pragma once

#include <wayland-server.h>

#include <sstream>
#include <string>
#include <vector>

namespace testcomp {

extern struct wl_display *display;
extern uint32_t next_serial;

// One line on standard output.
void Report(const std::string &line);
std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void DestroyRequest(struct wl_client *, struct wl_resource *resource);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool set = false;
};

struct Viewport;

struct Surface {
    int id = 0;
    struct wl_resource *resource = nullptr;
    int pending_scale = 1, scale = 1;
    struct wl_resource *pending_buffer = nullptr;
    bool attached = false;
    std::string buffer = "none";  // size of the committed buffer
    Rect pending_opaque, opaque;
    bool opaque_changed = false;
    std::vector<struct wl_resource *> pending_frames, frames;
    Viewport *viewport = nullptr;
    // xdg
    struct wl_resource *xdg_surface = nullptr, *toplevel = nullptr, *popup = nullptr;
    bool configured = false;
};

struct Viewport {
    Surface *surface = nullptr;
    int src_w = -1, src_h = -1, dst_w = -1, dst_h = -1;
};

Surface *SurfaceById(int id);
Surface *FromResource(struct wl_resource *r);

// The seat's globals: their interface and implementation, false for a name
// that is not one of them.
bool SeatGlobalKind(const std::string &name, const struct wl_interface **interface, const void **implementation);
// Sets up a bound seat global; false for a name that is not one of them.
bool BindSeatGlobal(const std::string &name, struct wl_resource *resource);
// A command for the seat: "ok", "error ...", or "" when the command is not
// the seat's.
std::string RunSeatCommand(const std::string &cmd, std::stringstream &in);

}  // namespace testcomp
