#pragma once
// What the people screens use of the report and training-content folders,
// reached through registered factories so that those folders can be built
// apart: the date-range dialog, the progress-report options and the
// training-menu editor of the "指導内容" tab.
#include <QDate>
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace manager {

// Date-range dialog: caption and group-box caption as given, both dates
// preset by the caller; true when closed with OK.
using DateRangeRunner = std::function<bool(QWidget* owner, const QString& caption,
                                           const QString& groupCaption, QDate& start, QDate& end)>;
void RegisterDateRangeDialog(DateRangeRunner runner);  // empty = the built-in one
bool RunDateRangeDialog(QWidget* owner, const QString& caption, const QString& groupCaption,
                        QDate& start, QDate& end);

struct ProgressOptions {
    QDate CountDate;
    QString StaffName;
    int Period = 1;  // 0 thirty days, 1 three months, 2 six months
    QString Comment;
    bool ShowLevel = false;
};
// The progress-report options dialog, one per user screen; true on OK.
class IProgressPrintConf {
public:
    virtual ~IProgressPrintConf() = default;
    virtual bool Run(ProgressOptions& options) = 0;
};
using ProgressConfFactory = std::function<IProgressPrintConf*(QWidget* owner)>;
void RegisterProgressPrintConf(ProgressConfFactory factory);
IProgressPrintConf* CreateProgressPrintConf(QWidget* owner);  // null when none is registered

// The training-menu editor docked into the menu tab: builds it as a child
// of owner and loads the patient's own menu; null when none is registered.
using TrainingDetailFactory =
    std::function<QWidget*(QWidget* owner, const std::string& patientUserId)>;
void RegisterTrainingDetail(TrainingDetailFactory factory);
QWidget* CreateTrainingDetail(QWidget* owner, const std::string& patientUserId);

}  // namespace manager
