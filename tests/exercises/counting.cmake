# The counting and arithmetic exercises: their game cores and their screens.
if(TARGET exercises_counting)
  add_executable(exercises_counting_tests
    main.cpp
    test_countingcore.cpp
    test_countingplay.cpp
  )
  target_link_libraries(exercises_counting_tests PRIVATE exercises_counting testsupport Qt6::Test GTest::gtest)
  gtest_discover_tests(exercises_counting_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
