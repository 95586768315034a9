#pragma once
// A temporary working directory for the trainer's relative paths (./data/, ./sysdata/).
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

class HolmWorkDir {
public:
    HolmWorkDir() {
        char buf[4096];
        old_ = getcwd(buf, sizeof buf) ? buf : ".";
        ok_ = dir_.isValid() && chdir(dir_.path().toLocal8Bit().constData()) == 0;
    }
    ~HolmWorkDir() { (void)!chdir(old_.c_str()); }
    bool ok() const { return ok_; }
    std::string path() const { return dir_.path().toStdString(); }

    // The content files the trainer needs to start, with two small reading-text indexes.
    void InstallContent() const {
        namespace fs = std::filesystem;
        fs::copy(fs::path(SOLVANE_RESOURCES_DIR) / "sysdata", fs::path(path()) / "sysdata",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* sub : {"sysdata/reibun", "sysdata/dokusyo"}) {
            fs::create_directories(fs::path(path()) / sub);
            std::ofstream(fs::path(path()) / sub / "index.txt", std::ios::binary)
                << "title1\r\n\r\n1.txt\r\n\r\ntitle2\r\n\r\n2.txt\r\n\r\n";
        }
    }

private:
    QTemporaryDir dir_;
    std::string old_;
    bool ok_ = false;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    // A file of the working folder itself has no folder to make.
    if (const auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder);
    std::ofstream(path, std::ios::binary) << bytes;
}
