#include "platform/Fileproblem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>

#include "platform/FileLayer.h"
#include "platform/SafeFolder.h"

namespace platform {

namespace {

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The account that owns a file (or, without one, its folder): the one who
// can give the rights.
std::string OwnerOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && stat(Folder(path).c_str(), &st) != 0) return {};
    if (const passwd* pw = getpwuid(st.st_uid)) return pw->pw_name;
    return "UID " + std::to_string(st.st_uid);
}

std::string AskOwner(const std::string& owner, const std::string& right,
                     const std::string& whose = "ファイルの持ち主") {
    const std::string who = owner.empty() ? whose : whose + "（" + owner + "）";
    return who + "かコンピューターの管理者に、" + right + "権限を付けてもらってください。";
}

// A content file of the program comes back from the program's own copy: at home there is no
// installer to run again.
std::string ProgramCopyRemedy(const std::string& program) {
    return "再インストールしなくても、端末で「scripts/run " + program +
           "」と入力して起動し直せば、なくなったり壊れたりした内容ファイルをプログラムに付いている"
           "元の"
           "ファイルから戻します（壊れたファイルは名前を変えて残します）。";
}

}  // namespace

std::string FullPath(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    return ec || file.empty() ? file : full.lexically_normal().string();
}

std::string FileProblem::Text() const { return What + "\n理由：" + Reason + "\n対処：" + Remedy; }

