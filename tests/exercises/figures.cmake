# The figure and position memory exercises: their game cores.
if(TARGET exercises_figures_core)
  add_executable(exercises_figures_tests
    main.cpp
    test_figurescore.cpp
  )
  target_link_libraries(exercises_figures_tests PRIVATE exercises_figures_core client_components GTest::gtest)
  gtest_discover_tests(exercises_figures_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
