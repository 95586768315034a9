#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "BackupFixture.h"
#include "backup/_dlgdumplog.h"
#include "backup/_dlgprogress.h"
#include "backup/_dlgrestorepass.h"
#include "platform/CommaText.h"
#include "platform/Failoverengine.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"
#include "tests/support/PersonInput.h"

using namespace backup;

namespace backuptest {

using solvane::test::Key;
using solvane::test::Press;
using solvane::test::Type;

namespace {

// One hash for the whole run: hashing is deliberately slow.
const std::string& CodeHash() {
    static const std::string h = platform::HashPassword("dorlune");
    return h;
}

QStringList Row(QTableWidget* t, int r) {
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c)
        cells << (t->item(r, c) ? t->item(r, c)->text() : "?");
    return cells;
}

// Saves a picture of the window when SOLVANE_PNG_DIR names a folder.
void Grab(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace

TEST(DlgProgress, CountsSecondsOnlyWhileShown) {
    QWidget owner;
    TDlgProgress dlg(&owner);
    EXPECT_EQ(dlg.size(), QSize(345, 102));
    EXPECT_EQ(dlg.PanelState->text(), "バックアップ中...");
    EXPECT_FALSE(dlg.Timer1->isActive());
    EXPECT_EQ(dlg.Timer1->interval(), 1000);

    dlg.show();
    EXPECT_TRUE(dlg.Timer1->isActive());
    EXPECT_EQ(dlg.PanelTime->text(), "0 秒");
    dlg.Timer1Timer();
    EXPECT_EQ(dlg.PanelTime->text(), "1 秒");
    dlg.Timer1Timer();
    EXPECT_EQ(dlg.PanelTime->text(), "2 秒");
    Grab(&dlg, "DlgProgress");

    // Nothing in the progress window takes the focus, so a person's Escape goes to the window
    // itself (through the window system); the helper's Key wants a focused control.
    QTest::keyClick(dlg.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "only the tool's outcome closes it";
    dlg.close();
    EXPECT_FALSE(dlg.Timer1->isActive());

    // Shown again, it counts from zero.
    dlg.PanelTime->setText("0 秒");
    dlg.show();
    EXPECT_EQ(dlg.Seconds, 0);
    dlg.Timer1Timer();
    EXPECT_EQ(dlg.PanelTime->text(), "1 秒");
}

TEST(DlgRestorePass, OnlyTheExactCodeIsAccepted) {
    platform::ScopedMessageBoxRecorder boxes;
    TDlgRestorePass dlg(nullptr, CodeHash());
    EXPECT_EQ(dlg.EditPassword->maxLength(), 20);
    EXPECT_EQ(dlg.EditPassword->echoMode(), QLineEdit::Password);
    dlg.show();
    for (const char* wrong : {"Dorlune", "dorlun", "dorlunee", ""}) {
        SCOPED_TRACE(wrong);
        EXPECT_TRUE(Type(dlg.EditPassword, QString::fromUtf8(wrong)));
        EXPECT_TRUE(Press(dlg.BitBtnOk));
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Last().text, "パスワードを確認してください。");
        EXPECT_EQ(boxes.Last().caption, "ソルヴァーネ");
        EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
        EXPECT_TRUE(dlg.EditPassword->text().isEmpty());
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Accepted, 0);
    }
    Grab(&dlg, "DlgRestorePass");
    boxes.Clear();
    EXPECT_TRUE(Type(dlg.EditPassword, "dorlune"));
    EXPECT_TRUE(Key(dlg.EditPassword, Qt::Key_Return));  // the default button
    EXPECT_EQ(dlg.Accepted, 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(DlgRestorePass, CancelOrEscapeOrNoStoredHashAcceptsNothing) {
    platform::ScopedMessageBoxRecorder boxes;
    {
        TDlgRestorePass dlg(nullptr, CodeHash());
        dlg.show();
        EXPECT_TRUE(Type(dlg.EditPassword, "dorlune"));
        EXPECT_TRUE(Press(dlg.BitBtnCancel));
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.Accepted, 0);
    }
    {
        TDlgRestorePass dlg(nullptr, CodeHash());
        dlg.show();
        EXPECT_TRUE(Type(dlg.EditPassword, ""));  // the field taken, as a person clicks into it
        EXPECT_TRUE(Key(dlg.EditPassword, Qt::Key_Escape));
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.Accepted, 0);
    }
    // A code kept in clear is not a hash: nothing matches it, not even itself.
    for (const std::string& stored : {std::string("dorlune"), std::string()}) {
        TDlgRestorePass dlg(nullptr, stored);
        dlg.show();
        EXPECT_TRUE(Type(dlg.EditPassword, QString::fromStdString(stored)));
        EXPECT_TRUE(Press(dlg.BitBtnOk));
        EXPECT_EQ(dlg.Accepted, 0);
    }
    EXPECT_EQ(boxes.Count(), 2u);
}

TEST(DlgDumpLog, RowsFollowTheLogOldestFirst) {
    const std::vector<std::string> log = {
        "\"2024/04/01 09:00:00\",12,成功", "\"2024/04/02 10:30:15\",0,失敗", "",
        "\"2024/04/03 08:00:00\"",  // damaged: still shown, nothing hidden
    };
    TDlgDumpLog dlg(nullptr, log);
    EXPECT_EQ(dlg.size(), QSize(419, 317));
    ASSERT_EQ(dlg.ListDumpLog->columnCount(), 3);
    EXPECT_EQ(dlg.ListDumpLog->horizontalHeaderItem(0)->text(), "日付");
    EXPECT_EQ(dlg.ListDumpLog->horizontalHeaderItem(1)->text(), "処理時間");
    EXPECT_EQ(dlg.ListDumpLog->horizontalHeaderItem(2)->text(), "結果");
    EXPECT_GE(dlg.ListDumpLog->columnWidth(0), 130);
    EXPECT_EQ(dlg.ListDumpLog->columnWidth(1), 80);
    EXPECT_EQ(dlg.ListDumpLog->columnWidth(2), 150);
    ASSERT_EQ(dlg.ListDumpLog->rowCount(), 3);
    EXPECT_EQ(Row(dlg.ListDumpLog, 0), QStringList({"2024/04/01 09:00:00", "12 秒", "成功"}));
    EXPECT_EQ(Row(dlg.ListDumpLog, 1), QStringList({"2024/04/02 10:30:15", "0 秒", "失敗"}));
    EXPECT_EQ(Row(dlg.ListDumpLog, 2), QStringList({"2024/04/03 08:00:00", "", ""}));
    dlg.show();
    Grab(&dlg, "DlgDumpLog");
    EXPECT_TRUE(Press(dlg.BitBtnClose));
    EXPECT_FALSE(dlg.isVisible());

    TDlgDumpLog empty(nullptr, {});
    EXPECT_EQ(empty.ListDumpLog->rowCount(), 0);
}

// Why a line failed is shown in the window, under a Japanese caption, for the line chosen (the
// newest when the window opens); nobody has to find a tooltip.
TEST(DlgDumpLog, TheChosenFailuresReasonIsShownInTheWindow) {
    const std::vector<std::string> log = {
        "\"2024/04/01 09:00:00\",12,成功",
        "\"2024/04/02 10:30:15\",0,失敗",  // an older line without a reason
        platform::ToCommaText({"2024/04/03 08:00:00", "3", "失敗", "リストア",
                               "pg_restore: error: input file is too short"}),
        platform::ToCommaText(
            {"2024/04/04 08:00:00", "0", "失敗", "バックアップ",
             "pg_dump: error: connection to server at \"127.0.0.1\", port 5432 failed"}),
    };
    TDlgDumpLog dlg(nullptr, log);
    dlg.show();
    EXPECT_EQ(dlg.LabelReason->text(), "失敗の理由（選んだ行）");
    EXPECT_TRUE(dlg.MemoReason->isVisible());
    EXPECT_TRUE(dlg.MemoReason->isReadOnly());
    EXPECT_EQ(dlg.ListDumpLog->currentRow(), 3);
    EXPECT_EQ(dlg.MemoReason->toPlainText(),
              "pg_dump: error: connection to server at \"127.0.0.1\", port 5432 failed");
    // Every part inside the window, the close button below the reason.
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.ListDumpLog, dlg.LabelReason,
                                                      dlg.MemoReason, dlg.BitBtnClose})
        EXPECT_TRUE(dlg.rect().contains(w->geometry())) << w->objectName().toStdString();
    EXPECT_LE(dlg.ListDumpLog->geometry().bottom(), dlg.LabelReason->geometry().top());
    EXPECT_LE(dlg.MemoReason->geometry().bottom(), dlg.BitBtnClose->geometry().top());
    Grab(&dlg, "DlgDumpLogReason");

    const struct {
        int row;
        const char* shown;
    } rows[] = {
        {2, "pg_restore: error: input file is too short"},
        {1, "（理由は記録されていません）"},
        {0, ""},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(
            Press(dlg.ListDumpLog->viewport(),
                  dlg.ListDumpLog->visualItemRect(dlg.ListDumpLog->item(r.row, 0)).center()));
        EXPECT_EQ(dlg.ListDumpLog->currentRow(), r.row);
        EXPECT_EQ(dlg.MemoReason->toPlainText(), QString::fromUtf8(r.shown)) << r.row;
    }
}

