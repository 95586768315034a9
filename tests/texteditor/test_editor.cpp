// The editor window: start-up, files, the save-first prompts, dropping,
// the caret panels, printing and the version box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "platform/Application.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "tests/support/JapaneseTexts.h"
#include "tests/support/PersonInput.h"
#include "tests/support/PrinterTexts.h"
#include "tests/support/SaveDialogDriver.h"
#include "tests/texteditor/Editorfiles.h"
#include "texteditor/About.h"
#include "texteditor/Main.h"

using namespace tokedit;
using namespace tokedittest;
using platform::MsgResult;

namespace {}  // namespace

TEST(CommandLine, FilePathIsTheRestOfTheLineWithoutItsQuotes) {
    struct Case {
        QStringList args;
        QString path;
    };
    const Case cases[] = {
        {{"Tokedit"}, ""},
        {{"Tokedit", "/a b/x.txt"}, "/a b/x.txt"},
        {{"Tokedit", "/a", "b/x.txt"}, "/a b/x.txt"},  // unquoted, split by the shell
        {{"Tokedit", "\"/a b/x.txt\""}, "/a b/x.txt"},
        {{"Tokedit", "x.txt\""}, "x.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathFromArguments(c.args), c.path) << c.args.join('|').toStdString();
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void Start(const QStringList& args = {"Tokedit"}) {
        form = std::make_unique<TForm1>(args);
        form->show();
        QApplication::processEvents();
    }
    QString Path(const char* name) const { return dir.filePath(U(name)); }
    QString Make(const char* name, const char* utf8) {
        const QString p = Path(name);
        WriteBytes(p, platform::ToCp932(utf8));
        return p;
    }
    // Typed at the end of the text, as a person clicks into it, goes to its end and types (the
    // keys carry the text, as an input method delivers kana and kanji).
    void Type(const char* utf8) {
        ASSERT_TRUE(solvane::test::Press(form->Memo1));
        ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_End, Qt::ControlModifier));
        Keys(U(utf8));
    }
    // The whole text selected (ctrl+A) and typed over; nothing typed deletes it.
    void TypeOver(const QString& text) {
        ASSERT_TRUE(solvane::test::Press(form->Memo1));
        ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_A, Qt::ControlModifier));
        if (text.isEmpty()) ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_Delete));
        Keys(text);
    }
    // Where the caret stands, each line break typed with Enter.
    void Keys(const QString& text) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_Return));
            if (!lines[i].isEmpty()) ASSERT_TRUE(solvane::test::TypeKeys(form->Memo1, lines[i]));
        }
    }
    QString Text() const { return form->Memo1->toPlainText(); }
    bool Modified() const { return form->Memo1->document()->isModified(); }
    // Pressed where a person finds the command: its button on the tool bar, or else its menu's
    // title on the menu bar and then the item in the menu that opens.
    void Trigger(const char* name) {
        QAction* a = form->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        if (QWidget* button = form->ActionMainMenuBar1->widgetForAction(a)) {
            ASSERT_TRUE(solvane::test::Press(button)) << name;
            return;
        }
        QMenuBar* bar = form->menuBar();
        for (QAction* title : bar->actions()) {
            QMenu* menu = title->menu();
            if (!menu || !menu->actions().contains(a)) continue;
            // The menu opens at the press and takes the release that follows, as it does for a
            // person's click on its title.
            const QPoint at = bar->actionGeometry(title).center();
            ASSERT_TRUE(solvane::test::PressDown(bar, at)) << name;
            ASSERT_TRUE(solvane::test::Release(bar, at)) << name;
            ASSERT_TRUE(menu->isVisible()) << name << ": its menu never opened";
            ASSERT_TRUE(solvane::test::Press(menu, menu->actionGeometry(a).center())) << name;
            return;
        }
        FAIL() << name << " is neither on the tool bar nor in a menu";
    }
    QString Panel(const char* name) const { return form->findChild<QLabel*>(name)->text(); }
    // Sent to the text area itself: a person's drop comes from the desktop's drag, which the
    // offscreen platform cannot make.
    void Drop(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        QMimeData mime;
        mime.setUrls(urls);
        QWidget* target = form->Memo1->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }
    QString LastBox() const { return boxes.Count() ? boxes.Last().text : QString(); }

    QTemporaryDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFileDialogAnswers dialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(EditorTest, OpensTheFileNamedOnTheCommandLineAndSavesItBackUnchanged) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("a b"));
    const QString path = Path("a b/x.txt");
    const std::string bytes = platform::ToCp932("アイウ\r\n表示\\abc\r\n\r\n");
    WriteBytes(path, bytes);
    Start({"Tokedit", "\"" + path + "\""});
    EXPECT_EQ(Text(), U("アイウ\n表示\\abc\n\n"));
    EXPECT_EQ(form->windowTitle(), "x.txt :  Tokeditor");
    EXPECT_EQ(Panel("StatusPanel5"), path);
    EXPECT_EQ(form->FilePath, path);
    EXPECT_FALSE(Modified());
    EXPECT_EQ(boxes.Count(), 0u);

    Trigger("Action3");
    EXPECT_EQ(LastBox(), U("上書き保存しました。"));
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(EditorTest, StartsEmptyWithoutAnArgument) {
    Start();
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(form->windowTitle(), " :  Tokeditor");
    EXPECT_EQ(Panel("StatusPanel5"), "");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(EditorTest, MissingCommandLineFileReportsAndKeepsThePathForSaving) {
    const QString path = Path("new.txt");
    Start({"Tokedit", path});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(form->FilePath, path);
    Type("一行");
    Trigger("N1");
    EXPECT_EQ(ReadBytes(path), platform::ToCp932("一行\r\n"));
}

TEST_F(EditorTest, FileThatIsNotCp932IsReportedAndNeverOverwritten) {
    const std::string bad = "abc\xFF\x80 utf-8: \xE3\x81\x82";
    const QString badPath = Path("bad.txt");
    WriteBytes(badPath, bad);
    const QString good = Make("good.txt", "元の文章");

    // From the command line: the editor starts unbound, so a save cannot hit it
    // unless the person chooses that file again; the title still names it.
    Start({"Tokedit", badPath});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
    EXPECT_TRUE(form->FilePath.isEmpty());
    EXPECT_EQ(form->windowTitle(), U("bad.txt（読み込めませんでした） :  Tokeditor"));
    Type("x");
    dialogs.QueueAnswer(QString());  // 上書き保存 asks for a name; cancelled
    Trigger("N1");
    EXPECT_EQ(dialogs.Calls(), 1);
    EXPECT_EQ(LastBox(), U("テキストの保存はキャンセルされました。"));
    EXPECT_EQ(ReadBytes(badPath), bad);
    const QString chosen = Path("new.txt");
    dialogs.QueueAnswer(chosen);
    Trigger("N1");
    EXPECT_EQ(ReadBytes(chosen), platform::ToCp932("x\r\n"));
    EXPECT_EQ(form->FilePath, chosen);
    EXPECT_EQ(form->windowTitle(), "new.txt :  Tokeditor");
    EXPECT_EQ(ReadBytes(badPath), bad);

    // From the open dialog and by dropping: the text and its file stay as they were.
    form->Memo1->document()->setModified(false);
    dialogs.QueueAnswer(good);
    Trigger("O1");
    ASSERT_EQ(Text(), U("元の文章"));
    for (int how = 0; how < 2; ++how) {
        boxes.Clear();
        if (how == 0) {
            dialogs.QueueAnswer(badPath);
            Trigger("Action4");
        } else {
            Drop({badPath});
        }
        ASSERT_EQ(boxes.Count(), 1u) << how;
        EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
        EXPECT_EQ(Text(), U("元の文章"));
        EXPECT_EQ(form->FilePath, good);
        EXPECT_EQ(form->windowTitle(), "good.txt :  Tokeditor");
    }
    EXPECT_EQ(ReadBytes(badPath), bad);
}

TEST_F(EditorTest, OpenOffersToSaveFirst) {
    struct Case {
        MsgResult answer;
        bool saveDialogConfirmed;
        const char* message;  // nullptr: none, nothing opened
    };
    const Case cases[] = {
        {MsgResult::Yes, true, "保存しました。\n次にファイルを開きます。"},
        {MsgResult::Yes, false, "保存を中止し、次のファイルを開きます。"},
        {MsgResult::No, false, "保存せず次のファイルを開きます。"},
        {MsgResult::Cancel, false, nullptr},
    };
    const QString next = Make("next.txt", "次のファイル");
    int n = 0;
    for (const Case& c : cases) {
        Start();
        const QString saved = Path(("saved" + std::to_string(n++)).c_str());
        Type("編集中");
        boxes.Clear();
        boxes.QueueAnswer(c.answer);
        if (c.answer == MsgResult::Yes)
            dialogs.QueueAnswer(c.saveDialogConfirmed ? saved : QString());
        if (c.message) dialogs.QueueAnswer(next);
        Trigger("O1");

        ASSERT_GE(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, U("テキストが編集されています\nまず保存しますか？"));
        EXPECT_EQ(boxes.Boxes()[0].buttons, platform::MsgButtons::YesNoCancel);
        // A name without an extension gets ".txt".
        EXPECT_EQ(ReadBytes(saved + ".txt"),
                  c.saveDialogConfirmed ? platform::ToCp932("編集中\r\n") : "<missing>");
        if (c.message) {
            EXPECT_EQ(LastBox(), U(c.message));
            EXPECT_EQ(Text(), U("次のファイル"));
            EXPECT_EQ(form->FilePath, next);
            EXPECT_EQ(form->windowTitle(), "next.txt :  Tokeditor");
            EXPECT_FALSE(Modified());
        } else {
            EXPECT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(Text(), U("編集中"));
            EXPECT_TRUE(Modified());
        }
    }
}

TEST_F(EditorTest, DroppedFilesAreLoadedInTurnAndTheLastStays) {
    const QString a = Make("a.txt", "一"), b = Make("b.txt", "二"), c = Make("c.txt", "三");
    Start();
    Drop({a, b, c});
    EXPECT_EQ(Text(), U("三"));
    EXPECT_EQ(form->FilePath, c);
    EXPECT_EQ(form->windowTitle(), "c.txt :  Tokeditor");
    EXPECT_EQ(Panel("StatusPanel5"), c);
    EXPECT_FALSE(Modified());

    Type("追記");
    boxes.QueueAnswer(MsgResult::Cancel);
    Drop({a});
    EXPECT_EQ(LastBox(), U("テキストが編集されています\n以前のファイルを保存しますか"));
    EXPECT_EQ(Text(), U("三追記"));
    EXPECT_EQ(form->FilePath, c);
}

TEST_F(EditorTest, SaveNeedsTextAndAFileName) {
    struct Case {
        const char* text;
        bool withPath;
        const char* message;
        std::string bytes;  // file afterwards
    };
    const Case cases[] = {
        {"", true, "文章が存在しません。", "old"},
        {"a", false, "ファイル名が存在しません。", "old"},
        {"a\nあ", true, "上書き保存しました。", "a\r\n\x82\xA0\r\n"},
    };
    for (const Case& c : cases) {
        const QString path = Path("s.txt");
        WriteBytes(path, "old");
        Start(c.withPath ? QStringList{"Tokedit", path} : QStringList{"Tokedit"});
        TypeOver(U(c.text));
        boxes.Clear();
        Trigger("Action3");
        EXPECT_EQ(LastBox(), U(c.message)) << c.text;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.text;
    }
}

TEST_F(EditorTest, TextCp932CannotHoldIsNotWrittenAtAll) {
    const QString path = Make("s.txt", "old");
    Start({"Tokedit", path});
    Type("\xF0\x9F\x98\x80");
    Trigger("N1");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_TRUE(Modified());
}

TEST_F(EditorTest, SaveAsWritesTheChosenFileOrSaysItWasCancelled) {
    Start();
    Type("本文");
    dialogs.QueueAnswer(QString());
    Trigger("S1");
    EXPECT_EQ(LastBox(), U("テキストの保存はキャンセルされました。"));
    EXPECT_TRUE(Modified());

    const QString path = Path("as.txt");
    dialogs.QueueAnswer(path);
    Trigger("S1");
    EXPECT_EQ(ReadBytes(path), platform::ToCp932("本文\r\n"));
    EXPECT_EQ(form->FilePath, path);
    EXPECT_EQ(form->windowTitle(), "as.txt :  Tokeditor");
    EXPECT_FALSE(Modified());
}

TEST_F(EditorTest, NewTextOffersToSaveAndEmptiesTheEditor) {
    const QString path = Make("n.txt", "元");
    Start({"Tokedit", path});
    Type("追加");
    // Yes, then the save dialog cancelled: the edits are not thrown away.
    boxes.QueueAnswer(MsgResult::Yes);
    dialogs.QueueAnswer(QString());
    Trigger("N13");
    EXPECT_EQ(Text(), U("元追加"));

    boxes.QueueAnswer(MsgResult::No);
    Trigger("N13");
    EXPECT_EQ(LastBox(), U("テキストが編集されています\n保存してから新規作成しますか？"));
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(form->FilePath.isEmpty());
    EXPECT_EQ(Panel("StatusPanel5"), "");
    EXPECT_EQ(ReadBytes(path), platform::ToCp932("元"));
}

TEST_F(EditorTest, ClosingAModifiedTextAsksFirst) {
    Start();
    Type("未保存");
    boxes.QueueAnswer(MsgResult::Cancel);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(LastBox(), U("テキストが編集されています\n保存しますか"));
    boxes.QueueAnswer(MsgResult::Yes);
    dialogs.QueueAnswer(QString());
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    const QString path = Path("closed.txt");
    boxes.QueueAnswer(MsgResult::Yes);
    dialogs.QueueAnswer(path);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(ReadBytes(path), platform::ToCp932("未保存\r\n"));
}

// The usual keys of an editor: every menu item that acts names its key, the
// keys act from the edit box, and the separator is a separator.
TEST_F(EditorTest, MenusNameTheUsualKeysAndCtrlSSaves) {
    const QString path = Make("k.txt", "元");
    Start({"Tokedit", path});
    for (QAction* top : form->menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                EXPECT_TRUE(a->text().isEmpty());
                continue;
            }
            if (a->objectName() == "N2" || menu->objectName() == "V1") continue;
            EXPECT_FALSE(a->shortcut().isEmpty()) << a->text().toStdString();
        }
    }
    QAction* separator = form->findChild<QAction*>("N5");
    ASSERT_NE(separator, nullptr);
    EXPECT_TRUE(separator->isSeparator());
    for (const char* name : {"N3", "N14", "Action1"})
        EXPECT_FALSE(form->findChild<QAction*>(name)->shortcut().isEmpty()) << name;

    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Type("追記");
    boxes.Clear();
    ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_S, Qt::ControlModifier));
    EXPECT_EQ(LastBox(), U("上書き保存しました。"));
    EXPECT_EQ(ReadBytes(path), platform::ToCp932("元追記\r\n"));
}

