// The main window and the client's entry: function buttons, confirmation,
// exit gesture, the single-instance rule and the start-up failures.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "client/Cconfig.h"
#include "client/Dbmain.h"
#include "client/Ldupcheck.h"
#include "client/Winmain.h"
#include "client/_formmain.h"
#include "client/components/Image.h"
#include "client/components/Panel.h"
#include "client/components/_framecheck.h"
#include "client/components/_frameinputalpha.h"
#include "core_helpers.h"
#include "core_testscreens.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxLook.h"
#include "platform/NamedMutex.h"
#include "tests/support/JapaneseTexts.h"
#include "tests/support/OtherAccounts.h"

using namespace client;
using coretest::Click;
using coretest::ScopedTestScreens;
using coretest::TestScreen;

namespace {
// Scales v by m / d, rounded to the nearest for positive input. The product is formed in 64 bits
// so that it can't overflow before the division: 50 * 800 / 768 is 52.08 and gives 52.
int MulDivForTest(int v, int m, int d) { return int((static_cast<long long>(v) * m + d / 2) / d); }
}  // namespace

class MainWindow : public ::testing::Test {
protected:
    // The stub screens are registered before the window is built, because the window opens Login
    // by name. The member order below secures this, and also that the window is destroyed while
    // the stubs are still registered.
    MainWindow() : screens({"Login", "MenuUser"}) {
        main.show();
        QApplication::processEvents();
    }
    // The cast is unchecked and holds because the registered factories make test screens. The
    // result is the window's direct child, even when that child has opened a screen of its own.
    TestScreen* Login() { return static_cast<TestScreen*>(main.ChildScreen.Screen()); }
    // The corners are widgets of different classes, so they are passed as QObject and cast back
    // here; whatever is passed must be a widget.
    void Corner(QObject* w) { Click(static_cast<QWidget*>(w)); }

    ScopedTestScreens screens;
    TFormMain main;
};

TEST_F(MainWindow, OpensTheLoginScreenIntoTheClientPanel) {
    ASSERT_NE(Login(), nullptr);
    EXPECT_EQ(Login()->parentWidget(), main.PanelMainClient);
    EXPECT_EQ(main.PanelMainTitle->Caption(), QStringLiteral("Login"));
    EXPECT_EQ(main.TimerDBLoad->interval(), 10);
    EXPECT_TRUE(main.LabelButtonFuncEx->isHidden());
    EXPECT_EQ(main.LabelButtonFunc->Caption(), QStringLiteral("終了"));
    EXPECT_EQ(main.PanelVersion->Caption(), QStringLiteral("Ver.1.5.0"));
    // The handler is called directly, so the test doesn't depend on when the event loop fires it.
    // It has to stop its own timer, or loading would be started again and again.
    main.TimerDBLoadTimer();
    EXPECT_FALSE(main.TimerDBLoad->isActive());
    // The login screen keeps its design aspect ratio inside the panel.
    const QRect g = Login()->geometry();
    const QSize panel = main.PanelMainClient->size();
    // Fitting by aspect ratio fills one side of the panel exactly. In a panel of 1000 x 600 the
    // height is the limit and the width becomes 883; the tolerance below leaves room for such
    // rounding to whole pixels.
    EXPECT_TRUE(g.width() == panel.width() || g.height() == panel.height());
    EXPECT_NEAR(double(g.width()) / g.height(), 924.0 / 628.0, 0.01);
}

TEST_F(MainWindow, FunctionButtonsFollowTheirCommand) {
    // The command decides visibility, not the caption: CMD_NONE hides the button although a text
    // is given. Index 0 addresses LabelButtonFunc, any other index LabelButtonFuncEx.
    Login()->SetFunctionButton(0, CMD_NONE, QStringLiteral("終了"));
    EXPECT_TRUE(main.LabelButtonFunc->isHidden());
    Login()->SetFunctionButton(1, CMD_BACK, QStringLiteral("戻る"));
    EXPECT_FALSE(main.LabelButtonFuncEx->isHidden());
    EXPECT_EQ(main.LabelButtonFuncEx->Caption(), QStringLiteral("戻る"));
    EXPECT_EQ(main.LabelButtonFuncEx->Tag, CMD_BACK);
    Login()->SetFunctionButton(7, CMD_TEACH_END, QStringLiteral("終わり"));  // any other index
    EXPECT_EQ(main.LabelButtonFuncEx->Tag, CMD_TEACH_END);
    Login()->SetTitle(QStringLiteral("ログイン"));
    EXPECT_EQ(main.PanelMainTitle->Caption(), QStringLiteral("ログイン"));

    Click(main.LabelButtonFuncEx);  // 10 goes straight down the chain
    EXPECT_EQ(Login()->Commands, (std::vector<int>{CMD_TEACH_END}));
    EXPECT_TRUE(main.FrameCheck1->isHidden());
}

