# The system libraries' headers that the library builds against (the
# libraries themselves are opened at run time), each with the Debian package
# that has it; a missing one stops the configure and names its package.
set(hux_system_headers
  X11/Xlib.h:libx11-dev X11/Xlib-xcb.h:libx11-xcb-dev X11/extensions/Xext.h:libxext-dev
  X11/extensions/Xrandr.h:libxrandr-dev X11/extensions/XInput2.h:libxi-dev X11/extensions/Xfixes.h:libxfixes-dev
  X11/Xcursor/Xcursor.h:libxcursor-dev X11/extensions/scrnsaver.h:libxss-dev
  GL/gl.h:libgl-dev GL/glx.h:libgl-dev EGL/egl.h:libegl-dev vulkan/vulkan.h:libvulkan-dev)
set(hux_missing_packages "")
foreach(entry ${hux_system_headers})
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 header)
  list(GET entry 1 package)
  string(MAKE_C_IDENTIFIER "HUX_HEADER_${header}" var)
  find_path(${var} ${header})
  if(NOT ${var})
    list(APPEND hux_missing_packages ${package})
  endif()
endforeach()
if(hux_missing_packages)
  list(REMOVE_DUPLICATES hux_missing_packages)
  string(REPLACE ";" " " hux_missing_packages "${hux_missing_packages}")
  message(FATAL_ERROR "missing system headers; on Debian: apt-get install ${hux_missing_packages}"
    " (scripts/setup-debian.sh build installs everything the build needs)")
endif()
