// Double-byte-aware find and replace: the byte rules alone, then the find and
// replace dialogs and the action-bar buttons clicked on a real window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "tests/support/PersonInput.h"
#include "texteditor/Main.h"

using namespace tokedit;
using platform::MsgResult;

namespace {

// Literals here are UTF-8, while the code under test works on CP932 bytes, so both the input and
// the expected bytes pass through this.
std::string Cp(const char* utf8) { return platform::ToCp932(utf8); }

}  // namespace

TEST(ByteRules, KindsComeFromTheFirstByteAndFoldingTouchesOnlyCapitals) {
    // Four characters make six bytes. The half-width ｱ is one byte although its high bit is set,
    // so the high bit alone does not mean a lead byte.
    const std::vector<ByteKind> kinds = ByteKinds(Cp("アAｱ亜"));
    const std::vector<ByteKind> want = {ByteKind::Lead,   ByteKind::Trail, ByteKind::Single,
                                        ByteKind::Single, ByteKind::Lead,  ByteKind::Trail};
    EXPECT_EQ(kinds, want);
    // ア is 83 41: its trail byte is half of the kana and stays as it is.
    EXPECT_EQ(FoldCase(Cp("アAbZ[")), std::string("\x83\x41"
                                                  "abz["));
    // Full-width Ａ is a two-byte character and is not folded to ａ; the plain A between the two
    // kana-width forms is.
    EXPECT_EQ(FoldCase(Cp("ＡAｱ")), Cp("Ａaｱ"));
}

TEST(ByteRules, ByteTextMapsEveryByteToItsCharacter) {
    // a(1) ア(2) an emoji CP932 cannot hold (one stand-in byte, two UTF-16 units) b(1)
    const CByteText bt(
        QString::fromUtf8("aア\xF0\x9F\x98\x80"
                          "b"));
    ASSERT_EQ(bt.Size(), 5);
    EXPECT_EQ(bt.Bytes().substr(0, 3), Cp("aア"));
    EXPECT_EQ(static_cast<unsigned char>(bt.Bytes()[3]), 0xFF);
    // Pairs of byte offset and expected Qt position. Byte 3 is position 2 because ア takes two
    // bytes but one unit; byte 4 is position 4 because the emoji takes one byte but two units.
    // Offsets outside the text are clamped to its ends, so 99 gives 5 and -1 gives 0.
    const int want[][2] = {{0, 0}, {1, 1}, {3, 2}, {4, 4}, {5, 5}, {99, 5}, {-1, 0}};
    for (const auto& w : want) EXPECT_EQ(bt.QtPos(w[0]), w[1]) << "byte " << w[0];
}

TEST(ByteRules, SearchStepAcceptsOnlyHitsOnWholeCharacters) {
    struct Case {
        const char* text;
        const char* pattern;  // as typed
        bool matchCase;
        std::vector<int32_t> ends;  // Offset after each accepted step
    };
    // In アA the bytes are 83 41 41. The 41 at byte 1 is a trail byte and is passed over, so the
    // accepted hit is byte 2 and the offset ends at 3. An empty pattern must report no hit: one
    // that succeeded without moving the offset would keep the loop below running forever.
    const Case cases[] = {
        {"アA", "A", true, {3}},
        {"アA", "A", false, {3}},
        {"xAbyab", "ab", false, {3, 6}},
        {"xAbyab", "ab", true, {6}},
        {"xAbyab", "AB", false, {3, 6}},
        // 翠演陰 is 90 89 | 89 89 | 89 41: the first 89 89 straddles two characters,
        // and the real 演 overlaps it.
        {"翠演陰", "演", true, {4}},
        {"翠演陰", "A", false, {}},
        // ヂ is 83 61, ア 83 41: without match case they still differ.
        {"ヂア", "ア", false, {4}},
        {"ヂ", "ア", false, {}},
        {"ア", "ヂ", false, {}},
        {"abc", "", true, {}},
    };
    for (const Case& c : cases) {
        CWorkText work;
        work.Load(Cp(c.text));
        // Without match case the pattern is folded before it is handed to SearchStep, which is why
        // AB finds both Ab and ab.
        const std::string pattern = c.matchCase ? Cp(c.pattern) : FoldCase(Cp(c.pattern));
        int32_t offset = 0;
        std::vector<int32_t> ends;
        while (work.SearchStep(pattern, c.matchCase, offset)) ends.push_back(offset);
        EXPECT_EQ(ends, c.ends) << c.text << " / " << c.pattern;
        // The step that fails must leave Rest() where the last accepted hit ended, or at the whole
        // text if there was none.
        EXPECT_EQ(work.Rest(), Cp(c.text).substr(ends.empty() ? 0 : ends.back()));
    }
}

