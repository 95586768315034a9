#pragma once
// A temporary working directory for tests of files named relative to "./".
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

class ScopedWorkDir {
public:
    ScopedWorkDir() {
        char buf[4096];
        old_ = getcwd(buf, sizeof buf) ? buf : ".";
        if (chdir(dir_.path().toLocal8Bit().constData()) != 0) ok_ = false;
    }
    ~ScopedWorkDir() { (void)!chdir(old_.c_str()); }
    bool ok() const { return ok_ && dir_.isValid(); }

private:
    QTemporaryDir dir_;
    std::string old_;
    bool ok_ = true;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
