#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

#include "client/Fingerholder.h"
#include "manager/exchange/Dbexchange.h"
#include "manager/shell/Commonfunc.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Cp932.h"
#include "platform/Password.h"

// Reading the records of an exchange file into what the import stores, and
// the rules every value must keep; no database here, so the fuzz target
// links it alone. The export runs the same rules on the rows it writes.
namespace manager {
namespace {

const char* const kKindNames[6] = {"ユーザー情報",         "指紋情報",
                                   "トレーニングメニュー", "トレーニングメニューの項目",
                                   "トレーニング履歴",     "筆記試験履歴"};

// The items as the user screen, the menu editor and its item dialog, the
// history lists and the result entry name them.
struct ItemName {
    int kind;  // -1: menu items and runs alike
    const char* field;
    const char* name;
};
const ItemName kItemNames[] = {
    {udkUser, "LoginID", "ログインID"},
    {udkUser, "Passwd", "パスワード"},
    {udkUser, "FamilyNameKana", "氏名カナ（姓）"},
    {udkUser, "NameKana", "氏名カナ（名）"},
    {udkUser, "FamilyName", "氏名（姓）"},
    {udkUser, "Name", "氏名（名）"},
    {udkUser, "Birthday", "生年月日"},
    {udkUser, "Sex", "性別"},
    {udkUser, "SchoolEducation", "最終学歴"},
    {udkUser, "DominantHand", "利き手"},
    {udkUser, "TextFontSize", "文字サイズ"},
    {udkUser, "PhotoFile", "写真"},
    {udkFingerprint, "FingerprintData", "指紋データ"},
    {udkTrainingGroup, "SortNo", "並び順"},
    {udkTrainingGroup, "Name", "トレーニング名"},
    {udkTrainingGroup, "Note", "説明"},
    {udkTrainingGroup, "Used", "公開"},
    {-1, "TrainingID", "トレーニング"},
    {-1, "Kind1", "種類１"},
    {-1, "Kind2", "種類２"},
    {-1, "Level", "難易度"},
    {-1, "Speed", "速度"},
    {-1, "Count", "問題数"},
    {-1, "LoopCondition", "繰返し条件"},
    {-1, "Loop", "繰返し回数"},
    {-1, "LevelupLevel", "繰返し時増加レベル"},
    {-1, "LevelupSpeed", "繰返し時増加速度"},
    {udkTrainingHistory, "TrainingDate", "日付"},
    {udkTrainingHistory, "TrainingTime", "時刻"},
    {udkTrainingHistory, "HistoryNo", "番号"},
    {udkTrainingHistory, "TrainingSecond", "トレーニング時間"},
    {udkTrainingHistory, "ResultMark", "点数"},
    {udkTrainingHistory, "ResultTime", "消費時間"},
    {udkTrainingHistory, "ResultAnswer", "正解数"},
    {udkTrainingHistory, "ResultUnAnswer", "未回答数"},
    {udkTrainingHistory, "ResultNotAnswer", "不正解数"},
    {udkWriteTestHistory, "WriteTestDate", "日付"},
    {udkWriteTestHistory, "No", "番号"},
    {udkWriteTestHistory, "WriteTestID", "筆記試験"},
    {udkWriteTestHistory, "InstitutionID", "施設"},
    {udkWriteTestHistory, "ResultMark", "点数"},
    {udkWriteTestHistory, "Comment", "評価コメント"},
    {udkWriteTestHistory, "Detail1", "見当識"},
    {udkWriteTestHistory, "Detail2", "理解"},
    {udkWriteTestHistory, "Detail3", "記憶"},
    {udkWriteTestHistory, "Detail4", "注意・集中"},
};

constexpr int kShownFailures = 10;

// Entry-screen limits: the user screen's name and password edits hold 20
// characters, the menu editor's name 50 and its description 500 bytes of
// Shift_JIS, a written-test comment 400 characters.
constexpr size_t kNameChars = 20;
constexpr size_t kMenuNameBytes = 50;
constexpr size_t kMenuNoteBytes = 500;
constexpr size_t kCommentChars = 400;
constexpr int kMaxTextFontSize = 3;  // 1 大, 2 中, 3 小; 0 is read as 2
// Scores of every score mode lie in 0..100 (a share of the questions).
constexpr double kMaxRunMark = 100;
const char* const kMmseMarker = "[--MMSEDetailScore--]";
// The dementia test's sub-scores, as its result entry takes them.
constexpr int kMmseTest = 1;
constexpr int kMmseDetailMax[4] = {10, 7, 6, 5};
// What the login panels let a person type: letters and digits of ASCII.
constexpr size_t kLoginChars = 20;

// A whole number as the file writes it: decimal digits with an optional
// minus, within 32 bits. The empty value is none: a column the import stores
// from it must not silently become 0.
bool ParseInt(const std::string& text, int& v) {
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && p == text.data() + text.size();
}

int ToInt(CExchangeCheck& c, const std::string& text, const char* field) {
    int v = 0;
    if (!ParseInt(text, v)) c.Fail(field, text, "整数ではありません。");
    return v;
}

std::string Range(long long lo, long long hi) {
    return std::to_string(lo) + "～" + std::to_string(hi) + " の範囲にありません。";
}

// A whole number within [lo, hi].
int ToIntIn(CExchangeCheck& c, const std::string& text, const char* field, long long lo,
            long long hi) {
    int v = 0;
    if (!ParseInt(text, v))
        c.Fail(field, text, "整数ではありません。");
    else if (v < lo || v > hi)
        c.Fail(field, text, Range(lo, hi));
    return v;
}

double ToReal(CExchangeCheck& c, const std::string& text, const char* field) {
    // Decimal forms only: what the writer's general format produces.
    if (!text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end == text.c_str() + text.size() && std::isfinite(v)) return v;
    }
    c.Fail(field, text, "数値ではありません。");
    return 0;
}

void CheckDate(CExchangeCheck& c, const std::string& text, const char* field) {
    if (!CCommonFunc::IsStoredDate(text)) c.Fail(field, text, "日付ではありません。");
}

// Today as 'YYYYMMDD', by the program's clock.
std::string Today() {
    return platform::LocalNow().date().toString(QStringLiteral("yyyyMMdd")).toStdString();
}

// "2024/01/05", "09:30:00": to find a record by what the history lists show.
std::string SlashDate(const std::string& d) {
    return CCommonFunc::IsStoredDate(d)
               ? d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2)
               : std::string();
}

