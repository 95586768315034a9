// The results browser over real results files.
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <random>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "standalone/_formmenumain.h"
#include "standalone/_formseiseki.h"
#include "tests/support/JapaneseTexts.h"

using namespace holm;

namespace {

class SeisekiTest : public HostTest {
protected:
    // Saves n runs of a training, one a day, the i-th with ElapsedMs 1000 * i.
    void Seed(uint16_t trainingId, int n, uint8_t kind = 0, uint8_t level = 0) {
        for (int i = 1; i <= n; ++i) {
            clock.setNow(QDateTime(QDate(2024, 1, 1).addDays(i - 1), QTime(12, 0)));
            ASSERT_EQ(host->DBMain.User.AddResult(trainingId, static_cast<uint16_t>(i), 1000u * i,
                                                  kind, level, 0, 0),
                      0);
        }
    }

    TFormSeiseki* OpenResults() {
        host->Command(2);
        return Current<TFormSeiseki>();
    }

    QString Cell(TFormSeiseki* s, int row, int col) {
        return s->ListViewSeiseki->topLevelItem(row)->text(col);
    }

    platform::ScopedFakeClock clock;
};

}  // namespace

TEST_F(SeisekiTest, PagesShowNewestFirst) {
    Start();
    TFormSeiseki* s = OpenResults();
    ASSERT_NE(s, nullptr);
    const int rpp = s->RowsPerPage;
    ASSERT_GT(rpp, 5);
    ASSERT_LE(rpp, TFormSeiseki::MaxRowsPerPage);
    Seed(1, 2 * rpp + 5);
    Click(s->LabelButtonTrainingName);
    Click(s->LabelButtonMenu[0]);

    EXPECT_EQ(s->PanelPageNo->Caption(), QStringLiteral("1 ／ 3"));
    ASSERT_EQ(s->ListViewSeiseki->topLevelItemCount(), rpp);
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColTime), QString::asprintf("%.1f", 2.0 * rpp + 5));
    EXPECT_FALSE(s->LabelButtonPagePrev->isEnabled());
    EXPECT_TRUE(s->LabelButtonPageNext->isEnabled());
    EXPECT_EQ(s->LabelButtonPageNext->Color(), 47872u);

    Click(s->LabelButtonPageNext);
    EXPECT_EQ(s->PanelPageNo->Caption(), QStringLiteral("2 ／ 3"));
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColTime), QString::asprintf("%.1f", rpp + 5.0));
    Click(s->LabelButtonPageNext);
    EXPECT_EQ(s->PanelPageNo->Caption(), QStringLiteral("3 ／ 3"));
    ASSERT_EQ(s->ListViewSeiseki->topLevelItemCount(), 5);
    EXPECT_EQ(Cell(s, 4, TFormSeiseki::ColTime), QStringLiteral("1.0")) << "the oldest run is last";
    EXPECT_EQ(Cell(s, 4, TFormSeiseki::ColDate), QStringLiteral("2024/01/01 12:00"));
    EXPECT_FALSE(s->LabelButtonPageNext->isEnabled());
    Click(s->LabelButtonPageNext);  // disabled: no change
    EXPECT_EQ(s->Page, 3);
    Click(s->LabelButtonPagePrev);
    EXPECT_EQ(s->Page, 2);
}

