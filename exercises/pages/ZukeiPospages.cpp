/*
 * Builds the pages of the symbol-position exercise and shows the run's game on a board of
 * clickable panels. BuildPages must be called first, since the other methods use its widgets, the
 * run and the play page. The symbols are first shown in the cells, then AskSymbol blanks them and
 * names one to find. A click on a cell goes to the run, and ShowVerdict brings the symbols back
 * and colours the touched cell. The sizes follow the play page's width, measured against the
 * design width.
 */
#include "exercises/pages/ZukeiPospages.h"

#include <QLabel>
#include <QTimer>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/content/Commonresource.h"
#include "exercises/kit/Pagebuilders.h"

namespace exercises {

using namespace kit;

namespace {
constexpr int DesignPlayWidth = 924;
constexpr int BoardTop = 96;
}  // namespace

// The page colour has no effect here, as the board and cells have fixed colours. The form is the
// context of the connections, so they end when it is destroyed.
void TZukeiPosPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                CZukeiPosRun* run) {
    (void)pageColor;
    run_ = run;
    play_ = play;

    Label1 = MakeLabel(input, QStringLiteral("Label1"),
                       QStringLiteral("レベルを選択してください。"), 46, 8, 832, 48, 36);
    QStringList levels;
    for (int i = 1; i <= CZukeiPosGame::LevelMax; ++i) levels << QStringLiteral("レベル%1").arg(i);
    MakeSelectButtons(input, LevelSelect, QStringLiteral("LabelButtonLevel"), levels,
                      {46, 58, 200, 50, 208, 56, 4, 34});
    Label2 = MakeLabel(input, QStringLiteral("Label2"), QStringLiteral("速度を選択してください。"),
                       46, 286, 832, 48, 36);
    QStringList speeds;
    // 0xFF10 is the full-width digit 0 and i starts at 1, so the first caption ends in １. The sum
    // gives a digit only up to 9.
    for (int i = 1; i <= CZukeiPosGame::SpeedMax; ++i)
        speeds << QStringLiteral("速度") + QString(QChar(0xFF10 + i));
    MakeSelectButtons(input, SpeedSelect, QStringLiteral("LabelButtonSpeed"), speeds,
                      {46, 336, 132, 56, 140, 0, 6, 32});
    LevelSelect.Select(1);
    SpeedSelect.Select(1);

    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 10, 12, 180, 64, 0x800000, 40);
    LabelComment =
        MakeLabel(play, QStringLiteral("LabelComment"),
                  QStringLiteral("記号の場所を記憶してください。"), 200, 12, 714, 64, 32);
    // An 80-pixel symbol: its line is 86 pixels high in the pages' font.
    LabelSymbol = MakeLabel(play, QStringLiteral("LabelSymbol"), QString(), 200, 0, 90, 90, 80,
                            Qt::AlignCenter);
    LabelSymbol->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    LabelSymbol->hide();
    LabelQuestion =
        MakeLabel(play, QStringLiteral("LabelQuestion"),
                  QStringLiteral("はどこにありますか？クリックして下さい。"), 292, 12, 628, 64, 30);
    LabelQuestion->hide();
    PanelWaku =
        MakePanel(play, QStringLiteral("PanelWaku"), QString(), 222, BoardTop,
                  CZukeiPosGame::DesignBoardWidth, CZukeiPosGame::DesignBoardWidth, 0xFFFFFF);
    // All cells are created once and hidden. Their place and size here are provisional: LayBoard
    // shows those a game needs and gives them their rectangles.
    for (int i = 0; i < CZukeiPosGame::MaxCells; ++i) {
        auto* cell = MakePanel(PanelWaku, QStringLiteral("PanelMasu%1").arg(i + 1), QString(), 0, 0,
                               CZukeiPosGame::DesignBoardWidth / 4,
                               CZukeiPosGame::DesignBoardWidth / 4, 0x000000, 100);
        cell->Tag = i + 1;
        cell->setCursor(Qt::PointingHandCursor);
        QObject::connect(cell, &client::TPanel::clicked, form, [this, i] { PanelMasuClick(i); });
        cell->hide();
        PanelMasu[static_cast<size_t>(i)] = cell;
    }
    LabelHantei = MakeLabel(play, QStringLiteral("LabelHantei"), QString(), 712, 200, 200, 200, 200,
                            Qt::AlignCenter);
    LabelHantei->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelHantei->hide();

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimer(TimerWait);
}

void TZukeiPosPages::ShowChoices(const Choices& c) {
    LevelSelect.Select(CZukeiPosGame::ClampLevel(c.Level));
    SpeedSelect.Select(CZukeiPosGame::ClampSpeed(c.Speed));
}

