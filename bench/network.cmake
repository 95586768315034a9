# TLS against plain TCP for a save and the top five, and 100 clients saving at once through one
# server. Built, never run by the tests.
  add_executable(bench_network ${CMAKE_CURRENT_LIST_DIR}/network.cpp)
  target_link_libraries(bench_network PRIVATE client_data serverlink benchmark::benchmark PkgConfig::LIBPQ)
