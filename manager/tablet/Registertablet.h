#pragma once
// Puts the screen that brings a tablet's records back into the main window's factory.
namespace manager {
void RegisterTabletScreens();
}
