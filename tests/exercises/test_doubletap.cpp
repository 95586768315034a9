// Quick taps: a second press within the double-click interval reaches a
// widget as a double click, never as a press. Every touch component and play
// picture still counts it as a tap, and so do the event filters watching
// them; kana picking takes a character back with it.
#include <QLabel>
#include <QWindow>

#include "ExerciseFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/_formplaykanahiroi.h"
#include "exercises/kit/Playimage.h"

using namespace exercisetest;
using exercises::CKanaHiroiGame;
using exercises::kit::TouchOn;
using exercises::kit::TPlayImage;

namespace {

// Counts the left presses an exercise's filter would see on its picture.
class PressCounter : public QObject {
public:
    explicit PressCounter(QWidget* target) : QObject(target) { target->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ++presses;
        return false;
    }
};

using DoubleTapTest = ExerciseTest;

}  // namespace

TEST_F(DoubleTapTest, EveryKindOfTouchComponentCountsBothTaps) {
    auto* page = new QWidget(root);
    page->setGeometry(0, 0, 924, 628);
    int count = 0;
    auto* button = new TLabelButton(page, QStringLiteral("Button"));
    button->setGeometry(10, 10, 200, 80);
    QObject::connect(button, &TLabelButton::clicked, page, [&count] { ++count; });
    auto* answer = new TLabelButton(page, QStringLiteral("Answer"));  // handles its own press
    answer->setGeometry(220, 10, 200, 80);
    answer->OnMouseDown = [&count](TLabelButton*, Qt::MouseButton b, int, int) {
        if (b == Qt::LeftButton) ++count;
    };
    auto* panel = new TPanel(page, QStringLiteral("Panel"));
    panel->setGeometry(430, 10, 200, 80);
    QObject::connect(panel, &TPanel::clicked, page, [&count] { ++count; });
    auto* image = new TImage(page, QStringLiteral("Image"));
    image->setGeometry(640, 10, 200, 80);
    QObject::connect(image, &TImage::clicked, page, [&count] { ++count; });
    auto* watched = new TImage(page, QStringLiteral("Watched"));  // as kana picking's text
    watched->setGeometry(10, 100, 200, 200);
    auto* presses = new PressCounter(watched);
    auto* onRelease = new TPlayImage(page, QStringLiteral("OnRelease"), TouchOn::Release);
    onRelease->setGeometry(220, 100, 200, 200);
    QObject::connect(onRelease, &TPlayImage::clickedAt, page, [&count](QPoint) { ++count; });
    auto* onPress = new TPlayImage(page, QStringLiteral("OnPress"), TouchOn::Press);
    onPress->setGeometry(430, 100, 200, 200);
    QObject::connect(onPress, &TPlayImage::clickedAt, page, [&count](QPoint) { ++count; });
    page->show();
    Settle();

    for (QWidget* w : std::initializer_list<QWidget*>{button, answer, panel, image, watched,
                                                      onRelease, onPress}) {
        count = 0;
        presses->presses = 0;
        DoubleClick(w, QPoint(30, 30));
        const int taps = w == watched ? presses->presses : count;
        EXPECT_EQ(taps, 2) << w->objectName().toStdString();
    }
    EXPECT_EQ(onRelease->ClickPos(), QPoint(30, 30));
    EXPECT_EQ(button->PressState(), 0) << "released after the second tap";
}

TEST_F(DoubleTapTest, KanaPickingTakesACharacterBackWithAQuickSecondTouch) {
    auto& texts = CDBMain::Instance()->Kanahiroi.Texts;
    const CStringList saved = texts;
    texts = {"たけやぶにたけたてかけた",
             "かきくけこ",
             "はなが、さきました。",
             "つきがでた。",
             "ひかり",
             "たたみ"};
    auto* p = Open<TFormPlayKanaHiroi>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonBun[0], QPoint(5, 5));   // 例文1
    Click(p->LabelButtonMoji[3], QPoint(5, 5));  // た行
    Click(p->LabelButtonPlayStart);
    for (int i = 0; i < 5; ++i) p->TimerCntDownTimer();
    ASSERT_FALSE(p->PanelStartComment->isVisible());
    const auto& g = p->Run.Game();
    // The middle of the first character's cell (right column, top row).
    const int cw = p->ImageBun->width() / 8, ch = p->ImageBun->height() / 7;
    const QPoint first(p->ImageBun->width() - cw / 2, ch / 2);
    Click(p->ImageBun, first);
    ASSERT_EQ(g.Mark(0), CKanaHiroiGame::Target | CKanaHiroiGame::Touched);
    Click(p->ImageBun, first);  // a slow second touch
    ASSERT_EQ(g.Mark(0), CKanaHiroiGame::Target);
    DoubleClick(p->ImageBun, first);  // touched and taken back at once
    EXPECT_EQ(g.Mark(0), CKanaHiroiGame::Target);
    DoubleClick(p->ImageBun, QPoint(first.x(), first.y() + ch));  // け: touched, taken back
    EXPECT_EQ(g.Mark(1), 0);
    texts = saved;
}
