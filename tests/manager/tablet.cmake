# Bringing a tablet's records back: the screen and its data on the real database.
solvane_add_test(manager_tablet_tests
  SOURCES main.cpp ManagerEnv.cpp tablet/tablet_test_import.cpp
  LIBRARIES manager_tablet client_data testsupport personinput Qt6::Widgets Qt6::Test PkgConfig::SQLITE3
            Threads::Threads)
