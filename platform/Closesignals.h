#pragma once
// A request of the system to end the program (SIGTERM: a shutdown, a logout,
// a service stop; SIGHUP: its terminal gone) is taken as a close request of
// its main window, so the program ends as closing the window ends it, with
// everything that closing stores.
class QWidget;

namespace platform {

// From now on SIGTERM and SIGHUP close `window` (the boxes it waits on first);
// once the window is gone they end the event loop.
void CloseOnTerminationSignals(QWidget* window);

// How many such requests arrived (for tests).
int TerminationRequests();

}  // namespace platform
