# solvane_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [DEFINITIONS <defs...>])
# A GoogleTest program whose cases CTest runs one by one, GUI cases offscreen.
# The sources bring their own main (a Q(Gui)Application where Qt needs one)
# unless GTest::gtest_main is among the libraries.
function(solvane_add_test name)
  cmake_parse_arguments(TEST "" "" "SOURCES;LIBRARIES;DEFINITIONS" ${ARGN})
  if(NOT TEST_SOURCES)
    message(FATAL_ERROR "solvane_add_test(${name}): no SOURCES")
  endif()
  add_executable(${name} ${TEST_SOURCES})
  target_link_libraries(${name} PRIVATE ${TEST_LIBRARIES} GTest::gtest)
  if(TEST_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${TEST_DEFINITIONS})
  endif()
  # Each case carries its program's name as a label: ctest -L exercises_ runs those programs.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name})
endfunction()
