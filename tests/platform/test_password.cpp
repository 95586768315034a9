#include <gtest/gtest.h>
#include <sodium.h>

#include "platform/Password.h"

using namespace platform;

TEST(Password, HashVerifiesAndRejects) {
    const std::string h = HashPassword("s3cret-パス");
    EXPECT_TRUE(IsPasswordHash(h));
    EXPECT_EQ(h.rfind("$argon2id$v=19$", 0), 0u);
    // At least the OWASP minimum: 19 MiB, two passes.
    EXPECT_NE(h.find("m=19456,t=2,p=1"), std::string::npos);
    EXPECT_EQ(VerifyPassword("s3cret-パス", h), PasswordCheck::Match);
    EXPECT_EQ(VerifyPassword("s3cret", h), PasswordCheck::Mismatch);
    EXPECT_EQ(VerifyPassword("", h), PasswordCheck::Mismatch);
    // Salted: the same password hashes differently each time.
    EXPECT_NE(HashPassword("s3cret-パス"), h);
    // A damaged hash never matches.
    EXPECT_EQ(VerifyPassword("s3cret-パス", h.substr(0, h.size() - 4)), PasswordCheck::Mismatch);
}

TEST(Password, PlainStoredValueFromAnOlderInstallation) {
    struct Case {
        const char* plain;
        const char* stored;
        PasswordCheck expect;
    } cases[] = {
        {"admin", "admin", PasswordCheck::MatchLegacy},
        {"admin", "Admin", PasswordCheck::Mismatch},
        {"admin", "admin1", PasswordCheck::Mismatch},
        {"admin1", "admin", PasswordCheck::Mismatch},
        {"", "admin", PasswordCheck::Mismatch},
        {"", "", PasswordCheck::MatchLegacy},  // patients may have no password
        {"x", "", PasswordCheck::Mismatch},
        {"$argon2id$", "$argon2id$", PasswordCheck::Mismatch},  // not a hash, not plain either
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plain) + " vs " + c.stored);
        EXPECT_EQ(VerifyPassword(c.plain, c.stored), c.expect);
    }
    EXPECT_FALSE(IsPasswordHash("admin"));
    EXPECT_FALSE(IsPasswordHash("$argon2i$v=19$m=4096,t=3,p=1$abc$def"));
}

// Text is stored normalised (〜 as ～), and so are passwords: a password set with either form of
// a character is typed with either form. A hash made from the form as typed, before, still
// verifies when typed so, and asks to be made again.
TEST(Password, EitherFormOfANormalisedCharacterIsTheSamePassword) {
    const struct {
        const char* typed;
        const char* normalised;
    } forms[] = {
        {"〜", "～"}, {"−", "－"}, {"—", "―"},  {"‖", "∥"}, {"¢", "￠"},
        {"£", "￡"},  {"¬", "￢"}, {"¥", "\\"}, {"‾", "~"},
    };
    for (const auto& f : forms) {
        const std::string typed = std::string("pw") + f.typed + "1";
        const std::string normalised = std::string("pw") + f.normalised + "1";
        SCOPED_TRACE(typed);
        for (const std::string& set : {typed, normalised}) {
            const std::string h = HashPassword(set);
            EXPECT_EQ(VerifyPassword(typed, h), PasswordCheck::Match);
            EXPECT_EQ(VerifyPassword(normalised, h), PasswordCheck::Match);
        }
        // Stored plain by an older installation, in either form.
        EXPECT_EQ(VerifyPassword(normalised, typed), PasswordCheck::MatchLegacy);
        EXPECT_EQ(VerifyPassword(typed, normalised), PasswordCheck::MatchLegacy);
    }
    // Made from the raw form before passwords were normalised.
    char raw[crypto_pwhash_STRBYTES];
    const std::string old = "pw〜1";
    ASSERT_EQ(crypto_pwhash_str(raw, old.data(), old.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    EXPECT_EQ(VerifyPassword(old, raw), PasswordCheck::MatchLegacy);
    EXPECT_EQ(VerifyPassword("pw〜2", raw), PasswordCheck::Mismatch);
    EXPECT_EQ(VerifyPassword("pw1", raw), PasswordCheck::Mismatch);
}
