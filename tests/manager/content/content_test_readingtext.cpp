// Reading texts: the import of a file as a body, the two tabs sharing ids
// and numbers, the checks, moving, saving and deleting.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "manager/content/Dbreadingtext.h"
#include "manager/content/_formreadingtextsetup.h"
#include "platform/Cp932.h"
#include "tests/manager/Screenpress.h"
#include "tests/manager/content/Contentfixture.h"
#include "tests/support/PersonInput.h"

using namespace manager;
using namespace ctest;

namespace {

// Checks how raw file bytes become a stored body, then drives the reading text form between its
// list and detail panels against a real database. The ReadingTextTest fixture starts each test
// with empty tables and one form; a body reaches it from a temporary file named by a queued dialog
// answer, and BitBtnExec asks, then writes or deletes. Boxes gather in rec until cleared, so tests
// clear it before the step they judge. The last test stands apart, with its own form and a real
// file dialog.
TEST(ReadingTextImport, EveryLineBreakBecomesCrLfAndANulEndsTheText) {
    using namespace std::string_literals;
    struct Case {
        std::string file, body;
    };
    // In the first case the existing pair stays one break while the lone \n and lone \r each grow
    // into a pair. In the third, \r, \r\n and \n are read as three breaks. The s suffix keeps the
    // NUL of the second case inside the string; a plain literal would end there and never test the
    // cut.
    const Case cases[] = {
        {"A\r\nB\nC\r"s, "A\r\nB\r\nC\r\n"s},
        {"A\r\nB\r\n\0C\r\n"s, "A\r\nB\r\n"s},
        {"\r\r\n\n"s, "\r\n\r\n\r\n"s},
        {"\n\x82\xa0 \n"s, "\r\n\x82\xa0 \r\n"s},  // bytes other than breaks pass unchanged
        {""s, ""s},
    };
    for (const Case& c : cases) EXPECT_EQ(CDBReadingText::ImportBody(c.file), c.body);
    // Line breaks alone do not count as text, but a single space does.
    EXPECT_FALSE(CDBReadingText::HasText("\r\n\r\n"));
    EXPECT_FALSE(CDBReadingText::HasText(""));
    EXPECT_TRUE(CDBReadingText::HasText(" "));
}

class ReadingTextTest : public ContentTest {
protected:
    // When the base set-up leaves env null, no form is built and f stays null. Otherwise the
    // tables are emptied before the form loads them, which also lets the first text saved take id
    // 1 and number 1.
    void SetUp() override {
        ContentTest::SetUp();
        if (!env) return;
        env->Exec("DELETE FROM mst_TrainingReadingText; DELETE FROM mst_ReadingText");
        f = std::make_unique<TFormReadingTextSetup>();
        f->show();
    }
    // Opened without text mode and written by explicit size, so NULs and line breaks reach the
    // file unchanged. A file of the same name is replaced, which lets Import reuse t.txt.
    QString File(const std::string& name, const std::string& bytes) {
        const QString path = files.filePath(QString::fromStdString(name));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // The answer has to be queued before the click, because the click asks for the file. A click
    // with nothing queued acts as a cancelled dialog.
    void Import(const std::string& bytes) {
        answers.QueueAnswer(File("t.txt", bytes));
        Click(f->ButtonReadingTextAdd);
    }
    // Has to start from the list, where the tabs and BitBtnIns are, and a successful save leads
    // back there, so calls can follow one another. The body is turned into CP932 because an import
    // takes the file's bytes as they are. The boxes of the save stay in rec.
    void Create(int tab, const char* title, const std::string& body = "本文\r\n") {
        Tab(tab);
        Click(f->BitBtnIns);
        mtest::TypeOver(f->EditTitle, QString::fromUtf8(title));
        mtest::TypeOver(f->EditTitleKana, QStringLiteral("ダイ"));
        Import(platform::ToCp932(body));
        Click(f->BitBtnExec);
    }
    // The tab pressed, as a person turns from one kind of text to the other.
    void Tab(int index) { mtest::Push(f->TabCng, f->TabCng->tabRect(index).center()); }
    void Select(int row) {
        mtest::PushRow(f->ListReadingText, f->ListReadingText->topLevelItem(row));
    }
    // Column 1 is the title; column 0 holds the date and column 3 the mark for use.
    QStringList Titles() const {
        QStringList t;
        for (int i = 0; i < f->ListReadingText->topLevelItemCount(); ++i)
            t << f->ListReadingText->topLevelItem(i)->text(1);
        return t;
    }
    // Members are destroyed in reverse order, so the form goes first, then the answers, then the
    // directory with its files.
    QTemporaryDir files;
    platform::ScopedFileDialogAnswers answers;
    std::unique_ptr<TFormReadingTextSetup> f;
};

TEST_F(ReadingTextTest, AnImportedFileIsStoredAsCrLfLinesUpToItsNul) {
    Click(f->BitBtnIns);
    EXPECT_EQ(f->LabelDetailTitle->text(), QStringLiteral("音読文章新規登録"));
    EXPECT_EQ(f->LabelName->text(), QStringLiteral("音読文章データ"));
    mtest::TypeOver(f->EditTitle, QStringLiteral(" 走れメロス "));
    mtest::TypeOver(f->EditTitleKana, QStringLiteral("ハシレメロス"));
    // Remembered because choosing a file must not move the program's working directory, whether
    // the dialog is answered or cancelled.
    const QString cwd = QDir::currentPath();
    Import(std::string("A\r\nB\nC\r", 7));
    EXPECT_EQ(QDir::currentPath(), cwd);
    // The body keeps \r\n for storage while the memo gives back plain \n, so the two are compared
    // with different texts.
    EXPECT_EQ(f->Body(), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(f->MemoReadingText->toPlainText(), QStringLiteral("A\nB\nC\n"));
    Click(f->BitBtnExec);
    EXPECT_EQ(BoxLog(), "新規登録処理を行います。よろしいですか？|処理が完了しました。");
    // Compared inside the database, so every \r and \n has to match exactly.
    EXPECT_EQ(S("SELECT ReadingText = E'A\\r\\nB\\r\\nC\\r\\n' FROM mst_ReadingText"), "t");
    // The title was typed with a space at each end and is stored without them; a new text gets an
    // empty note.
    EXPECT_EQ(S("SELECT Title || '|' || Note FROM mst_ReadingText"), "走れメロス|");

    mtest::PushRow(f->ListReadingText, f->ListReadingText->topLevelItem(0));
    Click(f->BitBtnUpd);
    // The length 10 is one NUL and three characters of three UTF-8 bytes each. Without it the
    // string would end at the NUL and be empty. What follows the NUL is dropped by the import, so
    // its encoding does not matter.
    Import(platform::ToCp932("一行目\r\n二行目\r\n") + std::string("\0三行目", 10));
    Click(f->BitBtnExec);
    EXPECT_EQ(S("SELECT ReadingText = E'一行目\\r\\n二行目\\r\\n' FROM mst_ReadingText"), "t");
    // Cancelling the open dialog keeps the body and the working directory.
    Select(0);
    Click(f->BitBtnUpd);
    // No answer is queued here, which stands for the cancelled dialog.
    Click(f->ButtonReadingTextAdd);
    EXPECT_EQ(f->Body(), platform::ToCp932("一行目\r\n二行目\r\n"));
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST_F(ReadingTextTest, BothTabsShareIdsAndNumbersAndListOnlyTheirOwnTexts) {
    Create(0, "音読一");
    Create(1, "読書一");
    Create(0, "音読二");
    // Each entry reads id, number, training: the first tab links its texts to 14 and the second to
    // 26, while ids and numbers run 1, 2, 3 across both.
    EXPECT_EQ(S("SELECT string_agg(ReadingTextID || ':' || No || ':' || b.TrainingID, ',' ORDER "
                "BY ReadingTextID) FROM mst_ReadingText a JOIN mst_TrainingReadingText b USING "
                "(ReadingTextID)"),
              "1:1:14,2:2:26,3:3:14");
    Tab(0);
    EXPECT_EQ(Titles(), QStringList({"音読一", "音読二"}));
    EXPECT_EQ(f->ListReadingText->topLevelItem(0)->text(3), QStringLiteral("○"));
    Tab(1);
    EXPECT_EQ(Titles(), QStringList({"読書一"}));
    EXPECT_EQ(f->ListReadingText->topLevelItem(0)->text(0).size(), 10);  // yyyy/mm/dd

    // The highest id deleted on one tab comes back on the other only.
    Tab(0);
    // Row 1 of the first tab is 音読二, which has id 3.
    Select(1);
    Click(f->BitBtnDel);
    EXPECT_EQ(f->LabelDetailTitle->text(), QStringLiteral("音読文章削除"));
    // Deleting reuses the detail panel with its fields locked, and BitBtnExec then carries it out.
    EXPECT_FALSE(f->EditTitle->isEnabled());
    Click(f->BitBtnExec);
    Create(1, "読書二");
    // Id 3 is given out again, now linked to 26 alone. Had the old link to 14 stayed behind, the
    // new text would show up on the first tab as well.
    EXPECT_EQ(S("SELECT TrainingID FROM mst_TrainingReadingText WHERE ReadingTextID = 3"), "26");
    Tab(0);
    EXPECT_EQ(Titles(), QStringList({"音読一"}));
}

TEST_F(ReadingTextTest, TitleRulesShareOneMessageAndABodyNeedsMoreThanLineBreaks) {
    Click(f->BitBtnIns);
    mtest::TypeOver(f->EditTitle, QStringLiteral("  "));
    // Two line breaks and nothing else: a file was chosen, yet the body still counts as not set.
    Import("\r\n\n");
    Click(f->BitBtnExec);
    EXPECT_EQ(BoxLog(), Composite({"「題名」は必須入力です。", "「題名カナ」は必須入力です。",
                                   "「音読文章データ」が設定されていません。"}));
    // Back to the list (its tabs show there), leaving what was typed.
    rec.QueueAnswer(platform::MsgResult::Yes);
    Click(f->BitBtnBack);
    rec.Clear();
    Tab(1);
    Click(f->BitBtnIns);
    mtest::TypeOver(f->EditTitle, QStringLiteral("題"));
    mtest::TypeOver(f->EditTitleKana, QStringLiteral("ダイ"));
    // The same rule on the second tab, where the message names the body 読書文章データ.
    Import("\n");
    Click(f->BitBtnExec);
    EXPECT_EQ(BoxLog(), Composite({"「読書文章データ」が設定されていません。"}));
    rec.Clear();
    Import(" ");
    // Checking this box takes the text out of use: the list shows × and Used is stored as false.
    Click(f->CheckUsed);
    EXPECT_TRUE(f->CheckUsed->isChecked());
    Click(f->BitBtnExec);
    EXPECT_EQ(BoxLog(), "新規登録処理を行います。よろしいですか？|処理が完了しました。");
    EXPECT_EQ(f->ListReadingText->topLevelItem(0)->text(3), QStringLiteral("×"));
    EXPECT_EQ(S("SELECT Used FROM mst_ReadingText"), "f");
}

TEST_F(ReadingTextTest, TextCp932CannotHoldIsRefusedNamingTheField) {
    Click(f->BitBtnIns);
    mtest::TypeOver(f->EditTitle, QStringLiteral("題"));
    mtest::TypeOver(f->EditTitleKana, QStringLiteral("ダイ"));
    // The emoji has no CP932 code. The refusal quotes both the field and the character, and comes
    // before the question, so no row is written.
    mtest::TypeOver(f->EditAuthor, QString::fromUtf8("作者😀"));
    Import("x");
    Click(f->BitBtnExec);
    EXPECT_EQ(BoxLog(), Composite({"「作者」に使用できない文字「😀」が含まれています。"}));
    EXPECT_EQ(Count("mst_ReadingText", "true"), 0);
}

TEST_F(ReadingTextTest, AMoveSwapsNumbersRestampsBothAndKeepsTheTextSelected) {
    Create(0, "一");
    Create(0, "二");
    // An old stamp on both rows makes the restamping visible whatever the clock says.
    env->Exec("UPDATE mst_ReadingText SET LastDateTime = '20200101000000'");
    rec.Clear();
    Select(0);
    // The first row has nowhere to go up; after the move the two buttons have changed places.
    EXPECT_FALSE(f->BitBtnUp->isEnabled());
    EXPECT_TRUE(f->BitBtnDown->isEnabled());
    Click(f->BitBtnDown);
    EXPECT_EQ(Titles(), QStringList({"二", "一"}));
    // Only the numbers are exchanged: text 1 now has number 2 and text 2 number 1, while the ids,
    // which the links refer to, stay put.
    EXPECT_EQ(S("SELECT string_agg(ReadingTextID || ':' || No, ',' ORDER BY ReadingTextID) FROM "
                "mst_ReadingText"),
              "1:2,2:1");
    EXPECT_EQ(Count("mst_ReadingText", "LastDateTime = '20200101000000'"), 0);
    // One distinct value of 14 digits means both rows received the same stamp.
    EXPECT_EQ(S("SELECT COUNT(DISTINCT LastDateTime) FROM mst_ReadingText WHERE "
                "length(LastDateTime) = 14"),
              "1");
    // Stops the test here if the selection was lost, since the next line dereferences the item.
    ASSERT_NE(f->ListReadingText->currentItem(), nullptr);
    EXPECT_EQ(f->ListReadingText->currentItem()->text(1), QStringLiteral("一"));
    EXPECT_TRUE(f->BitBtnUp->isEnabled());
    EXPECT_FALSE(f->BitBtnDown->isEnabled());
    EXPECT_EQ(rec.Count(), 0u);  // no question, no completion message
}

TEST_F(ReadingTextTest, ATextIsDeletedWithItsLinkInOneTransaction) {
    Create(0, "一");
    rec.Clear();
    // Only the link's deletion fails, so a text deleted outside the same transaction would be
    // missing from the count below.
    FailWhen("mst_TrainingReadingText", "DELETE", "true");
    Select(0);
    Click(f->BitBtnDel);
    Click(f->BitBtnExec);
    EXPECT_EQ(BoxLog(), "削除処理を行います。よろしいですか？|データベースエラーが発生しました。");
    EXPECT_EQ(Count("mst_ReadingText", "true"), 1);
    EXPECT_TRUE(f->PanelDetail->isVisible());

    // The detail panel stayed open after the failure, so pressing BitBtnExec again retries without
    // selecting the row anew.
    StopFailing("mst_TrainingReadingText", "DELETE");
    Click(f->BitBtnExec);
    EXPECT_EQ(Count("mst_ReadingText", "true"), 0);
    EXPECT_EQ(Count("mst_TrainingReadingText", "true"), 0);
    EXPECT_TRUE(f->PanelList->isVisible());
}

TEST_F(ReadingTextTest, ASaveWhoseRowIsGoneFailsAndNeverReportsSuccess) {
    Create(0, "一", "元の本文\r\n");
    // Written straight into the row, because a text created through the form starts with an empty
    // note and the save has to have one to preserve.
    env->Exec("UPDATE mst_ReadingText SET Note = '編集注'");
    Select(0);
    Click(f->BitBtnUpd);
    EXPECT_EQ(f->Body(), platform::ToCp932("元の本文\r\n"));
    // Saving again without an edit or an import keeps the text as stored, its note too.
    rec.Clear();
    Click(f->BitBtnExec);
    EXPECT_EQ(BoxLog(), "登録処理を行います。よろしいですか？|処理が完了しました。");
    EXPECT_EQ(S("SELECT Note || '|' || ReadingText FROM mst_ReadingText"), "編集注|元の本文\r\n");

    Select(0);
    Click(f->BitBtnUpd);
    // The row vanishes while its editor is open. An UPDATE that matches no row is no error to the
    // database, so the failure has to come from the row count; without that check the form would
    // report completion.
    env->Exec("DELETE FROM mst_ReadingText");
    rec.Clear();
    Click(f->BitBtnExec);
    EXPECT_EQ(BoxLog(), "登録処理を行います。よろしいですか？|データベースエラーが発生しました。");
    EXPECT_TRUE(f->PanelDetail->isVisible());

    // The body write refuses a row count other than one by itself too.
    CDBReadingText db(env->Dm());
    // The table is empty by now, so id 42 matches nothing and the count is zero.
    EXPECT_THROW(db.UpdateText("42", CReadingTextFields{}, "x"), EDatabaseError);
}

// A file dialog takes the keyboard from the moment it is asked for: what a person types right
// after pressing 読み込み, while the window system still sends the keys to the form (the dialog is
// not up yet), lands in the dialog's name field, not in the form behind it nor nowhere.
class FileDialogKeysTest : public ContentTest {};

TEST_F(FileDialogKeysTest, WhatIsTypedRightAfterOpeningTheDialogLandsInIt) {
    if (!env) return;
    // No prepared answers exist in this fixture, so the button opens a real dialog.
    TFormReadingTextSetup f;
    f.show();
    f.activateWindow();
    // The form must be active before the presses, or the keys would prove nothing about where the
    // keyboard went.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_TRUE(solvane::test::Press(f.BitBtnIns));
    QWindow* behind = f.window()->windowHandle();
    // The keys come at the program's first look at its input after the press: straight to the
    // form's window, as the window system sends them before the dialog has the keyboard.
    QObject::connect(f.ButtonReadingTextAdd, &QPushButton::released, &f, [behind] {
        // A button emits released before clicked, so this timer is already waiting when the click
        // is handled and fires at the next turn of the event loop.
        QTimer::singleShot(0, [behind] {
            for (Qt::Key k : {Qt::Key_M, Qt::Key_E, Qt::Key_M, Qt::Key_O})
                QTest::keyClick(behind, k);
        });
    });
    QString typed;
    bool seen = false;
    // The modal dialog blocks the test's own code, so it is watched from timers: one look every 10
    // ms, up to 500 repeats, about five seconds.
    std::function<void(int)> look = [&](int tries) {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) {
            if (tries > 0) QTimer::singleShot(10, [&look, tries] { look(tries - 1); });
            return;
        }
        // Kept apart from typed, so that a dialog that never came up is told from one that came up
        // without the keys.
        seen = true;
        // fileNameEdit is the object name of the name field in Qt's own dialog, not the platform's
        // native one.
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            typed = name->text();
        // Closing the dialog lets the blocked press below return.
        d->reject();
    };
    // Started before the press, which does not return while the dialog is open.
    QTimer::singleShot(0, [&look] { look(500); });
    ASSERT_TRUE(solvane::test::Press(f.ButtonReadingTextAdd));
    ASSERT_TRUE(seen) << "no file dialog";
    // Lower case, because the keys are sent without Shift.
    EXPECT_EQ(typed, QStringLiteral("memo"));
    EXPECT_EQ(f.EditTitleKana->text(), QString()) << "typed into the form behind the dialog";
}

}  // namespace
