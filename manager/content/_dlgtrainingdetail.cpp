#include "manager/content/_dlgtrainingdetail.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <tuple>

#include "manager/content/Contentui.h"
#include "manager/shell/Liststyle.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/Fonts.h"
#include "platform/TextLimit.h"

namespace manager {

using content::PaintEnabled;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QComboBox* MakeCombo(QWidget* parent, const char* name, const QString& label, int y) {
    auto* l = new QLabel(label, parent);
    l->setGeometry(16, y + 3, 90, 18);
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(110, y, 240, 24);
    KeepChoicesWhole(c);
    return c;
}

void FillCombo(QComboBox* combo, CQuery& q) {
    for (q.First(); !q.Eof(); q.Next())
        combo->addItem(Q(q.FieldByName("Name").AsString()), q.FieldByName("No").AsInteger());
    combo->setCurrentIndex(-1);
}

int Value(const QComboBox* c) { return c->currentIndex() < 0 ? 0 : c->currentData().toInt(); }

}  // namespace

TDlgTrainingDetail::TDlgTrainingDetail(QWidget* owner) : QDialog(owner) {
    setObjectName("DlgTrainingDetail");
    setWindowTitle(QStringLiteral("トレーニング設定"));
    setFixedSize(384, 273);
    content::PaintForm(this);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));

    GroupBox1 = new QGroupBox(QStringLiteral("トレーニング設定"), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 6, 368, 218);
    ComboTraining = MakeCombo(GroupBox1, "ComboTraining", QStringLiteral("トレーニング"), 22);
    ComboKind1 = MakeCombo(GroupBox1, "ComboKind1", QStringLiteral("種類１"), 54);
    ComboKind2 = MakeCombo(GroupBox1, "ComboKind2", QStringLiteral("種類２"), 86);
    ComboLevel = MakeCombo(GroupBox1, "ComboLevel", QStringLiteral("難易度"), 118);
    ComboSpeed = MakeCombo(GroupBox1, "ComboSpeed", QStringLiteral("速度"), 150);
    ComboCount = MakeCombo(GroupBox1, "ComboCount", QStringLiteral("問題数"), 182);
    ComboCount->setGeometry(110, 182, 120, 24);
    EditCount = new QLineEdit(GroupBox1);
    EditCount->setObjectName("EditCount");
    EditCount->setGeometry(110, 182, 60, 24);
    EditCount->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Digits only, typed or pasted: a pasted non-number never reaches the conversion.
    platform::LimitTextField(
        EditCount, {.Max = 3, .Allowed = QStringLiteral("0-9"), .Name = QStringLiteral("問題数")});
    EditCount->installEventFilter(this);
    LabelCountUnit = new QLabel(QStringLiteral("問"), GroupBox1);
    LabelCountUnit->setObjectName("LabelCountUnit");
    LabelCountUnit->setGeometry(176, 185, 20, 18);

    LabelStoredValue = new QLabel(GroupBox1);
    LabelStoredValue->setObjectName("LabelStoredValue");
    LabelStoredValue->setGeometry(236, 180, 126, 34);
    LabelStoredValue->setWordWrap(true);
    LabelStoredValue->setStyleSheet(QStringLiteral("color: #c00000;"));
    LabelStoredValue->setText(
        QStringLiteral("登録値は選択肢にありません。変えなければそのまま保たれます。"));
    LabelStoredValue->hide();

    BitBtnSet = new QPushButton(QStringLiteral("OK"), this);
    BitBtnSet->setObjectName("BitBtnSet");
    BitBtnSet->setGeometry(196, 234, 84, 30);
    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnCancel->setGeometry(288, 234, 88, 30);

    connect(ComboTraining, &QComboBox::currentIndexChanged, this,
            [this] { ComboTrainingChange(); });
    for (QComboBox* c : {ComboTraining, ComboKind1, ComboKind2, ComboLevel, ComboSpeed, ComboCount})
        connect(c, &QComboBox::activated, this, [this] { touched_ = true; });
    connect(BitBtnSet, &QPushButton::clicked, this, [this] { BitBtnSetClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDlgTrainingDetail::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditCount && event->type() == QEvent::FocusOut) EditCountExit();
    return QDialog::eventFilter(watched, event);
}

void TDlgTrainingDetail::EditCountExit() {
    const QString t = EditCount->text();
    EditCount->setText(t.isEmpty() ? QStringLiteral("0") : QString::number(t.toInt()));
}

