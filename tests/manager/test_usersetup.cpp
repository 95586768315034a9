// The user screen in users and staff modes: list, checks, saving, deleting.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "manager/people/_dlginstitution.h"
#include "manager/people/_formusersetup.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/PersonInput.h"

using namespace manager;
using namespace ptest;

namespace {

// Drives the user screen through its own widgets. A test seeds rows, calls Open, presses controls
// and then compares table contents, list cells and the boxes held in rec. An answer to a question
// has to be queued before the press that raises it, because the press does not return until the
// box has been answered.
class UserSetupTest : public PeopleTest {
protected:
    // The screen has no parent widget, so the returned pointer is its sole owner. Its list is
    // already filled on return, which is why rows that should be listed are inserted before the
    // call. The screen stays hidden until a test calls show().
    std::unique_ptr<TFormUserSetup> Open(int mode) {
        auto f = std::make_unique<TFormUserSetup>(nullptr, &main);
        f->SetMode(mode);
        return f;
    }
    // Enters a complete person except for the institution and the password, which the caller adds
    // where the case needs them. The birthday is typed in three parts, 1938, 05 and 07, and is
    // stored joined as 19380507.
    void FillPatient(TFormUserSetup& f, const QString& login) {
        mtest::TypeOver(f.EditKana1, QStringLiteral("サトウ"));
        mtest::TypeOver(f.EditKana2, QStringLiteral("イチロウ"));
        mtest::TypeOver(f.EditName1, QStringLiteral("佐藤"));
        mtest::TypeOver(f.EditName2, QStringLiteral("一郎"));
        mtest::ChooseIn(f.ComboSex, f.ComboSex->findData(1));
        mtest::TypeOver(f.EditYear, "1938");
        mtest::TypeOver(f.EditMonth, "05");
        mtest::TypeOver(f.EditDay, "07");
        // Staff mode hides this box, so it is filled only where the mode offers it. isVisibleTo
        // asks whether it would show together with the screen; isVisible would be false for as
        // long as the screen itself is not shown.
        if (f.ComboSchool->isVisibleTo(&f))
            mtest::ChooseIn(f.ComboSchool, f.ComboSchool->findData(2));
        if (f.ComboHand->isVisibleTo(&f)) mtest::ChooseIn(f.ComboHand, f.ComboHand->findData(1));
        mtest::TypeOver(f.EditLoginID, login);
    }
    // Takes a position in the list, not a user id. The row must be selected first, because the
    // select button is disabled without a selection.
    void OpenRow(TFormUserSetup& f, int row) {
        mtest::PushRow(f.ListUser, f.ListUser->topLevelItem(row));
        mtest::Push(f.BitBtnUserSelect);
    }
    // Receives what the screen asks of its main window and notes it in log. As a fixture member it
    // outlives the screens, which are locals of the test bodies and hold its address.
    FakeMain main;
};

TEST_F(UserSetupTest, PatientsAreListedByReadingAndFilteredByInstitutionAndKanaRow) {
    AddInstitution(1, "A", "甲");
    AddInstitution(2, "B", "乙");
    AddPerson(10, "u1", "カワイ", 1);
    AddPerson(11, "u2", "アベ", 2);
    AddPerson(12, "u3", "smith", 1);
    // A reading that starts with no kana, so it belongs to none of the kana rows and is found
    // under the last tab.
    AddPerson(13, "u4", "イトウ", 1, false, false, true);  // deleted
    AddPerson(14, "s1", "ウエダ", 1, true, false);         // staff
    auto f = Open(usmUsers);
    // Five people were added; the deleted one and the staff member are left out.
    ASSERT_EQ(f->ListUser->topLevelItemCount(), 3);
    QStringList logins;
    for (int i = 0; i < 3; ++i) logins << f->ListUser->topLevelItem(i)->text(3);
    // Only the order of the two kana readings is checked; the place of the Latin one among them is
    // left open.
    EXPECT_LT(logins.indexOf("u2"), logins.indexOf("u1"));  // アベ before カワイ
    EXPECT_EQ(f->ListUser->topLevelItem(logins.indexOf("u2"))->text(5), QStringLiteral("乙"));
    mtest::Push(f->TabUserSelect, f->TabUserSelect->tabRect(11).center());  // 他
    ASSERT_EQ(f->ListUser->topLevelItemCount(), 1);
    EXPECT_EQ(f->ListUser->topLevelItem(0)->text(3), "u3");
    // Back to the first tab, which filters nothing, so that the institution filter is seen alone:
    // u1 and u3 belong to institution 1, u2 to 2.
    mtest::Push(f->TabUserSelect, f->TabUserSelect->tabRect(0).center());
    mtest::ChooseIn(f->ComboListInstitution, f->ComboListInstitution->findData(1));
    EXPECT_EQ(f->ListUser->topLevelItemCount(), 2);
    // No row has been selected yet, so there is nothing to open.
    EXPECT_FALSE(f->BitBtnUserSelect->isEnabled());
    // a new record preselects the filter's institution
    mtest::Push(f->BitBtnUserAdd);
    EXPECT_EQ(f->ComboInstitution->currentData().toInt(), 1);
}

TEST_F(UserSetupTest, RegisteringAPatientStoresAHashAndTheUsersModeValues) {
    AddInstitution(1, "A", "甲");
    // A deleted row still occupies its id: the next person gets 41, one above the highest stored
    // id, not a number below 40.
    env->Exec("INSERT INTO mst_User (UserID, LoginID, Deleted) VALUES (40, 'old', true)");
    auto f = Open(usmUsers);
    mtest::Push(f->BitBtnUserAdd);
    FillPatient(*f, "sato");
    mtest::ChooseIn(f->ComboInstitution, 0);
    mtest::TypeOver(f->EditPasswd, "pw12");
    mtest::TypeOver(f->EditPasswdConfirm, "pw12");
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserIns);
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    // In SQL a NULL operand makes the whole || result NULL, so this comparison also proves that
    // none of the columns is NULL. The empty part between the last two bars is a CardID stored as
    // an empty string.
    EXPECT_EQ(S("SELECT InstitutionID || '|' || Birthday || '|' || SchoolEducation || '|' || "
                "AdminFlg || '|' || "
                "TextFontSize || '|' || CardID || '|' || Deleted FROM mst_User WHERE UserID = 41"),
              "1|19380507|2|false|2||false");
    const std::string stored = S("SELECT Passwd FROM mst_User WHERE UserID = 41");
    // A salted hash differs each time it is made, so the stored text is verified against the
    // password and not compared with a fixed string.
    EXPECT_EQ(platform::VerifyPassword("pw12", stored), platform::PasswordCheck::Match);
    // Saving leads back to the list, state 1.
    EXPECT_EQ(f->State(), 1);
    ASSERT_EQ(f->ListUser->topLevelItemCount(), 1);

