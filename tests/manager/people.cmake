# The people screens: institutions, users, staff, the karte, its dialogs and graphs.
  add_executable(manager_people_tests
    main.cpp
    ManagerEnv.cpp
    test_peopletext.cpp
    test_listparts.cpp
    test_homesetup.cpp
    test_usersetup.cpp
    test_karte.cpp
  )
  target_link_libraries(manager_people_tests PRIVATE manager_people testsupport GTest::gtest Qt6::Widgets Qt6::Test)
  gtest_discover_tests(manager_people_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The fingerprint enrolment dialog, with the simulated reader.
  target_sources(manager_people_tests PRIVATE people_test_fingersetup.cpp)
