// A small Wayland compositor for the tests: it offers the globals named on
// its command line at the versions given, reports what clients ask for as
// lines on standard output, and takes commands, one a line, on standard
// input (outputs added and removed, configures, surface enter and leave,
// frame callbacks withheld, ...). It draws nothing.
//
//   hux_test_compositor SOCKET [--global NAME:VERSION]... [--no-configure]
//                       [--close-on-configure]
//
// Every command is answered by "ok" or "error ..." once it has been done.
#include <wayland-server.h>

#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "idle-inhibit-unstable-v1-server-protocol.h"
#include "qt-surface-extension-server-protocol.h"
#include "qt-touch-extension-server-protocol.h"
#include "qt-windowmanager-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "xdg-activation-v1-server-protocol.h"
#include "xdg-decoration-unstable-v1-server-protocol.h"
#include "xdg-output-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

#include "hux_test_compositor.h"

namespace testcomp {

// Shared by all the code here. main creates it before reading the arguments, because AddGlobal
// hands it to wl_global_create as soon as a --global option is met.
struct wl_display *display;
// Cleared by --no-configure. The "configure" command ignores this flag, so a test can still send a
// toplevel its first configure by hand.
bool send_configures = true;
// Tested before send_configures in surface_commit, so when both options are given the client is
// closed.
bool close_on_configure = false;
// While false, committed callbacks pile up in Surface::frames until the "frames on" command
// flushes them.
bool frames_enabled = true;
// One counter for the configures of all surfaces: the first carries serial 1, the next 2, so an
// ack_configure line can be matched to one configure event.
uint32_t next_serial = 1;
// Numbers activation tokens across all clients, giving token-1, token-2 and so on.
int next_token = 1;

void Report(const std::string &line)
{
    printf("%s\n", line.c_str());
    // Standard output is normally a pipe here, which stdio buffers in full. Without the flush a
    // test waiting for this line would block until much more output had gathered.
    fflush(stdout);
}

// The result holds at most 1023 characters; vsnprintf cuts off the rest, so a very long title or
// app id shortens the report line.
std::string Format(const char *fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

// Shared by the request tables whose destroy or release request needs no extra work.
// wl_resource_destroy runs the destroy handler registered with the resource, so cleanup belongs in
// that handler, which also runs when a client disconnects.
void DestroyRequest(struct wl_client *, struct wl_resource *resource)
{
    wl_resource_destroy(resource);
}

// ---- surfaces -------------------------------------------------------------

std::vector<Surface *> surfaces;  // by id - 1, null once destroyed
// Must advance together with surfaces.push_back, so that surface n sits at index n - 1. Ids are
// not reused, even after a surface is destroyed.
int next_surface_id = 1;

// Accepts ids straight from a command. With two surfaces created, 1 and 2 map to slots 0 and 1,
// while 0 and 3 give null, as does the id of a destroyed surface.
Surface *SurfaceById(int id)
{
    return id >= 1 && id <= (int)surfaces.size() ? surfaces[id - 1] : nullptr;
}

// For wl_surface resources, whose user data is set in compositor_create_surface. A null resource
// gives null.
Surface *FromResource(struct wl_resource *r)
{
    return r ? (Surface *)wl_resource_get_user_data(r) : nullptr;
}

}  // namespace testcomp

namespace {

using namespace testcomp;

// Answers and forgets the callbacks already committed; those in pending_frames wait for the next
// commit. The time sent is 0, so clients can't use it to measure intervals.
void FlushFrames(Surface *s)
{
    for (struct wl_resource *cb : s->frames) {
        wl_callback_send_done(cb, 0);
        // The done event ends a wl_callback's life, so the resource is destroyed right after it.
        // The list then holds dead pointers and must be cleared before anything reads it again.
        wl_resource_destroy(cb);
    }
    s->frames.clear();
}

// Writes the committed state as one line, for example "commit surface=1 scale=2 buffer=200x100
// viewport=none opaque=none".
void ReportCommit(Surface *s)
{
    std::string line = Format("commit surface=%d scale=%d", s->id, s->scale);
    line += " buffer=" + s->buffer;
    // A viewport without a positive destination width counts as none. That includes one whose
    // destination the client has unset with -1.
    if (s->viewport && s->viewport->dst_w > 0)
        line += Format(" viewport=%dx%d->%dx%d", s->viewport->src_w, s->viewport->src_h, s->viewport->dst_w,
                       s->viewport->dst_h);
    else line += " viewport=none";
    if (s->opaque.set) line += Format(" opaque=%dx%d", s->opaque.w, s->opaque.h);
    else line += " opaque=none";
    Report(line);
}

// s->toplevel must be set; callers test it first. A size of 0x0 leaves the choice of size to the
// client.
void SendToplevelConfigure(Surface *s, int w, int h, const std::vector<uint32_t> &states)
{
    struct wl_array array;
    wl_array_init(&array);
    // wl_array_add grows the array by one element and returns the address of the new space, which
    // may move on the next call, so the pointer is used at once and not kept.
    for (uint32_t st : states) *(uint32_t *)wl_array_add(&array, sizeof(uint32_t)) = st;
    xdg_toplevel_send_configure(s->toplevel, w, h, &array);
    wl_array_release(&array);
    // xdg-shell applies the toplevel's size and states only when this closing event arrives, so it
    // has to come after xdg_toplevel_send_configure.
    xdg_surface_send_configure(s->xdg_surface, next_serial++);
}

// Only records the request; surface_commit acts on it. The attached flag tells an attach of a null
// buffer, which removes the content, from a commit with no attach at all.
void surface_attach(struct wl_client *, struct wl_resource *r, struct wl_resource *buffer, int32_t, int32_t)
{
    Surface *s = FromResource(r);
    s->pending_buffer = buffer;
    s->attached = true;
}

// Ignored because nothing is drawn, yet the function must exist: libwayland calls through the
// table, and an empty slot would fail when a client sends the request.
void surface_damage(struct wl_client *, struct wl_resource *, int32_t, int32_t, int32_t, int32_t) { }

// The callback belongs to the next commit, so it waits in pending_frames and can't be answered
// before that commit is reported.
void surface_frame(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    struct wl_resource *cb = wl_resource_create(client, &wl_callback_interface, 1, id);
    wl_resource_set_implementation(cb, nullptr, nullptr, nullptr);
    FromResource(r)->pending_frames.push_back(cb);
}

// Copies the rectangle at once, since the client may change or destroy the region straight after
// this request. The copy takes effect at the next commit.
void surface_set_opaque_region(struct wl_client *, struct wl_resource *r, struct wl_resource *region)
{
    Surface *s = FromResource(r);
    s->pending_opaque = region ? *(Rect *)wl_resource_get_user_data(region) : Rect();
    s->opaque_changed = true;
}

void surface_set_input_region(struct wl_client *, struct wl_resource *, struct wl_resource *) { }

// Moves the pending state into the current state, reports it, answers frame callbacks, and last
// deals with the first configure of a toplevel or popup. A "pixel" line therefore comes before the
// "commit" line of the same commit.
void surface_commit(struct wl_client *client, struct wl_resource *r)
{
    Surface *s = FromResource(r);
    // Needs no changed flag: pending_scale keeps its value, so a commit without a new scale
    // repeats the old one.
    s->scale = s->pending_scale;
    if (s->opaque_changed) {
        s->opaque = s->pending_opaque;
        s->opaque_changed = false;
    }
    // Without a new attach, s->buffer keeps its text, so later commit lines go on naming the size
    // of the last buffer. An attached null buffer leaves "none".
    if (s->attached) {
        s->buffer = "none";
        if (s->pending_buffer) {
            // Returns null for a buffer that isn't shared memory, for instance one from the
            // graphics driver. Its size can't be read this way, so it is reported as "other".
            struct wl_shm_buffer *shm = wl_shm_buffer_get(s->pending_buffer);
            s->buffer = shm ? Format("%dx%d", wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm)) : "other";
            if (shm && wl_shm_buffer_get_format(shm) == WL_SHM_FORMAT_ARGB8888) {
                /* What a client put into shared memory, as its first pixel. */
                wl_shm_buffer_begin_access(shm);
                // Read between begin and end access because the client may shrink the file behind
                // the pool; libwayland then handles the fault instead of letting the process die.
                // Opaque red is reported as argb=ffff0000.
                const uint32_t first = *(const uint32_t *)wl_shm_buffer_get_data(shm);
                wl_shm_buffer_end_access(shm);
                Report(Format("pixel surface=%d argb=%08x", s->id, first));
            }
            /* Nothing is drawn: the buffer is free again at once. */
            wl_buffer_send_release(s->pending_buffer);
        }
        // Both are reset so that a later commit without an attach doesn't release this buffer a
        // second time.
        s->pending_buffer = nullptr;
        s->attached = false;
    }
    // Appended, not assigned: while frames are withheld, the callbacks of several commits gather
    // here and are later answered together, oldest first.
    s->frames.insert(s->frames.end(), s->pending_frames.begin(), s->pending_frames.end());
    s->pending_frames.clear();
    ReportCommit(s);
    if (frames_enabled) FlushFrames(s);

