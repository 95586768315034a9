#pragma once
// The life of one training run on the client: explanation, conditions, level
// page, play, result with score, time and the patient's top five, saving the
// run and the next-action buttons. Exercises override the virtual steps only.
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "client/Dbplayparam.h"
#include "client/Playresult.h"
#include "client/_formbase.h"
#include "client/content/Random.h"
#include "client/content/Timecount.h"

class QLabel;

namespace client {

class CDBMain;
class TFrameRanking;
class TImage;
class TLabelButton;
class TLevelImage;
class TPanel;

enum PlayPage : int32_t {
    PAGE_NONE = 0,
    PAGE_EXPLAIN = 1,
    PAGE_INPUT = 3,
    PAGE_LEVEL = 4,
    PAGE_PLAY = 5,
    PAGE_OUTPUT = 6,
};

enum NextActionTag : int32_t {
    NA_RETRY = 1,
    NA_LEVEL_UP = 2,
    NA_LEVEL_DOWN = 3,
    NA_SELECT = 4,
    NA_NEXT = 9,
};

// The score of one pass by a training's score mode; Count 0 scores 0.
// Modes 1-3 compute ResultMark (mode 1 also sets ResultNotAnswer); 4 and
// above keep the exercise's own mark.
void ComputeScore(int scoreMode, PlayResult& result);

class TFormBasePlay : public TFormBase {
    Q_OBJECT
public:
    static constexpr int DesignWidth0 = 924;
    static constexpr int DesignHeight0 = 628;
    static constexpr uint32_t PageColor = 12288;
    static constexpr int QuestionWaitMs = 250;

    explicit TFormBasePlay(QWidget* owner);
    ~TFormBasePlay() override;

    // Called from outside.
    void StartTraining(const PlayConditions* conditions, bool groupMode);
    void ShowResult(bool redisplay);
    // A run's end as the exercise's own run ends it: the result page with
    // what the exercise shows first there (a list of questions, a grid).
    virtual void RunFinished() { ShowResult(false); }
    bool GetHasResult() const { return HasResult; }
    const PlayResult& GetResult() const { return Result; }
    const TrainingDefinition* GetTraining() const { return Training; }

    // For the exercises.
    void SetTraining(const char* key);
    void StartPlay();
    void ShowPage(int page);
    void ShowInputPage();
    bool NextLoop();
    void StartQuestionWait();
    void SaveResult();
    void StoreConditions();
    // The reading screens start from the catalogue's values every time and
    // leave them as they are.
    bool StoresConditions = true;

    // A pass's title (its conditions) is kept with its result, so the result
    // shown again ("結果へ") carries it.
    void SetTitle(const QString& title) override;

    virtual QString ParamKindName(int kind);
    virtual QString ParamValueText(int kind);

    // Event handlers.
    void LabelButtonExplainNextClick();
    void LabelButtonPlayStartClick();
    void LabelButtonNextActionClick(TLabelButton* sender);
    void TimerMondaiWaitTimer();

    // Fields, in the order the run keeps them.
    int32_t Page = PAGE_NONE;
    bool Playing = false;
    bool GroupMode = false;
    CDBMain* DBMain = nullptr;
    CTimeCount Stopwatch;
    TrainingDefinition* Training = nullptr;
    CRandomGenerator Random;
    PlayConditions Conditions;
    PlayConditions SavedConditions;
    PlayResult Result;
    PlayResult SavedResult;
    int32_t Progress = 0;
    int32_t StepCount = 0;
    int32_t LoopCount = 0;
    bool HasResult = false;
    // The last run's save reached the history (a failed one is not ranked).
    bool HistorySaved = true;
    // The patient's ranking as it stood when the pass began, kept for a
    // result whose save failed (the server gone, most often, and with it the
    // ranking): the past stays on the screen.
    RankingRow PastRanking[5];
    int32_t PastRankingCount = 0;
    PlayConditions PastRankingConditions;
    // Bumped whenever a pass ends or is abandoned, so late events of an old
    // pass can tell they no longer count.
    uint32_t PassSerial = 0;

    // Pages and their components.
    TPanel* PanelPageExplain;
    QLabel* LabelExplainComment;
    TPanel* PanelExplainScreen;
    TPanel* PanelExplainLabel;
    TImage* ImageExplainScreen;
    TLabelButton* LabelButtonExplainNext;

    TPanel* PanelPageInput;
    TLabelButton* LabelButtonPlayStart;

    TPanel* PanelPageLevel;
    TPanel* ShapeLavelComment;
    QLabel* LabelLevelComment;
    TPanel* PanelDispLevelItem[4];
    TPanel* PanelDispLevel[4];
    QLabel* LabelDispLevel[4];
    TLevelImage* LevelImage[4];
    TLabelButton* LabelButtonPlayStart2;

    TPanel* PanelPagePlay;

    TPanel* PanelPageOutput;
    TPanel* PanelOutLabel;
    TPanel* PanelOutTensuuLabel;
    TPanel* PanelOutTensuu;
    TPanel* PanelOutTimeLabel;
    TPanel* PanelOutTime;
    TFrameRanking* FrameRanking;
    QLabel* LabelOutputNextComment;
    TLabelButton* LabelButtonNextActionRetry;
    TLabelButton* LabelButtonNextActionUp;
    TLabelButton* LabelButtonNextActionDown;
    TLabelButton* LabelButtonNextActionSelect;
    TLabelButton* LabelButtonNextActionExit;

    QTimer* TimerMondaiWait;

protected:
    // Virtual steps, in slot order; all empty in the base.
    virtual void BeforeExplain() {}
    virtual void LoadInputPage() {}
    virtual void SaveInputPage() {}
    virtual void BeforeLevelPage() {}
    virtual void BeginPlay() {}
    virtual void StopPlay() {}
    virtual void FinishResult() {}
    virtual void RedisplayResult() {}
    virtual void NextQuestion() {}

    // An exercise whose result page shows its own view first ("次へ" over the
    // place of the next actions) hides the question and the next-action
    // buttons meanwhile, so nothing lies under that view; Release shows them
    // again as the result left them.
    void HoldNextActions();
    void ReleaseNextActions();
    // Stands the question of the next actions at `top` (design pixels of the
    // page) and their buttons under it, for a result that needs the room above.
    void PlaceNextActions(int top);
    static constexpr int NextActionsTop = 374;

    // The example screenshot of the explanation page (the exercise's own).
    void SetExplainPicture(const QString& resource);

    // The first function button as the mode wants it: "中止" with its question
    // in a training menu, "戻る" in free training.
    void SetLeaveButton();

    void ShowExplainPage();
    void LeaveInputPage();
    void GoToLevelPage();
    void FillLevelPage();
    void FitLevelValue(int row);
    static constexpr int LevelRowHeight = 70;
    static constexpr int LevelValuePx = 40;
    void ApplyLoopLevelUp();
    // The pass is over or abandoned: no event of it may count any more.
    void EndPass();

private:
    // The function buttons of a menu item away from its result: "中止", and
    // "やり直し" or, once a result exists, "結果へ".
    void SetGroupPlayButtons();

    std::vector<QWidget*> heldNextActions_;
    QString passTitle_;
    QString savedTitle_;
};

}  // namespace client
