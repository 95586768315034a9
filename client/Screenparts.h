#pragma once
// Small builders the client's screens share for their labels and buttons.
#include <QString>
#include <cstdint>

class QLabel;
class QWidget;

namespace client {

class TLabelButton;
class TPanel;

QLabel* MakeScreenLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                        int w, int h, int px = 40);
TLabelButton* MakeScreenButton(QWidget* parent, const QString& name, const QString& caption, int x,
                               int y, int w, int h, uint32_t color, int px = 40);
// A rounded box with a light border and a centred white label on it.
TPanel* MakeNameShape(QWidget* parent, const QString& shapeName, QLabel** label,
                      const QString& labelName, const QString& text, int x, int y, int w, int h);

}  // namespace client
