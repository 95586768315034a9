#pragma once
// An environment variable set (or unset, for nullptr) for a test's scope, and put back as it was.
#include <optional>
#include <string>

namespace solvane::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace solvane::test