    // True for the commit that follows get_toplevel or get_popup. The configured flag keeps later
    // commits from being answered with another configure.
    if (s->xdg_surface && !s->configured && (s->toplevel || s->popup)) {
        if (close_on_configure) {
            Report("closing client");
            // Destroying the client destroys its resources too, and surface_destroyed deletes s.
            // Nothing may touch s after this call, hence the immediate return.
            wl_client_destroy(client);
            return;
        }
        // Returns before configured is set, so the surface still counts as unconfigured at its
        // next commit.
        if (!send_configures) return;
        s->configured = true;
        if (s->toplevel) {
            SendToplevelConfigure(s, 0, 0, {});
        } else {
            // The popup gets 10x10 at 0,0 whatever its positioner asked for; the requested values
            // appear only in the "popup" report line.
            xdg_popup_send_configure(s->popup, 0, 0, 10, 10);
            xdg_surface_send_configure(s->xdg_surface, next_serial++);
        }
    }
}

void surface_set_buffer_transform(struct wl_client *, struct wl_resource *, int32_t) { }

// Stored as pending, so the scale and the buffer drawn for it take effect in the same commit.
void surface_set_buffer_scale(struct wl_client *, struct wl_resource *r, int32_t scale)
{
    FromResource(r)->pending_scale = scale;
}

void surface_damage_buffer(struct wl_client *, struct wl_resource *, int32_t, int32_t, int32_t, int32_t) { }

void surface_offset(struct wl_client *, struct wl_resource *, int32_t, int32_t) { }

// The order is fixed by the protocol: libwayland uses the request number as the index, so destroy
// is slot 0 and attach slot 1. Swapping two entries would send requests to the wrong handler.
const struct wl_surface_interface surface_impl = {
    DestroyRequest,
    surface_attach,
    surface_damage,
    surface_frame,
    surface_set_opaque_region,
    surface_set_input_region,
    surface_commit,
    surface_set_buffer_transform,
    surface_set_buffer_scale,
    surface_damage_buffer,
    surface_offset,
};

// Runs both on a destroy request and when the client goes away, and is the one place where a
// Surface is deleted.
void surface_destroyed(struct wl_resource *r)
{
    Surface *s = FromResource(r);
    for (struct wl_resource *cb : s->pending_frames) wl_resource_destroy(cb);
    for (struct wl_resource *cb : s->frames) wl_resource_destroy(cb);
    // The viewport object may outlive its surface. Clearing its link keeps the viewport's own
    // destroy handler from writing to the deleted Surface.
    if (s->viewport) s->viewport->surface = nullptr;
    Report(Format("destroy surface=%d", s->id));
    // The slot is emptied, not erased, because erasing would shift the later surfaces and break
    // the id - 1 lookup.
    surfaces[s->id - 1] = nullptr;
    delete s;
}

// Replaces the rectangle held so far, and subtract is ignored, so a region stands for the last
// rectangle added to it.
void region_add(struct wl_client *, struct wl_resource *r, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Rect *rect = (Rect *)wl_resource_get_user_data(r);
    *rect = Rect{x, y, w, h, true};
}

void region_subtract(struct wl_client *, struct wl_resource *, int32_t, int32_t, int32_t, int32_t) { }

const struct wl_region_interface region_impl = {DestroyRequest, region_add, region_subtract};

// Id and slot are assigned in step: the first surface gets id 1 and slot 0. The resource owns the
// Surface from here on, through surface_destroyed.
void compositor_create_surface(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    Surface *s = new Surface;
    s->id = next_surface_id++;
    surfaces.push_back(s);
    s->resource = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(s->resource, &surface_impl, s, surface_destroyed);
    Report(Format("surface %d", s->id));
}

void compositor_create_region(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    // The region's Rect lives as long as this resource and is freed by the handler passed below.
    struct wl_resource *region = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(region, &region_impl, new Rect,
                                   [](struct wl_resource *res) { delete (Rect *)wl_resource_get_user_data(res); });
}

const struct wl_compositor_interface compositor_impl = {compositor_create_surface, compositor_create_region};

// ---- outputs --------------------------------------------------------------

struct Output {
    // The key that the "output" , "enter" and "leave" commands look up; also sent as the
    // xdg-output name.
    std::string name;
    struct wl_global *global = nullptr;
    // The mode in pixels, with refresh in mHz (60000 is 60 Hz), then the integer scale and the
    // wl_output transform value.
    int w = 1920, h = 1080, refresh = 60000, scale = 1, transform = 0;
    // The physical size in millimetres, then the position in the compositor's global space.
    int phys_w = 520, phys_h = 290, x = 0, y = 0;
    // The logical size from the "xdg=" option; read only when xdg_given is set.
    int xdg_w = 0, xdg_h = 0;
    bool xdg_given = false;  // else the logical size the compositor would give
    std::string model = "test-model";
    // One entry per bind, across all clients. bind_output adds entries and
    // output_resource_destroyed removes them.
    std::vector<struct wl_resource *> resources;
};

// Held by pointer so an Output keeps its address when the vector grows; the global and the bound
// resources refer to it by raw pointer.
std::vector<std::unique_ptr<Output>> outputs;
int xdg_output_manager_version = 0;

// Names aren't checked for duplicates when outputs are added; the earliest match wins. Null means
// no output has that name.
Output *OutputByName(const std::string &name)
{
    for (auto &o : outputs)
        if (o->name == name) return o.get();
    return nullptr;
}

void output_resource_destroyed(struct wl_resource *r)
{
    Output *o = (Output *)wl_resource_get_user_data(r);
    // "output remove" nulls the user data before it frees the Output, so there is no list left to
    // leave.
    if (!o) return;
    for (auto it = o->resources.begin(); it != o->resources.end(); ++it)
        if (*it == r) {
            o->resources.erase(it);
            break;
        }
}

const struct wl_output_interface output_impl = {DestroyRequest};

// Sends the complete description, both on bind and after a transform change. Clients apply it as a
// whole on the done event, so that has to come last.
void SendOutputDescription(Output *o, struct wl_resource *r)
{
    wl_output_send_geometry(r, o->x, o->y, o->phys_w, o->phys_h, 0, "hux", o->model.c_str(), o->transform);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, o->w, o->h, o->refresh);
    // Scale and done were added in version 2 of wl_output; a client bound at version 1 doesn't
    // know these events.
    if (wl_resource_get_version(r) >= 2) wl_output_send_scale(r, o->scale);
    if (wl_resource_get_version(r) >= 2) wl_output_send_done(r);
}

