// The X11 driver's handling of what other clients control: window
// properties of any type, format and size, drag-and-drop client messages,
// selection requests, notifies and clears, and the owners' answers to its
// own conversions. The target is the X server: it puts its own functions
// into the driver's Xlib pointers and plays one script per input against a
// device record of the driver, whose window sits on an offscreen-driver window.
//
// Like a real server it answers requests on windows and atoms that do not
// exist with errors, and like Xlib it hands those to the error handler in
// place (fuzz_x11_server.h), which by default ends the process: here that
// is a finding. Data
// it returns is allocated as Xlib does, to the byte, so that a reader that
// takes a property for more than it is shows.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "events/HUX_events_c.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "fuzz_x11_server.h"
#include "video/HUX_sysvideo.h"
#include "video/x11/HUX_x11clipboard.h"
#include "video/x11/HUX_x11displaydata.h"
#include "video/x11/HUX_x11events.h"
#include "video/x11/HUX_x11modes.h"
#include "video/x11/HUX_x11window.h"

namespace {

// Points at the FuzzScript on the stack of LLVMFuzzerTestOneInput and is valid only during that
// call. ConvertSelection reads it from inside driver code, so any driver call that may convert a
// selection has to happen before it is set back to null.
FuzzScript *script = nullptr;

// ---- the server -------------------------------------------------------------

using x11_server::AtomExists;
using x11_server::AtomValid;
using x11_server::display;
using x11_server::Fail;
using x11_server::InternAtom;
using x11_server::Property;
using x11_server::ReadProperty;
using x11_server::XlibBuffer;

// Peers take the four numbers from kPeers to kPeers + 3. kGone is never put into the window set by
// name, so a request on it ends in BadWindow.
constexpr Window kRoot = 0x100, kOurs = 0x200001, kPeers = 0x300001, kGone = 0x3FFFF0;
constexpr int kPeerCount = 4;

// Properties are keyed by window and atom and are not tied to the window set. Removing a window
// leaves its properties stored, and a peer that comes back shows them again; requests in between
// fail on the window first.
struct Server {
    std::set<Window> windows;
    std::map<std::pair<Window, Atom>, Property> properties;
    std::map<Atom, Window> owners;
    std::deque<XEvent> events;  // for the library's connection
    // Starts above kOurs, so a window the driver creates cannot take the number of the window
    // under test.
    Window next_window = 0x200010;
};

Server server;

Screen screen_record;

// A miss is not just a false result: it raises BadWindow through the error handler. Code that only
// wants to know whether a window is there must use server.windows.count instead.
bool WindowExists(Window w)
{
    if (server.windows.count(w)) return true;
    Fail(BadWindow, w);
    return false;
}

// ---- the fake Xlib ------------------------------------------------------------

// A failure leaves the outputs as they were, as an Xlib may.
int GetWindowProperty(Display *, Window w, Atom property, long offset, long length, Bool, Atom req_type, Atom *type,
                      int *format, unsigned long *nitems, unsigned long *after, unsigned char **data)
{
    if (!WindowExists(w)) return BadWindow;
    // AnyPropertyType is zero and no atom, so it has to be let through before the validity test.
    if (!AtomValid(property) || (req_type != AnyPropertyType && !AtomValid(req_type))) return BadAtom;
    const auto it = server.properties.find({w, property});
    // A missing property is no error: the call succeeds with type None, format 0 and a null data
    // pointer, and readers must cope with that.
    if (it == server.properties.end()) {
        *type = None;
        *format = 0;
        *nitems = *after = 0;
        *data = NULL;
        return Success;
    }
    const Property &prop = it->second;
    *type = prop.type;
    *format = prop.format;
    // On a type mismatch the call still succeeds. It reports the real type and format, gives no
    // items, and puts the whole size in after, so a caller that looks only at the return value
    // would take this for a read.
    if (req_type != AnyPropertyType && req_type != prop.type) {
        *nitems = 0;
        *after = prop.bytes.size();
        *data = XlibBuffer(prop, 0, 0);
        return Success;
    }
    return ReadProperty(prop, offset, length, nitems, after, data);
}

// Returns 1 on failure too; the caller learns of an error only through the error handler.
int ChangeProperty(Display *, Window w, Atom property, Atom type, int format, int mode, const unsigned char *data,
                   int n)
{
    if (!WindowExists(w) || !AtomValid(property) || !AtomValid(type)) return 1;
    if ((format != 8 && format != 16 && format != 32) || n < 0) {
        Fail(BadValue, (XID)format);
        return 1;
    }
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i) {
        // Items of format 32 arrive as an array of long, which is 8 bytes each on 64-bit Unix, and
        // not as 32-bit integers. Only the low format / 8 bytes are kept, lowest first: 0x11223344
        // is stored as 44 33 22 11.
        const long v = format == 32 ? ((const long *)data)[i] : format == 16 ? ((const short *)data)[i] : data[i];
        for (int k = 0; k < format / 8; ++k) bytes.push_back((uint8_t)(v >> (8 * k)));
    }
    // The lookup creates an empty entry for a new property. The match test below skips entries
    // without bytes, so appending to a property that did not exist works.
    Property &prop = server.properties[{w, property}];
    if (mode != PropModeReplace && !prop.bytes.empty() && (prop.type != type || prop.format != format)) {
        Fail(BadMatch, w);
        return 1;
    }
    if (mode == PropModeAppend) prop.bytes.insert(prop.bytes.end(), bytes.begin(), bytes.end());
    else if (mode == PropModePrepend) prop.bytes.insert(prop.bytes.begin(), bytes.begin(), bytes.end());
    else prop.bytes = bytes;
    prop.type = type;
    prop.format = format;
    return 1;
}

