# Content stores, reading-text copies and the vertical-writing labels.
add_executable(client_content_tests
  ${CMAKE_CURRENT_LIST_DIR}/test_contentstores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_readingcopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_ondokulabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_labeltate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_contentmain.cpp
)
target_link_libraries(client_content_tests PRIVATE client_stores client_textlabels
  GTest::gtest Threads::Threads)
  target_sources(client_content_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_readingcopy_db.cpp)
  target_link_libraries(client_content_tests PRIVATE client_readingcopy testsupport)
solvane_discover_tests(client_content_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The content generator's own check of the kana-picking texts.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME content.MakeContentRefusesPunctuationOrSmallKanaAtAColumnHead
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_content_test.py)
