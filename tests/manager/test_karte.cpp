// The karte: history tabs, result entry, guided-training detail and graphs.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <optional>

#include "manager/people/Historytext.h"
#include "manager/people/Peoplehooks.h"
#include "manager/people/_dlgrehahistdetail.h"
#include "manager/people/_dlgtraininggraph.h"
#include "manager/people/_dlgwritetestgraph.h"
#include "manager/people/_dlgwritetestresultset.h"
#include "manager/people/_formhomesetup.h"
#include "manager/people/_formusersetup.h"
#include "manager/people/chart/Chartpainter.h"
#include "manager/shell/Commonfunc.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MessageBoxLook.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/manager/Screenpress.h"
#include "tests/report/Recordingprinter.h"
#include "tests/support/Limitedfield.h"
#include "tests/support/PersonInput.h"
#include "tests/support/SaveDialogDriver.h"

using namespace manager;
using namespace ptest;

namespace {

// Where pictures of the screens go when asked for.
void Shot(QWidget* w, const char* name) {
    const char* dir = std::getenv("SOLVANE_PNG_DIR");
    if (!dir) return;
    w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Every check box shows its whole text inside the dialog, clear of the others.
void ExpectCheckBoxesFit(QWidget* dialog) {
    const auto boxes = dialog->findChildren<QCheckBox*>();
    ASSERT_FALSE(boxes.isEmpty());
    for (QCheckBox* b : boxes) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
        EXPECT_TRUE(dialog->rect().contains(b->geometry()));
        for (QCheckBox* other : boxes) {
            if (other != b) {
                EXPECT_FALSE(b->geometry().intersects(other->geometry()));
            }
        }
    }
}

// The chart preview opens maximised and, on a screen of 1024 x 768, shows its print button:
// printing comes first on the tool bar, before anything the bar's overflow could hide.
// Left to its own size (a window manager that does not maximise it at once) it is as large as
// the screen, the page whole in it.
void ExpectPrintButtonOnScreen(QWidget* preview, const char* name) {
    EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
    const QRect screen = preview->screen()->availableGeometry();
    EXPECT_GE(preview->normalGeometry().width(), screen.width() * 9 / 10);
    EXPECT_GE(preview->normalGeometry().height(), screen.height() * 9 / 10);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->zoomMode(), QPrintPreviewWidget::FitInView);
    preview->setWindowState(Qt::WindowNoState);
    preview->setGeometry(0, 0, 1024, 768);
    QApplication::processEvents();
    auto* bar = preview->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* print = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) print = a;
    ASSERT_NE(print, nullptr);
    QWidget* button = bar->widgetForAction(print);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(bar->rect().contains(button->geometry()));
    EXPECT_EQ(bar->actions().front(), print);
    Shot(preview, (std::string(name) + "-preview-1024").c_str());
}

// The preview's own print button on its tool bar, as a carer presses it.
QWidget* PreviewPrintButton(QWidget* preview) {
    auto* bar = preview->findChild<QToolBar*>();
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
            return bar->widgetForAction(a);
    return nullptr;
}

// The print dialog's own button that prints.
QWidget* PrintDialogsPrintButton(QWidget* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
}

// Runs fn on the next modal window that comes up over `under` (the press that opens it may let
// timers run before it is up).
void OnModalOver(QWidget* under, std::function<void(QWidget*)> fn, int tries = 400) {
    QTimer::singleShot(5, [under, fn = std::move(fn), tries]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != under)
            fn(w);
        else if (tries > 0)
            OnModalOver(under, std::move(fn), tries - 1);
    });
}

// The patient's graphs of training 2 and of the written tests, shown.
struct BothGraphs {
    BothGraphs() {
        training.SetupGraph("10", "山田　花子", 2);
        training.show();
        written.SetupWriteTestGraph("10", "山田　花子");
        written.show();
    }
    TDlgTrainingGraph training{nullptr};
    TDlgWriteTestGraph written{nullptr};
};

class KarteTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        if (!env) return;
        AddInstitution(1, "A", "ひまわり苑");
        AddPerson(10, "u1", "ヤマダ", 1);
        env->Exec("INSERT INTO mst_TrainerInstitution VALUES (1, 1)");
        RegisterDateRangeDialog(
            [this](QWidget*, const QString& c, const QString& g, QDate& s, QDate& e) {
                rangeCaptions = c + "|" + g;
                s = QDate(2024, 1, 1);
                e = QDate(2024, 12, 31);
                return true;
            });
    }
    void TearDown() override {
        RegisterDateRangeDialog(nullptr);
        PeopleTest::TearDown();
    }
    std::unique_ptr<TFormUserSetup> OpenKarte() {
        auto f = std::make_unique<TFormUserSetup>(nullptr, &main);
        f->SetMode(usmKarte);
        mtest::PushRow(f->ListUser, f->ListUser->topLevelItem(0));
        mtest::Push(f->BitBtnUserSelect);
        return f;
    }
    void AddRuns(int n, int trainingId, const std::string& firstDate = "2024") {
        env->Exec(
            "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
            "TrainingID, Level, "
            "Speed, Count, ResultMark, ResultTime, ResultAnswer, ResultNotAnswer, ResultUnAnswer) "
            "SELECT 10, '" +
            firstDate +
            "' || lpad((1 + g / 28)::text, 2, '0') || lpad((1 + g % 28)::text, 2, '0'), '100000', "
            "g, " +
            std::to_string(trainingId) +
            ", 1, 1, 10, 84.5 + g, 12340 + g * 1000, 9, 1, 7 FROM generate_series(1, " +
            std::to_string(n) + ") g");
    }
    FakeMain main;
    QString rangeCaptions;
};

TEST_F(KarteTest, TrainingHistoryPagesNineteenRowsAndNarrowsColumnsForOneTraining) {
    AddRuns(20, 2);
    auto f = OpenKarte();
    EXPECT_EQ(main.title, "山田　花子 さんのカルテ");
    EXPECT_EQ(f->Page->count(), 5);
    EXPECT_EQ(f->PanelTHPage->text(), "001/002");
    EXPECT_EQ(f->ListTrainingHist->topLevelItemCount(), 19);
    EXPECT_TRUE(f->BitBtnTHNext->isEnabled());
    QTreeWidgetItem* top = f->ListTrainingHist->topLevelItem(0);  // newest first: g = 20
    EXPECT_EQ(top->text(1), QStringLiteral("丸を数える"));
    EXPECT_EQ(top->text(6), "104");  // FLOOR, not the half-even cast
    EXPECT_EQ(top->text(7), "");     // no time for this training
    EXPECT_EQ(top->text(9), "9");    // 正解数
    EXPECT_EQ(top->text(10), "1");   // 不正解数: the wrong answers the exercise saved
    mtest::Push(f->BitBtnTHNext);
    EXPECT_EQ(f->PanelTHPage->text(), "002/002");
    EXPECT_EQ(f->ListTrainingHist->topLevelItemCount(), 1);
    EXPECT_FALSE(f->BitBtnTHNext->isEnabled());

    ASSERT_TRUE(mtest::ChooseIn(f->ComboTraining, f->ComboTraining->findData(2)));
    EXPECT_EQ(f->ListTrainingHist->columnCount(), 10);
    EXPECT_EQ(f->ListTrainingHist->columnWidth(1), 0);   // 種類１ unused
    EXPECT_EQ(f->ListTrainingHist->columnWidth(3), 90);  // 難易度
    ASSERT_TRUE(mtest::ChooseIn(f->ComboTraining, 0));
    EXPECT_EQ(f->ListTrainingHist->columnCount(), 11);
    EXPECT_EQ(f->ListTrainingHist->columnWidth(1), 150);
}

// A run of a training no row names is listed under the stored number, with the score, time
// and count it stored.
TEST_F(KarteTest, ARunOfATrainingNoRowNamesIsListedUnderItsNumber) {
    AddRuns(1, 9999);
    auto f = OpenKarte();
    ASSERT_EQ(f->ListTrainingHist->topLevelItemCount(), 1);
    QTreeWidgetItem* run = f->ListTrainingHist->topLevelItem(0);
    const struct {
        int column;
        const char* shown;
    } cells[] = {{1, "9999（登録値）"}, {6, "85"}, {7, "13.3 秒"}, {8, "10"}, {9, "9"}, {10, "1"}};
    for (const auto& c : cells)
        EXPECT_EQ(run->text(c.column), QString::fromUtf8(c.shown)) << c.column;
}

TEST_F(KarteTest, SavingFromTheKarteKeepsThePatientInTheInstitution) {
    auto f = OpenKarte();
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserUpd);
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    EXPECT_EQ(S("SELECT InstitutionID FROM mst_User WHERE UserID = 10"), "1");
    ASSERT_EQ(f->ListUser->topLevelItemCount(), 1);  // still in the trainer's list
    EXPECT_EQ(f->ListUser->topLevelItem(0)->text(3), "u1");
}

