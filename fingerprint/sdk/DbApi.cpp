// Template database: two append-only files per database. Each starts with a
// 16-byte header (magic, version, template length, CRC of those); each record
// is its length, its bytes and their CRC. ".fpu" records are users (number,
// name, second name), ".fpr" records templates (user, finger, bytes); a later
// template for the same user and finger replaces the earlier one. A file that
// does not read back whole counts as damaged and will not open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "fingerprint/sdk/Features.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "platform/FileLayer.h"
#include "platform/WholeFile.h"

namespace fingersdk {
namespace {

constexpr uint32_t kVersion = 1;
constexpr char kUsersMagic[4] = {'S', 'V', 'F', 'U'};
constexpr char kRecordsMagic[4] = {'S', 'V', 'F', 'R'};
// ParseFile refuses a template length or record payload above this, 1 << 20 = 1048576 bytes,
// before allocating anything for it, so a wild length field costs no memory.
constexpr uint32_t kMaxRecord = 1u << 20;

// Guards g_initCount alone. An open DbDatabase carries no lock, so calls on one handle must not
// overlap when one of them adds a user or finger.
std::mutex g_initMutex;
int g_initCount = 0;

bool Initialised() {
    std::lock_guard lock(g_initMutex);
    return g_initCount > 0;
}

// Table-driven CRC-32 with the reflected polynomial, all-ones start and final inversion, the same
// variant as zlib: the text 123456789 gives 0xCBF43926 and no bytes give 0. Files already written
// depend on it; another constant would make them read as damaged.
uint32_t Crc32(const uint8_t* data, size_t n) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Cursor over a byte vector that it only refers to, so the vector must outlive it. A read past the
// end returns 0, leaves pos alone and clears ok, which never turns true again. Callers can read
// several fields in a row and test ok once before using them.
struct Reader {
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    bool ok = true;
    uint32_t U32() {
        if (pos + 4 > b.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(b[pos + i]) << (8 * i);
        pos += 4;
        return v;
    }
    uint16_t U16() {
        if (pos + 2 > b.size()) {
            ok = false;
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8));
        pos += 2;
        return v;
    }
    // Reads a 16-bit count and then that many units. Testing ok in the loop stops a count larger
    // than the remaining bytes from adding thousands of zero units.
    std::u16string Text() {
        const uint16_t n = U16();
        std::u16string s;
        for (uint16_t i = 0; i < n && ok; ++i) s.push_back(static_cast<char16_t>(U16()));
        return s;
    }
    bool AtEnd() const { return pos == b.size(); }
};

// The CRC is computed while h still holds 12 bytes; appending it makes 16. ParseFile checks the
// same 12.
std::vector<uint8_t> Header(const char magic[4], uint32_t templateLength) {
    std::vector<uint8_t> h(magic, magic + 4);
    PutU32(h, kVersion);
    PutU32(h, templateLength);
    PutU32(h, Crc32(h.data(), h.size()));
    return h;
}

std::string FilePath(const char* directory, const char* name, const char* ext) {
    std::string path = std::string(directory) + name + ext;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& out, bool& missing) {
    missing = false;
    std::string bytes;
    int error = 0;
    // Templates are personal data: the account's own regular file, no link followed.
    if (!platform::ReadWholeFile(path, platform::FileKind::PersonalData, bytes, &error)) {
        missing = error == ENOENT;
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Written whole (a private temporary file beside it, renamed), only in a
// folder no other account may change, so a half-written header never appears
// and nobody's link is written through.
bool CreateFile(const std::string& path, const std::vector<uint8_t>& header) {
    platform::WholeFile file(path, platform::FileMode::Private);
    return file.Open() &&
           file.Write(
               std::string_view(reinterpret_cast<const char*>(header.data()), header.size())) &&
           file.Commit();
}

// Splits a file into its record payloads; false when anything is off.
bool ParseFile(const std::vector<uint8_t>& bytes, const char magic[4], uint32_t& templateLength,
               std::vector<std::vector<uint8_t>>& records) {
    // The size test comes first so that the magic and the 12 bytes under the CRC are there to
    // read. A file of exactly 16 bytes yields no records, which is how DB_createDBA leaves it.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), magic, 4) != 0) return false;
    Reader r{bytes};
    r.pos = 4;
    const uint32_t version = r.U32();
    templateLength = r.U32();
    const uint32_t crc = r.U32();
    if (version != kVersion || crc != Crc32(bytes.data(), 12) || templateLength == 0 ||
        templateLength > kMaxRecord)
        return false;
    while (r.ok && !r.AtEnd()) {
        const uint32_t len = r.U32();
        // The 4 is the CRC behind the payload. In a 40-byte file with pos at 20, len 16 fits (20 +
        // 16 + 4 = 40) and 17 does not. This must hold before the iterators below are formed.
        if (!r.ok || len > kMaxRecord || r.pos + len + 4 > bytes.size()) return false;
        std::vector<uint8_t> payload(bytes.begin() + static_cast<long>(r.pos),
                                     bytes.begin() + static_cast<long>(r.pos + len));
        r.pos += len;
        if (r.U32() != Crc32(payload.data(), payload.size())) return false;
        records.push_back(std::move(payload));
    }
    return r.ok;
}

std::u16string FromZ(const char16_t* s) {
    std::u16string out;
    if (s)
        while (*s) out.push_back(*s++);
    return out;
}

}  // namespace
}  // namespace fingersdk

using namespace fingersdk;

// An open database: the contents of both files in memory, plus a descriptor on each for appending.
// Lookups are answered from memory. A change goes to the file first and into memory only when the
// append succeeded, so a failed write leaves lookups as they were. users only grows, which keeps
// the positions in byNumber valid.
struct DbDatabase {
    struct User {
        uint32_t number;
        std::u16string name, second;
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> fingers;
    };
    std::string usersPath, recordsPath;
    uint32_t templateLength = 0;
    // -1 means not open. The destructor closes only what OpenForAppend got, so a half-opened
    // database can be deleted.
    int usersFd = -1, recordsFd = -1;
    std::vector<User> users;  // in number order
    std::unordered_map<uint32_t, size_t> byNumber;
    std::unordered_map<std::u16string, uint32_t> byName;

