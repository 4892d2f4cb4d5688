# GoogleTest's test listing with a limit that holds on a busy machine: listing a test binary's
# tests can take long there (sanitizer builds above all), so a listing gets two minutes unless its
# call says otherwise (the module's own limit is 5 s).
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/test_programs.cmake)
function(gtest_discover_tests target)
  proselane_test_program(${target})
  cmake_parse_arguments(_listing "" "DISCOVERY_TIMEOUT" "" ${ARGN})
  if(_listing_DISCOVERY_TIMEOUT)
    _gtest_discover_tests(${target} ${ARGN})
  else()
    _gtest_discover_tests(${target} ${ARGN} DISCOVERY_TIMEOUT 120)
  endif()
endfunction()