TEST_F(MainWindow, ConfirmedBackConfirmSendsBackAndNoSendsCancel) {
    // The menu is opened below Login and not below the window, which makes a chain of window,
    // Login and menu. Titles, buttons and commands must then work from the innermost screen.
    ASSERT_TRUE(Login()->ChildScreen.OpenScreen(Login(), main.PanelMainClient,
                                                QStringLiteral("MenuUser"), false));
    // Login is hidden by hand here, so that its return after the menu closes can be observed.
    Login()->hide();
    auto* menu = static_cast<TestScreen*>(Login()->ChildScreen.Screen());
    // Prompt 0 is the question for going back and prompt 1 the one for going on; the command on
    // the button selects between them.
    menu->SetConfirmText(0, QStringLiteral("戻りますか？"));
    menu->SetConfirmText(1, QStringLiteral("次へ進みますか？"));
    menu->SetFunctionButton(0, CMD_BACK_CONFIRM, QStringLiteral("戻る"));

    Click(main.LabelButtonFunc);
    EXPECT_FALSE(main.FrameCheck1->isHidden());
    EXPECT_EQ(main.FrameCheck1->LabelCheck->Caption(), QStringLiteral("戻りますか？"));
    // The Yes button carries the command that a confirmation will send. The asking command is
    // already replaced by the plain CMD_BACK at this point.
    EXPECT_EQ(main.FrameCheck1->LabelButtonYes->Tag, CMD_BACK);
    Click(main.FrameCheck1->LabelButtonNo);
    EXPECT_TRUE(main.FrameCheck1->isHidden());
    // A refusal is reported to the screen too, as CMD_CANCEL, so the screen can take up where it
    // was. Nothing is closed.
    EXPECT_EQ(menu->Commands, (std::vector<int>{CMD_CANCEL}));

    menu->SetFunctionButton(0, CMD_NEXT_TRAINING, QStringLiteral("次へ"));
    Click(main.LabelButtonFunc);
    EXPECT_EQ(main.FrameCheck1->LabelCheck->Caption(), QStringLiteral("次へ進みますか？"));
    Click(main.FrameCheck1->LabelButtonYes);
    // The list keeps growing over the test, so the earlier cancel is still its first entry.
    // CMD_NEXT_TRAINING reaches the screen unchanged once confirmed.
    EXPECT_EQ(menu->Commands, (std::vector<int>{CMD_CANCEL, CMD_NEXT_TRAINING}));

    menu->SetFunctionButton(0, CMD_BACK_CONFIRM, QStringLiteral("戻る"));
    Click(main.LabelButtonFunc);
    Click(main.FrameCheck1->LabelButtonYes);
    EXPECT_EQ(menu->Commands.size(), 2u);  // 13 itself never reaches a screen
    // The menu pointer is last used before this line. Once events have run the menu is closed, and
    // the pointer must not be touched again.
    QApplication::processEvents();
    EXPECT_EQ(Login()->ChildScreen.Screen(), nullptr);  // CMD_BACK closed the menu
    EXPECT_FALSE(Login()->isHidden());
    EXPECT_EQ(main.PanelMainTitle->Caption(), QStringLiteral("Login"));
}

TEST_F(MainWindow, AbortAsksWithPromptZero) {
    Login()->SetConfirmText(0, QStringLiteral("中止しますか？"));
    Login()->SetFunctionButton(0, CMD_ABORT, QStringLiteral("中止"));
    Click(main.LabelButtonFunc);
    EXPECT_EQ(main.FrameCheck1->LabelCheck->Caption(), QStringLiteral("中止しますか？"));
    Click(main.FrameCheck1->LabelButtonYes);
    // Unlike the confirmed back command, an abort is delivered under its own number after Yes.
    EXPECT_EQ(Login()->Commands, (std::vector<int>{CMD_ABORT}));
}

TEST_F(MainWindow, ExitButtonClosesTheMainWindow) {
    // The exit command is what the button carries from the start. One click closes the window, so
    // no question stands between.
    EXPECT_EQ(main.LabelButtonFunc->Tag, CMD_EXIT);
    Click(main.LabelButtonFunc);
    EXPECT_FALSE(main.isVisible());
}

TEST_F(MainWindow, FourCornersInOrderCloseTheClient) {
    // The first corner starts the time limit of 10000 milliseconds; the remaining three must
    // follow in the order top right, bottom right, bottom left.
    Corner(main.ImageWaku1);
    EXPECT_TRUE(main.TimerMagic->isActive());
    EXPECT_EQ(main.TimerMagic->interval(), 10000);
    Corner(main.PanelVersion);  // stands for the top right corner too
    Corner(main.ImageWaku8);
    // Three corners are counted and the window is still open, so only the fourth touch closes it.
    EXPECT_EQ(main.ExitGestureCount, 3);
    EXPECT_TRUE(main.isVisible());
    Corner(main.ImageWaku6);
    EXPECT_FALSE(main.isVisible());
}

TEST_F(MainWindow, WrongCornerResetsAndALateFourthTouchDoesNotClose) {
    Corner(main.ImageWaku1);
    Corner(main.ImageWaku3);
    // Skipping the third corner clears the count and also stops the timer; a timer left running
    // could cut short the next attempt.
    Corner(main.ImageWaku6);  // 1, 2, 4: reset
    EXPECT_EQ(main.ExitGestureCount, 0);
    EXPECT_FALSE(main.TimerMagic->isActive());

    Corner(main.ImageWaku1);
    Corner(main.ImageWaku3);
    Corner(main.ImageWaku8);
    // The timeout handler is called by hand to spare the wait. It drops the three corners already
    // counted, so the last corner arrives with a count of 0 and can't begin a gesture, which
    // starts at ImageWaku1 alone.
    main.TimerMagicTimer();  // ten seconds have passed
    EXPECT_EQ(main.ExitGestureCount, 0);
    Corner(main.ImageWaku6);
    EXPECT_EQ(main.ExitGestureCount, 0);
    EXPECT_TRUE(main.isVisible());
}

