// Where a box breaks its lines: a table of the rule, and every text of the
// training client's source broken at the widths its boxes have.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <vector>

#include "platform/Boxlines.h"

using platform::BreakBoxLines;
using platform::MayBreakBefore;

namespace {

int Chars(const QString& s) { return static_cast<int>(s.size()); }

// A full-width character two, an ASCII one one: a box's line of 18 to 40
// characters in the large face (upright to landscape).
int Halves(const QString& s) {
    int w = 0;
    for (QChar c : s) w += c.unicode() < 0x80 ? 1 : 2;
    return w;
}

}  // namespace

TEST(BoxLines, BreaksOnlyWhereJapaneseAllows) {
    struct Pair {
        const char* text;
        int at;
        bool breaks;
    };
    const Pair pairs[] = {
        {"行えません", 2, false},  // inside a word
        {"行えません", 4, false},  // before its last kana
        {"レベル1", 3, false},     // a word and its number
        {"15秒", 2, false},        // a number and its unit
        {"150", 1, false},         // inside a number
        {"PDF", 1, false},         // inside a word of letters
        {"を押す", 1, true},       // after the particle
        {"の15秒", 1, true},       // a particle, then a number
        {"保存、次", 3, true},     // after 、
        {"です。次", 3, true},     // after 。
        {"です。」", 3, false},    // never before 」
        {"「はい」", 1, false},    // never after 「
        {"で（例", 1, true},       // before （
        {"（例", 1, false},        // never after （
        {"例）を", 2, true},       // after ）
        {"例）。", 2, false},      // never before 。
        {"ちょっと", 1, false},    // never before a small kana
        {"コーヒー", 1, false},    // never before ー
        {"a b", 1, false},         // before a space: after it instead
        {"a b", 2, true},          // after a space
        {"レベル1\u300015秒", 5, true},
        {"レベル1\u300015秒", 4, false},
        {"はトレーニング", 1, true},   // kana, then a word in katakana
        {"トレーニングは", 6, false},  // a word, then its particle
        {"書き込めません", 2, false},  // a word of two verbs
        {"読み取り専用", 2, false},
        {"読み取り専用", 4, false},
        {"患者の情報", 3, true},      // a one-kana particle between two words
        {"しても書き込め", 3, true},  // a phrase's kana, then a word
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(MayBreakBefore(QString::fromUtf8(p.text), p.at), p.breaks)
            << p.text << " at " << p.at;

    struct Case {
        const char* text;
        int width;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"このトレーニングは行えません。", 10, {"このトレーニングは", "行えません。"}},
        {"このトレーニングは行えません。", 14, {"このトレーニングは", "行えません。"}},
        {"レベル1\u300015秒", 5, {"レベル1", "15秒"}},
        {"「はい」を押してください。", 10, {"「はい」を", "押してください。"}},
        {"データを保存できませんでした（サーバーに接続できません）。",
         14,
         {"データを保存できませんでした", "（サーバーに", "接続できません）。"}},
        {"100 まで数える", 4, {"100", "まで", "数える"}},
        {"一行目\n二行目の文", 20, {"一行目", "二行目の文"}},
        {"一行目\n\n三行目", 20, {"一行目", "", "三行目"}},
        // a piece wider than a line is cut where the marks allow
        {"患者情報取得処理", 4, {"患者情報", "取得処理"}},
        {"トレーニングメニューです。", 12, {"トレーニングメニュー", "です。"}},
        {"丸を数える", 20, {"丸を数える"}},
        {"しばらく待っても書き込めませんでした。",
         12,
         {"しばらく待っても", "書き込めませんでした。"}},
        {"データベースは読み取り専用のため、", 14, {"データベースは", "読み取り専用のため、"}},
    };
    for (const Case& c : cases) {
        QStringList want;
        for (const char* l : c.lines) want << QString::fromUtf8(l);
        EXPECT_EQ(BreakBoxLines(QString::fromUtf8(c.text), c.width, Chars), want)
            << c.text << " in " << c.width;
    }
}

