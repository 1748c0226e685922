# What the toolkit's library says of the toolkit behaviours that the
# program's fixes of it depend on, read from the library file itself
# (KELVARO_FLTK_LIBRARY): the symbols it defines and calls (nm), the
# protocol names it carries, and the calls into its copy of libdecor that
# the loader binds (objdump). Each fix's code in toolkit/ says what it mends;
# here is only whether it is built in, and the answers go to the code as
# toolkit_build.h. Where a fix is left out, configuring says which and why.
#
# Fences by version, where the toolkit's behaviour shows in no symbol: the
# versions on which the fix was measured to be needed.
#
# - The commit after each configure (toolkit/wayland_configure.cxx): FLTK
#   acks the compositor's configure without committing the window's surface,
#   so that the title bar drawn for it shows only at the next frame; seen on
#   FLTK 1.4.3, 1.4.4, 1.4.5 and the development branch's 1.5.0 (commit
#   b4257478f). Outside those versions it is left out, and said.
set(KELVARO_COMMIT_MEASURED_FROM 1.4.3)
set(KELVARO_COMMIT_MEASURED_TO 1.5.0)
# - The window's class as its app_id: before FLTK 1.4.5 (its change #1391)
#   the toolkit gave every window the program's name as its app_id, whatever
#   -name said; seen on 1.4.3 and 1.4.4.
set(KELVARO_APP_ID_MENDED_IN 1.4.5)

