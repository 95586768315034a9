/*
 * Builds the controls of the exercise pages with shared fonts and colours, and converts design
 * pixels to the scaled page. The Make functions create a control under the given parent and name
 * it; MakeQuestionPanel builds on MakePanel, and MakeSelectButtons on MakeButton. AnswerKeyIndex
 * turns a key event into the index of an answer button.
 */
#include "exercises/kit/Pagebuilders.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "client/components/Labelbutton.h"
#include "client/components/Labelbuttonselect.h"
#include "client/components/Panel.h"
#include "client/components/Questionhold.h"
#include "platform/Fonts.h"

namespace exercises::kit {

QFont PageFont(int px, bool bold) {
    return platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px, bold);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, int px, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(PageFont(px));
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
    p->setFont(PageFont(px));
    p->SetCaption(caption);
    p->setGeometry(x, y, w, h);
    return p;
}

client::TPanel* MakeQuestionPanel(QWidget* parent, const QString& name, const QString& caption,
                                  int x, int y, int w, int h, uint32_t color, int px) {
    client::TPanel* p = MakePanel(parent, name, caption, x, y, w, h, color, px);
    client::HoldWindowWhileShown(p);
    return p;
}

client::TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                                 int x, int y, int w, int h, uint32_t color, int px) {
    auto* b = new client::TLabelButton(parent, name);
    b->SetCaption(caption);
    b->SetColor(color);
    b->SetFontColor(0xFFFFFF);
    b->setFont(PageFont(px));
    b->setGeometry(x, y, w, h);
    return b;
}

QLineEdit* MakeAnswerEdit(QWidget* parent, const QString& name, int x, int y, int w, int h,
                          int px) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFont(PageFont(px));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the context menu and drops both off, text can't be pasted from a mouse menu or dragged
    // into the answer.
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setAcceptDrops(false);
    e->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: white; }"));
    e->setGeometry(x, y, w, h);
    return e;
}

client::TPanel* MakePage(QWidget* parent, const QString& name, int w, int h, uint32_t color) {
    auto* p = new client::TPanel(parent, name);
    p->SetColor(color);
    p->setGeometry(0, 0, w, h);
    // Without an explicit hide, Qt would show the page together with its parent.
    p->hide();
    return p;
}

QRect DesignPlace(const QWidget* page, int designWidth, const QRect& design) {
    // With no page, or one that has no width yet, the scale is 1 and the design place comes back
    // unchanged.
    const int w = page && page->width() > 0 ? page->width() : designWidth;
    // Heights are scaled by the width ratio too, so shapes keep their proportions.
    const auto s = [w, designWidth](int v) { return v * w / designWidth; };
    const int x = s(design.x());
    const int y = s(design.y());
    // Both edges are scaled and then subtracted, which keeps neighbours flush. On a page 500 wide
    // for a design of 800, a place at x 1 with width 3 runs from 0 to 2, and the next one at x 4
    // starts at 2. Scaling the width alone would give 1 and leave a gap.
    return QRect(x, y, s(design.x() + design.width()) - x, s(design.y() + design.height()) - y);
}

QTimer* MakeTimer(QObject* owner, const QString& name) {
    auto* t = new QTimer(owner);
    t->setObjectName(name);
    t->setSingleShot(true);
    return t;
}

std::vector<client::TLabelButton*> MakeSelectButtons(QWidget* parent,
                                                     client::CLabelButtonSelect& select,
                                                     const QString& prefix,
                                                     const QStringList& captions,
                                                     const SelectRow& row) {
    std::vector<client::TLabelButton*> buttons;
    // A PerRow of 0 or less becomes one button per row, which also keeps the division below valid.
    const int perRow = row.PerRow > 0 ? row.PerRow : 1;
    for (int i = 0; i < captions.size(); ++i) {
        // The index splits into column and row: with PerRow 3, i = 4 lands in column 1 of row 1.
        const int x = row.X + (i % perRow) * row.StepX;
        const int y = row.Y + (i / perRow) * row.StepY;
        auto* b = MakeButton(parent, prefix + QString::number(i + 1), captions[i], x, y, row.W,
                             row.H, client::CLabelButtonSelect::UnselectedColor, row.Px);
        b->Tag = i + 1;
        // The handler keeps a reference to select, so select must outlive any press on these
        // buttons.
        b->OnMouseDown = [&select](client::TLabelButton* s, Qt::MouseButton button, int, int) {
            if (button == Qt::LeftButton) select.Select(s->Tag);
        };
        select.Add(b);
        buttons.push_back(b);
    }
    return buttons;
}

int AnswerKeyIndex(const QEvent* event) {
    // The type test comes first because the cast below is valid only for a key event.
    if (event->type() != QEvent::KeyPress) return -1;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Qt gives keypad digits the same key codes as the main row, so only this modifier tells them
    // apart.
    if (key->modifiers() & Qt::KeypadModifier) return -1;
    const int k = key->key();
    return k >= Qt::Key_1 && k <= Qt::Key_3 ? k - Qt::Key_1 : -1;
}

}  // namespace exercises::kit
