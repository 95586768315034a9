# The printed reports: date arithmetic, the three reports, their dialogs and preview.
solvane_add_test(manager_reports_tests
  SOURCES main.cpp ManagerEnv.cpp test_datecalc.cpp test_reports.cpp test_japanese.cpp
          test_reportages.cpp
  LIBRARIES manager_reports manager_content testsupport personinput Qt6::Widgets Qt6::Test Qt6::PrintSupport
            Cups::Cups)
# The limited text fields of every manager screen and the dialogs they open, found by walking
# the screens of the main window's factory; the progress report's comment; 戻る over every form.
solvane_add_test(manager_fields_tests
  SOURCES main.cpp ManagerEnv.cpp test_fieldwalk.cpp test_limitedfields.cpp test_leaving.cpp
  LIBRARIES manager_screens testsupport personinput Qt6::Widgets Qt6::Test
            Qt6::PrintSupport)
