#pragma once
// A private temporary directory removed with everything in it.
#include <QDir>
#include <QTemporaryDir>
#include <string>

class TempDir {
public:
    std::string path() const { return dir_.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir dir_;
};
