/*
 * Turns termination signals into an ordinary close on the event loop. The handler writes a byte to
 * one end of a socket pair, the notifier on the other end wakes, and its object closes the open
 * modal boxes and then the window. The pair and the counter are process-wide.
 */
#include "platform/Closesignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

namespace platform {

namespace {

int g_pipe[2] = {-1, -1};
int g_requests = 0;

// Only what a signal handler may do: one byte into the pair.
void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // The socket does not block: when its buffer is full the byte is lost, but those waiting
    // already wake the reader.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

class CCloseRequests : public QObject {
public:
    explicit CCloseRequests(int fd) : notifier_(fd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { Arrived(); });
    }
    QPointer<QWidget> Window;

private:
    void Arrived() {
        char buffer[16];
        // Emptied in full, so signals that arrive close together count as one request.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        ++g_requests;
        // A box that waits for an answer would keep its own loop running:
        // it is closed as its close button would, then the window.
        while (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
            // A box that is still the active one did not close; asking again could loop forever.
            if (QApplication::activeModalWidget() == box) break;
        }
        if (Window)
            QMetaObject::invokeMethod(
                Window,
                [w = Window] {
                    if (w) w->close();
                },
                Qt::QueuedConnection);
        else
            QCoreApplication::quit();
    }

    QSocketNotifier notifier_;
};

QPointer<CCloseRequests> g_requestsObject;

}  // namespace

void CloseOnTerminationSignals(QWidget* window) {
    if (!g_requestsObject) {
        if (g_pipe[0] < 0 &&
            ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
            return;
        g_requestsObject = new CCloseRequests(g_pipe[0]);
        // Dies with the application object; the pointer then reads null and a later call builds a
        // new one on the same pair.
        g_requestsObject->setParent(QCoreApplication::instance());
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }
    g_requestsObject->Window = window;
}

int TerminationRequests() { return g_requests; }

}  // namespace platform
