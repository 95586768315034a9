#pragma once
// Puts the exercise screens and the training-menu run into the screen registry.
namespace client {

void RegisterExerciseScreens();

}  // namespace client
