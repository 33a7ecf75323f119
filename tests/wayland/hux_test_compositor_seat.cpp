// The test compositor's seat: pointer, keyboard, touch, relative pointer
// and constraints, the data device and primary selection, text input v3,
// tablet v2 and the Qt touch extension. Clients' requests are reported;
// commands send the input.
//
//   seat caps N
//   pointer enter SURFACE X Y | leave | motion X Y | button CODE STATE
//   pointer axis|discrete|value120 AXIS VALUE | frame
//   relative DX DY
//   keyboard keymap names|sealed|shrunk LAYOUT [VARIANT] (sealed: the file
//   sealed against changes; shrunk: cut to half right after it is sent)
//   keyboard keymap file PATH FORMAT nul|exact|past
//   (past: the size announced is 8 KiB more than the file, which has no NUL)
//   keyboard enter SURFACE [KEY...] | leave | key CODE STATE TIME
//   keyboard modifiers DEPRESSED LATCHED LOCKED GROUP | repeat RATE DELAY
//   touch down SURFACE ID X Y | up ID | motion ID X Y
//   tablet add | in SURFACE | out | down | up | motion X Y | button CODE STATE
//   qt_touch ID STATE NX NY PRESSURE
//   ti preedit BEGIN END [TEXT] | preedit_null | commit [TEXT] | done
//   clip|primary offer MIME[,MIME...] TEXT
//   clip|primary read MIME [MS] (with MS: 4 KiB every MS ms)
//   clip announce MIME[,MIME...] TEXT (an offer that no selection takes up)
//   clip pause MS (the next transfer stops that long halfway)
//   clip trickle MS (the next transfer sends one byte every MS ms)
//   clip flood BYTES|endless (the next transfer sends that many bytes of x
//   instead of its text, or never stops)
//   dnd enter SURFACE MIME[,MIME...] TEXT | drop | leave | select (the drag's
//   offer becomes the selection too)
#include "hux_test_compositor.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <map>

#include "pointer-constraints-unstable-v1-server-protocol.h"
#include "primary-selection-unstable-v1-server-protocol.h"
#include "qt-touch-extension-server-protocol.h"
#include "relative-pointer-unstable-v1-server-protocol.h"
#include "tablet-unstable-v2-server-protocol.h"
#include "text-input-unstable-v3-server-protocol.h"

