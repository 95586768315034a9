#include "manager/shell/_formwelcome.h"

#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

#include "platform/Fonts.h"

namespace manager {

namespace {
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QColor& color,
                  int top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -40));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(19, top, 600, 56);
    return l;
}
}  // namespace

TFormWelcome::TFormWelcome(QWidget* owner) : TFormBase(owner) {
    setObjectName("FormWelcome");
    SetCaption(QStringLiteral("ログイン認証成功"));
    MakeLabel(this, "Label1", QStringLiteral("ログイン認証に成功しました。"), Qt::red, 60);
    MakeLabel(this, "Label2", QStringLiteral("ようこそ"), QColor(0, 0, 160), 160);
    LabelUserName = MakeLabel(this, "LabelUserName", QString(), Qt::black, 250);
}

void TFormWelcome::SetUserName(const std::string& name) {
    // A long name goes on as many lines as it needs, whole, never cut at the label's ends.
    LabelUserName->setWordWrap(true);
    LabelUserName->setText(QString::fromStdString(name) + QStringLiteral(" さん"));
    LabelUserName->resize(LabelUserName->width(),
                          std::max(56, LabelUserName->heightForWidth(LabelUserName->width())));
}

}  // namespace manager

namespace manager {

// Docked into a wider panel, the labels stay centred.
void TFormWelcome::resizeEvent(QResizeEvent* event) {
    TFormBase::resizeEvent(event);
    for (QLabel* l : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        l->move((width() - l->width()) / 2, l->y());
}

}  // namespace manager
