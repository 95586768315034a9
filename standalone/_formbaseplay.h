#pragma once
// The base of every stand-alone training screen: an input page with Start,
// a play page and a result page, a stopwatch, a random source and counters.
#include <cstdint>
#include <functional>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "standalone/_formbase.h"

namespace client {
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

class TFormBasePlay : public TFormBase {
    Q_OBJECT
public:
    static constexpr uint32_t PlayColor = 12288;

    explicit TFormBasePlay(QWidget* owner);

    // Sets up and starts one run; every training screen overrides it.
    virtual void BeginPlay();

    void LabelButtonStartClick();

    client::TPanel* PanelInput;
    client::TLabelButton* LabelButtonStart;
    client::TPanel* PanelPlay;
    client::TPanel* PanelOutput;
    client::TPanel* PanelKekkaLabel;

    bool Playing = false;
    client::CTimeCount Stopwatch;
    client::CRandomGenerator Random;
    int32_t Level = 1;
    int32_t Count = 10;
    int32_t Question = 0;
    int32_t Correct = 0;

protected:
    // One of the three pages at a time.
    void ShowInputPanel();
    void ShowPlayPanel();
    void ShowOutputPanel();
    // Appends the run to the results; a failure is told to the user, the training goes on.
    // The result page's level frame: retry, one level up (shown through showLevel),
    // back to the conditions, or leave the screen.
    void RunNextLevelAction(int tag, int maxLevel, const std::function<void(int)>& showLevel);
    int SaveResult(uint16_t trainingId, uint16_t score, uint32_t elapsedMs, uint8_t kind,
                   uint8_t level, uint8_t speed);
};

}  // namespace holm
