#include "exercises/_formplaycalc3taku.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/Countingparts.h"

namespace client {

using namespace counting;
using exercises::CCalcDrill;

TFormPlayCalc3Taku::TFormPlayCalc3Taku(QWidget* owner) : TFormPlayCalcBase(owner) {
    setObjectName(QStringLiteral("FormPlayCalc3Taku"));
    SetCaption(QStringLiteral("【計算（暗算三択）】 トレーニング"));

    LabelComment->setText(QStringLiteral("答えをクリックまたは、数字で入力してください。"));
    PanelMondai = MakePanel(PanelPagePlay, QStringLiteral("PanelMondai"), QString(), 20, 84, 884,
                            130, 0x000000, 80);
    Panel3Taku = MakePanel(PanelPagePlay, QStringLiteral("Panel3Taku"), QString(), 20, 228, 560,
                           390, PageColor);
    static const char16_t* const Marks[3] = {u"①", u"②", u"③"};
    for (int i = 0; i < 3; ++i) {
        LabelNo[i] =
            MakeLabel(Panel3Taku, QStringLiteral("LabelNo%1").arg(i + 1),
                      QString::fromUtf16(Marks[i]), 0, 10 + i * 126, 90, 110, 64, Qt::AlignCenter);
        auto* b = MakeButton(Panel3Taku, QStringLiteral("LabelButtonAns%1").arg(i + 1), QString(),
                             100, 10 + i * 126, 440, 110, ButtonColor, 72);
        b->Tag = 100 + i;
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonAnsClick(b); });
        LabelButtonAns[i] = b;
    }
    LabelHantei->setGeometry(640, 250, 200, 170);
    LabelHanteiA->setGeometry(590, 440, 320, 100);
    LabelHanteiA->setWordWrap(true);
    PanelReviseQuery->raise();

    qApp->installEventFilter(this);

    SetExplainPicture(QStringLiteral(":/exercises/counting/calc3taku.png"));
    SetTraining("Calc3Taku");
}

TFormPlayCalc3Taku::~TFormPlayCalc3Taku() { qApp->removeEventFilter(this); }

void TFormPlayCalc3Taku::ShowQuestion() {
    const exercises::CalcQuestion& q = Current();
    PanelMondai->SetCaption(CCalcDrill::QuestionText(q));
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", Progress + 1));
    layout_ = DrawLayout();
    for (int i = 0; i < 3; ++i) {
        values_[i] = q.Answer + CCalcDrill::LayoutEntry(layout_, i);
        TLabelButton* b = LabelButtonAns[i];
        b->SetCaption(QString::number(values_[i]));
        b->SetColor(ButtonColor);
        b->SetDisabledColor(0x808080, 0xFFFFFF);
        b->setEnabled(true);
    }
    LabelComment->show();
    LabelHantei->hide();
    LabelHanteiA->hide();
}

void TFormPlayCalc3Taku::LabelButtonAnsClick(TLabelButton* sender) {
    if (!Accepting() || Page != PAGE_PLAY || Progress >= static_cast<int>(Questions().size()))
        return;
    const int index = sender->Tag - 100;
    if (index < 0 || index > 2) return;
    StopAccepting();
    for (int i = 0; i < 3; ++i) {
        LabelButtonAns[i]->SetDisabledColor(i == index ? ButtonColor : 0x808080, 0xFFFFFF);
        LabelButtonAns[i]->setEnabled(false);
    }
    AnswerQuestion(values_[index]);
}

bool TFormPlayCalc3Taku::ApplicationEvents1Message(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !Accepting() || Page != PAGE_PLAY ||
        !PanelPagePlay->isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & Qt::KeypadModifier) return false;
    const int k = key->key();
    if (k < Qt::Key_1 || k > Qt::Key_3) return false;
    LabelButtonAnsClick(LabelButtonAns[k - Qt::Key_1]);
    return true;
}

bool TFormPlayCalc3Taku::eventFilter(QObject* watched, QEvent* event) {
    if (ApplicationEvents1Message(watched, event)) return true;
    return TFormPlayCalcBase::eventFilter(watched, event);
}

}  // namespace client
