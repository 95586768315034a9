#pragma once
// The bytes of the files the editor's tests write and read back, as they stand on disk.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <string>

namespace tokedittest {

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

inline void WriteBytes(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline std::string ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace tokedittest
