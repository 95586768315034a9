// ZENTManager: the staff's administration program.
#include "manager/shell/Winmain.h"

// Each screen library that is built in puts its screens into the main window's factory.
#include "manager/people/Registerpeople.h"

int main(int argc, char** argv) {
    manager::RegisterPeopleScreens();
    return manager::WinMain(argc, argv);
}
