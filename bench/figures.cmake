# The card shuffle's animation: how late each step runs after the moment its
# one-shot timer was due, over whole questions. Built, never run by the tests.
add_executable(bench_nezumidoko ${CMAKE_CURRENT_LIST_DIR}/nezumidoko.cpp)
target_link_libraries(bench_nezumidoko PRIVATE exercises_core platform benchmark::benchmark)
