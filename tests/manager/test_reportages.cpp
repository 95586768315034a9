// The age a printed report gives for a stored birthday: the text the karte's list shows for the
// same person, its note included when no living person has that age, on each report that prints
// one.
#include <QDir>
#include <QTreeWidget>

#include "manager/people/_formusersetup.h"
#include "manager/reports/_dlgkarteprint.h"
#include "manager/reports/_dlgrehahistprint.h"
#include "platform/Clock.h"
#include "report/Qrpreview.h"
#include "tests/manager/Peoplefixture.h"

using namespace manager;

namespace {

// Every text the report printed under the item's name, on every page.
QStringList Printed(const report::TQuickRep& r, const QString& name) {
    QStringList t;
    for (const auto& page : r.Pages())
        for (const auto& b : page.Bands)
            for (const auto& i : b.Items)
                if (i->Name == name)
                    if (auto* l = dynamic_cast<const report::TQRLabel*>(i.get())) t << l->Text;
    return t;
}

class ReportAgeTest : public ptest::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        if (!env) return;
        QDir::setCurrent(QString::fromStdString(env->Dir()));
        AddInstitution(1, "A", "ひまわり苑");
        AddPerson(10, "u1", "ヤマダ", 1);
        env->Exec(
            "INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (1, 1)");
        DataModuleDB->OpenTrainings();
    }

    // The age cell of the person's row in the karte's list, found by its caption.
    QString ListedAge() {
        ptest::FakeMain m;
        TFormUserSetup f(nullptr, &m);
        f.SetMode(usmKarte);
        int column = -1;
        for (int c = 0; c < f.ListUser->columnCount(); ++c)
            if (f.ListUser->headerItem()->text(c) == QStringLiteral("年齢")) column = c;
        EXPECT_GE(column, 0) << "the list has no age";
        EXPECT_EQ(f.ListUser->topLevelItemCount(), 1);
        if (column < 0 || f.ListUser->topLevelItemCount() != 1) return QStringLiteral("(none)");
        return f.ListUser->topLevelItem(0)->text(column);
    }
};

TEST_F(ReportAgeTest, EachPrintedAgeIsTheListsWithItsNoteOutsideALife) {
    if (!env) return;
    const platform::ScopedFakeClock clock(0, QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    const struct {
        const char* what;
        const char* birthday;
        const char* printed;
    } cases[] = {
        {"born after today", "21000315", "-74（要確認）"},
        {"older than anyone living", "19000101", "126（要確認）"},
        {"the oldest a person has been", "19041217", "122"},
        {"a year past that", "19031217", "123（要確認）"},
        {"born today", "20261217", "0"},
        {"an ordinary age", "19400315", "86"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env->Exec(std::string("UPDATE mst_User SET Birthday = '") + c.birthday +
                  "' WHERE UserID = 10");
        EXPECT_EQ(ListedAge().toStdString(), c.printed) << "the list";
        TDlgKartePrint karte(nullptr);
        karte.PrintKarte("10");
        EXPECT_EQ(Printed(karte.QuickRep, "QRLabelAge").join('|').toStdString(), c.printed)
            << "the karte";
        TDlgRehaHistPrint history(nullptr);
        history.PrintRehaHist("10", "20240101", "20241231");
        EXPECT_EQ(Printed(history.QuickRep, "QRLabelAge").join('|').toStdString(), c.printed)
            << "the rehabilitation history";
    }
}

}  // namespace
