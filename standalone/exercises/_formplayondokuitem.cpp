/*
 * Reads proverbs or four-character idioms through one common screen class; its two subclasses
 * differ in the kind they pass up, the screen they register and the list they take from the host's
 * store. AttachStore picks that list, SetContentStore hands its texts and meanings to the pages,
 * and Start shows only if there are items to read. BeginPlay then opens the pages at the start of
 * the chosen block.
 */
#include "standalone/exercises/_formplayondokuitem.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "standalone/Dbmain.h"
#include "standalone/Screentable.h"

namespace holm {

TFormPlayOndokuItem::TFormPlayOndokuItem(QWidget* owner, exercises::OndokuItemKind kind)
    : TFormBasePlay(owner) {
    BuildPages(this, PanelInput, PanelPlay, PlayColor, kind);
    // The trainer keeps no reading position, so there is nothing to continue.
    LabelButtonContinue->hide();
    LabelButtonStart->move(362, 500);
    // This is the pages' own two-argument form: the screen begins without texts until AttachStore
    // brings a store.
    SetContentStore(nullptr, nullptr);
}

void TFormPlayOndokuItem::BeginPlay() {
    ShowPlayPanel();
    StartAt(BlockStart());
}

TFormPlayOndokuKotowaza::TFormPlayOndokuKotowaza(QWidget* owner)
    : TFormPlayOndokuItem(owner, exercises::OndokuItemKind::Kotowaza) {
    setObjectName(QStringLiteral("FormPlayOndokuKotowaza"));
}

void TFormPlayOndokuKotowaza::Register() {
    RegisterScreen(SK_ONDOKU_KOTOWAZA, [](QWidget* o) { return new TFormPlayOndokuKotowaza(o); });
}

void TFormPlayOndokuKotowaza::AttachStore(CDBMain* store) {
    TFormPlayOndokuItem::AttachStore(store);
    SetContentStore(store ? &store->Kotowaza : nullptr);
}

void TFormPlayOndokuKotowaza::SetContentStore(client::CDBOndokuKotowaza* store) {
    // The class name is needed, as the one-argument SetContentStore here hides the pages'
    // two-argument one.
    TOndokuItemPages::SetContentStore(store ? &store->Texts : nullptr,
                                      store ? &store->Meanings : nullptr);
    // ItemCount must be read after the pages have taken the new lists; at 0 Start is hidden.
    LabelButtonStart->setVisible(ItemCount > 0);
}

TFormPlayOndokuYojijyukugo::TFormPlayOndokuYojijyukugo(QWidget* owner)
    : TFormPlayOndokuItem(owner, exercises::OndokuItemKind::Yojijyukugo) {
    setObjectName(QStringLiteral("FormPlayOndokuYojijyukugo"));
}

void TFormPlayOndokuYojijyukugo::Register() {
    RegisterScreen(SK_ONDOKU_YOJIJYUKUGO,
                   [](QWidget* o) { return new TFormPlayOndokuYojijyukugo(o); });
}

void TFormPlayOndokuYojijyukugo::AttachStore(CDBMain* store) {
    TFormPlayOndokuItem::AttachStore(store);
    SetContentStore(store ? &store->Yojijyukugo : nullptr);
}

void TFormPlayOndokuYojijyukugo::SetContentStore(client::CDBOndokuYojijyukugo* store) {
    TOndokuItemPages::SetContentStore(store ? &store->Texts : nullptr,
                                      store ? &store->Meanings : nullptr);
    LabelButtonStart->setVisible(ItemCount > 0);
}

}  // namespace holm
