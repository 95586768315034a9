// The screen base, the play base and the level frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <vector>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "standalone/_formbase.h"
#include "standalone/_formbaseplay.h"
#include "standalone/_framenextlevel.h"
#include "tests/support/PersonInput.h"

using solvane::test::Press;
#include "tests/support/PersonInput.h"

using solvane::test::Press;

namespace {

// A host that records what reaches it.
class RecordingHost : public holm::TFormBase {
public:
    RecordingHost() : TFormBase(nullptr) {}
    void Command(int c) override { commands.push_back(c); }
    void ShowTitle(const QString& s) override { titles.push_back(s); }
    void SetFunctionButton(int index, int16_t command, const QString& caption) override {
        buttons.push_back({index, command, caption});
    }
    struct Button {
        int index;
        int16_t command;
        QString caption;
    };
    std::vector<int> commands;
    std::vector<QString> titles;
    std::vector<Button> buttons;
};

class Listener : public client::IFrameEvent {
public:
    void OnFrameEvent(int tag) override { tags.push_back(tag); }
    std::vector<int> tags;
};

}  // namespace

TEST(ScreenBase, CommandsReachTheHostOnlyWhenItIsSet) {
    RecordingHost host;
    holm::TFormBase screen(&host);
    screen.PostCommand(holm::HC_BACK);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(host.commands.empty());

    screen.HostWindow = &host;
    screen.PostCommand(holm::HC_BACK);
    EXPECT_TRUE(host.commands.empty()) << "posted, not sent";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(host.commands, std::vector<int>{holm::HC_BACK});
}

TEST(ScreenBase, TitleAndFunctionButtonGoToAFormOwnerOnly) {
    RecordingHost host;
    holm::TFormBase screen(&host);
    screen.SetTitle(QStringLiteral("　　[レベル3]"));
    screen.SetFunctionButton(0, holm::HC_REIBUN_LIST, QStringLiteral("戻る"));
    ASSERT_EQ(host.titles.size(), 1u);
    EXPECT_EQ(host.titles[0], QStringLiteral("　　[レベル3]"));
    ASSERT_EQ(host.buttons.size(), 1u);
    EXPECT_EQ(host.buttons[0].command, holm::HC_REIBUN_LIST);

    QWidget plain;
    holm::TFormBase orphan(&plain);
    orphan.SetTitle(QStringLiteral("x"));  // nothing to call; must not crash
    orphan.SetFunctionButton(0, 1, QStringLiteral("x"));
    holm::TFormBase none(nullptr);
    none.SetTitle(QStringLiteral("x"));
}

TEST(ScreenBase, ScalesByTheSmallerRatioAndNotForTheSameSize) {
    holm::TFormBase screen(nullptr);
    auto* child = new QWidget(&screen);
    child->setGeometry(100, 50, 200, 100);
    QFont f = child->font();
    f.setPixelSize(40);
    child->setFont(f);

    screen.resize(924, 628);
    screen.show();
    EXPECT_EQ(child->geometry(), QRect(100, 50, 200, 100));

    screen.resize(1848, 942);  // width x2, height x1.5: scaled by 1.5
    EXPECT_EQ(child->geometry(), QRect(150, 75, 300, 150));
    EXPECT_EQ(child->font().pixelSize(), 60);
    EXPECT_EQ(screen.LastWidth, 1848);
    EXPECT_EQ(screen.LastHeight, 942);

    screen.ScaleEnabled = false;
    screen.resize(924, 628);
    EXPECT_EQ(child->geometry(), QRect(150, 75, 300, 150));
}

TEST(PlayBase, StartShowsThePlayPage) {
    holm::TFormBasePlay play(nullptr);
    play.resize(924, 628);
    play.show();
    EXPECT_TRUE(play.PanelInput->isVisible());
    EXPECT_FALSE(play.PanelPlay->isVisible());
    EXPECT_FALSE(play.PanelOutput->isVisible());
    EXPECT_TRUE(Press(play.LabelButtonStart));
    EXPECT_FALSE(play.PanelInput->isVisible());
    EXPECT_TRUE(play.PanelPlay->isVisible());
}

TEST(LevelFrame, ReportsTagsAndGuardsTheLevel) {
    holm::TFrameLevelNext frame;
    Listener listener;
    frame.SetFrameEvent(&listener);
    frame.show();
    for (auto* b : {frame.LabelButton1, frame.LabelButton2, frame.LabelButton3, frame.LabelButton4})
        EXPECT_TRUE(Press(b));
    EXPECT_EQ(listener.tags, (std::vector<int>{1, 2, 3, 4}));

    frame.SetMaxLevel(5);
    frame.SetLevel(3);
    EXPECT_TRUE(frame.LabelButton2->isEnabled());
    frame.SetLevel(6);  // above the maximum: unchanged
    EXPECT_EQ(frame.CurrentLevel, 3);
    frame.SetLevel(5);
    EXPECT_FALSE(frame.LabelButton2->isEnabled());
    EXPECT_EQ(frame.LabelButton2->Color(), 8421504u);
    frame.SetMaxLevel(2);  // below the current level lowers it
    EXPECT_EQ(frame.CurrentLevel, 2);
    EXPECT_FALSE(frame.LabelButton2->isEnabled());
    frame.SetMaxLevel(10);
    frame.SetLevel(2);
    EXPECT_TRUE(frame.LabelButton2->isEnabled());
    EXPECT_EQ(frame.LabelButton2->Color(), 47974u);
}
