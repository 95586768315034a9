#pragma once
// The base of every stand-alone training screen: an input page with Start,
// a play page and a result page, a stopwatch, a random source and counters;
// the screen's remembered choices and the level frame that ends a run.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "client/components/_framebase.h"
#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "standalone/Dbplaymode.h"
#include "standalone/_formbase.h"

namespace client {
class CLabelButtonSelect;
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

class TFrameLevelNext;

class TFormBasePlay : public TFormBase, public client::IFrameEvent {
    Q_OBJECT
public:
    static constexpr uint32_t PlayColor = 12288;

    explicit TFormBasePlay(QWidget* owner);
    // Stores the remembered choices (see UsePlayMode).
    ~TFormBasePlay() override;

    // Sets up and starts one run; every training screen overrides it.
    virtual void BeginPlay();
    // The level frame's buttons: again, one level up, back to the choices, leave.
    void OnFrameEvent(int tag) override;

    void LabelButtonStartClick();
    // Writes the current choices into the screen's record now.
    void StorePlayMode();

    client::TPanel* PanelInput;
    client::TLabelButton* LabelButtonStart;
    client::TPanel* PanelPlay;
    client::TPanel* PanelOutput;
    client::TPanel* PanelKekkaLabel;
    // Made by UseLevelNext for the screens that end a run with it.
    TFrameLevelNext* FrameLevelNext = nullptr;

    bool Playing = false;
    client::CTimeCount Stopwatch;
    client::CRandomGenerator Random;
    int32_t Level = 1;
    int32_t Count = 10;
    int32_t Question = 0;
    int32_t Correct = 0;

protected:
    enum class PlayField { Kind, Level, Speed, Extra };
    // One selector whose choice the record keeps: its field, its range and
    // its default (also what a stray stored value reads as).
    struct PlayChoice {
        PlayField Field;
        client::CLabelButtonSelect* Select;
        int32_t Low, High, Default;
    };
    // Reads the screen's record into its selectors (writing the defaults
    // first when it was never stored); the choices go back into the record
    // when the screen is destroyed. A Level choice also sets Level.
    void UsePlayMode(const char* key, std::initializer_list<PlayChoice> choices);
    // The remembered value of a bound field (its default before any choice).
    int32_t Remembered(PlayField field) const;

    // Puts the level frame on the result page at height y; levelSelect shows
    // the level that "レベル▲" moves to.
    void UseLevelNext(int maxLevel, int y, client::CLabelButtonSelect* levelSelect);
    // The end of a run: the frame shows the run's level, the result page comes up.
    void EndWithLevelNext();
    // The result page's words for Correct of Count: "正解 c 問　間違い w 問" over
    // "s 点", with "　時間 t 秒" after it for a timed run.
    QString ResultSummary(int score) const;
    QString ResultSummary(int score, uint32_t elapsedMs) const;

    // One of the three pages at a time.
    void ShowInputPanel();
    void ShowPlayPanel();
    void ShowOutputPanel();
    // The level frame's actions for a screen that keeps its own frame.
    void RunNextLevelAction(int tag, int maxLevel, const std::function<void(int)>& showLevel);
    // Appends the run to the results; a failure is told to the user, the training goes on.
    int SaveResult(uint16_t trainingId, uint16_t score, uint32_t elapsedMs, uint8_t kind,
                   uint8_t level, uint8_t speed);

private:
    void LevelNextAction(int tag);

    const char* playModeKey_ = nullptr;
    std::vector<PlayChoice> choices_;
    int32_t remembered_[4] = {1, 1, 1, 1};
    int maxLevel_ = 1;
    client::CLabelButtonSelect* levelSelect_ = nullptr;
};

}  // namespace holm
