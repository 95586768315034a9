// Training menus: the list and its order, the editor, the default-menu copy
// and the storing of new menus, new versions and deletions.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "manager/content/Contentui.h"
#include "manager/content/Dbtrainingmenu.h"
#include "manager/content/_dlgdeftrainingmenu.h"
#include "manager/content/_dlgtrainingdetail.h"
#include "manager/content/_formtraining.h"
#include "manager/content/_formtrainingdetail.h"
#include "tests/manager/Screenpress.h"
#include "tests/manager/content/Contentfixture.h"

using namespace manager;
using namespace ctest;

namespace {

// Wording the editor must show for a missing name, a menu without rows, and a sixth recommended
// menu in use.
const char* const kE051 = "「名称」は必須入力です。";
const char* const kE054 = "「トレーニング」が設定されていません。";
const char* const kE055 = "使用中のトレーニングが既に5件登録されています。";

// Selects by pressing the row, as a user does, so the buttons that depend on the selection are
// updated too. Rows count from 0.
void Select(QTreeWidget* list, int row) { mtest::PushRow(list, list->topLevelItem(row)); }

// Returns the shown texts from top to bottom, so one comparison checks both the content and the
// order of a list.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

// Appends a row straight to the editor's list without opening the item dialog, for tests that just
// need a menu with something in it. The row number is the current count plus one.
void AddClick123(QTreeWidget* list) {
    CTrainingMenuItem it;
    it.TrainingID = 1;
    it.Level = 1;
    it.TrainingName = "クリック１２３";
    content::AddItemRow(list, list->topLevelItemCount() + 1, it);
}

class MenuTest : public ContentTest {
protected:
    // Opens the editor on a menu. Attribute 1 is a recommended menu and 2 a patient's; an empty
    // groupId starts a new one, and patient names the person a menu of attribute 2 belongs to. It
    // is shown before loading so that the visibility checks on its buttons mean something.
    std::unique_ptr<TFormTrainingDetail> Editor(int attribute, const std::string& groupId,
                                                const std::string& patient = "") {
        auto f = std::make_unique<TFormTrainingDetail>();
        f->show();
        f->LoadTrainingMenu(attribute, groupId, patient);
        return f;
    }
    // Several versions of a menu can share a name, so the retired ones are filtered out by
    // Deleted. The name goes into the SQL as it stands and must hold no single quote.
    std::string LiveId(const std::string& name) {
        return S(
            "SELECT TrainingGroupID FROM mst_TrainingGroup WHERE Deleted = false AND Name = '" +
            name + "'");
    }
};

TEST_F(MenuTest, ListShowsLiveRecommendedMenusAndMoveButtonsFollowTheSelection) {
    // The arguments are id, sort number, name, attribute, then the used flag and the deleted flag.
    // Used is true and deleted false when left out.
    AddMenu(101, 1, "朝", 1);
    AddMenu(102, 2, "昼", 1, false);
    AddMenu(103, 3, "夜", 1);
    AddMenu(104, 4, "消した", 1, true, true);
    AddMenu(105, 1, "本人", 2);
    // The link makes 105 a patient's menu proper. Without it the menu would be listed among the
    // recommended ones.
    env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (10, 105)");
    TFormTraining f;
    f.show();
    EXPECT_EQ(f.TabTraining->count(), 2);  // 推奨トレーニング管理 and 個人メニュー
    EXPECT_EQ(Column(f.ListTraining, 0), QStringList({"朝", "昼", "夜"}));
    EXPECT_EQ(Column(f.ListTraining, 1), QStringList({"○", "×", "○"}));

    struct Case {
        int row;
        bool select, up, down;
    };
    EXPECT_FALSE(f.BitBtnSelect->isEnabled());
    EXPECT_FALSE(f.BitBtnUp->isEnabled());
    EXPECT_FALSE(f.BitBtnDown->isEnabled());
    // The first row cannot go up and the last cannot go down; the middle row can do both.
    for (Case c :
         {Case{0, true, false, true}, Case{1, true, true, true}, Case{2, true, true, false}}) {
        Select(f.ListTraining, c.row);
        EXPECT_EQ(f.BitBtnSelect->isEnabled(), c.select) << c.row;
        EXPECT_EQ(f.BitBtnUp->isEnabled(), c.up) << c.row;
        EXPECT_EQ(f.BitBtnDown->isEnabled(), c.down) << c.row;
        EXPECT_TRUE(f.BitBtnAdd->isEnabled());
    }

    // Leaves 101 as the single row, which is first and last at once, so neither move button may be
    // enabled. The form has to be told to reload, since the rows change behind its back.
    env->Exec("UPDATE mst_TrainingGroup SET Deleted = true WHERE TrainingGroupID IN (102, 103)");
    f.ShowTrainingMenus(1);
    Select(f.ListTraining, 0);
    EXPECT_FALSE(f.BitBtnUp->isEnabled());
    EXPECT_FALSE(f.BitBtnDown->isEnabled());
}

// A menu of a kind no list is for (the removed tab's 3, another program's 1000), or a patient's
// menu no patient is linked to, is listed among the recommended menus with its stored kind, and
// an unedited save keeps that kind and its items; the default menus have a list of their own. A
// patient's menu whose person no row names stays on the patients' tab under the stored number.
TEST_F(MenuTest, AMenuOfAKindOrAPersonNoListHoldsIsListedWithTheStoredValue) {
    AddMenu(101, 1, "朝", 1);
    AddMenu(102, 2, "他", 1000);
    AddMenu(103, 3, "判定", 3);
    AddMenu(104, 4, "だれのでも", 2);
    AddMenu(105, 5, "だれか", 2);
    AddItem(102, 1, "1, 0, 0, 1, 0, 0, 0, 1");
    AddItem(102, 2, "9999, 0, 0, 1, 0, 0, 0, 1");
    // Person 5000 has no row of their own. The link still puts menu 105 on the patients' tab, with
    // the number in place of a name.
    env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (5000, 105)");
    TFormTraining f;
    f.show();
    EXPECT_EQ(Column(f.ListTraining, 0),
              QStringList({QStringLiteral("朝"), QStringLiteral("他［種別 1000（登録値）］"),
                           QStringLiteral("判定［種別 3（登録値）］"),
                           QStringLiteral("だれのでも［種別 2（登録値）］")}));

    // The row's rectangle is in viewport coordinates, so the press goes to the viewport. The
    // assertion ends the test here if the press does not land.
    ASSERT_TRUE(solvane::test::Press(
        f.ListTraining->viewport(),
        f.ListTraining->visualItemRect(f.ListTraining->topLevelItem(1)).center()));
    Click(f.BitBtnSelect);
    ASSERT_NE(f.Detail, nullptr);
    // An item of a training no row names shows the stored number.
    EXPECT_EQ(Column(f.Detail->ListTraining, 1),
              QStringList({QStringLiteral("クリック１２３"), QStringLiteral("9999（登録値）")}));
    Click(f.Detail->BitBtnUpd);
    // Saving stores a new row even when nothing was edited. Ids above 105 pick out that new
    // version, and the name comes back without the mark the list adds to it.
    EXPECT_EQ(S("SELECT TrainingAttribute || '|' || Name FROM mst_TrainingGroup WHERE Deleted = "
                "false AND TrainingGroupID > 105"),
              "1000|他");
    // Item 9999 survives the save although no training has that id.
    EXPECT_EQ(S("SELECT string_agg(TrainingID::text, ',' ORDER BY DetailNo) FROM "
                "mst_TrainingGroupDetail WHERE TrainingGroupID > 105"),
              "1,9999");
    Click(f.BitBtnBack);
    EXPECT_EQ(Column(f.ListTraining, 0).value(1), QStringLiteral("他［種別 1000（登録値）］"));

    // Tab 1 holds the patients' menus. There the second column names the person, where the
    // recommended list shows ○ or ×.
    ASSERT_TRUE(solvane::test::Press(f.TabTraining, f.TabTraining->tabRect(1).center()));
    EXPECT_EQ(Column(f.ListTraining, 0), QStringList({QStringLiteral("だれか")}));
    EXPECT_EQ(Column(f.ListTraining, 1), QStringList({QStringLiteral("利用者 5000（登録値）")}));
}

TEST_F(MenuTest, MovingUpSwapsTheSortNumbersInOneTransactionAndKeepsTheMenuSelected) {
    AddMenu(101, 1, "朝", 1);
    AddMenu(102, 2, "昼", 1);
    TFormTraining f;
    f.show();
    Select(f.ListTraining, 1);
    // 昼 goes from sort number 2 to 1 and 朝 from 1 to 2, so the two rows trade places.
    Click(f.BitBtnUp);
    EXPECT_EQ(S("SELECT SortNo FROM mst_TrainingGroup WHERE TrainingGroupID = 101"), "2");
    EXPECT_EQ(S("SELECT SortNo FROM mst_TrainingGroup WHERE TrainingGroupID = 102"), "1");
    EXPECT_EQ(Column(f.ListTraining, 0), QStringList({"昼", "朝"}));
    // The list is filled anew after the move, so the selection has to be found again by menu and
    // not by row. 昼 is now the first row, which is why up is disabled and down enabled.
    ASSERT_NE(f.ListTraining->currentItem(), nullptr);
    EXPECT_EQ(f.ListTraining->currentItem()->text(0), QStringLiteral("昼"));
    EXPECT_TRUE(f.ListTraining->currentItem()->isSelected());
    EXPECT_FALSE(f.BitBtnUp->isEnabled());
    EXPECT_TRUE(f.BitBtnDown->isEnabled());

    // The second update fails: the first is rolled back with it.
    FailWhen("mst_TrainingGroup", "UPDATE", "NEW.TrainingGroupID = 101");
    Click(f.BitBtnDown);
    EXPECT_EQ(BoxLog(), "データベースエラーが発生しました。");
    // 102 still has its old number and the list its old order, so no half of the swap was kept.
    EXPECT_EQ(S("SELECT SortNo FROM mst_TrainingGroup WHERE TrainingGroupID = 102"), "1");
    EXPECT_EQ(Column(f.ListTraining, 0), QStringList({"昼", "朝"}));
}

TEST_F(MenuTest, AStoredVersionComesBackAtTheOldPlaceAndAnEmptyListOpensNothing) {
    TFormTraining f;
    f.show();
    // Neither a double press on the empty list nor 編集 opens anything.
    mtest::DoublePush(f.ListTraining->viewport(), QPoint(20, 20));
    Click(f.BitBtnSelect);
    // Mode is unchanged and no editor exists, so the form is still on its list. Detail stays null
    // until a menu is opened.
    EXPECT_EQ(f.Mode, 1);
    EXPECT_EQ(f.Detail, nullptr);

    AddMenu(101, 1, "朝", 1);
    AddMenu(102, 2, "昼", 1);
    AddMenu(103, 3, "夜", 1);
    AddItem(102, 1, "1, 0, 0, 1, 0, 0, 0, 1");
    // The menus were added after the form was shown, so the list must be loaded again before a row
    // can be selected.
    f.ShowTrainingMenus(1);
    Select(f.ListTraining, 1);
    Click(f.BitBtnSelect);
    ASSERT_NE(f.Detail, nullptr);
    EXPECT_TRUE(f.PanelDetail->isVisible());
    EXPECT_FALSE(f.PanelList->isVisible());
    EXPECT_TRUE(f.BitBtnBack->isVisible());
    EXPECT_FALSE(f.BitBtnAdd->isVisible());
    EXPECT_EQ(f.Detail->EditName->text(), QStringLiteral("昼"));
    mtest::TypeOver(f.Detail->EditName, QStringLiteral("昼の部"));
    Click(f.Detail->BitBtnUpd);
    // The highest id was 103, so the new version becomes 104.
    EXPECT_EQ(f.Detail->GroupID, "104");
    Click(f.BitBtnBack);
    // The new version takes over sort number 2, so it stands between 朝 and 夜 and not at the end,
    // where its higher id might suggest.
    EXPECT_EQ(Column(f.ListTraining, 0), QStringList({"朝", "昼の部", "夜"}));
    // Each row carries its menu id in the first cell's UserRole data, which shows that the list
    // now points to the new version and not to 102.
    EXPECT_EQ(f.ListTraining->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 104);
}

TEST_F(MenuTest, EditorShowsNamedAndFreeCountsAndTheUsedBox) {
    // 2 counts through named values, 13 counts freely, 1 has no count.
    AddMenu(101, 1, "朝", 1, false);
    AddItem(101, 1, "13, 0, 0, 0, 0, 12, 0, 1");
    AddItem(101, 2, "2, 0, 0, 1, 2, 10, 0, 1");
    AddItem(101, 3, "1, 0, 0, 1, 0, 0, 0, 1");
    auto f = Editor(1, "101");
    ASSERT_EQ(f->ListTraining->topLevelItemCount(), 3);
    // A named count and a free count read alike, as the number followed by 問. A training without a
    // count leaves the cell empty.
    EXPECT_EQ(Column(f->ListTraining, 6), QStringList({"12問", "10問", ""}));
    EXPECT_EQ(Column(f->ListTraining, 1),
              QStringList({"ことわざ", "丸を数える", "クリック１２３"}));
    EXPECT_EQ(f->ListTraining->topLevelItem(1)->text(4), QStringLiteral("レベル1"));
    // The cell shows a name, while the stored speed value travels in its UserRole data.
    EXPECT_EQ(f->ListTraining->topLevelItem(1)->data(5, Qt::UserRole).toInt(), 2);
    EXPECT_TRUE(f->CheckUsed->isVisible());
    // The box works the other way round from the column: it is checked when Used is false.
    EXPECT_TRUE(f->CheckUsed->isChecked());
    // A stored menu offers the update and delete buttons, a new one the insert button instead.
    EXPECT_TRUE(f->BitBtnUpd->isVisible());
    EXPECT_TRUE(f->BitBtnDel->isVisible());
    EXPECT_FALSE(f->BitBtnIns->isVisible());
}

TEST_F(MenuTest, RowsMoveAndRemoveWithTheirCellsWhileNumbersStay) {
    AddMenu(101, 1, "朝", 1);
    AddItem(101, 1, "13, 0, 0, 0, 0, 12, 0, 1");
    AddItem(101, 2, "2, 0, 0, 1, 2, 10, 0, 1");
    AddItem(101, 3, "1, 0, 0, 1, 0, 0, 0, 1");
    auto f = Editor(1, "101");
    // With no row selected there is nothing to move or change.
    EXPECT_FALSE(f->ButtonUp->isEnabled());
    EXPECT_FALSE(f->ButtonMod->isEnabled());
    Select(f->ListTraining, 0);
    EXPECT_FALSE(f->ButtonUp->isEnabled());
    EXPECT_TRUE(f->ButtonDown->isEnabled());
    Click(f->ButtonDown);
    // The row numbers belong to the position, not to the item. Moving ことわざ down swaps the other
    // cells while the first column still reads 1, 2, 3.
    EXPECT_EQ(Column(f->ListTraining, 0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Column(f->ListTraining, 1),
              QStringList({"丸を数える", "ことわざ", "クリック１２３"}));
    // The selection follows the moved item to its new row, so a further press would move the same
    // item on.
    EXPECT_EQ(f->ListTraining->indexOfTopLevelItem(f->ListTraining->currentItem()), 1);
    Select(f->ListTraining, 2);
    EXPECT_FALSE(f->ButtonDown->isEnabled());

    Select(f->ListTraining, 1);
    // Row 1 is ことわざ after the move. Taking it out renumbers the rest without a gap, and no row
    // stays selected, so the remove button is disabled again.
    Click(f->ButtonRmv);
    EXPECT_EQ(Column(f->ListTraining, 0), QStringList({"1", "2"}));
    EXPECT_EQ(Column(f->ListTraining, 1), QStringList({"丸を数える", "クリック１２３"}));
    EXPECT_FALSE(f->ButtonRmv->isEnabled());
}

TEST_F(MenuTest, NameAndRowRulesShareOneMessageAndBlanksCountAsAName) {
    auto f = Editor(1, "");
    Click(f->BitBtnIns);
    // Both rules are reported in one box, the name before the rows.
    EXPECT_EQ(BoxLog(), Composite({kE051, kE054}));
    rec.Clear();
    // Two blanks pass the name rule, so the missing rows are the one complaint left.
    mtest::TypeOver(f->EditName, QStringLiteral("  "));
    Click(f->BitBtnIns);
    EXPECT_EQ(BoxLog(), Composite({kE054}));
    // Limited to attribute 1 because the same table also holds the default menus, which have
    // attribute 4.
    EXPECT_EQ(Count("mst_TrainingGroup", "TrainingAttribute = 1"), 0);
}

TEST_F(MenuTest, FiveOfferedMenusRefuseASixthButNotTheirOwnNewVersion) {
    // Menus 101 to 105 are stored as used, which fills the limit of five exactly.
    for (int i = 0; i < 5; ++i) {
        AddMenu(101 + i, i + 1, "推奨" + std::to_string(i), 1);
        AddItem(101 + i, 1, "1, 0, 0, 1, 0, 0, 0, 1");
    }
    AddMenu(110, 1, "本人", 2);  // a patient's menu is never counted
    AddItem(110, 1, "1, 0, 0, 1, 0, 0, 0, 1");
    auto f = Editor(1, "");
    mtest::TypeOver(f->EditName, QStringLiteral("六つ目"));
    AddClick123(f->ListTraining);
    Click(f->BitBtnIns);
    EXPECT_EQ(BoxLog(), Composite({kE055}));
    rec.Clear();
    // Checking the box marks the new menu as not used, so it no longer counts against the five and
    // can be stored.
    Click(f->CheckUsed);
    EXPECT_TRUE(f->CheckUsed->isChecked());
    Click(f->BitBtnIns);
    // The log joins the boxes with a bar: first the question, then the notice that the work is
    // done.
    EXPECT_EQ(BoxLog(), "新規登録処理を行います。よろしいですか？|処理が完了しました。");
    EXPECT_EQ(S("SELECT Used FROM mst_TrainingGroup WHERE Name = '六つ目'"), "f");

    rec.Clear();
    // 105 is one of the five in use. Its new version replaces it and the number in use stays five,
    // so the limit must not count the menu against itself.
    auto own = Editor(1, "105");
    Click(own->BitBtnUpd);
    EXPECT_EQ(BoxLog(), "登録処理を行います。よろしいですか？|処理が完了しました。");
}

TEST_F(MenuTest, ANewVersionRetiresTheOldRowAndRenumbersItsItems) {
    AddMenu(101, 7, "朝", 1);
    AddMenu(200, 9, "古い", 1, true, true);  // deleted rows count for the next id
    // The values read as training 13, no level or speed, count 12, loop condition 1 and loop 3.
    // The loop values have to reach the new version unchanged.
    AddItem(101, 1, "13, 0, 0, 0, 0, 12, 1, 3");
    AddItem(101, 2, "2, 0, 0, 1, 2, 10, 0, 1");
    auto f = Editor(1, "101");
    // Moves training 2 above 13, so a save that took the items in their stored order would be
    // noticed.
    Select(f->ListTraining, 1);
    Click(f->ButtonUp);
    Click(f->BitBtnUpd);
    EXPECT_EQ(f->GroupID, "201");
    EXPECT_EQ(S("SELECT Deleted FROM mst_TrainingGroup WHERE TrainingGroupID = 101"), "t");
    // The retired version keeps its own items in their old order; the move is written to the new
    // version alone.
    EXPECT_EQ(S("SELECT string_agg(TrainingID || ':' || Loop, ',' ORDER BY DetailNo) FROM "
                "mst_TrainingGroupDetail WHERE TrainingGroupID = 101"),
              "13:3,2:1");
    // The new version takes over sort number 7. A boolean joined to text reads true or false in
    // PostgreSQL, while the same column selected alone comes back as t or f.
    EXPECT_EQ(S("SELECT SortNo || ',' || Used || ',' || Deleted || ',' || TrainingAttribute FROM "
                "mst_TrainingGroup WHERE TrainingGroupID = 201"),
              "7,true,false,1");
    // The first item reads as DetailNo 1, training 2, level 1, speed 2, count 10, loop condition
    // 0, loop 1 and zeros for both level-up columns. Training 13 follows as number 2, still with
    // condition 1 and loop 3.
    EXPECT_EQ(S("SELECT string_agg(DetailNo || ':' || TrainingID || ':' || Level || ':' || Speed "
                "|| ':' || Count || ':' || LoopCondition || ':' || Loop || ':' || LevelupLevel || "
                "':' || LevelupSpeed, ',' ORDER BY DetailNo) FROM mst_TrainingGroupDetail WHERE "
                "TrainingGroupID = 201"),
              "1:2:1:2:10:0:1:0:0,2:13:0:0:12:1:3:0:0");
    EXPECT_TRUE(f->BitBtnUpd->isVisible());
}

TEST_F(MenuTest, AFailedNewVersionLeavesTheEditorOnTheVersionStillStored) {
    AddMenu(101, 1, "朝", 1);
    AddItem(101, 1, "1, 0, 0, 1, 0, 0, 0, 1");
    auto f = Editor(1, "101");
    mtest::TypeOver(f->EditName, QStringLiteral("朝の部"));
    // The condition true makes every insert of an item fail, so the save breaks down while writing
    // the new version's rows.
    FailWhen("mst_TrainingGroupDetail", "INSERT", "true");
    Click(f->BitBtnUpd);
    EXPECT_EQ(BoxLog(), "登録処理を行います。よろしいですか？|データベースエラーが発生しました。");
    // The editor must not move on to an id that was rolled back, and the typed name stays so that
    // the user can try again.
    EXPECT_EQ(f->GroupID, "101");
    EXPECT_EQ(f->EditName->text(), QStringLiteral("朝の部"));
    EXPECT_EQ(S("SELECT Deleted FROM mst_TrainingGroup WHERE TrainingGroupID = 101"), "f");
    // The new menu row is gone too, so menu and items are written in one transaction.
    EXPECT_EQ(Count("mst_TrainingGroup", "TrainingGroupID <> 101 AND TrainingAttribute = 1"), 0);

    // With the failure lifted, a second press in the same editor stores the change. This works
    // because GroupID still named the live version 101.
    StopFailing("mst_TrainingGroupDetail", "INSERT");
    Click(f->BitBtnUpd);
    EXPECT_EQ(Count("mst_TrainingGroup", "TrainingAttribute = 1 AND Deleted = false"), 1);
    EXPECT_EQ(LiveId("朝の部"), f->GroupID);
    EXPECT_EQ(S("SELECT Deleted FROM mst_TrainingGroup WHERE TrainingGroupID = 101"), "t");
}

TEST_F(MenuTest, APatientsMenuIsLinkedStoredAlwaysOfferedAndDeletedWithItsLink) {
    AddPerson(50, "p1", "ヤマダ", 0);
    // The person is linked to menu 999, which does not exist.
    env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (50, 999)");
    // Five recommended menus in use would block another recommended one. They must not hinder a
    // patient's menu.
    for (int i = 0; i < 5; ++i) AddMenu(101 + i, i + 1, "推奨" + std::to_string(i), 1);
    auto f = Editor(2, "", "50");
    // The link names a menu that is gone: an empty new menu.
    EXPECT_TRUE(f->BitBtnIns->isVisible());
    EXPECT_FALSE(f->CheckUsed->isVisible());
    mtest::TypeOver(f->EditName, QStringLiteral("花子さんの"));
    AddClick123(f->ListTraining);
    Click(f->BitBtnIns);
    // The next id follows the highest menu row, 105. The 999 in the link does not count.
    EXPECT_EQ(f->GroupID, "106");
    // Storing the menu replaces the stale link.
    EXPECT_EQ(S("SELECT TrainingGroupID FROM mst_Patient WHERE PatientUserID = 50"), "106");
    EXPECT_EQ(S("SELECT SortNo || ',' || Used || ',' || TrainingAttribute FROM mst_TrainingGroup "
                "WHERE TrainingGroupID = 106"),
              "1,true,2");

    mtest::TypeOver(f->EditName, QStringLiteral("花子さんの新"));
    Click(f->BitBtnUpd);
    // Each save makes a new id, so the link has to move along, or the person would point to a
    // retired version.
    EXPECT_EQ(S("SELECT TrainingGroupID FROM mst_Patient WHERE PatientUserID = 50"), "107");
    EXPECT_EQ(f->EditName->text(), QStringLiteral("花子さんの新"));

    Click(f->BitBtnDel);
    // Deleting takes away the link row itself, while the menu row is merely marked deleted. The
    // editor then returns to an empty new menu.
    EXPECT_EQ(Count("mst_Patient", "PatientUserID = 50"), 0);
    EXPECT_EQ(S("SELECT Deleted FROM mst_TrainingGroup WHERE TrainingGroupID = 107"), "t");
    EXPECT_TRUE(f->GroupID.empty());
    EXPECT_TRUE(f->EditName->text().isEmpty());
    EXPECT_TRUE(f->BitBtnIns->isVisible());
}

TEST_F(MenuTest, ADefaultMenuIsCopiedOnlyOnOkAndKeepsTheStoredIdentity) {
    AddMenu(101, 3, "朝", 1);
    AddItem(101, 1, "1, 0, 0, 1, 0, 0, 0, 1");
    auto f = Editor(1, "101");
    // The handler has to be set before the click, because the click does not return until the
    // dialog is closed. The cast relies on the next modal window being the default-menu picker.
    ptest::OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<TDlgDefTrainingMenu*>(w);
        EXPECT_FALSE(dlg->BitBtnSet->isEnabled());
        Select(dlg->ListDefTrainingMenu, 1);
        Select(dlg->ListDefTrainingMenu, 0);
        Click(dlg->BitBtnCancel);
    });
    Click(f->BitBtnDefTrainingMenu);
    // Looking through two default menus and cancelling leaves both the name and the rows of the
    // edited menu alone.
    EXPECT_EQ(f->EditName->text(), QStringLiteral("朝"));
    EXPECT_EQ(f->ListTraining->topLevelItemCount(), 1);

