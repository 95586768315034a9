// The printed reports on a seeded database: karte, rehabilitation history,
// progress report, their dialogs and the preview window.
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <optional>

#include "manager/content/_formoption.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/people/_dlgrehahistdetail.h"
#include "manager/people/_formhomesetup.h"
#include "manager/people/_formusersetup.h"
#include "manager/reports/Registerreports.h"
#include "manager/reports/Reportdata.h"
#include "manager/reports/Reportparts.h"
#include "manager/reports/_dlgkarteprint.h"
#include "manager/reports/_dlgprogressprint.h"
#include "manager/reports/_dlgprogressprintconf.h"
#include "manager/reports/_dlgrehahistprint.h"
#include "manager/reports/_dlgrehahistprintconf.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Dbmain.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "report/Qrpreview.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/manager/Screenpress.h"
#include "tests/report/Recordingprinter.h"
#include "tests/report/Reportink.h"

using namespace manager;
using namespace ptest;

namespace {

// Pages and PDFs go here when asked for, to be looked at.
void SavePages(const TReportForm& f, const char* name) {
    const char* dir = std::getenv("SOLVANE_PNG_DIR");
    if (!dir) return;
    for (int i = 0; i < f.QuickRep.PageCount(); ++i)
        f.QuickRep.RenderPage(i, 1.5).save(QString("%1/%2-%3.png").arg(dir).arg(name).arg(i + 1));
    f.QuickRep.ExportPdf(QString("%1/%2.pdf").arg(dir, name));
}

std::string JpegHex(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    return bytes.toHex().toUpper().toStdString();
}

// Texts of a named item on a prepared page.
QStringList Printed(const report::TQuickRep& r, const QString& name, int page = 0) {
    QStringList t;
    for (const auto& b : r.Pages()[static_cast<size_t>(page)].Bands)
        for (const auto& i : b.Items)
            if (i->Name == name) {
                if (auto* l = dynamic_cast<const report::TQRLabel*>(i.get()))
                    t << l->Text;
                else if (auto* rt = dynamic_cast<const report::TQRRichText*>(i.get()))
                    t << rt->Lines.join('|');
            }
    return t;
}

// Every line of a named stretching text as printed, page by page, with the
// bottom of its line box on the page.
struct PrintedLine {
    QString Text;
    int Page;
    double Bottom;
};
std::vector<PrintedLine> PrintedLines(const report::TQuickRep& r, const QString& name) {
    std::vector<PrintedLine> out;
    for (size_t p = 0; p < r.Pages().size(); ++p)
        for (const auto& b : r.Pages()[p].Bands)
            for (const auto& i : b.Items)
                if (auto* t = dynamic_cast<const report::TQRRichText*>(i.get());
                    t && i->Name == name) {
                    const double step = QFontMetricsF(t->Font).lineSpacing();
                    const QStringList lines = t->VisualLines();
                    for (int k = 0; k < lines.size(); ++k)
                        out.push_back({lines[k], static_cast<int>(p),
                                       b.Rect.top() + t->Rect.top() + step * (k + 1)});
                }
    return out;
}

// Runs a tool of the print system (lpadmin, cupsdisable…) against the tests' own scheduler.
bool RunPrintTool(QStringList args) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = args.takeFirst();
    tool.start(program, args);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << tool.readAll().toStdString();
        return false;
    }
    return true;
}

// A queue of this test's own on the tests' print system (scripts/cupsqueues), writing to
// /dev/null; removed with the test.
struct OwnQueue {
    QString Name;
    static QString NameOf(const char* kind) {
        return QStringLiteral("Solvane%1_%2").arg(kind).arg(QCoreApplication::applicationPid());
    }
    explicit OwnQueue(const char* kind) : Name(NameOf(kind)) {
        RunPrintTool({"lpadmin", "-p", Name, "-E", "-v", "file:///dev/null"});
    }
    ~OwnQueue() { RunPrintTool({"lpadmin", "-x", Name}); }
};

// Runs the requests of the user screen straight into the report forms.
struct DirectMain : FakeMain {
    TDlgKartePrint* karte = nullptr;
    TDlgRehaHistPrint* reha = nullptr;
    TDlgProgressPrint* progress = nullptr;
    void RequestKartePrint(int u) override { karte->PrintKarte(std::to_string(u)); }
    void RequestRehaHistPrint(int u, const std::string& f, const std::string& t) override {
        reha->PrintRehaHist(std::to_string(u), f, t);
    }
    void RequestProgressPrint(int u, const std::string& d, const std::string& s, int p,
                              const std::string& c, bool l) override {
        progress->PrintProgress(std::to_string(u), d, s, p, c, l);
    }
};

class ReportTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        if (!env) return;
        QDir::setCurrent(QString::fromStdString(env->Dir()));
        AddInstitution(1, "A", "ひまわり苑");
        AddPerson(10, "u1", "ヤマダ", 1);
        AddPerson(2, "t1", "サトウ", 0, false, true);
        env->Exec("UPDATE mst_User SET Birthday = '19300105' WHERE UserID = 10");
        env->Exec("UPDATE mst_User SET FamilyName = '佐藤', Name = '一郎' WHERE UserID = 2");
        DataModuleDB->OpenTrainings();
    }
    void AddTest(int no, int test, const std::string& date, int mark,
                 const std::string& comment = "") {
        env->Exec(
            "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, "
            "ResultMark, TrainerUserID, Comment) VALUES (10, '" +
            date + "', " + std::to_string(no) + ", " + std::to_string(test) + ", " +
            std::to_string(mark) + ", 2, E'" + comment + "')");
    }
    void AddRun(int no, int training, const std::string& date, double mark, int ms, int kind1 = 0,
                int group = 0) {
        env->Exec(
            "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, "
            "HistoryNo, TrainingID, Kind1, Level, Speed, Count, ResultMark, ResultTime, "
            "GroupHistoryNo) VALUES (10, '" +
            date + "', '100000', " + std::to_string(no) + ", " + std::to_string(training) + ", " +
            std::to_string(kind1) + ", 1, 1, 10, " + std::to_string(mark) + ", " +
            std::to_string(ms) + ", " + std::to_string(group) + ")");
    }
    void GiveMenu(std::initializer_list<int> trainings) {
        env->Exec(
            "INSERT INTO mst_TrainingGroup (TrainingGroupID, Name, TrainingAttribute) "
            "VALUES (50, 'menu', 2)");
        int n = 1;
        for (int t : trainings)
            env->Exec(
                "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, "
                "TrainingID, Kind1, Level, Count) VALUES (50, " +
                std::to_string(n++) + ", " + std::to_string(t) + ", 1, 1, 10)");
        env->Exec("INSERT INTO mst_Patient VALUES (10, 50)");
    }
};

// Every text that prints a person's or an institution's name, found on the laid-out pages by the
// name it holds: each prints whole inside its box by the font's own measure, clear of every other
// text and picture of its band. A given name of nine characters, and names of the screens' limit
// (20 + 20 characters, an institution of 100 bytes), on all three reports.
// The progress report's menu prints an item of a training no row names under the stored
// number, beside the named ones.
TEST_F(ReportTest, AMenuItemOfATrainingNoRowNamesPrintsTheStoredNumber) {
    GiveMenu({1, 9999});
    CReportData data(&env->Dm().Database);
    std::vector<std::string> names;
    for (const MenuItem& m : data.MenuItems(data.MenuGroupId("10")))
        names.push_back(m.TrainingName);
    EXPECT_EQ(names, (std::vector<std::string>{"クリック１２３", "9999（登録値）"}));
}

