#include <gtest/gtest.h>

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
