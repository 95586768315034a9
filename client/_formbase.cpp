#include "client/_formbase.h"

#include <QApplication>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "client/Cconfig.h"
#include "client/Dbforminfo.h"
#include "client/components/Fullsize.h"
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

void TFormBase::FormResize() {
    LeaveUpright();
    RescaleTo(width(), height());
    EnterUpright();
}

void TFormBase::ArrangeShape() {
    LeaveUpright();
    EnterUpright();
}

namespace {

constexpr char kUprightFrom[] = "solvaneUprightFrom";
constexpr char kUprightTo[] = "solvaneUprightTo";

bool OwnControl(const QObject* o) {
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && !w->isWindow() && !w->objectName().startsWith(QLatin1String("qt_")) &&
           !qobject_cast<const TFormBase*>(w);
}

void CollectParts(QWidget* under, std::vector<QWidget*>& parts) {
    for (QObject* o : under->children()) {
        if (!OwnControl(o)) continue;
        auto* w = static_cast<QWidget*>(o);
        if (dynamic_cast<IFullSizePart*>(w))
            parts.push_back(w);
        else
            CollectParts(w, parts);
    }
}

}  // namespace

bool TFormBase::HoldsFullSizeParts(const QWidget* screen) {
    std::vector<QWidget*> parts;
    CollectParts(const_cast<QWidget*>(screen), parts);
    return !parts.empty();
}

void TFormBase::LeaveUpright() {
    // What the program has moved since keeps its new place, a landscape one.
    for (const QPointer<QWidget>& w : uprightMoved_) {
        if (!w) continue;
        if (w->geometry() == w->property(kUprightTo).toRect())
            w->setGeometry(w->property(kUprightFrom).toRect());
        w->setProperty(kUprightFrom, QVariant());
        w->setProperty(kUprightTo, QVariant());
    }
    uprightMoved_.clear();
    // The parts' own controls as scaling gives them, so that it goes on from there.
    std::vector<QWidget*> parts;
    CollectParts(this, parts);
    for (QWidget* p : parts)
        dynamic_cast<IFullSizePart*>(p)->FullSizeLayout().Arrange(scaleM_, scaleD_, false);
}

namespace {

// The part grows from `was` to `now` among its siblings: what shares its place (shown in turn
// with it) stays; what stood beside it and would be under it now goes below it, as a block;
// what stood below moves down as much. Returns how much lower the lowest control now ends.
template <class Move>
int MakeRoom(QWidget* part, const QRect& was, const QRect& now, Move&& move) {
    QWidget* parent = part->parentWidget();
    std::vector<QWidget*> shares, beside, below;
    QRect zone = was;
    int lowest = 0;
    for (QObject* o : parent->children()) {
        if (o == part || !OwnControl(o)) continue;
        auto* w = static_cast<QWidget*>(o);
        lowest = std::max(lowest, w->geometry().bottom() + 1);
        if (w->geometry().intersects(was)) {
            shares.push_back(w);
            zone |= w->geometry();
        }
    }
    lowest = std::max(lowest, was.bottom() + 1);
    QRect grownZone = now;
    for (QWidget* w : shares) grownZone |= w->geometry();
    QRect block;
    bool blockInTheWay = false;
    for (QObject* o : parent->children()) {
        if (o == part || !OwnControl(o)) continue;
        auto* w = static_cast<QWidget*>(o);
        const QRect g = w->geometry();
        if (std::find(shares.begin(), shares.end(), w) != shares.end()) continue;
        const bool level = g.y() <= zone.bottom() && g.bottom() >= zone.y();
        const bool aside = g.right() < was.x() || g.x() > was.right();
        if (level && aside) {
            beside.push_back(w);
            block |= g;
            blockInTheWay = blockInTheWay || g.intersects(grownZone);
        } else if (g.y() >= zone.bottom()) {
            below.push_back(w);
        }
    }
    constexpr int kGap = 6;
    int down = grownZone.bottom() - zone.bottom();
    if (blockInTheWay) {
        const int top = grownZone.bottom() + 1 + kGap;
        const int dx =
            std::clamp(block.x(), 0, std::max(0, parent->width() - block.width())) - block.x();
        for (QWidget* w : beside) move(w, w->geometry().translated(dx, top - block.y()));
        down += kGap + block.height();
    }
    if (down > 0)
        for (QWidget* w : below) move(w, w->geometry().translated(0, down));
    int lowestNow = now.bottom() + 1;
    for (QObject* o : parent->children())
        if (o != part && OwnControl(o))
            lowestNow = std::max(lowestNow, static_cast<QWidget*>(o)->geometry().bottom() + 1);
    return std::max(0, lowestNow - lowest);
}

}  // namespace