// The bind line is reported before the description is sent, and the resource joins the list so
// later changes and enter events can reach it.
void bind_output(struct wl_client *client, void *data, uint32_t version, uint32_t id)
{
    Output *o = (Output *)data;
    struct wl_resource *r = wl_resource_create(client, &wl_output_interface, version, id);
    wl_resource_set_implementation(r, &output_impl, o, output_resource_destroyed);
    o->resources.push_back(r);
    Report(Format("bind wl_output %u %s", version, o->name.c_str()));
    SendOutputDescription(o, r);
}

void xdg_output_get(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *output)
{
    Output *o = (Output *)wl_resource_get_user_data(output);
    const int version = wl_resource_get_version(r);
    struct wl_resource *xo = wl_resource_create(client, &zxdg_output_v1_interface, version, id);
    static const struct zxdg_output_v1_interface impl = {DestroyRequest};
    wl_resource_set_implementation(xo, &impl, nullptr, nullptr);
    // The output has been removed. The object is still created, since the client has already
    // allocated its id, but it receives no events.
    if (!o) return;
    int lw = o->xdg_w, lh = o->xdg_h;
    if (!o->xdg_given) {
        // Odd transform values are the quarter turns, which swap width and height. A 1920x1080
        // output with transform 1 and scale 2 comes out as 540x960. The lower bound of 1 avoids a
        // division by zero for scale 0.
        const bool turned = o->transform & 1;
        lw = (turned ? o->h : o->w) / std::max(1, o->scale);
        lh = (turned ? o->w : o->h) / std::max(1, o->scale);
    }
    zxdg_output_v1_send_logical_position(xo, o->x, o->y);
    zxdg_output_v1_send_logical_size(xo, lw, lh);
    if (version >= 2) {
        zxdg_output_v1_send_name(xo, o->name.c_str());
        zxdg_output_v1_send_description(xo, ("xdg " + o->name).c_str());
    }
    // From version 3 on, xdg-output's own done event is deprecated and the wl_output's done event
    // closes the group instead.
    if (version < 3) zxdg_output_v1_send_done(xo);
    else wl_output_send_done(output);
}

const struct zxdg_output_manager_v1_interface xdg_output_manager_impl = {DestroyRequest, xdg_output_get};

// ---- xdg-shell ------------------------------------------------------------

struct Positioner {
    // Size, anchor rectangle and offset. The zeros mean "not set yet": xdg_surface_get_popup
    // refuses a positioner whose size or anchor rectangle isn't positive.
    int w = 0, h = 0, ax = 0, ay = 0, aw = 0, ah = 0, ox = 0, oy = 0;
};