// Each value stands under the name its play page gave it, and two runs of one
// day are told apart by their time.
TEST_F(SeisekiTest, KanaPickingRowsStandUnderRowAndLevelAndRunsOfADayByTime) {
    Start();
    TFormSeiseki* s = OpenResults();
    clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(9, 5)));
    // 例文２, か行, 時間制限レベル 3
    ASSERT_EQ(host->DBMain.User.AddResult(19, 40, 0, 1, 1, 2, 0), 0);
    clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(15, 40)));
    ASSERT_EQ(host->DBMain.User.AddResult(19, 60, 0, 0, 3, 9, 0), 0);
    Click(s->LabelButtonTrainingName);
    Click(s->LabelButtonMenu[13]);
    ASSERT_EQ(s->ListViewSeiseki->topLevelItemCount(), 2);
    QTreeWidgetItem* head = s->ListViewSeiseki->headerItem();
    EXPECT_EQ(head->text(TFormSeiseki::ColKind), QStringLiteral("種別"));
    EXPECT_EQ(head->text(TFormSeiseki::ColLevel), QStringLiteral("行"));
    EXPECT_EQ(head->text(TFormSeiseki::ColSpeed), QStringLiteral("レベル"));
    EXPECT_EQ(Cell(s, 1, TFormSeiseki::ColKind), QStringLiteral("例文２"));
    EXPECT_EQ(Cell(s, 1, TFormSeiseki::ColLevel), QStringLiteral("か行"));
    EXPECT_EQ(Cell(s, 1, TFormSeiseki::ColSpeed), QStringLiteral("3"));
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColLevel), QStringLiteral("た行"));
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColSpeed), QStringLiteral("10"));
    EXPECT_EQ(Cell(s, 1, TFormSeiseki::ColDate), QStringLiteral("2024/05/01 09:05"));
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColDate), QStringLiteral("2024/05/01 15:40"));
    // Every shown header and cell is whole in its column.
    const QFontMetrics fm(s->ListViewSeiseki->font());
    for (int c = 0; c < TFormSeiseki::ColumnCount; ++c) {
        const int w = s->ListViewSeiseki->columnWidth(c);
        if (w == 0) continue;
        EXPECT_GE(w, fm.horizontalAdvance(head->text(c))) << c;
        for (int row = 0; row < 2; ++row)
            EXPECT_GE(w, fm.horizontalAdvance(Cell(s, row, c))) << c << " row " << row;
    }
    const QString grab = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (!grab.isEmpty()) host->grab().save(grab + QStringLiteral("/holm-results-kanahiroi.png"));
    // Another training has its own headers again.
    Click(s->LabelButtonTrainingName);
    Click(s->LabelButtonMenu[1]);
    EXPECT_EQ(head->text(TFormSeiseki::ColLevel), QStringLiteral("レベル"));
    EXPECT_EQ(head->text(TFormSeiseki::ColSpeed), QStringLiteral("速度"));
    EXPECT_EQ(s->PanelPageNo->Caption(), QStringLiteral("0 ／ 0"));
}

TEST_F(SeisekiTest, EmptyTrainingAndDeleteAll) {
    Start();
    Seed(1, 3);
    Seed(19, 2);
    TFormSeiseki* s = OpenResults();
    ASSERT_EQ(s->ListViewSeiseki->topLevelItemCount(), 3);

    boxes.QueueAnswer(platform::MsgResult::No);
    Click(s->LabelButtonDelete);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("確認"));
    EXPECT_EQ(boxes.Last().buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 3);

    boxes.QueueAnswer(platform::MsgResult::Yes);
    Click(s->LabelButtonDelete);
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 0);
    EXPECT_EQ(s->PanelPageNo->Caption(), QStringLiteral("0 ／ 0"));
    EXPECT_FALSE(s->LabelButtonPagePrev->isEnabled());
    EXPECT_FALSE(s->LabelButtonPageNext->isEnabled());
    int total = -1;
    host->DBMain.User.ReadResults(19, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 0) << "every training's results are deleted";
    EXPECT_EQ(boxes.Count(), 2u);
}

// With its translations in (as its start-up puts them), the trainer's question reads Japanese,
// and closing it deletes nothing.
TEST_F(SeisekiTest, TheDeleteQuestionHasNoEnglishText) {
    ASSERT_TRUE(platform::InstallJapanese());
    Start();
    Seed(1, 2);
    TFormSeiseki* s = OpenResults();
    platform::SetMessageBoxHandler({});  // the real box
    QStringList buttons;
    const QStringList english =
        solvane::test::EnglishTextsOfModal([&] { Click(s->LabelButtonDelete); },
                                           [&](QWidget* w) {
                                               EXPECT_EQ(w->windowTitle(), QStringLiteral("確認"));
                                               for (auto* b : w->findChildren<QAbstractButton*>())
                                                   if (b->isVisibleTo(w)) buttons << b->text();
                                           });
    EXPECT_TRUE(english.isEmpty()) << english.join(" | ").toStdString();
    EXPECT_EQ(buttons.size(), 2);
    for (const QString& b : buttons)
        EXPECT_TRUE(b.startsWith(QStringLiteral("はい")) || b.startsWith(QStringLiteral("いいえ")))
            << b.toStdString();
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 2);
}

