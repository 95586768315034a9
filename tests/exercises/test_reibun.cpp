// Reading texts aloud and reading books on the client: the list of the copy,
// the sizes, page turning and jumping, bookmarks and the saved run on the
// real database.
#include <QCloseEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ExerciseFixture.h"
#include "client/Playparamgroup.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Ondokulabel.h"
#include "client/components/Panel.h"
#include "client/components/_framepageselect.h"
#include "exercises/Registerexercises.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplayclick123.h"
#include "exercises/_formplaydokusyo.h"
#include "exercises/_formplayondokureibun.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "tests/support/TestDb.h"
#include "tests/support/Windowclick.h"

using namespace exercisetest;

namespace {

// A long text with readings: many pages at every size.
std::string Body() {
    std::string s;
    for (int i = 0; i < 60; ++i)
        s += "吾輩《わがはい》は猫である。名前はまだ無い。どこで生れたかとんと見当《けんとう》が"
             "つかぬ。\r\n";
    return platform::ToCp932(s);
}

// A copy of n texts in the client's layout under folder; text i has the
// body file i.txt. Titles "題i", the first text with an author.
void WriteCopy(const std::string& folder, int n, bool bodies = true) {
    std::filesystem::create_directories(folder);
    std::string index;
    for (int i = 1; i <= n; ++i) {
        index += std::to_string(100 + i) + "\r\n題" + std::to_string(i) + "\r\n" +
                 (i == 1 ? "漱石" : "") + "\r\n" + std::to_string(i) +
                 ".txt\r\n20240101000000\r\n\r\n";
        if (bodies) std::ofstream(folder + std::to_string(i) + ".txt", std::ios::binary) << Body();
    }
    std::ofstream(folder + "index.txt", std::ios::binary) << platform::ToCp932(index);
}

class ReibunTest : public ExerciseTest {
protected:
    void SetUp() override {
        ExerciseTest::SetUp();
        ASSERT_TRUE(work.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(work.path());
        WriteCopy("./reibun/", 25);
        WriteCopy("./dokusyo/", 3);
        CDBMain* m = CDBMain::Instance();
        m->Reibun.Open("./reibun/", 14);
        m->Dokusyo.Open("./dokusyo/", 26);
    }
    void TearDown() override {
        ExerciseTest::TearDown();
        CDBMain* m = CDBMain::Instance();
        m->Reibun.Clear();
        m->Dokusyo.Clear();
        QDir::setCurrent(oldDir);
    }
    static TLabelButton* Row(QWidget* p, int n) {
        return p->findChild<TLabelButton*>(QStringLiteral("LabelButton%1").arg(n));
    }

    QTemporaryDir work;
    QString oldDir;
    platform::ScopedMessageBoxRecorder boxes;
};

}  // namespace

TEST_F(ReibunTest, TwentyFiveTextsGiveThreeListPages) {
    auto* p = Open<TFormPlayOndokuReibun>();
    p->StartTraining(nullptr, false);
    ASSERT_EQ(p->Page, PAGE_INPUT);
    EXPECT_EQ(p->Mode, 0);
    EXPECT_FALSE(p->LabelButtonPlayStart->isVisible());
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(Find<TLabelButton>(p, QStringLiteral("LabelButtonPage%1").arg(i).toLatin1())
                      ->isVisible(),
                  i <= 3)
            << i;
    EXPECT_EQ(Row(p, 1)->Caption(), QStringLiteral(" 【漱石】　題1"));
    EXPECT_EQ(Row(p, 2)->Caption(), QStringLiteral(" 題2"));
    EXPECT_FALSE(Row(p, 11)->isVisible());  // no bookmark row when reading aloud
    EXPECT_EQ(Row(p, 1)->y(), Row(p, 11)->y() + 4);
    EXPECT_EQ(Row(p, 2)->y(), Row(p, 1)->y() + 54);
    Grab(p, QStringLiteral("reibun-list"));
    Click(Find<TLabelButton>(p, "LabelButtonPage3"));
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(Row(p, j)->isVisible(), j <= 5) << j;
    EXPECT_EQ(Find<TPanel>(p, "PanelNo5")->Caption(), QStringLiteral("25"));
    EXPECT_FALSE(Find<TPanel>(p, "PanelNo6")->isVisible());

    // A guest reads at the middle size; the page jump is the reading screen's.
    Click(Row(p, 5));
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->CurrentText, 24);
    EXPECT_EQ(p->OndokuBun->CharSize, 38);
    EXPECT_FALSE(p->LabelButtonPageSet->isVisible());
    EXPECT_FALSE(p->LabelButtonSave->isVisible());
    auto* label = Find<TPanel>(p, "LabelPageNo");
    const int pages = p->OndokuBun->PageCount;
    ASSERT_GT(pages, 3);
    EXPECT_EQ(label->Caption(), QStringLiteral("1 / %1 頁").arg(pages));
    EXPECT_FALSE(p->LabelButtonPagePrev->isVisible());
    Click(p->LabelButtonPageNext);
    EXPECT_EQ(label->Caption(), QStringLiteral("2 / %1 頁").arg(pages));
    EXPECT_TRUE(p->LabelButtonPagePrev->isVisible());
    Grab(p, QStringLiteral("reibun-page"));
    p->Command(CMD_READING_BACK);
    EXPECT_EQ(p->Page, PAGE_INPUT);
}