std::string RunDetail(const std::string& date, const std::string& clock) {
    std::string d = SlashDate(date);
    if (!d.empty() && clock.size() == 6)
        d += " " + clock.substr(0, 2) + ":" + clock.substr(2, 2) + ":" + clock.substr(4, 2);
    return d;
}

// The characters of a text, a line break (CR LF, CR or LF) counted as one
// character of one byte, as an edit holds it.
std::string WithLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

size_t CharCount(const std::string& utf8) {
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

enum class Limit { Chars, Bytes };

struct TextRule {
    size_t max;
    Limit unit;
    bool breaks;    // line breaks allowed (the memos)
    bool required;  // the entry screen refuses it empty
};

// Text the clients' SJIS connection reads back, without control characters
// (a memo's line breaks apart), within its entry screen's limit.
void CheckText(CExchangeCheck& c, const std::string& text, const char* field, const TextRule& r) {
    if (r.required && text.empty()) {
        c.Fail(field, text, "空です（必須の項目です）。");
        return;
    }
    for (unsigned char ch : text)
        if ((ch < 0x20 && !(r.breaks && (ch == '\r' || ch == '\n'))) || ch == 0x7F) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
            c.Fail(field, text, std::string("制御文字（") + code + "）を含んでいます。");
            return;
        }
    const std::string bad = platform::FirstCharNotInCp932(text);
    if (!bad.empty()) {
        c.Fail(field, text,
               "Shift_JIS で表せない文字「" + platform::ShownCharacter(bad) + "」を含んでいます。");
        return;
    }
    const std::string lf = WithLf(text);
    const size_t n = r.unit == Limit::Chars ? CharCount(lf) : platform::Cp932Length(lf);
    if (n > r.max)
        c.Fail(field, text,
               std::to_string(r.max) + (r.unit == Limit::Chars ? " 文字" : " バイト") +
                   "を超えています（" + std::to_string(n) + "）。");
}

// A written-test comment as its editor holds it: without the detail-score
// line that ends it and the line break the editor writes after the last line.
std::string CommentAsEdited(const std::string& comment) {
    std::string text = WithLf(comment);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t at = text.rfind('\n');
    const std::string last = at == std::string::npos ? text : text.substr(at + 1);
    const auto record = platform::FromCommaText(last);
    if (record.size() == 5 && record.front() == kMmseMarker) {
        text.erase(at == std::string::npos ? 0 : at);
    }
    return text;
}

}  // namespace

// Why a record (or the photo, kind -1) could not be read, as the staff can act on it.
std::string ReadFailure(const CUserDataExchange& file, int kind, int index) {
    const std::string what = kind < 0 ? "写真" : EExchangeFile::Record(kind, index);
    switch (file.LastReadFault()) {
        case UserDataReadFault::NotCp932:
            return "このファイルは Shift_JIS のテキストではありません（" + what +
                   "に UTF-8 の文字か Shift_JIS にないバイトがあります）。別のプログラムで保存し"
                   "直したファイルではなく、エクスポートしたファイルをそのまま読み込んでください。";
        case UserDataReadFault::Short:
            return what + "の途中でファイルが終わっています（ファイルが途中までしかありません）。";
        default:
            return what + "を最後まで読み込めません（ファイルが壊れています）。";
    }
}

std::string OpenFailure(const CUserDataExchange& file) {
    switch (file.LastReadFault()) {
        case UserDataReadFault::Held:
            return "このファイルはほかのプログラム（別の ZENTManager など）が使用中です。そのプログ"
                   "ラムでファイルを閉じてから、もう一度読み込んでください。";
        case UserDataReadFault::Short:
            return "ファイルが短すぎます（24 バイトのヘッダーがありません）。";
        case UserDataReadFault::NotCp932:
            return "このファイルは Shift_JIS のテキストではありません（UTF-8 の BOM で始まって"
                   "います）。エクスポートしたファイルをそのまま読み込んでください。";
        default:
            return "ファイルを開けません。" + file.LastOpenReason();
    }
}