    ~DbDatabase() {
        if (usersFd >= 0) ::close(usersFd);
        if (recordsFd >= 0) ::close(recordsFd);
    }

    bool OpenForAppend() {
        usersFd = platform::OpenForUpdate(usersPath, O_APPEND);
        recordsFd = platform::OpenForUpdate(recordsPath, O_APPEND);
        return usersFd >= 0 && recordsFd >= 0;
    }

    // Frames the payload the way ParseFile takes it apart, adding 8 bytes. The record is built in
    // one buffer and handed over in one call.
    static bool Append(int fd, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> rec;
        rec.reserve(payload.size() + 8);
        PutU32(rec, static_cast<uint32_t>(payload.size()));
        rec.insert(rec.end(), payload.begin(), payload.end());
        PutU32(rec, Crc32(payload.data(), payload.size()));
        return platform::WriteUpdated(fd, rec.data(), rec.size());
    }

    // The pointer leads into the users vector and goes stale when AddUserInMemory makes it grow,
    // so do not keep it across that call.
    User* Find(uint32_t number) {
        auto it = byNumber.find(number);
        return it == byNumber.end() ? nullptr : &users[it->second];
    }

    void AddUserInMemory(User u) {
        // The new position is the size before the push, and both maps need the fields of u before
        // push_back moves them away.
        byNumber[u.number] = users.size();
        byName[u.name] = u.number;
        users.push_back(std::move(u));
    }

