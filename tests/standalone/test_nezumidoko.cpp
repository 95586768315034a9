// The card shuffle on the stand-alone play base, driven through the host: a
// run plays to its result, lands in the results file and in the browser.
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include "HostFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "platform/Clock.h"
#include "platform/OneShotTimer.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_formseiseki.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/_formplaynezumidoko.h"

using namespace holm;

namespace {

// Saves a picture of the host window when SOLVANE_PNG_DIR names a folder.
void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->window()->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

class NezumiDokoTest : public HostTest {
protected:
    TFormPlayNezumiDoko* Open() {
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(21);
        return Current<TFormPlayNezumiDoko>();
    }

    void Animate() {
        for (int i = 0; i < 100000 && !timers.pending().empty(); ++i) {
            timers.fireNext();
            QCoreApplication::sendPostedEvents();
        }
    }

    static int CardOf(const TFormPlayNezumiDoko* s, int animal) {
        for (int i = 0; i < 4; ++i)
            if (s->Run.Game().CardAt(i).Content == animal) return i;
        return -1;
    }

    // Plays the open question: the mouse's card (or another one), then the cat's.
    void Answer(TFormPlayNezumiDoko* s, bool right) {
        Animate();
        ASSERT_TRUE(s->Run.Game().AwaitingAnswer());
        s->TimerWaitTimer();
        const int mouse = CardOf(s, 1);
        int pick = mouse;
        if (!right)
            while (pick == mouse || pick == CardOf(s, 2)) pick = (pick + 1) % 4;
        Click(s->ImageCard[static_cast<size_t>(pick)]);
        if (s->Run.Kind() == 2) {
            s->TimerWaitTimer();
            exercisetest::Key(s, static_cast<Qt::Key>(Qt::Key_1 + CardOf(s, 2)));
        }
        Animate();
        if (s->TimerWait->isActive()) s->TimerWaitTimer();  // the pause before the next
    }

    platform::ScopedManualOneShots timers;
    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(NezumiDokoTest, SevenOfTenRightSavesSeventyAndTheBrowserShowsIt) {
    Start();
    auto* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->KindSelect.Selected, 1);
    EXPECT_EQ(s->FrameLevelSelect->Select.Selected, 1);
    Click(s->LabelButtonKind2);
    Click(s->FrameLevelSelect->Select.Button(4));
    Grab(s, "holm-nezumidoko-input");
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【ねずみはどこ】 トレーニング　　[ねずみ・ねこ, レベル4]"));
    for (int q = 0; q < 10; ++q) {
        ASSERT_TRUE(s->PanelPlay->isVisible()) << q;
        EXPECT_EQ(s->PanelMondaiNo->Caption(), QString::asprintf("第%d問", q + 1));
        if (q == 0) {
            for (int i = 0; i < 120; ++i) {
                timers.fireNext();
                QCoreApplication::sendPostedEvents();
            }
            Grab(s, "holm-nezumidoko-play");
        }
        Answer(s, q % 3 != 2);  // wrong at 3, 6 and 9
    }
    ASSERT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->LabelResult->text(), QStringLiteral("正解 7 問　間違い 3 問\n70 点"));
    EXPECT_TRUE(s->FrameLevelNext->isVisible());
    EXPECT_EQ(platform::PendingOneShots(), 0);
    Grab(s, "holm-nezumidoko-result");

    SeisekiRecord rec[2] = {};
    int total = 0;
    ASSERT_EQ(host->DBMain.User.ReadResults(7, 0, 2, rec, &total), 1);
    EXPECT_EQ(rec[0].Format, 1);
    EXPECT_EQ(rec[0].TrainingID, 7);
    EXPECT_EQ(rec[0].Score, 70);
    EXPECT_EQ(rec[0].ElapsedMs, 0u);
    EXPECT_EQ(rec[0].Kind, 1);
    EXPECT_EQ(rec[0].Level, 3);
    EXPECT_EQ(rec[0].Speed, 0);
    EXPECT_EQ(rec[0].Extra, 0);

    // "レベル▲" plays level 5 at once; leaving keeps kind and level for the next visit.
    Click(s->FrameLevelNext->LabelButton2);
    EXPECT_EQ(s->Run.Level(), 5);
    EXPECT_TRUE(s->PanelPlay->isVisible());
    Click(host->LabelButtonFunc);  // 戻る
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->KindSelect.Selected, 2);
    EXPECT_EQ(s->FrameLevelSelect->Select.Selected, 5);
    EXPECT_EQ(platform::PendingOneShots(), 0);

    host->Command(9998);
    QCoreApplication::sendPostedEvents();
    host->Command(9998);
    QCoreApplication::sendPostedEvents();
    host->Command(2);
    auto* browser = Current<TFormSeiseki>();
    ASSERT_NE(browser, nullptr);
    Click(browser->LabelButtonTrainingName);  // the list of trainings
    Click(browser->LabelButtonMenu[5]);       // ねずみはどこ
    ASSERT_EQ(browser->ListViewSeiseki->topLevelItemCount(), 1);
    QTreeWidgetItem* row = browser->ListViewSeiseki->topLevelItem(0);
    EXPECT_EQ(row->text(TFormSeiseki::ColKind), QStringLiteral("②ネズミとネコ"));
    EXPECT_EQ(row->text(TFormSeiseki::ColScore), QStringLiteral("70"));
}