// Line and column numbers of a long file stay whole in their panels.
TEST_F(EditorTest, SevenDigitLineNumbersFitTheirPanel) {
    Start();
    QLabel* line = form->findChild<QLabel*>("StatusPanel1");
    QLabel* column = form->findChild<QLabel*>("StatusPanel3");
    const QFontMetrics fm(line->font());
    // Put on the panels straight: the widest numbers they must hold, before any file has them.
    for (const char* digits : {"250000", "1234567"}) {
        line->setText(digits);
        EXPECT_GE(line->contentsRect().width(), fm.horizontalAdvance(U(digits))) << digits;
        column->setText(digits);
        EXPECT_GE(column->contentsRect().width(), fm.horizontalAdvance(U(digits))) << digits;
    }
    // A real file of 250,000 lines opened, the caret taken to its last one (ctrl+End).
    std::string text;
    for (int i = 0; i < 250000; ++i) text += "a\r\n";
    Start({"Tokedit", Make("long.txt", (text + "end").c_str())});
    ASSERT_TRUE(solvane::test::Press(form->Memo1));
    ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_End, Qt::ControlModifier));
    EXPECT_EQ(Panel("StatusPanel1"), "250001");
    EXPECT_EQ(Panel("StatusPanel3"), "4");
}

TEST_F(EditorTest, StatusBarShowsLineAndByteColumnOfTheCaret) {
    Start();
    Type("a\nbb\nあいう");
    ASSERT_TRUE(solvane::test::Press(form->Memo1->viewport(), QPoint(2, 2)));
    ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_Down));
    ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_Down));
    EXPECT_EQ(Panel("StatusPanel1"), "3");
    EXPECT_EQ(Panel("StatusPanel2"), U("行"));
    EXPECT_EQ(Panel("StatusPanel3"), "1");
    EXPECT_EQ(Panel("StatusPanel4"), U("桁"));
    ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_Right));
    EXPECT_EQ(Panel("StatusPanel3"), "3");

    // A mouse press at the start of the text.
    ASSERT_TRUE(solvane::test::Press(form->Memo1->viewport(), QPoint(2, 2)));
    EXPECT_EQ(Panel("StatusPanel1"), "1");
    EXPECT_EQ(Panel("StatusPanel3"), "1");
}

