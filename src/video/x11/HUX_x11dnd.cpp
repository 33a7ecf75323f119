/* The target side of XDND: the type is chosen at enter, positions are
   answered with the copy action, a drop asks for the data by a selection
   conversion, and its lines become drop events. */
#include "HUX_internal.h"

#include "HUX_x11dnd.h"

#include <errno.h>
#include <unistd.h>

#include "events/HUX_events_c.h"
#include "video/HUX_uri_c.h"
#include "HUX_x11errortrap.h"
#include "HUX_x11window.h"

namespace {

/* A source's type list is read this far: each type costs a round trip for
   its name. */
constexpr long MAX_OFFERED_TYPES = 1024;

// Protocol version named by the source's enter message and kept until the drop, where it decides
// whether a timestamp is present. The rest of the state sits in the window's data: enter fills
// dnd_source and dnd_target, position and drop read the target, and X11_HandleXdndSelectionNotify
// uses both once the converted data has arrived. A target of None means that nothing offered can
// be used.
int xdnd_version = 0;

// An enter message carries up to three types and fills unused places with None. These are squeezed
// out, so {A, None, B} becomes {A, B} with a count of 2, before the names are looked up.
Atom PickTargetFromAtoms(Display *display, Atom a0, Atom a1, Atom a2)
{
    const Atom given[3] = {a0, a1, a2};
    Atom atom[3];
    int count = 0;
    for (Atom a : given) {
        if (a != None) {
            atom[count++] = a;
        }
    }
    return X11_PickTarget(display, atom, count);
}

/* Sent inside an error trap, whose end flushes it. */
void SendXdndMessage(Display *display, Window target, Atom type, const long data[5])
{
    XClientMessageEvent m;
    HUX_zero(m);
    m.type = ClientMessage;
    m.display = display;
    m.window = target;
    m.message_type = type;
    // With format 32 Xlib takes the five values from the long array, also where a long has 64
    // bits.
    m.format = 32;
    for (int i = 0; i < 5; ++i) {
        m.data.l[i] = data[i];
    }
    // With an empty event mask the server delivers the event to the client that created the target
    // window.
    X11_XSendEvent(display, target, False, NoEventMask, (XEvent *)&m);
}

}  // namespace

// Returns the first usable atom in the source's order, with no preference between the two types:
// for text/html, text/plain, text/uri-list the result is text/plain. An atom whose name cannot be
// fetched is passed over, and None is returned when nothing fits. The name belongs to Xlib and is
// freed before the decision.
HUX_INTERNAL Atom X11_PickTarget(Display *display, const Atom *list, int list_count)
{
    for (int i = 0; i < list_count; ++i) {
        char *name = X11_XGetAtomName(display, list[i]);
        if (!name) {
            continue;
        }
        const bool wanted = HUX_strcmp("text/uri-list", name) == 0 || HUX_strcmp("text/plain", name) == 0;
        X11_XFree(name);
        if (wanted) {
            return list[i];
        }
    }
    return None;
}

