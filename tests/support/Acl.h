#pragma once
// A POSIX access ACL written straight into a file's extended attribute, so that a test can give
// another account a way into a folder or file without the acl tools.
#include <cstdint>
#include <string>

namespace solvane::test {

// The tags of a named user's and a named group's entry.
constexpr uint16_t kAclUser = 0x02, kAclGroup = 0x08;

// An access ACL of owner rwx, one named entry rwx for `id` (kAclUser or kAclGroup), group ---,
// mask rwx, other ---. A failed test assertion when the file system refuses it.
void SetAccessAcl(const std::string& path, uint16_t tag, uint32_t id);

}  // namespace solvane::test
