#include "client/_formbase.h"

#include <QApplication>
#include <QResizeEvent>
#include <cmath>
#include <utility>
#include <vector>

#include "client/Cconfig.h"
#include "client/Dbforminfo.h"
#include "client/components/Touch.h"
#include "platform/Fonts.h"

namespace client {

namespace {

// Rounds to nearest, halves away from zero, as the scaling always has.
int MulDiv(int value, int m, int d) {
    if (d == 0) return value;
    const long long num = static_cast<long long>(value) * m;
    const long long half = (d > 0 ? d : -d) / 2;
    const long long q = num >= 0 ? (num + half) / d : (num - half) / d;
    return static_cast<int>(q);
}

void ScaleWidget(QWidget* w, int m, int d, std::vector<TFormBase*>& screens);

void ScaleChildrenOf(QWidget* parent, int m, int d, std::vector<TFormBase*>& screens) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        if (auto* screen = qobject_cast<TFormBase*>(w)) {
            screens.push_back(screen);
            continue;
        }
        ScaleWidget(w, m, d, screens);
    }
}

void ScaleWidget(QWidget* w, int m, int d, std::vector<TFormBase*>& screens) {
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
    ScaleChildrenOf(w, m, d, screens);
}

}  // namespace

TFormBase::TFormBase(QWidget* owner) : QWidget(owner), owner_(owner) {
    // Stays hidden until it is attached, even when its owner is shown.
    hide();
    resize(924, 628);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -40));
    setAttribute(Qt::WA_InputMethodEnabled, false);
    SetDesignSize(924, 628);
    GuardPageChangingTouches();
}

TFormBase::~TFormBase() {
    // The held screen belongs to this one, wherever it is docked.
    if (TFormBase* child = ChildScreen.Screen()) delete child;
}

void TFormBase::SetDesignSize(int width, int height) {
    resize(width, height);
    DesignWidth = width;
    DesignHeight = height;
    // A portrait design is measured as landscape on a tablet.
    if (TabletMode == 1 && DesignWidth < DesignHeight) std::swap(DesignWidth, DesignHeight);
}

TFormBase* TFormBase::OwnerForm() const { return qobject_cast<TFormBase*>(owner_.data()); }

void TFormBase::OnChildClosing() {}
void TFormBase::OnChildClosed() {}

void TFormBase::Command(int command) {
    if (TFormBase* child = ChildScreen.Screen()) child->Command(command);
}

void TFormBase::SetTitle(const QString& title) {
    if (TFormBase* owner = OwnerForm()) owner->SetTitle(title);
}

void TFormBase::SetFunctionButton(int index, int command, const QString& caption) {
    if (TFormBase* owner = OwnerForm()) owner->SetFunctionButton(index, command, caption);
}

void TFormBase::SetConfirmText(int index, const QString& text) {
    if (TFormBase* owner = OwnerForm()) owner->SetConfirmText(index, text);
}

void TFormBase::CloseScreen() {
    // The request names the screen that sent it, so an owner that has
    // replaced this screen in the meantime does not close the new one.
    if (TFormBase* owner = OwnerForm())
        platform::PostMessageTo(owner, WM_CLOSE_CHILD, static_cast<intptr_t>(MessageSerial()), 0);
}

void TFormBase::WndProc(platform::WindowMessage& msg) {
    if (msg.id == WM_CLOSE_CHILD) WMCloseChild(msg);
}

void TFormBase::WMCloseChild(platform::WindowMessage& msg) {
    TFormBase* child = ChildScreen.Screen();
    if (msg.wParam != 0 && (!child || static_cast<intptr_t>(child->MessageSerial()) != msg.wParam))
        return;
    OnChildClosing();
    show();
    SetTitle(Caption());
    ChildScreen.CloseChildScreen();
    OnChildClosed();
}

void TFormBase::FormResize() { RescaleTo(width(), height()); }

