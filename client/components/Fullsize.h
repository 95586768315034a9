#pragma once
// Controls a patient reads or presses at no less than their landscape size when the window stands
// upright: the keyboards' keys and the ranking's figures. Such a control knows its controls' places
// in both arrangements; the form gives it room (see TFormBase).
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace client {

class CFullSizeLayout {
public:
    // `w` at `landscape` or `upright` (design pixels inside the part), its face `px` (0: left).
    void Add(QWidget* w, const QRect& landscape, const QRect& upright, int px = 0);
    void Add(QWidget* w, const QRect& both, int px = 0) { Add(w, both, both, px); }
    void SetSize(const QSize& landscape, const QSize& upright);
    QSize Size(bool upright) const { return upright ? upright_ : landscape_; }
    // Every control at m/d of its design place and face, in the arrangement asked for.
    void Arrange(long long m, long long d, bool upright) const;

private:
    struct Item {
        QPointer<QWidget> w;
        QRect landscape, upright;
        int px;
    };
    std::vector<Item> items_;
    QSize landscape_, upright_;
};

class IFullSizePart {
public:
    virtual ~IFullSizePart() = default;
    virtual const CFullSizeLayout& FullSizeLayout() const = 0;
};

}  // namespace client
