# Reading texts: laying out a long text and painting one page. Built, never
# run by the tests.
add_executable(bench_ondoku ${CMAKE_CURRENT_LIST_DIR}/ondoku.cpp)
target_link_libraries(bench_ondoku PRIVATE client_textlabels platform benchmark::benchmark)
