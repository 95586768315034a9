#pragma once
// Puts the training-content screens into the main window's factory and the
// menu editor into the user screen's "指導内容" tab.
namespace manager {
void RegisterContentScreens();
}
