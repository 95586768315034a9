#pragma once
// The screen that brings a tablet's records back: choose the tablet's
// velmora.db, see what it would add per person, bring it in.
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "manager/shell/_formbase.h"
#include "manager/tablet/Dbtablet.h"
#include "manager/tablet/Offthread.h"
#include "manager/tablet/Tabletfile.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace manager {

class TFormTablet : public TFormBase {
    Q_OBJECT
public:
    explicit TFormTablet(QWidget* owner = nullptr);
    ~TFormTablet() override;

    QLabel* Label1;
    QLineEdit* EditFile;
    QPushButton* BitBtnOpen;
    QTreeWidget* ListPreview;
    QLabel* Label2;
    QPlainTextEdit* MemoRefused;
    QTreeWidget* ListDated;  // rows dated after today, a choice each
    QProgressBar* ProgressBar1;
    QPushButton* BitBtnImport;
    QPushButton* ButtonCancel;  // shown while the work runs

    void BitBtnOpenClick();
    void BitBtnImportClick();

    // How long a bringing-in runs before the progress bar shows.
    int progressAfterMs = 300;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void LayOut();
    bool ReadFile(const QString& path);
    void ShowPlan(const CTabletPlan& plan);
    void Clear();
    // A worker's failure as the window's own actions tell it: a server the worker could not
    // reach is named.
    void ShowWorkerFailure(const std::exception_ptr& error);

    CTabletFile file_;
    std::vector<CTabletPerson> unsent_;
    CTabletPlan preview_;
    std::unique_ptr<COffThread> work_;
    std::exception_ptr OffThread(const std::function<void(CDatabase&, COffThread&)>& work);
};

}  // namespace manager
