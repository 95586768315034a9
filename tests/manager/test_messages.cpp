/*
 * Checks the message table and the boxes built from it. The table is walked up to its end marker
 * to pin its size, its ids and the number of each kind. Then texts are looked up by id, single
 * messages are shown, and several failures are joined into one box. A recorder stands in for the
 * real message box, so answers are queued before a message is shown and the box's contents are
 * read back afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "manager/shell/_datamodulemsg.h"
#include "platform/MessageBox.h"

using namespace manager;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

TEST(MessageCatalogue, HoldsEveryKindInOrderEndingWithEof) {
    std::map<char, int> kinds;
    std::set<std::string> ids;
    int n = 0;
    const MessageEntry* e = MessageCatalogue;
    for (; std::string(e->Id) != "EOF"; ++e, ++n) {
        ++kinds[e->Id[0]];
        EXPECT_TRUE(ids.insert(e->Id).second) << "duplicate " << e->Id;
        EXPECT_EQ(std::string(e->Id).size(), 4u);
    }
    EXPECT_EQ(n, 80);
    EXPECT_EQ(kinds['E'], 68);
    EXPECT_EQ(kinds['Q'], 9);
    EXPECT_EQ(kinds['S'], 1);
    EXPECT_EQ(kinds['I'], 2);
    EXPECT_STREQ(MessageCatalogue[0].Id, "E001");
    EXPECT_STREQ(MessageCatalogue[79].Id, "I012");
}

// An id that matches no message comes back unchanged as the text, so a wrong id shows up on screen
// instead of an empty box.
TEST(MessageCatalogue, LooksUpExactIds) {
    TDataModuleMsg msg;
    EXPECT_EQ(msg.MessageText("S001"),
              "同一ユーザーが登録済みです。ユーザーデータを上書きしますか？\n\n"
              "「いいえ」を選択すると新規ユーザーとして登録します。\n");
    EXPECT_EQ(msg.MessageText("E087"), "データベースサーバーに接続できませんでした。");
    EXPECT_EQ(msg.MessageText("E070"), "「繰返し条件」は１００点までの値を入力してください。");
    EXPECT_EQ(msg.MessageText("e002"), "e002");  // ids are case-sensitive
    EXPECT_EQ(msg.MessageText("EOF"), "EOF");    // the terminator is not a message
    EXPECT_EQ(msg.MessageText(""), "");
}

TEST(MessageCatalogue, BoxKindFollowsTheFirstLetter) {
    TDataModuleMsg msg;
    struct Case {
        const char* id;
        MsgResult answer;
        MsgIcon icon;
        MsgButtons buttons;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"Q013", MsgResult::Yes, MsgIcon::Question, MsgButtons::YesNo, mrYes,
         "削除処理を行います。よろしいですか？"},
        {"Q001", MsgResult::No, MsgIcon::Question, MsgButtons::YesNo, mrNo,
         "ソフトウェアを終了します。よろしいですか？"},
        {"S001", MsgResult::Cancel, MsgIcon::Question, MsgButtons::YesNoCancel, mrCancel, nullptr},
        {"S001", MsgResult::No, MsgIcon::Question, MsgButtons::YesNoCancel, mrNo, nullptr},
        {"I011", MsgResult::Ok, MsgIcon::Information, MsgButtons::Ok, mrOk, "処理が完了しました。"},
        {"E002", MsgResult::Ok, MsgIcon::Error, MsgButtons::Ok, mrOk,
         "データベースエラーが発生しました。"},
        {"X999", MsgResult::Ok, MsgIcon::Error, MsgButtons::Ok, mrOk, "X999"},
        {"Q999", MsgResult::No, MsgIcon::Question, MsgButtons::YesNo, mrNo, "Q999"},
        {"", MsgResult::Ok, MsgIcon::Error, MsgButtons::Ok, mrOk, ""},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps the count at one and leaves no queued answer for the
        // next.
        platform::ScopedMessageBoxRecorder rec;
        rec.QueueAnswer(c.answer);
        EXPECT_EQ(msg.ShowMsg(c.id), c.result) << c.id;
        ASSERT_EQ(rec.Count(), 1u);
        EXPECT_EQ(rec.Last().caption, QStringLiteral("ソルヴァーネ"));
        EXPECT_EQ(rec.Last().icon, c.icon) << c.id;
        EXPECT_EQ(rec.Last().buttons, c.buttons) << c.id;
        // A null text marks a case that checks only the box and its result.
        if (c.text) {
            EXPECT_EQ(rec.Last().text.toStdString(), c.text) << c.id;
        }
    }
}

TEST(MessageCatalogue, CompositeValidationMessageShowsEveryFailureInOneErrorBox) {
    TDataModuleMsg msg;
    platform::ScopedMessageBoxRecorder rec;
    // No failures means true and no box, so a caller can go on without asking first.
    EXPECT_TRUE(msg.ShowValidation({}));
    EXPECT_EQ(rec.Count(), 0u);
    // Each id becomes one bulleted line, in the order given, between a fixed heading and a closing
    // line.
    EXPECT_FALSE(msg.ShowValidation({"E021", "E085"}));
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text.toStdString(),
              "以下のエラーが発生しました。\n\n"
              "  - 「氏名カナ（姓）」は必須入力です。\n"
              "  - 「サーバー名」は必須入力です。\n"
              "\n該当項目を修正してください。");
    EXPECT_EQ(rec.Last().icon, MsgIcon::Error);
    EXPECT_EQ(rec.Last().buttons, MsgButtons::Ok);
}
