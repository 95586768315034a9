# The client frame: opening and closing a screen, and start-up to the main
# window shown. Built, never run by the tests.
  add_executable(bench_client ${CMAKE_CURRENT_LIST_DIR}/client.cpp)
  target_link_libraries(bench_client PRIVATE client_core benchmark::benchmark)
    # Start-up with the real login screen.
    target_link_libraries(bench_client PRIVATE client_screens)
    target_compile_definitions(bench_client PRIVATE SOLVANE_BENCH_REAL_SCREENS)
