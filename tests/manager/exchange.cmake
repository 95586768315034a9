# The one-user exchange file.
if(TARGET manager_exchange_file)
  add_executable(manager_exchange_tests
    main.cpp
    exchange/exchange_test_file.cpp
  )
  target_link_libraries(manager_exchange_tests PRIVATE manager_exchange_file GTest::gtest Qt6::Widgets)
  gtest_discover_tests(manager_exchange_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
