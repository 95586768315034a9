// A content file that is not Shift_JIS text, mended as HOLM's box says:
// opened in Tokedit with the button the box names, the question answered as
// the box says, saved with the button it names; HOLM then reads the file.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

#include "HostFixture.h"
#include "platform/Cp932.h"
#include "platform/Fileproblem.h"
#include "platform/MessageBox.h"
#include "tests/support/PersonInput.h"
#include "texteditor/Main.h"

using namespace holm;

namespace {

// What stands between 「 and 」 in text, in order.
QStringList Quoted(const QString& text) {
    QStringList names;
    for (qsizetype at = text.indexOf(u'「'); at >= 0; at = text.indexOf(u'「', at + 1)) {
        const qsizetype end = text.indexOf(u'」', at);
        if (end < 0) break;
        names << text.mid(at + 1, end - at - 1);
    }
    return names;
}

// The button of Tokedit's bar that shows `name` (its text without the key mark).
QWidget* EditorButton(tokedit::TForm1& editor, const QString& name) {
    for (QAction* a : editor.ActionMainMenuBar1->actions()) {
        QString shown = a->text();
        shown.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
        if (shown == name) return editor.ActionMainMenuBar1->widgetForAction(a);
    }
    return nullptr;
}

void ClickThroughWindow(QWidget* button) {
    EXPECT_TRUE(solvane::test::Press(button));
    QApplication::processEvents();
}

}  // namespace

TEST_F(HostTest, HolmsAdviceFollowedInTokeditMendsAUtf8ContentFile) {
    const std::string file = "sysdata/kotowaza.txt";
    // The second line as a relative wrote it: no built-in text holds it.
    std::string cp932 = ReadAll(file);
    const std::string written = "家族が直した";
    cp932.insert(cp932.find("\r\n") + 2, platform::ToCp932(written));
    const std::string utf8 = platform::FromCp932(cp932);
    ASSERT_NE(utf8, cp932) << "Japanese text, which UTF-8 writes otherwise";
    WriteAll(file, utf8);

    // HOLM names the file and the steps.
    Start();
    ASSERT_EQ(boxes.Count(), 1u);
    const QString box = boxes.Last().text;
    const QString full = QDir::current().absoluteFilePath(QString::fromStdString(file));
    EXPECT_TRUE(box.contains(QStringLiteral("「%1」").arg(full))) << box.toStdString();
    const qsizetype remedyAt = box.indexOf(QStringLiteral("対処："));
    ASSERT_GE(remedyAt, 0) << box.toStdString();
    const QStringList steps = Quoted(box.mid(remedyAt));
    ASSERT_EQ(steps.size(), 3) << box.toStdString();
    const std::vector<std::string> builtIn = host->DBMain.Kotowaza.Texts;
    host.reset();

    // Tokedit, as the box says: open with the first, answer the question with the second, save
    // with the third.
    platform::ScopedFileDialogAnswers dialogs;
    boxes.Clear();
    tokedit::TForm1 editor(QStringList{QStringLiteral("Tokedit")});
    editor.show();
    QApplication::processEvents();
    QWidget* open = EditorButton(editor, steps[0]);
    ASSERT_NE(open, nullptr) << steps[0].toStdString();
    dialogs.QueueAnswer(full);
    boxes.QueueAnswer(steps[1] == QStringLiteral("はい") ? platform::MsgResult::Yes
                                                         : platform::MsgResult::No);
    ClickThroughWindow(open);
    ASSERT_EQ(boxes.Count(), 1u) << "the question naming the encoding";
    EXPECT_EQ(boxes.Last().buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("UTF-8 のテキストです")))
        << boxes.Last().text.toStdString();
    EXPECT_EQ(editor.FilePath, full);
    QWidget* save = EditorButton(editor, steps[2]);
    ASSERT_NE(save, nullptr) << steps[2].toStdString();
    ClickThroughWindow(save);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("上書き保存しました。"));
    EXPECT_EQ(ReadAll(file), platform::ToCp932(utf8)) << "Shift_JIS with CR LF";

    // HOLM reads it: no box, the file's own texts.
    boxes.Clear();
    Start();
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Last().text.toStdString() : "");
    EXPECT_FALSE(host->StartFailed());
    ASSERT_EQ(host->DBMain.Kotowaza.Texts.size(), 1500u);
    EXPECT_EQ(host->DBMain.Kotowaza.Texts[1].rfind(written, 0), 0u)
        << "the file's text: " << host->DBMain.Kotowaza.Texts[1];
    EXPECT_NE(builtIn[1].rfind(written, 0), 0u) << "before, the built-in list";
}