void TDlgTrainingDetail::PositionTraining(int index) {
    CQuery& q = DataModuleDB->QueryTraining;
    q.First();
    for (int i = 0; i < index && !q.Eof(); ++i) q.Next();
}

void TDlgTrainingDetail::LoadItem(TTrainingInfo* info) {
    info_ = info;
    touched_ = false;
    LabelStoredValue->hide();
    CQuery& q = DataModuleDB->QueryTraining;
    DataModuleDB->OpenTrainings();
    const QSignalBlocker quiet(ComboTraining);
    ComboTraining->clear();
    for (q.First(); !q.Eof(); q.Next())
        ComboTraining->addItem(Q(q.FieldByName("TrainingName").AsString()),
                               q.FieldByName("TrainingID").AsInteger());
    ComboTraining->setCurrentIndex(-1);

    for (QComboBox* c : {ComboKind1, ComboKind2, ComboLevel, ComboSpeed, ComboCount}) {
        c->setEnabled(false);
        c->clear();
        PaintEnabled(c, false);
    }
    ComboCount->hide();
    EditCount->setEnabled(false);
    PaintEnabled(EditCount, false);
    EditCount->show();
    EditCount->clear();

    if (info->TrainingID == 0) return;
    const int index = ComboTraining->findData(info->TrainingID);
    // A training no longer offered has nothing to select: the row stays as
    // it is unless another training is chosen and confirmed.
    if (index < 0) return;
    ComboTraining->setCurrentIndex(index);
    LoadParameters();
    const std::tuple<QComboBox*, int, const char16_t*> chosen[] = {
        {ComboKind1, info->Kind1, u"種類１"},
        {ComboKind2, info->Kind2, u"種類２"},
        {ComboLevel, info->Level, u"難易度"},
        {ComboSpeed, info->Speed, u"速度"},
        {ComboCount, info->Count, u"問題数"}};
    for (auto [combo, value, name] : chosen) {
        if (!combo->isEnabled()) continue;
        // A stored value that is not among today's choices is shown as stored and said so, and
        // named again before OK takes it.
        if (combo->findData(value) < 0) {
            SelectStoredChoice(combo, value, QString::number(value) + QStringLiteral("（登録値）"),
                               QString::fromUtf16(name));
            LabelStoredValue->show();
        }
        combo->setCurrentIndex(combo->findData(value));
    }
    if (EditCount->isEnabled()) EditCount->setText(QString::number(info->Count));
}

void TDlgTrainingDetail::ComboTrainingChange() { LoadParameters(); }

void TDlgTrainingDetail::LoadParameters() {
    CQuery& q = DataModuleDB->QueryTraining;
    if (q.IsEmpty() || ComboTraining->currentIndex() < 0) return;
    PositionTraining(ComboTraining->currentIndex());
    const std::string id = std::to_string(ComboTraining->currentData().toInt());
    const bool kind1 = q.FieldByName("Kind1Flg").AsBoolean();
    const bool kind2 = q.FieldByName("Kind2Flg").AsBoolean();
    const bool level = q.FieldByName("LevelFlg").AsBoolean();
    const bool speed = q.FieldByName("SpeedFlg").AsBoolean();
    const bool count = q.FieldByName("CountFlg").AsBoolean();
    const std::string defaultCount = q.FieldByName("DefaultCount").AsString();

    struct Para {
        QComboBox* combo;
        bool flag;
        void (TDataModuleDB::*open)(const std::string&);
        CQuery TDataModuleDB::*query;
    };
    const Para paras[] = {
        {ComboKind1, kind1, &TDataModuleDB::OpenTrainingKind1, &TDataModuleDB::QueryTrainingKind1},
        {ComboKind2, kind2, &TDataModuleDB::OpenTrainingKind2, &TDataModuleDB::QueryTrainingKind2},
        {ComboLevel, level, &TDataModuleDB::OpenTrainingLevel, &TDataModuleDB::QueryTrainingLevel},
        {ComboSpeed, speed, &TDataModuleDB::OpenTrainingSpeed, &TDataModuleDB::QueryTrainingSpeed},
    };
    for (const Para& p : paras) {
        p.combo->setEnabled(p.flag);
        PaintEnabled(p.combo, p.flag);
        p.combo->clear();
        if (p.flag) {
            (DataModuleDB->*p.open)(id);
            FillCombo(p.combo, DataModuleDB->*p.query);
        }
    }

    ComboCount->clear();
    EditCount->clear();
    bool named = false;
    if (count) {
        DataModuleDB->OpenTrainingCount(id);
        named = !DataModuleDB->QueryTrainingCount.IsEmpty();
    }
    if (named) {
        FillCombo(ComboCount, DataModuleDB->QueryTrainingCount);
        ComboCount->setCurrentIndex(0);
        ComboCount->setEnabled(true);
        ComboCount->show();
        EditCount->setEnabled(false);
        EditCount->hide();
        LabelCountUnit->hide();
    } else {
        ComboCount->setEnabled(false);
        ComboCount->hide();
        EditCount->setEnabled(count);
        EditCount->show();
        LabelCountUnit->show();
        if (count) EditCount->setText(Q(defaultCount));
    }
    PaintEnabled(ComboCount, ComboCount->isEnabled());
    PaintEnabled(EditCount, EditCount->isEnabled());
}

