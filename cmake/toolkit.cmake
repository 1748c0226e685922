# The toolkit, FLTK 1.3, 1.4 or 1.5, whichever is found, as two targets that
# every other target links: kelvaro_toolkit (the core library) and
# kelvaro_toolkit_images (with the image formats, for the build's tools and
# the tests). The shared library is linked wherever there is one, so that a
# toolkit update reaches the program; KELVARO_FLTK_STATIC=ON links the
# static one instead. KELVARO_FLTK_VERSION is the toolkit's major.minor
# version.
#
# The toolkit's own CMake package is used where it loads. Some packagings
# ship one that cannot load (Debian 13's declares targets twice and names a
# program it does not install), and CMake cannot recover from that inside
# one project, so the package is first tried in a project of its own; where
# it fails, the toolkit's fltk-config script says how to build against it.
#
# Then the toolkit's library itself is read (toolkit_probes.cmake) for what
# the program's fixes of the toolkit depend on, and the answers go to the
# program's code as toolkit_build.h.

set(KELVARO_FLTK_VERSIONS 1.3 1.4 1.5)
option(KELVARO_FLTK_STATIC "Link the toolkit's static library even where a shared one is installed" OFF)

function(kelvaro_fltk_package_loads result)
  set(probe ${PROJECT_BINARY_DIR}/fltk-package-probe)
  file(WRITE ${probe}/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.19)\nproject(probe NONE)\nfind_package(FLTK CONFIG REQUIRED)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${probe} -B ${probe}/build
    "-DCMAKE_PREFIX_PATH=${CMAKE_PREFIX_PATH}" "-DFLTK_DIR=${FLTK_DIR}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE_RECURSE ${probe})
  if(status EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The compiler and linker words of fltk-config's answer to args, as
# include folders, other compile options and link items. The system's own
# include folder is left to the compiler, where it belongs. Where target is
# empty, the link items only are returned in result.
function(kelvaro_fltk_config target args)
  separate_arguments(args UNIX_COMMAND "${args}")
  execute_process(COMMAND ${FLTK_CONFIG} ${args}
    OUTPUT_VARIABLE words OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(words UNIX_COMMAND "${words}")
  foreach(word IN LISTS words)
    if(word MATCHES "^-I(.*)$")
      if(NOT CMAKE_MATCH_1 STREQUAL "/usr/include")
        target_include_directories(${target} SYSTEM INTERFACE ${CMAKE_MATCH_1})
      endif()
    elseif(word MATCHES "^-D")
      string(SUBSTRING "${word}" 2 -1 definition)
      target_compile_definitions(${target} INTERFACE ${definition})
    elseif(args MATCHES "--ld")
      target_link_libraries(${target} INTERFACE ${word})
    else()
      target_compile_options(${target} INTERFACE ${word})
    endif()
  endforeach()
endfunction()

# The file of the toolkit's core library that fltk-config's link words
# name: a path to it, or -L folders and -lfltk.
function(kelvaro_fltk_config_library result args)
  execute_process(COMMAND ${FLTK_CONFIG} ${args}
    OUTPUT_VARIABLE words OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(words UNIX_COMMAND "${words}")
  set(folders)
  foreach(word IN LISTS words)
    if(word MATCHES "/libfltk\\.(a|so)[.0-9]*$")
      set(${result} ${word} PARENT_SCOPE)
      return()
    elseif(word MATCHES "^-L(.*)$")
      list(APPEND folders ${CMAKE_MATCH_1})
    endif()
  endforeach()
  find_library(library NAMES fltk HINTS ${folders} NO_CACHE)
  set(${result} ${library} PARENT_SCOPE)
endfunction()

add_library(kelvaro_toolkit INTERFACE)
add_library(kelvaro_toolkit_images INTERFACE)
target_link_libraries(kelvaro_toolkit_images INTERFACE kelvaro_toolkit)
# The toolkit's platform header calls Xlib in its macros (FLTK 1.3's
# off-screen buffers among them), so whatever uses it links Xlib too.
find_package(X11 REQUIRED)
target_link_libraries(kelvaro_toolkit INTERFACE X11::X11)

if(NOT DEFINED CACHE{KELVARO_FLTK_PACKAGE_LOADS})
  kelvaro_fltk_package_loads(loads)
  set(KELVARO_FLTK_PACKAGE_LOADS ${loads} CACHE INTERNAL
    "Whether the toolkit's own CMake package loads")
endif()

if(KELVARO_FLTK_PACKAGE_LOADS)
  find_package(FLTK CONFIG REQUIRED)
  set(version ${FLTK_VERSION})
  # FLTK 1.4 and later name their targets fltk::; with shared libraries
  # built, fltk::fltk is the static library and fltk::fltk-shared the shared
  # one. FLTK 1.3 names its one library fltk.
  if(TARGET fltk::fltk-shared AND NOT KELVARO_FLTK_STATIC)
    set(core fltk::fltk-shared)
    set(images fltk::images-shared)
  elseif(TARGET fltk::fltk)
    set(core fltk::fltk)
    set(images fltk::images)
  else()
    set(core fltk)
    set(images fltk_images)
  endif()
  target_link_libraries(kelvaro_toolkit INTERFACE ${core})
  target_link_libraries(kelvaro_toolkit_images INTERFACE ${images})
  get_target_property(KELVARO_FLTK_LIBRARY ${core} LOCATION)
  set(how "its CMake package")
else()
  find_program(FLTK_CONFIG fltk-config)
  if(NOT FLTK_CONFIG)
    message(FATAL_ERROR "FLTK 1.3, 1.4 or 1.5 is needed (Debian's libfltk1.4-dev or libfltk1.3-dev); scripts/setup installs it")
  endif()
  execute_process(COMMAND ${FLTK_CONFIG} --version
    OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # --ldflags links the shared library where there is one; --ldstaticflags
  # names the static one.
  set(link --ldflags)
  if(KELVARO_FLTK_STATIC)
    set(link --ldstaticflags)
  endif()
  kelvaro_fltk_config(kelvaro_toolkit "--cxxflags")
  kelvaro_fltk_config(kelvaro_toolkit "${link}")
  kelvaro_fltk_config(kelvaro_toolkit_images "--use-images ${link}")
  kelvaro_fltk_config_library(KELVARO_FLTK_LIBRARY ${link})
  set(how "${FLTK_CONFIG}")
endif()

string(REGEX MATCH "^[0-9]+\\.[0-9]+" KELVARO_FLTK_VERSION "${version}")
if(NOT KELVARO_FLTK_VERSION IN_LIST KELVARO_FLTK_VERSIONS)
  message(FATAL_ERROR "FLTK ${version} found; kelvaro is built on FLTK 1.3, 1.4 or 1.5")
endif()
set(KELVARO_FLTK_VERSION_FULL ${version})
message(STATUS "Toolkit: FLTK ${version}, through ${how}: ${KELVARO_FLTK_LIBRARY}")

include(${CMAKE_CURRENT_LIST_DIR}/toolkit_probes.cmake)
