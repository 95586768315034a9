// A question holds every clock of its window. Every exercise of the client's
// registry, free and as a training menu's item, in a landscape window and in
// one held upright: mid-run the confirmation opens, every clock is moved on by
// seconds (the tick counter the stopwatch reads, the one-shot timers fired,
// the window's timers driven), and the picture, the run's state and the
// stopwatch stay as they were; after "いいえ" the run goes on from there.
// The questions themselves are found on the screens: every panel that asks
// is one the hold knows, and holds as the confirmation does.
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>

#include "../client/screens_fixture.h"
#include "Holdchecks.h"
#include "client/Cconfig.h"
#include "client/components/Panel.h"
#include "client/components/Questionhold.h"
#include "exercises/Registercounting.h"
#include "exercises/_formbaseplay.h"
#include "platform/Cp932.h"
#include "platform/OneShotTimer.h"
#include "tests/exercises/PersonPress.h"
#include "tests/support/Windowclick.h"

using namespace screenstest;
using client::TFormBasePlay;
using client::TFormMain;
using client::TLabelButton;
using holdchecks::Clocks;
using holdchecks::HoldingQuestion;

namespace {

struct Case {
    QString Screen;  // a registry name
    bool Menu;       // as a training menu's item
    bool Upright;    // the window held upright
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.Screen.toStdString() << (c.Menu ? " menu" : " free")
        << (c.Upright ? " upright" : " landscape");
}

// Every exercise screen the registry numbers, each in four ways.
std::vector<Case> EveryExercise() {
    std::vector<Case> cases;
    for (int id = client::SCREEN_FIRST_PLAY; id < client::SCREEN_COUNT; ++id)
        for (bool menu : {false, true})
            for (bool upright : {false, true})
                cases.push_back(
                    {QString::fromLatin1(client::ScreenRegistry[id].Name), menu, upright});
    return cases;
}

// What a run is at a moment, as far as the base keeps it, with the one-shots
// that wait.
std::string RunState(TFormBasePlay* p, platform::ScopedManualOneShots& shots) {
    std::string s = "page " + std::to_string(p->Page) + " progress " + std::to_string(p->Progress) +
                    " step " + std::to_string(p->StepCount) + " loop " +
                    std::to_string(p->LoopCount) + " playing " + std::to_string(p->Playing) +
                    " right " + std::to_string(p->Result.ResultAnswer) + " wrong " +
                    std::to_string(p->Result.ResultNotAnswer) + " watch " +
                    std::to_string(p->Stopwatch.IsRunning());
    for (const auto& o : shots.pending())
        s += " shot " + std::to_string(o.Id) + "/" + std::to_string(o.DelayMs);
    return s;
}

// A row of pictures, side by side, for looking at.
void SaveStrip(const std::vector<QImage>& frames, const QString& name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty() || frames.empty()) return;
    const int w = frames[0].width() / 2, h = frames[0].height() / 2;
    QImage strip(w * static_cast<int>(frames.size()) + 8 * static_cast<int>(frames.size() - 1), h,
                 QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    for (size_t i = 0; i < frames.size(); ++i)
        painter.drawImage(QRect(static_cast<int>(i) * (w + 8), 0, w, h), frames[i]);
    painter.end();
    QDir().mkpath(dir);
    strip.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Two reading texts in the client's layout under folder.
void WriteReadingCopy(const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::string index, body;
    for (int i = 0; i < 40; ++i) body += "吾輩《わがはい》は猫である。名前はまだ無い。\r\n";
    for (int i = 1; i <= 2; ++i) {
        index += std::to_string(100 + i) + "\r\n題" + std::to_string(i) + "\r\n\r\n" +
                 std::to_string(i) + ".txt\r\n20240101000000\r\n\r\n";
        std::ofstream(folder + std::to_string(i) + ".txt", std::ios::binary)
            << platform::ToCp932(body);
    }
    std::ofstream(folder + "index.txt", std::ios::binary) << platform::ToCp932(index);
}

bool Asks(int command) {
    return command == client::CMD_BACK_CONFIRM || command == client::CMD_ABORT ||
           command == client::CMD_RETRY_OR_RESULT || command == client::CMD_NEXT_TRAINING;
}

class HoldFixture {
protected:
    void Begin() {
        session = std::make_unique<ClientSession>(Mode::Tablet);
        client::RegisterCountingScreens();
        ASSERT_NO_FATAL_FAILURE(session->SetPatientLoggedIn());
        WriteReadingCopy("./reibun/");
        WriteReadingCopy("./dokusyo/");
        client::CDBMain::Instance()->Reibun.Open("./reibun/", 14);
        client::CDBMain::Instance()->Dokusyo.Open("./dokusyo/", 26);
    }
    void End() {
        client::CDBMain::Instance()->Reibun.Clear();
        client::CDBMain::Instance()->Dokusyo.Clear();
        main.reset();
        Settle();
        client::TabletMode = savedTabletMode;
        session.reset();
    }

    // The exercise in a shown main window, on its play page.
    TFormBasePlay* Play(const QString& screen, bool menu, bool upright) {
        client::TabletMode = upright ? 1 : 0;
        main = std::make_unique<TFormMain>();
        main->show();
        // The copies of the reading texts stay the test's (no server gives any).
        main->TimerDBLoad->stop();
        // The size of the display the window fills.
        main->setWindowState(Qt::WindowNoState);
        main->resize(upright ? 768 : 1024, upright ? 1024 : 768);
        Settle();
        auto* p = dynamic_cast<TFormBasePlay*>(client::CreateScreen(main.get(), screen));
        if (!p) return nullptr;
        main->ChildScreen.AttachScreen(main->PanelMainClient, p, false);
        if (menu) {
            client::PlayConditions c;
            client::CopyConditions(p->Training->Default, c);
            c.TrainingID = p->Training->TrainingID;
            p->StartTraining(&c, true);
        } else {
            p->StartTraining(nullptr, false);
        }
        Settle();
        for (int i = 0; i < 4 && p->Page != client::PAGE_PLAY; ++i) {
            if (p->Page == client::PAGE_EXPLAIN) exercisetest::Click(p->LabelButtonExplainNext);
            if (p->Page == client::PAGE_LEVEL) exercisetest::Click(p->LabelButtonPlayStart2);
            if (p->Page == client::PAGE_INPUT) {
                // A reading list starts with its first text.
                TLabelButton* first = nullptr;
                for (auto* b : p->findChildren<TLabelButton*>(QStringLiteral("LabelButton1")))
                    if (!first && b->isVisible()) first = b;
                if (p->LabelButtonPlayStart->isVisible())
                    exercisetest::Click(p->LabelButtonPlayStart);
                else if (first)
                    exercisetest::Click(first);
            }
            Settle();
        }
        return p;
    }

    // The main window's confirmation, as its function buttons open it.
    void Ask() {
        for (TLabelButton* b : {main->LabelButtonFunc, main->LabelButtonFuncEx}) {
            if (b->isVisible() && Asks(b->Tag)) {
                exercisetest::Click(b);
                Settle();
                return;
            }
        }
        // A reading page leaves without asking; the frame is shown as any would.
        main->FrameCheck1->show();
        Settle();
    }

    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock{1000};
    platform::ScopedManualOneShots shots;
    std::unique_ptr<TFormMain> main;
    int32_t savedTabletMode = client::TabletMode;
};

class EveryClockWaits : public ::testing::TestWithParam<Case>, protected HoldFixture {
protected:
    void SetUp() override { Begin(); }
    void TearDown() override { End(); }
};

}  // namespace

TEST_P(EveryClockWaits, WhileTheConfirmationIsUpAndGoesOnAfterNo) {
    const Case& c = GetParam();
    TFormBasePlay* p = Play(c.Screen, c.Menu, c.Upright);
    ASSERT_NE(p, nullptr) << "the registry makes an exercise of every play row";
    ASSERT_EQ(p->Page, client::PAGE_PLAY);
    Clocks clocks(main.get(), shots, clock);
    // Well into the run: the card shuffle's cards are changing places.
    for (int i = 0; i < 3; ++i) clocks.Advance(400, 20);
    ASSERT_EQ(p->Page, client::PAGE_PLAY) << "still playing";

    const bool watchRan = p->Stopwatch.IsRunning();
    const auto countingBefore = clocks.Counting();
    const size_t shotsBefore = shots.pending().size();
    const int flashTime = QApplication::cursorFlashTime();
    Ask();
    ASSERT_TRUE(main->FrameCheck1->isVisible());
    EXPECT_TRUE(client::IsWindowHeld(main.get()));
    // An answer field's caret blinks on Qt's own clock, on real time: it stands still too.
    EXPECT_EQ(QApplication::cursorFlashTime(), 0);
    if (c.Upright) {
        // Turned while the question waits, and back: the pages are laid out
        // again, and what that starts waits too.
        main->resize(1024, 768);
        Settle();
        main->resize(768, 1024);
        Settle();
    }

    // The question is shown whole, its answers inside its panel.
    client::TFrameCheck* frame = main->FrameCheck1;
    EXPECT_EQ(frame->Panel1->geometry(), frame->rect());
    for (TLabelButton* b : {frame->LabelButtonYes, frame->LabelButtonNo})
        EXPECT_TRUE(frame->rect().contains(QRect(b->mapTo(frame, QPoint(0, 0)), b->size())))
            << b->objectName().toStdString();
    EXPECT_TRUE(main->rect().contains(frame->geometry()));

    const QImage asked = main->grab().toImage();
    const std::string state = RunState(p, shots);
    const uint32_t watch = p->Stopwatch.Elapsed();
    std::vector<QImage> strip{asked};
    for (int second = 0; second < 3; ++second) {
        EXPECT_EQ(clocks.Advance(2000), 0) << "nothing fired behind the question";
        strip.push_back(main->grab().toImage());
        EXPECT_TRUE(strip.back() == asked)
            << "the picture moved after " << (second + 1) * 2 << " s";
        EXPECT_EQ(RunState(p, shots), state);
        EXPECT_EQ(p->Stopwatch.Elapsed(), watch) << "the stopwatch counted the question";
    }
    EXPECT_EQ(clocks.HeldShots(), static_cast<int>(shotsBefore));

    exercisetest::Click(main->FrameCheck1->LabelButtonNo);
    Settle();
    EXPECT_FALSE(main->FrameCheck1->isVisible());
    EXPECT_FALSE(client::IsWindowHeld(main.get()));
    EXPECT_EQ(QApplication::cursorFlashTime(), flashTime);
    EXPECT_EQ(p->Page, client::PAGE_PLAY);
    // Each clock goes on: the timers count again, the one-shots wait for
    // their time, the stopwatch takes up from where it stood.
    EXPECT_EQ(clocks.HeldShots(), 0);
    EXPECT_EQ(shots.pending().size(), shotsBefore);
    std::set<QTimer*> before, after;
    for (const auto& t : countingBefore)
        if (t) before.insert(t);
    for (const auto& t : clocks.Counting()) after.insert(t);
    for (QTimer* t : before) EXPECT_TRUE(after.count(t)) << t->objectName().toStdString();
    clock.advance(1000);
    EXPECT_EQ(p->Stopwatch.Elapsed(), watch + (watchRan ? 1000u : 0u));
    if (!before.empty() || shotsBefore > 0) {
        EXPECT_GT(clocks.Advance(500), 0);
    }
    clocks.Advance(500);
    strip.push_back(main->grab().toImage());
    SaveStrip(strip, QStringLiteral("hold-%1-%2-%3")
                         .arg(c.Screen, c.Menu ? QStringLiteral("menu") : QStringLiteral("free"),
                              c.Upright ? QStringLiteral("upright") : QStringLiteral("landscape")));
}

INSTANTIATE_TEST_SUITE_P(Registry, EveryClockWaits, ::testing::ValuesIn(EveryExercise()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.Screen.toStdString() +
                                    (info.param.Menu ? "Menu" : "Free") +
                                    (info.param.Upright ? "Upright" : "Landscape");
                         });

// The registry's play rows are the catalogue's exercises, and each is a play screen.
TEST(EveryClockWaitsTable, HoldsEveryExerciseOfTheCatalogue) {
    EXPECT_EQ(client::SCREEN_COUNT - client::SCREEN_FIRST_PLAY, client::TrainingCatalogueCount);
    for (const client::TrainingDefinition& t : client::TrainingCatalogue) {
        const QString name = QStringLiteral("Play") + QString::fromLatin1(t.Key);
        EXPECT_GE(client::FindScreenId(name), client::SCREEN_FIRST_PLAY) << t.Key;
    }
}

namespace {

// The panels of a screen that ask; a client screen's pages are where its own questions stand.
std::vector<QWidget*> PanelsThatAsk(QWidget* window) {
    return holdchecks::PanelsThatAsk(
        window, [](const QWidget* w) { return qobject_cast<const client::TFormBase*>(w); });
}

class EveryQuestionHolds : public ::testing::TestWithParam<QString>, protected HoldFixture {
protected:
    void SetUp() override { Begin(); }
    void TearDown() override { End(); }
};

std::vector<QString> EveryPlayScreen() {
    std::vector<QString> names;
    for (int id = client::SCREEN_FIRST_PLAY; id < client::SCREEN_COUNT; ++id)
        names.push_back(QString::fromLatin1(client::ScreenRegistry[id].Name));
    return names;
}

}  // namespace

// Each panel that asks, shown mid-run, holds the window as the confirmation
// does: nothing beside it takes a touch and no clock moves until it goes.
TEST_P(EveryQuestionHolds, EveryPanelThatAsksIsAQuestionOfTheHold) {
    TFormBasePlay* p = Play(GetParam(), false, false);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Page, client::PAGE_PLAY);
    Clocks clocks(main.get(), shots, clock);
    clocks.Advance(400);
    bool confirmation = false;
    for (QWidget* panel : PanelsThatAsk(main.get())) {
        SCOPED_TRACE(panel->objectName().toStdString());
        QWidget* question = HoldingQuestion(panel, main.get());
        EXPECT_NE(question, nullptr) << "a panel that asks beside the hold";
        confirmation |= question == main->FrameCheck1;
        if (!question || question == main->FrameCheck1) continue;
        // Shown where it stands, as the run shows it.
        for (QWidget* w = question; w && w != p; w = w->parentWidget()) w->show();
        question->raise();
        Settle();
        ASSERT_TRUE(question->isVisible());
        EXPECT_TRUE(client::IsWindowHeld(main.get()));
        const uint32_t watch = p->Stopwatch.Elapsed();
        const std::string state = RunState(p, shots);
        EXPECT_EQ(clocks.Advance(3000), 0);
        EXPECT_EQ(p->Stopwatch.Elapsed(), watch);
        EXPECT_EQ(RunState(p, shots), state);
        // The function buttons beside it ask nothing ("やり直し" over "間違い直し").
        for (TLabelButton* b : {main->LabelButtonFunc, main->LabelButtonFuncEx}) {
            if (b->isVisible()) {
                ASSERT_TRUE(solvane::test::ClickThroughWindow(b));
            }
        }
        Settle();
        EXPECT_FALSE(main->FrameCheck1->isVisible());
        question->hide();
        Settle();
        EXPECT_FALSE(client::IsWindowHeld(main.get()));
    }
    EXPECT_TRUE(confirmation) << "the main window's confirmation is found as any question";
}

