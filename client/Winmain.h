#pragma once
// The client's entry: single instance, settings, the main window and the loop.
#include <QSize>

#include "platform/MessageBoxLook.h"

namespace client {

constexpr const char* ApplicationTitle = "ソルネ・トレーニング";

// The client's message boxes: its large text and buttons at least the size
// of its own (the login screen's 240 x 80 with 40-pixel text), scaled as its
// 1024 x 768 design is to a screen of the given size (never below it).
platform::MessageBoxLook TouchMessageBoxLook(QSize screen);

// Exit code: 0 after a run and after a refused second start, 1 when a
// content store failed to load or a tablet has no database file.
int WinMain(int argc, char** argv);

// Names the content files that were not CP932 text (the built-in data serves
// in their place); nothing when there were none.
void ReportContentFilesNotCp932();

// In tablet mode: whether the working directory holds the tablet's database
// with its tables; otherwise says which file is missing and how it is made.
bool TabletDatabaseReady();

}  // namespace client
