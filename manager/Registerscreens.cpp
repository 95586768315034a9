/*
 * Runs the registration function of each screen library in turn; a library whose call is absent
 * here gets no screens from this function.
 */
#include "manager/Registerscreens.h"

#include "manager/content/Registercontent.h"
#include "manager/exchange/Registerexchange.h"
#include "manager/people/Registerpeople.h"
#include "manager/reports/Registerreports.h"
#include "manager/tablet/Registertablet.h"

namespace manager {

void RegisterManagerScreens() {
    RegisterPeopleScreens();
    RegisterContentScreens();
    RegisterReportScreens();
    RegisterExchangeScreens();
    RegisterTabletScreens();
}

}  // namespace manager
