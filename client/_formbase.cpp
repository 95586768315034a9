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
#include "platform/Scaleratio.h"

namespace client {

namespace {

using platform::MulDiv;
using platform::Reduced;
using Ratio = platform::ScaleRatio;

// Where each edge and side of a control stood at a known scale, and what
// scaling last gave it: a part the program set on its own (a bar kept at the
// bottom, a figure moved in play) starts again from there, at the scale it
// was set at; the parts it left alone stay measured from their base.
constexpr char kBase[] = "solvaneScaleBase";
constexpr char kBaseAt[] = "solvaneScaleBaseAt";
constexpr char kSet[] = "solvaneScaleSet";
constexpr char kFontBase[] = "solvaneFontBase";
constexpr char kFontM[] = "solvaneFontM";
constexpr char kFontD[] = "solvaneFontD";
constexpr char kFontSet[] = "solvaneFontSet";

int Scale(long long value, Ratio at, Ratio to) {
    return static_cast<int>(MulDiv(value, to.m * at.d, to.d * at.m));
}

void ScaleWidget(QWidget* w, Ratio now, Ratio to, std::vector<TFormBase*>& screens);

void ScaleChildrenOf(QWidget* parent, Ratio now, Ratio to, std::vector<TFormBase*>& screens) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Qt's own parts of a control (a list's scroll bars) are laid out by it.
        if (!w || w->isWindow() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (auto* screen = qobject_cast<TFormBase*>(w)) {
            screens.push_back(screen);
            continue;
        }
        ScaleWidget(w, now, to, screens);
    }
}

void ScaleFont(QWidget* w, Ratio now, Ratio to) {
    QFont f = w->font();
    // The face is kept as the pixel size (or points) it had at a known scale.
    const bool px = f.pixelSize() > 0;
    const double size = px ? f.pixelSize() : f.pointSizeF();
    if (size <= 0) return;
    double base = size;
    Ratio at = now;
    if (w->property(kFontBase).isValid() && w->property(kFontSet).toDouble() == size) {
        base = w->property(kFontBase).toDouble();
        at = {w->property(kFontM).toLongLong(), w->property(kFontD).toLongLong()};
    }
    double set;
    if (px) {
        set = std::max(1, Scale(static_cast<long long>(base), at, to));
        f.setPixelSize(static_cast<int>(set));
    } else {
        set = base * static_cast<double>(to.m * at.d) / static_cast<double>(to.d * at.m);
        f.setPointSizeF(set);
        set = f.pointSizeF();
    }
    w->setFont(f);
    w->setProperty(kFontBase, base);
    w->setProperty(kFontM, at.m);
    w->setProperty(kFontD, at.d);
    w->setProperty(kFontSet, set);
}

void ScaleWidget(QWidget* w, Ratio now, Ratio to, std::vector<TFormBase*>& screens) {
    const QRect g = w->geometry();
    const int current[4] = {g.x(), g.y(), g.width(), g.height()};
    int base[4] = {current[0], current[1], current[2], current[3]};
    Ratio at[4] = {now, now, now, now};
    if (w->property(kBase).isValid()) {
        const QRect b = w->property(kBase).toRect();
        const QRect set = w->property(kSet).toRect();
        const QVariantList ats = w->property(kBaseAt).toList();
        const int was[4] = {b.x(), b.y(), b.width(), b.height()};
        const int last[4] = {set.x(), set.y(), set.width(), set.height()};
        for (int i = 0; i < 4 && ats.size() == 8; ++i) {
            if (current[i] != last[i]) continue;
            base[i] = was[i];
            at[i] = {ats[2 * i].toLongLong(), ats[2 * i + 1].toLongLong()};
        }
    }
    // A side is scaled by its own length, as a face is: a control designed
    // as wide as its face stays so at every scale.
    const auto side = [&](int length) { return Scale(base[length], at[length], to); };
    const int x = Scale(base[0], at[0], to);
    const int y = Scale(base[1], at[1], to);
    const int width = side(2);
    const int height = side(3);
    // The children first: a control that lays its children out when resized
    // has the last word on where they stand.
    ScaleChildrenOf(w, now, to, screens);
    // Only fonts a control sets itself; inherited ones follow their parent.
    if (w->testAttribute(Qt::WA_SetFont)) ScaleFont(w, now, to);
    w->setGeometry(x, y, width, height);
    w->setProperty(kBase, QRect(base[0], base[1], base[2], base[3]));
    QVariantList ats;
    for (const Ratio& r : at) ats << r.m << r.d;
    w->setProperty(kBaseAt, ats);
    // What it got, which a minimum size may have bent.
    w->setProperty(kSet, w->geometry());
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
    scaleM_ = scaleD_ = 1;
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
    if (DesignWidth <= 0 || DesignHeight <= 0 || w <= 0 || h <= 0) return;
    // By the smaller ratio, always from the design size: the same size gives
    // the same layout, whatever sizes the window passed through before.
    const double rw = static_cast<double>(w) / DesignWidth;
    const double rh = static_cast<double>(h) / DesignHeight;
    const Ratio target = rw > rh ? Reduced(h, DesignHeight) : Reduced(w, DesignWidth);
    if (target.m * scaleD_ == scaleM_ * target.d) return;
    const Ratio step = Reduced(target.m * scaleD_, target.d * scaleM_);
    ScaleControls(static_cast<int>(step.m), static_cast<int>(step.d));
}

void TFormBase::ScaleControls(int m, int d) {
    if (m <= 0 || d <= 0) return;
    const Ratio now{scaleM_, scaleD_};
    const Ratio to = Reduced(scaleM_ * m, scaleD_ * d);
    scaleM_ = to.m;
    scaleD_ = to.d;
    std::vector<TFormBase*> screens;
    ScaleChildrenOf(this, now, to, screens);
    for (TFormBase* screen : screens) {
        QWidget* parent = screen->parentWidget();
        if (screen->AlignClient && parent)
            screen->setGeometry(parent->rect());
        else
            CChildScreen::FitScreen(screen);
    }
}

int TFormBase::Scaled(int designValue) const {
    return static_cast<int>(MulDiv(designValue, scaleM_, scaleD_));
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
    // A screen keeps its design's proportions: its present size is already
    // rounded, and would bend them a little more at every fit.
    const auto* form = qobject_cast<const TFormBase*>(screen);
    int W = form ? form->DesignWidth : screen->width();
    int H = form ? form->DesignHeight : screen->height();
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