namespace testcomp {
namespace {

// Resources go in at the back when they are created or bound, and their destroy handlers take them
// out again. Commands that loop over a list therefore reach the live resources, and back() is the
// newest one.
std::vector<struct wl_resource *> seats, pointers, keyboards, touches, relative_pointers, text_inputs, data_devices,
    primary_devices, tablet_seats, qt_touches;
// Set by "pointer enter" and cleared by "pointer leave", because the leave command names no
// surface and the event needs one.
struct wl_resource *pointer_focus = nullptr;  // surface
// Set by "tablet add" and put back to null by the destroy handlers given there. TabletCommand
// tests the tool before it sends anything to it.
struct wl_resource *tablet = nullptr, *tool = nullptr;
// A made-up clock that goes up by one with each event sent, not with real time. With two pointers
// bound, one motion goes out with times 5 and 6, say. The keyboard's key events don't use it;
// their time comes from the command.
uint32_t input_time = 1;
// The pause, trickle and flood settings are each good for one transfer: ServeOffer puts a setting
// back to 0 when it uses it. The clipboard and the primary selection share them.
int pause_ms = 0;
int trickle_ms = 0;
long long flood_bytes = 0;  // -1: without end

struct wl_client *Client()
{
    return seats.empty() ? nullptr : wl_resource_get_client(seats.back());
}

void Forget(std::vector<struct wl_resource *> &list, struct wl_resource *r)
{
    // A resource is in its list once, so the search ends at the first match. The return also
    // matters because erase makes the iterator invalid. A resource that isn't in the list changes
    // nothing.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == r) {
            list.erase(it);
            return;
        }
}

// A resource kept in a list until it is destroyed.
struct wl_resource *Make(struct wl_client *client, const struct wl_interface *iface, int version, uint32_t id,
                         const void *impl, std::vector<struct wl_resource *> *list, void *data = nullptr)
{
    // The new object takes the version its caller passes, which is the parent resource's.
    // SendFrame and the repeat command later test that version before they send newer events.
    struct wl_resource *r = wl_resource_create(client, iface, version, id);
    if (list) {
        // With a list, the user data slot holds the list's address, so that the destroy handler,
        // which can't capture anything, knows which list to clean. The caller's data is dropped in
        // this case. The lists are globals, so the address stays valid.
        list->push_back(r);
        wl_resource_set_implementation(r, impl, list, [](struct wl_resource *res) {
            Forget(*(std::vector<struct wl_resource *> *)wl_resource_get_user_data(res), res);
        });
        (void)data;
    } else {
        // Without a list nothing is tracked and no destroy handler runs. The user data is then
        // free for the caller, and the pointer constraints keep a surface number there.
        wl_resource_set_implementation(r, impl, data, nullptr);
    }
    return r;
}

int SurfaceId(struct wl_resource *surface)
{
    // Gives 0 when FromResource finds no surface, so 0 in a report stands for "none".
    Surface *s = FromResource(surface);
    return s ? s->id : 0;
}

wl_fixed_t Fixed(std::stringstream &in)
{
    // Takes the next number from the command; a missing or unreadable one counts as 0. The result
    // is in 1/256 units, so 1.5 becomes 384. Callers that read x and y in one declaration rely on
    // its left-to-right order.
    double v = 0;
    in >> v;
    return wl_fixed_from_double(v);
}

// The rest of the command line, with \n and \r written as escapes.
std::string RestOfLine(std::stringstream &in)
{
    std::string rest, out;
    // Reading the words before with >> leaves the space that follows them in the stream. Just that
    // one space is removed, so text that starts with two spaces keeps the second.
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    for (size_t i = 0; i < rest.size(); ++i) {
        // A backslash before n or r becomes the control character; any other backslash, one at the
        // very end included, is kept as it is. The four characters a\nb become three. Two
        // backslashes and an n give one backslash and a newline, so a literal backslash followed
        // by n can't be written.
        if (rest[i] == '\\' && i + 1 < rest.size() && (rest[i + 1] == 'n' || rest[i + 1] == 'r')) {
            // The increment steps over the letter, so that the next round doesn't add it a second
            // time.
            out += rest[++i] == 'n' ? '\n' : '\r';
        } else {
            out += rest[i];
        }
    }
    return out;
}

std::vector<std::string> SplitMimes(const std::string &list)
{
    std::vector<std::string> out;
    std::stringstream in(list);
    // "a,b" gives two entries and an empty list gives none. A comma at the end adds no entry,
    // while "a,,b" has an empty one in the middle.
    for (std::string item; std::getline(in, item, ',');) out.push_back(item);
    return out;
}

// ---- pointer, keyboard, touch ----------------------------------------------

void pointer_set_cursor(struct wl_client *, struct wl_resource *, uint32_t serial, struct wl_resource *surface,
                        int32_t x, int32_t y)
{
    Report(Format("set_cursor serial=%u surface=%d hotspot=%d,%d", serial, SurfaceId(surface), x, y));
}
// These tables are filled by position, so the handlers must stand in the order of the requests in
// the protocol. DestroyRequest fills the place of release here.
const struct wl_pointer_interface pointer_impl = {pointer_set_cursor, DestroyRequest};
const struct wl_keyboard_interface keyboard_impl = {DestroyRequest};
const struct wl_touch_interface touch_impl = {DestroyRequest};

void seat_get_pointer(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    Make(client, &wl_pointer_interface, wl_resource_get_version(r), id, &pointer_impl, &pointers);
}
void seat_get_keyboard(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    Make(client, &wl_keyboard_interface, wl_resource_get_version(r), id, &keyboard_impl, &keyboards);
}
void seat_get_touch(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    Make(client, &wl_touch_interface, wl_resource_get_version(r), id, &touch_impl, &touches);
}
const struct wl_seat_interface seat_impl = {seat_get_pointer, seat_get_keyboard, seat_get_touch, DestroyRequest};

void SendFrame()
{
    // Frame events came with a later version of wl_pointer. A pointer bound at an older version
    // must not get one, so it is passed over.
    for (struct wl_resource *p : pointers)
        if (wl_resource_get_version(p) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(p);
}

std::string PointerCommand(std::stringstream &in)
{
    std::string what;
    in >> what;
    if (what == "enter") {
        int id;
        in >> id;
        Surface *s = SurfaceById(id);
        // The surface is checked before anything is sent, so a wrong number leaves the focus and
        // the serials as they were.
        if (!s) return "error no surface";
        const wl_fixed_t x = Fixed(in), y = Fixed(in);
        pointer_focus = s->resource;
        // Each pointer gets a serial of its own. The counter is shared with the compositor's other
        // files, so serials don't repeat between kinds of input.
        for (struct wl_resource *p : pointers) wl_pointer_send_enter(p, next_serial++, s->resource, x, y);
        SendFrame();
        return "ok";
    }
    if (what == "leave") {
        // A leave with no enter before it sends no leave event, just the frame, and still answers
        // "ok".
        for (struct wl_resource *p : pointers)
            if (pointer_focus) wl_pointer_send_leave(p, next_serial++, pointer_focus);
        pointer_focus = nullptr;
        SendFrame();
        return "ok";
    }
    if (what == "motion") {
        const wl_fixed_t x = Fixed(in), y = Fixed(in);
        for (struct wl_resource *p : pointers) wl_pointer_send_motion(p, input_time++, x, y);
        SendFrame();
        return "ok";
    }
    if (what == "button") {
        uint32_t code, state;
        in >> std::hex >> code >> std::dec >> state;
        // One serial is taken before the loop and reported, so all pointers share it. A test can
        // compare it with the serial that a later set_selection or set_cursor reports.
        const uint32_t serial = next_serial++;
        Report(Format("button serial=%u", serial));
        for (struct wl_resource *p : pointers) wl_pointer_send_button(p, serial, input_time++, code, state);
        SendFrame();
        return "ok";
    }
    // These three send no frame of their own, unlike motion or button. A test can put several in
    // one group, such as a discrete step and its axis value, and close it with "pointer frame".
    if (what == "axis" || what == "discrete" || what == "value120") {
        uint32_t axis;
        double value = 0;
        in >> axis >> value;
        for (struct wl_resource *p : pointers) {
            if (what == "axis") wl_pointer_send_axis(p, input_time++, axis, wl_fixed_from_double(value));
            else if (what == "discrete") wl_pointer_send_axis_discrete(p, axis, (int32_t)value);
            else wl_pointer_send_axis_value120(p, axis, (int32_t)value);
        }
        return "ok";
    }
    if (what == "frame") {
        SendFrame();
        return "ok";
    }
    return "error pointer command";
}

// How a keymap's file is handed over: as it is, sealed against changes as
// some compositors send it, or shrunk to half right after it is sent.
enum class KeymapHandover { kPlain, kSealed, kShrunk };

// A file of the text for a keymap, size bytes long.
int KeymapFile(const std::string &text, size_t size, KeymapHandover how)
{
    // A memfd takes no seals unless it is created with MFD_ALLOW_SEALING; without the flag the
    // F_ADD_SEALS call further down would fail.
    const int fd = memfd_create("keymap", MFD_CLOEXEC | (how == KeymapHandover::kSealed ? MFD_ALLOW_SEALING : 0));
    if (fd < 0) return -1;
    // The order matters: the seals forbid writing and resizing, so the text and the length must be
    // in place first. ftruncate also makes the closing NUL: for 10 bytes of text and a size of 11
    // it adds one zero byte. Once sealed, the file can't be mapped shared and writable, which a
    // client has to cope with.
    if (write(fd, text.data(), text.size()) != (ssize_t)text.size() || ftruncate(fd, (off_t)size) != 0 ||
        (how == KeymapHandover::kSealed &&
         fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)) {
        close(fd);
        return -1;
    }
    // The caller owns the descriptor and has to close it.
    return fd;
}

std::string KeyboardCommand(std::stringstream &in)
{
    std::string what;
    in >> what;
    if (what == "keymap") {
        std::string kind;
        in >> kind;
        std::string text;
        // The three kinds built from a layout use this format. Just "file" reads another number
        // from the command, which allows formats the client doesn't expect.
        uint32_t format = WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1;
        bool with_nul = true;
        size_t past = 0;
        KeymapHandover how = KeymapHandover::kPlain;
        if (kind == "sealed") how = KeymapHandover::kSealed;
        if (kind == "shrunk") how = KeymapHandover::kShrunk;
        // "names", "sealed" and "shrunk" build the same keymap text and differ in how the file is
        // handed over.
        if (kind == "names" || how != KeymapHandover::kPlain) {
            // The fields left null make xkbcommon fall back to its defaults for rules, model and
            // options. A missing variant is an empty string.
            struct xkb_rule_names names = {};
            std::string layout, variant;
            in >> layout >> variant;
            // The struct keeps bare pointers into the two strings, so both must live until the
            // keymap has been compiled.
            names.layout = layout.c_str();
            names.variant = variant.c_str();
            struct xkb_context *ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            // Each step is skipped when the one before it failed, which leaves the text empty. The
            // releases below can then run in all cases, and one test of the text reports the
            // failure.
            struct xkb_keymap *keymap =
                ctx ? xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
            // The string belongs to the caller and comes from malloc, hence free, which accepts
            // null. It is copied to text first.
            char *str = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
            if (str) text = str;
            free(str);
            if (keymap) xkb_keymap_unref(keymap);
            if (ctx) xkb_context_unref(ctx);
            if (text.empty()) return "error keymap";
        } else if (kind == "file") {
            std::string path, size_mode;
            in >> path >> format >> size_mode;
            FILE *f = fopen(path.c_str(), "rb");
            if (!f) return "error keymap file";
            char buf[4096];
            // The bytes are taken as they are, NULs included, because append is given the length.
            // A test can send a broken or binary keymap this way.
            for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) text.append(buf, n);
            fclose(f);
            // For a file of 100 bytes, "nul" sends 101 bytes and announces 101, "exact" sends and
            // announces 100, and "past" sends 100 but announces 8292. Any other word acts like
            // "exact".
            with_nul = size_mode == "nul";
            if (size_mode == "past") past = 8192;
        } else {
            return "error keymap kind";
        }
        const size_t size = text.size() + (with_nul ? 1 : 0);
        for (struct wl_resource *k : keyboards) {
            // Each keyboard gets a file of its own, so shrinking one or writing to it doesn't
            // change what another keyboard was sent.
            const int fd = KeymapFile(text, size, how);
            if (fd < 0) return "error memfd";
            // libwayland makes its own copy of the descriptor when it queues the event, so this
            // one can be closed at the end of the round.
            wl_keyboard_send_keymap(k, format, fd, (uint32_t)(size + past));
            // The client's descriptor refers to the same file, so the cut reaches it as well,
            // while the announced size stays whole. Of 10001 bytes announced, 5000 are left. A
            // client that maps the announced size and reads past the last remaining page gets
            // SIGBUS.
            if (how == KeymapHandover::kShrunk && ftruncate(fd, (off_t)size / 2) != 0) Report("truncate failed");
            close(fd);
        }
        return "ok";
    }
    // Enter and leave share the parsing, so leave reads a surface number as well. Keys after the
    // number matter to enter alone.
    if (what == "enter" || what == "leave") {
        int id;
        in >> id;
        Surface *s = SurfaceById(id);
        if (!s) return "error no surface";
        struct wl_array keys;
        wl_array_init(&keys);
        // wl_array_add grows the array by four bytes and returns the address of the new slot. With
        // no keys on the line the array stays empty, which says that none is held down on entry.
        for (uint32_t key; in >> key;) *(uint32_t *)wl_array_add(&keys, sizeof(uint32_t)) = key;
        for (struct wl_resource *k : keyboards) {
            if (what == "enter") wl_keyboard_send_enter(k, next_serial++, s->resource, &keys);
            else wl_keyboard_send_leave(k, next_serial++, s->resource);
        }
        // The array is used for each keyboard in the loop, so it is released after the last send.
        wl_array_release(&keys);
        return "ok";
    }
    if (what == "key") {
        // The time comes from the command, so a test decides how far apart two key events seem to
        // be, whatever the real delay. The code is decimal here, not hexadecimal as for buttons.
        uint32_t key, state, time;
        in >> key >> state >> time;
        const uint32_t serial = next_serial++;
        Report(Format("key serial=%u", serial));
        for (struct wl_resource *k : keyboards) wl_keyboard_send_key(k, serial, time, key, state);
        return "ok";
    }
    if (what == "modifiers") {
        uint32_t dep, lat, lock, group;
        in >> dep >> lat >> lock >> group;
        // The four values go out as given, with nothing checked against the keymap that was sent.
        for (struct wl_resource *k : keyboards) wl_keyboard_send_modifiers(k, next_serial++, dep, lat, lock, group);
        return "ok";
    }
    if (what == "repeat") {
        int32_t rate, delay;
        in >> rate >> delay;
        // Repeat information came with a later version of wl_keyboard, so older keyboards are
        // passed over. The answer is "ok" even when none of them could take it.
        for (struct wl_resource *k : keyboards)
            if (wl_resource_get_version(k) >= WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION)
                wl_keyboard_send_repeat_info(k, rate, delay);
        return "ok";
    }
    return "error keyboard command";
}

std::string TouchCommand(std::stringstream &in)
{
    std::string what;
    in >> what;
    if (what == "down") {
        int sid, id;
        in >> sid >> id;
        Surface *s = SurfaceById(sid);
        if (!s) return "error no surface";
        const wl_fixed_t x = Fixed(in), y = Fixed(in);
        // The surface is named on down alone; up and motion refer to the touch point by its id.
        // Down and up take a new serial for each touch object, and motion has none.
        for (struct wl_resource *t : touches) wl_touch_send_down(t, next_serial++, input_time++, s->resource, id, x, y);
    } else if (what == "up") {
        int id;
        in >> id;
        for (struct wl_resource *t : touches) wl_touch_send_up(t, next_serial++, input_time++, id);
    } else if (what == "motion") {
        int id;
        in >> id;
        const wl_fixed_t x = Fixed(in), y = Fixed(in);
        for (struct wl_resource *t : touches) wl_touch_send_motion(t, input_time++, id, x, y);
    } else {
        return "error touch command";
    }
    // The three commands share this frame, so each makes a group of its own. The error returns
    // above come before it and send no frame.
    for (struct wl_resource *t : touches) wl_touch_send_frame(t);
    return "ok";
}

// ---- relative pointer and constraints ----------------------------------------

const struct zwp_relative_pointer_v1_interface relative_pointer_impl = {DestroyRequest};
void relative_get(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *)
{
    // The report lets a test see that the client asked for relative motion before it sends any
    // with the "relative" command.
    Report("relative_pointer");
    Make(client, &zwp_relative_pointer_v1_interface, wl_resource_get_version(r), id, &relative_pointer_impl,
         &relative_pointers);
}
const struct zwp_relative_pointer_manager_v1_interface relative_manager_impl = {DestroyRequest, relative_get};

std::string RegionText(struct wl_resource *region)
{
    if (!region) return "none";
    // The cast is unchecked: it relies on each region resource having a Rect as its user data. A
    // Rect at 0,0 that is 100 wide and 50 high gives "0,0,100,50".
    const Rect *rect = (const Rect *)wl_resource_get_user_data(region);
    return Format("%d,%d,%d,%d", rect->x, rect->y, rect->w, rect->h);
}

void constraint_set_region(struct wl_client *, struct wl_resource *, struct wl_resource *) { }
void constraint_set_hint(struct wl_client *, struct wl_resource *, wl_fixed_t, wl_fixed_t) { }
void constraint_destroy(struct wl_client *, struct wl_resource *r)
{
    // The user data is the surface's number stored in the pointer itself, so it must not be
    // followed. The class is the interface name, which lets one handler serve locks and
    // confinements. The report comes first, because the resource is gone after the destroy.
    Report(Format("%s destroyed surface=%d", wl_resource_get_class(r), (int)(intptr_t)wl_resource_get_user_data(r)));
    wl_resource_destroy(r);
}
const struct zwp_locked_pointer_v1_interface locked_impl = {constraint_destroy, constraint_set_hint,
                                                            constraint_set_region};
const struct zwp_confined_pointer_v1_interface confined_impl = {constraint_destroy, constraint_set_region};

void constraints_lock(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *surface,
                      struct wl_resource *, struct wl_resource *region, uint32_t lifetime)
{
    // The number is kept instead of the Surface, so the constraint can still be reported as
    // destroyed after its surface has gone.
    const int sid = SurfaceId(surface);
    Report(Format("lock_pointer surface=%d region=%s lifetime=%u", sid, RegionText(region).c_str(), lifetime));
    struct wl_resource *l = Make(client, &zwp_locked_pointer_v1_interface, wl_resource_get_version(r), id, &locked_impl,
                                 nullptr, (void *)(intptr_t)sid);
    // The lock is confirmed at once, whether or not the pointer is on that surface, so a test
    // needs no pointer enter first.
    zwp_locked_pointer_v1_send_locked(l);
}
void constraints_confine(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *surface,
                         struct wl_resource *, struct wl_resource *region, uint32_t lifetime)
{
    const int sid = SurfaceId(surface);
    Report(Format("confine_pointer surface=%d region=%s lifetime=%u", sid, RegionText(region).c_str(), lifetime));
    Make(client, &zwp_confined_pointer_v1_interface, wl_resource_get_version(r), id, &confined_impl, nullptr,
         (void *)(intptr_t)sid);
}
const struct zwp_pointer_constraints_v1_interface constraints_impl = {DestroyRequest, constraints_lock,
                                                                      constraints_confine};

// ---- data device and primary selection ------------------------------------------

// A source offered by the client, or an offer made to it.
struct Transfer {
    // Sources and offers take their numbers from one counter, so a number in the reports means one
    // of them and not both.
    int id = 0;
    bool primary = false;
    std::vector<std::string> mimes;
    // Filled for offers, where it is the content served. For a client's source it stays empty,
    // since the client has the data.
    std::string text;
};
// Starts at 1, which leaves 0 free for "no source" in the selection reports.
int next_source_id = 1;
std::map<struct wl_resource *, Transfer *> sources;
// The sources the client last set as its selections, null when there is none. The resources belong
// to the client, so source_destroyed has to clear these.
struct wl_resource *clip_source = nullptr, *primary_source = nullptr;
// The offer of the last "dnd enter". It stays after a drop or leave, so that "dnd select" can
// still use it, until the client destroys it.
struct wl_resource *dnd_offer = nullptr;

void source_offer(struct wl_client *, struct wl_resource *r, const char *mime)
{
    Transfer *t = (Transfer *)wl_resource_get_user_data(r);
    // Stored as a string of our own, as the text of a request doesn't outlive the call.
    t->mimes.push_back(mime);
    Report(Format("source %d offer %s", t->id, mime));
}
void source_set_actions(struct wl_client *, struct wl_resource *, uint32_t) { }
const struct wl_data_source_interface data_source_impl = {source_offer, DestroyRequest, source_set_actions};
// Both kinds of source can share source_offer, because the request has the same arguments and both
// keep a Transfer as user data.
const struct zwp_primary_selection_source_v1_interface primary_source_impl = {source_offer, DestroyRequest};

void source_destroyed(struct wl_resource *r)
{
    Transfer *t = (Transfer *)wl_resource_get_user_data(r);
    Report(Format("source %d destroyed", t->id));
    // Runs for a destroy request and when the client disconnects. Without these two lines
    // ReadSelection would send to a resource that no longer exists.
    if (clip_source == r) clip_source = nullptr;
    if (primary_source == r) primary_source = nullptr;
    sources.erase(r);
    delete t;
}

struct wl_resource *NewSource(struct wl_client *client, const struct wl_interface *iface, int version, uint32_t id,
                              const void *impl, bool primary)
{
    // Not done with Make, since the user data has to hold the Transfer and the destroy handler has
    // to delete it.
    struct wl_resource *r = wl_resource_create(client, iface, version, id);
    Transfer *t = new Transfer;
    t->id = next_source_id++;
    t->primary = primary;
    sources[r] = t;
    wl_resource_set_implementation(r, impl, t, source_destroyed);
    Report(Format("source %d created", t->id));
    return r;
}

void SetSelection(struct wl_resource *source, uint32_t serial, bool primary)
{
    Transfer *t = source ? (Transfer *)wl_resource_get_user_data(source) : nullptr;
    // A null source means that the client clears its selection. It is reported as source=0 and
    // leaves the pointer null, so a read after it answers "error no selection".
    Report(Format("%s source=%d serial=%u", primary ? "primary_selection" : "set_selection", t ? t->id : 0, serial));
    (primary ? primary_source : clip_source) = source;
}

// A drag started by the client is ignored; drags in this compositor come from the "dnd" commands.
void device_start_drag(struct wl_client *, struct wl_resource *, struct wl_resource *, struct wl_resource *,
                       struct wl_resource *, uint32_t)
{ }
void device_set_selection(struct wl_client *, struct wl_resource *, struct wl_resource *source, uint32_t serial)
{
    SetSelection(source, serial, false);
}
void device_release(struct wl_client *, struct wl_resource *r)
{
    Report("data_device release");
    // Destroying the resource runs the handler that Make set, which takes the device out of
    // data_devices.
    wl_resource_destroy(r);
}
const struct wl_data_device_interface data_device_impl = {device_start_drag, device_set_selection, device_release};

void manager_create_source(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    NewSource(client, &wl_data_source_interface, wl_resource_get_version(r), id, &data_source_impl, false);
}
void manager_get_device(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *)
{
    Make(client, &wl_data_device_interface, wl_resource_get_version(r), id, &data_device_impl, &data_devices);
}
const struct wl_data_device_manager_interface data_manager_impl = {manager_create_source, manager_get_device};

void primary_device_set_selection(struct wl_client *, struct wl_resource *, struct wl_resource *source, uint32_t serial)
{
    SetSelection(source, serial, true);
}
const struct zwp_primary_selection_device_v1_interface primary_device_impl = {primary_device_set_selection,
                                                                              DestroyRequest};
void primary_create_source(struct wl_client *client, struct wl_resource *r, uint32_t id)
{
    NewSource(client, &zwp_primary_selection_source_v1_interface, wl_resource_get_version(r), id, &primary_source_impl,
              true);
}
void primary_get_device(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *)
{
    Make(client, &zwp_primary_selection_device_v1_interface, wl_resource_get_version(r), id, &primary_device_impl,
         &primary_devices);
}
const struct zwp_primary_selection_device_manager_v1_interface primary_manager_impl = {
    primary_create_source, primary_get_device, DestroyRequest};

// Writes an offer's text into a client's pipe, stopping pause_ms halfway.
struct Writer {
    int fd;
    std::string rest;
    struct wl_event_source *timer = nullptr;
};
int FinishWrite(void *data)
{
    Writer *w = (Writer *)data;
    // Sends what is left in one call. ServeOffer has made the descriptor blocking, so the
    // compositor waits here when the pipe is full and the client isn't reading.
    if (write(w->fd, w->rest.data(), w->rest.size()) < 0) Report("write failed");
    close(w->fd);
    // The timer is null when ServeOffer calls this directly and set when the event loop does.
    // libwayland allows a source to be removed from inside its own callback.
    if (w->timer) wl_event_source_remove(w->timer);
    delete w;
    return 0;
}
// Writes bytes of x as fast as the client reads them, until the count is
// sent or the client closes its end.
struct Flood {
    int fd;
    // Counts down to 0 for a limited flood. A negative value is left alone, so an endless one
    // doesn't reach 0.
    long long left;
    struct wl_event_source *source = nullptr;
};
int WriteFlood(int fd, uint32_t mask, void *data)
{
    Flood *f = (Flood *)data;
    // Built once and used by all floods, so that each write can hand over 64 KiB.
    static const std::string chunk(65536, 'x');
    bool stopped = (mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR)) != 0;
    while (!stopped && f->left != 0) {
        // Takes a full chunk or what is left, whichever is less: a flood of 100000 bytes asks for
        // 65536 first and, if all of that fits, 34464 next.
        const size_t n = f->left < 0 ? chunk.size() : (size_t)std::min<long long>(f->left, (long long)chunk.size());
        const ssize_t w = write(fd, chunk.data(), n);
        // The pipe is full. The count stays in the Flood, and the event loop calls again when the
        // client has read some of it.
        if (w < 0 && errno == EAGAIN) return 0;
        // Any other error counts as the client having gone. A short write is fine, since the bytes
        // really written are subtracted.
        if (w < 0) stopped = true;
        else if (f->left > 0) f->left -= w;
    }
    Report(stopped ? "flood stopped" : "flood done");
    // The source is removed while its descriptor is still open. The close is what shows the client
    // the end of the data.
    wl_event_source_remove(f->source);
    close(fd);
    delete f;
    return 0;
}
// Writes an offer's text one byte every trickle_ms, until it is sent or the
// client closes its end.
struct Trickle {
    int fd;
    std::string rest;
    int interval_ms;
    struct wl_event_source *timer = nullptr;
};
int WriteTrickle(void *data)
{
    Trickle *t = (Trickle *)data;
    // One byte per call, the first after a full interval. Three bytes at 100 ms go out at about
    // 100, 200 and 300 ms, and "trickle done" comes with the third. An empty text is done on the
    // first call without a write.
    if (!t->rest.empty() && write(t->fd, t->rest.data(), 1) == 1) {
        t->rest.erase(0, 1);
        if (!t->rest.empty()) {
            // A libwayland timer fires once, so it has to be set again for the next byte.
            wl_event_source_timer_update(t->timer, t->interval_ms);
            return 0;
        }
    }
    // Bytes still left at this point mean that the write failed, so what remains tells the two
    // endings apart.
    Report(t->rest.empty() ? "trickle done" : "trickle stopped");
    wl_event_source_remove(t->timer);
    close(t->fd);
    delete t;
    return 0;
}
void ServeOffer(struct wl_resource *offer, const char *mime, int fd)
{
    Transfer *t = (Transfer *)wl_resource_get_user_data(offer);
    // The type is reported but doesn't choose the content: the same text is served for each type
    // asked for.
    Report(Format("receive %s", mime));
    // Trickle comes before flood and flood before pause. A setting that isn't used stays for a
    // later transfer: with both trickle and pause set, the next transfer trickles and the one
    // after it pauses.
    if (trickle_ms > 0) {
        // The text is copied, so the transfer can go on after the client has destroyed the offer.
        // The descriptor now belongs to the Trickle, which closes it; Flood and Writer take it
        // over in the same way.
        Trickle *tr = new Trickle{fd, t->text, trickle_ms};
        tr->timer = wl_event_loop_add_timer(wl_display_get_event_loop(display), WriteTrickle, tr);
        wl_event_source_timer_update(tr->timer, trickle_ms);
        trickle_ms = 0;
        return;
    }
    if (flood_bytes != 0) {
        // WriteFlood writes until the pipe is full and needs EAGAIN to notice that. On a blocking
        // descriptor it would hold up the whole compositor.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        Flood *f = new Flood{fd, flood_bytes};
        f->source = wl_event_loop_add_fd(wl_display_get_event_loop(display), fd, WL_EVENT_WRITABLE, WriteFlood, f);
        flood_bytes = 0;
        return;
    }
    // The plain and the paused transfer write without a retry, so a non-blocking descriptor from
    // the client has to be made blocking first.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Writer *w = new Writer{fd, t->text};
    if (pause_ms > 0) {
        // Of 7 bytes, 3 are written now and 4 after the pause. The Writer's rest is replaced
        // below, or FinishWrite would send the first half again.
        const size_t half = t->text.size() / 2;
        if (write(fd, t->text.data(), half) < 0) Report("write failed");
        w->rest = t->text.substr(half);
        w->timer = wl_event_loop_add_timer(wl_display_get_event_loop(display), FinishWrite, w);
        wl_event_source_timer_update(w->timer, pause_ms);
        pause_ms = 0;
        return;
    }
    // With no pause the whole text goes out before the request returns, and FinishWrite deletes
    // the Writer.
    FinishWrite(w);
}
void offer_accept(struct wl_client *, struct wl_resource *, uint32_t serial, const char *mime)
{
    // The type is null when the client accepts none of those offered, and %s must not be given a
    // null pointer.
    Report(Format("dnd accept serial=%u mime=%s", serial, mime ? mime : "none"));
}
void offer_receive(struct wl_client *, struct wl_resource *r, const char *mime, int32_t fd)
{
    ServeOffer(r, mime, fd);
}
void offer_finish(struct wl_client *, struct wl_resource *)
{
    Report("dnd finish");
}
void offer_set_actions(struct wl_client *, struct wl_resource *, uint32_t actions, uint32_t preferred)
{
    Report(Format("dnd actions %u %u", actions, preferred));
}
const struct wl_data_offer_interface data_offer_impl = {offer_accept, offer_receive, DestroyRequest, offer_finish,
                                                        offer_set_actions};