# Symbols of the library, as lines "MEMBER TYPE NAME": MEMBER is the object
# of a static library they are in ("-" in a shared one), TYPE nm's letter (U
# for a call into another library). Only the names that match filter.
function(kelvaro_library_symbols result library filter)
  if(library MATCHES "\\.a$")
    set(options -A -g)
  else()
    set(options -D -g)
  endif()
  execute_process(COMMAND ${CMAKE_NM} ${options} ${library}
    OUTPUT_VARIABLE text ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CMAKE_NM} cannot read the toolkit's library ${library}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(symbols)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^(.*:)?[ 0-9a-fA-F]* ([A-Za-z]) ([^ @]+)(@.*)?$")
      continue()
    endif()
    set(file "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    if(name MATCHES "${filter}")
      set(member "-")
      if(file MATCHES ":([^:]+):$")
        set(member "${CMAKE_MATCH_1}")
      endif()
      list(APPEND symbols "${member} ${type} ${name}")
    endif()
  endforeach()
  set(${result} "${symbols}" PARENT_SCOPE)
endfunction()

# Whether symbols has a call of name (type U) in a member other than those
# listed in except.
function(kelvaro_calls result symbols name except)
  set(found FALSE)
  foreach(symbol IN LISTS symbols)
    if(symbol MATCHES "^(.*) U ${name}$" AND NOT CMAKE_MATCH_1 IN_LIST except)
      set(found TRUE)
    endif()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# The members of a static library in symbols that define fl_libdecor_*
# functions: the toolkit's own copy of libdecor, and its glue for it.
function(kelvaro_libdecor_members result symbols)
  set(members)
  foreach(symbol IN LISTS symbols)
    if(symbol MATCHES "^(.*) T fl_libdecor_")
      list(APPEND members "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES members)
  set(${result} "${members}" PARENT_SCOPE)
endfunction()

# The libdecor functions the toolkit calls that the program stands in for,
# each calling the library's after or before its own work
# (toolkit/wayland_libdecor.cxx).
set(KELVARO_LIBDECOR_ENTRIES decorate dispatch configuration_get_content_size)

set(library ${KELVARO_FLTK_LIBRARY})
if(NOT EXISTS "${library}")
  message(FATAL_ERROR "The toolkit's library was not found (${library})")
endif()
set(KELVARO_TOOLKIT_STATIC 0)
if(library MATCHES "\\.a$")
  set(KELVARO_TOOLKIT_STATIC 1)
endif()
kelvaro_library_symbols(symbols ${library}
  "^(wl_display_connect|wl_touch_interface|xkb_compose_table_new_from_locale|XOpenIM|(fl_)?libdecor_.*)$")

# The toolkit's own copy of libdecor, where it has one, defines libdecor's
# functions under the prefix fl_ (fl_libdecor_decorate among them).
set(KELVARO_LIBDECOR_BUNDLED 0)
if(";${symbols};" MATCHES " T fl_libdecor_decorate;")
  set(KELVARO_LIBDECOR_BUNDLED 1)
endif()
kelvaro_libdecor_members(libdecor_members "${symbols}")

kelvaro_calls(wayland "${symbols}" wl_display_connect "")
set(KELVARO_TOOLKIT_WAYLAND 0)
if(wayland)
  set(KELVARO_TOOLKIT_WAYLAND 1)
endif()

set(fixes)
set(lost)

# The way into the toolkit's calls of libdecor. A static toolkit's calls are
# handed to the program's entries by the linker (--wrap). A shared one's
# calls into the system's libdecor are bound by the loader, which takes the
# program's entries first; so are its calls into its own copy, unless its
# library binds them itself (with -Bsymbolic, say), which leaves no way in.
set(KELVARO_LIBDECOR_WAY none)
if(KELVARO_TOOLKIT_WAYLAND)
  if(KELVARO_LIBDECOR_BUNDLED)
    set(prefix fl_libdecor_)
  else()
    set(prefix libdecor_)
  endif()
  kelvaro_calls(uses_libdecor "${symbols}" libdecor_decorate "")
  if(KELVARO_TOOLKIT_STATIC AND (uses_libdecor OR KELVARO_LIBDECOR_BUNDLED))
    set(KELVARO_LIBDECOR_WAY wrap)
  elseif(uses_libdecor)
    set(KELVARO_LIBDECOR_WAY interpose)
  elseif(KELVARO_LIBDECOR_BUNDLED)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -R ${library} OUTPUT_VARIABLE relocations
      ERROR_QUIET)
    set(KELVARO_LIBDECOR_WAY interpose)
    foreach(entry IN LISTS KELVARO_LIBDECOR_ENTRIES)
      if(NOT relocations MATCHES "(JUMP_SLOT|GLOB_DAT) +${prefix}${entry}[@\n]")
        set(KELVARO_LIBDECOR_WAY none)
      endif()
    endforeach()
    if(KELVARO_LIBDECOR_WAY STREQUAL none)
      list(APPEND lost "the commit after configure, the fractional scale, the window's size kept where the compositor allows and the lost compositor's message: the toolkit's library binds its calls into its own copy of libdecor itself, with no way in for the program")
    endif()
  else()
    list(APPEND lost "the commit after configure, the fractional scale and the window's size kept where the compositor allows: the toolkit decorates no window through libdecor")
  endif()
  if(NOT KELVARO_LIBDECOR_WAY STREQUAL none)
    list(APPEND fixes "the toolkit's calls of ${prefix}{decorate,dispatch,configuration_get_content_size} reached by ${KELVARO_LIBDECOR_WAY}")
  endif()
endif()
set(KELVARO_LIBDECOR_WRAPS)
set(KELVARO_LIBDECOR_WRAPPED 0)
set(KELVARO_LIBDECOR_INTERPOSED 0)
if(KELVARO_LIBDECOR_WAY STREQUAL interpose)
  set(KELVARO_LIBDECOR_INTERPOSED 1)
elseif(KELVARO_LIBDECOR_WAY STREQUAL wrap)
  set(KELVARO_LIBDECOR_WRAPPED 1)
  foreach(entry IN LISTS KELVARO_LIBDECOR_ENTRIES)
    list(APPEND KELVARO_LIBDECOR_WRAPS "-Wl,--wrap=${prefix}${entry}")
  endforeach()
endif()

# Touch, read by the program where the toolkit's own code (not its copy of
# libdecor, whose title bars take touch) asks the seat for none. A shared
# library with a copy of libdecor is read through the static one beside it;
# without one the toolkit is taken to read none, as no release does yet.
set(KELVARO_TOOLKIT_READS_TOUCH 0)
if(KELVARO_TOOLKIT_WAYLAND)
  set(touch_symbols "${symbols}")
  set(touch_except "${libdecor_members}")
  get_filename_component(folder ${library} DIRECTORY)
  if(KELVARO_LIBDECOR_BUNDLED AND NOT KELVARO_TOOLKIT_STATIC)
    if(EXISTS ${folder}/libfltk.a)
      kelvaro_library_symbols(touch_symbols ${folder}/libfltk.a "^(wl_touch_interface|fl_libdecor_.*)$")
      kelvaro_libdecor_members(touch_except "${touch_symbols}")
    else()
      set(touch_symbols)
      list(APPEND fixes "touch read by the program (whether the toolkit reads touch cannot be told without its static library)")
    endif()
  endif()
  kelvaro_calls(reads_touch "${touch_symbols}" wl_touch_interface "${touch_except}")
  if(reads_touch)
    set(KELVARO_TOOLKIT_READS_TOUCH 1)
    list(APPEND lost "touch read by the program: the toolkit reads touch itself")
  elseif(touch_symbols)
    list(APPEND fixes "touch read by the program (the toolkit reads none)")
  endif()
endif()

# The fractional scale, drawn by the program where the toolkit asks the
# compositor for neither the fractional scale nor a viewport: a surface has
# at most one of each, and the toolkit's would be the window's.
set(KELVARO_TOOLKIT_SCALES_FRACTIONALLY 0)
if(KELVARO_TOOLKIT_WAYLAND)
  file(STRINGS ${library} protocols REGEX "^(wp_fractional_scale_manager_v1|wp_viewporter)$")
  if(protocols)
    set(KELVARO_TOOLKIT_SCALES_FRACTIONALLY 1)
    list(APPEND lost "the fractional scale drawn by the program: the toolkit binds ${protocols} itself")
  elseif(NOT KELVARO_LIBDECOR_WAY STREQUAL none)
    list(APPEND fixes "the fractional scale drawn by the program (the toolkit binds neither wp_fractional_scale_manager_v1 nor wp_viewporter)")
  endif()
endif()

set(KELVARO_COMMIT_AFTER_CONFIGURE 0)
if(NOT KELVARO_LIBDECOR_WAY STREQUAL none)
  if(KELVARO_FLTK_VERSION_FULL VERSION_GREATER_EQUAL KELVARO_COMMIT_MEASURED_FROM AND
     KELVARO_FLTK_VERSION_FULL VERSION_LESS_EQUAL KELVARO_COMMIT_MEASURED_TO)
    set(KELVARO_COMMIT_AFTER_CONFIGURE 1)
    list(APPEND fixes "the commit after configure (measured as needed on FLTK ${KELVARO_COMMIT_MEASURED_FROM} to ${KELVARO_COMMIT_MEASURED_TO})")
  else()
    list(APPEND lost "the commit after configure: measured as needed on FLTK ${KELVARO_COMMIT_MEASURED_FROM} to ${KELVARO_COMMIT_MEASURED_TO} only")
  endif()
endif()

set(KELVARO_APP_ID_FROM_CLASS 0)
if(KELVARO_TOOLKIT_WAYLAND AND KELVARO_FLTK_VERSION_FULL VERSION_LESS KELVARO_APP_ID_MENDED_IN)
  set(KELVARO_APP_ID_FROM_CLASS 1)
  list(APPEND fixes "the window's class as its app_id (the toolkit gives the program's name before ${KELVARO_APP_ID_MENDED_IN})")
endif()

# Start-up savings, where the toolkit does the work they spare.
kelvaro_calls(compose "${symbols}" xkb_compose_table_new_from_locale "")
set(KELVARO_TOOLKIT_BUILDS_COMPOSE_TABLE 0)
if(compose)
  set(KELVARO_TOOLKIT_BUILDS_COMPOSE_TABLE 1)
  list(APPEND fixes "no compose table (the toolkit builds the locale's)")
endif()
kelvaro_calls(input_method "${symbols}" XOpenIM "")
set(KELVARO_TOOLKIT_OPENS_INPUT_METHOD 0)
if(input_method)
  set(KELVARO_TOOLKIT_OPENS_INPUT_METHOD 1)
  list(APPEND fixes "no X input method (the toolkit opens one)")
endif()

foreach(fix IN LISTS fixes)
  message(STATUS "Toolkit fix: ${fix}")
endforeach()
foreach(fix IN LISTS lost)
  message(WARNING "Toolkit fix left out: ${fix}")
endforeach()

set(KELVARO_TOOLKIT_BUILD_HEADER ${PROJECT_BINARY_DIR}/toolkit/toolkit_build.h)
configure_file(${CMAKE_CURRENT_LIST_DIR}/toolkit_build.h.in ${KELVARO_TOOLKIT_BUILD_HEADER})
