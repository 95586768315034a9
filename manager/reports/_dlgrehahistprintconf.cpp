#include "manager/reports/_dlgrehahistprintconf.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "manager/people/Listparts.h"
#include "manager/people/Peopleui.h"
#include "platform/Clock.h"

namespace manager {

using namespace ui;

TDlgRehaHistPrintConf::TDlgRehaHistPrintConf(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("認知症リハビリ履歴"));
    setFixedSize(289, 126);
    setStyleSheet(QStringLiteral("QDialog { background: rgb(240, 255, 255); }"));
    GroupBox1 = Make<QGroupBox>(this, "GroupBox1", 16, 16, 257, 65);
    GroupBox1->setTitle(QStringLiteral("印刷する履歴の日付範囲"));
    DateTimePickerStart = MakeDatePicker(GroupBox1, "DateTimePickerStart", 16, 21, 97, 20);
    Label9 = Label(GroupBox1, QStringLiteral("～"), 120, 25, "Label9");
    DateTimePickerEnd = MakeDatePicker(GroupBox1, "DateTimePickerEnd", 144, 21, 97, 20);
    for (QDateEdit* d : {DateTimePickerStart, DateTimePickerEnd})
        d->setAttribute(Qt::WA_InputMethodEnabled, false);
    dates_ = new CDatePair(DateTimePickerStart, DateTimePickerEnd);
    // Both ends share the bounds, so no drag of either can leave a range.
    dates_->SetBounds(QDate(1950, 1, 1), QDate(2100, 1, 1));
    const QDate today = platform::LocalNow().date();
    dates_->SetDates(today, today);
    BitBtnOk = Button(this, "BitBtnOk", QStringLiteral("OK"), 104, 88, 75, 25);
    BitBtnOk->setDefault(true);
    BitBtnCancel = Button(this, "BitBtnCancel", QStringLiteral("キャンセル"), 192, 88, 75, 25);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
}

void TDlgRehaHistPrintConf::BitBtnOkClick() {
    OkFlag = 1;
    accept();
}

void TDlgRehaHistPrintConf::BitBtnCancelClick() { reject(); }

}  // namespace manager
