#include "platform/PrintedFile.h"

#include <QFile>
#include <QPrinter>

#include "platform/WholeFile.h"

namespace platform {

bool PrintsToFile(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

std::string PrinterFileName(const QPrinter& printer) {
    return QFile::encodeName(printer.outputFileName()).toStdString();
}

void SetPrinterFileName(QPrinter& printer, const QString& path) { printer.setOutputFileName(path); }

bool PrintIntoWholeFile(QPrinter& printer, const std::function<bool()>& paint, int& error,
                        FileMode mode) {
    error = 0;
    const QString target = printer.outputFileName();
    WholeFile file(QFile::encodeName(target).toStdString(), mode);
    if (!file.Open()) {
        error = file.ErrorNumber();
        return false;
    }
    // The temporary name ends in .part, which keeps the PDF format set.
    printer.setOutputFileName(QFile::decodeName(QByteArray::fromStdString(file.TempPath())));
    const bool painted = paint();
    printer.setOutputFileName(target);
    if (!painted) return false;
    // The printer's own failures on a full disk go unreported: the file is
    // looked at before it takes its name.
    if (file.CommitWritten(WrittenFormat::Pdf, painted)) return true;
    error = file.ErrorNumber();
    return false;
}

}  // namespace platform
