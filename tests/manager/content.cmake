# The training-content screens: menus, items, the default-menu picker,
# reading texts and the written-test options.
solvane_add_test(manager_content_tests
  SOURCES main.cpp ManagerEnv.cpp content/content_test_menus.cpp content/content_test_itemdialog.cpp
          content/content_test_readingtext.cpp content/content_test_option.cpp
          content/content_test_pictures.cpp
  LIBRARIES manager_content testsupport personinput Qt6::Widgets Qt6::Test)

# Through the shared database to the training client: a composed menu runs on
# it, a registered reading text is copied by it.
solvane_add_test(manager_content_client_tests
  SOURCES ${CMAKE_SOURCE_DIR}/tests/client/screens_main.cpp ManagerEnv.cpp content/content_e2e_client.cpp
  LIBRARIES manager_content client_screens exercises_client testsupport personinput Qt6::Widgets
            Qt6::Test PkgConfig::SQLITE3)