// The list tells the patient when no text is registered yet, and asks to choose one otherwise.
TEST_F(ReibunTest, AnEmptyListSaysNoTextIsRegisteredYet) {
    CDBMain* m = CDBMain::Instance();
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "no text" : "25 texts");
        if (empty) {
            m->Reibun.Clear();
            m->Reibun.Count = 0;
        } else {
            m->Reibun.Open("./reibun/", 14);
        }
        auto* p = Open<TFormPlayOndokuReibun>();
        p->StartTraining(nullptr, false);
        ASSERT_EQ(p->Page, PAGE_INPUT);
        EXPECT_EQ(p->LabelMessage->text(), empty ? QStringLiteral("文章がまだ登録されていません。")
                                                 : QStringLiteral("例文を選択してください。"));
        EXPECT_EQ(Row(p, 1)->isVisible(), !empty);
    }
}

TEST_F(ReibunTest, TheReadingScreenJumpsToAPage) {
    auto* p = Open<TFormPlayDokusyo>();
    p->StartTraining(nullptr, false);
    EXPECT_EQ(p->Mode, 1);
    EXPECT_TRUE(Row(p, 11)->isHidden());  // a guest has no bookmark
    Click(p->LabelButtonSize[0]);         // 大
    Click(Row(p, 2));
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->OndokuBun->CharSize, 56);
    EXPECT_FALSE(p->LabelButtonSave->isVisible());
    Grab(p, QStringLiteral("dokusyo-page"));
    const int pages = p->OndokuBun->PageCount;
    ASSERT_TRUE(p->LabelButtonPageSet->isVisible());
    Click(p->LabelButtonPageSet);
    EXPECT_TRUE(p->FramePageSelect1->isVisible());
    EXPECT_FALSE(p->PanelFunction->isVisible());
    Click(p->FramePageSelect1->LabelButtonLastPage);
    EXPECT_EQ(p->OndokuBun->PageNo, pages - 1);
    EXPECT_FALSE(p->LabelButtonPageNext->isVisible());
    Click(p->LabelButtonPageSet);
    Click(p->FramePageSelect1->LabelButtonNum[3]);
    Click(p->FramePageSelect1->LabelButtonOK);
    EXPECT_EQ(p->OndokuBun->PageNo, 2);
    EXPECT_EQ(Find<TPanel>(p, "LabelPageNo")->Caption(), QStringLiteral("3 / %1 頁").arg(pages));
}

TEST_F(ReibunTest, ADamagedCopyTellsTheUserAndKeepsTheListAnEmptyTextOpensEmpty) {
    std::filesystem::remove("./reibun/2.txt");
    std::ofstream("./reibun/3.txt", std::ios::binary | std::ios::trunc);
    CDBMain::Instance()->Reibun.Open("./reibun/", 14);
    auto* p = Open<TFormPlayOndokuReibun>();
    p->StartTraining(nullptr, false);
    Click(Row(p, 2));
    EXPECT_EQ(p->Page, PAGE_INPUT);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("読み込めませんでした")));
    EXPECT_FALSE(p->Started);

    Click(Row(p, 3));
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(Find<TPanel>(p, "LabelPageNo")->Caption(), QStringLiteral("1 / 0 頁"));
    EXPECT_FALSE(p->LabelButtonPageNext->isVisible());
    EXPECT_FALSE(p->LabelButtonPagePrev->isVisible());
}

