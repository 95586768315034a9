// The content stores: files under ./sysdata/ with the built-in data as fallback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <QStringList>
#include <set>

#include "client/content/Dbkanahiroi.h"
#include "client/content/Dbmojinarabikae.h"
#include "client/content/Dbondokuhyaku.h"
#include "client/content/Dbondokukotowaza.h"
#include "client/content/Dbondokuyojijyukugo.h"
#include "platform/Cp932.h"
#include "tests/client/ContentTestDir.h"

using namespace client;

namespace {

// n lines "<tag>0" ... joined by `end`, with `end` after the last unless told.
std::string Lines(const std::string& tag, int n, const std::string& end = "\r\n",
                  bool lastEnd = true) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += platform::ToCp932(tag + std::to_string(i));
        if (i + 1 < n || lastEnd) out += end;
    }
    return out;
}

// A word list of n-letter words: "w0" ... padded with 'a' to n letters.
std::string Word(int n, int i) {
    std::string w = "w" + std::to_string(i);
    w.resize(static_cast<size_t>(n), 'a');
    return w;
}
std::string WordLines(int n, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += Word(n, i) + "\r\n";
    return out;
}

class ContentStores : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ::mkdir("sysdata", 0755);
    }
    ScopedWorkDir dir;
};

// The built-in data is in place: what an exercise indexes after a good load.
TEST(ContentStoresBuiltIn, NoSysdataFolderLoadsEveryStoreFromTheBuiltInData) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    CDBOndokuKotowaza kotowaza;
    CDBOndokuHyaku hyaku;
    CDBOndokuYojijyukugo yoji;
    CDBKanahiroi kana;
    CDBMojiNarabikae moji;
    EXPECT_EQ(kotowaza.Load(), 0);
    EXPECT_EQ(hyaku.Load(), 0);
    EXPECT_EQ(yoji.Load(), 0);
    EXPECT_EQ(kana.Load(), 0);
    EXPECT_EQ(moji.Load(), 0);
    EXPECT_EQ(kotowaza.Texts.size(), 1500u);
    EXPECT_EQ(kotowaza.Meanings.size(), 500u);
    EXPECT_EQ(hyaku.Texts.size(), 1400u);
    EXPECT_EQ(hyaku.Meanings.size(), 100u);
    EXPECT_EQ(yoji.Texts.size(), 3000u);
    EXPECT_EQ(yoji.Meanings.size(), 1000u);
    EXPECT_EQ(kana.Texts.size(), 6u);
    // Layout of the entries: numbers 1.., an empty line closing each poem.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(kotowaza.Texts[3 * i], std::to_string(i + 1));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(yoji.Texts[3 * i], std::to_string(i + 1));
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(hyaku.Texts[14 * i + 6], "");
        ASSERT_EQ(hyaku.Texts[14 * i + 13], "");
        ASSERT_FALSE(hyaku.Texts[14 * i + 1].empty());
    }
    EXPECT_EQ(kotowaza.Texts[1], "会うは@00別れの始め");
    // Every word of list n has exactly n kana.
    for (int n = 3; n <= 7; ++n) {
        ASSERT_FALSE(moji.Words[n - 3].empty());
        for (const std::string& w : moji.Words[n - 3])
            EXPECT_EQ(QString::fromStdString(w).size(), n) << w;
    }
}

// The built-in poems are the whole anthology: no poem or translation twice.
TEST(ContentStoresBuiltIn, TheHundredPoemsHoldNoRepeatedEntry) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    CDBOndokuHyaku hyaku;
    ASSERT_EQ(hyaku.Load(), 0);
    std::set<std::vector<std::string>> poems;
    std::set<std::string> poets;
    for (int i = 0; i < 100; ++i) {
        const auto at = hyaku.Texts.begin() + 14 * i;
        poems.insert(std::vector<std::string>(at + 1, at + 6));
        poets.insert(*at);
    }
    EXPECT_EQ(poems.size(), 100u);
    EXPECT_EQ(std::set<std::string>(hyaku.Meanings.begin(), hyaku.Meanings.end()).size(), 100u);
    // Every poet of the anthology has one poem.
    EXPECT_EQ(poets.size(), 100u);
    // The anthology's order: the first and the last two.
    EXPECT_EQ(hyaku.Texts[0], "天智天皇");
    EXPECT_EQ(hyaku.Texts[1], "秋の田の");
    EXPECT_EQ(hyaku.Texts[14 * 98], "後鳥羽院");
    EXPECT_EQ(hyaku.Texts[14 * 99], "順徳院");
    EXPECT_EQ(hyaku.Texts[14 * 99 + 8], "ももしきや");
}

