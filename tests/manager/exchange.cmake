# The one-user exchange file.
solvane_add_test(manager_exchange_tests
  SOURCES main.cpp exchange/exchange_test_file.cpp
  LIBRARIES manager_exchange_file Qt6::Widgets)

# The data-transfer screen: export, reading and import on the real database.
solvane_add_test(manager_exchange_screen_tests
  SOURCES main.cpp ManagerEnv.cpp exchange/exchange_test_export.cpp
          exchange/exchange_test_pictures.cpp
  LIBRARIES manager_exchange testsupport Qt6::Widgets Qt6::Test)
