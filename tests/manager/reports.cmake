# The printed reports: date arithmetic, the three reports, their dialogs and preview.
solvane_add_test(manager_reports_tests
  SOURCES main.cpp ManagerEnv.cpp test_datecalc.cpp test_reports.cpp test_japanese.cpp
  LIBRARIES manager_reports testsupport Qt6::Widgets Qt6::Test Qt6::PrintSupport)
