#include "report/Qrpreview.h"

#include <QPainter>
#include <QScrollBar>

#include "report/Bandreport.h"

namespace report {

class TQRPreview::Page : public QWidget {
public:
    explicit Page(TQRPreview* owner) : QWidget(owner), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const TQuickRep* r = owner_->report_;
        if (!r) return;
        const QRectF sheet(8, 8, width() - 16, height() - 16);
        p.fillRect(sheet.translated(3, 3), QColor(60, 60, 60));
        r->PaintPage(p, owner_->page_ - 1, sheet);
    }

private:
    TQRPreview* owner_;
};

TQRPreview::TQRPreview(QWidget* parent) : QScrollArea(parent), sheet_(new Page(this)) {
    setWidget(sheet_);
    setAlignment(Qt::AlignHCenter);
    setBackgroundRole(QPalette::Dark);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    SetZoom(100);
}

void TQRPreview::SetZoom(int percent) {
    zoom_ = std::clamp(percent, 10, 400);
    const QSizeF px = report_ ? report_->PagePx() : QSizeF(794, 1123);
    sheet_->resize(static_cast<int>(px.width() * zoom_ / 100.0) + 16,
                   static_cast<int>(px.height() * zoom_ / 100.0) + 16);
    sheet_->update();
}

void TQRPreview::SetReport(const TQuickRep* report) {
    report_ = report;
    page_ = 1;
    SetZoom(zoom_);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TQRPreview::SetPageNumber(int page) {
    if (!report_ || page < 1 || page > report_->PageCount()) return;
    page_ = page;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    sheet_->update();
}

}  // namespace report
