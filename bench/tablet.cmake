# A tablet file of 100,000 runs previewed and brought in through the screen: how long the
# window's thread ever stands still while the worker reads, checks and stores.
add_executable(bench_tablet ${CMAKE_CURRENT_LIST_DIR}/bench_tablet.cpp)
target_link_libraries(bench_tablet PRIVATE manager_tablet manager_exchange testsupport benchmark::benchmark
                      PkgConfig::SQLITE3 Qt6::Widgets)
