// The export page: the patient list and the file it writes.
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTabBar>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>
#include <tuple>

#include "tests/manager/exchange/Exchangefixture.h"
#include "tests/manager/exchange/fuzz/Readwhole.h"
#include "tests/support/PersonInput.h"
#include "tests/support/Windowclick.h"

using manager::CUserDataExchange;
using V = std::vector<std::string>;

namespace {

// Runs the exchange screen's export page against a real database and checks what reaches the disk.
// A test stores a patient with SQL, lets Export() select the row, answer the save dialog and press
// the button, and then reads the file back with CUserDataExchange or imports it again. Success,
// question and failure are told apart by the recorded message boxes, so an answer has to be queued
// before the press that raises its question. The temporary folder belongs to the fixture and
// outlives SwitchDatabase(), which lets one file travel from one database to another.
class ExchangeExport : public xtest::ExchangeTest {};

// Takes the patient IDs from column 0's user data, top row first, so a comparison checks the order
// of the list as well as its content.
std::vector<int> Listed(manager::TFormExchange& s) {
    std::vector<int> ids;
    for (int i = 0; i < s.ListUser->topLevelItemCount(); ++i)
        ids.push_back(s.ListUser->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return ids;
}

}  // namespace

// Of the seven people stored, 20, 21 and 22 must stay out of the list, whatever institution or
// kana tab is chosen.
TEST_F(ExchangeExport, ListShowsLivePatientsOnlyByInstitutionAndRow) {
    if (!env) return;
    AddInstitution(2, "B01", "さくら園");
    AddPerson(10, "p10", "ヤマダ", 1);
    AddPerson(11, "p11", "カトウ", 2);
    AddPerson(12, "p12", "ｱｵｷ", 2);
    AddPerson(13, "p13", "ABE", 1);  // outside the kana rows
    AddPerson(20, "adm", "アライ", 1, true);
    AddPerson(21, "trn", "イトウ", 1, false, true);
    AddPerson(22, "del", "ウエダ", 1, false, false, true);
    auto& s = Screen();
    EXPECT_EQ(s.ComboListInstitution->itemText(0), QStringLiteral("すべての施設"));
    EXPECT_EQ(s.TabUserSelect->count(), 12);
    // by reading, as the server orders (half-width kana after the full-width)
    EXPECT_EQ(Listed(s), (std::vector<int>{13, 11, 10, 12}));
    EXPECT_FALSE(s.BitBtnExport->isEnabled());

    SelectUser(10);
    EXPECT_TRUE(s.BitBtnExport->isEnabled());
    // The combo is searched by the institution's ID, since its index depends on the entries before
    // it; index 0 is the entry for all institutions.
    mtest::ChooseIn(s.ComboListInstitution, s.ComboListInstitution->findData(2));
    EXPECT_EQ(Listed(s), (std::vector<int>{11, 12}));
    EXPECT_FALSE(s.BitBtnExport->isEnabled()) << "a refilled list has no selection";

    mtest::ChooseIn(s.ComboListInstitution, 0);
    // Tabs 1, 2 and 8 take the readings starting with ア, カ and ヤ, where half-width ｱｵｷ counts as
    // ア. Tab 11 takes what lies outside the kana rows, here ABE. Tab 0 comes last so that the full
    // list is back for the row checks below.
    const std::pair<int, std::vector<int>> tabs[] = {
        {1, {12}}, {2, {11}}, {8, {10}}, {11, {13}}, {0, {13, 11, 10, 12}}};
    for (const auto& [tab, ids] : tabs) {
        mtest::Push(s.TabUserSelect, s.TabUserSelect->tabRect(tab).center());
        EXPECT_EQ(Listed(s), ids) << "tab " << tab;
    }
    // The row's cells: name, sex, age, login, fingerprint mark, institution.
    AddFinger(10, "0A0B");
    // The fingerprint was inserted behind the screen's back, so the list has to be read again
    // before its mark can show.
    s.ListPatients();
    // Row 2 is patient 10 in the order 13, 11, 10, 12. Column 2, the age, is not compared because
    // it changes with the day the test runs.
    QTreeWidgetItem* row = s.ListUser->topLevelItem(2);
    EXPECT_EQ(row->text(0), QStringLiteral("山田　花子"));
    EXPECT_EQ(row->text(1), QStringLiteral("女性"));
    EXPECT_EQ(row->text(3), QStringLiteral("p10"));
    EXPECT_EQ(row->text(4), QStringLiteral("○"));
    EXPECT_EQ(row->text(5), QStringLiteral("あおば苑"));
    EXPECT_TRUE(rec.Boxes().empty()) << BoxLog();
}

TEST_F(ExchangeExport, BarePatientIsHeaderOfZerosAndTheUserRecord) {
    if (!env) return;
    AddPatient(10, "p10");
    // The address holds a comma, a space and double quotes, so it comes back as one field only if
    // the record keeps such characters apart from its own separators. The font size is the last of
    // the 22 fields, which shows that nothing before it has shifted.
    env->Exec(std::string("UPDATE mst_User SET Passwd = '") + xtest::kHash +
              "', Address1 = '東京都, \"中央\"', TextFontSize = 3 WHERE UserID = 10");
    Export(10, Path());
    EXPECT_EQ(LastBox(), "処理が完了しました。");
    const std::string bytes = xtest::FileBytes(Path());
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 24), std::string(24, '\0'));
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path()));
    V user;
    ASSERT_TRUE(x.ReadRecord(user));
    EXPECT_EQ(user, (V{"p10",
                       xtest::kHash,
                       "",
                       "ヤマダ",
                       "ハナコ",
                       "山田",
                       "花子",
                       "19400315",
                       "2",
                       "1",
                       "",
                       "0",
                       "東京都, \"中央\"",
                       "",
                       "",
                       "",
                       "",
                       "",
                       "0",
                       "0",
                       "1",
                       "3"}));
    std::string more;
    EXPECT_FALSE(x.ReadString(more)) << "nothing follows the user record";
}