void TFormBase::RescaleTo(int w, int h) {
    if (!ScalingEnabled) return;
    if (w < h) std::swap(w, h);
    if (w == DesignWidth && h == DesignHeight) return;
    if (DesignWidth <= 0 || DesignHeight <= 0 || w <= 0 || h <= 0) return;
    const double rw = static_cast<double>(w) / DesignWidth;
    const double rh = static_cast<double>(h) / DesignHeight;
    if (rw > rh)
        ScaleControls(h, DesignHeight);
    else
        ScaleControls(w, DesignWidth);
    DesignWidth = w;
    DesignHeight = h;
}

void TFormBase::ScaleControls(int m, int d) {
    std::vector<TFormBase*> screens;
    ScaleChildrenOf(this, m, d, screens);
    for (TFormBase* screen : screens) {
        QWidget* parent = screen->parentWidget();
        if (screen->AlignClient && parent)
            screen->setGeometry(parent->rect());
        else
            CChildScreen::FitScreen(screen);
    }
}

void TFormBase::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TFormBase::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFormBase::hideEvent(QHideEvent* e) {
    // A hidden screen takes no keys: Qt would leave the focus on a hidden
    // field when no visible one is there to take it.
    if (QWidget* focus = QApplication::focusWidget();
        focus && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
    QWidget::hideEvent(e);
    if (!e->spontaneous()) FormHide();
}

// ---- CChildScreen -------------------------------------------------------

bool CChildScreen::OpenScreen(QWidget* owner, QWidget* parent, const QString& name,
                              bool alignClient) {
    TFormBase* screen = CreateScreen(owner, name);
    if (!screen) return false;
    AttachScreen(parent, screen, alignClient);
    return true;
}

void CChildScreen::AttachScreen(QWidget* parent, TFormBase* screen, bool alignClient) {
    // Docking: a borderless child of the parent control.
    screen->setParent(parent);
    screen->setWindowFlags(Qt::Widget);
    screen->show();  // its OnShow runs now
    screen->SetTitle(screen->Caption());
    if (screen_ && screen_ != screen) delete screen_.data();
    screen_ = screen;
    screen->AlignClient = alignClient;
    if (alignClient) {
        if (parent) screen->setGeometry(parent->rect());
    } else {
        FitScreen(screen);
    }
}

void CChildScreen::CloseChildScreen() {
    if (!screen_) return;
    TFormBase* screen = screen_;
    screen_ = nullptr;
    screen->close();
    delete screen;
}

void CChildScreen::FitScreen(QWidget* screen) {
    QWidget* parent = screen ? screen->parentWidget() : nullptr;
    if (!parent) return;
    int W = screen->width();
    int H = screen->height();
    if (TabletMode == 1 && W < H) std::swap(W, H);
    int PW = parent->width();
    int PH = parent->height();
    if (TabletMode == 1 && PH > PW) std::swap(PW, PH);
    if (W <= 0 || H <= 0) return;
    const double rw = static_cast<double>(PW) / W;
    const double rh = static_cast<double>(PH) / H;
    int width, height;
    if (rw > rh) {
        width = static_cast<int>(W * rh);
        height = PH;
    } else {
        width = PW;
        height = static_cast<int>(H * rw);
    }
    screen->setGeometry((PW - width) / 2, (PH - height) / 2, width, height);
}

// ---- commands ---------------------------------------------------------------

void DoCommand(TFormBase* screen, int command) {
    if (!screen) return;
    if (command == CMD_EXIT)
        DoCommandExit(screen);
    else if (command == CMD_BACK)
        DoCommandBack(screen);
    else
        screen->Command(command);
}

void DoCommandExit(TFormBase* screen) {
    if (screen) screen->close();
}

void DoCommandBack(TFormBase* screen) {
    if (!screen) return;
    if (TFormBase* child = screen->ChildScreen.Screen())
        DoCommand(child, CMD_BACK);
    else
        screen->CloseScreen();
}

}  // namespace client