TEST_F(MainWindow, GestureDoesNothingWhileAnotherScreenIsShown) {
    // Hiding Login stands for a deeper screen covering it. With Login hidden even the first corner
    // isn't counted, so a user in the middle of an exercise can't close the client this way.
    Login()->hide();
    for (QObject* c :
         {static_cast<QObject*>(main.ImageWaku1), static_cast<QObject*>(main.ImageWaku3),
          static_cast<QObject*>(main.ImageWaku8), static_cast<QObject*>(main.ImageWaku6)})
        Corner(c);
    EXPECT_EQ(main.ExitGestureCount, 0);
    EXPECT_TRUE(main.isVisible());
}

TEST_F(MainWindow, ResizeToTheSameSizeRescalesNothing) {
    // A maximised window takes its size from the screen, so that state is removed before a fixed
    // size is set.
    main.setWindowState(Qt::WindowNoState);
    main.resize(1200, 700);
    QApplication::processEvents();
    // Geometry and fonts are noted after the events of the first resize have been handled. Scaling
    // the already scaled values once more would show as a difference here.
    const QRect button = main.LabelButtonFunc->geometry();
    const int font = main.PanelMainTitle->font().pixelSize();
    const QRect login = Login()->geometry();
    main.resize(1200, 700);
    QApplication::processEvents();
    EXPECT_EQ(main.LabelButtonFunc->geometry(), button);
    EXPECT_EQ(main.PanelMainTitle->font().pixelSize(), font);
    EXPECT_EQ(Login()->geometry(), login);
}

// The main window maximised on a screen of the size the platform gives
// (CTest runs this with 1024 x 768 and 1280 x 800 screens) and saved as PNG.
TEST(MainWindowPicture, MaximisedOnTheScreen) {
    // Without an output path there is nothing to save and no promise about the screen size, so the
    // test is skipped in an ordinary run.
    const QByteArray out = qgetenv("SOLVANE_PNG_OUT");
    if (out.isEmpty()) GTEST_SKIP() << "run by the picture tests with a sized screen";
    // This factory replaces the plain stub so that the picture shows filled controls. It is
    // registered by hand, which is why the test clears the factories itself at the end.
    client::RegisterScreen(QStringLiteral("Login"), [](QWidget* owner) {
        auto* screen = new TestScreen(owner, QStringLiteral("ログイン"));
        screen->Box->setGeometry(40, 20, 844, 60);
        screen->Box->SetCaption(QStringLiteral("IDとパスワードを入力してください"));
        auto* keys = new TFrameInputAlpha(screen);
        keys->move(50, 100);
        keys->SetText(QStringLiteral("yamada"));
        return screen;
    });
    TFormMain main;
    main.show();
    const QSize screen = main.screen()->availableGeometry().size();
    // Maximising is carried out by the window system some time after show, so the test waits until
    // the window really has the available size before measuring.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.size() == screen; }));
    QApplication::processEvents();
    auto* login = main.ChildScreen.Screen();
    ASSERT_NE(login, nullptr);
    login->SetFunctionButton(1, CMD_BACK, QStringLiteral("戻る"));
    EXPECT_TRUE(main.grab().save(QString::fromLocal8Bit(out)));

    // Edges at their scaled thickness, buttons inside the frame, the login
    // screen inside the client panel.
    const int edge = MulDivForTest(50, screen.height(), 768);
    EXPECT_EQ(main.PanelTop->height(), edge);
    // QRect's bottom and right name the last pixel inside the rectangle, so a part that touches
    // the screen edge ends at the size minus one.
    EXPECT_EQ(main.PanelBottom->geometry().bottom(), screen.height() - 1);
    EXPECT_EQ(main.ImageWaku8->geometry().right(), screen.width() - 1);
    EXPECT_LE(main.LabelButtonFunc->geometry().right(), main.ImageWaku8->x());
    EXPECT_GE(main.LabelButtonFuncEx->x(), main.ImageWaku6->width());
    EXPECT_LE(login->geometry().right(), main.PanelMainClient->width() - 1);
    EXPECT_LE(login->geometry().bottom(), main.PanelMainClient->height() - 1);
    client::ClearScreenFactories();
}

// The entry runs in this process, in a fresh working directory.
class Entry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        old = QDir::currentPath();
        // The client looks for its settings, content and database relative to the working
        // directory. An empty one keeps the tests independent of each other and of the files
        // around the build.
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        // The directory is left before the fixture deletes it. The database object and the screen
        // factories outlive a single test, so both are dropped here and the next test starts with
        // fresh ones.
        QDir::setCurrent(old);
        CDBMain::Release();
        ClearScreenFactories();
    }
    static int Run() {
        // WinMain gets an ordinary argument list: a writable program name and a closing null
        // pointer. Its return value is the exit code the tests compare.
        char name[] = "ZENTClient";
        char* argv[] = {name, nullptr};
        return WinMain(1, argv);
    }
    QTemporaryDir dir;
    QString old;
    // Boxes are recorded and not shown, so a run that reports something doesn't wait for a click.
    platform::ScopedMessageBoxRecorder boxes;
};

// A lock folder that cannot be used is told with its name and why; the client does not start.
TEST_F(Entry, AnUnusableLockFolderIsToldAsSuch) {
    const QByteArray saved = qgetenv("SOLVANE_LOCK_DIR");
    const QString locks = dir.filePath(QStringLiteral("locks"));
    ASSERT_TRUE(QDir().mkdir(locks));
    // Qt keeps permissions as one hexadecimal digit each for owner, user, group and others. 0x7777
    // therefore means what chmod calls 0777, a folder that other accounts can write to.
    ASSERT_TRUE(QFile::setPermissions(locks, QFileDevice::Permissions(0x7777)));
    qputenv("SOLVANE_LOCK_DIR", locks.toLocal8Bit());
    EXPECT_EQ(Run(), 0);
    // The variable is restored before the first assertion, so a failure below can't leave the
    // later tests with this lock folder.
    qputenv("SOLVANE_LOCK_DIR", saved);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("「") + locks + QStringLiteral("」")))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("他のアカウントも書き込める")));
    // The two causes must not be mixed up: speaking of a double start would send the user looking
    // for a program that isn't running.
    EXPECT_FALSE(boxes.Last().text.contains(QStringLiteral("二重起動")));
}