// A patient of an institution no row names is in no staff member's institutions: the karte of
// a trainer with one institution still lists them, with the stored number; a patient of another
// institution that exists is not the trainer's and stays out.
TEST_F(KarteTest, APatientOfAnInstitutionNoRowNamesIsListedWithTheStoredNumber) {
    AddInstitution(2, "B", "あさがお苑");
    AddPerson(11, "u2", "ワダ", 2);
    AddPerson(12, "u3", "ワタナベ", 1000);
    TFormUserSetup f(nullptr, &main);
    f.SetMode(usmKarte);
    ASSERT_EQ(f.ComboListInstitution->count(), 1);  // the trainer's one institution
    std::map<int, QString> listed;
    for (int i = 0; i < f.ListUser->topLevelItemCount(); ++i)
        listed[f.ListUser->topLevelItem(i)->data(0, Qt::UserRole).toInt()] =
            f.ListUser->topLevelItem(i)->text(5);
    EXPECT_EQ(listed, (std::map<int, QString>{{10, QStringLiteral("ひまわり苑")},
                                              {12, QStringLiteral("1000（登録値）")}}));
}

// A staff member's link to an institution no row names is offered among the karte's
// institutions under the stored number; choosing it lists the patients stored with it.
TEST_F(KarteTest, ALinkToAnInstitutionNoRowNamesIsOfferedWithTheStoredNumber) {
    AddInstitution(2, "B", "あさがお苑");
    AddPerson(11, "u2", "ワダ", 2);
    AddPerson(12, "u3", "ワタナベ", 1000);
    env->Exec("INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (1, 1000)");
    TFormUserSetup f(nullptr, &main);
    f.SetMode(usmKarte);
    f.resize(640, 420);
    f.show();
    QStringList offered;
    for (int i = 0; i < f.ComboListInstitution->count(); ++i)
        offered << f.ComboListInstitution->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("すべての施設"), QStringLiteral("ひまわり苑"),
                                    QStringLiteral("1000（登録値）")}));
    f.ComboListInstitution->setFocus();  // as a person tabs to it
    ASSERT_TRUE(solvane::test::Key(f.ComboListInstitution, Qt::Key_End));
    ASSERT_EQ(f.ComboListInstitution->currentText(), QStringLiteral("1000（登録値）"));
    ASSERT_EQ(f.ListUser->topLevelItemCount(), 1);
    EXPECT_EQ(f.ListUser->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 12);
    EXPECT_EQ(f.ListUser->topLevelItem(0)->text(5), QStringLiteral("1000（登録値）"));
}

// A written test that names no known person (NULL, 0, a number no row holds) belongs to no
// karte, so every karte lists it, marked with what it names, and its dialog names it too;
// another known person's test is not listed. Opened and saved unedited, it is stored as it was.
TEST_F(KarteTest, AWrittenTestNamingNoKnownPersonIsListedMarkedAndKeptByAnUneditedSave) {
    AddPerson(11, "u2", "ワダ", 1);
    env->Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, ResultMark, "
        "TrainerUserID, Comment) VALUES (10, '20240301', 1, 2, 21, 1, 'a'), "
        "(NULL, '20240302', 2, 2, 22, 1, 'b'), (1000, '20240303', 3, 2, 23, 1, 'c'), "
        "(0, '20240304', 4, 77, 24, 1, 'd'), (11, '20240305', 5, 2, 25, 1, 'e')");
    auto f = OpenKarte();
    f->resize(640, 420);
    f->show();
    f->Page->setCurrentWidget(f->TabSheetWriteTestHist);
    const struct {
        int no;
        QString date, test, frame;
    } cases[] = {
        {4, QStringLiteral("2024/03/04　利用者 不明"), QStringLiteral("77（登録値）"),
         QStringLiteral("利用者 不明")},
        {3, QStringLiteral("2024/03/03　利用者 1000（登録値）"), QStringLiteral("かなひろい"),
         QStringLiteral("利用者 1000（登録値）")},
        {2, QStringLiteral("2024/03/02　利用者 不明"), QStringLiteral("かなひろい"),
         QStringLiteral("利用者 不明")},
        {1, QStringLiteral("2024/03/01"), QStringLiteral("かなひろい"), QString()},
    };
    ASSERT_EQ(f->ListWriteTestHist->topLevelItemCount(), 4);
    EXPECT_EQ(f->PanelWHPage->text(), "001/001");
    Shot(f.get(), "karte-writetests-of-no-known-person");
    const std::string before =
        S("SELECT json_agg(t ORDER BY No)::text FROM tbl_WriteTestHistory t");
    for (int i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.no);
        QTreeWidgetItem* row = f->ListWriteTestHist->topLevelItem(i);
        EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), c.no);
        EXPECT_EQ(row->text(0), c.date);
        EXPECT_EQ(row->text(1), c.test);
        ASSERT_TRUE(solvane::test::Press(f->ListWriteTestHist->viewport(),
                                         f->ListWriteTestHist->visualItemRect(row).center()));
        bool opened = false, shownWhole = false;
        QString frame;
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<TDlgPaperTestResultSet*>(w);
            ASSERT_NE(d, nullptr);
            opened = true;
            // Named whole, after the frame's title and inside the frame; the patient's own result
            // names nobody.
            const auto* g = d->findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
            const QLabel* l = d->LabelOtherPerson;
            frame = l->isVisibleTo(d) ? l->text() : QString();
            shownWhole = l->isVisibleTo(d) && l->width() >= l->sizeHint().width() &&
                         g->rect().contains(l->geometry()) &&
                         l->x() > g->fontMetrics().horizontalAdvance(g->title());
            Shot(d, ("writetest-dialog-" + std::to_string(c.no)).c_str());
            EXPECT_TRUE(solvane::test::Press(d->BitBtnSet));
        });
        rec.QueueAnswer(Yes());
        ASSERT_TRUE(solvane::test::Press(f->ButtonWriteTestHistMod));
        EXPECT_TRUE(opened);
        EXPECT_EQ(frame, c.frame);
        EXPECT_EQ(shownWhole, !c.frame.isEmpty());
    }
    EXPECT_EQ(S("SELECT json_agg(t ORDER BY No)::text FROM tbl_WriteTestHistory t"), before);
}

// A guided session's number is unique only per person: a session of no known person that shares
// its number with the patient's own is listed beside it, marked, and each row opens its own
// session with its own runs; a comment saved from one changes that row alone. Another known
// person's session is not listed.
TEST_F(KarteTest, AnOrphanSessionSharingThePatientsNumberOpensAndSavesItsOwnRow) {
    AddPerson(11, "u2", "ワダ", 1);
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo, "
        "TrainerUserID, TrainingSecond, Comment) VALUES "
        "(10, '20240301', '090000', 1, 1, 60, E'本人\\r\\n'), "
        "(1000, '20240302', '090000', 1, 1, 60, E'他の人\\r\\n'), "
        "(0, '20240303', '090000', 1, 1, 60, E'不明の人\\r\\n'), "
        "(11, '20240304', '090000', 1, 1, 60, E'ワダさん\\r\\n')");
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, GroupHistoryNo, Level, Speed, Count, ResultMark, ResultTime) VALUES "
        "(10, '20240301', '090000', 1, 1, 1, 1, 1, 10, 50, 1000), "
        "(1000, '20240302', '090000', 1, 1, 1, 1, 1, 10, 60, 1000), "
        "(1000, '20240302', '090100', 2, 1, 1, 1, 1, 10, 70, 1000), "
        "(0, '20240303', '090000', 1, 1, 1, 1, 1, 10, 80, 1000), "
        "(0, '20240303', '090100', 2, 1, 1, 1, 1, 10, 81, 1000), "
        "(0, '20240303', '090200', 3, 1, 1, 1, 1, 10, 82, 1000)");
    auto f = OpenKarte();
    f->resize(640, 420);
    f->show();
    f->Page->setCurrentWidget(f->TabSheetRehaHist);
    const struct {
        int user;
        QString date, comment;
        int runs;
        QString frame;  // the person named beside the dialog's frame title
    } cases[] = {
        // newest first
        {0, QStringLiteral("2024/03/03　利用者 不明"), QStringLiteral("不明の人"), 3,
         QStringLiteral("利用者 不明")},
        {1000, QStringLiteral("2024/03/02　利用者 1000（登録値）"), QStringLiteral("他の人"), 2,
         QStringLiteral("利用者 1000（登録値）")},
        {10, QStringLiteral("2024/03/01"), QStringLiteral("本人"), 1, QString()},
    };
    ASSERT_EQ(f->ListRehabiliHist->topLevelItemCount(), 3);
    EXPECT_EQ(f->PanelRHPage->text(), "001/001");
    Shot(f.get(), "karte-sessions-of-no-known-person");
    for (int i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.user);
        QTreeWidgetItem* row = f->ListRehabiliHist->topLevelItem(i);
        EXPECT_EQ(row->text(0), c.date);
        EXPECT_EQ(row->text(5), c.comment);
        ASSERT_TRUE(solvane::test::Press(f->ListRehabiliHist->viewport(),
                                         f->ListRehabiliHist->visualItemRect(row).center()));
        QString shown, frame;
        int runs = -1;
        bool shownWhole = false;
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<TDlgRehaHistDetail*>(w);
            ASSERT_NE(d, nullptr);
            shown = d->MemoComment->toPlainText();
            runs = d->ListRehabiliHist->topLevelItemCount();
            const QLabel* l = d->LabelOtherPerson;
            frame = l->isVisibleTo(d) ? l->text() : QString();
            shownWhole =
                l->isVisibleTo(d) && l->width() >= l->sizeHint().width() &&
                d->GroupBox1->rect().contains(l->geometry()) &&
                l->x() > d->GroupBox1->fontMetrics().horizontalAdvance(d->GroupBox1->title());
            Shot(d, ("session-dialog-" + std::to_string(c.user)).c_str());
            EXPECT_TRUE(solvane::test::Type(d->MemoComment, QStringLiteral("、見た")));
            rec.QueueAnswer(Yes());
            EXPECT_TRUE(solvane::test::Press(d->ButtonCommentUpd));
            EXPECT_TRUE(solvane::test::Press(d->BitBtnClose));
        });
        ASSERT_TRUE(solvane::test::Press(f->BitBtnRehaDetail));
        EXPECT_EQ(shown, c.comment);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(frame, c.frame);
        EXPECT_EQ(shownWhole, !c.frame.isEmpty());
        EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    }
    EXPECT_EQ(S("SELECT string_agg(UserID || ':' || Comment, '|' ORDER BY UserID) FROM "
                "tbl_TrainingGroupHistory"),
              "0:不明の人、見た\r\n|10:本人、見た\r\n|11:ワダさん\r\n|1000:他の人、見た\r\n");
}

