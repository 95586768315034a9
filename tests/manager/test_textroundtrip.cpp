// One text rule end to end: a name with every character that CP932 writes under another
// character's code, entered in the manager, reads back the same through the manager, through the
// client's SJIS connection and through an exchange file, and the import knows the person again.
#include <gtest/gtest.h>

#include "client/Libpqclass.h"
#include "manager/shell/Dbaccess.h"
#include "platform/Cp932.h"
#include "tests/manager/exchange/Exchangefixture.h"

namespace {

// As typed (input methods give the JIS forms) and as every path reads it back.
const char kTypedFamily[] = "〜¥‾ｶﾀｶﾅ";
const char kTypedName[] = "—‖−¢£¬";
const char kHeldFamily[] = "～\\~ｶﾀｶﾅ";
const char kHeldName[] = "―∥－￠￡￢";

class TextRoundTrip : public xtest::ExchangeTest {};

TEST_F(TextRoundTrip, NormalisedNameReadsBackOnEveryPathAndIsTheSamePersonAfterAnExchange) {
    if (!env) return;
    AddPatient(10, "yamada");
    ASSERT_TRUE(manager::Msg().CheckCp932({{"氏名", std::string(kTypedFamily) + kTypedName}}));
    ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
    {
        manager::CQuery q(&env->Dm().Database);
        q.SQL = "UPDATE mst_User SET FamilyName = ?, Name = ? WHERE UserID = 10";
        q.SetParams({kTypedFamily, kTypedName});
        ASSERT_EQ(q.ExecSQL(), 1);
        q.SQL = "SELECT FamilyName, Name FROM mst_User WHERE UserID = 10";
        q.Params.clear();
        q.Open();
        EXPECT_EQ(q.FieldByName("FamilyName").AsString(), kHeldFamily);
        EXPECT_EQ(q.FieldByName("Name").AsString(), kHeldName);
    }

    // The client's driver on its SJIS connection reads the same text.
    client::CLibpqDatabase db;
    db.Host = env->Db().host();
    db.Port = std::stoi(env->Db().port());
    db.DatabaseName = env->Db().name();
    db.User = env->Db().appUser();
    client::CLibpqQuery cq;
    cq.Database = &db;
    cq.SQL.Add("SELECT FamilyName, Name FROM mst_User WHERE UserID = $1");
    cq.Params.Add(10);
    cq.Open();
    ASSERT_FALSE(cq.Eof());
    EXPECT_EQ(cq.FieldAsString("FamilyName"), kHeldFamily);
    EXPECT_EQ(cq.FieldAsString("Name"), kHeldName);
    cq.Release();
    db.Disconnect();

    // Exported and read back, the file holds the same text; imported into the same installation,
    // it is the same person (the question), overwritten, not stored a second time.
    Export(10, Path());
    ASSERT_EQ(LastBox(), "処理が完了しました。") << BoxLog();
    Open(Path());
    EXPECT_EQ(Screen().EditName1->text().toStdString(), kHeldFamily);
    EXPECT_EQ(Screen().EditName2->text().toStdString(), kHeldName);
    rec.Clear();
    Import("other", 1, {platform::MsgResult::Yes});
    ASSERT_EQ(rec.Count(), 2u) << BoxLog();
    EXPECT_TRUE(rec.Boxes()[0].text.startsWith(QStringLiteral("同一ユーザーが登録済みです。")));
    EXPECT_EQ(LastBox(), xtest::ImportDone());
    EXPECT_EQ(S(std::string("SELECT COUNT(*) || ' ' || MIN(UserID) FROM mst_User WHERE Name = '") +
                kHeldName + "'"),
              "1 10");
    EXPECT_EQ(S("SELECT FamilyName || Name FROM mst_User WHERE UserID = 10"),
              std::string(kHeldFamily) + kHeldName);
}

}  // namespace