// Returns false only for messages that are not one of the three, so that the caller goes on to the
// window-manager protocols. A message that is recognised but cannot be answered still returns
// true.
HUX_INTERNAL HUX_bool X11_HandleXdndMessage(HUX_VideoDevice *_this, X11_WindowData *data,
                                            const XClientMessageEvent *msg)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    const Atom type = msg->message_type;
    if (type != videodata->XdndEnter && type != videodata->XdndPosition && type != videodata->XdndDrop) {
        return HUX_FALSE;
    }
    /* The windows and atoms come from the source, which may have gone. */
    X11_BeginErrorTrap(display);
    if (type == videodata->XdndEnter) {
        // Bit 0 says that the source has more than three types and keeps them in its XdndTypeList
        // property; the top byte is the version. A value of 0x05000001 gives version 5 and
        // use_list true.
        const bool use_list = (msg->data.l[1] & 1) != 0;
        data->dnd_source = (Window)msg->data.l[0];
        xdnd_version = (int)(msg->data.l[1] >> 24);
        if (use_list) {
            unsigned char *types = nullptr;
            unsigned long count = 0;
            // Cleared before the read, so a list that cannot be fetched does not leave the target
            // of an earlier drag in place.
            data->dnd_target = None;
            if (X11_GetProperty(display, data->dnd_source, videodata->XdndTypeList, MAX_OFFERED_TYPES, XA_ATOM, 32, 0,
                                &types, &count)) {
                data->dnd_target = X11_PickTarget(display, (const Atom *)types, (int)count);
                X11_XFree(types);
            }
        } else {
            data->dnd_target =
                PickTargetFromAtoms(display, (Atom)msg->data.l[2], (Atom)msg->data.l[3], (Atom)msg->data.l[4]);
        }
    } else if (type == videodata->XdndPosition) {
        // The fields are our window, the accept bit, an empty rectangle in two values and the
        // action. An empty rectangle asks the source to keep sending positions.
        const long status[5] = {(long)data->x_window, data->dnd_target != None ? 1 : 0, 0, 0,
                                (long)videodata->XdndActionCopy};
        SendXdndMessage(display, (Window)msg->data.l[0], videodata->XdndStatus, status);
    } else if (data->dnd_target == None) {
        // A drop without a usable type is closed at once with the success bit 0, so the source
        // does not wait for a conversion.
        const long finished[5] = {(long)data->x_window, 0, 0, 0, 0};
        SendXdndMessage(display, (Window)msg->data.l[0], videodata->XdndFinished, finished);
    } else {
        // The drop message has a timestamp from version 1 on; version 0 has to use CurrentTime.
        // The converted data is put in the PRIMARY property of our window.
        const Time time = xdnd_version >= 1 ? (Time)msg->data.l[2] : CurrentTime;
        X11_XConvertSelection(display, videodata->XdndSelection, data->dnd_target, videodata->PRIMARY, data->x_window,
                              time);
    }
    /* Names that cannot be fetched are only skipped; a source that cannot
       be answered gets no drop. */
    if (X11_EndErrorTrap(display) && type != videodata->XdndEnter) {
        // Without a target, a late answer is turned away by X11_HandleXdndSelectionNotify. The
        // trap's end stands first in the condition because it must run for enter messages too.
        data->dnd_target = None;
    }
    return HUX_TRUE;
}

HUX_INTERNAL void X11_HandleXdndSelectionNotify(HUX_VideoDevice *_this, X11_WindowData *data,
                                                const XSelectionEvent *sel)
{
    X11_VideoData *videodata = X11_Video(_this);
    Display *display = videodata->display;
    if (data->dnd_target == None || sel->target != data->dnd_target) {
        return; /* no offer in progress, or another conversion */
    }
    X11_Prop p;
    X11_ReadProperty(&p, display, data->x_window, videodata->PRIMARY);
    // Lines are bytes, so data in 16-bit or 32-bit units is not read as text; the finished message
    // below is sent all the same.
    if (p.format == 8 && p.data) {
        char *name = X11_XGetAtomName(display, data->dnd_target);
        if (name) {
            const bool plain = HUX_strcmp("text/plain", name) == 0;
            const bool uri_list = HUX_strcmp("text/uri-list", name) == 0;
            /* The tokens are cut inside a terminated copy. */
            char *copy = (char *)HUX_malloc((size_t)p.count + 1);
            if (copy) {
                HUX_memcpy(copy, p.data, (size_t)p.count);
                copy[p.count] = '\0';
                char *saveptr = nullptr;
                // Splitting at either character drops empty lines: "a\r\n\r\nb" gives the tokens
                // "a" and "b". Each one becomes an event of its own.
                for (char *token = HUX_strtokr(copy, "\r\n", &saveptr); token;
                     token = HUX_strtokr(nullptr, "\r\n", &saveptr)) {
                    if (plain) {
                        HUX_SendDropText(data->window, token);
                    } else if (uri_list) {
                        const char *fn = HUX_URIToLocal(token);
                        // A URI for which no local path comes back is skipped, and the remaining
                        // lines are still delivered.
                        if (fn) {
                            HUX_SendDropFile(data->window, fn);
                        }
                    }
                }
                HUX_free(copy);
            }
            X11_XFree(name);
        }
        // Closes the series of drop events, also when no line produced one.
        HUX_SendDropComplete(data->window);
    }
    if (p.data) {
        X11_XFree(p.data);
    }
    const long finished[5] = {(long)data->x_window, 1, (long)videodata->XdndActionCopy, 0, 0};
    // The source may have exited since the drop, and the error from sending to its window must not
    // reach the process's handler.
    X11_BeginErrorTrap(display);
    SendXdndMessage(display, data->dnd_source, videodata->XdndFinished, finished);
    X11_EndErrorTrap(display);
}