TEST_F(KarteTest, TrainingCsvUsesTheDialogRangeAndCp932WithCrLf) {
    AddRuns(3, 2);
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, HistoryNo, TrainingID) VALUES (10, "
        "'20230101', 99, 2)");
    auto f = OpenKarte();
    QTemporaryDir dir;
    const QString path = dir.filePath("runs.csv");
    platform::ScopedFileDialogAnswers files;
    files.QueueAnswer(path);
    mtest::Push(f->BitBtnTrainingHistSaveCsv);
    EXPECT_EQ(rangeCaptions, QStringLiteral("トレーニング履歴|CSV出力する履歴の日付範囲"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = platform::FromCp932(file.readAll().toStdString());
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> v;
        size_t at = 0, e;
        while ((e = text.find("\r\n", at)) != std::string::npos) {
            v.push_back(text.substr(at, e - at));
            at = e + 2;
        }
        return v;
    }();
    ASSERT_EQ(lines.size(), 4u);  // the 2023 run is outside the range
    EXPECT_EQ(
        lines[0],
        "日付,トレーニング名,種類１,種類２,難易度,速度,点数,消費時間(秒),問題数,正解数,不正解数");
    // level 1 and speed 1 by name, FLOOR(87.5), no time, count 10 by name, 9 right, 1 wrong
    EXPECT_EQ(lines[1], "2024/01/04,丸を数える,,,レベル1,速度1,87,,10,9,1");
}

// A patient's history leaves the manager for the writer alone, whatever the
// umask, and replaces an earlier export only once it is complete.
TEST_F(KarteTest, CsvExportsArePrivate) {
    AddRuns(3, 2);
    auto f = OpenKarte();
    QTemporaryDir dir;
    const mode_t oldMask = umask(022);
    const std::pair<QPushButton*, const char*> exports[] = {
        {f->BitBtnTrainingHistSaveCsv, "runs.csv"}, {f->BitBtnWriteTestSaveCsv, "tests.csv"}};
    for (const auto& [button, name] : exports) {
        QFile earlier(dir.filePath(name));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.close();
        platform::ScopedFileDialogAnswers files;
        files.QueueAnswer(dir.filePath(name));
        mtest::Push(button);
    }
    umask(oldMask);
    for (const auto& [button, name] : exports) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0);
        EXPECT_GT(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"runs.csv", "tests.csv"}));
}

// A folder this account cannot write into, for as long as it lives: read-only, and for root,
// whom modes do not stop, the file accesses of this thread run as an ordinary account.
class ScopedUnwritableFolder {
public:
    explicit ScopedUnwritableFolder(const QString& path) : path_(QFile::encodeName(path)) {
        ::chmod(path_.constData(), 0555);
        if (::geteuid() == 0) ::setfsuid(65534);
    }
    ~ScopedUnwritableFolder() {
        if (::geteuid() == 0) ::setfsuid(0);
        ::chmod(path_.constData(), 0700);
    }

private:
    QByteArray path_;
};

// An export into a folder that cannot be written, or that is not there, names the file and why,
// and leaves nothing behind.
TEST_F(KarteTest, CsvExportsThatCannotBeWrittenNameTheFileAndTheReason) {
    AddRuns(3, 2);
    auto f = OpenKarte();
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    const struct {
        const char* where;
        QString folder;
        const char* reason;
    } places[] = {{"read-only", locked, "このフォルダーに書き込む権限がありません。"},
                  {"missing", dir.filePath("gone"), "フォルダーが見つかりません。"}};
    for (const auto& place : places) {
        for (QPushButton* button : {f->BitBtnTrainingHistSaveCsv, f->BitBtnWriteTestSaveCsv}) {
            SCOPED_TRACE(std::string(place.where) + " " + button->objectName().toStdString());
            const QString path = place.folder + "/history.csv";
            rec.Clear();
            platform::ScopedFileDialogAnswers files;
            files.QueueAnswer(path);
            {
                std::optional<ScopedUnwritableFolder> readOnly;
                if (place.folder == locked) readOnly.emplace(locked);
                mtest::Push(button);
            }
            ASSERT_EQ(rec.Count(), 1u);
            EXPECT_EQ(rec.Last().text,
                      QStringLiteral("ファイルを書き込めませんでした。\nファイル: ") + path +
                          QStringLiteral("\n理由: ") + QString::fromUtf8(place.reason));
            EXPECT_FALSE(QFile::exists(path));
        }
    }
    EXPECT_TRUE(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(KarteTest, ExportsAskBeforeReplacingTheFileTheTypedNameBecomes) {
    AddRuns(3, 2);
    auto f = OpenKarte();
    TDlgTrainingGraph graph(nullptr);
    graph.SetupGraph("10", "山田　花子", 2);
    const struct {
        const char* what;
        QPushButton* button;
        const char* file;  // exists; the name is typed without its suffix
    } cases[] = {{"training csv", f->BitBtnTrainingHistSaveCsv, "runs.csv"},
                 {"written-test csv", f->BitBtnWriteTestSaveCsv, "tests.csv"},
                 {"graph", graph.BitBtnExport, "graph.png"}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.file);
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep");
        old.close();
        auto run = solvane::test::DriveNextSaveDialog(QFileInfo(path).path() + "/" +
                                                      QFileInfo(path).completeBaseName());
        mtest::Push(c.button);
        EXPECT_TRUE(run->dialogSeen);
        EXPECT_TRUE(run->question.contains(c.file)) << run->question.toStdString();
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "keep");
        old.close();
        // answered Yes, the same name replaces it
        run = solvane::test::DriveNextSaveDialog(
            QFileInfo(path).path() + "/" + QFileInfo(path).completeBaseName(), QMessageBox::Yes);
        mtest::Push(c.button);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_NE(old.readAll(), "keep");
        old.close();
    }
}

TEST_F(KarteTest, WrittenTestResultsAreAddedWithTheRecordLineAndShownWithoutIt) {
    auto f = OpenKarte();
    EXPECT_EQ(f->PanelWHPage->text(), "000/000");
    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TDlgPaperTestResultSet*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->EditResult1->isVisible());  // first test is MMSE
        d->EditResultMark->setText("31");
        d->EditResult1->setText("11");
        mtest::Push(d->BitBtnSet);  // refused: stays open
        d->EditResultMark->setText("30");
        d->EditResult1->setText("10");
        d->MemoComment->setPlainText(QStringLiteral("よくできた\n次回も"));
        mtest::Push(d->BitBtnSet);
    });
    rec.QueueAnswer(platform::MsgResult::Ok);
    rec.QueueAnswer(Yes());
    mtest::Push(f->ButtonWriteTestHistAdd);
    ASSERT_GE(rec.Count(), 2u);
    EXPECT_TRUE(rec.Boxes()[0].text.contains(QStringLiteral("「結果点数」が不正です。")));
    EXPECT_TRUE(rec.Boxes()[0].text.contains(QStringLiteral("見当識の得点は0～10点です。")));
    EXPECT_EQ(S("SELECT No || '|' || ResultMark || '|' || TrainerUserID || '|' || InstitutionID "
                "FROM tbl_WriteTestHistory"),
              "1|30|1|0");
    EXPECT_EQ(S("SELECT Comment FROM tbl_WriteTestHistory"),
              "よくできた\r\n次回も\r\n[--MMSEDetailScore--],10,,,\r\n");
    ASSERT_EQ(f->ListWriteTestHist->topLevelItemCount(), 1);
    EXPECT_EQ(f->ListWriteTestHist->topLevelItem(0)->text(1), "MMSE");
    EXPECT_EQ(f->ListWriteTestHist->topLevelItem(0)->text(4), QStringLiteral("よくできた 次回も"));
    EXPECT_EQ(f->PanelWHPage->text(), "001/001");

    // removing the only result leaves an empty list
    mtest::PushRow(f->ListWriteTestHist, f->ListWriteTestHist->topLevelItem(0));
    rec.QueueAnswer(Yes());
    mtest::Push(f->ButtonWriteTestHistRmv);
    EXPECT_EQ(f->PanelWHPage->text(), "000/000");
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_WriteTestHistory"), "0");
}

