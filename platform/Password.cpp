#include "platform/Password.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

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

std::string HashPassword(std::string_view plain) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, plain.data(), plain.size(), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return std::string(out);
}

PasswordCheck VerifyPassword(std::string_view plain, std::string_view stored) {
    InitSodium();
    if (IsPasswordHash(stored)) {
        std::string s(stored);  // needs a NUL-terminated string
        return crypto_pwhash_str_verify(s.c_str(), plain.data(), plain.size()) == 0
                   ? PasswordCheck::Match
                   : PasswordCheck::Mismatch;
    }
    // Older installations stored the password itself. Compare in constant time;
    // on a length mismatch still compare the same amount of bytes. An empty
    // stored value is a patient without a password: only an empty one matches.
    const size_t n = stored.size();
    std::vector<unsigned char> a(n, 0);
    for (size_t i = 0; i < n && i < plain.size(); ++i) a[i] = static_cast<unsigned char>(plain[i]);
    const bool same = sodium_memcmp(a.data(), stored.data(), n) == 0;
    sodium_memzero(a.data(), a.size());
    return (same && plain.size() == n) ? PasswordCheck::MatchLegacy : PasswordCheck::Mismatch;
}

}  // namespace platform
