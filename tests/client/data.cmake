# Drivers and data module against the real PostgreSQL server and a real tablet file.
add_executable(client_data_tests
  ${CMAKE_CURRENT_LIST_DIR}/test_sqlrewrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_drivers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_datamodule.cpp
)
target_link_libraries(client_data_tests PRIVATE client_data testsupport GTest::gtest GTest::gtest_main Threads::Threads)
# Many writers saving thousands of runs take minutes on a busy machine.
solvane_discover_tests(client_data_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 1800)
