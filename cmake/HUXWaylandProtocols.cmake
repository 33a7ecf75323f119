# Protocol bindings of the Wayland driver, made by wayland-scanner at build
# time from the published XML descriptions and the three Qt ones in the tree.
find_program(HUX_WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(HUX_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT HUX_WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is not installed")
endif()
pkg_check_modules(HUX_WAYLAND_HEADERS REQUIRED wayland-client wayland-egl wayland-cursor xkbcommon libdecor-0)

set(HUX_WAYLAND_PROTOCOL_XMLS
  ${HUX_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/staging/xdg-activation/xdg-activation-v1.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/idle-inhibit/idle-inhibit-unstable-v1.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/keyboard-shortcuts-inhibit/keyboard-shortcuts-inhibit-unstable-v1.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/relative-pointer/relative-pointer-unstable-v1.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/pointer-constraints/pointer-constraints-unstable-v1.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/primary-selection/primary-selection-unstable-v1.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/text-input/text-input-unstable-v3.xml
  ${HUX_WAYLAND_PROTOCOLS_DIR}/unstable/tablet/tablet-unstable-v2.xml
  ${PROJECT_SOURCE_DIR}/src/video/wayland/protocols/qt-surface-extension.xml
  ${PROJECT_SOURCE_DIR}/src/video/wayland/protocols/qt-windowmanager.xml
  ${PROJECT_SOURCE_DIR}/src/video/wayland/protocols/qt-touch-extension.xml)

# hux_wayland_protocols(OUT_DIR SIDE SOURCES_VAR): SIDE is client or server;
# the generated "<name>-<side>-protocol.h" headers go into OUT_DIR and the
# list of generated code files into SOURCES_VAR.
function(hux_wayland_protocols out_dir side sources_var)
  set(sources "")
  foreach(xml ${HUX_WAYLAND_PROTOCOL_XMLS})
    get_filename_component(name ${xml} NAME_WE)
    set(header ${out_dir}/${name}-${side}-protocol.h)
    set(code ${out_dir}/${name}-protocol.c)
    add_custom_command(
      OUTPUT ${header} ${code}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${HUX_WAYLAND_SCANNER} ${side}-header ${xml} ${header}
      COMMAND ${HUX_WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml}
      COMMENT "Generating the ${side} bindings of ${name}")
    list(APPEND sources ${header} ${code})
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()

hux_wayland_protocols(${HUX_GEN_DIR}/wayland client HUX_WAYLAND_PROTOCOL_SOURCES)
