// Every list of the manager shows its chosen row readably, whether the list or a button has the
// focus: a carer must see whom 編集 or 削除 will act on.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <map>

#include "manager/content/_dlgdeftrainingmenu.h"
#include "manager/content/_formreadingtextsetup.h"
#include "manager/content/_formtraining.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/people/_dlginstitution.h"
#include "manager/people/_dlgrehahistdetail.h"
#include "manager/people/_formhomesetup.h"
#include "manager/people/_formusersetup.h"
#include "manager/shell/Liststyle.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/PersonInput.h"

using namespace manager;

namespace {

double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The selected row as drawn: its commonest colour is the highlight, and its text is the pixels
// that stand out from it. Returns the contrast of the text against the highlight and how many
// pixels reach contrast 3 (0 when the text vanished).
std::pair<double, int> SelectedRowContrast(QAbstractItemView* list, const QRect& row,
                                           const QString& name) {
    const QImage img = list->viewport()->grab().toImage();
    if (const char* dir = std::getenv("SOLVANE_GRAB_DIR"))
        img.save(QString(dir) + "/" + name + ".png");
    std::map<QRgb, int> counts;
    const QRect r = row.intersected(img.rect()).adjusted(2, 2, -2, -2);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[img.pixel(x, y) | 0xff000000];
    QRgb background = 0;
    int most = 0;
    for (auto [c, n] : counts)
        if (n > most) most = n, background = c;
    double best = 1;
    int strong = 0;
    for (auto [c, n] : counts) {
        const double k = Contrast(c, background);
        best = std::max(best, k);
        if (k >= 3) strong += n;
    }
    return {best, strong};
}

class ListStyleTest : public ptest::PeopleTest {};

TEST_F(ListStyleTest, TheChosenRowOfEveryListIsReadableWithOrWithoutTheFocus) {
    if (!env) return;
    AddInstitution(1, "H001", "さくら苑");
    AddPerson(10, "u10", "ヤマダ", 1);
    ptest::FakeMain main;
    auto users = [&](int mode) {
        return [&main, mode]() -> QWidget* {
            auto* f = new TFormUserSetup(nullptr, &main);
            f->SetMode(mode);
            return f;
        };
    };
    const std::pair<const char*, std::function<QWidget*()>> screens[] = {
        {"homesetup", [] { return new TFormHomeSetup; }},
        {"users", users(usmUsers)},
        {"staff", users(usmStaff)},
        {"karte", users(usmKarte)},
        {"readingtext", [] { return new TFormReadingTextSetup; }},
        {"training", [] { return new TFormTraining; }},
        {"trainingdetail", [] { return new TFormTrainingDetail; }},
        {"deftrainingmenu", [] { return new TDlgDefTrainingMenu; }},
        {"institutions", [] { return new TDlgInstitution(nullptr); }},
        {"rehahistdetail", [] { return new TDlgRehaHistDetail(nullptr); }},
    };
    int lists = 0, pressed = 0;
    QWidget other;
    other.resize(100, 100);
    for (const auto& [screenName, make] : screens) {
        std::unique_ptr<QWidget> screen(make());
        screen->show();
        QApplication::processEvents();
        for (QAbstractItemView* list : screen->findChildren<QAbstractItemView*>()) {
            bool inCombo = false;
            for (QObject* o = list->parent(); o; o = o->parent())
                inCombo = inCombo || qobject_cast<QComboBox*>(o);
            if (inCombo) continue;
            const QString name = QString::fromLatin1(screenName) + "_" + list->objectName();
            SCOPED_TRACE(name.toStdString());
            // A row of plain text in every list (put in as the program fills its lists), pressed.
            QRect row;
            if (auto* tree = qobject_cast<QTreeWidget*>(list)) {
                tree->clear();
                auto* item = new QTreeWidgetItem(tree);
                for (int c = 0; c < tree->columnCount(); ++c)
                    item->setText(c, QStringLiteral("山田　花子"));
                row = tree->visualItemRect(item);
            } else if (auto* plain = qobject_cast<QListWidget*>(list)) {
                plain->clear();
                plain->addItem(QStringLiteral("さくら苑"));
                row = plain->visualItemRect(plain->item(0));
            } else {
                continue;
            }
            ++lists;
            list->window()->show();
            list->setVisible(true);
            // Pressed where the screen shows the list; one on a panel this screen has not opened
            // (a record's, another mode's) is chosen in code, as only its drawing is looked at.
            const QModelIndex first = list->model()->index(0, 0);
            row = list->visualRect(first);
            if (list->isVisible()) {
                ASSERT_TRUE(mtest::Push(list->viewport(), row.center()));
                ++pressed;
            } else {
                list->setCurrentIndex(first);
            }
            ASSERT_TRUE(list->selectionModel()->isSelected(first));
            // With the focus in the list, and with another window in front (a message box,
            // the preview): the second draws the rows inactive.
            for (bool active : {true, false}) {
                QWidget* front = active ? list->window() : &other;
                front->show();
                front->activateWindow();
                if (active) list->setFocus();
                QApplication::processEvents();
                const char* state = active ? "active" : "behind";
                ASSERT_EQ(list->window()->isActiveWindow(), active) << state;
                auto [contrast, textPixels] = SelectedRowContrast(list, row, name + "_" + state);
                EXPECT_GE(contrast, 4.5) << state;
                EXPECT_GT(textPixels, 20) << state;
            }
        }
    }
    EXPECT_GE(lists, 12);
    EXPECT_GE(pressed, 12) << "of " << lists << ", the lists the screens show as they open";
}

// A choice longer than the screen is whole in the box's list as a person opens it: the list no
// wider than the screen, the choice's row as tall as its text wrapped in the row; a short
// choice keeps one line.
TEST_F(ListStyleTest, AChoiceLongerThanTheScreenWrapsInTheBoxsList) {
    QWidget form;
    form.resize(400, 100);
    auto* box = new QComboBox(&form);
    box->setGeometry(10, 10, 200, 24);
    KeepChoicesWhole(box);
    const QString longName(120, QChar(0x9577));
    box->addItems({QStringLiteral("短い名前"), longName});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The press opens the list (its release then belongs to the list, not to the box).
    ASSERT_TRUE(solvane::test::PressDown(box));
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible()) << "the press did not open the list";
    EXPECT_LE(list->window()->width(), box->screen()->availableGeometry().width());
    const QFontMetrics fm = list->fontMetrics();
    const QRect shortRow = list->visualRect(box->model()->index(0, 0));
    const QRect longRow = list->visualRect(box->model()->index(1, 0));
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
    const QRect text = fm.boundingRect(QRect(0, 0, longRow.width() - 2 * (margin + 1), 1 << 20),
                                       Qt::TextWordWrap, longName);
    EXPECT_GT(text.height(), fm.height()) << "the name fits one line: nothing to wrap";
    EXPECT_GE(longRow.height(), text.height());
    EXPECT_LT(longRow.right(), list->viewport()->width());
    EXPECT_LT(shortRow.height(), 2 * fm.height());
    box->hidePopup();
}

}  // namespace
