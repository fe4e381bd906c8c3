# The sanitizers' run-time options for every test of a sanitizer build, so that ctest run by hand
# in such a build folder behaves exactly like ./test: any report fails the test, and leaks inside
# the system's own libraries (lsan.supp says which and why) are not reports.
#
# intercept_tls_get_addr=0: the runtime's watch on __tls_get_addr (GCC 12's libasan here) takes a
# thread's dynamic TLS block that starts 16 bytes into a page for a pre-2.25 glibc block and reads
# the two words in front of it as the block's start and size. Today those words are the
# allocator's chunk header, so at exit LeakSanitizer's tracer scans a made-up range and dies
# ("Tracer caught signal 11") after the test passed. Where a block lands depends only on the
# allocations before it: one more drirc file for Mesa to read (Mesa's Vulkan drivers install one)
# put libLLVM's block, the software renderer's, there in two font tests. Without the watch the
# blocks are still scanned: LeakSanitizer holds whatever the dynamic linker allocates as reachable.
# DynamicTlsTest.cpp keeps such a block alive at exit.
set(QUEN_SANITIZER_OPTIONS
    "ASAN_OPTIONS=set:halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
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