const struct zwp_primary_selection_offer_v1_interface primary_offer_impl = {offer_receive, DestroyRequest};

void offer_destroyed(struct wl_resource *r)
{
    Transfer *t = (Transfer *)wl_resource_get_user_data(r);
    Report(Format("offer %d destroyed", t->id));
    // Without this "dnd select" would send an offer that is gone; with it the command answers
    // "error no drag".
    if (dnd_offer == r) dnd_offer = nullptr;
    delete t;
}

// A new offer to the client's device, with its types sent.
struct wl_resource *MakeOffer(bool primary, const std::string &mimes, const std::string &text)
{
    std::vector<struct wl_resource *> &devices = primary ? primary_devices : data_devices;
    if (devices.empty()) return nullptr;
    // The newest device gets the offer. Callers that send a selection or an enter afterwards use
    // back() too, so that the offer and the event go to the same device.
    struct wl_resource *device = devices.back();
    Transfer *t = new Transfer;
    t->id = next_source_id++;
    t->primary = primary;
    t->mimes = SplitMimes(mimes);
    t->text = text;
    // Id 0 makes libwayland choose an id from the server's range, as the object is made here and
    // not by a client's request.
    struct wl_resource *offer = wl_resource_create(
        wl_resource_get_client(device), primary ? &zwp_primary_selection_offer_v1_interface : &wl_data_offer_interface,
        wl_resource_get_version(device), 0);
    wl_resource_set_implementation(offer, primary ? (const void *)&primary_offer_impl : (const void *)&data_offer_impl,
                                   t, offer_destroyed);
    if (primary) {
        // The client has to learn of the offer object first, then its types. The selection or drag
        // event that uses the offer is left to the caller, which is why "announce" can stop here.
        zwp_primary_selection_device_v1_send_data_offer(device, offer);
        for (const std::string &m : t->mimes) zwp_primary_selection_offer_v1_send_offer(offer, m.c_str());
    } else {
        wl_data_device_send_data_offer(device, offer);
        for (const std::string &m : t->mimes) wl_data_offer_send_offer(offer, m.c_str());
    }
    return offer;
}

