// Every exercise's result page on the client, with a patient logged in so the
// ranking is there: played to its end from the free menu, nothing visible is
// drawn over another component it does not contain and nothing leaves the
// screen, before and after "次へ"; played as a training menu's item, each
// button of the result page leads on.
#include <QPointer>
#include <vector>

#include "../client/screens_fixture.h"
#include "Readable.h"
#include "ResultLayout.h"
#include "client/Dbforminfo.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/Registercounting.h"
#include "exercises/_formplay100kazoe.h"
#include "exercises/_formplaycalc100masu.h"
#include "exercises/_formplaycalc3taku.h"
#include "exercises/_formplaycalcanzan.h"
#include "exercises/_formplayclick123.h"
#include "exercises/_formplayclickaiueo.h"
#include "exercises/_formplayeyemove.h"
#include "exercises/_formplaykanahiroi.h"
#include "exercises/_formplaymarukazoe.h"
#include "exercises/_formplaymojinarabikaehigh.h"
#include "exercises/_formplaymojinarabikaelow.h"
#include "exercises/_formplaynezumidoko.h"
#include "exercises/_formplayonajizukei.h"
#include "exercises/_formplayzukeijun.h"
#include "exercises/_formplayzukeinext.h"
#include "exercises/_formplayzukeipos.h"
#include "tests/exercises/PersonPress.h"

using namespace screenstest;
using client::TFormBasePlay;
using client::TLabelButton;

namespace {

// Steps towards the end of a run, as the run itself would take them.
using Steps = resultlayout::RunSteps<TFormBasePlay>;
using Step = Steps::Step;
template <class T>
constexpr Step Finished = &Steps::Finished<T>;
template <class T>
constexpr Step Answered = &Steps::Answered<T>;
template <class T>
constexpr Step KanaPage = &Steps::KanaPage<T>;
template <class T>
void QuestionOver(TFormBasePlay* p) {
    static_cast<T*>(p)->Run.OnQuestionOver();
}

struct Exercise {
    const char* Name;  // the registry name without "Play"
    Step End;          // none: a reading screen, which has no result page
};

// Named in the test list by the exercise, not by its bytes.
void PrintTo(const Exercise& e, std::ostream* os) { *os << e.Name; }

const Exercise Exercises[] = {
    {"Click123", Finished<client::TFormPlayClick123>},
    {"MaruKazoe", Finished<client::TFormPlayMaruKazoe>},
    {"100Kazoe", Finished<client::TFormPlay100Kazoe>},
    {"Calc3Taku", Finished<client::TFormPlayCalc3Taku>},
    {"CalcAnzan", Finished<client::TFormPlayCalcAnzan>},
    {"Calc100Masu", Finished<client::TFormPlayCalc100Masu>},
    {"NezumiDoko", QuestionOver<client::TFormPlayNezumiDoko>},
    {"ZukeiPos", Answered<client::TFormPlayZukeiPos>},
    {"ZukeiJun", Answered<client::TFormPlayZukeiJun>},
    {"OnajiZukei", Answered<client::TFormPlayOnajiZukei>},
    {"ZukeiNext", Answered<client::TFormPlayZukeiNext>},
    {"ClickAiueo", Finished<client::TFormPlayClickAiueo>},
    {"MojiNarabikaeLow", Finished<client::TFormPlayMojiNarabikaeLow>},
    {"MojiNarabikaeHigh", Finished<client::TFormPlayMojiNarabikaeHigh>},
    {"KanaHiroi", KanaPage<client::TFormPlayKanaHiroi>},
    {"EyeMove", Finished<client::TFormPlayEyeMove>},
    {"OndokuAiueo", nullptr},
    {"OndokuKotowaza", nullptr},
    {"OndokuReibun", nullptr},
    {"OndokuHyaku", nullptr},
    {"OndokuYojijyukugo", nullptr},
    {"Dokusyo", nullptr},
};

class ClientResultPages : public ::testing::TestWithParam<Exercise> {
protected:
    void SetUp() override {
        session = std::make_unique<ClientSession>(Mode::Tablet);
        client::RegisterCountingScreens();
        ASSERT_NO_FATAL_FAILURE(session->SetPatientLoggedIn());
        root = new client::TFormBase(nullptr);
        root->resize(924, 628);
        root->show();
    }
    void TearDown() override {
        delete root;
        Settle();
        session.reset();
    }

