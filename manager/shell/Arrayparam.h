#pragma once
// A PostgreSQL array literal, bound as one parameter: a batch of rows goes
// to the server as one statement over unnest() instead of one per row.
#include <cstdio>
#include <string>

namespace manager {

class CArrayParam {
public:
    void Int(long long v) { Sep() += std::to_string(v); }
    void Real(double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        Sep() += buf;
    }
    // A text as it is (the server's own spelling of a number included).
    void Raw(const std::string& v) { Sep() += v; }
    void Text(const std::string& v) {
        std::string& s = Sep();
        s += '"';
        for (char c : v) {
            if (c == '"' || c == '\\') s += '\\';
            s += c;
        }
        s += '"';
    }
    std::string Done() const { return "{" + s_ + "}"; }

private:
    std::string& Sep() {
        if (!s_.empty()) s_ += ',';
        return s_;
    }
    std::string s_;
};

}  // namespace manager
