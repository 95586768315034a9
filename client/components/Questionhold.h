#pragma once
// A yes/no question that holds the window it stands in: while the question is
// on screen, no other widget of that window takes a touch, click or key (the
// function buttons included), and the window's timers wait, so nothing starts
// or runs on behind it. Every in-window question of the programs uses this.
#include <QWidget>

namespace client {

// From now on, whenever `question` is visible, its window is held.
void HoldWindowWhileShown(QWidget* question);

}  // namespace client
