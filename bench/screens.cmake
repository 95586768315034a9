# The training road: a touch on a menu button to the exercise's first page, and
# the last correct touch to the result page with its ranking. Built, never run
# by the tests; with PGHOST/PGPORT/PGPASSFILE/SOLVANE_PG_TEMPLATE set (as
# scripts/test sets them) the ranking is read from a fresh database.
  add_executable(bench_screens ${CMAKE_CURRENT_LIST_DIR}/screens.cpp)
  target_link_libraries(bench_screens PRIVATE client_screens exercises_client testsupport benchmark::benchmark)
