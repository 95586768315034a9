#include "manager/people/Registerpeople.h"

#include "manager/people/_formhomesetup.h"
#include "manager/people/_formusersetup.h"
#include "manager/shell/Childforminfo.h"

namespace manager {

void RegisterPeopleScreens() {
    RegisterChildForm(cfkHomeSetup, [](QWidget* owner, IMainForm*, const QString&) -> TFormBase* {
        return new TFormHomeSetup(owner);
    });
    struct Kind {
        int kind;
        int mode;
    };
    for (Kind k :
         {Kind{cfkAdminSetup, usmStaff}, Kind{cfkUserSetup, usmUsers}, Kind{cfkKarte, usmKarte}}) {
        RegisterChildForm(
            k.kind,
            [mode = k.mode](QWidget* owner, IMainForm* main, const QString& caption) -> TFormBase* {
                auto* form = new TFormUserSetup(owner, main);
                form->SetCaption(caption);
                form->SetMode(mode);
                return form;
            });
    }
}

}  // namespace manager
