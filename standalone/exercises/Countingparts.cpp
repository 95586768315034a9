/*
 * Small builders that give the counting screens' labels, panels, buttons and answer fields one
 * look, plus the score rule. Each builder returns a control already placed and owned by its Qt
 * parent, so callers keep the pointer but don't delete it.
 */
#include "standalone/exercises/Countingparts.h"

#include <QLabel>
#include <QLineEdit>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Fonts.h"

namespace holm::counting {

QFont Font(int px) { return platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px); }

// The transparent background lets the colour of the parent show behind the white text.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, int px, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(Font(px));
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setAlignment(align);
    l->setGeometry(x, y, w, h);
    return l;
}

client::TPanel* MakePanel(QWidget* parent, const QString& name, const QString& caption, int x,
                          int y, int w, int h, uint32_t color, int px) {
    auto* p = new client::TPanel(parent, name);
    p->SetColor(color);
    p->SetFontColor(0xFFFFFF);
    p->setFont(Font(px));
    p->SetCaption(caption);
    p->setGeometry(x, y, w, h);
    return p;
}

client::TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                                 int x, int y, int w, int h, uint32_t color, int px) {
    auto* b = new client::TLabelButton(parent, name);
    b->SetCaption(caption);
    b->SetColor(color);
    b->SetFontColor(0xFFFFFF);
    b->setFont(Font(px));
    b->setGeometry(x, y, w, h);
    return b;
}

QLineEdit* MakeAnswerEdit(QWidget* parent, const QString& name, int x, int y, int w, int h,
                          int px) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFont(Font(px));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With no context menu and no drops, the mouse can't paste through the menu or drag text into
    // an answer.
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setAcceptDrops(false);
    e->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: white; }"));
    e->setGeometry(x, y, w, h);
    return e;
}

// A run without questions scores 0, which also avoids dividing by zero.
int ScoreOf(int right, int count) {
    if (count <= 0) return 0;
    // Multiplying before dividing keeps the percentage in whole numbers, and the fraction is
    // dropped: 7 of 9 is 700 / 9 = 77. A negative count of right answers gives 0.
    const int s = right * 100 / count;
    return s < 0 ? 0 : s;
}

}  // namespace holm::counting
