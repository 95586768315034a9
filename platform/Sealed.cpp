#include "platform/Sealed.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace platform {

namespace {

// "magic, version" | salt | ops (8) | mem (8) | length of the plain bytes (8) | check (16) | nonce
// | sum of all before (16) | sealed bytes and their tag. The sum tells a damaged head from a wrong
// passphrase.
const std::string kMagic = "SOLVANE-SEALED\x01\n";
constexpr size_t kSalt = crypto_pwhash_SALTBYTES, kCheck = 16,
                 kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                 kKey = crypto_aead_xchacha20poly1305_ietf_KEYBYTES,
                 kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kSum = 16;
const size_t kHead = kMagic.size() + kSalt + 24 + kCheck + kNonce + kSum;

std::string SumOf(const std::string& bytes) {
    unsigned char sum[kSum];
    crypto_generichash(sum, kSum, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    return std::string(reinterpret_cast<char*>(sum), kSum);
}

void InitSodium() {
    static const int rc = sodium_init();
    if (rc < 0) throw std::runtime_error("libsodium could not be initialised");
}

void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
uint64_t GetU64(const std::string& in, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}
const unsigned char* U(const std::string& s, size_t at = 0) {
    return reinterpret_cast<const unsigned char*>(s.data()) + at;
}

// The key and, apart from it, a value that says whether a passphrase is the one it was made with
// (so a wrong one is told as such, not as damage).
bool DeriveKey(const std::string& passphrase, const unsigned char* salt, uint64_t ops, uint64_t mem,
               unsigned char key[kKey], unsigned char check[kCheck]) {
    unsigned char both[kKey + kCheck];
    if (crypto_pwhash(both, sizeof both, passphrase.data(), passphrase.size(), salt, ops,
                      static_cast<size_t>(mem), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    std::copy(both, both + kKey, key);
    std::copy(both + kKey, both + kKey + kCheck, check);
    sodium_memzero(both, sizeof both);
    return true;
}

}  // namespace

std::string Seal(const std::string& plain, const std::string& passphrase) {
    InitSodium();
    // Carried on a stick that may be lost: the moderate cost, a second or so to try each guess.
    const uint64_t ops = crypto_pwhash_OPSLIMIT_MODERATE, mem = crypto_pwhash_MEMLIMIT_MODERATE;
    unsigned char salt[kSalt], nonce[kNonce], key[kKey], check[kCheck];
    randombytes_buf(salt, sizeof salt);
    randombytes_buf(nonce, sizeof nonce);
    if (!DeriveKey(passphrase, salt, ops, mem, key, check))
        throw std::runtime_error("out of memory for the passphrase's key");
    std::string out = kMagic;
    out.append(reinterpret_cast<char*>(salt), kSalt);
    PutU64(out, ops);
    PutU64(out, mem);
    PutU64(out, plain.size());
    out.append(reinterpret_cast<char*>(check), kCheck);
    out.append(reinterpret_cast<char*>(nonce), kNonce);
    out += SumOf(out);
    const std::string head = out;
    std::string body(plain.size() + kTag, '\0');
    unsigned long long n = 0;
    // The head is bound to the body: a changed cost or salt is damage, not another passphrase.
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(body.data()), &n,
                                               U(plain), plain.size(), U(head), head.size(),
                                               nullptr, nonce, key);
    sodium_memzero(key, sizeof key);
    body.resize(n);
    return out + body;
}

SealedOpen Unseal(const std::string& sealed, const std::string& passphrase, std::string& plain) {
    InitSodium();
    plain.clear();
    if (sealed.compare(0, kMagic.size(), kMagic) != 0)
        return kMagic.compare(0, sealed.size(), sealed) == 0 && !sealed.empty()
                   ? SealedOpen::Cut
                   : SealedOpen::NotSealed;
    if (sealed.size() < kHead + kTag) return SealedOpen::Cut;
    const size_t at = kMagic.size();
    if (SumOf(sealed.substr(0, kHead - kSum)) != sealed.substr(kHead - kSum, kSum))
        return SealedOpen::Damaged;
    const uint64_t ops = GetU64(sealed, at + kSalt), mem = GetU64(sealed, at + kSalt + 8),
                   length = GetU64(sealed, at + kSalt + 16);
    // A file shorter than its head says has lost its end.
    if (length > sealed.size() || sealed.size() < kHead + length + kTag) return SealedOpen::Cut;
    if (sealed.size() != kHead + length + kTag) return SealedOpen::Damaged;
    if (ops < crypto_pwhash_OPSLIMIT_INTERACTIVE || ops > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        mem < crypto_pwhash_MEMLIMIT_INTERACTIVE || mem > crypto_pwhash_MEMLIMIT_SENSITIVE)
        return SealedOpen::Damaged;
    unsigned char key[kKey], check[kCheck];
    if (!DeriveKey(passphrase, U(sealed, at), ops, mem, key, check)) return SealedOpen::Damaged;
    if (sodium_memcmp(check, U(sealed, at + kSalt + 24), kCheck) != 0) {
        sodium_memzero(key, sizeof key);
        return SealedOpen::WrongPassphrase;
    }
    std::string out(sealed.size() - kHead, '\0');
    unsigned long long n = 0;
    const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(out.data()), &n, nullptr, U(sealed, kHead),
        sealed.size() - kHead, U(sealed), kHead, U(sealed, kHead - kSum - kNonce), key);
    sodium_memzero(key, sizeof key);
    if (rc != 0) {
        sodium_memzero(out.data(), out.size());
        return SealedOpen::Damaged;
    }
    out.resize(n);
    plain = std::move(out);
    return SealedOpen::Opened;
}

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool ReadSecretLine(const std::string& prompt, std::string& line) {
    line.clear();
    termios was{};
    const bool tty = InputIsTerminal() && ::tcgetattr(STDIN_FILENO, &was) == 0;
    if (tty) {
        std::cerr << prompt << std::flush;
        termios quiet = was;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    int c = EOF;
    while (line.size() < 1024 && (c = std::cin.get()) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &was);
        std::cerr << '\n' << std::flush;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return c != EOF || !line.empty();
}

}  // namespace platform