    ptest::OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<TDlgDefTrainingMenu*>(w);
        ASSERT_EQ(dlg->ListDefTrainingMenu->topLevelItemCount(), 4);
        Select(dlg->ListDefTrainingMenu, 2);
        Select(dlg->ListDefTrainingMenu, 0);
        EXPECT_EQ(dlg->ListTraining->topLevelItemCount(), 4);  // only the last selected
        Click(dlg->BitBtnSet);
    });
    Click(f->BitBtnDefTrainingMenu);
    EXPECT_EQ(f->EditName->text(), QStringLiteral("基礎トレーニング"));
    // The note is copied along with the name and the items.
    EXPECT_EQ(f->MemoNote->toPlainText(),
              QStringLiteral("数字や図形、目の動きの基本的なトレーニングです。"));
    EXPECT_EQ(Column(f->ListTraining, 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(f->ListTraining->topLevelItem(0)->text(1), QStringLiteral("クリック１２３"));
    // The copied rows replace the old ones and none of them is selected.
    EXPECT_FALSE(f->ButtonMod->isEnabled());
    // Just the content comes from the default menu. The editor still stands on 101, so the save
    // makes a new version of that menu, at its sort number 3, and not a further menu.
    EXPECT_EQ(f->GroupID, "101");
    Click(f->BitBtnUpd);
    EXPECT_EQ(S("SELECT SortNo || ',' || Name FROM mst_TrainingGroup WHERE Deleted = false AND "
                "TrainingAttribute = 1"),
              "3,基礎トレーニング");
}

TEST_F(MenuTest, TheItemDialogAddsAndChangesRowsAndCancelLeavesThemAlone) {
    auto f = Editor(1, "");
    ptest::OnNextModal(
        [](QWidget* w) { Click(static_cast<TDlgTrainingDetail*>(w)->BitBtnCancel); });
    Click(f->ButtonAdd);
    EXPECT_EQ(f->ListTraining->topLevelItemCount(), 0);

    ptest::OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<TDlgTrainingDetail*>(w);
        mtest::ChooseIn(dlg->ComboTraining, dlg->ComboTraining->findData(2));
        // Row 1 is the second level, レベル2, with the value 2. No count is chosen here, so the first
        // named count of training 2 stands, which the row then shows as 5問.
        mtest::ChooseIn(dlg->ComboLevel, 1);
        mtest::ChooseIn(dlg->ComboSpeed, 0);
        Click(dlg->BitBtnSet);
    });
    Click(f->ButtonAdd);
    ASSERT_EQ(f->ListTraining->topLevelItemCount(), 1);
    QTreeWidgetItem* row = f->ListTraining->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("1"));
    EXPECT_EQ(row->text(4), QStringLiteral("レベル2"));
    // The stored value must be in the cell besides its name, since saving and reopening the row
    // need the number.
    EXPECT_EQ(row->data(4, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(row->text(6), QStringLiteral("5問"));

    Select(f->ListTraining, 0);
    ptest::OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<TDlgTrainingDetail*>(w);
        // The dialog opens with the values of the selected row. Another level is then chosen and
        // cancelled, which must not reach the row.
        EXPECT_EQ(dlg->ComboLevel->currentText(), QStringLiteral("レベル2"));
        mtest::ChooseIn(dlg->ComboLevel, 3);
        Click(dlg->BitBtnCancel);
    });
    Click(f->ButtonMod);
    EXPECT_EQ(f->ListTraining->topLevelItem(0)->text(4), QStringLiteral("レベル2"));
}

}  // namespace