// Reads the file strictly from front to back: header, user, photo, fingerprint, menu, menu item,
// runs, written tests. The reads have no names to go by, so one read too many or too few would
// make the later comparisons look at the wrong part.
TEST_F(ExchangeExport, EveryPartInFileOrderRunsByDateTimeAndNumber) {
    if (!env) return;
    AddPatient(10, "p10");
    AddPhoto(10);
    AddFinger(10, xtest::FingerHex(2));
    AddOwnMenu(10, 50, {"1, 0, 0, 1, 0, 0, 0, 1"});
    // The rows go in out of order on purpose: number 1 has the latest date, and 4 is inserted
    // before 3 although both have the same date and time. The order 3, 4, 2, 1 in the file can
    // therefore come only from sorting by date, time and number.
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, ResultMark) VALUES (10, '20240102', '093000', 1, 12, 85.5), "
        "(10, '20240101', '150000', 2, 13, 33.333333333333336), "
        "(10, '20240101', '083000', 4, 14, 0), (10, '20240101', '083000', 3, 26, 1e-05)");
    AddWriteTest(7, 10, "20240301", 1, 25, "E'一行目\\r\\n二行目, \"引用\"\\r\\n'");
    AddWriteTest(3, 10, "20240301", 2, 40, "''");
    Export(10, Path());
    EXPECT_EQ(LastBox(), "処理が完了しました。");

    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path()));
    const auto& h = x.Header();
    // All six header values are compared as one vector, so a failure prints them side by side.
    EXPECT_EQ(std::vector<int>({h.hasPhoto, h.hasFingerprint, h.hasGroup, h.detailCount,
                                h.trainingHistoryCount, h.writeTestHistoryCount}),
              std::vector<int>({1, 1, 1, 1, 4, 2}));
    V v;
    ASSERT_TRUE(x.ReadRecord(v));
    std::string photo;
    // The photo is read with ReadString, as a single text, while the parts around it are read as
    // records of fields.
    ASSERT_TRUE(x.ReadString(photo));
    EXPECT_EQ(photo, xtest::PhotoHex());
    ASSERT_TRUE(x.ReadRecord(v));
    EXPECT_EQ(v, V{xtest::FingerHex(2)});
    ASSERT_TRUE(x.ReadRecord(v));
    EXPECT_EQ(v, (V{"1", "自分のメニュー", "", "メモ50", "1"}));
    ASSERT_TRUE(x.ReadRecord(v));
    // The first eight fields are the values handed to AddOwnMenu; the last two were not given and
    // are written as 0.
    EXPECT_EQ(v, (V{"1", "0", "0", "1", "0", "0", "0", "1", "0", "0"}));
    std::vector<V> runs(4);
    for (auto& r : runs) ASSERT_TRUE(x.ReadRecord(r));
    // Fields 0 to 2 are date, time and history number, and field 14 is the score. The scores show
    // the number format: 15 significant digits, so 33.333333333333336 becomes 33.3333333333333,
    // and a very small value keeps its exponent as 1e-05.
    auto head = [](const V& r) { return r[0] + " " + r[1] + " " + r[2] + " " + r[14]; };
    EXPECT_EQ(head(runs[0]), "20240101 083000 3 1e-05");
    EXPECT_EQ(head(runs[1]), "20240101 083000 4 0");
    EXPECT_EQ(head(runs[2]), "20240101 150000 2 33.3333333333333");
    EXPECT_EQ(head(runs[3]), "20240102 093000 1 85.5");
    ASSERT_TRUE(x.ReadRecord(v));
    // Both tests have the same date, so their number decides: 3 comes before 7 although 7 was
    // inserted first.
    EXPECT_EQ(v, (V{"20240301", "3", "2", "1", "40", ""}));
    ASSERT_TRUE(x.ReadRecord(v));
    // The comment has to come back byte for byte, with its line breaks, comma, quotes and the
    // trailing CR LF.
    EXPECT_EQ(v, (V{"20240301", "7", "1", "1", "25", "一行目\r\n二行目, \"引用\"\r\n"}));
    std::string more;
    EXPECT_FALSE(x.ReadString(more));
}