    // DB_openDBA replays the template records through this in file order, so the last record for a
    // finger wins after reopening just as it did in memory.
    static void SetFinger(User& u, int32_t finger, std::vector<uint8_t> bytes) {
        for (auto& f : u.fingers)
            if (f.first == finger) {
                f.second = std::move(bytes);
                return;
            }
        u.fingers.emplace_back(finger, std::move(bytes));
    }
};

extern "C" {

DB_RETCODE DB_init() {
    std::lock_guard lock(g_initMutex);
    ++g_initCount;
    return DB_OK;
}

void DB_terminate() {
    std::lock_guard lock(g_initMutex);
    if (g_initCount > 0) --g_initCount;
}

DB_RETCODE DB_createDBA(const char* directory, const char* name, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t templateLength, int32_t, DB_HANDLE* handle) {
    if (!handle) return DB_ERR_INVALID_ARGUMENT;
    *handle = nullptr;
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!directory || !name || !*name || templateLength <= 0 ||
        static_cast<uint32_t>(templateLength) > kMaxRecord)
        return DB_ERR_INVALID_ARGUMENT;
    auto* db = new (std::nothrow) DbDatabase;
    if (!db) return DB_ERR_IO;
    db->usersPath = FilePath(directory, name, ".fpu");
    db->recordsPath = FilePath(directory, name, ".fpr");
    db->templateLength = static_cast<uint32_t>(templateLength);
    // Templates first: a users file without its partner would not open.
    if (!CreateFile(db->recordsPath, Header(kRecordsMagic, db->templateLength)) ||
        !CreateFile(db->usersPath, Header(kUsersMagic, db->templateLength)) ||
        !db->OpenForAppend()) {
        delete db;
        return DB_ERR_IO;
    }
    *handle = db;
    return DB_OK;
}

// Rebuilds the in-memory state from both files. Users are loaded in full before templates, because
// each template must find its user and Find's pointers need a vector that no longer grows.
DB_RETCODE DB_openDBA(const char* directory, const char* name, int32_t, int32_t, int32_t,
                      DB_HANDLE* handle) {
    if (!handle) return DB_ERR_INVALID_ARGUMENT;
    *handle = nullptr;
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!directory || !name || !*name) return DB_ERR_INVALID_ARGUMENT;
    auto db = std::make_unique<DbDatabase>();
    db->usersPath = FilePath(directory, name, ".fpu");
    db->recordsPath = FilePath(directory, name, ".fpr");
    std::vector<uint8_t> ub, rb;
    bool missing = false;
    // Without a users file there is no such database. With one but no templates file the pair is
    // incomplete, which counts as damaged.
    if (!ReadAll(db->usersPath, ub, missing)) return missing ? DB_ERR_NOT_FOUND : DB_ERR_IO;
    if (!ReadAll(db->recordsPath, rb, missing)) return missing ? DB_ERR_DAMAGED : DB_ERR_IO;
    std::vector<std::vector<uint8_t>> userRecs, fingerRecs;
    uint32_t ulen = 0, rlen = 0;
    if (!ParseFile(ub, kUsersMagic, ulen, userRecs) ||
        !ParseFile(rb, kRecordsMagic, rlen, fingerRecs) || ulen != rlen)
        return DB_ERR_DAMAGED;
    db->templateLength = ulen;
    for (const auto& p : userRecs) {
        Reader r{p};
        DbDatabase::User u;
        u.number = r.U32();
        u.name = r.Text();
        u.second = r.Text();
        // Numbers must rise from record to record, and not only for this check: DB_newUser takes
        // the last number plus one, and DB_nextUser walks by position.
        if (!r.ok || !r.AtEnd() || u.number == 0 || u.name.empty() ||
            db->byNumber.count(u.number) || db->byName.count(u.name) ||
            (!db->users.empty() && u.number <= db->users.back().number))
            return DB_ERR_DAMAGED;
        db->AddUserInMemory(std::move(u));
    }
    for (const auto& p : fingerRecs) {
        Reader r{p};
        const uint32_t user = r.U32();
        const int32_t finger = static_cast<int32_t>(r.U32());
        DbDatabase::User* u = db->Find(user);
        // 8 is the user and finger numbers, 4 bytes each, so a template length of 528 needs a
        // payload of 536 bytes.
        if (!r.ok || !u || p.size() != 8 + db->templateLength) return DB_ERR_DAMAGED;
        DbDatabase::SetFinger(*u, finger, std::vector<uint8_t>(p.begin() + 8, p.end()));
    }
    // Comes last, so files found damaged are never opened for writing. Until release() below, the
    // unique_ptr frees everything on an error return.
    if (!db->OpenForAppend()) return DB_ERR_IO;
    *handle = db.release();
    return DB_OK;
}

DB_RETCODE DB_deleteDBA(const char* directory, const char* name) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!directory || !name || !*name) return DB_ERR_INVALID_ARGUMENT;
    DB_RETCODE rc = DB_OK;
    for (const char* ext : {".fpu", ".fpr"}) {
        const std::string path = FilePath(directory, name, ext);
        if (!platform::RemoveFileName(path)) rc = DB_ERR_IO;
    }
    return rc;
}

