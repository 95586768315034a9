# One text rule end to end: manager, the client's SJIS connection and the exchange file.
solvane_add_test(manager_text_tests
  SOURCES main.cpp ManagerEnv.cpp test_textroundtrip.cpp
  LIBRARIES manager_exchange client_data testsupport personinput Qt6::Widgets Qt6::Test)
