#include "exercises/_formplaycalcanzan.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "client/components/Panel.h"
#include "client/components/_frameinputdigit.h"
#include "exercises/Countingparts.h"

namespace client {

using namespace counting;
using exercises::CCalcDrill;

namespace {
constexpr int QuestionTop = 90;
constexpr int QuestionHeight = 110;
constexpr int EditWidth = 240;
}  // namespace

TFormPlayCalcAnzan::TFormPlayCalcAnzan(QWidget* owner) : TFormPlayCalcBase(owner) {
    setObjectName(QStringLiteral("FormPlayCalcAnzan"));
    SetCaption(QStringLiteral("【計算（暗算）】 トレーニング"));

    LabelComment->setText(QStringLiteral("答えを入力してください。"));
    LabelMondai =
        MakeLabel(PanelPagePlay, QStringLiteral("LabelMondai"), QString(), 20, QuestionTop, 442,
                  QuestionHeight, 80, Qt::AlignRight | Qt::AlignVCenter);
    EditKotae = MakeAnswerEdit(PanelPagePlay, QStringLiteral("EditKotae"), 462, QuestionTop + 5,
                               EditWidth, QuestionHeight - 10, 72);
    EditKotae->installEventFilter(this);
    LabelKotae = MakeLabel(PanelPagePlay, QStringLiteral("LabelKotae"), QString(), 462, QuestionTop,
                           EditWidth, QuestionHeight, 80);
    LabelKotae->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0); background: transparent;"));
    LabelKotae->hide();
    LabelHantei->setGeometry(30, 200, 170, 150);
    LabelHanteiA->setGeometry(210, 236, 690, 80);
    FrameInputDigit1 = new TFrameInputDigit(PanelPagePlay, QStringLiteral("FrameInputDigit1"));
    FrameInputDigit1->move((DesignWidth0 - FrameInputDigit1->width()) / 2, 336);
    PanelReviseQuery->raise();

    SetExplainPicture(QStringLiteral(":/exercises/counting/calcanzan.png"));
    SetTraining("CalcAnzan");
}

TFormPlayCalcAnzan::~TFormPlayCalcAnzan() = default;

void TFormPlayCalcAnzan::ShowQuestion() {
    const exercises::CalcQuestion& q = Current();
    LabelMondai->setText(CCalcDrill::QuestionText(q));
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", Progress + 1));

    // A question no wider than half the page ends at the page's centre.
    const int pageWidth = PanelPagePlay->width();
    const int width = QFontMetrics(LabelMondai->font()).horizontalAdvance(LabelMondai->text()) + 4;
    const int left = width <= pageWidth / 2 ? pageWidth / 2 - width
                                            : std::max(0, pageWidth - width - EditKotae->width());
    LabelMondai->setGeometry(left, LabelMondai->y(), width, LabelMondai->height());
    EditKotae->move(left + width, EditKotae->y());
    LabelKotae->move(left + width, LabelKotae->y());

    EditKotae->clear();
    EditKotae->setEnabled(true);
    EditKotae->show();
    LabelKotae->hide();
    FrameInputDigit1->show();
    LabelComment->show();
    LabelHantei->hide();
    LabelHanteiA->hide();
    if (PanelPagePlay->isVisible()) EditKotae->setFocus();
}

bool TFormPlayCalcAnzan::EditKotaeKeyPress(QKeyEvent* e) {
    const int key = e->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return !Accepting();
    if (key == Qt::Key_Backspace) return !Accepting();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Accepting() && Page == PAGE_PLAY) {
        // An empty answer is no answer: the question stays open and its time runs on.
        if (EditKotae->text().isEmpty()) return true;
        StopAccepting();
        LabelKotae->setText(EditKotae->text());
        LabelKotae->show();
        EditKotae->hide();
        AnswerQuestion(CCalcDrill::ParseAnswer(EditKotae->text()));
    }
    return true;
}

bool TFormPlayCalcAnzan::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditKotae && event->type() == QEvent::KeyPress)
        return EditKotaeKeyPress(static_cast<QKeyEvent*>(event));
    return TFormPlayCalcBase::eventFilter(watched, event);
}

}  // namespace client
