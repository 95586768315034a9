// ZENTManager: the staff's administration program.
#include "manager/shell/Driverlogs.h"
#include "manager/shell/Winmain.h"

// Each screen library puts its screens into the main window's factory.
#include "manager/content/Registercontent.h"
#include "manager/exchange/Registerexchange.h"
#include "manager/people/Registerpeople.h"
#include "manager/reports/Registerreports.h"
#include "manager/tablet/Registertablet.h"

int main(int argc, char** argv) {
    // Before anything asks the ODBC driver manager, which reads its folder once.
    manager::KeepDriverLogsOff();
    manager::RegisterPeopleScreens();
    manager::RegisterContentScreens();
    manager::RegisterReportScreens();
    manager::RegisterExchangeScreens();
    manager::RegisterTabletScreens();
    return manager::WinMain(argc, argv);
}
