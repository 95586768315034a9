#pragma once
// Puts the counting and arithmetic exercises into the screen registry.
namespace client {

void RegisterCountingScreens();

}  // namespace client