// With its translations in (as its start-up puts them), every dialog the editor opens reads
// Japanese: the question before opening, the save dialog and the box after cancelling it, the
// print and page set-up dialogs, the font and colour dialogs, and the edit's context menu.
TEST_F(EditorTest, EveryDialogItOpensHasNoEnglishText) {
    ASSERT_TRUE(platform::InstallJapanese());
    solvane::test::ForeignTexts() = solvane::test::DriverTexts();
    Start();
    Type("あいう");
    platform::SetMessageBoxHandler({});  // the real boxes and dialogs
    platform::SetFileDialogHandler({});
    const struct {
        const char* what;
        void (TForm1::*open)();
        int dialogs;
    } cases[] = {
        {"open, after the question whether to save first", &TForm1::O1Click, 1},
        {"save as, and the box after cancelling", &TForm1::S1Click, 2},
        {"print", &TForm1::P2Click, 1},
        {"printer set-up", &TForm1::N2Click, 1},
        {"font", &TForm1::N8Click, 1},
        {"background colour", &TForm1::C2Click, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int shown = 0;
        const QStringList english = solvane::test::EnglishTextsOfModal(
            [&] { (form.get()->*c.open)(); }, [&](QWidget*) { ++shown; });
        EXPECT_EQ(shown, c.dialogs);
        EXPECT_TRUE(english.isEmpty()) << english.join(" | ").toStdString();
    }
    std::unique_ptr<QMenu> menu(form->Memo1->createStandardContextMenu());
    const QStringList english = solvane::test::EnglishTexts(menu.get());
    EXPECT_TRUE(english.isEmpty()) << english.join(" | ").toStdString();
    form->Memo1->document()->setModified(false);
}

class PrintTest : public EditorTest {
protected:
    // Prints the text to a PDF; returns its page count, -1 if nothing was printed.
    int Print(int& linesPerPage) {
        const QString pdf = Path(("p" + std::to_string(++jobs) + ".pdf").c_str());
        calls = 0;
        TForm1::SetPrintDialogHandler([&](QPrinter& printer) {
            ++calls;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(QPageLayout::Portrait);
            const int h = printer.height();
            const int t = h / 20;
            const int lineH = QFontMetrics(QApplication::font(), &printer).height();
            linesPerPage = (h - 2 * t) / (lineH + 10);
            return true;
        });
        Trigger("P2");
        TForm1::SetPrintDialogHandler(nullptr);
        const std::string bytes = ReadBytes(pdf);
        if (bytes == "<missing>") return -1;
        static const QRegularExpression page("/Type\\s*/Page(?![s])");
        return static_cast<int>(
            QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).count(page));
    }
    int jobs = 0;
    int calls = 0;
};

