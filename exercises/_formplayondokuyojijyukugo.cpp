/*
 * Sets up the shared item reading screen for four-character idioms and registers it by name; the
 * reading itself is run by TFormPlayOndokuItem.
 */
#include "exercises/_formplayondokuyojijyukugo.h"

#include "client/Dbforminfo.h"

namespace client {

TFormPlayOndokuYojijyukugo::TFormPlayOndokuYojijyukugo(QWidget* owner)
    : TFormPlayOndokuItem(owner, exercises::OndokuItemKind::Yojijyukugo) {
    setObjectName(QStringLiteral("FormPlayOndokuYojijyukugo"));
    SetCaption(QStringLiteral("【四字熟語】 トレーニング"));
}

void TFormPlayOndokuYojijyukugo::Register() {
    // The form is created when the factory is called, not at registration.
    RegisterScreen(QStringLiteral("PlayOndokuYojijyukugo"),
                   [](QWidget* owner) { return new TFormPlayOndokuYojijyukugo(owner); });
}

}  // namespace client
