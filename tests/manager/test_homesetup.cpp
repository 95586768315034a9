// The institution screen and the institution picker, on a real database.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "manager/people/_dlginstitution.h"
#include "manager/people/_formhomesetup.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/WindowInput.h"

using namespace manager;
using namespace ptest;

namespace {

// Drives the institution screen and picker with simulated presses and typing, then checks both the
// widgets and the rows left in mst_Institution. A typical test stores rows, opens a form, picks a
// list row or starts a new record, types into the detail fields and presses the execute button.
// The message boxes land in the shared rec, which also hands out the answers queued beforehand, so
// an answer must be queued before the press that raises its question. The forms read the database,
// so the rows a test wants listed are added before the form is built.
class HomeSetupTest : public PeopleTest {
protected:
    // The name and first address carry surrounding spaces on purpose, so a stored value also shows
    // whether it was trimmed. EditAddress2 is left alone, which lets a test type there without
    // Fill replacing it.
    void Fill(TFormHomeSetup& f, const QString& code, const QString& zip1, const QString& zip2,
              bool pref = true) {
        mtest::TypeOver(f.EditCode, code);
        mtest::TypeOver(f.EditName, QStringLiteral("  ひまわり苑 "));
        mtest::TypeOver(f.EditZip1, zip1);
        mtest::TypeOver(f.EditZip2, zip2);
        // Chosen by the stored prefecture number, not by its position in the list; 13 is the entry
        // later shown as 東京都. With pref false the combo keeps the state the new form gave it.
        if (pref) mtest::ChooseIn(f.ComboPrefecture, f.ComboPrefecture->findData(13));
        mtest::TypeOver(f.EditAddress1, QStringLiteral(" 新宿1-2 "));
        mtest::TypeOver(f.EditTel, QStringLiteral("03-1234-5678"));
    }
    // A row of a picker's list pressed, with ctrl held to add it to the rows already chosen.
    static void PushItem(QListWidget* list, int row, bool add = false) {
        // visualItemRect answers in viewport coordinates, so the press has to go to the viewport
        // and not to the list itself.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        if (!add) {
            mtest::Push(list->viewport(), at);
            return;
        }
        EXPECT_TRUE(
            solvane::test::Press(list->viewport(), at, Qt::LeftButton, Qt::ControlModifier));
    }
    // The row is the place in the displayed list, which is ordered by code, and not an
    // InstitutionID.
    void Select(TFormHomeSetup& f, int row) {
        mtest::PushRow(f.ListHome, f.ListHome->topLevelItem(row));
    }
};

TEST_F(HomeSetupTest, NewInstitutionIsStoredTrimmedWithTheNextIdAndListedByCode) {
    // With ids 5 (deleted) and 2 stored, the new row must get 5 + 1 = 6; counting live rows alone
    // would give 3.
    AddInstitution(5, "Z9", "消えた施設", true);  // deleted rows still count for the key
    AddInstitution(2, "B1", "既存");
    TFormHomeSetup f;
    ASSERT_EQ(f.ListHome->topLevelItemCount(), 1);
    mtest::Push(f.BitBtnIns);
    // The form is never shown here, so isVisible would be false whatever the panel's state;
    // isVisibleTo tells whether it would appear along with the form.
    ASSERT_TRUE(f.PanelDetail->isVisibleTo(&f));
    Fill(f, QStringLiteral(" A1 "), "160", "0022");
    rec.QueueAnswer(Yes());
    mtest::Push(f.BitBtnExec);
    // The two zip fields are joined with a hyphen, 160 and 0022 giving 160-0022, and the code,
    // name and address have lost their outer spaces.
    EXPECT_EQ(S("SELECT InstitutionCode || '|' || Name || '|' || ZipCode || '|' || Address1 || '|' "
                "|| Tel "
                "FROM mst_Institution WHERE InstitutionID = 6"),
              "A1|ひまわり苑|160-0022|新宿1-2|03-1234-5678");
    ASSERT_EQ(f.ListHome->topLevelItemCount(), 2);
    EXPECT_EQ(f.ListHome->topLevelItem(0)->text(0), "A1");  // ordered by code
    EXPECT_EQ(f.ListHome->topLevelItem(0)->text(3), QStringLiteral("東京都新宿1-2"));
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
}