TEST_F(PrintTest, PagesHoldAsManyLinesAsFitTheUsableHeight) {
    // Pick a font size at which the last line's gap of 10 no longer fits under
    // the usable height, so the page break is tested right at its edge.
    struct FontGuard {
        QFont saved = QApplication::font();
        ~FontGuard() { QApplication::setFont(saved); }
    } guard;
    const QFont& saved = guard.saved;
    {
        QPrinter probe(QPrinter::HighResolution);
        probe.setOutputFormat(QPrinter::PdfFormat);
        probe.setPageSize(QPageSize(QPageSize::A4));
        const int u = probe.height() - 2 * (probe.height() / 20);
        QFont f = saved;
        for (qreal pt = 8; pt < 40; pt += 0.25) {
            f.setPointSizeF(pt);
            const int h = QFontMetrics(f, &probe).height();
            if (u % (h + 10) >= h) break;
        }
        QApplication::setFont(f);
    }
    Start();
    int perPage = 0;
    Type("x");
    ASSERT_EQ(Print(perPage), 1);
    ASSERT_GT(perPage, 5);

    struct Case {
        int lines;
        int pages;
    };
    for (const Case c :
         {Case{perPage, 1}, Case{perPage + 1, 2}, Case{2 * perPage, 2}, Case{2 * perPage + 1, 3}}) {
        QStringList lines;
        for (int i = 0; i < c.lines; ++i) lines << U("行 %1 あいう").arg(i + 1);
        Start({"Tokedit",
               Make("lines.txt", lines.join(QStringLiteral("\r\n")).toUtf8().constData())});
        EXPECT_EQ(Print(perPage), c.pages) << c.lines << " lines";
    }
}

