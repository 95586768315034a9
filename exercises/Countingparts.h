#pragma once
// Small builders for the controls of the counting and arithmetic screens,
// in the faces and colours the play pages share.
#include <QString>
#include <Qt>
#include <cstdint>

class QFont;
class QLabel;
class QLineEdit;
class QWidget;

namespace client {

class TLabelButton;
class TPanel;

namespace counting {

QFont Font(int px, bool bold = false);
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, int px = 40, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
TPanel* MakePanel(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w,
                  int h, uint32_t color, int px = 40);
TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                         int w, int h, uint32_t color, int px = 40);
// A one-line answer edit: black on white, large digits, no context menu.
QLineEdit* MakeAnswerEdit(QWidget* parent, const QString& name, int x, int y, int w, int h, int px);

// Loads the pictures of these screens once (they live in a static library).
void InitCountingResources();

}  // namespace counting
}  // namespace client