// A session the client never ended by 指導終了 (killed, the power cut) is marked in the list;
// one completed, or stored before the mark, is not.
TEST_F(KarteTest, ASessionCutShortIsMarked) {
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo, "
        "TrainerUserID, TrainingSecond, Comment, Completed) VALUES "
        "(10, '20240301', '090000', 1, 1, 60, E'元気\\r\\n', true), "
        "(10, '20240302', '090000', 2, 1, 60, E'元気\\r\\n', false)");
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo, "
        "TrainerUserID, TrainingSecond, Comment) VALUES (10, '20240303', '090000', 3, 1, 60, "
        "E'元気\\r\\n')");
    auto f = OpenKarte();
    ASSERT_EQ(f->ListRehabiliHist->topLevelItemCount(), 3);
    const QString shown[] = {QStringLiteral("元気"), QStringLiteral("【途中で終了】元気"),
                             QStringLiteral("元気")};
    for (int row = 0; row < 3; ++row)  // newest first
        EXPECT_EQ(f->ListRehabiliHist->topLevelItem(2 - row)->text(5), shown[row]) << row;
    // Its detail says so too, and what its end time is; the others' do not.
    for (int row = 0; row < 3; ++row) {
        TDlgRehaHistDetail d(nullptr);
        d.ShowGroupTraining("10", std::to_string(row + 1));
        EXPECT_EQ(d.LabelCutShort->isVisibleTo(&d), row == 1) << row;
        EXPECT_TRUE(d.LabelCutShort->text().startsWith(QStringLiteral("【途中で終了】")));
        EXPECT_EQ(d.MemoComment->toPlainText(), QStringLiteral("元気")) << row;
    }
}

TEST_F(KarteTest, GuidedTrainingShowsItsTimesAndSavingKeepsTheRecordLine) {
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo, "
        "TrainerUserID, "
        "TrainingSecond, Comment) VALUES (10, '20240301', '090530', 1, 1, 3725, "
        "E'元気\\r\\n[--TeachStartStopTime--],09,05,30,10,07,35\\r\\n'), "
        "(10, '20240302', '090000', 2, 1, 59, 'a,b')");
    auto f = OpenKarte();
    ASSERT_EQ(f->ListRehabiliHist->topLevelItemCount(), 2);
    QTreeWidgetItem* older = f->ListRehabiliHist->topLevelItem(1);
    EXPECT_EQ(older->text(1), "09:05:30");
    EXPECT_EQ(older->text(2), "10:07:35");
    EXPECT_EQ(older->text(3), QStringLiteral("62 分 5 秒"));
    EXPECT_EQ(older->text(5), QStringLiteral("元気"));
    EXPECT_EQ(f->ListRehabiliHist->topLevelItem(0)->text(1), "");

    TDlgRehaHistDetail d(nullptr);
    d.ShowGroupTraining("10", "1");
    EXPECT_EQ(d.LabelStartTime->text(), "09:05:30");
    EXPECT_EQ(d.MemoComment->toPlainText(), QStringLiteral("元気"));
    ltest::Type(d.MemoComment, QStringLiteral("とても元気"));
    rec.QueueAnswer(Yes());
    mtest::Push(d.ButtonCommentUpd);
    EXPECT_EQ(S("SELECT Comment FROM tbl_TrainingGroupHistory WHERE GroupHistoryNo = 1"),
              "とても元気\r\n[--TeachStartStopTime--],09,05,30,10,07,35\r\n");
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));

    mtest::Push(f->BitBtnRehaHistPrint);
    EXPECT_EQ(main.log.back(), "reha 10 20240101 20241231");
}

// Text the database cannot hold is refused in both comment dialogs with the field's message; the
// dialog stays with what was typed and nothing is stored. Look-alikes are stored in the form every
// path reads back.
TEST_F(KarteTest, CommentsTheDatabaseCannotHoldAreRefusedInTheDialogKeepingWhatWasTyped) {
    const QString nul = QStringLiteral("元気") + QChar(0) + QStringLiteral("続き");
    const struct {
        QString comment;
        QString shown;  // the character the message names
    } refused[] = {
        {QStringLiteral("よくできた😀"), QStringLiteral("😀")},
        {nul, QStringLiteral("U+0000")},
        {QStringLiteral("外字") + QChar(0xE000), QStringLiteral("U+E000")},
    };
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo, "
        "TrainerUserID, TrainingSecond, Comment) VALUES (10, '20240301', '090530', 1, 1, 60, "
        "E'元気\\r\\n')");
    auto f = OpenKarte();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.shown.toStdString());
        const QString message = QStringLiteral("「評価コメント」に Shift_JIS で表せない文字「") +
                                c.shown + QStringLiteral("」があります。");
        // The written-test result: OK stays in the dialog; cancelled, nothing is stored.
        rec.Clear();
        bool stayed = false;
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<TDlgPaperTestResultSet*>(w);
            ASSERT_NE(d, nullptr);
            d->EditResultMark->setText("20");
            d->MemoComment->setPlainText(c.comment);
            mtest::Push(d->BitBtnSet);
            stayed = d->isVisible() && d->MemoComment->toPlainText() == c.comment;
            mtest::Push(d->BitBtnCancel);
        });
        mtest::Push(f->ButtonWriteTestHistAdd);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(rec.Count(), 1u);
        EXPECT_TRUE(rec.Last().text.startsWith(message)) << rec.Last().text.toStdString();
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_WriteTestHistory"), "0");

        // The guided training's comment: refused before the question, the text kept.
        rec.Clear();
        TDlgRehaHistDetail d(nullptr);
        d.ShowGroupTraining("10", "1");
        ltest::Type(d.MemoComment, c.comment);
        mtest::Push(d.ButtonCommentUpd);
        ASSERT_EQ(rec.Count(), 1u);
        EXPECT_TRUE(rec.Last().text.startsWith(message)) << rec.Last().text.toStdString();
        EXPECT_EQ(d.MemoComment->toPlainText(), c.comment);
        EXPECT_EQ(S("SELECT Comment FROM tbl_TrainingGroupHistory"), "元気\r\n");
    }

    // The wave dash and the em dash of an input method go in as the forms that read back.
    rec.Clear();
    TDlgRehaHistDetail d(nullptr);
    d.ShowGroupTraining("10", "1");
    ltest::Type(d.MemoComment, QStringLiteral("体操〜歩行—"));
    rec.QueueAnswer(Yes());
    mtest::Push(d.ButtonCommentUpd);
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    EXPECT_EQ(S("SELECT Comment FROM tbl_TrainingGroupHistory"), "体操～歩行―\r\n");
}

// A comment of `chars` characters in `lines` lines as the memo shows it (a line break counts one).
QString CommentOf(int chars, int lines) {
    QStringList out;
    const int text = chars - (lines - 1);
    for (int i = 0; i < lines; ++i) {
        const int n = text / lines + (i < text % lines ? 1 : 0);
        out << QString::number(i % 10) + QString(n - 1, QChar(0x3042 + 2 * (i % 3)));
    }
    return out.join('\n');
}

std::string StoredForm(const QString& memo, const char* recordLine) {
    std::string stored;
    for (const QString& l : memo.split('\n')) stored += l.toStdString() + "\r\n";
    if (*recordLine) stored += std::string(recordLine) + "\r\n";
    return stored;
}

std::string Quoted(const std::string& s) {
    std::string out = "E'";
    for (char c : s)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "'";
}

// Both comment dialogs show a stored comment whole, whatever its length, and saving it unedited
// stores it byte for byte (the written test's record line is rebuilt from its four sub-scores).
TEST_F(KarteTest, ACommentSavedUneditedIsStoredAsItWas) {
    const struct { int chars, lines; } sizes[] = {{399, 10}, {400, 10}, {2844, 80}};
    const char* teach = "[--TeachStartStopTime--],09,05,30,10,07,35";
    const char* mmse = "[--MMSEDetailScore--],7,5,4,3";
    for (const auto& size : sizes)
        for (bool marked : {true, false}) {
            SCOPED_TRACE(std::to_string(size.chars) + (marked ? " with its record" : " alone"));
            const QString memo = CommentOf(size.chars, size.lines);
            ASSERT_EQ(memo.size(), size.chars);
            env->Exec("DELETE FROM tbl_TrainingGroupHistory; DELETE FROM tbl_WriteTestHistory");
            const std::string guided = StoredForm(memo, marked ? teach : "");
            env->Exec(
                "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
                "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES (10, '20240301', "
                "'090530', 1, 1, 60, " +
                Quoted(guided) + ")");
            const std::string written = StoredForm(memo, marked ? mmse : "");
            env->Exec(
                "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, "
                "ResultMark, Comment) VALUES (10, '20240301', 1, 1, 25, " +
                Quoted(written) + ")");

            rec.Clear();
            TDlgRehaHistDetail d(nullptr);
            d.ShowGroupTraining("10", "1");
            EXPECT_EQ(d.MemoComment->toPlainText(), memo);
            rec.QueueAnswer(Yes());
            mtest::Push(d.ButtonCommentUpd);
            EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
            EXPECT_EQ(S("SELECT Comment FROM tbl_TrainingGroupHistory"), guided);

            auto f = OpenKarte();
            ASSERT_EQ(f->ListWriteTestHist->topLevelItemCount(), 1);
            mtest::PushRow(f->ListWriteTestHist, f->ListWriteTestHist->topLevelItem(0));
            QString shown;
            OnNextModal([&](QWidget* w) {
                auto* dlg = qobject_cast<TDlgPaperTestResultSet*>(w);
                ASSERT_NE(dlg, nullptr);
                shown = dlg->MemoComment->toPlainText();
                mtest::Push(dlg->BitBtnSet);
            });
            rec.QueueAnswer(Yes());
            mtest::Push(f->ButtonWriteTestHistMod);
            EXPECT_EQ(shown, memo);
            EXPECT_EQ(S("SELECT Comment FROM tbl_WriteTestHistory"), written);
        }
}

