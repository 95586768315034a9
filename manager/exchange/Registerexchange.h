#pragma once
// Puts the data-transfer screen into the main window's factory.
namespace manager {
void RegisterExchangeScreens();
}
