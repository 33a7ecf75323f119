// The X11 driver's handling of what the X server's extensions report:
// XRandR's screen resources, outputs, CRTCs, mode timings and EDID
// properties at start, on output notifications, for mode lists and for mode
// switches; XInput2's raw and pointer motion, touch, device queries and
// hierarchy changes. The target is the server: it puts its own functions
// into the driver's Xlib pointers (the shared pieces in fuzz_x11_server.h)
// and plays one script per input against a device record of the driver that
// is the current video device.
//
// Values stay in what the protocol can carry (16-bit sizes, 32-bit clocks,
// fixed-point valuators), except valuators a script asks to be any double.
// Replies are allocated as Xlib allocates them, each array to the item, and
// every reply must be freed by the end of the run. A request about an
// output or device the server no longer has fails as Xlib fails it: the
// error goes to the handler in place.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"
#include "events/HUX_touch_c.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "fuzz_x11_server.h"
#include "video/HUX_sysvideo.h"
#include "video/x11/HUX_x11displaydata.h"
#include "video/x11/HUX_x11events.h"
#include "video/x11/HUX_x11modes.h"
#include "video/x11/HUX_x11window.h"
#include "video/x11/HUX_x11xinput2.h"

namespace {

using x11_server::display;
using x11_server::display_record;
using x11_server::Fail;

// Points at the script object on the stack of the run in progress and is null between runs. The
// fake Xlib functions read it too, so what a byte decides depends on which requests the driver
// makes before it.
FuzzScript *script = nullptr;

// Screen i has the root kRoot + i, so with kMaxScreens at 2 the roots are 0x100 and 0x101. kOurs
// is the X id of the driver's one window record and lies apart from both.
constexpr Window kRoot = 0x100, kOurs = 0x200001;
constexpr int kMaxScreens = 2;
constexpr int kXiOpcode = 131, kRandrEventBase = 89, kRandrErrorBase = 147;
// XRandR's error codes are offsets from the error base RRQueryExtension reports, here 147 and 148.
// kBadDevice is likewise the base QueryExtension reports for XInput. A new error code has to
// follow the same bases, or the driver's handler will not recognise it.
constexpr int kBadRROutput = kRandrErrorBase + 0, kBadRRCrtc = kRandrErrorBase + 1, kBadDevice = 134;

// ---- replies, each block of Xlib's own ----------------------------------------

// Blocks by the reply they belong to; a reply frees all of its blocks.
std::map<void *, std::vector<void *>> replies;

// With a null reply the new block becomes a reply itself and the key of its own entry; otherwise
// it joins the blocks of a reply that must still be live. FreeReply relies on this split: the key
// is not in its own list.
void *Block(void *reply, size_t bytes)
{
    // Zeroed memory is relied on below: strings copied without their terminator end in NUL, and
    // counts that are not set, such as ncrtc, read as 0. An empty request still gets one byte, so
    // the pointer is distinct and not null.
    void *p = calloc(1, bytes ? bytes : 1);
    if (reply) {
        check(replies.count(reply));
        replies[reply].push_back(p);
    } else {
        // The lookup alone inserts the key with an empty list, and this is what makes the reply
        // count as outstanding.
        replies[p];
    }
    return p;
}

// Allocates exactly count items with no slack, so a reader that goes one item too far leaves the
// block instead of landing in a neighbouring field.
template <typename T>
T *Array(void *reply, size_t count)
{
    return (T *)Block(reply, count * sizeof(T));
}

// Frees a reply with everything attached to it. A pointer that Block did not start as a reply, or
// one already freed, is not in the map and fails the check.
void FreeReply(void *reply)
{
    const auto it = replies.find(reply);
    check(it != replies.end());
    // The attached blocks go first, because erasing the entry destroys the list that names them.
    for (void *p : it->second) free(p);
    replies.erase(it);
    free(reply);
}

// ---- the server's state -------------------------------------------------------

struct Mode {
    RRMode id;
    // XRandR gives no refresh rate; a client derives it as clock / (htotal * vtotal), so these
    // fields can make any rate, including a division by zero if a total is 0.
    unsigned width, height, htotal, vtotal;
    unsigned long clock;
    std::string name;
};

// The size is stored apart from the mode: SetCrtc fills both independently, and only a successful
// RRSetCrtcConfig makes the size follow the mode.
struct Crtc {
    RRCrtc id;
    int x, y;
    unsigned width, height;
    RRMode mode;
    Rotation rotation;
};

struct Output {
    RROutput id;
    std::string name;
    Connection connection;
    RRCrtc crtc;
    unsigned long mm_width, mm_height;
    std::vector<RRMode> modes;
    bool has_edid;
    x11_server::Property edid;
};

struct Device {
    int id;
    std::string name;
    std::vector<int> classes;  // XI class types
    int mode;                  // of its valuator and touch classes
};

// The whole state of the played server. SetUpServer assigns a fresh value over it for each input,
// so a field added here needs an initializer or a line there, or it is not reset to something
// known.
struct Server {
    Screen screens[kMaxScreens];
    int nscreens = 1;
    Visual visual;
    int depth = 24;
    unsigned visual_classes = 0;  // bit c: XMatchVisualInfo answers for class c
    std::vector<XPixmapFormatValues> pixmap_formats;
    int randr_major = 1, randr_minor = 6;
    bool randr = true;
    RROutput primary = 0;
    std::vector<Mode> modes;
    std::vector<Crtc> crtcs;
    std::vector<Output> outputs;
    // The id the next new output will get. It only grows during a run, so an id is not reused
    // after its output is removed, and the current value names no existing output; PickOutputId
    // uses it for that.
    RROutput next_output = 0x60;
    std::vector<Device> devices;
    bool has_xft_dpi = false;
    std::string xft_dpi;
    // Grabs not yet undone. It must be back at 0 after each step of the script, since a real
    // server would stay locked for other clients.
    int grabs = 0;
    // When false, the request for current resources lists no outputs while the full request does,
    // so a caller has to fall back from one to the other to find them.
    bool resources_current = true;
};

Server server;

// The pointer leads into the vector and is good only until an output is added or removed.
Output *FindOutput(RROutput id)
{
    for (Output &o : server.outputs)
        if (o.id == id) return &o;
    return nullptr;
}

Crtc *FindCrtc(RRCrtc id)
{
    for (Crtc &c : server.crtcs)
        if (c.id == id) return &c;
    return nullptr;
}

const Device *FindDevice(int id)
{
    for (const Device &d : server.devices)
        if (d.id == id) return &d;
    return nullptr;
}

uint16_t U16()
{
    return (uint16_t)(script->U8() | script->U8() << 8);
}

// ---- the fake Xlib: visuals ----------------------------------------------------

Status MatchVisualInfo(Display *, int screen, int depth, int c_class, XVisualInfo *vinfo)
{
    // The class is bounded before it is used as a shift count. With visual_classes at 0x10, for
    // example, only class 4 (TrueColor) has a visual, and only at the server's own depth.
    if (screen < 0 || screen >= server.nscreens || depth != server.depth || c_class < 0 || c_class > 5 ||
        !(server.visual_classes & (1u << c_class)))
        return 0;
    memset(vinfo, 0, sizeof(*vinfo));
    vinfo->visual = &server.visual;
    vinfo->visualid = server.visual.visualid;
    vinfo->screen = screen;
    vinfo->depth = depth;
    vinfo->c_class = c_class;
    vinfo->red_mask = server.visual.red_mask;
    vinfo->green_mask = server.visual.green_mask;
    vinfo->blue_mask = server.visual.blue_mask;
    vinfo->colormap_size = 256;
    vinfo->bits_per_rgb = 8;
    return 1;
}

// The list comes straight from malloc, not from Block, so the caller frees it as plain memory and
// the check for outstanding replies does not cover it.
XPixmapFormatValues *ListPixmapFormats(Display *, int *count)
{
    *count = (int)server.pixmap_formats.size();
    if (server.pixmap_formats.empty()) return NULL;
    XPixmapFormatValues *list = (XPixmapFormatValues *)malloc(server.pixmap_formats.size() * sizeof(*list));
    memcpy(list, server.pixmap_formats.data(), server.pixmap_formats.size() * sizeof(*list));
    return list;
}

// The string stays the server's, as with the real XGetDefault: the caller must not free it, and it
// lasts until the next SetUpServer. Its text need not be a number.
char *GetDefault(Display *, const char *program, const char *option)
{
    if (!server.has_xft_dpi || strcmp(program, "Xft") != 0 || strcmp(option, "dpi") != 0) return NULL;
    return (char *)server.xft_dpi.c_str();
}

int GrabServer(Display *)
{
    ++server.grabs;
    return 1;
}

int UngrabServer(Display *)
{
    // An ungrab without a grab fails here; a grab left open is found by the check after each
    // script step.
    check(server.grabs > 0);
    --server.grabs;
    return 1;
}

// ---- the fake Xlib: XRandR ------------------------------------------------------

Status RRQueryVersion(Display *, int *major, int *minor)
{
    if (!server.randr) return 0;
    *major = server.randr_major;
    *minor = server.randr_minor;
    return 1;
}

Bool RRQueryExtension(Display *, int *event_base, int *error_base)
{
    if (!server.randr) return False;
    *event_base = kRandrEventBase;
    *error_base = kRandrErrorBase;
    return True;
}

RROutput RRGetOutputPrimary(Display *, Window)
{
    return server.primary;
}

// Only the roots of the screens in use count: 0x101 is a bad window while the server has one
// screen.
bool IsRoot(Window w)
{
    for (int i = 0; i < server.nscreens; ++i)
        if (server.screens[i].root == w) return true;
    return false;
}

// Builds both kinds of resource reply from the server's state at this moment. The ids are copies,
// so a reply the driver keeps goes stale once ChangeServer removes an output, and later requests
// with its ids fail.
XRRScreenResources *ScreenResources(Window root, bool current)
{
    if (!IsRoot(root)) {
        Fail(BadWindow, root);
        return NULL;
    }
    // The current resources may list nothing yet; the full ones always do.
    const bool empty = current && !server.resources_current;
    XRRScreenResources *res = (XRRScreenResources *)Block(NULL, sizeof(XRRScreenResources));
    res->ncrtc = (int)server.crtcs.size();
    res->crtcs = Array<RRCrtc>(res, server.crtcs.size());
    for (size_t i = 0; i < server.crtcs.size(); ++i) res->crtcs[i] = server.crtcs[i].id;
    // Only the outputs are held back in an empty answer; the CRTCs and modes are listed either
    // way.
    res->noutput = empty ? 0 : (int)server.outputs.size();
    res->outputs = Array<RROutput>(res, res->noutput);
    for (int i = 0; i < res->noutput; ++i) res->outputs[i] = server.outputs[i].id;
    res->nmode = (int)server.modes.size();
    res->modes = Array<XRRModeInfo>(res, server.modes.size());
    for (size_t i = 0; i < server.modes.size(); ++i) {
        const Mode &m = server.modes[i];
        XRRModeInfo &info = res->modes[i];
        info.id = m.id;
        info.width = m.width;
        info.height = m.height;
        info.dotClock = m.clock;
        info.hTotal = m.htotal;
        info.vTotal = m.vtotal;
        // The extra byte is the terminator, already zero from Block; nameLength leaves it out. The
        // name itself may contain whatever the script's text holds.
        info.name = Array<char>(res, m.name.size() + 1);
        memcpy(info.name, m.name.data(), m.name.size());
        info.nameLength = (unsigned)m.name.size();
    }
    return res;
}

XRRScreenResources *RRGetScreenResources(Display *, Window root)
{
    return ScreenResources(root, false);
}

XRRScreenResources *RRGetScreenResourcesCurrent(Display *, Window root)
{
    return ScreenResources(root, true);
}

void RRFreeScreenResources(XRRScreenResources *res)
{
    FreeReply(res);
}

// Looks the id up in the server as it is now and ignores the resources passed in. An output erased
// since they were fetched therefore reports an error and gives NULL.
XRROutputInfo *RRGetOutputInfo(Display *, XRRScreenResources *, RROutput id)
{
    const Output *o = FindOutput(id);
    if (!o) {
        Fail(kBadRROutput, id);
        return NULL;
    }
    XRROutputInfo *info = (XRROutputInfo *)Block(NULL, sizeof(XRROutputInfo));
    info->crtc = o->crtc;
    info->name = Array<char>(info, o->name.size() + 1);
    memcpy(info->name, o->name.data(), o->name.size());
    info->nameLen = (int)o->name.size();
    info->mm_width = o->mm_width;
    info->mm_height = o->mm_height;
    info->connection = o->connection;
    info->nmode = (int)o->modes.size();
    info->modes = Array<RRMode>(info, o->modes.size());
    for (size_t i = 0; i < o->modes.size(); ++i) info->modes[i] = o->modes[i];
    // These two stay non-null although their counts are zero: Block hands out one byte for an
    // empty array.
    info->crtcs = Array<RRCrtc>(info, 0);
    info->clones = Array<RROutput>(info, 0);
    return info;
}

void RRFreeOutputInfo(XRROutputInfo *info)
{
    FreeReply(info);
}

// CRTC ids start at 0x50, so asking about None ends in the error path like any other unknown id.
XRRCrtcInfo *RRGetCrtcInfo(Display *, XRRScreenResources *, RRCrtc id)
{
    const Crtc *c = FindCrtc(id);
    if (!c) {
        Fail(kBadRRCrtc, id);
        return NULL;
    }
    XRRCrtcInfo *info = (XRRCrtcInfo *)Block(NULL, sizeof(XRRCrtcInfo));
    info->x = c->x;
    info->y = c->y;
    info->width = c->width;
    info->height = c->height;
    info->mode = c->mode;
    info->rotation = c->rotation;
    // Only the rotation in use is offered as possible.
    info->rotations = c->rotation;
    info->outputs = Array<RROutput>(info, 0);
    info->possible = Array<RROutput>(info, 0);
    return info;
}

void RRFreeCrtcInfo(XRRCrtcInfo *info)
{
    FreeReply(info);
}

// EDID is the second entry, so it is found only by going through the list. The array is from
// malloc and outside the count of replies; an output without EDID gives no list and a count of 0.
Atom *RRListOutputProperties(Display *, RROutput id, int *nprop)
{
    *nprop = 0;
    const Output *o = FindOutput(id);
    if (!o) {
        Fail(kBadRROutput, id);
        return NULL;
    }
    if (!o->has_edid) return NULL;
    Atom *list = (Atom *)malloc(2 * sizeof(Atom));
    list[0] = x11_server::InternAtom(display, "non-desktop", False);
    list[1] = x11_server::InternAtom(display, "EDID", False);
    *nprop = 2;
    return list;
}

int RRGetOutputProperty(Display *, RROutput id, Atom property, long offset, long length, Bool, Bool, Atom,
                        Atom *actual_type, int *actual_format, unsigned long *nitems, unsigned long *bytes_after,
                        unsigned char **prop)
{
    const Output *o = FindOutput(id);
    if (!o) {
        Fail(kBadRROutput, id);
        return kBadRROutput;
    }
    // A property the output lacks is not an error: the call succeeds with type None and no data.
    // Only an unknown output returns an error code, so a caller has to look at the type or the
    // data as well as the result.
    if (!o->has_edid || property != x11_server::InternAtom(display, "EDID", True)) {
        *actual_type = None;
        *actual_format = 0;
        *nitems = *bytes_after = 0;
        *prop = NULL;
        return Success;
    }
    *actual_type = o->edid.type;
    *actual_format = o->edid.format;
    return x11_server::ReadProperty(o->edid, offset, length, nitems, bytes_after, prop);
}

void RRSelectInput(Display *, Window w, int)
{
    if (!IsRoot(w)) Fail(BadWindow, w);
}

// Checks the CRTC and each output before it takes a script byte for the answer. The state changes
// only on success, so a refused switch leaves the CRTC as it was.
Status RRSetCrtcConfig(Display *, XRRScreenResources *, RRCrtc id, Time, int x, int y, RRMode mode, Rotation rotation,
                       RROutput *outputs, int noutputs)
{
    Crtc *c = FindCrtc(id);
    if (!c) {
        Fail(kBadRRCrtc, id);
        return RRSetConfigFailed;
    }
    for (int i = 0; i < noutputs; ++i)
        if (!FindOutput(outputs[i])) {
            Fail(kBadRROutput, outputs[i]);
            return RRSetConfigFailed;
        }
    const uint8_t answer = script->U8();
    // An even byte accepts; of the odd ones, 1 gives the plain failure and 3 the invalid time.
    if (answer & 1) return answer & 2 ? RRSetConfigInvalidTime : RRSetConfigFailed;
    c->x = x;
    c->y = y;
    c->mode = mode;
    c->rotation = rotation;
    // The size is copied from the mode. An id that matches none of the server's modes, None
    // included, is stored above but leaves the old width and height in place.
    for (const Mode &m : server.modes)
        if (m.id == mode) {
            c->width = m.width;
            c->height = m.height;
        }
    return RRSetConfigSuccess;
}

// A size the server will not take is refused with BadValue or BadMatch.
void RRSetScreenSize(Display *, Window root, int, int, int, int)
{
    if (!IsRoot(root)) {
        Fail(BadWindow, root);
        return;
    }
    // 0 accepts, 1 is BadValue, 2 is BadMatch. The request returns nothing, so the error handler
    // is the only way a caller learns of the refusal.
    const uint8_t answer = script->U8() % 3;
    if (answer) Fail(answer == 1 ? BadValue : BadMatch, root);
}

// ---- the fake Xlib: XInput2 --------------------------------------------------------

Bool QueryExtension(Display *, const char *name, int *opcode, int *event, int *error)
{
    if (strcmp(name, "XInputExtension") != 0) return False;
    *opcode = kXiOpcode;
    *event = 0;
    *error = kBadDevice;
    return True;
}

// Answers 2.2 whatever version was asked for. That is the first XInput2 version with touch events,
// and the multitouch check in LLVMFuzzerInitialize depends on it.
Status XiQueryVersion(Display *, int *major, int *minor)
{
    *major = 2;
    *minor = 2;
    return Success;
}

int XiSelectEvents(Display *, Window, XIEventMask *, int)
{
    return Success;
}

// Each class gets a block of its own type's size behind the common header pointer. Code that reads
// valuator or touch fields without checking the type first runs past the smaller blocks; key and
// scroll classes have the bare header only.
XIAnyClassInfo *NewClass(void *reply, const Device &d, int type)
{
    switch (type) {
    case XIValuatorClass: {
        XIValuatorClassInfo *v = (XIValuatorClassInfo *)Block(reply, sizeof(XIValuatorClassInfo));
        v->type = type;
        v->sourceid = d.id;
        // The same bit of the device sets both modes: here 0 is relative and 1 absolute, while the
        // touch class below adds 1 to get direct (1) or dependent (2).
        v->mode = d.mode & 1;
        return (XIAnyClassInfo *)v;
    }
    case XITouchClass: {
        XITouchClassInfo *t = (XITouchClassInfo *)Block(reply, sizeof(XITouchClassInfo));
        t->type = type;
        t->sourceid = d.id;
        t->mode = 1 + (d.mode & 1);
        t->num_touches = 10;
        return (XIAnyClassInfo *)t;
    }
    case XIButtonClass: {
        XIButtonClassInfo *b = (XIButtonClassInfo *)Block(reply, sizeof(XIButtonClassInfo));
        b->type = type;
        b->sourceid = d.id;
        return (XIAnyClassInfo *)b;
    }
    default: {
        XIAnyClassInfo *a = (XIAnyClassInfo *)Block(reply, sizeof(XIAnyClassInfo));
        a->type = type;
        a->sourceid = d.id;
        return a;
    }
    }
}

XIDeviceInfo *XiQueryDevice(Display *, int id, int *count)
{
    std::vector<const Device *> found;
    // Device ids start at 2, so they cannot be mistaken for the wildcards XIAllDevices (0) and
    // XIAllMasterDevices (1). Ids 2 and 3 pass as masters.
    for (const Device &d : server.devices)
        if (id == XIAllDevices || (id == XIAllMasterDevices && d.id < 4) || d.id == id) found.push_back(&d);
    *count = 0;
    // Only a query for one particular id can fail. A wildcard that matches nothing returns a
    // non-null list with a count of 0, which still has to be freed.
    if (found.empty() && id != XIAllDevices && id != XIAllMasterDevices) {
        Fail(kBadDevice, (XID)id);
        return NULL;
    }
    // One zeroed entry follows the last device. The names and classes are attached to the list, so
    // a single XiFreeDeviceInfo releases them all.
    XIDeviceInfo *list = (XIDeviceInfo *)Block(NULL, (found.size() + 1) * sizeof(XIDeviceInfo));
    for (size_t i = 0; i < found.size(); ++i) {
        const Device &d = *found[i];
        XIDeviceInfo &info = list[i];
        info.deviceid = d.id;
        info.name = Array<char>(list, d.name.size() + 1);
        memcpy(info.name, d.name.data(), d.name.size());
        info.use = XISlavePointer;
        info.enabled = True;
        info.num_classes = (int)d.classes.size();
        info.classes = Array<XIAnyClassInfo *>(list, d.classes.size());
        for (size_t k = 0; k < d.classes.size(); ++k) info.classes[k] = NewClass(list, d, d.classes[k]);
    }
    *count = (int)found.size();
    return list;
}

void XiFreeDeviceInfo(XIDeviceInfo *info)
{
    FreeReply(info);
}

// The data of the cookie being dispatched, and whether Xlib can fetch it.
void *pending_data = nullptr;
// False makes GetEventData refuse, as Xlib does when an event's data cannot be claimed; the driver
// must then do without it.
bool pending_fetchable = true;

// On success the data moves to the cookie, and clearing pending_data tells DispatchCookie that the
// driver now owes the free. On refusal it stays pending and DispatchCookie frees it.
Bool GetEventData(Display *, XGenericEventCookie *cookie)
{
    if (!pending_data || !pending_fetchable) return False;
    cookie->data = pending_data;
    pending_data = nullptr;
    return True;
}

void FreeEventData(Display *, XGenericEventCookie *cookie)
{
    // A cookie whose data was not fetched has a null pointer here and is left alone, so freeing
    // after a failed fetch is allowed.
    if (cookie->data) FreeReply(cookie->data);
    cookie->data = nullptr;
}

// The pointers are set once for the process. The functions behind them read the global server
// state, so a new input needs no reinstalling.
void InstallXlib()
{
    X11_XMatchVisualInfo = MatchVisualInfo;
    X11_XListPixmapFormats = ListPixmapFormats;
    X11_XGetDefault = GetDefault;
    X11_XGrabServer = GrabServer;
    X11_XUngrabServer = UngrabServer;
    X11_XRRQueryVersion = RRQueryVersion;
    X11_XRRQueryExtension = RRQueryExtension;
    X11_XRRGetOutputPrimary = RRGetOutputPrimary;
    X11_XRRGetScreenResources = RRGetScreenResources;
    X11_XRRGetScreenResourcesCurrent = RRGetScreenResourcesCurrent;
    X11_XRRFreeScreenResources = RRFreeScreenResources;
    X11_XRRGetOutputInfo = RRGetOutputInfo;
    X11_XRRFreeOutputInfo = RRFreeOutputInfo;
    X11_XRRGetCrtcInfo = RRGetCrtcInfo;
    X11_XRRFreeCrtcInfo = RRFreeCrtcInfo;
    X11_XRRListOutputProperties = RRListOutputProperties;
    X11_XRRGetOutputProperty = RRGetOutputProperty;
    X11_XRRSelectInput = RRSelectInput;
    X11_XRRSetCrtcConfig = RRSetCrtcConfig;
    X11_XRRSetScreenSize = RRSetScreenSize;
    X11_XQueryExtension = QueryExtension;
    X11_XIQueryVersion = XiQueryVersion;
    X11_XISelectEvents = XiSelectEvents;
    X11_XIQueryDevice = XiQueryDevice;
    X11_XIFreeDeviceInfo = XiFreeDeviceInfo;
    X11_XGetEventData = GetEventData;
    X11_XFreeEventData = FreeEventData;
}

// ---- the driver's records -------------------------------------------------------

HUX_VideoDevice x11_device;
X11_VideoData video;
HUX_Window window;
X11_WindowData window_data;
// The driver's window table with its single entry, in static storage; the count and the capacity
// given with it are both 1.
X11_WindowData *window_list[1] = {&window_data};

// ---- the script: the server at start -------------------------------------------------

Mode NewMode(RRMode id)
{
    Mode m;
    m.id = id;
    m.width = U16();
    m.height = U16();
    const uint8_t timing = script->U8();
    // The defaults make 60 Hz: 148500000 / (2200 * 1125) = 60. Each low bit of the timing byte
    // replaces one of the three numbers with any value, zero included.
    m.clock = (timing & 1) ? script->U32() : 148500000;
    m.htotal = (timing & 2) ? U16() : 2200;
    m.vtotal = (timing & 4) ? U16() : 1125;
    m.name = script->Text(script->U8() % 16);
    return m;
}

// A CRTC of the server, or None.
RRCrtc PickCrtc()
{
    const uint8_t b = script->U8();
    // Every fifth byte value (4, 9, 14 and so on) means no CRTC; the others wrap around the list,
    // so 7 with three CRTCs picks the second.
    if (server.crtcs.empty() || b % 5 == 4) return None;
    return server.crtcs[b % server.crtcs.size()].id;
}

RRMode PickMode()
{
    const uint8_t b = script->U8();
    // This id may belong to no mode of the server, so outputs and CRTCs can refer to modes that a
    // lookup in the resources will not find.
    if (b == 0xFF) return script->U32();
    if (server.modes.empty()) return None;
    return server.modes[b % server.modes.size()].id;
}

// Rerolls everything but the id and the name, so it serves new outputs and changes to existing
// ones. Of the first byte, bit 2 widens the millimetre sizes to 32 bits, bit 3 gives an EDID, bits
// 4-5 choose its item format, bit 6 a length near 128 and bit 7 the header.
void SetOutput(Output &o)
{
    const uint8_t what = script->U8();
    // The remainder covers the three XRandR states: connected, disconnected and unknown.
    o.connection = (Connection)(what % 3);
    o.crtc = PickCrtc();
    o.mm_width = (what & 4) ? script->U32() : U16();
    o.mm_height = (what & 4) ? script->U32() : U16();
    o.modes.clear();
    for (int n = script->U8() % 6; n > 0; --n) o.modes.push_back(PickMode());
    o.has_edid = what & 8;
    static const int formats[4] = {8, 8, 16, 32};
    o.edid.type = XA_INTEGER;
    o.edid.format = formats[(what >> 4) & 3];
    o.edid.bytes.clear();
    if (o.has_edid) {
        // A block of the right header mostly, of any length in whole items.
        static const uint8_t header[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
        // Either 128 to 131 bytes, about one EDID block, or an even number from 0 to 510.
        const size_t length = (what & 0x40) ? 128 + script->U8() % 4 : script->U8() * 2;
        // Rounds down to whole items of the format: 131 bytes in 32-bit items become 131 / 4 * 4 =
        // 128. A property whose bytes did not divide evenly could not come from a server.
        o.edid.bytes = script->Bytes(length / (o.edid.format / 8) * (o.edid.format / 8));
        // The header overwrites the first bytes instead of being put in front, so the length
        // stays; the second bound is for blocks shorter than eight bytes.
        if (what & 0x80)
            for (size_t i = 0; i < 8 && i < o.edid.bytes.size(); ++i) o.edid.bytes[i] = header[i];
    }
}

Output NewOutput()
{
    Output o;
    o.id = server.next_output++;
    o.name = script->Text(script->U8() % 140);  // beyond the driver's 128 bytes too
    SetOutput(o);
    return o;
}

// Positions are signed, so 0xFFFF becomes -1, while sizes are unsigned and may be 0. The id is not
// touched, which keeps references from outputs intact.
void SetCrtc(Crtc &c)
{
    c.x = (int16_t)U16();
    c.y = (int16_t)U16();
    c.width = U16();
    c.height = U16();
    c.mode = PickMode();
    static const Rotation rotations[] = {RR_Rotate_0, RR_Rotate_90, RR_Rotate_180, RR_Rotate_270};
    c.rotation = rotations[script->U8() % 4];
}

void SetUpServer()
{
    // Assigning over the global keeps the address of its screens array, which the Display record
    // and x11_server hold on to.
    server = Server();
    // The bits of shape: 0 a second screen, 1-3 the depth, 4 scripted colour masks, 5 the bitmap
    // bit order, 6 no XRandR, 7 XRandR 1.2 in place of 1.6. For example 0x05 means two screens and
    // depths[2], which is 16.
    const uint8_t shape = script->U8();
    server.nscreens = 1 + (shape & 1);
    for (int i = 0; i < server.nscreens; ++i) {
        Screen &s = server.screens[i];
        memset(&s, 0, sizeof(s));
        s.display = display;
        s.root = kRoot + (Window)i;
        s.width = U16();
        s.height = U16();
        s.mwidth = U16();
        s.mheight = U16();
        s.root_depth = 24;
    }
    static const int depths[] = {24, 32, 16, 8, 30, 15, 4, 1};
    server.depth = depths[(shape >> 1) & 7];
    for (int i = 0; i < server.nscreens; ++i) server.screens[i].root_depth = server.depth;
    server.visual_classes = script->U8();
    memset(&server.visual, 0, sizeof(server.visual));
    server.visual.visualid = 0x21;
    if (shape & 0x10) {
        server.visual.red_mask = script->U32();
        server.visual.green_mask = script->U32();
        server.visual.blue_mask = script->U32();
    } else {
        server.visual.red_mask = 0xFF0000;
        server.visual.green_mask = 0xFF00;
        server.visual.blue_mask = 0xFF;
    }
    for (int n = script->U8() % 4; n > 0; --n) {
        XPixmapFormatValues f;
        f.depth = depths[script->U8() % 8];
        f.bits_per_pixel = script->U8() % 65;
        f.scanline_pad = script->U8() % 65;
        server.pixmap_formats.push_back(f);
    }
    display_record.bitmap_bit_order = (shape & 0x20) ? LSBFirst : MSBFirst;
    server.randr = !(shape & 0x40);
    server.randr_major = 1;
    // The request for current resources came with XRandR 1.3, so minor version 2 stands for
    // servers on which only the full request exists.
    server.randr_minor = (shape & 0x80) ? 2 : 6;
    server.resources_current = script->U8() & 1;

    // Modes come first, then CRTCs, then outputs, because SetCrtc picks from the modes and
    // SetOutput from both. The ids cannot collide: at most six modes from 0x40, four CRTCs from
    // 0x50, and outputs from 0x60 upwards.
    for (int n = script->U8() % 7; n > 0; --n) server.modes.push_back(NewMode((RRMode)(0x40 + server.modes.size())));
    for (int n = script->U8() % 5; n > 0; --n) {
        Crtc c;
        c.id = (RRCrtc)(0x50 + server.crtcs.size());
        SetCrtc(c);
        server.crtcs.push_back(c);
    }
    for (int n = script->U8() % 5; n > 0; --n) server.outputs.push_back(NewOutput());
    const uint8_t primary = script->U8();
    server.primary =
        server.outputs.empty() || primary == 0xFF ? None : server.outputs[primary % server.outputs.size()].id;
    server.has_xft_dpi = script->U8() & 1;
    if (server.has_xft_dpi) server.xft_dpi = script->Text(script->U8() % 24);

    for (int n = script->U8() % 4; n > 0; --n) {
        Device d;
        // Each device draws from its own three ids: 2-4 for the first, 5-7 for the second, 8-10
        // for the third. They are therefore unique, which the lookup and removal by id count on.
        d.id = 2 + (int)server.devices.size() * 3 + script->U8() % 3;
        d.name = script->Text(script->U8() % 32);
        // Up to four classes, and the same type may come more than once or not at all.
        for (int k = script->U8() % 5; k > 0; --k) {
            static const int types[] = {XIValuatorClass, XITouchClass, XIButtonClass, XIKeyClass, XIScrollClass};
            d.classes.push_back(types[script->U8() % 5]);
        }
        d.mode = script->U8();
        server.devices.push_back(d);
    }
}

// ---- the script: what happens -------------------------------------------------------

RROutput PickOutputId()
{
    // 0xFF takes any 32-bit id, 0xF0 to 0xFE the id no output has yet, and the rest an output of
    // the server.
    const uint8_t b = script->U8();
    if (b == 0xFF) return script->U32();
    if (server.outputs.empty() || b >= 0xF0) return server.next_output;  // none of the server's
    return server.outputs[b % server.outputs.size()].id;
}

// Sends the driver a notification whose contents are drawn independently of the server's state. It
// may announce a connection for an output that is gone or contradict what RRGetOutputInfo then
// says.
void DispatchOutputChange()
{
    if (!video.xrandr_event_base) return;  // not selected without XRandR
    XEvent e;
    memset(&e, 0, sizeof(e));
    // The event is written through the union's storage, as Xlib delivers it; XEvent is padded to
    // hold extension events, and the memset leaves unset fields at zero.
    XRROutputChangeNotifyEvent &ev = *(XRROutputChangeNotifyEvent *)&e;
    ev.type = video.xrandr_event_base + RRNotify;
    ev.serial = x11_server::serial++;
    ev.display = display;
    ev.window = server.screens[0].root;
    const uint8_t subtype = script->U8();
    // Usually an output change. With the high bit set the remainder runs over 0 to 5, so 0x80
    // gives 128 % 6 = 2, a different notification the driver has to tell apart.
    ev.subtype = subtype & 0x80 ? subtype % 6 : RRNotify_OutputChange;
    ev.output = PickOutputId();
    ev.crtc = PickCrtc();
    const uint8_t connection = script->U8();
    // 0xFF lets the next byte through unreduced, so the state may be outside the three XRandR
    // defines.
    ev.connection = connection == 0xFF ? (Connection)script->U8() : (Connection)(connection % 3);
    X11_DispatchEvent(&x11_device, &e);
}

// Without displays it returns -1 and takes no script byte. That happens when the modes failed to
// initialise and can happen after outputs were removed.
int PickDisplay()
{
    return x11_device.num_displays ? script->U8() % x11_device.num_displays : -1;
}

void DisplayCalls()
{
    const int i = PickDisplay();
    if (i < 0) return;
    HUX_VideoDisplay *d = &x11_device.displays[i];
    switch (script->U8() % 3) {
    case 0: {
        const int count = HUX_GetNumDisplayModes(i);
        check(count >= 0);
        for (int k = 0; k < d->num_display_modes; ++k) {
            check(d->display_modes[k].refresh_rate >= 0);
            check(d->display_modes[k].driverdata != NULL);
        }
        break;
    }
    case 1: {
        // Works on a copy of the desktop mode or of a listed one. The copy shares the driverdata
        // pointer with the original, which keeps owning it.
        HUX_DisplayMode mode = d->desktop_mode;
        if (d->num_display_modes) mode = d->display_modes[script->U8() % d->num_display_modes];
        const int result = X11_SetDisplayMode(&x11_device, d, &mode);
        // Failure is a valid result, since RRSetCrtcConfig and RRSetScreenSize may refuse; any
        // other value is not.
        check(result == 0 || result == -1);
        break;
    }
    default: {
        HUX_Rect r;
        check(X11_GetDisplayBounds(&x11_device, d, &r) == 0);
        // The starting values are negative, so the check also fails if the call leaves one
        // unwritten, and a NaN fails the comparison too.
        float ddpi = -1, hdpi = -1, vdpi = -1;
        X11_GetDisplayDPI(&x11_device, d, &ddpi, &hdpi, &vdpi);
        check(ddpi >= 0 && hdpi >= 0 && vdpi >= 0);
        break;
    }
    }
}

// Changes only the server's side and tells the driver nothing. Until an output notification is
// dispatched the driver works with ids and sizes that may no longer hold, which is how its
// requests come to fail.
void ChangeServer()
{
    switch (script->U8() % 5) {
    case 0:
        if (!server.outputs.empty()) SetOutput(server.outputs[script->U8() % server.outputs.size()]);
        break;
    case 1:  // an output that goes away, as a dock's do
        // server.primary is not adjusted, so it may go on naming the output just removed.
        if (!server.outputs.empty())
            server.outputs.erase(server.outputs.begin() + script->U8() % server.outputs.size());
        break;
    case 2:
        if (server.outputs.size() < 8) server.outputs.push_back(NewOutput());
        break;
    case 3:
        if (!server.crtcs.empty()) SetCrtc(server.crtcs[script->U8() % server.crtcs.size()]);
        break;
    default:
        if (!server.modes.empty()) {
            Mode &m = server.modes[script->U8() % server.modes.size()];
            // The mode gets new timings and a new name but keeps its id, so the CRTCs and outputs
            // that list it still resolve.
            m = NewMode(m.id);
        }
        break;
    }
}

// A valuator: fixed point as the protocol carries it, or any double.
double Value(bool any)
{
    // Copying the bits allows each double there is, infinities and NaN included.
    if (any) {
        const uint64_t bits = (uint64_t)script->U32() | (uint64_t)script->U32() << 32;
        double v;
        memcpy(&v, &bits, sizeof(v));
        return v;
    }
    // A signed 32-bit whole part plus 256ths that always add: -3 with a fraction byte of 64 gives
    // -2.75.
    return (double)(int32_t)script->U32() + script->U8() / 256.0;
}

// The same with a 16-bit whole part: 0xFFFF and a fraction byte of 128 give -0.5.
double Coordinate(bool any)
{
    return any ? Value(true) : (double)(int16_t)U16() + script->U8() / 256.0;
}

int PickDeviceId()
{
    const uint8_t b = script->U8();
    // The fallback ids run from 2 to 17, so they can miss each device but do not hit the wildcards
    // 0 and 1.
    if (server.devices.empty() || b >= 0xF0) return 2 + b % 16;  // perhaps gone
    return server.devices[b % server.devices.size()].id;
}

// Takes ownership of data, which must be a reply made by Block; callers must not touch it
// afterwards. Bit 7 of the script byte labels the event as another extension's, bit 6 makes its
// data unfetchable.
void DispatchCookie(int evtype, void *data)
{
    XEvent e;
    memset(&e, 0, sizeof(e));
    e.xcookie.type = GenericEvent;
    e.xcookie.serial = x11_server::serial++;
    e.xcookie.display = display;
    const uint8_t b = script->U8();
    e.xcookie.extension = (b & 0x80) ? kXiOpcode + 1 : kXiOpcode;  // sometimes another extension's
    e.xcookie.evtype = evtype;
    pending_data = data;
    pending_fetchable = !(b & 0x40);
    X11_DispatchEvent(&x11_device, &e);
    // Still pending means the driver did not claim it, so it is freed here. If it was claimed, the
    // driver has to free it through FreeEventData, or the final check on replies fails.
    if (pending_data) FreeReply(pending_data);  // not fetched
    pending_data = nullptr;
}

// Builds a raw event as XInput2 packs it: a bit mask of the valuators present, and one value for
// each set bit, not for each valuator.
void RawEvent(int evtype)
{
    XIRawEvent *raw = (XIRawEvent *)Block(NULL, sizeof(XIRawEvent));
    raw->evtype = evtype;
    raw->deviceid = PickDeviceId();
    raw->time = script->U8();
    const uint8_t shape = script->U8();
    raw->valuators.mask_len = 4 * (shape % 3);
    raw->valuators.mask = Array<unsigned char>(raw, raw->valuators.mask_len);
    int set = 0;
    for (int i = 0; i < raw->valuators.mask_len; ++i) {
        // The mask is 0, 4 or 8 bytes long and the script writes its first two. Bit 3 of shape
        // fills the rest with ones: shape 8 gives 8 % 3 = 2, so 8 bytes and 48 to 64 values.
        raw->valuators.mask[i] = i < 2 ? script->U8() : (shape & 8 ? 0xFF : 0);
        set += __builtin_popcount(raw->valuators.mask[i]);
    }
    // Sized by the number of set bits, so the mask has to be complete first. A reader that indexes
    // by valuator number instead of counting bits goes past the end.
    raw->valuators.values = Array<double>(raw, set);
    raw->raw_values = Array<double>(raw, set);
    for (int i = 0; i < set; ++i) {
        raw->raw_values[i] = Value(shape & 0x80);
        raw->valuators.values[i] = raw->raw_values[i];
    }
    DispatchCookie(evtype, raw);
}

// Builds a pointer or touch event. Its detail is the touch id, drawn from one byte, so later
// updates and ends can meet a touch begun earlier or one that was not begun.
void DeviceEvent(int evtype)
{
    XIDeviceEvent *ev = (XIDeviceEvent *)Block(NULL, sizeof(XIDeviceEvent));
    ev->evtype = evtype;
    ev->deviceid = 2;
    ev->sourceid = PickDeviceId();
    ev->detail = script->U8();
    ev->root = kRoot;
    const uint8_t shape = script->U8();
    // Bit 0 aims the event at some other window, which the driver may not know.
    ev->event = (shape & 1) ? (Window)script->U32() : kOurs;
    // The flag marks a pointer event the server made out of a touch.
    ev->flags = (shape & 2) ? XIPointerEmulated : 0;
    ev->event_x = Coordinate(shape & 0x80);
    ev->event_y = Coordinate(shape & 0x80);
    ev->root_x = ev->event_x;
    ev->root_y = ev->event_y;
    DispatchCookie(evtype, ev);
}

void HierarchyEvent()
{
    XIHierarchyEvent *ev = (XIHierarchyEvent *)Block(NULL, sizeof(XIHierarchyEvent));
    ev->evtype = XI_HierarchyChanged;
    ev->num_info = script->U8() % 4;
    ev->info = Array<XIHierarchyInfo>(ev, ev->num_info);
    for (int i = 0; i < ev->num_info; ++i) {
        ev->info[i].deviceid = PickDeviceId();
        ev->info[i].flags = script->U8() & 0x3F;
        // The device leaves the server before the event goes out, so a query the driver makes
        // while handling it fails with the bad device error. The other flags change nothing here;
        // an added device need not exist.
        if (ev->info[i].flags & XISlaveRemoved) {
            for (size_t k = 0; k < server.devices.size(); ++k)
                if (server.devices[k].id == ev->info[i].deviceid) {
                    // Erasing shifts the vector, so the loop must stop; the ids are unique and
                    // nothing more could match.
                    server.devices.erase(server.devices.begin() + (long)k);
                    break;
                }
        }
        // The event's own flags are the union of its entries' flags, as the protocol has it.
        ev->flags |= ev->info[i].flags;
    }
    DispatchCookie(XI_HierarchyChanged, ev);
}

void Input()
{
    static const int raw_types[] = {XI_RawMotion, XI_RawMotion, XI_RawButtonPress, XI_RawButtonRelease,
                                    XI_RawTouchBegin};
    static const int device_types[] = {XI_Motion, XI_TouchBegin, XI_TouchUpdate, XI_TouchEnd};
    const uint8_t what = script->U8();
    // The remainder chooses the kind and the bits from 3 up its variant. For example 16 gives 16 %
    // 5 = 1, a device event, and 16 >> 3 = 2, a touch update.
    switch (what % 5) {
    case 0: RawEvent(raw_types[(what >> 3) % 5]); break;
    case 1: DeviceEvent(device_types[(what >> 3) % 4]); break;
    case 2: HierarchyEvent(); break;
    case 3: {
        // The modes the driver reads: relative, perhaps by warping.
        HUX_Mouse *mouse = HUX_GetMouse();
        // The fields are set directly, so no change of mode is requested from the driver. They
        // outlive the run unless LLVMFuzzerTestOneInput clears them at its end.
        mouse->relative_mode = (what >> 3) & 1;
        mouse->relative_mode_warp = (what >> 4) & 1;
        break;
    }
    default: {
        // Sizes run from 1 to 256, never zero.
        window.w = 1 + script->U8();
        window.h = 1 + script->U8();
        break;
    }
    }
}

// What the video stop does with the displays.
void DropDisplays()
{
    for (int i = 0; i < x11_device.num_displays; ++i) {
        HUX_VideoDisplay *d = &x11_device.displays[i];
        // Takes an index into the device's displays, so the array can only be freed after the
        // loop.
        HUX_ResetDisplayModes(i);
        HUX_free(d->desktop_mode.driverdata);
        HUX_free(d->driverdata);
        HUX_free(d->name);
    }
    HUX_free(x11_device.displays);
    // The device outlives the run, so the next X11_InitModes must find an empty list and not the
    // freed one.
    x11_device.displays = nullptr;
    x11_device.num_displays = 0;
}

// What must hold for each display after every step, whatever the server reported: a driver record,
// a name and a desktop refresh rate that did not turn negative.
void CheckDisplays()
{
    for (int i = 0; i < x11_device.num_displays; ++i) {
        const HUX_VideoDisplay &d = x11_device.displays[i];
        check(d.driverdata != NULL && d.name != NULL);
        check(d.desktop_mode.refresh_rate >= 0);
    }
}

}  // namespace

// Sets up once what all inputs share: the event, keyboard, mouse and touch state, the fake Xlib,
// and one device with one window. XInput2 is initialised here and not per run, so the fakes must
// be installed before it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    check(HUX_InitSubSystem(HUX_INIT_EVENTS) == 0);
    check(HUX_KeyboardInit() == 0 && HUX_MouseInit() == 0 && HUX_TouchInit() == 0);
    HUX_X11_HAVE_XRANDR = 1;
    HUX_X11_HAVE_XINPUT2 = 1;