// Reads what the client's source sends for a type and reports it: as it
// comes, or 4 KiB every interval_ms.
struct Reader {
    std::string mime, data;
    int fd = -1;
    int interval_ms = 0;
    // Either a watch on the descriptor or a timer, depending on interval_ms. FinishRead removes
    // both in the same way.
    struct wl_event_source *source = nullptr;
};
void FinishRead(Reader *r)
{
    // Data of 256 bytes or more is reported by its length alone. The text shown ends at the first
    // NUL, while the length counts all bytes.
    Report(Format("data %s len=%zu %s", r->mime.c_str(), r->data.size(), r->data.size() < 256 ? r->data.c_str() : ""));
    wl_event_source_remove(r->source);
    close(r->fd);
    delete r;
}
int ReadSource(int fd, uint32_t, void *data)
{
    Reader *r = (Reader *)data;
    char buf[4096];
    // One read for each call is enough, as the event loop calls again while there is data. Zero
    // means that the last write end was closed; an error ends the read too and reports what has
    // come so far.
    const ssize_t n = read(fd, buf, sizeof(buf));
    if (n > 0) {
        r->data.append(buf, (size_t)n);
        return 0;
    }
    FinishRead(r);
    return 0;
}
int ReadSourceSlowly(void *data)
{
    Reader *r = (Reader *)data;
    char buf[4096];
    const ssize_t n = read(r->fd, buf, sizeof(buf));
    // EAGAIN means the client has written nothing yet, so the timer is set again. With 10000 bytes
    // waiting, the ticks read 4096, 4096 and 1808, and a fourth finds the end.
    if (n > 0 || (n < 0 && errno == EAGAIN)) {
        if (n > 0) r->data.append(buf, (size_t)n);
        wl_event_source_timer_update(r->source, r->interval_ms);
        return 0;
    }
    FinishRead(r);
    return 0;
}
std::string ReadSelection(bool primary, const std::string &mime, int interval_ms)
{
    struct wl_resource *source = primary ? primary_source : clip_source;
    if (!source) return "error no selection";
    int fds[2];
    // The slow reader reads on a timer whether or not there is data, so it must not block: the
    // client may need the compositor to go on before it writes. The flag applies to both ends, so
    // the client gets a non-blocking pipe as well.
    if (pipe2(fds, O_CLOEXEC | (interval_ms > 0 ? O_NONBLOCK : 0)) != 0) return "error pipe";
    if (primary) zwp_primary_selection_source_v1_send_send(source, mime.c_str(), fds[1]);
    else wl_data_source_send_send(source, mime.c_str(), fds[1]);
    // libwayland has its own copy for the client. If this end stayed open, the read would not see
    // the end of the data.
    close(fds[1]);
    Reader *reader = new Reader{mime, "", fds[0], interval_ms, nullptr};
    struct wl_event_loop *loop = wl_display_get_event_loop(display);
    if (interval_ms > 0) {
        reader->source = wl_event_loop_add_timer(loop, ReadSourceSlowly, reader);
        wl_event_source_timer_update(reader->source, interval_ms);
    } else {
        reader->source = wl_event_loop_add_fd(loop, fds[0], WL_EVENT_READABLE, ReadSource, reader);
    }
    // The answer comes before the data. The result follows as a "data" report, once the event loop
    // has run the reader.
    return "ok";
}