// The built-in proverbs: five hundred sayings and meanings, none twice, in the
// order of their readings.
TEST(ContentStoresBuiltIn, TheFiveHundredProverbsHoldNoRepeatedEntry) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    CDBOndokuKotowaza kotowaza;
    ASSERT_EQ(kotowaza.Load(), 0);
    std::set<QString> texts;
    for (int i = 0; i < 500; ++i)
        texts.insert(
            QString::fromStdString(kotowaza.Texts[3 * i + 1]).remove(QStringLiteral("@00")));
    EXPECT_EQ(texts.size(), 500u);
    EXPECT_EQ(std::set<std::string>(kotowaza.Meanings.begin(), kotowaza.Meanings.end()).size(),
              500u);
    EXPECT_EQ(kotowaza.Texts[1], "会うは@00別れの始め");
    EXPECT_EQ(kotowaza.Texts[2], "あ@00わか@02はじ");
    EXPECT_EQ(kotowaza.Meanings[0], "人と出会えば、いつかは別れるときがくる。");
    EXPECT_EQ(kotowaza.Texts[3 * 499 + 1], "和を以て@00貴しとなす");
    EXPECT_EQ(kotowaza.Meanings[499], "人と仲よくすることが、何よりも大切だ。");
}

// Each proverb fits the screen: at most four text columns of seven characters,
// and beside each a reading column of at most fourteen cells ("@NN" is 2 × NN).
TEST(ContentStoresBuiltIn, TheProverbsFitTheColumnsOfTheirScreen) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    CDBOndokuKotowaza kotowaza;
    ASSERT_EQ(kotowaza.Load(), 0);
    const QString next = QStringLiteral("@00");
    for (int i = 0; i < 500; ++i) {
        const QStringList text = QString::fromStdString(kotowaza.Texts[3 * i + 1]).split(next);
        const QStringList reading = QString::fromStdString(kotowaza.Texts[3 * i + 2]).split(next);
        EXPECT_LE(text.size(), 4) << i;
        EXPECT_LE(reading.size(), text.size()) << i;
        for (const QString& column : text)
            EXPECT_TRUE(!column.isEmpty() && column.size() <= 7 && !column.contains(u'@')) << i;
        for (const QString& column : reading) {
            int cells = 0;
            for (int at = 0; at < column.size(); ++at) {
                if (column[at] != u'@') {
                    ++cells;
                    continue;
                }
                cells += 2 * column.mid(at + 1, 2).toInt();
                at += 2;
            }
            EXPECT_LE(cells, 14) << i << " " << column.toStdString();
        }
        EXPECT_FALSE(kotowaza.Meanings[i].empty()) << i;
    }
}

// The built-in word lists: complete, and no word twice in a list.
TEST(ContentStoresBuiltIn, TheWordListsHoldNoRepeatedWord) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    CDBMojiNarabikae moji;
    ASSERT_EQ(moji.Load(), 0);
    const size_t counts[] = {234, 274, 126, 93, 75};
    for (int n = 3; n <= 7; ++n) {
        const auto& words = moji.Words[n - 3];
        ASSERT_EQ(words.size(), counts[n - 3]) << n;
        EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), words.size()) << n;
    }
    EXPECT_EQ(moji.Words[0].front(), "あくび");
    EXPECT_EQ(moji.Words[0].back(), "わらび");
    EXPECT_EQ(moji.Words[1].front(), "あいさつ");
    EXPECT_EQ(moji.Words[1].back(), "わたあめ");
}

// The six kana-picking texts: each a different story, so no choice plays another's page.
TEST(ContentStoresBuiltIn, TheSixKanaPickingTextsHoldNoRepeatedText) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    CDBKanahiroi kana;
    ASSERT_EQ(kana.Load(), 0);
    ASSERT_EQ(kana.Texts.size(), 6u);
    EXPECT_EQ(std::set<std::string>(kana.Texts.begin(), kana.Texts.end()).size(), 6u);
    for (const std::string& t : kana.Texts) EXPECT_FALSE(t.empty());
}