    // editing: the stored password is not shown and a blank one keeps it
    OpenRow(*f, 0);
    EXPECT_TRUE(f->EditPasswd->text().isEmpty());
    mtest::TypeOver(f->EditName2, QStringLiteral("二郎"));
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserUpd);
    EXPECT_EQ(S("SELECT Name FROM mst_User WHERE UserID = 41"), "二郎");
    // The text itself must be equal: hashing even the same password again would give another
    // string.
    EXPECT_EQ(S("SELECT Passwd FROM mst_User WHERE UserID = 41"), stored);
}

// A photo is one whole JPEG, as the exchange file takes it: another format named .jpg, or a
// JPEG with data after its end, is refused naming the file and the photo stays as it was.
TEST_F(UserSetupTest, APhotoIsOneWholeJpegOrIsRefusedNamingTheFile) {
    AddInstitution(1, "A", "甲");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(24, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString whole = dir.filePath("whole.jpg"), other = dir.filePath("other.jpg"),
                  tail = dir.filePath("tail.jpg");
    ASSERT_TRUE(picture.save(whole, "JPG"));
    // PNG bytes under a .jpg name, so a check that trusts the extension would let it through.
    ASSERT_TRUE(picture.save(other, "PNG"));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray jpeg = in.readAll();
    QFile out(tail);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The complete JPEG followed by 1 << 20, that is 1048576, extra bytes. The picture at the
    // front is intact, so being able to decode it is not enough to accept the file.
    out.write(jpeg + QByteArray(1 << 20, 'x'));
    // Flushes the buffered bytes to disk before the screen reads the file.
    out.close();

    auto f = Open(usmUsers);
    mtest::Push(f->BitBtnUserAdd);
    FillPatient(*f, "sato");
    mtest::ChooseIn(f->ComboInstitution, 0);
    // Supplies the file names that the photo button would otherwise ask for in a dialog.
    platform::ScopedFileDialogAnswers dialogs;
    for (const QString& refused : {other, tail}) {
        rec.Clear();
        dialogs.QueueAnswer(refused);
        mtest::Push(f->ButtonPhotoAdd);
        ASSERT_EQ(rec.Count(), 1u) << refused.toStdString();
        EXPECT_TRUE(rec.Last().text.contains(QDir::toNativeSeparators(refused)))
            << rec.Last().text.toStdString();
        // No earlier photo exists here, so staying as it was means that the image remains hidden.
        EXPECT_FALSE(f->ImagePhoto->isVisibleTo(f.get()));
    }
    rec.Clear();
    dialogs.QueueAnswer(whole);
    mtest::Push(f->ButtonPhotoAdd);
    EXPECT_EQ(rec.Count(), 0u) << (rec.Count() ? rec.Last().text.toStdString() : "");
    EXPECT_TRUE(f->ImagePhoto->isVisibleTo(f.get()));
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserIns);
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    // The column holds the file's bytes as hexadecimal text. Both sides are compared in lower
    // case, and equality shows that the picture was stored byte for byte, not encoded again.
    EXPECT_EQ(QString::fromStdString(S("SELECT PhotoFile FROM mst_User WHERE LoginID = 'sato'"))
                  .toLower()
                  .toStdString(),
              jpeg.toHex().toStdString());
}

