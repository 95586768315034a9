#pragma once
// Starting other programs: argument lists, never a shell command line.
#include <QString>
#include <QStringList>

namespace platform {

bool StartProgram(const QString& program, const QStringList& args, QString* error = nullptr);
bool OpenWithDefault(const QString& path);

}  // namespace platform
