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

namespace {

// Reads a decimal parameter "<name>=<digits>" up to the separator; no sign,
// no leading zero, no overflow.
bool TakeParameter(std::string_view& s, std::string_view name, char separator,
                   unsigned long long& value) {
    if (s.substr(0, name.size()) != name) return false;
    s.remove_prefix(name.size());
    const size_t end = s.find(separator);
    if (end == std::string_view::npos || end == 0 || end > 12) return false;
    const std::string_view digits = s.substr(0, end);
    if (digits.size() > 1 && digits[0] == '0') return false;
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    s.remove_prefix(end + 1);
    return true;
}

bool IsBase64(std::string_view s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/'))
            return false;
    return true;
}

}  // namespace

bool IsUsablePasswordHash(std::string_view s) {
    if (!IsPasswordHash(s)) return false;
    s.remove_prefix(kPrefix.size());
    if (s.substr(0, 5) != "v=19$") return false;
    s.remove_prefix(5);
    unsigned long long m = 0, t = 0, p = 0;
    if (!TakeParameter(s, "m=", ',', m) || !TakeParameter(s, "t=", ',', t) ||
        !TakeParameter(s, "p=", '$', p))
        return false;
    // libsodium's smallest memory is 8 KiB; it always runs one lane.
    if (m < 8 || m > kMemLimit / 1024 || t < 1 || t > kOpsLimit || p != 1) return false;
    // 16 bytes of salt and 32 of hash: 22 and 43 characters.
    const size_t dollar = s.find('$');
    return dollar != std::string_view::npos && IsBase64(s.substr(0, dollar), 22) &&
           IsBase64(s.substr(dollar + 1), 43);
}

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
        if (!IsUsablePasswordHash(stored)) return PasswordCheck::Mismatch;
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