INSTANTIATE_TEST_SUITE_P(Registry, EveryQuestionHolds, ::testing::ValuesIn(EveryPlayScreen()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return info.param.toStdString();
                         });

// A box over a run is a question too: while it waits, the clocks behind it do.
TEST(EveryQuestionHoldsBox, AModalBoxHoldsTheWindowItBelongsTo) {
    struct Fixture : HoldFixture {
        using HoldFixture::Begin;
        using HoldFixture::clock;
        using HoldFixture::End;
        using HoldFixture::main;
        using HoldFixture::Play;
        using HoldFixture::shots;
    } f;
    f.Begin();
    TFormBasePlay* p = f.Play(
        QString::fromLatin1(client::ScreenRegistry[client::SCREEN_FIRST_PLAY].Name), false, false);
    ASSERT_NE(p, nullptr);
    Clocks clocks(f.main.get(), f.shots, f.clock);
    clocks.Advance(400);
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("確認"),
                                QStringLiteral("よろしいですか？"),
                                QMessageBox::Yes | QMessageBox::No, f.main.get());
    box->setWindowModality(Qt::WindowModal);
    box->show();
    Settle();
    EXPECT_TRUE(client::IsWindowHeld(f.main.get()));
    const uint32_t watch = p->Stopwatch.Elapsed();
    EXPECT_EQ(clocks.Advance(3000), 0);
    EXPECT_EQ(p->Stopwatch.Elapsed(), watch);
    delete box;
    Settle();
    EXPECT_FALSE(client::IsWindowHeld(f.main.get()));
    f.End();
}