std::string SelectionCommand(bool primary, std::stringstream &in)
{
    std::string what;
    in >> what;
    if (what == "offer") {
        std::string mimes;
        in >> mimes;
        // The types are one word without spaces, so all that follows on the line is the text.
        struct wl_resource *offer = MakeOffer(primary, mimes, RestOfLine(in));
        if (!offer) return "error no device";
        if (primary) zwp_primary_selection_device_v1_send_selection(primary_devices.back(), offer);
        else wl_data_device_send_selection(data_devices.back(), offer);
        return "ok";
    }
    if (what == "announce") {
        std::string mimes;
        in >> mimes;
        return MakeOffer(primary, mimes, RestOfLine(in)) ? "ok" : "error no device";
    }
    if (what == "read") {
        std::string mime;
        // Stays 0 when the command gives no interval, and ReadSelection then reads the data as it
        // comes.
        int interval_ms = 0;
        in >> mime >> interval_ms;
        return ReadSelection(primary, mime, interval_ms);
    }
    if (what == "pause") {
        in >> pause_ms;
        return "ok";
    }
    if (what == "trickle") {
        in >> trickle_ms;
        return "ok";
    }
    if (what == "flood") {
        std::string bytes;
        in >> bytes;
        // -1 is the endless flood and 0 switches a waiting one off, as ServeOffer tests for 0.
        flood_bytes = bytes == "endless" ? -1 : std::stoll(bytes);
        return "ok";
    }
    return "error selection command";
}