TEST_F(UserSetupTest, NamesShiftJisCannotHoldAreRefusedBeforeAnythingIsStored) {
    AddInstitution(1, "A", "甲");
    auto f = Open(usmUsers);
    mtest::Push(f->BitBtnUserAdd);
    FillPatient(*f, "sato");
    mtest::ChooseIn(f->ComboInstitution, 0);
    // The last character takes four bytes in UTF-8 and has no Shift_JIS code; the two before it
    // do.
    mtest::TypeOver(f->EditName2, QString::fromUtf8("太郎\xF0\x9F\x98\x80"));
    mtest::Push(f->BitBtnUserIns);
    // No answer was queued: the refusal is the only box, and the question whether to save is not
    // reached.
    ASSERT_EQ(rec.Count(), 1u) << "refused before the question";
    EXPECT_TRUE(rec.Last().text.startsWith(
        QString::fromUtf8("「氏名」に Shift_JIS で表せない文字「\xF0\x9F\x98\x80」")))
        << rec.Last().text.toStdString();
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User WHERE LoginID = 'sato'"), "0");

    // The name is made valid again, so the next refusal can only come from the reading.
    mtest::TypeOver(f->EditName2, QStringLiteral("太郎"));
    mtest::TypeOver(f->EditKana1, QString::fromUtf8("\xF0\xA0\xAE\xB7"));
    mtest::Push(f->BitBtnUserIns);
    EXPECT_TRUE(rec.Last().text.startsWith(QString::fromUtf8("「氏名カナ」")));
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User WHERE LoginID = 'sato'"), "0");
}

TEST_F(UserSetupTest, ValidationReportsAllRulesInOrderAndTheTakenLoginId) {
    AddInstitution(1, "A", "甲");
    AddInstitution(2, "B", "乙");  // two, so nothing is preselected
    // The login id belongs to a deleted person, and it still counts as taken.
    env->Exec("INSERT INTO mst_User (UserID, LoginID, Deleted) VALUES (40, 'taken', true)");
    auto f = Open(usmUsers);
    mtest::Push(f->BitBtnUserAdd);
    mtest::TypeOver(f->EditKana1, " ");  // a blank counts as text
    mtest::TypeOver(f->EditName1, QStringLiteral(" "));
    // 29 February 2003 has three plausible parts but is no date, since 2003 is not a leap year.
    mtest::TypeOver(f->EditYear, "2003");
    mtest::TypeOver(f->EditMonth, "02");
    mtest::TypeOver(f->EditDay, "29");
    mtest::TypeOver(f->EditLoginID, "taken");
    mtest::TypeOver(f->EditPasswd, "a");
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserIns);
    // All errors arrive in a single box, and the queued yes is not used because the question does
    // not come up.
    ASSERT_EQ(rec.Count(), 1u);
    const QString t = rec.Last().text;
    const char* expected[] = {
        "「氏名カナ（名）」", "「氏名（姓）」",      "「氏名（名）」", "「性別」",
        "「生年月日」",       "「最終学歴」",        "「利き手」",     "「所属施設」",
        "一致しません",       "既に利用されています"};
    // Each text must start after the one before it, which checks presence and order together. A
    // missing text gives -1, fails, and resets pos to -1, so the texts after it are still looked
    // for.
    int pos = -1;
    for (const char* e : expected) {
        int at = t.indexOf(QString::fromUtf8(e));
        EXPECT_GT(at, pos) << e;
        pos = at;
    }
    EXPECT_FALSE(t.contains(QStringLiteral("「氏名カナ（姓）」")));
    // The seeded row and the admin account; nothing was added.
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User"), "2");
}

