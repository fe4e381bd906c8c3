# The sanitizers' run-time options for every test of a sanitizer build, so that ctest run by hand
# in such a build folder behaves exactly like ./test: any report fails the test, and leaks inside
# the system's own libraries (lsan.supp says which and why) are not reports.
set(QUEN_SANITIZER_OPTIONS
    "ASAN_OPTIONS=set:halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
    "LSAN_OPTIONS=set:suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=set:halt_on_error=1:print_stacktrace=1"
    "TSAN_OPTIONS=set:halt_on_error=1:second_deadlock_stack=1")

# Sets the options on the tests of target, once ctest has discovered them. The discovered names
# only exist when ctest runs, so a ctest script included after the discovery's sets them; lists
# cannot travel through gtest_discover_tests' PROPERTIES.
function(quen_sanitizer_environment target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_sanitizer_options.cmake)
  file(WRITE ${script}
       "if(${target}_TESTS)\n"
       "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION \"${QUEN_SANITIZER_OPTIONS}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
