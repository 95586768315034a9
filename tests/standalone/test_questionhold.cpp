// HOLM's questions hold every clock of its window, as the client's do. Every
// screen of HOLM's table that is an exercise, mid-run: each panel on it that
// asks, and a box asked over it, holds the window while it is up (nothing
// fires, the picture, the run and the stopwatch stand still), and lets it go
// when it goes.
#include <QImage>
#include <QMessageBox>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/OneShotTimer.h"
#include "standalone/_formbaseplay.h"
#include "tests/exercises/Holdchecks.h"

using holdchecks::Clocks;
using holdchecks::Settle;

namespace {

bool IsHolmScreen(const QWidget* w) { return qobject_cast<const holm::TFormBase*>(w); }

// What a run is at a moment, as HOLM's play base keeps it, with the one-shots that wait.
std::string RunState(const holm::TFormBasePlay* p, platform::ScopedManualOneShots& shots) {
    std::string s = "playing " + std::to_string(p->Playing) + " question " +
                    std::to_string(p->Question) + " correct " + std::to_string(p->Correct) +
                    " watch " + std::to_string(p->Stopwatch.IsRunning()) + "/" +
                    std::to_string(p->Stopwatch.Elapsed());
    for (const auto& o : shots.pending())
        s += " shot " + std::to_string(o.Id) + "/" + std::to_string(o.DelayMs);
    return s;
}

class HoldFixture : public HostTest {
protected:
    // The reading screens open a text of their lists.
    void SetUp() override {
        HostTest::SetUp();
        std::string body;
        for (int i = 0; i < 40; ++i) body += "吾輩は猫である。名前はまだ無い。\r\n";
        for (const char* sub : {"sysdata/reibun/", "sysdata/dokusyo/"})
            for (const char* name : {"1.txt", "2.txt"})
                std::ofstream(dir.path() + "/" + sub + name, std::ios::binary)
                    << platform::ToCp932(body);
    }

    // The screen of HOLM's table row on its play page; null when it is no exercise.
    holm::TFormBasePlay* Play(int row) {
        Start();
        host->ShowScreen(holm::ScreenTable[row].Kind);
        Settle();
        auto* p = qobject_cast<holm::TFormBasePlay*>(host->CurrentScreen);
        if (!p) return nullptr;
        for (int i = 0; i < 4 && !p->PanelPlay->isVisible(); ++i) {
            // A reading list starts with its first text.
            client::TLabelButton* first = nullptr;
            for (auto* b : p->findChildren<client::TLabelButton*>(QStringLiteral("LabelButton1")))
                if (!first && b->isVisible()) first = b;
            if (p->LabelButtonStart->isVisible())
                Click(p->LabelButtonStart);
            else if (first)
                Click(first);
            Settle();
        }
        return p;
    }

    // While `question` is up nothing of the run moves; `what` names it.
    void ExpectHeldWhileUp(holm::TFormBasePlay* p, Clocks& clocks, const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(client::IsWindowHeld(host.get())) << "the window is held";
        const QImage asked = host->grab().toImage();
        const std::string state = RunState(p, shots);
        for (int second = 0; second < 2; ++second) {
            EXPECT_EQ(clocks.Advance(2000), 0) << "nothing fired behind the question";
            EXPECT_TRUE(host->grab().toImage() == asked)
                << "the picture moved after " << (second + 1) * 2 << " s";
            EXPECT_EQ(RunState(p, shots), state);
        }
    }

    platform::ScopedFakeClock clock{1000};
    platform::ScopedManualOneShots shots;
};

// The exercises are the screens the training menu opens, whose back button returns to it.
bool IsExerciseRow(int row) { return holm::ScreenTable[row].Parent == holm::SK_MENU_PLAY; }

std::vector<int> ExerciseRows() {
    std::vector<int> rows;
    for (int row = 0; row < holm::ScreenRowCount; ++row)
        if (IsExerciseRow(row)) rows.push_back(row);
    return rows;
}

class HolmQuestionHold : public HoldFixture, public ::testing::WithParamInterface<int> {};
using HolmQuestionHoldRows = HoldFixture;

}  // namespace

// The rows the table leaves out are no exercise, so none goes unchecked.
TEST_F(HolmQuestionHoldRows, EveryRowLeftOutIsNoExercise) {
    int leftOut = 0;
    for (int row = 0; row < holm::ScreenRowCount; ++row) {
        if (IsExerciseRow(row)) continue;
        ++leftOut;
        EXPECT_EQ(Play(row), nullptr) << holm::ScreenTable[row].Title << " is an exercise";
        host.reset();
    }
    EXPECT_GT(leftOut, 0);
}

TEST_P(HolmQuestionHold, EveryQuestionOnAnExerciseHoldsEveryClock) {
    holm::TFormBasePlay* p = Play(GetParam());
    ASSERT_NE(p, nullptr) << holm::ScreenTable[GetParam()].Title << " opens no play screen";
    ASSERT_TRUE(p->PanelPlay->isVisible()) << "the run has begun";
    Clocks clocks(host.get(), shots, clock);
    for (int i = 0; i < 3; ++i) clocks.Advance(400, 20);
    ASSERT_TRUE(p->PanelPlay->isVisible()) << "still playing";

    // A box asked over the run (a save that failed, a text that did not open), looked at
    // before anything here asks the hold what it knows.
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("ソルネ"),
                        QStringLiteral("もう一度保存しますか？"),
                        QMessageBox::Yes | QMessageBox::No, host.get());
        box.setWindowModality(Qt::WindowModal);
        box.show();
        Settle();
        ExpectHeldWhileUp(p, clocks, "a box");
    }
    Settle();
    EXPECT_FALSE(client::IsWindowHeld(host.get())) << "the box is gone";

    for (QWidget* panel : holdchecks::PanelsThatAsk(host.get(), IsHolmScreen)) {
        SCOPED_TRACE(panel->objectName().toStdString());
        QWidget* question = holdchecks::HoldingQuestion(panel, host.get());
        EXPECT_NE(question, nullptr) << "a panel that asks beside the hold";
        if (!question) continue;
        // Shown where it stands, as the run shows it.
        for (QWidget* w = question; w && w != p; w = w->parentWidget()) w->show();
        question->raise();
        Settle();
        ASSERT_TRUE(question->isVisible());
        ExpectHeldWhileUp(p, clocks, question->objectName().toStdString());
        question->hide();
        Settle();
        EXPECT_FALSE(client::IsWindowHeld(host.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HolmQuestionHold, ::testing::ValuesIn(ExerciseRows()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Row" + std::to_string(info.param);
                         });
