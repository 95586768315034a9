#include "manager/content/Registercontent.h"

#include "manager/content/_formoption.h"
#include "manager/content/_formreadingtextsetup.h"
#include "manager/content/_formtraining.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/people/Peoplehooks.h"
#include "manager/shell/Childforminfo.h"

namespace manager {

void RegisterContentScreens() {
    RegisterChildForm(cfkTraining, [](QWidget* owner, IMainForm*, const QString&) -> TFormBase* {
        return new TFormTraining(owner);
    });
    RegisterChildForm(cfkReadingText, [](QWidget* owner, IMainForm*, const QString&) -> TFormBase* {
        return new TFormReadingTextSetup(owner);
    });
    RegisterChildForm(cfkOption, [](QWidget* owner, IMainForm*, const QString&) -> TFormBase* {
        return new TFormOption(owner);
    });
    RegisterTrainingDetail([](QWidget* owner, const std::string& patientUserId) -> QWidget* {
        auto* detail = new TFormTrainingDetail(owner);
        detail->LoadTrainingMenu(2, std::string(), patientUserId);
        return detail;
    });
}

}  // namespace manager