// A patient whose menu link names a menu that is gone (its items left
// behind) has no menu in the file; the rest is exported and reads back whole.
TEST_F(ExchangeExport, MenuLinkToAMissingMenuIsExportedAsNoMenu) {
    if (!env) return;
    AddPatient(10, "p10");
    env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (10, 77)");
    // This item belongs to menu 77, which has no row of its own. It must not be counted either, so
    // the header below has both hasGroup and detailCount at 0.
    AddItem(77, 1, "1, 0, 0, 1, 2, 10, 0, 1");
    AddRuns(10, 3);
    AddWriteTest(1, 10, "20240301", 1, 25, "'c'");
    Export(10, Path());
    EXPECT_EQ(LastBox(), "処理が完了しました。");
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path()));
    const auto& h = x.Header();
    EXPECT_EQ(std::vector<int>({h.hasPhoto, h.hasFingerprint, h.hasGroup, h.detailCount,
                                h.trainingHistoryCount, h.writeTestHistoryCount}),
              std::vector<int>({0, 0, 0, 0, 3, 1}));
    // The header has been compared by now, so the reader lets go of the file before ReadWhole
    // opens it by path and goes through all of it.
    x.CloseRead();
    EXPECT_TRUE(xtest::ReadWhole(Path()));
}

// The runs are fetched in blocks of a few hundred when a time text is long:
// 600 runs cross block boundaries; the last five hold values no import would
// take, which the export names (in the file's order) instead of writing the
// file. Without them the 600 are written in order.
TEST_F(ExchangeExport, RunsAcrossFetchBlocksKeepOrderAndOddValuesAreNamed) {
    if (!env) return;
    AddPatient(10, "p10");
    // Numbering from 10 keeps 1 to 9 free for the odd rows below. The dates run from 2020-01-01
    // over at most 899 days, into June 2022, so these runs fill places 1 to 600 and the odd ones
    // start at 601.
    AddRuns(10, 600, 10);  // dates before 2024
    const std::string longTime(2000, '9');
    // In the file's order these are number 2 (601), 4 (602), 5 (603), 1 (604) and 3 (605). The
    // full-width date comes last because its characters sort after the ASCII digits. Number 4 is
    // sound and sits between odd ones to show that it is not named with them.
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, Kind1, ResultMark) VALUES (10, '20240105', '" +
        longTime +
        "', 1, 12, 0, 50), (10, '20240101', '080000', 2, 12, NULL, 12.25), "
        "(10, '２０２４年', '10,00', 3, 12, 0, NULL), (10, '20240101', '080000', 4, 12, 0, 1), "
        "(10, '20240103', '', 5, 12, 3, 99.9)");
    rec.QueueAnswer(platform::MsgResult::No);  // not without them
    Export(10, Path());
    const std::string box = LastBox();
    // rfind with position 0 tests whether the text starts with the phrase; it does not search
    // further on.
    EXPECT_EQ(box.rfind("次のデータはインポートできない値です。\n\n", 0), 0u) << box;
    // A run is named by its place, with the date and time as far as they can be read: 603 has no
    // time to show and 605 not even a date. The overlong time is cut short with an ellipsis so
    // that the box stays readable.
    const char* const named[] = {
        "トレーニング履歴の601件目（2024/01/01 "
        "08:00:00）の「種類１」の値「」は整数ではありません。",
        "トレーニング履歴の603件目（2024/01/03）の「時刻」の値「」は時刻",
        "トレーニング履歴の604件目（2024/01/"
        "05）の「時刻」の値「99999999999999999999999999999999…」",
        "トレーニング履歴の605件目の「日付」の値「２０２４年」は日付ではありません。",
        "トレーニング履歴の605件目の「点数」の値「」は数値ではありません。"};
    for (const char* n : named) EXPECT_NE(box.find(n), std::string::npos) << n << "\n" << box;
    EXPECT_EQ(box.find("602件目"), std::string::npos) << "run 602 is sound: " << box;
    EXPECT_FALSE(std::filesystem::exists(Path()));

    // Removes numbers 1, 2, 3 and 5 and leaves number 4, which makes 600 + 1 = 601 runs.
    env->Exec(
        "DELETE FROM tbl_TrainingHistory WHERE UserID = 10 AND HistoryNo <> 4 AND HistoryNo < 10");
    Export(10, Path());
    ASSERT_EQ(LastBox(), "処理が完了しました。");
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path()));
    ASSERT_EQ(x.Header().trainingHistoryCount, 601);
    V v;
    // Skips the user record. This patient has no photo, fingerprint or menu, so the runs follow
    // directly.
    ASSERT_TRUE(x.ReadRecord(v));
    std::vector<V> runs(601);
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(x.ReadRecord(runs[i]));
        if (i > 0) {
            const V& a = runs[i - 1];
            const V& b = runs[i];
            // Dates and times have a fixed width here and sort correctly as text. The history
            // number has no fixed width and is compared as an integer, because as text "10" would
            // come before "9".
            ASSERT_LE(std::make_tuple(a[0], a[1], std::stoi(a[2])),
                      std::make_tuple(b[0], b[1], std::stoi(b[2])))
                << "run " << i;
        }
    }
    EXPECT_EQ(runs[600][0] + " " + runs[600][1] + " " + runs[600][2] + " " + runs[600][14],
              "20240101 080000 4 1");
}

