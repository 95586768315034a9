// Every exercise's result page on the stand-alone trainer, played to its end
// through the host at 1024 x 768: nothing visible is drawn over another
// component it does not contain and nothing leaves the screen.
#include <vector>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Clock.h"
#include "standalone/_formbaseplay.h"
#include "standalone/exercises/_formplay100kazoe.h"
#include "standalone/exercises/_formplaycalc100masu.h"
#include "standalone/exercises/_formplaycalcanzan.h"
#include "standalone/exercises/_formplayclick123.h"
#include "standalone/exercises/_formplayclickaiueo.h"
#include "standalone/exercises/_formplayeyemove.h"
#include "standalone/exercises/_formplaykanahiroi.h"
#include "standalone/exercises/_formplaymarukazoe.h"
#include "standalone/exercises/_formplaymojinarabikae.h"
#include "standalone/exercises/_formplaynezumidoko.h"
#include "standalone/exercises/_formplayonajizukei.h"
#include "standalone/exercises/_formplayzukeijun.h"
#include "standalone/exercises/_formplayzukeinext.h"
#include "standalone/exercises/_formplayzukeipos.h"
#include "tests/exercises/ResultLayout.h"

using namespace holm;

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
// A card question over; the pause before the next one ends as its timer would.
template <class T>
void QuestionOver(TFormBasePlay* p) {
    static_cast<T*>(p)->Run.OnQuestionOver();
    static_cast<T*>(p)->Run.Tick();
}

struct Exercise {
    const char* Name;
    int Kind;
    Step End;  // none: a reading screen, which has no result page
};

// Named in the test list by the exercise, not by its bytes.
void PrintTo(const Exercise& e, std::ostream* os) { *os << e.Name; }

const Exercise Exercises[] = {
    {"Click123", SK_CLICK123, Finished<TFormPlayClick123>},
    {"ClickAiueo", SK_CLICK_AIUEO, Finished<TFormPlayClickAiueo>},
    {"100Kazoe", SK_100KAZOE, Finished<TFormPlay100Kazoe>},
    {"Calc3Taku", SK_CALC_3TAKU, Finished<TFormPlayCalcAnzan>},
    {"CalcAnzan", SK_CALC_ANZAN, Finished<TFormPlayCalcAnzan>},
    {"Calc100Masu", SK_CALC_100MASU, Finished<TFormPlayCalc100Masu>},
    {"OnajiZukei", SK_ONAJI_ZUKEI, Answered<TFormPlayOnajiZukei>},
    {"ZukeiNext", SK_ZUKEI_NEXT, Answered<TFormPlayZukeiNext>},
    {"ZukeiPos", SK_ZUKEI_POS, Answered<TFormPlayZukeiPos>},
    {"ZukeiJun", SK_ZUKEI_JUN, Answered<TFormPlayZukeiJun>},
    {"EyeMove", SK_EYE_MOVE, Finished<TFormPlayEyeMove>},
    {"NezumiDoko", SK_NEZUMI_DOKO, QuestionOver<TFormPlayNezumiDoko>},
    {"OndokuAiueo", SK_ONDOKU_AIUEO, nullptr},
    {"OndokuKotowaza", SK_ONDOKU_KOTOWAZA, nullptr},
    {"OndokuHyaku", SK_ONDOKU_HYAKU, nullptr},
    {"OndokuReibun", SK_ONDOKU_REIBUN, nullptr},
    {"Dokusyo", SK_DOKUSYO, nullptr},
    {"KanaHiroi", SK_KANA_HIROI, KanaPage<TFormPlayKanaHiroi>},
    {"MojiLow", SK_MOJI_LOW, Finished<TFormPlayMojiNarabikae>},
    {"MaruKazoe", SK_MARU_KAZOE, Finished<TFormPlayMaruKazoe>},
    {"OndokuYojijyukugo", SK_ONDOKU_YOJIJYUKUGO, nullptr},
    {"MojiHigh", SK_MOJI_HIGH, Finished<TFormPlayMojiNarabikae>},
};

// The rows that reach a result page; the reading screens are checked to have none below.
std::vector<Exercise> WithResultPage() {
    std::vector<Exercise> rows;
    for (const Exercise& e : Exercises)
        if (e.End) rows.push_back(e);
    return rows;
}

class ResultFixture : public HostTest {
protected:
    platform::ScopedFakeClock clock{1000};
};
class HolmResultPages : public ResultFixture, public ::testing::WithParamInterface<Exercise> {};
using HolmReadingScreens = ResultFixture;

}  // namespace

