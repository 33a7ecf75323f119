/* Clipboard and primary-selection text: the library owns a selection
   through one hidden window and serves the text it keeps for it; reading
   another owner's text asks for a conversion and pumps events for at most
   one second. */
#include "HUX_internal.h"

#include "HUX_x11clipboard.h"

#include <limits.h>

#include "events/HUX_events_c.h"
#include "HUX_x11errortrap.h"
#include "HUX_x11property.h"

namespace {

// Offers and reads text through X selections. Setting text stores a heap copy and makes the hidden
// window the selection's owner; other programs' requests then arrive as SelectionRequest events,
// which X11_HandleClipboardEvent answers from that copy. Reading uses the copy while the window is
// still the owner, and otherwise asks the owner for a conversion and pumps events until
// SelectionNotify clears selection_pending. The kept texts and the owners that timed out both sit
// in two slots chosen by SelectionIndex.
constexpr int SELECTION_TIMEOUT_MS = 1000;

}  // namespace
// Xlib counts property lengths in 32-bit units, so INT_MAX / 4 = 536870911 units are 2147483644
// bytes, which still fits an int.
#define MAX_PROPERTY_LENGTH (INT_MAX / 4)

namespace {

/* The offered targets, by mime-type index; all are served as UTF8_STRING. */
constexpr const char *MIME_TYPES[] = {"UTF8_STRING", "text/plain", "text/plain;charset=utf-8", "TEXT"};

// The atom a requestor names as its target. An index outside the table sets an error and falls
// back to XA_STRING, so the result can still be used as an atom.
Atom GetHUXCutBufferClipboardExternalFormat(Display *display, int mime_index)
{
    if (mime_index < 0 || mime_index >= (int)HUX_arraysize(MIME_TYPES)) {
        HUX_SetError("Can't find mime_type.");
        return XA_STRING;
    }
    return X11_XInternAtom(display, MIME_TYPES[mime_index], False);
}

// The type the bytes are stored under, which is the same for each valid index: a request for
// "TEXT" is answered with a property of type UTF8_STRING.
Atom GetHUXCutBufferClipboardInternalFormat(Display *display, int mime_index)
{
    if (mime_index < 0 || mime_index >= (int)HUX_arraysize(MIME_TYPES)) {
        HUX_SetError("Can't find mime_type.");
        return XA_STRING;
    }
    return X11_XInternAtom(display, "UTF8_STRING", False);
}

/* 0 for the clipboard (and any other selection), 1 for the primary one. */
int SelectionIndex(Atom selection)
{
    return selection == XA_PRIMARY ? 1 : 0;
}

// Creates the hidden window on first use and returns the same one until X11_QuitClipboard destroys
// it. The result can be None, which SetSelectionText checks.
Window GetWindow(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    if (data->clipboard_window == None) {
        Display *dpy = data->display;
        XSetWindowAttributes xattr;
        HUX_zero(xattr);
        // An InputOnly window must have border width 0 and depth 0, and CopyFromParent is 0 in the
        // depth argument; other values would fail with BadMatch. The value mask is 0, so the
        // attributes are not read. The window is not mapped here, as it is needed just as an owner
        // and a place for properties.
        data->clipboard_window = X11_XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, CopyFromParent,
                                                   InputOnly, CopyFromParent, 0, &xattr);
        X11_XFlush(dpy);
    }
    return data->clipboard_window;
}

// Replaces the kept text and takes the selection if another window has it. When the window already
// is the owner, the new text alone is enough, because requests are served from the slot at the
// time they arrive.
int SetSelectionText(HUX_VideoDevice *_this, const char *text, Atom selection)
{
    X11_VideoData *data = X11_Video(_this);
    Display *display = data->display;
    const Window window = GetWindow(_this);
    if (window == None) {
        return HUX_SetError("Couldn't find a window to own the selection");
    }
    // The copy is made before the old text is freed, so running out of memory leaves the earlier
    // offer intact.
    char *copy = HUX_strdup(text);
    if (!copy) {
        return HUX_OutOfMemory();
    }
    const int index = SelectionIndex(selection);
    HUX_free(data->selection_text[index]);
    data->selection_text[index] = copy;

    if (X11_XGetSelectionOwner(display, selection) != window) {
        X11_XSetSelectionOwner(display, selection, window, CurrentTime);
        X11_XFlush(display); /* other programs see the new owner at once */
    }
    return 0;
}

/* A heap copy of the property's bytes when it holds bytes of the wanted
   type. */
