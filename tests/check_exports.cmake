# Fails unless the library exports exactly the expected C functions and
# nothing else: the dynamic symbol table of an ELF shared object, or the
# export name table of a Windows DLL (plain names, no decoration).
# Usage: cmake -DLIBRARY=<file> -DEXPECTED=<Debian symbols file> [-DOBJDUMP=<objdump>]
#              -P check_exports.cmake
set(defined)
if(LIBRARY MATCHES "\\.dll$")
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
  endif()
  # The names follow "[Ordinal/Name Pointer] Table" as "\t[ index] name".
  string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table\n" "" names "${table}")
  string(REGEX REPLACE "\n\n.*" "" names "${names}")
  string(REGEX MATCHALL "[^\n]+" lines "${names}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*\\[ *[0-9]+\\] " "" name "${line}")
    list(APPEND defined "${name}")
  endforeach()
else()
  execute_process(COMMAND nm -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${table}")
  foreach(line IN LISTS lines)
    # "<value> <type> <name>"; versioned names would carry @.
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND defined "${name}")
  endforeach()
endif()
list(SORT defined)
include(${CMAKE_CURRENT_LIST_DIR}/export_names.cmake)
symbols_file_names(${EXPECTED} expected)
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ\n expected: ${expected}\n defined:  ${defined}")
endif()
list(LENGTH defined count)
message(STATUS "${LIBRARY}: ${count} exports as expected")
