#pragma once
// The client's database connection and query interfaces, implemented over
// libpq (Libpqclass) and over the tablet's SQLite file (Sqlite3ex).
// Text crosses these interfaces as UTF-8; each driver converts at its edge.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace client {

// Every failure of a driver: the message is the server's or engine's text.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& message, std::string sqlState = {})
        : std::runtime_error(message), SqlState(std::move(sqlState)) {}
    // SQLSTATE of the failed statement ("" when none); the SQLite driver
    // reports a key violation as "23505" too.
    std::string SqlState;
    bool IsUniqueViolation() const { return SqlState == "23505"; }
    // The tablet file stayed locked by another writer past the busy timeout
    // (the SQLite driver reports it as PostgreSQL's lock_not_available).
    bool IsBusy() const { return SqlState == "55P03"; }
    // The tablet file refuses writes, is no longer where it was opened, or
    // is not a database any more.
    bool IsReadOnly() const { return SqlState == "25006"; }
    bool IsFileGone() const { return SqlState == "58P01"; }
    bool IsDamaged() const { return SqlState == "XX001"; }
    // The disk is full, or the system could not read or write the file.
    bool IsDiskFull() const { return SqlState == "53100"; }
    bool IsIoError() const { return SqlState == "58030"; }
};

// One statement value: the i-th fills $i.
using CLibDBParam = std::variant<int64_t, double, std::string>;

class CLibDBParams {
public:
    void Clear() { values_.clear(); }
    void Add(int32_t v) { values_.emplace_back(static_cast<int64_t>(v)); }
    void Add(int64_t v) { values_.emplace_back(v); }
    void Add(double v) { values_.emplace_back(v); }
    void Add(const std::string& v) { values_.emplace_back(v); }
    void Add(std::string_view v) { values_.emplace_back(std::string(v)); }
    void Add(const char* v) { values_.emplace_back(std::string(v)); }
    void Add(bool) = delete;  // booleans are words of the statement, never values
    size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    const CLibDBParam& operator[](size_t i) const { return values_[i]; }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

private:
    std::vector<CLibDBParam> values_;
};

// Locale-independent text of a value, as sent to the server.
std::string ParamText(const CLibDBParam& value);
// Shortest decimal text of a real that reads back exactly, "." as separator.
std::string FormatReal(double value);

// The statement's source lines, each followed by CR LF when joined.
class CSqlLines {
public:
    void Clear() { lines_.clear(); }
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    size_t Count() const { return lines_.size(); }
    const std::string& operator[](size_t i) const { return lines_[i]; }
    std::string Text() const;

private:
    std::vector<std::string> lines_;
};

class ILibDatabase {
public:
    virtual ~ILibDatabase() = default;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() = 0;
    virtual bool TryConnect() = 0;
    virtual void Reconnect() = 0;
    virtual void BeginTransaction() = 0;
    virtual void EndTransaction() = 0;  // commit
    // Undoes an open transaction; never raises (used on the way out of a failure).
    virtual void Rollback() = 0;

    std::string Host;  // empty = not given
    std::string DatabaseName;
};

class ILibDBQuery {
public:
    virtual ~ILibDBQuery() = default;
    virtual void Open() = 0;
    virtual void ExecSQL() = 0;
    virtual void Release() = 0;
    virtual void Close() = 0;
    virtual int32_t FieldLength(const std::string& name) = 0;  // bytes of the CP932 form
    virtual std::string FieldAsString(const std::string& name) = 0;
    virtual int32_t FieldAsInteger(const std::string& name) = 0;
    virtual double FieldAsFloat(const std::string& name) = 0;
    virtual bool FieldAsBoolean(const std::string& name) = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() = 0;
    virtual void CheckParameter() = 0;
    // The value's CP932 bytes as the connection delivers them (bodies copied byte for byte).
    virtual std::string FieldAsCp932(const std::string& name) = 0;

    ILibDatabase* Database = nullptr;  // not owned
    CSqlLines SQL;
    CLibDBParams Params;
    int32_t RecordCount = 0;
    // Values of the current result shown with "〓" for characters CP932
    // cannot hold (rows stored before such text was refused); 0 after Close.
    int32_t Substituted = 0;
};

// The kana rows of the family-name filter, 1 to 10: the leading characters
// of a row joined by "|" ("や|ゆ|よ|ヤ|ユ|ヨ|ﾔ|ﾕ|ﾖ" for row 8), and the
// full-width katakana that the tablet driver keeps of them. Empty outside 1-10.
std::string KanaRowPatternList(int row);
std::vector<std::string> KanaRowKatakana(int row);

// Conversions shared by both drivers' field readers: text that is not a
// number gives 0 (0.0), never an exception.
int32_t TextToInteger(const std::string& text);
double TextToFloat(const std::string& text);

}  // namespace client
