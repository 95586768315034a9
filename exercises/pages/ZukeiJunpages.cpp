/*
 * Builds the widgets of the appearance-order exercise and passes what the user does in them on to
 * the run. BuildPages has to come first, because it sets the widget pointers, the run and the play
 * page that the other methods use without a check. Left presses and releases on the board go
 * through an event filter to the mouse handlers, which turn the point into a cell number and hand
 * it to the run. The overrides of the run's view interface work the other way and only change
 * captions, colours, pictures and visibility. Cells and positions count from 0 in the code and
 * from 1 on the screen.
 */
#include "exercises/pages/ZukeiJunpages.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/content/Commonresource.h"
#include "exercises/core/FigurePaint.h"
#include "exercises/kit/Pagebuilders.h"

namespace exercises {

using namespace kit;

namespace {

constexpr int BoardX = 40;
constexpr int BoardY = 100;
constexpr int BoardSize = 480;
// Dark grey for the table rows beyond the chosen level. Its three bytes are equal, so the byte
// order of the colour makes no difference.
constexpr uint32_t RowUnused = 0x333333;

// The board's left presses and releases, where they land.
class BoardWatch : public QObject {
public:
    // The parent owns the filter and deletes it. The pages are only borrowed, so they must live as
    // long as the board can still deliver events.
    BoardWatch(QObject* parent, TZukeiJunPages* pages) : QObject(parent), pages_(pages) {}

protected:
    // The base call returns false, so the image still gets the event after the handler has run.
    // The position is relative to the watched image, which is what CellAt needs together with that
    // image's size.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                if (event->type() == QEvent::MouseButtonPress)
                    pages_->ImageMasuMouseDown(e->position().toPoint());
                else
                    pages_->ImageMasuMouseUp(e->position().toPoint());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TZukeiJunPages* pages_;
};

// The circle is a sibling lying on top of the board. Without the mouse attribute it would catch
// presses meant for the cell beneath it, and the board's filter would not see them. It starts
// hidden until PlaceCircle gives it a place.
client::TImage* MakeCircle(QWidget* play, const QString& name, const QImage& picture) {
    auto* image = new client::TImage(play, name);
    image->SetPicture(picture);
    image->SetStretch(true);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->hide();
    return image;
}

}  // namespace

// The form is the parent of the event filter and the context of the connections, so the lambdas
// holding this object are cut off when the form is destroyed. The run must not be null, as it
// receives the timer at the end.
void TZukeiJunPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                CZukeiJunRun* run) {
    run_ = run;
    play_ = play;
    color_ = pageColor;

    Label1 = MakeLabel(input, QStringLiteral("Label1"),
                       QStringLiteral("レベルを選択してください。"), 46, 30, 832, 50, 40);
    FrameLevelSelect = new client::TFrame10Select(input, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move(46, 96);
    Label2 = MakeLabel(input, QStringLiteral("Label2"),
                       QStringLiteral("表示速度を選択してください。"), 46, 250, 832, 50, 40);
    FrameSpeedSelect = new client::TFrame10Select(input, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->setAutoFillBackground(false);
    FrameSpeedSelect->move(46, 316);
    FrameSpeedSelect->SetCaptions(QStringLiteral("速度"));
    FrameLevelSelect->SetSelect(1);
    FrameSpeedSelect->SetSelect(1);

    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 10, 12, 180, 64, 0x800000, 40);
    LabelComment = MakeLabel(play, QStringLiteral("LabelComment"), QString(), 200, 12, 714, 64, 30);
    ImageMasu = new client::TImage(play, QStringLiteral("ImageMasu"));
    ImageMasu->setGeometry(BoardX, BoardY, BoardSize, BoardSize);
    ImageMasu->installEventFilter(new BoardWatch(form, this));
    ImageMaru = MakeCircle(play, QStringLiteral("ImageMaru"), MakeZukeiJunCircle());
    ImageMaru2 = MakeCircle(play, QStringLiteral("ImageMaru2"), MakeZukeiJunPressMark());

    PanelKotae = MakePanel(play, QStringLiteral("PanelKotae"), QString(), 552, BoardY, 216, 484,
                           pageColor, 30);
    PanelAnsTitle = MakePanel(PanelKotae, QStringLiteral("PanelAnsTitle"), QStringLiteral("回答"),
                              4, 4, 100, 40, 0x00FF00, 28);
    PanelKaiTitle = MakePanel(PanelKotae, QStringLiteral("PanelKaiTitle"), QStringLiteral("正解"),
                              112, 4, 100, 40, 0x00FFFF, 28);
    for (client::TPanel* t : {PanelAnsTitle, PanelKaiTitle}) t->SetFontColor(0x000000);
    for (int i = 0; i < CZukeiJunGame::LevelMax; ++i) {
        // Rows are 43 pixels apart and 39 high, which leaves a gap of 4: row 0 starts at 48, row 1
        // at 91, row 2 at 134. The object names count from 1 with two digits, so row 0 holds
        // PanelAns01 and PanelKai01.
        const int y = 48 + i * 43;
        PanelAns[static_cast<size_t>(i)] =
            MakePanel(PanelKotae, QStringLiteral("PanelAns%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                      QString(), 4, y, 100, 39, 0xFFFFFF, 32);
        PanelKai[static_cast<size_t>(i)] =
            MakePanel(PanelKotae, QStringLiteral("PanelKai%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                      QString(), 112, y, 100, 39, 0xFFFFFF, 32);
        for (client::TPanel* panel :
             {PanelAns[static_cast<size_t>(i)], PanelKai[static_cast<size_t>(i)]})
            panel->SetFontColor(0x000000);
    }
    PanelKotae->hide();

    LabelHantei = MakeLabel(play, QStringLiteral("LabelHantei"), QString(), 772, 150, 144, 200, 140,
                            Qt::AlignCenter);
    LabelHantei->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelHantei->hide();
    LabelButtonClear = MakeButton(play, QStringLiteral("LabelButtonClear"),
                                  QStringLiteral("やり直し"), 772, 508, 144, 76, ButtonColor, 34);
    QObject::connect(LabelButtonClear, &client::TLabelButton::clicked, form,
                     [this] { LabelButtonClearClick(); });
    LabelButtonClear->hide();

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    // The timer goes to the run only once its timeout is connected, so a wait started by the run
    // finds its handler in place.
    run_->AttachTimer(TimerWait);
}

// Both values are clamped before they are selected, so a stored choice outside the range still
// marks a valid button.
void TZukeiJunPages::ShowChoices(const Choices& c) {
    FrameLevelSelect->SetSelect(CZukeiJunGame::ClampLevel(c.Level));
    FrameSpeedSelect->SetSelect(CZukeiJunGame::ClampSpeed(c.Speed));
}

// A selection of 0 or less counts as no choice and keeps the current value: with nothing selected
// and a current level of 3, the level stays 3.
TZukeiJunPages::Choices TZukeiJunPages::ReadChoices(const Choices& current) const {
    const auto pick = [](int selected, int kept) { return selected > 0 ? selected : kept; };
    return {pick(FrameLevelSelect->Select.Selected, current.Level),
            pick(FrameSpeedSelect->Select.Selected, current.Speed)};
}

void TZukeiJunPages::TimerWaitTimer() { TimerWaitStep(TimerWait, play_, *run_); }

void TZukeiJunPages::LabelButtonClearClick() {
    if (play_->isVisible()) run_->Clear();
}

// The cell is worked out from the board's present size, so it stays right if the image has been
// resized. Only the page's visibility is tested here; whether a press counts at this moment is
// left to the run.
void TZukeiJunPages::ImageMasuMouseDown(QPoint at) {
    if (play_->isVisible()) run_->Press(CZukeiJunGame::CellAt(ImageMasu->size(), at));
}

// Qt sends the release to the widget that got the press, even if the pointer has left it. The
// point may therefore lie outside the board or in another cell than the press.
void TZukeiJunPages::ImageMasuMouseUp(QPoint at) {
    if (play_->isVisible()) run_->Release(CZukeiJunGame::CellAt(ImageMasu->size(), at));
}

void TZukeiJunPages::DrawBoard(bool numbers) {
    QImage& canvas = ImageMasu->Canvas();
    {
        // The inner block ends the painter before the update is requested, so the canvas is no
        // longer being painted on when the image is redrawn.
        QPainter p(&canvas);
        p.setFont(PageFont(40));  // the numbers in the pages' font; the board sets their size
        PaintZukeiJunBoard(p, canvas.size(), Bgr(color_), numbers);
    }
    ImageMasu->update();
}

// Hides both circles before showing one, so at most one is on the board. A null image or a
// negative cell stops after the hiding, which is how the callers clear the board.
void TZukeiJunPages::PlaceCircle(client::TImage* image, int cell) {
    ImageMaru->hide();
    ImageMaru2->hide();
    if (!image || cell < 0) return;
    const QRect r = CZukeiJunGame::CircleRect(ImageMasu->size(), cell);
    // CircleRect is relative to the board, while the circle is placed in the play page, so the
    // board's position is added. With the board at (40, 100), a rectangle at (10, 10) moves to
    // (50, 110).
    image->setGeometry(r.translated(ImageMasu->pos()));
    image->show();
    image->raise();
}

void TZukeiJunPages::ShowQuestion(int number) {
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", number));
    LabelComment->setText(QStringLiteral("丸の出現した順番を覚えてください。"));
    LabelHantei->hide();
    PanelKotae->hide();
    LabelButtonClear->hide();
    PlaceCircle(nullptr, -1);
    DrawBoard(false);
}

void TZukeiJunPages::ShowCircle(int cell) { PlaceCircle(ImageMaru, cell); }

// Goes through all rows, not just those in use, so that captions and verdict colours left from an
// earlier question disappear. At level 3, rows 0 to 2 turn white and the others dark grey. The
// board is drawn again, now with its numbers.
void TZukeiJunPages::StartAnswers(int level) {
    LabelComment->setText(QStringLiteral("丸の出現した順番どおりマスをクリックしてください。"));
    for (int i = 0; i < CZukeiJunGame::LevelMax; ++i) {
        for (client::TPanel* panel :
             {PanelAns[static_cast<size_t>(i)], PanelKai[static_cast<size_t>(i)]}) {
            panel->SetCaption(QString());
            panel->SetColor(i < level ? 0xFFFFFF : RowUnused);
            panel->SetFontColor(0x000000);
        }
    }
    PlaceCircle(nullptr, -1);
    DrawBoard(true);
    PanelKotae->show();
    LabelButtonClear->show();
}

void TZukeiJunPages::ShowPressed(int cell) { PlaceCircle(ImageMaru2, cell); }

// A position outside the table is ignored. Cell 0 is written as 1, in the same count as the right
// cells in ShowVerdict.
void TZukeiJunPages::ShowAnswer(int position, int cell) {
    if (position < 0 || position >= CZukeiJunGame::LevelMax) return;
    PanelAns[static_cast<size_t>(position)]->SetCaption(QString::number(cell + 1));
}

// Fills only the rows of the current level and leaves the unused ones dark. The colours of the
// rows come from comparing each position in the game, while the argument decides only the texts
// and the sound, so a wrong result can still show some rows as right.
void TZukeiJunPages::ShowVerdict(bool right) {
    const CZukeiJunGame& g = run_->Game();
    LabelButtonClear->hide();
    for (int i = 0; i < g.Level(); ++i) {
        PanelKai[static_cast<size_t>(i)]->SetCaption(QString::number(g.Order(i) + 1));
        client::TPanel* answer = PanelAns[static_cast<size_t>(i)];
        // The low byte is red: 0x00FFFF gives yellow for a match and 0x0000FF red for a miss.
        answer->SetColor(g.Matches(i) ? 0x00FFFF : 0x0000FF);
        answer->SetFontColor(g.Matches(i) ? 0x000000 : 0xFFFFFF);  // white reads better on red
    }
    LabelComment->setText(right ? QStringLiteral("○：正解です") : QStringLiteral("×：不正解です"));
    LabelHantei->setText(right ? QStringLiteral("○") : QStringLiteral("×"));
    LabelHantei->show();
    client::PlayResultSound(right);
}

}  // namespace exercises
