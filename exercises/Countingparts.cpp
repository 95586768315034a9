#include "exercises/Countingparts.h"

#include <QLabel>
#include <QLineEdit>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Fonts.h"

static void InitCountingQrc() { Q_INIT_RESOURCE(counting); }

namespace client::counting {

QFont Font(int px, bool bold) {
    return platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px, bold);
}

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

TPanel* MakePanel(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w,
                  int h, uint32_t color, int px) {
    auto* p = new TPanel(parent, name);
    p->SetColor(color);
    p->SetFontColor(0xFFFFFF);
    p->setFont(Font(px));
    p->SetCaption(caption);
    p->setGeometry(x, y, w, h);
    return p;
}

TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                         int w, int h, uint32_t color, int px) {
    auto* b = new TLabelButton(parent, name);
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
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setAcceptDrops(false);
    e->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: white; }"));
    e->setGeometry(x, y, w, h);
    return e;
}

void InitCountingResources() {
    static const bool done = [] {
        InitCountingQrc();
        return true;
    }();
    (void)done;
}

}  // namespace client::counting
