/*
 * Shows the kana chart from its first page on, with no score and nothing saved.
 */
#include "standalone/exercises/_formplayondokuaiueo.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "standalone/Screentable.h"

namespace holm {

TFormPlayOndokuAiueo::TFormPlayOndokuAiueo(QWidget* owner) : TFormBasePlay(owner) {
    setObjectName(QStringLiteral("FormPlayOndokuAiueo"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor);
    LabelButtonStart->move(362, 336);
    // The release goes to the button's own FMouseUp first, and only the left button then posts
    // HC_BACK.
    LabelButtonExit->OnMouseUp = [this](client::TLabelButton* s, Qt::MouseButton b, int x, int y) {
        s->FMouseUp(s, b, x, y);
        if (b == Qt::LeftButton) PostCommand(HC_BACK);
    };
}

void TFormPlayOndokuAiueo::Register() {
    RegisterScreen(SK_ONDOKU_AIUEO, [](QWidget* o) { return new TFormPlayOndokuAiueo(o); });
}

void TFormPlayOndokuAiueo::BeginPlay() {
    ShowPlayPanel();
    // Back to 0 so that a second start does not open at the page last shown.
    PageIndex = 0;
    ShowChartPage();
}

}  // namespace holm