TEST_F(PrintTest, EmptyTextPrintsNothingAndAsksNothing) {
    Start();
    int perPage = 0;
    EXPECT_EQ(Print(perPage), -1);
    EXPECT_EQ(calls, 0);
}

TEST_F(EditorTest, VersionBoxShowsProductAndVersion) {
    Start();
    TAboutBox about(form.get());
    AboutBox = &about;
    QString title, product, version;
    // Read once the box is up (the menu's item is pressed after its menu opens).
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        title = box->windowTitle();
        product = box->ProductName->text();
        version = box->Version->text();
        EXPECT_TRUE(solvane::test::Press(box->OKButton));
    });
    poll.start();
    Trigger("N9");
    poll.stop();
    AboutBox = nullptr;
    EXPECT_EQ(title, U("バージョン情報"));
    EXPECT_EQ(product, "Tokeditor");
    EXPECT_EQ(version, "Version 2.05");
}

// ED40 and FA5C are one character, as are 8790 and 81E0; a bare CR is a line end.
TEST_F(EditorTest, UneditedFileIsSavedByteForByteAndAnEditThatChangesBytesAsksFirst) {
    const std::string bytes =
        "\xED\x40\r\n\x87\x90"
        "a\rb\nc";
    const QString path = Path("dup.txt");
    WriteBytes(path, bytes);
    Start({"Tokedit", path});
    ASSERT_EQ(Text(), U("\xE7\xBA\x8A\n\xE2\x89\x92"
                        "a\nb\nc"));
    Trigger("Action3");
    EXPECT_EQ(LastBox(), U("上書き保存しました。"));
    EXPECT_EQ(ReadBytes(path), bytes);
    dialogs.QueueAnswer(Path("copy.txt"));
    Trigger("S1");
    EXPECT_EQ(ReadBytes(Path("copy.txt")), bytes);
    EXPECT_EQ(form->FilePath, Path("copy.txt"));
    const QString copy = Path("copy.txt");

    Type("d");
    boxes.QueueAnswer(platform::MsgResult::No);
    const size_t before = boxes.Count();
    Trigger("Action3");
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_TRUE(boxes.Last().text.contains(U("重複コード"))) << boxes.Last().text.toStdString();
    EXPECT_EQ(ReadBytes(copy), bytes) << "No leaves the file alone";
    EXPECT_TRUE(Modified());

    boxes.QueueAnswer(platform::MsgResult::Yes);
    Trigger("Action3");
    EXPECT_EQ(ReadBytes(copy),
              "\xFA\x5C\r\n\x81\xE0"
              "a\r\nb\r\nc"
              "d\r\n");
    EXPECT_EQ(LastBox(), U("上書き保存しました。"));
    Type("e");
    const size_t quiet = boxes.Count();
    Trigger("Action3");
    EXPECT_EQ(boxes.Count(), quiet + 1) << "nothing left to change: no question";
}

