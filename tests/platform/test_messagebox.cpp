// The message-box seam: which window owns a box, and which answer Return gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "platform/MessageBox.h"
#include "platform/MessageBoxLook.h"

using platform::MsgButtons;
using platform::MsgDefault;
using platform::MsgResult;

// One press of Return on the real box answers its default button.
TEST(MessageBoxDefault, ReturnTakesTheDefaultButton) {
    const struct {
        MsgButtons buttons;
        MsgDefault def;
        MsgResult want;
    } cases[] = {
        {MsgButtons::YesNo, MsgDefault::First, MsgResult::Yes},
        {MsgButtons::YesNo, MsgDefault::Second, MsgResult::No},
        {MsgButtons::OkCancel, MsgDefault::Second, MsgResult::Cancel},
        {MsgButtons::YesNoCancel, MsgDefault::Third, MsgResult::Cancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DefaultAnswer(c.buttons, c.def), c.want);
        MsgResult got = MsgResult::Ok;
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        got = platform::ShowMessageBox(nullptr, QStringLiteral("削除しますか？"),
                                       QStringLiteral("確認"), platform::MsgIcon::Question,
                                       c.buttons, c.def);
        EXPECT_EQ(got, c.want) << static_cast<int>(c.buttons) << "/" << static_cast<int>(c.def);
    }
}

// Unanswered, the recorder takes the default too; it records the owner.
TEST(MessageBoxOwner, ParentElseTheScopedOwnerElseTheActiveWindow) {
    QWidget asking, scoped, active;
    scoped.show();
    active.show();
    QApplication::setActiveWindow(&active);
    platform::ScopedMessageBoxRecorder rec;
    EXPECT_EQ(platform::ShowMessageBox(&asking, "a", "b", platform::MsgIcon::None,
                                       MsgButtons::YesNo, MsgDefault::Second),
              MsgResult::No);
    EXPECT_EQ(rec.Last().owner, &asking);
    EXPECT_EQ(rec.Last().defaultButton, MsgDefault::Second);
    {
        const platform::ScopedMessageBoxOwner owner(&scoped);
        platform::ShowMessageBox(nullptr, "a", "b");
        EXPECT_EQ(rec.Last().owner, &scoped);
    }
    platform::ShowMessageBox(nullptr, "a", "b");
    EXPECT_EQ(rec.Last().owner, QApplication::activeWindow());

    // The real box is the asking window's child, so it is stacked above it.
    auto box = platform::MakeMessageBox(&scoped, "a", "b");
    EXPECT_EQ(box->parentWidget(), &scoped);
}

// A program started by a test can write its boxes to a file instead of waiting
// for a click, and goes on with each box's default answer.
TEST(MessageBoxLog, WritesTheBoxesAndTakesTheDefaultAnswer) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("boxes.txt"));
    qputenv("SOLVANE_MESSAGE_BOX_LOG", log.toUtf8());
    const MsgResult r =
        platform::ShowMessageBox(nullptr, QStringLiteral("全部\n消します"), QStringLiteral("確認"),
                                 platform::MsgIcon::Warning, MsgButtons::YesNo, MsgDefault::Second);
    qunsetenv("SOLVANE_MESSAGE_BOX_LOG");
    EXPECT_EQ(r, MsgResult::No);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("確認\t全部\\n消します\n"));
}

// A long text in the client's large face (a refusal with the server's own words) on the wide
// screens the client runs on: Qt's box is never wider than its own limit for the screen, so the
// text is broken to fit inside it, never cut off at its right edge. Run on screens of several
// sizes (tests/platform/CMakeLists.txt).
TEST(MessageBoxLargeText, EveryLineWholeInsideTheBox) {
    platform::MessageBoxLook look;
    look.Custom = true;
    look.TextFont.setPixelSize(36);
    look.ButtonFont.setPixelSize(40);
    look.MinButton = QSize(240, 80);
    platform::SetMessageBoxLook(look);
    const QString text = QStringLiteral(
        "トレーニングの結果を保存できませんでした。\nこの結果は記録されていません。\n"
        "データベースサーバー「192.168.1.10」がこのマシンの接続を受け付けません。"
        "このマシンの参加が取り消されていないか、管理者に確かめてください。\n"
        "（connection to server at \"192.168.1.10\", port 5432 failed: FATAL:  no "
        "pg_hba.conf entry for host \"192.168.1.20\", user \"machine_training1\", database "
        "\"velmora\", SSL encryption）");
    for (const auto icon : {platform::MsgIcon::Error, platform::MsgIcon::None}) {
        auto box = platform::MakeMessageBox(nullptr, text, QStringLiteral("エラー"), icon);
        box->show();
        QApplication::processEvents();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(box->screen()->availableGeometry().width());
        const QRect inBox(label->mapTo(box.get(), QPoint(0, 0)), label->size());
        EXPECT_LE(inBox.right(), box->rect().right()) << "the text runs past the box";
        const QFontMetrics fm(label->font());
        for (const QString& line : box->text().split(QLatin1Char('\n')))
            EXPECT_LE(fm.horizontalAdvance(line), label->contentsRect().width())
                << line.toStdString();
        if (const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR"); !dir.isEmpty())
            box->grab().save(dir + QStringLiteral("/large-text-box-%1.png")
                                       .arg(box->screen()->availableGeometry().width()));
    }
    platform::SetMessageBoxLook({});
}

// A box over no window stands centred on the screen; a size that comes after it is shown
// (or a busy window manager's late answer of one) centres it again, and once it has stood, a move
// from outside (as a person's drag comes through the window manager) is kept.
TEST(MessageBoxPlace, CentredAgainForALateSizeAndKeptWhereMoved) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto centred = [&area](const QWidget* box) {
        const QRect f = box->frameGeometry();
        return area.contains(f) && std::abs(f.center().x() - area.center().x()) <= 1 &&
               std::abs(f.center().y() - area.center().y()) <= 1;
    };
    auto box = platform::MakeMessageBox(nullptr, QStringLiteral("起動できませんでした。"),
                                        QStringLiteral("ソルネ"), platform::MsgIcon::Error);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return centred(box.get()); }))
        << box->frameGeometry().x() << "," << box->frameGeometry().y();

    const QSize before = box->size();
    box->setText(
        QStringLiteral("起動できませんでした。\n設定ファイルを確かめてください。\n"
                       "もう一度起動してください。"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return box->height() > before.height() && centred(box.get());
    })) << box->frameGeometry().x()
        << "," << box->frameGeometry().y() << " " << box->width() << "x" << box->height() << " on "
        << area.width() << "x" << area.height();

    const QPoint moved = area.topLeft() + QPoint(5, 5);
    box->windowHandle()->setFramePosition(moved);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->frameGeometry().topLeft() == moved; }));
    // every queued look of the box has had its turn
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(box->frameGeometry().topLeft(), moved);
}
