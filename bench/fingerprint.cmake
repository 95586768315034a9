# Identification against a local template database of many enrolled users.
  add_executable(bench_fingerprint ${CMAKE_CURRENT_LIST_DIR}/fingerprint_identify.cpp)
  target_link_libraries(bench_fingerprint PRIVATE Fingrel FingerSdk benchmark::benchmark)
# One look at the reader's folder (the simulated reader) of many entries.
  add_executable(bench_reader_folder ${CMAKE_CURRENT_LIST_DIR}/fingerprint_readerfolder.cpp)
  target_link_libraries(bench_reader_folder PRIVATE FingerSdk benchmark::benchmark)