namespace {

// A default menu's note is read whole in the picker's list: its column reaches the list's edge
// and each row is as tall as its note wrapped there, however long and however many lines.
TEST_F(MenuTest, TheDefaultMenuPickerShowsEachNoteWhole) {
    // The run of 200 identical characters has no blank to break at, so the text has to wrap inside
    // it.
    const QString longNote = QStringLiteral("読む、数える、覚えることを順に行い、") +
                             QString(200, QChar(0x3042)) + QStringLiteral("最後まで。");
    const QString lines = QStringLiteral("一行目の説明\n二行目の説明\n三行目の説明");
    const struct {
        int id;
        QString note;
    } cases[] = {{201, longNote}, {202, lines}, {203, QStringLiteral("短い説明")}};
    for (const auto& c : cases) {
        // Attribute 4 makes these default menus, the kind the picker lists. Their sort numbers are
        // 251 to 253.
        AddMenu(c.id, 50 + c.id, "既定" + std::to_string(c.id), 4);
        env->Exec("UPDATE mst_TrainingGroup SET Note = '" + c.note.toStdString() +
                  "' WHERE TrainingGroupID = " + std::to_string(c.id));
    }
    // Stored with CR LF, as the menu editor stores it.
    env->Exec(
        "UPDATE mst_TrainingGroup SET Note = replace(Note, E'\\n', E'\\r\\n') WHERE "
        "TrainingGroupID = 202");
    TDlgDefTrainingMenu picker;
    picker.show();
    QTreeWidget* list = picker.ListDefTrainingMenu;
    // Lets the pending layout work finish, since the sizes read below are valid only after it.
    QCoreApplication::processEvents();
    const int right = list->viewport()->width();
    int seen = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // Names the menu in the message of any check that fails inside the loop.
        SCOPED_TRACE(item->text(0).toStdString());
        const QRect r = list->visualItemRect(item);
        const int left = list->header()->sectionPosition(1);
        const int width = list->header()->sectionSize(1);
        // This check and the next together demand that the column ends exactly at the list's edge.
        // They are kept apart so that the failure tells which way it is off.
        EXPECT_GE(left + width, right) << "the note's column stops short of the list's edge";
        EXPECT_LE(left + width, right) << "the note's column runs past the list's edge";
        // The text wrapped in the cell, less its margins.
        const QRect need = list->fontMetrics().boundingRect(QRect(0, 0, width - 8, 100000),
                                                            Qt::TextWordWrap, item->text(1));
        EXPECT_GE(r.height(), need.height()) << "a row shorter than its note";
        // Every listed menu is measured, but the text is compared for the three added here. Note
        // 202 is stored with CR LF and must show with plain LF, as it is written above.
        for (const auto& c : cases)
            if (item->data(0, Qt::UserRole).toString() == QString::number(c.id)) {
                EXPECT_EQ(item->text(1), c.note);
                ++seen;
            }
    }
    // Without this count the loop would also pass if the added menus were missing from the list.
    EXPECT_EQ(seen, 3);
    // A note taller than the list is scrolled through, not jumped over a row at a time.
    EXPECT_EQ(list->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    // Saves a picture of the picker when the variable names a directory. Nothing is checked here,
    // and an ordinary run skips it.
    if (const char* dir = std::getenv("SOLVANE_GRAB_DIR"))
        picker.grab().save(QString::fromLocal8Bit(dir) + "/default-menu-notes.png");
}

}  // namespace