    TFormBasePlay* Open(bool groupMode) {
        const QString name = QStringLiteral("Play") + QString::fromLatin1(GetParam().Name);
        auto* p = dynamic_cast<TFormBasePlay*>(client::CreateScreen(root, name));
        if (!p) return nullptr;
        root->ChildScreen.AttachScreen(root, p, true);
        p->show();
        p->StartTraining(nullptr, groupMode);
        Settle();
        return p;
    }
    // Plays from the page shown to the result page.
    void PlayToResult(TFormBasePlay* p) {
        if (p->Page == client::PAGE_EXPLAIN) exercisetest::Click(p->LabelButtonExplainNext);
        if (p->Page == client::PAGE_LEVEL) exercisetest::Click(p->LabelButtonPlayStart2);
        if (p->Page == client::PAGE_INPUT) exercisetest::Click(p->LabelButtonPlayStart);
        Settle();
        ASSERT_EQ(p->Page, client::PAGE_PLAY);
        for (int step = 0; step < 200 && p->Page == client::PAGE_PLAY; ++step) {
            GetParam().End(p);
            Settle();
            // The pause between questions ends as its timer would.
            if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
        }
        ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    }
    // The button that shows the ranking in the place of the exercise's own view.
    static TLabelButton* RankingButton(TFormBasePlay* p) {
        for (const char* name : {"LabelButtonNextActionRank", "LabelButtonShowRanking"})
            if (auto* b = p->findChild<TLabelButton*>(QString::fromLatin1(name));
                b && b->isVisible())
                return b;
        return nullptr;
    }
    void ExpectApart(TFormBasePlay* p, const char* when) {
        const auto faults = resultlayout::Faults(p, p->PanelPageOutput);
        EXPECT_TRUE(faults.empty())
            << GetParam().Name << " " << when << resultlayout::Joined(faults);
        resultlayout::Grab(
            p, QStringLiteral("client-%1-%2")
                   .arg(QString::fromLatin1(GetParam().Name), QString::fromLatin1(when)));
    }

    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock{1000};
    client::TFormBase* root = nullptr;
};

// Every exercise, the reading screens too: those have no result page but their other pages are
// read all the same.
class ClientPlayPages : public ClientResultPages {};

// Only the exercises that end on a result page, so a skip in the run means something.
std::vector<Exercise> WithResultPage() {
    std::vector<Exercise> out;
    for (const Exercise& e : Exercises)
        if (e.End) out.push_back(e);
    return out;
}

}  // namespace

TEST_P(ClientResultPages, NothingOverlapsBeforeAndAfterNext) {
    TFormBasePlay* p = Open(false);
    ASSERT_NE(p, nullptr);
    PlayToResult(p);
    if (std::string(GetParam().Name) == "KanaHiroi") {
        // The touches of the run are what the page counts and draws.
        EXPECT_EQ(p->Result.ResultAnswer, Steps::KanaHits);
        EXPECT_EQ(p->Result.ResultNotAnswer, Steps::KanaMisses);
        EXPECT_TRUE(p->findChild<client::TPanel*>(QStringLiteral("PanelSeikaiSuu"))
                        ->Caption()
                        .startsWith(QStringLiteral("%1 / ").arg(Steps::KanaHits)));
        EXPECT_EQ(p->findChild<client::TPanel*>(QStringLiteral("PanelMiss"))->Caption(),
                  QString::number(Steps::KanaMisses));
    }
    const bool scored = p->Training && p->Training->ScoreMode != 0;
    if (scored) {
        EXPECT_TRUE(p->FrameRanking->isVisible() || RankingButton(p))
            << "a patient's run shows the ranking or a way to it";
    }
    ExpectApart(p, "result");
    if (TLabelButton* next = RankingButton(p)) {
        exercisetest::Click(next);
        Settle();
        EXPECT_TRUE(p->FrameRanking->isVisible());
        ExpectApart(p, "ranking");
        // Where the answers and the ranking take turns, the answers come back.
        if (next->objectName() == QStringLiteral("LabelButtonShowRanking")) {
            EXPECT_EQ(next->Caption(), QStringLiteral("答えを見る"));
            exercisetest::Click(next);
            Settle();
            EXPECT_FALSE(p->FrameRanking->isVisible());
            EXPECT_TRUE(p->findChild<QWidget*>(QStringLiteral("ImageKekka"))->isVisible());
            EXPECT_EQ(next->Caption(), QStringLiteral("ランキング"));
        }
    }
    EXPECT_TRUE(p->LabelButtonNextActionRetry->isVisible());
    if (scored) {
        EXPECT_TRUE(p->LabelOutputNextComment->isVisible());
    }
}