// What the export writes, an import into the same installation takes: a
// patient's rows that no import would take are named at export (no file);
// the rest, the ends of every range included, goes out and comes back.
TEST_F(ExchangeExport, EveryStoredRowEitherImportsBackOrIsNamedAtExport) {
    // Takes the cases through a full round trip: export, import as a second person in the same
    // database, comparison of the rows. A case with a record name expects the export to name that
    // record first; if leftOut is set too, the export is repeated without the refused records and
    // that file is imported.
    if (!env) return;
    struct Case {
        const char* what;
        std::string sql;     // what is stored besides the patient below
        const char* record;  // the record named; nullptr: exports and imports back
        // The field's name as the box shows it between 「 and 」; null where no record is named.
        const char* item;
        int leftOut = 0;  // records the file can be written without; 0: the user record fails
        const char* imported = nullptr;  // what the import's completion names besides
    };
    // Repeats a whole UTF-8 character. The std::string fill constructor repeats a single byte and
    // could not build a text of kanji or kana.
    auto times = [](const char* s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const char* const run = "トレーニング履歴の1件目";
    const char* const test = "筆記試験履歴の1件目（2024/03/01）";
    const char* const item = "トレーニングメニューの項目の1件目";
    // The counts follow from the patient set up in the loop: 12 runs, one written test, and a menu
    // with one item. A bad level on all runs leaves out 12 records, and a bad menu name leaves out
    // 2, the menu and its item. The 52 bytes of the menu name are 26 characters at two bytes each,
    // not their 78 bytes in UTF-8. The run with time 999999 is given without its place because
    // number 3 is the fourth by date.
    const std::vector<Case> cases = {
        {"sound edges", "", nullptr, nullptr},
        {"a run at the last second of a day",
         "UPDATE tbl_TrainingHistory SET TrainingTime = '235959' WHERE UserID = 10", nullptr,
         nullptr},
        {"a run at a level since retired",
         "UPDATE mst_TrainingPara SET Deleted = true WHERE TrainingID = 2 AND ParaAttribute = 3 "
         "AND No = 10; UPDATE tbl_TrainingHistory SET Level = 10 WHERE UserID = 10",
         nullptr, nullptr},
        {"names of 20 characters",
         "UPDATE mst_User SET FamilyName = '" + times("山", 20) + "' WHERE UserID = 10", nullptr,
         nullptr},
        {"a run at a time no clock shows",
         "UPDATE tbl_TrainingHistory SET TrainingTime = '999999' WHERE UserID = 10 AND HistoryNo "
         "= 3",
         "トレーニング履歴の", "時刻", 1},
        {"a run at level -1", "UPDATE tbl_TrainingHistory SET Level = -1 WHERE UserID = 10", run,
         "難易度", 12},
        {"a run of a training not here",
         "UPDATE tbl_TrainingHistory SET TrainingID = 21 WHERE UserID = 10", run, "トレーニング",
         12},
        {"a menu item of 2147483647 questions",
         "UPDATE mst_TrainingGroupDetail SET Count = 2147483647 WHERE TrainingGroupID = 50", item,
         "問題数", 2},  // the menu goes with its only item
        {"a menu item at a retired level",
         "UPDATE mst_TrainingPara SET Deleted = true WHERE TrainingID = 2 AND ParaAttribute = 3 "
         "AND No = 5",
         nullptr, nullptr, 0, "1件目 "},
        {"an orphan written-test result",
         "UPDATE tbl_WriteTestHistory SET WriteTestID = 9 WHERE UserID = 10", test, "筆記試験", 1},
        {"a score beyond the full mark",
         "UPDATE tbl_WriteTestHistory SET ResultMark = 31 WHERE UserID = 10", test, "点数", 1},
        {"a comment with a control character",
         "UPDATE tbl_WriteTestHistory SET Comment = E'a\\x07b' WHERE UserID = 10", test,
         "評価コメント", 1},
        {"a menu without trainings",
         "DELETE FROM mst_TrainingGroupDetail WHERE TrainingGroupID = 50", "トレーニングメニュー",
         "トレーニング内容", 1},
        {"a text size out of range", "UPDATE mst_User SET TextFontSize = 99 WHERE UserID = 10",
         "ユーザー情報", "文字サイズ"},
        {"a name of 21 characters",
         "UPDATE mst_User SET FamilyName = '" + times("山", 21) + "' WHERE UserID = 10",
         "ユーザー情報", "氏名（姓）"},
        {"a menu name of 52 bytes",
         "UPDATE mst_TrainingGroup SET Name = '" + times("メ", 26) + "' WHERE TrainingGroupID = 50",
         "トレーニングメニュー", "トレーニング名", 2},  // with its item
        {"a photo that is no picture", "UPDATE mst_User SET PhotoFile = '00FF' WHERE UserID = 10",
         "ユーザー情報", "写真", 1},
        {"a birthday after today", "UPDATE mst_User SET Birthday = '21000101' WHERE UserID = 10",
         "ユーザー情報", "生年月日"},
    };
    // Numbers the files. The folder is shared by all cases, so a name used twice would let an
    // earlier case's file upset the check that no file exists.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases change shared tables such as mst_TrainingPara, so each one starts on a fresh
        // database. The institution from SetUp() goes with the old database and has to be added
        // again.
        SwitchDatabase();
        AddInstitution(1, "A01", "あおば苑");
        AddPatient(10, "p10");
        AddPhoto(10);
        AddOwnMenu(10, 50, {"2, 0, 0, 5, 5, 15, 0, 1"});
        AddRuns(10, 12);
        // Puts all runs on training 2 and spreads level and speed over the whole of 1 to 10:
        // number 9 gives 10, number 10 gives 1. The cases that retire a level or set one for
        // training 2 rely on this.
        env->Exec(
            "UPDATE tbl_TrainingHistory SET TrainingID = 2, Kind1 = 0, Level = 1 + HistoryNo % 10, "
            "Speed = 1 + HistoryNo % 10 WHERE UserID = 10");
        // A long comment with a line break and a detail score line, a score of 30, and institution
        // 0. The case with 31 is refused as beyond the full mark, so 30 tests the upper end from
        // the inside.
        AddWriteTest(1, 10, "20240301", 1, 30,
                     "E'" + times("あ", 399) + "\\r\\n[--MMSEDetailScore--],5,6,6,5\\r\\n'", 0);
        if (!c.sql.empty()) env->Exec(c.sql);
        const std::string path = Path("case" + std::to_string(++n) + ".dat");
        // Clears the recorder so that LastBox() cannot return a box from the case before.
        rec.Clear();
        // The first pass answers No to the offer to leave records out, which must end without a
        // file. Where leftOut is 0 no such question is expected, so no answer is queued.
        if (c.leftOut) rec.QueueAnswer(platform::MsgResult::No);
        Export(10, path);
        if (c.record) {
            const std::string box = LastBox();
            // Rows no screen can change are offered to be left out; the user record is mended
            // in the user screen.
            EXPECT_EQ(box.rfind(c.leftOut ? "次のデータはインポートできない値です。"
                                          : "次のデータはインポートできない値のため",
                                0),
                      0u)
                << box;
            EXPECT_NE(box.find(c.record), std::string::npos) << box;
            EXPECT_NE(box.find(std::string("の「") + c.item + "」"), std::string::npos) << box;
            EXPECT_FALSE(std::filesystem::exists(path));
            // A refused user record leaves no file to import, so such a case is finished here.
            if (!c.leftOut) continue;
            // Without them the patient moves, and the completion says how many stayed.
            rec.Clear();
            rec.QueueAnswer(platform::MsgResult::Yes);
            Export(10, path);
            ASSERT_EQ(LastBox(), "処理が完了しました。\n\nインポートできない " +
                                     std::to_string(c.leftOut) +
                                     " 件のデータを除いてエクスポートしました。")
                << BoxLog();
            rec.Clear();
        } else {
            ASSERT_EQ(LastBox(), "処理が完了しました。");
        }
        // Back into the same installation, as a second person.
        auto& s = Screen();
        ChoosePage(s.TabSheetImport);
        // Opening a sound file must not raise a box, so the count is taken just before and
        // compared right after.
        const size_t boxes = rec.Count();
        Open(path);
        ASSERT_EQ(rec.Count(), boxes) << BoxLog();
        // The login must differ from p10, which is still in this database; "copy" is also how the
        // queries below find the imported person.
        Import("copy", 1, {platform::MsgResult::No});
        if (c.imported) {
            // This completion has notes between its first line and its last, so its start and the
            // expected note are checked instead of the whole text.
            EXPECT_EQ(LastBox().rfind("処理が完了しました。\n\n", 0), 0u) << BoxLog();
            EXPECT_NE(LastBox().find(c.imported), std::string::npos) << BoxLog();
        } else {
            ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
        }
        const std::string copy = S("SELECT UserID FROM mst_User WHERE LoginID = 'copy'");
        // With records left out the copy cannot equal the original, so its row counts are held
        // against the counts in the file's header instead.
        if (c.leftOut) {
            const xtest::FileCounts n = xtest::CountsOf(path);
            EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = " + copy),
                      std::to_string(n.runs));
            EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_WriteTestHistory WHERE UserID = " + copy),
                      std::to_string(n.tests));
            continue;
        }
        // RunsOf() leaves out the history number and the menu and trainer columns, so the copy may
        // differ there and still count as equal.
        EXPECT_EQ(RunsOf(std::stoi(copy)), RunsOf(10));
        EXPECT_EQ(TestsOf(std::stoi(copy)), TestsOf(10));
    }
}

