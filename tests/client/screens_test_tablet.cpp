// A tablet given its patients: the file made by db/make-tablet-db from a loaded installation's
// database, and the client on it as a patient and as a trainer use it.
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdlib>
#include <functional>

#include "client/Dbmain.h"
#include "client/Sqlite3ex.h"
#include "client/Winmain.h"
#include "client/_datamoduledb.h"
#include "client/_formlogin.h"
#include "client/_formmain.h"
#include "client/_formmenuplay.h"
#include "client/_formmenuuser.h"
#include "client/_formuserselect.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "platform/Application.h"
#include "platform/Colors.h"
#include "platform/MessageBoxLook.h"
#include "platform/OneShotTimer.h"
#include "screens_fixture.h"
#include "tests/client/box_answers.h"

using namespace screenstest;

namespace {

class TabletFromServer : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        session = std::make_unique<ClientSession>(Mode::Server);
        // Two patients of institution 1, a trainer linked to it, a patient menu and two texts,
        // written on the server as the manager writes them.
        ASSERT_TRUE(session->Exec(
            ClientSession::PatientSql(2, "p1", "pw1234", "山田", "花子", "ヤマダ",
                                      "今日もがんばりましょう") +
            ClientSession::PatientSql(3, "p2", "", "加藤", "一郎", "カトウ") +
            "INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, "
            "FamilyName, Name, AdminFlg, TrainerFlg, Deleted) VALUES (10, 't1', '" +
            platform::HashPassword("tr5678") +
            "', 0, 'サトウ', '佐藤', '先生', false, true, false);"
            "INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (10, 1);"
            "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, TrainingAttribute, "
            "Used, "
            "Deleted) VALUES (50, 1, '山田さんのメニュー', 2, true, false);"
            "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
            "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
            "(50, 1, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0);"
            "INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (2, 50);"
            "INSERT INTO mst_ReadingText (ReadingTextID, No, Title, Author, ReadingText, "
            "LastDateTime, Used) VALUES (11, 1, '走れメロス', '太宰治', 'メロスは激怒した。', "
            "'20240101000000', true), (12, 1, '読書の本', '著者', '本文', '20240101000000', true);"
            "INSERT INTO mst_TrainingReadingText (TrainingID, ReadingTextID) VALUES (14, 11), "
            "(26, 12);"));
        session->MakeTabletFromServer();
        client::LastMenuPage = 0;
    }
    void TearDown() override { session.reset(); }

    void Login(const QString& id, const QString& pw) { session->LogInManually(id, pw); }

    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
};

// A box a patient reads names neither the file nor the tool that makes it again (those are the
// staff's, in the log).
void ExpectPatientsWords(const QString& text, const QString& path) {
    EXPECT_FALSE(text.contains(path)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("velmora.db"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('/'))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("make-tablet-db"))) << text.toStdString();
}

void ExpectBrokenBetweenWords(const QString& text, const QStringList& words, QSize screen);

// The box as the client shows it on this screen, in the touch face of each screen size: the
// lines its label draws are each drawn whole, and none ends inside one of the words.
void ExpectBrokenBetweenWords(const QString& text, const QStringList& words) {
    for (const QSize screen : {QSize(1024, 768), QSize(768, 1024), QSize(1280, 1024)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        ExpectBrokenBetweenWords(text, words, screen);
    }
}
void ExpectBrokenBetweenWords(const QString& text, const QStringList& words, QSize screen) {
    platform::InstallJapanese();  // as the client's start-up does
    platform::SetMessageBoxLook(client::TouchMessageBoxLook(screen));
    auto box = platform::MakeMessageBox(nullptr, text, QStringLiteral("エラー"),
                                        platform::MsgIcon::None, platform::MsgButtons::YesNo);
    platform::SetMessageBoxLook({});
    box->show();
    QApplication::processEvents();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    const QFontMetrics fm(label->font());
    QString joined;
    std::vector<int> ends;
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), text.count(QLatin1Char('\n')) + 1) << "broken at this width";
    for (const QString& line : lines) {
        EXPECT_LE(fm.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
        joined += line;
        ends.push_back(static_cast<int>(joined.size()));
    }
    for (const QString& word : words) {
        const qsizetype at = joined.indexOf(word);
        ASSERT_GE(at, 0) << word.toStdString();
        for (int end : ends)
            EXPECT_FALSE(end > at && end < at + word.size())
                << word.toStdString() << " broken in: " << label->text().toStdString();
    }
}