void positioner_set_size(struct wl_client *, struct wl_resource *r, int32_t w, int32_t h)
{
    auto *p = (Positioner *)wl_resource_get_user_data(r);
    p->w = w;
    p->h = h;
}
void positioner_set_anchor_rect(struct wl_client *, struct wl_resource *r, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto *p = (Positioner *)wl_resource_get_user_data(r);
    p->ax = x;
    p->ay = y;
    p->aw = w;
    p->ah = h;
}
// The placement hints from here on are accepted and dropped, as popups aren't really placed; the
// offset is kept because it is reported.
void positioner_set_anchor(struct wl_client *, struct wl_resource *, uint32_t) { }
void positioner_set_gravity(struct wl_client *, struct wl_resource *, uint32_t) { }
void positioner_set_constraint_adjustment(struct wl_client *, struct wl_resource *, uint32_t) { }
void positioner_set_offset(struct wl_client *, struct wl_resource *r, int32_t x, int32_t y)
{
    auto *p = (Positioner *)wl_resource_get_user_data(r);
    p->ox = x;
    p->oy = y;
}
void positioner_set_reactive(struct wl_client *, struct wl_resource *) { }
void positioner_set_parent_size(struct wl_client *, struct wl_resource *, int32_t, int32_t) { }
void positioner_set_parent_configure(struct wl_client *, struct wl_resource *, uint32_t) { }

const struct xdg_positioner_interface positioner_impl = {
    DestroyRequest,
    positioner_set_size,
    positioner_set_anchor_rect,
    positioner_set_anchor,
    positioner_set_gravity,
    positioner_set_constraint_adjustment,
    positioner_set_offset,
    positioner_set_reactive,
    positioner_set_parent_size,
    positioner_set_parent_configure,
};

// Works for xdg_surface, xdg_toplevel and xdg_popup resources alike, because all three are given
// the Surface as their user data.
Surface *SurfaceOfXdg(struct wl_resource *xdg)
{
    return (Surface *)wl_resource_get_user_data(xdg);
}

void toplevel_set_parent(struct wl_client *, struct wl_resource *r, struct wl_resource *parent)
{
    Surface *p = parent ? SurfaceOfXdg(parent) : nullptr;
    // Parent 0 means none, which can't be mistaken for a surface because ids start at 1.
    Report(Format("set_parent surface=%d parent=%d", SurfaceOfXdg(r)->id, p ? p->id : 0));
}
void toplevel_set_title(struct wl_client *, struct wl_resource *r, const char *title)
{
    Report(Format("title surface=%d %s", SurfaceOfXdg(r)->id, title));
}
void toplevel_set_app_id(struct wl_client *, struct wl_resource *r, const char *app_id)
{
    Report(Format("app_id surface=%d %s", SurfaceOfXdg(r)->id, app_id));
}
void toplevel_show_window_menu(struct wl_client *, struct wl_resource *, struct wl_resource *, uint32_t, int32_t,
                               int32_t)
{ }
void toplevel_move(struct wl_client *, struct wl_resource *r, struct wl_resource *, uint32_t serial)
{
    // No move is started. The serial is reported so that a test can compare it with the input
    // event it sent.
    Report(Format("move surface=%d serial=%u", SurfaceOfXdg(r)->id, serial));
}
void toplevel_resize(struct wl_client *, struct wl_resource *r, struct wl_resource *, uint32_t serial, uint32_t edges)
{
    Report(Format("resize surface=%d serial=%u edges=%u", SurfaceOfXdg(r)->id, serial, edges));
}
void toplevel_set_max_size(struct wl_client *, struct wl_resource *r, int32_t w, int32_t h)
{
    Report(Format("max_size surface=%d %dx%d", SurfaceOfXdg(r)->id, w, h));
}
void toplevel_set_min_size(struct wl_client *, struct wl_resource *r, int32_t w, int32_t h)
{
    Report(Format("min_size surface=%d %dx%d", SurfaceOfXdg(r)->id, w, h));
}
// Just reported, like the other state requests: the client sees no new state until a "configure"
// command sends one.
void toplevel_set_maximized(struct wl_client *, struct wl_resource *r)
{
    Report(Format("set_maximized surface=%d", SurfaceOfXdg(r)->id));
}
void toplevel_unset_maximized(struct wl_client *, struct wl_resource *r)
{
    Report(Format("unset_maximized surface=%d", SurfaceOfXdg(r)->id));
}
void toplevel_set_fullscreen(struct wl_client *, struct wl_resource *r, struct wl_resource *output)
{
    // Null both when the client named no output and when the named one has since been removed;
    // either way the line says "none".
    Output *o = output ? (Output *)wl_resource_get_user_data(output) : nullptr;
    Report(Format("set_fullscreen surface=%d output=%s", SurfaceOfXdg(r)->id, o ? o->name.c_str() : "none"));
}
void toplevel_unset_fullscreen(struct wl_client *, struct wl_resource *r)
{
    Report(Format("unset_fullscreen surface=%d", SurfaceOfXdg(r)->id));
}
void toplevel_set_minimized(struct wl_client *, struct wl_resource *r)
{
    Report(Format("set_minimized surface=%d", SurfaceOfXdg(r)->id));
}

const struct xdg_toplevel_interface toplevel_impl = {
    DestroyRequest,
    toplevel_set_parent,
    toplevel_set_title,
    toplevel_set_app_id,
    toplevel_show_window_menu,
    toplevel_move,
    toplevel_resize,
    toplevel_set_max_size,
    toplevel_set_min_size,
    toplevel_set_maximized,
    toplevel_unset_maximized,
    toplevel_set_fullscreen,
    toplevel_unset_fullscreen,
    toplevel_set_minimized,
};

void popup_grab(struct wl_client *, struct wl_resource *, struct wl_resource *, uint32_t) { }
void popup_reposition(struct wl_client *, struct wl_resource *r, struct wl_resource *positioner, uint32_t token)
{
    auto *p = (Positioner *)wl_resource_get_user_data(positioner);
    Report(Format("reposition surface=%d offset=%d,%d", SurfaceOfXdg(r)->id, p->ox, p->oy));
    // Echoes the client's token, which is how the client tells which of its reposition requests
    // this event answers.
    xdg_popup_send_repositioned(r, token);
}

const struct xdg_popup_interface popup_impl = {DestroyRequest, popup_grab, popup_reposition};

