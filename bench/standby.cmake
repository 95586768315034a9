# How far the standby is behind while 32 simulated clients save continuously. Needs a server with
# a standby attached (the failover engine's pair, made by the administration program); built, never run by the tests.
  add_executable(bench_standby_lag ${CMAKE_CURRENT_LIST_DIR}/standby_lag.cpp)
  target_link_libraries(bench_standby_lag PRIVATE serverlink benchmark::benchmark PkgConfig::LIBPQ)
# A save waiting for the standby against one that does not, and the server machine's power cut
# until the first save on the standby, on the engine's three machines in namespaces (root).
# Built, never run by the tests.
  add_executable(bench_standby ${CMAKE_CURRENT_LIST_DIR}/standby.cpp)
  target_link_libraries(bench_standby PRIVATE client_data enginemachines benchmark::benchmark
    PkgConfig::LIBPQ)
  add_dependencies(bench_standby solvane-admin solvane-hashpw)