// In a training menu "中止" would end the whole menu: an item whose copy has
// nothing to open is left with the message, and the menu goes on.
TEST_F(ReibunTest, InATrainingMenuACopyWithNothingToOpenLeavesTheItemAndTheMenuGoesOn) {
    RegisterExerciseScreens();
    const struct {
        bool aloud;
        int texts;       // in the copy
        int unreadable;  // bodies gone before the list: all but the last text
        bool afterList;  // the last body also goes once the list is shown
        bool left;
        const char* message;
    } cases[] = {
        {true, 0, 0, false, true, "読み込める文章がありません"},
        {true, 3, 3, false, true, "読み込める文章がありません"},
        {false, 2, 2, false, true, "読み込める文章がありません"},
        {true, 1, 0, true, true, "読み込めませんでした"},
        {true, 2, 1, false, false, "読み込めませんでした"},  // text 2 still opens
    };
    for (const auto& c : cases) {
        const std::string folder = c.aloud ? "./reibun/" : "./dokusyo/";
        std::filesystem::remove_all(folder);
        WriteCopy(folder, c.texts);
        for (int i = 1; i <= c.unreadable; ++i)
            std::filesystem::remove(folder + std::to_string(i) + ".txt");
        CDBOndokuReibun& copy =
            c.aloud ? CDBMain::Instance()->Reibun : CDBMain::Instance()->Dokusyo;
        copy.Open(folder, c.aloud ? 14 : 26);
        boxes.Clear();

        CPlayParamGroup menu(1, 1, "音読", "", "");
        menu.AddItem(Conditions(c.aloud ? 14 : 26, 0, 0, 0, 0));
        menu.AddItem(Conditions(1, 0, 1, 0, 10));  // Click 1-2-3
        auto* run = new TFormGroupPlay(root, &menu);
        run->setGeometry(0, 0, 924, 628);
        run->show();
        Click(run->LabelButtonNext);
        auto* item = qobject_cast<TFormPlayDokusyo*>(run->CurrentPlay());
        ASSERT_NE(item, nullptr);
        Click(item->LabelButtonExplainNext);
        if (c.afterList) {
            ASSERT_EQ(item->Page, PAGE_INPUT);
            std::filesystem::remove(folder + std::to_string(c.texts) + ".txt");
        }
        if (c.afterList)
            Click(Row(item, c.texts));
        else if (!c.left)
            Click(Row(item, 1));  // the unreadable one
        Settle();
        ASSERT_EQ(boxes.Count(), 1u) << c.texts << "/" << c.unreadable;
        EXPECT_TRUE(boxes.Last().text.contains(QString::fromUtf8(c.message)));
        if (c.left) {
            EXPECT_EQ(run->CurrentIndex(), 1);
            EXPECT_NE(qobject_cast<TFormPlayClick123*>(run->CurrentPlay()), nullptr);
            ASSERT_EQ(run->ListViewOutput->topLevelItemCount(), 1);
            EXPECT_EQ(run->ListViewOutput->topLevelItem(0)->text(2), QStringLiteral("---"));
        } else {
            EXPECT_EQ(run->CurrentIndex(), 0);
            EXPECT_EQ(item->Page, PAGE_INPUT);
            Click(Row(item, 2));
            EXPECT_EQ(item->Page, PAGE_PLAY);
        }
        delete run;
        Settle();
    }
}

TEST_F(ReibunTest, TheOlderPositionsFileChoosesSizeAndPageOnlyWithinRange) {
    std::ofstream("reibun.ini", std::ios::binary) << "[Reibun]\r\n1.txt=3,2\r\n2.txt=7,2\r\n";
    auto* p = Open<TFormPlayOndokuReibun>();
    p->StartTraining(nullptr, false);
    Click(Row(p, 1));
    EXPECT_EQ(p->OndokuBun->CharSize, 28);
    EXPECT_EQ(p->OndokuBun->PageNo, 2);
    p->Command(CMD_READING_BACK);
    Click(Row(p, 2));  // size 7 does not exist
    EXPECT_EQ(p->OndokuBun->CharSize, 38);
    EXPECT_EQ(p->OndokuBun->PageNo, 0);
}

// ---------------------------------------------------------------------------
// With a patient on the real database

