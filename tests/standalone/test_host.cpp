// The host window: start-up, the screen table, commands and letter-boxing.
#include <QDir>
#include <QFontMetrics>
#include <filesystem>

#include "HostFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "standalone/Fileproblem.h"
#include "standalone/_formmenumain.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_formseiseki.h"
#include "standalone/_formusersetting.h"
#include "standalone/exercises/_formplayclick123.h"

using namespace holm;

// Counts the rows for every kind from 0 up to SK_COUNT, since a comparison adds 1 for a match and
// 0 otherwise. A kind without a row gives 0 and one entered twice gives 2, so both mistakes fail
// and the message names the kind.
TEST(ScreenTableRows, EveryKindHasExactlyOneRow) {
    for (int kind = 0; kind < SK_COUNT; ++kind) {
        int rows = 0;
        for (const auto& r : ScreenTable) rows += r.Kind == kind;
        EXPECT_EQ(rows, 1) << "kind " << kind;
    }
    // Numbers without a row give -1, which is no valid index into ScreenTable, so a caller has to
    // test the result before using it.
    EXPECT_EQ(TFormMain::FindScreen(26), -1);
    EXPECT_EQ(TFormMain::FindScreen(-1), -1);
    EXPECT_EQ(ScreenTable[TFormMain::FindScreen(SK_MARU_KAZOE)].Title,
              std::string("【丸を数える】 トレーニング"));
}

TEST_F(HostTest, StartsOnTheMainMenuWithTheExitButton) {
    TFormMain& h = Start();
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_NE(Current<TFormMenuMain>(), nullptr);
    EXPECT_EQ(h.PanelMainTitle->Caption(), QStringLiteral("【メイン】 メニュー"));
    EXPECT_TRUE(h.LabelButtonFunc->isVisible());
    EXPECT_EQ(h.LabelButtonFunc->Caption(), QStringLiteral("終了"));
    EXPECT_FALSE(Current<TFormMenuMain>()->LabelButtonMenu3->isVisible())
        << "the profile is not offered";
    EXPECT_TRUE(std::filesystem::exists("data/999999/US999999.dat"));
}

// Each pass calls Start again with another size and takes a fresh reference to the host it
// returns. The positions are read from the live widgets, so the checks hold for whatever layout
// that size produces.
TEST_F(HostTest, OpensMaximisedWithTheVersionClearOfTheCornerPicture) {
    for (const QSize size : {QSize(1024, 768), QSize(800, 600), QSize(1280, 800)}) {
        TFormMain& h = Start(size.width(), size.height());
        EXPECT_TRUE(h.windowState() & Qt::WindowMaximized);
        // The version stands on the top edge, left of the top-right corner picture.
        const QRect version = h.Panel1->geometry();
        const QRect corner = h.ImageWaku[2]->geometry();
        EXPECT_EQ(h.Panel1->Caption(), QStringLiteral("Ver.1.4.0"));
        EXPECT_FALSE(version.intersects(corner)) << size.width();
        // QRect::right() is the last column inside the rectangle, so this alone would let the two
        // share one column; the intersects check excludes that. This one in turn catches a version
        // label that clears the picture only by standing above or below it.
        EXPECT_LE(version.right(), corner.left());
        EXPECT_GE(version.left(), h.ImageWaku[0]->geometry().right());
        // The geometry checks say nothing about clipped text, so the caption is also measured in
        // the label's own font against its width.
        EXPECT_LE(QFontMetrics(h.Panel1->font()).horizontalAdvance(h.Panel1->Caption()),
                  version.width());
        const QString grab = qEnvironmentVariable("SOLVANE_PNG_DIR");
        // A picture is written only when the variable names a folder, and only for one of the
        // three sizes; an ordinary run leaves no file.
        if (!grab.isEmpty() && size == QSize(1024, 768))
            h.grab().save(QDir(grab).filePath(QStringLiteral("holm-host.png")));
    }
}

TEST_F(HostTest, MissingContentShowsTheFatalErrorNamingTheFileAndCloses) {
    // The folder has to go before Start, because the content is looked for during start-up.
    std::filesystem::remove_all("sysdata/reibun");
    TFormMain& h = Start();
    // ASSERT rather than EXPECT: the lines below read the last box, which must exist.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("致命的エラー"));
    EXPECT_TRUE(boxes.Last().text.startsWith(
        QStringLiteral("アプリケーションが壊れています。\n再インストールする必要があります。")));
    // Named by its full path, wherever HOLM was started from.
    EXPECT_TRUE(boxes.Last().text.contains(QDir::currentPath() +
                                           QStringLiteral("/sysdata/reibun/index.txt")))
        << boxes.Last().text.toStdString();
    EXPECT_FALSE(boxes.Last().text.contains(QStringLiteral("./sysdata")));
    EXPECT_TRUE(h.StartFailed());
    // StartFailed is already true before this call, while the window is expected to be gone only
    // after the pending events have run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.isVisible());
    EXPECT_EQ(h.CurrentScreen, nullptr);
}

