# Figure and position memory exercises: the card shuffle, same figure, next
# figure, symbol position and appearance order.
add_library(exercises_figures_core STATIC
  core/FigurePaint.cpp
  core/NezumiDoko.cpp
  core/NezumiDokoAnimator.cpp
  core/OnajiZukei.cpp
  core/ZukeiNext.cpp
  core/ZukeiPos.cpp
  core/ZukeiJun.cpp
)
target_link_libraries(exercises_figures_core PUBLIC exercises_core)
