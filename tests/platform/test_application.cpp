#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateEdit>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include "platform/Application.h"
#include "tests/support/JapaneseTexts.h"

namespace {

using solvane::test::IsEnglishText;

QStringList EnglishButtons(QWidget* w) {
    QStringList found;
    for (auto* b : w->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(w) && IsEnglishText(b->text())) found << b->text();
    return found;
}

}  // namespace

TEST(ApplicationTitle, IsKeptOutOfQtsDisplayNameSoCaptionsStayExact) {
    platform::SetApplicationTitle(QStringLiteral("ソルネ管理者ツール"));
    EXPECT_EQ(platform::ApplicationTitle(), QStringLiteral("ソルネ管理者ツール"));
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("ソルネ管理者ツール"));
}

TEST(Japanese, DatesReadYearMonthDay) {
    ASSERT_TRUE(platform::InstallJapanese());
    EXPECT_TRUE(platform::InstallJapanese());  // a second call is harmless
    const QDate d(2026, 12, 15);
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
        box.show();
        QStringList shown;
        for (auto* b : box.buttons()) {
            QString t = b->text();
            t.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
            shown << t.remove(QLatin1Char('&'));
        }
        for (const QString& want : c.texts)
            EXPECT_TRUE(shown.contains(want)) << shown.join(',').toStdString();
        EXPECT_TRUE(EnglishButtons(&box).isEmpty()) << EnglishButtons(&box).join(',').toStdString();
    }
}

TEST(Japanese, FileAndColourDialogsAndContextMenus) {
    ASSERT_TRUE(platform::InstallJapanese());
    QFileDialog files(nullptr, QStringLiteral("開く"));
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
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList english;
    for (auto* a : menu->actions())
        if (!a->isSeparator() && IsEnglishText(a->text())) english << a->text();
    EXPECT_TRUE(english.isEmpty()) << english.join(',').toStdString();
}
