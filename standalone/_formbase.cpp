/*
 * Keeps a screen's controls in proportion to its size and carries its requests to the host. A
 * resize leads to FormResize, which works out the scale against the design size; ScaleControls
 * then walks the child controls, and Rescale places each from a rectangle remembered in its
 * dynamic properties. Commands go out through PostCommand and come back in the receiving form
 * through WndProc to the virtual Command. Titles and function-button requests climb from owner to
 * owner until a form overrides them.
 */
#include "standalone/_formbase.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>

#include "client/components/Touch.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"
#include "platform/Scaleratio.h"

namespace holm {

namespace {

using platform::MulDiv;
using platform::Reduced;
using Ratio = platform::ScaleRatio;

// Where a control stood at a known scale, and what was set for it since: a
// control the program moved on its own (a figure in play) starts again from
// where it is now.
constexpr char kBase[] = "holmScaleBase";
constexpr char kBaseM[] = "holmScaleBaseM";
constexpr char kBaseD[] = "holmScaleBaseD";
// The rectangle Rescale last gave the control. While the geometry still equals it, nobody else has
// moved the control and the stored base holds.
constexpr char kSet[] = "holmScaleSet";
constexpr char kFontBase[] = "holmFontBase";
constexpr char kFontM[] = "holmFontM";
constexpr char kFontD[] = "holmFontD";
constexpr char kFontSet[] = "holmFontSet";

void Rescale(QWidget* w, Ratio now, Ratio to);

void RescaleChildren(QWidget* parent, Ratio now, Ratio to) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Separate windows keep their own size, and a docked screen scales its own controls when
        // its host resizes it.
        if (!w || w->isWindow() || qobject_cast<TFormBase*>(w)) continue;
        Rescale(w, now, to);
    }
}

void Rescale(QWidget* w, Ratio now, Ratio to) {
    const QRect g = w->geometry();
    QRect base = g;
    Ratio at = now;
    if (w->property(kSet).toRect() == g && w->property(kBase).isValid()) {
        base = w->property(kBase).toRect();
        at = {w->property(kBaseM).toLongLong(), w->property(kBaseD).toLongLong()};
    }
    // base x (to / at)
    const long long m = to.m * at.d;
    // Base 100 taken at scale 1/1 goes to 150 for 3/2 (m = 3, d = 2), and from there to 50 for
    // 1/2, again worked from 100 and not from 150.
    const long long d = to.d * at.m;
    const int x = static_cast<int>(MulDiv(base.x(), m, d));
    const int y = static_cast<int>(MulDiv(base.y(), m, d));
    // The far edge is scaled and the near one subtracted, so two controls that touch at 20 both
    // get the same scaled 20 and no gap opens between them through rounding.
    const int width = static_cast<int>(MulDiv(base.x() + base.width(), m, d)) - x;
    const int height = static_cast<int>(MulDiv(base.y() + base.height(), m, d)) - y;
    // Only fonts a control sets itself; inherited ones follow their parent.
    if (w->testAttribute(Qt::WA_SetFont)) {
        QFont f = w->font();
        if (f.pixelSize() > 0) {
            int fontBase = f.pixelSize();
            Ratio fontAt = now;
            // The same test as for the rectangle: a size set by someone else since the last
            // scaling becomes the new base, at the scale in force now.
            if (w->property(kFontSet).toInt() == f.pixelSize() &&
                w->property(kFontBase).isValid()) {
                fontBase = w->property(kFontBase).toInt();
                fontAt = {w->property(kFontM).toLongLong(), w->property(kFontD).toLongLong()};
            }
            const int px =
                static_cast<int>(std::max(1LL, MulDiv(fontBase, to.m * fontAt.d, to.d * fontAt.m)));
            f.setPixelSize(px);
            w->setProperty(kFontBase, fontBase);
            w->setProperty(kFontM, fontAt.m);
            w->setProperty(kFontD, fontAt.d);
            w->setProperty(kFontSet, px);
        } else if (f.pointSizeF() > 0) {
            // A size in points can be fractional, so it is scaled from its present value without a
            // stored base: 12 points going from 1/1 to 3/2 become 18.
            f.setPointSizeF(f.pointSizeF() * static_cast<double>(to.m * now.d) /
                            static_cast<double>(to.d * now.m));
        }
        w->setFont(f);
    }
    const QRect placed(x, y, width, height);
    w->setGeometry(placed);
    w->setProperty(kBase, base);
    w->setProperty(kBaseM, at.m);
    w->setProperty(kBaseD, at.d);
    w->setProperty(kSet, placed);
    RescaleChildren(w, now, to);
}

}  // namespace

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
    // Without this Qt would not paint a child widget's Window colour.
    setAutoFillBackground(true);
}

