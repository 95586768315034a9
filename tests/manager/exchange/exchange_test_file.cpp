/*
 * Checks CUserDataExchange against exact bytes on disk: a header of six integers, then strings
 * that each carry a 4-byte little-endian length, CP932 text and a closing NUL. A record is one
 * such string holding its values as comma text. The tests run on the ExchangeFile fixture, build
 * expected or damaged bytes with S and kZeroHeader, and go through OpenWrite, the writes and a
 * close before they look at the file, as it gets its name only then. The last two tests need no
 * file: one pins the field tables, the other how PersonFromRecord reports a password hash.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "manager/exchange/Dbexchange.h"
#include "manager/exchange/Userdataexchange.h"

using manager::CUserDataExchange;
using manager::CUserDataHeader;
using V = std::vector<std::string>;

namespace {

// Each test gets a new fixture, and so an empty folder of its own that QTemporaryDir removes
// afterwards.
class ExchangeFile : public ::testing::Test {
protected:
    std::string Path(const std::string& name = "user.dat") const {
        return dir_.path().toStdString() + "/" + name;
    }
    // Binary mode keeps CR, LF and NUL as they are. A file that cannot be opened gives an empty
    // string, so a missing file shows up as a mismatch.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Put(const std::string& path, const std::string& bytes) const {
        // The stream is a temporary: it closes at the end of this statement, so the bytes are on
        // disk before the next open. An earlier file of that name is truncated.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    QTemporaryDir dir_;
};

// Six 32-bit zeros, which is what OpenWrite(path, {}) must put at the front.
const std::string kZeroHeader(24, '\0');

// Taking unsigned char lets bytes above 0x7F stand in the braces without a narrowing error, and
// the iterator pair keeps NULs: S({0x61, 0x00}) has size 2.
std::string S(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST_F(ExchangeFile, RecordsAreWrittenByteExact) {
    // The bytes are those after the header. The length counts the NUL: a,"b c" is 7 characters, so
    // 0x08. No values and one empty value must stay distinct: the first is bare text of length 1,
    // the second a quoted pair of length 3. An empty value beside others needs no quotes.
    struct Case {
        V values;
        std::string bytes;
    } cases[] = {
        {{"a", "b c"}, S({0x08, 0, 0, 0, 0x61, 0x2C, 0x22, 0x62, 0x20, 0x63, 0x22, 0x00})},
        {{}, S({0x01, 0, 0, 0, 0x00})},
        {{""}, S({0x03, 0, 0, 0, 0x22, 0x22, 0x00})},
        {{"x\"y", ""}, S({0x08, 0, 0, 0, 0x22, 0x78, 0x22, 0x22, 0x79, 0x22, 0x2C, 0x00})},
        // ソ is 83 5C: written as it is, the trail byte taken for nothing else.
        {{"ソ"}, S({0x03, 0, 0, 0, 0x83, 0x5C, 0x00})},
    };
    for (const auto& c : cases) {
        CUserDataExchange x;
        ASSERT_TRUE(x.OpenWrite(Path(), {}));
        ASSERT_TRUE(x.WriteRecord(c.values));
        // Must come before the comparison, because an unfinished file is not yet under its name.
        // Every case replaces the one before it at the same path.
        x.CloseWrite();
        EXPECT_EQ(Bytes(Path()), kZeroHeader + c.bytes) << testing::PrintToString(c.values);
    }
}

TEST_F(ExchangeFile, HeaderIsSixLittleEndianIntegers) {
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenWrite(Path(), {1, 0, 1, 3, 1000, -2}));
    x.CloseWrite();
    // 1000 is 0x03E8, so E8 03 00 00; -2 is stored in two's complement as FE FF FF FF.
    EXPECT_EQ(Bytes(Path()), S({1, 0, 0, 0, 0,    0,    0, 0, 1,    0,    0,    0,
                                3, 0, 0, 0, 0xE8, 0x03, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(x.OpenRead(Path()));
    EXPECT_EQ(x.Header().hasPhoto, 1);
    EXPECT_EQ(x.Header().hasGroup, 1);
    EXPECT_EQ(x.Header().detailCount, 3);
    EXPECT_EQ(x.Header().trainingHistoryCount, 1000);
    // OpenRead hands a negative count back as it stands; judging it is left to the caller.
    EXPECT_EQ(x.Header().writeTestHistoryCount, -2);
}

TEST_F(ExchangeFile, BarePatientIsHeaderAndUserRecordOnly) {
    V user(22);
    user[0] = "P001";
    user[5] = "山田";
    user[7] = "19400101";
    {
        CUserDataExchange x;
        ASSERT_TRUE(x.OpenWrite(Path(), {}));
        ASSERT_TRUE(x.WriteRecord(user));
    }  // the destructor closes the file
    // 5 + 2 + 14 commas separate 22 values, so trailing empty ones are written too. The text is 4
    // + 5 + 4 + 2 + 8 + 14 = 37 bytes and the length 38, small enough for the single length byte
    // built below.
    const std::string text = "P001,,,,,\x8E\x52\x93\x63,,19400101" + std::string(14, ',');
    std::string expected =
        kZeroHeader + S({static_cast<unsigned char>(text.size() + 1), 0, 0, 0}) + text;
    expected += '\0';
    EXPECT_EQ(Bytes(Path()), expected);

    CUserDataExchange r;
    ASSERT_TRUE(r.OpenRead(Path()));
    V back;
    ASSERT_TRUE(r.ReadRecord(back));
    EXPECT_EQ(back, user);
}

TEST_F(ExchangeFile, ValuesAndStringsRoundTrip) {
    const std::vector<V> records = {
        {"a,b", "say \"hi\"", " lead", "tail ", "line1\r\nline2"},
        {"", "mid", ""},
        {""},
        {},
        {"ソース", "表示", "能力", "\\"},  // 0x5C trail bytes and a real backslash
        {"20240401", "093000", "1", "0.5", "0A1B2C"},
    };
    const std::string photo = "FFD8FFE000104A464946";
    {
        CUserDataExchange x;
        // The counts do not steer ReadRecord or ReadString: the caller has to read in the order of
        // writing, here photo, records, then the empty string.
        ASSERT_TRUE(x.OpenWrite(Path(), {1, 0, 0, 0, static_cast<int32_t>(records.size()), 0}));
        ASSERT_TRUE(x.WriteString(photo));
        for (const auto& r : records) ASSERT_TRUE(x.WriteRecord(r));
        ASSERT_TRUE(x.WriteString(""));
    }
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path()));
    std::string s;
    ASSERT_TRUE(x.ReadString(s));
    EXPECT_EQ(s, photo);
    for (const auto& r : records) {
        // A filled vector shows that ReadRecord replaces its contents; for the record without
        // values it has to come back empty.
        V back{"left over"};
        ASSERT_TRUE(x.ReadRecord(back));
        EXPECT_EQ(back, r);
    }
    ASSERT_TRUE(x.ReadString(s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(x.ReadString(s));  // nothing follows the last part
}

TEST_F(ExchangeFile, TextCp932CannotHoldIsNotWritten) {
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenWrite(Path(), {}));
    // One value that cannot be converted refuses the whole record, "ok" included, and leaves no
    // partial string behind.
    EXPECT_FALSE(x.WriteRecord({"ok", "\xF0\x9F\x98\x80"}));  // an emoji
    // The explicit size keeps the inner NUL in the argument. Such text is refused because a reader
    // would stop at that NUL and lose the rest.
    EXPECT_FALSE(x.WriteString(std::string("a\0b", 3)));
    x.CloseWrite();
    EXPECT_EQ(Bytes(Path()), kZeroHeader);
}

TEST_F(ExchangeFile, DamagedFilesAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        // Opening checks no further than the 24 header bytes, so damage behind them appears at the
        // first read.
        bool opens;
    } cases[] = {
        {"empty file", "", false},
        {"header cut at 23 bytes", std::string(23, '\0'), false},
        {"no string after the header", kZeroHeader, true},
        {"length cut", kZeroHeader + S({0x05, 0}), true},
        {"length 0", kZeroHeader + S({0, 0, 0, 0}), true},
        {"negative length", kZeroHeader + S({0xFF, 0xFF, 0xFF, 0xFF, 0x00}), true},
        {"length far beyond the file", kZeroHeader + S({0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0x00}), true},
        {"length one past the end", kZeroHeader + S({0x03, 0, 0, 0, 0x61, 0x00}), true},
        {"last byte not NUL", kZeroHeader + S({0x02, 0, 0, 0, 0x61, 0x62}), true},
        {"lead byte without trail", kZeroHeader + S({0x03, 0, 0, 0, 0x61, 0x81, 0x00}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(Path(), c.bytes);
        CUserDataExchange x;
        ASSERT_EQ(x.OpenRead(Path()), c.opens);
        if (!c.opens) continue;
        V values{"stale"};
        EXPECT_FALSE(x.ReadRecord(values));
        // A failed read also clears the output, so a caller cannot take old values for the
        // record's.
        EXPECT_TRUE(values.empty());
    }
}

TEST_F(ExchangeFile, TextEndsAtFirstNulInsideTheString) {
    // The first length is 4, so the next string starts at 24 + 4 + 4 = 32, although the text ended
    // after one byte.
    Put(Path(),
        kZeroHeader + S({0x04, 0, 0, 0, 0x61, 0x00, 0x62, 0x00}) + S({0x02, 0, 0, 0, 0x63, 0x00}));
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path()));
    std::string s;
    ASSERT_TRUE(x.ReadString(s));
    EXPECT_EQ(s, "a");
    ASSERT_TRUE(x.ReadString(s));  // the next string starts after all n bytes
    EXPECT_EQ(s, "c");
}

TEST_F(ExchangeFile, HeldFileCannotBeOpenedAgain) {
    Put(Path(), kZeroHeader + S({0x02, 0, 0, 0, 0x61, 0x00}));
    CUserDataExchange holder;
    ASSERT_TRUE(holder.OpenRead(Path()));
    CUserDataExchange other;
    // The hold is exclusive: even a second reader is refused, within the same process too, until
    // CloseRead.
    EXPECT_FALSE(other.OpenRead(Path()));
    EXPECT_FALSE(other.OpenWrite(Path(), {1, 1, 1, 1, 1, 1}));
    std::string s;
    ASSERT_TRUE(holder.ReadString(s));  // the refused writer emptied nothing
    EXPECT_EQ(s, "a");
    holder.CloseRead();
    EXPECT_TRUE(other.OpenRead(Path()));
}

// The file holds a patient's data: private whatever the umask and the mode of
// the file it replaces, and under its name only once it is whole.
TEST_F(ExchangeFile, WrittenPrivateAndUnderItsNameOnlyWhenWhole) {
    Put(Path(), "earlier");
    ::chmod(Path().c_str(), 0644);
    // With this mask an ordinarily created file would be readable by others, so the 0600 checked
    // below must come from the writer. The mask belongs to the whole process and is put back after
    // the write.
    const mode_t oldMask = ::umask(022);
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenWrite(Path(), {}));
    ASSERT_TRUE(x.WriteRecord({"a"}));
    EXPECT_EQ(Bytes(Path()), "earlier");  // not yet
    // Drops the unfinished write and leaves the earlier file untouched; the same object can then
    // open a new write.
    x.DiscardWrite();
    EXPECT_EQ(Bytes(Path()), "earlier");

    ASSERT_TRUE(x.OpenWrite(Path(), {}));
    ASSERT_TRUE(x.WriteRecord({"a"}));
    ASSERT_TRUE(x.FinishWrite());
    ::umask(oldMask);
    EXPECT_EQ(Bytes(Path()), kZeroHeader + S({0x02, 0, 0, 0, 0x61, 0x00}));
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing but the file itself is left in its folder.
    int entries = 0;
    // The iterator also returns dot files, so a leftover temporary file would raise the count
    // above 1.
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(dir_.path().toStdString()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ExchangeFile, ClosedSidesReadAndWriteNothing) {
    CUserDataExchange x;
    std::string s;
    EXPECT_FALSE(x.WriteString("a"));
    EXPECT_FALSE(x.ReadString(s));
    EXPECT_FALSE(x.OpenRead(Path("missing.dat")));
    EXPECT_FALSE(x.OpenWrite(Path("no/such/dir.dat"), {}));
    x.CloseRead();
    x.CloseWrite();
}

TEST(ExchangeFieldIndex, PlacesInTheTables) {
    // Places count from 0 within a kind, and one name may sit elsewhere in another: Loop is 7 in
    // kind 3 but 10 in kind 4. Names match by exact case; an unknown name or a kind outside 0 to 5
    // gives -1.
    struct Case {
        const char* name;
        int kind;
        int index;
    } cases[] = {
        {"LoginID", 0, 0},
        {"Passwd", 0, 1},
        {"TextFontSize", 0, 21},
        {"FingerprintData", 1, 0},
        {"Used", 2, 4},
        {"LoopCondition", 3, 6},
        {"Loop", 3, 7},
        {"LevelupSpeed", 3, 9},
        {"HistoryNo", 4, 2},
        {"Loop", 4, 10},
        {"LoopCondition", 4, 11},
        {"ResultNotAnswer", 4, 18},
        {"Comment", 5, 5},
        {"UserID", 0, -1},
        {"PhotoFile", 0, -1},
        {"loginid", 0, -1},
        {"FingerPrintData", 1, -1},
        {"EOF", 4, -1},
        {"", 2, -1},
        {"LoginID", 6, -1},
        {"LoginID", -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUserDataExchange::FieldIndex(c.name, c.kind), c.index)
            << c.name << " in kind " << c.kind;
    // One more than the last place in each kind, as with TextFontSize at 21 of 22.
    const int counts[] = {22, 1, 5, 10, 19, 6};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(CUserDataExchange::FieldCount(k), counts[k]) << k;
}

// Another system's password hash is told as a hash this installation does
// not take, never as a password over 20 characters; a password as typed
// still travels.
TEST(ExchangePerson, AForeignHashIsToldAsAHashThisInstallationDoesNotTake) {
    struct Case {
        const char* what;
        std::string passwd;
        bool refused;
    };
    const Case cases[] = {
        {"bcrypt", "$2y$10$abcdefghijklmnopqrstuuN1y2WZ8mD4c0bG3sKj5Q6", true},
        {"SHA-512 crypt", "$6$salt$0123456789abcdefghijABCDEFGHIJ", true},
        {"Argon2i", "$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo", true},
        {"a password as typed", "hanako1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the password at place 1 varies. The other 21 values must stay acceptable, or the
        // typed password would be reported as failed too.
        std::vector<std::string> user = {
            "yamada", c.passwd, "", "ヤマダ", "ハナコ", "山田", "花子", "19400315", "2", "3", "",
            "0",      "",       "", "",       "",       "",     "",     "0",        "0", "2", "3"};
        manager::CExchangeCheck check;
        manager::CDBExchange::PersonFromRecord(user, check);
        EXPECT_EQ(check.Failed(), c.refused);
        if (!c.refused) continue;
        try {
            check.ThrowIfFailed();
        } catch (const manager::EExchangeFile& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("このシステムが使わない形式のパスワードのハッシュです"),
                      std::string::npos)
                << text;
            // The hashes are longer than 20 characters, so the length rule would match as well;
            // only the hash message may appear.
            EXPECT_EQ(text.find("文字を超えています"), std::string::npos) << text;
        }
    }
}