TEST_F(ReportTest, NamesOfAnyLengthPrintWholeAndClearOfTheirNeighboursOnEveryReport) {
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES "
        "(10, '20240301', '100533', 1, 2, 725, E'よくできました\\r\\n')");
    AddTest(1, 1, "20240301", 24, "[--MMSEDetailScore--],8,6,5,5");
    GiveMenu({2});
    const QString twenty = QStringLiteral("長谷川左右衛門之助勘解由小路五十嵐四郎丸");
    const QString twentyKana = QStringLiteral("ハセガワサエモンノスケカデノコウジイガラ");
    const QString fifty = QStringLiteral("社会福祉法人") + QString(27, QChar(0x6625)) +
                          QStringLiteral("会特別養護老人ホームさくら苑本館東");
    ASSERT_EQ(twenty.size(), 20);
    ASSERT_EQ(twentyKana.size(), 20);
    ASSERT_EQ(fifty.size(), 50);
    const struct {
        const char* what;
        QString family, given, familyKana, givenKana, institution;
    } people[] = {
        {"nine", QStringLiteral("山田"), QStringLiteral("花子ちゃん一二三四"),
         QStringLiteral("ヤマダ"), QStringLiteral("ハナコ"), QStringLiteral("ひまわり苑")},
        {"limit", twenty, twenty, twentyKana, twentyKana, fifty},
    };
    // What a printed item takes on its band: a fitted name its block, others their box.
    auto printedBox = [](const report::TQRItem& i) {
        if (auto* l = dynamic_cast<const report::TQRLabel*>(&i); l && l->Fit)
            return l->FittedRect();
        return i.Rect;
    };
    auto squeeze = [](QString t) {
        return t.remove(QRegularExpression(QStringLiteral("\\s"),
                                           QRegularExpression::UseUnicodePropertiesOption));
    };
    for (const auto& who : people) {
        SCOPED_TRACE(who.what);
        for (int id : {10, 2})
            env->Exec("UPDATE mst_User SET FamilyName = '" + who.family.toStdString() +
                      "', Name = '" + who.given.toStdString() + "', FamilyNameKana = '" +
                      who.familyKana.toStdString() + "', NameKana = '" +
                      who.givenKana.toStdString() + "' WHERE UserID = " + std::to_string(id));
        env->Exec("UPDATE mst_Institution SET Name = '" + who.institution.toStdString() + "'");
        const QString staff = who.family + " " + who.given;
        TDlgKartePrint karte(nullptr);
        karte.PrintKarte("10");
        TDlgRehaHistPrint history(nullptr);
        history.PrintRehaHist("10", "20240101", "20241231");
        TDlgProgressPrint progress(nullptr);
        progress.PrintProgress("10", "20240331", staff.toStdString(), 0, "", true);
        const struct {
            const char* name;
            TReportForm& form;
        } reports[] = {{"karte", karte}, {"history", history}, {"progress", progress}};
        for (const auto& r : reports) {
            SCOPED_TRACE(r.name);
            ASSERT_TRUE(r.form.Preview->isVisible())
                << (rec.Count() ? rec.Last().text.toStdString() : "");
            int names = 0;
            for (const auto& page : r.form.QuickRep.Pages())
                for (const auto& band : page.Bands)
                    for (const auto& item : band.Items) {
                        auto* l = dynamic_cast<const report::TQRLabel*>(item.get());
                        if (!l ||
                            !(l->Text.contains(who.family) || l->Text.contains(who.familyKana) ||
                              l->Text.contains(who.institution) || l->Name == "QRLabelSama"))
                            continue;
                        SCOPED_TRACE(l->Name.toStdString());
                        ++names;
                        const QRectF box = printedBox(*l);
                        // Whole, by the font's measure, inside its box (a grown one inside
                        // its band).
                        if (l->Fit) {
                            const report::FittedText t = l->Fitted();
                            EXPECT_EQ(squeeze(t.Lines.join(QString())), squeeze(l->Text));
                            const QFontMetricsF fm(t.Font);
                            for (const QString& line : t.Lines)
                                EXPECT_LE(fm.horizontalAdvance(line), l->Rect.width() + 0.01)
                                    << line.toStdString();
                            EXPECT_GE(t.Font.pixelSize(), 8);
                            if (l->FitGrow)
                                EXPECT_LE(box.bottom(), band.Rect.height() + 0.01);
                            else
                                EXPECT_TRUE(
                                    l->Rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(box));
                        } else {
                            EXPECT_LE(QFontMetricsF(l->Font).horizontalAdvance(l->Text),
                                      l->Rect.width() + 0.01);
                        }
                        EXPECT_LE(box.right(), band.Rect.width());
                        for (const auto& other : band.Items) {
                            if (other.get() == item.get()) continue;
                            auto* ol = dynamic_cast<const report::TQRLabel*>(other.get());
                            const bool picture =
                                dynamic_cast<const report::TQRImage*>(other.get()) ||
                                dynamic_cast<const report::TQRPaintBox*>(other.get());
                            if (!(ol && !ol->Text.isEmpty()) && !picture) continue;
                            EXPECT_FALSE(box.intersects(printedBox(*other)))
                                << "touches " << other->Name.toStdString();
                        }
                    }
            EXPECT_GE(names, 2);
            SavePages(r.form, (std::string(r.name) + "-name-" + who.what).c_str());
        }
    }
}

// A text of the field's limit, in the widest characters the field takes: `words` repeated
// (full-width text) until one more character would pass it, over `lines` lines where the field
// takes lines.
QString Longest(const platform::TextLimit& limit, const QString& words, int lines = 1) {
    QStringList l(lines);
    for (int i = 0;; ++i) {
        QStringList tried = l;
        tried[i % lines] += words[(i / lines) % words.size()];
        const QString text = tried.join(QStringLiteral("\r\n"));
        if (platform::MeasureText(text, limit) > limit.Max) break;
        l = tried;
    }
    return l.join(QStringLiteral("\r\n"));
}

const platform::TextLimit& LimitOf(const QWidget* field) {
    const platform::TextLimit* l = platform::FieldLimit(field);
    if (!l) throw std::logic_error("a field without a limit: " + field->objectName().toStdString());
    return *l;
}

// Each report with the longest names, texts and comments the screens take (their limits read
// from the screens' own fields), a long start time and a date that is no date another program
// stored, and an age no living person has (the longest the age takes): painted item by item, no
// text falls on another text, a line or a picture, nothing covers part of a text, no text is cut
// short by its box and each stays inside its band and the page.
TEST_F(ReportTest, TheLongestEntriesOfTheScreensPrintWithNothingOverAnotherOrCut) {
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    FakeMain m;
    TFormUserSetup user(nullptr, &m);
    TFormHomeSetup home(nullptr);
    TFormTrainingDetail training(nullptr);
    TDlgRehaHistDetail detail(nullptr);
    const QString kanji = QStringLiteral("長谷川左右衛門之助勘解由小路五十嵐四郎丸鷹司");
    const QString kana = QStringLiteral("ハセガワサエモンノスケカデノコウジイガラシ");
    const QString family = Longest(LimitOf(user.EditName1), kanji);
    const QString given = Longest(LimitOf(user.EditName2), kanji);
    const QString institution =
        Longest(LimitOf(home.EditName), QStringLiteral("社会福祉法人特別養護老人ホームさくら苑"));
    const QString trainingName =
        Longest(LimitOf(training.EditName), QStringLiteral("計算暗算三択問題集"));
    const platform::TextLimit& commentLimit = TDlgProgressPrintConf::kCommentLimit;
    const QString progressComment = Longest(
        commentLimit, QStringLiteral("日々の訓練に意欲的に取り組まれ集中力も向上しています"),
        std::max(1, commentLimit.MaxLines));
    const QString historyComment =
        Longest(LimitOf(detail.MemoComment), QStringLiteral("穏やかに最後まで参加されました"), 4);
    ASSERT_EQ(family.size(), 20);
    ASSERT_EQ(institution.size(), 50);
    ASSERT_GE(progressComment.size(), 170);
    ASSERT_GE(historyComment.size(), 390);
    const auto sql = [](const QString& s) {
        return "E'" +
               QString(s)
                   .replace("\\", "\\\\")
                   .replace("'", "\\'")
                   .replace("\r", "\\r")
                   .replace("\n", "\\n")
                   .toStdString() +
               "'";
    };
    for (int id : {10, 2})
        env->Exec("UPDATE mst_User SET FamilyName = " + sql(family) + ", Name = " + sql(given) +
                  ", FamilyNameKana = " + sql(Longest(LimitOf(user.EditKana1), kana)) +
                  ", NameKana = " + sql(Longest(LimitOf(user.EditKana2), kana)) +
                  " WHERE UserID = " + std::to_string(id));
    env->Exec("UPDATE mst_Institution SET Name = " + sql(institution));
    env->Exec("UPDATE mst_Training SET TrainingName = " + sql(trainingName));
    // The start and end of a session as another program stored them, longer than the client's.
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment, Completed) VALUES "
        "(10, '20240301', '100533', 1, 2, 359999, " +
        sql(historyComment +
            QStringLiteral("\r\n[--TeachStartStopTime--],10000000,05000000,33000000,"
                           "10999999,41999999,02999999")) +
        ", false)");
    AddRun(1, 2, "20240301", 100, 3599000, 0, 1);
    const QString noDate = QStringLiteral("令和6年3月1日（金曜日）午前");
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES (10, " +
        sql(noDate) + ", '100533', 2, 2, 725, E'よくできました')");
    const std::string birthday = "21000315";
    env->Exec("UPDATE mst_User SET Birthday = '" + birthday + "' WHERE UserID = 10");
    AddTest(1, 1, "20240301", 30);
    env->Exec("UPDATE tbl_WriteTestHistory SET Comment = " +
              sql(historyComment + "\r\n[--MMSEDetailScore--],10,7,6,5") + " WHERE No = 1");
    AddTest(2, 1, "20240302", 28, "[--MMSEDetailScore--],9,6,5,4");
    env->Exec("UPDATE mst_WriteTest SET WriteTestName = 'MMSE' WHERE WriteTestID = 1");
    GiveMenu({2, 3, 4, 5});
    AddRun(2, 3, "20240330", 50, 60000);
    AddRun(3, 4, "20240330", 70, 60000, 1);
    AddRun(4, 5, "20240330", 90, 60000);

    TDlgKartePrint karte(nullptr);
    karte.PrintKarte("10");
    TDlgRehaHistPrint history(nullptr);
    history.PrintRehaHist("10", "20240101", "20241231");
    TDlgProgressPrint progress(nullptr);
    progress.PrintProgress("10", "20240331", (family + " " + given).toStdString(), 0,
                           progressComment.toStdString(), true);
    const struct {
        const char* name;
        TReportForm& form;
    } reports[] = {{"karte", karte}, {"history", history}, {"progress", progress}};
    for (const auto& r : reports) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.form.Preview->isVisible())
            << (rec.Count() ? rec.Last().text.toStdString() : "");
        SavePages(r.form, (std::string(r.name) + "-longest").c_str());
        const reportink::Faults faults = reportink::ReportFaults(r.form.QuickRep);
        EXPECT_GE(faults.Texts, 20);
        EXPECT_TRUE(faults.List.empty()) << reportink::Joined(faults.List);
    }
    // The age as the lists show it, with its note; the session of no date printed as stored.
    EXPECT_EQ(CCommonFunc::AgeText(birthday), QStringLiteral("-74（要確認）"));
    for (const TReportForm* f :
         {static_cast<TReportForm*>(&karte), static_cast<TReportForm*>(&history)})
        EXPECT_EQ(Printed(f->QuickRep, "QRLabelAge"), QStringList{QStringLiteral("-74（要確認）")});
    QStringList dates;
    for (int page = 0; page < history.QuickRep.PageCount(); ++page)
        dates << Printed(history.QuickRep, "QRDBTextDate", page);
    EXPECT_TRUE(dates.contains(noDate + QStringLiteral("（登録値）")))
        << dates.join(' ').toStdString();
}

