/*
 * Turns message ids into texts and modal boxes for the manager's screens. ShowMsg looks its
 * argument up in the catalogue through MessageText and picks the box from the argument's first
 * byte, so it takes both ids and finished sentences. The validation, CP932 and file error reports
 * build their text first and pass it through ShowMsg. Msg gives access to the object, which holds
 * no data of its own, so the calls need no order.
 */
#include "manager/shell/_datamodulemsg.h"

#include <QString>

#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace manager {

// MessageText scans this table from the top and takes the first match, so a repeated id would hide
// the later entry. New entries must stand before "EOF": the scan has no other end and would run
// past the array without it.
const MessageEntry MessageCatalogue[] = {
    {"E001", "システムエラーが発生しました。"},
    {"E002", "データベースエラーが発生しました。"},
    {"E003", "ログインできません。ユーザー名パスワードを確認してください。"},
    {"E011", "「施設コード」は必須入力です。"},
    {"E012", "「施設名」は必須入力です。"},
    {"E013", "「郵便番号」が不正です。"},
    {"E014", "「県名」は必須入力です。"},
    {"E015", "「住所１」は必須入力です。"},
    {"E021", "「氏名カナ（姓）」は必須入力です。"},
    {"E022", "「氏名カナ（名）」は必須入力です。"},
    {"E023", "「氏名（姓）」は必須入力です。"},
    {"E024", "「氏名（名）」は必須入力です。"},
    {"E025", "「性別」は必須入力です。"},
    {"E026", "「生年月日」が不正です。"},
    {"E027", "「最終学歴」は必須入力です。"},
    {"E028", "「利き手」は必須入力です。"},
    {"E029", "「所属施設」は必須入力です。"},
    {"E030", "「ログインID」は必須入力です。"},
    {"E031", "「パスワード」は必須入力です。"},
    {"E032", "「パスワード」と「確認パスワード」が一致しません。"},
    {"E033", "「権限」が設定されていません。"},
    {"E034", "入力した「ログインID」は既に利用されています。別のIDを指定してください。"},
    {"E041", "「現パスワード」が一致しません。"},
    {"E051", "「名称」は必須入力です。"},
    {"E052", "「並び順」は必須入力です。"},
    {"E053", "「説明」は必須入力です。"},
    {"E054", "「トレーニング」が設定されていません。"},
    {"E055", "使用中のトレーニングが既に5件登録されています。"},
    {"E061", "「トレーニング」が選択されていません。"},
    {"E062", "「種類１」が選択されていません。"},
    {"E063", "「種類２」が選択されていません。"},
    {"E064", "「難易度」が選択されていません。"},
    {"E065", "「速度」が選択されていません。"},
    {"E066", "「問題数」が選択されていません。"},
    {"E067", "「問題数」は必須入力です。"},
    {"E068", "「問題数」の範囲が不正です。"},
    {"E069", "「繰返し条件」は必須入力です。"},
    {"E070", "「繰返し条件」は１００点までの値を入力してください。"},
    {"E071", "「繰返し時増加レベル」が入力されていません。"},
    {"E072", "「繰返し時増加レベル」の範囲が不正です。"},
    {"E073", "「繰返し時増加速度」が入力されていません。"},
    {"E074", "「繰返し時増加速度」の範囲が不正です。"},
    {"E075", "「繰返し回数」が入力されていません。"},
    {"E076", "「繰返し回数」は１回から１０回までの値を入力してください。"},
    {"E077", "画像データのサイズが大きすぎます。"},
    {"E078", "「結果点数」は必須入力です。"},
    {"E079", "「結果点数」が不正です。"},
    {"E080", "「題名」は必須入力です。"},
    {"E081", "「作者」は必須入力です。"},
    {"E082", "「概要」は必須入力です。"},
    {"E083", "「音読文章データ」が設定されていません。"},
    {"E084", "トレーナーまたはユーザーが登録されています。削除できません。"},
    {"E085", "「サーバー名」は必須入力です。"},
    {"E086", "「題名カナ」は必須入力です。"},
    {"E087", "データベースサーバーに接続できませんでした。"},
    {"E088", "施設が既に10件登録されています。"},
    {"E089", "トレーナーが既に100名登録されています。"},
    {"E090", "ユーザーが既に1000名登録されています。"},
    {"E091", "「MMSE」の点数は必須入力です。"},
    {"E092", "「HDS-R」の点数は必須入力です。"},
    {"E093", "「かなひろい」の点数は必須入力です。"},
    {"E094", "「MMSE」の点数範囲が不正です。"},
    {"E095", "「HDS-R」の点数範囲が不正です。"},
    {"E096", "「かなひろい」の点数範囲が不正です。"},
    {"E097", "「読書文章データ」が設定されていません。"},
    {"E098", "「認知症試験」の点数は必須入力です。"},
    {"E099", "「認知症試験」の点数範囲が不正です。"},
    {"E100", "試験名は必須入力です。"},
    {"Q001", "ソフトウェアを終了します。よろしいですか？"},
    {"Q002", "ログアウトします。よろしいですか？"},
    {"Q011", "新規登録処理を行います。よろしいですか？"},
    {"Q012", "登録処理を行います。よろしいですか？"},
    {"Q013", "削除処理を行います。よろしいですか？"},
    {"Q021", "写真を削除してもよろしいですか？"},
    {"Q041", "パスワードを変更してもよろしいですか？"},
    {"Q051", "指紋データを削除します。よろしいですか？"},
    {"Q061", "印刷を開始します。よろしいですか？"},
    {"S001",
     "同一ユーザーが登録済みです。ユーザーデータを上書きしますか？\n\n「いいえ」を選択すると新規ユ"
     "ーザーとして登録します。\n"},
    {"I011", "処理が完了しました。"},
    {"I012", "パスワードが変更されました。"},
    {"EOF", ""},
};

