/*
 * Opens the poem pages at the chosen block and in the chosen display mode; Start stays hidden
 * until AttachStore has brought in a store with enough text lines.
 */
#include "standalone/exercises/_formplayondokuhyaku.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "standalone/Dbmain.h"
#include "standalone/Screentable.h"

namespace holm {

TFormPlayOndokuHyaku::TFormPlayOndokuHyaku(QWidget* owner) : TFormBasePlay(owner) {
    setObjectName(QStringLiteral("FormPlayOndokuHyaku"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor);
    LabelButtonContinue->hide();
    LabelButtonStart->move(362, 500);
    LabelButtonStart->hide();
    UsePlayMode("OndokuHyaku", {{PlayField::Level, &DisplaySelect, 1, 2, 1}});
}

void TFormPlayOndokuHyaku::Register() {
    RegisterScreen(SK_ONDOKU_HYAKU, [](QWidget* o) { return new TFormPlayOndokuHyaku(o); });
}

void TFormPlayOndokuHyaku::AttachStore(CDBMain* store) {
    TFormBasePlay::AttachStore(store);
    SetContentStore(store ? &store->Hyaku : nullptr);
}

void TFormPlayOndokuHyaku::SetContentStore(client::CDBOndokuHyaku* store) {
    // The class name is needed because this one-argument method hides the pages' method of the
    // same name. A null store is passed on as null for both lists, and Start is then hidden below.
    TOndokuHyakuPages::SetContentStore(store ? &store->Texts : nullptr,
                                       store ? &store->Meanings : nullptr);
    // Without the poem files there is nothing to show.
    LabelButtonStart->setVisible(store && store->Texts.size() >= PoemCount * LinesPerPoem);
}

void TFormPlayOndokuHyaku::BeginPlay() {
    ShowPlayPanel();
    StartAt(BlockStart(), DisplayMode());
}

}  // namespace holm
