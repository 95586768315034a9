// The written-test options: the rules in order, the update of both rows, and full marks kept at or
// above the stored results.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "manager/content/_formoption.h"
#include "manager/people/_dlgwritetestresultset.h"
#include "tests/manager/Screenpress.h"
#include "tests/manager/content/Contentfixture.h"

using namespace manager;
using namespace ctest;

namespace {

// Drives the option form through its fields and update button, then compares the message boxes and
// the two rows of mst_WriteTest, where Type 1 is the dementia test and Type 2 kana picking. The
// boxes gather in rec and BoxLog reads them as one string, so rec is cleared between steps to
// leave one step's boxes in the log. Rows a form must load are written before that form is built.
// The last test carries the saved mark on into the result entry dialog, whose allowed range
// follows it.
class OptionTest : public ContentTest {};

TEST_F(OptionTest, LoadsBothTestsAndReportsEveryRuleInOrder) {
    TFormOption f;
    f.show();
    EXPECT_EQ(f.EditTestName->text(), QStringLiteral("MMSE"));
    EXPECT_EQ(f.EditMmsePerfectMark->text(), QStringLiteral("30"));
    EXPECT_EQ(f.EditKanaPerfectMark->text(), QStringLiteral("60"));

    // A name of spaces counts as missing, and a mark has two separate complaints: 0 is out of
    // range while an empty field is a missing entry. The log holds one box with all three lines
    // and no question, so a failed check stops before the save is offered.
    mtest::TypeOver(f.EditTestName, QStringLiteral("   "));
    mtest::TypeOver(f.EditMmsePerfectMark, QStringLiteral("0"));
    mtest::TypeOver(f.EditKanaPerfectMark, QString());
    Click(f.BitBtnUpd);
    EXPECT_EQ(BoxLog(), Composite({"試験名は必須入力です。", "「認知症試験」の点数範囲が不正です。",
                                   "「かなひろい」の点数は必須入力です。"}));
    struct Case {
        const char* dementia;
        const char* kana;
        std::string box;
    };
    // "000" is read as the number zero, so it gets the range message and not the one for a missing
    // entry. The marks 1 and 999 both pass, shown by the empty box text.
    const Case cases[] = {
        {"", "000",
         Composite(
             {"「認知症試験」の点数は必須入力です。", "「かなひろい」の点数範囲が不正です。"})},
        {"1", "999", ""},
    };
    mtest::TypeOver(f.EditTestName, QStringLiteral("HDS-R"));
    for (const Case& c : cases) {
        rec.Clear();
        mtest::TypeOver(f.EditMmsePerfectMark, QString::fromLatin1(c.dementia));
        mtest::TypeOver(f.EditKanaPerfectMark, QString::fromLatin1(c.kana));
        // Calling the check directly asks no question. Its result has to agree with the boxes:
        // true exactly when none was shown.
        EXPECT_EQ(f.ValidateOptions(), c.box.empty()) << c.dementia;
        EXPECT_EQ(BoxLog(), c.box) << c.dementia;
    }
    // HDS-R, 1 and 999 passed the check just before, yet the rows still hold the values loaded at
    // the start: checking alone writes nothing.
    EXPECT_EQ(S("SELECT string_agg(WriteTestName || PerfectMark, ',' ORDER BY Type) FROM "
                "mst_WriteTest"),
              "MMSE30,かなひろい60");
}

TEST_F(OptionTest, UpdatesBothRowsInOneTransactionAsTyped) {
    TFormOption f;
    f.show();
    mtest::TypeOver(f.EditMmsePerfectMark, QStringLiteral("0a85"));  // letters never appear
    EXPECT_EQ(f.EditMmsePerfectMark->text(), QStringLiteral("085"));
    // The leading space is deliberate: a name with other characters in it is saved with its
    // spaces, though a name of spaces alone is refused.
    mtest::TypeOver(f.EditTestName, QStringLiteral(" HDS-R"));
    mtest::TypeOver(f.EditKanaPerfectMark, QStringLiteral("40"));

    // Failing only the Type 2 row leaves the Type 1 update free to succeed. Its mark must still
    // read 30 afterwards; 85 would mean that half of the pair had been kept.
    FailWhen("mst_WriteTest", "UPDATE", "NEW.Type = 2");
    Click(f.BitBtnUpd);
    EXPECT_EQ(BoxLog(), "登録処理を行います。よろしいですか？|データベースエラーが発生しました。");
    EXPECT_EQ(S("SELECT PerfectMark FROM mst_WriteTest WHERE Type = 1"), "30");

    // The fields keep their text after the failure, so a second click saves the same values
    // without retyping.
    StopFailing("mst_WriteTest", "UPDATE");
    rec.Clear();
    Click(f.BitBtnUpd);
    EXPECT_EQ(BoxLog(), "登録処理を行います。よろしいですか？|処理が完了しました。");
    // The mark is stored as a number, so 085 becomes 85, while the field still shows the typed
    // zero.
    EXPECT_EQ(S("SELECT string_agg(WriteTestName || '/' || PerfectMark, ',' ORDER BY Type) FROM "
                "mst_WriteTest"),
              " HDS-R/85,かなひろい/40");
    EXPECT_EQ(f.EditMmsePerfectMark->text(), QStringLiteral("085"));  // nothing reloaded
}

}  // namespace