// The event is dropped; only the destination is checked. PointerWindow and InputFocus are symbolic
// values and not window numbers, so they must not reach WindowExists.
Status SendEvent(Display *, Window w, Bool, long, XEvent *)
{
    if (w != PointerWindow && w != InputFocus) WindowExists(w);
    return 1;
}

// The owner answers every conversion at once, as the script says.
int ConvertSelection(Display *, Atom selection, Atom target, Atom property, Window requestor, Time time)
{
    if (!WindowExists(requestor) || !AtomValid(selection) || !AtomValid(target) ||
        (property != None && !AtomValid(property)))
        return 1;
    XEvent e;
    memset(&e, 0, sizeof(e));
    e.xselection.type = SelectionNotify;
    e.xselection.display = display;
    e.xselection.requestor = requestor;
    e.xselection.selection = selection;
    e.xselection.target = target;
    e.xselection.time = time;
    // Bit 0 decides whether data is supplied, bit 1 whether its type is the requested target, bits
    // 2 and 3 pick the format, and bit 4 alters the target in the notify. For example 0x0F gives
    // data of the requested type in format 32. With bit 0 clear the event's property stays None
    // from the memset, which is how an owner refuses.
    const uint8_t answer = script->U8();
    if (answer & 1) {
        Property prop;
        prop.type = (answer & 2) ? target : (Atom)script->U8();
        static const int formats[4] = {8, 8, 16, 32};
        prop.format = formats[(answer >> 2) & 3];
        // The script byte counts items, so the longest answer is 255 * 4 = 1020 bytes.
        prop.bytes = script->Bytes(script->U8() * (prop.format / 8));
        server.properties[{requestor, property}] = prop;
        e.xselection.property = property;
    }
    if (answer & 0x10) e.xselection.target = (Atom)script->U8();  // an answer to something else
    // The answer is only queued here. The driver sees it when PumpServerEvents next runs, after
    // any events already waiting.
    server.events.push_back(e);
    return 1;
}

