# Runs two programs and fails unless their standard output is identical.
# A Windows program runs through its emulator (wine), and its C runtime
# writes text-mode line ends, so CR LF counts as LF.
# Usage: cmake -DFIRST=<program> -DSECOND=<program>
#              [-DFIRST_EMULATOR=<list>] [-DSECOND_EMULATOR=<list>] -P compare_outputs.cmake
execute_process(COMMAND ${FIRST_EMULATOR} ${FIRST} OUTPUT_VARIABLE first RESULT_VARIABLE firstStatus)
execute_process(COMMAND ${SECOND_EMULATOR} ${SECOND} OUTPUT_VARIABLE second RESULT_VARIABLE secondStatus)
if(NOT firstStatus EQUAL 0 OR NOT secondStatus EQUAL 0)
  message(FATAL_ERROR "a program failed: ${FIRST} -> ${firstStatus}, ${SECOND} -> ${secondStatus}")
endif()
string(REPLACE "\r\n" "\n" first "${first}")
string(REPLACE "\r\n" "\n" second "${second}")
if(NOT first STREQUAL second)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/first.txt "${first}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/second.txt "${second}")
  message(FATAL_ERROR "outputs differ; see first.txt and second.txt in ${CMAKE_CURRENT_BINARY_DIR}")
endif()
string(LENGTH "${first}" bytes)
message(STATUS "identical output, ${bytes} bytes")
