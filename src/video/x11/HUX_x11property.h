/* Reading window properties that other clients may have set: a value is
   used only in the type, format and item count its reader expects. */
#ifndef HUX_x11property_h_
#define HUX_x11property_h_

#include "HUX_x11dyn.h"

#ifdef __cplusplus
extern "C" {
#endif

/* At most length 32-bit units of the property from its start. True when
   it came back of that type, in that format (8, 16 or 32) and with at
   least min_count items: *data then holds them (long for format 32, short
   for 16, bytes ending in a 0 for 8) and the caller XFrees it. Otherwise
   *data is NULL and *count 0. */
HUX_bool X11_GetProperty(Display *display, Window w, Atom property, long length, Atom type, int format,
                         unsigned long min_count, unsigned char **data, unsigned long *count);

/* A whole property: data owned by Xlib (XFree), format 0 when absent,
   unreadable or larger than 64 MiB. */
typedef struct X11_Prop {
    unsigned char *data;
    int format, count;
    Atom type;
} X11_Prop;
void X11_ReadProperty(X11_Prop *p, Display *display, Window w, Atom prop);

#ifdef __cplusplus
}
#endif

#endif
