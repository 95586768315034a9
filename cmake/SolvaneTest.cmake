# solvane_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [DEFINITIONS <defs...>]
#                  [PROCESSORS <n>] [TIMEOUT <seconds>] [RESOURCE_LOCK <name>]
#                  [NOT_LISTED <patterns...>] [SCREEN <offscreen configuration file>])
# A GoogleTest program whose cases CTest runs one by one, GUI cases offscreen.
# The sources bring their own main (a Q(Gui)Application where Qt needs one)
# unless GTest::gtest_main is among the libraries. PROCESSORS: how many of ctest's slots each
# case takes (cases that run whole machines in namespaces leave the rest of the suite room);
# TIMEOUT: each case's own limit, for those that wait on whole machines (ctest's default else);
# RESOURCE_LOCK: cases that hold it run one at a time (whole machines that must not starve each
# other of the processor); NOT_LISTED: cases (gtest filter patterns) that other cases or entries of
# their own run, or a developer by hand; left out of ctest's list so they never show as skips;
# SCREEN: the offscreen screen the cases run on, for windows larger than its default 800×800.
function(solvane_add_test name)
  cmake_parse_arguments(TEST "" "PROCESSORS;TIMEOUT;RESOURCE_LOCK;SCREEN" "SOURCES;LIBRARIES;DEFINITIONS;NOT_LISTED" ${ARGN})
  if(NOT TEST_PROCESSORS)
    set(TEST_PROCESSORS 1)
  endif()
  set(extra)
  if(TEST_TIMEOUT)
    list(APPEND extra TIMEOUT ${TEST_TIMEOUT})
  endif()
  if(TEST_RESOURCE_LOCK)
    list(APPEND extra RESOURCE_LOCK ${TEST_RESOURCE_LOCK})
  endif()
  if(NOT TEST_SOURCES)
    message(FATAL_ERROR "solvane_add_test(${name}): no SOURCES")
  endif()
  add_executable(${name} ${TEST_SOURCES})
  target_link_libraries(${name} PRIVATE ${TEST_LIBRARIES} GTest::gtest)
  if(TEST_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${TEST_DEFINITIONS})
  endif()
  set(filter)
  if(TEST_NOT_LISTED)
    list(JOIN TEST_NOT_LISTED ":" left_out)
    set(filter TEST_FILTER "-${left_out}")
  endif()
  set(platform offscreen)
  if(TEST_SCREEN)
    set(platform "offscreen:configfile=${TEST_SCREEN}")
  endif()
  # Each case carries its program's name as a label: ctest -L exercises_ runs those programs.
  solvane_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" LABELS ${name} PROCESSORS ${TEST_PROCESSORS}
      ${extra})
endfunction()

# gtest_discover_tests(<target> ...) for every test program, its PROPERTIES (when given) last.
# A skip is the program's exit code (tests/support/Skipcode.cpp, linked in here), never gtest's
# "[  SKIPPED ]" text, which it prints also for a case whose suite failed to set up: the listing
# runs through our script, which takes CMake's text rule out (a later property only adds to it).
# The script's variable is GoogleTest.cmake's own; the suite's skip-code test finds any case that
# still has a text rule.
set(_GOOGLETEST_DISCOVER_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SolvaneDiscoverTests.cmake)
set(SOLVANE_SKIP_PROPERTIES SKIP_RETURN_CODE 77)
function(solvane_discover_tests target)
  target_link_libraries(${target} PRIVATE skipcode)
  if("PROPERTIES" IN_LIST ARGN)
    gtest_discover_tests(${target} ${ARGN} ${SOLVANE_SKIP_PROPERTIES})
  else()
    gtest_discover_tests(${target} ${ARGN} PROPERTIES ${SOLVANE_SKIP_PROPERTIES})
  endif()
endfunction()
