#pragma once
// A printer that prints into a file (PDF) through the file layer: the pages go
// into the whole-file writer's temporary file, which takes the chosen name
// only when the printer finished and the file is a whole PDF.
#include <functional>

#include "platform/Paths.h"

class QPrinter;
class QString;

namespace platform {

// Whether printer prints into a file of its own name (a PDF).
bool PrintsToFile(const QPrinter& printer);
// Runs paint (which begins and ends its painter on printer) with the printer
// writing into a temporary file beside the printer's output file, and gives
// that file its name only when paint returned true and the file is a whole
// PDF. On false, error is 0 when paint failed (it told why itself), else why
// the file was not written (FileNotWrittenText); nothing stands under the
// name then. The printer keeps its output file name.
bool PrintIntoWholeFile(QPrinter& printer, const std::function<bool()>& paint, int& error,
                        FileMode mode = FileMode::Private);
// The name the printer prints into, as the system spells it.
std::string PrinterFileName(const QPrinter& printer);
// Names the file a printer prints into (the layer writes it: PrintIntoWholeFile).
void SetPrinterFileName(QPrinter& printer, const QString& path);

}  // namespace platform
