#pragma once
// Bytes sealed with a passphrase a person types, for a file carried off the machines: Argon2id
// turns the passphrase into a key, XChaCha20-Poly1305 seals the bytes whole. A wrong passphrase,
// a damaged file and a cut file are told apart, and nothing of a damaged one is given back.
#include <string>

namespace platform {

enum class SealedOpen { Opened, WrongPassphrase, Damaged, Cut, NotSealed };

// The sealed form of plain (its own random salt and nonce each time).
std::string Seal(const std::string& plain, const std::string& passphrase);
// plain only when the result is Opened. A file that asks for more work than a sealed one is ever
// made with is taken as damaged, never computed.
SealedOpen Unseal(const std::string& sealed, const std::string& passphrase, std::string& plain);

// A line from standard input, without the terminal's echo when it is one (prompt on standard
// error); a line of a pipe as it is. False at the end of input.
bool ReadSecretLine(const std::string& prompt, std::string& line);
bool InputIsTerminal();

}  // namespace platform
