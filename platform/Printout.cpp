/*
 * Runs a page painter on a printer and reports how it went, choosing the route by where the output
 * goes. A PDF with a file name is painted through the whole-file writer, other non-native output
 * is painted directly, and a real printer's job is followed after it was sent. One lambda does the
 * painting for these routes and leaves the reason of a failure in the shared outcome.
 */
#include "platform/Printout.h"

#include <QPainter>
#include <QPrinter>

#include "platform/PrintJob.h"
#include "platform/PrintedFile.h"

namespace platform {

PrintOutcome PrintOut(QPrinter& printer, const PagePainter& paint,
                      std::function<void(const QString& trouble)> tell) {
    PrintOutcome out;
    auto run = [&] {
        QPainter painter;
        if (!painter.begin(&printer)) {
            out.Failure = printer.outputFormat() == QPrinter::PdfFormat
                              ? QStringLiteral("PDF ファイルを書き始められませんでした。")
                              : QStringLiteral(
                                    "プリンタ「%1」で印刷を始められませんでした。"
                                    "プリンタの電源と接続を確かめてください。")
                                    .arg(printer.printerName());
            return false;
        }
        QString why;
        const bool painted = paint(painter, why);
        // Ended even when painting failed, and before returning, because the file route checks the
        // finished PDF right after this.
        const bool ended = painter.end();
        if (!painted) {
            out.Failure = why;
            return false;
        }
        if (ended) return true;
        out.Failure = QStringLiteral("印刷を終えられませんでした。");
        return false;
    };
    if (PrintsToFile(printer)) {
        int error = 0;
        out.Out = PrintIntoWholeFile(printer, run, error);
        out.FileError = error;
        return out;
    }
    // A PDF printer without a file has nowhere to go: the painter says so as it begins.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        out.Out = run();
        return out;
    }
    // Taken before painting; afterwards the new job would count among the old ones and never be
    // found.
    const PrintJobMark mark = MarkPrintJobs(printer.printerName());
    if (!run()) return out;
    out.Out = true;
    // Follows directly on the painting, as the follower reads the print system's last error first.
    out.Following =
        FollowPrintJob(mark, printer.docName(), [tell = std::move(tell)](const QString& trouble) {
            if (tell) tell(trouble);
        });
    return out;
}

bool PaintPreview(QPrinter& preview, const std::function<void(QPainter& painter)>& paint) {
    QPainter painter;
    if (!painter.begin(&preview)) return false;
    paint(painter);
    return painter.end();
}

}  // namespace platform
