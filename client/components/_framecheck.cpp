#include "client/components/_framecheck.h"

#include <QEvent>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/Questionhold.h"
#include "client/components/_framebase.h"
#include "platform/Colors.h"

namespace client {

TFrameCheck::TFrameCheck(QWidget* owner, const QString& name) : QWidget(owner) {
    setObjectName(name.isEmpty() ? QStringLiteral("FrameCheck") : name);
    resize(430, 220);
    setFont(FrameFont(40));

    Panel1 = new TPanel(this, QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 430, 220);
    // Navy with a wide bevel: the question stands out from the dark green
    // page it covers.
    Panel1->SetColor(0x800000);
    Panel1->SetBevel(TPanel::bvRaised, 4);

    LabelCheck = new TPanel(Panel1, QStringLiteral("LabelCheck"));
    LabelCheck->setGeometry(10, 20, 410, 90);
    LabelCheck->SetTransparent(true);
    LabelCheck->SetFontColor(platform::clWhite);
    LabelCheck->setFont(FrameFont(40));
    LabelCheck->SetCaption(QStringLiteral("中止しますか？"));

    auto makeButton = [&](const char* objName, const QString& caption, int x, int tag) {
        auto* b = new TLabelButton(Panel1, QString::fromLatin1(objName));
        b->setGeometry(x, 130, 170, 64);
        b->SetCaption(caption);
        b->SetColor(47974);
        b->SetFontColor(platform::clWhite);
        b->setFont(FrameFont(40));
        b->Tag = tag;
        connect(b, &TLabelButton::clicked, this, [this, b] {
            if (handler_)
                handler_(b);
            else
                LabelButtonClick();
        });
        return b;
    };
    LabelButtonYes = makeButton("LabelButtonYes", QStringLiteral("はい"), 30, 0);
    LabelButtonNo = makeButton("LabelButtonNo", QStringLiteral("いいえ"), 230, 1);
    Panel1->installEventFilter(this);
    // A patient's stray touch beside the question must not act behind it.
    HoldWindowWhileShown(this);
}

void TFrameCheck::SetPrompt(int index, const QString& text) {
    if (index == 0 || index == 1) prompts_[index] = text;
}

QString TFrameCheck::Prompt(int index) const {
    return (index == 0 || index == 1) ? prompts_[index] : QString();
}

void TFrameCheck::ShowPrompt(int index) {
    if (index == 0 || index == 1) LabelCheck->SetCaption(prompts_[index]);
}

void TFrameCheck::LabelButtonClick() { hide(); }

void TFrameCheck::BindButtonClick(std::function<void(TLabelButton*)> handler) {
    handler_ = std::move(handler);
}

}  // namespace client

namespace client {

void TFrameCheck::resizeEvent(QResizeEvent* e) {
    Panel1->setGeometry(rect());
    QWidget::resizeEvent(e);
}

bool TFrameCheck::eventFilter(QObject* watched, QEvent* e) {
    // The panel fills the frame. A screen scaled as a whole (a display held
    // upright) scales the frame and then each child again: the panel keeps
    // the frame's size, so the buttons scaled with it stay inside it.
    if (watched == Panel1 && (e->type() == QEvent::Resize || e->type() == QEvent::Move) &&
        Panel1->geometry() != rect())
        Panel1->setGeometry(rect());
    return QWidget::eventFilter(watched, e);
}

}  // namespace client