namespace {

// What the header announces, as the staff read it.
std::string HeaderText(const CUserDataHeader& h) {
    return std::string("指紋 ") + (h.hasFingerprint ? "あり" : "なし") + "、トレーニングメニュー " +
           (h.hasGroup ? "あり" : "なし") + "、メニューの項目 " + std::to_string(h.detailCount) +
           " 件、トレーニング履歴 " + std::to_string(h.trainingHistoryCount) +
           " 件、筆記試験履歴 " + std::to_string(h.writeTestHistoryCount) + " 件";
}

// Reads one record of the kind with exactly the kind's number of values. A
// record of another kind where the header's counts put this one means the
// header is what is wrong: it is named.
// False, with cutOk, when the file ends inside the record (a cut copy).
bool ReadKind(CUserDataExchange& file, int kind, int index, std::vector<std::string>& v,
              bool cutOk = false) {
    if (!file.ReadRecord(v)) {
        if (cutOk && file.LastReadFault() == UserDataReadFault::Short) return false;
        throw EExchangeFile(ReadFailure(file, kind, index));
    }
    if (static_cast<int>(v.size()) == CUserDataExchange::FieldCount(kind)) return true;
    std::string line = EExchangeFile::Record(kind, index) + "の項目の数が " +
                       std::to_string(v.size()) + " です（" +
                       std::to_string(CUserDataExchange::FieldCount(kind)) + " のはずです）。";
    for (int other : {udkFingerprint, udkTrainingGroup, udkTrainingGroupDetail, udkTrainingHistory,
                      udkWriteTestHistory})
        if (other != kind && static_cast<int>(v.size()) == CUserDataExchange::FieldCount(other)) {
            line += "ここにあるのは" + EExchangeFile::Record(other) +
                    "です。ファイルの先頭（ヘッダー）が示す件数（" + HeaderText(file.Header()) +
                    "）が、ファイルの中身と合っていません。";
            break;
        }
    throw EExchangeFile(line);
}

const std::string& Value(const std::vector<std::string>& v, const char* name, int kind) {
    const int i = CUserDataExchange::FieldIndex(name, kind);
    if (i < 0 || i >= static_cast<int>(v.size()))
        throw EExchangeFile(EExchangeFile::Record(kind) + "に「" + name + "」がありません。");
    return v[static_cast<size_t>(i)];
}

bool IsHex(const std::string& s) {
    if (s.size() % 2) return false;
    return s.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    auto digit = [](char ch) { return ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10; };
    std::vector<uint8_t> out(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
    return out;
}

// The four sub-scores of a comment's detail-score line (none without one).
std::vector<std::string> DetailScores(const std::string& comment) {
    std::string text = WithLf(comment);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t at = text.rfind('\n');
    const auto record =
        platform::FromCommaText(at == std::string::npos ? text : text.substr(at + 1));
    if (record.size() != 5 || record.front() != kMmseMarker) return {};
    return {record.begin() + 1, record.end()};
}

// Values of a run, in the order of CImportRun::Values; the times and the
// answer counts cannot be below 0.
const char* const kRunInts[16] = {
    "TrainingID",    "TrainingSecond", "Kind1",           "Kind2",
    "Level",         "Speed",          "Count",           "Loop",
    "LoopCondition", "LevelupLevel",   "LevelupSpeed",    "ResultTime",
    "ResultAnswer",  "ResultUnAnswer", "ResultNotAnswer", "HistoryNo"};
constexpr bool kRunCount[16] = {false, true,  false, false, false, false, false, false,
                                false, false, false, true,  true,  true,  true,  false};
const char* const kItemFields[10] = {"TrainingID",   "Kind1",       "Kind2",         "Level",
                                     "Speed",        "Count",       "LoopCondition", "Loop",
                                     "LevelupLevel", "LevelupSpeed"};

// The nine values that set a run, as a menu item and a run both carry them.
struct Conditions {
    int Kind[4];  // Kind1, Kind2, Level, Speed
    int Count, Loop, LoopCondition, LevelupLevel, LevelupSpeed;
};

// A menu item's values are what the item dialog offers for the training
// today (rows not deleted); a run's what the client may have saved (retired
// values included, a looped item's count times its loops), within what it
// asked and the time it could take. One rule, shared with the client.
void CheckConditions(CExchangeCheck& c, const CExchangeMasters::Training& t, const Conditions& v,
                     bool run, int trainingId, const client::RunOutcomeValues* outcome) {
    client::RunConditionValues values;
    values.TrainingID = trainingId;
    values.Kind1 = v.Kind[0];
    values.Kind2 = v.Kind[1];
    values.Level = v.Kind[2];
    values.Speed = v.Kind[3];
    values.Count = v.Count;
    values.Loop = v.Loop;
    values.LoopCondition = v.LoopCondition;
    values.LevelupLevel = v.LevelupLevel;
    values.LevelupSpeed = v.LevelupSpeed;
    const std::vector<client::RunValueFault> faults =
        run ? client::RunFaults(&t, values, outcome ? *outcome : client::RunOutcomeValues{})
            : client::MenuItemFaults(&t, values);
    for (const client::RunValueFault& f : faults) c.Fail(f.Field, std::to_string(f.Value), f.Why);
}

const char* const kNoTraining = "このシステムにないトレーニングです。";

// A sound run against this installation's trainings and their conditions.
void CheckRunAgainst(CExchangeCheck& c, const CImportRun& r, int index, const CExchangeMasters& m) {
    static const std::string none;
    c.AtRun(index, r.TrainingDate,
            CCommonFunc::IsStoredTime(r.TrainingTime) ? r.TrainingTime : none);
    const int* v = r.Values;
    const auto t = m.Trainings.find(v[0]);
    if (t == m.Trainings.end()) {
        c.Fail("TrainingID", std::to_string(v[0]), kNoTraining);
        return;
    }
    const client::RunOutcomeValues outcome{v[1], v[11], v[12], v[13], v[14]};
    CheckConditions(c, t->second, {{v[2], v[3], v[4], v[5]}, v[6], v[7], v[8], v[9], v[10]}, true,
                    v[0], &outcome);
}

}  // namespace

EExchangeFile::EExchangeFile(std::vector<std::string> lines, int more)
    : std::runtime_error([&] {
          std::string all;
          for (const auto& l : lines) all += (all.empty() ? "" : "\n") + l;
          return all;
      }()),
      lines_(std::move(lines)),
      more_(more) {}

std::string EExchangeFile::Record(int kind, int index) {
    std::string name = kind >= 0 && kind < 6 ? kKindNames[kind] : "レコード";
    if (index > 0) name += "の" + std::to_string(index) + "件目";
    return name;
}

std::string EExchangeFile::Item(int kind, const std::string& field) {
    for (const ItemName& n : kItemNames)
        if ((n.kind == kind ||
             (n.kind == -1 && (kind == udkTrainingGroupDetail || kind == udkTrainingHistory))) &&
            field == n.field)
            return n.name;
    return field;
}

std::string ExchangeRefusalText(const EExchangeFile& e, bool exporting) {
    std::string lines;
    for (const auto& l : e.Lines()) lines += "  - " + l + "\n";
    if (e.More() > 0) lines += "  - ほか " + std::to_string(e.More()) + " 件\n";
    if (exporting)
        return "次のデータはインポートできない値のため、エクスポートしませんでした。\n\n" + lines +
               "\n該当項目を修正してから、もう一度エクスポートしてください。";
    if (e.Unread) return "このファイルはインポートできません。何も登録していません。\n\n" + lines;
    if (e.Here)
        return "このファイルはインポートできません。何も登録していません。\n\n" + lines +
               "\nこのシステムの登録内容を確認してください。";
    return "このファイルはインポートできません。何も登録していません。\n\n" + lines +
           "\nファイルを作成したシステムで該当項目を修正し、もう一度エクスポートしてください。";
}

std::string ExchangeCutQuestion(const CImportRest& rest) {
    return "このファイルは途中で切れています（コピーが最後まで終わっていないようです）。\n\n"
           "読み込めた記録: " +
           EExchangeFile::Record(udkTrainingHistory) + " " + std::to_string(rest.Runs.size()) +
           " 件（ファイルの先頭では " + std::to_string(rest.RunsAnnounced) + " 件）、" +
           EExchangeFile::Record(udkWriteTestHistory) + " " +
           std::to_string(rest.WriteTests.size()) + " 件（ファイルの先頭では " +
           std::to_string(rest.WriteTestsAnnounced) +
           " 件）\n\n読み込めた記録だけを取り込みますか？（「いいえ」では何も登録しません。元の"
           "ファイルをもう一度コピーすると、全部を取り込めます）";
}

std::string ExchangeLeaveOutQuestion(const EExchangeFile& e) {
    std::string lines;
    for (const auto& l : e.Lines()) lines += "  - " + l + "\n";
    if (e.More() > 0) lines += "  - ほか " + std::to_string(e.More()) + " 件\n";
    return "次のデータはインポートできない値です。\n\n" + lines +
           "\nこれらのデータを除いてエクスポートしますか？\n（除いたデータはこのシステムに残り"
           "ます。「いいえ」では何もエクスポートしません）";
}

void CExchangeCheck::At(int kind, int index, std::string detail) {
    kind_ = kind;
    index_ = index;
    detail_ = std::move(detail);
    runDetail_ = false;
}

void CExchangeCheck::AtRun(int index, const std::string& date, const std::string& time) {
    kind_ = udkTrainingHistory;
    index_ = index;
    date_ = date;
    time_ = time;
    runDetail_ = true;
}

std::string CExchangeCheck::Here() const {
    const std::string detail = runDetail_ ? RunDetail(date_, time_) : detail_;
    return EExchangeFile::Record(kind_, index_) + (detail.empty() ? "" : "（" + detail + "）");
}

void CExchangeCheck::Mark(const std::string& field) {
    // The photo is a string of its own, not the user record.
    if (kind_ == udkUser && field == "PhotoFile") {
        photoFailed_ = true;
        return;
    }
    failed_.insert({kind_, index_});
    if (kind_ == udkUser) userFailed_ = true;
}

void CExchangeCheck::Append(const CExchangeCheck& other) {
    for (const std::string& line : other.lines_) Add(line);
    count_ += other.count_ - static_cast<int>(other.lines_.size());
    failed_.insert(other.failed_.begin(), other.failed_.end());
    photoFailed_ = photoFailed_ || other.photoFailed_;
    userFailed_ = userFailed_ || other.userFailed_;
}

void CExchangeCheck::Add(std::string line) {
    if (count_++ < kShownFailures) lines_.push_back(std::move(line));
}

void CExchangeCheck::Fail(const std::string& field, const std::string& value,
                          const std::string& why) {
    Mark(field);
    if (count_ >= kShownFailures) {
        ++count_;
        return;
    }
    // A password's value, or its hash, is never shown.
    if (kind_ == udkUser && field == "Passwd") {
        Add(Here() + "の「" + EExchangeFile::Item(kind_, field) + "」は" + why);
        return;
    }
    // A hostile value may be long or hold control characters: enough of it
    // to find it, and nothing that breaks the box.
    std::string shown = platform::FirstCharNotInCp932(value).empty()
                            ? platform::CutUtf8ByCp932Bytes(value, 32)
                            : std::string("?");
    const bool cut = shown.size() < value.size();
    for (char& ch : shown)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
    if (cut) shown += "…";
    Add(Here() + "の「" + EExchangeFile::Item(kind_, field) + "」の値「" + shown + "」は" + why);
}

void CExchangeCheck::Fail(std::string line) {
    Mark("");
    Add(std::move(line));
}

void CExchangeCheck::ThrowIfFailed() const {
    if (count_ == 0) return;
    EExchangeFile e(lines_, count_ - static_cast<int>(lines_.size()));
    e.UserRecord = userFailed_;
    throw e;
}

CImportPerson CDBExchange::PersonFromRecord(const std::vector<std::string>& v, CExchangeCheck& c) {
    if (static_cast<int>(v.size()) != CUserDataExchange::FieldCount(udkUser))
        throw EExchangeFile(
            EExchangeFile::Record(udkUser) + "の項目の数が " + std::to_string(v.size()) +
            " です（" + std::to_string(CUserDataExchange::FieldCount(udkUser)) + " のはずです）。");
    c.At(udkUser);
    CImportPerson p;
    p.LoginID = Value(v, "LoginID", udkUser);
    p.Passwd = Value(v, "Passwd", udkUser);
    p.FamilyNameKana = Value(v, "FamilyNameKana", udkUser);
    p.NameKana = Value(v, "NameKana", udkUser);
    p.FamilyName = Value(v, "FamilyName", udkUser);
    p.Name = Value(v, "Name", udkUser);
    p.Birthday = Value(v, "Birthday", udkUser);
    const TextRule name{kNameChars, Limit::Chars, false, true};
    const std::pair<const char*, const std::string*> names[] = {
        {"FamilyNameKana", &p.FamilyNameKana},
        {"NameKana", &p.NameKana},
        {"FamilyName", &p.FamilyName},
        {"Name", &p.Name}};
    for (const auto& [field, text] : names) CheckText(c, *text, field, name);
    // The stored value travels: a hash in the form and at most at the cost
    // this installation makes (a stated cost is computed at every login), or
    // a password of an installation that has not hashed it yet (as typed, at
    // most 20 characters; a patient may have none).
    if (platform::IsPasswordHash(p.Passwd)) {
        if (!platform::IsUsablePasswordHash(p.Passwd))
            c.Fail("Passwd", p.Passwd,
                   "このシステムが作る形式と計算量のハッシュではありません（計算量が大きすぎるか、"
                   "形式が違います）。");
    } else if (p.Passwd.size() > kNameChars && p.Passwd.front() == '$') {
        // Another system's hash (bcrypt, SHA-crypt, another Argon2): no password typed so.
        c.Fail("Passwd", p.Passwd,
               "このシステムが使わない形式のパスワードのハッシュです（このシステムが受け付ける"
               "のは、このシステムが作る Argon2id のハッシュだけです）。");
    } else {
        CheckText(c, p.Passwd, "Passwd", {kNameChars, Limit::Chars, false, false});
    }
    // Stored as the file has it, so it must be what the login panels type.
    if (p.LoginID.empty() || p.LoginID.size() > kLoginChars ||
        p.LoginID.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                    "0123456789") != std::string::npos)
        c.Fail("LoginID", p.LoginID,
               "ログイン画面で入力できるログインID（半角英数字 1～20 文字）ではありません。");
    CheckDate(c, p.Birthday, "Birthday");
    if (CCommonFunc::IsStoredDate(p.Birthday) && p.Birthday > Today())
        c.Fail("Birthday", p.Birthday, "今日より後の日付です。");
    auto code = [&](const char* f) { return ToInt(c, Value(v, f, udkUser), f); };
    p.Sex = code("Sex");
    p.SchoolEducation = code("SchoolEducation");
    p.DominantHand = code("DominantHand");
    p.TextFontSize =
        ToIntIn(c, Value(v, "TextFontSize", udkUser), "TextFontSize", 0, kMaxTextFontSize);
    return p;
}

