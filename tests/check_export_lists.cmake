# Fails unless the three lists of the library's exports name the same
# functions: the declarations of the public header, the version script that
# the library is linked with (and the Windows module-definition file is made
# from), and the Debian symbols file that pins the binary interface.
# Usage: cmake -DHEADER=<blockforge.h> -DVERSION_SCRIPT=<exports.map>
#              -DSYMBOLS=<symbols file> -P check_export_lists.cmake
include(${CMAKE_CURRENT_LIST_DIR}/export_names.cmake)

file(READ ${HEADER} text)
string(REGEX MATCHALL "BLOCKFORGE_CALL[ \t\n]+[A-Za-z_][A-Za-z0-9_]*\\(" declarations "${text}")
set(header)
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE "BLOCKFORGE_CALL[ \t\n]+([A-Za-z_][A-Za-z0-9_]*)\\(" "\\1" name "${declaration}")
  list(APPEND header ${name})
endforeach()

version_script_names(${VERSION_SCRIPT} version_script)
symbols_file_names(${SYMBOLS} symbols)

set(failed FALSE)
foreach(list IN ITEMS header version_script symbols)
  list(LENGTH ${list} count)
  set(unique ${${list}})
  list(REMOVE_DUPLICATES unique)
  list(LENGTH unique unique_count)
  if(count EQUAL 0 OR NOT count EQUAL unique_count)
    message(SEND_ERROR "${list}: ${count} names, ${unique_count} of them distinct")
    set(failed TRUE)
  endif()
  list(SORT unique)
  set(${list} ${unique})
endforeach()
foreach(list IN ITEMS version_script symbols)
  if(NOT ${list} STREQUAL header)
    set(missing ${header})
    list(REMOVE_ITEM missing ${${list}})
    set(extra ${${list}})
    list(REMOVE_ITEM extra ${header})
    message(SEND_ERROR "${list} differs from the header: lacks [${missing}], adds [${extra}]")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the export lists disagree")
endif()
list(LENGTH header count)
message(STATUS "header, version script and symbols file: the same ${count} exports")