Status GetWindowAttributes(Display *, Window w, XWindowAttributes *attr)
{
    // This call reports failure as 0, unlike GetWindowProperty, where 0 is Success.
    if (!WindowExists(w)) return 0;
    memset(attr, 0, sizeof(*attr));
    attr->screen = &screen_record;
    attr->root = kRoot;
    attr->map_state = w == kOurs ? IsViewable : IsUnmapped;
    attr->width = attr->height = 64;
    return 1;
}

Window CreateWindow(Display *, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual *, unsigned long,
                    XSetWindowAttributes *)
{
    // The new window joins the set at once, so later requests on it pass WindowExists until
    // DestroyWindow removes it.
    const Window w = server.next_window++;
    server.windows.insert(w);
    return w;
}

int DestroyWindow(Display *, Window w)
{
    if (WindowExists(w)) server.windows.erase(w);
    return 1;
}

Window GetSelectionOwner(Display *, Atom selection)
{
    const auto it = server.owners.find(selection);
    return it == server.owners.end() ? None : it->second;
}

// A change of owner queues no SelectionClear for the previous one; such events come only from
// QueueSelectionEvent.
int SetSelectionOwner(Display *, Atom selection, Window owner, Time)
{
    if (AtomValid(selection)) server.owners[selection] = owner;
    return 1;
}

// The pointers are global to the process, so this runs once, from LLVMFuzzerInitialize, and before
// any driver call.
void InstallXlib()
{
    X11_XGetWindowProperty = GetWindowProperty;
    X11_XChangeProperty = ChangeProperty;
    X11_XSendEvent = SendEvent;
    X11_XConvertSelection = ConvertSelection;
    X11_XGetWindowAttributes = GetWindowAttributes;
    X11_XCreateWindow = CreateWindow;
    X11_XDestroyWindow = DestroyWindow;
    X11_XGetSelectionOwner = GetSelectionOwner;
    X11_XSetSelectionOwner = SetSelectionOwner;
}

// ---- the driver's records -------------------------------------------------------

HUX_VideoDevice x11_device;
// Lives as long as the process, so what the driver stores in it carries over from one input to the
// next unless it is undone. window_data, in contrast, is zeroed for each input.
X11_VideoData video;
X11_WindowData window_data;
X11_WindowData *window_list[1] = {&window_data};

// The offscreen device's pump hands the server's events to the X11 dispatcher.
void PumpServerEvents(HUX_VideoDevice *)
{
    // Handling an event can queue another, since ConvertSelection answers at once. The limit of 64
    // keeps one pump finite; what is left waits for the next pump.
    for (int i = 0; i < 64 && !server.events.empty(); ++i) {
        // The event is copied and removed before dispatch, because the handler may append to the
        // same queue.
        XEvent e = server.events.front();
        server.events.pop_front();
        X11_DispatchEvent(&x11_device, &e);
    }
}

// ---- picking ------------------------------------------------------------------

const char *const kAtomNames[] = {
    "XdndEnter",
    "XdndPosition",
    "XdndDrop",
    "XdndTypeList",
    "XdndSelection",
    "XdndActionCopy",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_TAKE_FOCUS",
    "_NET_WM_PING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FOCUSED",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "text/uri-list",
    "text/plain",
    "text/plain;charset=utf-8",
    "TEXT",
    "TARGETS",
    "CLIPBOARD",
    "HUX_SELECTION",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WORKAREA",
    "_ICC_PROFILE",
    "_ICC_PROFILE_1",
    "image/png",
};
// Adding or removing a name changes which atom a given input byte selects, and so what existing
// inputs do.
constexpr int kNamedAtoms = (int)(sizeof(kAtomNames) / sizeof(kAtomNames[0]));