TEST_F(Entry, HolderOfTheSameNameBlocksTheClient) {
    // A stand-alone trainer (any process) holding "Tessaly Solvane".
    QProcess holder;
    holder.start(QStringLiteral(LOCK_HELPER_PATH),
                 {QStringLiteral("Tessaly Solvane"), QStringLiteral("hold")});
    // The helper reports only after it has the lock. Without waiting for its line, the client
    // could take the lock first and the test would prove nothing.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

    // A refused start ends with 0, since nothing is broken; damaged content ends with 1.
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    // The lock's sentence, then the program that holds it, by the name it wrote.
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("アプリケーションを二重起動できません.\n\n起動しているプログラム：") +
                  QFileInfo(QStringLiteral(LOCK_HELPER_PATH)).fileName() +
                  QStringLiteral(
                      "\nトレーニングソフトを使うには、先にそのプログラムを終了してください。"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("ソルネ"));
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Warning);
    // No main window may have been built. The emptiness check comes first because constFirst needs
    // at least one element.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                QApplication::topLevelWidgets().constFirst()->objectName() != "FormMain");
    // Closing the helper's input is its sign to end. Waiting for that frees the name for the tests
    // that follow.
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
}

namespace {

// Whether some process holds an flock on the file (read from /proc/locks).
bool LockIsHeld(const std::string& path) {
    struct stat st {};
    // A lock file that doesn't exist yet counts as not held, so callers can poll while a client is
    // still starting.
    if (stat(path.c_str(), &st) != 0) return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    // The kernel lists the file as device numbers and inode joined by colons, followed by a blank.
    // Including both marks makes the match exact: searching for 42 doesn't hit 1424 or 421.
    const QByteArray inode = ":" + QByteArray::number(qulonglong(st.st_ino)) + " ";
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (line.contains("FLOCK") && line.contains(inode)) return true;
    return false;
}

// Whether the program holding the lock has written its name beside it (just after it took the
// lock, so a start refused at once may still read the name an earlier holder left).
bool HolderNamed(const std::string& lock, const char* program) {
    // The five characters cut off are ".lock", so "x.lock" leads to "x.holder" in the same folder.
    // The whole content must equal the program's name, so a half-written file doesn't count.
    QFile holder(QString::fromStdString(lock.substr(0, lock.size() - 5) + ".holder"));
    return holder.open(QIODevice::ReadOnly) && holder.readAll() == program;
}

}  // namespace

TEST_F(Entry, SecondClientWhileOneRunsIsRefused) {
    QProcess first;
    first.setWorkingDirectory(dir.path());
    // The first client has to be a process of its own; the second one then runs inside the test,
    // where its box can be recorded.
    first.start(QStringLiteral(ZENTCLIENT_PATH), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The temporary object serves only to learn where the lock file lies.
    const std::string lock = platform::NamedMutex(ClientMutexName).LockFilePath();
    bool held = false;
    // At most 500 rounds of 20 milliseconds, about ten seconds. The loop also ends when the client
    // dies early, and the assertion then prints what it wrote to its error output.
    for (int i = 0; i < 500 && !held && first.state() == QProcess::Running; ++i) {
        first.waitForFinished(20);  // lets the first client come up
        held = LockIsHeld(lock);
    }
    ASSERT_TRUE(held) << first.readAllStandardError().toStdString();
    // Holding the lock isn't enough: the expected box names the holder, and that name is written a
    // moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return HolderNamed(lock, "ZENTClient"); }, 10000));

    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("アプリケーションを二重起動できません."
                             "\n\nトレーニングソフト（ZENTClient）はすでに起動し"
                             "ています。起動しているトレーニングソフトをお使いください。"));
    // The first client would go on running, so it is killed. The system releases a file lock when
    // the process holding it ends.
    first.kill();
    first.waitForFinished(10000);
}