TEST_F(SeisekiTest, PickerIsModalAndStartsAtPageOne) {
    Start();
    TFormSeiseki* s = OpenResults();
    const int rpp = s->RowsPerPage;
    Seed(1, rpp + 1);
    Seed(17, 2, 0, 2);
    Click(s->LabelButtonTrainingName);
    Click(s->LabelButtonMenu[0]);
    Click(s->LabelButtonPageNext);
    ASSERT_EQ(s->Page, 2);

    Click(s->LabelButtonTrainingName);
    EXPECT_TRUE(s->PanelSelect->isVisible());
    EXPECT_FALSE(s->LabelButtonExit->isEnabled());
    EXPECT_FALSE(s->LabelButtonPagePrev->isEnabled());
    Click(s->LabelButtonSelectClose);
    EXPECT_FALSE(s->PanelSelect->isVisible());
    EXPECT_TRUE(s->LabelButtonExit->isEnabled());
    EXPECT_TRUE(s->LabelButtonPagePrev->isEnabled()) << "the page buttons get their states back";

    Click(s->LabelButtonTrainingName);
    Click(s->LabelButtonMenu[11]);  // 文字ならびかえ（初級）
    EXPECT_FALSE(s->PanelSelect->isVisible());
    EXPECT_EQ(s->TrainingID, 17);
    EXPECT_EQ(s->Page, 1);
    EXPECT_EQ(s->LabelButtonTrainingName->Caption(), QStringLiteral("　文字ならびかえ（初級）"));
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColLevel), QStringLiteral("５文字"));
}

TEST_F(SeisekiTest, ColumnsFollowTheTraining) {
    Start();
    TFormSeiseki* s = OpenResults();
    auto widths = [&] {
        std::vector<bool> shown;
        for (int c = 0; c < TFormSeiseki::ColumnCount; ++c)
            shown.push_back(s->ListViewSeiseki->columnWidth(c) > 0);
        return shown;
    };
    const struct {
        int button;
        std::vector<bool> shown;  // none, date, kind, level, speed, score, time, none
    } cases[] = {
        {0, {false, true, false, true, false, false, true, false}},   // 1 Click123
        {1, {false, true, false, true, true, true, false, false}},    // 2 MaruKazoe
        {2, {false, true, true, true, false, true, true, false}},     // 4 Calc three-choice
        {10, {false, true, false, true, false, false, true, false}},  // 16 ClickAiueo
        {13, {false, true, true, true, true, true, false, false}},    // 19 KanaHiroi
    };
    for (const auto& c : cases) {
        Click(s->LabelButtonTrainingName);
        Click(s->LabelButtonMenu[c.button]);
        EXPECT_EQ(widths(), c.shown) << "button " << c.button;
    }
}

TEST(SeisekiTexts, KindAndLevelCellsAreRangeChecked) {
    const auto* calc = CDBUser::FindTemplate(4);
    const auto* aiueo = CDBUser::FindTemplate(16);
    const auto* moji = CDBUser::FindTemplate(18);
    const auto* kana = CDBUser::FindTemplate(19);
    const auto* click = CDBUser::FindTemplate(1);
    ASSERT_TRUE(calc && aiueo && moji && kana && click);
    EXPECT_EQ(TFormSeiseki::KindText(*calc, 6), QStringLiteral("混合（四則）"));
    EXPECT_EQ(TFormSeiseki::KindText(*calc, 200), QStringLiteral("201"))
        << "a stray index shows its number";
    EXPECT_EQ(TFormSeiseki::KindText(*click, 0), QString());
    EXPECT_EQ(TFormSeiseki::LevelText(*moji, 2), QStringLiteral("５文字"));
    EXPECT_EQ(TFormSeiseki::LevelText(*aiueo, 1), QStringLiteral("2"));
    EXPECT_EQ(TFormSeiseki::LevelText(*kana, 3), QStringLiteral("た行"));
    EXPECT_EQ(TFormSeiseki::LevelText(*kana, 9), QStringLiteral("10"));
    EXPECT_EQ(CDBUser::FindTemplate(3), nullptr);
}

