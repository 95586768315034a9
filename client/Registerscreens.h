#pragma once
// Puts the client's login, menus and user selection into the screen registry.
namespace client {

void RegisterClientScreens();

}  // namespace client
