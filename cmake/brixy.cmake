# Shared helpers for the per-folder libraries.
#
# brixy_library(name DEPS ...): one static library from every *.cpp of the
# calling folder except *_test.cpp, and (when tests are on) one GoogleTest
# program, ${name}_tests, of all the folder's *_test.cpp, each of its tests
# registered with ctest under its own name (Suite.Name), so `ctest -R` still
# picks one and a failure names it.

set(BRIXY_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::string concatenation at -O3 as overlapping memcpy
  # (GCC bug 105329): a false positive, so it must not fail the build.
  list(APPEND BRIXY_WARNINGS -Wno-restrict)
endif()

# Extra compile options of test programs (not of the code they test): the
# asan preset compiles them without optimisation, as their own code is never
# what a test spends its time in and GoogleTest's macros cost most to
# optimise.
set(BRIXY_TEST_OPTIONS "" CACHE STRING "Extra compile options of the test programs")

# GoogleTest's header costs a test file most of its compile time: each test
# program parses it once, into a precompiled header its files include.
option(BRIXY_TEST_PCH "Precompile GoogleTest's header once per test program" ON)

function(brixy_test_compile target)
  target_compile_options(${target} PRIVATE ${BRIXY_WARNINGS} ${BRIXY_TEST_OPTIONS})
  if(BRIXY_TEST_PCH)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # No build time in the header, so ccache can reuse what includes it.
      target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
  endif()
endfunction()

function(brixy_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources)
  set(test_sources)
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  add_library(${name} STATIC ${lib_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${BRIXY_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY BRIXY_LIBS ${name})
  # One test program per folder: linking the folder's libraries once
  # instead of once per test file is most of the build's time.
  if(BRIXY_TESTS AND test_sources)
    brixy_test_program(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()

# brixy_test_program(target sources...): a GoogleTest program whose tests
# ctest lists by name once the program is built (on the first ctest run, so
# the build does not wait on each program's listing).
function(brixy_test_program target)
  add_executable(${target} ${ARGN})
  brixy_test_compile(${target})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
endfunction()

# Every library made by brixy_library, for the benchmarks and fuzz targets.
set_property(GLOBAL PROPERTY BRIXY_LIBS "")

# brixy_station_test_program(target sources...): a GoogleTest program of
# black-box tests that start the build's own brixy-data-pc. The caller
# registers its tests: by name with gtest_discover_tests, or as one ctest
# entry per suite that shares one station (brixy_suite_test).
function(brixy_station_test_program target)
  add_executable(${target} ${ARGN})
  brixy_test_compile(${target})
  target_compile_definitions(${target} PRIVATE
    BRIXY_STATION_PROGRAM="$<TARGET_FILE:brixy-data-pc>")
  target_link_libraries(${target} PRIVATE station GTest::gtest GTest::gtest_main)
  add_dependencies(${target} brixy-data-pc)
endfunction()

# brixy_suite_test(name program filter [properties...]): one ctest entry
# that runs the program's tests matching filter in one process, for suites
# whose cases share one station. Such a suite runs long: ctest starts it
# among the first.
function(brixy_suite_test name program filter)
  add_test(NAME ${name} COMMAND ${program} --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES COST 500 ${ARGN})
endfunction()

# brixy_first_tests(cost tests...): gives the named tests (discovered in this
# folder's test programs) a ctest cost, so that a run without the timings of
# an earlier one (a fresh clone) starts these long tests first instead of
# ending on them.
function(brixy_first_tests cost)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/first_tests.cmake)
  file(WRITE ${file} "set_tests_properties(${ARGN} PROPERTIES COST ${cost})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
