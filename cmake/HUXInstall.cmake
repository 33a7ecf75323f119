# Install rules: the library with its soname links, the Java class's HUX.jar
# beside it, the public headers in a folder of their own, a pkg-config file
# and a CMake package with the imported target HUX::HUX. Both descriptions find everything relative to
# where they are installed, so "cmake --install --prefix" may move them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(HUX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/HUX)

# Also for users whose CMake predates header file sets.
target_include_directories(HUX INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/HUX>)

install(TARGETS HUX EXPORT HUXTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/HUX)
install(EXPORT HUXTargets NAMESPACE HUX:: DESTINATION ${HUX_INSTALL_CMAKEDIR})

# The class finds the library in a folder of "java.library.path", such as
# the jar's own.
include(UseJava)
install_jar(hux_java DESTINATION ${CMAKE_INSTALL_LIBDIR})

configure_package_config_file(cmake/HUXConfig.cmake.in ${PROJECT_BINARY_DIR}/HUXConfig.cmake
  INSTALL_DESTINATION ${HUX_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/HUXConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/HUXConfig.cmake ${PROJECT_BINARY_DIR}/HUXConfigVersion.cmake
  DESTINATION ${HUX_INSTALL_CMAKEDIR})

# hux.pc: the prefix is found from the file's own folder unless the folders
# were given as absolute paths.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(HUX_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH HUX_PC_UP "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" HUX_PC_UP "${HUX_PC_UP}")
  set(HUX_PC_PREFIX "\${pcfiledir}/${HUX_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(HUX_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(HUX_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/hux.pc.in ${PROJECT_BINARY_DIR}/hux.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/hux.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
