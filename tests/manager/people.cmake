# The people screens: institutions, users, staff, the karte, its dialogs and graphs.
if(TARGET manager_people)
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
endif()

# The fingerprint enrolment dialog, with the simulated reader.
if(TARGET manager_people AND TARGET client_dbfinger AND EXISTS ${CMAKE_SOURCE_DIR}/manager/people/_dlgfingersetup.cpp)
  target_sources(manager_people_tests PRIVATE people_test_fingersetup.cpp)
endif()