TEST(SaveChanges, FindsDuplicateCodesAndBareCrsOnly) {
    const struct {
        const char* bytes;
        bool changes;
    } cases[] = {
        {"abc\r\n", false},      {"abc", false},
        {"a\nb\n", false},       {"a\rb", true},
        {"a\r", true},           {"\xED\x40", true},
        {"\xFA\x5C", false},     {"\x87\x90", true},
        {"\x81\xE0\r\n", false}, {"\x82\xA0\x82\xA2", false},
        {"\xEE\xEF", true},  // NEC-selected IBM row: small roman one, whose own code is FA40
    };
    for (const auto& c : cases) EXPECT_EQ(HasBytesASaveChanges(c.bytes), c.changes) << c.bytes;
}

TEST_F(EditorTest, SaveAsAsksBeforeReplacingTheFileTheTypedNameBecomes) {
    const QString existing = Make("x.txt", "元の内容\r\n");
    Start();
    Type("新しい文");
    platform::SetFileDialogHandler({});  // the real dialog
    auto run = solvane::test::DriveNextSaveDialog(Path("x"));
    Trigger("S1");
    EXPECT_TRUE(run->dialogSeen);
    EXPECT_TRUE(run->question.contains("x.txt")) << run->question.toStdString();
    EXPECT_EQ(ReadBytes(existing), platform::ToCp932("元の内容\r\n"));
    EXPECT_FALSE(QFile::exists(Path("x")));
    EXPECT_EQ(LastBox(), U("テキストの保存はキャンセルされました。"));

    run = solvane::test::DriveNextSaveDialog(Path("x"), QMessageBox::Yes);
    Trigger("S1");
    EXPECT_EQ(form->FilePath, existing);
    EXPECT_EQ(ReadBytes(existing), platform::ToCp932("新しい文\r\n"));
}

