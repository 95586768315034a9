#pragma once
// The run of the kana-picking exercise, without widgets: a countdown of five
// one-second steps (two blank, then ③ ② ①), then the text page by page, each
// page for 5 x (12 - Speed) seconds of one-second clock ticks or until "次へ";
// touches count only while a page is being played.
#include <QString>
#include <functional>

#include "exercises/core/KanaHiroi.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CKanaHiroiRun {
public:
    static constexpr int CountdownMs = 1000;
    static constexpr int TickMs = 1000;
    static constexpr int CountdownStart = 5;

    // What the pages show of the run.
    class IView {
    public:
        virtual ~IView() = default;
        // The start panel with the row's letters and the count (0 = blank, 3-1 the marks).
        virtual void ShowCountdown(int value) = 0;
        virtual void HideCountdown() = 0;
        // A new page: drawn whole, the bar full.
        virtual void ShowPage(int ticks) = 0;
        virtual void ShowTicks(int ticksLeft) = 0;
        // One character after a touch.
        virtual void ShowCell(int index) = 0;
    };

    explicit CKanaHiroiRun(IView* view) : view_(view) {}

    // The countdown on its own timer, the page clock on the other.
    void AttachTimers(QTimer* countdown, QTimer* clock) {
        countdown_.AttachTimer(countdown);
        clock_.AttachTimer(clock);
    }
    std::function<void()> OnFinished;

    void Begin(const QString& text, int row, int speed);
    void CountdownTick() { countdown_.Tick(); }
    void ClockTick() { clock_.Tick(); }
    // "次へ": ends the page at once; false while no page is being played.
    bool Next();
    // A touch at (x, y) of the page picture w x h; false when it counts nothing.
    bool Touch(int w, int h, int x, int y);
    void Stop();

    const CKanaHiroiGame& Game() const { return game_; }
    bool Playing() const { return playing_; }
    int Countdown() const { return countdown_value_; }
    int TicksPerPage() const { return ticksPerPage_; }
    int TicksLeft() const { return ticksLeft_; }
    int Page() const { return game_.PageStart / CKanaHiroiGame::PageSize; }
    int Speed() const { return speed_; }

private:
    void CountdownStep();
    void StartPage();
    void ClockStep();

    IView* view_;
    kit::CTimedSequencer countdown_;
    kit::CTimedSequencer clock_;
    CKanaHiroiGame game_;
    int countdown_value_ = 0;
    int speed_ = 1;
    int ticksPerPage_ = 0;
    int ticksLeft_ = 0;
    bool playing_ = false;
    QString pendingText_;
};

}  // namespace exercises
