# The one-user exchange file, and the inputs the fuzz target once failed on
# (scripts/fuzz-exchange runs that target; it is not built here).
solvane_add_test(manager_exchange_tests
  SOURCES main.cpp exchange/exchange_test_file.cpp exchange/exchange_test_fuzzinputs.cpp
  LIBRARIES manager_exchange_data Qt6::Widgets
  DEFINITIONS SOLVANE_FUZZ_INPUTS="${CMAKE_CURRENT_SOURCE_DIR}/exchange/fuzz/inputs")

# The data-transfer screen: export, reading and import on the real database.
solvane_add_test(manager_exchange_screen_tests
  SOURCES main.cpp ManagerEnv.cpp exchange/exchange_test_export.cpp
          exchange/exchange_test_import.cpp exchange/exchange_test_pictures.cpp
  LIBRARIES manager_exchange manager_content testsupport personinput Qt6::Widgets Qt6::Test)

# The import and the training clients' own save of runs for one patient at once.
solvane_add_test(manager_exchange_lock_tests
  SOURCES main.cpp ManagerEnv.cpp exchange/exchange_test_lock.cpp
  LIBRARIES manager_exchange client_data testsupport Qt6::Widgets Threads::Threads)