// The dementia test named up to its limit (50 characters): every text of the rehabilitation
// history's pages prints whole inside its place by the fonts' own measures, clear of every other
// text of its band; the entries' scores stay inside their frame.
TEST_F(ReportTest, ATestNameOfFiftyCharactersKeepsEveryTextOfTheHistoryInItsPlace) {
    const QString fifty = QStringLiteral("改訂長谷川式") + QString(40, QChar(0x691C)) +
                          QStringLiteral("簡易知能評価");
    ASSERT_EQ(fifty.size(), 52);
    const QString name = fifty.left(50);
    env->Exec("UPDATE mst_WriteTest SET WriteTestName = '" + name.toStdString() +
              "' WHERE WriteTestID = 1");
    AddTest(1, 1, "20240301", 24, "[--MMSEDetailScore--],8,6,5,5");
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES "
        "(10, '20240302', '100533', 1, 2, 725, E'よくできました\\r\\n')");
    TDlgRehaHistPrint history(nullptr);
    history.PrintRehaHist("10", "20240101", "20241231");
    ASSERT_TRUE(history.Preview->isVisible());
    auto boxOf = [](const report::TQRItem& i) {
        if (auto* l = dynamic_cast<const report::TQRLabel*>(&i); l && l->Fit)
            return l->FittedRect();
        return i.Rect;
    };
    int names = 0, scores = 0;
    for (const auto& page : history.QuickRep.Pages())
        for (const auto& band : page.Bands)
            for (const auto& item : band.Items) {
                SCOPED_TRACE(item->Name.toStdString());
                if (auto* l = dynamic_cast<const report::TQRLabel*>(item.get())) {
                    if (l->Text.isEmpty()) continue;
                    if (l->Text.contains(name)) ++names;
                    if (l->Fit) {
                        const report::FittedText t = l->Fitted();
                        EXPECT_EQ(t.Lines.join(QString()), l->Text);
                        for (const QString& line : t.Lines)
                            EXPECT_LE(QFontMetricsF(t.Font).horizontalAdvance(line),
                                      l->Rect.width() + 0.01);
                    } else {
                        EXPECT_LE(QFontMetricsF(l->Font).horizontalAdvance(l->Text),
                                  l->Rect.width() + 0.01);
                    }
                    EXPECT_LE(boxOf(*l).right(), band.Rect.width());
                    for (const auto& other : band.Items) {
                        auto* ol = dynamic_cast<const report::TQRLabel*>(other.get());
                        if (other.get() == item.get() || !ol || ol->Text.isEmpty()) continue;
                        EXPECT_FALSE(boxOf(*l).intersects(boxOf(*ol)))
                            << "touches " << other->Name.toStdString();
                    }
                } else if (auto* r = dynamic_cast<const report::TQRRichText*>(item.get())) {
                    for (const QString& line : r->VisualLines()) {
                        if (line.contains(QStringLiteral("点"))) ++scores;
                        EXPECT_LE(QFontMetricsF(r->Font).horizontalAdvance(line.trimmed()),
                                  r->Rect.width() + 0.01)
                            << line.toStdString();
                    }
                }
            }
    EXPECT_GE(names, 1);
    EXPECT_GE(scores, 1);
    SavePages(history, "history-testname-50");
}

// A karte printed on landscape Letter keeps its size as far as the paper allows: the page turns
// with the paper and loses only what the paper lacks (94 %), instead of shrinking to the paper's
// height (73 %). The preview, after the set-up, shows that paper with the page where it prints.
TEST_F(ReportTest, AKarteOnLandscapeLetterKeepsItsSizeAndThePreviewShowsWhatPrints) {
    TDlgKartePrint k(nullptr);
    k.PrintKarte("10");
    ASSERT_TRUE(k.Preview->isVisible());
    QPrinter& chosen = k.QuickRep.Printer();
    chosen.setPageSize(QPageSize(QPageSize::Letter));
    chosen.setPageOrientation(QPageLayout::Landscape);
    ptest::OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    mtest::Push(k.Preview->BitBtnPrintersetup);  // the set-up's end refreshes the preview

    // Printed: the page whole on the paper, as large as the paper allows.
    rtest::RecordingPrinter printer(QPageSize::Letter, QPageLayout::Landscape);
    ASSERT_TRUE(k.QuickRep.Print(printer));
    const QRectF paper = printer.PaperPx();
    const QRectF sheet = printer.Painted().Shapes.front().Box;
    const double dotsPerMm = 1200 / 25.4;
    EXPECT_TRUE(rtest::Inside(paper, sheet));
    EXPECT_NEAR(std::max(sheet.width(), sheet.height()) / (297 * dotsPerMm), 279.4 / 297, 0.005);
    for (const auto& t : printer.Painted().Texts)
        EXPECT_TRUE(rtest::Inside(sheet, t.Box)) << t.Text.toStdString();

    // The preview: landscape Letter at 96 dpi, and on it what the printer gets, pixel for pixel.
    QWidget* shown = k.Preview->QRPreview->widget();
    const QSizeF letterPx = QSizeF(279.4, 215.9) * 96 / 25.4;
    EXPECT_NEAR(shown->width(), letterPx.width() + 16, 2);
    EXPECT_NEAR(shown->height(), letterPx.height() + 16, 2);
    const QImage preview = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const report::PagePlacement at =
        report::PlacePage(k.QuickRep.PageSizeMm, k.QuickRep.PaperLayout());
    EXPECT_TRUE(at.Turned);
    QImage printed(preview.size(), QImage::Format_RGB32);
    printed.fill(QColor(128, 128, 128));
    {
        QPainter p(&printed);
        const QRectF page(QPointF(8, 8), at.PaperMm * 96 / 25.4);
        p.fillRect(page.translated(3, 3), QColor(60, 60, 60));
        p.fillRect(page, Qt::white);
        k.QuickRep.PaintPlaced(p, 0, at, QSizeF(96 / 25.4, 96 / 25.4), page.topLeft());
    }
    int differ = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            differ += preview.pixel(x, y) != printed.pixel(x, y);
    EXPECT_LT(differ, preview.width() * preview.height() / 1000);
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        preview.save(QString(dir) + "/karte-preview-letter-landscape.png");
}

}  // namespace

