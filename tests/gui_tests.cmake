# Window tests: the real dialogs of the two programs on a virtual X display.
# Registered where xvfb-run exists (CI installs it with xvfb).
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN AND TARGET dialog_wx AND TARGET cipherbench_gui AND TARGET forgeinstaller_gui)
  set(gui_display_options -a -s "-screen 0 1024x768x24 -dpi 96")
  function(gui_test name)
    add_executable(${name} ${ARGN} gui_test_main.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE SCREEN_CAPTURE="$<TARGET_FILE:screen-capture>")
    add_dependencies(${name} screen-capture)
    add_test(NAME ${name} COMMAND ${XVFB_RUN} ${gui_display_options} $<TARGET_FILE:${name}>)
    # GTK and fontconfig keep caches for the life of the process, which the
    # leak checker would report; everything else of the sanitizers stays.
    set_tests_properties(${name} PROPERTIES TIMEOUT 300
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;NO_AT_BRIDGE=1")
  endfunction()

  gui_test(gui_cipherbench_test gui_cipherbench_test.cpp)
  target_link_libraries(gui_cipherbench_test PRIVATE cipherbench_gui)

  gui_test(gui_forgeinstaller_test gui_forgeinstaller_test.cpp)
  target_link_libraries(gui_forgeinstaller_test PRIVATE forgeinstaller_gui)
  target_compile_definitions(gui_forgeinstaller_test PRIVATE
    FORGEINSTALLER_STAGE="$<TARGET_FILE_DIR:Forgeinstaller>")
  add_dependencies(gui_forgeinstaller_test Forgeinstaller)

  # Elevation through Debian's pkexec and polkitd, started by a user who is
  # not root. The script sets up the system bus, polkitd, a test user and a
  # polkit rule, so it needs root (it reports itself skipped otherwise).
  # Not in the sanitized tree: pkexec clears the environment, so the
  # sanitizers' options would not reach the elevated program.
  if(NOT BLOCKFORGE_SANITIZE)
    add_test(NAME forgeinstaller_elevation
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/forgeinstaller_elevation_test.sh
        $<TARGET_FILE:Forgeinstaller> ${CMAKE_BINARY_DIR})
    set_tests_properties(forgeinstaller_elevation PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
  endif()
endif()
