#pragma once
// Ini files with the semantics of the Windows private-profile functions.
// Files are CP932 with CR LF; values come back as UTF-8. Sections and keys
// match case-insensitively; values are trimmed.
#include <string>
#include <vector>

#include "platform/Paths.h"

namespace platform {

// bufferSize 0 = unlimited; otherwise at most bufferSize-1 CP932 bytes,
// never splitting a character (as the profile API truncates).
std::string ReadIniString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& def, size_t bufferSize = 0);
// Leading decimal digits ("12x" -> 12, "abc" -> 0); missing key -> def.
int ReadIniInt(const std::string& path, const std::string& section, const std::string& key,
               int def);
// Keeps the rest of the file; creates the file/section when missing;
// written atomically (temp + rename). False, writing nothing, for a control
// character anywhere, "=" in the key or "]" in the section.
bool WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value, FileMode mode = FileMode::Shared);
// Keys of one section in file order (empty when file/section missing).
std::vector<std::string> ReadIniSectionKeys(const std::string& path, const std::string& section);

}  // namespace platform
