#pragma once
// The manager's screens, each library's put into the main window's factory: what the program
// registers at its start, and so what a test that walks every screen registers too.
namespace manager {
void RegisterManagerScreens();
}
