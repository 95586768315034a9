#include "manager/exchange/Registerexchange.h"

#include "manager/exchange/_formexchange.h"
#include "manager/shell/Childforminfo.h"

namespace manager {

void RegisterExchangeScreens() {
    RegisterChildForm(cfkExchange, [](QWidget* owner, IMainForm*, const QString&) -> TFormBase* {
        return new TFormExchange(owner);
    });
}

}  // namespace manager