// Free and in a training menu, every page of a run (conditions, play,
// result) keeps its captions clear of their edges at a readable size, and
// every text with a number stays whole as the number grows.
TEST_P(ClientPlayPages, EveryPageStaysReadableAsItsNumbersGrow) {
    // Free, in a menu, and in a menu on a screen larger than the design.
    for (int way = 0; way < 3; ++way) {
        QPointer<TFormBasePlay> p = Open(way > 0);
        ASSERT_NE(p, nullptr);
        if (way == 2) {
            // The window as large as the screen on it: a screen outside its window is one no
            // person could press.
            p->window()->resize(924 * 5 / 4, 628 * 5 / 4);
            p->resize(924 * 5 / 4, 628 * 5 / 4);  // scales every control and face
            Settle();
        }
        auto check = [&](const char* when) {
            const auto faults = readable::Faults(p.data(), p.data());
            EXPECT_TRUE(faults.empty())
                << GetParam().Name << " way " << way << " " << when << readable::Joined(faults);
        };
        if (p->Page == client::PAGE_EXPLAIN) exercisetest::Click(p->LabelButtonExplainNext);
        // A reading screen with nothing to read leaves at once, within the press that opens it.
        if (p && p->Page == client::PAGE_LEVEL) {
            check("level");
            exercisetest::Click(p->LabelButtonPlayStart2);
        }
        if (p && p->Page == client::PAGE_INPUT) {
            check("conditions");
            // A reading-text screen without texts offers no start.
            if (p->LabelButtonPlayStart->isVisible()) exercisetest::Click(p->LabelButtonPlayStart);
        }
        Settle();
        if (!p) continue;  // a reading screen with nothing to read leaves at once
        check("play");
        if (GetParam().End && p->Page == client::PAGE_PLAY) {
            PlayToResult(p);
            check("result");
        }
        root->ChildScreen.CloseChildScreen();
        Settle();
    }
}

// A training menu's item: "もう一度" and the level buttons play again,
// "条件選択" (where the exercise offers it) opens the conditions, whose start
// plays; "次の訓練" ends the item.
TEST_P(ClientResultPages, MenuItemResultButtonsEachLeadOn) {
    QPointer<TFormBasePlay> p = Open(true);
    ASSERT_NE(p, nullptr);
    const auto toActions = [&] {
        PlayToResult(p);
        if (TLabelButton* next = RankingButton(p)) {
            exercisetest::Click(next);
            Settle();
        }
    };
    toActions();
    ExpectApart(p, "menu");
    ASSERT_TRUE(p->LabelButtonNextActionExit->isVisible());
    EXPECT_TRUE(p->LabelButtonNextActionExit->isEnabled());
    for (TLabelButton* b : {p->LabelButtonNextActionRetry, p->LabelButtonNextActionUp,
                            p->LabelButtonNextActionDown, p->LabelButtonNextActionSelect}) {
        if (!b->isVisible() || !b->isEnabled()) continue;
        SCOPED_TRACE(b->Caption().toStdString());
        exercisetest::Click(b);
        Settle();
        const int expected =
            b == p->LabelButtonNextActionSelect ? client::PAGE_INPUT : client::PAGE_PLAY;
        EXPECT_EQ(p->Page, expected);
        toActions();
        if (HasFatalFailure()) return;
    }
    exercisetest::Click(p->LabelButtonNextActionExit);
    Settle();
    EXPECT_TRUE(p.isNull()) << "次の訓練 closes the item";
}

