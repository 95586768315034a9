/*
 * Reuses the TFormPlayDokusyo reading screen under its own object name, with the page-set button
 * hidden, and registers a factory that creates it for an owner.
 */
#include "exercises/_formplayondokureibun.h"

#include "client/Dbforminfo.h"
#include "client/components/Labelbutton.h"

namespace client {

TFormPlayOndokuReibun::TFormPlayOndokuReibun(QWidget* owner)
    : TFormPlayDokusyo(owner, QStringLiteral("FormPlayOndokuReibun")) {
    LabelButtonPageSet->hide();
}

void TFormPlayOndokuReibun::Register() {
    RegisterScreen(QStringLiteral("PlayOndokuReibun"),
                   [](QWidget* owner) { return new TFormPlayOndokuReibun(owner); });
}

}  // namespace client