// Drives the real form through its actions and dialogs while a recorder collects the message boxes
// and supplies queued answers. A failed ASSERT inside a helper leaves that helper alone; the test
// body goes on.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(QStringList{"Tokedit"});
        form->show();
        QApplication::processEvents();
    }

    void SetText(const char* utf8) {
        form->Memo1->setPlainText(QString::fromUtf8(utf8));
        // Starts the document unmodified, so a later isModified() check shows what the search or
        // replace did and not this setup.
        form->Memo1->document()->setModified(false);
    }
    QString Text() const { return form->Memo1->toPlainText(); }

    void Trigger(const char* name) {
        QAction* a = form->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // What was in a field is selected and typed over, as a person does.
    static void Retype(QLineEdit* edit, const char* utf8) {
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(solvane::test::Press(edit));
        ASSERT_TRUE(solvane::test::Key(edit, Qt::Key_A, Qt::ControlModifier));
        ASSERT_TRUE(solvane::test::Key(edit, Qt::Key_Delete));
        ASSERT_TRUE(solvane::test::TypeKeys(edit, QString::fromUtf8(utf8)));
    }
    void Fill(TFindDialog* dialog, const char* pattern, bool matchCase,
              const char* repl = nullptr) {
        // The dialog and its fields outlive one search, so it is opened just when hidden, and the
        // check box is clicked just when its state differs from the wanted one. A null repl leaves
        // the replace field alone, as the find dialog needs.
        if (!dialog->isVisible()) dialog->Execute();
        Retype(dialog->findChild<QLineEdit*>("EditFind"), pattern);
        auto* check = dialog->findChild<QCheckBox*>("CheckMatchCase");
        ASSERT_NE(check, nullptr);
        if (check->isChecked() != matchCase) ASSERT_TRUE(solvane::test::Press(check));
        ASSERT_EQ(check->isChecked(), matchCase);
        if (repl) Retype(dialog->findChild<QLineEdit*>("EditReplace"), repl);
    }
    // Shows the dialog again (as it stays on screen or is brought back) and clicks.
    void Click(TFindDialog* dialog, const char* button) {
        if (!dialog->isVisible()) dialog->Execute();
        QPushButton* b = dialog->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        // A click on a disabled button does nothing, which would look like a search without
        // effect; this tells the two apart.
        ASSERT_TRUE(b->isEnabled()) << button;
        ASSERT_TRUE(solvane::test::Press(b)) << button;
    }
    void Find(const char* pattern, bool matchCase) {
        Trigger("N3");
        Fill(form->FindDialog1, pattern, matchCase);
        Click(form->FindDialog1, "ButtonFindNext");
    }
    // Fills in the fields but presses no button, so a test can choose to replace before it has
    // searched.
    void OpenReplace(const char* pattern, const char* repl, bool matchCase = false) {
        Trigger("N14");
        Fill(form->ReplaceDialog1, pattern, matchCase, repl);
    }

    QString Selected() const { return form->Memo1->textCursor().selectedText(); }
    // Selection start counted in CP932 bytes.
    int SelStart() const {
        const QTextCursor c = form->Memo1->textCursor();
        // Cuts the text at Qt's selection start and measures the part before it. For 亜 in
        // 一行目\n二行目の亜 the Qt position is 8, and the bytes are 6 + 1 + 8 = 15.
        return CByteText(Text().left(c.selectionStart())).Size();
    }
    // An empty string stands for no box at all, so a comparison fails plainly instead of reading
    // the last entry of an empty list.
    QString LastBox() const { return boxes.Count() ? boxes.Last().text : QString(); }

    // Declared before the form, so it is in place when the form is built and is destroyed after
    // it.
    platform::ScopedMessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(SearchTest, FindDialogSelectsOnlyWholeCharacters) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matchCase;
        const char* selected;
        int start;
    };
    // The last column is the first byte of the hit, not the offset after it: Ab in xAbyab starts
    // at 1, and with match case the first hit is ab at 4.
    const Case cases[] = {
        {"アA", "A", false, "A", 2},      {"アA", "A", true, "A", 2},
        {"xAbyab", "ab", false, "Ab", 1}, {"xAbyab", "ab", true, "ab", 4},
        {"翠演陰", "演", false, "演", 2}, {"一行目\n二行目の亜", "亜", false, "亜", 15},
        {"ヂア", "ア", false, "ア", 2},
    };
    for (const Case& c : cases) {
        SetText(c.text);
        boxes.Clear();
        Find(c.pattern, c.matchCase);
        EXPECT_EQ(Selected(), QString::fromUtf8(c.selected)) << c.text;
        EXPECT_EQ(SelStart(), c.start) << c.text;
        EXPECT_EQ(boxes.Count(), 0u) << c.text;
        // A hit closes the dialog without a message.
        EXPECT_FALSE(form->FindDialog1->isVisible());
    }
}