TEST_F(HomeSetupTest, ValidationListsEveryFailureAndStoresNothing) {
    TFormHomeSetup f;
    mtest::Push(f.BitBtnIns);
    // A code of blanks must count as missing, and 16 with an empty second part as a bad zip. The
    // name is filled in, so its message must stay out of the list.
    Fill(f, QStringLiteral("  "), "16", "", false);
    mtest::TypeOver(f.EditAddress1, "");
    mtest::Push(f.BitBtnExec);
    ASSERT_EQ(rec.Count(), 1u);
    const QString t = rec.Last().text;
    for (const char* id : {"「施設コード」は必須入力です。", "「郵便番号」が不正です。",
                           "「県名」は必須入力です。", "「住所１」は必須入力です。"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(id))) << id;
    EXPECT_FALSE(t.contains(QStringLiteral("「施設名」")));
    // The single row was there before the form opened, as this test adds none; the next test
    // leaves it out with InstitutionID <> 0.
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_Institution"), "1");
    EXPECT_TRUE(f.PanelDetail->isVisibleTo(&f));
}

// The clients read through an SJIS connection: one such character would break them for everyone.
TEST_F(HomeSetupTest, TextShiftJisCannotHoldIsRefusedNamingFieldAndCharacter) {
    AddInstitution(2, "B1", "既存");
    const struct {
        // A pointer to member, so one case can name the same field on both the new form f and the
        // editing form g.
        QLineEdit* TFormHomeSetup::*edit;
        const char* text;
        const char* message;
    } cases[] = {
        {&TFormHomeSetup::EditName, "ab\xF0\xA0\xAE\xB7",
         "「施設名」に Shift_JIS で表せない文字「\xF0\xA0\xAE\xB7」"},
        {&TFormHomeSetup::EditAddress2, "\xF0\x9F\x98\x80",
         "「住所２」に Shift_JIS で表せない文字「\xF0\x9F\x98\x80」"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TFormHomeSetup f;
        mtest::Push(f.BitBtnIns);
        Fill(f, "A1", "160", "0022");
        // Typed after Fill, because Fill writes the name as well and would replace the first
        // case's text.
        mtest::TypeOver(f.*c.edit, QString::fromUtf8(c.text));
        const size_t before = rec.Count();
        mtest::Push(f.BitBtnExec);
        ASSERT_EQ(rec.Count(), before + 1) << "one message, no question";
        EXPECT_TRUE(rec.Last().text.startsWith(QString::fromUtf8(c.message)))
            << rec.Last().text.toStdString();
        EXPECT_EQ(S("SELECT COUNT(*) FROM mst_Institution WHERE InstitutionID <> 0"), "1");

        // Editing the stored one is refused the same way.
        TFormHomeSetup g;
        Select(g, 0);
        mtest::Push(g.BitBtnUpd);
        mtest::TypeOver(g.*c.edit, QString::fromUtf8(c.text));
        mtest::Push(g.BitBtnExec);
        EXPECT_TRUE(rec.Last().text.startsWith(QString::fromUtf8(c.message)));
        // The empty part after the bar also shows that Address2 was not touched: had it become
        // NULL, the whole concatenation would be NULL.
        EXPECT_EQ(S("SELECT Name || '|' || Address2 FROM mst_Institution WHERE InstitutionID = 2"),
                  "既存|");
    }
}

TEST_F(HomeSetupTest, TenInstitutionsRefuseANewOneUntilOneIsDeleted) {
    for (int i = 1; i <= 10; ++i)
        AddInstitution(i, "C" + std::to_string(i), "施設" + std::to_string(i));
    TFormHomeSetup f;
    mtest::Push(f.BitBtnIns);
    EXPECT_EQ(rec.Last().text, QStringLiteral("施設が既に10件登録されています。"));
    EXPECT_TRUE(f.PanelList->isVisibleTo(&f));
    // Changed behind the open form's back, so the next press succeeds only if the limit is checked
    // against the database again at that moment.
    env->Exec("UPDATE mst_Institution SET Deleted = true WHERE InstitutionID = 3");
    mtest::Push(f.BitBtnIns);
    EXPECT_TRUE(f.PanelDetail->isVisibleTo(&f));
}

TEST_F(HomeSetupTest, DeletionIsRefusedWhileAUserOrALiveTrainerUsesIt) {
    AddInstitution(1, "A", "甲");
    AddInstitution(2, "B", "乙");
    AddInstitution(3, "C", "丙");
    AddPerson(10, "p1", "アイ", 1);
    AddPerson(11, "t1", "カキ", 0, false, true);
    AddPerson(12, "t2", "サシ", 0, false, true, true);
    AddPerson(13, "p2", "タチ", 3, false, false, true);
    // Trainer 11 is live and holds institution 2; trainer 12 is deleted and holds 3, so that link
    // must not block the deletion.
    env->Exec("INSERT INTO mst_TrainerInstitution VALUES (11, 2), (12, 3)");
    TFormHomeSetup f;
    struct Case {
        int row;
        bool refused;
    };
    // rows by code: A (user), B (live trainer), C (only deleted people)
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        rec.Clear();
        Select(f, c.row);
        mtest::Push(f.BitBtnDel);
        EXPECT_FALSE(f.EditCode->isEnabled());
        // A refusal ends in a plain message without a question, so an answer is queued only where
        // the deletion goes ahead.
        if (!c.refused) rec.QueueAnswer(Yes());
        mtest::Push(f.BitBtnExec);
        EXPECT_EQ(
            rec.Boxes().front().text ==
                QStringLiteral("トレーナーまたはユーザーが登録されています。削除できません。"),
            c.refused)
            << c.row;
        // A refused deletion stays on the detail panel; going back returns to the list for the
        // next Select.
        if (c.refused) mtest::Push(f.BitBtnBack);
    }
    // Deletion sets the Deleted flag and keeps the row, so the flagged ids are compared: just 3.
    EXPECT_EQ(
        S("SELECT string_agg(InstitutionID::text, ',' ORDER BY InstitutionID) FROM mst_Institution "
          "WHERE Deleted"),
        "3");
}