// The lock is the account's: two accounts (two runtime folders) each run a
// client, while within one account a second client and the stand-alone trainer
// are refused, and a running trainer refuses the client.
TEST_F(Entry, EachAccountRunsOneClientOrTrainer) {
    // An account is imitated by a runtime folder of its own, so no second user is needed. What
    // separates the accounts is the path of the lock file below that folder.
    QTemporaryDir accountA, accountB;
    const QByteArray savedLocks = qgetenv("SOLVANE_LOCK_DIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    auto lockOf = [](const QTemporaryDir& account) {
        // The blank in the lock's name appears as %20 in the file name, so the path has to be
        // written that way here.
        return account.path().toStdString() + "/solvane/Tessaly%20Solvane.lock";
    };
    auto start = [&](QProcess& p, const QString& program, const QTemporaryDir& account,
                     const QString& work, const QString& log) {
        QDir().mkpath(work);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test run's own lock folder would take both accounts to the same lock, so the
        // variable is removed and the runtime folder decides.
        env.remove(QStringLiteral("SOLVANE_LOCK_DIR"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), account.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A trainer's boxes go to a file; a client waits at its first box, holding its lock.
        if (!log.isEmpty()) env.insert(QStringLiteral("SOLVANE_MESSAGE_BOX_LOG"), log);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work);
        p.start(program, {});
        return p.waitForStarted(10000);
    };
    // Polls for up to 1500 rounds of 20 milliseconds, about 30 seconds, and gives up at once if
    // the process has ended. waitForFinished doubles as the pause and keeps the process state
    // current.
    auto waitHeld = [](QProcess& p, const std::string& lock) {
        for (int i = 0; i < 1500 && p.state() == QProcess::Running; ++i) {
            if (LockIsHeld(lock)) return true;
            p.waitForFinished(20);
        }
        return false;
    };
    auto inProcessClient = [&](const QTemporaryDir& account) {
        // The client run in this process reads the same environment as the test, so both variables
        // are switched for the duration of the run and restored before the result is looked at.
        qunsetenv("SOLVANE_LOCK_DIR");
        qputenv("XDG_RUNTIME_DIR", account.path().toLocal8Bit());
        const int code = Run();
        qputenv("SOLVANE_LOCK_DIR", savedLocks);
        // An unset variable is read as empty. It has to be removed again, since setting it to an
        // empty text would not be the same state.
        if (savedRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
        return code;
    };
    const QString logs = dir.filePath(QStringLiteral("boxes-"));

    QProcess clientA, clientB;
    ASSERT_TRUE(start(clientA, QStringLiteral(ZENTCLIENT_PATH), accountA, dir.filePath("a"), {}));
    // The client of account A must hold its lock before B starts; B's success then shows that the
    // two locks are independent.
    ASSERT_TRUE(waitHeld(clientA, lockOf(accountA)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return HolderNamed(lockOf(accountA), "ZENTClient"); }, 10000));
    ASSERT_TRUE(start(clientB, QStringLiteral(ZENTCLIENT_PATH), accountB, dir.filePath("b"), {}));
    EXPECT_TRUE(waitHeld(clientB, lockOf(accountB))) << "another account's client does not block";

    // Both clients are running now, yet the refusal comes from A's lock alone, because only A's
    // runtime folder is set for this run.
    EXPECT_EQ(inProcessClient(accountA), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("アプリケーションを二重起動できません."
                             "\n\nトレーニングソフト（ZENTClient）はすでに起動し"
                             "ています。起動しているトレーニングソフトをお使いください。"));

    QProcess trainer;
    ASSERT_TRUE(start(trainer, QStringLiteral(HOLM_PATH), accountA, dir.filePath("h"), logs + "h"));
    // The refused trainer ends by itself. Its exit code is 1, unlike the client's 0 in the same
    // situation, and its message is read from the log file given at its start.
    ASSERT_TRUE(trainer.waitForFinished(30000));
    EXPECT_EQ(trainer.exitCode(), 1);
    QFile told(logs + "h");
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(told.readAll()).contains(QStringLiteral("二重起動できません")));

    // The trainer of account B, once its client has ended, refuses that client.
    clientB.kill();
    // The wait makes sure that B's lock is free before its trainer tries to take it.
    clientB.waitForFinished(10000);
    const QString holmWork = dir.filePath(QStringLiteral("hb"));
    QDir().mkpath(holmWork + "/prog");
    ASSERT_TRUE(QFile::copy(QStringLiteral(HOLM_PATH), holmWork + "/prog/HOLM"));
    // This trainer has to get as far as holding the lock and staying up, so it receives a working
    // folder with its data. The common data goes first and creates sysdata; the trainer's own
    // files are then copied into it and replace any of the same name.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                {QStringLiteral("-r"),
                                 QStringLiteral(SOLVANE_RESOURCES_DIR "/sysdata"), holmWork}),
              0);
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("cp"),
                  {QStringLiteral("-r"), QStringLiteral(SOLVANE_RESOURCES_DIR "/holm/sysdata/."),
                   holmWork + "/sysdata/"}),
              0);
    QProcess trainerB;
    ASSERT_TRUE(start(trainerB, holmWork + "/prog/HOLM", accountB, holmWork, logs + "hb"));
    ASSERT_TRUE(waitHeld(trainerB, lockOf(accountB)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return HolderNamed(lockOf(accountB), "HOLM"); }, 10000));
    // The earlier refusal is still recorded; clearing it lets the count of one speak for this run
    // alone.
    boxes.Clear();
    EXPECT_EQ(inProcessClient(accountB), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    // Beside HOLM the client names it, and what to do.
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("アプリケーションを二重起動できません.\n\nHOLM が起動しています。\n"
                             "トレーニングソフトを使うには、先に HOLM を終了してください。"));

    // Both processes are still alive and must be gone before their runtime and working folders are
    // deleted.
    for (QProcess* p : {&clientA, &trainerB}) {
        p->kill();
        p->waitForFinished(10000);
    }
}