TEST_P(HolmResultPages, NothingOverlaps) {
    Start();
    host->ShowScreen(GetParam().Kind);
    QCoreApplication::sendPostedEvents();
    auto* p = qobject_cast<TFormBasePlay*>(host->CurrentScreen);
    ASSERT_NE(p, nullptr);
    Click(p->LabelButtonStart);
    ASSERT_TRUE(p->PanelPlay->isVisible());
    for (int step = 0; step < 200 && !p->PanelOutput->isVisible(); ++step) {
        GetParam().End(p);
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_TRUE(p->PanelOutput->isVisible());
    const auto faults = resultlayout::Faults(p, p->PanelOutput);
    EXPECT_TRUE(faults.empty()) << GetParam().Name << resultlayout::Joined(faults);
    resultlayout::Grab(p,
                       QStringLiteral("holm-%1-result").arg(QString::fromLatin1(GetParam().Name)));
}

// A double tap on a button of the result page (the level frame's) reaches
// that button alone, never what its first tap brought under the finger.
TEST_P(HolmResultPages, ADoubleTapChangesOnePageOnly) {
    Start();
    auto toResult = [this] {
        host->ShowScreen(GetParam().Kind);
        QCoreApplication::sendPostedEvents();
        auto* p = qobject_cast<TFormBasePlay*>(host->CurrentScreen);
        if (!p) return p;
        Click(p->LabelButtonStart);
        for (int step = 0; step < 200 && !p->PanelOutput->isVisible(); ++step) {
            GetParam().End(p);
            QCoreApplication::sendPostedEvents();
        }
        return p->PanelOutput->isVisible() ? p : nullptr;
    };
    // The buttons a person can touch there, the window's function button among them; names
    // repeat across pages, so they are told apart by their place in the tree.
    auto touchable = [](TFormBasePlay* p) {
        std::vector<client::TLabelButton*> out;
        for (auto* b : p->window()->findChildren<client::TLabelButton*>())
            if (b->isVisible() && b->isEnabled()) out.push_back(b);
        return out;
    };
    size_t count = 0;
    {
        TFormBasePlay* p = toResult();
        ASSERT_NE(p, nullptr);
        count = touchable(p).size();
    }
    ASSERT_GT(count, 0u) << "the window's function button at least";
    for (size_t i = 0; i < count; ++i) {
        TFormBasePlay* p = toResult();
        ASSERT_NE(p, nullptr);
        const auto buttons = touchable(p);
        ASSERT_EQ(buttons.size(), count);
        client::TLabelButton* b = buttons[i];
        SCOPED_TRACE(b->objectName().toStdString());
        std::vector<const QObject*> tappedOn;  // the button and what holds it
        for (QObject* o = b; o; o = o->parent()) tappedOn.push_back(o);
        resultlayout::Deliveries seen(host.get());
        resultlayout::DoubleTap(b);
        QCoreApplication::sendPostedEvents();
        for (const QPointer<QObject>& o : seen.Reached) {
            if (!o) continue;
            EXPECT_NE(std::find(tappedOn.begin(), tappedOn.end(), o.data()), tappedOn.end())
                << "reached " << o->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Every, HolmResultPages, ::testing::ValuesIn(WithResultPage()),
                         [](const ::testing::TestParamInfo<Exercise>& info) {
                             return std::string(info.param.Name);
                         });

// The rows left out of the result pages' cases: each opens a play screen that builds nothing on
// its result page, so no result page goes unchecked.
TEST_F(HolmReadingScreens, BuildNothingOnTheirResultPage) {
    int reading = 0;
    for (const Exercise& e : Exercises) {
        if (e.End) continue;
        SCOPED_TRACE(e.Name);
        ++reading;
        Start();
        host->ShowScreen(e.Kind);
        QCoreApplication::sendPostedEvents();
        auto* p = qobject_cast<TFormBasePlay*>(host->CurrentScreen);
        ASSERT_NE(p, nullptr);
        for (QObject* o : p->PanelOutput->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w) continue;
            EXPECT_EQ(w, p->PanelKekkaLabel) << "built there: " << w->objectName().toStdString();
        }
    }
    EXPECT_GT(reading, 0);
}

// A new exercise gets its row here, and so its result page checked.
TEST(HolmResultPagesTable, CoversEveryPlayScreen) {
    for (int kind = SK_CLICK123; kind < SK_COUNT; ++kind) {
        bool listed = false;
        for (const Exercise& e : Exercises) listed |= e.Kind == kind;
        EXPECT_TRUE(listed) << kind;
    }
}
