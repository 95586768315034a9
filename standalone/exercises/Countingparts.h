#pragma once
// Small builders for the controls of the stand-alone counting and arithmetic
// screens, in the faces and colours their pages share.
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
}  // namespace client

namespace holm::counting {

QFont Font(int px);
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, int px = 40, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
client::TPanel* MakePanel(QWidget* parent, const QString& name, const QString& caption, int x,
                          int y, int w, int h, uint32_t color, int px = 40);
client::TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                                 int x, int y, int w, int h, uint32_t color, int px = 40);
// A one-line answer edit: black on white, large digits, no context menu.
QLineEdit* MakeAnswerEdit(QWidget* parent, const QString& name, int x, int y, int w, int h, int px);
// Score of a run: right answers as a share of the questions, never below 0.
int ScoreOf(int right, int count);

}  // namespace holm::counting
