// A training menu from the client's menus on the real database: the run-value
// rule decides which items run (an unknown training, one no menu offers and
// rules that cannot be read are skipped, never run unchecked), and the summary
// tells a skipped item from an unscored one, names the level played, and shows
// every name whole.
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>

#include "../client/screens_fixture.h"
#include "client/components/Panel.h"
#include "exercises/Registercounting.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplay100kazoe.h"

using namespace screenstest;

namespace {

class GroupPlayDb : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        session = std::make_unique<ClientSession>(Mode::Server);
        client::RegisterCountingScreens();
        session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    }
    void TearDown() override { session.reset(); }

    // A recommended menu of the given items (TrainingID, Kind1, Level, Speed,
    // Count), opened on its start page.
    client::TFormGroupPlay* OpenMenu(const std::string& items) {
        if (!session->Exec(
                "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
                "TrainingAttribute, Used, Deleted) VALUES (10, 10, 'メニュー', '', '', 1, true, "
                "false); INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, "
                "TrainingID, Kind1, Level, Speed, Count, Kind2, LoopCondition, Loop, "
                "LevelupLevel, LevelupSpeed) SELECT 10, n, t, k, l, s, c, 0, 0, 1, 0, 0 FROM "
                "(VALUES " +
                items + ") AS v(n, t, k, l, s, c)"))
            return nullptr;
        session->Start();
        session->LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
        session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
        session->ClickButton(QStringLiteral("LabelButtonMenu1"));
        return session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    }

    // Every row's text fits its column at the list's font, on as many lines
    // as the row is high.
    static void ExpectWhole(QTreeWidget* list) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            for (int col = 0; col < list->columnCount(); ++col) {
                const QRect cell = list->visualRect(list->indexFromItem(row, col));
                const QRect need = QFontMetrics(list->font())
                                       .boundingRect(QRect(0, 0, cell.width() - 8, 100000),
                                                     Qt::TextWordWrap, row->text(col));
                EXPECT_LE(need.width(), cell.width()) << row->text(col).toStdString();
                EXPECT_LE(need.height(), cell.height()) << row->text(col).toStdString();
            }
        }
    }

    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(GroupPlayDb, ItemsTheRuleRefusesAreSkippedAndTheSummaryTellsEach) {
    if (!session) return;
    // ことわざ taken out of the menus since the menu was composed.
    ASSERT_TRUE(session->Exec("UPDATE mst_Training SET GroupFlg = false WHERE TrainingID = 13"));
    auto* run = OpenMenu(
        "(1, 1, 0, 1, 0, 0), (2, 99, 0, 0, 0, 0), (3, 13, 0, 0, 0, 10), (4, 4, 7, 20, 0, 100), "
        "(5, 3, 0, 1, 2, 0)");
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->ListView1->topLevelItemCount(), 5);
    ExpectWhole(run->ListView1);
    // Before the start: the two items that will be passed over say so and why; the unknown
    // training is named as such, never by its number.
    for (int i = 0; i < 5; ++i) {
        const QString row = run->ListView1->topLevelItem(i)->text(1);
        EXPECT_EQ(row.contains(QStringLiteral("\n（とばします：")), i == 1 || i == 2)
            << row.toStdString();
        EXPECT_FALSE(row.contains(QStringLiteral("99"))) << row.toStdString();
    }
    EXPECT_TRUE(run->ListView1->topLevelItem(1)->text(1).startsWith(
        QStringLiteral("（不明なトレーニング）")));

    session->ClickButton(QStringLiteral("LabelButtonNext"));
    session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
    session->PlayClick123(clock, 3000);
    session->ClickButton(QStringLiteral("LabelButtonNextActionUp"));  // played again at level 2
    session->PlayClick123(clock, 4000);
    boxes.Clear();
    session->ClickButton(QStringLiteral("LabelButtonNextActionExit"));

    // The unknown training and the one no menu offers were told before the
    // start: passed without a box; 計算 at its tops and 100 まで数える's pause
    // level run.
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(run->CurrentIndex(), 3);
    ASSERT_NE(run->CurrentPlay(), nullptr);
    EXPECT_EQ(run->CurrentPlay()->Conditions.Kind1, 7);
    EXPECT_EQ(run->CurrentPlay()->Conditions.Level, 20);
    run->CurrentPlay()->CloseScreen();  // left before any result
    Settle();
    auto* hundred = qobject_cast<client::TFormPlay100Kazoe*>(run->CurrentPlay());
    ASSERT_NE(hundred, nullptr) << "the pause level is a value a menu item may carry";
    EXPECT_EQ(hundred->Conditions.Level, 1);
    hundred->CloseScreen();
    Settle();

    ASSERT_TRUE(run->PanelPageOutput->isVisible());
    QTreeWidget* out = run->ListViewOutput;
    ASSERT_EQ(out->topLevelItemCount(), 5);
    // Played: the level it ended at, its score and time.
    EXPECT_TRUE(out->topLevelItem(0)->text(1).contains(QStringLiteral("レベル2")))
        << out->topLevelItem(0)->text(1).toStdString();
    EXPECT_EQ(out->topLevelItem(0)->text(3), QStringLiteral("4.0"));
    for (int i : {1, 2}) {
        EXPECT_TRUE(out->topLevelItem(i)->text(1).endsWith(QStringLiteral("（とばしました）")))
            << out->topLevelItem(i)->text(1).toStdString();
        EXPECT_EQ(out->topLevelItem(i)->text(2), QStringLiteral("－"));
    }
    // Left without a result (its zeros), and never scored ("---"): not skipped.
    for (int i : {3, 4})
        EXPECT_FALSE(out->topLevelItem(i)->text(1).contains(QStringLiteral("とばしました")));
    EXPECT_EQ(out->topLevelItem(3)->text(2), QStringLiteral("0"));
    EXPECT_EQ(out->topLevelItem(4)->text(2), QStringLiteral("---"));
    EXPECT_TRUE(out->topLevelItem(3)->text(1).contains(QStringLiteral("レベル20")));
    ExpectWhole(out);
    if (const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR"); !dir.isEmpty())
        run->grab().save(dir + QStringLiteral("/menu-summary.png"));
}

