#pragma once
// Builders for the controls of the play pages, in the faces and colours the
// exercises share; used by both play bases and every exercise's pages.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <Qt>
#include <cstdint>
#include <vector>

class QEvent;
class QFont;
class QLabel;
class QLineEdit;
class QObject;

namespace client {
class CLabelButtonSelect;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises::kit {

constexpr uint32_t ButtonColor = 47974;

QFont PageFont(int px, bool bold = false);
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, int px = 40, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
client::TPanel* MakePanel(QWidget* parent, const QString& name, const QString& caption, int x,
                          int y, int w, int h, uint32_t color, int px = 40);
client::TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                                 int x, int y, int w, int h, uint32_t color, int px = 40);
// A panel that asks (its answers are put on it): while it is shown, it holds
// its window, so nothing beside it takes a touch and every clock waits.
client::TPanel* MakeQuestionPanel(QWidget* parent, const QString& name, const QString& caption,
                                  int x, int y, int w, int h, uint32_t color, int px = 40);
// A one-line answer edit: black on white, large digits, no context menu.
QLineEdit* MakeAnswerEdit(QWidget* parent, const QString& name, int x, int y, int w, int h, int px);
// A page panel of the play base: the whole design area, hidden until shown.
client::TPanel* MakePage(QWidget* parent, const QString& name, int w, int h, uint32_t color);
// The single-shot timer of a screen.
QTimer* MakeTimer(QObject* owner, const QString& name);
// Where a place given in design pixels of a page designWidth wide stands on
// that page as it is scaled now.
QRect DesignPlace(const QWidget* page, int designWidth, const QRect& design);

// Where a row of selection buttons stands: the first button's place and
// size, the step to the next one, and how many stand in one row.
struct SelectRow {
    int X, Y, W, H;
    int StepX, StepY = 0;
    int PerRow = 100;
    int Px = 34;
};
// Buttons prefix1 ... prefixN with Tags 1 ... N, grey until chosen, bound to
// select: a left press selects the pressed one.
std::vector<client::TLabelButton*> MakeSelectButtons(QWidget* parent,
                                                     client::CLabelButtonSelect& select,
                                                     const QString& prefix,
                                                     const QStringList& captions,
                                                     const SelectRow& row);

// The button (0-2) a key press of 1, 2 or 3 of the main keyboard (not the
// numeric pad) chooses; -1 for every other event.
int AnswerKeyIndex(const QEvent* event);
// The form's TimerWait has run out: the run's next step, or its end when the
// play page has been left.
template <class Run>
void TimerWaitStep(QTimer* timer, const QWidget* play, Run& run) {
    timer->stop();
    if (play->isHidden())
        run.Stop();
    else
        run.Tick();
}

}  // namespace exercises::kit