void CDBExchange::CheckPerson(const CImportPerson& p, const CExchangeMasters& m,
                              CExchangeCheck& c) {
    c.At(udkUser);
    // Sex joins every user list: a code without its name hides the person.
    const std::tuple<const char*, const char*, int> codes[] = {
        {"Sex", "SEX", p.Sex},
        {"SchoolEducation", "SCHOOL_EDUCATION", p.SchoolEducation},
        {"DominantHand", "DOMINANT_HAND", p.DominantHand}};
    for (const auto& [field, group, code] : codes)
        if (!m.Codes.count({group, code}))
            c.Fail(field, std::to_string(code), "このシステムにないコードです。");
}

void CDBExchange::CheckPhoto(const std::string& hex, CExchangeCheck& c) {
    c.At(udkUser);
    if (!IsHex(hex)) {
        c.Fail("PhotoFile", hex, "16進数の文字列ではありません。");
        return;
    }
    if (!CCommonFunc::IsWholeJpeg(FromHex(hex)))
        c.Fail("PhotoFile", "",
               "ひとつの JPEG 画像ではありません（別の形式の画像か、画像の後に余分なデータがあり"
               "ます）。");
}

CExchangeRecords::CExchangeRecords(CExchangeCheck& check, bool countRepeats)
    : c_(check), countRepeats_(countRepeats) {
    for (int k = 0; k < 16; ++k)
        runAt_[k] = CUserDataExchange::FieldIndex(kRunInts[k], udkTrainingHistory);
}

