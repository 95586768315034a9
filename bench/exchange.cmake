# Export and import of one patient with 100,000 runs, against COPY of the same rows; and through the
# screen, how long the window's thread ever stands still meanwhile.
add_executable(bench_exchange ${CMAKE_CURRENT_LIST_DIR}/bench_exchange.cpp)
target_link_libraries(bench_exchange PRIVATE manager_exchange testsupport benchmark::benchmark
                      Qt6::Widgets)
