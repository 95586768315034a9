#include "platform/Password.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

#include "platform/Cp932.h"

namespace platform {
namespace {

// OWASP minimum for Argon2id: t=2, m=19 MiB, p=1 (libsodium always uses p=1).
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024u * 1024u;
constexpr std::string_view kPrefix = "$argon2id$";

void InitSodium() {
    static const int rc = sodium_init();
    if (rc < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

bool IsPasswordHash(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }

std::string HashPassword(std::string_view typed) {
    InitSodium();
    const std::string plain = NormalizeCp932Text(typed);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, plain.data(), plain.size(), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return std::string(out);
}

namespace {

bool VerifyHash(const std::string& hash, std::string_view plain) {
    return crypto_pwhash_str_verify(hash.c_str(), plain.data(), plain.size()) == 0;
}

// Compares in constant time; on a length mismatch still compares the same
// amount of bytes.
bool SamePlain(std::string_view plain, std::string_view stored) {
    const size_t n = stored.size();
    std::vector<unsigned char> a(n, 0);
    for (size_t i = 0; i < n && i < plain.size(); ++i) a[i] = static_cast<unsigned char>(plain[i]);
    const bool same = sodium_memcmp(a.data(), stored.data(), n) == 0;
    sodium_memzero(a.data(), a.size());
    return same && plain.size() == n;
}

}  // namespace

PasswordCheck VerifyPassword(std::string_view typed, std::string_view stored) {
    InitSodium();
    // Hashed in the form text is stored in (〜 as ～), so that either form
    // an input method gives is the same password.
    const std::string plain = NormalizeCp932Text(typed);
    if (IsPasswordHash(stored)) {
        const std::string s(stored);  // needs a NUL-terminated string
        if (VerifyHash(s, plain)) return PasswordCheck::Match;
        // A hash made from the form as typed, before passwords were
        // normalised: it still verifies, and is made again from the
        // normalised form.
        if (plain != typed && VerifyHash(s, typed)) return PasswordCheck::MatchLegacy;
        return PasswordCheck::Mismatch;
    }
    // Older installations stored the password itself. An empty stored value
    // is a patient without a password: only an empty one matches.
    const bool same = SamePlain(typed, stored) || SamePlain(plain, NormalizeCp932Text(stored));
    return same ? PasswordCheck::MatchLegacy : PasswordCheck::Mismatch;
}

}  // namespace platform