TDataModuleMsg* DataModuleMsg = nullptr;

// The pointer is tested on each call, so callers move from the fallback to the shared instance as
// soon as that is set. The fallback is built on the first call.
TDataModuleMsg& Msg() {
    static TDataModuleMsg fallback;
    return DataModuleMsg ? *DataModuleMsg : fallback;
}

std::string TDataModuleMsg::MessageText(std::string_view id) const {
    for (const MessageEntry* e = MessageCatalogue; std::string_view(e->Id) != "EOF"; ++e)
        if (id == e->Id) return e->Text;
    // Handing back an unknown id is what lets ShowMsg display a sentence composed by the caller.
    return std::string(id);
}

// The text begins with a Japanese character, so ShowMsg finds no I, Q or S in front and uses the
// error box. The path stays behind that opening because its own first letter could otherwise
// choose the box.
void TDataModuleMsg::ShowFileNotWritten(const std::string& path, int error) const {
    ShowMsg("ファイルを書き込めませんでした。\nファイル: " + path +
            "\n理由: " + platform::FileErrorReason(error));
}

int TDataModuleMsg::ShowMsg(std::string_view id) const {
    using namespace platform;
    const QString text = QString::fromStdString(MessageText(id));
    const QString caption = QStringLiteral("ソルヴァーネ");
    // The kind comes from the argument, not from the text found: "Q041" asks Yes/No, while a
    // sentence opening with "「" starts with a UTF-8 lead byte that matches no case and becomes an
    // error. A sentence opening with a Latin I, Q or S would get that letter's box. front() is
    // undefined on an empty view, hence the test.
    const char kind = id.empty() ? '\0' : id.front();
    switch (kind) {
        case 'I':
            ShowMessageBox(nullptr, text, caption, MsgIcon::Information, MsgButtons::Ok);
            return mrOk;
        case 'Q':
            // Every result except Yes counts as No, so the action asked about needs an explicit
            // Yes.
            return ShowMessageBox(nullptr, text, caption, MsgIcon::Question, MsgButtons::YesNo) ==
                           MsgResult::Yes
                       ? mrYes
                       : mrNo;
        case 'S':
            switch (ShowMessageBox(nullptr, text, caption, MsgIcon::Question,
                                   MsgButtons::YesNoCancel)) {
                case MsgResult::Yes:
                    return mrYes;
                case MsgResult::No:
                    return mrNo;
                // Any result other than Yes or No is a cancel, which keeps it apart from No,
                // itself a real choice in S001 (register as a new user).
                default:
                    return mrCancel;
            }
        default:
            ShowMessageBox(nullptr, text, caption, MsgIcon::Error, MsgButtons::Ok);
            return mrOk;
    }
}

std::string TDataModuleMsg::ValidationMessage(const std::vector<std::string>& ids) const {
    std::string lines;
    // For E023 and E030 this gives two lines, each indented with "  - ". The last line's break and
    // the one before the closing sentence together leave a blank line.
    for (const auto& id : ids) lines += "  - " + MessageText(id) + "\n";
    if (lines.empty()) return {};
    return "以下のエラーが発生しました。\n\n" + lines + "\n該当項目を修正してください。";
}

bool TDataModuleMsg::ShowValidation(const std::vector<std::string>& ids) const {
    std::string text = ValidationMessage(ids);
    // An empty text means no rule failed, so nothing is shown and the caller may go on.
    if (text.empty()) return true;
    ShowMsg(text);
    return false;
}

bool TDataModuleMsg::CheckCp932(
    const std::vector<std::pair<std::string, std::string>>& fields) const {
    // Stops at the first refused field, so several bad fields are reported one per call. Only a
    // normalised copy is tested and the caller's text stays unchanged. An empty list passes.
    for (const auto& [field, text] : fields) {
        // What the store normalises (〜 and the like) passes; the rest is named.
        const std::string bad = platform::FirstCharNotInCp932(platform::NormalizeCp932Text(text));
        if (bad.empty()) continue;
        ShowMsg(platform::Cp932RefusalMessage(field, bad));
        return false;
    }
    return true;
}

}  // namespace manager
