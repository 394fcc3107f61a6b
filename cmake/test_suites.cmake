# Run by ctest before it runs anything (see brixy_test_suites in
# brixy.cmake): registers one test per GoogleTest suite of a test program,
# named "<program>:<Suite>", which runs the suite's tests in one process.
# The program is asked for its tests again only when it is newer than the
# list written the last time.
#
# In: program (the test program's path), name (its target name), dir (the
# tests' working directory), list_file (where the registrations are kept).

if(NOT EXISTS "${program}")
  # Not built: one test that says so, rather than tests that vanish.
  add_test("${name}:NOT_BUILT" "${program}")
  return()
endif()

# A suite's cost (the order ctest starts tests in before it has timings of
# its own, as on a fresh clone): its number of tests; the tests of the
# system programs talk to peers and take seconds each.
set(weight 1)
if(name MATCHES "^system_")
  set(weight 20)
endif()

if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}" OR
   "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${list_file}")
  execute_process(COMMAND "${program}" --gtest_list_tests
                  WORKING_DIRECTORY "${dir}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err
                  RESULT_VARIABLE listed TIMEOUT 60)
  if(NOT listed EQUAL 0)
    file(WRITE "${list_file}" "add_test([=[${name}:NOT_LISTED]=] [=[${program}]=] --gtest_list_tests)\n")
  else()
    set(out "")
    set(suite "")
    set(count 0)
    string(REPLACE "\n" ";" lines "${listing}")
    # A suite's line starts in the first column and ends with its dot (a
    # typed suite's line carries a comment after it); its tests are indented.
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        if(NOT suite STREQUAL "")
          string(APPEND out "set_tests_properties([=[${name}:${suite}]=] PROPERTIES COST ${count})\n")
        endif()
        set(suite "${CMAKE_MATCH_1}")
        set(count 0)
        string(APPEND out
          "add_test([=[${name}:${suite}]=] [=[${program}]=] [=[--gtest_filter=${suite}.*]=])\n"
          "set_tests_properties([=[${name}:${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${dir}]=])\n")
      elseif(line MATCHES "^  [^ ]" AND NOT suite STREQUAL "")
        math(EXPR count "${count} + ${weight}")
      endif()
    endforeach()
    if(NOT suite STREQUAL "")
      string(APPEND out "set_tests_properties([=[${name}:${suite}]=] PROPERTIES COST ${count})\n")
    endif()
    file(WRITE "${list_file}" "${out}")
  endif()
endif()
include("${list_file}")
