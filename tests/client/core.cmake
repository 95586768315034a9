# The client frame: data objects, components, screen framework, main window, entry.
add_executable(client_core_tests
  ${CMAKE_CURRENT_LIST_DIR}/core_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_helpers.h
  ${CMAKE_CURRENT_LIST_DIR}/core_testscreens.h
  ${CMAKE_CURRENT_LIST_DIR}/core_test_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_test_content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_test_components.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_test_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_test_main.cpp
)
target_link_libraries(client_core_tests PRIVATE client_core personinput Qt6::Test GTest::gtest
  PkgConfig::SQLITE3)
# The platform tests build the helper that holds a lock from another process.
set(CLIENT_CORE_LOCK_HELPER $<TARGET_FILE:platform_lock_helper>)
target_compile_definitions(client_core_tests PRIVATE
  LOCK_HELPER_PATH="${CLIENT_CORE_LOCK_HELPER}"
  ZENTCLIENT_PATH="$<TARGET_FILE:ZENTClient>"
  HOLM_PATH="$<TARGET_FILE:HOLM>"
  SOLVANE_RESOURCES_DIR="${SOLVANE_RESOURCES_DIR}")
add_dependencies(client_core_tests ZENTClient HOLM)
# The picture runs only on the sized screens of its own entries below.
solvane_discover_tests(client_core_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-MainWindowPicture.*"
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The main window maximised on screens of the two sizes it is made for.
foreach(size 1024x768 1280x800)
  add_test(NAME MainWindowPicture.At${size}
    COMMAND client_core_tests --gtest_filter=MainWindowPicture.MaximisedOnTheScreen)
  set_tests_properties(MainWindowPicture.At${size} PROPERTIES ${SOLVANE_SKIP_PROPERTIES} ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/core-offscreen-${size}.json;SOLVANE_PNG_OUT=/tmp/client-core-main-${size}.png")
endforeach()

# The seeded trainings against the catalogue, on the real server.
  target_sources(client_core_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/core_test_seed.cpp)
  target_link_libraries(client_core_tests PRIVATE testsupport)

# The one run-value rule, against the catalogue's score modes.
solvane_add_test(run_values_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_runvalues.cpp
  LIBRARIES run_values client_model GTest::gtest_main)
