#include "manager/tablet/Offthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "manager/shell/Dbaccess.h"
#include "manager/shell/_datamoduledb.h"

namespace manager {

namespace {

// While the worker runs, input reaches 中止 alone: the window repaints and
// counts, but nothing else (another screen, this one's buttons) starts.
class COnlyCancel : public QObject {
public:
    explicit COnlyCancel(QWidget* cancel) : cancel_(cancel) { qApp->installEventFilter(this); }
    ~COnlyCancel() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::Shortcut:
                return target != cancel_;
            default:
                return false;
        }
    }

private:
    QWidget* cancel_;
};

}  // namespace

COffThread::COffThread(QProgressBar* bar, QPushButton* cancel) : bar_(bar), cancel_button_(cancel) {
    QObject::connect(cancel_button_, &QPushButton::clicked, cancel_button_,
                     [this] { cancel_ = true; });
}

void COffThread::Step(int done) {
    done_ = done;
    if (cancel_) throw ECancelled();
}

// The transaction and the locks are the worker's connection's, so the work
// never touches the window's.
std::exception_ptr COffThread::Run(const std::function<void(CDatabase&)>& work) {
    cancel_ = false;
    done_ = 0;
    total_ = 0;
    lost_ = false;
    unreachable_ = false;
    running_ = true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    std::exception_ptr error;
    cancel_button_->show();
    cancel_button_->raise();
    cancel_button_->setEnabled(true);
    COnlyCancel only(cancel_button_);
    std::thread worker([&] {
        CDatabase db;
        if (DataModuleDB) {
            db.DatabaseName = DataModuleDB->Database.DatabaseName;
            db.UserName = DataModuleDB->Database.UserName;
            db.ServerHosts = DataModuleDB->Database.ServerHosts;
        }
        try {
            db.Open();
            work(db);
        } catch (...) {
            error = std::current_exception();
            lost_ = db.Lost() || db.Unreachable();
            unreachable_ = db.Unreachable();
        }
        try {
            db.Close();
        } catch (...) {
        }
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    auto show = [&] {
        const int total = total_, done = done_;
        if (total <= 0) return;
        if (bar_->isHidden()) {
            if (clock.elapsed() < showAfterMs) return;
            bar_->show();
            bar_->raise();
        }
        bar_->setRange(0, total);
        bar_->setValue(done);
    };
    QTimer tick;
    tick.setInterval(30);
    QObject::connect(&tick, &QTimer::timeout, bar_, show);
    tick.start();
    loop.exec();
    worker.join();
    tick.stop();
    show();
    cancel_button_->hide();
    running_ = false;
    return error;
}

}  // namespace manager
