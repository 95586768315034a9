#pragma once
// The stand-alone trainer's entry: one copy per machine (shared with the
// training client), font smoothing on, the host window and the message loop.
#include <QSize>
#include <QString>
#include <string>

#include "platform/MessageBoxLook.h"
#include "platform/NamedMutex.h"

namespace holm {

int WinMain(int argc, char** argv);

// HOLM's boxes, read at arm's length beside its 40-60 px pages: its large
// face and buttons a finger hits, scaled with the screen (never below).
platform::MessageBoxLook HolmMessageBoxLook(QSize screen);

// What a refused start says: the lock's own sentence, and which program
// holds it (the client and HOLM share it).
std::string SecondStartText(const platform::NamedMutex& mutex);
// Shows a refused start's box over a window of HOLM's own (the main one is
// not up), which goes with the box.
void ShowStartRefusal(const QString& text);

}  // namespace holm