// A long comment is shown on one line of the history list: every row keeps its date, times and
// trainer in sight, also once it is selected.
TEST_F(KarteTest, ALongCommentKeepsItsRowOneLineHigh) {
    const QString memo = CommentOf(2844, 80);
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo, "
        "TrainerUserID, TrainingSecond, Comment) VALUES (10, '20240301', '090530', 1, 1, 3725, " +
        Quoted(StoredForm(memo, "[--TeachStartStopTime--],09,05,30,10,07,35")) +
        "), (10, '20240302', '090000', 2, 1, 59, E'短い\\r\\n')");
    QWidget screen;
    screen.resize(1024, 768);
    auto f = OpenKarte();
    f->setParent(&screen);
    f->move(0, 0);
    screen.show();
    f->Page->setCurrentWidget(f->TabSheetRehaHist);
    QTreeWidget* list = f->ListRehabiliHist;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* longRow = list->topLevelItem(1);
    EXPECT_EQ(longRow->text(0), "2024/03/01");
    EXPECT_EQ(longRow->text(5), memo.split('\n').join(' '));
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "as listed");
        longRow->setSelected(selected);
        QApplication::processEvents();
        const int lineHeight = list->fontMetrics().height();
        for (int i = 0; i < 2; ++i) {
            const QRect row = list->visualItemRect(list->topLevelItem(i));
            EXPECT_LE(row.height(), lineHeight * 2) << "row " << i;
            EXPECT_TRUE(list->viewport()->rect().contains(row.topLeft())) << "row " << i;
            EXPECT_TRUE(
                list->viewport()->rect().contains(list->visualRect(list->model()->index(i, 4))))
                << "the trainer of row " << i;
        }
        Shot(&screen,
             selected ? "karte-rehahist-longcomment-selected" : "karte-rehahist-longcomment");
    }
    f->setParent(nullptr);
}

TEST_F(KarteTest, TrainingGraphPagesTenDaysAndScalesTheTimeAxis) {
    AddRuns(11, 1);  // クリック１２３: time only
    TDlgTrainingGraph g(nullptr);
    g.SetupGraph("10", "山田　花子", 1);
    g.show();
    EXPECT_EQ(g.ComboTraining->currentData().toInt(), 1);
    EXPECT_EQ(g.PanelPage->text(), "001/002");
    EXPECT_TRUE(g.BitBtnNext->isEnabled());
    const chart::Chart& c = g.DBChartTrainingHist->GetChart();
    EXPECT_FALSE(c.SeriesList[0].Active);
    EXPECT_EQ(c.SeriesList[1].Values.size(), 10u);
    EXPECT_DOUBLE_EQ(c.SeriesList[1].Values[0], 13.3);
    EXPECT_EQ(c.Right.Maximum, 50);  // best times up to 23.3 s
    EXPECT_EQ(c.MarginLeft, 8);
    mtest::Push(g.BitBtnNext);
    EXPECT_EQ(g.PanelPage->text(), "002/002");
    EXPECT_EQ(c.SeriesList[1].Values.size(), 1u);
    ExpectCheckBoxesFit(&g);
    Shot(&g, "traininggraph");
}

TEST_F(KarteTest, WrittenTestGraphChartsResultsInStoredDateOrder) {
    env->Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, ResultMark, "
        "Comment) VALUES "
        "(10, '20010105', 1, 1, 25, ''), (10, '19991220', 2, 1, 22, ''), (10, '20020101', 3, 2, "
        "40, '')");
    TDlgWriteTestGraph g(nullptr);
    g.SetupWriteTestGraph("10", "山田　花子");
    g.show();
    const chart::Chart& c = g.DBChartWriteTestHist->GetChart();
    ASSERT_EQ(c.SeriesList[0].Values.size(), 2u);
    EXPECT_EQ(c.SeriesList[0].Labels[0], "99/12/20");
    EXPECT_EQ(c.Left.Maximum, 30);
    EXPECT_EQ(g.PanelPage->text(), "001/001");
    ASSERT_TRUE(mtest::ChooseIn(g.ComboGraphType, 1));
    EXPECT_TRUE(c.SeriesList[1].Active);
    EXPECT_FALSE(c.SeriesList[0].Active);
    ExpectCheckBoxesFit(&g);
    Shot(&g, "writetestgraph");
}

// A written test whose full mark nobody set (NULL, as another program leaves it) and a score
// not known: the graph draws the scores it has on an axis they reach, the entry takes a score in
// the field's own range and says why, and 環境設定 shows the mark as not set.
TEST_F(KarteTest, AFullMarkNotSetAndAScoreNotKnownAreShownAsNotKnown) {
    env->Exec("UPDATE mst_WriteTest SET PerfectMark = NULL WHERE WriteTestID = 1");
    env->Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, ResultMark, "
        "Comment) VALUES (10, '20010105', 1, 1, 25, ''), (10, '20010205', 2, 1, NULL, ''), "
        "(10, '20010305', 3, 1, 40, '')");
    TDlgWriteTestGraph g(nullptr);
    g.SetupWriteTestGraph("10", "山田　花子");
    g.show();
    const chart::Chart& c = g.DBChartWriteTestHist->GetChart();
    ASSERT_EQ(c.SeriesList[0].Values.size(), 2u) << "the score not known is not drawn as 0";
    EXPECT_EQ(c.SeriesList[0].Values[1], 40);
    EXPECT_TRUE(c.Left.Automatic) << "no full mark: the axis reaches the scores";

    TDlgPaperTestResultSet dlg(nullptr, 1);
    dlg.show();
    ASSERT_TRUE(mtest::ChooseIn(dlg.ComboWriteTest, dlg.ComboWriteTest->findData(1)));
    EXPECT_TRUE(dlg.PerfectMarkRead);
    ASSERT_TRUE(dlg.LabelMarkUnread->isVisible());
    EXPECT_TRUE(dlg.LabelMarkUnread->text().startsWith(QStringLiteral("満点が設定されていません")))
        << dlg.LabelMarkUnread->text().toStdString();
    ASSERT_TRUE(mtest::TypeInto(dlg.EditResultMark, QStringLiteral("120")));
    rec.Clear();
    rec.QueueAnswer(Yes());
    mtest::Push(dlg.BitBtnSet);
    ASSERT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
    EXPECT_EQ(rec.Last().icon, platform::MsgIcon::Question) << rec.Last().text.toStdString();
    EXPECT_EQ(dlg.Accepted, 1);
    EXPECT_EQ(S("SELECT COALESCE(PerfectMark::text, 'NULL') FROM mst_WriteTest WHERE "
                "WriteTestID = 1"),
              "NULL");
}