// The status bar names the caret's line after a find or a replace, not the
// line of the last key or click.
TEST_F(SearchTest, TheStatusBarFollowsTheHitOfAFindAndOfAReplace) {
    SetText("一行目\n二行目\nxyz の三行目\n四行目 xyz");
    auto panel = [this](const char* name) { return form->findChild<QLabel*>(name)->text(); };
    Find("xyz", true);
    EXPECT_EQ(panel("StatusPanel1"), "3");
    EXPECT_EQ(panel("StatusPanel3"), "4");  // the caret after the hit, in bytes
    Trigger("Action1");
    EXPECT_EQ(panel("StatusPanel1"), "4");
    // 四行目 is six bytes, the space one and xyz three. The caret stands after ten bytes and columns
    // count from 1, hence 11.
    EXPECT_EQ(panel("StatusPanel3"), "11");
}

TEST_F(SearchTest, FindNextWalksToTheEndAndThenAsksForConditions) {
    SetText("xAbyab");
    Find("ab", false);
    EXPECT_EQ(Selected(), "Ab");
    Trigger("Action1");
    EXPECT_EQ(Selected(), "ab");
    EXPECT_EQ(SelStart(), 4);
    EXPECT_EQ(boxes.Count(), 0u);
    // No hit is left after byte 6. The search ends and resets Offset instead of wrapping to the
    // top, so the next press asks for conditions and does not find Ab again.
    Trigger("Action1");
    EXPECT_EQ(LastBox(), "検索が終了しました");
    EXPECT_EQ(form->Offset, 0);
    Trigger("Action1");
    EXPECT_EQ(LastBox(), "上段の「検索」で検索条件を設定してください。");
    EXPECT_EQ(Text(), "xAbyab");
}

TEST_F(SearchTest, NotFoundFromTheDialogEndsTheSearch) {
    SetText("abc");
    Find("z", false);
    EXPECT_EQ(LastBox(), "検索が終了しました");
    EXPECT_EQ(form->Offset, 0);
    // A search without a hit uses up none of the text.
    EXPECT_EQ(form->WorkText.Rest(), "abc");
}

TEST_F(SearchTest, ReplaceBeforeAnySearchChangesNothing) {
    SetText("abab");
    OpenReplace("b", "X");
    Click(form->ReplaceDialog1, "ButtonReplace");
    EXPECT_EQ(LastBox(), "１つ目はダイアローグ中で検索してください。");
    EXPECT_EQ(Text(), "abab");
    // With no hit to replace the dialog stays open, so the user can search from it straight away.
    EXPECT_TRUE(form->ReplaceDialog1->isVisible());
}

TEST_F(SearchTest, ReplaceAllReplacesWholeCharactersOnlyInOneUndoStep) {
    SetText("アAaAア");
    OpenReplace("a", "xyz");
    // The question is raised during the click, so its answer has to be queued beforehand.
    boxes.QueueAnswer(MsgResult::Ok);
    Click(form->ReplaceDialog1, "ButtonReplaceAll");
    // The three single-byte letters become xyz; both ア survive although their trail byte 41 equals
    // the letter A.
    EXPECT_EQ(Text(), "アxyzxyzxyzア");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "正しい動作は保証しません。\n全置換しますか?");
    EXPECT_EQ(boxes.Boxes()[1].text, "置換が全て終了しました");
    EXPECT_TRUE(form->ReplaceDialog1->isVisible());

    // Nothing is left to replace: neither replace button may touch the text now.
    boxes.Clear();
    Click(form->ReplaceDialog1, "ButtonReplace");
    EXPECT_EQ(LastBox(), "１つ目はダイアローグ中で検索してください。");
    Trigger("Action2");
    EXPECT_EQ(Text(), "アxyzxyzxyzア");

    // A single undo takes back the three replacements together.
    Trigger("U1");
    EXPECT_EQ(Text(), "アAaAア");
}

TEST_F(SearchTest, ReplaceAllCancelledChangesNothingAndSaysNothingMore) {
    SetText("abab");
    OpenReplace("b", "X");
    boxes.QueueAnswer(MsgResult::Cancel);
    Click(form->ReplaceDialog1, "ButtonReplaceAll");
    EXPECT_EQ(Text(), "abab");
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(form->Memo1->document()->isModified());
}