TEST_F(UserSetupTest, StaffNeedAPasswordAndRightsAndKeepTheirInstitutionLinks) {
    AddInstitution(1, "A", "甲");
    AddInstitution(2, "B", "乙");
    auto f = Open(usmStaff);
    EXPECT_FALSE(f->ComboSchool->isVisibleTo(f.get()));
    mtest::Push(f->BitBtnUserAdd);
    FillPatient(*f, "trainer1");
    mtest::Push(f->BitBtnUserIns);
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("「パスワード」は必須入力です。")));
    // Both password fields are empty and therefore equal, so only the missing password is
    // reported, not a mismatch.
    EXPECT_FALSE(rec.Last().text.contains(QStringLiteral("一致しません")));
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("「権限」")));
    // Only what the login panels take can be typed: a password of blanks or symbols could be
    // set but never typed at a login.
    mtest::TypeInto(f->EditPasswd, "p w!");
    mtest::TypeInto(f->EditPasswdConfirm, "p#w");
    EXPECT_EQ(f->EditPasswd->text(), QStringLiteral("pw"));
    EXPECT_EQ(f->EditPasswdConfirm->text(), QStringLiteral("pw"));
    mtest::Push(f->CheckTrainer);
    EXPECT_TRUE(f->CheckTrainer->isChecked());
    // The institution list appears once the trainer right is ticked, and from then on at least one
    // entry is demanded.
    EXPECT_TRUE(f->ListInstitution->isVisibleTo(f.get()));
    mtest::Push(f->BitBtnUserIns);
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("「所属施設」")));
    // Both institutions linked through the picker, 乙 first.
    bool picked = false;
    // Registered before the button is pressed, because the dialog runs its own modal loop and the
    // press returns only after it closes. A failed ASSERT leaves just this lambda, so picked
    // carries the outcome to the test body.
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TDlgInstitution*>(w);
        ASSERT_NE(d, nullptr);
        for (const QString& name : {QStringLiteral("乙"), QStringLiteral("甲")}) {
            const QList<QListWidgetItem*> found =
                d->ListBoxInstitution->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            // List entries are not widgets, so the press goes to the viewport at the middle of the
            // entry's rectangle.
            mtest::Push(d->ListBoxInstitution->viewport(),
                        d->ListBoxInstitution->visualItemRect(found.front()).center());
            mtest::Push(d->BitBtnAdd);
        }
        picked = mtest::Push(d->BitBtnSet);
    });
    mtest::Push(f->ButtonInstitution);
    ASSERT_TRUE(picked);
    ASSERT_EQ(f->ListInstitution->count(), 2);
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserIns);
    // The new member gets id 2, after the admin account. Staff mode stores 0 for institution,
    // education and hand; a trainer's institutions are kept as rows of mst_TrainerInstitution.
    EXPECT_EQ(S("SELECT InstitutionID || '|' || SchoolEducation || '|' || DominantHand || '|' || "
                "TrainerFlg "
                "FROM mst_User WHERE UserID = 2"),
              "0|0|0|true");
    EXPECT_EQ(S("SELECT string_agg(InstitutionID::text, ',' ORDER BY InstitutionID) FROM "
                "mst_TrainerInstitution "
                "WHERE TrainerUserID = 2"),
              "1,2");
    // the list shows the linked names; clearing the right drops the links
    int row = f->ListUser->topLevelItem(0)->text(3) == "trainer1" ? 0 : 1;
    EXPECT_EQ(f->ListUser->topLevelItem(row)->text(5), QStringLiteral("乙, 甲"));
    OpenRow(*f, row);
    EXPECT_EQ(f->ListInstitution->count(), 2);
    mtest::Push(f->CheckTrainer);
    EXPECT_FALSE(f->CheckTrainer->isChecked());
    // A staff record needs at least one right, so the admin right replaces the trainer right
    // before saving. It demands no institution.
    mtest::Push(f->CheckAdmin);
    EXPECT_TRUE(f->CheckAdmin->isChecked());
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserUpd);
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_TrainerInstitution"), "0");
}