// New users and templates were handed to the files when they were added; this asks the system to
// push them to the disk.
DB_RETCODE DB_saveDB(DB_HANDLE db) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!db) return DB_ERR_INVALID_ARGUMENT;
    return ::fsync(db->usersFd) == 0 && ::fsync(db->recordsFd) == 0 ? DB_OK : DB_ERR_IO;
}

// Does not ask for DB_init, so a handle can still be released after the last DB_terminate.
DB_RETCODE DB_closeDB(DB_HANDLE db) {
    if (!db) return DB_ERR_INVALID_ARGUMENT;
    delete db;
    return DB_OK;
}

DB_RETCODE DB_getUserId(DB_HANDLE db, const char16_t* name, int32_t, uint32_t* user) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!db || !name || !user) return DB_ERR_INVALID_ARGUMENT;
    auto it = db->byName.find(FromZ(name));
    if (it == db->byName.end()) return DB_ERR_NO_SUCH_USER;
    *user = it->second;
    return DB_OK;
}

DB_RETCODE DB_newUser(DB_HANDLE db, int32_t, int32_t, const char16_t* name, int32_t,
                      const char16_t* secondName, int32_t, int32_t, uint32_t* user, int32_t,
                      int32_t) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!db || !name || !user) return DB_ERR_INVALID_ARGUMENT;
    DbDatabase::User u;
    u.name = FromZ(name);
    u.second = FromZ(secondName);
    if (u.name.empty() || u.name.size() > DB_USER_NAME_UNITS ||
        u.second.size() > DB_USER_NAME_UNITS || db->byName.count(u.name))
        return DB_ERR_INVALID_ARGUMENT;
    // Numbers start at 1, as DB_openDBA refuses 0; after users 1, 2 and 5 the next is 6.
    u.number = db->users.empty() ? 1 : db->users.back().number + 1;
    std::vector<uint8_t> payload;
    // Name AB without a second name takes 4 + 2 + 4 + 2 = 12 bytes, and 20 in the file once
    // framed. The field order must stay the one DB_openDBA reads.
    PutU32(payload, u.number);
    PutU16(payload, static_cast<uint16_t>(u.name.size()));
    for (char16_t c : u.name) PutU16(payload, c);
    PutU16(payload, static_cast<uint16_t>(u.second.size()));
    for (char16_t c : u.second) PutU16(payload, c);
    if (!DbDatabase::Append(db->usersFd, payload)) return DB_ERR_IO;
    *user = u.number;
    db->AddUserInMemory(std::move(u));
    return DB_OK;
}

