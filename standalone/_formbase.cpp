#include "standalone/_formbase.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>

#include "client/components/Touch.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"

namespace holm {

namespace {

// Rounds to nearest, halves away from zero.
int MulDiv(int value, int m, int d) {
    if (d == 0) return value;
    const long long num = static_cast<long long>(value) * m;
    const long long half = (d > 0 ? d : -d) / 2;
    return static_cast<int>(num >= 0 ? (num + half) / d : (num - half) / d);
}

void ScaleChildren(QWidget* parent, int m, int d) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || qobject_cast<TFormBase*>(w)) continue;
        ScaleWidgetBy(w, m, d);
    }
}

}  // namespace

void ScaleWidgetBy(QWidget* w, int m, int d) {
    const QRect g = w->geometry();
    const int x = MulDiv(g.x(), m, d);
    const int y = MulDiv(g.y(), m, d);
    const int width = MulDiv(g.x() + g.width(), m, d) - x;
    const int height = MulDiv(g.y() + g.height(), m, d) - y;
    // Only fonts a control sets itself; inherited ones follow their parent.
    if (w->testAttribute(Qt::WA_SetFont)) {
        QFont f = w->font();
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(1, MulDiv(f.pixelSize(), m, d)));
        else if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * m / d);
        w->setFont(f);
    }
    w->setGeometry(x, y, width, height);
    ScaleChildren(w, m, d);
}

TFormBase::TFormBase(QWidget* owner) : QWidget(owner), owner_(owner) {
    hide();  // shown once the host has docked it
    SetBackground(platform::clBlack);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -40));
    setAttribute(Qt::WA_InputMethodEnabled, false);
    SetDesignSize(924, 628);
    // A quick second tap after one that changed the page never reaches the page it revealed.
    client::GuardPageChangingTouches();
}

TFormBase::~TFormBase() = default;

void TFormBase::SetBackground(uint32_t color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::FromTColor(color));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

void TFormBase::SetDesignSize(int width, int height) {
    const bool was = ScaleEnabled;
    ScaleEnabled = false;
    resize(width, height);
    ScaleEnabled = was;
    LastWidth = width;
    LastHeight = height;
}

TFormBase* TFormBase::OwnerForm() const { return qobject_cast<TFormBase*>(owner_.data()); }

void TFormBase::Command(int) {}
void TFormBase::ShowTitle(const QString&) {}
void TFormBase::AttachStore(CDBMain* store) { Store = store; }

void TFormBase::SetFunctionButton(int index, int16_t command, const QString& caption) {
    if (TFormBase* owner = OwnerForm()) owner->SetFunctionButton(index, command, caption);
}

void TFormBase::PostCommand(int command) {
    if (HostWindow) platform::PostMessageTo(HostWindow, WM_SCREEN_COMMAND, command, 0);
}

void TFormBase::SetTitle(const QString& suffix) {
    if (TFormBase* owner = OwnerForm()) owner->ShowTitle(suffix);
}

void TFormBase::WndProc(platform::WindowMessage& msg) {
    if (msg.id == WM_SCREEN_COMMAND) WMScreenCommand(msg);
}

void TFormBase::WMScreenCommand(platform::WindowMessage& msg) {
    Command(static_cast<int>(msg.wParam));
}

void TFormBase::CloseScreen() {
    FormClose();
    hide();
}

void TFormBase::FormResize() {
    const int w = width();
    const int h = height();
    if (!ScaleEnabled || (w == LastWidth && h == LastHeight)) return;
    if (LastWidth <= 0 || LastHeight <= 0 || w <= 0 || h <= 0) return;
    const double rw = static_cast<double>(w) / LastWidth;
    const double rh = static_cast<double>(h) / LastHeight;
    if (rw > rh)
        ScaleControls(h, LastHeight);
    else
        ScaleControls(w, LastWidth);
    LastWidth = w;
    LastHeight = h;
}

void TFormBase::ScaleControls(int m, int d) {
    // The form's own face is inherited by the controls that set none.
    QFont f = font();
    if (f.pixelSize() > 0) {
        f.setPixelSize(std::max(1, MulDiv(f.pixelSize(), m, d)));
        setFont(f);
    }
    ScaleChildren(this, m, d);
}

void TFormBase::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TFormBase::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

}  // namespace holm
