#pragma once
// The client's entry: single instance, settings, the main window and the loop.
namespace client {

constexpr const char* ApplicationTitle = "ソルネ・トレーニング";

// Exit code: 0 after a run and after a refused second start, 1 when a
// content store failed to load.
int WinMain(int argc, char** argv);

// Names the content files that were not CP932 text (the built-in data serves
// in their place); nothing when there were none.
void ReportContentFilesNotCp932();

}  // namespace client