// A staff member's link to an institution no row names (another program's, one taken out of the
// table) is shown under the stored number, in the list and on the record, and an unedited save,
// which writes the links again, keeps it.
TEST_F(UserSetupTest, AStaffLinkToAnInstitutionNoRowNamesIsShownAndKept) {
    AddInstitution(1, "A", "甲");
    AddPerson(20, "t20", "スズキ", 1, false, true);
    // Institution 1000 has no row in mst_Institution, while 1 does, so a named and an unnamed link
    // stand side by side.
    env->Exec(
        "INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (20, 1), "
        "(20, 1000)");
    auto f = Open(usmStaff);
    f->resize(1024, 700);
    f->show();
    // Found by the id kept in the row's user data, because the admin account is listed too and the
    // position is not fixed.
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < f->ListUser->topLevelItemCount(); ++i)
        if (f->ListUser->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 20)
            row = f->ListUser->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(5), QStringLiteral("甲, 1000（登録値）"));
    ASSERT_TRUE(
        solvane::test::Press(f->ListUser->viewport(), f->ListUser->visualItemRect(row).center()));
    ASSERT_TRUE(solvane::test::Press(f->BitBtnUserSelect));
    QStringList linked;
    for (int i = 0; i < f->ListInstitution->count(); ++i)
        linked << f->ListInstitution->item(i)->text();
    EXPECT_EQ(linked, QStringList({QStringLiteral("甲"), QStringLiteral("1000（登録値）")}));
    rec.Clear();
    rec.QueueAnswer(Yes());
    ASSERT_TRUE(solvane::test::Press(f->BitBtnUserUpd));
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    EXPECT_EQ(S("SELECT string_agg(InstitutionID::text, ',' ORDER BY InstitutionID) FROM "
                "mst_TrainerInstitution WHERE TrainerUserID = 20"),
              "1,1000");
}

TEST_F(UserSetupTest, TheAdminAccountIsProtectedAndOnlyAdminChangesItsPassword) {
    // Someone else is logged in when the record is opened, which locks even the password.
    env->Dm().LoginID = "other";
    auto f = Open(usmStaff);
    ASSERT_EQ(f->ListUser->topLevelItemCount(), 1);
    OpenRow(*f, 0);
    EXPECT_FALSE(f->BitBtnUserDel->isEnabled());
    EXPECT_FALSE(f->EditLoginID->isEnabled());
    EXPECT_FALSE(f->CheckAdmin->isEnabled());
    EXPECT_FALSE(f->EditPasswd->isEnabled());
    env->Dm().LoginID = "admin";
    // The record is left and opened again because the fields are enabled or disabled on opening.
    // The fake main window merely logs the close request, so the same screen can go on being used.
    mtest::Push(f->BitBtnBack);
    EXPECT_EQ(main.log.back(), "close");
    OpenRow(*f, 0);
    EXPECT_TRUE(f->EditPasswd->isEnabled());
}

TEST_F(UserSetupTest, DeletionIsLogicalWithHistoryAndPhysicalWithout) {
    AddInstitution(1, "A", "甲");
    AddPerson(10, "hist", "アイ", 1);
    AddPerson(11, "none", "カキ", 1);
    // One training result for user 10 is the history that keeps his row in the table.
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, HistoryNo, TrainingID) VALUES (10, "
        "'20240101', 1, 2)");
    env->Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, Name, TrainingAttribute) VALUES (7, 'm', "
        "2)");
    // An assigned training menu is a setting, not history: user 11 is removed completely and this
    // row goes with him.
    env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (11, 7)");
    auto f = Open(usmUsers);
    // Row 0 is opened both times, since the first person leaves the list on deletion and the
    // second moves up.
    for (int i = 0; i < 2; ++i) {
        OpenRow(*f, 0);
        rec.QueueAnswer(Yes());
        mtest::Push(f->BitBtnUserDel);
    }
    // A boolean selected alone reads as t, while one joined with || reads as true or false, as in
    // the registration checks.
    EXPECT_EQ(S("SELECT Deleted FROM mst_User WHERE UserID = 10"), "t");
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User WHERE UserID = 11"), "0");
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_Patient"), "0");
    EXPECT_EQ(f->ListUser->topLevelItemCount(), 0);
}