namespace {

// The sources of the training client and its exercises: each file's name,
// whether it could be read, and its text.
struct ClientSource {
    QString file;
    bool read;
    QString text;
};

std::vector<ClientSource> ClientSources() {
    std::vector<ClientSource> sources;
    for (const char* folder : {"client", "exercises"}) {
        QDirIterator it(QStringLiteral(SOLVANE_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            const bool read = f.open(QIODevice::ReadOnly);
            sources.push_back(
                {f.fileName(), read, read ? QString::fromUtf8(f.readAll()) : QString()});
        }
    }
    return sources;
}

// Every string literal with Japanese in it, adjacent literals joined, from the
// sources of the training client and its exercises.
std::vector<std::pair<QString, QString>> ClientTexts() {
    std::vector<std::pair<QString, QString>> texts;
    static const QRegularExpression literal(
        QStringLiteral(R"re(((?:u8)?"(?:[^"\\\n]|\\.)*"\s*)+)re"));
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    for (const ClientSource& f : ClientSources()) {
        if (!f.read) continue;
        for (auto m = literal.globalMatch(f.text); m.hasNext();) {
            QString text;
            for (auto p = piece.globalMatch(m.next().captured(0)); p.hasNext();)
                text += p.next().captured(1);
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            text.replace(QStringLiteral("\\r"), QString());
            text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            // Japanese words, not a table of marks and small kana (the kinsoku sets).
            int japanese = 0, marks = 0;
            for (QChar c : text) {
                japanese += c.unicode() >= 0x3000;
                marks += QStringLiteral(
                             "、。，．・：；？！゛゜ヽヾゝゞ々ー’”）〕］｝〉》」』】「『（［"
                             "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ")
                             .contains(c);
            }
            if (japanese > 0 && marks * 2 < japanese) texts.emplace_back(text, f.file);
        }
    }
    return texts;
}

bool Kanji(char16_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || c == u'々'; }
bool Hiragana(char16_t c) { return c >= 0x3041 && c <= 0x309F; }
bool Katakana(char16_t c) { return c >= 0x30A1 && c <= 0x30FA; }
bool Digit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９'); }
bool Alnum(char16_t c) { return Digit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

TEST(BoxLines, EveryTextTheClientCanShowBreaksAsJapaneseIsRead) {
    // No box of the client goes around the one box (and so around its rule).
    const auto texts = ClientTexts();
    ASSERT_GT(texts.size(), 200u);
    const QString noStart =
        QString::fromUtf8("、。，．！？」』）］】ぁぃぅぇぉっゃゅょゎァィゥェォッャュョー");
    const QString noEnd = QString::fromUtf8("「『（［【");
    int checked = 0;
    for (const auto& [text, file] : texts) {
        for (int width = 36; width <= 80; width += 4) {
            const QStringList lines = BreakBoxLines(text, width, Halves);
            QString joined = lines.join(QString()), whole = text;
            joined.remove(QRegularExpression(QStringLiteral("[\\n \u3000]")));
            whole.remove(QRegularExpression(QStringLiteral("[\\n \u3000]")));
            ASSERT_EQ(joined, whole) << file.toStdString() << ": " << text.toStdString();
            const QStringList paragraphs = text.split(u'\n');
            for (int i = 0; i + 1 < lines.size(); ++i) {
                const QString& a = lines[i];
                const QString& b = lines[i + 1];
                if (a.isEmpty() || b.isEmpty()) continue;
                EXPECT_LE(Halves(a), width) << a.toStdString();
                // Where the text had its own line end, anything may follow.
                if (paragraphs.contains(a) || text.contains(a + u'\n')) continue;
                const char16_t x = a.back().unicode(), y = b.front().unicode();
                const std::string where = file.toStdString() + ": " + a.toStdString() + " / " +
                                          b.toStdString() + " (width " + std::to_string(width) +
                                          ")";
                EXPECT_FALSE(noStart.contains(QChar(y))) << where;
                EXPECT_FALSE(noEnd.contains(QChar(x))) << where;
                EXPECT_FALSE(Alnum(x) && Alnum(y)) << where;
                EXPECT_FALSE(Digit(x) && (Kanji(y) || Katakana(y) || y == u'%')) << where;
                EXPECT_FALSE((Kanji(x) || Hiragana(x)) && Hiragana(y)) << where;
                EXPECT_FALSE(Katakana(x) && (Katakana(y) || Digit(y))) << where;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(BoxLines, TheClientShowsBoxesOnlyThroughTheOneBox) {
    for (const ClientSource& f : ClientSources()) {
        ASSERT_TRUE(f.read) << f.file.toStdString();
        EXPECT_FALSE(f.text.contains(QStringLiteral("QMessageBox")) ||
                     f.text.contains(QStringLiteral("QInputDialog")))
            << f.file.toStdString();
    }
}
