// The progress report's comment: typed only (it starts empty at every showing), at most 350
// bytes with CR LF line breaks and three lines; a key that would make a fourth line is refused
// like any key past the limit.
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "manager/reports/_dlgprogressprintconf.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamodulemsg.h"
#include "tests/support/Limitedfield.h"

using namespace manager;
using platform::LimitUnit;

namespace {

// Types text as a person would: its line breaks as Return. The keys go to the memo itself: its
// dialog, once shown, reads its staff list from a database these cases do without.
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
        // Straight to the memo, as in Type above: the dialog is never shown.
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

// The question before a save names each field over its limit, top to bottom, by the name the
// messages call it, with what it holds against its limit in the limit's own unit; a hidden
// field is named too (a save stores it as well); one within its limit or without one is not.
TEST(StoreQuestion, NamesEachFieldOverItsLimitAsTheFieldsStand) {
    QWidget holder;
    holder.resize(400, 300);
    const struct {
        QRect at;
        bool memo, hidden, limited;
        platform::TextLimit limit;
        QString text;
    } fields[] = {
        {{10, 40, 100, 20}, false, false, true, {.Max = 5, .Name = "氏名"}, "あいうえおか"},
        {{10, 10, 100, 20},
         false,
         false,
         true,
         {.Unit = LimitUnit::Cp932Bytes, .Max = 4, .Name = "施設コード"},
         "あいう"},
        {{10, 80, 200, 60},
         true,
         false,
         true,
         {.Max = 100, .MaxLines = 2, .Name = "コメント"},
         "一\n二\n三"},
        {{200, 10, 100, 20}, false, false, true, {.Max = 5, .Name = "収まる"}, "あいうえお"},
        {{10, 200, 100, 20}, false, true, true, {.Max = 2, .Name = "隠れた項目"}, "abc"},
        {{10, 240, 100, 20}, false, false, false, {}, QString(300, 'x')},
    };
    for (const auto& f : fields) {
        QWidget* w = f.memo ? static_cast<QWidget*>(new QPlainTextEdit(&holder))
                            : static_cast<QWidget*>(new QLineEdit(&holder));
        w->setGeometry(f.at);
        if (f.limited) {
            if (auto* e = qobject_cast<QLineEdit*>(w))
                platform::LimitTextField(e, f.limit);
            else
                platform::LimitTextField(static_cast<QPlainTextEdit*>(w), f.limit);
        }
        ltest::SetText(w, f.text);
        w->setVisible(!f.hidden);
    }
    const std::string question = manager::Msg().MessageText("Q012");
    EXPECT_EQ(
        StoreQuestion(&holder, "Q012"),
        question +
            "\n\n次の項目は上限を超えています。「はい」を選ぶと、表示のとおり全部を登録しま"
            "す（切り詰めません）。\n・「施設コード」：半角6文字分（上限は半角4文字分）\n・「"
            "氏名」：6文字（上限は5文字）\n・「コメント」：3行（上限は2行）\n・「隠れた項目」："
            "3文字（上限は2文字）\n\n上限までに直すときは「いいえ」を選んでください。");
    for (QWidget* w : platform::FieldsOverLimit(&holder)) ltest::SetText(w, QString());
    EXPECT_EQ(StoreQuestion(&holder, "Q012"), question) << "nothing over: the question alone";
}

}  // namespace