TEST_F(Entry, DamagedContentEndsWithCodeOneAndStillOpensTheTemplates) {
    int opened = 0;
    std::vector<int> loaded;
    // Run works with this same shared object, so the steps replaced here are the ones the start-up
    // carries out.
    CDBMain* main = CDBMain::Instance();
    main->LoadSteps = {[&] {
                           loaded.push_back(1);
                           return 0;
                       },
                       [&] {
                           loaded.push_back(2);
                           return 3;
                       },
                       [&] {
                           loaded.push_back(3);
                           return 0;
                       }};
    main->OpenFinger = [&] { ++opened; };
    EXPECT_EQ(Run(), 1);
    // A step that returns anything but 0 ends the loading: the second gives 3, so the third never
    // runs. The fingerprint templates are opened once all the same, and the exit code is 1, not
    // the 3 of the step.
    EXPECT_EQ(loaded, (std::vector<int>{1, 2}));
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(
        boxes.Last().text,
        QStringLiteral("アプリケーションが壊れています。\n再インストールする必要があります。"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("致命的エラー"));
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
    // The lock is free again.
    LDupCheck again;
    // Taking the lock again succeeds only if the failed run has let go of it.
    EXPECT_TRUE(again.Create(ClientMutexName));
}

TEST_F(Entry, ContentLoadsFromTheBuiltInTextsAndTheTemplatesOpen) {
    CDBMain* main = CDBMain::Instance();
    EXPECT_EQ(main->LoadSteps.size(), 7u);
    EXPECT_EQ(main->LoadAll(), 0);  // an empty working directory: the built-in texts serve
    EXPECT_TRUE(main->Finger.IsOpen());
}

TEST_F(Entry, AContentFileThatIsNotCp932IsNamedBeforeTheBuiltInDataServes) {
    QDir().mkpath(QStringLiteral("sysdata"));
    QFile bad(dir.filePath(QStringLiteral("sysdata/HyakuYaku.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // These bytes are not valid CP932 text, so the file is refused as a whole.
    bad.write("\xFF\xFE\r\n");
    bad.close();
    QFile hyaku(dir.filePath(QStringLiteral("sysdata/Hyaku.txt")));
    ASSERT_TRUE(hyaku.open(QIODevice::WriteOnly));
    // This second file is well formed by itself. It makes visible that the two belong together:
    // when one of them can't be used, the poems come from the built-in data as well.
    for (int i = 0; i < 1400; ++i) hyaku.write("a\r\n");
    hyaku.close();
    CDBMain* main = CDBMain::Instance();
    EXPECT_EQ(main->LoadAll(), 0);
    // Loading succeeds despite the bad file, so the box is the only sign of it. It has to be asked
    // for after LoadAll, which finds out which files are unusable.
    ReportContentFilesNotCp932();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("./sysdata/HyakuYaku.txt")));
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("組み込みのデータ")));
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Warning);
    EXPECT_NE(main->Hyaku.Texts[0], "a");  // the built-in poems serve
    // Once told, the file isn't named again: the second call leaves the count at one.
    ReportContentFilesNotCp932();
    EXPECT_EQ(boxes.Count(), 1u);
}

namespace {

void WriteTabletIni(const QString& dir) {
    QFile ini(dir + QStringLiteral("/ZENTClient.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // This setting makes the run use the tablet database. The number isn't passed on as it stands:
    // the run leaves TabletMode at 1.
    ini.write("[ClientInfo]\r\nTabletMode=12\r\n");
}

// A tablet file with the client's first table, as db/make-tablet-db makes it.
void WriteTabletFile(const QString& path) {
    sqlite3* db = nullptr;
    // SQLite expects the path in UTF-8, whatever the local encoding is.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Without a table the file would stay empty, and an empty file is refused like a missing one.
    // One table without rows is enough to pass.
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE mst_User (UserID integer)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

// A tablet without its file: the box says so, the log names the file and how
// it is made, and the client ends before the login, leaving the folder as it was.
TEST_F(Entry, TabletWithoutItsDatabaseNamesItAndCreatesNothing) {
    WriteTabletIni(dir.path());
    const QString file = dir.filePath(QStringLiteral("velmora.db"));
    // The order of the cases matters: the missing file comes first, because the empty one made for
    // the second case stays in the folder.
    struct Case {
        const char* what;
        bool emptyFile;  // what an older client left behind
        const char* says;
    } const cases[] = {
        {"missing", false, "がありません。"},
        {"empty", true, "にはデータがありません。"},
    };
    ScopedTestScreens screens({"Login"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening for writing creates the file, and the temporary closes it at once with nothing
        // in it.
        if (c.emptyFile) QFile(file).open(QIODevice::WriteOnly);
        bool mainShown = false;
        // The timer fires as soon as an event loop turns. Should the main window appear after all,
        // it is noted and closed, so a wrong start fails the test and doesn't hang it.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<TFormMain*>(w)) {
                    mainShown = true;
                    main->close();
                }
        });
        // The recorder isn't cleared between the cases, so each one expects exactly one box more
        // than before.
        const size_t before = boxes.Count();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), 1);
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        // A refused start may never turn an event loop, which would leave the timer pending. It is
        // run off here, while the local flag it refers to still exists.
        QApplication::processEvents();
        EXPECT_FALSE(mainShown);
        ASSERT_EQ(boxes.Count(), before + 1);
        const QString text = boxes.Last().text;
        EXPECT_TRUE(
            text.contains(QStringLiteral("タブレット用のデータベース") + QString::fromUtf8(c.says)))
            << text.toStdString();
        // The file and how it is made are the staff's: in the log, not in the box.
        EXPECT_FALSE(text.contains(file)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("make-tablet-db"))) << text.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("タブレット用のデータベース「") + file +
                                 QStringLiteral("」") + QString::fromUtf8(c.says)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("db/make-tablet-db"))) << log.toStdString();
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("致命的エラー"));
        // The refused start must not create the missing file, which opening a database usually
        // does, and an existing empty one must stay empty.
        EXPECT_EQ(QFile::exists(file), c.emptyFile);
        if (c.emptyFile) {
            EXPECT_EQ(QFileInfo(file).size(), 0);
        }
        // The settings file (and the old empty file) alone: not even the template database.
        EXPECT_EQ(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            c.emptyFile
                ? QStringList({QStringLiteral("ZENTClient.ini"), QStringLiteral("velmora.db")})
                : QStringList({QStringLiteral("ZENTClient.ini")}));
        LDupCheck again;
        // Refused starts have to give the lock back too, or the next case would be stopped by the
        // lock and not by the database.
        EXPECT_TRUE(again.Create(ClientMutexName));
    }
    // TabletMode is global and was changed by the run; later tests expect it to be off.
    TabletMode = 0;
}