// A file of 5 MB and 1,200,000 lines goes into the edit box while the window
// keeps painting: the loop turns while the file is read and between steps,
// the status bar tells how far it has come, and a close asked for meanwhile
// waits for the whole text.
TEST_F(EditorTest, ALargeFileLoadsWhileTheWindowPaintsAndTellsHowFar) {
    constexpr int kLines = 1200000;
    std::string bytes;
    bytes.reserve(5500000);
    const std::string kanji = platform::ToCp932("漢字");
    for (int i = 0; i < kLines; ++i) bytes += (i % 10 == 9 ? kanji : std::string("ab")) + "\r\n";
    ASSERT_GE(bytes.size(), 5000000u);
    const QString path = Path("large.txt");
    WriteBytes(path, bytes);
    Start();

    struct Seen {
        int ticks = 0;
        int ticksWhileRead = 0;  // before any text went in: the file read and decoded
        int paints = 0;
        QStringList progress;
        bool closedWhileLoading = false;
    } seen;
    class PaintCounter : public QObject {
    public:
        PaintCounter(Seen& s, const TForm1* f) : s_(s), f_(f) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && f_->IsLoading()) ++s_.paints;
            return false;
        }
        Seen& s_;
        const TForm1* f_;
    } counter(seen, form.get());
    form->Memo1->viewport()->installEventFilter(&counter);
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!form->IsLoading()) return;
        ++seen.ticks;
        if (form->Memo1->document()->isEmpty()) ++seen.ticksWhileRead;
        const QString message = form->statusBar()->currentMessage();
        if (seen.progress.isEmpty() || seen.progress.back() != message) seen.progress << message;
        if (!seen.closedWhileLoading) {
            seen.closedWhileLoading = true;
            form->close();
            EXPECT_TRUE(form->isVisible()) << "the close waits for the whole text";
        }
    });
    tick.start();
    Drop({path});
    tick.stop();
    form->Memo1->viewport()->removeEventFilter(&counter);

    EXPECT_FALSE(form->IsLoading());
    EXPECT_GT(seen.ticks, 10);
    EXPECT_GT(seen.ticksWhileRead, 0) << "the loop turns while the file is read and decoded";
    EXPECT_GT(seen.paints, 0);
    ASSERT_GT(seen.progress.size(), 10);
    EXPECT_TRUE(seen.progress.front().startsWith(U("読み込み中")))
        << seen.progress.front().toStdString();
    EXPECT_TRUE(seen.progress.back().contains(QStringLiteral("1,200,000 / 1,200,000")))
        << seen.progress.back().toStdString();
    EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(form->Memo1->document()->blockCount(), kLines + 1);  // after the last line end
    EXPECT_EQ(form->Memo1->toPlainText(), form->LoadedText);
    EXPECT_FALSE(Modified());
    EXPECT_FALSE(form->Memo1->document()->isUndoAvailable()) << "loading is no edit";
    EXPECT_FALSE(form->Memo1->isReadOnly());
    // the close asked for during the load comes now, and asks nothing: nothing was edited
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(boxes.Count(), 0u);
}