TEST_F(HomeSetupTest, EditRewritesTheRowAndKeyFiltersDropOtherCharacters) {
    AddInstitution(1, "A", "甲");
    TFormHomeSetup f;
    Select(f, 0);
    mtest::Push(f.BitBtnUpd);
    EXPECT_EQ(f.EditZip2->text(), "0001");
    // Digits, hyphen, # and * pass the phone filter, while the letters and the space are dropped.
    // The zip field below is stricter and drops the hyphen too, turning 1x2-3 into 123.
    mtest::TypeOver(f.EditTel, "03a-1#2*b ");
    EXPECT_EQ(f.EditTel->text(), "03-1#2*");
    mtest::TypeOver(f.EditZip1, "1x2-3");
    EXPECT_EQ(f.EditZip1->text(), "123");
    rec.QueueAnswer(Yes());
    mtest::Push(f.BitBtnExec);
    EXPECT_EQ(S("SELECT ZipCode || '|' || Tel FROM mst_Institution WHERE InstitutionID = 1"),
              "123-0001|03-1#2*");
}

TEST_F(HomeSetupTest, PickerAddsEachInstitutionOnceAndOkNeedsOne) {
    AddInstitution(1, "A", "甲");
    AddInstitution(2, "B", "乙");
    TDlgInstitution d(nullptr);
    ASSERT_EQ(d.ListBoxInstitution->count(), 2);
    EXPECT_FALSE(d.BitBtnSet->isEnabled());
    PushItem(d.ListBoxInstitution, 0);
    PushItem(d.ListBoxInstitution, 1, true);
    ASSERT_EQ(d.ListBoxInstitution->selectedItems().size(), 2);
    mtest::Push(d.BitBtnAdd);
    // Both rows are still selected on the left, so the second press offers the same two again and
    // the count must stay at 2.
    mtest::Push(d.BitBtnAdd);
    ASSERT_EQ(d.ListBoxInstitutionAdd->count(), 2);
    EXPECT_EQ(d.ListBoxInstitutionAdd->item(0)->text(), d.ListBoxInstitution->item(0)->text());
    EXPECT_TRUE(d.BitBtnSet->isEnabled());
    // A plain press leaves one row chosen, so the two selected afterwards come from Ctrl+A.
    PushItem(d.ListBoxInstitutionAdd, 0);
    mtest::KeyIn(d.ListBoxInstitutionAdd, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(d.ListBoxInstitutionAdd->selectedItems().size(), 2);
    mtest::Push(d.BitBtnDelete);
    EXPECT_EQ(d.ListBoxInstitutionAdd->count(), 0);
    EXPECT_FALSE(d.BitBtnSet->isEnabled());
    EXPECT_FALSE(d.Accepted);
}

}  // namespace

