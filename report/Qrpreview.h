#pragma once
// The preview control: shows one prepared page of a report at a zoom.
#include <QScrollArea>

namespace report {

class TQuickRep;

class TQRPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit TQRPreview(QWidget* parent = nullptr);
    void SetReport(const TQuickRep* report);  // shows page 1
    const TQuickRep* Report() const { return report_; }
    int PageNumber() const { return page_; }
    // A page outside 1 .. page count is ignored; an accepted one scrolls to its top left.
    void SetPageNumber(int page);
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    void PaperChanged();  // after the printer set-up: the sheet of the chosen paper

private:
    class Page;
    Page* sheet_;
    const TQuickRep* report_ = nullptr;
    int page_ = 1;
    int zoom_ = 100;
};

}  // namespace report