    // The screen count of 1 is only a start; each run writes its own into the Display record.
    x11_server::Install(server.screens, 1, video);
    InstallXlib();
    x11_device.name = "x11";
    x11_device.driverdata = &video;
    x11_device.GetDisplayModes = X11_GetDisplayModes;
    x11_device.SetDisplayMode = X11_SetDisplayMode;
    x11_device.ResetTouch = X11_ResetTouch;
    window.magic = &x11_device.window_magic;
    window.id = 1;
    window.flags = HUX_WINDOW_SHOWN | HUX_WINDOW_INPUT_FOCUS;
    window.w = window.h = 64;
    window.driverdata = &window_data;
    x11_device.windows = &window;
    window_data.window = &window;
    window_data.x_window = kOurs;
    window_data.video = &video;
    video.windows = window_list;
    video.window_count = 1;
    video.window_capacity = 1;
    HUX_SetVideoDevice(&x11_device);
    X11_InitXinput2(&x11_device);
    check(X11_Xinput2IsMultitouchSupported());
    return 0;
}

// Plays one input: a fresh server, the driver's start, up to 96 steps with checks after each, then
// a teardown that returns the shared records to their starting values so that inputs do not affect
// one another.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzScript input(data, size);
    script = &input;
    x11_server::Reset();
    SetUpServer();
    display_record.screens = server.screens;
    display_record.nscreens = server.nscreens;

    const int started = X11_InitModes(&x11_device);
    // The start may fail on what the server offers, but a success must leave at least one display.
    // The steps run in both cases, so events also reach a driver without displays.
    check(started == 0 || started == -1);
    check(started == -1 || x11_device.num_displays > 0);
    for (int step = 0; step < 96 && input.more(); ++step) {
        switch (input.U8() % 5) {
        case 0: DispatchOutputChange(); break;
        case 1: DisplayCalls(); break;
        case 2: ChangeServer(); break;
        // Two of the five values lead here, so input events come about twice as often as each
        // other kind of step.
        default: Input(); break;
        }
        // The driver may put in its own error handler around a request, and it must have restored
        // the previous one by the end of the step, on error paths too.
        check(x11_server::error_handler == x11_server::DefaultHandler);
        check(server.grabs == 0);
        CheckDisplays();
    }

    DropDisplays();
    X11_FreeXinput2Devices(&video);
    HUX_Mouse *mouse = HUX_GetMouse();
    mouse->relative_mode = mouse->relative_mode_warp = HUX_FALSE;
    HUX_SetMouseFocus(nullptr);
    HUX_TouchQuit();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    window.w = window.h = 64;
    // Cleared so that a later run on a server without XRandR does not send notifications on the
    // base left over from this one.
    video.xrandr_event_base = 0;
    // Comes after the displays and XInput2 devices are released, so a reply still listed here is
    // one the driver fetched and did not free.
    check(replies.empty());
    script = nullptr;
    return 0;
}
