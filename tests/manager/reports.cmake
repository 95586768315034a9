# The printed reports: date arithmetic, the three reports, their dialogs and preview.
if(TARGET manager_reports)
  add_executable(manager_reports_tests
    main.cpp
    ManagerEnv.cpp
    test_datecalc.cpp
    test_reports.cpp
  )
  target_link_libraries(manager_reports_tests PRIVATE manager_reports testsupport GTest::gtest Qt6::Widgets Qt6::Test)
  gtest_discover_tests(manager_reports_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