TEST_F(ReportTest, KarteShowsBirthdayPhotoAndTheLastTenResultsOldestFirst) {
    env->Exec("UPDATE mst_User SET PhotoFile = '" + JpegHex(300, 200) + "' WHERE UserID = 10");
    for (int i = 1; i <= 14; ++i)
        AddTest(i, 1, "202401" + QString::asprintf("%02d", i).toStdString(), i);
    TDlgKartePrint k(nullptr);
    k.PrintKarte("10");
    ASSERT_TRUE(k.Preview->isVisible()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    EXPECT_EQ(k.Preview->windowTitle(), QStringLiteral("カルテ 印刷プレビュー"));
    EXPECT_FALSE(k.Preview->BitBtnNext->isVisible());
    const auto& r = k.QuickRep;
    EXPECT_EQ(Printed(r, "QRLabelYear"), QStringList{"1930"});
    EXPECT_EQ(Printed(r, "QRLabelMonth"), QStringList{"1"});
    EXPECT_EQ(Printed(r, "QRLabelDay"), QStringList{"5"});
    EXPECT_EQ(k.QRImagePhoto->Picture.size(), QSize(129, 86));
    const chart::Series& s = k.ChartMMSE.SeriesList[0];
    ASSERT_EQ(s.Values.size(), 10u);
    EXPECT_EQ(s.Values.front(), 5);
    EXPECT_EQ(s.Values.back(), 14);
    EXPECT_EQ(s.Labels.front(), "24/01/05");
    EXPECT_EQ(k.ChartMMSE.Left.Maximum, 30);
    EXPECT_EQ(k.ChartMMSE.Title, QStringLiteral("MMSE　筆記試験履歴"));
    EXPECT_TRUE(k.ChartKanahiroi.SeriesList[0].Values.empty());
    EXPECT_FALSE(k.ChartKanahiroi.Bottom.Labels);
    SavePages(k, "karte");

    // While the preview shows, another request changes nothing.
    env->Exec("UPDATE mst_User SET PhotoFile = '" + JpegHex(100, 200) + "' WHERE UserID = 10");
    k.PrintKarte("10");
    EXPECT_EQ(k.QRImagePhoto->Picture.size(), QSize(129, 86));
    k.ClosePreview();
    k.PrintKarte("10");
    EXPECT_EQ(k.QRImagePhoto->Picture.size(), QSize(129, 258));
    // Drawn at its own size from the top left, cut at the frame's 161.
    const QImage page = k.QuickRep.RenderPage(0);
    const QPointF photo(37.8 + 576, 18.9 + 25 + 40);
    EXPECT_NE(page.pixelColor((photo + QPointF(60, 150)).toPoint()), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor((photo + QPointF(60, 165)).toPoint()), QColor(Qt::white));

    // A user without a photo after one with: the frame prints white.
    env->Exec("UPDATE mst_User SET PhotoFile = '' WHERE UserID = 10");
    k.ClosePreview();
    k.PrintKarte("10");
    EXPECT_EQ(k.QuickRep.RenderPage(0).pixelColor((photo + QPointF(60, 50)).toPoint()),
              QColor(Qt::white));
}

// A written test whose stored date is a text that is no date (another program's) prints on the
// karte's chart labelled as stored; the karte prints.
TEST_F(ReportTest, AKarteWithATestDatedWithATextThatIsNoDatePrints) {
    AddTest(1, 1, "20240301", 24);
    AddTest(2, 1, "よい", 26);
    TDlgKartePrint k(nullptr);
    k.PrintKarte("10");
    ASSERT_TRUE(k.Preview->isVisible()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    EXPECT_EQ(rec.Count(), 0u);
    const auto& labels = k.ChartMMSE.SeriesList.at(0).Labels;
    EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("よい（登録値）")),
              labels.end())
        << QStringList(labels.begin(), labels.end()).join('|').toStdString();
}

TEST_F(ReportTest, KarteOfAMissingUserShowsE001AndNoPreview) {
    TDlgKartePrint k(nullptr);
    k.PrintKarte("999");
    EXPECT_FALSE(k.Preview->isVisible());
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, QStringLiteral("システムエラーが発生しました。"));
}

TEST_F(ReportTest, RehabilitationHistoryListsEntriesInDateOrderWithTimesAndComments) {
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES "
        "(10, '20240301', '100533', 1, 2, 725, "
        "E'よくできました\\r\\n[--TeachStartStopTime--],10,05,33,10,41,02\\r\\n'), "
        "(10, '20240302', '090000', 2, 2, 60, E'a\\r\\n[--TeachStartStopTime--],1,2\\r\\n')");
    AddRun(1, 2, "20240301", 80.5, 12000, 0, 1);
    AddRun(2, 1, "20240301", 0, 9300, 0, 1);
    AddTest(1, 1, "20240301", 24, "落ち着いて\\r\\n[--MMSEDetailScore--],8,6,5,5");
    TDlgRehaHistPrint r(nullptr);
    r.PrintRehaHist("10", "20240101", "20241231");
    ASSERT_TRUE(r.Preview->isVisible()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    EXPECT_TRUE(r.Preview->BitBtnNext->isVisible());
    const auto& q = r.QuickRep;
    ASSERT_EQ(q.PageCount(), 1);
    EXPECT_EQ(Printed(q, "QRLabelPageCount"), QStringList{QStringLiteral("/   1 ページ")});
    EXPECT_EQ(Printed(q, "QRDBTextDate"),
              (QStringList{"2024/03/01", "2024/03/01", "2024/03/02"}));  // the test first
    EXPECT_EQ(Printed(q, "QRDBTextDetail"), (QStringList{"", "", ""}));
    EXPECT_EQ(
        Printed(q, "QRLabelStartTime"),
        (QStringList{"", QStringLiteral("[開始時刻] 10:05:33"), QStringLiteral("[開始時刻] ")}));
    EXPECT_EQ(Printed(q, "QRLabelStopTime")[1], QStringLiteral("[終了時刻] 10:41:02"));
    EXPECT_EQ(Printed(q, "QRDBTextTime")[1], QStringLiteral("12 分 5 秒"));
    EXPECT_EQ(Printed(q, "QRLabelTime"), (QStringList{"", "[実施時間]", "[実施時間]"}));
    const QStringList comments = Printed(q, "QRRichTextComment");
    EXPECT_EQ(comments[0], QStringLiteral("落ち着いて"));
    EXPECT_EQ(comments[1], QStringLiteral("よくできました"));
    EXPECT_EQ(comments[2], QStringLiteral("a|[--TeachStartStopTime--],1,2"));
    const QStringList trainings = Printed(q, "QRRichTextTraining");
    EXPECT_EQ(trainings[0],
              QString::fromStdString("MMSE" + std::string(19, ' ') + "24点" + std::string(6, ' ')) +
                  "| ");
    // Fixed columns: the score of 80.5 is shown as 80 in the sixth field.
    QString first;
    for (const QString& l : trainings[1].split('|'))
        if (l.startsWith(QStringLiteral("丸を数える"))) first = l;
    EXPECT_TRUE(first.startsWith(QStringLiteral("丸を数える") + QString(13, ' ')));
    EXPECT_EQ(rep::Columns(first.section("80点", 0, 0).toStdString()), 23 + 18 + 16 + 10 + 10);
    EXPECT_EQ(Printed(q, "QRLabelWriteTestMark"), QStringList{"24"});
    EXPECT_EQ(Printed(q, "QRLabelWriteTestDate"),
              QStringList{QStringLiteral("（試験日： 2024/03/01）")});
    SavePages(r, "rehahist");
}

TEST_F(ReportTest, RehabilitationHistoryOfAnEmptyRangeIsOnePageAndAGoneRowHasNoTimes) {
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES "
        "(10, '20240301', '100533', 1, 2, 725, E'[--TeachStartStopTime--],10,05,33,10,41,02')");
    TDlgRehaHistPrint r(nullptr);
    r.PrintRehaHist("10", "20230101", "20231231");
    EXPECT_EQ(r.QuickRep.PageCount(), 1);
    EXPECT_EQ(Printed(r.QuickRep, "QRLabelPageCount"), QStringList{QStringLiteral("/   1 ページ")});
    EXPECT_EQ(Printed(r.QuickRep, "QRLabelWriteTestMark"), QStringList{"-"});
    r.ClosePreview();

    // An entry listed whose row is gone by the time its details are read.
    r.PrintRehaHist("10", "20240101", "20241231");
    EXPECT_EQ(Printed(r.QuickRep, "QRLabelStartTime"),
              QStringList{QStringLiteral("[開始時刻] 10:05:33")});
    r.Entries.push_back({"2024/03/02", "100000", "0 分 0 秒", "", "7,0"});
    r.QuickRep.Prepare();
    EXPECT_EQ(Printed(r.QuickRep, "QRLabelStartTime"),
              (QStringList{QStringLiteral("[開始時刻] 10:05:33"), QStringLiteral("[開始時刻] ")}));
}

TEST_F(ReportTest, RehabilitationHistoryOfFiveYearsRunsOverPagesWithTheirCount) {
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) SELECT 10, "
        "to_char(date '2020-01-01' + g * 30, 'YYYYMMDD'), '100000', g, 2, 600, 'ok' "
        "FROM generate_series(1, 60) g");
    TDlgRehaHistPrint r(nullptr);
    r.PrintRehaHist("10", "20200101", "20251231");
    const int pages = r.QuickRep.PageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(Printed(r.QuickRep, "QRLabelPageCount", pages - 1),
              QStringList{QString::asprintf("/ %3d ", pages) + QStringLiteral("ページ")});
    EXPECT_EQ(Printed(r.QuickRep, "QRSysData1", pages - 1), QStringList{QString::number(pages)});
    // Paging in the preview stops at both ends.
    mtest::Push(r.Preview->BitBtnPrev);
    EXPECT_EQ(r.Preview->QRPreview->PageNumber(), 1);
    for (int i = 0; i < pages + 2; ++i) mtest::Push(r.Preview->BitBtnNext);
    EXPECT_EQ(r.Preview->QRPreview->PageNumber(), pages);
    mtest::KeyIn(r.Preview, Qt::Key_Escape);
    EXPECT_FALSE(r.Preview->isVisible());
    r.PrintRehaHist("10", "20200101", "20251231");
    EXPECT_EQ(r.Preview->QRPreview->PageNumber(), 1);
}

