// ZENTManager: the staff's administration program.
#include "manager/Registerscreens.h"
#include "manager/shell/Winmain.h"

int main(int argc, char** argv) {
    // Each screen library puts its screens into the main window's factory.
    manager::RegisterManagerScreens();
    return manager::WinMain(argc, argv);
}
