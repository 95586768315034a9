/*
 * Keeps users and their finger templates in a database of the DB_ library and finds the user that
 * a set of features belongs to. OpenDB opens or creates the files and sets open_, which the other
 * operations test before they use handle_. AddUser yields the id that AddFinger needs, and saving
 * is a separate call. User names go to and from the library as UTF-16, so the two converters
 * translate them from and to UTF-8. A successful DB_init is later matched by one DB_terminate, in
 * CloseDB or on a failure path.
 */
#include "fingerprint/FingerDB.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Paths.h"

namespace fingrel {
namespace {

constexpr size_t kNameBufferSize = 80;

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Only the file system calls get this form; the DB_ calls receive the directory as the caller
// wrote it.
std::string Native(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace

AtoWConverter::AtoWConverter(const char* text) {
    // UTF-8 decoder; a malformed byte becomes U+FFFD.
    const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*s) {
        uint32_t cp;
        int extra;
        if (*s < 0x80) {
            cp = *s;
            extra = 0;
        } else if ((*s & 0xE0) == 0xC0) {
            cp = *s & 0x1F;
            extra = 1;
        } else if ((*s & 0xF0) == 0xE0) {
            cp = *s & 0x0F;
            extra = 2;
        } else if ((*s & 0xF8) == 0xF0) {
            cp = *s & 0x07;
            extra = 3;
        } else {
            cp = 0xFFFD;
            extra = 0;
        }
        ++s;
        for (int i = 0; i < extra; ++i, ++s) {
            // The offending byte is not consumed, so the next round decodes it afresh. The
            // terminating zero also ends up here, which keeps a cut-off sequence from reading past
            // the end.
            if ((*s & 0xC0) != 0x80) {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (*s & 0x3F);
        }
        // Above the 16-bit range a surrogate pair is needed: 0x1F600 leaves 0xF600, which gives
        // 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            text_.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            text_.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            text_.push_back(static_cast<char16_t>(cp));
        }
    }
}

WtoAConverter::WtoAConverter(const char16_t* text) {
    for (const char16_t* p = text; p && *p; ++p) {
        uint32_t cp = *p;
        // At the last unit p[1] is the terminating zero, so looking ahead stays inside the text.
        if (cp >= 0xD800 && cp < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (cp < 0x80) {
            text_.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            text_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            text_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            text_.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            text_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            text_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            text_.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            text_.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            text_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            text_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

bool MakeSureDirectoryExists(const std::string& directory) {
    // Only the owner reads the templates kept below.
    return platform::MakeSurePathExists(Native(directory) + "/", platform::FileMode::Private);
}

CFingerDB::CFingerDB() = default;

CFingerDB::~CFingerDB() { CloseDB(); }

bool CFingerDB::OpenDB(const char* directory, const char* name) {
    // An open database is closed even if the new arguments are then refused.
    if (open_) CloseDB();
    if (!directory || !name || std::strlen(directory) > 259 || std::strlen(name) > 259 || !*name)
        return false;
    // Callers may pass our own remembered copies; keep them before any change.
    const std::string dir(directory), nm(name);
    if (DB_init() != DB_OK) return false;
    MakeSureDirectoryExists(dir);
    // Directory and name are joined as they are, so the directory has to bring its own final
    // separator. An existing file that fails to open is not replaced by a new one.
    if (FileExists(Native(dir + nm + ".fpu"))) {
        if (DB_openDBA(dir.c_str(), nm.c_str(), 0, 0, 0, &handle_) == DB_OK) open_ = true;
    } else if (FT_init() == FT_OK) {
        // A new database is created for templates of the length the FT_ library reports, so that
        // library is started just for this branch.
        int32_t length = 0, unused = 0;
        if (FT_getFeaturesLen(FT_REGISTRATION_FEATURES, 0, &length, &unused) == FT_OK &&
            DB_createDBA(dir.c_str(), nm.c_str(), 0, 0, 0, 0, 0, length, 0, &handle_) == DB_OK)
            open_ = true;
        FT_terminate();
    }
    if (open_) {
        std::memcpy(directory_, dir.c_str(), dir.size() + 1);
        std::memcpy(name_, nm.c_str(), nm.size() + 1);
    } else {
        handle_ = nullptr;
        DB_terminate();
    }
    return open_;
}

void CFingerDB::CloseDB() {
    if (!open_) return;
    DB_closeDB(handle_);
    handle_ = nullptr;
    DB_terminate();
    open_ = false;
}

bool CFingerDB::SaveDB() { return open_ && DB_saveDB(handle_) == DB_OK; }

bool CFingerDB::RecreateDB() {
    if (!open_) return false;
    // CloseDB leaves directory_ and name_ filled, so they can still name what to delete and
    // reopen. It also ends the DB_ library, hence the separate DB_init. A failure from here on
    // leaves the database closed.
    CloseDB();
    if (DB_init() != DB_OK) return false;
    const bool deleted = DB_deleteDBA(directory_, name_) == DB_OK;
    DB_terminate();
    if (!deleted) return false;
    return OpenDB(directory_, name_);
}

bool CFingerDB::AddUser(const char* name, uint32_t* userId) {
    if (!open_ || !name || !userId) return false;
    AtoWConverter wide(name);
    // A known name yields its existing id, so adding it twice makes no second user. Any error
    // other than DB_ERR_NO_SUCH_USER stops here instead of creating one.
    const DB_RETCODE rc = DB_getUserId(handle_, wide.Get(), 0, userId);
    if (rc == DB_OK) return true;
    if (rc != DB_ERR_NO_SUCH_USER) return false;
    AtoWConverter second("ABCDEFG");
    return DB_newUser(handle_, 0, 1, wide.Get(), 0, second.Get(), 0, 0, userId, 0, 0) == DB_OK;
}

bool CFingerDB::AddFinger(uint32_t userId, const uint8_t* templ) {
    // Callers only use it after AddUser; a closed database refuses it too.
    if (!open_ || !templ) return false;
    return DB_addFinger(handle_, userId, 0, 6, templ) == DB_OK;
}

bool CFingerDB::IdentifyUser(const uint8_t* features, int32_t*, char* name) {
    if (!open_ || !features || !name) return false;
    uint32_t user = 0;
    // An empty database, or any failing step of the walk, ends it unmatched.
    if (DB_topUser(handle_, &user) != DB_OK) return false;
    // Tries one user after another and stops at the first finger match, so the time grows with the
    // number of users.
    for (;;) {
        uint8_t kind = 0;
        int32_t matched = 0;
        if (DB_authenticate(handle_, user, 0, 11, features, 0, 0, 0, &kind, 0, &matched) == DB_OK &&
            matched != 0 && kind == DB_MATCH_FINGER)
            break;
        uint32_t next = 0;
        if (DB_nextUser(handle_, user, &next, 0, 0, 0, 0, 0) != DB_OK) return false;
        user = next;
    }
    char16_t wide[DB_USER_NAME_UNITS + 1] = {};
    if (DB_readUserData(handle_, user, wide, 0, 0, 0, 0) != DB_OK) return false;
    WtoAConverter narrow(wide);
    // The callers' buffers hold 80 characters; never cut inside a character.
    size_t n = std::strlen(narrow.Get());
    // With 27 characters of three bytes (81 bytes) n starts at 79, inside the last character, and
    // steps back to its first byte at 78, which keeps 26 whole characters.
    if (n > kNameBufferSize - 1) {
        n = kNameBufferSize - 1;
        while (n > 0 && (static_cast<unsigned char>(narrow.Get()[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(name, narrow.Get(), n);
    name[n] = '\0';
    return true;
}

}  // namespace fingrel