// A double tap changes one page only: on every button of the pages a run
// passes through (explanation, level, play, result, ranking), the taps reach
// that button alone, never what its first tap brought under the finger.
TEST_P(ClientResultPages, ADoubleTapChangesOnePageOnly) {
    using Reach = std::function<void(TFormBasePlay*)>;
    const std::pair<const char*, Reach> stops[] = {
        {"explanation", [](TFormBasePlay*) {}},
        {"level", [](TFormBasePlay* p) { exercisetest::Click(p->LabelButtonExplainNext); }},
        {"result", [this](TFormBasePlay* p) { PlayToResult(p); }},
        {"ranking",
         [this](TFormBasePlay* p) {
             PlayToResult(p);
             if (TLabelButton* next = RankingButton(p)) exercisetest::Click(next);
         }},
    };
    int pageChanging = 0;
    for (const auto& [where, reach] : stops) {
        SCOPED_TRACE(where);
        std::vector<QString> names;
        {
            TFormBasePlay* p = Open(true);
            ASSERT_NE(p, nullptr);
            reach(p);
            Settle();
            for (TLabelButton* b : p->findChildren<TLabelButton*>())
                if (b->isVisible() && b->isEnabled() && !b->objectName().isEmpty())
                    names.push_back(b->objectName());
        }
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            QPointer<TFormBasePlay> p = Open(true);
            reach(p);
            Settle();
            auto* b = p->findChild<TLabelButton*>(name);
            ASSERT_NE(b, nullptr);
            const QPoint at = b->mapTo(root, b->rect().center());
            std::vector<const QObject*> tappedOn;  // the button and what holds it
            for (QObject* o = b; o; o = o->parent()) tappedOn.push_back(o);
            resultlayout::Deliveries seen(root);
            resultlayout::DoubleTap(b);
            Settle();
            if (!p || root->childAt(at) != b) ++pageChanging;
            for (const QPointer<QObject>& o : seen.Reached) {
                if (!o) continue;
                const bool tapped =
                    std::find(tappedOn.begin(), tappedOn.end(), o.data()) != tappedOn.end();
                EXPECT_TRUE(tapped) << "reached " << o->objectName().toStdString();
            }
        }
    }
    EXPECT_GT(pageChanging, 0) << "the pages change under their buttons";
}

const auto kExerciseName = [](const ::testing::TestParamInfo<Exercise>& info) {
    return std::string(info.param.Name);
};
INSTANTIATE_TEST_SUITE_P(Every, ClientResultPages, ::testing::ValuesIn(WithResultPage()),
                         kExerciseName);
INSTANTIATE_TEST_SUITE_P(Every, ClientPlayPages, ::testing::ValuesIn(Exercises), kExerciseName);

// A new exercise gets its row here, and so its result page checked.
TEST(ClientResultPagesTable, CoversEveryRegisteredPlayScreen) {
    client::ClearScreenFactories();
    client::RegisterExerciseScreens();
    client::RegisterCountingScreens();
    client::TFormBase root(nullptr);
    for (const client::ScreenRegistryRow& row : client::ScreenRegistry) {
        const QString name = QString::fromLatin1(row.Name);
        if (!name.startsWith(QStringLiteral("Play"))) continue;
        std::unique_ptr<client::TFormBase> screen(client::CreateScreen(&root, name));
        if (!dynamic_cast<TFormBasePlay*>(screen.get())) continue;
        bool listed = false;
        for (const Exercise& e : Exercises)
            listed |= name == QStringLiteral("Play") + QString::fromLatin1(e.Name);
        EXPECT_TRUE(listed) << name.toStdString();
    }
    client::ClearScreenFactories();
}
