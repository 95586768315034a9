#include "manager/content/_formoption.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "manager/content/Contentui.h"
#include "manager/content/Dbwritetestoption.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/TextLimit.h"

namespace manager {

namespace {
// A full mark nobody set is shown as such, never as 0; left alone it stays unset.
void ShowMark(QLineEdit* e, const std::optional<int>& mark) {
    e->setText(mark ? QString::number(*mark) : QString());
    if (!mark) e->setPlaceholderText(QStringLiteral("未設定"));
}
}  // namespace

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y + 3, 60, 18);
    return l;
}

// Three digits at most, typed or pasted; test names the test in messages.
QLineEdit* MakeMarkEdit(QWidget* parent, const char* name, const char* test, int y) {
    MakeLabel(parent, QStringLiteral("満点"), 16, y);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(90, y, 60, 24);
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    platform::LimitTextField(
        e, {.Max = 3, .Allowed = QStringLiteral("0-9"), .Name = QString::fromUtf8(test)});
    MakeLabel(parent, QStringLiteral("点"), 156, y);
    return e;
}

// The edit's untrimmed text as a decimal number, 0 when it is not one.
int Number(const QLineEdit* e) {
    bool ok = false;
    const int n = e->text().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

TFormOption::TFormOption(QWidget* owner) : TFormBase(owner) {
    setObjectName("FormOption");
    SetCaption(QStringLiteral("環境設定"));
    resize(DesignWidth, DesignHeight);

    GroupBoxMmse = new QGroupBox(QStringLiteral("認知症検査試験"), this);
    GroupBoxMmse->setObjectName("GroupBoxMmse");
    GroupBoxMmse->setGeometry(16, 16, 480, 100);
    MakeLabel(GroupBoxMmse, QStringLiteral("試験名"), 16, 28);
    EditTestName = new QLineEdit(GroupBoxMmse);
    EditTestName->setObjectName("EditTestName");
    EditTestName->setGeometry(90, 28, 370, 24);
    platform::LimitTextField(
        EditTestName,
        {.Unit = platform::LimitUnit::Cp932Bytes, .Max = 100, .Name = QStringLiteral("試験名")});
    EditMmsePerfectMark = MakeMarkEdit(GroupBoxMmse, "EditMmsePerfectMark", "認知症試験", 62);

    GroupBoxKana = new QGroupBox(QStringLiteral("かなひろい設定"), this);
    GroupBoxKana->setObjectName("GroupBoxKana");
    GroupBoxKana->setGeometry(16, 130, 480, 66);
    EditKanaPerfectMark = MakeMarkEdit(GroupBoxKana, "EditKanaPerfectMark", "かなひろい", 28);

    BitBtnUpd = new QPushButton(QStringLiteral("設定更新"), this);
    BitBtnUpd->setObjectName("BitBtnUpd");
    BitBtnUpd->setGeometry(396, 212, 100, 30);
    connect(BitBtnUpd, &QPushButton::clicked, this, [this] { BitBtnUpdClick(); });

    // Nothing above the screen's creation catches a failure, so it is shown
    // here and the edits stay empty.
    try {
        const CWriteTestOptions o = CDBWriteTestOption(&DataModuleDB->Database).Load();
        if (o.HasDementia) {
            EditTestName->setText(QString::fromStdString(o.TestName));
            ShowMark(EditMmsePerfectMark, o.DementiaMark);
        }
        if (o.HasKana) ShowMark(EditKanaPerfectMark, o.KanaMark);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

bool TFormOption::ValidateOptions() {
    std::pair<CHighestResult, CHighestResult> highest;
    try {
        highest = CDBWriteTestOption(&DataModuleDB->Database).HighestResults();
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return false;
    }
    std::vector<std::string> failed;
    // A stored value nobody edited is kept as it is (a full mark above today's range too).
    if (platform::EditedByUser(EditTestName) && content::TrimLow(EditTestName->text()).isEmpty())
        failed.push_back("E100");
    struct Mark {
        QLineEdit* edit;
        const char* empty;
        const char* range;
        const CHighestResult& highest;
    };
    const Mark marks[] = {{EditMmsePerfectMark, "E098", "E099", highest.first},
                          {EditKanaPerfectMark, "E093", "E096", highest.second}};
    for (const Mark& m : marks) {
        if (!platform::EditedByUser(m.edit)) continue;
        if (content::TrimLow(m.edit->text()).isEmpty())
            failed.push_back(m.empty);
        else if (Number(m.edit) < 1 || Number(m.edit) > 999)
            failed.push_back(m.range);
        else if (Number(m.edit) < m.highest.Mark)
            // A full mark below a stored result would draw it as full and refuse its comment.
            // The test is named as the lists show it.
            failed.push_back("「" + m.highest.TestName + "」の満点は、登録済みの結果の最高点（" +
                             std::to_string(m.highest.Mark) + "点）より低くできません。");
    }
    std::string refusal = content::Cp932Refusal("試験名", EditTestName->text());
    if (!refusal.empty()) failed.push_back(refusal);
    return Msg().ShowValidation(failed);
}

void TFormOption::BitBtnUpdClick() {
    if (!ValidateOptions()) return;
    if (AskToStore(this, "Q012") != mrYes) return;
    try {
        auto mark = [](QLineEdit* e) {
            return platform::EditedByUser(e) ? std::optional<int>(Number(e)) : std::nullopt;
        };
        CDBWriteTestOption(&DataModuleDB->Database)
            .Update(platform::EditedByUser(EditTestName)
                        ? std::optional<std::string>(EditTestName->text().toStdString())
                        : std::nullopt,
                    mark(EditMmsePerfectMark), mark(EditKanaPerfectMark));
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    Msg().ShowMsg("I011");
}

}  // namespace manager
