# gtest_discover_suites(<target> [TEST_PREFIX p] [TEST_FILTER f] [PROPERTIES ...])
#
# Like gtest_discover_tests in its PRE_TEST mode, but one CTest entry per test
# suite, not per case: each entry is one process that runs the suite's cases
# the filter selects. Most cases take milliseconds, and a process of its own
# for each (started, loaded, torn down by CTest) cost more than the cases;
# run together, a suite pays that once. A failing case still names itself in
# the entry's output ("[  FAILED  ] Suite.Case", ctest --output-on-failure),
# and an entry whose cases were all skipped counts as skipped.
#
# The list of suites is made when CTest starts and the test program is newer
# than the list, as gtest_discover_tests does.

set(GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(gtest_discover_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 "" "" "TEST_PREFIX;TEST_FILTER" "PROPERTIES")
  get_property(counter TARGET ${target} PROPERTY GTEST_SUITES_COUNTER)
  if(NOT counter)
    set(counter 0)
  endif()
  math(EXPR counter "${counter} + 1")
  set_property(TARGET ${target} PROPERTY GTEST_SUITES_COUNTER ${counter})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites[${counter}]")
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${base}_tests.cmake\" OR\n"
    "     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include(\"${GTEST_SUITES_SCRIPT}\")\n"
    "    gtest_write_suites(\n"
    "      EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
    "      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      PREFIX [==[${_TEST_PREFIX}]==]\n"
    "      FILTER [==[${_TEST_FILTER}]==]\n"
    "      PROPERTIES [==[${_PROPERTIES}]==]\n"
    "      OUTPUT [==[${base}_tests.cmake]==])\n"
    "  endif()\n"
    "  include(\"${base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# Run by CTest: lists the cases the filter selects and writes one entry per suite.
function(gtest_write_suites)
  cmake_parse_arguments("" "" "EXECUTABLE;WORKING_DIR;PREFIX;FILTER;OUTPUT" "PROPERTIES" ${ARGN})
  set(filter)
  if(_FILTER)
    set(filter "--gtest_filter=${_FILTER}")
  endif()
  execute_process(COMMAND "${_EXECUTABLE}" --gtest_list_tests ${filter}
    WORKING_DIRECTORY "${_WORKING_DIR}" TIMEOUT 60
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${_EXECUTABLE} failed (${status}):\n${listing}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(suites)
  set(suite)
  foreach(line IN LISTS listing)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set("cases_${suite}")
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)( *#.*)?$")
      list(APPEND "cases_${suite}" "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    list(JOIN "cases_${suite}" ":" cases)
    set(name "${_PREFIX}${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${_EXECUTABLE}]==] [==[--gtest_filter=${cases}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${_WORKING_DIR}]==]"
      " SKIP_REGULAR_EXPRESSION [==[\\[  PASSED  \\] 0 tests]==]")
    foreach(property IN LISTS _PROPERTIES)
      string(APPEND script " [==[${property}]==]")
    endforeach()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${_OUTPUT}" "${script}")
endfunction()
