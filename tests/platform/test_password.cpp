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
    // Made from the raw form before passwords were normalised, at the cost this installation
    // has always used.
    char raw[crypto_pwhash_STRBYTES];
    const std::string old = "pw〜1";
    ASSERT_EQ(crypto_pwhash_str_alg(raw, old.data(), old.size(), 2, 19u * 1024u * 1024u,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_EQ(VerifyPassword(old, raw), PasswordCheck::MatchLegacy);
    EXPECT_EQ(VerifyPassword("pw〜2", raw), PasswordCheck::Mismatch);
    EXPECT_EQ(VerifyPassword("pw1", raw), PasswordCheck::Mismatch);
}

// A stored hash states its own cost: only the form and at most the cost this installation makes
// is ever computed. Anything else is refused at once, the right password too.
TEST(Password, HashBeyondTheInstallationsFormOrCostIsNeverComputed) {
    const std::string h = HashPassword("s3cret");
    ASSERT_TRUE(IsUsablePasswordHash(h)) << h;
    const std::string tail = h.substr(h.find("p=1$") + 3);  // "$salt$hash"
    const std::string salt = tail.substr(1, 22), hash = tail.substr(24);
    auto made = [](const char* params, const std::string& rest) {
        return std::string("$argon2id$v=19$") + params + rest;
    };
    // At a lower cost than ours, with the right password: computed, and it matches.
    char low[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str_alg(low, "s3cret", 6, 1, 8u * 1024u * 1024u,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_TRUE(IsUsablePasswordHash(low)) << low;
    EXPECT_EQ(VerifyPassword("s3cret", low), PasswordCheck::Match);
    // Above our memory, with the right password: a real hash, refused unread.
    char high[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str_alg(high, "s3cret", 6, 2, 20u * 1024u * 1024u,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_FALSE(IsUsablePasswordHash(high)) << high;
    EXPECT_EQ(VerifyPassword("s3cret", high), PasswordCheck::Mismatch);

    const std::string refused[] = {
        made("m=4194304,t=4000,p=1", tail),  // 4 GiB and hours: what froze the client
        made("m=19457,t=2,p=1", tail),
        made("m=19456,t=3,p=1", tail),
        made("m=19456,t=2,p=2", tail),
        made("m=019456,t=2,p=1", tail),
        made("m=18446744073709551616,t=2,p=1", tail),
        made("m=-1,t=2,p=1", tail),
        made("m=19456,t=0,p=1", tail),
        made("m=4,t=2,p=1", tail),
        made("t=2,m=19456,p=1", tail),
        made("m=19456,t=2,p=1,data=AAAA", tail),
        made("m=19456,t=2,p=1", "$" + salt + "$" + hash + "A"),
        made("m=19456,t=2,p=1", "$" + salt.substr(1) + "$" + hash),
        made("m=19456,t=2,p=1", "$" + salt + "=$" + hash),
        made("m=19456,t=2,p=1", "$" + salt),
        "$argon2id$v=16$m=19456,t=2,p=1" + tail,
        "$argon2id$m=19456,t=2,p=1" + tail,
    };
    for (const std::string& r : refused) {
        SCOPED_TRACE(r);
        EXPECT_FALSE(IsUsablePasswordHash(r));
        EXPECT_EQ(VerifyPassword("s3cret", r), PasswordCheck::Mismatch);
    }
    EXPECT_EQ(made("m=19456,t=2,p=1", tail), h);
}
