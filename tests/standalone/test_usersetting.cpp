// The profile screen over the real user file.
#include <QLineEdit>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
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

    s->EditDay->setText(QStringLiteral("29"));
    QTest::mousePress(s->LabelButtonSex1, Qt::LeftButton);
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
        s->EditYear->setText(QString::fromUtf8(b.y));
        s->EditMonth->setText(QString::fromUtf8(b.m));
        s->EditDay->setText(QString::fromUtf8(b.d));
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
