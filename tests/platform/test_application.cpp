/*
 * Checks the Japanese texts and forms that Qt's stock widgets show once platform::InstallJapanese
 * has run, and that the application title stays out of Qt's display name. Each Japanese test
 * installs the language before it builds a widget, since the setting is process-wide and the
 * widgets take their words and date forms from it. Most of the tests show a widget without
 * blocking and read it in place. The last one goes through platform::GetOpenFileName, which
 * blocks, so its checks run from a timer inside the dialog's own event loop. With SOLVANE_PNG_DIR
 * set, some tests also save a picture.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "tests/support/JapaneseTexts.h"

namespace {

using solvane::test::IsEnglishText;

// Collects the texts, not the widgets, so a failure can print them. isVisibleTo(w) asks whether a
// button would show if w were shown, which leaves out buttons a dialog keeps hidden.
QStringList EnglishButtons(QWidget* w) {
    QStringList found;
    for (auto* b : w->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(w) && IsEnglishText(b->text())) found << b->text();
    return found;
}

}  // namespace

// Qt appends the display name to window titles on some desktops, so a title stored there would
// change every caption.
TEST(ApplicationTitle, IsKeptOutOfQtsDisplayNameSoCaptionsStayExact) {
    platform::SetApplicationTitle(QStringLiteral("ソルネ管理者ツール"));
    EXPECT_EQ(platform::ApplicationTitle(), QStringLiteral("ソルネ管理者ツール"));
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("ソルネ管理者ツール"));
}

TEST(Japanese, DatesReadYearMonthDay) {
    ASSERT_TRUE(platform::InstallJapanese());
    EXPECT_TRUE(platform::InstallJapanese());  // a second call is harmless
    const QDate d(2026, 12, 15);
    // A plain QLocale() is the default locale, so this sees what was installed for the whole
    // process rather than a locale named here.
    EXPECT_EQ(QLocale().toString(d, QLocale::ShortFormat), QStringLiteral("2026/12/15"));
    QDateEdit edit(d);
    EXPECT_EQ(edit.text(), QStringLiteral("2026/12/15"));
    QCalendarWidget calendar;
    calendar.setSelectedDate(d);
    calendar.show();
    EXPECT_EQ(calendar.locale().language(), QLocale::Japanese);
    if (qEnvironmentVariableIsSet("SOLVANE_PNG_DIR"))
        calendar.grab().save(qEnvironmentVariable("SOLVANE_PNG_DIR") + "/date-picker.png");
}

TEST(Japanese, StandardButtonsOfEveryQuestionBox) {
    ASSERT_TRUE(platform::InstallJapanese());
    const struct {
        QMessageBox::StandardButtons buttons;
        QStringList texts;
    } cases[] = {
        {QMessageBox::Ok, {QStringLiteral("OK")}},
        {QMessageBox::Ok | QMessageBox::Cancel,
         {QStringLiteral("OK"), QStringLiteral("キャンセル")}},
        {QMessageBox::Yes | QMessageBox::No, {QStringLiteral("はい"), QStringLiteral("いいえ")}},
        {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         {QStringLiteral("はい"), QStringLiteral("いいえ"), QStringLiteral("キャンセル")}},
    };
    for (const auto& c : cases) {
        QMessageBox box;
        box.setStandardButtons(c.buttons);
        // show() rather than exec(), which would wait for an answer; the buttons can be read
        // straight away.
        box.show();
        QStringList shown;
        for (auto* b : box.buttons()) {
            QString t = b->text();
            // Japanese button texts carry their shortcut in brackets: "はい(&Y)" becomes "はい". The
            // line after drops a bare mark, so "&OK" becomes "OK".
            t.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
            shown << t.remove(QLatin1Char('&'));
        }
        // Only presence is checked, not order; a stray button is caught below if its text is
        // English.
        for (const QString& want : c.texts)
            EXPECT_TRUE(shown.contains(want)) << shown.join(',').toStdString();
        EXPECT_TRUE(EnglishButtons(&box).isEmpty()) << EnglishButtons(&box).join(',').toStdString();
    }
}

TEST(Japanese, FileAndColourDialogsAndContextMenus) {
    ASSERT_TRUE(platform::InstallJapanese());
    QFileDialog files(nullptr, QStringLiteral("開く"));
    // A native dialog would have no Qt buttons for findChildren to reach.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.show();
    EXPECT_TRUE(EnglishButtons(&files).isEmpty()) << EnglishButtons(&files).join(',').toStdString();
    if (qEnvironmentVariableIsSet("SOLVANE_PNG_DIR"))
        files.grab().save(qEnvironmentVariable("SOLVANE_PNG_DIR") + "/file-dialog.png");

    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    colours.show();
    EXPECT_TRUE(EnglishButtons(&colours).isEmpty())
        << EnglishButtons(&colours).join(',').toStdString();

    QLineEdit edit(QStringLiteral("abc"));
    // The caller owns the menu that createStandardContextMenu returns.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList english;
    for (auto* a : menu->actions())
        if (!a->isSeparator() && IsEnglishText(a->text())) english << a->text();
    EXPECT_TRUE(english.isEmpty()) << english.join(',').toStdString();
}

// The file dialog every program opens lists dates and sizes in the Japanese form, each column
// wide enough for what it holds, whatever the machine's own language is.
TEST(Japanese, TheFileDialogsListShowsDatesAndSizesWhole) {
    ASSERT_TRUE(platform::InstallJapanese());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sizes are shown in units of 1024 bytes with one decimal: 36000 / 1024 = 35.16 gives "35.2
    // KB", and 1200 / 1024 = 1.17 gives "1.2 KB".
    const struct {
        const char* name;
        qsizetype size;
        const char* shown;  // as a person reads it
    } files[] = {{"kaeru-karte-2026.pdf", 36000, "35.2 KB"}, {"a.csv", 1200, "1.2 KB"}};
    for (const auto& f : files) {
        // The file closes at the end of each pass, so its full size is on disk before the dialog
        // lists it.
        QFile out(QDir(dir.path()).filePath(QString::fromLatin1(f.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(f.size, 'x'));
    }
    // The third row of the list, and the one whose size column must stay empty.
    QDir(dir.path()).mkdir(QStringLiteral("フォルダー"));

    bool looked = false;
    // The dialog is modal only once it has the keyboard (what is typed meanwhile is held for it),
    // so it is looked for until it is there.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        // Stopped before the waits below: they run the event loop, and a further tick would enter
        // this function again.
        poll.stop();
        auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        // Only the detail view shows the size, type and date columns.
        d->setViewMode(QFileDialog::Detail);
        const QModelIndex root = tree->rootIndex();
        // The file system model reads a folder in the background, so the rows arrive after the
        // dialog appears: two files and one folder.
        QTRY_COMPARE_WITH_TIMEOUT(tree->model()->rowCount(root), 3, 10000);
        // The hour may have one digit or two: both "2026/12/15 9:05" and "2026/12/15 10:05" match.
        static const QRegularExpression date(
            QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"));
        const QFontMetrics fm(tree->font());
        auto Shown = [](const QModelIndex& i) { return i.data().toString(); };
        // The icon and the margins beside the text in the first column.
        auto Room = [&](int c) {
            // With a 16 pixel icon, a first column 200 wide leaves 200 - (16 + 8) = 176 for text;
            // another column 100 wide leaves 96.
            return tree->columnWidth(c) - (c == 0 ? tree->iconSize().width() + 8 : 4);
        };
        auto AllFit = [&] {
            for (int row = 0; row < 3; ++row)
                for (int c = 0; c < tree->header()->count(); ++c)
                    if (!tree->isColumnHidden(c) &&
                        fm.horizontalAdvance(Shown(tree->model()->index(row, c, root))) > Room(c))
                        return false;
            return true;
        };
        // The columns take their width once the folder is read; the checks below name any
        // column that never does.
        EXPECT_TRUE(QTest::qWaitFor(AllFit, 5000)) << "the columns never fit what they hold";
        // Rows are recognised by name, so the sort order does not matter.
        for (int row = 0; row < 3; ++row) {
            const QModelIndex name = tree->model()->index(row, 0, root);
            const QString file = name.data().toString();
            SCOPED_TRACE(file.toStdString());
            const bool folder = file == QStringLiteral("フォルダー");
            for (const auto& f : files) {
                if (file == QString::fromLatin1(f.name)) {
                    EXPECT_EQ(Shown(name.siblingAtColumn(1)), QString::fromLatin1(f.shown));
                }
            }
            if (folder) {
                EXPECT_EQ(Shown(name.siblingAtColumn(1)), QString());
            }
            EXPECT_FALSE(IsEnglishText(Shown(name.siblingAtColumn(2))))
                << Shown(name.siblingAtColumn(2)).toStdString();
            EXPECT_TRUE(date.match(Shown(name.siblingAtColumn(3))).hasMatch())
                << Shown(name.siblingAtColumn(3)).toStdString();
            for (int c = 0; c < tree->header()->count(); ++c) {
                if (tree->isColumnHidden(c)) continue;
                const QString text = Shown(name.siblingAtColumn(c));
                EXPECT_LE(fm.horizontalAdvance(text), Room(c))
                    << "column " << c << ": " << text.toStdString();
            }
        }
        if (auto* side = d->findChild<QListView*>(QStringLiteral("sidebar")))
            for (int row = 0; row < side->model()->rowCount(); ++row) {
                const QString place = side->model()->index(row, 0).data().toString();
                EXPECT_LE(fm.horizontalAdvance(place) + side->iconSize().width(), side->width())
                    << place.toStdString();
            }
        if (qEnvironmentVariableIsSet("SOLVANE_PNG_DIR"))
            d->grab().save(qEnvironmentVariable("SOLVANE_PNG_DIR") + "/file-dialog-list.png");
        // Shows that the checks were reached; without it the test would pass if the dialog were
        // never found.
        looked = true;
        // Closes the dialog, which lets the blocked GetOpenFileName call return.
        d->reject();
    });
    // Must start before the call below, which returns only once the dialog is closed. The locals
    // captured by reference stay alive for that long.
    poll.start();
    platform::GetOpenFileName(nullptr, QStringLiteral("開く"), dir.path(), QString());
    EXPECT_TRUE(looked);
}
