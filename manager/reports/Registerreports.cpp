/*
 * Wires the report dialogs into the program through registered functions. One builds a
 * CReportForms, which holds the three print dialogs and passes print and close calls on to them;
 * one runs the date-range dialog; one makes the progress options dialog. The dialogs are built
 * when such a function is called with its owner, not at registration.
 */
#include "manager/reports/Registerreports.h"

#include <QDateEdit>
#include <QGroupBox>

#include "manager/people/Peoplehooks.h"
#include "manager/reports/_dlgkarteprint.h"
#include "manager/reports/_dlgprogressprint.h"
#include "manager/reports/_dlgprogressprintconf.h"
#include "manager/reports/_dlgrehahistprint.h"
#include "manager/reports/_dlgrehahistprintconf.h"
#include "manager/shell/_formmain.h"

namespace manager {

namespace {

class CReportForms : public IReportForms {
public:
    explicit CReportForms(QWidget* owner)
        : karte_(new TDlgKartePrint(owner)),
          reha_(new TDlgRehaHistPrint(owner)),
          progress_(new TDlgProgressPrint(owner)) {}
    // The dialogs are deleted here, so if they take owner as their Qt parent, this object has to
    // go before owner does.
    ~CReportForms() override {
        delete karte_;
        delete reha_;
        delete progress_;
    }
    void PrintKarte(const std::string& u) override { karte_->PrintKarte(u); }
    void PrintRehaHist(const std::string& u, const std::string& f, const std::string& t) override {
        reha_->PrintRehaHist(u, f, t);
    }
    void PrintProgress(const std::string& u, const std::string& d, const std::string& s, int p,
                       const std::string& c, bool l) override {
        progress_->PrintProgress(u, d, s, p, c, l);
    }
    void CloseKartePreview() override { karte_->ClosePreview(); }
    void CloseRehaHistPreview() override { reha_->ClosePreview(); }
    void CloseProgressPreview() override { progress_->ClosePreview(); }
    // No dialog for written tests is held here, so there is no preview to close.
    void CloseWriteTestPreview() override {}

private:
    TDlgKartePrint* karte_;
    TDlgRehaHistPrint* reha_;
    TDlgProgressPrint* progress_;
};

bool RunRange(QWidget* owner, const QString& caption, const QString& group, QDate& start,
              QDate& end) {
    TDlgRehaHistPrintConf dlg(owner);
    dlg.setWindowTitle(caption);
    dlg.GroupBox1->setTitle(group);
    dlg.exec();
    // start and end are written only when OkFlag is 1; otherwise the caller's dates stay as they
    // were.
    if (dlg.OkFlag != 1) return false;
    start = dlg.DateTimePickerStart->date();
    end = dlg.DateTimePickerEnd->date();
    return true;
}

}  // namespace

void RegisterReportScreens() {
    RegisterReportForms([](QWidget* owner) -> std::unique_ptr<IReportForms> {
        return std::make_unique<CReportForms>(owner);
    });
    RegisterDateRangeDialog(RunRange);
    // Each call returns a new dialog as a raw pointer; nothing here keeps or deletes it.
    RegisterProgressPrintConf(
        [](QWidget* owner) -> IProgressPrintConf* { return new TDlgProgressPrintConf(owner); });
}

}  // namespace manager
