#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowMessage.h"

using namespace platform;

namespace {

constexpr unsigned kFirst = WM_USER_BASE + 1;
constexpr unsigned kSecond = WM_USER_BASE + 2;

// A form-like target: a widget that logs what it handles into a shared log.
class LoggingForm : public QWidget, public MessageTarget {
public:
    explicit LoggingForm(std::vector<std::string>* log) : log_(log) {}
    void WndProc(WindowMessage& msg) override {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        log_->push_back("begin " + std::to_string(msg.id - WM_USER_BASE) + ":" +
                        std::to_string(msg.wParam) + "," + std::to_string(msg.lParam));
        if (msg.id == kFirst) PostMessageTo(this, kSecond, 7, 8);
        msg.result = msg.wParam * 2;
        log_->push_back("end " + std::to_string(msg.id - WM_USER_BASE));
    }

private:
    std::vector<std::string>* log_;
};

void Drain() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace

TEST(WindowMessage, PostedMessageArrivesAfterTheHandlerReturns) {
    std::vector<std::string> log;
    LoggingForm form(&log);
    EXPECT_EQ(SendMessageTo(&form, kFirst, 21, 3), 42);
    // Sent: handled at once; the message it posted waits for the event loop.
    EXPECT_EQ(log, (std::vector<std::string>{"begin 1:21,3", "end 1"}));
    Drain();
    EXPECT_EQ(log, (std::vector<std::string>{"begin 1:21,3", "end 1", "begin 2:7,8", "end 2"}));
}

TEST(WindowMessage, MessageToADestroyedFormIsDropped) {
    std::vector<std::string> log;
    auto form = std::make_unique<LoggingForm>(&log);
    PostMessageTo(form.get(), kSecond, 1, 2);
    MessageTarget* stale = form.get();
    form.reset();
    // Another form may land at the same address; it must not get the old message.
    auto next = std::make_unique<LoggingForm>(&log);
    Drain();
    EXPECT_TRUE(log.empty());
    // The stale pointer may now be 'next'; either way nothing runs once it is gone.
    PostMessageTo(stale, kSecond, 1, 2);
    next.reset();
    EXPECT_EQ(SendMessageTo(stale, kSecond), 0);
    EXPECT_EQ(SendMessageTo(nullptr, kSecond), 0);
    Drain();
    EXPECT_TRUE(log.empty());
}

TEST(WindowMessage, PostAndSendFromAnotherThread) {
    std::vector<std::string> log;
    LoggingForm form(&log);
    constexpr int kCount = 50;
    std::thread poster([&] {
        for (int i = 0; i < kCount; ++i) PostMessageTo(&form, kSecond, i, 0);
    });
    poster.join();
    Drain();
    ASSERT_EQ(log.size(), 2u * kCount);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(log[2 * i], "begin 2:" + std::to_string(i) + ",0");

    // A send from a worker blocks until the GUI thread has handled it.
    log.clear();
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = SendMessageTo(&form, kSecond, 5, 0); });
    while (result.load() == -1) Drain();
    sender.join();
    EXPECT_EQ(result.load(), 10);
    EXPECT_EQ(log, (std::vector<std::string>{"begin 2:5,0", "end 2"}));
}