Atom PickAtom()
{
    // With 31 names, bytes 0 to 30 pick a name and the rest wrap around the predefined atoms: 40 %
    // 8 = 0 gives XA_PRIMARY. Byte 0xFF takes its atom from the script instead.
    const uint8_t b = script->U8();
    if (b == 0xFF) return script->U32();  // may not exist
    if (b < kNamedAtoms) return InternAtom(display, kAtomNames[b], False);
    static const Atom predefined[] = {XA_PRIMARY, XA_ATOM,    XA_CARDINAL,    XA_STRING,
                                      XA_WINDOW,  XA_WM_NAME, XA_CUT_BUFFER0, XA_INTEGER};
    return predefined[b % (sizeof(predefined) / sizeof(predefined[0]))];
}

// The result need not exist. Remainders 3 to 6 map to the four peers, so byte 13 gives 13 % 8 = 5
// and kPeers + 2, whether or not that peer is present.
Window PickWindow()
{
    const uint8_t b = script->U8();
    if (b == 0xFF) return script->U32();
    switch (b % 8) {
    case 0: return kRoot;
    case 1: return kOurs;
    // The clipboard window is zero until the driver has made one, hence the fallback.
    case 2: return video.clipboard_window ? video.clipboard_window : kOurs;
    case 7: return kGone;
    default: return kPeers + (b % 8 - 3);
    }
}

// Writes straight into the map as another client would, so it raises no error for a missing window
// and replaces the old value whatever its type.
void SetProperty()
{
    const Window w = PickWindow();
    const Atom property = PickAtom();
    Property prop;
    prop.type = PickAtom();
    const uint8_t shape = script->U8();
    static const int formats[4] = {8, 16, 32, 32};
    prop.format = formats[shape & 3];
    // The low two bits of shape are the format and the rest a small count: 0x16 gives format 32
    // and 0x16 >> 2 = 5 items, or 20 bytes. With the top bit set the count is read separately and
    // goes up to 19999, for properties longer than one read may fetch.
    const size_t count = (shape & 0x80) ? script->U32() % 20000 : shape >> 2;
    prop.bytes = script->Bytes(count * (prop.format / 8));
    if (property != None) server.properties[{w, property}] = prop;
}

// Consumes one script byte for send_event, even if the caller then drops the event.
XEvent EventFor(int type, Window w)
{
    XEvent e;
    memset(&e, 0, sizeof(e));
    e.xany.type = type;
    e.xany.display = display;
    e.xany.window = w;
    e.xany.serial = x11_server::serial++;
    e.xany.send_event = script->U8() & 1;
    return e;
}

void QueueClientMessage()
{
    XEvent e = EventFor(ClientMessage, kOurs);
    const uint8_t kind = script->U8();
    static const char *const types[] = {"XdndEnter", "XdndPosition", "XdndDrop", "WM_PROTOCOLS"};
    e.xclient.message_type = kind < 4 ? InternAtom(display, types[kind], False) : PickAtom();
    static const int formats[4] = {32, 32, 8, 16};
    // The format is chosen apart from the contents, so a handler can meet a known message type
    // with a format it does not expect. The data is filled as longs in every case.
    e.xclient.format = formats[script->U8() & 3];
    e.xclient.data.l[0] = (long)PickWindow();
    e.xclient.data.l[1] = (long)script->U32();
    // Each of the last three words is either an atom or a raw number, as drag-and-drop messages
    // carry both types and packed values there.
    for (int i = 2; i < 5; ++i) e.xclient.data.l[i] = (script->U8() & 1) ? (long)PickAtom() : (long)script->U32();
    // WM_PROTOCOLS messages carry the protocol atom in the first word, so it replaces the window
    // picked above.
    if (kind == 3) e.xclient.data.l[0] = (long)PickAtom();  // the protocol
    server.events.push_back(e);
}

void QueuePropertyNotify(Window w)
{
    XEvent e = EventFor(PropertyNotify, w);
    e.xproperty.atom = PickAtom();
    e.xproperty.time = script->U32();
    e.xproperty.state = script->U8() & 1;
    if (e.xproperty.atom == video.XKLAVIER_STATE) return;  // the keyboard's, not fuzzed here
    server.events.push_back(e);
}

