# The printed reports: date arithmetic, the three reports, their dialogs and preview;
# and the limited text fields of every manager screen, which need the content screens too.
solvane_add_test(manager_reports_tests
  SOURCES main.cpp ManagerEnv.cpp test_datecalc.cpp test_reports.cpp test_japanese.cpp
          test_limitedfields.cpp
  LIBRARIES manager_reports manager_content testsupport Qt6::Widgets Qt6::Test Qt6::PrintSupport)