// Both graphs print through a preview that shows its print button, and put the whole chart of
// the screen on their page.
TEST_F(KarteTest, GraphsPrintTheWholeChartOfTheScreenOnTheirPage) {
    AddRuns(12, 2);  // a score and a time
    env->Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, ResultMark, "
        "Comment) SELECT 10, '2024' || lpad(g::text, 2, '0') || '01', g, 1, 18 + g, '' FROM "
        "generate_series(1, 12) g");
    BothGraphs shown;
    TDlgTrainingGraph& training = shown.training;
    TDlgWriteTestGraph& written = shown.written;
    struct Graph {
        const char* name;
        chart::TChartView* view;
        QPushButton* print;
    };
    const Graph graphs[] = {
        {"traininggraph", training.DBChartTrainingHist, training.BitBtnGraphPrint},
        {"writetestgraph", written.DBChartWriteTestHist, written.BitBtnGraphPrint}};
    for (const Graph& g : graphs)
        for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            SCOPED_TRACE(std::string(g.name) + (orientation ? " landscape" : " portrait"));
            rtest::RecordingPrinter printer(QPageSize::A4, orientation);
            bool asked = false;
            OnNextModal([&](QWidget* w) {
                auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
                ASSERT_NE(preview, nullptr);
                if (orientation == QPageLayout::Portrait)
                    ExpectPrintButtonOnScreen(preview, g.name);
                emit preview->paintRequested(&printer);
                asked = true;
                if (const char* dir = std::getenv("SOLVANE_PNG_DIR")) {
                    QPrinter* pdf = preview->printer();
                    pdf->setOutputFormat(QPrinter::PdfFormat);
                    pdf->setPageSize(QPageSize(QPageSize::A4));
                    pdf->setPageOrientation(orientation);
                    pdf->setOutputFileName(
                        QString("%1/%2-%3.pdf")
                            .arg(dir, g.name, orientation ? "landscape" : "portrait"));
                    emit preview->paintRequested(pdf);
                }
                preview->reject();
            });
            mtest::Push(g.print);
            ASSERT_TRUE(asked);
            const QRectF page = printer.CanvasPx();
            const QSizeF screen = g.view->size();
            const double scale =
                std::min(page.width() / screen.width(), page.height() / screen.height());
            const auto& drawn = printer.Painted();
            ASSERT_FALSE(drawn.Texts.empty());
            QString all;  // a text in several fonts comes in several pieces
            for (const rtest::DrawnText& t : drawn.Texts) {
                EXPECT_TRUE(rtest::Inside(page, t.Box)) << t.Text.toStdString();
                // As tall, against the chart, as on the screen: no letters centimetres high.
                EXPECT_LT(t.Height / scale, 20) << t.Text.toStdString();
                all += t.Text;
            }
            EXPECT_TRUE(all.contains(g.view->GetChart().Title)) << "the title is printed whole";
            for (const rtest::DrawnShape& s : drawn.Shapes)
                EXPECT_TRUE(rtest::Inside(page, s.Box)) << s.Box.x() << "," << s.Box.y() << " "
                                                        << s.Box.width() << "x" << s.Box.height();
            // The chart fills the page's width or height.
            const QRectF sheet = drawn.Shapes.front().Box;
            EXPECT_NEAR(sheet.width(), screen.width() * scale, 2);
            EXPECT_NEAR(sheet.height(), screen.height() * scale, 2);
        }
}

// A name of twenty and twenty characters: each graph's title shows it whole, on the screen and
// on the printed page, every text inside the chart, none over another (the fonts' measures).
TEST_F(KarteTest, GraphTitlesShowALongNameWhole) {
    AddRuns(12, 2);
    env->Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, ResultMark, "
        "Comment) SELECT 10, '2024' || lpad(g::text, 2, '0') || '01', g, 1, 18 + g, '' FROM "
        "generate_series(1, 12) g");
    const QString name =
        QString(20, QChar(0x5C71)) + QStringLiteral("　") + QString(20, QChar(0x82B1));
    TDlgTrainingGraph training{nullptr};
    training.SetupGraph("10", name.toStdString(), 2);
    training.show();
    TDlgWriteTestGraph written{nullptr};
    written.SetupWriteTestGraph("10", name.toStdString());
    written.show();
    struct Graph {
        const char* name;
        chart::TChartView* view;
        QPushButton* print;
    };
    const Graph graphs[] = {
        {"traininggraph-longname", training.DBChartTrainingHist, training.BitBtnGraphPrint},
        {"writetestgraph-longname", written.DBChartWriteTestHist, written.BitBtnGraphPrint}};
    for (const Graph& g : graphs) {
        SCOPED_TRACE(g.name);
        const QString title = g.view->GetChart().Title;
        EXPECT_TRUE(title.contains(name));
        Shot(g.view->window(), g.name);
        // On the screen: the view's own painting, recorded at the view's size.
        rtest::RecordingPrinter screen(QPageSize::A4, QPageLayout::Landscape);
        {
            QPainter p(&screen);
            g.view->GetChart().Paint(p, QRectF(QPointF(0, 0), QSizeF(g.view->size())));
        }
        // On the page, through the print button.
        rtest::RecordingPrinter printer(QPageSize::A4, QPageLayout::Landscape);
        OnNextModal([&](QWidget* w) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
            ASSERT_NE(preview, nullptr);
            emit preview->paintRequested(&printer);
            preview->reject();
        });
        mtest::Push(g.print);
        for (const rtest::RecordingPrinter* drawnOn : {&screen, &printer}) {
            const auto& drawn = drawnOn->Painted();
            ASSERT_FALSE(drawn.Shapes.empty());
            const QRectF sheet = drawn.Shapes.front().Box;
            QString all;
            for (size_t i = 0; i < drawn.Texts.size(); ++i) {
                const rtest::DrawnText& t = drawn.Texts[i];
                EXPECT_TRUE(rtest::Inside(sheet, t.Box)) << t.Text.toStdString();
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(t.Box.adjusted(1, 1, -1, -1).intersects(drawn.Texts[j].Box))
                        << t.Text.toStdString() << " over " << drawn.Texts[j].Text.toStdString();
                all += t.Text;
            }
            EXPECT_TRUE(all.contains(title)) << "the title is drawn whole";
        }
    }
}

// Five training days on a page of ten: bars a sixth of the width they had (15 % of a day's
// place) and every date label apart from its neighbours.
TEST_F(KarteTest, FiveDaysOfBarsAtFifteenPercentWithTheirDatesApart) {
    AddRuns(5, 2);
    TDlgTrainingGraph g(nullptr);
    g.SetupGraph("10", "山田　花子", 2);
    mtest::Push(g.CheckBox3D);  // flat, so each bar is one rectangle
    g.show();
    const chart::Chart& c = g.DBChartTrainingHist->GetChart();
    ASSERT_EQ(c.SeriesList[0].Values.size(), 5u);
    EXPECT_EQ(c.SeriesList[0].BarWidthPercent, 15);
    rtest::RecordingPrinter printer(QPageSize::A4, QPageLayout::Landscape, 96);
    printer.setFullPage(true);
    {
        QPainter p(&printer);
        c.Paint(p, QRectF(QPointF(0, 0), QSizeF(g.DBChartTrainingHist->size())));
    }
    QRectF plot;
    std::vector<QRectF> bars;
    for (const auto& s : printer.Painted().Shapes) {
        if (s.Pen == QColor(160, 160, 160) && !s.Brush.isValid() &&
            s.Box.width() * s.Box.height() > plot.width() * plot.height())
            plot = s.Box;
        if (s.Brush == c.SeriesList[0].Color) bars.push_back(s.Box);
    }
    // Not the legend's box: the bars stand on the plot.
    bars.erase(std::remove_if(bars.begin(), bars.end(),
                              [&](const QRectF& b) { return !rtest::Inside(plot, b); }),
               bars.end());
    ASSERT_EQ(bars.size(), 5u);
    for (const QRectF& b : bars) EXPECT_NEAR(b.width(), plot.width() / 10 * 0.15, 0.5);
    std::vector<QRectF> dates;
    for (const auto& t : printer.Painted().Texts)
        if (t.Text.startsWith("24/")) dates.push_back(t.Box);
    EXPECT_FALSE(dates.empty());
    for (size_t i = 0; i < dates.size(); ++i)
        for (size_t j = i + 1; j < dates.size(); ++j)
            EXPECT_FALSE(dates[i].intersects(dates[j])) << i << " runs into " << j;
    Shot(&g, "traininggraph-fivedays");
}

TEST_F(KarteTest, PicturesOfTheScreens) {
    if (!std::getenv("SOLVANE_PNG_DIR")) GTEST_SKIP() << "no picture folder asked for";
    AddRuns(5, 2);
    for (int mode : {usmUsers, usmStaff, usmKarte}) {
        TFormUserSetup f(nullptr, &main);
        f.SetMode(mode);
        f.show();
        const char* names[] = {"", "users", "staff", "karte"};
        Shot(&f, (std::string(names[mode]) + "-list").c_str());
        mtest::PushRow(f.ListUser, f.ListUser->topLevelItem(0));
        mtest::Push(f.BitBtnUserSelect);
        Shot(&f, (std::string(names[mode]) + "-record").c_str());
        if (mode == usmKarte) {
            f.Page->setCurrentWidget(f.TabSheetTrainingHist);
            Shot(&f, "karte-traininghist");
        }
    }
    TFormHomeSetup h;
    h.show();
    Shot(&h, "homesetup");
}

