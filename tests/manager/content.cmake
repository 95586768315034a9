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

# Through the shared database to the training client: a composed menu runs on
# it, a registered reading text is copied by it.
if(TARGET manager_content AND TARGET client_screens AND TARGET exercises_client)
  add_executable(manager_content_client_tests
    ${CMAKE_SOURCE_DIR}/tests/client/screens_main.cpp
    ManagerEnv.cpp
    content/content_e2e_client.cpp
  )
  target_link_libraries(manager_content_client_tests PRIVATE manager_content client_screens exercises_client
                        testsupport GTest::gtest Qt6::Widgets Qt6::Test PkgConfig::SQLITE3)
  gtest_discover_tests(manager_content_client_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
