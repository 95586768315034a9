# The one-user exchange file.
solvane_add_test(manager_exchange_tests
  SOURCES main.cpp exchange/exchange_test_file.cpp
  LIBRARIES manager_exchange_file Qt6::Widgets)
