# Shared helpers for the per-folder libraries.
#
# brixy_library(name DEPS ...): one static library from every *.cpp of the
# calling folder except *_test.cpp, and (when tests are on) one GoogleTest
# program for each *_test.cpp, registered with ctest.

set(BRIXY_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::string concatenation at -O3 as overlapping memcpy
  # (GCC bug 105329): a false positive, so it must not fail the build.
  list(APPEND BRIXY_WARNINGS -Wno-restrict)
endif()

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
  # One test program per *_test.cpp, so a test can be built and run alone.
  if(BRIXY_TESTS)
    include(GoogleTest)
    foreach(src IN LISTS test_sources)
      get_filename_component(stem ${src} NAME_WE)
      set(exe ${name}_${stem})
      add_executable(${exe} ${src})
      target_compile_options(${exe} PRIVATE ${BRIXY_WARNINGS})
      target_link_libraries(${exe} PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60)
    endforeach()
  endif()
endfunction()

# Every library made by brixy_library, for the benchmarks and fuzz targets.
set_property(GLOBAL PROPERTY BRIXY_LIBS "")