// A timer held halfway goes on with what it had left, not its whole interval,
// and keeps its own interval after that.
TEST(EveryClockWaitsTimer, ATimerGoesOnWithTheTimeItHadLeft) {
    QWidget window;
    window.resize(200, 200);
    auto* question = new QWidget(&window);
    question->hide();
    client::HoldWindowWhileShown(question);
    auto* timer = new QTimer(&window);
    timer->setInterval(1000);
    timer->start();
    window.show();
    QTest::qWait(300);  // real time: the timer's own clock
    question->show();
    EXPECT_FALSE(timer->isActive());
    question->hide();
    ASSERT_TRUE(timer->isActive());
    EXPECT_LE(timer->interval(), 750) << "the rest of its wait, not a new one";
    EXPECT_GT(timer->interval(), 0);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
}

// The other screens of the registry (login, menus, user selection, a training
// menu's run, enrolment): every panel that asks on them is a question of the hold.
TEST(EveryQuestionHoldsScreens, EveryPanelThatAsksOnTheOtherScreensIsAQuestionOfTheHold) {
    struct Fixture : HoldFixture {
        using HoldFixture::Begin;
        using HoldFixture::End;
        using HoldFixture::main;
    } f;
    f.Begin();
    for (int id = 0; id < client::SCREEN_FIRST_PLAY; ++id) {
        const QString name = QString::fromLatin1(client::ScreenRegistry[id].Name);
        SCOPED_TRACE(name.toStdString());
        f.main = std::make_unique<TFormMain>();
        f.main->show();
        f.main->TimerDBLoad->stop();
        if (!f.main->ChildScreen.OpenScreen(f.main.get(), f.main->PanelMainClient, name, false))
            continue;  // "Ranking" and "History" make no screen
        Settle();
        ASSERT_NE(f.main->ChildScreen.Screen(), nullptr);
        bool confirmation = false;
        for (QWidget* panel : PanelsThatAsk(f.main.get())) {
            QWidget* question = HoldingQuestion(panel, f.main.get());
            EXPECT_NE(question, nullptr)
                << panel->objectName().toStdString() << " asks beside the hold";
            confirmation |= question == f.main->FrameCheck1;
        }
        EXPECT_TRUE(confirmation) << "the walk finds the main window's confirmation";
    }
    f.End();
}

