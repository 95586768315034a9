#include "client/content/Textlines.h"

#include <sys/stat.h>

#include <QFile>
#include <QString>

#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace client {

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(bytes.substr(start, i - start));
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

namespace {
std::vector<std::string> g_notCp932;
}

std::vector<std::string> TakeNotCp932Files() {
    std::vector<std::string> files;
    files.swap(g_notCp932);
    return files;
}

void NoteIfNotCp932(const std::exception& e) {
    if (const auto* bad = dynamic_cast<const ENotCp932*>(&e)) {
        for (const std::string& f : g_notCp932)
            if (f == bad->Path) return;
        g_notCp932.push_back(bad->Path);
    }
}

static CStringList DecodeLines(const std::string& bytes, const std::string& what) {
    CStringList lines;
    for (const std::string& raw : SplitLines(bytes)) {
        std::string utf8;
        if (!platform::TryFromCp932(raw, utf8))
            throw ENotCp932(
                what, what + ": not CP932 text (line " + std::to_string(lines.size() + 1) + ")");
        lines.push_back(std::move(utf8));
    }
    return lines;
}

CStringList LoadLinesFromFile(const std::string& path) {
    std::string bytes;
    if (!platform::ReadFileBytes(path, bytes)) throw EContentFileError(path + ": cannot be read");
    return DecodeLines(bytes, path);
}

CStringList LoadLinesFromResource(int item) {
    const QString name = QStringLiteral(":/content/%1").arg(item);
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw EContentFileError("built-in data " + std::to_string(item) + " is missing");
    const QByteArray data = f.readAll();
    return DecodeLines(std::string(data.constData(), static_cast<size_t>(data.size())),
                       "built-in data " + std::to_string(item));
}

std::string JoinLinesCp932(const CStringList& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += platform::ToCp932(line);
        out += "\r\n";
    }
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static bool CountOk(size_t have, size_t want, bool atLeast) {
    return atLeast ? have >= want : have == want;
}

template <class LoadFn>
static int TryTwo(const CTwoListSource& s, bool atLeast, LoadFn load, CStringList& first,
                  CStringList& second) {
    try {
        first = load(true);
        if (!CountOk(first.size(), s.FirstLines, atLeast)) return 2;
        second = load(false);
        return CountOk(second.size(), s.SecondLines, atLeast) ? 0 : 3;
    } catch (const std::exception& e) {
        NoteIfNotCp932(e);
        return 1;
    }
}

int LoadTwoLists(const CTwoListSource& s, ContentConfig config, CStringList& first,
                 CStringList& second) {
    auto fromFiles = [&](bool isFirst) {
        return LoadLinesFromFile(isFirst ? s.FirstFile : s.SecondFile);
    };
    if (config == ContentConfig::Standalone)
        return TryTwo(s, s.StandaloneAtLeast, fromFiles, first, second);

    if (TryTwo(s, false, fromFiles, first, second) == 0) return 0;
    // Whichever file failed, both lists come from the built-in data.
    first.clear();
    second.clear();
    auto fromItems = [&](bool isFirst) {
        return LoadLinesFromResource(isFirst ? s.FirstItem : s.SecondItem);
    };
    return TryTwo(s, false, fromItems, first, second);
}

int LoadOneList(const char* file, size_t lines, int item, ContentConfig config, CStringList& list) {
    auto attempt = [&](auto load) {
        try {
            list = load();
            return list.size() == lines ? 0 : 2;
        } catch (const std::exception& e) {
            NoteIfNotCp932(e);
            return 1;
        }
    };
    const int code = attempt([&] { return LoadLinesFromFile(file); });
    if (code == 0 || config == ContentConfig::Standalone) return code;
    list.clear();
    return attempt([&] { return LoadLinesFromResource(item); });
}

}  // namespace client