TEST_F(SeisekiTest, TimeCellHasOneDecimal) {
    Start();
    ASSERT_EQ(host->DBMain.User.AddResult(1, 0, 12340, 0, 0, 0, 0), 0);
    TFormSeiseki* s = OpenResults();
    ASSERT_EQ(s->ListViewSeiseki->topLevelItemCount(), 1);
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColTime), QStringLiteral("12.3"));
}

// One Return, or one tap on the highlighted button, must not delete every result.
TEST_F(SeisekiTest, DeletingAllTakesADeliberateYes) {
    Start();
    Seed(1, 3);
    TFormSeiseki* s = OpenResults();
    ASSERT_EQ(s->ListViewSeiseki->topLevelItemCount(), 3);
    Click(s->LabelButtonDelete);  // unanswered: the default button
    EXPECT_EQ(boxes.Last().defaultButton, platform::MsgDefault::Second);
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 3);

    platform::SetMessageBoxHandler({});  // the real box, answered with Return
    // Answered once it stands: the press's own turn of the loop comes before the release that
    // asks.
    bool asked = false;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        answer.stop();
        asked = true;
        exercisetest::Key(box, Qt::Key_Return);
    });
    answer.start();
    Click(s->LabelButtonDelete);
    EXPECT_TRUE(asked);
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 3);
    int total = -1;
    host->DBMain.User.ReadResults(1, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 3);
}

// Bytes that cannot be a run (appended garbage, a record dated 2105) are left
// out of the pages and told once; reading changes nothing in the file.
// Only what cannot be a record is skipped: runs saved under a wrong clock (before 2000, long
// after today) are runs and are shown with the date they carry.
TEST_F(SeisekiTest, DamagedRecordsAreSkippedAndToldOnce) {
    Start();
    Seed(1, 3);
    Seed(6, 2);
    const std::string path = host->DBMain.User.ResultFilePath(1);
    std::string bytes = ReadAll(path);
    auto append = [&bytes](const SeisekiRecord& r) {
        const auto encoded = r.Encode();
        bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    };
    auto run = [](QDate day) {
        SeisekiRecord r;
        r.TrainingID = 1;
        r.Time = static_cast<uint32_t>(QDateTime(day, QTime(12, 0)).toSecsSinceEpoch());
        r.ElapsedMs = 4000;
        return r;
    };
    std::mt19937 random(25);
    for (int i = 0; i < 32; ++i) bytes += static_cast<char>(random() & 0xFF);
    SeisekiRecord otherKind = run(QDate(2024, 2, 1));
    otherKind.Kind = 3;  // クリック１２３ has one kind
    append(otherKind);
    append(run(QDate(1999, 12, 31)));
    append(run(QDate(1980, 1, 1)));
    append(run(QDate(2105, 3, 1)));
    WriteAll(path, bytes);

    TFormSeiseki* s = OpenResults();
    ASSERT_EQ(s->ListViewSeiseki->topLevelItemCount(), 6);
    EXPECT_EQ(s->PanelPageNo->Caption(), QStringLiteral("1 ／ 1"));
    QStringList dates;
    for (int row = 0; row < 6; ++row) dates << Cell(s, row, TFormSeiseki::ColDate);
    EXPECT_EQ(dates, QStringList({"2105/03/01 12:00", "1980/01/01 12:00", "1999/12/31 12:00",
                                  "2024/01/03 12:00", "2024/01/02 12:00", "2024/01/01 12:00"}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("2 件")))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("クリック１２３")));
    EXPECT_EQ(boxes.Last().owner, s);

    // A page redrawn says nothing again; a sound training says nothing at all.
    s->ShowSeisekiPage();
    Click(s->LabelButtonTrainingName);
    Click(s->LabelButtonMenu[4]);
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 2);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(ReadAll(path), bytes);
}