TEST_F(GroupPlayDb, AMenuWithNothingThatCanRunIsNotStartedAndSaysWhy) {
    if (!session) return;
    ASSERT_TRUE(session->Exec("ALTER TABLE mst_TrainingPara RENAME TO mst_TrainingPara_gone"));
    auto* run = OpenMenu("(1, 1, 0, 1, 0, 0), (2, 4, 1, 1, 0, 10)");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Label1->text(), QStringLiteral("いま行えるトレーニングがありません。"));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(
            run->ListView1->topLevelItem(i)->text(1).contains(QStringLiteral("（とばします：")));
    EXPECT_EQ(run->LabelButtonNext->Caption(), QStringLiteral("閉じる"));
    QPointer<client::TFormGroupPlay> alive(run);
    boxes.Clear();
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible()) << "back to the menu that opened it";
    EXPECT_FALSE(alive && alive->PanelPageOutput->isVisible()) << "no page of とばしました";
    QWidget* menu = session->Find<QWidget>(QStringLiteral("LabelButtonMenu1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible()) << "the recommended menus again";
    EXPECT_EQ(session->Count("tbl_TrainingHistory"), 0);
    ASSERT_TRUE(session->Exec("ALTER TABLE mst_TrainingPara_gone RENAME TO mst_TrainingPara"));
}

// One item played among a dozen passed over: no box for any of them, and the
// lists that scroll take a finger on their scroll bars.
TEST_F(GroupPlayDb, SkippedItemsCostNoBoxAndTheListsScrollUnderAFinger) {
    if (!session) return;
    std::string items = "(1, 99, 0, 0, 0, 0)";
    for (int n = 2; n <= 12; ++n)
        items += ", (" + std::to_string(n) + (n == 7 ? ", 1, 0, 1, 0, 0)" : ", 99, 0, 0, 0, 0)");
    auto* run = OpenMenu(items);
    ASSERT_NE(run, nullptr);
    constexpr int kFinger = 40;  // a fingertip on a 1024×768 touch screen
    QScrollBar* bar = run->ListView1->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GE(bar->width(), kFinger);
    boxes.Clear();
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    EXPECT_EQ(run->CurrentIndex(), 6) << "straight to the one item that runs";
    session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
    session->PlayClick123(clock, 3000);
    session->ClickButton(QStringLiteral("LabelButtonNextActionExit"));
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_TRUE(run->PanelPageOutput->isVisible());
    ASSERT_EQ(run->ListViewOutput->topLevelItemCount(), 12);
    bar = run->ListViewOutput->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GE(bar->width(), kFinger);
    EXPECT_FALSE(run->ListViewOutput->horizontalScrollBar()->isVisible())
        << "the columns fit beside the wider bar";
    ExpectWhole(run->ListViewOutput);
    if (const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR"); !dir.isEmpty())
        run->grab().save(dir + QStringLiteral("/menu-summary-scroll.png"));
}
