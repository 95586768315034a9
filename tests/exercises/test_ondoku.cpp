// The short reading-aloud exercises on the client (proverbs, idioms, the
// hundred poems, the kana chart), driven through their widgets; the stored
// positions and history rows on the real database.
#include <QCloseEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <memory>

#include "ExerciseFixture.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Labeltate.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/content/Dbondokuyojijyukugo.h"
#include "exercises/_formplaydokusyo.h"
#include "exercises/_formplayondokuaiueo.h"
#include "exercises/_formplayondokuhyaku.h"
#include "exercises/_formplayondokukotowaza.h"
#include "exercises/_formplayondokureibun.h"
#include "exercises/_formplayondokuyojijyukugo.h"
#include "tests/support/TestDb.h"

using namespace exercisetest;

namespace {

// Items "諺n" (two columns for every item) with readings and meanings, so
// that each shown item can be told by its number.
void FillItems(CStringList& texts, CStringList& meanings, int n, const char* word) {
    texts.clear();
    meanings.clear();
    for (int i = 1; i <= n; ++i) {
        texts.push_back(std::to_string(i));
        texts.push_back(std::string(word) + std::to_string(i) + "@00下");
        texts.push_back("よみ" + std::to_string(i) + "@00した");
        meanings.push_back("意味" + std::to_string(i));
    }
}

void FillPoems(CStringList& texts, CStringList& meanings) {
    texts.clear();
    meanings.clear();
    for (int p = 1; p <= 100; ++p) {
        for (int j = 0; j < 14; ++j)
            texts.push_back("歌" + std::to_string(p) + "の" + std::to_string(j));
        meanings.push_back("訳" + std::to_string(p));
    }
}

class OndokuTest : public ExerciseTest {
protected:
    void SetUp() override {
        ExerciseTest::SetUp();
        CDBMain* m = CDBMain::Instance();
        FillItems(m->Kotowaza.Texts, m->Kotowaza.Meanings, 500, "諺");
        FillItems(m->Yojijyukugo.Texts, m->Yojijyukugo.Meanings, 1000, "熟語");
        FillPoems(m->Hyaku.Texts, m->Hyaku.Meanings);
    }
    static void PressDown(TLabelButton* b) { Click(b, QPoint(5, 5)); }
};

}  // namespace

