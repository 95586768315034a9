#pragma once
// Quick taps on a touch screen: Qt delivers the second of two presses within
// the double-click interval as a double click only, never as a press. The
// touch components hand it on as a press, to their own handler and to every
// event filter that watches them, so a quick second tap counts as a tap.
class QEvent;
class QWidget;

namespace client {

// True when event was a double click and has been sent to target as a press.
bool SendDoubleClickAsPress(QWidget* target, QEvent* event);

}  // namespace client

namespace client {

// A touch that changes the page is never delivered to the page it reveals: a
// quick second tap (a double click) reaches only the widget that took the
// first one; landing on another (the first tap changed what is under the
// finger), it is dropped with its release. Installed once for the program.
void GuardPageChangingTouches();

}  // namespace client

class QAbstractScrollArea;

namespace client {

// Scroll bars a finger can take on a touch screen (Qt's are about 12 px): at
// the screen's design size as wide as a fingertip.
constexpr int kFingerScrollBar = 48;
void FingerWideScrollBars(QAbstractScrollArea* view);

}  // namespace client
