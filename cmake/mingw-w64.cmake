# Shared part of the Windows cross toolchains (mingw-w64, posix threading
# model). Expects BLOCKFORGE_MINGW_TRIPLET. Every program and DLL links
# libgcc, libstdc++ and winpthread statically, so it needs only the DLLs
# that come with Windows. CTest runs the test programs under wine, in a
# prefix of the build tree's own (scripts/wine-run).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${BLOCKFORGE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BLOCKFORGE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BLOCKFORGE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BLOCKFORGE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# The toolchain file is read first by the project itself, when the binary
# folder is the build tree; try_compile projects read it again elsewhere
# and run nothing.
get_filename_component(BLOCKFORGE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${BLOCKFORGE_SOURCE_ROOT}/scripts/wine-run)
# Tests that open windows on a virtual display run in a prefix of their own,
# with a server started on that display for each run; they take the
# RESOURCE_LOCK wine_window_prefix, one at a time.
set(BLOCKFORGE_WINDOW_TEST_EMULATOR
  /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-windows
  ${BLOCKFORGE_SOURCE_ROOT}/scripts/wine-run --own-server)
