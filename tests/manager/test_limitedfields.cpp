// The progress report's comment: typed only (it starts empty at every showing), at most 350
// bytes with CR LF line breaks and three lines; a key that would make a fourth line is refused
// like any key past the limit.
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "manager/reports/_dlgprogressprintconf.h"
#include "tests/support/Limitedfield.h"

using namespace manager;
using platform::LimitUnit;

namespace {

// Types text as a person would: its line breaks as Return.
void Type(QPlainTextEdit* memo, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, lines[i]);
    }
}

TEST(ProgressComment, AFourthLineIsRefusedLikeAnyKeyPastTheLimit) {
    const QString a348(348, QLatin1Char('a'));
    const struct {
        const char* what;
        QString text;
        int caret;
        const char* key;  // "\n" Return, else typed; or a paste
        QString paste;
        QString kept;
        int keptCaret;
    } cases[] = {
        {"Return in the middle of three lines", "abc\ndef\nghi", 5, "\n", {}, "abc\ndef\nghi", 5},
        {"Return at the end of three lines", "abc\ndef\nghi", 11, "\n", {}, "abc\ndef\nghi", 11},
        {"Return at the start of three lines", "abc\ndef\nghi", 0, "\n", {}, "abc\ndef\nghi", 0},
        {"a letter into three lines", "abc\ndef\nghi", 5, "x", {}, "abc\ndxef\nghi", 6},
        {"Return into two lines", "abc\ndef", 3, "\n", {}, "abc\n\ndef", 4},
        {"a paste of four lines into one", "abc", 1, nullptr, "1\n2\n3\n4", "a1\n2\n3bc", 6},
        {"a paste of two lines into three", "abc\ndef\nghi", 4, nullptr, "X\nY", "abc\nXdef\nghi",
         5},
        {"Return that fits the bytes (CR LF)", a348, 348, "\n", {}, a348 + "\n", 349},
        {"Return one byte short", a348 + "a", 349, "\n", {}, a348 + "a", 349},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDlgProgressPrintConf dlg(nullptr);
        QPlainTextEdit* memo = dlg.MemoComment;
        Type(memo, c.text);
        ASSERT_EQ(memo->toPlainText(), c.text);
        ltest::SetCaret(memo, c.caret);
        if (!c.key)
            ltest::Paste(memo, c.paste);
        else if (QString::fromLatin1(c.key) == "\n")
            QTest::keyClick(memo, Qt::Key_Return);
        else
            QTest::keyClicks(memo, QString::fromLatin1(c.key));
        EXPECT_EQ(memo->toPlainText(), c.kept);
        EXPECT_EQ(ltest::CaretOf(memo), c.keptCaret);
    }
}

TEST(ProgressComment, KeepsWithinItsBytes) {
    TDlgProgressPrintConf progress(nullptr);
    ltest::ExpectKeepsWithinLimit(
        {"progress-report comment", progress.MemoComment, {LimitUnit::Cp932Bytes, 350, 2}, false});
}

}  // namespace