TEST_F(ReportTest, PrintingAsksQ061AndNoPrintsNothing) {
    TDlgKartePrint k(nullptr);
    k.PrintKarte("10");
    const QString pdf = QString::fromStdString(env->Dir()) + "/printed.pdf";
    k.QuickRep.Printer().setOutputFormat(QPrinter::PdfFormat);
    k.QuickRep.Printer().setOutputFileName(pdf);
    // The manager's main window, not the preview, has the focus.
    QWidget mainWindow;
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    rec.QueueAnswer(No());
    mtest::Push(k.Preview->BitBtnPrint);
    EXPECT_EQ(rec.Last().text, QStringLiteral("印刷を開始します。よろしいですか？"));
    // owned by the always-on-top preview, so a window manager stacks it above
    EXPECT_EQ(rec.Last().owner, k.Preview);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(k.Preview->isVisible());
    rec.QueueAnswer(Yes());
    mtest::Push(k.Preview->BitBtnPrint);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(k.Preview->isVisible());

    // A refused job is said over the preview too.
    k.QuickRep.Printer().setOutputFileName(pdf + ".missing/folder/printed.pdf");
    rec.Clear();
    rec.QueueAnswer(Yes());
    mtest::Push(k.Preview->BitBtnPrint);
    ASSERT_EQ(rec.Count(), 2u);
    EXPECT_EQ(rec.Last().owner, k.Preview);
    for (const auto& b : rec.Boxes()) EXPECT_EQ(b.owner, k.Preview) << b.text.toStdString();
}

// A print that fails says why in Japanese and leaves the report's printer as it was: after the
// settings are mended the next print is written, on the karte as on the history.
TEST_F(ReportTest, APrintThatFailsSaysWhyAndTheNextOneAfterMendingPrints) {
    TDlgKartePrint karte(nullptr);
    karte.PrintKarte("10");
    TDlgRehaHistPrint history(nullptr);
    history.PrintRehaHist("10", "20200101", "20251231");
    const QString dir = QString::fromStdString(env->Dir());
    QDir(dir).mkdir("taken.pdf");  // a folder in the way of the file
    struct Report {
        const char* name;
        TReportForm& form;
    } reports[] = {{"karte", karte}, {"history", history}};
    for (const Report& r : reports) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.form.Preview->isVisible());
        QPrinter& printer = r.form.QuickRep.Printer();
        // A printer chosen and removed since, on the tests' own print system.
        const QString gone = OwnQueue::NameOf("Removed");
        const bool ownPrinters = !qEnvironmentVariable("SOLVANE_TEST_PRINTER").isEmpty();
        const struct {
            QPrinter::OutputFormat format;
            QString file;
            QString reason;
        } failures[] = {
            {QPrinter::PdfFormat, QString(),
             QStringLiteral("プリンタが選ばれていません。「プリンタの設定」でプリンタか"
                            "出力する PDF ファイルを選んでください。")},
            {QPrinter::NativeFormat, QString(),
             QStringLiteral("プリンタ「%1」が見つかりません。"
                            "「プリンタの設定」でプリンタを選んでください。")
                 .arg(gone)},
            {QPrinter::PdfFormat, dir + "/missing/karte.pdf",
             QStringLiteral("出力先のフォルダ「%1/missing」がありません。").arg(dir)},
            {QPrinter::PdfFormat, dir + "/taken.pdf",
             QStringLiteral("PDF ファイル「%1/taken.pdf」を保存できませんでした。\n理由: "
                            "同じ名前のフォルダーがあります。")
                 .arg(dir)},
        };
        for (const auto& f : failures) {
            const bool native = f.format == QPrinter::NativeFormat;
            if (native && !ownPrinters) continue;
            std::optional<OwnQueue> removed;
            if (native) removed.emplace("Removed");
            // The name first: an empty one would turn the printer back to a printer's output.
            printer.setOutputFileName(f.file);
            printer.setOutputFormat(f.format);
            if (native) {
                printer.setPrinterName(removed->Name);
                removed.reset();
                ASSERT_EQ(printer.printerName(), gone);
            }
            rec.Clear();
            rec.QueueAnswer(Yes());
            mtest::Push(r.form.Preview->BitBtnPrint);
            ASSERT_EQ(rec.Count(), 2u);
            EXPECT_EQ(rec.Last().text, QStringLiteral("印刷できませんでした。\n") + f.reason);
            EXPECT_EQ(rec.Last().owner, r.form.Preview);
            EXPECT_NE(printer.printerState(), QPrinter::Active);
        }
        // Mended in the set-up: the PDF is written.
        const QString pdf = dir + "/" + r.name + ".pdf";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setColorMode(QPrinter::GrayScale);
        rec.Clear();
        rec.QueueAnswer(Yes());
        mtest::Push(r.form.Preview->BitBtnPrint);
        EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
        QFile written(pdf);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().startsWith("%PDF"));
    }
}

// A print sent to a printer is followed after it left: a job that waits on a printer that
// cannot be reached, on a paused queue, or that a queue refuses is told in Japanese naming the
// printer, though the preview was closed meanwhile; a job that completes says nothing.
TEST_F(ReportTest, APrintThatItsPrinterDoesNotPrintSaysSoNamingThePrinter) {
    const QString good = qEnvironmentVariable("SOLVANE_TEST_PRINTER");
    const QString unreachable = qEnvironmentVariable("SOLVANE_TEST_UNREACHABLE_PRINTER");
    if (good.isEmpty() || unreachable.isEmpty())
        GTEST_SKIP() << "no print system of the tests' own (scripts/test starts one)";
    platform::ScopedTicksAhead ticks;
    OwnQueue paused("Paused"), refusing("Refusing");
    ASSERT_TRUE(RunPrintTool({"cupsdisable", paused.Name}));
    ASSERT_TRUE(RunPrintTool({"cupsreject", refusing.Name}));
    // A job the queue still holds is told as not printed yet, with how to take it back; one the
    // queue refused as a print that failed.
    const QString failed = QStringLiteral("印刷できませんでした。\n");
    const QString queued = QStringLiteral("印刷はまだ終わっていません。\n");
    const QString stays = QStringLiteral(
        "\nこの印刷（ジョブ %2）はプリンタの印刷待ちに残っていて、プリンタが使えるようになると"
        "後から印刷されます。印刷しないときは、デスクトップの「プリンター」の設定でプリンタ"
        "「%1」の印刷待ちを開き、ジョブ %2 を取り消してください。");
    const struct {
        QString printer;
        QString trouble;
    } cases[] = {
        {good, {}},
        {unreachable, queued +
                          QStringLiteral("プリンタ「%1」で印刷が進んでいません。"
                                         "プリンタの電源と接続を確かめてください。") +
                          stays},
        {paused.Name, queued +
                          QStringLiteral("プリンタ「%1」が一時停止しているため、印刷が待たされて"
                                         "います。プリンタの管理者に確かめてください。") +
                          stays},
        {refusing.Name, failed + QStringLiteral("プリンタ「%1」が印刷を受け付けていません。"
                                                "プリンタの管理者に確かめてください。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer.toStdString());
        TDlgKartePrint karte(nullptr);
        karte.PrintKarte("10");
        QPrinter& printer = karte.QuickRep.Printer();
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(c.printer);
        ASSERT_EQ(printer.printerName(), c.printer);
        rec.Clear();
        rec.QueueAnswer(Yes());
        mtest::Push(karte.Preview->BitBtnPrint);
        ASSERT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();  // Q061 only: the job left
        ASSERT_TRUE(karte.QuickRep.FollowingJob());
        karte.ClosePreview();
        // A job in trouble is told once it has waited half a minute: the clock jumps there. A job
        // that prints is followed on the real clock to its end.
        if (!c.trouble.isEmpty()) ticks.advance(31 * 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !karte.QuickRep.FollowingJob(); }, 30000));
        if (c.trouble.isEmpty()) {
            EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
        } else {
            ASSERT_EQ(rec.Count(), 2u);
            // The job the box names is one the queue still holds, as lpstat lists it.
            if (c.trouble.contains(QStringLiteral("%2"))) {
                const QString job = QRegularExpression(QStringLiteral("ジョブ (\\d+)"))
                                        .match(rec.Last().text)
                                        .captured(1);
                QProcess lpstat;
                lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), c.printer});
                ASSERT_TRUE(lpstat.waitForFinished(30000));
                EXPECT_TRUE(QString::fromLocal8Bit(lpstat.readAll())
                                .contains(QStringLiteral("%1-%2 ").arg(c.printer, job)))
                    << "job " << job.toStdString() << " is no longer queued";
                EXPECT_EQ(rec.Last().text, c.trouble.arg(c.printer, job));
            } else {
                EXPECT_EQ(rec.Last().text, c.trouble.arg(c.printer));
            }
        }
    }
}

