# Tests of the benchmark front end's Windows parts, run under wine: the
# runs on the Windows platform layer, and the dialog on the Win32 backend
# in-process (on a virtual X display, where xvfb-run exists).
add_executable(win32_frontend_files_test win32_frontend_files_test.cpp)
target_link_libraries(win32_frontend_files_test PRIVATE cipherbench_logic GTest::gtest_main)
blockforge_gtests(win32_frontend_files_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 1200)

find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN AND TARGET cipherbench_gui)
  add_executable(win32_cipherbench_dialog_test win32_cipherbench_dialog_test.cpp)
  target_link_libraries(win32_cipherbench_dialog_test PRIVATE cipherbench_gui GTest::gtest_main)
  # It reads the resources of the program beside it.
  add_dependencies(win32_cipherbench_dialog_test Cipherbench)
  # One virtual display for the whole program: its windows need one.
  add_test(NAME win32_cipherbench_dialog_test
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24 -dpi 96"
            ${BLOCKFORGE_WINDOW_TEST_EMULATOR} $<TARGET_FILE:win32_cipherbench_dialog_test>)
  # Wine gives a prefix one desktop, on the display of the program that
  # opened it: window tests run one at a time, in a prefix of their own
  # whose server each run starts on its display.
  set_tests_properties(win32_cipherbench_dialog_test PROPERTIES TIMEOUT 300
    RESOURCE_LOCK wine_window_prefix)
endif()

# The clock of the timings: which system call it reads, its units and step.
add_executable(win32_clock_test win32_clock_test.cpp)
target_link_libraries(win32_clock_test PRIVATE cipherbench_logic GTest::gtest_main)
blockforge_gtests(win32_clock_test)

# The console control handler of the signal catcher: the events it takes
# and its nesting, handed to it directly; real console events where a
# console is.
add_executable(win32_signal_catcher_test win32_signal_catcher_test.cpp)
target_link_libraries(win32_signal_catcher_test PRIVATE cipherbench_logic GTest::gtest_main)
blockforge_gtests(win32_signal_catcher_test)

# cipherbench-cli.exe: its parser and reports in-process, as in the Linux
# tree, and the program run as a process.
foreach(test frontend_cli_options_test frontend_run_report_test)
  add_executable(${test} ${test}.cpp)
  target_link_libraries(${test} PRIVATE cipherbench_cli_logic GTest::gtest_main)
  target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  blockforge_gtests(${test})
endforeach()
# The command line's JSON and CSV read back with Python's own parsers, as
# in the Linux tree: the cases that assume no POSIX system (its signals,
# pseudo-terminals, mounts, $TMPDIR and error words), through a wrapper
# that runs the program under the emulator.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cipherbench-cli-emulated
  CONTENT "#!/bin/sh\nexec ${emulator} $<TARGET_FILE:cipherbench-cli> \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
add_test(NAME cli_formats COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/cli_formats_test.py
  ${CMAKE_CURRENT_BINARY_DIR}/cipherbench-cli-emulated
  JsonOfOneRun.test_every_algorithm_and_mode
  JsonOfOneRun.test_errors_stay_on_stderr_with_the_exit_codes_of_help
  CsvOfOneRun Repeats Progress.test_no_progress_line_on_a_pipe)
set_tests_properties(cli_formats PROPERTIES TIMEOUT 1200)

add_executable(win32_cli_test win32_cli_test.cpp)
target_link_libraries(win32_cli_test PRIVATE text GTest::gtest_main)
target_compile_definitions(win32_cli_test PRIVATE UNICODE _UNICODE NOMINMAX
  CIPHERBENCH_CLI="$<TARGET_FILE:cipherbench-cli>")
add_dependencies(win32_cli_test cipherbench-cli)
blockforge_gtests(win32_cli_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 1200)

# The cases that send real console events need a console, which wine gives
# a program started on a terminal: they run once more on a pseudo-terminal
# of script(1). (Their runs without one are skipped.)
find_program(SCRIPT_PROGRAM script)
if(SCRIPT_PROGRAM)
  foreach(case
      "win32_signal_catcher_test SignalCatcher.RealCtrlCIsRecordedAndAnIgnoredOneStaysIgnored"
      "win32_cli_test WindowsCli.CtrlCEndsASweepOrARunAndRemovesWhatItMade")
    separate_arguments(case)
    list(GET case 0 program)
    list(GET case 1 filter)
    # The program's output goes to a file and is shown from there: wine's
    # console redraws text with control sequences between the characters.
    # Its exit status through the terminal and wine does not tell a program
    # that Ctrl+C ended either: GoogleTest's own last words do.
    set(log ${CMAKE_CURRENT_BINARY_DIR}/${filter}_OnATerminal.log)
    add_test(NAME ${filter}_OnATerminal
      COMMAND ${SCRIPT_PROGRAM} -qec
        "${emulator} $<TARGET_FILE:${program}> --gtest_filter=${filter} >${log} 2>&1; cat ${log}"
        /dev/null)
    set_tests_properties(${filter}_OnATerminal PROPERTIES TIMEOUT 300
      PASS_REGULAR_EXPRESSION "PASSED" FAIL_REGULAR_EXPRESSION "FAILED"
      SKIP_REGULAR_EXPRESSION "SKIPPED")
  endforeach()
endif()
