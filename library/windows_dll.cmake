# The Windows DLL: Blockforge64.dll or Blockforge.dll (no "lib" prefix),
# exporting the 25 functions under their plain names. Beside it the build
# makes two import libraries: <name>.dll.a from the linker for MinGW, and
# <name>.lib from a module-definition file for MSVC.

set_target_properties(blockforge PROPERTIES
  PREFIX ""
  IMPORT_PREFIX ""
  IMPORT_SUFFIX ".dll.a"
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_options(blockforge PRIVATE -Wl,--no-undefined -Wl,--nxcompat -Wl,--dynamicbase)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  target_link_options(blockforge PRIVATE -Wl,--high-entropy-va)
  set(dll_processor x86-64)
else()
  set(dll_processor x86)
endif()
windows_version_resource(blockforge FILE_NAME ${BLOCKFORGE_LIBRARY_NAME}.dll
  DESCRIPTION "AES and Camellia block cipher library (${dll_processor})")

# The module-definition file lists the exports of the version script.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/exports.map export_map)
string(REGEX MATCHALL "(AES|CAM)_[A-Za-z_]+" export_names "${export_map}")
list(JOIN export_names "\n  " export_lines)
set(BLOCKFORGE_DEF_FILE ${CMAKE_CURRENT_BINARY_DIR}/${BLOCKFORGE_LIBRARY_NAME}.def)
file(CONFIGURE OUTPUT ${BLOCKFORGE_DEF_FILE}
  CONTENT "LIBRARY ${BLOCKFORGE_LIBRARY_NAME}.dll\nEXPORTS\n  ${export_lines}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)

# dlltool of the same toolchain writes the MSVC import library. For x86 it
# gives the __cdecl symbols their leading underscore (_AES_keyExpansion)
# and keeps the plain name as the name imported from the DLL.
if(NOT CMAKE_DLLTOOL)
  message(FATAL_ERROR "the toolchain's dlltool was not found")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(dlltool_machine -m i386:x86-64)
else()
  set(dlltool_machine -m i386)
endif()
set(BLOCKFORGE_MSVC_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/bin/${BLOCKFORGE_LIBRARY_NAME}.lib
  CACHE INTERNAL "the MSVC import library of the DLL")
# Run beside the output: dlltool names the archive's members after the
# path it is given, which should not carry the build folder.
add_custom_command(OUTPUT ${BLOCKFORGE_MSVC_IMPORT_LIBRARY}
  COMMAND ${CMAKE_DLLTOOL} ${dlltool_machine} -d ${BLOCKFORGE_DEF_FILE}
          -D ${BLOCKFORGE_LIBRARY_NAME}.dll -l ${BLOCKFORGE_LIBRARY_NAME}.lib
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
  DEPENDS ${BLOCKFORGE_DEF_FILE}
  COMMENT "MSVC import library ${BLOCKFORGE_LIBRARY_NAME}.lib"
  VERBATIM)
add_custom_target(blockforge_msvc_import_library ALL DEPENDS ${BLOCKFORGE_MSVC_IMPORT_LIBRARY})
install(FILES ${BLOCKFORGE_MSVC_IMPORT_LIBRARY} ${BLOCKFORGE_DEF_FILE}
  DESTINATION ${CMAKE_INSTALL_LIBDIR})