std::string DndCommand(std::stringstream &in)
{
    std::string what;
    in >> what;
    // Tested before the command is looked at, so an unknown word also gets this error while the
    // client has no data device.
    if (data_devices.empty()) return "error no device";
    struct wl_resource *device = data_devices.back();
    if (what == "enter") {
        int sid;
        std::string mimes;
        in >> sid >> mimes;
        Surface *s = SurfaceById(sid);
        if (!s) return "error no surface";
        // The device test above means that MakeOffer finds a device here. The offer and its types
        // go out before the enter event that names it.
        dnd_offer = MakeOffer(false, mimes, RestOfLine(in));
        // The position is fixed at 1,1 on the surface, as the command has no coordinates.
        wl_data_device_send_enter(device, next_serial++, s->resource, wl_fixed_from_int(1), wl_fixed_from_int(1),
                                  dnd_offer);
        return "ok";
    }
    if (what == "drop") {
        wl_data_device_send_drop(device);
        return "ok";
    }
    if (what == "leave") {
        wl_data_device_send_leave(device);
        return "ok";
    }
    if (what == "select") {
        if (!dnd_offer) return "error no drag";
        // The same offer object becomes the selection, with no new one announced, so the client
        // holds a single offer in two roles.
        wl_data_device_send_selection(device, dnd_offer);
        return "ok";
    }
    return "error dnd command";
}

