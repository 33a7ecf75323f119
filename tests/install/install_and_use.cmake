# cmake -P script of the install test; the variables come from CMakeLists.txt.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output what)
  if(NOT run_output MATCHES "^HUX ${VERSION}: ok\n$")
    message(FATAL_ERROR "${what} printed:\n${run_output}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix})

# The library and its links, the jar beside them, the headers in their own
# folder and nowhere else.
foreach(f libHUX.so.${VERSION} libHUX.so.${SOVERSION} libHUX.so HUX.jar pkgconfig/hux.pc
          cmake/HUX/HUXConfig.cmake cmake/HUX/HUXConfigVersion.cmake cmake/HUX/HUXTargets.cmake)
  if(NOT EXISTS ${prefix}/${LIBDIR}/${f})
    message(FATAL_ERROR "not installed: ${LIBDIR}/${f}")
  endif()
endforeach()
foreach(link libHUX.so libHUX.so.${SOVERSION})
  if(NOT IS_SYMLINK ${prefix}/${LIBDIR}/${link})
    message(FATAL_ERROR "${LIBDIR}/${link} is not a link")
  endif()
endforeach()
if(NOT EXISTS ${prefix}/${INCLUDEDIR}/HUX/HUX.h)
  message(FATAL_ERROR "HUX.h is not in ${INCLUDEDIR}/HUX")
endif()
file(GLOB stray ${prefix}/${INCLUDEDIR}/*.h)
if(stray)
  message(FATAL_ERROR "headers outside ${INCLUDEDIR}/HUX: ${stray}")
endif()

# The jar holds the class and its event record.
run(${CMAKE_COMMAND} -E tar tf ${prefix}/${LIBDIR}/HUX.jar)
foreach(class org/zedoru/HUX.class org/zedoru/HUXEvent.class)
  if(NOT run_output MATCHES "(^|\n)${class}\n")
    message(FATAL_ERROR "HUX.jar lacks ${class}:\n${run_output}")
  endif()
endforeach()

# A Java program on the installed jar, which loads the library beside it.
if(JAVA)
  run(${JAVA} -Djava.library.path=${prefix}/${LIBDIR} -cp ${prefix}/${LIBDIR}/HUX.jar ${CONSUMER_DIR}/Consumer.java)
  if(NOT run_output STREQUAL "HUX.jar: ok\n")
    message(FATAL_ERROR "the Java program printed:\n${run_output}")
  endif()
endif()

# Through pkg-config, seeing only this prefix.
set(pc ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig PKG_CONFIG_PATH= ${PKG_CONFIG})
run(${pc} --modversion hux)
string(STRIP "${run_output}" modversion)
if(NOT modversion STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config reports version ${modversion}, not ${VERSION}")
endif()
run(${pc} --cflags --libs hux)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
run(${pc} --variable=libdir hux)
string(STRIP "${run_output}" pc_libdir)
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
run(${C_COMPILER} -std=c99 -pedantic -Wall -Wextra -Werror ${c_flags} ${CONSUMER_DIR}/consumer.c
    ${pc_flags} -Wl,-rpath,${pc_libdir} -o ${WORK_DIR}/consumer_pkgconfig)
run(${WORK_DIR}/consumer_pkgconfig)
expect_output("the program built through pkg-config")

# Through the CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${CONFIG} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_C_FLAGS=${C_FLAGS}
    -DCMAKE_PREFIX_PATH=${prefix} -DHUX_WANTED_VERSION=${VERSION})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build --config ${CONFIG})
run(${WORK_DIR}/cmake-build/consumer)
expect_output("the program built through find_package(HUX)")

# As a subfolder of another project: only the library's targets, and its
# generated sources found from its own folder.
run(${CMAKE_COMMAND} -S ${PARENT_DIR} -B ${WORK_DIR}/parent-build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DHUX_SOURCE_DIR=${SOURCE_DIR})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/parent-build --target help)
if(run_output MATCHES "test_|bench_")
  message(FATAL_ERROR "a parent project gets the tests or benchmarks:\n${run_output}")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/parent-build --target hux_generated)