void TFormBase::SetDesignSize(int width, int height) {
    const bool was = ScaleEnabled;
    // Scaling is off so that this resize moves nothing; the controls count as standing at scale
    // 1/1 from here on.
    ScaleEnabled = false;
    resize(width, height);
    ScaleEnabled = was;
    LastWidth = width;
    LastHeight = height;
    designWidth_ = width;
    designHeight_ = height;
    scaleM_ = scaleD_ = 1;
}

// Uses the stored owner, not the Qt parent, because the host moves a screen into one of its
// panels. Null when the owner is gone or is not a TFormBase.
TFormBase* TFormBase::OwnerForm() const { return qobject_cast<TFormBase*>(owner_.data()); }

void TFormBase::Command(int) {}
void TFormBase::ShowTitle(const QString&) {}
void TFormBase::AttachStore(CDBMain* store) { Store = store; }

void TFormBase::SetFunctionButton(int index, int16_t command, const QString& caption) {
    if (TFormBase* owner = OwnerForm()) owner->SetFunctionButton(index, command, caption);
}

void TFormBase::PostCommand(int command) {
    // Posted, so the screen's own handler can return before the host replaces and deletes the
    // screen.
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
    if (designWidth_ <= 0 || designHeight_ <= 0) return;
    // By the smaller ratio, as from the design size: the same size always
    // gives the same layout, whatever sizes came between.
    const double rw = static_cast<double>(w) / designWidth_;
    const double rh = static_cast<double>(h) / designHeight_;
    const Ratio target = rw > rh ? Reduced(h, designHeight_) : Reduced(w, designWidth_);
    // Compares the two fractions by cross-multiplying, free of rounding. Widening 924 x 628 to
    // 1000 x 628 leaves the smaller ratio at 1, so nothing moves.
    if (target.m * scaleD_ != scaleM_ * target.d) {
        // The step is target divided by present scale: from 1/2 to 3/2 it is 6/2, that is 3, which
        // ScaleControls multiplies back onto 1/2.
        const Ratio step = Reduced(target.m * scaleD_, target.d * scaleM_);
        ScaleControls(static_cast<int>(step.m), static_cast<int>(step.d));
    }
    LastWidth = w;
    LastHeight = h;
}

void TFormBase::ScaleControls(int m, int d) {
    if (m <= 0 || d <= 0) return;
    const Ratio now{scaleM_, scaleD_};
    const Ratio to = Reduced(scaleM_ * m, scaleD_ * d);
    // The form's own face is inherited by the controls that set none.
    QFont f = font();
    if (f.pixelSize() > 0) {
        // On the first scaling, or after the form was given another face, the present size becomes
        // the base.
        if (f.pixelSize() != fontSet_ || fontBase_ <= 0) {
            fontBase_ = f.pixelSize();
            fontM_ = now.m;
            fontD_ = now.d;
        }
        fontSet_ = static_cast<int>(std::max(1LL, MulDiv(fontBase_, to.m * fontD_, to.d * fontM_)));
        f.setPixelSize(fontSet_);
        setFont(f);
    }
    RescaleChildren(this, now, to);
    scaleM_ = to.m;
    scaleD_ = to.d;
}

void TFormBase::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TFormBase::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore after minimising, and must
    // not run FormShow again.
    if (!e->spontaneous()) FormShow();
}

}  // namespace holm
