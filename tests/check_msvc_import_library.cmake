# Checks an MSVC import library of the DLL with LLVM's MSVC-compatible
# tools, as an MSVC user's toolchain would read it:
#   llvm-lib    lists its members, none named with a build folder's path
#   llvm-nm     finds each export's thunk and import pointer, named as the
#               MSVC compiler names a __cdecl function (a leading underscore
#               on x86, none on x64)
#   clang and lld-link
#               build msvc_import_client.c for the MSVC ABI without any C run
#               time and link it against the library; run beside the DLL, it
#               must get the expected ciphertext through the export.
# Usage: cmake -DLIBRARY=<.lib> -DMACHINE=x64|x86 -DEXPORTS=<version script>
#              -DSOURCE=<client .c> -DINCLUDE=<public header folder>
#              -DKERNEL32=<kernel32 import library> -DOUTPUT=<.exe beside the DLL>
#              -DCLANG=... -DLLD_LINK=... -DLLVM_LIB=... -DLLVM_NM=...
#              [-DEMULATOR=<what runs a Windows program>] -P check_msvc_import_library.cmake
foreach(tool CLANG LLD_LINK LLVM_LIB LLVM_NM)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "${tool} was not found when the tree was configured: "
      "install the Debian packages clang, lld and llvm (scripts/install-packages test)")
  endif()
endforeach()
if(MACHINE STREQUAL "x86")
  set(prefix "_")
  set(target i686-pc-windows-msvc)
  # MinGW's kernel32 import objects carry no safe exception handler table.
  set(link_options /safeseh:no)
else()
  set(prefix "")
  set(target x86_64-pc-windows-msvc)
  set(link_options)
endif()

execute_process(COMMAND ${LLVM_LIB} /list ${LIBRARY}
  OUTPUT_VARIABLE members RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR members STREQUAL "")
  message(FATAL_ERROR "llvm-lib cannot list ${LIBRARY}: ${errors}")
endif()
if(members MATCHES "[/\\\\]")
  message(FATAL_ERROR "members of ${LIBRARY} carry a folder:\n${members}")
endif()

execute_process(COMMAND ${LLVM_NM} ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "llvm-nm cannot read ${LIBRARY}: ${errors}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/export_names.cmake)
version_script_names(${EXPORTS} names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "no export names found in ${EXPORTS}")
endif()
set(missing)
foreach(name IN LISTS names)
  foreach(symbol "${prefix}${name}" "__imp_${prefix}${name}")
    if(NOT symbols MATCHES "\n[0-9a-f ]* T ${symbol}\n" AND
       NOT symbols MATCHES "\n[0-9a-f ]* I ${symbol}\n")
      list(APPEND missing ${symbol})
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "${LIBRARY} lacks ${missing}; llvm-nm lists:\n${symbols}")
endif()

get_filename_component(work ${OUTPUT} DIRECTORY)
get_filename_component(stem ${OUTPUT} NAME_WE)
set(object ${work}/${stem}.obj)
execute_process(COMMAND ${CLANG} --target=${target} -ffreestanding -fno-builtin -O1 -Wall
    -Werror -I${INCLUDE} -c ${SOURCE} -o ${object}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "clang could not compile ${SOURCE} for ${target}:\n${errors}")
endif()
execute_process(COMMAND ${LLD_LINK} /nologo /machine:${MACHINE} /subsystem:console
    /entry:start /nodefaultlib ${link_options} /out:${OUTPUT} ${object} ${LIBRARY} ${KERNEL32}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lld-link could not link against ${LIBRARY}:\n${output}${errors}")
endif()

execute_process(COMMAND ${EMULATOR} ${OUTPUT} RESULT_VARIABLE status)
if(status STREQUAL "1")
  message(FATAL_ERROR "through ${LIBRARY}, AES_ECB_encrypt returned -1")
elseif(status STREQUAL "2")
  message(FATAL_ERROR "through ${LIBRARY}, AES_ECB_encrypt gave other bytes than FIPS-197 C.1")
elseif(NOT status STREQUAL "0")
  message(FATAL_ERROR "${OUTPUT} did not run to its end: ${status}")
endif()
message(STATUS "${LIBRARY}: ${MACHINE} exports listed, linked by lld-link, FIPS-197 C.1 right")
