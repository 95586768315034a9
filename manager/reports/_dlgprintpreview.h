#pragma once
// The preview window every report form owns, and the callbacks by which it
// has its report set up the printer and print.
#include <QWidget>

#include "report/Bandreport.h"

class QFrame;
class QPushButton;

namespace report {
class TQRPreview;
}

namespace manager {

class IPreviewEvent {
public:
    virtual ~IPreviewEvent() = default;
    virtual void OnPrinterSetup() = 0;
    virtual void OnPrint() = 0;
};

class TDlgPrintPreview : public QWidget {
    Q_OBJECT
public:
    TDlgPrintPreview(QWidget* owner, IPreviewEvent* events);

    QFrame* Panel1;
    QPushButton* BitBtnPrev;
    QPushButton* BitBtnNext;
    QPushButton* BitBtnPrintersetup;
    QPushButton* BitBtnPrint;
    QPushButton* BitBtnClose;
    report::TQRPreview* QRPreview;

    void ShowFirstPage();
    void FormShow();
    void BitBtnPrevClick();
    void BitBtnNextClick();
    void BitBtnPrintersetupClick();
    void BitBtnPrintClick();
    void BitBtnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    IPreviewEvent* events_;
};

// What the three report forms share: a report that is never shown itself,
// its preview window and the printer callbacks.
class TReportForm : public QWidget, public IPreviewEvent {
    Q_OBJECT
public:
    TReportForm(QWidget* owner, const QString& previewCaption, bool pageButtons);
    ~TReportForm() override;

    report::TQuickRep QuickRep;
    TDlgPrintPreview* Preview;

    void ClosePreview();
    void OnPrinterSetup() override;
    void OnPrint() override;
    virtual void QuickRepPreview();
};

}  // namespace manager
