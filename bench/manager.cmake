# The manager's person list over ODBC (needs the server that scripts/test starts).
# The shared folder sits beside the project root (../shared from the root).
get_filename_component(_solvane_shared_tools "${CMAKE_CURRENT_LIST_DIR}/../../shared/tools" ABSOLUTE)
set(SOLVANE_BULK_HISTORY_SQL "${_solvane_shared_tools}/bulk-history.sql" CACHE FILEPATH
    "The bulk data script the benchmarks fill their database with")
if(CMAKE_SCRIPT_MODE_FILE)
  return()  # included by the path test only for the setting above
endif()
add_executable(bench_manager ${CMAKE_CURRENT_LIST_DIR}/bench_manager.cpp)
target_link_libraries(bench_manager PRIVATE manager_odbc testsupport benchmark::benchmark)
target_compile_definitions(bench_manager PRIVATE
  SOLVANE_BULK_HISTORY_SQL="${SOLVANE_BULK_HISTORY_SQL}")
add_test(NAME bench_finds_bulk_tool_beside_the_checkout
  COMMAND ${CMAKE_COMMAND} -DBENCH_PART=${CMAKE_CURRENT_LIST_FILE}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/bulk_tool_path
          -P ${CMAKE_SOURCE_DIR}/tests/bench/bulk_tool_path.cmake)
