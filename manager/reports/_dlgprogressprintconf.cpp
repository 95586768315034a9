#include "manager/reports/_dlgprogressprintconf.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

#include "manager/people/Listparts.h"
#include "manager/people/Peopleui.h"
#include "manager/reports/Reportdata.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/TextLimit.h"

namespace manager {

using namespace ui;

const platform::TextLimit TDlgProgressPrintConf::kCommentLimit = {
    .Unit = platform::LimitUnit::Cp932Bytes,
    .Max = 350,
    .LineBreak = 2,
    .RefuseOutsideCp932 = true,
    .MaxLines = 3,
    .Name = QStringLiteral("コメント")};

TDlgProgressPrintConf::TDlgProgressPrintConf(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("経過報告書"));
    setFixedSize(719, 306);
    setStyleSheet(QStringLiteral("QDialog { background: rgb(240, 255, 255); }"));
    QFont f = font();
    f.setFamily(QStringLiteral("IPAPGothic"));
    f.setPixelSize(12);
    setFont(f);
    Label(this, QStringLiteral("集計日"), 16, 20);
    DateTimePickerSyukei = MakeDatePicker(this, "DateTimePickerSyukei", 64, 14, 120, 24);
    DateTimePickerSyukei->setDateRange(QDate(1950, 1, 1), QDate(2100, 1, 1));
    DateTimePickerSyukei->setAttribute(Qt::WA_InputMethodEnabled, false);
    Label(this, QStringLiteral("担当者"), 216, 20);
    ComboBoxTrainer = Make<QComboBox>(this, "ComboBoxTrainer", 264, 14, 200, 24);
    GroupBoxPeriod = Make<QGroupBox>(this, "GroupBoxPeriod", 16, 48, 330, 100);
    GroupBoxPeriod->setTitle(QStringLiteral("課題処理経過のデータ出力"));
    RadioButton30Day = Make<QRadioButton>(GroupBoxPeriod, "RadioButton30Day", 16, 22, 280, 22);
    RadioButton30Day->setText(QStringLiteral("過去30日分"));
    RadioButton3Month = Make<QRadioButton>(GroupBoxPeriod, "RadioButton3Month", 16, 46, 280, 22);
    RadioButton3Month->setText(QStringLiteral("過去３ヶ月（月平均）"));
    RadioButton3Month->setChecked(true);
    RadioButton6Month = Make<QRadioButton>(GroupBoxPeriod, "RadioButton6Month", 16, 70, 280, 22);
    RadioButton6Month->setText(QStringLiteral("過去６ヶ月（月平均）"));
    GroupBoxOption = Make<QGroupBox>(this, "GroupBoxOption", 360, 48, 343, 100);
    GroupBoxOption->setTitle(QStringLiteral("オプション"));
    CheckBoxShowLevel = Make<QCheckBox>(GroupBoxOption, "CheckBoxShowLevel", 16, 22, 300, 22);
    CheckBoxShowLevel->setText(QStringLiteral("トレーニングのレベルを表示する"));
    Label(this, QStringLiteral("コメント（半角350文字または3行まで）"), 16, 158);
    MemoComment = Make<QPlainTextEdit>(this, "MemoComment", 16, 176, 687, 80);
    MemoComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    BitBtnOk = Button(this, "BitBtnOk", QStringLiteral("OK"), 532, 268, 80, 28);
    BitBtnOk->setDefault(true);
    BitBtnCancel = Button(this, "BitBtnCancel", QStringLiteral("キャンセル"), 622, 268, 80, 28);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // At 350 bytes (a line break is CR LF) or three lines what would pass is refused where it
    // is typed (a Return that would make a fourth line as well) and a paste is cut at the caret;
    // text CP932 cannot hold is refused as it enters, and said.
    platform::LimitTextField(MemoComment, kCommentLimit,
                             [this](const platform::KeptText& kept) { MemoCommentChange(kept); });
}

void TDlgProgressPrintConf::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TDlgProgressPrintConf::FormShow() {
    DateTimePickerSyukei->setFocus();
    int period = 1, level = 0;
    CDBMain::Instance()->GuiState.GetGuiState(period, level);
    if (period == 0) RadioButton30Day->setChecked(true);
    if (period == 1) RadioButton3Month->setChecked(true);
    if (period == 2) RadioButton6Month->setChecked(true);
    CheckBoxShowLevel->setChecked(level != 0);
    MemoComment->clear();
    if (!FirstShow) return;
    FirstShow = false;
    DateTimePickerSyukei->setDate(platform::LocalNow().date());
    ComboBoxTrainer->clear();
    try {
        CReportData data(&DataModuleDB->Database);
        for (const auto& [id, name] : data.StaffList())
            ComboBoxTrainer->addItem(QString::fromStdString(name), id);
        ComboBoxTrainer->setCurrentIndex(
            ComboBoxTrainer->findData(std::atoi(DataModuleDB->UserID.c_str())));
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

void TDlgProgressPrintConf::BitBtnOkClick() {
    const int period = RadioButton30Day->isChecked() ? 0 : RadioButton3Month->isChecked() ? 1 : 2;
    CDBMain::Instance()->GuiState.SetGuiState(period, CheckBoxShowLevel->isChecked() ? 1 : 0);
    accept();
}

void TDlgProgressPrintConf::MemoCommentChange(const platform::KeptText& kept) {
    if (kept.RefusedCharacter)
        platform::ShowMessageBox(this, QStringLiteral("「コメント」に使えない文字があります。"),
                                 QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Warning);
}

bool TDlgProgressPrintConf::Run(ProgressOptions& o) {
    if (exec() != QDialog::Accepted) return false;
    o.CountDate = DateTimePickerSyukei->date();
    o.StaffName = ComboBoxTrainer->currentText();
    o.Period = RadioButton3Month->isChecked() ? 1 : RadioButton6Month->isChecked() ? 2 : 0;
    o.ShowLevel = CheckBoxShowLevel->isChecked();
    o.Comment = MemoComment->toPlainText().replace('\n', QStringLiteral("\r\n"));
    return true;
}

}  // namespace manager
