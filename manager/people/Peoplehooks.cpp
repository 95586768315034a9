#include "manager/people/Peoplehooks.h"

#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "manager/people/Listparts.h"

namespace manager {

namespace {
DateRangeRunner& RangeRunner() {
    static DateRangeRunner r;
    return r;
}
ProgressConfFactory& ProgressFactory() {
    static ProgressConfFactory f;
    return f;
}
TrainingDetailFactory& DetailFactory() {
    static TrainingDetailFactory f;
    return f;
}

// Stands in until the report folder registers its dialog.
bool BuiltInDateRange(QWidget* owner, const QString& caption, const QString& groupCaption,
                      QDate& start, QDate& end) {
    QDialog dlg(owner);
    dlg.setWindowTitle(caption);
    dlg.setFixedSize(330, 130);
    auto* group = new QGroupBox(groupCaption, &dlg);
    group->setObjectName("GroupBox1");
    group->setGeometry(8, 8, 314, 70);
    auto* s = ui::MakeDatePicker(group, "DateTimePickerStart", 16, 28, 120, 24);
    auto* tilde = new QLabel(QStringLiteral("～"), group);
    tilde->setGeometry(146, 30, 20, 20);
    auto* e = ui::MakeDatePicker(group, "DateTimePickerEnd", 176, 28, 120, 24);
    ui::CDatePair dates(s, e);
    dates.SetBounds(QDate(1950, 1, 1), QDate(2100, 1, 1));
    dates.SetDates(start, end);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName("BitBtnOk");
    ok->setGeometry(150, 90, 80, 28);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &dlg);
    cancel->setObjectName("BitBtnCancel");
    cancel->setGeometry(240, 90, 80, 28);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted) return false;
    start = s->date();
    end = e->date();
    return true;
}
}  // namespace

void RegisterDateRangeDialog(DateRangeRunner runner) { RangeRunner() = std::move(runner); }

bool RunDateRangeDialog(QWidget* owner, const QString& caption, const QString& groupCaption,
                        QDate& start, QDate& end) {
    if (RangeRunner()) return RangeRunner()(owner, caption, groupCaption, start, end);
    return BuiltInDateRange(owner, caption, groupCaption, start, end);
}

void RegisterProgressPrintConf(ProgressConfFactory factory) {
    ProgressFactory() = std::move(factory);
}
IProgressPrintConf* CreateProgressPrintConf(QWidget* owner) {
    return ProgressFactory() ? ProgressFactory()(owner) : nullptr;
}

void RegisterTrainingDetail(TrainingDetailFactory factory) { DetailFactory() = std::move(factory); }
QWidget* CreateTrainingDetail(QWidget* owner, const std::string& patientUserId) {
    return DetailFactory() ? DetailFactory()(owner, patientUserId) : nullptr;
}

}  // namespace manager
