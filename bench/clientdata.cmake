# Saving a run and reading the top five through the client's data module, against the same two
# statements issued directly with libpq prepared statements. Built, never run by the tests.
  add_executable(bench_clientdata ${CMAKE_CURRENT_LIST_DIR}/clientdata.cpp)
  target_link_libraries(bench_clientdata PRIVATE client_data benchmark::benchmark PkgConfig::LIBPQ)