TEST_F(TabletFromServer, PatientLogsInAndFindsTheirMenuMessageAndTexts) {
    // The copies are the installation's rows, password hashes as stored.
    EXPECT_EQ(session->Count("mst_User", "UserID IN (2, 3, 10)"), 3);
    EXPECT_EQ(session->Scalar("SELECT Deleted FROM mst_User WHERE UserID = 2"), "False");
    client::CDBMain* m = client::CDBMain::Instance();
    ASSERT_EQ(m->Reibun.Open("./sysdata/reibun/", 14), 0);  // as the start-up opens them
    ASSERT_EQ(m->Dokusyo.Open("./sysdata/dokusyo/", 26), 0);
    session->Start();
    session->Main()->TimerDBLoadTimer();  // the reading-text copies, as at every start
    Login(QStringLiteral("p1"), QStringLiteral("pw1234"));
    auto* menu = session->Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(session->Find<QLabel>(QStringLiteral("LabelUserInfo"))->text(),
              QStringLiteral("ようこそ、「山田 花子」さん"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("今日もがんばりましょう"));
    EXPECT_TRUE(session->Find<QWidget>(QStringLiteral("LabelButtonMenuEvery"))->isEnabled());
    EXPECT_EQ(m->PlayParam.GetPatientGroupCount(), 1);
    ASSERT_EQ(m->Reibun.Count, 1);
    EXPECT_EQ(m->Reibun.EntryTitle(0), "走れメロス");
    ASSERT_EQ(m->Dokusyo.Count, 1);
    EXPECT_EQ(m->Dokusyo.EntryTitle(0), "読書の本");
    // The login state is the tablet's own.
    EXPECT_EQ(session->Scalar("SELECT Logined FROM mst_UserStatus WHERE UserID = 2"), "1");
}

TEST_F(TabletFromServer, TrainersUserSelectionListsTheirPatients) {
    session->Start();
    Login(QStringLiteral("t1"), QStringLiteral("tr5678"));
    ASSERT_NE(session->Find(QStringLiteral("FormMenuAdmin")), nullptr);
    session->ClickButton(QStringLiteral("LabelButtonTeachTraining"));  // 指導ユーザー選択
    auto* select = session->Find<client::TFormUserSelect>(QStringLiteral("FormUserSelect"));
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(select->isVisible());
    session->ClickButton(QStringLiteral("BtnIndexAll"));
    QStringList names;
    for (int i = 1; i <= 2; ++i)
        names << session
                     ->Find<client::TLabelButton>(
                         QStringLiteral("BtnUserName%1").arg(i, 2, 10, QChar('0')))
                     ->Caption();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("加藤 一郎"), QStringLiteral("山田 花子")}));
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace

// The tablet's file deleted, then damaged, while the client runs: the login
// says which, naming the file, once: a finger read meanwhile stacks no box.
TEST_F(TabletFromServer, AFileDeletedOrDamagedMeanwhileIsNamedOnce) {
    session->Start();
    const QString path = QFileInfo(QStringLiteral("velmora.db")).absoluteFilePath();
    ASSERT_TRUE(QFile::remove(path));
    Login(QStringLiteral("p1"), QStringLiteral("pw1234"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(
        boxes.Last().text.contains(QStringLiteral("タブレット用のデータベースが見つかりません")))
        << boxes.Last().text.toStdString();
    ExpectPatientsWords(boxes.Last().text, path);
    EXPECT_FALSE(boxes.Last().text.contains(QStringLiteral("ログインに失敗")));
    auto* login = session->Find<client::TFormLogin>(QStringLiteral("FormLogin"));
    ASSERT_NE(login, nullptr);
    login->FingerUserID = 2;  // a finger identified from the templates loaded before
    login->LabelButtonLoginClick(false);
    EXPECT_EQ(boxes.Count(), 1u) << "no second box";

    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    EXPECT_TRUE(solvane::test::Type(session->Find<QLineEdit>(QStringLiteral("EditUserID")),
                                    QStringLiteral("p1")));
    EXPECT_TRUE(solvane::test::Type(session->Find<QLineEdit>(QStringLiteral("EditPassword")),
                                    QStringLiteral("pw1234")));
    testing::internal::CaptureStderr();
    session->ClickButton(QStringLiteral("LabelButtonLogin"));
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.Last().text.contains(
        QStringLiteral("タブレット用のデータベースが壊れているため読めません")))
        << boxes.Last().text.toStdString();
    ExpectPatientsWords(boxes.Last().text, path);
    // The staff find the file and the way to make it again in the log.
    EXPECT_TRUE(log.contains(QStringLiteral("「") + path + QStringLiteral("」が壊れている")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("db/make-tablet-db"))) << log.toStdString();
}

// A save that waits for the tablet's file held by another program: the
// screen says it is saving while it waits, and no longer once it is saved.
TEST_F(TabletFromServer, AWaitingSaveSaysSoOnTheScreen) {
    session->Start();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open("velmora.db", &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    auto* panel = session->Main()->PanelSaving;
    int64_t now = 0;
    bool shownWhileWaiting = false;
    client::TabletBusyWait& wait = client::BusyWait();
    wait.NowMs = [&] { return now; };
    wait.Pause = [&](int ms) {
        if (!shownWhileWaiting && panel->isVisible()) {
            shownWhileWaiting = true;
            const QString dir = qEnvironmentVariable("SOLVANE_GRAB_DIR");
            if (!dir.isEmpty()) session->Main()->grab().save(dir + "/client-saving.png");
        }
        now += ms;
        if (now >= 7000) sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    };
    client::PlayResult run;
    run.Conditions.TrainingID = 1;
    run.Conditions.Level = 2;
    run.ResultMark = 80;
    const bool saved = client::DataModuleDB->SaveHistory(2, 0, run);
    client::ResetBusyWait();
    sqlite3_close(other);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_EQ(panel->Caption(), QStringLiteral("保存しています。しばらくお待ちください。"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
}

// Deleted under a patient's menu: the menus' loads find it gone; the box
// naming it comes once, however many loads fail after it.
TEST_F(TabletFromServer, AFileDeletedUnderAMenuIsNamedOnce) {
    session->Start();
    Login(QStringLiteral("p1"), QStringLiteral("pw1234"));
    ASSERT_NE(session->Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser")), nullptr);
    boxes.Clear();
    const QString path = QFileInfo(QStringLiteral("velmora.db")).absoluteFilePath();
    ASSERT_TRUE(QFile::remove(path));
    for (int i = 0; i < 3; ++i) {
        client::DataModuleDB->LoadRecommendGroups();
        client::DataModuleDB->LoadPatientGroup(2);
        Settle();
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(
        boxes.Last().text.contains(QStringLiteral("タブレット用のデータベースが見つかりません")))
        << boxes.Last().text.toStdString();
    ExpectPatientsWords(boxes.Last().text, path);
}

namespace {

// Holds the tablet's file the way another program does (a copy reading it)
// until let go; the save's wait runs on the test's clock.
class FileHolder {
public:
    FileHolder() {
        sqlite3_open("velmora.db", &other_);
        held_ = sqlite3_exec(other_, "BEGIN; SELECT COUNT(*) FROM tbl_TrainingHistory;", nullptr,
                             nullptr, nullptr) == SQLITE_OK;
        client::TabletBusyWait& wait = client::BusyWait();
        wait.NowMs = [this] { return now_; };
        wait.Pause = [this](int ms) {
            now_ += ms;
            if (OnPause) OnPause();
        };
    }
    ~FileHolder() {
        client::ResetBusyWait();
        LetGo();
        sqlite3_close(other_);
    }
    bool Held() const { return held_; }
    void LetGo() {
        if (held_) sqlite3_exec(other_, "COMMIT;", nullptr, nullptr, nullptr);
        held_ = false;
    }
    // Held so that not even a read gets in (a program writing it).
    bool HoldExclusive() {
        LetGo();
        held_ = sqlite3_exec(other_, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
        return held_;
    }
    // The clock the file's wait reads.
    int64_t Now() const { return now_; }
    std::function<void()> OnPause;

private:
    sqlite3* other_ = nullptr;
    bool held_ = false;
    int64_t now_ = 0;
};

QString RankTitle(client::TFormPlayClick123* play) {
    return static_cast<client::TPanel*>(play->FrameRanking->PanelRankTitle)->Caption();
}

}  // namespace

// The file held past the wait as a patient's run ends: the run stays on the
// screen under the offer to save it again, the reason in the patient's words,
// broken between words. はい with the file let go minutes later stores it once,
// at the time the run finished, and the result page ranks it; いいえ keeps it, the
// page says so, and once the file is let go it is stored, at its own time, with
// nobody touching the client (the kept runs' timer).
TEST(TabletSaveAgain, ARunTheFileWouldNotTakeStaysOnTheScreenAndIsOfferedAgain) {
    const struct {
        const char* what;
        platform::MsgResult answer;
        bool saved;
    } cases[] = {{"はい", platform::MsgResult::Yes, true},
                 {"いいえ", platform::MsgResult::No, false}};
    const QString dir = qEnvironmentVariable("SOLVANE_GRAB_DIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClientSession session(Mode::Tablet);
        session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
        platform::ScopedFakeClock clock(1000);
        client::LastMenuPage = 0;
        session.Start();
        {
            platform::ScopedMessageBoxRecorder boxes;
            session.LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
        }
        session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
        session.ClickButton(QStringLiteral("LabelButtonMenu1"));
        session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
        client::TFormPlayClick123* play = session.Click123();
        ASSERT_NE(play, nullptr);
        const QString file = QFileInfo(QStringLiteral("velmora.db")).absoluteFilePath();

        FileHolder holder;
        ASSERT_TRUE(holder.Held());
        QStringList asked;
        std::vector<platform::MsgButtons> kinds;
        // The kept runs' timer waits for the test.
        platform::ScopedManualOneShots timers;
        bool playShownBehind = false;
        bool noticeBehind = true;
        QString finished;  // the clock's time as the box asks
        {
            clienttest::ScopedBoxAnswers answers(
                [&](const QString& text, platform::MsgButtons buttons) {
                    asked << text;
                    kinds.push_back(buttons);
                    playShownBehind =
                        play->Page == client::PAGE_PLAY && play->PanelPagePlay->isVisible();
                    noticeBehind = session.Main()->PanelSaving->isVisible();
                    if (!dir.isEmpty() && asked.size() == 1) {
                        session.Main()->grab().save(dir + "/client-save-again-behind.png");
                        platform::InstallJapanese();  // as the client's start-up does
                        platform::SetMessageBoxLook(client::TouchMessageBoxLook(QSize(1024, 768)));
                        auto box =
                            platform::MakeMessageBox(session.Main(), text, QStringLiteral("エラー"),
                                                     platform::MsgIcon::None, buttons);
                        box->show();
                        QApplication::processEvents();
                        box->grab().save(dir + "/client-save-again-box.png");
                        platform::SetMessageBoxLook({});
                    }
                    finished = clock.now().toString(QStringLiteral("yyyyMMdd,HHmmss"));
                    clock.advance(5 * 60 * 1000);  // the patient looks round for help first
                    if (c.answer == platform::MsgResult::Yes) holder.LetGo();
                    return c.answer;
                });
            session.PlayClick123(clock, 9000);
        }
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(kinds[0], platform::MsgButtons::YesNo);
        EXPECT_TRUE(playShownBehind) << "the run stays on the screen while the box asks";
        EXPECT_FALSE(noticeBehind);
        EXPECT_TRUE(asked[0].contains(QStringLiteral("他のプログラムが使っていて")))
            << asked[0].toStdString();
        ExpectPatientsWords(asked[0], file);
        ExpectBrokenBetweenWords(
            asked[0], {QStringLiteral("書き込めませんでした"), QStringLiteral("データベース"),
                       QStringLiteral("プログラム")});
        EXPECT_TRUE(asked[0].contains(QStringLiteral("もう一度保存しますか？")));
        EXPECT_TRUE(asked[0].contains(
            QStringLiteral("（「いいえ」を選ぶと、書き込めるようになったときに保存します。）")));
        ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
        EXPECT_EQ(session.Count("tbl_TrainingHistory"), c.saved ? 1 : 0);
        EXPECT_EQ(client::DataModuleDB->UnsentRunCount(), c.saved ? 0 : 1);
        if (!c.saved) {
            EXPECT_EQ(RankTitle(play),
                      QStringLiteral("結果は預かり中で、まだランキングにありません"));
            // Still held: the timer finds the file busy and keeps the run.
            auto keptTimers = [&timers] {
                int n = 0;
                for (const auto& t : timers.pending())
                    n += t.Target == client::DataModuleDB &&
                         t.DelayMs == client::TDataModuleDB::SendKeptDelayMs;
                return n;
            };
            // Nobody waits for this try: it gives up at once on the held file (read or write)
            // and shows nothing on the patient's screen.
            ASSERT_EQ(timers.pending().size(), 1u);
            ASSERT_EQ(keptTimers(), 1);
            for (const bool exclusive : {false, true}) {
                SCOPED_TRACE(exclusive ? "BEGIN EXCLUSIVE" : "a reader");
                if (exclusive) {
                    ASSERT_TRUE(holder.HoldExclusive());
                }
                bool noticeShown = false;
                holder.OnPause = [&] {
                    noticeShown = noticeShown || session.Main()->PanelSaving->isVisible();
                };
                QStringList shown;
                const int64_t before = holder.Now();
                {
                    clienttest::ScopedBoxAnswers answers(
                        [&](const QString& text, platform::MsgButtons) {
                            shown << text;
                            return platform::MsgResult::Ok;
                        });
                    ASSERT_TRUE(timers.fireNext());
                    Settle();
                }
                holder.OnPause = nullptr;
                EXPECT_LE(holder.Now() - before, 100) << "waited for the held file";
                EXPECT_FALSE(noticeShown);
                EXPECT_FALSE(session.Main()->PanelSaving->isVisible());
                EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
                EXPECT_EQ(client::DataModuleDB->UnsentRunCount(), 1) << "still kept";
                ASSERT_EQ(keptTimers(), 1) << "armed again";
            }
            holder.LetGo();
            EXPECT_EQ(session.Count("tbl_TrainingHistory"), 0);
            ASSERT_TRUE(timers.fireNext());
            Settle();
            EXPECT_EQ(session.Count("tbl_TrainingHistory"), 1);
            EXPECT_EQ(client::DataModuleDB->UnsentRunCount(), 0);
            EXPECT_EQ(keptTimers(), 0) << "nothing kept, no timer";
        }
        if (c.saved) {
            EXPECT_EQ(RankTitle(play), QStringLiteral("過去ランキング"));
            EXPECT_EQ(play->FrameRanking->PanelRankNo[0]->Color(),
                      client::TFrameRanking::CurrentRowColor);
        }
        EXPECT_EQ(session.Scalar("SELECT TrainingDate || ',' || TrainingTime FROM "
                                 "tbl_TrainingHistory"),
                  finished.toStdString())
            << "the run's time, not the retry's";
        if (!dir.isEmpty())
            session.Main()->grab().save(dir + QStringLiteral("/client-save-again-result-%1.png")
                                                  .arg(c.saved ? "saved" : "not-saved"));
    }
}

// The saving notice at every size the client is shown at, in the face the
// main window gives it there (the design's 40 scaled as the screen is, after
// whatever sizes came before): its text, measured in that face and looked for
// in the drawn pixels, lies whole inside the panel with room on every side,
// the panel inside the screen; a face too wide for the screen breaks the
// notice after its 。 onto two lines.
TEST(TabletSavingNotice, TheNoticeIsWholeAtEveryScreenSize) {
    const QString text = QStringLiteral("保存しています。しばらくお待ちください。");
    const struct {
        QSize window;
        int face;    // pixels
        bool given;  // the face set on the panel, too wide for the screen; else the window's
        QStringList lines;
    } cases[] = {
        {QSize(1024, 768), 40, false, {text}},
        {QSize(768, 1024), 30, false, {text}},
        {QSize(800, 600), 31, false, {text}},
        {QSize(1280, 800), 42, false, {text}},
        {QSize(1024, 768), 40, false, {text}},
        {QSize(1024, 768),
         60,
         true,
         {QStringLiteral("保存しています。"), QStringLiteral("しばらくお待ちください。")}},
    };
    const QString dir = qEnvironmentVariable("SOLVANE_GRAB_DIR");
    ClientSession session(Mode::Tablet);
    platform::ScopedMessageBoxRecorder boxes;
    client::TFormMain* main = session.Start();
    client::TPanel* panel = main->PanelSaving;
    const QColor navy = platform::FromTColor(platform::clNavy);
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 face %3")
                         .arg(c.window.width())
                         .arg(c.window.height())
                         .arg(c.face)
                         .toStdString());
        main->resize(c.window);
        Settle();
        if (c.given) {
            QFont face = panel->font();
            face.setPixelSize(c.face);
            panel->setFont(face);
        }
        EXPECT_EQ(panel->font().pixelSize(), c.face);
        FileHolder holder;
        ASSERT_TRUE(holder.Held());
        bool looked = false;
        holder.OnPause = [&] {
            if (looked || !panel->isVisible()) return;
            looked = true;
            const QFontMetrics fm(panel->font());
            EXPECT_EQ(panel->Caption().split(u'\n'), c.lines);
            const QRect inner = panel->rect().adjusted(2, 2, -3, -3);  // inside the bevel
            int widest = 0;
            for (const QString& line : c.lines)
                widest = std::max(widest, fm.horizontalAdvance(line));
            EXPECT_LE(widest, inner.width());
            EXPECT_LE(static_cast<int>(c.lines.size()) * fm.lineSpacing(), inner.height());
            EXPECT_TRUE(main->Stage().contains(panel->geometry()))
                << panel->geometry().x() << "," << panel->geometry().y() << " " << panel->width()
                << "x" << panel->height();
            // The drawn text: every pixel off the panel's colour inside the bevel.
            const QImage image = panel->grab().toImage();
            QRect ink;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    if (std::abs(p.red() - navy.red()) + std::abs(p.green() - navy.green()) +
                            std::abs(p.blue() - navy.blue()) >
                        60)
                        ink |= QRect(x, y, 1, 1);
                }
            ASSERT_FALSE(ink.isEmpty());
            // Room on every side: text cut at the panel's edge would reach it.
            EXPECT_GT(ink.left(), inner.left() + 2);
            EXPECT_LT(ink.right(), inner.right() - 2);
            EXPECT_GT(ink.top(), inner.top() + 2);
            EXPECT_LT(ink.bottom(), inner.bottom() - 2);
            // and as wide as the whole widest line, its first and last marks drawn.
            EXPECT_GE(ink.width(), widest - fm.height() / 2);
            if (!dir.isEmpty())
                main->grab().save(dir + QStringLiteral("/client-saving-%1x%2-%3px.png")
                                            .arg(c.window.width())
                                            .arg(c.window.height())
                                            .arg(c.face));
            holder.LetGo();
        };
        client::PlayResult run;
        run.Conditions.TrainingID = 1;
        run.Conditions.Level = 2;
        run.ResultMark = 80;
        EXPECT_TRUE(client::DataModuleDB->SaveHistory(2, 0, run));
        EXPECT_TRUE(looked) << "the notice was shown while the save waited";
        EXPECT_FALSE(panel->isVisible());
    }
    EXPECT_EQ(boxes.Count(), 0u);
}