// The printer set-up only keeps the choices: its confirm button reads as a set-up's.
TEST_F(ReportTest, ThePrinterSetUpConfirmsWithOk) {
    TDlgKartePrint karte(nullptr);
    karte.PrintKarte("10");
    QString caption, title;
    ptest::OnNextModal([&](QWidget* w) {
        if (auto* box = w->findChild<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) caption = ok->text();
        title = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    mtest::Push(karte.Preview->BitBtnPrintersetup);
    EXPECT_EQ(caption, "OK");
    EXPECT_EQ(title, QStringLiteral("プリンタの設定"));
}

TEST_F(ReportTest, ProgressReportChartsOnlyScoredTrainingsAndWidensNamesWithoutLevel) {
    GiveMenu({2, 3, 4});
    AddRun(1, 2, "20240331", 80.5, 10000);
    AddRun(2, 2, "20240131", 60, 20000);
    AddRun(3, 2, "20240401", 99, 1000);  // after the count date
    AddRun(4, 4, "20240315", 70, 5000, 1);
    AddRun(5, 4, "20240316", 10, 5000, 2);  // another Kind1 than the menu's
    TDlgProgressPrint p(nullptr);
    p.PrintProgress("10", "20240331", "佐藤 一郎", 1, "", false);
    ASSERT_TRUE(p.Preview->isVisible()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    EXPECT_TRUE(p.QRLabelGraphTraName[0]->Text.startsWith(QStringLiteral("1. 丸を数える")));
    EXPECT_TRUE(p.QRLabelGraphTraName[1]->Text.startsWith(QStringLiteral("3. 計算（暗算三択）")));
    EXPECT_EQ(p.QRLabelGraphTraName[2]->Text, "");
    EXPECT_EQ(p.QRLabelTraKind[1]->Text, QStringLiteral("計算"));
    EXPECT_EQ(p.QRLabelTraName[1]->Text.trimmed(), QStringLiteral("１～１００数え"));
    // Covered panels lie above their charts, used ones below.
    EXPECT_GT(p.QRShapeHide[2]->Z, p.QRChartMonth[2]->Z);
    EXPECT_GT(p.QRShapeHide[3]->Z, p.QRChartMonth[3]->Z);
    EXPECT_LT(p.QRShapeHide[0]->Z, p.QRChartMonth[0]->Z);
    const chart::Series& bars = p.ChartMonth[0].SeriesList[0];
    EXPECT_EQ(bars.Labels, (std::vector<QString>{"3月", "1月"}));
    EXPECT_EQ(bars.Values, (std::vector<double>{80, 60}));
    EXPECT_EQ(p.ChartMonth[1].SeriesList[0].Values, std::vector<double>{70});
    EXPECT_EQ(p.QRShapeTraNameTitle->Rect.width(), 233 + 137);
    EXPECT_EQ(p.QRLabelTraName[0]->Rect.width(), 229 + 135);
    EXPECT_EQ(p.QRLabelComment->Text, "");
    p.ClosePreview();
    p.PrintProgress("10", "20240331", "佐藤 一郎", 0, "一行目\r\n二行目", true);
    EXPECT_EQ(p.QRShapeTraNameTitle->Rect.width(), 233);
    EXPECT_EQ(p.QRLabelComment->Text, QStringLiteral("[コメント]"));
    EXPECT_EQ(p.QRMemoComment->Lines, (QStringList{"一行目", "二行目"}));
    EXPECT_EQ(p.ChartMonth[0].SeriesList[0].Labels, std::vector<QString>{"24/03/31"});
}

TEST_F(ReportTest, ProgressReportDementiaSectionTakesTheLastTenUpToTheCountDate) {
    GiveMenu({2});
    for (int i = 1; i <= 14; ++i)
        AddTest(i, 1, "2024" + QString::asprintf("%02d", i % 12 + 1).toStdString() + "01", i,
                i == 11 ? "[--MMSEDetailScore--],10,7,6,5" : "");
    AddTest(15, 1, "20250101", 30);
    TDlgProgressPrint p(nullptr);
    p.PrintProgress("10", "20241231", "", 2, "", true);
    const chart::Series& s = p.ChartMMSE.SeriesList[0];
    ASSERT_EQ(s.Values.size(), 10u);
    EXPECT_EQ(s.Labels.front(), "24/12/01");  // newest at position 0, the right end
    EXPECT_LT(p.QRShapeMMSEHide->Z, p.QRChartMMSE->Z);
    EXPECT_EQ(p.QRImageGraph->Picture.pixelColor(108, 57), QColor(255, 0, 0));
    p.ClosePreview();
    env->Exec("UPDATE mst_WriteTest SET WriteTestName = ' mmse ' WHERE WriteTestID = 1");
    p.PrintProgress("10", "20241231", "", 2, "", true);
    EXPECT_LT(p.QRShapeMMSEHide->Z, p.QRChartMMSE->Z);
    p.ClosePreview();
    env->Exec("UPDATE mst_WriteTest SET WriteTestName = 'MMSE-J' WHERE WriteTestID = 1");
    p.PrintProgress("10", "20241231", "", 2, "", true);
    int top = 0;
    for (const auto& i : p.QRBand1->Items()) top = std::max(top, i->Z);
    EXPECT_EQ(p.QRShapeMMSEHide->Z, top);
}

TEST_F(ReportTest, AUserWithoutAnOwnMenuGetsAnEmptyTableAndCoveredPanels) {
    TDlgProgressPrint p(nullptr);
    p.PrintProgress("10", "20241231", "", 1, "", false);
    ASSERT_TRUE(p.Preview->isVisible());
    EXPECT_TRUE(rec.Boxes().empty());
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p.QRLabelTraName[k]->Text, "");
        EXPECT_GT(p.QRShapeHide[k]->Z, p.QRChartMonth[k]->Z);
    }
}

TEST_F(ReportTest, DateRangeDialogKeepsItsEndsInOrderWithinOneRange) {
    TDlgRehaHistPrintConf d(nullptr);
    EXPECT_EQ(d.DateTimePickerStart->date(), d.DateTimePickerEnd->date());
    EXPECT_EQ(d.DateTimePickerEnd->minimumDate(), QDate(1950, 1, 1));
    EXPECT_EQ(d.DateTimePickerStart->maximumDate(), QDate(2100, 1, 1));
    d.show();
    // Pressed in its year, then the arrow keys.
    const QPoint year(8, d.DateTimePickerStart->height() / 2);
    mtest::Push(d.DateTimePickerStart, year);
    mtest::KeyIn(d.DateTimePickerStart, Qt::Key_Up);
    EXPECT_EQ(d.DateTimePickerEnd->date(), d.DateTimePickerStart->date());
    mtest::Push(d.DateTimePickerEnd, year);
    mtest::KeyIn(d.DateTimePickerEnd, Qt::Key_Down);
    mtest::KeyIn(d.DateTimePickerEnd, Qt::Key_Down);
    EXPECT_EQ(d.DateTimePickerStart->date(), d.DateTimePickerEnd->date());
    mtest::Push(d.BitBtnCancel);
    EXPECT_EQ(d.OkFlag, 0);
    d.show();
    mtest::Push(d.BitBtnOk);
    EXPECT_EQ(d.OkFlag, 1);
}

TEST_F(ReportTest, OptionsDialogKeepsThreeLinesAndWritesPeriodAndLevelToTheSettings) {
    CDBMain::Instance()->GuiState.IniPath = env->Dir() + "/ZENTManager.ini";
    CDBMain::Instance()->GuiState.SetGuiState(1, 0);
    TDlgProgressPrintConf d(nullptr);
    OnNextModal([&](QWidget*) {
        EXPECT_TRUE(d.RadioButton3Month->isChecked());
        EXPECT_FALSE(d.CheckBoxShowLevel->isChecked());
        EXPECT_EQ(d.ComboBoxTrainer->findText(QStringLiteral("佐藤 一郎")) >= 0, true);
        // Pasted, as a person would: cut at the caret to three lines and 350 bytes.
        auto pasted = [&](const QString& text) {
            d.MemoComment->clear();
            QGuiApplication::clipboard()->setText(text);
            d.MemoComment->paste();
            return d.MemoComment->toPlainText();
        };
        EXPECT_EQ(pasted("1\n2\n3\n4\n5\n6"), "1\n2\n3");
        EXPECT_EQ(pasted(QString(200, QChar(0x3042))), QString(175, QChar(0x3042)));
        pasted(QStringLiteral("一\n二\n三\n四"));
        mtest::Push(d.RadioButton6Month);
        mtest::Push(d.CheckBoxShowLevel);
        mtest::Push(d.BitBtnOk);
    });
    ProgressOptions o;
    ASSERT_TRUE(d.Run(o));
    EXPECT_EQ(o.Period, 2);
    EXPECT_TRUE(o.ShowLevel);
    EXPECT_EQ(o.Comment, QStringLiteral("一\r\n二\r\n三"));
    const std::string ini = CDBMain::Instance()->GuiState.IniPath;
    EXPECT_EQ(platform::ReadIniInt(ini, "GuiState", "ProgrsPrintKikan", -1), 2);
    EXPECT_EQ(platform::ReadIniInt(ini, "GuiState", "ProgrsPrintShowLevel", -1), 1);
    // Cancel after a change saves nothing; the next show starts from the settings.
    OnNextModal([&](QWidget*) {
        EXPECT_TRUE(d.RadioButton6Month->isChecked());
        EXPECT_TRUE(d.MemoComment->toPlainText().isEmpty());
        mtest::Push(d.RadioButton30Day);
        mtest::Push(d.BitBtnCancel);
    });
    EXPECT_FALSE(d.Run(o));
    EXPECT_EQ(platform::ReadIniInt(ini, "GuiState", "ProgrsPrintKikan", -1), 2);
}

// A staff member with the longest names the screens take (20 + 20 characters): the 担当者
// list opens with the whole name readable; the closed box holds it whole in its tooltip.
TEST_F(ReportTest, TheProgressReportsStaffListShowsTheLongestNameWhole) {
    const QString family = QString(20, QChar(0x9577)), given = QString(20, QChar(0x540D));
    env->Exec("UPDATE mst_User SET FamilyName = '" + family.toStdString() + "', Name = '" +
              given.toStdString() + "' WHERE UserID = 2");
    const QString whole = family + " " + given;
    TDlgProgressPrintConf d(nullptr);
    OnNextModal([&](QWidget*) {
        QComboBox* box = d.ComboBoxTrainer;
        const int at = box->findText(whole);
        ASSERT_GE(at, 0);
        ASSERT_TRUE(mtest::ChooseIn(box, at));
        EXPECT_EQ(box->toolTip(), whole);
        // Opened again to read the name in the list, and left by Esc as a person leaves it.
        ASSERT_TRUE(solvane::test::PressDown(box));
        ASSERT_TRUE(solvane::test::Release(box));
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(list->isVisible()) << "the list never opened";
        const QRect cell = list->visualRect(list->model()->index(at, 0));
        EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(whole))
            << "the open list is narrower than the name";
        EXPECT_GE(cell.width(), list->fontMetrics().horizontalAdvance(whole));
        if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
            list->window()->grab().save(QString("%1/progress-staff-list.png").arg(dir));
        EXPECT_TRUE(solvane::test::Key(list, Qt::Key_Escape));
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(box->currentIndex(), at) << "Esc keeps the choice";
        mtest::Push(d.BitBtnCancel);
        EXPECT_FALSE(d.isVisible());
        if (d.isVisible()) d.reject();  // so that a miss fails here instead of hanging
    });
    ProgressOptions o;
    EXPECT_FALSE(d.Run(o));
}

