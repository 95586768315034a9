# CP932 conversion throughput.
  add_executable(bench_cp932 ${CMAKE_CURRENT_LIST_DIR}/bench_cp932.cpp)
  target_link_libraries(bench_cp932 PRIVATE platform benchmark::benchmark)