namespace {

// An institution another program or an older installation wrote, opened with 修正 and saved
// with 登録 without an edit: every column is stored as it was (NULL stays NULL, empty stays
// empty, a prefecture outside the list stays), nothing is asked for that nobody changed, and
// the 登録 question names the stored value outside the list. The list shows the row too.
TEST_F(HomeSetupTest, AnUneditedSaveOfAStoredInstitutionKeepsEveryColumnAsItWas) {
    AddInstitution(1, "H001", "さくら苑");
    const struct {
        const char* what;
        const char* set;
        const char* address;  // the list's 住所
        const char* named;    // what the question names, if anything
    } cases[] = {
        {"every free text NULL",
         "ZipCode = NULL, Address1 = NULL, Address2 = NULL, Tel = NULL, Fax = NULL", "東京都",
         nullptr},
        {"code and name empty", "InstitutionCode = '', Name = ''", "東京都千代田1", nullptr},
        {"a prefecture outside the list", "PrefectureCD = 99", "99（登録値）千代田1",
         "・「県名」の登録値 99"},
    };
    // The whole row as JSON text keeps NULL (null) apart from an empty string (""), so one
    // comparison covers every column.
    const std::string row =
        "SELECT row_to_json(t)::text FROM mst_Institution t WHERE InstitutionID = 1";
    int reached = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env->Exec("DELETE FROM mst_Institution");
        AddInstitution(1, "H001", "さくら苑");
        env->Exec(std::string("UPDATE mst_Institution SET ") + c.set + " WHERE InstitutionID = 1");
        const std::string before = S(row);
        TFormHomeSetup f;
        f.resize(640, 420);
        f.show();
        ASSERT_EQ(f.ListHome->topLevelItemCount(), 1);
        EXPECT_EQ(f.ListHome->topLevelItem(0)->text(3), QString::fromUtf8(c.address));
        Select(f, 0);
        solvane::test::PressAt(f.BitBtnUpd);
        ASSERT_TRUE(f.PanelDetail->isVisible());
        // Cleared so that the two boxes counted below are the save's own: the question, then the
        // completion message.
        rec.Clear();
        rec.QueueAnswer(Yes());
        solvane::test::PressAt(f.BitBtnExec);
        ASSERT_EQ(rec.Count(), 2u) << rec.Last().text.toStdString();
        EXPECT_EQ(rec.Boxes()[0].icon, platform::MsgIcon::Question)
            << rec.Boxes()[0].text.toStdString();
        if (c.named) {
            EXPECT_TRUE(rec.Boxes()[0].text.contains(QString::fromUtf8(c.named)))
                << rec.Boxes()[0].text.toStdString();
        }
        EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
        EXPECT_EQ(S(row), before);
        ++reached;
    }
    EXPECT_EQ(reached, 3);
}

}  // namespace

namespace {

// 新規 puts the cursor in the form's first field: what is typed next lands there.
TEST_F(HomeSetupTest, ANewFormTakesWhatIsTypedInItsFirstField) {
    TFormHomeSetup f;
    f.resize(640, 420);
    f.show();
    f.activateWindow();
    solvane::test::PressAt(f.BitBtnIns);
    ASSERT_TRUE(f.PanelDetail->isVisible());
    // Sent to the form and not to EditCode, so the text arrives there only if pressing 新規 moved
    // the focus.
    solvane::test::TypeText(&f, QStringLiteral("A7"));
    EXPECT_EQ(f.EditCode->text(), QStringLiteral("A7"));
}

}  // namespace