void xdg_surface_destroyed(struct wl_resource *r)
{
    Surface *s = SurfaceOfXdg(r);
    if (s && surfaces[s->id - 1] == s) {
        s->xdg_surface = nullptr;
        // Lets a new xdg_surface on the same wl_surface get its own first configure.
        s->configured = false;
    }
}

// Sends no configure yet. The client must first commit the surface, and surface_commit then
// answers.
void xdg_surface_get_toplevel(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    Surface *s = SurfaceOfXdg(r);
    s->toplevel = wl_resource_create(client, &xdg_toplevel_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(s->toplevel, &toplevel_impl, s, [](struct wl_resource *res) {
        Surface *surface = SurfaceOfXdg(res);
        Report(Format("toplevel gone surface=%d", surface->id));
        surface->toplevel = nullptr;
    });
    Report(Format("toplevel surface=%d", s->id));
}

void xdg_surface_get_popup(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *parent,
                           struct wl_resource *positioner)
{
    Surface *s = SurfaceOfXdg(r);
    auto *p = (Positioner *)wl_resource_get_user_data(positioner);
    // A positioner is complete once size and anchor rectangle are both positive. One with size
    // 100x50 but no anchor rectangle still has aw = 0 and is refused. The protocol error is fatal
    // to the client's connection.
    if (p->w <= 0 || p->h <= 0 || p->aw <= 0 || p->ah <= 0) {
        wl_resource_post_error(r, XDG_WM_BASE_ERROR_INVALID_POSITIONER, "incomplete positioner");
        return;
    }
    s->popup = wl_resource_create(client, &xdg_popup_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(s->popup, &popup_impl, s, [](struct wl_resource *res) {
        Surface *surface = SurfaceOfXdg(res);
        Report(Format("popup gone surface=%d", surface->id));
        surface->popup = nullptr;
    });
    Surface *ps = parent ? SurfaceOfXdg(parent) : nullptr;
    Report(
        Format("popup surface=%d parent=%d offset=%d,%d size=%dx%d", s->id, ps ? ps->id : 0, p->ox, p->oy, p->w, p->h));
}

void xdg_surface_set_window_geometry(struct wl_client *, struct wl_resource *, int32_t, int32_t, int32_t, int32_t) { }

// The serial is passed on as received and isn't compared with those sent, so that check is left to
// the test.
void xdg_surface_ack_configure(struct wl_client *, struct wl_resource *r, uint32_t serial)
{
    Report(Format("ack_configure surface=%d serial=%u", SurfaceOfXdg(r)->id, serial));
}

const struct xdg_surface_interface xdg_surface_impl = {
    DestroyRequest,
    xdg_surface_get_toplevel,
    xdg_surface_get_popup,
    xdg_surface_set_window_geometry,
    xdg_surface_ack_configure,
};

void wm_base_create_positioner(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    // Each positioner resource owns one Positioner, freed by the handler below. Popups read it
    // while the request is handled and keep no pointer to it.
    struct wl_resource *p = wl_resource_create(client, &xdg_positioner_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(p, &positioner_impl, new Positioner, [](struct wl_resource *res) {
        delete (Positioner *)wl_resource_get_user_data(res);
    });
}

void wm_base_get_xdg_surface(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *surface)
{
    Surface *s = FromResource(surface);
    s->xdg_surface = wl_resource_create(client, &xdg_surface_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(s->xdg_surface, &xdg_surface_impl, s, xdg_surface_destroyed);
}

// Answers the ping sent by bind_global. The serial isn't checked and no time limit applies.
void wm_base_pong(struct wl_client *, struct wl_resource *, uint32_t) { }

const struct xdg_wm_base_interface wm_base_impl = {DestroyRequest, wm_base_create_positioner, wm_base_get_xdg_surface,
                                                   wm_base_pong};

// ---- smaller protocols ----------------------------------------------------

void viewport_set_source(struct wl_client *, struct wl_resource *r, wl_fixed_t, wl_fixed_t, wl_fixed_t w, wl_fixed_t h)
{
    // Only the size of the source rectangle is kept. The values are 24.8 fixed point and lose
    // their fraction, so 100.5 is reported as 100.
    auto *v = (Viewport *)wl_resource_get_user_data(r);
    v->src_w = wl_fixed_to_int(w);
    v->src_h = wl_fixed_to_int(h);
}
void viewport_set_destination(struct wl_client *, struct wl_resource *r, int32_t w, int32_t h)
{
    // Written straight to the Viewport without a pending copy; it shows in the surface's next
    // commit line.
    auto *v = (Viewport *)wl_resource_get_user_data(r);
    v->dst_w = w;
    v->dst_h = h;
}
const struct wp_viewport_interface viewport_impl = {DestroyRequest, viewport_set_source, viewport_set_destination};

void viewporter_get_viewport(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *surface)
{
    auto *v = new Viewport;
    v->surface = FromResource(surface);
    // Surface and viewport point at each other, and whichever is destroyed first clears the
    // other's pointer.
    v->surface->viewport = v;
    struct wl_resource *res = wl_resource_create(client, &wp_viewport_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(res, &viewport_impl, v, [](struct wl_resource *vr) {
        auto *vp = (Viewport *)wl_resource_get_user_data(vr);
        if (vp->surface) vp->surface->viewport = nullptr;
        delete vp;
    });
}
const struct wp_viewporter_interface viewporter_impl = {DestroyRequest, viewporter_get_viewport};

void decoration_set_mode(struct wl_client *, struct wl_resource *r, uint32_t mode)
{
    Report(Format("decoration_mode %u", mode));
    // Whatever mode the client asks for, the answer is server-side decoration; the wish itself is
    // only reported.
    zxdg_toplevel_decoration_v1_send_configure(r, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
}
void decoration_unset_mode(struct wl_client *, struct wl_resource *) { }
const struct zxdg_toplevel_decoration_v1_interface decoration_impl = {DestroyRequest, decoration_set_mode,
                                                                      decoration_unset_mode};
void decoration_get(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *)
{
    struct wl_resource *d =
        wl_resource_create(client, &zxdg_toplevel_decoration_v1_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(d, &decoration_impl, nullptr, nullptr);
    // Sent on creation as well, so a client that states no preference still learns the mode.
    zxdg_toplevel_decoration_v1_send_configure(d, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
}
const struct zxdg_decoration_manager_v1_interface decoration_manager_impl = {DestroyRequest, decoration_get};

struct Token {
    // Stays 0 when the client commits the token without naming a surface.
    int surface = 0;
};
void token_set_serial(struct wl_client *, struct wl_resource *, uint32_t, struct wl_resource *) { }
void token_set_app_id(struct wl_client *, struct wl_resource *, const char *) { }
void token_set_surface(struct wl_client *, struct wl_resource *r, struct wl_resource *surface)
{
    ((Token *)wl_resource_get_user_data(r))->surface = FromResource(surface)->id;
}
// Makes up the token text and sends it to the client at once. No list of issued tokens is kept.
void token_commit(struct wl_client *, struct wl_resource *r)
{
    const std::string token = Format("token-%d", next_token++);
    Report(Format("token %s surface=%d", token.c_str(), ((Token *)wl_resource_get_user_data(r))->surface));
    xdg_activation_token_v1_send_done(r, token.c_str());
}
// Here DestroyRequest comes last, not first, because this protocol declares destroy after its
// other requests.
const struct xdg_activation_token_v1_interface token_impl = {token_set_serial, token_set_app_id, token_set_surface,
                                                             token_commit, DestroyRequest};
void activation_get_token(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    struct wl_resource *t =
        wl_resource_create(client, &xdg_activation_token_v1_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(t, &token_impl, new Token,
                                   [](struct wl_resource *res) { delete (Token *)wl_resource_get_user_data(res); });
}
void activation_activate(struct wl_client *, struct wl_resource *, const char *token, struct wl_resource *surface)
{
    // The token is reported as given and not checked against those handed out, so a test can also
    // see foreign tokens.
    Report(Format("activate %s surface=%d", token, FromResource(surface)->id));
}
const struct xdg_activation_v1_interface activation_impl = {DestroyRequest, activation_get_token, activation_activate};

// Reports only an explicit destroy request. The inhibitor has no destroy handler, so a client that
// disconnects leaves no "uninhibit" line.
void inhibitor_destroy(struct wl_client *, struct wl_resource *r)
{
    Report(Format("uninhibit surface=%d", (int)(intptr_t)wl_resource_get_user_data(r)));
    wl_resource_destroy(r);
}
const struct zwp_idle_inhibitor_v1_interface inhibitor_impl = {inhibitor_destroy};
void idle_create_inhibitor(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *surface)
{
    struct wl_resource *i =
        wl_resource_create(client, &zwp_idle_inhibitor_v1_interface, wl_resource_get_version(r), id);
    const int sid = FromResource(surface)->id;
    // Stores the surface's number in the pointer itself, not the address of the Surface, so the
    // inhibitor can still be reported after its surface is gone.
    wl_resource_set_implementation(i, &inhibitor_impl, (void *)(intptr_t)sid, nullptr);
    Report(Format("inhibit surface=%d", sid));
}
const struct zwp_idle_inhibit_manager_v1_interface idle_impl = {DestroyRequest, idle_create_inhibitor};

void qt_update_generic_property(struct wl_client *, struct wl_resource *, const char *, struct wl_array *) { }
void qt_set_content_orientation(struct wl_client *, struct wl_resource *r, int32_t orientation)
{
    Report(Format("qt_orientation surface=%d %d", ((Surface *)wl_resource_get_user_data(r))->id, orientation));
}
void qt_set_window_flags(struct wl_client *, struct wl_resource *r, int32_t flags)
{
    Report(Format("qt_flags surface=%d %d", ((Surface *)wl_resource_get_user_data(r))->id, flags));
}
const struct qt_extended_surface_interface qt_extended_impl = {qt_update_generic_property, qt_set_content_orientation,
                                                               qt_set_window_flags};
// The extended surfaces now alive, of all clients; "qt_close" sends its event to each of them.
std::vector<struct wl_resource *> qt_extended_surfaces;
void qt_get_extended_surface(struct wl_client *client, struct wl_resource *, uint32_t id, struct wl_resource *surface)
{
    struct wl_resource *e = wl_resource_create(client, &qt_extended_surface_interface, 1, id);
    wl_resource_set_implementation(e, &qt_extended_impl, FromResource(surface), [](struct wl_resource *res) {
        // Takes the resource out of the list as it dies, so that "qt_close" doesn't send to a
        // destroyed resource.
        for (auto it = qt_extended_surfaces.begin(); it != qt_extended_surfaces.end(); ++it)
            if (*it == res) {
                qt_extended_surfaces.erase(it);
                break;
            }
    });
    qt_extended_surfaces.push_back(e);
}
const struct qt_surface_extension_interface qt_surface_extension_impl = {qt_get_extended_surface};

// The bound window manager objects, which the "qt_quit" command reaches. bind_global maintains the
// list.
std::vector<struct wl_resource *> qt_windowmanagers;

// ---- globals --------------------------------------------------------------

struct GlobalKind {
    const struct wl_interface *interface;
    // Untyped because each protocol has its own table type. It must belong to the interface beside
    // it: libwayland calls through it without a check.
    const void *implementation;
};

// The map is built on first use and not changed afterwards, so AddGlobal may keep pointers to its
// entries.
const std::map<std::string, GlobalKind> &Kinds()
{
    static const std::map<std::string, GlobalKind> kinds = {
        {"wl_compositor", {&wl_compositor_interface, &compositor_impl}},
        {"xdg_wm_base", {&xdg_wm_base_interface, &wm_base_impl}},
        {"wp_viewporter", {&wp_viewporter_interface, &viewporter_impl}},
        {"zxdg_output_manager_v1", {&zxdg_output_manager_v1_interface, &xdg_output_manager_impl}},
        {"zxdg_decoration_manager_v1", {&zxdg_decoration_manager_v1_interface, &decoration_manager_impl}},
        {"xdg_activation_v1", {&xdg_activation_v1_interface, &activation_impl}},
        {"zwp_idle_inhibit_manager_v1", {&zwp_idle_inhibit_manager_v1_interface, &idle_impl}},
        {"qt_surface_extension", {&qt_surface_extension_interface, &qt_surface_extension_impl}},
        {"qt_windowmanager", {&qt_windowmanager_interface, nullptr}},
    };
    return kinds;
}

// Passed to wl_global_create as the data of one global. bind_global reads it at each bind, so it
// has to last as long as clients may bind.
struct GlobalData {
    std::string name;
    const GlobalKind *kind;
};

// The globals from the command line by name, for the "remove" command. Outputs are kept apart in
// their own list.
std::map<std::string, struct wl_global *> globals;

void bind_global(struct wl_client *client, void *data, uint32_t version, uint32_t id)
{
    auto *g = (GlobalData *)data;
    struct wl_resource *r = wl_resource_create(client, g->kind->interface, version, id);
    Report(Format("bind %s %u", g->name.c_str(), version));
    // The seat code is asked first. When it returns true, the bind ends here and the table from
    // GlobalKind isn't installed.
    if (BindSeatGlobal(g->name, r)) return;
    if (g->name == "qt_windowmanager") {
        // No request table is set; the handler is there to take the resource out of the list when
        // it is destroyed.
        wl_resource_set_implementation(r, nullptr, nullptr, [](struct wl_resource *res) {
            for (auto it = qt_windowmanagers.begin(); it != qt_windowmanagers.end(); ++it)
                if (*it == res) {
                    qt_windowmanagers.erase(it);
                    break;
                }
        });
        qt_windowmanagers.push_back(r);
        return;
    }
    // Gives each client a ping to answer as soon as it binds. wm_base_pong drops the serial, so
    // nothing depends on its value.
    if (g->name == "xdg_wm_base") xdg_wm_base_send_ping(r, 77);
    wl_resource_set_implementation(r, g->kind->implementation, nullptr, nullptr);
}

// Takes "NAME:VERSION"; "xdg_wm_base:3" is offered at version 3, and a name without a colon at
// version 1. Returns false for a name that neither Kinds nor the seat code knows.
bool AddGlobal(const std::string &spec)
{
    const size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    const int version = colon == std::string::npos ? 1 : atoi(spec.c_str() + colon + 1);
    const GlobalKind *kind = nullptr;
    auto it = Kinds().find(name);
    if (it != Kinds().end()) {
        kind = &it->second;
    } else {
        GlobalKind seat_kind;
        if (!SeatGlobalKind(name, &seat_kind.interface, &seat_kind.implementation)) return false;
        // Copied to the heap because GlobalData keeps the pointer after seat_kind has gone out of
        // scope.
        kind = new GlobalKind(seat_kind);
    }
    if (name == "zxdg_output_manager_v1") xdg_output_manager_version = version;
    globals[name] = wl_global_create(display, kind->interface, version, new GlobalData{name, kind}, bind_global);
    return true;
}

// ---- commands -------------------------------------------------------------

std::vector<uint32_t> ParseStates(const std::string &text)
{
    // Names not listed are skipped without an error: "maximized,foo,activated" gives two states,
    // and a placeholder such as "none" gives an empty list.
    static const std::map<std::string, uint32_t> names = {
        {"maximized", XDG_TOPLEVEL_STATE_MAXIMIZED},   {"fullscreen", XDG_TOPLEVEL_STATE_FULLSCREEN},
        {"resizing", XDG_TOPLEVEL_STATE_RESIZING},     {"activated", XDG_TOPLEVEL_STATE_ACTIVATED},
        {"tiled_left", XDG_TOPLEVEL_STATE_TILED_LEFT}, {"tiled_right", XDG_TOPLEVEL_STATE_TILED_RIGHT},
    };
    std::vector<uint32_t> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        auto it = names.find(item);
        if (it != names.end()) out.push_back(it->second);
    }
    return out;
}

// A client may only be sent its own objects, so an enter event needs the wl_output resource of the
// client that owns the surface. Null if that client hasn't bound the output.
struct wl_resource *ClientOutput(Output *o, struct wl_resource *surface)
{
    for (struct wl_resource *r : o->resources)
        if (wl_resource_get_client(r) == wl_resource_get_client(surface)) return r;
    return nullptr;
}

// Timer callback started by "output remove". wl_global_remove only withdraws the announcement;
// this frees the global 1000 ms later.
int DestroyRemovedGlobal(void *data)
{
    wl_global_destroy((struct wl_global *)data);
    return 0;
}

// "output add NAME WxH [refresh=mHz] [scale=S] [transform=T] [phys=WxH] [pos=X,Y] [xdg=WxH]"
std::string AddOutput(std::stringstream &in)
{
    // Held by unique_ptr, so each early error return frees it. The global is created after all
    // options have been read, which means a bad line announces nothing.
    auto o = std::make_unique<Output>();
    std::string size;
    in >> o->name >> size;
    if (sscanf(size.c_str(), "%dx%d", &o->w, &o->h) != 2) return "error size";
    // Each option is tried against every pattern, in any order. Both numbers of a pair must be
    // read: "phys=520" yields one and ends as "error option phys=520".
    for (std::string opt; in >> opt;) {
        if (sscanf(opt.c_str(), "refresh=%d", &o->refresh) == 1) continue;
        if (sscanf(opt.c_str(), "scale=%d", &o->scale) == 1) continue;
        if (sscanf(opt.c_str(), "transform=%d", &o->transform) == 1) continue;
        if (sscanf(opt.c_str(), "phys=%dx%d", &o->phys_w, &o->phys_h) == 2) continue;
        if (sscanf(opt.c_str(), "pos=%d,%d", &o->x, &o->y) == 2) continue;
        if (sscanf(opt.c_str(), "xdg=%dx%d", &o->xdg_w, &o->xdg_h) == 2) {
            o->xdg_given = true;
            continue;
        }
        return "error option " + opt;
    }
    // Uses the raw pointer before the move below. Moving the unique_ptr doesn't move the Output,
    // so the address stays good.
    o->global = wl_global_create(display, &wl_output_interface, 4, o.get(), bind_output);
    outputs.push_back(std::move(o));
    return "ok";
}

// Runs one command and returns its single reply line, which HandleInput prints. Words are split at
// white space, so names can't contain spaces.
std::string RunCommand(const std::string &line)
{
    std::stringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "output") {
        std::string what;
        in >> what;
        if (what == "add") return AddOutput(in);
        std::string name;
        in >> name;
        // Looked up before the subcommand is examined, so a misspelt subcommand with an unknown
        // name answers "error no output".
        Output *o = OutputByName(name);
        if (!o) return "error no output";
        if (what == "remove") {
            wl_global_remove(o->global);
            wl_event_source_timer_update(
                wl_event_loop_add_timer(wl_display_get_event_loop(display), DestroyRemovedGlobal, o->global), 1000);
            // Must come before the erase, which frees the Output. The clients' resources live on,
            // and their handlers take null user data to mean that the output is gone.
            for (struct wl_resource *r : o->resources) wl_resource_set_user_data(r, nullptr);
            for (auto it = outputs.begin(); it != outputs.end(); ++it)
                if (it->get() == o) {
                    outputs.erase(it);
                    break;
                }
            return "ok";
        }
        if (what == "transform") {
            in >> o->transform;
            // Sends the full description to everyone bound to the output. The xdg_output objects
            // aren't tracked and get no update.
            for (struct wl_resource *r : o->resources) SendOutputDescription(o, r);
            return "ok";
        }
        return "error output command";
    }
    if (cmd == "configure") {
        int id, w, h;
        std::string states;
        in >> id >> w >> h >> states;
        Surface *s = SurfaceById(id);
        if (!s || !s->toplevel) return "error no toplevel";
        // For example "configure 1 800 600 maximized,activated". It is sent at once, without
        // waiting for a commit.
        SendToplevelConfigure(s, w, h, ParseStates(states));
        return "ok";
    }
    if (cmd == "close") {
        int id;
        in >> id;
        Surface *s = SurfaceById(id);
        if (!s || !s->toplevel) return "error no toplevel";
        // A request only: the client decides whether to close, and a "toplevel gone" line follows
        // if it destroys the toplevel.
        xdg_toplevel_send_close(s->toplevel);
        return "ok";
    }
    if (cmd == "enter" || cmd == "leave") {
        int id;
        std::string name;
        in >> id >> name;
        Surface *s = SurfaceById(id);
        Output *o = OutputByName(name);
        // Null if the surface or the output is unknown, or if the surface's client hasn't bound
        // that output; all three give the same error.
        struct wl_resource *r = s && o ? ClientOutput(o, s->resource) : nullptr;
        if (!r) return "error no surface or output";
        if (cmd == "enter") wl_surface_send_enter(s->resource, r);
        else wl_surface_send_leave(s->resource, r);
        return "ok";
    }
    if (cmd == "frames") {
        std::string state;
        in >> state;
        // Any word other than "on" withholds the callbacks.
        frames_enabled = state == "on";
        // Releases what gathered while frames were off, on all surfaces. Destroyed surfaces have
        // left null slots, which are skipped.
        if (frames_enabled)
            for (Surface *s : surfaces)
                if (s) FlushFrames(s);
        return "ok";
    }
    if (cmd == "qt_quit") {
        for (struct wl_resource *r : qt_windowmanagers) qt_windowmanager_send_quit(r);
        return "ok";
    }
    if (cmd == "qt_close") {
        for (struct wl_resource *r : qt_extended_surfaces) qt_extended_surface_send_close(r);
        return "ok";
    }
    if (cmd == "remove") {
        std::string name;
        in >> name;
        auto it = globals.find(name);
        if (it == globals.end()) return "error no global";
        // Clients are told the global is gone, but the object and its GlobalData stay allocated,
        // so a bind already on its way can still be served and existing resources keep working.
        wl_global_remove(it->second);
        globals.erase(it);
        return "ok";
    }
    // Does nothing itself. Commands are answered in order, so its "ok" shows that those before it
    // are finished.
    if (cmd == "sync") return "ok";
    // The seat code gets what is left, along with the unread arguments. An empty reply from it
    // means that it doesn't know the command either.
    const std::string seat = RunSeatCommand(cmd, in);
    return seat.empty() ? "error unknown command" : seat;
}

// Holds an unfinished line between reads: "syn" followed by "c\n" still makes one "sync" command.
std::string input_buffer;

int HandleInput(int fd, uint32_t mask, void *)
{
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof(buf));
    // End of input or a read error stops the loop, so the compositor ends with the test that holds
    // the other end of the pipe.
    if (n <= 0 || (mask & WL_EVENT_HANGUP)) {
        wl_display_terminate(display);
        return 0;
    }
    input_buffer.append(buf, (size_t)n);
    size_t nl;
    // One read may bring several lines; each is removed from the buffer before it runs. Empty
    // lines get no reply.
    while ((nl = input_buffer.find('\n')) != std::string::npos) {
        const std::string line = input_buffer.substr(0, nl);
        input_buffer.erase(0, nl + 1);
        if (line.empty()) continue;
        Report(RunCommand(line));
        // Sends the events of each command before the next one runs, instead of leaving them
        // queued until the whole batch is done.
        wl_display_flush_clients(display);
    }
    return 0;
}

}  // namespace

// Exits with 2 for bad arguments, 1 if the socket can't be added, and 0 after a normal end.
int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s SOCKET [--global NAME:VERSION]...\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);  // a client that stops reading a transfer is no reason to end
    display = wl_display_create();
    if (wl_display_add_socket(display, argv[1]) != 0) {
        fprintf(stderr, "cannot add socket %s\n", argv[1]);
        return 1;
    }
    // Offers wl_shm in every run, so it needs no --global option.
    wl_display_init_shm(display);
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --global without a value after it falls through to the "unknown argument" error.
        if (arg == "--global" && i + 1 < argc) {
            if (!AddGlobal(argv[++i])) {
                fprintf(stderr, "unknown global %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--no-configure") {
            send_configures = false;
        } else if (arg == "--close-on-configure") {
            close_on_configure = true;
        } else {
            fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    // Commands come in through the same loop as client requests. The two never run at the same
    // time, so the shared lists need no locks.
    wl_event_loop_add_fd(wl_display_get_event_loop(display), 0, WL_EVENT_READABLE, HandleInput, nullptr);
    // Printed once the socket and the requested globals exist, so a test that waits for this line
    // can connect at once.
    Report("ready");
    wl_display_run(display);
    // wl_display_destroy doesn't destroy the clients itself. They go first, while the display
    // still exists for their destroy handlers.
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
    return 0;
}
