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