DB_RETCODE DB_addFinger(DB_HANDLE db, uint32_t user, int32_t, int32_t finger,
                        const uint8_t* templateData) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!db || !templateData) return DB_ERR_INVALID_ARGUMENT;
    DbDatabase::User* u = db->Find(user);
    if (!u) return DB_ERR_NO_SUCH_USER;
    const uint8_t* cells = nullptr;
    // Called only for its check; cells is not used further. templateData must hold
    // db->templateLength bytes, as that many are copied into the record and into memory.
    if (!ReadTemplate(templateData, &cells)) return DB_ERR_INVALID_ARGUMENT;
    std::vector<uint8_t> payload;
    PutU32(payload, user);
    PutU32(payload, static_cast<uint32_t>(finger));
    payload.insert(payload.end(), templateData, templateData + db->templateLength);
    if (!DbDatabase::Append(db->recordsFd, payload)) return DB_ERR_IO;
    DbDatabase::SetFinger(*u, finger,
                          std::vector<uint8_t>(templateData, templateData + db->templateLength));
    return DB_OK;
}

DB_RETCODE DB_topUser(DB_HANDLE db, uint32_t* first) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!db || !first) return DB_ERR_INVALID_ARGUMENT;
    if (db->users.empty()) return DB_ERR_NO_MORE_USERS;
    *first = db->users.front().number;
    return DB_OK;
}

DB_RETCODE DB_nextUser(DB_HANDLE db, uint32_t user, uint32_t* next, int32_t, int32_t, int32_t,
                       int32_t, int32_t) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!db || !next) return DB_ERR_INVALID_ARGUMENT;
    auto it = db->byNumber.find(user);
    if (it == db->byNumber.end()) return DB_ERR_NO_SUCH_USER;
    // With three users, the one at position 2 gives 3 >= 3 and ends the walk that DB_topUser
    // began.
    if (it->second + 1 >= db->users.size()) return DB_ERR_NO_MORE_USERS;
    *next = db->users[it->second + 1].number;
    return DB_OK;
}

// Compares with the fingers of one given user, not with the whole database. DB_OK means only that
// the comparison ran; the answer is in matchKind and matched, which are reset first so that an
// unknown user or bad features leave them at no match.
DB_RETCODE DB_authenticate(DB_HANDLE db, uint32_t user, int32_t, int32_t, const uint8_t* features,
                           int32_t, int32_t, int32_t, uint8_t* matchKind, int32_t,
                           int32_t* matched) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!db || !features || !matchKind || !matched) return DB_ERR_INVALID_ARGUMENT;
    *matchKind = DB_MATCH_NONE;
    *matched = 0;
    DbDatabase::User* u = db->Find(user);
    if (!u) return DB_ERR_NO_SUCH_USER;
    const uint8_t* cells = nullptr;
    if (!ReadFeatures(features, &cells)) return DB_ERR_INVALID_ARGUMENT;
    for (const auto& f : u->fingers) {
        const uint8_t* mean = nullptr;
        // A stored template without the expected magic is passed over, so the user's other fingers
        // still count.
        if (!ReadTemplate(f.second.data(), &mean)) continue;
        if (Distance(mean, cells) <= kMatchThreshold) {
            *matchKind = DB_MATCH_FINGER;
            *matched = 1;
            break;
        }
    }
    return DB_OK;
}

DB_RETCODE DB_readUserData(DB_HANDLE db, uint32_t user, char16_t* name, int32_t, int32_t, int32_t,
                           int32_t) {
    if (!Initialised()) return DB_ERR_NOT_INITIALISED;
    if (!db || !name) return DB_ERR_INVALID_ARGUMENT;
    DbDatabase::User* u = db->Find(user);
    if (!u) return DB_ERR_NO_SUCH_USER;
    // DB_openDBA does not limit name length as DB_newUser does. The cut at 33 units keeps a longer
    // name from the file, with its terminator, within 34 units.
    const size_t n = std::min<size_t>(u->name.size(), DB_USER_NAME_UNITS);
    std::copy_n(u->name.begin(), n, name);
    name[n] = 0;
    return DB_OK;
}

}  // extern "C"
