# Template cache and enrolment screen, with the simulated reader.
  add_executable(client_finger_tests
    ${CMAKE_CURRENT_LIST_DIR}/finger_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finger_test_dbfinger.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finger_test_formfingersetup.cpp
  )
  target_link_libraries(client_finger_tests PRIVATE client_finger client_dbfinger client_data
    FingerSdk testsupport Qt6::Test GTest::gtest)
  gtest_discover_tests(client_finger_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SOLVANE_FINGER_READER_DIR=")

# A patient logs in at the login screen by a presented finger.
  add_executable(client_finger_login_tests
    ${CMAKE_CURRENT_LIST_DIR}/finger_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finger_test_login.cpp
  )
  target_link_libraries(client_finger_login_tests PRIVATE client_screens exercises_client client_dbfinger
    FingerSdk testsupport Qt6::Test GTest::gtest PkgConfig::SQLITE3)
  gtest_discover_tests(client_finger_login_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SOLVANE_FINGER_READER_DIR=")
