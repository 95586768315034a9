#pragma once
// Set-up shared by the exchange screen tests: the content fixture (fresh
// database, data module, boxes recorded) plus patients with photo,
// fingerprint, own menu, runs and written tests, and the screen's buttons
// driven with answered file dialogs.
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <fstream>
#include <memory>

#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"
#include "manager/exchange/_formexchange.h"
#include "platform/MessageBox.h"
#include "tests/manager/Screenpress.h"
#include "tests/manager/content/Contentfixture.h"

namespace xtest {

// An import's completion: its first line, its notes, and the line every import ends with.
inline std::string ImportDone(const std::string& notes = "") {
    return "処理が完了しました。" + notes + "\n\n" + manager::kSessionsStayNote;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PutBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A password hash as this installation makes them (of "hanako1").
inline const char kHash[] =
    "$argon2id$v=19$m=19456,t=2,p=1$pw+S3J+OZUdzg3ArBJ8Y3A$X+YqMWvroGx+"
    "yNCazesARgkVVUHuznYyNp8LI7s81zY";

// The template an enrolment of the simulated reader's finger gives, as mst_FingerPrint holds it.
inline std::string FingerHex(int finger) {
    std::vector<uint8_t> t(FT_TEMPLATE_LENGTH);
    fingersdk::sim::MakeTemplate(finger, t.data());
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : t) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// The counts a written file's header announces.
struct FileCounts {
    int runs = 0, tests = 0;
};
inline FileCounts CountsOf(const std::string& path) {
    manager::CUserDataExchange x;
    if (!x.OpenRead(path)) return {-1, -1};
    return {x.Header().trainingHistoryCount, x.Header().writeTestHistoryCount};
}

// A small real JPEG picture as hexadecimal text.
inline std::string PhotoHex() {
    QImage img(48, 64, QImage::Format_RGB32);
    img.fill(QColor(200, 120, 60));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    return mtest::Hex(bytes.toStdString());
}

class ExchangeTest : public ctest::ContentTest {
protected:
    void SetUp() override {
        ctest::ContentTest::SetUp();
        if (!env) return;
        AddInstitution(1, "A01", "あおば苑");
    }

    void TearDown() override {
        screen.reset();
        ctest::ContentTest::TearDown();
    }

    std::string Path(const std::string& name = "user.dat") const {
        return dir.path().toStdString() + "/" + name;
    }

    // A fresh second installation in place of the first one.
    void SwitchDatabase() {
        screen.reset();
        env.reset();
        env = std::make_unique<mtest::ManagerEnv>();
        ASSERT_TRUE(env->Connect());
        env->Dm().UserID = "1";
        env->Dm().AdminFlg = true;
    }

    manager::TFormExchange& Screen() {
        if (!screen) {
            screen = std::make_unique<manager::TFormExchange>();
            screen->resize(672, 514);
            // shown, as a person has it in front of them when pressing its buttons
            screen->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        }
        return *screen;
    }

    // A patient with the given readings; the name 山田 花子, born 1940-03-15.
    void AddPatient(int id, const std::string& login, const std::string& kana = "ヤマダ") {
        AddPerson(id, login, kana, 1);
    }
    void AddPhoto(int id) {
        env->Exec("UPDATE mst_User SET PhotoFile = '" + PhotoHex() +
                  "' WHERE UserID = " + std::to_string(id));
    }
    void AddFinger(int id, const std::string& hex) {
        env->Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (" +
                  std::to_string(id) + ", 1, '" + hex + "')");
    }
    // n runs as the client saves them, of six trainings with their own
    // conditions, marks that do not end in decimals, times before 10 o'clock
    // among them, stored in an order unlike date order; never more answers
    // than questions.
    void AddRuns(int id, int n, int firstNo = 1) {
        env->Exec(
            "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
            "TrainingID, TrainingSecond, Kind1, Kind2, Level, Speed, Count, Loop, LoopCondition, "
            "LevelupLevel, LevelupSpeed, ResultMark, ResultTime, ResultAnswer, ResultUnAnswer, "
            "ResultNotAnswer, GroupHistoryNo, TrainingGroupID, TrainerUserID) SELECT " +
            std::to_string(id) +
            ", to_char(date '2020-01-01' + ((i * 7919) % 900), 'YYYYMMDD'), "
            "to_char(time '00:00' + ((i * 37) % 86400) * interval '1 second', 'HH24MISS'), i + " +
            std::to_string(firstNo - 1) +
            ", t.tid, 60 + i % 5, CASE WHEN t.kinds > 0 THEN 1 + i % t.kinds ELSE 0 END, 0, "
            "1 + i % t.levels, CASE WHEN t.speeds > 0 THEN 1 + i % t.speeds ELSE 0 END, 10 + i % "
            "3, "
            "i % 2, 1 - i % 2, i % 4, CASE WHEN t.speeds > 0 THEN i % LEAST(5, t.speeds) ELSE 0 "
            "END, (i % 100) / 3.0, 1000 * i, i % 11, 0, LEAST(i % 7, 10 + i % 3 - i % 11), 5, 9, 1 "
            "FROM generate_series(1, " +
            std::to_string(n) +
            ") AS i JOIN (VALUES (0, 1, 0, 10, 0), (1, 2, 0, 10, 10), (2, 4, 7, 20, 0), (3, 6, 4, "
            "5, 5), (4, 5, 7, 20, 0), (5, 8, 0, 16, 6)) AS t(k, tid, kinds, levels, speeds) ON t.k "
            "= i % 6");
    }
    void AddWriteTest(int no, int id, const std::string& date, int test, int mark,
                      const std::string& comment, int institution = 1) {
        env->Exec(
            "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, "
            "InstitutionID, ResultMark, TrainerUserID, Comment) VALUES (" +
            std::to_string(id) + ", '" + date + "', " + std::to_string(no) + ", " +
            std::to_string(test) + ", " + std::to_string(institution) + ", " +
            std::to_string(mark) + ", 1, " + comment + ")");
    }
    // A patient's own menu with the items given as AddItem values.
    void AddOwnMenu(int id, int groupId, std::initializer_list<const char*> items) {
        AddMenu(groupId, 1, "自分のメニュー", 2);
        int no = 0;
        for (const char* v : items) AddItem(groupId, ++no, v);
        env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (" +
                  std::to_string(id) + ", " + std::to_string(groupId) + ")");
    }

    // The runs' content, in date, time and number order.
    std::string RunsOf(int id) {
        return S(
            "SELECT COALESCE(string_agg(concat_ws(' ', TrainingDate, TrainingTime, TrainingID, "
            "TrainingSecond, Kind1, Kind2, Level, Speed, Count, Loop, LoopCondition, LevelupLevel, "
            "LevelupSpeed, round(ResultMark::numeric, 6), ResultTime, ResultAnswer, "
            "ResultUnAnswer, ResultNotAnswer), ';' ORDER BY TrainingDate, TrainingTime, "
            "HistoryNo), '') FROM tbl_TrainingHistory WHERE UserID = " +
            std::to_string(id));
    }
    std::string TestsOf(int id) {
        return S(
            "SELECT COALESCE(string_agg(concat_ws(' ', WriteTestDate, WriteTestID, InstitutionID, "
            "ResultMark, Comment), ';' ORDER BY WriteTestDate, No), '') FROM tbl_WriteTestHistory "
            "WHERE UserID = " +
            std::to_string(id));
    }
    // The tables an import writes.
    static constexpr const char* kWrittenTables[] = {"mst_User",
                                                     "mst_UserStatus",
                                                     "mst_FingerPrint",
                                                     "mst_Patient",
                                                     "mst_TrainingGroup",
                                                     "mst_TrainingGroupDetail",
                                                     "tbl_TrainingHistory",
                                                     "tbl_WriteTestHistory"};
    // Every row of the tables an import writes, as one text.
    std::string Everything() {
        std::string all;
        for (const char* t : kWrittenTables)
            all += S(std::string("SELECT COALESCE(string_agg(x::text, '|' ORDER BY x::text), '') "
                                 "FROM ") +
                     t + " x") +
                   "\n";
        return all;
    }

    // The screen's page chosen as a person chooses it: a press on its tab.
    void ChoosePage(QWidget* sheet) {
        QTabWidget* pages = Screen().PageControl;
        const int i = pages->indexOf(sheet);
        if (pages->currentIndex() != i) {
            EXPECT_TRUE(
                solvane::test::Press(pages->tabBar(), pages->tabBar()->tabRect(i).center()));
        }
        EXPECT_EQ(pages->currentIndex(), i);
    }
    void SelectUser(int id) {
        QTreeWidget* list = Screen().ListUser;
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < list->topLevelItemCount() && !row; ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                row = list->topLevelItem(i);
        mtest::PushRow(list, row);  // fails when the list has no such patient
    }
    // Exports the listed patient into path through the save dialog.
    void Export(int id, const std::string& path) {
        Screen().ListPatients();
        SelectUser(id);
        platform::ScopedFileDialogAnswers answers;
        answers.QueueAnswer(QString::fromStdString(path));
        ChoosePage(Screen().TabSheetExport);
        ctest::Click(Screen().BitBtnExport);
    }
    void Open(const std::string& path) {
        platform::ScopedFileDialogAnswers answers;
        answers.QueueAnswer(QString::fromStdString(path));
        ChoosePage(Screen().TabSheetImport);
        ctest::Click(Screen().BitBtnOpen);
    }
    // Chooses the institution and login ID and presses "インポート".
    void Import(const QString& login, int institution = 1,
                std::initializer_list<platform::MsgResult> answers = {}) {
        auto& s = Screen();
        ChoosePage(s.TabSheetImport);
        if (institution)
            mtest::ChooseIn(s.ComboInstitution, s.ComboInstitution->findData(institution));
        mtest::TypeOver(s.EditLoginID, login);
        for (auto a : answers) rec.QueueAnswer(a);
        ctest::Click(s.BitBtnImport);
    }
    std::string LastBox() const { return rec.Count() ? rec.Last().text.toStdString() : ""; }

    QTemporaryDir dir;
    std::unique_ptr<manager::TFormExchange> screen;
};

}  // namespace xtest
