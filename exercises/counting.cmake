# Counting and arithmetic exercises: Count the circles, Count to one hundred,
# the arithmetic drills and the hundred-cell calculation.
add_library(exercises_counting_core STATIC
  core/MaruKazoe.cpp
  core/Kazoe100.cpp
  core/CalcDrill.cpp
  core/Calc100Masu.cpp
)
target_link_libraries(exercises_counting_core PUBLIC exercises_core)

if(TARGET exercises_client)
  add_library(exercises_counting STATIC
    _formplaymarukazoe.cpp
    _formplay100kazoe.cpp
    _formplaycalcbase.cpp
    _formplaycalc3taku.cpp
    _formplaycalcanzan.cpp
    _formplaycalc100masu.cpp
    Registercounting.cpp
    Countingparts.cpp
    ../resources/exercises/counting/counting.qrc
  )
  target_link_libraries(exercises_counting PUBLIC exercises_counting_core exercises_client)
endif()
