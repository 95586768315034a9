# The client's main road (login, menus, training run) on the real server and the tablet file.
  add_executable(client_screens_tests
    ${CMAKE_CURRENT_LIST_DIR}/screens_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/screens_test_road.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens_test_staff.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens_test_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens_test_tablet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens_test_ending.cpp
  )
  # The ending tests close the child's window as a window manager does (xcb).
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(client_screens_tests PRIVATE client_screens exercises_client testsupport personinput Qt6::Test
                        GTest::gtest PkgConfig::SQLITE3 PkgConfig::XCB Threads::Threads)
  solvane_discover_tests(client_screens_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The client in a process of its own, ended from outside by the ending tests.
add_executable(client_session_child ${CMAKE_CURRENT_LIST_DIR}/session_child.cpp)
target_link_libraries(client_session_child PRIVATE client_screens exercises_client testsupport personinput Qt6::Test
                      GTest::gtest PkgConfig::SQLITE3 Threads::Threads)
target_compile_definitions(client_screens_tests PRIVATE
  SESSION_CHILD_PATH="$<TARGET_FILE:client_session_child>")
add_dependencies(client_screens_tests client_session_child)
