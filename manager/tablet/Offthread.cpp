#include "manager/tablet/Offthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <thread>
#include <vector>

#include "manager/shell/Dbaccess.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/MessageBox.h"

namespace manager {

namespace {

const QString kCaption = QStringLiteral("ソルヴァーネ");
int activeRuns = 0;  // on the window's thread

}  // namespace

// While the worker runs, input reaches 中止 alone: every other control of its
// window (and every other window of the program) is disabled, so a press is
// refused by the control it lands on however it arrives, and nothing else
// (another screen, this one's buttons) starts. What was enabled before is
// enabled again afterwards; what was disabled stays so.
class CHoldWindow : public QObject {
public:
    CHoldWindow(QPushButton* cancel, std::atomic<bool>& cancelled, const std::atomic<bool>& running)
        : cancel_(cancel), cancelled_(cancelled), running_(running) {
        QWidget* window = cancel->window();
        focus_ = QApplication::focusWidget();
        for (QWidget* w = cancel; w != window; w = w->parentWidget())
            for (QObject* o : w->parentWidget()->children()) {
                auto* sibling = qobject_cast<QWidget*>(o);
                if (sibling && sibling != w && !sibling->isWindow()) Disable(sibling);
            }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window && top->isVisible()) Disable(top);
        window_ = window;
        window->installEventFilter(this);
        caption_ = cancel->text();
        cancel->setFocus(Qt::OtherFocusReason);
    }
    ~CHoldWindow() override {
        if (window_) window_->removeEventFilter(this);
        for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it)
            if (*it) (*it)->setEnabled(true);
        if (cancel_) {
            cancel_->setText(caption_);
            cancel_->setEnabled(true);
        }
        if (focus_ && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
    }
    // The window was asked to close and the carer chose to stop the work:
    // it closes once the work has ended and its last box is answered.
    bool CloseAfter() const { return closeAfter_; }
    QWidget* Window() const { return window_; }

    // 中止 taken: the button says so until the work has ended.
    void Stopping() {
        if (!cancel_) return;
        cancel_->setText(QStringLiteral("中止しています…"));
        cancel_->setEnabled(false);
    }

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (target != window_ || e->type() != QEvent::Close || !running_) return false;
        // Closing the window asks, and the window stays until the work has
        // ended: the process never goes on unseen.
        e->ignore();
        if (asking_ || closeAfter_) return true;
        asking_ = true;
        const bool stop =
            platform::ShowMessageBox(
                window_,
                QStringLiteral("作業の途中です。中止してウィンドウを閉じますか？\n"
                               "（「はい」では作業を中止し、終わるのを待ってから閉じます。"
                               "「いいえ」では作業を続けます）"),
                kCaption, platform::MsgIcon::Question, platform::MsgButtons::YesNo,
                platform::MsgDefault::Second) == platform::MsgResult::Yes;
        asking_ = false;
        if (!stop) return true;
        closeAfter_ = true;
        if (!running_) return false;  // ended while the question was up
        cancelled_ = true;
        Stopping();
        return true;
    }

private:
    void Disable(QWidget* w) {
        if (!w->isEnabled()) return;
        w->setEnabled(false);
        disabled_.emplace_back(w);
    }

    QPointer<QPushButton> cancel_;
    QPointer<QWidget> window_, focus_;
    std::vector<QPointer<QWidget>> disabled_;
    std::atomic<bool>& cancelled_;
    const std::atomic<bool>& running_;
    QString caption_;
    bool asking_ = false, closeAfter_ = false;
};

namespace {

// Closes the window once no box is open over it (the work's last message).
void CloseWhenAnswered(QPointer<QWidget> window) {
    if (!window) return;
    // A screen may read its file again after the work: the window closes after that too.
    if (QApplication::activeModalWidget() || activeRuns > 0) {
        QTimer::singleShot(50, window, [window] { CloseWhenAnswered(window); });
        return;
    }
    window->close();
}

}  // namespace

COffThread::COffThread(QProgressBar* bar, QPushButton* cancel) : bar_(bar), cancel_button_(cancel) {
    QObject::connect(cancel_button_, &QPushButton::clicked, cancel_button_, [this] {
        if (!running_) return;
        cancel_ = true;
        if (hold_) hold_->Stopping();
    });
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
    fault_ = platform::ServerFault::None;
    running_ = true;
    ++activeRuns;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    std::exception_ptr error;
    cancel_button_->show();
    cancel_button_->raise();
    cancel_button_->setEnabled(true);
    auto hold = std::make_unique<CHoldWindow>(cancel_button_, cancel_, running_);
    hold_ = hold.get();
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
            fault_ = db.ConnectFault();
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
    running_ = false;
    --activeRuns;
    const bool closeAfter = hold->CloseAfter();
    const QPointer<QWidget> window = hold->Window();
    hold_ = nullptr;
    hold.reset();
    cancel_button_->hide();
    if (closeAfter) QTimer::singleShot(0, window, [window] { CloseWhenAnswered(window); });
    return error;
}

}  // namespace manager
