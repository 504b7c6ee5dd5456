# Builds the 64-bit Windows tree (Blockforge64.dll and the programs) with
# mingw-w64; the tests run under wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BLOCKFORGE_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
