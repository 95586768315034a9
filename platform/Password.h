#pragma once
// Account passwords: Argon2id PHC strings (libsodium) of the password's
// normalised form (NormalizeCp932Text), so that 〜 and ～ type the same one.
#include <string>
#include <string_view>

namespace platform {

std::string HashPassword(std::string_view plain);  // throws std::runtime_error on failure

enum class PasswordCheck {
    Mismatch,
    Match,
    MatchLegacy  // stored value was plain text, or a hash of the form as typed:
                 // caller replaces it by HashPassword
};
// A stored hash that is not one IsUsablePasswordHash takes is a mismatch at
// once: it is never computed.
PasswordCheck VerifyPassword(std::string_view plain, std::string_view stored);
bool IsPasswordHash(std::string_view stored);  // starts with "$argon2id$"
// A hash in the form HashPassword makes ("$argon2id$v=19$m=M,t=T,p=1$"
// salt "$" hash, 16 and 32 bytes in unpadded Base64) and at most at its cost
// (M, T): a stored value states its own cost, and one from outside (an
// exchange file, a restored dump) could state hours of work and gigabytes.
bool IsUsablePasswordHash(std::string_view stored);

}  // namespace platform