void TFormBase::EnterUpright() {
    if (!ScalingEnabled || height() <= width()) return;
    std::vector<QWidget*> parts;
    CollectParts(this, parts);
    if (parts.empty()) return;
    const auto move = [this](QWidget* w, const QRect& to) {
        if (!w->property(kUprightFrom).isValid()) {
            w->setProperty(kUprightFrom, w->geometry());
            uprightMoved_.emplace_back(w);
        }
        w->setGeometry(to);
        w->setProperty(kUprightTo, w->geometry());
    };
    // Never below the landscape size at 1024x768 (the design), larger with the screen.
    const Ratio full = scaleM_ >= scaleD_ ? Ratio{scaleM_, scaleD_} : Ratio{1, 1};
    std::vector<std::pair<QWidget*, int>> grown;  // the form's own children and their growth
    for (QWidget* part : parts) {
        const CFullSizeLayout& layout = dynamic_cast<IFullSizePart*>(part)->FullSizeLayout();
        const QSize design = layout.Size(true);
        const QSize size(static_cast<int>(MulDiv(design.width(), full.m, full.d)),
                         static_cast<int>(MulDiv(design.height(), full.m, full.d)));
        const QRect was = part->geometry();
        QWidget* parent = part->parentWidget();
        const int room = parent->width() - size.width();
        const int x = room <= 0 ? 0 : std::clamp(was.center().x() - size.width() / 2, 0, room);
        const QRect now(x, was.y(), size.width(), size.height());
        int more = MakeRoom(part, was, now, move);
        move(part, now);
        layout.Arrange(full.m, full.d, true);
        // Up to the page: what holds it grows, what stands below that moves down.
        QWidget* w = part;
        while (parent && parent != this) {
            if (parent->parentWidget() == this) {
                move(parent, parent->geometry().adjusted(0, 0, 0, more));
                grown.emplace_back(parent, more);
                break;
            }
            const QRect held = parent->geometry();
            move(parent, held.adjusted(0, 0, 0, more));
            for (QObject* o : parent->parentWidget()->children()) {
                if (o == parent || !OwnControl(o)) continue;
                auto* sibling = static_cast<QWidget*>(o);
                if (sibling->y() >= held.y() + held.height() - 1)
                    move(sibling, sibling->geometry().translated(0, more));
            }
            w = parent;
            parent = parent->parentWidget();
        }
        if (parent == this && w == part) grown.emplace_back(part, more);
    }
    // The design's height at the present scale, centred with what grew.
    const int content = Scaled(DesignHeight);
    for (QObject* o : children()) {
        if (!OwnControl(o)) continue;
        auto* w = static_cast<QWidget*>(o);
        int more = 0;
        for (const auto& [g, m] : grown)
            if (g == w) more = std::max(more, m);
        const int top = std::max(0, (height() - content - more) / 2);
        if (top > 0) move(w, w->geometry().translated(0, top));
    }
}

void TFormBase::RescaleTo(int w, int h) {
    if (!ScalingEnabled) return;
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
    const int PW = parent->width();
    const int PH = parent->height();
    if (W <= 0 || H <= 0) return;
    // The screen is never turned here: an upright panel is upright.
    if (form && PH > PW && TFormBase::HoldsFullSizeParts(form)) {
        screen->setGeometry(parent->rect());
        return;
    }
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
