// The manager's dialogs read Japanese once its start-up has put the translations in: its
// questions, the file dialog of the exports, the print dialog and preview of the reports and
// graphs, the date pickers and the context menu of an edit. Pictures go to SOLVANE_PNG_DIR.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "manager/people/Listparts.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "report/Bandreport.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/JapaneseTexts.h"
#include "tests/support/PrinterTexts.h"

using solvane::test::EnglishTexts;
using solvane::test::EnglishTextsOfModal;

namespace {

void Shot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (!dir.isEmpty()) w->grab().save(dir + QStringLiteral("/") + QString::fromUtf8(name));
}

QString Join(const QStringList& l) { return l.join(QStringLiteral(" | ")); }

}  // namespace

TEST(JapaneseDialogs, EveryDialogTheManagerOpensHasNoEnglishText) {
    ASSERT_TRUE(platform::InstallJapanese()) << "Qt's Japanese translations are not installed";
    solvane::test::ForeignTexts() = solvane::test::DriverTexts();

    // A question keeps the desktop's boxes in the manager.
    QStringList buttons;
    QStringList english = EnglishTextsOfModal(
        [] {
            platform::ShowMessageBox(nullptr,
                                     QStringLiteral("ソフトウェアを終了します。よろしいですか？"),
                                     QStringLiteral("ソルネ"), platform::MsgIcon::Question,
                                     platform::MsgButtons::YesNoCancel);
        },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("ソルネ"));
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
                EXPECT_LT(b->height(), 60) << "the manager keeps desktop-sized boxes";
            }
            Shot(w, "manager-question-box.png");
        });
    EXPECT_TRUE(english.isEmpty()) << Join(english).toStdString();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("いいえ"), QStringLiteral("はい"),
                                    QStringLiteral("キャンセル")}));

    // The file dialog of the CSV and graph exports.
    english = EnglishTextsOfModal(
        [] {
            platform::GetSaveFileName(nullptr, QStringLiteral("保存"), QString(),
                                      QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"));
        },
        [](QWidget* w) {
            // Each column but the names' as wide as its heading and what it holds, at the size
            // of a small screen's dialog as at a larger one.
            for (const QSize size : {QSize(600, 400), QSize(760, 480)}) {
                w->resize(size);
                QApplication::processEvents();
                auto* tree = w->findChild<QTreeView*>(QStringLiteral("treeView"));
                ASSERT_NE(tree, nullptr);
                QHeaderView* header = tree->header();
                for (int c = 1; c < header->count(); ++c) {
                    SCOPED_TRACE(
                        header->model()->headerData(c, Qt::Horizontal).toString().toStdString());
                    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << size.width();
                    EXPECT_GE(header->sectionSize(c),
                              static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c))
                        << size.width();
                    EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c),
                              header->viewport()->width())
                        << size.width();
                }
            }
            Shot(w, "file-dialog.png");
        });
    EXPECT_TRUE(english.isEmpty()) << Join(english).toStdString();
    english = EnglishTextsOfModal([] {
        platform::GetOpenFileName(nullptr, QStringLiteral("開く"), QString(),
                                  QStringLiteral("CSV (*.csv)"));
    });
    EXPECT_TRUE(english.isEmpty()) << Join(english).toStdString();

    // The reports' print dialog and the graphs' print preview.
    report::TQuickRep rep;
    QStringList inTabs;
    int pressedTabs = 0;
    english = EnglishTextsOfModal(
        [&rep] { rep.PrinterSetup(nullptr); },
        [&inTabs, &pressedTabs](QWidget* w) {
            // The two-sided choices read Qt's Japanese, not the driver's "Off".
            for (const char* name : {"noDuplex", "duplexLong", "duplexShort"}) {
                auto* choice = w->findChild<QAbstractButton*>(QLatin1String(name));
                ASSERT_NE(choice, nullptr) << name;
                EXPECT_FALSE(solvane::test::IsEnglishText(choice->text()))
                    << name << ": " << choice->text().toStdString();
            }
            // Its options too (copies, both sides, binding), each tab.
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text().contains(QStringLiteral("オプション"))) mtest::Push(b);
            for (QTabWidget* t : w->findChildren<QTabWidget*>())
                for (int i = 0; i < t->count(); ++i) {
                    pressedTabs += mtest::TurnTo(t, i);
                    QApplication::processEvents();
                    inTabs += EnglishTexts(w);
                    Shot(w, QString("print-dialog-%1.png").arg(i).toUtf8().constData());
                }
        });
    english += inTabs;
    EXPECT_GE(pressedTabs, 2) << "the options' tabs were not pressed";
    EXPECT_TRUE(english.isEmpty()) << Join(english).toStdString();
    QPrinter printer;
    english = EnglishTextsOfModal([&printer] {
        QPrintPreviewDialog preview(&printer);
        preview.exec();
    });
    EXPECT_TRUE(english.isEmpty()) << Join(english).toStdString();

    // The date pickers of the histories and graphs: 2026/12/15, and a Japanese calendar.
    QWidget host;
    host.resize(300, 60);
    QDateEdit* picker = manager::ui::MakeDatePicker(&host, "DateTimePicker", 8, 8);
    picker->setDate(QDate(2026, 12, 15));  // as a stored day shows: only its form is read
    host.show();
    EXPECT_EQ(picker->text(), QStringLiteral("2026/12/15"));
    // The arrow at the right end opens the calendar.
    EXPECT_TRUE(
        solvane::test::PressDown(picker, QPoint(picker->width() - 6, picker->height() / 2)));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the calendar did not open";
    auto* calendar = popup->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->locale().language(), QLocale::Japanese);
    english = EnglishTexts(popup);
    EXPECT_TRUE(english.isEmpty()) << Join(english).toStdString();
    Shot(popup, "date-picker.png");
    popup->close();

    QLineEdit edit(QStringLiteral("山田"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    english = EnglishTexts(menu.get());
    EXPECT_TRUE(english.isEmpty()) << Join(english).toStdString();
}

// The printer set-up's properties: every tab of it, and the choices of its lists, read Japanese.
TEST(JapaneseDialogs, ThePrinterPropertiesAreJapaneseInEveryTab) {
    ASSERT_TRUE(platform::InstallJapanese()) << "Qt's Japanese translations are not installed";
    solvane::test::ForeignTexts() = solvane::test::DriverTexts();
    report::TQuickRep rep;
    QStringList english;
    int tabs = 0, pressed = 0;
    bool opened = false;
    // Every tab made current in turn, each list's entries read; the options that hold the tabs
    // opened first, as a person opens them.
    auto walk = [&](QWidget* w) {
        english += EnglishTexts(w);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text().contains(QStringLiteral("オプション"))) mtest::Push(b);
        for (QTabWidget* t : w->findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i) {
                pressed += mtest::TurnTo(t, i);
                QApplication::processEvents();
                ++tabs;
                english += EnglishTexts(w);
                Shot(w, QString("printer-properties-%1.png").arg(i).toUtf8().constData());
            }
        // Unit symbols (mm, in, pt, pc) are no English words.
        static const QRegularExpression units(QStringLiteral("(?<=[\\d\\s(])(mm|in|pt|pc)\\b"));
        for (QComboBox* c : w->findChildren<QComboBox*>()) {
            // The queues' own names, which other tests add and take away while this one runs.
            if (c->objectName() == QLatin1String("printers")) continue;
            for (int i = 0; i < c->count(); ++i)
                if (solvane::test::IsEnglishText(
                        solvane::test::WithoutForeignTexts(c->itemText(i)).remove(units)))
                    english << c->objectName() + ": " + c->itemText(i);
        }
    };
    QTimer poll;
    poll.setInterval(5);
    QWidget* setup = nullptr;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        if (!setup) {
            setup = w;
            walk(w);
            QPushButton* properties = nullptr;
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->objectName() == QLatin1String("properties")) properties = b;
            if (!properties || !properties->isEnabled()) {
                english << QStringLiteral("(no properties button)");
                qobject_cast<QDialog*>(w)->reject();
                return;
            }
            // Pressed once this poll has returned: the press opens a second modal loop, in which
            // the poll must run again.
            QTimer::singleShot(0, properties, [properties] { mtest::Push(properties); });
            return;
        }
        if (w == setup) return;
        opened = true;
        walk(w);
        qobject_cast<QDialog*>(w)->reject();
        qobject_cast<QDialog*>(setup)->reject();
    });
    poll.start();
    rep.PrinterSetup(nullptr);
    poll.stop();
    EXPECT_TRUE(opened);
    EXPECT_GE(tabs, 1);
    // All but a tab Qt hides where the printer has no such options are pressed.
    EXPECT_GE(pressed, 4) << "of " << tabs;
    EXPECT_TRUE(english.isEmpty()) << Join(english).toStdString();
}
