# Building and rendering the printed reports over five years of one user's history.
add_executable(bench_reports ${CMAKE_CURRENT_LIST_DIR}/bench_reports.cpp)
target_link_libraries(bench_reports PRIVATE manager_reports testsupport benchmark::benchmark)