TEST_F(ExchangeExport, ConnectionKilledWhileRunsAreFetchedLeavesNoFileAndTheNextExportReconnects) {
    if (!env) return;
    AddPatient(10, "p10");
    AddRuns(10, 300);
    // Reading the runs for the file waits; meanwhile its server process is
    // killed, as when the network goes.
    env->Exec(
        "CREATE FUNCTION hold_fetch() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN IF "
        "current_query() LIKE '%FETCH FORWARD%' THEN PERFORM pg_sleep(30); END IF; RETURN true; "
        "END $$");
    env->Exec("ALTER TABLE tbl_TrainingHistory ENABLE ROW LEVEL SECURITY");
    // Row security does not apply to a table's owner unless it is forced; without this line an
    // export running as the owner would not be held.
    env->Exec("ALTER TABLE tbl_TrainingHistory FORCE ROW LEVEL SECURITY");
    env->Exec("CREATE POLICY hold_fetch ON tbl_TrainingHistory USING (hold_fetch())");
    std::atomic<bool> killed{false};
    // The kill needs a thread and a connection of its own, because Export() does not return to
    // this thread while the fetch is held.
    std::thread killer([&] {
        PGconn* c = env->Db().adminConnect();
        // 400 rounds with 50 ms between them give about 20 seconds to find the sleeping process,
        // less than the 30 seconds it sleeps.
        for (int i = 0; i < 400 && !killed; ++i) {
            // The count is of the processes found and signalled, so 0 means that the fetch has not
            // reached its sleep yet. The database name limits the kill to this test's own
            // database.
            const std::string n = solvane::test::QueryScalar(
                c,
                "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE wait_event = "
                "'PgSleep' AND datname = current_database()");
            if (n != "0")
                killed = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        PQfinish(c);
    });
    Export(10, Path());
    // The join must come before the first ASSERT: returning from the test with the thread still
    // joinable would end the whole program.
    killer.join();
    ASSERT_TRUE(killed);
    EXPECT_EQ(LastBox(), "データベースエラーが発生しました。");
    EXPECT_FALSE(std::filesystem::exists(Path()));

    env->Exec("DROP POLICY hold_fetch ON tbl_TrainingHistory");
    // Row security stays enabled, and without a policy it hides all rows from a role it applies
    // to. Lifting the force as well lets the owner see the 300 runs again.
    env->Exec("ALTER TABLE tbl_TrainingHistory NO FORCE ROW LEVEL SECURITY");
    Export(10, Path());
    ASSERT_EQ(LastBox(), "処理が完了しました。");
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path()));
    EXPECT_EQ(x.Header().trainingHistoryCount, 300);
}