namespace {

// Results 28 and 25 of the dementia test and 55 of kana picking are stored: neither full mark
// can go below its highest result, and the refusal names it by the test's name as the lists show
// it; at the result it is accepted. The result entry's refusal of a total says the range allowed.
TEST_F(OptionTest, AFullMarkStaysAtOrAboveTheHighestStoredResultAndEntryNamesTheRange) {
    AddInstitution(1, "H001", "さくら苑");
    AddPerson(10, "u10", "ヤマダ", 1);
    // The higher dementia result, 28, is older than the 25, so a limit taken from the latest
    // result instead of the highest would let 27 through.
    env->Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, InstitutionID, "
        "ResultMark, TrainerUserID, Comment) VALUES (10, '20240101', 1, 1, 0, 28, 1, ''), "
        "(10, '20240201', 2, 1, 0, 25, 1, ''), (10, '20240301', 3, 2, 0, 55, 1, '')");
    // Renamed before the form is built, so that the refusals below can be seen to quote the stored
    // name.
    env->Exec("UPDATE mst_WriteTest SET WriteTestName = '長谷川式' WHERE Type = 1");
    TFormOption f;
    f.show();
    struct Case {
        const char* dementia;
        const char* kana;
        std::string box;
        const char* stored;
    };
    // The cases share one form and one database, so their order matters: the two refusals leave 30
    // and 60 in place, and the accepted pair comes last because the dialog below needs 28 stored.
    const Case cases[] = {
        {"20", "54",
         Composite({"「長谷川式」の満点は、登録済みの結果の最高点（28点）より低くできません。",
                    "「かなひろい」の満点は、登録済みの結果の最高点（55点）より低くできません。"}),
         "30,60"},
        {"27", "60",
         Composite({"「長谷川式」の満点は、登録済みの結果の最高点（28点）より低くできません。"}),
         "30,60"},
        {"28", "55", "登録処理を行います。よろしいですか？|処理が完了しました。", "28,55"},
    };
    for (const Case& c : cases) {
        rec.Clear();
        mtest::TypeOver(f.EditMmsePerfectMark, QString::fromLatin1(c.dementia));
        mtest::TypeOver(f.EditKanaPerfectMark, QString::fromLatin1(c.kana));
        Click(f.BitBtnUpd);
        EXPECT_EQ(BoxLog(), c.box) << c.dementia;
        EXPECT_EQ(S("SELECT string_agg(PerfectMark::text, ',' ORDER BY Type) FROM mst_WriteTest"),
                  c.stored)
            << c.dementia;
    }

    // Comes after the save and before the dialog is built; the dialog then works with 28 and not
    // the earlier 30.
    env->Dm().OpenWriteTests();
    TDlgPaperTestResultSet dlg(nullptr, 1);
    mtest::ChooseIn(dlg.ComboWriteTest, 0);  // the dementia test, now 28 at most
    EXPECT_EQ(dlg.ComboWriteTest->currentText(), QStringLiteral("長谷川式"));  // as refused
    rec.Clear();
    // 29 would have fitted the earlier limit of 30, so its refusal shows the new mark in force.
    // The limit itself, 28, is accepted.
    mtest::TypeOver(dlg.EditResultMark, QStringLiteral("29"));
    EXPECT_FALSE(dlg.CheckResultInput());
    EXPECT_EQ(BoxLog(), Composite({"「結果点数」が不正です。0～28点で入力してください。"}));
    mtest::TypeOver(dlg.EditResultMark, QStringLiteral("28"));
    EXPECT_TRUE(dlg.CheckResultInput());
}

}  // namespace