TEST_F(ReportTest, TheUserScreensButtonsOpenEachReport) {
    GiveMenu({2, 3, 5});
    AddRun(1, 2, "20240310", 85, 12000);
    AddRun(2, 5, "20240311", 70, 30000, 1);
    AddTest(1, 1, "20240301", 24, "[--MMSEDetailScore--],8,5,4,4");
    AddTest(2, 1, "20240201", 21, "[--MMSEDetailScore--],7,4,3,3");
    AddTest(3, 2, "20240301", 40);
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES "
        "(10, '20240310', '100000', 1, 2, 725, "
        "E'集中して取り組めました\\r\\n[--TeachStartStopTime--],10,00,00,10,12,05\\r\\n')");
    env->Exec("UPDATE tbl_TrainingHistory SET GroupHistoryNo = 1");
    env->Exec("INSERT INTO mst_TrainerInstitution VALUES (1, 1)");
    RegisterReportScreens();
    DirectMain m;
    TDlgKartePrint karte(nullptr);
    TDlgRehaHistPrint reha(nullptr);
    TDlgProgressPrint progress(nullptr);
    m.karte = &karte;
    m.reha = &reha;
    m.progress = &progress;
    auto f = std::make_unique<TFormUserSetup>(nullptr, &m);
    f->SetMode(usmKarte);
    mtest::PushRow(f->ListUser, f->ListUser->topLevelItem(0));
    mtest::Push(f->BitBtnUserSelect);

    mtest::Push(f->BitBtnKartePrint);
    EXPECT_TRUE(karte.Preview->isVisible());

    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TDlgRehaHistPrintConf*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("認知症リハビリ履歴"));
        d->DateTimePickerStart->setDate(QDate(2024, 1, 1));
        mtest::Push(d->BitBtnOk);
    });
    mtest::Push(f->BitBtnRehaHistPrint);
    EXPECT_TRUE(reha.Preview->isVisible());

    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TDlgProgressPrintConf*>(w);
        ASSERT_NE(d, nullptr);
        d->DateTimePickerSyukei->setDate(QDate(2024, 3, 31));
        mtest::Push(d->RadioButton30Day);
        mtest::Push(d->CheckBoxShowLevel);
        EXPECT_TRUE(d->CheckBoxShowLevel->isChecked());
        d->MemoComment->setPlainText(
            QStringLiteral("計算の正答が増えています。\n引き続き見守ります。"));
        mtest::Push(d->BitBtnOk);
    });
    mtest::Push(f->BitBtnProgressPrint);
    EXPECT_TRUE(progress.Preview->isVisible())
        << (rec.Count() ? rec.Last().text.toStdString() : "");
    EXPECT_EQ(progress.QRLabelTantou->Text.toStdString(),
              S("SELECT FamilyName || ' ' || Name FROM mst_User WHERE UserID = 1"));
    SavePages(karte, "karte-screen");
    SavePages(reha, "rehahist-screen");
    SavePages(progress, "progress-screen");
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        progress.Preview->grab().save(QString(dir) + "/preview-window.png");

    RegisterDateRangeDialog(nullptr);
    RegisterProgressPrintConf(nullptr);
}

TEST_F(ReportTest, RehabilitationHistoryPrintsEveryRunAndCommentLineOnceInsideThePages) {
    // A guided training of 150 runs with a comment of 80 lines, between two short entries.
    QString comment;
    for (int i = 1; i <= 80; ++i) comment += QStringLiteral("様子%1\\r\\n").arg(i);
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES "
        "(10, '20240301', '090000', 1, 2, 60, 'short'), "
        "(10, '20240302', '090000', 2, 2, 3600, E'" +
        comment.toStdString() +
        "[--TeachStartStopTime--],09,00,00,10,00,00\\r\\n'), "
        "(10, '20240303', '090000', 3, 2, 60, 'after')");
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, Level, Speed, Count, ResultMark, ResultTime, GroupHistoryNo) SELECT 10, "
        "'20240302', lpad((90000 + g)::text, 6, '0'), g, 2, 1, 1, 10, g, 1000, 2 "
        "FROM generate_series(1, 150) g");
    TDlgRehaHistPrint r(nullptr);
    r.PrintRehaHist("10", "20240101", "20241231");
    ASSERT_TRUE(r.Preview->isVisible()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    const auto& q = r.QuickRep;
    const double bottom = q.PagePx().height() - report::MmToPx(10);
    std::vector<PrintedLine> lines = PrintedLines(q, "QRRichTextTraining");
    for (const PrintedLine& l : PrintedLines(q, "QRRichTextComment")) lines.push_back(l);
    for (const PrintedLine& l : lines)
        EXPECT_LE(l.Bottom, bottom + 1e-6)
            << l.Text.toStdString() << " on page " << l.Page + 1 << " passes the margin";
    for (int i = 1; i <= 150; ++i) {
        const QString score = QStringLiteral(" %1点").arg(i);
        const auto n = std::count_if(lines.begin(), lines.end(), [&](const PrintedLine& l) {
            return l.Text.trimmed().endsWith(score);
        });
        EXPECT_EQ(n, 1) << "run " << i;
    }
    for (int i = 1; i <= 80; ++i) {
        const QString text = QStringLiteral("様子%1").arg(i);
        const auto n = std::count_if(lines.begin(), lines.end(),
                                     [&](const PrintedLine& l) { return l.Text == text; });
        EXPECT_EQ(n, 1) << "comment line " << i;
    }
    EXPECT_EQ(Printed(q, "QRRichTextComment", q.PageCount() - 1).last(), QStringLiteral("after"));
    // The count in the header is the pages there are, on every page.
    const int pages = q.PageCount();
    EXPECT_GE(pages, 4);
    for (int p = 0; p < pages; ++p) {
        EXPECT_EQ(Printed(q, "QRLabelPageCount", p),
                  QStringList{QString::asprintf("/ %3d ", pages) + QStringLiteral("ページ")});
        EXPECT_EQ(Printed(q, "QRSysData1", p), QStringList{QString::number(p + 1)});
        for (const auto& b : q.Pages()[static_cast<size_t>(p)].Bands)
            EXPECT_LE(b.Rect.bottom(), bottom + 1e-6) << "page " << p + 1;
    }
    SavePages(r, "rehahist-long");
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR")) {
        QPrinter& printer = r.QuickRep.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFileName(QString(dir) + "/rehahist-long-landscape.pdf");
        EXPECT_TRUE(r.QuickRep.Print());
    }
}