TEST_F(SearchTest, LongerReplacementMovesLaterSelectionsAcrossDialogAndActionBar) {
    // A two-byte hit replaced by five bytes: every later hit is three bytes on,
    // whether the dialog's replace or the action bar did the replacing.
    SetText("あxあxあ");
    OpenReplace("あ", "12345");
    Click(form->ReplaceDialog1, "ButtonFindNext");
    EXPECT_EQ(SelStart(), 0);
    EXPECT_EQ(Selected(), "あ");

    Click(form->ReplaceDialog1, "ButtonReplace");
    EXPECT_EQ(LastBox(), "置換しました");
    EXPECT_EQ(Text(), "12345xあxあ");
    // The second あ was at byte 3 and moves by 5 - 2 = 3 to byte 6. The dialog's replace also goes
    // on to select this next hit.
    EXPECT_EQ(SelStart(), 6);
    EXPECT_EQ(Selected(), "あ");
    EXPECT_FALSE(form->ReplaceDialog1->isVisible());

    boxes.QueueAnswer(MsgResult::Ok);
    Trigger("Action2");
    EXPECT_EQ(Text(), "12345x12345xあ");
    // The third あ was at byte 6 and two replacements now stand before it: 6 + 2 * 3 = 12.
    EXPECT_EQ(SelStart(), 12);
    EXPECT_EQ(Selected(), "あ");

    boxes.QueueAnswer(MsgResult::Ok);
    Trigger("Action2");
    EXPECT_EQ(Text(), "12345x12345x12345");
    // With no hit left, the message that the search has ended follows the question about the
    // replacement.
    EXPECT_EQ(LastBox(), "検索が終了しました");
    EXPECT_EQ(form->Offset, 0);
}

TEST_F(SearchTest, ReplaceAndFindCancelledPutsTheHitBack) {
    SetText("abab");
    OpenReplace("b", "XYZ");
    Click(form->ReplaceDialog1, "ButtonFindNext");
    boxes.Clear();
    boxes.QueueAnswer(MsgResult::Cancel);
    Trigger("Action2");
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "置換しました。このままでよろしいか？\nそれとも置換をキャンセルしますか？");
    EXPECT_EQ(Text(), "abab");
    // The search still moves on to the second b. It is at byte 3 because the text is abab again;
    // had XYZ stayed, the shift would put it at 5.
    EXPECT_EQ(SelStart(), 3);
    EXPECT_EQ(Selected(), "b");
}

TEST_F(SearchTest, ReplaceAndFindNeedsAReplaceSearch) {
    SetText("abab");
    Trigger("Action2");
    EXPECT_EQ(LastBox(),
              "上段の「置換」で検索・置換条件を設定し\nダイアローグ中でまず検索してください。");
    Find("b", false);
    Trigger("Action2");
    // There is a current hit now, but it came from the find dialog, which gives no replacement
    // text, so the message differs from the first one.
    EXPECT_EQ(LastBox(), "上段の「置換」で検索・置換条件を設定してください。");
    EXPECT_EQ(Text(), "abab");
}

TEST_F(SearchTest, DialogReplaceKeepsIgnoringCaseForTheNextHit) {
    SetText("ab AB ab");
    OpenReplace("ab", "x");
    Click(form->ReplaceDialog1, "ButtonFindNext");
    Click(form->ReplaceDialog1, "ButtonReplace");
    EXPECT_EQ(Text(), "x AB ab");
    EXPECT_EQ(Selected(), "AB");
    // The next hit is AB at byte 2. Had the replace lost the ignore-case setting, the lowercase ab
    // at byte 5 would be selected.
    EXPECT_EQ(SelStart(), 2);
}

TEST_F(SearchTest, EditingTheTextEndsTheSearchInsteadOfReplacingTheWrongBytes) {
    SetText("ab ab");
    OpenReplace("b", "Q");
    Click(form->ReplaceDialog1, "ButtonFindNext");
    ASSERT_EQ(SelStart(), 1);
    // The user types at the start; the stored positions no longer hold.
    ASSERT_TRUE(solvane::test::Press(form->Memo1));
    // Moving the caret to the start also drops the selection, so zz is inserted before the hit and
    // does not overwrite it.
    ASSERT_TRUE(solvane::test::Key(form->Memo1, Qt::Key_Home, Qt::ControlModifier));
    ASSERT_TRUE(solvane::test::TypeKeys(form->Memo1, QStringLiteral("zz")));
    ASSERT_EQ(Text(), "zzab ab");
    boxes.Clear();
    Trigger("Action2");
    EXPECT_EQ(Text(), "zzab ab");
    EXPECT_EQ(LastBox(),
              "上段の「置換」で検索・置換条件を設定し\nダイアローグ中でまず検索してください。");
    // A new search sees the edited text.
    Click(form->ReplaceDialog1, "ButtonFindNext");
    EXPECT_EQ(SelStart(), 3);
}

TEST_F(SearchTest, PatternCp932CannotHoldIsRefusedClearly) {
    SetText("abc");
    Find("\xF0\x9F\x98\x80", false);
    // Exactly one box: the refusal takes the place of the search, and no message about its end
    // follows.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
    EXPECT_EQ(Text(), "abc");
}