// The tablet's file is taken only as the account's own regular file, never
// through a link nor as a pipe: each is refused naming what it is, before the
// login, and nothing is opened or made.
TEST_F(Entry, ATabletFileNotTheAccountsOwnIsRefusedNamingWhy) {
    WriteTabletIni(dir.path());
    const QString file = dir.filePath(QStringLiteral("velmora.db"));
    const QString real = dir.filePath(QStringLiteral("real.db"));
    // Real accounts of this machine, made for the probe.
    const std::vector<solvane::test::OtherAccount>& others = solvane::test::OtherAccounts();
    // Changing a file's owner needs root, and so does making the accounts, so this test can't do
    // its work without that privilege.
    ASSERT_EQ(others.size(), 2u) << "the accounts of the probe are made by root (useradd)";
    const solvane::test::OtherAccount &a = others[0], &b = others[1];
    // Each case prepares the folder through a function that returns false when the preparation
    // fails. That way a failed chown or link isn't mistaken for a wrong refusal.
    struct Case {
        const char* what;
        std::function<bool()> make;
        const char* says;
    } const cases[] = {
        {"another account's file",
         [&] {
             WriteTabletFile(file);
             return chown(file.toUtf8().constData(), a.Uid, a.Gid) == 0;
         },
         "別のアカウントのファイルです。"},
        {"a link to the account's own file",
         [&] {
             // The target is a perfectly usable database of the same account, so the link alone is
             // the reason for the refusal.
             WriteTabletFile(real);
             return symlink(real.toUtf8().constData(), file.toUtf8().constData()) == 0;
         },
         "シンボリックリンクです。"},
        {"a link to another account's file",
         [&] {
             // Two reasons apply here, the link and the foreign target. The box names the link,
             // which shows that the path itself is examined and not what it points to.
             WriteTabletFile(real);
             return chown(real.toUtf8().constData(), b.Uid, b.Gid) == 0 &&
                    symlink(real.toUtf8().constData(), file.toUtf8().constData()) == 0;
         },
         "シンボリックリンクです。"},
        {"a named pipe", [&] { return mkfifo(file.toUtf8().constData(), 0600) == 0; },
         "名前付きパイプ（FIFO）です。"},
    };
    ScopedTestScreens screens({"Login"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a link takes away the link and not its target, so both names are cleared. They
        // must be free, because making a link or a pipe fails when the name exists.
        QFile::remove(file);
        QFile::remove(real);
        ASSERT_TRUE(c.make());
        bool mainShown = false;
        // As in the test above, this ends the run if the window should appear, and is run off
        // before the flag goes out of scope.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<TFormMain*>(w)) {
                    mainShown = true;
                    main->close();
                }
        });
        const size_t before = boxes.Count();
        testing::internal::CaptureStderr();
        // For the pipe the exit code also proves that it wasn't simply opened for reading: such an
        // open waits until someone writes, and the run would never return.
        EXPECT_EQ(Run(), 1);
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        QApplication::processEvents();
        EXPECT_FALSE(mainShown);
        ASSERT_EQ(boxes.Count(), before + 1);
        const QString text = boxes.Last().text;
        EXPECT_TRUE(text.contains(QStringLiteral("タブレット用のデータベースは使えません。")))
            << text.toStdString();
        // The box gives the reason but not the path; the path is found in the log only.
        EXPECT_FALSE(text.contains(file)) << text.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("タブレット用のデータベース「") + file +
                                 QStringLiteral("」は使えません。")))
            << log.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("致命的エラー"));
    }
    QFile::remove(file);
    QFile::remove(real);
    TabletMode = 0;
}

TEST_F(Entry, NormalRunShowsTheMainWindowAndReleasesEverything) {
    WriteTabletIni(dir.path());
    // With a usable file in place the start-up goes through to the login, in contrast to the
    // refusals above.
    WriteTabletFile(dir.filePath(QStringLiteral("velmora.db")));
    ScopedTestScreens screens({"Login"});
    QString title;
    bool loginShown = false;
    // The value -1 never comes from the client, so it would show that the lambda below didn't find
    // a main window.
    int tablet = -1;
    // Run returns only after the window has closed, so everything about the window is copied out
    // from inside its event loop. The click on the exit button at the end is what lets Run return.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<TFormMain*>(w)) {
                title = main->windowTitle();
                loginShown = main->ChildScreen.Screen() && main->ChildScreen.Screen()->isVisible();
                tablet = TabletMode;
                Click(main->LabelButtonFunc);  // 終了
            }
        }
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(title, QStringLiteral("ソルネ・トレーニング"));
    EXPECT_EQ(platform::ApplicationTitle(), QStringLiteral("ソルネ・トレーニング"));
    // the window system appends Qt's display name to every caption
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("ソルネ・トレーニング"));
    EXPECT_TRUE(loginShown);
    EXPECT_EQ(tablet, 1);
    // The start-up left the client's question boxes touch-sized and Japanese.
    platform::SetMessageBoxHandler({});  // the real box
    QStringList buttons;
    const QStringList english = solvane::test::EnglishTextsOfModal(
        [] {
            platform::ShowMessageBox(nullptr, QStringLiteral("トレーニングを終了しますか？"),
                                     QStringLiteral("警告"), platform::MsgIcon::Information,
                                     platform::MsgButtons::YesNo);
        },
        [&](QWidget* w) {
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                // The shortcut letters are stripped so that only the words are compared.
                buttons << b->text().remove(QStringLiteral("(&Y)")).remove(QStringLiteral("(&N)"));
                EXPECT_GE(b->width(), 240);
                EXPECT_GE(b->height(), 80);
                EXPECT_GE(b->font().pixelSize(), 40);
            }
        });
    EXPECT_TRUE(english.isEmpty()) << english.join(" | ").toStdString();
    // The order of Yes and No depends on the style in use; sorting makes the comparison
    // independent of it.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("いいえ"), QStringLiteral("はい")}));
    // The look is shared by all boxes of the process, so it is set back for the tests that follow.
    platform::SetMessageBoxLook({});
    TabletMode = 0;
    LDupCheck again;
    EXPECT_TRUE(again.Create(ClientMutexName));
}

