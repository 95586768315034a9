#include "manager/reports/_dlgprintpreview.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/shell/_datamodulemsg.h"
#include "platform/MessageBox.h"
#include "platform/PrintJob.h"
#include "report/Qrpreview.h"

namespace manager {

namespace {
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int x, int w) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 8, w, 22);
    return b;
}
}  // namespace

TDlgPrintPreview::TDlgPrintPreview(QWidget* owner, IPreviewEvent* events)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), events_(events) {
    setObjectName("DlgPrintPreview");
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    resize(510, 570);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(37);
    box->addWidget(Panel1);
    BitBtnPrev = Button(Panel1, "BitBtnPrev", QStringLiteral("前ページ"), 8, 75);
    BitBtnNext = Button(Panel1, "BitBtnNext", QStringLiteral("次ページ"), 88, 75);
    BitBtnPrintersetup =
        Button(Panel1, "BitBtnPrintersetup", QStringLiteral("プリンタの設定(&S)..."), 176, 113);
    BitBtnPrint = Button(Panel1, "BitBtnPrint", QStringLiteral("印刷(&S)"), 296, 65);
    BitBtnClose = Button(Panel1, "BitBtnClose", QStringLiteral("閉じる"), 376, 65);
    QRPreview = new report::TQRPreview(this);
    QRPreview->setObjectName("QRPreview");
    box->addWidget(QRPreview, 1);
    connect(BitBtnPrev, &QPushButton::clicked, this, [this] { BitBtnPrevClick(); });
    connect(BitBtnNext, &QPushButton::clicked, this, [this] { BitBtnNextClick(); });
    connect(BitBtnPrintersetup, &QPushButton::clicked, this, [this] { BitBtnPrintersetupClick(); });
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { BitBtnPrintClick(); });
    connect(BitBtnClose, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
}

void TDlgPrintPreview::ShowFirstPage() { QRPreview->SetPageNumber(1); }

void TDlgPrintPreview::FormShow() { setWindowState(windowState() | Qt::WindowMaximized); }

void TDlgPrintPreview::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

void TDlgPrintPreview::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        BitBtnCloseClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TDlgPrintPreview::BitBtnPrevClick() { QRPreview->SetPageNumber(QRPreview->PageNumber() - 1); }
void TDlgPrintPreview::BitBtnNextClick() { QRPreview->SetPageNumber(QRPreview->PageNumber() + 1); }
void TDlgPrintPreview::BitBtnPrintersetupClick() {
    if (events_) events_->OnPrinterSetup();
}
void TDlgPrintPreview::BitBtnPrintClick() {
    // Its boxes (Q061, E001 of a refused job) belong to this always-on-top
    // window, so a window manager shows them above it rather than behind.
    const platform::ScopedMessageBoxOwner owner(this);
    if (Msg().ShowMsg("Q061") != mrYes) return;
    if (events_) events_->OnPrint();
}
void TDlgPrintPreview::BitBtnCloseClick() { hide(); }

TReportForm::TReportForm(QWidget* owner, const QString& previewCaption, bool pageButtons)
    : QWidget(owner, Qt::Window) {
    setAttribute(Qt::WA_DontShowOnScreen);
    Preview = new TDlgPrintPreview(this, this);
    Preview->setWindowTitle(previewCaption);
    Preview->BitBtnPrev->setVisible(pageButtons);
    Preview->BitBtnNext->setVisible(pageButtons);
    QuickRep.OnPreview = [this] { QuickRepPreview(); };
    QuickRep.Printer().setDocName(previewCaption);  // the job's name in the printer's queue
    // Said after the job left, even when the preview is closed by then.
    QuickRep.OnJobTrouble = [](const QString& trouble) {
        Msg().ShowMsg(platform::PrintTroubleMessage(trouble).toStdString());
    };
}

TReportForm::~TReportForm() { delete Preview; }

void TReportForm::ClosePreview() { Preview->hide(); }

void TReportForm::OnPrinterSetup() {
    QuickRep.PrinterSetup(Preview);
    Preview->QRPreview->PaperChanged();  // the preview shows the chosen paper
}

void TReportForm::OnPrint() {
    // A refused job is said with its reason, never taken for done.
    QString why;
    if (!QuickRep.Print(&why))
        Msg().ShowMsg((QStringLiteral("印刷できませんでした。\n") + why).toStdString());
}

void TReportForm::QuickRepPreview() {
    Preview->QRPreview->SetReport(&QuickRep);
    Preview->show();
    Preview->raise();
}

}  // namespace manager