// ---- text input ---------------------------------------------------------------

void ti_enable(struct wl_client *, struct wl_resource *)
{
    Report("ti enable");
}
void ti_disable(struct wl_client *, struct wl_resource *)
{
    Report("ti disable");
}
// The surrounding text and the change cause are accepted without a report, so the output shows
// nothing of them.
void ti_surrounding(struct wl_client *, struct wl_resource *, const char *, int32_t, int32_t) { }
void ti_change_cause(struct wl_client *, struct wl_resource *, uint32_t) { }
void ti_content_type(struct wl_client *, struct wl_resource *, uint32_t hint, uint32_t purpose)
{
    Report(Format("ti content_type %u %u", hint, purpose));
}
void ti_cursor_rectangle(struct wl_client *, struct wl_resource *, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Report(Format("ti cursor_rectangle %d %d %d %d", x, y, w, h));
}
void ti_commit(struct wl_client *, struct wl_resource *)
{
    Report("ti commit");
}
const struct zwp_text_input_v3_interface text_input_impl = {DestroyRequest,      ti_enable,       ti_disable,
                                                            ti_surrounding,      ti_change_cause, ti_content_type,
                                                            ti_cursor_rectangle, ti_commit};
void ti_get(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *)
{
    Make(client, &zwp_text_input_v3_interface, wl_resource_get_version(r), id, &text_input_impl, &text_inputs);
}
const struct zwp_text_input_manager_v3_interface text_input_manager_impl = {DestroyRequest, ti_get};

std::string TextInputCommand(std::stringstream &in)
{
    std::string what;
    in >> what;
    for (struct wl_resource *t : text_inputs) {
        if (what == "preedit") {
            // The stream could be read for the first text input alone, so each round parses a
            // copy. in.str() gives the whole command line, not just the unread part, and two words
            // are skipped: of "ti preedit 0 2 ab" that leaves begin 0, end 2 and the text "ab".
            // The caller's stream must therefore start with "ti".
            std::stringstream copy(in.str());
            std::string skip;
            int32_t begin, end;
            copy >> skip >> skip >> begin >> end;
            const std::string text = RestOfLine(copy);
            zwp_text_input_v3_send_preedit_string(t, text.c_str(), begin, end);
        } else if (what == "preedit_null") {
            // A null text takes the preedit away, which is a different message from an empty
            // string. As with the other changes, the client applies it on the next "ti done".
            zwp_text_input_v3_send_preedit_string(t, nullptr, 0, 0);
        } else if (what == "commit") {
            std::stringstream copy(in.str());
            std::string skip;
            copy >> skip >> skip;
            zwp_text_input_v3_send_commit_string(t, RestOfLine(copy).c_str());
        } else if (what == "done") {
            zwp_text_input_v3_send_done(t, next_serial++);
        } else {
            return "error ti command";
        }
    }
    // With no text input the loop doesn't run, so even an unknown word gets this error.
    return text_inputs.empty() ? "error no text input" : "ok";
}

// ---- tablet -----------------------------------------------------------------------

void tool_set_cursor(struct wl_client *, struct wl_resource *, uint32_t, struct wl_resource *, int32_t, int32_t) { }
const struct zwp_tablet_tool_v2_interface tool_impl = {tool_set_cursor, DestroyRequest};
const struct zwp_tablet_v2_interface tablet_impl = {DestroyRequest};
const struct zwp_tablet_seat_v2_interface tablet_seat_impl = {DestroyRequest};
void tablet_get_seat(struct wl_client *client, struct wl_resource *r, uint32_t id, struct wl_resource *)
{
    Make(client, &zwp_tablet_seat_v2_interface, wl_resource_get_version(r), id, &tablet_seat_impl, &tablet_seats);
}
const struct zwp_tablet_manager_v2_interface tablet_manager_impl = {tablet_get_seat, DestroyRequest};

std::string TabletCommand(std::stringstream &in)
{
    std::string what;
    in >> what;
    if (what == "add") {
        if (tablet_seats.empty()) return "error no tablet seat";
        struct wl_resource *ts = tablet_seats.back();
        struct wl_client *client = wl_resource_get_client(ts);
        // Server-side ids again, as for the offers. Both objects belong to the client whose tablet
        // seat is the newest.
        tablet = wl_resource_create(client, &zwp_tablet_v2_interface, wl_resource_get_version(ts), 0);
        wl_resource_set_implementation(tablet, &tablet_impl, nullptr, [](struct wl_resource *) { tablet = nullptr; });
        // Each object is announced first, then described, and its done event closes the
        // description.
        zwp_tablet_seat_v2_send_tablet_added(ts, tablet);
        zwp_tablet_v2_send_name(tablet, "test tablet");
        zwp_tablet_v2_send_done(tablet);
        tool = wl_resource_create(client, &zwp_tablet_tool_v2_interface, wl_resource_get_version(ts), 0);
        wl_resource_set_implementation(tool, &tool_impl, nullptr, [](struct wl_resource *) { tool = nullptr; });
        zwp_tablet_seat_v2_send_tool_added(ts, tool);
        zwp_tablet_tool_v2_send_type(tool, ZWP_TABLET_TOOL_V2_TYPE_PEN);
        zwp_tablet_tool_v2_send_done(tool);
        return "ok";
    }
    // All commands but "add" need the tool, so this one test covers them. It also holds after the
    // client has destroyed the tool, since the handler clears the pointer.
    if (!tool) return "error no tool";
    if (what == "in") {
        int sid;
        in >> sid;
        Surface *s = SurfaceById(sid);
        if (!s) return "error no surface";
        // Entering names both the tablet and the tool; the events after it go to the tool alone.
        zwp_tablet_tool_v2_send_proximity_in(tool, next_serial++, tablet, s->resource);
    } else if (what == "out") {
        zwp_tablet_tool_v2_send_proximity_out(tool);
    } else if (what == "down") {
        zwp_tablet_tool_v2_send_down(tool, next_serial++);
    } else if (what == "up") {
        zwp_tablet_tool_v2_send_up(tool);
    } else if (what == "motion") {
        const wl_fixed_t x = Fixed(in), y = Fixed(in);
        zwp_tablet_tool_v2_send_motion(tool, x, y);
    } else if (what == "button") {
        uint32_t code, state;
        in >> std::hex >> code >> std::dec >> state;
        zwp_tablet_tool_v2_send_button(tool, next_serial++, code, state);
    } else {
        return "error tablet command";
    }
    // Each command that gets this far is closed with a frame, which carries the time. "add" and
    // the errors return earlier and send none.
    zwp_tablet_tool_v2_send_frame(tool, input_time++);
    return "ok";
}