bool TDlgTrainingDetail::ValidateItem() {
    std::vector<std::string> failed;
    if (ComboTraining->currentIndex() < 0)
        failed.push_back("E061");
    else
        PositionTraining(ComboTraining->currentIndex());
    const std::pair<QComboBox*, const char*> rules[] = {{ComboKind1, "E062"},
                                                        {ComboKind2, "E063"},
                                                        {ComboLevel, "E064"},
                                                        {ComboSpeed, "E065"},
                                                        {ComboCount, "E066"}};
    for (auto [combo, id] : rules)
        if (combo->isEnabled() && combo->currentIndex() < 0) failed.push_back(id);
    if (!ComboCount->isEnabled() && EditCount->isEnabled()) {
        if (EditCount->text().isEmpty()) {
            failed.push_back("E067");
        } else if (ComboTraining->currentIndex() >= 0) {
            const CQuery& q = DataModuleDB->QueryTraining;
            const int n = EditCount->text().toInt();
            if (n > q.FieldByName("MaxCount").AsInteger() ||
                n < q.FieldByName("MinCount").AsInteger())
                failed.push_back("E068");
        }
    }
    return Msg().ShowValidation(failed);
}

void TDlgTrainingDetail::BitBtnSetClick() {
    // What OK takes is stored by the menu's 登録, which asks; OK itself asks only to name a
    // field over its limit or a stored value outside the choices, whether to keep it.
    const bool askFirst = StoreQuestionNames(this);
    // Nothing chosen on a stored item: it stays as it is stored, values outside today's
    // choices included.
    if (info_->TrainingID != 0 && !touched_ && !platform::EditedByUser(EditCount)) {
        if (askFirst && AskToKeep(this) != mrYes) return;
        accept();
        return;
    }
    try {
        if (!ValidateItem()) return;
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    if (askFirst && AskToKeep(this) != mrYes) return;
    TTrainingInfo& r = *info_;
    r.TrainingID = ComboTraining->currentData().toInt();
    r.TrainingName = ComboTraining->currentText().toStdString();
    const std::tuple<QComboBox*, int*, std::string*> pairs[] = {
        {ComboKind1, &r.Kind1, &r.Kind1Name},
        {ComboKind2, &r.Kind2, &r.Kind2Name},
        {ComboLevel, &r.Level, &r.LevelName},
        {ComboSpeed, &r.Speed, &r.SpeedName}};
    for (auto [combo, value, text] : pairs) {
        *value = combo->isEnabled() ? Value(combo) : 0;
        *text = combo->isEnabled() ? combo->currentText().toStdString() : std::string();
    }
    if (ComboCount->isEnabled()) {
        r.Count = Value(ComboCount);
        r.CountName = ComboCount->currentText().toStdString() + "問";
    } else if (EditCount->isEnabled()) {
        r.Count = EditCount->text().toInt();
        r.CountName = EditCount->text().toStdString() + "問";
    } else {
        r.Count = 0;
        r.CountName.clear();
    }
    r.LoopCondition = 0;
    r.LoopConditionName = "0";
    r.Loop = 1;
    r.LoopName = "1";
    r.LevelupLevel = 0;
    r.LevelupLevelName = "0";
    r.LevelupSpeed = 0;
    r.LevelupSpeedName = "0";
    r.Changed = true;
    accept();
}

}  // namespace manager