namespace {

// The kinds of clock an exercise's code may start, each with what holds it under a question.
// A kind that is not here would run on behind the question: the check below fails on it.
struct ClockKind {
    const char* Pattern;  // as the code names it
    const char* HeldBy;   // empty: it escapes the hold and no exercise may use it
};
const ClockKind kClockKinds[] = {
    {R"(\bQTimer\b(?!::singleShot))", "the window's timers, stopped and resumed by the hold"},
    {R"(\b(Set|Kill)OneShot\b|\bOneShotTimer\b)", "the platform's one-shot timers, per window"},
    {R"(\bQTimer::singleShot\b)", ""},
    {R"(\b(start|kill)Timer\b|\bQBasicTimer\b|\btimerEvent\b|\bQTimerEvent\b)", ""},
    {R"(\bQ\w*Animation\w*\b|\bQTimeLine\b)", ""},
    {R"(\bQElapsedTimer\b|\bQDeadlineTimer\b|\bstd::chrono\b|\b\w+_clock\b)", ""},
    {R"(\b(u|nano)?sleep(_for|_until)?\b|\bqWait\w*\b)", ""},
    {R"(\bTickCount\b|\bLocalNow\b|\bcurrent(Date)?Time\w*\b|\bcurrentMSecsSinceEpoch\b)", ""},
    {R"(\bQ(Sound|Media|Audio)\w*\b)", ""},
};
// Every name of the platform, Qt or C++ that starts or reads a clock, of whatever kind.
const char* const kAnyClock =
    R"(\bQ\w*(Timer|Animation|TimeLine|Elapsed|Deadline)\w*\b|\bsingleShot\b|\b(start|kill)Timer\b|)"
    R"(\btimerEvent\b|\bchrono\b|\b\w+_clock\b|\b(u|nano)?sleep(_for|_until)?\b|\bqWait\w*\b|)"
    R"(\bQ(Sound|Media|Audio)\w*\b|\bTickCount\b|\bLocalNow\b|\bcurrent(Date)?Time\w*\b|)"
    R"(\bcurrentMSecsSinceEpoch\b|\b\w*OneShot\w*\b)";

}  // namespace