// The client's boxes (second start, login failure, questions) are for elderly people on a touch
// screen: its large text and buttons at least as big as its own login buttons (240 x 80, 40-pixel
// text), scaled with the screen; desktop programs keep the style's boxes.
TEST(TouchMessageBoxes, LargeTextAndFingerSizedButtonsScaledWithTheScreen) {
    ASSERT_TRUE(platform::InstallJapanese());  // as the client's start-up does
    // The scale is the smaller of width / 1024 and height / 768, but at least 1. For 1280 x 1024
    // that is 1.25, so 40 becomes 50 and 240 x 80 becomes 300 x 100. For 1920 x 1080 it is 1.406,
    // so the text size of 36 gives 50.6 and is rounded to 51.
    const struct {
        QSize screen;
        int button, text;
        QSize min;
    } cases[] = {
        {QSize(1024, 768), 40, 36, QSize(240, 80)},
        {QSize(800, 600), 40, 36, QSize(240, 80)},  // never below the design size
        {QSize(1280, 1024), 50, 45, QSize(300, 100)},
        {QSize(1920, 1080), 56, 51, QSize(338, 113)},
    };
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.width());
        const platform::MessageBoxLook look = TouchMessageBoxLook(c.screen);
        // The look is applied when a box is made, so it has to be set before the next call.
        platform::SetMessageBoxLook(look);
        auto box = platform::MakeMessageBox(nullptr, QStringLiteral("トレーニングを終了しますか？"),
                                            QStringLiteral("ソルネ"), platform::MsgIcon::Question,
                                            platform::MsgButtons::YesNo);
        box->show();
        // Sizes are final only once the shown box has been laid out, so events are handled before
        // measuring.
        QApplication::processEvents();
        ASSERT_EQ(box->buttons().size(), 2);
        QStringList captions;
        for (QAbstractButton* b : box->buttons()) {
            captions << b->text().remove(QStringLiteral("(&Y)")).remove(QStringLiteral("(&N)"));
            EXPECT_GE(b->width(), c.min.width());
            EXPECT_GE(b->height(), c.min.height());
            EXPECT_EQ(b->font().pixelSize(), c.button);
        }
        captions.sort();
        EXPECT_EQ(captions, (QStringList{QStringLiteral("いいえ"), QStringLiteral("はい")}));
        // Qt gives the label with the message text this object name. The null check makes a change
        // of that name fail clearly.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->font().pixelSize(), c.text);
        // One line for a short question where the screen it is shown on has room for it (the
        // look of a large screen on the test's smaller one breaks it once, between words), and
        // an icon as large as its text.
        const QFontMetrics fm(label->font());
        // The room is measured on the screen the box is really on, not on the size of the case.
        // With 800 pixels there are 640 to use, while 14 full-width characters of 51 pixels need
        // 714 and have to break.
        const int room = box->screen()->availableGeometry().width() * 4 / 5;
        const bool fits = fm.horizontalAdvance(QStringLiteral("トレーニングを終了しますか？")) +
                              2 * fm.averageCharWidth() <=
                          room;
        // A label lower than two line heights has one line, and one lower than three has at most
        // two.
        EXPECT_LT(label->height(), (fits ? 2 : 3) * fm.height());
        if (!fits) {
            // The break comes after the particle, so neither word is torn apart.
            EXPECT_EQ(box->text(), QStringLiteral("トレーニングを\n終了しますか？"));
        }
        EXPECT_GE(box->iconPixmap().height(), QFontMetrics(label->font()).height());
        // One picture is enough, so it is taken at the design size and only when a folder is
        // given.
        if (!dir.isEmpty() && c.screen.width() == 1024)
            box->grab().save(dir + QStringLiteral("/client-question-box.png"));
    }
    // What the desktop programs keep.
    platform::SetMessageBoxLook({});
    auto desk = platform::MakeMessageBox(
        nullptr, QStringLiteral("ソフトウェアを終了します。よろしいですか？"),
        QStringLiteral("ソルネ管理者ツール"), platform::MsgIcon::Question,
        platform::MsgButtons::YesNo);
    desk->show();
    QApplication::processEvents();
    // With the look reset, the buttons keep the height of the style, well below the 80 pixels
    // asked for on touch screens.
    for (QAbstractButton* b : desk->buttons()) EXPECT_LT(b->height(), 60);
}
