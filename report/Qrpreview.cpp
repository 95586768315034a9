#include "report/Qrpreview.h"

#include <QPageLayout>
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
        // The paper the report prints on, the page where it lands on it: what will print.
        const PagePlacement at = PlacePage(r->PageSizeMm, r->PaperLayout());
        const double pxPerMm = kDesignDpi / 25.4 * owner_->zoom_ / 100.0;
        const QRectF sheet(QPointF(8, 8), at.PaperMm * pxPerMm);
        p.fillRect(sheet.translated(3, 3), QColor(60, 60, 60));
        p.fillRect(sheet, Qt::white);
        r->PaintPlaced(p, owner_->page_ - 1, at, QSizeF(pxPerMm, pxPerMm), sheet.topLeft());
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
    const QSizeF mm =
        report_ ? PlacePage(report_->PageSizeMm, report_->PaperLayout()).PaperMm : QSizeF(210, 297);
    const QSizeF px = mm * kDesignDpi / 25.4;
    sheet_->resize(static_cast<int>(px.width() * zoom_ / 100.0) + 16,
                   static_cast<int>(px.height() * zoom_ / 100.0) + 16);
    sheet_->update();
}

void TQRPreview::PaperChanged() { SetZoom(zoom_); }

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
