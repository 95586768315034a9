# Template cache and enrolment screen, with the simulated reader.
  add_executable(client_finger_tests
    ${CMAKE_CURRENT_LIST_DIR}/finger_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finger_test_dbfinger.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finger_test_fingerholder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finger_test_formfingersetup.cpp
  )
  target_link_libraries(client_finger_tests PRIVATE client_finger client_dbfinger client_data
    FingerSdk testsupport personinput Qt6::Test GTest::gtest)
  target_compile_definitions(client_finger_tests PRIVATE SOLVANE_RESOURCES_DIR="${SOLVANE_RESOURCES_DIR}")
  solvane_discover_tests(client_finger_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT "SOLVANE_FINGER_READER_DIR=")

# A patient logs in at the login screen by a presented finger.
  add_executable(client_finger_login_tests
    ${CMAKE_CURRENT_LIST_DIR}/finger_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finger_test_login.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finger_test_folder.cpp
  )
  target_link_libraries(client_finger_login_tests PRIVATE client_screens client_finger exercises_client
    client_dbfinger FingerSdk testsupport personinput Qt6::Test GTest::gtest PkgConfig::SQLITE3)
  target_compile_definitions(client_finger_login_tests PRIVATE SOLVANE_RESOURCES_DIR="${SOLVANE_RESOURCES_DIR}")
  # FingerFolder runs only in its own entry below, which names the folder.
  solvane_discover_tests(client_finger_login_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-FingerFolder.*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT "SOLVANE_FINGER_READER_DIR=")
# The reader driven through its folder alone, named as scripts/run names it.
  add_test(NAME FingerFolder.ThroughTheReaderFolder
    COMMAND client_finger_login_tests --gtest_filter=FingerFolder.*)
  set_tests_properties(FingerFolder.ThroughTheReaderFolder PROPERTIES ${SOLVANE_SKIP_PROPERTIES} ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;SOLVANE_FINGER_READER_DIR=${CMAKE_CURRENT_BINARY_DIR}/finger-reader-folder")