void QueueSelectionEvent(int type)
{
    XEvent e = EventFor(type, type == SelectionNotify ? kOurs : video.clipboard_window);
    // Requests and clears go to the selection's owner, which is the clipboard window. Until the
    // driver has created it there is no window to address them to.
    if (type != SelectionNotify && !video.clipboard_window) return;
    if (type == SelectionRequest) {
        e.xselectionrequest.owner = video.clipboard_window;
        e.xselectionrequest.requestor = PickWindow();
        e.xselectionrequest.selection = PickAtom();
        e.xselectionrequest.target = PickAtom();
        e.xselectionrequest.property = PickAtom();
    } else if (type == SelectionNotify) {
        e.xselection.requestor = kOurs;
        e.xselection.selection = PickAtom();
        e.xselection.target = PickAtom();
        e.xselection.property = PickAtom();
    } else {
        e.xselectionclear.selection = PickAtom();
    }
    server.events.push_back(e);
}

void ReadDirectly(HUX_Window *window)
{
    switch (script->U8() % 6) {
    case 0: X11_CheckWindowManager(&x11_device); break;
    case 1: {
        // Callers name windows that exist: an application's, for this one.
        const Window w = PickWindow();
        // A plain lookup, since WindowExists would raise the very error this test is meant to
        // avoid.
        if (!server.windows.count(w)) break;
        char *title = X11_GetWindowTitle(&x11_device, w);
        check(title != NULL);
        HUX_free(title);
        break;
    }
    case 2: {
        // The profile is the one call that finds the driver's record through the window.
        void *own = window->driverdata;
        // The window belongs to the offscreen driver, whose own record must be back in place
        // before anything else uses the window, its destruction included.
        window->driverdata = &window_data;
        size_t size = 0;
        HUX_free(X11_GetWindowICCProfile(&x11_device, window, &size));
        window->driverdata = own;
        break;
    }
    case 3: {
        X11_DisplayData data;
        memset(&data, 0, sizeof(data));
        HUX_VideoDisplay d;
        memset(&d, 0, sizeof(d));
        d.driverdata = &data;
        d.current_mode.w = 1280;
        d.current_mode.h = 720;
        HUX_Rect rect;
        X11_GetDisplayUsableBounds(&x11_device, &d, &rect);
        // Must hold for any _NET_WORKAREA the script has put on the root window.
        check(rect.w >= 0 && rect.h >= 0);
        break;
    }
    case 4: X11_GetNetWMState(&x11_device, window, kOurs); break;
    default: {
        // Callers read their own windows, or a peer's inside an error trap.
        const Window w = PickWindow();
        const Atom property = PickAtom();
        if (!server.windows.count(w) || !AtomExists(property)) break;
        X11_Prop p;
        X11_ReadProperty(&p, display, w, property);
        check(p.format == 0 || p.format == 8 || p.format == 16 || p.format == 32);
        check(p.count >= 0);
        // The buffer comes from Xlib and goes back through X11_XFree, while titles, profiles and
        // clipboard text are released with HUX_free.
        if (p.data) X11_XFree(p.data);
        break;
    }
    }
}

void Clipboard()
{
    // Bit 0 picks the primary selection or the clipboard; bit 1 sets text, otherwise bit 2 asks
    // whether there is any, otherwise the text is fetched. For example 0x05 asks about the primary
    // selection.
    const uint8_t what = script->U8();
    const bool primary = what & 1;
    if (what & 2) {
        const std::vector<uint8_t> bytes = script->Bytes(script->U8());
        // The driver gets a C string, so a zero byte from the script ends the text early.
        const std::string text(bytes.begin(), bytes.end());
        (primary ? X11_SetPrimarySelectionText : X11_SetClipboardText)(&x11_device, text.c_str());
    } else if (what & 4) {
        (primary ? X11_HasPrimarySelectionText : X11_HasClipboardText)(&x11_device);
    } else {
        char *text = (primary ? X11_GetPrimarySelectionText : X11_GetClipboardText)(&x11_device);
        // A refused or malformed answer must still give a string, never null.
        check(text != NULL);
        HUX_free(text);
    }
}

