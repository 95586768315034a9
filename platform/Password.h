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
PasswordCheck VerifyPassword(std::string_view plain, std::string_view stored);
bool IsPasswordHash(std::string_view stored);  // starts with "$argon2id$"

}  // namespace platform