char *ReadPropertyText(Display *display, Window window, Atom property, Atom type)
{
    unsigned long count = 0;
    unsigned char *src = nullptr;
    if (!X11_GetProperty(display, window, property, MAX_PROPERTY_LENGTH, type, 8, 0, &src, &count)) {
        return nullptr;
    }
    // One byte more than the data, for the terminator added below; a property of 5 bytes takes 6.
    // When the allocation fails, the Xlib buffer is still freed and null is returned.
    char *text = (char *)HUX_malloc(count + 1);
    if (text) {
        HUX_memcpy(text, src, count);
        text[count] = '\0';
    }
    X11_XFree(src);
    return text;
}

// Picks one of four ways by the current owner: no owner reads the cut buffer, our own window
// copies the kept text, an owner that timed out before is not asked again, and another owner is
// sent a conversion request. The result is a heap string that the caller frees, empty when there
// is no text and null only if that last copy fails.
char *GetSelectionText(HUX_VideoDevice *_this, Atom selection)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    const Window window = GetWindow(_this);
    const Atom format = X11_XInternAtom(display, "UTF8_STRING", False);
    const Window owner = X11_XGetSelectionOwner(display, selection);
    const int index = SelectionIndex(selection);
    char *text = nullptr;

    if (owner == None) {
        /* The legacy cut buffer. */
        text = ReadPropertyText(display, DefaultRootWindow(display), XA_CUT_BUFFER0, XA_STRING);
    } else if (owner == window) {
        // The window can be the owner through one selection while the slot is empty, so a null
        // text is left to become the empty string at the end.
        if (videodata->selection_text[index]) {
            text = HUX_strdup(videodata->selection_text[index]);
        }
    } else if (owner == videodata->selection_timed_out_owner[index]) {
        /* It did not answer before: no second wait. */
        HUX_SetError("Selection timeout");
    } else {
        // The owner writes its answer into this property on the hidden window, where it is read
        // after the wait.
        const Atom property = X11_XInternAtom(display, "HUX_SELECTION", False);
        X11_XConvertSelection(display, selection, format, property, window, CurrentTime);
        videodata->selection_pending = HUX_TRUE;
        const uint32_t start = HUX_GetTicks();
        // X11_HandleClipboardEvent clears the flag while events are pumped, so the wait depends on
        // the dispatcher routing the hidden window's events there. Other events are handled during
        // the wait too.
        while (videodata->selection_pending) {
            HUX_PumpEvents();
            // The unsigned difference stays right when the tick counter wraps: a start of
            // 4294967290 and a present tick of 10 give 16 ms. The flag is tested again because the
            // pump may just have brought the answer.
            if (videodata->selection_pending && HUX_GetTicks() - start > SELECTION_TIMEOUT_MS) {
                videodata->selection_pending = HUX_FALSE;
                // Remembered per selection, so a silent clipboard owner does not block reads of
                // the primary selection.
                videodata->selection_timed_out_owner[index] = owner;
                HUX_SetError("Selection timeout");
                return HUX_strdup("");
            }
            if (videodata->selection_pending) {
                HUX_Delay(1);
            }
        }
        // An owner that answered may be asked again, so the mark of an earlier timeout is removed.
        videodata->selection_timed_out_owner[index] = None;
        text = ReadPropertyText(display, window, property, format);
    }
    return text ? text : HUX_strdup("");
}

// Takes ownership of the string and frees it, which lets the two query functions hand over a
// getter's result directly. A null string counts as no text.
HUX_bool HasText(char *text)
{
    const HUX_bool has = text && text[0] != '\0';
    HUX_free(text);
    return has;
}

/* The requestor, and the property it names, may be gone: the answer goes
   out under an error trap. */
