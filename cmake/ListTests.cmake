# Read by CTest, never by the build: registers each GoogleTest case of a test program as a test of
# its own. The program lists its cases under Wine when it is newer than its list; a listing that
# fails or does not end becomes one failing test that says why, and every other program's tests
# still run.
#
#   stelbrin_list_tests(NAME <name> PROGRAM <file> LIST <file> WORKING_DIRECTORY <folder>
#                       BOUND <wine-test> LIST_SECONDS <n> TEST_SECONDS <n> RUNNER <command...>
#                       [FIXTURES <fixture...>] [RESOURCE_LOCK <lock...>] [TEST_LOCKS <regex lock...>]
#                       [PROPERTIES <name value...>])
#
# RUNNER runs a program under Wine (wine-run, or gui-run for windows); BOUND (wine-test) ends it
# after the seconds given for listing the cases or running one. Every case holds the RESOURCE_LOCKs;
# TEST_LOCKS pairs a regular expression with a lock that the cases whose names match hold as well.
include_guard(GLOBAL)

# Fails when run, saying why: a test in place of those of a program that could not be listed.
function(stelbrin_failing_test name message)
  add_test("${name}" sh -c "printf '%s\\n' \"$0\"; exit 1" "${message}")
endfunction()

function(stelbrin_list_tests)
  cmake_parse_arguments(ARG "" "NAME;PROGRAM;LIST;WORKING_DIRECTORY;BOUND;LIST_SECONDS;TEST_SECONDS"
                        "RUNNER;FIXTURES;RESOURCE_LOCK;TEST_LOCKS;PROPERTIES" ${ARGN})
  if(NOT EXISTS "${ARG_PROGRAM}")
    stelbrin_failing_test("${ARG_NAME}.NotBuilt" "${ARG_PROGRAM} is not built: cmake --build the build folder first")
    return()
  endif()

  if(NOT EXISTS "${ARG_LIST}" OR NOT "${ARG_LIST}" IS_NEWER_THAN "${ARG_PROGRAM}"
     OR NOT "${ARG_LIST}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    # The first listing may set up the Wine prefix, which takes a while on a loaded machine: the
    # runner does that first (it returns at once when all is up), then the listing has its limit.
    execute_process(COMMAND "${ARG_BOUND}" 600 ${ARG_RUNNER} RESULT_VARIABLE result OUTPUT_VARIABLE output)
    if(result EQUAL 0)
      execute_process(COMMAND "${ARG_BOUND}" ${ARG_LIST_SECONDS} ${ARG_RUNNER} "${ARG_PROGRAM}" --gtest_list_tests
                      WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}" RESULT_VARIABLE result OUTPUT_VARIABLE output)
    endif()
    if(NOT result EQUAL 0)
      stelbrin_failing_test("${ARG_NAME}.ListingItsTests"
                            "${ARG_NAME} could not list its tests (exit code ${result}):\n${output}")
      return()
    endif()

    # "Suite." lines, each followed by its "  Case" lines; parameterised ones carry a "  # ..." note.
    string(REPLACE "\r" "" output "${output}")
    string(REPLACE ";" "\\;" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(suite "")
    set(names "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #]+\\.)( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
      elseif(suite AND line MATCHES "^  ([^ #]+)( +#.*)?$")
        string(APPEND names "${suite}${CMAKE_MATCH_1}\n")
      else()
        set(suite "")
      endif()
    endforeach()
    if(names STREQUAL "")
      stelbrin_failing_test("${ARG_NAME}.ListingItsTests" "${ARG_NAME} listed no tests:\n${output}")
      return()
    endif()
    # Written whole under another name first: a second CTest reading the list meanwhile sees the
    # old list or the new one, never a part.
    string(RANDOM LENGTH 8 token)
    file(WRITE "${ARG_LIST}.${token}" "${names}")
    file(RENAME "${ARG_LIST}.${token}" "${ARG_LIST}")
  endif()

  file(STRINGS "${ARG_LIST}" names)
  foreach(name IN LISTS names)
    add_test("${name}" "${ARG_BOUND}" ${ARG_TEST_SECONDS} ${ARG_RUNNER} "${ARG_PROGRAM}" "--gtest_filter=${name}" --gtest_also_run_disabled_tests)
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" FIXTURES_REQUIRED "${ARG_FIXTURES}"
                         ${ARG_PROPERTIES})
    set(locks ${ARG_RESOURCE_LOCK})
    set(pairs ${ARG_TEST_LOCKS})
    while(pairs)
      list(POP_FRONT pairs pattern lock)
      if(name MATCHES "${pattern}")
        list(APPEND locks "${lock}")
      endif()
    endwhile()
    if(locks)
      set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
    if(name MATCHES "(^|\\.|/)DISABLED_")
      set_tests_properties("${name}" PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endfunction()