// A results file cut inside its last record: the whole runs are shown and the
// cut is told once, with the file, the reason and what to do; reading leaves
// the file as it is. The run saved next is shown, and the cut record, now
// completed as no run, is told as one record that cannot be read.
TEST_F(SeisekiTest, ACutLastRecordIsToldOnceAndTheWholeRunsAreShown) {
    Start();
    Seed(1, 3);
    const std::string path = host->DBMain.User.ResultFilePath(1);
    const std::string bytes = ReadAll(path) + ReadAll(path).substr(0, 13);
    WriteAll(path, bytes);

    TFormSeiseki* s = OpenResults();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColDate), QStringLiteral("2024/01/03 12:00"));
    ASSERT_EQ(boxes.Count(), 1u);
    const QString told = boxes.Last().text;
    EXPECT_TRUE(
        told.contains(QStringLiteral("「%1」").arg(QString::fromStdString(holm::FullPath(path)))))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("最後の記録が途中で切れています")));
    EXPECT_TRUE(told.contains(QStringLiteral("32 バイトのうち 13 バイト")));
    // a warning under the program's own caption, not a question's
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("ソルネ"));
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Warning);
    EXPECT_TRUE(told.contains(QStringLiteral("理由：")));
    EXPECT_TRUE(told.contains(QStringLiteral("対処：")));
    EXPECT_FALSE(told.contains(QStringLiteral("再インストール")));
    EXPECT_FALSE(told.contains(QStringLiteral("読めない記録が")));
    EXPECT_EQ(boxes.Last().owner, s);
    s->ShowSeisekiPage();
    EXPECT_EQ(boxes.Count(), 1u) << "once for the training chosen";
    EXPECT_EQ(ReadAll(path), bytes);

    clock.setNow(QDateTime(QDate(2024, 2, 1), QTime(9, 30)));
    ASSERT_EQ(host->DBMain.User.AddResult(1, 0, 5000, 0, 0, 0, 0), 0);
    Click(s->LabelButtonTrainingName);
    Click(s->LabelButtonMenu[0]);
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 4);
    EXPECT_EQ(Cell(s, 0, TFormSeiseki::ColDate), QStringLiteral("2024/02/01 09:30"));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("読めない記録が 1 件")))
        << boxes.Last().text.toStdString();
    EXPECT_FALSE(boxes.Last().text.contains(QStringLiteral("切れています")));
}

// The box a results file cut short raises when 成績 opens stands over 成績's
// own frame: the main menu's 終了 is gone from under it, as it is from 成績.
TEST_F(SeisekiTest, NoExitButtonStandsUnderTheCutResultsBox) {
    Start();
    Seed(1, 2);
    const std::string path = host->DBMain.User.ResultFilePath(1);
    WriteAll(path, ReadAll(path) + std::string(5, '\x01'));
    ASSERT_TRUE(host->LabelButtonFunc->isVisible()) << "the main menu's 終了";
    std::vector<bool> exitShown;
    platform::SetMessageBoxHandler(
        [&](const QString&, const QString&, platform::MsgIcon, platform::MsgButtons) {
            exitShown.push_back(host->LabelButtonFunc->isVisible());
            return platform::MsgResult::Ok;
        });
    ASSERT_NE(Current<TFormMenuMain>(), nullptr);
    OpenResults();  // the main menu's 成績を見る
    platform::SetMessageBoxHandler({});
    ASSERT_NE(Current<TFormSeiseki>(), nullptr);
    ASSERT_EQ(exitShown.size(), 1u);
    EXPECT_FALSE(exitShown[0]) << "終了 under the box";
    EXPECT_FALSE(host->LabelButtonFunc->isVisible());
}
