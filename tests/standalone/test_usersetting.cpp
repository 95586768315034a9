// The profile screen over the real user file.
#include <QLineEdit>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "platform/TextLimit.h"
#include "standalone/Screentable.h"
#include "standalone/_formmenumain.h"
#include "standalone/_formusersetting.h"

using namespace holm;

namespace {
class ProfileTest : public HostTest {
protected:
    TFormUserSetting* Open() {
        host->Command(3);
        return Current<TFormUserSetting>();
    }
};
}  // namespace

TEST_F(ProfileTest, LoadsAndSavesTheProfile) {
    Start();
    host->DBMain.User.SetBirthday(1938, 4, 0);
    host->DBMain.User.SetSex(2);
    TFormUserSetting* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->EditYear->text(), QStringLiteral("1938"));
    EXPECT_EQ(s->EditMonth->text(), QStringLiteral("4"));
    EXPECT_EQ(s->EditDay->text(), QString()) << "0 is shown as an empty box";
    EXPECT_EQ(s->SexSelect.Selected, 2);

    exercisetest::Type(s->EditDay, QStringLiteral("29"));
    Click(s->LabelButtonSex1);
    Click(s->LabelButtonOK);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_NE(Current<TFormMenuMain>(), nullptr);

    CDBUser reread;
    ASSERT_EQ(reread.OpenUser(999999), 0);
    EXPECT_EQ(reread.BirthYear(), 1938);
    EXPECT_EQ(reread.BirthMonth(), 4);
    EXPECT_EQ(reread.BirthDay(), 29);
    EXPECT_EQ(reread.Sex(), 1);
}

TEST_F(ProfileTest, BadDatesAreRefusedAndNothingIsStored) {
    Start();
    const std::string before = ReadAll("data/999999/US999999.dat");
    TFormUserSetting* s = Open();
    const struct {
        const char *y, *m, *d;
    } bad[] = {{"1950", "13", "1"},
               {"19x0", "", ""},
               {"1950", "2", "30"},
               {"1850", "", ""},
               {"", "-1", ""}};
    for (const auto& b : bad) {
        // Typed, as a person would.
        for (auto [e, text] :
             {std::pair{s->EditYear, b.y}, {s->EditMonth, b.m}, {s->EditDay, b.d}}) {
            e->selectAll();
            exercisetest::Key(e, Qt::Key_Delete);
            exercisetest::Type(e, QString::fromUtf8(text));
        }
        boxes.Clear();
        Click(s->LabelButtonOK);
        EXPECT_EQ(boxes.Count(), 1u) << b.y << "/" << b.m << "/" << b.d;
        EXPECT_EQ(Current<TFormUserSetting>(), s) << "the screen stays with what was typed";
    }
    EXPECT_EQ(ReadAll("data/999999/US999999.dat"), before);
    Click(s->LabelButtonCancel);
    EXPECT_NE(Current<TFormMenuMain>(), nullptr);
    EXPECT_EQ(ReadAll("data/999999/US999999.dat"), before);
}

TEST(ProfileDates, EmptyFieldsMeanNotSet) {
    int y, m, d;
    EXPECT_TRUE(TFormUserSetting::CheckBirthday("", "", "", 2026, &y, &m, &d).isEmpty());
    EXPECT_EQ(y + m + d, 0);
    EXPECT_TRUE(TFormUserSetting::CheckBirthday("", "2", "29", 2026, &y, &m, &d).isEmpty());
    EXPECT_FALSE(TFormUserSetting::CheckBirthday("1951", "2", "29", 2026, &y, &m, &d).isEmpty());
    EXPECT_FALSE(TFormUserSetting::CheckBirthday("2030", "", "", 2026, &y, &m, &d).isEmpty());
}

// Every screen of HOLM's table, given a profile past what the screen offers: each field the
// program fills follows the one rule of a limited field and shows the stored value whole.
// The profile screen's unedited save changes nothing in the user file, and refuses nothing.
TEST_F(ProfileTest, StoredValuesPastWhatTheScreenOffersStayThroughAnUneditedSave) {
    Start();
    host->DBMain.User.SetBirthday(12345, 123, 200);
    host->DBMain.User.SetSex(7);
    ASSERT_EQ(host->DBMain.User.SaveUser(), 0);
    const std::string before = ReadAll("data/999999/US999999.dat");
    int filled = 0;
    for (int kind = 0; kind < SK_COUNT; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TFormBase> s(CreateRegisteredScreen(kind, host.get()));
        if (!s) continue;
        s->AttachStore(&host->DBMain);
        for (QLineEdit* e : s->findChildren<QLineEdit*>()) {
            SCOPED_TRACE(e->objectName().toStdString());
            EXPECT_EQ(e->maxLength(), 32767) << "a plain length limit cuts what is loaded";
            if (e->text().isEmpty() || e->isReadOnly()) continue;
            const platform::TextLimit* l = platform::FieldLimit(e);
            ASSERT_NE(l, nullptr) << "filled from stored data, not on the one rule";
            EXPECT_EQ(platform::MeasureText(e->text(), *l), l->Max + 1) << "not shown whole";
            ++filled;
        }
    }
    EXPECT_EQ(filled, 3);

    TFormUserSetting* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->EditYear->text(), QStringLiteral("12345"));
    EXPECT_EQ(s->SexSelect.Selected, 0);
    Click(s->LabelButtonOK);
    EXPECT_EQ(boxes.Count(), 0u) << "refused";
    EXPECT_NE(Current<TFormMenuMain>(), nullptr);
    EXPECT_EQ(ReadAll("data/999999/US999999.dat"), before);

    // A sex chosen is stored; the date nobody edited stays.
    s = Open();
    Click(s->LabelButtonSex2);
    Click(s->LabelButtonOK);
    CDBUser reread;
    ASSERT_EQ(reread.OpenUser(999999), 0);
    EXPECT_EQ(reread.Sex(), 2);
    EXPECT_EQ(reread.BirthYear(), 12345);
    EXPECT_EQ(reread.BirthMonth(), 123);
}
