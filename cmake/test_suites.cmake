# Run by ctest before it runs anything (see brixy_test_suites in
# brixy.cmake): registers the GoogleTest suites of a test program as ctest
# tests, each running its suites' tests in one process: a unit program's
# small suites together ("<program>:<Suite>,<Suite>"), a system program's
# suites one each ("<program>:<Suite>"). The program is asked for its tests
# again only when it or these settings are newer than the list written the
# last time.
#
# In: program (the test program's path), name (its target name), dir (the
# tests' working directory), list_file (where the registrations are kept),
# alone_suites (suites that keep an entry of their own), settings_file (the
# file that set these).

if(NOT EXISTS "${program}")
  # Not built: one test that says so, rather than tests that vanish.
  add_test("${name}:NOT_BUILT" "${program}")
  return()
endif()

# A suite's cost (the order ctest starts tests in before it has timings of
# its own, as on a fresh clone): its number of tests; the tests of the
# system programs talk to peers and take seconds each.
set(weight 1)
if(name MATCHES "(^|_)system(_|$)")
  set(weight 20)
endif()

# A unit program's small suites share an entry up to this many tests: each
# entry is a process start, which costs more than most suites' tests.
set(chunk_tests 40)

if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}" OR
   "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${list_file}" OR
   "${settings_file}" IS_NEWER_THAN "${list_file}")
  execute_process(COMMAND "${program}" --gtest_list_tests
                  WORKING_DIRECTORY "${dir}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err
                  RESULT_VARIABLE listed TIMEOUT 60)
  if(NOT listed EQUAL 0)
    file(WRITE "${list_file}" "add_test([=[${name}:NOT_LISTED]=] [=[${program}]=] --gtest_list_tests)\n")
  else()
    # The suites in order, with their number of tests.
    set(suites "")
    set(counts "")
    set(count 0)
    string(REPLACE "\n" ";" lines "${listing}")
    # A suite's line starts in the first column and ends with its dot (a
    # typed suite's line carries a comment after it); its tests are indented.
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        if(suites)
          list(APPEND counts ${count})
        endif()
        list(APPEND suites "${CMAKE_MATCH_1}")
        set(count 0)
      elseif(line MATCHES "^  [^ ]" AND suites)
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    if(suites)
      list(APPEND counts ${count})
    endif()
    # Entries: a run of small suites of a unit program up to chunk_tests
    # tests; a system program's suite or one named alone on its own.
    set(out "")
    set(entry "")
    set(entry_count 0)
    macro(close_entry)
      if(entry)
        string(REPLACE ";" "," entry_name "${entry}")
        string(REPLACE ";" ".*:" entry_filter "${entry}")
        math(EXPR entry_cost "${entry_count} * ${weight}")
        string(APPEND out
          "add_test([=[${name}:${entry_name}]=] [=[${program}]=] [=[--gtest_filter=${entry_filter}.*]=])\n"
          "set_tests_properties([=[${name}:${entry_name}]=] PROPERTIES WORKING_DIRECTORY [=[${dir}]=] COST ${entry_cost})\n")
      endif()
      set(entry "")
      set(entry_count 0)
    endmacro()
    list(LENGTH suites n)
    if(n GREATER 0)
      math(EXPR last "${n} - 1")
      foreach(i RANGE ${last})
        list(GET suites ${i} suite)
        list(GET counts ${i} count)
        # (list(FIND): ctest reads this file under the old policies.)
        list(FIND alone_suites "${suite}" alone_at)
        if(weight GREATER 1 OR alone_at GREATER -1)
          close_entry()
          set(entry "${suite}")
          set(entry_count ${count})
          close_entry()
        else()
          math(EXPR with "${entry_count} + ${count}")
          if(entry AND with GREATER chunk_tests)
            close_entry()
          endif()
          list(APPEND entry "${suite}")
          math(EXPR entry_count "${entry_count} + ${count}")
        endif()
      endforeach()
      close_entry()
    endif()
    file(WRITE "${list_file}" "${out}")
  endif()
endif()
include("${list_file}")