TEST_F(UserSetupTest, DeletingTheHighestIdLeavesNothingTheNextPersonCouldInherit) {
    AddInstitution(1, "A", "甲");
    // Id 2 is the highest, with the admin account below it, so deleting this person frees the
    // number that the next registration draws.
    AddPerson(2, "old", "アイ", 1);
    env->Exec("INSERT INTO mst_UserStatus (UserID, TrainerMessage) VALUES (2, 'おだいじに')");
    env->Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (2, 1, 'AB')");
    // left under the next id by a deletion of an older version
    env->Exec("INSERT INTO mst_UserStatus (UserID, TrainerMessage) VALUES (3, 'stale')");
    auto f = Open(usmUsers);
    OpenRow(*f, 0);
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserDel);
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User WHERE UserID = 2"), "0");
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_UserStatus WHERE UserID = 2"), "0");
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 2"), "0");

    // the freed id is drawn again, and again after that one leaves
    for (const char* login : {"new1", "new2"}) {
        SCOPED_TRACE(login);
        mtest::Push(f->BitBtnUserAdd);
        FillPatient(*f, login);
        mtest::ChooseIn(f->ComboInstitution, 0);
        rec.QueueAnswer(Yes());
        mtest::Push(f->BitBtnUserIns);
        EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
        // The highest id left is 1, so both rounds draw 2.
        EXPECT_EQ(S(std::string("SELECT UserID FROM mst_User WHERE LoginID = '") + login + "'"),
                  "2");
        // A new status row with an empty message and a login count of 0, not the text of the
        // person who had the id before.
        EXPECT_EQ(S("SELECT TrainerMessage || '|' || Logined FROM mst_UserStatus WHERE UserID = 2"),
                  "|0");
        EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 2"), "0");
        ASSERT_EQ(f->ListUser->topLevelItemCount(), 1);
        OpenRow(*f, 0);
        rec.QueueAnswer(Yes());
        mtest::Push(f->BitBtnUserDel);
    }
    // the stale row of id 3 is healed by a registration that draws 3
    AddPerson(2, "keep", "アイ", 1);
    // Id 2 is held again by the person just added, so this registration draws 3 and meets the
    // stale row.
    mtest::Push(f->BitBtnUserAdd);
    FillPatient(*f, "new3");
    mtest::ChooseIn(f->ComboInstitution, 0);
    rec.QueueAnswer(Yes());
    mtest::Push(f->BitBtnUserIns);
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    // The message is empty: the registration did not take over the old text.
    EXPECT_EQ(S("SELECT TrainerMessage FROM mst_UserStatus WHERE UserID = 3"), "");
}