// A selection of 0 or less means none was made, and the current value is kept for that choice
// alone.
TZukeiPosPages::Choices TZukeiPosPages::ReadChoices(const Choices& current) const {
    const auto pick = [](int selected, int kept) { return selected > 0 ? selected : kept; };
    return {pick(LevelSelect.Selected, current.Level), pick(SpeedSelect.Selected, current.Speed)};
}

// Multiplies before dividing, because with whole numbers w / 924 alone would drop the fraction of
// the scale. A page 1848 wide gives twice the design width; a page without a width yet counts as
// 924.
int TZukeiPosPages::BoardWidth() const {
    const int w = play_->width() > 0 ? play_->width() : DesignPlayWidth;
    return CZukeiPosGame::DesignBoardWidth * w / DesignPlayWidth;
}

// The timer is stopped before anything else, so each timeout leads to one step. Stopping it after
// Tick would also cancel a wait started during that step. If the play page has been hidden
// meanwhile, the run is stopped instead of moving on.
void TZukeiPosPages::TimerWaitTimer() {
    TimerWait->stop();
    if (play_->isHidden()) {
        run_->Stop();
        return;
    }
    run_->Tick();
}

void TZukeiPosPages::PanelMasuClick(int cell) {
    if (play_->isVisible()) run_->Touch(cell);
}

// Cells the game does not use are hidden and keep their old rectangle. The rectangles are relative
// to the board panel, so placing that panel moves all the cells together.
void TZukeiPosPages::LayBoard(const CZukeiPosGame& game) {
    for (int i = 0; i < CZukeiPosGame::MaxCells; ++i) {
        client::TPanel* cell = PanelMasu[static_cast<size_t>(i)];
        cell->setVisible(game.CellVisible(i));
        if (game.CellVisible(i)) cell->setGeometry(game.CellRect(i));
    }
    const int size = game.BoardSize();
    const int top =
        BoardTop * (play_->width() > 0 ? play_->width() : DesignPlayWidth) / DesignPlayWidth;
    // Centres the board across the page: a size of 480 on a width of 924 leaves 222 on the left.
    // The top is scaled like the width, so 96 becomes 192 on a page 1848 wide.
    PanelWaku->setGeometry((play_->width() - size) / 2, top, size, size);
}

// Resets the colours of all cells, because ShowVerdict leaves the touched one coloured, and writes
// each symbol from the game's tags. Which cells can be seen is not changed here; LayBoard decides
// that.
void TZukeiPosPages::ShowQuestion(int number) {
    const CZukeiPosGame& g = run_->Game();
    LabelHantei->hide();
    for (int i = 0; i < CZukeiPosGame::MaxCells; ++i) {
        client::TPanel* cell = PanelMasu[static_cast<size_t>(i)];
        cell->SetColor(0x000000);
        cell->SetFontColor(0xFFFFFF);
        cell->SetCaption(CZukeiPosGame::Symbol(g.Tag(i)));
    }
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", number));
    PanelMondaiNo->show();
    LabelComment->show();
    LabelSymbol->hide();
    LabelQuestion->hide();
    PanelWaku->show();
}

// Only the captions are cleared. The tags stay in the game, which is where ShowVerdict finds the
// symbols again.
void TZukeiPosPages::AskSymbol(int symbol) {
    LabelComment->hide();
    LabelSymbol->setText(CZukeiPosGame::Symbol(symbol));
    LabelSymbol->show();
    LabelQuestion->show();
    for (client::TPanel* cell : PanelMasu) cell->SetCaption(QString());
}

// The cell is used directly as an index, so it must lie between 0 and MaxCells - 1. Only the
// touched cell changes colour, yellow for right and red for wrong; after a miss, the returning
// symbols show where the right one was.
void TZukeiPosPages::ShowVerdict(int cell, bool right) {
    const CZukeiPosGame& g = run_->Game();
    for (int i = 0; i < CZukeiPosGame::MaxCells; ++i)
        PanelMasu[static_cast<size_t>(i)]->SetCaption(CZukeiPosGame::Symbol(g.Tag(i)));
    client::TPanel* touched = PanelMasu[static_cast<size_t>(cell)];
    touched->SetColor(right ? 0x00FFFF : 0x0000FF);
    touched->SetFontColor(right ? 0x000000 : 0xFFFFFF);
    LabelHantei->setText(right ? QStringLiteral("○") : QStringLiteral("×"));
    LabelHantei->show();
    client::PlayResultSound(right);
}

}  // namespace exercises
