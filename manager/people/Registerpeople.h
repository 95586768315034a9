#pragma once
// Puts the people screens into the main window's factory.
namespace manager {
void RegisterPeopleScreens();
}
