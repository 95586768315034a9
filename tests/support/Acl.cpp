#include "tests/support/Acl.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace solvane::test {

void SetAccessAcl(const std::string& path, uint16_t tag, uint32_t id) {
    // As the kernel keeps it: version 2, then tag, perm, id per entry.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    Entry entries[] = {{0x01, 7, 0xFFFFFFFF},
                       {tag, 7, id},
                       {0x04, 0, 0xFFFFFFFF},
                       {0x10, 7, 0xFFFFFFFF},
                       {0x20, 0, 0xFFFFFFFF}};
    // The kernel takes them only in the order of their tags.
    std::sort(std::begin(entries), std::end(entries),
              [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    std::string blob("\x02\0\0\0", 4);
    for (const auto& e : entries) blob.append(reinterpret_cast<const char*>(&e), sizeof e);
    ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", blob.data(), blob.size(), 0), 0)
        << std::strerror(errno);
}

}  // namespace solvane::test
