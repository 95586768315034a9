// What Tokedit opens and how a failed open or save is told: a text in
// another encoding opened after a question naming it and saved as Shift_JIS
// with CR LF; a character Shift_JIS cannot hold named by line and column;
// a save to a read-only place or a full disk naming the reason.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <memory>
#include <optional>

#include "platform/Cp932.h"
#include "platform/Fileproblem.h"
#include "platform/MessageBox.h"
#include "platform/WriteLimit.h"
#include "tests/support/PersonInput.h"
#include "tests/texteditor/Editorfiles.h"
#include "texteditor/Main.h"

using namespace tokedit;
using namespace tokedittest;
using platform::MsgResult;

namespace {

std::string Utf16(const QString& text, bool little) {
    std::string out;
    for (const QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode());
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

// utf8 in another encoding, by iconv.
std::string Encoded(const char* to, const std::string& utf8) {
    iconv_t cd = iconv_open(to, "UTF-8");
    std::string out(utf8.size() * 4, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    EXPECT_NE(r, static_cast<size_t>(-1)) << to;
    out.resize(out.size() - dstLeft);
    return out;
}

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void Start(const QStringList& args) {
        form = std::make_unique<TForm1>(args);
        form->show();
        QApplication::processEvents();
    }
    // A click on the action's button in the bar, through the editor's window.
    void Press(const char* action) {
        QAction* a = form->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        QWidget* button = form->ActionMainMenuBar1->widgetForAction(a);
        ASSERT_NE(button, nullptr) << action;
        ASSERT_TRUE(solvane::test::Press(button)) << action;
        QApplication::processEvents();
    }
    QString Path(const char* name) const { return dir.filePath(U(name)); }
    QString Text() const { return form->Memo1->toPlainText(); }

    QTemporaryDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFileDialogAnswers dialogs;
    std::unique_ptr<TForm1> form;
};

}  // namespace

// A content file edited elsewhere: opened after the question that names its
// encoding, and the save writes Shift_JIS with CR LF; declined, nothing opens
// and the file stays as it was.
TEST_F(TextFileTest, TextInAnotherEncodingOpensAfterTheQuestionAndIsSavedAsShiftJis) {
    const QString text = U("ことわざ 一\n犬も歩けば棒に当たる ｶﾅ\n");
    const std::string cp932 = platform::ToCp932("ことわざ 一\r\n犬も歩けば棒に当たる ｶﾅ\r\n");
    const QByteArray utf8 = text.toUtf8();
    const std::string plain(utf8.constData(), static_cast<size_t>(utf8.size()));
    const std::string euc = Encoded("EUC-JP", plain);
    const struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;  // as the question names it
    } cases[] = {
        {"UTF-8", plain, "UTF-8"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + plain, "UTF-8（BOM 付き）"},
        {"UTF-16LE with BOM", "\xFF\xFE" + Utf16(text, true), "UTF-16"},
        {"UTF-16BE with BOM", "\xFE\xFF" + Utf16(text, false), "UTF-16"},
        {"UTF-16LE without BOM", Utf16(text, true), "UTF-16"},
        {"EUC-JP", euc, "EUC-JP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("kotowaza.txt");
        WriteBytes(path, c.bytes);
        boxes.Clear();
        boxes.QueueAnswer(MsgResult::Yes);
        Start({"Tokedit", path});
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Question);
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("「%1」").arg(path)));
        EXPECT_TRUE(boxes.Last().text.contains(U(c.encoding) + U(" のテキストです")))
            << boxes.Last().text.toStdString();
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(form->windowTitle(), "kotowaza.txt :  Tokeditor");
        Press("Action3");
        EXPECT_EQ(boxes.Last().text, U("上書き保存しました。"));
        EXPECT_EQ(ReadBytes(path), cp932);
        form.reset();
    }
    // Declined: nothing opened, the file as it was.
    const QString path = Path("declined.txt");
    WriteBytes(path, plain);
    boxes.Clear();
    boxes.QueueAnswer(MsgResult::No);
    Start({"Tokedit", path});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(form->FilePath.isEmpty());
    EXPECT_EQ(ReadBytes(path), plain);
}

// A Shift_JIS text stays one: neither asked about nor changed.
TEST_F(TextFileTest, ShiftJisTextOpensWithoutAQuestion) {
    const QString path = Path("sjis.txt");
    const std::string bytes = platform::ToCp932("犬も歩けば\r\nｶﾅだけの行\r\n");
    WriteBytes(path, bytes);
    Start({"Tokedit", path});
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Text(), U("犬も歩けば\nｶﾅだけの行\n"));
}

