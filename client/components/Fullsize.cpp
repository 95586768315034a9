#include "client/components/Fullsize.h"

#include <algorithm>

#include "platform/Scaleratio.h"

namespace client {

using platform::MulDiv;

void CFullSizeLayout::Add(QWidget* w, const QRect& landscape, const QRect& upright, int px) {
    items_.push_back({w, landscape, upright, px});
}

void CFullSizeLayout::SetSize(const QSize& landscape, const QSize& upright) {
    landscape_ = landscape;
    upright_ = upright;
}

void CFullSizeLayout::Arrange(long long m, long long d, bool upright) const {
    // The same rounding as the form's scaling, so landscape is exactly what scaling gives.
    auto s = [m, d](int v) { return static_cast<int>(MulDiv(v, m, d)); };
    for (const Item& i : items_) {
        if (!i.w) continue;
        const QRect& r = upright ? i.upright : i.landscape;
        i.w->setGeometry(s(r.x()), s(r.y()), s(r.width()), s(r.height()));
        if (i.px > 0) {
            QFont f = i.w->font();
            f.setPixelSize(std::max(1, s(i.px)));
            i.w->setFont(f);
        }
    }
}

}  // namespace client