// Graph pictures and graph PDFs hold a patient's scores: written like every file of personal
// data (0600 whatever the umask, under a hidden name until whole), and one that cannot be written
// names the file and the reason, leaving nothing behind.
TEST_F(KarteTest, GraphPicturesAndPdfsArePrivateWholeAndAFailureNamesTheFileAndWhy) {
    AddRuns(3, 2);
    BothGraphs shown;
    TDlgTrainingGraph& training = shown.training;
    TDlgWriteTestGraph& written = shown.written;
    struct Graph {
        const char* name;
        chart::TChartView* view;
        QPushButton* save;
        QPushButton* print;
    };
    const Graph graphs[] = {
        {"training", training.DBChartTrainingHist, training.BitBtnExport,
         training.BitBtnGraphPrint},
        {"written", written.DBChartWriteTestHist, written.BitBtnExport, written.BitBtnGraphPrint}};
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0u;
    };
    auto leftovers = [](const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    auto notWritten = [](const QString& path, const char* reason) {
        return QStringLiteral("ファイルを書き込めませんでした。\nファイル: ") + path +
               QStringLiteral("\n理由: ") + QString::fromUtf8(reason);
    };
    const mode_t oldMask = umask(022);
    for (const Graph& g : graphs) {
        SCOPED_TRACE(g.name);
        // 保存: a PNG, and a BMP by its name.
        for (const char* suffix : {".png", ".bmp"}) {
            const QString path = dir.filePath(QString::fromUtf8(g.name) + suffix);
            platform::ScopedFileDialogAnswers files;
            files.QueueAnswer(path);
            rec.Clear();
            mtest::Push(g.save);
            EXPECT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
            EXPECT_EQ(modeOf(path), 0600u) << suffix;
            QImage back(path);
            EXPECT_FALSE(back.isNull()) << suffix;
            EXPECT_EQ(back.size(), g.view->size());
        }
        // 印刷 to a PDF file, through the preview's own print button.
        const QString pdf = dir.filePath(QString::fromUtf8(g.name) + ".pdf");
        bool printed = false;
        platform::ScopedFileDialogAnswers files;
        files.QueueAnswer(pdf);
        OnNextModal([&](QWidget* w) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
            ASSERT_NE(preview, nullptr);
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            EXPECT_TRUE(mtest::Push(PreviewPrintButton(preview)));
            printed = !preview->isVisible();
            if (preview->isVisible()) preview->reject();
        });
        rec.Clear();
        mtest::Push(g.print);
        EXPECT_TRUE(printed) << "the preview closes once the page is out";
        EXPECT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
        EXPECT_EQ(modeOf(pdf), 0600u);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("%PDF"));

        // Into a folder that cannot be written, or that is not there.
        const struct {
            QString folder;
            const char* reason;
        } places[] = {{locked, "このフォルダーに書き込む権限がありません。"},
                      {dir.filePath("gone"), "フォルダーが見つかりません。"}};
        for (const auto& place : places) {
            SCOPED_TRACE(place.folder.toStdString());
            const QString png = place.folder + "/graph.png";
            const QString lost = place.folder + "/graph.pdf";
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(lost);
            rec.Clear();
            {
                std::optional<ScopedUnwritableFolder> readOnly;
                if (place.folder == locked) readOnly.emplace(locked);
                platform::ScopedFileDialogAnswers answers;
                answers.QueueAnswer(png);
                mtest::Push(g.save);
                EXPECT_FALSE(PrintChartTo(nullptr, printer, g.view));
            }
            ASSERT_EQ(rec.Count(), 2u);
            EXPECT_EQ(rec.Boxes()[0].text, notWritten(png, place.reason));
            EXPECT_EQ(rec.Boxes()[1].text, notWritten(lost, place.reason));
            EXPECT_FALSE(QFile::exists(png));
            EXPECT_FALSE(QFile::exists(lost));
            EXPECT_EQ(printer.outputFileName(), lost) << "the printer keeps the chosen name";
        }
    }
    umask(oldMask);
    EXPECT_EQ(leftovers(dir.path()), (QStringList{"training.bmp", "training.pdf", "training.png",
                                                  "written.bmp", "written.pdf", "written.png"}));
    EXPECT_TRUE(leftovers(locked).isEmpty());
}

// A graph printed on a printer that cannot be reached (the tests' own queue whose device nobody
// answers), through the preview's print and the print dialog as a carer prints it: the preview
// closes once the job left, and when the job has waited the graph's window says so, naming the
// printer.
TEST_F(KarteTest, AGraphPrintedOnAPrinterThatCannotBeReachedSaysSo) {
    const QString unreachable = qEnvironmentVariable("SOLVANE_TEST_UNREACHABLE_PRINTER");
    if (unreachable.isEmpty())
        GTEST_SKIP() << "no print system of the tests' own (scripts/test starts one)";
    platform::ScopedTicksAhead ticks;
    AddRuns(3, 2);
    BothGraphs shown;
    TDlgWriteTestGraph& written = shown.written;
    bool printed = false;
    QString chosen;
    OnNextModal([&](QWidget* w) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
        ASSERT_NE(preview, nullptr);
        preview->printer()->setOutputFormat(QPrinter::NativeFormat);
        preview->printer()->setPrinterName(unreachable);
        OnModalOver(preview, [&](QWidget* d) {
            chosen = preview->printer()->printerName();
            EXPECT_TRUE(mtest::Push(PrintDialogsPrintButton(d)));
            if (d->isVisible()) static_cast<QDialog*>(d)->reject();  // a miss fails, not hangs
        });
        EXPECT_TRUE(mtest::Push(PreviewPrintButton(preview)));
        printed = !preview->isVisible();
        if (preview->isVisible()) preview->reject();
    });
    rec.Clear();
    mtest::Push(written.BitBtnGraphPrint);
    EXPECT_EQ(chosen, unreachable);
    ASSERT_TRUE(printed) << "the preview closes once the job left";
    EXPECT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
    ticks.advance(31 * 1000);  // the job has waited half a minute
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.Count() > 0; }, 30000));
    ASSERT_EQ(rec.Count(), 1u);
    // Still queued: told so, with the job to take back.
    const QString job = QRegularExpression(QStringLiteral("ジョブ (\\d+) を取り消して"))
                            .match(rec.Last().text)
                            .captured(1);
    EXPECT_FALSE(job.isEmpty()) << rec.Last().text.toStdString();
    EXPECT_EQ(
        rec.Last().text,
        QStringLiteral("印刷はまだ終わっていません。\nプリンタ「%1」で印刷が進んで"
                       "いません。プリンタの電源と接続を確かめてください。\nこの印刷（ジョブ "
                       "%2）はプリンタの印刷待ちに残っていて、プリンタが使えるようになると"
                       "後から印刷されます。印刷しないときは、デスクトップの「プリンター」の"
                       "設定でプリンタ「%1」の印刷待ちを開き、ジョブ %2 を取り消してください。")
            .arg(unreachable, job));
    EXPECT_EQ(rec.Last().owner, &written);
    if (const char* dir = std::getenv("SOLVANE_GRAB_DIR")) {
        auto box =
            platform::MakeMessageBox(&written, rec.Last().text, QStringLiteral("ソルヴァーネ"),
                                     platform::MsgIcon::Error, platform::MsgButtons::Ok);
        box->show();
        box->grab().save(QString::fromLocal8Bit(dir) + "/graph-print-failed.png");
    }
}

// The row a carer works on stays chosen when a written test is saved, changed or added, and when
// a guided training's detail is closed: the list is refilled, the row chosen again by its key.
TEST_F(KarteTest, TheChosenRowStaysChosenAfterASave) {
    env->Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, ResultMark, "
        "Comment) VALUES (10, '20240301', 1, 1, 20, ''), (10, '20240201', 2, 1, 21, ''), "
        "(10, '20240101', 3, 1, 22, '')");
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo, "
        "TrainerUserID, TrainingSecond, Comment) VALUES (10, '20240301', '090000', 1, 1, 60, ''), "
        "(10, '20240302', '090000', 2, 1, 60, '')");
    auto f = OpenKarte();
    auto chosen = [](QTreeWidget* list) {
        const auto sel = list->selectedItems();
        return sel.size() == 1 ? sel.front()->data(0, Qt::UserRole).toInt() : -1;
    };
    ASSERT_EQ(f->ListWriteTestHist->topLevelItemCount(), 3);
    mtest::PushRow(f->ListWriteTestHist, f->ListWriteTestHist->topLevelItem(1));  // No 2
    ASSERT_EQ(chosen(f->ListWriteTestHist), 2);

    // Changed: the row is refilled with the new score and still chosen.
    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TDlgPaperTestResultSet*>(w);
        ASSERT_NE(d, nullptr);
        ltest::Type(d->EditResultMark, QStringLiteral("25"));
        mtest::Push(d->BitBtnSet);
    });
    rec.QueueAnswer(Yes());
    mtest::Push(f->ButtonWriteTestHistMod);
    EXPECT_EQ(S("SELECT ResultMark FROM tbl_WriteTestHistory WHERE No = 2"), "25");
    EXPECT_EQ(chosen(f->ListWriteTestHist), 2);
    EXPECT_EQ(f->ListWriteTestHist->selectedItems().front()->text(2), "25");
    EXPECT_TRUE(f->ButtonWriteTestHistMod->isEnabled());
    EXPECT_TRUE(f->ButtonWriteTestHistRmv->isEnabled());

    // Added: the list is counted again from its first page; the chosen row stays chosen.
    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TDlgPaperTestResultSet*>(w);
        ASSERT_NE(d, nullptr);
        d->EditResultMark->setText("26");
        mtest::Push(d->BitBtnSet);
    });
    rec.QueueAnswer(Yes());
    mtest::Push(f->ButtonWriteTestHistAdd);
    ASSERT_EQ(f->ListWriteTestHist->topLevelItemCount(), 4);
    EXPECT_EQ(chosen(f->ListWriteTestHist), 2);
    EXPECT_TRUE(f->ButtonWriteTestHistMod->isEnabled());

    // The guided training's detail, closed: the same row is chosen in the refilled list.
    ASSERT_EQ(f->ListRehabiliHist->topLevelItemCount(), 2);
    mtest::PushRow(f->ListRehabiliHist, f->ListRehabiliHist->topLevelItem(1));
    const int session = chosen(f->ListRehabiliHist);
    OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    mtest::Push(f->BitBtnRehaDetail);
    EXPECT_EQ(chosen(f->ListRehabiliHist), session);
    EXPECT_TRUE(f->BitBtnRehaDetail->isEnabled());
}

