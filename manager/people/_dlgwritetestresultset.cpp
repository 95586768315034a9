/*
 * Takes the input for a new written-test result or a change to a stored one, and closes as
 * accepted only once the input is checked and the user has confirmed. It writes nothing to the
 * database itself; the values stay in its public fields and Accepted tells that they were
 * confirmed. Showing the dialog or choosing a test runs ComboWriteTestChange, which reads the
 * test's full mark and shows the four sub-scores for test 1 only. The OK button then judges the
 * marks against that state, with TestChosen and the mode deciding which of them are judged at all.
 */
#include "manager/people/_dlgwritetestresultset.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <algorithm>

#include "manager/people/Peopleui.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/TextLimit.h"

namespace manager {

using namespace ui;

TDlgPaperTestResultSet::TDlgPaperTestResultSet(QWidget* owner, int mode)
    : QDialog(owner), Mode(mode) {
    setObjectName("DlgPaperTestResultSet");
    setWindowTitle(QStringLiteral("筆記試験結果登録"));
    setFixedSize(562, 324);
    QGroupBox* g = GroupBox1 = Make<QGroupBox>(this, "GroupBox1", 8, 6, 546, 272);
    g->setTitle(QStringLiteral("筆記試験結果"));
    Label(g, QStringLiteral("筆記試験"), 14, 26);
    ComboWriteTest = Make<QComboBox>(g, "ComboWriteTest", 110, 22, 200, 24);
    Label(g, QStringLiteral("試験実施日"), 14, 58);
    DateTimePicker = Make<QDateEdit>(g, "DateTimePicker", 110, 54, 130, 24);
    DateTimePicker->setCalendarPopup(true);
    DateTimePicker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DateTimePicker->setDateRange(QDate(1950, 1, 1), QDate(2100, 1, 1));
    Label(g, QStringLiteral("結果点数"), 14, 90);
    EditResultMark = Make<QLineEdit>(g, "EditResultMark", 110, 86, 50, 24);
    Label(g, QStringLiteral("点"), 166, 90);
    LabelResult1 = Label(g, QStringLiteral("見当識(0～10点)"), 250, 26, "LabelResult1");
    LabelResult2 = Label(g, QStringLiteral("理解(0～7点)"), 250, 58, "LabelResult2");
    LabelResult3 = Label(g, QStringLiteral("記憶(0～6点)"), 400, 26, "LabelResult3");
    LabelResult4 = Label(g, QStringLiteral("注意・集中(0～5点)"), 400, 58, "LabelResult4");
    // the sub-scores sit right of the test choice; move them clear of it
    LabelResult1->move(330, 26);
    LabelResult2->move(330, 58);
    LabelResult3->move(330, 90);
    LabelResult4->move(330, 122);
    EditResult1 = Make<QLineEdit>(g, "EditResult1", 470, 22, 40, 24);
    EditResult2 = Make<QLineEdit>(g, "EditResult2", 470, 54, 40, 24);
    EditResult3 = Make<QLineEdit>(g, "EditResult3", 470, 86, 40, 24);
    EditResult4 = Make<QLineEdit>(g, "EditResult4", 470, 118, 40, 24);
    const std::pair<QLineEdit*, const char*> marks[] = {{EditResultMark, "結果点数"},
                                                        {EditResult1, "見当識"},
                                                        {EditResult2, "理解"},
                                                        {EditResult3, "記憶"},
                                                        {EditResult4, "注意・集中"}};
    // Only digits get in, three for the total and two for each sub-score. The three digits are
    // what kUnsetMarkRange (999) stands on, so the two must change together.
    for (auto [e, name] : marks)
        platform::LimitTextField(e, {.Max = e == EditResultMark ? 3 : 2,
                                     .Allowed = QStringLiteral("0-9"),
                                     .Name = QString::fromUtf8(name)});
    Label(g, QStringLiteral("評価コメント"), 14, 152);
    MemoComment = Make<QPlainTextEdit>(g, "MemoComment", 110, 150, 420, 112);
    MemoComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    platform::LimitTextField(MemoComment, {.Max = 400, .Name = QStringLiteral("評価コメント")});
    PanelMMSEHide = Make<QWidget>(g, "PanelMMSEHide", 330, 300, 200, 10);  // below the visible area
    LabelMarkUnread = Make<QLabel>(g, "LabelMarkUnread", 14, 120, 310, 22);
    LabelMarkUnread->setWordWrap(true);
    LabelMarkUnread->setStyleSheet(QStringLiteral("color: #c00000;"));
    LabelMarkUnread->setText(QStringLiteral("満点を読み込めませんでした。OK で読み直します。"));
    LabelMarkUnread->hide();
    LabelDateNote = Make<QLabel>(this, "LabelDateNote", 8, 280, 350, 40);
    LabelDateNote->setWordWrap(true);
    LabelDateNote->setStyleSheet(QStringLiteral("color: #c00000;"));
    LabelDateNote->hide();
    LabelOtherPerson = MakeBesideTitle(g, "LabelOtherPerson");
    BitBtnSet = Button(this, "BitBtnSet", QStringLiteral("OK"), 366, 288);
    BitBtnCancel = Button(this, "BitBtnCancel", QStringLiteral("キャンセル"), 464, 288);
    BitBtnCancel->setShortcut(Qt::Key_Escape);

    // The list comes from the shared query only if that is already open; it is not opened here,
    // and otherwise the combo stays empty.
    if (DataModuleDB) {
        CQuery& q = DataModuleDB->QueryWriteTest;
        if (q.Active())
            for (q.First(); !q.Eof(); q.Next())
                ComboWriteTest->addItem(Q(q.FieldByName("WriteTestName").AsString()),
                                        q.FieldByName("WriteTestID").AsInteger());
    }
    // Adding the first entry to an empty combo selects it. This undoes that, so no test looks
    // chosen before someone has chosen one.
    ComboWriteTest->setCurrentIndex(-1);
    // activated comes only from a person's choice. Selecting a stored result's test from code
    // therefore leaves TestChosen false, and Judged depends on that.
    connect(ComboWriteTest, &QComboBox::activated, this, [this] {
        TestChosen = true;
        ComboWriteTestChange();
    });
    connect(BitBtnSet, &QPushButton::clicked, this, [this] { BitBtnSetClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgPaperTestResultSet::ShowStoredDate(const std::optional<std::string>& stored) {
    const std::string d = stored.value_or(std::string());
    QDate date;
    // The test for eight digits also keeps std::stoi from throwing. "20240229" becomes 29 February
    // 2024, while "20230229" passes here but gives an invalid QDate and is treated as no date
    // below.
    if (d.size() == 8 && d.find_first_not_of("0123456789") == std::string::npos)
        date =
            QDate(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)), std::stoi(d.substr(6, 2)));
    // These limits repeat the range set in the constructor and have to be changed together with
    // it.
    const QDate first(1950, 1, 1), last(2100, 1, 1);
    const QString range = QStringLiteral("%1～%2").arg(first.toString(QStringLiteral("yyyy/MM/dd")),
                                                       last.toString(QStringLiteral("yyyy/MM/dd")));
    QString note;
    // The picker cannot show such a value and keeps the date it had, so the note quotes the stored
    // text, or なし for NULL.
    if (!date.isValid()) {
        note = QStringLiteral(
                   "試験実施日の登録値「%1」は日付ではありません。"
                   "日付を選ばなければ登録値のまま残ります。")
                   .arg(stored ? QString::fromStdString(d) : QStringLiteral("なし"));
    } else if (date < first || date > last) {
        // The picker reaches the stored day too, so what is shown is what is stored.
        DateTimePicker->setDateRange(std::min(date, first), std::max(date, last));
        note = QStringLiteral(
                   "試験実施日の登録値は選べる範囲（%1）の外です。"
                   "変えなければ登録値のまま残ります。")
                   .arg(range);
    }
    // The date is set only after the range was widened, because the picker does not take a day
    // outside its range. A stored 19450815 first moves the lower limit to 1945/08/15 and leaves
    // the upper one at 2100/01/01.
    if (date.isValid()) DateTimePicker->setDate(date);
    LabelDateNote->setText(note);
    LabelDateNote->setVisible(!note.isEmpty());
}

void TDlgPaperTestResultSet::ShowOtherPerson(const QString& person) {
    ShowBesideTitle(GroupBox1, LabelOtherPerson, person);
}

void TDlgPaperTestResultSet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (DataModuleDB) {
        try {
            // The name of test 1 is compared without regard to case or surrounding blanks. A
            // lookup that fails is reported and the dialog still opens.
            PanelMMSEHide->setVisible(
                QString::fromStdString(DataModuleDB->GetWriteTestName("1")).trimmed().toUpper() !=
                QLatin1String("MMSE"));
        } catch (...) {
            ShowErrorFor(std::current_exception());
        }
    }
    // A test selected from code sends no activated signal, so the full mark and the sub-score
    // fields are brought in line here. The test has to be selected before the dialog is shown,
    // since with any test but 1 the sub-scores are cleared.
    ComboWriteTestChange();
}

// Has three outcomes. A mark of 30 sets PerfectMark to 30 and hides the label; a mark nobody set
// gives 999 and a label naming that range; a failed read gives 0 with PerfectMarkRead false, and
// the label says that OK reads it again.
bool TDlgPaperTestResultSet::ReadPerfectMark() {
    const int id = ComboWriteTest->currentIndex() < 0 ? 0 : ComboWriteTest->currentData().toInt();
    // A mark that could not be read is no mark: a score is judged only against the test's own.
    bool unset = false;
    // An empty optional means the read failed, which is different from a mark that is not set.
    // Without a data module the mark counts as read, with the value 0.
    const std::optional<int> mark =
        DataModuleDB ? DataModuleDB->ReadWriteTestPerfectMark(std::to_string(id), &unset) : 0;
    PerfectMarkRead = mark.has_value();
    PerfectMarkUnset = PerfectMarkRead && unset;
    // A full mark nobody set takes any score the field holds until 環境設定 sets one.
    PerfectMark = PerfectMarkUnset ? kUnsetMarkRange : mark.value_or(0);
    // One label serves both cases, so its text is set on every read and not only when it is shown.
    LabelMarkUnread->setText(
        PerfectMarkUnset ? QStringLiteral("満点が設定されていません。0～%1点で受け付けます"
                                          "（満点は環境設定で設定します）。")
                               .arg(kUnsetMarkRange)
                         : QStringLiteral("満点を読み込めませんでした。OK で読み直します。"));
    LabelMarkUnread->setVisible(!PerfectMarkRead || PerfectMarkUnset);
    return PerfectMarkRead;
}

void TDlgPaperTestResultSet::ComboWriteTestChange() {
    const int id = ComboWriteTest->currentIndex() < 0 ? 0 : ComboWriteTest->currentData().toInt();
    ReadPerfectMark();
    // The sub-scores are tied to the test whose ID is 1, not to its name.
    const bool mmse = id == 1;
    for (QWidget* w :
         std::initializer_list<QWidget*>{LabelResult1, LabelResult2, LabelResult3, LabelResult4,
                                         EditResult1, EditResult2, EditResult3, EditResult4})
        w->setVisible(mmse);
    // The fields are emptied as well as hidden, so that sub-scores of the test chosen before are
    // neither checked nor left behind unseen with another test.
    if (!mmse)
        for (QLineEdit* e : {EditResult1, EditResult2, EditResult3, EditResult4}) e->clear();
}

bool TDlgPaperTestResultSet::Judged(const QLineEdit* mark) const {
    // For example, a stored 95 whose test now has a full mark of 80 passes while nobody touches
    // it, but is refused once the field is edited or a test is chosen.
    return Mode != 2 || TestChosen || platform::EditedByUser(mark);
}

bool TDlgPaperTestResultSet::CheckResultInput() {
    const bool judgeTotal = Judged(EditResultMark);
    // Read again when asked; still unread, the failure has been said and nothing is judged.
    if (judgeTotal && !PerfectMarkRead && !ReadPerfectMark()) return false;
    // Errors are collected over all fields and shown in one message, so the user can correct
    // everything in one go.
    std::string errors;
    bool valid = true;
    const QString total = TrimmedText(EditResultMark->text());
    if (judgeTotal && total.isEmpty()) {
        errors += "  - " + Msg().MessageText("E078") + "\n";
        valid = false;
    } else if (judgeTotal) {
        bool ok = false;
        const int mark = EditResultMark->text().toInt(&ok);
        // The full mark itself is allowed: with 30, a score of 30 passes and 31 is refused, and
        // the message names the range 0～30.
        if (!ok || mark > PerfectMark) {
            errors += "  - " + Msg().MessageText("E079") + "0～" + std::to_string(PerfectMark) +
                      "点で入力してください。\n";
            valid = false;
        }
    }
    struct Sub {
        QLineEdit* edit;
        int max;
        const char* text;
    };
    // The limits are the ones printed on the labels in the constructor, and both places must
    // agree.
    const Sub subs[] = {{EditResult1, 10, "見当識の得点は0～10点です。\n"},
                        {EditResult2, 7, "理解の得点は0～7点です。\n"},
                        {EditResult3, 6, "記憶の得点は0～6点です。\n"},
                        {EditResult4, 5, "注意・集中の得点は0～5点です。\n"}};
    for (const auto& s : subs) {
        const QString t = TrimmedText(s.edit->text());
        // A sub-score may be left empty, unlike the total, which must be given whenever it is
        // judged.
        if (t.isEmpty() || !Judged(s.edit)) continue;
        const int v = t.toInt();
        if (v < 0 || v > s.max) {
            errors += s.text;
            valid = false;
        }
    }
    if (!errors.empty())
        Msg().ShowMsg("以下のエラーが発生しました。\n\n" + errors +
                      "\n該当項目を修正してください。");
    return valid;
}

void TDlgPaperTestResultSet::BitBtnSetClick() {
    // The checks come before the question, so the user is asked to confirm only input that can be
    // accepted. Each return leaves the dialog open with its contents.
    if (!CheckResultInput()) return;
    // Refused here, the dialog stays open with what was typed.
    if (!Msg().CheckCp932({{"評価コメント", S(MemoComment->toPlainText())}})) return;
    // A new result and a change have their own questions, and any answer but yes goes back to the
    // input.
    if (Mode == 1 && AskToStore(this, "Q011") != mrYes) return;
    if (Mode == 2 && AskToStore(this, "Q012") != mrYes) return;
    // Set only here, after every check has passed, so it is still 0 when the dialog is cancelled.
    Accepted = 1;
    accept();
}

}  // namespace manager