TEST_F(ExchangeExport, CancelledDialogWritesNothingAndTheFolderIsKept) {
    if (!env) return;
    AddPatient(10, "p10");
    const QString before = QDir::currentPath();
    Export(10, "");
    EXPECT_TRUE(rec.Boxes().empty()) << BoxLog();
    EXPECT_EQ(QDir::currentPath(), before);
    // The whole folder is checked, so a leftover temporary file would fail the test as well.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString()));
}

TEST_F(ExchangeExport, FailedOrStoppedExportLeavesNoFile) {
    if (!env) return;
    AddPatient(10, "p10");
    AddRuns(10, 1000);
    AddWriteTest(1, 10, "20240301", 1, 25, "'c'");

    // The medium fills up after a few kilobytes: "E001", no half file.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // A write beyond the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error that the export can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, to 4096 bytes, because an unprivileged process could not
    // raise a lowered hard limit again. 1000 runs need at least 14 bytes each for date and time
    // alone, so the file is sure to exceed it.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    Export(10, Path("full.dat"));
    // The limit applies to all files the process writes, so it is put back before anything else
    // happens.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(LastBox(), "システムエラーが発生しました。");
    EXPECT_FALSE(std::filesystem::exists(Path("full.dat")));

    // A statement refused half-way: "E002", no half file, nothing changed.
    const std::string before = Everything();
    env->Exec("REVOKE SELECT ON tbl_WriteTestHistory FROM velmora");
    Export(10, Path("db.dat"));
    // The right comes back straight after the attempt, since Everything() reads this table too and
    // the next export needs it.
    env->Exec("GRANT SELECT ON tbl_WriteTestHistory TO velmora");
    EXPECT_EQ(LastBox(), "データベースエラーが発生しました。");
    EXPECT_FALSE(std::filesystem::exists(Path("db.dat")));
    EXPECT_EQ(Everything(), before);

    // A file held by the import side cannot be replaced; it stays as it was.
    Export(10, Path());
    ASSERT_EQ(LastBox(), "処理が完了しました。");
    const std::string file = xtest::FileBytes(Path());
    // The import page keeps the opened file in hand, so the export that follows meets a file held
    // by its own screen.
    Open(Path());
    Export(10, Path());
    EXPECT_NE(LastBox().find("ほかのプログラムが開いて使っているため"), std::string::npos)
        << LastBox();
    EXPECT_EQ(xtest::FileBytes(Path()), file);
}

