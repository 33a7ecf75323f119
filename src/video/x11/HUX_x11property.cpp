/* Window properties of any origin, read with their shape checked. */
#include "HUX_internal.h"

#include "HUX_x11property.h"

#include <limits.h>

namespace {

/* A property that keeps growing while it is read is not read. */
constexpr int READ_PASSES = 8;

/* Nor one that is larger than any peer has reason to hand over, as the
   Wayland driver caps what it reads of an offer. */
constexpr unsigned long MAX_PROPERTY_BYTES = 64ul << 20;

}  // namespace

HUX_INTERNAL HUX_bool X11_GetProperty(Display *display, Window w, Atom property, long length, Atom type, int format,
                                      unsigned long min_count, unsigned char **data, unsigned long *count)
{
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long items = 0, left = 0;
    unsigned char *value = nullptr;
    const int status = X11_XGetWindowProperty(display, w, property, 0, length, False, type, &actual_type,
                                              &actual_format, &items, &left, &value);
    *data = nullptr;
    *count = 0;
    if (status != Success) {
        return HUX_FALSE; /* what the outputs hold then is not promised */
    }
    if (!value || actual_type != type || actual_format != format || items < min_count) {
        if (value) {
            X11_XFree(value);
        }
        return HUX_FALSE;
    }
    *data = value;
    *count = items;
    return HUX_TRUE;
}

HUX_INTERNAL void X11_ReadProperty(X11_Prop *p, Display *display, Window w, Atom prop)
{
    HUX_zerop(p);
    /* The first pass asks for nothing and learns the size; the length is
       counted in 32-bit units, so the second gets all unless the property
       grew in between. */
    long length = 0;
    for (int pass = 0; pass < READ_PASSES; ++pass) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char *data = nullptr;
        if (X11_XGetWindowProperty(display, w, prop, 0, length, False, AnyPropertyType, &type, &format, &count, &left,
                                   &data) != Success) {
            return; /* the outputs may still hold an earlier pass */
        }
        const unsigned long size = (format == 16 || format == 32) ? count * (unsigned long)(format / 8) : count;
        if (size > MAX_PROPERTY_BYTES || left > MAX_PROPERTY_BYTES - size) {
            if (data) {
                X11_XFree(data);
            }
            return;
        }
        if (left == 0 && data && count <= INT_MAX && (format == 8 || format == 16 || format == 32)) {
            p->data = data;
            p->format = format;
            p->count = (int)count;
            p->type = type;
            return;
        }
        if (data) {
            X11_XFree(data);
        }
        if (left == 0) {
            return;
        }
        length += (long)(left > UINT32_MAX ? UINT32_MAX : left);
    }
}