// Every clock the exercises' code (the client's and HOLM's) starts is of a kind the hold takes;
// one the check does not know, or one known to escape, fails it, naming where it is.
TEST(EveryClockWaitsCode, EveryClockKindInTheExercisesIsOneTheHoldTakes) {
    namespace fs = std::filesystem;
    const fs::path root = SOLVANE_SOURCE_DIR;
    std::vector<QRegularExpression> kinds;
    for (const ClockKind& k : kClockKinds) kinds.emplace_back(QString::fromLatin1(k.Pattern));
    const QRegularExpression any(QString::fromLatin1(kAnyClock));
    int files = 0;
    for (const char* folder : {"exercises", "standalone/exercises"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                QString text = QString::fromStdString(line);
                if (const qsizetype c = text.indexOf(QStringLiteral("//")); c >= 0)
                    text.truncate(c);
                const std::string where =
                    fs::relative(entry.path(), root).string() + ":" + std::to_string(number);
                // The words that are a clock of a known kind, and what holds each.
                std::vector<std::pair<qsizetype, qsizetype>> known;
                for (size_t i = 0; i < kinds.size(); ++i) {
                    for (auto it = kinds[i].globalMatch(text); it.hasNext();) {
                        const auto m = it.next();
                        EXPECT_STRNE(kClockKinds[i].HeldBy, "")
                            << where << ": " << m.captured().toStdString()
                            << " runs on behind a question";
                        known.emplace_back(m.capturedStart(), m.capturedEnd());
                    }
                }
                for (auto it = any.globalMatch(text); it.hasNext();) {
                    const auto m = it.next();
                    const bool inKnown = std::any_of(known.begin(), known.end(), [&](auto r) {
                        return m.capturedStart() < r.second && r.first < m.capturedEnd();
                    });
                    if (inKnown) continue;
                    ADD_FAILURE() << where << ": a clock of a kind the hold does not know: "
                                  << m.captured().toStdString();
                }
            }
        }
    }
    EXPECT_GT(files, 50) << "the exercises' code was found";
}
