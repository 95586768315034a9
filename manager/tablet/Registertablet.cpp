#include "manager/tablet/Registertablet.h"

#include "manager/shell/Childforminfo.h"
#include "manager/tablet/_formtablet.h"

namespace manager {

void RegisterTabletScreens() {
    RegisterChildForm(cfkTablet, [](QWidget* owner, IMainForm*, const QString&) -> TFormBase* {
        return new TFormTablet(owner);
    });
}

}  // namespace manager
