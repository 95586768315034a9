// Renders the exchange screen to PNG files for looking at them; run by hand
// with --gtest_also_run_disabled_tests and SOLVANE_PNG_DIR set.
#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>

#include "tests/manager/exchange/Exchangefixture.h"

namespace {

// Fills the test database with sample people, drives the export and import pages through the
// fixture and saves a grab after each stage. The stages build on one another: the file exported
// first is the one opened for the preview, and the row that makes the last export fail is inserted
// only after that first export. Message boxes are drawn from the text the recorder kept.
class ExchangePictures : public xtest::ExchangeTest {
protected:
    void Save(const char* name) {
        Screen().show();
        // Lets the shown window handle its pending layout and paint events, so the grab has the
        // current state.
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR", QStringLiteral("."));
        // Saving creates no folder, so a SOLVANE_PNG_DIR that does not exist fails here.
        EXPECT_TRUE(Screen().grab().save(dir + "/" + name + ".png"));
    }
};

TEST_F(ExchangePictures, DISABLED_SaveScreens) {
    AddInstitution(2, "B01", "さくら園");
    AddPatient(10, "yamada");
    AddPerson(11, "kato", "カトウ", 2);
    AddPerson(12, "aoki", "アオキ", 1);
    AddFinger(10, "0A0B");
    AddPhoto(10);
    AddRuns(10, 20);
    SelectUser(10);
    Save("exchange-export");

    Export(10, Path());
    ChoosePage(Screen().TabSheetImport);
    Open(Path());
    Save("exchange-preview");

    // A file with values no exercise gives: the box that refuses it.
    {
        manager::CUserDataExchange x;
        // The last four values match the records written after the user record: one, one, two and
        // one.
        ASSERT_TRUE(x.OpenWrite(Path("bad.dat"), {0, 0, 1, 1, 2, 1}));
        ASSERT_TRUE(x.WriteRecord({"sato", "",  "",  "サトウ", "ハナコ", "佐藤", "花子", "19400315",
                                   "2",    "3", "",  "0",      "",       "",     "",     "",
                                   "",     "",  "0", "0",      "2",      "3"}));
        ASSERT_TRUE(x.WriteRecord({"1", "メニュー", "", "説明", "1"}));
        ASSERT_TRUE(x.WriteRecord({"4", "1", "0", "2147483647", "0", "-1", "0", "1", "0", "0"}));
        // 999999 is no time of day, while the next run has the valid 093000 and carries its odd
        // value elsewhere.
        ASSERT_TRUE(x.WriteRecord({"20240105", "999999", "1", "1", "60", "0", "0", "1", "0", "10",
                                   "0", "0", "0", "0", "1e308", "4200", "8", "0", "2"}));
        ASSERT_TRUE(x.WriteRecord({"20240106", "093000", "2", "1", "60", "0", "0", "-1", "0", "10",
                                   "0", "0", "0", "0", "50", "4200", "8", "0", "2"}));
        ASSERT_TRUE(x.WriteRecord({"20240301", "1", "1", "999999", "999", "c"}));
    }
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR", QStringLiteral("."));
    // Takes the newest recorded message, so call it straight after the step whose box is wanted.
    auto saveBox = [&](const char* name) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("ソルヴァーネ"), rec.Last().text);
        box.show();
        QApplication::processEvents();
        EXPECT_TRUE(box.grab().save(dir + "/" + name + ".png"));
    };
    Open(Path("bad.dat"));
    Import("sato");
    saveBox("exchange-refused");

    // A patient whose written-test result names a test that is gone: the
    // export names it and writes nothing.
    env->Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, "
        "InstitutionID, ResultMark, TrainerUserID, Comment) VALUES (10, '20240301', 1, 9, 0, 25, "
        "1, '')");
    ChoosePage(Screen().TabSheetExport);
    Export(10, Path("orphan.dat"));
    saveBox("exchange-export-refused");
}

}  // namespace
