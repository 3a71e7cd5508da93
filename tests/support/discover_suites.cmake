# Run once a test program is built (cmake -P): lists its tests and writes its CTest entries. Each test
# suite is one entry, "<program>:<suite>", that runs the suite's tests in one process: most suites are a
# few short tests, and starting a test program (loading Qt's libraries) costs more than running one of
# them. The suites named in SPLIT (long tests) get one entry per test instead, "<suite>.<test>", so that
# they spread over the processors.
#
# Arguments (-D): PROGRAM (the program's file), TARGET (its name), SPLIT (the suites kept one entry per
# test, ':'-separated), RUNNER (run_suite.sh), WORKING_DIR, OUT (the file of CTest commands to write).

cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${PROGRAM} failed (${result}):\n${listing}")
endif()

string(REPLACE ":" ";" SPLIT "${SPLIT}")
set(script "")
set(properties "WORKING_DIRECTORY [==[${WORKING_DIR}]==] ENVIRONMENT QT_QPA_PLATFORM=offscreen SKIP_RETURN_CODE 77")
macro(add_entry name filter)
  string(APPEND script "add_test([==[${name}]==] /bin/sh [==[${RUNNER}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n")
  string(REPLACE ";" " " extra "${ARGN}")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${properties} ${extra})\n")
endmacro()

# Suites are the lines that do not start with blanks ("Suite." or "Suite.  # TypeParam = ..."); tests are
# the lines below them ("  Test" or "  Test/0  # GetParam() = ..."). Parameterised and typed suites hold
# a '/' ("Instance/Suite", "Suite/0"): each is a suite of its own. Tests named DISABLED_ (or in a suite so
# named) are listed but not run: a suite's filter leaves them out, and their own entries are disabled.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  +([^ ]+)")
    if(suite STREQUAL "")
      continue()
    endif()
    set(test "${CMAKE_MATCH_1}")
    set(disabled FALSE)
    if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
      set(disabled TRUE)
    endif()
    if(suite IN_LIST SPLIT)
      # A hang fails within minutes: the slowest test takes well under one on a loaded machine. Started
      # before the suites (COST), so that the long tests do not end the run alone.
      add_entry("${suite}.${test}" "${suite}.${test}" TIMEOUT 180 COST 100 LABELS long DISABLED ${disabled})
    elseif(NOT disabled)
      math(EXPR "count_${suite}" "${count_${suite}} + 1")
    endif()
  elseif(line MATCHES "^([^ #]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite IN_LIST SPLIT)
      list(APPEND split_found "${suite}")
    elseif(NOT suite IN_LIST suites)
      list(APPEND suites "${suite}")
      set("count_${suite}" 0)
    endif()
  else()
    set(suite "") # anything else the program printed
  endif()
endforeach()

foreach(suite IN LISTS SPLIT)
  if(NOT suite IN_LIST split_found)
    message(FATAL_ERROR "${TARGET} has no test suite ${suite} (named to be run one entry per test)")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  set(count ${count_${suite}})
  # A hang fails within minutes: three minutes for a suite, a second more for every test past 60.
  set(limit 180)
  if(count GREATER 60)
    math(EXPR limit "120 + ${count}")
  endif()
  set(disabled FALSE)
  if(count EQUAL 0)
    set(disabled TRUE)
  endif()
  add_entry("${TARGET}:${suite}" "${suite}.*" TIMEOUT ${limit} LABELS suite DISABLED ${disabled})
endforeach()
file(WRITE "${OUT}" "${script}")