void ResetServer()
{
    // Drops properties, owners, undelivered events and the window numbering, so that an input does
    // not depend on the ones run before it.
    server = Server();
    server.windows = {kRoot, kOurs};
    x11_server::Reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    check(HUX_VideoInit("offscreen") == 0);
    // Replaces the offscreen driver's pump, so that HUX_PumpEvents delivers the fake server's
    // events to the X11 code.
    HUX_GetVideoDevice()->PumpEvents = PumpServerEvents;
    HUX_EventState(HUX_DROPFILE, HUX_ENABLE);
    HUX_EventState(HUX_DROPTEXT, HUX_ENABLE);

    screen_record.root = kRoot;
    screen_record.width = 1280;
    screen_record.height = 720;
    x11_server::Install(&screen_record, 1, video);
    InstallXlib();
    x11_device.driverdata = &video;
    // Interned up front, so these atoms exist before the first step and properties can refer to
    // them.
    for (const char *name : kAtomNames) InternAtom(display, name, False);
    // The list is set up once. The record it points at is refilled by each input.
    video.windows = window_list;
    video.window_count = 1;
    video.window_capacity = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzScript input(data, size);
    script = &input;
    ResetServer();
    for (int i = 0; i < kPeerCount; ++i) {
        // One byte is consumed for each peer, present or not, so the steps start at the fifth byte
        // of the input.
        if (input.U8() & 1) server.windows.insert(kPeers + i);
    }
    HUX_Window *window = HUX_CreateWindow("peers", 0, 0, 64, 64, 0);
    check(window != NULL);
    memset(&window_data, 0, sizeof(window_data));
    window_data.window = window;
    window_data.x_window = kOurs;
    window_data.video = &video;
    // X11_CheckWindowManager works on the lasting video record, so its flag is cleared here to
    // give each input the same start.
    video.ewmh_wm = HUX_FALSE;

    for (int step = 0; step < 128 && input.more(); ++step) {
        switch (input.U8() % 12) {
        case 0: SetProperty(); break;
        // Braces evaluate left to right, so the window is read from the script before the atom.
        case 1: server.properties.erase({PickWindow(), PickAtom()}); break;
        case 2: {
            const Window peer = kPeers + input.U8() % kPeerCount;
            // Toggles the peer: erase returns 0 when it was absent, and then it is added. This
            // lets windows vanish between an event and its handling.
            if (!server.windows.erase(peer)) server.windows.insert(peer);
            break;
        }
        case 3: QueueClientMessage(); break;
        case 4: QueuePropertyNotify(kOurs); break;
        case 5: QueuePropertyNotify(kRoot); break;
        case 6: QueueSelectionEvent(SelectionNotify); break;
        case 7: QueueSelectionEvent(input.U8() & 1 ? SelectionRequest : SelectionClear); break;
        case 8: ReadDirectly(window); break;
        case 9: Clipboard(); break;
        case 10: server.owners[PickAtom()] = PickWindow(); break;
        default: HUX_PumpEvents(); break;
        }
        // Whatever the handlers left, the next handler sees it in place.
        check(x11_server::error_handler == x11_server::DefaultHandler);
    }
    // Gives events still queued by the last steps a chance to be handled while the window exists.
    HUX_PumpEvents();

    // Has to come before the next ResetServer, which forgets all created windows while video, and
    // the clipboard window recorded in it, lives on.
    X11_QuitClipboard(&x11_device);
    HUX_DestroyWindow(window);
    // Discards events the driver posted, so they neither pile up nor reach the next input.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    script = nullptr;
    return 0;
}