// The character Shift_JIS cannot hold is named where the status bar finds
// it (line, column in bytes) before anything is written.
TEST_F(TextFileTest, ACharacterShiftJisCannotHoldIsNamedByLineAndColumnBeforeWriting) {
    const QString path = Path("emoji.txt");
    const std::string before = platform::ToCp932("元の文章\r\n");
    WriteBytes(path, before);
    Start({"Tokedit", path});
    form->Memo1->setPlainText(U("一行目\nab漢\xF0\x9F\x98\x80字\n"));
    Press("Action3");
    ASSERT_GE(boxes.Count(), 1u);
    const QString box = boxes.Last().text;
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
    EXPECT_TRUE(box.contains(U("2 行 5 桁の「\xF0\x9F\x98\x80」"))) << box.toStdString();
    EXPECT_TRUE(box.contains(U("理由：")) && box.contains(U("対処：")));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file left";
}

// A save that fails is told with the file, the reason and what to do, and the
// text stays in the editor, still to be saved.
TEST_F(TextFileTest, AFailedSaveNamesTheReason) {
    struct Unmount {
        std::string at;
        ~Unmount() {
            if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
        }
    };
    const bool root = geteuid() == 0;
    const struct Case {
        const char* name;
        const char* reason;
        bool readOnly;  // else a full disk
        bool mounted;   // a file system of its own (only root may mount one)
    } cases[] = {
        {"a read-only folder", root ? "読み取り専用の場所" : "書き込む権限がありません", true,
         root},
        {"a full disk (tmpfs)", "ディスクの空き容量が足りません", false, true},
        {"a full disk (the layer's write limit)", "ディスクの空き容量が足りません", false, false},
    };
    int reached = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string place = dir.filePath(QString::number(reached)).toStdString();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(place)));
        Unmount unmount;
        if (c.mounted) {
            if (!root) {
                std::cerr << "no tmpfs may be mounted here: " << c.name << " left out\n";
                continue;
            }
            ASSERT_EQ(
                mount("tmpfs", place.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700"),
                0);
            unmount.at = place;
        }
        const QString path = QString::fromStdString(place) + "/text.txt";
        WriteBytes(path, "old\r\n");
        if (c.readOnly) {
            if (c.mounted)
                ASSERT_EQ(mount(nullptr, place.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                          0);
            else
                ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(place),
                                                  QFile::ReadOwner | QFile::ExeOwner));
        }
        Start({"Tokedit", path});
        boxes.Clear();
        const QString text(c.readOnly ? 10 : 40000, QChar(0x3042));
        form->Memo1->setPlainText(text);
        if (!c.readOnly && !c.mounted) platform::SetWriteLimitForTests(1024);
        Press("Action3");
        platform::SetWriteLimitForTests(std::nullopt);
        ASSERT_EQ(boxes.Count(), 1u);
        const QString box = boxes.Last().text;
        EXPECT_TRUE(box.contains(QStringLiteral("「%1」に書き込めませんでした。").arg(path)))
            << box.toStdString();
        EXPECT_TRUE(box.contains(U("理由：") + U(c.reason))) << box.toStdString();
        EXPECT_TRUE(box.contains(U("対処："))) << box.toStdString();
        EXPECT_EQ(Text(), text) << "the text is still there to be saved";
        EXPECT_EQ(ReadBytes(path), "old\r\n");
        form.reset();
        QFile::setPermissions(QString::fromStdString(place),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ++reached;
    }
    EXPECT_GE(reached, root ? 3 : 2);
}

// A file that is text in none of the encodings is refused with the reason,
// and the title goes back to the file it had.
TEST_F(TextFileTest, ARefusedOpenNamesTheReasonAndKeepsTheTitle) {
    const QString good = Path("good.txt");
    WriteBytes(good, platform::ToCp932("元の文章\r\n"));
    const QString bad = Path("bad.bin");
    WriteBytes(bad, std::string("\x00\xFF\x80\x81\xFF", 5));
    Start({"Tokedit", good});
    dialogs.QueueAnswer(bad);
    Press("Action4");
    ASSERT_EQ(boxes.Count(), 1u);
    const QString box = boxes.Last().text;
    EXPECT_TRUE(box.contains(QStringLiteral("「%1」を読み込めませんでした。").arg(bad)));
    EXPECT_TRUE(box.contains(U("理由：")) && box.contains(U("対処：")));
    EXPECT_FALSE(box.contains(U("と\n"))) << "one sentence, not broken";
    EXPECT_EQ(form->windowTitle(), "good.txt :  Tokeditor");
    EXPECT_EQ(Text(), U("元の文章\n"));
}