// A date another program stored as a text of 600 characters prints cut to the row an entry of
// a real date takes, whole characters, marked as cut and as stored: the entry's row keeps the
// ordinary row's height on the page, and the date's ink, painted, stays inside it.
// Another program's stored texts where a date and the session's times belong: each cut to its
// two lines and marked, the row as tall as an ordinary one.
TEST_F(ReportTest, ADateAndTimesStoredAsLongTextsPrintCutToTheirRowAndSaySo) {
    QString stored;
    while (stored.size() < 600) stored += QStringLiteral("令和六年三月一日金曜日午前の部、");
    stored.truncate(600);
    env->Exec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES "
        "(10, '20240301', '100533', 1, 2, 725, 'よくできました'), (10, '" +
        stored.toStdString() + "', '100533', 2, 2, 725, E'ふつう\\r\\n[--TeachStartStopTime--]," +
        std::string(300, '1') + ",05,33," + std::string(300, '2') + ",41,02')");
    TDlgRehaHistPrint history(nullptr);
    history.PrintRehaHist("10", "20240101", "20241231");
    ASSERT_TRUE(history.Preview->isVisible());
    SavePages(history, "history-long-date");
    const auto& q = history.QuickRep;
    const report::PlacedBand* ordinary = nullptr;
    const report::PlacedBand* cut = nullptr;
    const report::TQRLabel* date = nullptr;
    std::map<std::string, const report::TQRLabel*> times;
    for (const auto& band : q.Pages().front().Bands) {
        for (const auto& item : band.Items)
            if (auto* l = dynamic_cast<const report::TQRLabel*>(item.get());
                l && l->Name == "QRDBTextDate") {
                if (l->Text == QStringLiteral("2024/03/01")) ordinary = &band;
                if (l->Text.startsWith(stored.left(20))) cut = &band, date = l;
            }
        if (cut == &band)
            for (const auto& item : band.Items)
                if (auto* l = dynamic_cast<const report::TQRLabel*>(item.get());
                    l && (l->Name == "QRLabelStartTime" || l->Name == "QRLabelStopTime"))
                    times[l->Name.toStdString()] = l;
    }
    ASSERT_TRUE(ordinary && cut && date) << "both entries on the first page";
    EXPECT_LE(cut->Rect.height(), ordinary->Rect.height() + 0.01) << "the row grew";
    ASSERT_EQ(times.size(), 2u) << "the long entry's start and end";
    for (const auto& [name, label] : times) {
        const report::FittedText f = label->Fitted();
        EXPECT_LE(f.Lines.size(), 2) << name;
        EXPECT_TRUE(f.Lines.join(QString()).endsWith(QStringLiteral("…"))) << name;
    }
    const report::FittedText t = date->Fitted();
    const QString shown = t.Lines.join(QString());
    const QString mark = QStringLiteral("…（登録値）");
    ASSERT_TRUE(shown.endsWith(mark)) << shown.toStdString();
    EXPECT_TRUE(stored.startsWith(shown.chopped(mark.size()))) << shown.toStdString();
    EXPECT_GE(shown.size(), 8);
    EXPECT_EQ(platform::FromCp932(platform::ToCp932(shown.toStdString())), shown.toStdString());
    const QImage ink =
        reportink::Alone(*date, cut->Rect.topLeft(), (q.PagePx() * reportink::kScale).toSize());
    int lowest = -1;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width() && lowest < y; ++x)
            if (qAlpha(ink.pixel(x, y)) > 0) lowest = y;
    ASSERT_GE(lowest, 0) << "the date printed nothing";
    EXPECT_LE(lowest / reportink::kScale, cut->Rect.top() + ordinary->Rect.height())
        << "the date's ink leaves its row";
    const reportink::Faults faults = reportink::ReportFaults(q);
    EXPECT_TRUE(faults.List.empty()) << reportink::Joined(faults.List);
}

// A result of a test no row names prints the stored number as the screens show it, with its
// mark and comment.
TEST_F(ReportTest, AWrittenTestWithoutItsTestRowPrintsTheStoredNumberItsMarkAndComment) {
    AddTest(1, 9, "20240301", 17, "様子を見る\\r\\n[--MMSEDetailScore--],,,,");
    TDlgRehaHistPrint r(nullptr);
    r.PrintRehaHist("10", "20240101", "20241231");
    ASSERT_TRUE(r.Preview->isVisible()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    EXPECT_EQ(Printed(r.QuickRep, "QRRichTextComment"), QStringList{QStringLiteral("様子を見る")});
    // 「9（登録値）」 takes 11 of the name's 23 columns.
    EXPECT_EQ(Printed(r.QuickRep, "QRRichTextTraining"),
              QStringList{QStringLiteral("9（登録値）") + QString(12, ' ') +
                          QStringLiteral("17点") + QString(6, ' ') + "| "});
}

TEST_F(ReportTest, AFullCommentRefusesWhatWouldPassItAndCutsAPasteAtTheCaret) {
    TDlgProgressPrintConf d(nullptr);
    d.show();
    QPlainTextEdit* memo = d.MemoComment;
    auto caretAt = [&](int pos) {
        QTextCursor c = memo->textCursor();
        c.setPosition(pos);
        memo->setTextCursor(c);
    };
    // 170 full-width letters, a line break (CR LF) and 8 letters: 350 bytes.
    const QString full = QString(170, QChar(0x3044)) + "\nabcdefgh";
    memo->setPlainText(full);
    ASSERT_EQ(memo->toPlainText(), full);
    // The memo pressed once for the keyboard, then letters typed where the caret is put.
    ASSERT_TRUE(mtest::Push(memo));
    auto typeAtCaret = [&](const QString& letters) {
        for (QChar c : letters) mtest::KeyIn(memo, static_cast<Qt::Key>(c.toUpper().unicode()));
    };
    struct Typed {
        int at;
        QString keys;
    };
    for (const Typed& t :
         {Typed{0, "x"}, Typed{100, "yz"}, Typed{static_cast<int>(full.size()), "q"}}) {
        caretAt(t.at);
        typeAtCaret(t.keys);
        EXPECT_EQ(memo->toPlainText(), full) << t.at;
        EXPECT_EQ(memo->textCursor().position(), t.at);
    }
    // Four bytes left: a paste in the middle keeps what fits at the caret, and the end.
    const QString roomy = QString(170, QChar(0x3044)) + "\nabcd";
    memo->setPlainText(roomy);
    caretAt(85);
    QGuiApplication::clipboard()->setText(QStringLiteral("ABCDEFG"));
    memo->paste();
    EXPECT_EQ(memo->toPlainText(),
              QString(85, QChar(0x3044)) + "ABCD" + QString(85, QChar(0x3044)) + "\nabcd");
    EXPECT_EQ(memo->textCursor().position(), 89);
    // A full-width letter takes two bytes: with one left it does not go in.
    memo->setPlainText(QString(170, QChar(0x3044)) + "\nabcdefg");
    caretAt(3);
    QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QStringLiteral("う"), Qt::NoModifier);
    EXPECT_EQ(memo->toPlainText(), QString(170, QChar(0x3044)) + "\nabcdefg");
    typeAtCaret(QStringLiteral("z"));
    EXPECT_EQ(memo->toPlainText(),
              QString(3, QChar(0x3044)) + "z" + QString(167, QChar(0x3044)) + "\nabcdefg");
}

// The chart settings of the reports, as the report layouts give them.
TEST(ReportCharts, EachChartHasTheSettingsOfItsLayout) {
    const chart::Chart karte = WriteTestChart(Qt::red);
    EXPECT_EQ(karte.TitleColor, QColor(Qt::blue));
    EXPECT_EQ(karte.TitleFontPx, 12);  // 9 pt
    EXPECT_EQ(karte.Left.StartPercent, 10);
    EXPECT_EQ(karte.Left.LabelFontPx, 11);  // 8 pt
    EXPECT_EQ(karte.Bottom.LabelFontPx, 11);
    EXPECT_EQ(karte.Bottom.Maximum, 10);

    const chart::Chart mmse = MMSEChart();
    EXPECT_EQ(mmse.Bottom.LabelFontPx, 11);
    EXPECT_EQ(mmse.Left.LabelFontPx, 8);
    EXPECT_EQ(mmse.Left.MinLabelSeparationPercent, 50);
    EXPECT_EQ(mmse.Left.StartPercent, 10);
    EXPECT_EQ(mmse.Bottom.StartPercent, 5);
    EXPECT_EQ(mmse.Bottom.EndPercent, 95);
    EXPECT_TRUE(mmse.Bottom.Inverted);
    EXPECT_EQ(mmse.Left.Maximum, 30);
    ASSERT_EQ(mmse.SeriesList.size(), 1u);
    EXPECT_FALSE(mmse.SeriesList[0].Outline);
    EXPECT_FALSE(mmse.SeriesList[0].Marks);
    EXPECT_EQ(mmse.SeriesList[0].BarWidthPercent, 18);

    const chart::Chart training = TrainingChart();
    EXPECT_EQ(training.Bottom.StartPercent, 10);
    EXPECT_EQ(training.Bottom.EndPercent, 90);
    EXPECT_TRUE(training.Bottom.Inverted);
    EXPECT_EQ(training.Left.StartPercent, 10);
    EXPECT_EQ(training.Right.StartPercent, 5);
    EXPECT_EQ(training.Left.Maximum, 100);
    ASSERT_EQ(training.SeriesList.size(), 3u);
    const chart::Series& bars = training.SeriesList[0];
    EXPECT_FALSE(bars.Outline);
    EXPECT_EQ(bars.BarWidthPercent, 30);
    const chart::Series& points = training.SeriesList[2];
    EXPECT_EQ(points.Kind, chart::SeriesKind::Point);
    EXPECT_EQ(points.Pointer, chart::PointStyle::Diamond);
    EXPECT_EQ(points.PointHorizSize, 2);
    EXPECT_EQ(points.PointVertSize, 2);
    EXPECT_FALSE(points.Outline);
    EXPECT_FALSE(points.Marks);
    EXPECT_EQ(points.Color, QColor(Qt::green));
}
