#pragma once
// A question that holds the window it stands in: while the question is on
// screen, no other widget of that window takes a touch, click or key (the
// function buttons included), and every clock of the window waits: its timers
// (whatever made them), the platform's one-shot timers of its targets and the
// run's stopwatches. Answered, each goes on from where it stood. Every
// question of the programs goes through here: the panels and frames that ask
// register themselves; a modal box is taken as a question of the window it
// belongs to as soon as it shows.
#include <QWidget>

namespace client {

// From now on, whenever `question` is visible, its window is held.
void HoldWindowWhileShown(QWidget* question);
// From now on every modal box holds the window it belongs to while it is up;
// a program whose windows make no question of their own calls it at its start.
void HoldWindowsUnderBoxes();

// What the hold knows, for the checks of every screen.
bool IsHoldingQuestion(const QWidget* question);
bool IsWindowHeld(const QWidget* window);

}  // namespace client
