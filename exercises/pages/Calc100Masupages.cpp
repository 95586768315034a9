/*
 * Lays out the pages of a grid calculation exercise and serves as the view of its run. BuildPages
 * comes first, because the click, key, timer and paint code uses the run and play pointers it
 * stores; BuildResultCounts must likewise precede ShowCounts. Mouse clicks and answer keys meet in
 * LabelButtonAnsClick, which hands the run a button index, and the view overrides then fill, grey
 * out or hide the question parts. The drawing of the grid itself is left to the run's game, once
 * for the play image and once for the result image.
 */
#include "exercises/pages/Calc100Masupages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame05select.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/Colors.h"

namespace exercises {

using namespace kit;
using client::TLabelButton;

void TCalc100MasuPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                   CCalc100MasuRun* run) {
    // Both pointers are only borrowed, so the run and the play panel must stay alive as long as
    // these pages are used.
    run_ = run;
    play_ = play;
    color_ = pageColor;

    // Conditions page.
    Label1 =
        MakeLabel(input, QStringLiteral("Label1"), QStringLiteral("種類選択"), 46, 4, 400, 44, 34);
    QStringList kinds;
    // Kinds count from 1, which leaves 0 free to mean "nothing selected" in ReadChoices.
    for (int i = 1; i <= CCalc100MasuGame::KindCount; ++i) kinds << CCalc100MasuGame::KindName(i);
    const auto kindButtons = MakeSelectButtons(input, KindSelect, QStringLiteral("LabelButtonKind"),
                                               kinds, {46, 50, 200, 56, 210});
    // std::copy checks no bounds: the captions number KindCount, the very size of LabelButtonKind,
    // and the two must stay equal.
    std::copy(kindButtons.begin(), kindButtons.end(), LabelButtonKind);
    Label4 = MakeLabel(input, QStringLiteral("Label4"), QStringLiteral("マス数選択"), 46, 114, 400,
                       44, 34);
    const auto masu = MakeSelectButtons(input, MasuSelect, QStringLiteral("LabelButtonMasu"),
                                        {QStringLiteral("50マス"), QStringLiteral("100マス")},
                                        {46, 160, 200, 56, 210});
    LabelButtonMasu1 = masu[0];
    LabelButtonMasu2 = masu[1];
    Label5 = MakeLabel(input, QStringLiteral("Label5"), QStringLiteral("レベル選択"), 46, 224, 400,
                       44, 34);
    FrameLevelSelect = new client::TFrame05Select(input, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move(46, 270);
    Label3 = MakeLabel(input, QStringLiteral("Label3"), QStringLiteral("時間制限選択"), 46, 330,
                       400, 44, 34);
    FrameSpeedSelect = new client::TFrame05Select(input, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->setAutoFillBackground(false);
    FrameSpeedSelect->move(46, 376);
    for (int i = 1; i <= CCalc100MasuGame::SpeedMax; ++i)
        FrameSpeedSelect->Select.Button(i)->SetCaption(CCalc100MasuGame::SpeedCaption(i));

    // Play page: the grid on the left, the cell's sum and the three answers on the right.
    Label9 = MakeLabel(play, QStringLiteral("Label9"),
                       QStringLiteral("答えをクリックまたはテンキーで入力してください。"), 10, 2,
                       904, 44, 30);
    ImageMasu = new client::TImage(play, QStringLiteral("ImageMasu"));
    ImageMasu->setGeometry(10, 52, 551, 562);
    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 574, 52, 340, 56, 0x800000);
    PanelMondai =
        MakePanel(play, QStringLiteral("PanelMondai"), QString(), 574, 116, 340, 96, 0x000000, 52);
    Panel3Taku =
        MakePanel(play, QStringLiteral("Panel3Taku"), QString(), 574, 224, 340, 390, pageColor);
    static const char16_t* const Marks[3] = {u"①", u"②", u"③"};
    for (int i = 0; i < 3; ++i) {
        // Rows are 126 pixels apart and 110 high: they start at 8, 134 and 260, and the last ends
        // at 370, inside the panel's 390.
        LabelNo[i] =
            MakeLabel(Panel3Taku, QStringLiteral("LabelNo%1").arg(i + 1),
                      QString::fromUtf16(Marks[i]), 0, 8 + i * 126, 70, 110, 56, Qt::AlignCenter);
        auto* b = MakeButton(Panel3Taku, QStringLiteral("LabelButtonAns%1").arg(i + 1), QString(),
                             76, 8 + i * 126, 260, 110, ButtonColor, 64);
        // The tag is the answer's index from 0 to 2, passed unchanged to the run.
        b->Tag = i;
        // With form as the context object the connection ends when the form is destroyed; until
        // then the captured this must remain valid.
        QObject::connect(b, &TLabelButton::clicked, form, [this, b] { LabelButtonAnsClick(b); });
        LabelButtonAns[i] = b;
    }
    // Stays hidden until ShowQuestion has filled the buttons.
    Panel3Taku->hide();

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    // The run works with the same timer whose timeouts reach TimerWaitTimer.
    run_->AttachTimer(TimerWait);
}

// The image ends at x = 681, which leaves 13 pixels before the column of counts at 694. Each count
// stands 52 pixels below the top of its heading.
void TCalc100MasuPages::BuildResultCounts(QWidget* output, int top, int gridHeight) {
    ImageMasuKekka = new client::TImage(output, QStringLiteral("ImageMasuKekka"));
    ImageMasuKekka->setGeometry(20, top, 661, gridHeight);
    Panel3 = MakePanel(output, QStringLiteral("Panel3"), QStringLiteral("正解数"), 694, top, 210,
                       50, 0x800000, 34);
    // "100 / 100" whole.
    PanelSeikaiSuu = MakePanel(output, QStringLiteral("PanelSeikaiSuu"), QString(), 694, top + 52,
                               210, 60, 0x000000, 36);
    Panel5 = MakePanel(output, QStringLiteral("Panel5"), QStringLiteral("間違い数"), 694, top + 120,
                       210, 50, 0x800000, 34);
    PanelMiss = MakePanel(output, QStringLiteral("PanelMiss"), QString(), 694, top + 172, 210, 60,
                          0x000000, 40);
}

void TCalc100MasuPages::ShowChoices(const Choices& c) {
    KindSelect.Select(c.Kind);
    MasuSelect.Select(c.Masu);
    FrameLevelSelect->SetSelect(c.Level);
    FrameSpeedSelect->SetSelect(c.Speed);
}

TCalc100MasuPages::Choices TCalc100MasuPages::ReadChoices(const Choices& current) const {
    // A selector value of 0 or less counts as no selection: with Selected 0 and a current level of
    // 3, the result is 3.
    const auto pick = [](int selected, int kept) { return selected > 0 ? selected : kept; };
    return {pick(KindSelect.Selected, current.Kind), pick(MasuSelect.Selected, current.Masu),
            pick(FrameLevelSelect->Select.Selected, current.Level),
            pick(FrameSpeedSelect->Select.Selected, current.Speed)};
}

void TCalc100MasuPages::ShowCounts() {
    Paint(ImageMasuKekka, true);
    PanelSeikaiSuu->SetCaption(QString::asprintf("%d / %d", run_->Right(), run_->Count()));
    PanelMiss->SetCaption(QString::number(run_->Wrong()));
}

void TCalc100MasuPages::TimerWaitTimer() { TimerWaitStep(TimerWait, play_, *run_); }

void TCalc100MasuPages::LabelButtonAnsClick(TLabelButton* sender) {
    // isHidden() looks at the play panel's own state only, while AnswerKey asks isVisible(), which
    // also needs every parent to be shown.
    if (!play_->isHidden()) run_->Answer(sender->Tag);
}

bool TCalc100MasuPages::AnswerKey(QEvent* event) {
    const int button = AnswerKeyIndex(event);
    // The negative index must be turned away before it is used on LabelButtonAns. Returning false
    // leaves the event to its usual receiver.
    if (button < 0 || !run_->Accepting() || !play_->isVisible()) return false;
    LabelButtonAnsClick(LabelButtonAns[button]);
    return true;
}

void TCalc100MasuPages::Paint(client::TImage* image, bool result) {
    // Taken by reference, since drawing on a copy would leave the shown image unchanged.
    QImage& canvas = image->Canvas();
    {
        // The inner block ends the painter, and so releases the canvas, before the repaint is
        // requested.
        QPainter p(&canvas);
        run_->Game().Paint(p, canvas.size(), platform::FromTColor(color_), result);
    }
    image->update();
}

void TCalc100MasuPages::DrawGrid() { Paint(ImageMasu, false); }

// Clears the question number as well, which HideQuestion leaves standing.
void TCalc100MasuPages::ResetQuestion() {
    PanelMondai->SetCaption(QString());
    PanelMondaiNo->SetCaption(QString());
    Panel3Taku->hide();
}

// Undoes ShowChoice by enabling the buttons again. The order of values must match the button tags,
// because the run is told only the index.
void TCalc100MasuPages::ShowQuestion(int number, const QString& text, const int values[3]) {
    PanelMondai->SetCaption(text);
    for (int i = 0; i < 3; ++i) {
        LabelButtonAns[i]->SetCaption(QString::number(values[i]));
        LabelButtonAns[i]->SetColor(ButtonColor);
        LabelButtonAns[i]->setEnabled(true);
    }
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", number));
    PanelMondai->show();
    Panel3Taku->show();
}

void TCalc100MasuPages::HideQuestion() {
    PanelMondai->SetCaption(QString());
    Panel3Taku->hide();
}

// Keeps the chosen button in its colour and greys the others; an index outside 0 to 2 greys all
// three. Disabling them stops further clicks until the next ShowQuestion.
void TCalc100MasuPages::ShowChoice(int index) {
    for (int i = 0; i < 3; ++i) {
        LabelButtonAns[i]->SetDisabledColor(i == index ? ButtonColor : 0x808080, 0xFFFFFF);
        LabelButtonAns[i]->setEnabled(false);
    }
}

}  // namespace exercises