// Another program holds the file of the chosen name (locked while it reads
// it): the carer is told so by the file's name, the file keeps every byte and
// nothing else is left in the folder; once it lets go, the export writes.
TEST_F(ExchangeExport, AFileAnotherProgramHoldsIsToldAndLeftWhole) {
    if (!env) return;
    AddPatient(10, "p10");
    AddRuns(10, 50);
    xtest::PutBytes(Path(), "written by another installation");
    QProcess holder;
    // flock takes the lock first and then starts the shell, so the word "held" on its output
    // proves that the lock is in place. The shell waits in read and keeps the lock until a line
    // arrives.
    holder.start("flock", {QString::fromStdString(Path()), "sh", "-c", "echo held; read x"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(30000)) << "flock took no hold";
    ASSERT_EQ(holder.readAll().trimmed(), "held");
    Export(10, Path());
    EXPECT_NE(LastBox().find("「user.dat」は、ほかのプログラムが開いて使っているため、書き出せ"
                             "ませんでした。ファイルは書き換えていません。"),
              std::string::npos)
        << LastBox();
    EXPECT_EQ(xtest::FileBytes(Path()), "written by another installation");
    // Exactly one entry means that the old file is still there and no temporary file lies beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
    holder.write("\n");
    holder.closeWriteChannel();
    // The lock ends with the holding process, so the second export must not start before that
    // process has finished.
    ASSERT_TRUE(holder.waitForFinished(30000));
    Export(10, Path());
    ASSERT_EQ(LastBox(), "処理が完了しました。");
    EXPECT_EQ(xtest::CountsOf(Path()).runs, 50);
}

// 中止 while the export runs (its reading held on the server): the window
// takes it, the file of that name keeps what it held, nothing else is left in
// the folder, and the server is as it was.
TEST_F(ExchangeExport, CancelWhileWritingLeavesTheFileAndTheServerAsTheyWere) {
    if (!env) return;
    AddPatient(10, "p10");
    AddRuns(10, 300);
    AddWriteTest(1, 10, "20240301", 1, 25, "'c'");
    xtest::PutBytes(Path(), "an earlier file");
    // Taken before the policy and the lock exist, because Everything() reads the written tests and
    // would itself wait on them.
    const std::string before = Everything();
    // Reading a written test asks for advisory lock 42 in shared mode and keeps it until the
    // transaction ends. While the gate connection holds the same lock exclusively, the export
    // stops at this table.
    env->Exec(
        "CREATE FUNCTION hold_export() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN PERFORM "
        "pg_advisory_xact_lock_shared(42); RETURN true; END $$");
    env->Exec("ALTER TABLE tbl_WriteTestHistory ENABLE ROW LEVEL SECURITY");
    env->Exec("ALTER TABLE tbl_WriteTestHistory FORCE ROW LEVEL SECURITY");
    env->Exec("CREATE POLICY hold_export ON tbl_WriteTestHistory USING (hold_export())");
    // Advisory locks belong to a session, and a session does not block itself, so the gate needs
    // its own connection.
    PGconn* gate = env->Db().adminConnect();
    solvane::test::QueryScalar(gate, "SELECT pg_advisory_lock(42)::text");
    bool cancelled = false, released = false;
    int ticks = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(20);
    // Runs from the window's event loop while Export() is still waiting, which is the one moment
    // when the cancel button can be pressed. It returns early on each tick until the button is
    // visible and the export is seen waiting for the lock.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++ticks;
        // Never held for ever: a 中止 that cannot be pressed fails the test.
        if (!cancelled && !released && waited.elapsed() > 120000) {
            released = true;
            solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
        }
        if (cancelled || released || !Screen().ButtonCancel1->isVisible()) return;
        // One ungranted advisory lock in this database means that the export's reading has arrived
        // at the gate. A press before that would cancel at an uncertain point.
        if (S("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
              "NOT l.granted AND l.locktype = 'advisory' AND a.datname = current_database()") !=
            "1")
            return;
        // While the worker runs, only 中止 takes input.
        ASSERT_TRUE(solvane::test::ClickThroughWindow(Screen().BitBtnExport));
        ASSERT_TRUE(solvane::test::Press(Screen().ButtonCancel1));
        cancelled = true;
        // The lock is released only after the press, so the export is already cancelled when its
        // reading goes on; the other way round it could finish and write the file.
        solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
    });
    poll.start();
    Screen().show();
    Export(10, Path());
    // The timer's function uses the gate connection, so it has to be stopped before that
    // connection is closed.
    poll.stop();
    PQfinish(gate);
    env->Exec("DROP POLICY hold_export ON tbl_WriteTestHistory");
    env->Exec("ALTER TABLE tbl_WriteTestHistory NO FORCE ROW LEVEL SECURITY");
    EXPECT_TRUE(cancelled) << "the window took 中止 while the export was held";
    // More than one tick shows that the window went on handling events during the export.
    EXPECT_GT(ticks, 1);
    ASSERT_EQ(rec.Count(), 1u) << BoxLog();
    EXPECT_NE(LastBox().find("エクスポートを中止しました。"), std::string::npos) << LastBox();
    EXPECT_EQ(xtest::FileBytes(Path()), "an earlier file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(Everything(), before);
    EXPECT_FALSE(Screen().ButtonCancel1->isVisible());
    EXPECT_TRUE(Screen().BitBtnExport->isEnabled());
}

