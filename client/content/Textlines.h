#pragma once
// Line files of the content stores: CP932 text, lines ended by CR LF, LF or CR.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace client {

// One UTF-8 text per line.
using CStringList = std::vector<std::string>;

class EContentFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A content file whose bytes are not CP932 text.
class ENotCp932 : public EContentFileError {
public:
    ENotCp932(const std::string& path, const std::string& what)
        : EContentFileError(what), Path(path) {}
    std::string Path;
};

// Content files that a store found not to be CP932 text since the last call,
// so that the client names them instead of replacing them silently.
std::vector<std::string> TakeNotCp932Files();
// Records the file when the exception says it is not CP932 text.
void NoteIfNotCp932(const std::exception& e);

// A last line without a line end counts; an empty remainder after the last
// line end does not. Bytes are not converted.
std::vector<std::string> SplitLines(std::string_view bytes);

// The lines of a CP932 file as UTF-8. Throws EContentFileError when the file
// cannot be read or is not CP932.
CStringList LoadLinesFromFile(const std::string& path);
// The same for a built-in data item (numbered as the stores number them).
CStringList LoadLinesFromResource(int item);
// CP932 bytes of the lines, each followed by CR LF (throws on an unencodable line).
std::string JoinLinesCp932(const CStringList& lines);

bool FileExists(const std::string& path);

// The client loads from ./sysdata/ and falls back to its built-in data; the
// stand-alone trainer reads the files only, with its own count rules.
enum class ContentConfig { Client, Standalone };

// What a store with a text list and a meaning list loads.
struct CTwoListSource {
    const char* FirstFile;
    size_t FirstLines;
    const char* SecondFile;
    size_t SecondLines;
    int FirstItem;
    int SecondItem;
    bool StandaloneAtLeast;  // the stand-alone trainer accepts longer files
};

// The stores' codes: 0 loaded, 1 a file or item could not be read, 2 the
// first list has the wrong count, 3 the second.
int LoadTwoLists(const CTwoListSource& source, ContentConfig config, CStringList& first,
                 CStringList& second);
// One list of exactly `lines` lines (the kana-picking texts).
int LoadOneList(const char* file, size_t lines, int item, ContentConfig config, CStringList& list);

}  // namespace client