// Each built-in text fills five pages of 8 x 7 = 56 characters, so every page
// is full for its whole time and the result picture of 20 x 14 holds it all;
// hiragana and 、。 only, and kana of each row the exercise picks from.
TEST(ContentStoresBuiltIn, EveryKanaPickingTextIsFiveFullPagesOfKana) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    CDBKanahiroi kana;
    ASSERT_EQ(kana.Load(), 0);
    ASSERT_EQ(kana.Texts.size(), 6u);
    const QString rows[4] = {QStringLiteral("あいうえお"), QStringLiteral("かきくけこ"),
                             QStringLiteral("さしすせそ"), QStringLiteral("たちつてと")};
    for (size_t k = 0; k < kana.Texts.size(); ++k) {
        const QString text = QString::fromStdString(kana.Texts[k]);
        EXPECT_EQ(text.size(), 5 * 56) << "text " << k + 1;
        EXPECT_EQ(text.size(), 20 * 14) << "text " << k + 1;
        for (const QChar c : text)
            EXPECT_TRUE((c >= u'ぁ' && c <= u'ゖ') || c == u'、' || c == u'。')
                << "text " << k + 1 << ": " << QString(c).toStdString();
        for (const QString& row : rows) {
            int targets = 0;
            for (const QChar c : text) targets += row.contains(c) ? 1 : 0;
            EXPECT_GE(targets, 10) << "text " << k + 1 << " row " << row.toStdString();
        }
        // The pages' columns of 7 and the result picture's of 14 start at the
        // text's start: no 、 or 。 heads one.
        for (qsizetype i = 0; i < text.size(); i += 7)
            EXPECT_TRUE(text[i] != u'、' && text[i] != u'。')
                << "text " << k + 1 << " at " << i << ": " << text.mid(i - 6, 7).toStdString();
    }
}

// Reading order as a dictionary has it: voiced and small kana sort with their plain kana.
QString PlainKana(const QString& reading) {
    static const QString small = QStringLiteral("ぁぃぅぇぉっゃゅょゎ");
    static const QString large = QStringLiteral("あいうえおつやゆよわ");
    QString out;
    for (const QChar c : reading.normalized(QString::NormalizationForm_D)) {
        if (c == QChar(0x3099) || c == QChar(0x309A) || c == QChar(0x3000)) continue;
        const qsizetype k = small.indexOf(c);
        out += k >= 0 ? large[k] : c;
    }
    return out;
}

// The built-in idioms: a thousand different ones, each reading beside its
// character (four cells a character), ordered by reading.
TEST(ContentStoresBuiltIn, TheThousandIdiomsHoldNoRepeatedEntry) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    CDBOndokuYojijyukugo yoji;
    ASSERT_EQ(yoji.Load(), 0);
    const QChar gap(0x3000);
    std::set<std::string> idioms;
    QString before;
    int outOfOrder = -1;  // the first idiom read before the one ahead of it
    for (int i = 0; i < 1000; ++i) {
        const QString chars = QString::fromStdString(yoji.Texts[3 * i + 1]);
        const QString reading = QString::fromStdString(yoji.Texts[3 * i + 2]);
        ASSERT_EQ(chars.size(), 7) << i;
        for (int k = 0; k < 7; ++k) ASSERT_EQ(chars[k] == gap, k % 2 == 1) << i;
        idioms.insert(yoji.Texts[3 * i + 1]);
        // Within the 15 cells of the reading column, reading k starting at cell 4k.
        ASSERT_LE(reading.size(), 15) << i;
        int runs = 0;
        for (int c = 0; c < reading.size(); ++c) {
            if (reading[c] == gap || (c > 0 && reading[c - 1] != gap)) continue;
            ASSERT_EQ(c, 4 * runs) << i << " " << reading.toStdString();
            ++runs;
        }
        ASSERT_EQ(runs, 4) << i << " " << reading.toStdString();
        const QString plain = PlainKana(reading);
        if (plain < before && outOfOrder < 0) outOfOrder = i;
        before = plain;
        ASSERT_FALSE(yoji.Meanings[i].empty()) << i;
    }
    EXPECT_EQ(outOfOrder, -1);
    EXPECT_EQ(idioms.size(), 1000u);
    EXPECT_EQ(std::set<std::string>(yoji.Meanings.begin(), yoji.Meanings.end()).size(), 1000u);
}

