# Run by ctest after the tests: one line for each test that was skipped,
# with the reason it printed, since ctest itself shows none.
#   cmake -DLOG=Testing/Temporary/LastTest.log -P say_skips.cmake
# ctest writes the log under a name of its own until it is done.
if(EXISTS "${LOG}.tmp")
  set(LOG "${LOG}.tmp")
elseif(NOT EXISTS "${LOG}")
  return()
endif()
file(STRINGS "${LOG}" lines)
set(name "")
set(said "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Test: (.*)$")
    set(name "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^skipped: (.*)$" AND NOT name STREQUAL "")
    string(APPEND said "  ${name}: ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT said STREQUAL "")
  message("Skipped, and why:\n${said}")
endif()