void ServeSelectionRequest(HUX_VideoDevice *_this, const XSelectionRequestEvent *req)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    X11_BeginErrorTrap(display);
    XEvent sevent;
    HUX_zero(sevent);
    // The answer starts out as a refusal, with property None, and keeps that form when no text is
    // held or the target is unknown. It is sent in either case, since the requestor is waiting for
    // it.
    sevent.xany.type = SelectionNotify;
    sevent.xselection.selection = req->selection;
    sevent.xselection.target = None;
    sevent.xselection.property = None;
    sevent.xselection.requestor = req->requestor;
    sevent.xselection.time = req->time;

    const Atom XA_TARGETS = X11_XInternAtom(display, "TARGETS", False);
    if (req->target == XA_TARGETS) {
        // One slot for TARGETS itself and one per offered type, 1 + 4 = 5 atoms. Format 32 data is
        // passed to Xlib as an array of longs, which matches the size of Atom.
        Atom supported[1 + HUX_arraysize(MIME_TYPES)];
        supported[0] = XA_TARGETS;
        for (int i = 0; i < (int)HUX_arraysize(MIME_TYPES); ++i) {
            supported[i + 1] = GetHUXCutBufferClipboardExternalFormat(display, i);
        }
        X11_XChangeProperty(display, req->requestor, req->property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char *)supported, (int)HUX_arraysize(supported));
        sevent.xselection.property = req->property;
        sevent.xselection.target = XA_TARGETS;
    } else {
        const char *text = videodata->selection_text[SelectionIndex(req->selection)];
        for (int i = 0; text && i < (int)HUX_arraysize(MIME_TYPES); ++i) {
            if (GetHUXCutBufferClipboardExternalFormat(display, i) != req->target) {
                continue;
            }
            const Atom type = GetHUXCutBufferClipboardInternalFormat(display, i);
            // The property has to be written before the notification is sent, because the
            // requestor reads it on receiving the event. The length leaves out the terminator.
            X11_XChangeProperty(display, req->requestor, req->property, type, 8, PropModeReplace,
                                (const unsigned char *)text, (int)HUX_strlen(text));
            sevent.xselection.property = req->property;
            sevent.xselection.target = type;
            break;
        }
    }
    X11_XSendEvent(display, req->requestor, False, 0, &sevent);
    X11_EndErrorTrap(display);
}

}  // namespace

HUX_INTERNAL int X11_SetClipboardText(HUX_VideoDevice *_this, const char *text)
{
    const Atom XA_CLIPBOARD = X11_XInternAtom(X11_Video(_this)->display, "CLIPBOARD", 0);
    if (XA_CLIPBOARD == None) {
        return HUX_SetError("Couldn't access X clipboard");
    }
    return SetSelectionText(_this, text, XA_CLIPBOARD);
}

HUX_INTERNAL int X11_SetPrimarySelectionText(HUX_VideoDevice *_this, const char *text)
{
    return SetSelectionText(_this, text, XA_PRIMARY);
}

HUX_INTERNAL char *X11_GetClipboardText(HUX_VideoDevice *_this)
{
    const Atom XA_CLIPBOARD = X11_XInternAtom(X11_Video(_this)->display, "CLIPBOARD", 0);
    if (XA_CLIPBOARD == None) {
        HUX_SetError("Couldn't access X clipboard");
        return HUX_strdup("");
    }
    return GetSelectionText(_this, XA_CLIPBOARD);
}

HUX_INTERNAL char *X11_GetPrimarySelectionText(HUX_VideoDevice *_this)
{
    return GetSelectionText(_this, XA_PRIMARY);
}

HUX_INTERNAL HUX_bool X11_HasClipboardText(HUX_VideoDevice *_this)
{
    return HasText(X11_GetClipboardText(_this));
}

HUX_INTERNAL HUX_bool X11_HasPrimarySelectionText(HUX_VideoDevice *_this)
{
    return HasText(X11_GetPrimarySelectionText(_this));
}

// The dispatcher must pass only events of the hidden window, as the assertions demand.
// SelectionNotify ends the wait in GetSelectionText; SelectionClear reports that another program
// took a selection.
HUX_INTERNAL void X11_HandleClipboardEvent(HUX_VideoDevice *_this, XEvent *xevent)
{
    X11_VideoData *videodata = X11_Video(_this);
    HUX_assert(videodata->clipboard_window != None);
    HUX_assert(xevent->xany.window == videodata->clipboard_window);
    switch (xevent->type) {
    case SelectionRequest: ServeSelectionRequest(_this, &xevent->xselectionrequest); break;
    case SelectionNotify: videodata->selection_pending = HUX_FALSE; break;
    case SelectionClear: {
        const Atom XA_CLIPBOARD = X11_XInternAtom(videodata->display, "CLIPBOARD", 0);
        const Atom lost = xevent->xselectionclear.selection;
        // The kept text is not freed here: GetSelectionText asks who the owner is first, so the
        // old text is no longer returned after the loss.
        if (lost == XA_PRIMARY || (XA_CLIPBOARD != None && lost == XA_CLIPBOARD)) {
            HUX_SendClipboardUpdate();
        }
        break;
    }
    default: break;
    }
}

HUX_INTERNAL void X11_QuitClipboard(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    if (data->clipboard_window) {
        X11_XDestroyWindow(data->display, data->clipboard_window);
        data->clipboard_window = None;
    }
    // Both slots are reset to null and None, so a second call finds nothing to free and a later
    // start has no remembered timeouts.
    for (int i = 0; i < 2; ++i) {
        HUX_free(data->selection_text[i]);
        data->selection_text[i] = nullptr;
        data->selection_timed_out_owner[i] = None;
    }
}
