# Shared helpers for the per-folder libraries.
#
# brixy_library(name DEPS ...): one static library from every *.cpp of the
# calling folder except *_test.cpp, and (when tests are on) one GoogleTest
# program, ${name}_tests, of all the folder's *_test.cpp, each of its suites
# registered with ctest as "${name}_tests:Suite" (a failure's output names
# the test).

set(BRIXY_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::string concatenation at -O3 as overlapping memcpy
  # (GCC bug 105329): a false positive, so it must not fail the build.
  list(APPEND BRIXY_WARNINGS -Wno-restrict)
endif()

# Extra compile options of the station's own code (libraries, the program,
# fuzz targets and benches), not of the test programs: the asan preset puts
# the fuzzers' coverage instrumentation here, which the fuzz targets need in
# the code they link and the tests do not.
set(BRIXY_PRODUCT_OPTIONS "" CACHE STRING "Extra compile options of the station's own code")

# Each target's files compile in batches, a batch as one translation unit:
# the headers are read and the inline code they hold compiled once a batch
# instead of once a file, about a third of the processor time of a build.
# So the files of one folder keep their file-local names apart.
option(BRIXY_UNITY "Compile each target's files in batches, a batch as one translation unit" ON)
set(BRIXY_UNITY_BATCH 16 CACHE STRING "Files of a target compiled as one translation unit")
if(BRIXY_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${BRIXY_UNITY_BATCH})
endif()

# Extra compile options of test programs (not of the code they test): the
# asan preset compiles them without optimisation, as their own code is never
# what a test spends its time in and GoogleTest's macros cost most to
# optimise.
set(BRIXY_TEST_OPTIONS "" CACHE STRING "Extra compile options of the test programs")

# Nearly every file of the station parses the same standard headers (some
# 70,000 lines, half a file's compile time or more) and every test file
# GoogleTest's besides. Two precompiled headers, each built once, serve every
# library and program (libraries, the program, fuzz targets and benches) and
# every test program. A header of the station's own stays out of them: what a
# file sees of the layers is what it includes.
# With clang only: GCC 12 at -O3 reports false stringop-overflow errors in
# the standard string's inlined copies once they come from a precompiled
# header (the release program builds without one).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(brixy_pch_default ON)
else()
  set(brixy_pch_default OFF)
endif()
option(BRIXY_PCH "Precompile the standard headers (and GoogleTest's) once for all targets"
       ${brixy_pch_default})
set(BRIXY_PCH_HEADERS <algorithm> <array> <cstddef> <cstdint> <cstring> <functional> <map>
    <memory> <span> <string> <string_view> <utility> <vector>)

# brixy_pch_targets(): the two targets that build the precompiled headers.
function(brixy_pch_targets)
  if(NOT BRIXY_PCH)
    return()
  endif()
  # An empty file for the targets to build the headers beside.
  set(src ${PROJECT_BINARY_DIR}/pch_anchor.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "")
  endif()
  add_library(brixy_pch OBJECT ${src})
  target_compile_options(brixy_pch PRIVATE ${BRIXY_WARNINGS} ${BRIXY_PRODUCT_OPTIONS})
  target_precompile_headers(brixy_pch PRIVATE ${BRIXY_PCH_HEADERS})
  if(BRIXY_TESTS)
    add_library(brixy_test_pch OBJECT ${src})
    target_compile_options(brixy_test_pch PRIVATE ${BRIXY_WARNINGS} ${BRIXY_TEST_OPTIONS})
    target_link_libraries(brixy_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(brixy_test_pch PRIVATE ${BRIXY_PCH_HEADERS} <gtest/gtest.h>
                              <gmock/gmock.h>)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # No build time in the header, so ccache can reuse what includes it.
    foreach(t brixy_pch brixy_test_pch)
      if(TARGET ${t})
        target_compile_options(${t} PUBLIC -Xclang -fno-pch-timestamp)
      endif()
    endforeach()
  endif()
endfunction()

# brixy_use_pch(target [TEST]): the target's files start from the shared
# precompiled header (TEST: the test programs' one, with GoogleTest's). Its
# compile options must be those the header was built with: a target of the
# station's own code (no TEST) takes BRIXY_PRODUCT_OPTIONS here.
function(brixy_use_pch target)
  set(from brixy_pch)
  if(ARGN STREQUAL "TEST")
    set(from brixy_test_pch)
  else()
    target_compile_options(${target} PRIVATE ${BRIXY_PRODUCT_OPTIONS})
  endif()
  if(NOT BRIXY_PCH)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${from})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

function(brixy_test_compile target)
  target_compile_options(${target} PRIVATE ${BRIXY_WARNINGS} ${BRIXY_TEST_OPTIONS})
  brixy_use_pch(${target} TEST)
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
  brixy_use_pch(${name})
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
# ctest runs suite by suite (brixy_test_suites).
function(brixy_test_program target)
  add_executable(${target} ${ARGN})
  brixy_test_compile(${target})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  brixy_test_suites(${target})
endfunction()

# brixy_test_suites(target): ctest tests of the program's GoogleTest suites,
# each running its suites' tests in one process: most unit tests take a few
# milliseconds and the program's start under the sanitizers some 0.2 s, so a
# process per test would spend most of the run starting. A unit program's
# small suites share an entry, "<program>:<Suite>,<Suite>,..." (up to about
# 40 tests); a system program's suites and any suite brixy_first_tests names
# keep one each, "<program>:<Suite>". The suites are listed when ctest starts
# (cmake/test_suites.cmake), so the build does not wait on each program's
# listing. One test alone: `<program> --gtest_filter=Suite.Name`.
function(brixy_test_suites target)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(program [=[$<TARGET_FILE:${target}>]=])
set(name [=[${target}]=])
set(dir [=[${CMAKE_CURRENT_BINARY_DIR}]=])
set(list_file [=[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]=])
set(alone_suites [=[$<TARGET_PROPERTY:${target},BRIXY_ALONE_SUITES>]=])
set(settings_file [=[${include_file}]=])
include([=[${PROJECT_SOURCE_DIR}/cmake/test_suites.cmake]=])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
# folder's test programs, or a program's suites "<program>:<Suite>") a ctest
# cost, so that a run without the timings of an earlier one (a fresh clone)
# starts these long tests first instead of ending on them. The costs of the
# long entries are about ten times their seconds under the sanitizers, above
# the 500 of a shared-station suite. Each call writes a file of its own.
function(brixy_first_tests cost)
  # A program's suite named here keeps an entry of its own.
  foreach(test IN LISTS ARGN)
    if(test MATCHES "^([^:]+):(.+)$")
      set(program ${CMAKE_MATCH_1})
      set(suite ${CMAKE_MATCH_2})
      if(TARGET ${program})
        set_property(TARGET ${program} APPEND PROPERTY BRIXY_ALONE_SUITES ${suite})
      endif()
    endif()
  endforeach()
  get_property(calls DIRECTORY PROPERTY BRIXY_FIRST_TESTS_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(DIRECTORY PROPERTY BRIXY_FIRST_TESTS_CALLS ${calls})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/first_tests_${calls}.cmake)
  file(WRITE ${file} "set_tests_properties(${ARGN} PROPERTIES COST ${cost})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
