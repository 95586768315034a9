// The training item dialog: what it offers per training, its rules in
// order, the count edit and the record it fills.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "manager/content/_dlgtrainingdetail.h"
#include "tests/manager/Screenpress.h"
#include "tests/manager/content/Contentfixture.h"

using namespace manager;
using namespace ctest;

namespace {

// The tests hand these texts to Composite in the order the dialog checks its controls: training,
// both kinds, level, speed, then count.
const char* const kE061 = "「トレーニング」が選択されていません。";
const char* const kE062 = "「種類１」が選択されていません。";
const char* const kE063 = "「種類２」が選択されていません。";
const char* const kE064 = "「難易度」が選択されていません。";
const char* const kE065 = "「速度」が選択されていません。";
const char* const kE066 = "「問題数」が選択されていません。";
// An empty count gives kE067, while a number outside the training's range gives kE068. A zero
// therefore counts as a number and falls under the range rule.
const char* const kE067 = "「問題数」は必須入力です。";
const char* const kE068 = "「問題数」の範囲が不正です。";

class ItemDialogTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The base set-up can leave env null, and the rows below must not be added then.
        if (!env) return;
        // Every parameter, free count 5 to 50.
        AddTraining(91, "全部", "11111", 10, 5, 50, 0);
        // The second argument picks the parameter: 1 fills ComboKind1, 2 ComboKind2, 3 ComboLevel,
        // 4 ComboSpeed, and 5, used for training 92, the named counts. The value and its name
        // follow, then its place in the order.
        AddPara(91, 1, 1, "種A", 1);
        AddPara(91, 1, 2, "種B", 2);
        AddPara(91, 1, 3, "種C", 3, true);
        AddPara(91, 2, 1, "副A", 1);
        AddPara(91, 3, 1, "やさしい", 1);
        AddPara(91, 4, 1, "ゆっくり", 1);
        // Named counts only.
        AddTraining(92, "名前付き", "00001", 10, 1, 30, 0);
        // The value 20 is inserted first but placed second, so a combo that opens on 10 is not
        // just following insertion order.
        AddPara(92, 5, 20, "20", 2);
        AddPara(92, 5, 10, "10", 1);
        AddTraining(93, "なし", "00000", 0, 0, 0, 0);
        // A default of -1 means there is none: the count edit opens empty instead of showing a
        // number.
        AddTraining(94, "既定なし", "00001", -1, 1, 30, 0);
    }
    // Shown before loading, so that isVisible tells the state of each control and not that of an
    // unopened window. The dialog gets the record's address, so pressing BitBtnSet writes into the
    // caller's info. A second Open in one test replaces the earlier dialog.
    void Open(TTrainingInfo& info) {
        dlg = std::make_unique<TDlgTrainingDetail>();
        dlg->show();
        dlg->LoadItem(&info);
    }
    // Finds the entry by training id, so the tests don't depend on the combo's order.
    void Choose(int trainingId) {
        mtest::ChooseIn(dlg->ComboTraining, dlg->ComboTraining->findData(trainingId));
    }
    // Leaves the count edit the way a user does: Tab moves the focus on.
    void LeaveCount() { mtest::KeyIn(dlg->EditCount, Qt::Key_Tab); }
    // What the clipboard holds pasted into the emptied count (ctrl+V).
    void PasteIntoCount(const QString& clip) {
        QApplication::clipboard()->setText(clip);
        mtest::TypeOver(dlg->EditCount, QString());
        mtest::KeyIn(dlg->EditCount, Qt::Key_V, Qt::ControlModifier);
    }
    std::unique_ptr<TDlgTrainingDetail> dlg;
};

