#pragma once
// Every print of the programs goes out here: into a PDF file through the whole-file writer
// (under its name only once whole), or to a printer of the print system, whose job is followed
// after it left (FollowPrintJob), so a print that does not come out is told wherever it was
// started. A painter is begun on a printer only here; scripts/test refuses one begun elsewhere.
#include <QPointer>
#include <QString>
#include <functional>

class QObject;
class QPainter;
class QPrinter;

namespace platform {

struct PrintOutcome {
    bool Out = false;             // the pages went out: the file is written, or the job was sent
    QString Failure;              // why not, in Japanese; empty when only FileError says it
    int FileError = 0;            // a PDF file that could not be written whole: why (an errno)
    QPointer<QObject> Following;  // the sent job, while it is followed
};

// paint draws the pages on a painter begun on printer (printer.newPage() between pages); when
// it stops it returns false and says why in failure. tell hears, at most once, of a job that
// does not print after it was sent; nothing when it completes.
using PagePainter = std::function<bool(QPainter& painter, QString& failure)>;
PrintOutcome PrintOut(QPrinter& printer, const PagePainter& paint,
                      std::function<void(const QString& trouble)> tell);

// The pages of a preview, painted on the printer the preview gives: nothing is sent anywhere.
bool PaintPreview(QPrinter& preview, const std::function<void(QPainter& painter)>& paint);

}  // namespace platform
