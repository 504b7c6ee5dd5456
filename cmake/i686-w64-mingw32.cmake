# Builds the 32-bit Windows tree (Blockforge.dll) with mingw-w64; the tests
# run under wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BLOCKFORGE_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
