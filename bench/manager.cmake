# The manager's person list over ODBC (needs the server that scripts/test starts).
set(SOLVANE_BULK_HISTORY_SQL "/work/shared/tools/bulk-history.sql" CACHE FILEPATH
    "The bulk data script the benchmarks fill their database with")
  add_executable(bench_manager ${CMAKE_CURRENT_LIST_DIR}/bench_manager.cpp)
  target_link_libraries(bench_manager PRIVATE manager_odbc testsupport benchmark::benchmark)
  target_compile_definitions(bench_manager PRIVATE
    SOLVANE_BULK_HISTORY_SQL="${SOLVANE_BULK_HISTORY_SQL}")