// The karte shows the person's record without letting it be typed into: every edit of the record
// page that takes no typing has the grey of a shown-only field, every other the field's white; the
// people screens' own edits stay white.
TEST_F(KarteTest, TheKartesReadOnlyFieldsLookReadOnly) {
    auto f = OpenKarte();
    f->show();
    const QColor grey = QApplication::palette().color(QPalette::Window);
    const QColor white = QApplication::palette().color(QPalette::Base);
    ASSERT_NE(grey, white);
    int readOnly = 0;
    for (QLineEdit* e : f->PanelDetail->findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(f.get()) || e->objectName().isEmpty()) continue;
        SCOPED_TRACE(e->objectName().toStdString());
        EXPECT_EQ(e->palette().color(QPalette::Base), e->isReadOnly() ? grey : white);
        readOnly += e->isReadOnly();
    }
    EXPECT_GE(readOnly, 10);  // names, birthday, login, sex, school, hand, institution
    Shot(f.get(), "karte-readonly");

    TFormUserSetup users(nullptr, &main);
    users.SetMode(usmUsers);
    mtest::Push(users.BitBtnUserAdd);
    for (QLineEdit* e : users.PanelDetail->findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(&users) || e->objectName().isEmpty()) continue;
        SCOPED_TRACE(e->objectName().toStdString());
        EXPECT_FALSE(e->isReadOnly());
        EXPECT_EQ(e->palette().color(QPalette::Base), white);
    }
}

// A stored test date the dialog's picker does not reach opens as stored, with a note, and is
// kept by an unedited OK; the graph names its year whole where two digits would read as another
// century.
TEST_F(KarteTest, AWrittenTestDateOutsideThePickersRangeOpensAsStoredWithANote) {
    const struct {
        const char* stored;
        const char* shown;
        bool noted;
        const char* graphLabel;
    } cases[] = {{"19000101", "1900/01/01", true, "1900/01/01"},
                 {"20240301", "2024/03/01", false, "24/03/01"},
                 {"21500615", "2150/06/15", true, "2150/06/15"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        env->Exec("DELETE FROM tbl_WriteTestHistory");
        env->Exec(
            "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, "
            "ResultMark, TrainerUserID, Comment) VALUES (10, '" +
            std::string(c.stored) + "', 1, 2, 25, 1, '')");
        auto f = OpenKarte();
        f->resize(640, 420);
        f->show();
        f->Page->setCurrentWidget(f->TabSheetWriteTestHist);
        ASSERT_EQ(f->ListWriteTestHist->topLevelItemCount(), 1);
        ASSERT_TRUE(solvane::test::Press(
            f->ListWriteTestHist->viewport(),
            f->ListWriteTestHist->visualItemRect(f->ListWriteTestHist->topLevelItem(0)).center()));
        QString shown, note;
        bool noteShown = false, seen = false;
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<TDlgPaperTestResultSet*>(w);
            ASSERT_NE(d, nullptr);
            seen = true;
            shown = d->DateTimePicker->text();
            noteShown = d->LabelDateNote->isVisible();
            note = d->LabelDateNote->text();
            Shot(d, (std::string("writetest-date-") + c.stored).c_str());
            EXPECT_TRUE(solvane::test::Press(d->BitBtnSet));
        });
        rec.QueueAnswer(Yes());
        ASSERT_TRUE(solvane::test::Press(f->ButtonWriteTestHistMod));
        ASSERT_TRUE(seen);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(noteShown, c.noted) << note.toStdString();
        EXPECT_EQ(S("SELECT WriteTestDate FROM tbl_WriteTestHistory"), c.stored);
        TDlgWriteTestGraph g(nullptr);
        g.SetupWriteTestGraph("10", "山田　花子");
        g.show();
        ASSERT_TRUE(mtest::ChooseIn(g.ComboWriteTest, g.ComboWriteTest->findData(2)));
        const chart::Chart& chart = g.DBChartWriteTestHist->GetChart();
        ASSERT_EQ(chart.SeriesList[0].Labels.size(), 1u);
        EXPECT_EQ(chart.SeriesList[0].Labels[0], QString::fromUtf8(c.graphLabel));
    }
}

// A day whose runs hold no score is drawn as not known: its date is on the axis and no bar (nor
// a mark "0") stands there.
// A run whose stored date is a text that is no real day (another program's) is drawn on a day of
// its own labelled as stored; the other days and the graph stay. Eight digits that name no day
// are such a text too: read as a date they would fail the whole query.
TEST_F(KarteTest, ARunDatedWithATextThatIsNoDateIsDrawnAsStored) {
    struct Case {
        const char* stored;  // an SQL literal
        const char* label;
    };
    for (const Case& k :
         {Case{"E'よい\\r\\n'", "よい（登録値）"}, Case{"'20241301'", "20241301（登録値）"},
          Case{"'20230229'", "20230229（登録値）"}, Case{"'20240000'", "20240000（登録値）"}}) {
        SCOPED_TRACE(k.stored);
        env->Exec("DELETE FROM tbl_TrainingHistory");
        AddRuns(3, 2);
        env->Exec(std::string("UPDATE tbl_TrainingHistory SET TrainingDate = ") + k.stored +
                  " WHERE HistoryNo = 2");
        rec.Clear();
        TDlgTrainingGraph g(nullptr);
        g.SetupGraph("10", "山田　花子", 2);
        g.show();
        EXPECT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
        const chart::Chart& c = g.DBChartTrainingHist->GetChart();
        ASSERT_TRUE(c.SeriesList[0].Active);
        ASSERT_EQ(c.SeriesList[0].Labels.size(), 3u);
        const auto& labels = c.SeriesList[0].Labels;
        EXPECT_NE(std::find(labels.begin(), labels.end(), QString::fromUtf8(k.label)), labels.end())
            << QStringList(labels.begin(), labels.end()).join('|').toStdString();
    }
}

// The query's test of a real day says what the program's says, for every kind of text.
TEST_F(KarteTest, TheQuerysRealDayIsTheProgramsRealDay) {
    for (const char* text :
         {"20240229", "20230229", "19000229", "20000229", "20241301", "20240431", "20240430",
          "20241231", "00000101", "00010101", "2024010", "202401011", "2024-1-1", "abcdefgh", ""}) {
        SCOPED_TRACE(text);
        const std::string sql = "SELECT " + CCommonFunc::RealDaySql("x") + " FROM (SELECT '" +
                                std::string(text) + "'::text AS x) t";
        EXPECT_EQ(env->Scalar(sql), IsStoredDate(text) ? "t" : "f");
    }
    EXPECT_EQ(
        env->Scalar("SELECT " + CCommonFunc::RealDaySql("x") + " FROM (SELECT NULL::text AS x) t"),
        "f");
}

TEST_F(KarteTest, ADayWithoutAScoreIsDrawnWithoutABar) {
    AddRuns(3, 2);  // 丸を数える: a score a day
    env->Exec("UPDATE tbl_TrainingHistory SET ResultMark = NULL WHERE HistoryNo = 2");
    TDlgTrainingGraph g(nullptr);
    g.SetupGraph("10", "山田　花子", 2);
    g.show();
    const chart::Chart& c = g.DBChartTrainingHist->GetChart();
    ASSERT_TRUE(c.SeriesList[0].Active);
    ASSERT_EQ(c.SeriesList[0].Labels.size(), 3u);
    rtest::RecordingPrinter printer(QPageSize::A4, QPageLayout::Portrait, 96);
    printer.setFullPage(true);
    {
        QPainter p(&printer);
        c.Paint(p, QRectF(0, 0, 1200, 300));  // room for every day's date
    }
    std::vector<QRectF> bars;
    for (const auto& s : printer.Painted().Shapes)  // the legend's swatch has no outline
        if (s.Brush == c.SeriesList[0].Color && s.Pen.isValid()) bars.push_back(s.Box);
    ASSERT_EQ(bars.size(), 2u) << "a bar for each day with a score, none for the day without";
    std::vector<double> labels;  // the days' places on the axis, from their drawn dates
    for (const auto& t : printer.Painted().Texts)
        for (const QString& day : c.SeriesList[0].Labels)
            if (t.Text == day) labels.push_back(t.Box.center().x());
    ASSERT_EQ(labels.size(), 3u);
    std::sort(labels.begin(), labels.end());
    for (const QRectF& b : bars) {
        EXPECT_GT(std::abs(b.center().x() - labels[1]), 1.0) << "a bar at the day without a score";
        EXPECT_GT(b.height(), 10.0);
    }
    for (const auto& t : printer.Painted().Texts) {
        EXPECT_FALSE(t.Text == "0" && std::abs(t.Box.center().x() - labels[1]) < 2.0)
            << "a mark 0 at the day without a score";
    }
    Shot(&g, "traininggraph-unknown-day");
}

}  // namespace
