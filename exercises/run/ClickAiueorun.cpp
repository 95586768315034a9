/*
 * Plays the rows of a level one after another, holding the stopwatch while each row is scattered.
 * Click judges a point against the next item and, when the row is done, either scatters the
 * following row or ends the run.
 */
#include "exercises/run/ClickAiueorun.h"

namespace exercises {

CClickAiueoRun::CClickAiueoRun(client::CRandomGenerator* random, client::CTimeCount* stopwatch,
                               IView* view)
    : stopwatch_(stopwatch), view_(view), positions_(random, PositionHistory, false) {}

bool CClickAiueoRun::Begin(int level, QSize picture, int radius) {
    positions_.Clear();
    level_ = CClickAiueoGame::ClampLevel(level);
    picture_ = picture;
    radius_ = radius;
    // Set before ScatterRow, which clears it again if the row does not fit.
    playing_ = true;
    if (!ScatterRow(CClickAiueoGame::FirstRow(level_))) return false;
    stopwatch_->Start();
    return true;
}

bool CClickAiueoRun::ScatterRow(int row) {
    // The drawing time is not the user's.
    stopwatch_->Stop();
    view_->HideRow();
    if (!game_.Scatter(row, picture_, radius_, RandomDraw::From(positions_))) {
        playing_ = false;
        if (OnLayoutFailed) OnLayoutFailed();
        return false;
    }
    view_->ShowRow();
    stopwatch_->Resume();
    return true;
}

CClickAiueoRun::Touch CClickAiueoRun::Click(QPoint p) {
    if (!playing_) return Touch::None;
    const int due = game_.Next;
    const Touch t = game_.TouchAt(p);
    if (t == Touch::Wrong) view_->PlaySound(false);
    if (t != Touch::Hit) return t;
    view_->EraseItem(due);
    view_->PlaySound(true);
    if (!game_.RowDone()) return t;
    const int next = game_.Row + 1;
    if (next >= CClickAiueoGame::EndRow(level_)) {
        // Row moves past the end so that RowsDone counts the last row: for a course of rows 3 and
        // 4, Row becomes 5 and RowsDone gives 2.
        game_.Row = next;
        playing_ = false;
        if (OnFinished) OnFinished();
        return t;
    }
    ScatterRow(next);
    return t;
}

}  // namespace exercises
