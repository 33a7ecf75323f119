// The X server of the X11 targets, in the pieces every one of them needs:
// the display and screen records that Xlib's macros read, atoms by name,
// and errors handed to the error handler in place, as Xlib does. The
// default handler ends the process, as Xlib's does: here that is a finding.
// Install() puts these functions into the driver's Xlib pointers; a target
// adds the requests of its own.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "HUX_internal.h"
#include "video/x11/HUX_x11video.h"

namespace x11_server {

// Atom n is named atom_names[n - 1]; the predefined ones come first, and
// every name the driver and a target use is interned at the start, so that
// an atom has the same number in every run.
inline std::vector<std::string> atom_names = {
    "PRIMARY",
    "SECONDARY",
    "ARC",
    "ATOM",
    "BITMAP",
    "CARDINAL",
    "COLORMAP",
    "CURSOR",
    "CUT_BUFFER0",
    "CUT_BUFFER1",
    "CUT_BUFFER2",
    "CUT_BUFFER3",
    "CUT_BUFFER4",
    "CUT_BUFFER5",
    "CUT_BUFFER6",
    "CUT_BUFFER7",
    "DRAWABLE",
    "FONT",
    "INTEGER",
    "PIXMAP",
    "POINT",
    "RECTANGLE",
    "RESOURCE_MANAGER",
    "RGB_COLOR_MAP",
    "RGB_BEST_MAP",
    "RGB_BLUE_MAP",
    "RGB_DEFAULT_MAP",
    "RGB_GRAY_MAP",
    "RGB_GREEN_MAP",
    "RGB_RED_MAP",
    "STRING",
    "VISUALID",
    "WINDOW",
    "WM_COMMAND",
    "WM_HINTS",
    "WM_CLIENT_MACHINE",
    "WM_ICON_NAME",
    "WM_ICON_SIZE",
    "WM_NAME",
    "WM_NORMAL_HINTS",
    "WM_SIZE_HINTS",
    "WM_ZOOM_HINTS",
    "MIN_SPACE",
    "NORM_SPACE",
    "MAX_SPACE",
    "END_SPACE",
    "SUPERSCRIPT_X",
    "SUPERSCRIPT_Y",
    "SUBSCRIPT_X",
    "SUBSCRIPT_Y",
    "UNDERLINE_POSITION",
    "UNDERLINE_THICKNESS",
    "STRIKEOUT_ASCENT",
    "STRIKEOUT_DESCENT",
    "ITALIC_ANGLE",
    "X_HEIGHT",
    "QUAD_WIDTH",
    "WEIGHT",
    "POINT_SIZE",
    "RESOLUTION",
    "COPYRIGHT",
    "NOTICE",
    "FONT_NAME",
    "FAMILY_NAME",
    "FULL_NAME",
    "CAP_HEIGHT",
    "WM_CLASS",
    "WM_TRANSIENT_FOR",
};
static_assert(XA_LAST_PREDEFINED == 68, "the predefined atoms");

inline std::remove_pointer_t<_XPrivDisplay> display_record;
inline Display *const display = (Display *)&display_record;
inline unsigned long serial = 1;

inline int DefaultHandler(Display *, XErrorEvent *e)
{
    fprintf(stderr, "X error %d on 0x%lx reached the default handler, which ends the process\n", e->error_code,
            e->resourceid);
    abort();
}

inline XErrorHandler error_handler = DefaultHandler;

// An error of a request, to the handler now.
inline void Fail(unsigned char code, XID resource)
{
    XErrorEvent e;
    memset(&e, 0, sizeof(e));
    e.type = 0;
    e.display = display;
    e.resourceid = resource;
    e.serial = serial++;
    e.error_code = code;
    error_handler(display, &e);
}

inline bool AtomExists(Atom a)
{
    return a >= 1 && a <= atom_names.size();
}

inline bool AtomValid(Atom a)
{
    if (AtomExists(a)) return true;
    Fail(BadAtom, a);
    return false;
}

inline Atom InternAtom(Display *, const char *name, Bool only_if_exists)
{
    for (size_t i = 0; i < atom_names.size(); ++i) {
        if (atom_names[i] == name) return i + 1;
    }
    if (only_if_exists) return None;
    atom_names.push_back(name);
    return atom_names.size();
}

inline char *GetAtomName(Display *, Atom atom)
{
    if (!AtomValid(atom)) return NULL;
    return strdup(atom_names[atom - 1].c_str());
}

inline int Free(void *p)
{
    free(p);
    return 1;
}

inline XErrorHandler SetErrorHandler(XErrorHandler handler)
{
    const XErrorHandler previous = error_handler;
    error_handler = handler ? handler : DefaultHandler;
    return previous;
}

inline int Sync(Display *, Bool)
{
    return 1;
}
inline int Flush(Display *)
{
    return 1;
}
inline Bool FilterEvent(XEvent *, Window)
{
    return False;
}
inline int ScreenNumberOfScreen(Screen *)
{
    return 0;
}

// A property's value as on the wire: 1, 2 or 4 bytes an item.
struct Property {
    Atom type;
    int format;
    std::vector<uint8_t> bytes;
};

// Xlib's buffer of items: one long or short an item for formats 32 and 16,
// then a 0.
inline unsigned char *XlibBuffer(const Property &prop, size_t offset, size_t nitems)
{
    const size_t unit = prop.format / 8, size = prop.format == 32 ? sizeof(long) : unit;
    unsigned char *out = (unsigned char *)malloc(nitems * size + 1);
    for (size_t i = 0; i < nitems; ++i) {
        const uint8_t *in = &prop.bytes[offset + i * unit];
        if (prop.format == 8) {
            out[i] = in[0];
        } else if (prop.format == 16) {
            const short v = (short)(in[0] | in[1] << 8);
            memcpy(out + i * size, &v, size);
        } else {
            const long v = (long)(uint32_t)(in[0] | in[1] << 8 | in[2] << 16 | (uint32_t)in[3] << 24);
            memcpy(out + i * size, &v, size);
        }
    }
    out[nitems * size] = 0;
    return out;
}

// What a read of length 32-bit units from offset gets of a property; an
// offset past its end is BadValue.
inline int ReadProperty(const Property &prop, long offset, long length, unsigned long *nitems, unsigned long *after,
                        unsigned char **data)
{
    const uint64_t start = 4 * (uint64_t)(uint32_t)offset;
    if (start > prop.bytes.size()) {
        Fail(BadValue, (XID)offset);
        return BadValue;
    }
    const uint64_t rest = prop.bytes.size() - start, wanted = 4 * (uint64_t)(uint32_t)length;
    const size_t len = (size_t)(rest < wanted ? rest : wanted);
    *nitems = len / (prop.format / 8);
    *after = (unsigned long)(rest - len);
    *data = XlibBuffer(prop, (size_t)start, *nitems);
    return Success;
}

// The records over screens (their roots and sizes the target's), and the
// requests above in the driver's pointers; the driver's atoms interned into
// its video data.
inline void Install(Screen *screens, int count, X11_VideoData &video)
{
    for (int i = 0; i < count; ++i) screens[i].display = display;
    display_record.screens = screens;
    display_record.nscreens = count;
    display_record.default_screen = 0;

    X11_XInternAtom = InternAtom;
    X11_XGetAtomName = GetAtomName;
    X11_XFree = Free;
    X11_XSetErrorHandler = SetErrorHandler;
    X11_XSync = Sync;
    X11_XFlush = Flush;
    X11_XFilterEvent = FilterEvent;
    X11_XScreenNumberOfScreen = ScreenNumberOfScreen;

    video.display = display;
#define HUX_X11_INTERN(name) video.name = X11_XInternAtom(display, #name, False);
    HUX_X11_ATOMS(HUX_X11_INTERN)
#undef HUX_X11_INTERN
}

// What a run starts from: no error handler of the driver's left in place.
inline void Reset()
{
    serial = 1;
    error_handler = DefaultHandler;
}

}  // namespace x11_server