using MainFormLayout = BackupFixture;

TEST_F(MainFormLayout, ComponentsAsDesigned) {
    TMainForm form;
    EXPECT_EQ(form.size(), QSize(299, 263 + kStandbyLineHeight)) << "the standby's line below";
    EXPECT_EQ(form.windowTitle(), "ソルヴァーネ バックアップツール");
    struct B {
        const char* name;
        const char* text;
        QRect geometry;
    };
    for (const B& b : {B{"BitBtnDBDump", "バックアップ", {45, 32, 209, 33}},
                       B{"BitBtnLog", "バックアップ履歴", {45, 100, 209, 33}},
                       B{"BitBtnDBRestore", "リストア", {162, 168, 89, 25}},
                       B{"BitBtnExit", "終了", {104, 224, 89, 25}}}) {
        auto* w = form.findChild<QPushButton*>(b.name);
        ASSERT_NE(w, nullptr) << b.name;
        EXPECT_EQ(w->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(w->geometry(), b.geometry);
    }
    form.show();
    Grab(&form, "MainForm");
    EXPECT_TRUE(Press(form.BitBtnExit));
    EXPECT_FALSE(form.isVisible());
}

// On a machine of the engine the standby's line names each node and what the engine finds wrong
// with it: the window holds every line whole below its buttons.
TEST_F(MainFormLayout, TheEnginesWholeAnswerIsShownBelowTheButtons) {
    QTemporaryDir var;
    ASSERT_TRUE(var.isValid());
    std::ofstream(platform::EngineReportFile(var.path().toStdString()))
        << "[{\"health\": 0, \"nodename\": \"server\", \"nodehost\": \"192.168.100.201\", "
           "\"nodeport\": 5432, \"current_group_state\": \"primary\", "
           "\"assigned_group_state\": \"draining\"}, {\"health\": 0, \"nodename\": "
           "\"office\", \"nodehost\": \"192.168.100.202\", \"nodeport\": 5432, "
           "\"current_group_state\": \"secondary\", \"assigned_group_state\": "
           "\"catchingup\"}]";
    qputenv("SOLVANE_VAR", var.path().toLocal8Bit());
    TMainForm form;
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(form.LabelStandby->text().contains(QStringLiteral("office")), 30000);
    qunsetenv("SOLVANE_VAR");
    QLabel* line = form.LabelStandby;
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
    EXPECT_LE(line->geometry().bottom(), form.height()) << "the line's end lies outside the window";
    EXPECT_GE(line->y(), form.BitBtnExit->geometry().bottom()) << "below the buttons";
    EXPECT_GT(form.height(), 263 + kStandbyLineHeight) << "four lines and more: a taller window";
    Grab(&form, "MainForm-engine");
}

}  // namespace backuptest