FileProblem DescribeFileProblem(const std::string& given, int error, FileUse use, FileOwner whose,
                                const std::string& program) {
    FileProblem p;
    const std::string path = FullPath(given);
    p.Path = path;
    const std::string named = "「" + path + "」";
    p.What = named + (use == FileUse::Read    ? "を読み込めませんでした。"
                      : use == FileUse::Write ? "に書き込めませんでした。"
                                              : "を削除できませんでした。");
    // Read in part: the rest is in use, so the box does not say it was not read at all.
    if (use == FileUse::Read && (error == kLastRecordCut || error == kNotRuns ||
                                 error == kProfileRepaired || error == kProfileCut))
        p.What = named + "の一部を読み込めませんでした。";
    const bool ours = whose == FileOwner::Program;
    const std::string again = use == FileUse::Read && ours ? "それから、もう一度起動してください。"
                                                           : "それから、もう一度お試しください。";
    // Causes whose words depend on nothing but the cause.
    struct Plain {
        std::initializer_list<int> errors;
        const char* reason;
        const char* remedy;
        bool tryAgain;  // the remedy ends by trying once more
    };
    static const Plain plain[] = {
        {{kNotCp932Text},
         "シフトJIS（CP932）の文字として読めない部分があります。",
         // Edited by hand, most likely: saving it again keeps what was written. The steps are
         // named as Tokedit shows them.
         "テキストエディター（Tokedit）の「ファイルを開く」でこのファイルを開き、文字コードを尋ね"
         "られたら「はい」を押してから、「上書き保存」を押してください。シフトJIS（CP932）で保存"
         "し直されます。",
         true},
        {{kNotAnyText},
         "シフトJIS（CP932）、UTF-8、UTF-16、EUC-JP のどのテキストとしても読めません（文字ではな"
         "いデータのファイルかもしれません）。",
         "開くファイルが正しいか確かめてください。ファイルは開かれず、何も変更されていません。",
         false},
        {{kNotCp932Char},
         "シフトJIS（CP932）で表せない文字があります。",
         "その文字を消すか別の文字に置き換えてから、もう一度保存してください。ファイルには何も書"
         "き込んでいません。",
         false},
        {{EISDIR},
         "ファイルの場所に、同じ名前のフォルダーがあります。",
         "そのフォルダーを別の場所に移すか削除してください。",
         true},
        {{ENOTDIR},
         "途中のフォルダーの場所に、同じ名前のファイルがあります。",
         "そのファイルを別の場所に移すか削除してください。",
         true},
        {{EROFS},
         "読み取り専用の場所にあります。",
         "書き込める場所にしてください（書き込み禁止のディスクなど）。",
         true},
        {{ENOSPC, EDQUOT},
         "ディスクの空き容量が足りません。",
         "いらないファイルを削除して空きを作ってください。",
         true},
        {{EIO},
         "ディスクの読み書きに失敗しました。",
         "ディスクが傷んでいるおそれがあります。コンピューターの管理者に相談してください。",
         false},
        {{EBUSY, ETXTBSY, EAGAIN},
         "ほかのプログラムが使っています。",
         "そのプログラムを終了してください。",
         true},
        {{ENAMETOOLONG},
         "ファイルの場所の名前が長すぎます。",
         "短い名前のフォルダーから使ってください。",
         false},
        {{platform::kNotRegularFileError},
         "普通のファイルではありません（名前付きパイプや装置は読み書きしません）。",
         "それを別の場所に移すか削除してください。",
         true},
        {{platform::kNotOwnFileError},
         "別のアカウントのファイルです。個人の情報は自分のファイルだけを使います。",
         "そのファイルを別の場所に移してください。",
         true},
        {{platform::kTooLargeError},
         "ファイルが大きすぎます。"
         "このプログラムのファイルではないおそれがあります。",
         "そのファイルを別の場所に移してください。",
         true},
        // The layer follows no link: a link in the file's place reads as ELOOP.
        {{ELOOP},
         "ファイルの場所にシンボリックリンクがあります。リンクの先は使いません。",
         "リンクを本物のファイルに置き換えてください。",
         true},
        {{EMFILE, ENFILE},
         "開いているファイルが多すぎます。",
         "ほかのプログラムを終了してください。",
         true},
        {{EFBIG}, "ファイルが大きすぎます。", "コンピューターの管理者に相談してください。", false},
        // Nothing to mend: what HOLM could read is in use and the bytes stay for whoever looks.
        {{kLastRecordCut},
         "最後の記録が途中で切れています（記録の途中でコンピューターが止まったなど）。",
         "このままお使いください。次の成績は、切れた記録のあとから正しく記録します。",
         false},
        {{kNotRuns},
         "成績の記録として読めない部分があります（ほかのデータで上書きされたなど）。",
         "このままお使いください。読めない部分もファイルに残してあるので、気になるときはコンピュー"
         "ターの管理者に見せてください。",
         false},
        {{kProfileCut},
         "利用者ファイルが途中で切れていました（書き込みの途中でコンピューターが止まったなど）。",
         "このままお使いください。元のファイルは、中身を確かめたあとなら削除してかまいません。",
         false},
        {{kProfileRepaired},
         "利用者ファイルとして読めない部分がありました（ほかのデータで上書きされたなど）。",
         "このままお使いください。元のファイルは、中身を確かめたあとなら削除してかまいません。",
         false},
        {{platform::kIncompleteFileError},
         "最後まで書き込めませんでした（ディスクの空きが足りないなど）。前のファイルはそのまま残っ"
         "ています。",
         "ディスクの空きを確かめてください。",
         true},
    };
    for (const Plain& c : plain)
        for (const int e : c.errors)
            if (e == error) {
                p.Reason = c.reason;
                p.Remedy = std::string(c.remedy) + (c.tryAgain ? again : std::string());
                return p;
            }
    switch (error) {
        case kNoUserYet:
            p.Reason = "保存先のフォルダーが決まっていません。";
            p.Remedy = program + " を終了して、もう一度起動してください。";
            break;
        case kContentDamaged:
            if (ours) {
                p.Reason = "内容が正しくありません（行の数が違います）。";
                p.Remedy = ProgramCopyRemedy(program);
            } else {
                p.Reason = "内容が正しくありません。";
                p.Remedy = "そのファイルを別の場所に移してください。" + again;
            }
            break;
        case platform::kUnsafeFolderError: {
            // Named with the folder on the way that another account may change.
            const std::optional<platform::FolderRefusal> r =
                platform::JudgeFolderPath(Folder(path));
            const platform::FolderRefusal& refusal = r ? *r : platform::LastFolderRefusal();
            const std::string folder = refusal.Folder.empty() ? Folder(path) : refusal.Folder;
            p.Reason = (refusal.Folder.empty()
                            ? "フォルダー「" + folder + "」は、ほかのアカウントも変えられます"
                            : refusal.Text()) +
                       "ほかのアカウントに読まれたり置き換えられたりしないよう、個人の情報はここに"
                       "保存しません。";
            p.Remedy =
                AskOwner(OwnerOf(folder),
                         "フォルダー「" + folder + "」を、このアカウントだけが変えられるようにする",
                         "フォルダーの持ち主") +
                again;
            break;
        }
        case EACCES:
        case EPERM:
            if (use == FileUse::Read) {
                p.Reason = "このアカウントには、このファイルを読む権限がありません。";
                p.Remedy = AskOwner(OwnerOf(path), "読み取りの");
            } else if (use == FileUse::Write) {
                p.Reason = "このアカウントには、ここに書き込む権限がありません。";
                p.Remedy = AskOwner(OwnerOf(path), "書き込みの");
            } else {
                p.Reason =
                    "このアカウントには、このフォルダーのファイルを削除する権限がありません。";
                p.Remedy = AskOwner(OwnerOf(Folder(path)),
                                    "フォルダー「" + Folder(path) + "」への書き込みの",
                                    "フォルダーの持ち主");
            }
            break;
        case ENOENT:
            if (ours) {
                p.Reason = "ファイルがありません。";
                p.Remedy = ProgramCopyRemedy(program);
            } else {
                p.Reason = use == FileUse::Read ? "ファイルがありません。"
                                                : "保存先のフォルダーがありません。";
                p.Remedy = "フォルダー「" + Folder(path) + "」を作り直してください。" + again;
            }
            break;
        default:
            // Ours in Japanese; the system's own words beneath, for whoever looks into it.
            p.Reason = "予期しないエラーです（エラー番号 " + std::to_string(error) + ": " +
                       std::strerror(error) + "）。";
            p.Remedy = "この画面をコンピューターの管理者に見せてください。";
            break;
    }
    return p;
}

int ReadProblem(const std::string& path) {
    // Through the layer: no link followed, no waiting on a pipe or a device in the file's place.
    platform::ReadOnlyFile file;
    if (!file.Open(path, platform::FileKind::Content)) return file.ErrorNumber();
    char c;
    if (read(file.Descriptor(), &c, 1) < 0) return errno;
    return 0;
}

}  // namespace platform
