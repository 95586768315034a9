#include "client/Unsentstore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/CommaText.h"
#include "platform/FileLayer.h"
#include "platform/WholeFile.h"

namespace client {

const char* const CUnsentStore::kFileName = "ZENTClient.unsent";

namespace {

// Line ends and the escape itself are written as %0D, %0A and %25, so every record is one line.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const std::string code = s.substr(i + 1, 2);
            if (code == "25" || code == "0D" || code == "0A") {
                out += code == "25" ? '%' : code == "0D" ? '\r' : '\n';
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool ToInt(const std::string& s, int32_t& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return false;
    v = static_cast<int32_t>(n);
    return true;
}

bool ToReal(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == '\0';
}

std::string Real(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

bool ReadRun(const std::vector<std::string>& f, UnsentRun& r) {
    if (f.size() != 24) return false;
    r.RunKey = f[1];
    r.TrainingDate = f[3];
    r.TrainingTime = f[4];
    int32_t* ints[] = {&r.UserID,
                       &r.GroupHistoryNo,
                       &r.TrainerUserID,
                       &r.TrainingSecond,
                       &r.Conditions.TrainingID,
                       &r.Conditions.Kind1,
                       &r.Conditions.Kind2,
                       &r.Conditions.Level,
                       &r.Conditions.Speed,
                       &r.Conditions.Count,
                       &r.Conditions.Loop,
                       &r.Conditions.LoopCondition,
                       &r.Conditions.LevelupLevel,
                       &r.Conditions.LevelupSpeed};
    const size_t at[] = {2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    for (size_t i = 0; i < std::size(ints); ++i)
        if (!ToInt(f[at[i]], *ints[i])) return false;
    return !r.RunKey.empty() && ToReal(f[18], r.ResultMark) && ToInt(f[19], r.ResultTime) &&
           ToInt(f[20], r.ResultAnswer) && ToInt(f[21], r.ResultUnAnswer) &&
           ToInt(f[22], r.ResultNotAnswer) && f[23] == "end";
}

std::vector<std::string> RunFields(const UnsentRun& r) {
    const PlayConditions& c = r.Conditions;
    auto n = [](int32_t v) { return std::to_string(v); };
    return {"run",
            r.RunKey,
            n(r.UserID),
            r.TrainingDate,
            r.TrainingTime,
            n(r.GroupHistoryNo),
            n(r.TrainerUserID),
            n(r.TrainingSecond),
            n(c.TrainingID),
            n(c.Kind1),
            n(c.Kind2),
            n(c.Level),
            n(c.Speed),
            n(c.Count),
            n(c.Loop),
            n(c.LoopCondition),
            n(c.LevelupLevel),
            n(c.LevelupSpeed),
            Real(r.ResultMark),
            n(r.ResultTime),
            n(r.ResultAnswer),
            n(r.ResultUnAnswer),
            n(r.ResultNotAnswer),
            "end"};
}

bool ReadSession(const std::vector<std::string>& f, UnsentSession& s) {
    if (f.size() != 10 || f[9] != "end") return false;
    s.TrainingDate = f[3];
    s.TrainingTime = f[4];
    s.Comment = f[7];
    s.Completed = f[8] == "1";
    return ToInt(f[1], s.UserID) && ToInt(f[2], s.GroupHistoryNo) && ToInt(f[5], s.TrainerUserID) &&
           ToInt(f[6], s.TrainingSecond) && (f[8] == "0" || f[8] == "1");
}

}  // namespace

void CUnsentStore::Load() {
    Runs.clear();
    Sessions.clear();
    Open.clear();
    Unreadable.clear();
    std::string text;
    int error = 0;
    if (!platform::ReadWholeFile(kFileName, platform::FileKind::PersonalData, text, &error))
        return;  // none yet (or not readable: the file stays as it is until the next Save)
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.empty()) continue;
        std::vector<std::string> f = platform::FromCommaText(line);
        for (std::string& v : f) v = Unescape(v);
        bool read = false;
        if (!f.empty() && f[0] == "run") {
            UnsentRun r;
            if ((read = ReadRun(f, r))) Runs.push_back(r);
        } else if (!f.empty() && f[0] == "session") {
            UnsentSession s;
            if ((read = ReadSession(f, s))) Sessions.push_back(s);
        } else if (!f.empty() && f[0] == "open" && f.size() == 4 && f[3] == "end") {
            OpenSession o;
            if ((read = ToInt(f[1], o.UserID) && ToInt(f[2], o.GroupHistoryNo))) Open.push_back(o);
        }
        // A record cut by a crash, or one of a later version: kept, never dropped.
        if (!read) Unreadable.push_back(line);
    }
}

bool CUnsentStore::Save() {
    std::string text;
    auto add = [&text](std::vector<std::string> fields) {
        for (std::string& v : fields) v = Escape(v);
        text += platform::ToCommaText(fields) + "\n";
    };
    for (const UnsentRun& r : Runs) add(RunFields(r));
    for (const UnsentSession& s : Sessions)
        add({"session", std::to_string(s.UserID), std::to_string(s.GroupHistoryNo), s.TrainingDate,
             s.TrainingTime, std::to_string(s.TrainerUserID), std::to_string(s.TrainingSecond),
             s.Comment, s.Completed ? "1" : "0", "end"});
    for (const OpenSession& o : Open)
        add({"open", std::to_string(o.UserID), std::to_string(o.GroupHistoryNo), "end"});
    for (const std::string& line : Unreadable) text += line + "\n";
    platform::WholeFile file(kFileName, platform::FileMode::Private);
    if (!file.Open() || !file.Write(text) || !file.Commit()) {
        LastError = file.Error();
        return false;
    }
    LastError.clear();
    return true;
}

void CUnsentStore::SetAside(const UnsentRun& run) {
    std::vector<std::string> fields = RunFields(run);
    fields.front() = "refused";
    for (std::string& v : fields) v = Escape(v);
    Unreadable.push_back(platform::ToCommaText(fields));
}

void CUnsentStore::KeepSession(const UnsentSession& s) {
    RemoveSession(s.UserID, s.GroupHistoryNo);
    Sessions.push_back(s);
}

bool CUnsentStore::RemoveSession(int32_t userId, int32_t groupHistoryNo) {
    return std::erase_if(Sessions, [&](const UnsentSession& s) {
               return s.UserID == userId && s.GroupHistoryNo == groupHistoryNo;
           }) > 0;
}

void CUnsentStore::AddOpen(int32_t userId, int32_t groupHistoryNo) {
    RemoveOpen(userId, groupHistoryNo);
    Open.push_back({userId, groupHistoryNo});
}

void CUnsentStore::RemoveOpen(int32_t userId, int32_t groupHistoryNo) {
    std::erase_if(Open, [&](const OpenSession& o) {
        return o.UserID == userId && o.GroupHistoryNo == groupHistoryNo;
    });
}

}  // namespace client
