# The people screens: institutions, users, staff, the karte, its dialogs and
# graphs, and the fingerprint enrolment dialog with the simulated reader.
solvane_add_test(manager_people_tests
  SOURCES main.cpp ManagerEnv.cpp test_peopletext.cpp test_listparts.cpp test_homesetup.cpp
          test_usersetup.cpp test_karte.cpp test_chart.cpp people_test_fingersetup.cpp test_serverrestart.cpp test_liststyle.cpp
          test_storedrows.cpp
  LIBRARIES manager_people manager_content testsupport personinput Qt6::Widgets Qt6::Test
  # Pictures for a developer to look at, asserting nothing: run by hand with SOLVANE_PNG_DIR.
  NOT_LISTED KarteTest.PicturesOfTheScreens)
