# The training-content screens: menus, items, the default-menu picker,
# reading texts and the written-test options.
if(TARGET manager_content)
  add_executable(manager_content_tests
    main.cpp
    ManagerEnv.cpp
    content/content_test_menus.cpp
    content/content_test_itemdialog.cpp
    content/content_test_readingtext.cpp
    content/content_test_option.cpp
    content/content_test_pictures.cpp
  )
  target_link_libraries(manager_content_tests PRIVATE manager_content testsupport GTest::gtest Qt6::Widgets Qt6::Test)
  gtest_discover_tests(manager_content_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
