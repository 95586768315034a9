#pragma once
// The run of kana-order clicking, without widgets: the rows of the course
// one after another, each scattered anew while the stopwatch is held, and
// the clicks judged against the next item of the row.
#include <QPoint>
#include <QSize>
#include <functional>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/core/ClickAiueo.h"

namespace exercises {

class CClickAiueoRun {
public:
    using Touch = CClickAiueoGame::Touch;

    // What the pages show of the run.
    class IView {
    public:
        virtual ~IView() = default;
        // The picture goes while a row is scattered and comes back drawn.
        virtual void HideRow() = 0;
        virtual void ShowRow() = 0;
        // The clicked item leaves the picture.
        virtual void EraseItem(int item) = 0;
        virtual void PlaySound(bool correct) = 0;
    };

    static constexpr int PositionHistory = 30;

    CClickAiueoRun(client::CRandomGenerator* random, client::CTimeCount* stopwatch, IView* view);

    // The last row is done.
    std::function<void()> OnFinished;
    // A row could not be placed in the picture (too small); the run has ended.
    std::function<void()> OnLayoutFailed;

    // Starts the course of level with circles of radius in a picture of that size.
    bool Begin(int level, QSize picture, int radius);
    // A click at p in the picture's coordinates; nothing while not playing.
    Touch Click(QPoint p);
    void Stop() { playing_ = false; }

    bool Playing() const { return playing_; }
    int Level() const { return level_; }
    int Row() const { return game_.Row; }
    // Rows completed in this run.
    int RowsDone() const { return game_.Row - CClickAiueoGame::FirstRow(level_); }
    const CClickAiueoGame& Game() const { return game_; }

private:
    bool ScatterRow(int row);

    client::CTimeCount* stopwatch_;
    IView* view_;
    client::CRandomEx positions_;
    CClickAiueoGame game_;
    QSize picture_;
    int radius_ = 80;
    int level_ = 1;
    bool playing_ = false;
};

}  // namespace exercises
