// ZENTManager: the staff's administration program.
#include "manager/shell/Winmain.h"

// Each screen library that is built in puts its screens into the main window's factory.
#ifdef SOLVANE_HAVE_MANAGER_PEOPLE
#include "manager/people/Registerpeople.h"
#endif
#ifdef SOLVANE_HAVE_MANAGER_CONTENT
#include "manager/content/Registercontent.h"
#endif
#ifdef SOLVANE_HAVE_MANAGER_REPORTS
#include "manager/reports/Registerreports.h"
#endif
#ifdef SOLVANE_HAVE_MANAGER_EXCHANGE
#include "manager/exchange/Registerexchange.h"
#endif

int main(int argc, char** argv) {
#ifdef SOLVANE_HAVE_MANAGER_PEOPLE
    manager::RegisterPeopleScreens();
#endif
#ifdef SOLVANE_HAVE_MANAGER_CONTENT
    manager::RegisterContentScreens();
#endif
#ifdef SOLVANE_HAVE_MANAGER_REPORTS
    manager::RegisterReportScreens();
#endif
#ifdef SOLVANE_HAVE_MANAGER_EXCHANGE
    manager::RegisterExchangeScreens();
#endif
    return manager::WinMain(argc, argv);
}