// The controls without a training are disabled, and a disabled control's rule is skipped. That is
// why one message appears and not six.
TEST_F(ItemDialogTest, OkWithNothingChosenGivesOnlyTheTrainingRule) {
    TTrainingInfo info;
    Open(info);
    // The list type is spelled out because combos and a line edit have no common type to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{
             dlg->ComboKind1, dlg->ComboKind2, dlg->ComboLevel, dlg->ComboSpeed, dlg->EditCount})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    Click(dlg->BitBtnSet);
    EXPECT_EQ(BoxLog(), Composite({kE061}));
    EXPECT_EQ(info.TrainingID, 0);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(ItemDialogTest, RulesOfEnabledControlsComeInOrderAndTheCountRangeIsInclusive) {
    TTrainingInfo info;
    Open(info);
    Choose(91);
    EXPECT_TRUE(dlg->EditCount->isEnabled());
    EXPECT_FALSE(dlg->ComboCount->isVisible());
    EXPECT_EQ(dlg->EditCount->text(), QStringLiteral("10"));
    EXPECT_EQ(dlg->ComboKind1->count(), 2);  // the deleted value is not offered
    // 4 is one below the minimum of 5, so the range rule joins the four missing choices in the
    // same box.
    mtest::TypeOver(dlg->EditCount, QStringLiteral("4"));
    Click(dlg->BitBtnSet);
    EXPECT_EQ(BoxLog(), Composite({kE062, kE063, kE064, kE065, kE068}));

    // ChooseIn takes a row, not a value: row 1 is 種B, whose stored value is 2, as Kind1 shows
    // after OK.
    mtest::ChooseIn(dlg->ComboKind1, 1);
    mtest::ChooseIn(dlg->ComboKind2, 0);
    mtest::ChooseIn(dlg->ComboLevel, 0);
    mtest::ChooseIn(dlg->ComboSpeed, 0);
    struct Case {
        const char* typed;
        bool passes;
    };
    // Both sides of each limit: 4 and 51 fall just outside 5 to 50, while 5 and 50 are the limits
    // themselves.
    for (Case c : {Case{"4", false}, Case{"51", false}, Case{"5", true}, Case{"50", true}}) {
        rec.Clear();
        mtest::TypeOver(dlg->EditCount, QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg->ValidateItem(), c.passes) << c.typed;
        EXPECT_EQ(BoxLog(), c.passes ? "" : Composite({kE068})) << c.typed;
    }
    // The last case left 50 in the edit, so this is the count OK stores.
    Click(dlg->BitBtnSet);
    EXPECT_EQ(info.TrainingID, 91);
    EXPECT_EQ(info.TrainingName, "全部");
    EXPECT_EQ(info.Kind1, 2);
    EXPECT_EQ(info.Kind1Name, "種B");
    EXPECT_EQ(info.Count, 50);
    EXPECT_EQ(info.CountName, "50問");
    EXPECT_EQ(info.Loop, 1);
    EXPECT_EQ(info.LoopName, "1");
    EXPECT_EQ(info.LoopCondition, 0);
}

TEST_F(ItemDialogTest, LeavingTheCountDropsLeadingZerosAndEmptyBecomesZero) {
    TTrainingInfo info;
    Open(info);
    Choose(91);
    mtest::TypeOver(dlg->EditCount, QStringLiteral("007"));
    LeaveCount();
    EXPECT_EQ(dlg->EditCount->text(), QStringLiteral("7"));
    mtest::TypeOver(dlg->EditCount, QString());
    LeaveCount();
    EXPECT_EQ(dlg->EditCount->text(), QStringLiteral("0"));
    // The zero made from the empty edit lies below the minimum of 5, so the range rule answers and
    // not the required one.
    EXPECT_FALSE(dlg->ValidateItem());
    EXPECT_EQ(rec.Last().text.toStdString(), Composite({kE062, kE063, kE064, kE065, kE068}));
}

TEST_F(ItemDialogTest, OnlyDigitsEnterTheCountTypedOrPasted) {
    TTrainingInfo info;
    Open(info);
    Choose(91);
    mtest::TypeOver(dlg->EditCount, QStringLiteral("1a2"));
    EXPECT_EQ(dlg->EditCount->text(), QStringLiteral("12"));
    // A paste keeps its digits only.
    PasteIntoCount(QStringLiteral("3x"));
    EXPECT_EQ(dlg->EditCount->text(), QStringLiteral("3"));
    PasteIntoCount(QStringLiteral("x"));
    EXPECT_EQ(dlg->EditCount->text(), QString());
    LeaveCount();
    EXPECT_EQ(dlg->EditCount->text(), QStringLiteral("0"));
    // Dropping letters and turning an empty count into 0 both happen without a box.
    EXPECT_EQ(rec.Count(), 0u);
}

