// ZENTManager: the staff's administration program.
#include "manager/shell/Winmain.h"

int main(int argc, char** argv) { return manager::WinMain(argc, argv); }
