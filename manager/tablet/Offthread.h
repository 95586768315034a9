#pragma once
// Long work of a manager screen (reading a file, checking it, storing it)
// runs on a worker thread with a connection of its own; the window's thread
// meanwhile repaints, shows how far the work has come and takes 中止 alone
// (the window's other controls are disabled); closing the window asks first
// and waits for the work to end.
#include <atomic>
#include <exception>
#include <functional>
#include <stdexcept>

#include "platform/Serverlink.h"

class QProgressBar;
class QPushButton;

namespace manager {

class CDatabase;
class CHoldWindow;

// The carer pressed 中止: thrown inside the work, so its transaction rolls back.
class ECancelled : public std::runtime_error {
public:
    ECancelled() : std::runtime_error("cancelled") {}
};

class COffThread {
public:
    // bar and cancel belong to the screen; bar shows once the work has run
    // showAfterMs with something to count, cancel while the work runs.
    COffThread(QProgressBar* bar, QPushButton* cancel);

    // Runs work(db) on the worker with db opened for it, the window's thread
    // turning meanwhile; returns what it threw (nullptr when it finished).
    std::exception_ptr Run(const std::function<void(CDatabase&)>& work);

    // For the work: how much there is, and how far it has come; Step throws
    // ECancelled once 中止 was pressed.
    void SetTotal(int total) { total_ = total; }
    void Step(int done);
    bool Cancelled() const { return cancel_; }
    // The last work failed because its server was lost.
    bool Lost() const { return lost_; }
    // The last run's try to connect failed: the server could not be reached.
    bool Unreachable() const { return unreachable_; }
    // What that try met (a full server is not an unreachable one).
    platform::ServerFault ConnectFault() const { return fault_; }
    bool Running() const { return running_; }

    int showAfterMs = 300;

private:
    QProgressBar* bar_;
    QPushButton* cancel_button_;
    std::atomic<bool> cancel_{false}, lost_{false}, unreachable_{false}, running_{false};
    std::atomic<platform::ServerFault> fault_{platform::ServerFault::None};
    std::atomic<int> done_{0}, total_{0};
    CHoldWindow* hold_ = nullptr;  // while Run runs
};

}  // namespace manager
