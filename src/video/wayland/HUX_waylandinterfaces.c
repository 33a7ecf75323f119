/* The library's own copies of the core protocol's interface descriptions.
   The protocol bindings take their addresses at build time; the loader
   fills them from the loaded client library (which compares interfaces by
   name). Not visible outside the library. */
#include <wayland-util.h>

#include "HUX_waylandsym.h"

#define HUX_WAYLAND_NO_FUNCTION(name)
#define HUX_WAYLAND_INTERFACE_COPY(name) struct wl_interface name;
HUX_WAYLAND_CLIENT_SYMBOLS(HUX_WAYLAND_NO_FUNCTION, HUX_WAYLAND_INTERFACE_COPY)
