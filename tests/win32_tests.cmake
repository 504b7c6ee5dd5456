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