// One byte that is not CP932 text: the file is named, the store takes its
// built-in data (a reading-text list, which has none, starts empty), and the
// program starts.
TEST_F(HostTest, AContentFileThatIsNotCp932IsNamedAndTheProgramStarts) {
    std::string kotowaza = ReadAll("sysdata/kotowaza.txt");
    // The file must begin with the same "1" that opens the built-in list. Once that byte is
    // spoilt, finding "1" in Texts[0] further down can only come from the built-in data, not from
    // the file.
    ASSERT_EQ(kotowaza.substr(0, 1), "1");
    kotowaza[0] = '\x81';  // a lead byte followed by a line end
    WriteAll("sysdata/kotowaza.txt", kotowaza);
    // The lead byte 0x81 stands before a carriage return, which cannot be the second byte of a
    // CP932 character, so the title line is undecodable.
    WriteAll("sysdata/reibun/index.txt", "title1\x81\r\n\r\n1.txt\r\n\r\n");
    TFormMain& h = Start();
    // Two files are damaged but one box is expected, so both paths are looked for in the same
    // message.
    ASSERT_EQ(boxes.Count(), 1u);
    const QString text = boxes.Last().text;
    const QString here = QDir::currentPath();
    EXPECT_TRUE(text.contains(here + QStringLiteral("/sysdata/kotowaza.txt")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(here + QStringLiteral("/sysdata/reibun/index.txt")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("./sysdata"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("組み込みのデータを使います")));
    EXPECT_EQ(boxes.Last().owner, &h);
    EXPECT_FALSE(h.StartFailed());
    EXPECT_NE(Current<TFormMenuMain>(), nullptr);
    ASSERT_EQ(h.DBMain.Kotowaza.Texts.size(), 1500u);
    EXPECT_EQ(h.DBMain.Kotowaza.Texts[0], "1") << "the built-in list";
    EXPECT_EQ(h.DBMain.Reibun.Count, 0);
    // The other reading-text list still has its two entries: a bad index empties only the list it
    // belongs to.
    EXPECT_EQ(h.DBMain.Dokusyo.Count, 2);
}

// The folder beside the program cannot be written: the results go to the
// user's own folder, and the user is told so once, when that happens.
TEST_F(HostTest, ResultsMovedToTheUsersFolderAreToldOnce) {
    namespace fs = std::filesystem;
    const std::string program = dir.path() + "/prog/";
    const std::string own = dir.path() + "/own/solvane/holm/";
    fs::create_directories(program);
    // A plain file takes the name the data folder needs, so the folder cannot be created there
    // whatever rights the user running the test has.
    WriteAll(program + "data", "not a folder");
    for (int start = 0; start < 2; ++start) {
        const DataFolder folder = ChooseDataFolder(program, own);
        EXPECT_EQ(folder.Base, own);
        // Both passes must choose the same base, but only pass 0 may report a move. In between,
        // the first host has written its user file into that folder.
        EXPECT_EQ(folder.MovedNow, start == 0);
        host = std::make_unique<TFormMain>(nullptr, folder.Base);
        // The refused path is handed over before show(), so that it is in place when the window
        // starts up and tells the user.
        if (folder.MovedNow) host->DataMovedFrom = folder.Refused;
        host->show();
        QCoreApplication::sendPostedEvents();
        ASSERT_NE(Current<TFormMenuMain>(), nullptr);
        EXPECT_TRUE(fs::exists(own + "data/999999/US999999.dat"));
        if (start == 0) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_TRUE(boxes.Last().text.contains(QString::fromStdString(program + "data")));
            EXPECT_TRUE(boxes.Last().text.contains(QString::fromStdString(own + "data/999999/")))
                << boxes.Last().text.toStdString();
        }
        // The host is destroyed inside the loop, so the second start knows only what the first one
        // left on disk.
        host.reset();
    }
    // The boxes are not cleared between the passes, so a total of 1 means the second start told
    // nothing.
    EXPECT_EQ(boxes.Count(), 1u);
}

// Three starts share one user file: the first makes a sound one, the second meets it cut short and
// repairs it, the third must find nothing wrong. Each host is destroyed before the file is read or
// changed, so that no live host can write over it.
TEST_F(HostTest, ACutUserFileIsKeptAsideAndReplacedByASoundOneAtTheStartThatTellsIt) {
    const std::string path = "data/999999/US999999.dat";
    Start();
    // This birthday is the mark looked for after the last start, to show that the profile outlived
    // the damage.
    host->DBMain.User.SetBirthday(1950, 4, 2);
    ASSERT_EQ(host->DBMain.User.SaveUser(), 0);
    host.reset();
    const std::string sound = ReadAll(path);
    ASSERT_EQ(sound.size(), 2863u);
    // The cut falls after the first 1028 bytes, which are compared again below, and drops the last
    // 1363 of the 2863. With a cut before byte 1028 that comparison could not hold.
    const std::string cut = sound.substr(0, 1500);  // in the middle of a block
    WriteAll(path, cut);
    boxes.Clear();

    Start();
    ASSERT_EQ(boxes.Count(), 1u);
    const QString told = boxes.Last().text;
    EXPECT_TRUE(told.contains(QStringLiteral("壊れていました"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("新しいファイルを作りました"))) << told.toStdString();
    // the reason that fits a cut, not one of a file written over
    EXPECT_TRUE(told.contains(QStringLiteral("途中で切れていました"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("上書き"))) << told.toStdString();
    // Taken as a copy, because the path is still needed after the host that owns the original has
    // been reset.
    const std::string kept = host->DBMain.User.DamagedCopyPath;
    ASSERT_FALSE(kept.empty());
    // both by their full paths
    EXPECT_TRUE(told.contains(QString::fromStdString(FullPath(kept)))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(FullPath(path)))) << told.toStdString();
    EXPECT_NE(Current<TFormMenuMain>(), nullptr);
    host.reset();
    EXPECT_EQ(ReadAll(kept), cut);
    const std::string repaired = ReadAll(path);
    ASSERT_EQ(repaired.size(), 2863u);
    EXPECT_EQ(repaired.substr(0, 1028), sound.substr(0, 1028));  // the profile was read whole

    Start();
    // Still the one box from the second start, as the count was not cleared before this one.
    EXPECT_EQ(boxes.Count(), 1u);  // a sound file: nothing more to tell
    EXPECT_EQ(host->DBMain.User.BirthYear(), 1950);
}

TEST_F(HostTest, MenusLeadToScreensAndBackToTheirParents) {
    TFormMain& h = Start();
    Click(Current<TFormMenuMain>()->LabelButtonMenu1);
    ASSERT_NE(Current<TFormMenuPlay>(), nullptr);
    EXPECT_EQ(h.PanelMainTitle->Caption(), QStringLiteral("【トレーニング】 メニュー"));
    EXPECT_EQ(h.LabelButtonFunc->Caption(), QStringLiteral("戻る"));

    Click(Current<TFormMenuPlay>()->MenuButtons[0]);  // クリック１２３
    ASSERT_NE(Current<TFormPlayClick123>(), nullptr);
    EXPECT_EQ(h.PanelMainTitle->Caption(), QStringLiteral("【クリック１２３】 トレーニング"));

    h.Command(2);  // a main-menu tag while a training is shown
    EXPECT_NE(Current<TFormPlayClick123>(), nullptr);

    // The same button goes back one level for each click: from the training to the training menu,
    // then from there to the main menu.
    Click(h.LabelButtonFunc);
    EXPECT_NE(Current<TFormMenuPlay>(), nullptr);
    Click(h.LabelButtonFunc);
    EXPECT_NE(Current<TFormMenuMain>(), nullptr);

    Click(Current<TFormMenuMain>()->LabelButtonMenu2);
    ASSERT_NE(Current<TFormSeiseki>(), nullptr);
    EXPECT_FALSE(h.LabelButtonFunc->isVisible()) << "the results screen has its own 戻る";
    Click(Current<TFormSeiseki>()->LabelButtonExit);
    EXPECT_NE(Current<TFormMenuMain>(), nullptr);

    h.Command(3);  // the hidden profile button's tag still opens it
    EXPECT_NE(Current<TFormUserSetting>(), nullptr);
}

TEST_F(HostTest, TrainingsNotInThisBuildOpenNothing) {
    TFormMain& h = Start();
    h.Command(1);
    // The pointer is kept so that the checks below ask for the very same screen object; a menu
    // closed and built anew would not pass for one left alone.
    TFormBase* menu = h.CurrentScreen;
    ASSERT_NE(Current<TFormMenuPlay>(), nullptr);
    for (int tag : {7, 99}) {
        h.Command(tag);
        EXPECT_EQ(h.CurrentScreen, menu) << "tag " << tag;
    }
    // Neither number has a row in the screen table. The request must leave both the screen and its
    // title untouched, not end with an empty window.
    h.ShowScreen(26);
    h.ShowScreen(-3);
    EXPECT_EQ(h.CurrentScreen, menu);
    EXPECT_EQ(h.PanelMainTitle->Caption(), QStringLiteral("【トレーニング】 メニュー"));
}

TEST_F(HostTest, FunctionButtonFollowsTheScreensRequests) {
    TFormMain& h = Start();
    h.SetFunctionButton(1, HC_BACK, QStringLiteral("x"));  // only index 0 is the host's
    EXPECT_EQ(h.LabelButtonFunc->Caption(), QStringLiteral("終了"));
    // Command 0 hides the button even though a caption comes with it; a later call with a real
    // command shows it again.
    h.SetFunctionButton(0, 0, QStringLiteral("戻る"));
    EXPECT_FALSE(h.LabelButtonFunc->isVisible());
    h.SetFunctionButton(0, HC_BACK, QStringLiteral("戻る"));
    EXPECT_TRUE(h.LabelButtonFunc->isVisible());
    EXPECT_EQ(h.LabelButtonFunc->Tag, HC_BACK);
    // The text is added behind the title of the current screen and does not replace it.
    h.ShowTitle(QStringLiteral("　　[x]"));
    EXPECT_EQ(h.PanelMainTitle->Caption(), QStringLiteral("【メイン】 メニュー　　[x]"));
}

TEST_F(HostTest, ExitClosesTheWindow) {
    TFormMain& h = Start();
    Click(h.LabelButtonFunc);
    EXPECT_FALSE(h.isVisible());
}

TEST_F(HostTest, AtTheReferenceSizeNothingIsRescaled) {
    TFormMain& h = Start(1024, 768);
    EXPECT_EQ(h.PanelMainClient->size(), QSize(924, 628));
    // The same tag is sent twice because its meaning depends on the screen shown: the main menu
    // opens the training menu, which then opens its first training.
    h.Command(1);
    h.Command(1);
    ASSERT_NE(Current<TFormPlayClick123>(), nullptr);
    EXPECT_EQ(h.CurrentScreen->geometry(), QRect(0, 0, 924, 628));
    // The button is centred across the page: 362 + 200 / 2 = 462, half of 924.
    EXPECT_EQ(Current<TFormPlayClick123>()->LabelButtonStart->geometry(), QRect(362, 336, 200, 80));
}

TEST_F(HostTest, OtherSizesLetterBoxTrainingsAndMenusAlike) {
    TFormMain& h = Start(1280, 800);
    const QSize panel = h.PanelMainClient->size();
    // The menus stand centred as the training pages do, not at the left.
    for (const int menu : {0, 1}) {
        SCOPED_TRACE(menu);
        const QRect m = h.CurrentScreen->geometry();
        EXPECT_EQ(m.height(), panel.height());
        // The page takes the full height and derives its width from the 924 to 628 shape. Widths
        // are whole pixels, so the ratio can only be near.
        EXPECT_NEAR(static_cast<double>(m.width()) / m.height(), 924.0 / 628.0, 0.01);
        EXPECT_EQ(m.x(), (panel.width() - m.width()) / 2);
        h.Command(1);  // the training menu, then its first training
    }
    QWidget* s = h.CurrentScreen;
    ASSERT_NE(Current<TFormPlayClick123>(), nullptr);
    EXPECT_EQ(s->height(), panel.height());
    EXPECT_NEAR(static_cast<double>(s->width()) / s->height(), 924.0 / 628.0, 0.01);
    EXPECT_EQ(s->x(), (panel.width() - s->width()) / 2);
    // The screen's controls grew with it.
    EXPECT_NEAR(Current<TFormPlayClick123>()->LabelButtonStart->width(), 200.0 * s->height() / 628,
                2.0);

    // The open window is resized instead of started anew, so a screen already enlarged has to
    // shrink back to the design size, controls included.
    h.resize(1024, 768);
    EXPECT_EQ(h.CurrentScreen->height(), 628);
    EXPECT_NEAR(h.CurrentScreen->width(), 924, 1) << "the fit truncates";
    EXPECT_NEAR(Current<TFormPlayClick123>()->LabelButtonStart->width(), 200, 2);

    // Pictures of both menus at both sizes, to look at (SOLVANE_PNG_DIR).
    const QString grabs = qEnvironmentVariable("SOLVANE_PNG_DIR");
    for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
        // Leaves before the first resize when no folder is given, so an ordinary run does no extra
        // work.
        if (grabs.isEmpty()) break;
        h.resize(size);
        h.ShowScreen(SK_MENU_MAIN);
        h.grab().save(QStringLiteral("%1/holm-menu-main-%2x%3.png")
                          .arg(grabs)
                          .arg(size.width())
                          .arg(size.height()));
        h.ShowScreen(SK_MENU_PLAY);
        h.grab().save(QStringLiteral("%1/holm-menu-play-%2x%3.png")
                          .arg(grabs)
                          .arg(size.width())
                          .arg(size.height()));
    }
}