TEST_F(ItemDialogTest, NamedCountsPreselectTheFirstAndAStoredCountOutsideThemIsShownAndKept) {
    TTrainingInfo fresh;
    Open(fresh);
    Choose(92);
    EXPECT_TRUE(dlg->ComboCount->isVisible());
    EXPECT_FALSE(dlg->EditCount->isVisible());
    EXPECT_EQ(dlg->ComboCount->currentText(), QStringLiteral("10"));
    Click(dlg->BitBtnSet);
    EXPECT_EQ(fresh.Count, 10);
    EXPECT_EQ(fresh.CountName, "10問");

    TTrainingInfo stored;
    stored.TrainingID = 92;
    // 99 is neither of the named counts 10 and 20, and it is also above the training's maximum of
    // 30.
    stored.Count = 99;
    Open(stored);
    EXPECT_EQ(dlg->ComboCount->currentText(), QStringLiteral("99（登録値）"));
    EXPECT_TRUE(dlg->LabelStoredValue->isVisible());
    // OK names the value it keeps before it takes the item.
    rec.QueueAnswer(platform::MsgResult::Yes);
    Click(dlg->BitBtnSet);
    EXPECT_NE(BoxLog().find("・「問題数」の登録値 99"), std::string::npos) << BoxLog();
    EXPECT_EQ(stored.Count, 99);
    // Confirming a kept value does not mark the record as changed.
    EXPECT_FALSE(stored.Changed);
}

TEST_F(ItemDialogTest, AStoredKindNoLongerOfferedIsShownAndKeptUntilAnotherIsChosen) {
    TTrainingInfo stored;
    stored.TrainingID = 91;
    // Kind1 is the one value not on offer. The others match live entries, so they show their names
    // and the box is about the kind alone.
    stored.Kind1 = 3;  // its value is deleted
    stored.Kind2 = 1;
    stored.Level = 1;
    stored.Speed = 1;
    stored.Count = 20;
    Open(stored);
    EXPECT_TRUE(dlg->ComboKind1->isEnabled());
    EXPECT_EQ(dlg->ComboKind1->currentText(), QStringLiteral("3（登録値）"));
    EXPECT_EQ(dlg->ComboKind2->currentText(), QStringLiteral("副A"));
    EXPECT_EQ(dlg->EditCount->text(), QStringLiteral("20"));
    rec.QueueAnswer(platform::MsgResult::Yes);
    Click(dlg->BitBtnSet);
    EXPECT_NE(BoxLog().find("・「種類１」の登録値 3"), std::string::npos) << BoxLog();
    EXPECT_EQ(stored.Kind1, 3);
    EXPECT_FALSE(stored.Changed);
}

TEST_F(ItemDialogTest, ATrainingWithoutParametersStoresZerosAndNoCountText) {
    TTrainingInfo info;
    Open(info);
    Choose(93);
    EXPECT_FALSE(dlg->EditCount->isEnabled());
    Click(dlg->BitBtnSet);
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_EQ(info.TrainingID, 93);
    EXPECT_EQ(info.Kind1 + info.Kind2 + info.Level + info.Speed + info.Count, 0);
    EXPECT_EQ(info.CountName, "");
    EXPECT_EQ(info.Kind1Name, "");

    TTrainingInfo noDefault;
    // Training 94 takes a count but has no default, so OK meets an empty edit and gives the
    // required rule. Had the edit been left first, it would hold 0 and break the range 1 to 30
    // instead.
    Open(noDefault);
    Choose(94);
    EXPECT_TRUE(dlg->EditCount->isEnabled());
    EXPECT_EQ(dlg->EditCount->text(), QString());
    Click(dlg->BitBtnSet);
    EXPECT_EQ(rec.Last().text.toStdString(), Composite({kE067}));
}

}  // namespace