// ---- Qt touch -----------------------------------------------------------------------

std::string QtTouchCommand(std::stringstream &in)
{
    uint32_t id, state, pressure;
    int32_t nx, ny;
    in >> id >> std::hex >> state >> std::dec >> nx >> ny >> pressure;
    // The event needs an array as its last argument, so an empty one is sent. Beyond the time, the
    // command's five values are what varies; the other numbers are fixed.
    struct wl_array raw;
    wl_array_init(&raw);
    for (struct wl_resource *q : qt_touches)
        qt_touch_extension_send_touch(q, input_time++, id, state, 0, 0, nx, ny, 1, 1, pressure, 0, 0, 0, &raw);
    wl_array_release(&raw);
    return qt_touches.empty() ? "error no qt touch" : "ok";
}

struct SeatKind {
    const struct wl_interface *interface;
    // A plain pointer, because each interface has its own table type. libwayland takes it in this
    // form.
    const void *implementation;
    // Null for a global that commands don't send events to. The objects made through it are
    // tracked in lists of their own.
    std::vector<struct wl_resource *> *list;
};

const std::map<std::string, SeatKind> &SeatKinds()
{
    // Built on the first call, and used both to describe a global and to bind it, so the two can't
    // disagree. A new seat global needs an entry here.
    static const std::map<std::string, SeatKind> kinds = {
        {"wl_seat", {&wl_seat_interface, &seat_impl, &seats}},
        {"wl_data_device_manager", {&wl_data_device_manager_interface, &data_manager_impl, nullptr}},
        {"zwp_primary_selection_device_manager_v1",
         {&zwp_primary_selection_device_manager_v1_interface, &primary_manager_impl, nullptr}},
        {"zwp_text_input_manager_v3", {&zwp_text_input_manager_v3_interface, &text_input_manager_impl, nullptr}},
        {"zwp_tablet_manager_v2", {&zwp_tablet_manager_v2_interface, &tablet_manager_impl, nullptr}},
        {"zwp_relative_pointer_manager_v1",
         {&zwp_relative_pointer_manager_v1_interface, &relative_manager_impl, nullptr}},
        {"zwp_pointer_constraints_v1", {&zwp_pointer_constraints_v1_interface, &constraints_impl, nullptr}},
        {"qt_touch_extension", {&qt_touch_extension_interface, nullptr, &qt_touches}},
    };
    return kinds;
}

}  // namespace

bool SeatGlobalKind(const std::string &name, const struct wl_interface **interface, const void **implementation)
{
    auto it = SeatKinds().find(name);
    // The two results are left untouched when the name is unknown, so a caller must test the
    // answer before it uses them.
    if (it == SeatKinds().end()) return false;
    *interface = it->second.interface;
    *implementation = it->second.implementation;
    return true;
}

bool BindSeatGlobal(const std::string &name, struct wl_resource *r)
{
    auto it = SeatKinds().find(name);
    if (it == SeatKinds().end()) return false;
    // The same bookkeeping as in Make, for a resource that the caller has already created: the
    // list is the user data, and the handler takes the resource out of it.
    if (it->second.list) {
        it->second.list->push_back(r);
        wl_resource_set_implementation(r, it->second.implementation, it->second.list, [](struct wl_resource *res) {
            Forget(*(std::vector<struct wl_resource *> *)wl_resource_get_user_data(res), res);
        });
    } else {
        wl_resource_set_implementation(r, it->second.implementation, nullptr, nullptr);
    }
    // A new seat starts with no devices, so the client asks for a pointer or keyboard after a
    // "seat caps" command. A seat bound after that command starts at 0 too.
    if (name == "wl_seat") wl_seat_send_capabilities(r, 0);
    return true;
}

std::string RunSeatCommand(const std::string &cmd, std::stringstream &in)
{
    if (cmd == "seat") {
        std::string what;
        // A missing number leaves 0, which takes all devices away. The bits are those of wl_seat,
        // so 3 is pointer and keyboard, and 7 adds touch.
        uint32_t caps = 0;
        in >> what >> caps;
        for (struct wl_resource *s : seats) wl_seat_send_capabilities(s, caps);
        return "ok";
    }
    if (cmd == "pointer") return PointerCommand(in);
    if (cmd == "relative") {
        // The same values are sent as the accelerated and the unaccelerated motion, so a test
        // can't tell from them which one the client used.
        const wl_fixed_t dx = Fixed(in), dy = Fixed(in);
        for (struct wl_resource *r : relative_pointers)
            zwp_relative_pointer_v1_send_relative_motion(r, 0, input_time++, dx, dy, dx, dy);
        // Relative motion belongs to a pointer frame, so the frame goes to the wl_pointer objects,
        // which have a list of their own.
        SendFrame();
        return "ok";
    }
    if (cmd == "keyboard") return KeyboardCommand(in);
    if (cmd == "touch") return TouchCommand(in);
    if (cmd == "tablet") return TabletCommand(in);
    if (cmd == "qt_touch") return QtTouchCommand(in);
    if (cmd == "ti") return TextInputCommand(in);
    if (cmd == "clip") return SelectionCommand(false, in);
    if (cmd == "primary") return SelectionCommand(true, in);
    if (cmd == "dnd") return DndCommand(in);
    (void)Client;
    // An empty answer tells the caller that the command isn't the seat's, while a seat command
    // with a wrong word after it gets an "error" text.
    return "";
}

}  // namespace testcomp
