#pragma once
// The run of the next-figure exercise, without widgets: a row of three figures
// and five candidates per question from the level's generator, the answer,
// and the verdict, after which the next question comes by itself (2 s right,
// 5 s wrong) or sooner on the user's word; the last one waits for the user.
#include <cstdint>
#include <functional>
#include <memory>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/core/ZukeiNext.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CZukeiNextRun {
public:
    static constexpr int RightWaitMs = 2000;
    static constexpr int WrongWaitMs = 5000;
    // Frame colours of a candidate (blue in the high byte).
    static constexpr uint32_t FrameCandidate = 0x666666;
    static constexpr uint32_t FramePressed = 0xAAAAAA;
    static constexpr uint32_t FrameRight = 0x00FFFF;
    static constexpr uint32_t FrameWrong = 0x0000FF;

    class IView {
    public:
        virtual ~IView() = default;
        // A new question: its number; the row and the five candidates are drawn.
        virtual void ShowQuestion(int number) = 0;
        // Redraws candidate slot 0-4 with a frame colour.
        virtual void PaintCandidate(int slot, uint32_t frame) = 0;
        virtual void ShowVerdict(bool right, int answerSlot, bool last) = 0;
    };

    // The stopwatch runs while a question is open: from the first question
    // on, paused at each answer.
    CZukeiNextRun(client::CRandomGenerator* random, IView* view, client::CTimeCount* stopwatch);

    void AttachTimer(QTimer* timer) { wait_.AttachTimer(timer); }
    std::function<void(bool)> OnJudged;  // right or wrong
    std::function<void()> OnNext;        // the user or the wait goes on

    // A new generator for the level (outside 1-8: the nearest level).
    void Begin(int level, int count);
    void NextQuestion(int number);
    // A left press (down) or release on a candidate while answers are taken.
    void Press(int slot, bool down);
    // Slot 0-4 chosen; false when no answer is taken now.
    bool Answer(int slot);
    // "次の問題へ", "結果を見る" or the space bar once the verdict shows.
    bool Next();
    void Tick() { wait_.Tick(); }
    void Stop();

    const CZukeiNextBase* Generator() const { return generator_.get(); }
    bool Accepting() const { return accepting_; }
    bool Judged() const { return keys_ && !accepting_; }
    int Level() const { return level_; }
    int Number() const { return number_; }
    int Right() const { return right_; }

private:
    IView* view_;
    client::CTimeCount* stopwatch_;
    client::CRandomGenerator* random_;
    std::unique_ptr<CZukeiNextBase> generator_;
    kit::CTimedSequencer wait_;
    int level_ = 1;
    int count_ = 10;
    int number_ = 0;
    int right_ = 0;
    bool accepting_ = false;
    bool keys_ = false;
    bool clicked_ = false;
};

}  // namespace exercises
