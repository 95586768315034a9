// Renders the exchange screen to PNG files for looking at them; run by hand
// with --gtest_also_run_disabled_tests and SOLVANE_PNG_DIR set.
#include <QApplication>
#include <QTabWidget>

#include "tests/manager/exchange/Exchangefixture.h"

namespace {

class ExchangePictures : public xtest::ExchangeTest {
protected:
    void Save(const char* name) {
        Screen().show();
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR", QStringLiteral("."));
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
    Screen().PageControl->setCurrentWidget(Screen().TabSheetImport);
    Open(Path());
    Save("exchange-preview");
}

}  // namespace
