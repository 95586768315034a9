// The stand-alone trainer in a working folder of its own, for the stacking tests.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "standalone/_formmain.h"

namespace stacking {

// HOLM's content copied into a fresh folder that is the current one while it lives; `without`
// names a content file taken away (a start that ends in the fatal box).
class HolmFolder {
public:
    explicit HolmFolder(const char* without = nullptr) {
        namespace fs = std::filesystem;
        old_ = QDir::currentPath();
        QDir::setCurrent(work_.path());
        fs::copy(fs::path(SOLVANE_RESOURCES_DIR) / "sysdata", "sysdata",
                 fs::copy_options::recursive);
        for (const char* sub : {"sysdata/reibun", "sysdata/dokusyo"}) {
            fs::create_directories(sub);
            std::ofstream(fs::path(sub) / "index.txt", std::ios::binary)
                << "t\r\n\r\n1.txt\r\n\r\n";
        }
        if (without) fs::remove(without);
    }
    ~HolmFolder() { QDir::setCurrent(old_); }
    std::string Base() const { return work_.path().toStdString() + "/"; }

private:
    QTemporaryDir work_;
    QString old_;
};

// The trainer's host in such a folder (the host goes before its folder).
struct HolmHost {
    HolmFolder folder;
    std::unique_ptr<holm::TFormMain> host =
        std::make_unique<holm::TFormMain>(nullptr, folder.Base());
};

}  // namespace stacking
