#pragma once
// Each exercise of the stand-alone configuration registers its screen here.
namespace holm {

void RegisterExerciseScreens();

}  // namespace holm