TEST_F(UserSetupTest, StaffNamedAsTrainerInAHistoryAreOnlyMarkedDeleted) {
    AddInstitution(1, "A", "甲");
    AddPerson(20, "pat", "アイ", 1);
    // Each case names trainer 30 in a different history table, so a deletion that looked into just
    // one of them would fail the other case.
    const struct {
        const char* name;
        const char* row;
    } cases[] = {
        {"guided training",
         "INSERT INTO tbl_TrainingGroupHistory (UserID, GroupHistoryNo, TrainerUserID) VALUES "
         "(20, 1, 30)"},
        {"written test",
         "INSERT INTO tbl_WriteTestHistory (UserID, No, WriteTestID, TrainerUserID) VALUES "
         "(20, 1, 1, 30)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything the previous case left is removed, so that user 30 can be added again and
        // only one history table refers to him.
        env->Exec("DELETE FROM tbl_TrainingGroupHistory");
        env->Exec("DELETE FROM tbl_WriteTestHistory");
        env->Exec("DELETE FROM mst_User WHERE UserID = 30");
        env->Exec("DELETE FROM mst_TrainerInstitution");
        AddPerson(30, "trainer", "カキ", 0, false, true);
        env->Exec("INSERT INTO mst_TrainerInstitution VALUES (30, 1)");
        env->Exec(c.row);
        auto f = Open(usmStaff);
        // Staff mode lists the admin account beside the trainer, so the row is found by its login
        // id.
        const int row = f->ListUser->topLevelItem(0)->text(3) == "trainer" ? 0 : 1;
        OpenRow(*f, row);
        rec.QueueAnswer(Yes());
        mtest::Push(f->BitBtnUserDel);
        EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
        EXPECT_EQ(S("SELECT Deleted FROM mst_User WHERE UserID = 30"), "t");
        // A logical deletion leaves the institution links in place, unlike an update that takes
        // the trainer right away.
        EXPECT_EQ(S("SELECT COUNT(*) FROM mst_TrainerInstitution WHERE TrainerUserID = 30"), "1");
    }
}

TEST_F(UserSetupTest, TheLimitsOfStaffAndUsersCountOnlyLivePersons) {
    // Ids 2 to 100 are 99 people; with the admin account that makes 100 staff, exactly the limit.
    env->Exec(
        "INSERT INTO mst_User (UserID, LoginID, AdminFlg) SELECT g, 's' || g, true FROM "
        "generate_series(2, 100) g");
    auto f = Open(usmStaff);
    mtest::Push(f->BitBtnUserAdd);
    EXPECT_EQ(rec.Last().text, QStringLiteral("トレーナーが既に100名登録されています。"));
    // The refused press leaves the screen on the list.
    EXPECT_EQ(f->State(), 1);
    // 99 live staff remain although the table still has 100 rows, so the next press opens a new
    // record, state 2.
    env->Exec("UPDATE mst_User SET Deleted = true WHERE UserID = 2");
    mtest::Push(f->BitBtnUserAdd);
    EXPECT_EQ(f->State(), 2);
}

// An unedited 登録 of a patient whose stored codes no list holds names each of them in its
// question, by its field's own caption; いいえ stores nothing.
TEST_F(UserSetupTest, TheQuestionNamesEveryStoredValueOutsideTheLists) {
    AddPerson(10, "u10", "カワイ", 1);
    env->Exec(
        "UPDATE mst_User SET InstitutionID = 1000, SchoolEducation = 99, Sex = 7, "
        "DominantHand = 9 WHERE UserID = 10");
    // The whole row as JSON, so a change in any column would show after the answer no.
    const std::string before =
        env->Scalar("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 10");
    auto f = Open(usmUsers);
    f->show();
    ASSERT_EQ(f->ListUser->topLevelItemCount(), 1);
    OpenRow(*f, 0);
    rec.Clear();
    rec.QueueAnswer(No());
    mtest::Push(f->BitBtnUserUpd);
    ASSERT_EQ(rec.Count(), 1u);
    const QString asked = rec.Last().text;
    // The captions are read from the labels at run time, so the expected text follows the wording
    // on the screen.
    const struct {
        QLabel* caption;
        int stored;
    } named[] = {
        {f->LabelInstitution, 1000}, {f->LabelSchool, 99}, {f->LabelSex, 7}, {f->LabelHand, 9}};
    for (const auto& n : named)
        EXPECT_TRUE(asked.contains(
            QStringLiteral("・「%1」の登録値 %2").arg(n.caption->text()).arg(n.stored)))
            << n.caption->text().toStdString() << "\n"
            << asked.toStdString();
    EXPECT_EQ(env->Scalar("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 10"), before);
}

// An age no living person has comes from a birthday stored wrong: the list shows it as computed
// and says so, and tells where it comes from.
TEST_F(UserSetupTest, AnAgeOutsideALifeIsShownWithANote) {
    // Today is fixed at 17 December 2026 because the expected ages depend on it. 15 March 2100
    // gives 2026 - 2100 = -74, 1 December 1900 gives 126 as that birthday has just passed, and a
    // birth on this very day gives 0.
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    const struct {
        int id;
        const char* birthday;
        const char* shown;
    } cases[] = {{10, "21000315", "-74（要確認）"},
                 {11, "19001201", "126（要確認）"},
                 {12, "19400315", "86"},
                 {13, "20261217", "0"}};
    for (const auto& c : cases) {
        // All four have the same reading, so their order in the list is not relied on and each row
        // is matched by id below.
        AddPerson(c.id, "u" + std::to_string(c.id), "カワイ", 0);
        env->Exec("UPDATE mst_User SET Birthday = '" + std::string(c.birthday) +
                  "' WHERE UserID = " + std::to_string(c.id));
    }
    auto f = Open(usmUsers);
    f->resize(640, 420);
    f->show();
    // Counts the rows that were checked; without it, a person missing from the list would pass
    // unnoticed.
    int reached = 0;
    for (const auto& c : cases)
        for (int i = 0; i < f->ListUser->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = f->ListUser->topLevelItem(i);
            if (row->data(0, Qt::UserRole).toInt() != c.id) continue;
            SCOPED_TRACE(c.birthday);
            EXPECT_EQ(row->text(2), QString::fromUtf8(c.shown));
            // The tooltip is expected exactly where the cell carries the mark, so 86 and 0 must
            // come without one.
            const bool noted = QString::fromUtf8(c.shown).contains(QStringLiteral("要確認"));
            EXPECT_EQ(row->toolTip(2).contains(QStringLiteral("生年月日を確認")), noted);
            // shown whole in its column
            const int margin =
                2 * (f->ListUser->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
            // The text needs its own width plus the item margin on both sides; a narrower column
            // would cut it, and the window is kept small to provoke that.
            EXPECT_GE(f->ListUser->columnWidth(2),
                      f->ListUser->fontMetrics().horizontalAdvance(row->text(2)) + margin);
            ++reached;
        }
    EXPECT_EQ(reached, 4);
}

// Whatever a mode shows can be pressed: no shown button of the list or of an opened record lies
// under another control, on every page of the record.
TEST_F(UserSetupTest, EveryButtonShownInEachModeTakesItsPress) {
    AddInstitution(1, "A", "甲");
    AddPerson(10, "u1", "ヤマダ", 1);
    AddPerson(20, "s1", "スズキ", 1, true, true);
    // Links staff member 1 to the institution of patient 10, because karte mode lists the patients
    // of a trainer's institutions.
    env->Exec("INSERT INTO mst_TrainerInstitution VALUES (1, 1)");
    // Returns the names of shown buttons that a press at their centre would not reach. childAt
    // gives the topmost widget at that point, which has to be the button or a child of it; a point
    // outside the screen gives null and is reported as under nothing.
    auto covered = [](QWidget* screen) {
        std::vector<std::string> found;
        for (QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
            // A tab bar's own buttons, such as its scroll arrows, are managed by Qt and left out.
            if (!b->isVisible() || qobject_cast<QTabBar*>(b->parentWidget())) continue;
            QWidget* hit = screen->childAt(b->mapTo(screen, b->rect().center()));
            if (hit != b && !b->isAncestorOf(hit))
                found.push_back(b->objectName().toStdString() + " under " +
                                (hit ? hit->objectName().toStdString() : std::string("nothing")));
        }
        return found;
    };
    for (int mode : {usmUsers, usmStaff, usmKarte}) {
        SCOPED_TRACE(mode);
        auto f = Open(mode);
        f->show();
        // The check goes by widget positions, so it waits until the window is really on the
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        // Compared with an empty list, not by its size, so that a failure prints the covered
        // buttons.
        EXPECT_EQ(covered(f.get()), std::vector<std::string>{}) << "the list";
        ASSERT_GE(f->ListUser->topLevelItemCount(), 1);
        mtest::Push(f->ListUser->viewport(),
                    f->ListUser->visualItemRect(f->ListUser->topLevelItem(0)).center());
        ASSERT_TRUE(mtest::Push(f->BitBtnUserSelect));
        ASSERT_TRUE(f->PanelDetail->isVisible());
        int pages = 0;
        for (int i = 0; i < f->Page->count(); ++i) {
            // Pages the mode hides have no tab to press.
            if (!f->Page->isTabVisible(i)) continue;
            SCOPED_TRACE(f->Page->tabText(i).toStdString());
            ASSERT_TRUE(mtest::Push(f->Page->tabBar(), f->Page->tabBar()->tabRect(i).center()));
            EXPECT_EQ(f->Page->currentIndex(), i);
            EXPECT_EQ(covered(f.get()), std::vector<std::string>{});
            ++pages;
        }
        // Guards against a loop that skipped every page: karte mode must show at least two, the
        // others at least one.
        EXPECT_GE(pages, mode == usmKarte ? 2 : 1);
    }
}

}  // namespace
