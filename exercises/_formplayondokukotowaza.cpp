/*
 * Sets up the shared item reading screen for proverbs and registers it by name; the reading itself
 * is run by TFormPlayOndokuItem.
 */
#include "exercises/_formplayondokukotowaza.h"

#include "client/Dbforminfo.h"

namespace client {

TFormPlayOndokuKotowaza::TFormPlayOndokuKotowaza(QWidget* owner)
    : TFormPlayOndokuItem(owner, exercises::OndokuItemKind::Kotowaza) {
    setObjectName(QStringLiteral("FormPlayOndokuKotowaza"));
    SetCaption(QStringLiteral("【ことわざ】 トレーニング"));
}

void TFormPlayOndokuKotowaza::Register() {
    // The form is created when the factory is called, not at registration.
    RegisterScreen(QStringLiteral("PlayOndokuKotowaza"),
                   [](QWidget* owner) { return new TFormPlayOndokuKotowaza(owner); });
}

}  // namespace client
