/*
 * Builds one set of widgets that serves two modes of a word exercise and shows the steps of the
 * run on it. In one mode the learner clicks shuffled letters into panels; in the other, big
 * letters are shown and the word is typed on a kana keyboard. Clicks go to the run as Pick, Pass,
 * Again or Enter and the timer as Tick; the run answers through the view calls, which read letters
 * and answers back from its game. Letter button i and answer panel i share one column, and
 * BuildPages must come first.
 */
#include "exercises/pages/MojiNarabikaepages.h"

#include <QLabel>
#include <QTimer>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/components/_frameinputaiueo.h"
#include "client/content/Commonresource.h"
#include "exercises/kit/Pagebuilders.h"

namespace exercises {

using namespace kit;
using client::TLabelButton;
using Game = CMojiNarabikaeGame;

namespace {
constexpr int SlotTop = 150;
constexpr int PanelTop = 262;
constexpr int SlotSize = 100;
// The distance from one slot's left edge to the next; with slots 100 wide it leaves 12 pixels
// between them. The same gap lies between the buttons, which end at 250, and the panels at 262.
constexpr int SlotSpacing = 112;
}  // namespace

void TMojiNarabikaePages::BuildPages(QWidget* form, QWidget* input, QWidget* play,
                                     uint32_t pageColor, CMojiNarabikaeRun* run) {
    run_ = run;
    play_ = play;

    // Conditions page.
    LabelLevel = MakeLabel(input, QStringLiteral("LabelLevel"),
                           QStringLiteral("問題レベルを選択してください。"), 46, 20, 832, 50, 36);
    QStringList names;
    for (int i = 1; i <= Game::LevelMax; ++i) names << Game::LevelName(i);
    const auto levels = MakeSelectButtons(input, LevelSelect, QStringLiteral("LabelButtonLevel"),
                                          names, {46, 80, 160, 80, 168, 0, 100, 40});
    std::copy(levels.begin(), levels.end(), LabelButtonLevel);
    LabelSpeed =
        MakeLabel(input, QStringLiteral("LabelSpeed"),
                  QStringLiteral("表示速度レベルを選択してください。"), 46, 200, 832, 50, 36);
    FrameSpeedSelect = new client::TFrame10Select(input, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->setAutoFillBackground(false);
    FrameSpeedSelect->move(46, 260);
    FrameSpeedSelect->SetCaptions(QStringLiteral("速度"));

    // Play page.
    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 10, 10, 170, 60, 0x800000, 40);
    LabelComment = MakeLabel(play, QStringLiteral("LabelComment"), QString(), 196, 10, 718, 60, 36);
    LabelComment2 = MakeLabel(play, QStringLiteral("LabelComment2"),
                              QStringLiteral("（言葉の順番に文字をクリックしてください）"), 196, 74,
                              718, 44, 28);
    for (int i = 0; i < Game::Slots; ++i) {
        auto* b = MakeButton(play, QStringLiteral("LabelButtonMoji%1").arg(i + 1), QString(),
                             Game::SlotLeft(924, SlotSize, SlotSpacing, Game::Slots, i), SlotTop,
                             SlotSize, SlotSize, ButtonColor, 64);
        b->Tag = i;
        b->SetDisabledColor(JudgedFace, 0xFFFFFF);
        QObject::connect(b, &TLabelButton::clicked, form, [this, b] { LabelButtonMojiClick(b); });
        LabelButtonMoji[i] = b;
        auto* p = MakePanel(play, QStringLiteral("PanelAns%1").arg(i + 1), QString(), b->x(),
                            PanelTop, SlotSize, SlotSize, 0xFFFFFF, 64);
        p->SetFontColor(0x000000);
        PanelAns[i] = p;
    }
    LabelButtonPass = MakeButton(play, QStringLiteral("LabelButtonPass"), QStringLiteral("パス"),
                                 238, 396, 200, 80, 8404992);
    LabelButtonAgain = MakeButton(play, QStringLiteral("LabelButtonAgain"),
                                  QStringLiteral("やり直し"), 486, 396, 200, 80, 8404992);
    QObject::connect(LabelButtonPass, &TLabelButton::clicked, form,
                     [this] { LabelButtonPassClick(); });
    QObject::connect(LabelButtonAgain, &TLabelButton::clicked, form,
                     [this] { LabelButtonAgainClick(); });
    PanelBigMoji = MakePanel(play, QStringLiteral("PanelBigMoji"), QString(), 262, 100, 400, 400,
                             pageColor, 400);
    PanelBigMoji->SetColor(0x000000);
    // A 400-pixel letter's line is taller than the panel: with its baseline at
    // the font's ascent the whole glyph, dakuten included, stays inside.
    PanelBigMoji->SetAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FrameInputAiueo1 = new client::TFrameInputAiueo(play, QStringLiteral("FrameInputAiueo1"));
    FrameInputAiueo1->move(18, 96);
    QObject::connect(FrameInputAiueo1->BtnEnter, &TLabelButton::clicked, form,
                     [this] { FrameInputAiueo1BtnEnterClick(); });
    LabelHantei = MakeLabel(play, QStringLiteral("LabelHantei"), QString(), 0, 492, 924, 100, 64,
                            Qt::AlignCenter);

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimer(TimerWait);
    // Low is the starting mode. A form for the other mode has to call SetPageMode(Mode::High)
    // after BuildPages, as this call would undo an earlier one.
    SetPageMode(Mode::Low);
}

// Sets the visibility for both modes, so it can be called again to switch. The big letter, the
// keyboard and the verdict start hidden either way, since the run's view calls bring them up when
// needed.
void TMojiNarabikaePages::SetPageMode(Mode mode) {
    mode_ = mode;
    const bool high = mode == Mode::High;
    LabelSpeed->setVisible(high);
    FrameSpeedSelect->setVisible(high);
    LabelComment2->setVisible(!high);
    LabelButtonPass->setVisible(!high);
    LabelButtonAgain->setVisible(!high);
    LabelComment->setText(high ? QString()
                               : QStringLiteral("文字を並びかえて、言葉を作ってください。"));
    PanelBigMoji->hide();
    FrameInputAiueo1->hide();
    LabelHantei->hide();
}

void TMojiNarabikaePages::ShowChoices(const Choices& c) {
    LevelSelect.Select(Game::ClampLevel(c.Level));
    FrameSpeedSelect->SetSelect(Game::ClampSpeed(c.Speed));
}

TMojiNarabikaePages::Choices TMojiNarabikaePages::ReadChoices(const Choices& current) const {
    const auto pick = [](int selected, int kept) { return selected > 0 ? selected : kept; };
    return {pick(LevelSelect.Selected, current.Level),
            pick(FrameSpeedSelect->Select.Selected, current.Speed)};
}

void TMojiNarabikaePages::LayoutSlots(int level) {
    // From the row as it stands, so a scaled screen keeps its proportions.
    const int n = Game::SlotsLaidOut(level);
    // Spacing and width are measured before the loop moves any button. On a page scaled to double
    // size they come out as 224 and 200 instead of 112 and 100, and the row keeps its form.
    const int spacing = LabelButtonMoji[1]->x() - LabelButtonMoji[0]->x();
    const int width = LabelButtonMoji[0]->width();
    for (int i = 0; i < n; ++i) {
        const int x = Game::SlotLeft(play_->width(), width, spacing, n, i);
        LabelButtonMoji[i]->move(x, LabelButtonMoji[i]->y());
        PanelAns[i]->move(x, PanelAns[i]->y());
    }
}

// Unlike a click, a timeout isn't dropped when the page is hidden: the run hides the page itself
// through ShowBlank, and a timeout during that time must still reach Tick.
void TMojiNarabikaePages::TimerWaitTimer() {
    TimerWait->stop();
    // An open answer has no time limit; a stray timeout must not close it.
    if (run_->Accepting()) return;
    run_->Tick();
}

void TMojiNarabikaePages::LabelButtonMojiClick(TLabelButton* sender) {
    // The page is hidden while ShowBlank or the form has hidden it, and a click handled then must
    // not reach the run. The handlers for pass, again and enter keep the same rule.
    if (!play_->isHidden()) run_->Pick(sender->Tag);
}

void TMojiNarabikaePages::LabelButtonPassClick() {
    if (!play_->isHidden()) run_->Pass();
}

void TMojiNarabikaePages::LabelButtonAgainClick() {
    if (!play_->isHidden()) run_->Again();
}

void TMojiNarabikaePages::FrameInputAiueo1BtnEnterClick() {
    if (!play_->isHidden()) run_->Enter(FrameInputAiueo1->GetText());
}

void TMojiNarabikaePages::SetPanel(int slot, const QString& text, uint32_t color, bool visible) {
    PanelAns[slot]->SetCaption(text);
    PanelAns[slot]->SetColor(color);
    PanelAns[slot]->setVisible(visible);
}

void TMojiNarabikaePages::ShowNumber(int number) {
    // During play a button disabled by a pick gets this face. ShowJudgement switches the buttons
    // to JudgedFace, so it is set back here for each new question.
    for (TLabelButton* b : LabelButtonMoji) b->SetDisabledColor(PlayingFace, 0xFFFFFF);
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", number));
    LabelHantei->hide();
}

// Gives the question a fresh start, also after letters were picked: enabling the buttons undoes
// ShowPicked and ShowJudgement, and the panels are emptied. Slots the word doesn't use are hidden
// together with their panels.
void TMojiNarabikaePages::ShowLetters() {
    const Game& g = run_->Game();
    for (int i = 0; i < Game::Slots; ++i) {
        const bool used = g.UsedSlot(i);
        LabelButtonMoji[i]->SetCaption(g.ShuffledLetter(i));
        LabelButtonMoji[i]->setVisible(used);
        LabelButtonMoji[i]->setEnabled(true);
        SetPanel(i, QString(), 0xFFFFFF, used);
    }
    LabelHantei->hide();
    LabelComment2->show();
    LabelButtonAgain->show();
    LabelButtonPass->show();
}

// The slot is the letter's button and the panel is the place it fills, two separate indexes. The
// game must hold the answer before this call, as the caption is read from it.
void TMojiNarabikaePages::ShowPicked(int slot, int panel) {
    LabelButtonMoji[slot]->setEnabled(false);
    PanelAns[panel]->SetCaption(run_->Game().Answer(panel));
}

void TMojiNarabikaePages::HideAnswerButtons() {
    LabelButtonAgain->hide();
    LabelButtonPass->hide();
}

void TMojiNarabikaePages::ShowPresenting(int letters) {
    FrameInputAiueo1->SetMaxLength(letters);
    FrameInputAiueo1->hide();
    for (int i = 0; i < Game::Slots; ++i) {
        LabelButtonMoji[i]->SetCaption(QString());
        LabelButtonMoji[i]->hide();
        SetPanel(i, QString(), 0xFFFFFF, false);
    }
    LabelComment->setText(QStringLiteral("表示される文字を覚えてください。"));
    PanelBigMoji->SetCaption(QString());
    PanelBigMoji->show();
}

void TMojiNarabikaePages::ShowBigLetter(const QString& letter) { PanelBigMoji->SetCaption(letter); }

void TMojiNarabikaePages::ShowInput() {
    PanelBigMoji->hide();
    LabelHantei->hide();
    LabelComment->setText(QStringLiteral("覚えた文字から言葉を作ってください。"));
    FrameInputAiueo1->Clear();
    FrameInputAiueo1->show();
    FrameInputAiueo1->raise();
}

void TMojiNarabikaePages::ShowTyped() {
    FrameInputAiueo1->hide();
    const Game& g = run_->Game();
    // The word takes Count slots from First on: First 2 and Count 3 fill panels 2, 3 and 4. The
    // others stay hidden as ShowPresenting left them.
    for (int i = 0; i < g.Count; ++i) SetPanel(g.First + i, g.Answer(g.First + i), 0xFFFFFF, true);
}

// Puts the right word on the buttons above the learner's answer and colours each panel by its own
// letter, so a word with one wrong letter shows one red panel among yellow ones. It serves both
// modes, as it also shows the buttons and panels that ShowPresenting had hidden.
void TMojiNarabikaePages::ShowJudgement(bool right) {
    const Game& g = run_->Game();
    for (TLabelButton* b : LabelButtonMoji) {
        b->SetDisabledColor(JudgedFace, 0xFFFFFF);
        b->setEnabled(false);
    }
    for (int i = 0; i < g.Count; ++i) {
        const int slot = g.First + i;
        LabelButtonMoji[slot]->SetCaption(g.RightLetter(slot));
        LabelButtonMoji[slot]->show();
        SetPanel(slot, g.Answer(slot), g.AnswerRight(slot) ? RightColor : WrongColor, true);
    }
    LabelHantei->setText(right ? QStringLiteral("○ 正解です") : QStringLiteral("× 間違いです"));
    LabelHantei->setStyleSheet(right ? QStringLiteral("color: yellow; background: transparent;")
                                     : QStringLiteral("color: white; background: transparent;"));
    client::PlayResultSound(right);
    LabelHantei->show();
}

// Hides the page as a whole rather than its parts, so their own visible state is kept and comes
// back with it.
void TMojiNarabikaePages::ShowBlank(bool blank) { play_->setVisible(!blank); }

}  // namespace exercises
