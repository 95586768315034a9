# Export and import of one patient with 100,000 runs, against COPY of the same rows.
add_executable(bench_exchange ${CMAKE_CURRENT_LIST_DIR}/bench_exchange.cpp)
target_link_libraries(bench_exchange PRIVATE manager_exchange_data testsupport benchmark::benchmark
                      Qt6::Core)