// A person's whole record goes only where no other account can take it: an export into a folder
// inside one that others may write is refused as a dump is, naming that folder, and writes nothing.
TEST_F(ExchangeExport, AFolderAnotherAccountMayChangeIsRefusedByName) {
    if (!env) return;
    AddPatient(10, "p10");
    const std::string shared = Path("shared");
    ASSERT_TRUE(std::filesystem::create_directories(shared + "/mine"));
    // Whoever may write this folder could rename "mine" and put another folder in its place, so
    // the mode of "mine" itself does not help. The box must therefore name the parent, not the
    // chosen folder.
    std::filesystem::permissions(shared, std::filesystem::perms::all);  // 0777, not sticky
    Export(10, shared + "/mine/user.dat");
    EXPECT_NE(LastBox().find("「" + shared + "」"), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("他のアカウントも書き込める"), std::string::npos) << LastBox();
    EXPECT_TRUE(std::filesystem::is_empty(shared + "/mine"));
    // Only the parent's mode changes between the two attempts, so the success that follows shows
    // that this mode was the reason for the refusal.
    std::filesystem::permissions(shared, std::filesystem::perms::owner_all);
    Export(10, shared + "/mine/user.dat");
    EXPECT_EQ(LastBox(), "処理が完了しました。");
}

// A patient with runs no import would take still moves: the export names them and, asked, writes
// the file without them; the other installation takes everything else, and the completion says
// how many stayed behind.
TEST_F(ExchangeExport, APatientWithRefusedRunsReachesTheOtherInstallationWithoutThem) {
    if (!env) return;
    AddPatient(10, "p10");
    AddPhoto(10);
    AddFinger(10, xtest::FingerHex(3));
    AddOwnMenu(10, 50, {"1, 0, 0, 1, 0, 0, 0, 1"});
    AddRuns(10, 30);
    // Spoils 2 of the 30 runs; the other 28 should arrive in the other database.
    env->Exec(
        "UPDATE tbl_TrainingHistory SET Level = -1 WHERE UserID = 10 AND HistoryNo IN (4, 9)");
    AddWriteTest(1, 10, "20240301", 2, 20, "''", 0);
    // Records the sound runs while the first database still exists. Scores are rounded to 6 places
    // because the file carries fewer digits than the column, and the same expression is used on
    // the other side.
    const std::string sound = S(
        "SELECT string_agg(concat_ws(' ', TrainingDate, TrainingTime, TrainingID, Level, "
        "round(ResultMark::numeric, 6)), ';' ORDER BY TrainingDate, TrainingTime, HistoryNo) FROM "
        "tbl_TrainingHistory WHERE UserID = 10 AND Level >= 0");
    rec.QueueAnswer(platform::MsgResult::Yes);
    Export(10, Path());
    // Two boxes are expected: the question that names the refused runs, then the completion.
    ASSERT_EQ(rec.Count(), 2u) << BoxLog();
    const std::string question = rec.Boxes()[0].text.toStdString();
    EXPECT_EQ(question.rfind("次のデータはインポートできない値です。", 0), 0u) << question;
    EXPECT_NE(question.find("の「難易度」の値「-1」は"), std::string::npos) << question;
    EXPECT_EQ(
        LastBox(),
        "処理が完了しました。\n\nインポートできない 2 件のデータを除いてエクスポートしました。");
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 10"), "30")
        << "nothing here is changed";

    // The first database is gone from here on; the exported file is all that is carried over. The
    // login p10 is free again, so the import can use it unchanged.
    SwitchDatabase();
    AddInstitution(1, "A01", "あおば苑");
    auto& s = Screen();
    ChoosePage(s.TabSheetImport);
    rec.Clear();
    Open(Path());
    Import("p10");
    ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    // The import gives the person an ID of this database, so the checks look it up by login and do
    // not assume 10.
    const std::string uid = S("SELECT UserID FROM mst_User WHERE LoginID = 'p10'");
    // There is no filter on the level here: a refused run that slipped through would show up as a
    // difference.
    EXPECT_EQ(S("SELECT string_agg(concat_ws(' ', TrainingDate, TrainingTime, TrainingID, Level, "
                "round(ResultMark::numeric, 6)), ';' ORDER BY TrainingDate, TrainingTime, "
                "HistoryNo) FROM tbl_TrainingHistory WHERE UserID = " +
                uid),
              sound);
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_WriteTestHistory WHERE UserID = " + uid), "1");
    EXPECT_EQ(S("SELECT FingerPrintData FROM mst_FingerPrint WHERE UserID = " + uid),
              xtest::FingerHex(3));
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_Patient WHERE PatientUserID = " + uid), "1");
}
