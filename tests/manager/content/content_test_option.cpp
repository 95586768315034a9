// The written-test options: the rules in order and the update of both rows.
#include <QLineEdit>
#include <QPushButton>

#include "manager/content/_formoption.h"
#include "tests/manager/content/Contentfixture.h"

using namespace manager;
using namespace ctest;

namespace {

class OptionTest : public ContentTest {};

TEST_F(OptionTest, LoadsBothTestsAndReportsEveryRuleInOrder) {
    TFormOption f;
    f.show();
    EXPECT_EQ(f.EditTestName->text(), QStringLiteral("MMSE"));
    EXPECT_EQ(f.EditMmsePerfectMark->text(), QStringLiteral("30"));
    EXPECT_EQ(f.EditKanaPerfectMark->text(), QStringLiteral("60"));

    f.EditTestName->setText(QStringLiteral("   "));
    f.EditMmsePerfectMark->setText(QStringLiteral("0"));
    f.EditKanaPerfectMark->clear();
    Click(f.BitBtnUpd);
    EXPECT_EQ(BoxLog(), Composite({"試験名は必須入力です。", "「認知症試験」の点数範囲が不正です。",
                                   "「かなひろい」の点数は必須入力です。"}));
    struct Case {
        const char* dementia;
        const char* kana;
        std::string box;
    };
    const Case cases[] = {
        {"", "000",
         Composite(
             {"「認知症試験」の点数は必須入力です。", "「かなひろい」の点数範囲が不正です。"})},
        {"1", "999", ""},
    };
    f.EditTestName->setText(QStringLiteral("HDS-R"));
    for (const Case& c : cases) {
        rec.Clear();
        f.EditMmsePerfectMark->setText(QString::fromLatin1(c.dementia));
        f.EditKanaPerfectMark->setText(QString::fromLatin1(c.kana));
        EXPECT_EQ(f.ValidateOptions(), c.box.empty()) << c.dementia;
        EXPECT_EQ(BoxLog(), c.box) << c.dementia;
    }
    EXPECT_EQ(S("SELECT string_agg(WriteTestName || PerfectMark, ',' ORDER BY Type) FROM "
                "mst_WriteTest"),
              "MMSE30,かなひろい60");
}

TEST_F(OptionTest, UpdatesBothRowsInOneTransactionAsTyped) {
    TFormOption f;
    f.show();
    f.EditMmsePerfectMark->clear();
    QTest::keyClicks(f.EditMmsePerfectMark, "0a85");  // letters never appear
    EXPECT_EQ(f.EditMmsePerfectMark->text(), QStringLiteral("085"));
    f.EditTestName->setText(QStringLiteral(" HDS-R"));
    f.EditKanaPerfectMark->setText(QStringLiteral("40"));

    FailWhen("mst_WriteTest", "UPDATE", "NEW.Type = 2");
    Click(f.BitBtnUpd);
    EXPECT_EQ(BoxLog(), "登録処理を行います。よろしいですか？|データベースエラーが発生しました。");
    EXPECT_EQ(S("SELECT PerfectMark FROM mst_WriteTest WHERE Type = 1"), "30");

    StopFailing("mst_WriteTest", "UPDATE");
    rec.Clear();
    Click(f.BitBtnUpd);
    EXPECT_EQ(BoxLog(), "登録処理を行います。よろしいですか？|処理が完了しました。");
    EXPECT_EQ(S("SELECT string_agg(WriteTestName || '/' || PerfectMark, ',' ORDER BY Type) FROM "
                "mst_WriteTest"),
              " HDS-R/85,かなひろい/40");
    EXPECT_EQ(f.EditMmsePerfectMark->text(), QStringLiteral("085"));  // nothing reloaded
}

}  // namespace