TEST_F(ContentStores, GoodFilesAreUsedWithAnyLineEnd) {
    WriteBytes("sysdata/kotowaza.txt", Lines("k", 1500, "\n"));
    WriteBytes("sysdata/kotowazaYaku.txt", Lines("m", 500, "\r"));
    // A last line without a line end still counts.
    WriteBytes("sysdata/Hyaku.txt", Lines("h", 1400));
    WriteBytes("sysdata/HyakuYaku.txt", Lines("y", 100, "\r\n", false));
    CDBOndokuKotowaza kotowaza;
    CDBOndokuHyaku hyaku;
    ASSERT_EQ(kotowaza.Load(), 0);
    ASSERT_EQ(hyaku.Load(), 0);
    EXPECT_EQ(kotowaza.Texts[1499], "k1499");
    EXPECT_EQ(kotowaza.Meanings[0], "m0");
    EXPECT_EQ(hyaku.Meanings[99], "y99");
}

// Whichever file of a pair fails, both lists come from the built-in data.
TEST_F(ContentStores, AFaultyFileOfAPairFallsBackForBothLists) {
    struct Case {
        const char* name;
        std::string texts;
        std::string meanings;  // "" = no file
    } cases[] = {
        {"meanings missing", Lines("k", 1500), ""},
        {"trailing empty line", Lines("k", 1500) + "\r\n", Lines("m", 500)},
        {"too few meanings", Lines("k", 1500), Lines("m", 499)},
        {"not CP932", Lines("k", 1499) + "\xFF\xFF\r\n", Lines("m", 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink("sysdata/kotowazaYaku.txt");
        WriteBytes("sysdata/kotowaza.txt", c.texts);
        if (!c.meanings.empty()) WriteBytes("sysdata/kotowazaYaku.txt", c.meanings);
        CDBOndokuKotowaza kotowaza;
        ASSERT_EQ(kotowaza.Load(), 0);
        EXPECT_EQ(kotowaza.Texts[0], "1");
        EXPECT_NE(kotowaza.Meanings[0], "m0");
        EXPECT_EQ(kotowaza.Meanings.size(), 500u);
    }
}

// A file that is not CP932 text is named for the client's message; a file
// that is merely short is not.
TEST_F(ContentStores, FilesThatAreNotCp932AreNamed) {
    TakeNotCp932Files();
    WriteBytes("sysdata/kotowaza.txt", Lines("k", 1499) + "\xFF\xFF\r\n");
    WriteBytes("sysdata/kotowazaYaku.txt", Lines("m", 500));
    WriteBytes("sysdata/Hyaku.txt", Lines("h", 10));
    WriteBytes("sysdata/kanahiroi.txt", "\x82\r\n" + Lines("t", 5));
    for (int n = 3; n <= 7; ++n)
        WriteBytes("sysdata/word" + std::to_string(n) + ".txt",
                   n == 4 ? "\x81\x20" : WordLines(n, 1));
    CDBOndokuKotowaza kotowaza;
    CDBOndokuHyaku hyaku;
    CDBKanahiroi kana;
    CDBMojiNarabikae moji;
    EXPECT_EQ(kotowaza.Load(), 0);
    EXPECT_EQ(kotowaza.Load(), 0);  // named once
    EXPECT_EQ(hyaku.Load(), 0);
    EXPECT_EQ(kana.Load(), 0);
    EXPECT_EQ(moji.Load(), 0);
    EXPECT_EQ(TakeNotCp932Files(),
              (std::vector<std::string>{"./sysdata/kotowaza.txt", "./sysdata/kanahiroi.txt",
                                        "./sysdata/word4.txt"}));
    EXPECT_TRUE(TakeNotCp932Files().empty());
}

TEST_F(ContentStores, KanaTextsNeedExactlySixLines) {
    WriteBytes("sysdata/kanahiroi.txt", Lines("t", 6));
    CDBKanahiroi good;
    ASSERT_EQ(good.Load(), 0);
    EXPECT_EQ(good.Texts[5], "t5");
    WriteBytes("sysdata/kanahiroi.txt", Lines("t", 7));
    CDBKanahiroi seven;
    ASSERT_EQ(seven.Load(), 0);
    EXPECT_NE(seven.Texts[0], "t0");
    EXPECT_EQ(seven.Texts.size(), 6u);
}

TEST_F(ContentStores, OneEmptyWordFileReplacesAllFiveLists) {
    for (int n = 3; n <= 7; ++n)
        WriteBytes("sysdata/word" + std::to_string(n) + ".txt", n == 5 ? "" : WordLines(n, 2));
    CDBMojiNarabikae moji;
    ASSERT_EQ(moji.Load(), 0);
    for (int n = 3; n <= 7; ++n) {
        ASSERT_FALSE(moji.Words[n - 3].empty());
        EXPECT_NE(moji.Words[n - 3][0], Word(n, 0)) << n;
    }
    WriteBytes("sysdata/word5.txt", WordLines(5, 1));
    CDBMojiNarabikae files;
    ASSERT_EQ(files.Load(), 0);
    EXPECT_EQ(files.Words[2], CStringList{Word(5, 0)});
}

// The stand-alone trainer: files only, longer proverb and poem files accepted.
TEST_F(ContentStores, StandaloneConfigurationReadsFilesOnly) {
    CDBOndokuKotowaza missing(ContentConfig::Standalone);
    EXPECT_EQ(missing.Load(), 1);

    WriteBytes("sysdata/kotowaza.txt", Lines("k", 1503));
    WriteBytes("sysdata/kotowazaYaku.txt", Lines("m", 501));
    CDBOndokuKotowaza longer(ContentConfig::Standalone);
    EXPECT_EQ(longer.Load(), 0);
    WriteBytes("sysdata/kotowazaYaku.txt", Lines("m", 499));
    CDBOndokuKotowaza fewMeanings(ContentConfig::Standalone);
    EXPECT_EQ(fewMeanings.Load(), 3);
    WriteBytes("sysdata/kotowaza.txt", Lines("k", 1499));
    CDBOndokuKotowaza fewTexts(ContentConfig::Standalone);
    EXPECT_EQ(fewTexts.Load(), 2);

    WriteBytes("sysdata/yojijyukugo.txt", Lines("y", 3001));
    WriteBytes("sysdata/yojijyukugoYaku.txt", Lines("m", 1000));
    CDBOndokuYojijyukugo yoji(ContentConfig::Standalone);
    EXPECT_EQ(yoji.Load(), 2);

    for (int n = 3; n <= 7; ++n)
        WriteBytes("sysdata/word" + std::to_string(n) + ".txt", n == 4 ? "" : WordLines(n, 1));
    CDBMojiNarabikae moji(ContentConfig::Standalone);
    EXPECT_EQ(moji.Load(), 2);
    EXPECT_EQ(moji.Words[0], CStringList{Word(3, 0)});
    EXPECT_TRUE(moji.Words[2].empty());  // not read after the first failure
}

// A word of another length than its list's would put no letter (or a cut
// word) on the exercise's slots: it is refused, the rest of the list stays.
TEST_F(ContentStores, WordsOfAnotherLengthAreRefused) {
    for (int n = 3; n <= 7; ++n)
        WriteBytes("sysdata/word" + std::to_string(n) + ".txt", WordLines(n, 2));
    WriteBytes("sysdata/word5.txt",
               platform::ToCp932("りんご\r\nさくらんぼ\r\nかぶとむしだ\r\nかきくけこ\r\n"));
    CDBMojiNarabikae moji(ContentConfig::Standalone);
    ASSERT_EQ(moji.Load(), 0);
    EXPECT_EQ(moji.Words[2], (CStringList{"さくらんぼ", "かきくけこ"}));
    EXPECT_EQ(moji.Words[0], (CStringList{Word(3, 0), Word(3, 1)}));

    // A list with no word of its length counts as empty.
    WriteBytes("sysdata/word6.txt", platform::ToCp932("りんご\r\n"));
    CDBMojiNarabikae none(ContentConfig::Standalone);
    EXPECT_EQ(none.Load(), 2);
    CDBMojiNarabikae client;
    ASSERT_EQ(client.Load(), 0);  // the built-in lists instead
    for (const std::string& w : client.Words[3]) EXPECT_EQ(QString::fromStdString(w).size(), 6);
}

}  // namespace