namespace {

class ReibunDbTest : public ReibunTest {
protected:
    void SetUp() override {
        ReibunTest::SetUp();
        if (!solvane::test::PgConfigured()) return;
        std::ofstream("ZENTClient.ini") << "[ClientInfo]\r\nTabletMode=0\r\n";
        db = std::make_unique<solvane::test::FreshDatabase>("reibun");
        ::setenv("SOLVANE_PG_DBNAME", db->name().c_str(), 1);
        ASSERT_TRUE(db->exec(
            "INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, "
            "NameKana, FamilyName, Name, AdminFlg, TrainerFlg, TextFontSize, Deleted) VALUES "
            "(7, 'p7', '', 1, 'ヤマダ', 'ハナコ', '山田', '花子', false, false, 3, false)"));
        dm = std::make_unique<TDataModuleDB>();
    }
    void TearDown() override {
        dm.reset();
        db.reset();
        ::unsetenv("SOLVANE_PG_DBNAME");
        ReibunTest::TearDown();
    }
    std::string Scalar(const std::string& sql) {
        PGconn* c = db->adminConnect();
        std::string v = solvane::test::QueryScalar(c, sql);
        PQfinish(c);
        return v;
    }
    static void LogIn(int fontSize) {
        LogInPatient();
        CDBMain::Instance()->Patient.TextFontSize = fontSize;
    }

    std::unique_ptr<solvane::test::FreshDatabase> db;
    std::unique_ptr<TDataModuleDB> dm;
};

}  // namespace

TEST_F(ReibunDbTest, TheBookmarkBringsBackTheTextAndPageAndTheSizeIsThePatients) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    LogIn(3);
    auto* p = Open<TFormPlayDokusyo>();
    p->StartTraining(nullptr, false);
    EXPECT_EQ(p->SizeSelect.Selected, 3);
    EXPECT_FALSE(Row(p, 11)->isVisible());
    Click(Row(p, 3));
    EXPECT_EQ(p->OndokuBun->CharSize, 28);
    ASSERT_TRUE(p->LabelButtonSave->isVisible());
    for (int i = 0; i < 4; ++i) Click(p->LabelButtonPageNext);
    ASSERT_EQ(p->OndokuBun->PageNo, 4);
    int first = 0;
    ASSERT_TRUE(p->OndokuBun->GetMojiPos(first));
    Click(p->LabelButtonSave);
    EXPECT_TRUE(p->PanelRecCheck->isVisible());
    Grab(p, QStringLiteral("dokusyo-bookmark"));
    Click(p->LabelButtonYes);
    EXPECT_FALSE(p->PanelRecCheck->isVisible());
    EXPECT_EQ(Scalar("SELECT ReadingTextID || ':' || Position FROM tbl_ReadingTextPos WHERE "
                     "UserID = 7 AND TrainingID = 26"),
              "2:" + std::to_string(first));
    p->Command(CMD_READING_BACK);
    ASSERT_TRUE(Row(p, 11)->isVisible());
    EXPECT_EQ(Row(p, 11)->Caption(), QStringLiteral(" 題3"));

    // "大" for the next text: stored for the patient; the bookmark continues
    // in the column after the stored character's.
    Click(p->LabelButtonSize[0]);
    EXPECT_EQ(Scalar("SELECT TextFontSize FROM mst_User WHERE UserID = 7"), "1");
    p->close();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tbl_TrainingHistory"), "0");  // reading saves nothing

    auto* q = Open<TFormPlayDokusyo>();
    q->StartTraining(nullptr, false);
    EXPECT_EQ(q->SizeSelect.Selected, 1);
    ASSERT_TRUE(Row(q, 11)->isVisible());
    Click(Row(q, 11));
    ASSERT_EQ(q->Page, PAGE_PLAY);
    EXPECT_EQ(q->CurrentText, 2);
    EXPECT_EQ(q->OndokuBun->CharSize, 56);
    int page = -1;
    q->OndokuBun->MojiPosToPageNo(first, page);
    EXPECT_EQ(q->OndokuBun->PageNo, page);
    EXPECT_GT(page, 0);
}