void CExchangeRecords::Fingerprint(const std::vector<std::string>& v) {
    c_.At(udkFingerprint);
    Rest.HasFingerprint = true;
    Rest.Fingerprint = Value(v, "FingerprintData", udkFingerprint);
    if (Rest.Fingerprint.empty() || !IsHex(Rest.Fingerprint))
        c_.Fail("FingerprintData", Rest.Fingerprint, "16進数の文字列ではありません。");
    else if (!client::IsReaderTemplate(FromHex(Rest.Fingerprint)))
        c_.Fail("FingerprintData", "", "指紋認証機器が作る指紋データではありません。");
    // Stored as the template loads read it: upper-case digits only.
    for (char& ch : Rest.Fingerprint)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

void CExchangeRecords::Group(const std::vector<std::string>& v) {
    c_.At(udkTrainingGroup);
    Rest.HasGroup = true;
    Rest.SortNo = ToIntIn(c_, Value(v, "SortNo", udkTrainingGroup), "SortNo", 0, 2147483647);
    Rest.GroupName = Value(v, "Name", udkTrainingGroup);
    Rest.GroupNote = Value(v, "Note", udkTrainingGroup);
    CheckText(c_, Rest.GroupName, "Name", {kMenuNameBytes, Limit::Bytes, false, true});
    CheckText(c_, Rest.GroupNote, "Note", {kMenuNoteBytes, Limit::Bytes, true, false});
    // Set only by a whole number other than 0; anything else is false.
    int used = 0;
    Rest.Used = ParseInt(Value(v, "Used", udkTrainingGroup), used) && used != 0;
}

void CExchangeRecords::Item(const std::vector<std::string>& v) {
    c_.At(udkTrainingGroupDetail, static_cast<int>(Rest.Items.size() + 1));
    const int before = c_.Count();
    std::vector<int> item;
    for (const char* f : kItemFields)
        item.push_back(ToInt(c_, Value(v, f, udkTrainingGroupDetail), f));
    Rest.Items.push_back(std::move(item));
    Rest.ItemSound.push_back(c_.Count() == before);
}

void CExchangeRecords::Run(const std::vector<std::string>& v) {
    static const size_t dateAt =
        static_cast<size_t>(CUserDataExchange::FieldIndex("TrainingDate", udkTrainingHistory));
    static const size_t timeAt =
        static_cast<size_t>(CUserDataExchange::FieldIndex("TrainingTime", udkTrainingHistory));
    static const size_t markAt =
        static_cast<size_t>(CUserDataExchange::FieldIndex("ResultMark", udkTrainingHistory));
    static const size_t noAt =
        static_cast<size_t>(CUserDataExchange::FieldIndex("HistoryNo", udkTrainingHistory));
    const int before = c_.Count();
    CImportRun run;
    run.TrainingDate = v[dateAt];
    run.TrainingTime = v[timeAt];
    const bool clock = CCommonFunc::IsStoredTime(run.TrainingTime);
    static const std::string none;
    c_.AtRun(runs_ + 1, run.TrainingDate, clock ? run.TrainingTime : none);
    CheckDate(c_, run.TrainingDate, "TrainingDate");
    if (!clock) c_.Fail("TrainingTime", run.TrainingTime, "時刻（000000～235959）ではありません。");
    for (int k = 0; k < 16; ++k) {
        const std::string& text = v[static_cast<size_t>(runAt_[k])];
        run.Values[k] = kRunCount[k] ? ToIntIn(c_, text, kRunInts[k], 0, 2147483647)
                                     : ToInt(c_, text, kRunInts[k]);
    }
    run.ResultMark = ToReal(c_, v[markAt], "ResultMark");
    if (!(run.ResultMark >= 0 && run.ResultMark <= kMaxRunMark))
        c_.Fail("ResultMark", v[markAt], "0～100 の点数ではありません。");
    // Identical records of the file are counted, so that a genuine repeat is
    // stored as often as the file holds it and a second import adds nothing.
    // A record's key is its values apart from HistoryNo, joined by NUL, which
    // no value holds.
    if (countRepeats_) {
        key_.clear();
        for (size_t j = 0; j < v.size(); ++j) {
            if (j != noAt) key_ += v[j];
            key_ += '\0';
        }
        run.Occurrence = ++seenRuns_[key_];
    }
    run.Sound = c_.Count() == before;
    ++runs_;
    if (masters_) {
        if (run.Sound) CheckRunAgainst(runChecks_, run, runs_, *masters_);
        return;
    }
    Rest.Runs.push_back(std::move(run));
}

void CExchangeRecords::WriteTest(const std::vector<std::string>& v) {
    const int before = c_.Count();
    CImportWriteTest t;
    t.WriteTestDate = Value(v, "WriteTestDate", udkWriteTestHistory);
    c_.At(udkWriteTestHistory, static_cast<int>(Rest.WriteTests.size() + 1),
          SlashDate(t.WriteTestDate));
    auto whole = [&](const char* f) { return ToInt(c_, Value(v, f, udkWriteTestHistory), f); };
    CheckDate(c_, t.WriteTestDate, "WriteTestDate");
    whole("No");
    t.WriteTestID = whole("WriteTestID");
    t.InstitutionID = whole("InstitutionID");
    // Its range is the test's own (0 to its full mark), checked against the masters.
    t.ResultMark = whole("ResultMark");
    t.Comment = Value(v, "Comment", udkWriteTestHistory);
    CheckText(c_, CommentAsEdited(t.Comment), "Comment",
              {kCommentChars, Limit::Chars, true, false});

    if (countRepeats_)
        t.Occurrence = ++seenTests_[{t.WriteTestDate, std::to_string(t.WriteTestID),
                                     std::to_string(t.ResultMark), t.Comment}];
    t.Sound = c_.Count() == before;
    Rest.WriteTests.push_back(std::move(t));
}

CImportRest CDBExchange::ReadRest(CUserDataExchange& file, CExchangeCheck& c) {
    const CUserDataHeader& h = file.Header();
    CExchangeRecords records(c);
    std::vector<std::string> v;
    if (h.hasFingerprint != 0) {
        ReadKind(file, udkFingerprint, 0, v);
        records.Fingerprint(v);
    }
    if (h.hasGroup != 0) {
        ReadKind(file, udkTrainingGroup, 0, v);
        records.Group(v);
        for (int i = 0; i < h.detailCount; ++i) {
            ReadKind(file, udkTrainingGroupDetail, i + 1, v);
            records.Item(v);
        }
    }
    // Where the file ends among the runs and written tests, what was read
    // whole stays in hand; any other fault refuses the file.
    bool cut = false;
    for (int i = 0; !cut && i < h.trainingHistoryCount; ++i)
        if (!(cut = !ReadKind(file, udkTrainingHistory, i + 1, v, true))) records.Run(v);
    for (int i = 0; !cut && i < h.writeTestHistoryCount; ++i)
        if (!(cut = !ReadKind(file, udkWriteTestHistory, i + 1, v, true))) records.WriteTest(v);
    if (cut) {
        records.Rest.Cut = true;
        records.Rest.RunsAnnounced = std::max(0, h.trainingHistoryCount);
        records.Rest.WriteTestsAnnounced = std::max(0, h.writeTestHistoryCount);
        return std::move(records.Rest);
    }
    // A damaged header announces fewer records than the file holds: the rest
    // would be lost without a word.
    if (!file.ReadAtEnd())
        throw EExchangeFile("ヘッダーが示す件数（トレーニング履歴 " +
                            std::to_string(std::max(0, h.trainingHistoryCount)) +
                            " 件、筆記試験履歴 " +
                            std::to_string(std::max(0, h.writeTestHistoryCount)) +
                            " 件）の後にもデータがあります。ファイルが壊れています。");
    return std::move(records.Rest);
}

namespace {

// The sub-scores of the detail-score line, as the result entry takes them:
// empty, or digits within each one's range; only the dementia test has them.
void CheckDetailScores(CExchangeCheck& c, const CImportWriteTest& w) {
    const std::vector<std::string> detail = DetailScores(w.Comment);
    for (size_t i = 0; i < detail.size(); ++i) {
        const std::string& d = detail[i];
        const std::string field = "Detail" + std::to_string(i + 1);
        if (d.empty()) continue;
        if (w.WriteTestID != kMmseTest) {
            c.Fail(field, d, "この筆記試験には内訳の得点がないため空のはずです。");
            continue;
        }
        int score = -1;
        if (d.find_first_not_of("0123456789") != std::string::npos || d.size() > 2 ||
            !ParseInt(d, score) || score > kMmseDetailMax[i])
            c.Fail(field, d, Range(0, kMmseDetailMax[i]));
    }
}

}  // namespace

void CDBExchange::CheckRest(const CImportRest& rest, const CExchangeMasters& m, CExchangeCheck& c,
                            std::vector<size_t>* retired, const CExchangeCheck* checkedRuns) {
    // The menu editor refuses a menu without trainings: the patient would get
    // an empty 毎日トレーニング.
    if (rest.HasGroup && rest.Items.empty()) {
        c.At(udkTrainingGroup);
        c.Fail(EExchangeFile::Record(udkTrainingGroup) +
               "の「トレーニング内容」が空です（トレーニングのないメニューは登録できません）。");
    }
    // A record with a value that did not read is named already.
    for (size_t i = 0; i < rest.Items.size(); ++i) {
        if (i < rest.ItemSound.size() && !rest.ItemSound[i]) continue;
        const std::vector<int>& it = rest.Items[i];
        c.At(udkTrainingGroupDetail, static_cast<int>(i + 1));
        const auto t = m.Trainings.find(it[0]);
        if (t == m.Trainings.end() || !t->second.Group) {
            c.Fail("TrainingID", std::to_string(it[0]),
                   t == m.Trainings.end() ? kNoTraining
                                          : "トレーニングメニューに入れられないトレーニングです。");
            continue;
        }
        // The item's order: LoopCondition before Loop.
        const Conditions values{{it[1], it[2], it[3], it[4]}, it[5], it[7], it[6], it[8], it[9]};
        if (retired) {
            // Failing as today's item but sound with the values this
            // installation once offered: a condition retired here. The
            // import leaves the item out; everything else still counts.
            CExchangeCheck today;
            today.At(udkTrainingGroupDetail, static_cast<int>(i + 1));
            CheckConditions(today, t->second, values, false, it[0], nullptr);
            if (today.Failed()) {
                CExchangeMasters::Training once = t->second;
                for (int a = 0; a < 5; ++a) once.Live[a] = once.All[a];
                CExchangeCheck then;
                CheckConditions(then, once, values, false, it[0], nullptr);
                if (!then.Failed()) {
                    retired->push_back(i);
                    continue;
                }
            }
        }
        CheckConditions(c, t->second, values, false, it[0], nullptr);
    }
    if (checkedRuns) c.Append(*checkedRuns);
    for (size_t i = 0; i < rest.Runs.size(); ++i)
        if (rest.Runs[i].Sound) CheckRunAgainst(c, rest.Runs[i], static_cast<int>(i + 1), m);
    for (size_t i = 0; i < rest.WriteTests.size(); ++i) {
        const CImportWriteTest& w = rest.WriteTests[i];
        if (!w.Sound) continue;
        c.At(udkWriteTestHistory, static_cast<int>(i + 1), SlashDate(w.WriteTestDate));
        const auto test = m.PerfectMarks.find(w.WriteTestID);
        if (test == m.PerfectMarks.end()) {
            c.Fail("WriteTestID", std::to_string(w.WriteTestID),
                   "このシステムにない筆記試験です。");
        } else {
            if (w.ResultMark < 0 || w.ResultMark > test->second)
                c.Fail("ResultMark", std::to_string(w.ResultMark),
                       Range(0, test->second) + "（この筆記試験の満点は " +
                           std::to_string(test->second) + " 点です）");
            CheckDetailScores(c, w);
        }
    }
}

std::vector<CDatedRow> CDBExchange::FutureRows(const CImportRest& rest) {
    const std::string today = Today();
    std::vector<CDatedRow> rows;
    for (size_t i = 0; i < rest.Runs.size(); ++i) {
        const CImportRun& r = rest.Runs[i];
        if (CCommonFunc::IsStoredDate(r.TrainingDate) && r.TrainingDate > today)
            rows.push_back(
                {"run",
                 0,
                 static_cast<int32_t>(i + 1),
                 EExchangeFile::Record(udkTrainingHistory, static_cast<int>(i + 1)) + "（" +
                     RunDetail(r.TrainingDate,
                               CCommonFunc::IsStoredTime(r.TrainingTime) ? r.TrainingTime : "") +
                     "）",
                 {}});
    }
    for (size_t i = 0; i < rest.WriteTests.size(); ++i) {
        const CImportWriteTest& w = rest.WriteTests[i];
        if (CCommonFunc::IsStoredDate(w.WriteTestDate) && w.WriteTestDate > today)
            rows.push_back({"test",
                            0,
                            static_cast<int32_t>(i + 1),
                            EExchangeFile::Record(udkWriteTestHistory, static_cast<int>(i + 1)) +
                                "（" + SlashDate(w.WriteTestDate) + "）",
                            {}});
    }
    return rows;
}

namespace {

// A record dated anew may now repeat another one: identical records are
// counted again, as reading counts them, so each is stored as often as the
// file holds it and a second import adds nothing.
void CountRepeats(CImportRest& rest) {
    std::map<std::string, int> runs;
    for (CImportRun& r : rest.Runs) {
        std::string key = r.TrainingDate + '\0' + r.TrainingTime;
        for (int v : r.Values) key += '\0' + std::to_string(v);
        char mark[32];
        std::snprintf(mark, sizeof mark, "%.17g", r.ResultMark);
        r.Occurrence = ++runs[key + '\0' + mark];
    }
    std::map<std::tuple<std::string, int, int, std::string>, int> tests;
    for (CImportWriteTest& w : rest.WriteTests)
        w.Occurrence = ++tests[{w.WriteTestDate, w.WriteTestID, w.ResultMark, w.Comment}];
}

// Keeps the records the carer did not leave out, in their order; i from 1.
template <class Record, class Choice>
void KeepChosen(std::vector<Record>& records, std::string Record::*date, const Choice& choice,
                const std::string& today) {
    size_t to = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const CDatedChoice c = choice(static_cast<int32_t>(i + 1));
        if (c == CDatedChoice::LeaveOut) continue;
        if (to != i) records[to] = std::move(records[i]);
        if (c == CDatedChoice::Today) records[to].*date = today;
        ++to;
    }
    records.resize(to);
}

}  // namespace

CImportRest CDBExchange::WithDatedChoices(const CImportRest& rest, const CDatedChoices& choices,
                                          std::vector<std::string>* leftOut) {
    // Each dated record's choice, by kind and place; every other record is kept.
    std::map<std::pair<std::string, int32_t>, CDatedChoice> dated;
    bool moved = false;
    for (const CDatedRow& row : FutureRows(rest)) {
        const CDatedChoice c = ChoiceFor(choices, row);
        dated[{row.Kind, row.No}] = c;
        if (c == CDatedChoice::LeaveOut && leftOut) leftOut->push_back(row.Label);
        moved = moved || c == CDatedChoice::Today;
    }
    auto choice = [&](const char* kind) {
        return [&dated, kind](int32_t no) {
            const auto c = dated.find({kind, no});
            return c != dated.end() ? c->second : CDatedChoice::Keep;
        };
    };
    CImportRest kept = rest;
    if (dated.empty()) return kept;
    const std::string today = Today();
    KeepChosen(kept.Runs, &CImportRun::TrainingDate, choice("run"), today);
    KeepChosen(kept.WriteTests, &CImportWriteTest::WriteTestDate, choice("test"), today);
    if (moved) CountRepeats(kept);
    return kept;
}

}  // namespace manager