TEST_F(OndokuTest, ProverbBlockFortyOneCountsDistinctItemsAndWrapsOverAll) {
    auto* p = Open<TFormPlayOndokuKotowaza>();
    p->StartTraining(nullptr, false);
    ASSERT_EQ(p->Page, PAGE_INPUT);
    EXPECT_EQ(p->ItemCount, 500);
    EXPECT_EQ(p->LabelButtonNo[24]->Caption(), QStringLiteral("481～"));
    EXPECT_TRUE(p->LabelButtonNo[24]->isVisible());
    EXPECT_FALSE(p->LabelButtonContinue->isVisible());  // a guest has no position
    PressDown(Find<TLabelButton>(p, "LabelButtonNo3"));
    EXPECT_EQ(Find<TLabelButton>(p, "LabelButtonNo3")->Caption(), QStringLiteral("41～"));
    Grab(p, QStringLiteral("kotowaza-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);

    auto* no = Find<TPanel>(p, "PanelMondaiNo");
    auto* count = Find<TPanel>(p, "PanelMondaiCount");
    EXPECT_EQ(no->Caption(), QStringLiteral("№41"));
    EXPECT_EQ(count->Caption(), QStringLiteral("1題目"));
    EXPECT_EQ(count->width(), 150);
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateBun1")->Caption(), QStringLiteral("諺41"));
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateBun2")->Caption(), QStringLiteral("下"));
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateBun3")->Caption(), QString());
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateYomi1")->isVisible());

    auto* next = Find<TLabelButton>(p, "LabelButtonPageNext");
    auto* prev = Find<TLabelButton>(p, "LabelButtonPagePrev");
    Click(next);
    EXPECT_EQ(no->Caption(), QStringLiteral("№42"));
    Click(prev);
    EXPECT_EQ(no->Caption(), QStringLiteral("№41"));
    EXPECT_EQ(count->Caption(), QStringLiteral("2題目"));

    // Readings stay on from item to item; the meaning replaces the text.
    auto* yomi = Find<TLabelButton>(p, "LabelButtonYomi");
    auto* yaku = Find<TLabelButton>(p, "LabelButtonYaku");
    Click(yomi);
    EXPECT_EQ(yomi->Caption(), QStringLiteral("ルビ消去"));
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateYomi2")->isVisible());
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateYomi2")->Caption(), QStringLiteral("した"));
    Grab(p, QStringLiteral("kotowaza-play"));
    Click(yaku);
    EXPECT_EQ(yaku->Caption(), QStringLiteral("ことわざ"));
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateBun1")->isVisible());
    EXPECT_FALSE(yomi->isVisible());
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateYaku")->isVisible());
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateYaku")->Caption(), QStringLiteral("意味41"));
    Click(next);
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateYaku")->isVisible());
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateYomi1")->isVisible());

    // Back to the blocks, block 1, then "前へ" from the first proverb.
    p->Command(CMD_READING_BACK);
    EXPECT_EQ(p->Page, PAGE_INPUT);
    PressDown(p->LabelButtonNo[0]);
    Click(p->LabelButtonPlayStart);
    EXPECT_EQ(no->Caption(), QStringLiteral("№1"));
    Click(prev);
    EXPECT_EQ(no->Caption(), QStringLiteral("№500"));
    Click(next);
    EXPECT_EQ(no->Caption(), QStringLiteral("№1"));
    EXPECT_EQ(count->Caption(), QStringLiteral("4題目"));  // 41, 42, 1 and 500
}

TEST_F(OndokuTest, InATrainingMenuTheCountNamesTheMenusCount) {
    auto* p = Open<TFormPlayOndokuKotowaza>();
    const PlayConditions c = Conditions(13, 0, 0, 0, 50);
    p->StartTraining(&c, true);
    ASSERT_EQ(p->Page, PAGE_EXPLAIN);
    Click(p->LabelButtonExplainNext);
    ASSERT_EQ(p->Page, PAGE_INPUT);  // straight to the blocks
    PressDown(p->LabelButtonNo[2]);
    Click(p->LabelButtonPlayStart);
    auto* next = Find<TLabelButton>(p, "LabelButtonPageNext");
    auto* prev = Find<TLabelButton>(p, "LabelButtonPagePrev");
    Click(next);
    Click(prev);
    EXPECT_EQ(Find<TPanel>(p, "PanelMondaiCount")->Caption(), QStringLiteral("2題目/50題中"));
    EXPECT_EQ(Find<TPanel>(p, "PanelMondaiCount")->width(), 310);
}

TEST_F(OndokuTest, IdiomsGoInBlocksOfFiftyWithTheReadingChosenOnTheConditions) {
    auto* p = Open<TFormPlayOndokuYojijyukugo>();
    p->StartTraining(nullptr, false);
    EXPECT_EQ(p->BlockCount(), 20);
    EXPECT_EQ(p->LabelButtonNo[19]->Caption(), QStringLiteral("951～"));
    EXPECT_EQ(Find<QLabel>(p, "LabelMessage")->text(),
              QStringLiteral("四字熟語の番号を選択してください。"));
    PressDown(p->LabelButtonNo[1]);
    PressDown(Find<TLabelButton>(p, "LabelButtonDisp2"));
    Grab(p, QStringLiteral("yojijyukugo-input"));
    Click(p->LabelButtonPlayStart);
    EXPECT_EQ(Find<TPanel>(p, "PanelMondaiNo")->Caption(), QStringLiteral("№51"));
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateBun1")->Caption(), QStringLiteral("熟語51"));
    auto* yomi = Find<TLabelTate>(p, "LabelTateYomi1");
    EXPECT_TRUE(yomi->isVisible());
    EXPECT_EQ(yomi->Caption(), QStringLiteral("よみ51"));
    EXPECT_EQ(yomi->ComputeGrid().rows, 15);  // "15.1" is no hint: the size gives the grid
    EXPECT_EQ(p->findChild<TLabelTate*>(QStringLiteral("LabelTateBun2")), nullptr);
    Grab(p, QStringLiteral("yojijyukugo-play"));
    Click(Find<TLabelButton>(p, "LabelButtonYaku"));
    EXPECT_EQ(Find<TLabelButton>(p, "LabelButtonYaku")->Caption(), QStringLiteral("熟語"));
}

TEST_F(OndokuTest, TheFifteenthReadingCellOfAnIdiomIsNotUnderTheButtonBar) {
    // The built-in thousand idioms, read where no ./sysdata is.
    QTemporaryDir empty;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(empty.path());
    CDBOndokuYojijyukugo builtIn;
    const int loaded = builtIn.Load();
    QDir::setCurrent(cwd);
    ASSERT_EQ(loaded, 0);
    CDBMain::Instance()->Yojijyukugo.Texts = builtIn.Texts;
    CDBMain::Instance()->Yojijyukugo.Meanings = builtIn.Meanings;
    int item = -1;
    for (int i = 0; i < 1000 && item < 0; ++i)
        if (QString::fromStdString(builtIn.Texts[3 * static_cast<size_t>(i) + 1])
                .remove(QChar(0x3000)) == QStringLiteral("阿諛追従"))
            item = i;
    ASSERT_GE(item, 0);
    ASSERT_LT(item, 50);

    auto* p = Open<TFormPlayOndokuYojijyukugo>();
    p->StartTraining(nullptr, false);
    PressDown(Find<TLabelButton>(p, "LabelButtonDisp2"));  // 漢字とルビ
    Click(p->LabelButtonPlayStart);
    for (int i = 0; i < item; ++i) Click(p->LabelButtonPageNext);
    auto* yomi = Find<TLabelTate>(p, "LabelTateYomi1");
    ASSERT_TRUE(yomi->isVisible());
    ASSERT_EQ(yomi->Caption().size(), 15);  // あ, ゆ, つい, しょう: four cells each, しょう last
    Grab(p, QStringLiteral("yojijyukugo-ayutsuisyou"));

    // The 15 cells of 35 pixels the column's size gives, the last one whole in sight.
    const TLabelTate::Grid g = yomi->ComputeGrid();
    ASSERT_EQ(g.rows, 15);
    ASSERT_EQ(g.cell, 35);
    const QRect last(
        yomi->mapTo(p->PanelPagePlay, QPoint(yomi->width() - g.cell, (g.cell + g.rowGap) * 14)),
        QSize(g.cell, g.cell));
    EXPECT_TRUE(p->PanelPagePlay->rect().contains(last));
    for (auto* b : p->PanelPagePlay->findChildren<TLabelButton*>()) {
        if (!b->isVisible()) continue;
        EXPECT_FALSE(b->geometry().intersects(last)) << b->objectName().toStdString();
    }
    EXPECT_EQ(p->PanelPagePlay->childAt(last.center()), yomi);
    EXPECT_EQ(p->PanelPagePlay->childAt(last.topLeft()), yomi);
    EXPECT_EQ(p->PanelPagePlay->childAt(last.bottomRight()), yomi);
}

// The reading screens start from the catalogue's values every time: a menu
// item's conditions never become the next free run's; the poems keep theirs.
TEST_F(OndokuTest, OnlyThePoemsWriteTheirConditionsBackToTheCatalogue) {
    const struct {
        const char* key;
        std::function<TFormBasePlay*(QWidget*)> open;
        bool stores;
    } screens[] = {
        {"OndokuKotowaza", [](QWidget* o) { return new TFormPlayOndokuKotowaza(o); }, false},
        {"OndokuYojijyukugo", [](QWidget* o) { return new TFormPlayOndokuYojijyukugo(o); }, false},
        {"OndokuAiueo", [](QWidget* o) { return new TFormPlayOndokuAiueo(o); }, false},
        {"OndokuReibun", [](QWidget* o) { return new TFormPlayOndokuReibun(o); }, false},
        {"Dokusyo", [](QWidget* o) { return new TFormPlayDokusyo(o); }, false},
        {"OndokuHyaku", [](QWidget* o) { return new TFormPlayOndokuHyaku(o); }, true},
    };
    for (const auto& s : screens) {
        TrainingDefinition* t = FindTrainingByKey(s.key);
        ASSERT_NE(t, nullptr) << s.key;
        const TrainingConditions before = t->Current;
        for (bool group : {true, false}) {
            PlayConditions item = Conditions(t->TrainingID, 2, 2, 3, 7);
            TFormBasePlay* p = s.open(root);
            p->show();
            p->StartTraining(group ? &item : nullptr, group);
            if (!group) p->Conditions.Level = 2;  // as a choice on the conditions page
            delete p;
            Settle();
            EXPECT_EQ(t->Current.Level, s.stores ? 2 : before.Level) << s.key << group;
            EXPECT_EQ(t->Current.Kind1, s.stores && group ? 2 : before.Kind1) << s.key << group;
            EXPECT_EQ(t->Current.Count, before.Count) << s.key << group;
            t->Current = before;
        }
    }
}

TEST_F(OndokuTest, PoemsWrapRoundAndShowTheUpperVerseOrTheTranslation) {
    auto* p = Open<TFormPlayOndokuHyaku>();
    p->StartTraining(nullptr, false);
    ASSERT_EQ(p->Page, PAGE_INPUT);
    auto* frame = Find<TFrame10Select>(p, "FrameNoSelect");
    EXPECT_EQ(frame->Select.Button(10)->Caption(), QStringLiteral("91～"));
    PressDown(frame->Select.Button(5));
    EXPECT_EQ(frame->Select.Button(5)->Caption(), QStringLiteral("41～"));
    Grab(p, QStringLiteral("hyaku-input"));
    Click(p->LabelButtonPlayStart);
    auto* no = Find<TPanel>(p, "PanelMondaiNo");
    EXPECT_EQ(no->Caption(), QStringLiteral("№41"));
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateName")->Caption(), QStringLiteral("歌41の0"));
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateLine5")->Caption(), QStringLiteral("歌41の5"));
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateKana1")->Caption(), QStringLiteral("歌41の8"));
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateLine5")->isVisible());
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateKana1")->isVisible());

    auto* next = Find<TLabelButton>(p, "LabelButtonPageNext");
    auto* prev = Find<TLabelButton>(p, "LabelButtonPagePrev");
    p->Poem = 99;
    Click(next);
    EXPECT_EQ(no->Caption(), QStringLiteral("№1"));
    Click(prev);
    EXPECT_EQ(no->Caption(), QStringLiteral("№100"));
    EXPECT_EQ(p->Poem, 99);

    // Upper verse only until the next page; readings; the translation keeps the poet.
    auto* upper = Find<TLabelButton>(p, "LabelButtonUpper");
    Click(upper);
    EXPECT_EQ(upper->Caption(), QStringLiteral("上下句"));
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateLine3")->isVisible());
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateLine4")->isVisible());
    Click(Find<TLabelButton>(p, "LabelButtonYomi"));
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateKana3")->isVisible());
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateKana4")->isVisible());
    Click(Find<TLabelButton>(p, "LabelButtonGendai"));
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateName")->isVisible());
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateNameKana")->isVisible());
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateLine1")->isVisible());
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateGendai")->isVisible());
    EXPECT_EQ(Find<TLabelTate>(p, "LabelTateGendai")->Caption(), QStringLiteral("訳100"));
    EXPECT_EQ(Find<TLabelButton>(p, "LabelButtonGendai")->Caption(), QStringLiteral("句表示"));
    Click(next);
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateGendai")->isVisible());
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateLine5")->isVisible());
    EXPECT_TRUE(Find<TLabelTate>(p, "LabelTateKana5")->isVisible());  // the reading state stays
}

TEST_F(OndokuTest, AMenusLevelTwoStartsWithTheUpperVerse) {
    auto* p = Open<TFormPlayOndokuHyaku>();
    const PlayConditions c = Conditions(15, 0, 2, 0, 10);
    p->StartTraining(&c, true);
    Click(p->LabelButtonExplainNext);
    ASSERT_EQ(p->Page, PAGE_INPUT);
    EXPECT_EQ(p->DisplaySelect.Selected, 2);
    Click(p->LabelButtonPlayStart);
    EXPECT_EQ(p->VisibleRows, 4);
    EXPECT_EQ(p->Conditions.Count, 100);
    EXPECT_FALSE(Find<TLabelTate>(p, "LabelTateLine4")->isVisible());
}

TEST_F(OndokuTest, TheKanaChartHasSixPagesOfFiveColumnsRightToLeft) {
    auto* p = Open<TFormPlayOndokuAiueo>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    for (int k = 0; k < 5; ++k) {
        QLabel* top =
            Find<QLabel>(p, QStringLiteral("Label%1").arg(10 * k + 1).toLatin1().constData());
        EXPECT_EQ(top->geometry(), QRect(696 - 136 * k, 32, 100, 100));
        QLabel* small =
            Find<QLabel>(p, QStringLiteral("Label%1").arg(10 * k + 6).toLatin1().constData());
        EXPECT_EQ(small->geometry(), QRect(696 - 136 * k + 40, 120, 65, 65));
    }
    const auto text = [p](int n) { return p->CellLabels[n - 1]->text(); };
    const auto shown = [p](int n) { return p->CellLabels[n - 1]->isVisible(); };
    auto* next = Find<TLabelButton>(p, "LabelButtonNextPage");
    auto* prev = Find<TLabelButton>(p, "LabelButtonPrevPage");
    auto* stop = Find<TLabelButton>(p, "LabelButtonExit");
    EXPECT_EQ(text(1) + text(11) + text(21) + text(31) + text(41), QStringLiteral("あかさたな"));
    EXPECT_FALSE(shown(6));
    EXPECT_FALSE(prev->isVisible());
    EXPECT_FALSE(stop->isVisible());
    Grab(p, QStringLiteral("aiueo-page1"));
    Click(next);
    EXPECT_EQ(text(21) + text(22) + text(23), QStringLiteral("や　ゆ"));  // や column, blanks shown
    EXPECT_TRUE(shown(22));
    EXPECT_EQ(text(42) + text(44), QStringLiteral("　　"));  // わ column
    for (int i = 0; i < 4; ++i) Click(next);
    EXPECT_EQ(p->PageIndex, 5);
    EXPECT_EQ(text(1) + text(6) + text(7), QStringLiteral("びゃび"));
    EXPECT_EQ(text(11) + text(20), QStringLiteral("ぴょ"));
    for (int n = 21; n <= 50; ++n) EXPECT_FALSE(shown(n)) << n;
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(stop->isVisible());
    EXPECT_TRUE(prev->isVisible());
    Grab(p, QStringLiteral("aiueo-page6"));
}

// ---------------------------------------------------------------------------
// With a patient on the real database

namespace {

class OndokuDbTest : public OndokuTest {
protected:
    void SetUp() override {
        OndokuTest::SetUp();
        if (!solvane::test::PgConfigured()) return;
        ASSERT_TRUE(work.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(work.path());
        std::ofstream("ZENTClient.ini") << "[ClientInfo]\r\nTabletMode=0\r\n";
        db = std::make_unique<solvane::test::FreshDatabase>("ondoku");
        ::setenv("SOLVANE_PG_DBNAME", db->name().c_str(), 1);
        dm = std::make_unique<TDataModuleDB>();
    }
    void TearDown() override {
        dm.reset();
        db.reset();
        ::unsetenv("SOLVANE_PG_DBNAME");
        if (!oldDir.isEmpty()) QDir::setCurrent(oldDir);
        OndokuTest::TearDown();
    }
    std::string Scalar(const std::string& sql) {
        PGconn* c = db->adminConnect();
        std::string v = solvane::test::QueryScalar(c, sql);
        PQfinish(c);
        return v;
    }
    std::string History(int trainingId) {
        return Scalar(
            "SELECT COUNT(*) || ':' || COALESCE(MAX(Count), -1) || ':' || "
            "COALESCE(MAX(Level), -1) || ':' || COALESCE(MAX(ResultMark), -1) FROM "
            "tbl_TrainingHistory WHERE UserID = 7 AND TrainingID = " +
            std::to_string(trainingId));
    }

    QTemporaryDir work;
    QString oldDir;
    std::unique_ptr<solvane::test::FreshDatabase> db;
    std::unique_ptr<TDataModuleDB> dm;
};

}  // namespace

TEST_F(OndokuDbTest, TheProverbShownLastIsContinuedAndClosingSavesTheCountRead) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    LogInPatient();
    auto* p = Open<TFormPlayOndokuKotowaza>();
    p->StartTraining(nullptr, false);
    EXPECT_FALSE(p->LabelButtonContinue->isVisible());
    PressDown(p->LabelButtonNo[2]);
    Click(p->LabelButtonPlayStart);
    Click(Find<TLabelButton>(p, "LabelButtonPageNext"));
    EXPECT_EQ(
        Scalar("SELECT Position FROM tbl_ReadingTextPos WHERE UserID = 7 AND TrainingID = 13"),
        "41");
    p->Command(CMD_READING_BACK);
    EXPECT_TRUE(p->LabelButtonContinue->isVisible());
    Click(p->LabelButtonContinue);
    EXPECT_EQ(Find<TPanel>(p, "PanelMondaiNo")->Caption(), QStringLiteral("№42"));
    p->close();
    EXPECT_EQ(History(13), "1:2:0:0");
    p->close();  // closing again saves nothing more
    EXPECT_EQ(History(13), "1:2:0:0");

    // A position the content no longer has means the first item.
    ASSERT_TRUE(db->exec("UPDATE tbl_ReadingTextPos SET Position = 900 WHERE TrainingID = 13"));
    auto* q = Open<TFormPlayOndokuKotowaza>();
    q->StartTraining(nullptr, false);
    ASSERT_TRUE(q->LabelButtonContinue->isVisible());
    Click(q->LabelButtonContinue);
    EXPECT_EQ(Find<TPanel>(q, "PanelMondaiNo")->Caption(), QStringLiteral("№1"));
}

TEST_F(OndokuDbTest, PoemsAndTheKanaChartSaveOneRowWhenTheScreenCloses) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    LogInPatient();
    auto* p = Open<TFormPlayOndokuHyaku>();
    p->StartTraining(nullptr, false);
    PressDown(p->LabelButtonLevel2);
    PressDown(p->FrameNoSelect->Select.Button(6));
    Click(p->LabelButtonPlayStart);
    EXPECT_EQ(Find<TPanel>(p, "PanelMondaiNo")->Caption(), QStringLiteral("№51"));
    p->close();
    EXPECT_EQ(History(15), "1:1:2:0");  // one poem shown, not the hundred
    auto* q = Open<TFormPlayOndokuHyaku>();
    q->StartTraining(nullptr, false);
    ASSERT_TRUE(q->LabelButtonContinue->isVisible());
    Click(q->LabelButtonContinue);
    EXPECT_EQ(Find<TPanel>(q, "PanelMondaiNo")->Caption(), QStringLiteral("№51"));

    auto* a = Open<TFormPlayOndokuAiueo>();
    a->StartTraining(nullptr, false);
    a->close();  // never started: nothing to save
    EXPECT_EQ(History(12), "0:-1:-1:-1");
    auto* b = Open<TFormPlayOndokuAiueo>();
    b->StartTraining(nullptr, false);
    Click(b->LabelButtonPlayStart);
    b->close();
    EXPECT_EQ(History(12), "1:0:0:0");
}

// A run records what the patient read: the different items or poems shown.
// In a training menu 次の訓練 saves it once, and so does the client closing
// while the items are on screen; 中止 from the choice page saves nothing.
TEST_F(OndokuDbTest, AReadingRunCountsWhatWasShownHoweverTheMenuItemIsLeft) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    LogInPatient();
    struct Case {
        int trainingId;
        std::function<TFormBasePlay*()> open;
    } cases[] = {
        {13, [&] { return Open<TFormPlayOndokuKotowaza>(); }},
        {25, [&] { return Open<TFormPlayOndokuYojijyukugo>(); }},
        {15, [&] { return Open<TFormPlayOndokuHyaku>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trainingId);
        // Three pages, the last back to the second: two different items.
        auto read = [&](int nexts, bool back) {
            TFormBasePlay* p = c.open();
            const PlayConditions item = Conditions(c.trainingId, 0, c.trainingId == 15 ? 1 : 0, 0,
                                                   c.trainingId == 15 ? 0 : 50);
            p->StartTraining(&item, true);
            Click(p->LabelButtonExplainNext);
            Click(p->LabelButtonPlayStart);
            EXPECT_EQ(p->Page, PAGE_PLAY);
            for (int i = 0; i < nexts; ++i) Click(Find<TLabelButton>(p, "LabelButtonPageNext"));
            if (back) Click(Find<TLabelButton>(p, "LabelButtonPagePrev"));
            return p;
        };
        TFormBasePlay* p = read(1, true);
        p->close();  // the client closed on the reading page
        EXPECT_EQ(History(c.trainingId).substr(0, 4), "1:2:");

        p = read(2, false);
        p->Command(CMD_NEXT_TRAINING);
        p->close();
        EXPECT_EQ(History(c.trainingId).substr(0, 4), "2:3:");

        p = read(0, false);
        p->Command(CMD_READING_BACK);  // the choice page, whose 中止 ends the menu
        p->close();
        EXPECT_EQ(History(c.trainingId).substr(0, 2), "2:");
    }
}

TEST_F(OndokuDbTest, AGuestKeepsNoPositionAndNoHistory) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    auto* p = Open<TFormPlayOndokuKotowaza>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonPlayStart);
    p->close();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tbl_ReadingTextPos"), "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tbl_TrainingHistory"), "0");
}