TEST_F(ReibunDbTest, ABookmarkPastTheCopyIsNoneAndOnlyReadingAloudSaves) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    LogIn(9);                                // a stored size outside 1-3 is the middle size
    ASSERT_TRUE(dm->SetBookmark(3, 10, 1));  // the reading copy has texts 0-2 only
    auto* p = Open<TFormPlayDokusyo>();
    p->StartTraining(nullptr, false);
    EXPECT_FALSE(Row(p, 11)->isVisible());
    EXPECT_EQ(p->BookmarkText, -1);
    EXPECT_EQ(p->SizeSelect.Selected, 2);

    // A text of empty lines has no first character: "はい" keeps the old bookmark.
    std::ofstream("./dokusyo/1.txt", std::ios::binary | std::ios::trunc) << "\r\n\r\n";
    Click(Row(p, 1));
    ASSERT_EQ(p->Page, PAGE_PLAY);
    Click(p->LabelButtonSave);
    Click(p->LabelButtonYes);
    EXPECT_EQ(Scalar("SELECT ReadingTextID || ':' || Position FROM tbl_ReadingTextPos WHERE "
                     "UserID = 7 AND TrainingID = 26"),
              "3:10");
    p->close();

    auto* r = Open<TFormPlayOndokuReibun>();
    r->StartTraining(nullptr, false);
    r->close();  // nothing opened: nothing saved
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tbl_TrainingHistory"), "0");
    auto* s = Open<TFormPlayOndokuReibun>();
    s->StartTraining(nullptr, false);
    Click(Row(s, 1));
    s->close();
    EXPECT_EQ(Scalar("SELECT COUNT(*) || ':' || MAX(TrainingID) || ':' || MAX(Count) || ':' || "
                     "MAX(ResultMark) FROM tbl_TrainingHistory WHERE UserID = 7"),
              "1:14:0:0");
}

TEST_F(ReibunDbTest, InATrainingMenuReadingAloudIsSavedAtTheNextTraining) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    LogIn(2);
    for (bool aloud : {false, true}) {
        TFormPlayDokusyo* p = aloud ? Open<TFormPlayOndokuReibun>() : Open<TFormPlayDokusyo>();
        const PlayConditions c = Conditions(aloud ? 14 : 26, 0, 0, 0, 0);
        p->StartTraining(&c, true);
        ASSERT_EQ(p->Page, PAGE_EXPLAIN);
        Click(p->LabelButtonExplainNext);
        ASSERT_EQ(p->Page, PAGE_INPUT);  // straight to the list
        Click(Row(p, 1));
        ASSERT_EQ(p->Page, PAGE_PLAY);
        p->Command(CMD_READING_BACK);
        EXPECT_EQ(p->Page, PAGE_INPUT);
        p->Command(CMD_NEXT_TRAINING);
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) || ':' || MAX(TrainingID) FROM tbl_TrainingHistory"), "1:14");
}

// The bookmark question holds the window: 戻る, the page buttons and keys do
// nothing while it waits, so the reading stays open and "はい" stores the page.
TEST_F(ReibunDbTest, TheBookmarkQuestionHoldsTheWindowBeneathIt) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    LogIn(2);
    TFormMain main;
    auto* p = DockInMainWindow<TFormPlayDokusyo>(main);
    p->StartTraining(nullptr, false);
    // Still pressed straight at the row: in the main window a press through the window opens no
    // text; an open fault, not yet found.
    QTest::mouseClick(Row(p, 2), Qt::LeftButton);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    Click(p->LabelButtonPageNext);
    ASSERT_EQ(p->OndokuBun->PageNo, 1);
    ASSERT_EQ(main.LabelButtonFunc->Tag, CMD_READING_BACK);
    int first = 0;
    ASSERT_TRUE(p->OndokuBun->GetMojiPos(first));

    Click(p->LabelButtonSave);
    ASSERT_TRUE(p->PanelRecCheck->isVisible());
    Grab(&main, QStringLiteral("dokusyo-bookmark-holds"));
    // 戻る, the page buttons and the text: presses the question's hold refuses, through the window.
    for (QWidget* w : std::initializer_list<QWidget*>{main.LabelButtonFunc, p->LabelButtonPageNext,
                                                      p->LabelButtonPageSet, p->OndokuBun})
        ASSERT_TRUE(solvane::test::ClickThroughWindow(w)) << w->objectName().toStdString();
    Key(p, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(p->Page, PAGE_PLAY) << "the reading stays open behind the question";
    EXPECT_TRUE(p->OnTextPage);
    EXPECT_EQ(p->OndokuBun->PageNo, 1);
    EXPECT_FALSE(p->FramePageSelect1->isVisible());
    EXPECT_TRUE(p->PanelRecCheck->isVisible());

    Click(p->LabelButtonYes);
    EXPECT_FALSE(p->PanelRecCheck->isVisible());
    EXPECT_EQ(Scalar("SELECT ReadingTextID || ':' || Position FROM tbl_ReadingTextPos WHERE "
                     "UserID = 7 AND TrainingID = 26"),
              "1:" + std::to_string(first));
    // Answered, the window takes touches again: 戻る leads back to the list.
    Click(main.LabelButtonFunc);
    EXPECT_EQ(p->Page, PAGE_INPUT);
    EXPECT_TRUE(Row(p, 11)->isVisible());
}
