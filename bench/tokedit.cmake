# Tokedit: opening a file of 5 MB and 1,200,000 lines, and the longest the
# window waits between two turns of its loop meanwhile. Built, never run by the tests.
add_executable(bench_tokedit ${CMAKE_CURRENT_LIST_DIR}/tokedit.cpp)
target_link_libraries(bench_tokedit PRIVATE texteditor platform benchmark::benchmark)
