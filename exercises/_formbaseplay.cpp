#include "exercises/_formbaseplay.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Levelimage.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"

// The pictures sit in this static library; nothing else would pull them into a program.
static void InitExplainPictures() {
    Q_INIT_RESOURCE(exercises);
    Q_INIT_RESOURCE(words);
    Q_INIT_RESOURCE(figures);
    Q_INIT_RESOURCE(reading);
}

namespace client {

namespace {

using exercises::kit::MakeButton;
using exercises::kit::MakeLabel;
using exercises::kit::MakePanel;

client::TPanel* MakePage(QWidget* parent, const QString& name) {
    return exercises::kit::MakePage(parent, name, TFormBasePlay::DesignWidth0,
                                    TFormBasePlay::DesignHeight0, TFormBasePlay::PageColor);
}

// The next actions: their question, and under it one row of buttons (the
// last two share a place; one of them shows).
constexpr int NextCommentHeight = 56;
constexpr int NextButtonsBelow = 70;
constexpr int NextButtonWidth = 206;
constexpr int NextButtonHeight = 84;
constexpr int NextButtonX[] = {20, 246, 472, 698, 698};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void ComputeScore(int scoreMode, PlayResult& r) {
    using exercises::kit::ScoreRule;
    const int count = r.Conditions.Count;
    switch (scoreMode) {
        case 1:
            r.ResultNotAnswer = count - r.ResultAnswer;
            [[fallthrough]];
        case 2:
            r.ResultMark = exercises::kit::ScoreMark(ScoreRule::Share, r.ResultAnswer, 0, count);
            break;
        case 3:
            r.ResultMark = exercises::kit::ScoreMark(ScoreRule::ShareLessWrong, r.ResultAnswer,
                                                     r.ResultNotAnswer, count);
            break;
        default:
            break;  // 0 and below: no score; 4 and above: the exercise's own
    }
}

TFormBasePlay::TFormBasePlay(QWidget* owner) : TFormBase(owner) {
    DBMain = CDBMain::Instance();
    resize(DesignWidth0, DesignHeight0);

    // Explanation page.
    PanelPageExplain = MakePage(this, QStringLiteral("PanelPageExplain"));
    LabelExplainComment =
        MakeLabel(PanelPageExplain, QStringLiteral("LabelExplainComment"), QString(), 30, 10, 864,
                  140, 34, Qt::AlignLeft | Qt::AlignVCenter);
    LabelExplainComment->setWordWrap(true);
    PanelExplainScreen = MakePanel(PanelPageExplain, QStringLiteral("PanelExplainScreen"),
                                   QString(), 150, 156, 516, 428, 0x000000);
    PanelExplainLabel = MakePanel(PanelExplainScreen, QStringLiteral("PanelExplainLabel"),
                                  QStringLiteral("画面例"), 2, 2, 512, 40, 0x404040, 30);
    ImageExplainScreen = new TImage(PanelExplainScreen, QStringLiteral("ImageExplainScreen"));
    ImageExplainScreen->setGeometry(2, 42, 512, 384);
    ImageExplainScreen->SetStretch(true);
    LabelButtonExplainNext = MakeButton(PanelPageExplain, QStringLiteral("LabelButtonExplainNext"),
                                        QStringLiteral("次へ"), 694, 504, 200, 80, 47974);
    connect(LabelButtonExplainNext, &TLabelButton::clicked, this,
            [this] { LabelButtonExplainNextClick(); });

    // Conditions page; the exercise adds its selectors.
    PanelPageInput = MakePage(this, QStringLiteral("PanelPageInput"));
    LabelButtonPlayStart = MakeButton(PanelPageInput, QStringLiteral("LabelButtonPlayStart"),
                                      QStringLiteral("スタート"), 362, 500, 200, 80, 47974);
    connect(LabelButtonPlayStart, &TLabelButton::clicked, this,
            [this] { LabelButtonPlayStartClick(); });

    // Level page.
    PanelPageLevel = MakePage(this, QStringLiteral("PanelPageLevel"));
    ShapeLavelComment = MakePanel(PanelPageLevel, QStringLiteral("ShapeLavelComment"), QString(),
                                  60, 24, 804, 80, 0x800000);
    ShapeLavelComment->SetBevel(TPanel::bvRaised, 2);
    LabelLevelComment = MakeLabel(ShapeLavelComment, QStringLiteral("LabelLevelComment"), QString(),
                                  0, 0, 804, 80, 40, Qt::AlignCenter);
    for (int i = 0; i < 4; ++i) {
        const int y = 130 + i * 86;
        PanelDispLevelItem[i] =
            MakePanel(PanelPageLevel, QStringLiteral("PanelDispLevelItem%1").arg(i + 1), QString(),
                      60, y, 300, 70, 8224125);
        PanelDispLevel[i] = MakePanel(PanelPageLevel, QStringLiteral("PanelDispLevel%1").arg(i + 1),
                                      QString(), 370, y, 494, 70, 0x000000);
        LabelDispLevel[i] =
            MakeLabel(PanelDispLevel[i], QStringLiteral("LabelDispLevel%1").arg(i + 1), QString(),
                      12, 0, 200, LevelRowHeight, LevelValuePx, Qt::AlignLeft | Qt::AlignVCenter);
        LevelImage[i] =
            new TLevelImage(PanelDispLevel[i], QStringLiteral("LevelImage%1").arg(i + 1));
        LevelImage[i]->setGeometry(494 - 280 - 4, 4, 280, 62);
    }
    LabelButtonPlayStart2 = MakeButton(PanelPageLevel, QStringLiteral("LabelButtonPlayStart2"),
                                       QStringLiteral("スタート"), 362, 500, 200, 80, 47974);
    connect(LabelButtonPlayStart2, &TLabelButton::clicked, this,
            [this] { LabelButtonPlayStartClick(); });

    // Play page; the exercise fills it.
    PanelPagePlay = MakePage(this, QStringLiteral("PanelPagePlay"));

    // Result page.
    PanelPageOutput = MakePage(this, QStringLiteral("PanelPageOutput"));
    PanelOutLabel = MakePanel(PanelPageOutput, QStringLiteral("PanelOutLabel"),
                              QStringLiteral("トレーニング結果"), 20, 8, 884, 56, 8224125);
    PanelOutTensuuLabel = MakePanel(PanelPageOutput, QStringLiteral("PanelOutTensuuLabel"),
                                    QStringLiteral("点数"), 20, 74, 170, 60, 0x800000);
    PanelOutTensuu = MakePanel(PanelPageOutput, QStringLiteral("PanelOutTensuu"), QString(), 194,
                               74, 250, 60, 0x000000, 44);
    PanelOutTimeLabel = MakePanel(PanelPageOutput, QStringLiteral("PanelOutTimeLabel"),
                                  QStringLiteral("消費時間"), 460, 74, 190, 60, 0x800000);
    PanelOutTime = MakePanel(PanelPageOutput, QStringLiteral("PanelOutTime"), QString(), 654, 74,
                             250, 60, 0x000000, 44);
    FrameRanking = new TFrameRanking(PanelPageOutput, QStringLiteral("FrameRanking"));
    FrameRanking->move(121, 142);
    LabelOutputNextComment = MakeLabel(PanelPageOutput, QStringLiteral("LabelOutputNextComment"),
                                       QStringLiteral("トレーニングを続けますか？"), 20,
                                       NextActionsTop, 884, NextCommentHeight, 40, Qt::AlignCenter);
    const int by = NextActionsTop + NextButtonsBelow, bw = NextButtonWidth, bh = NextButtonHeight;
    LabelButtonNextActionRetry =
        MakeButton(PanelPageOutput, QStringLiteral("LabelButtonNextActionRetry"),
                   QStringLiteral("もう一度"), NextButtonX[0], by, bw, bh, 47974);
    LabelButtonNextActionUp =
        MakeButton(PanelPageOutput, QStringLiteral("LabelButtonNextActionUp"),
                   QStringLiteral("レベル▲"), NextButtonX[1], by, bw, bh, 26333);
    LabelButtonNextActionDown =
        MakeButton(PanelPageOutput, QStringLiteral("LabelButtonNextActionDown"),
                   QStringLiteral("レベル▼"), NextButtonX[2], by, bw, bh, 26333);
    LabelButtonNextActionSelect =
        MakeButton(PanelPageOutput, QStringLiteral("LabelButtonNextActionSelect"),
                   QStringLiteral("条件選択"), NextButtonX[3], by, bw, bh, 8404992);
    LabelButtonNextActionExit =
        MakeButton(PanelPageOutput, QStringLiteral("LabelButtonNextActionExit"),
                   QStringLiteral("次の訓練"), NextButtonX[4], by, bw, bh, 8404992);
    LabelButtonNextActionRetry->Tag = NA_RETRY;
    LabelButtonNextActionUp->Tag = NA_LEVEL_UP;
    LabelButtonNextActionDown->Tag = NA_LEVEL_DOWN;
    LabelButtonNextActionSelect->Tag = NA_SELECT;
    LabelButtonNextActionExit->Tag = NA_NEXT;
    for (TLabelButton* b :
         {LabelButtonNextActionRetry, LabelButtonNextActionUp, LabelButtonNextActionDown,
          LabelButtonNextActionSelect, LabelButtonNextActionExit}) {
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonNextActionClick(b); });
    }

    TimerMondaiWait = new QTimer(this);
    TimerMondaiWait->setObjectName(QStringLiteral("TimerMondaiWait"));
    TimerMondaiWait->setSingleShot(true);
    connect(TimerMondaiWait, &QTimer::timeout, this, [this] { TimerMondaiWaitTimer(); });

    LabelLevelComment->setText(QStringLiteral("下記の条件で開始します。"));
}

// The conditions last used stay for the next run of this training since the login.
TFormBasePlay::~TFormBasePlay() {
    if (StoresConditions) StoreConditions();
}

void TFormBasePlay::SetTraining(const char* key) {
    Training = FindTrainingByKey(key);
    if (!Training) return;
    CopyConditions(Training->Current, Conditions);
    Conditions.TrainingID = Training->TrainingID;
    Result.Conditions.TrainingID = Training->TrainingID;
    SavedResult.Conditions.TrainingID = Training->TrainingID;
    LabelExplainComment->setText(QString::fromUtf8(Training->Explanation));
}

void TFormBasePlay::SetExplainPicture(const QString& resource) {
    static const bool loaded = [] {
        InitExplainPictures();
        return true;
    }();
    (void)loaded;
    ImageExplainScreen->SetPicture(QImage(resource));
}

void TFormBasePlay::StartTraining(const PlayConditions* conditions, bool groupMode) {
    if (conditions) {
        const int32_t id = Conditions.TrainingID;
        Conditions = *conditions;
        Conditions.TrainingID = id;
    }
    GroupMode = groupMode;
    if (GroupMode)
        ShowExplainPage();
    else
        ShowInputPage();
}

void TFormBasePlay::SetTitle(const QString& title) {
    if (Page == PAGE_PLAY) passTitle_ = title;
    TFormBase::SetTitle(title);
}

void TFormBasePlay::ShowPage(int page) {
    PanelPageExplain->setVisible(page == PAGE_EXPLAIN);
    PanelPageInput->setVisible(page == PAGE_INPUT);
    PanelPageLevel->setVisible(page == PAGE_LEVEL);
    PanelPagePlay->setVisible(page == PAGE_PLAY);
    PanelPageOutput->setVisible(page == PAGE_OUTPUT);
    Page = page;
    // A page filled in (the next actions placed, a list sized) is given its upright room again.
    ArrangeShape();
}

void TFormBasePlay::SetLeaveButton() {
    if (GroupMode) {
        SetFunctionButton(0, CMD_ABORT, QStringLiteral("中止"));
        SetConfirmText(0, QStringLiteral("中止しますか？"));
    } else {
        SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
    }
}

void TFormBasePlay::ShowExplainPage() {
    LeaveInputPage();
    BeforeExplain();
    ShowPage(PAGE_EXPLAIN);
    if (GroupMode) {
        SetFunctionButton(0, CMD_ABORT, QStringLiteral("中止"));
        SetConfirmText(0, QStringLiteral("中止しますか？"));
        SetFunctionButton(1, 0, QString());
        SetConfirmText(1, QStringLiteral("やり直しますか？"));
    }
}

void TFormBasePlay::ShowInputPage() {
    LoadInputPage();
    ShowPage(PAGE_INPUT);
    SetTitle(Caption());
    // A menu item's conditions page ("条件選択" of its result) keeps the
    // ways out of the play page: end the menu, or back to the result.
    if (GroupMode) SetGroupPlayButtons();
}

void TFormBasePlay::SetGroupPlayButtons() {
    SetFunctionButton(0, CMD_ABORT, QStringLiteral("中止"));
    SetConfirmText(0, QStringLiteral("中止しますか？"));
    if (HasResult) {
        SetFunctionButton(1, CMD_RETRY_OR_RESULT, QStringLiteral("結果へ"));
        SetConfirmText(1, QStringLiteral("結果に戻りますか？"));
    } else {
        SetFunctionButton(1, CMD_RETRY_OR_RESULT, QStringLiteral("やり直し"));
    }
}

void TFormBasePlay::HoldNextActions() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             LabelOutputNextComment, LabelButtonNextActionRetry, LabelButtonNextActionUp,
             LabelButtonNextActionDown, LabelButtonNextActionSelect, LabelButtonNextActionExit}) {
        if (w->isHidden()) continue;
        w->hide();
        heldNextActions_.push_back(w);
    }
}

void TFormBasePlay::ReleaseNextActions() {
    for (QWidget* w : heldNextActions_) w->show();
    heldNextActions_.clear();
}

void TFormBasePlay::PlaceNextActions(int top) {
    const auto place = [this](int x, int y, int w, int h) {
        return exercises::kit::DesignPlace(PanelPageOutput, DesignWidth0, QRect(x, y, w, h));
    };
    LabelOutputNextComment->setGeometry(place(20, top, 884, NextCommentHeight));
    TLabelButton* const buttons[] = {LabelButtonNextActionRetry, LabelButtonNextActionUp,
                                     LabelButtonNextActionDown, LabelButtonNextActionSelect,
                                     LabelButtonNextActionExit};
    for (size_t i = 0; i < std::size(buttons); ++i)
        buttons[i]->setGeometry(
            place(NextButtonX[i], top + NextButtonsBelow, NextButtonWidth, NextButtonHeight));
}

void TFormBasePlay::LeaveInputPage() {
    if (Page != PAGE_INPUT) return;
    LoopCount = 0;
    SaveInputPage();
}

void TFormBasePlay::GoToLevelPage() {
    LeaveInputPage();
    BeforeLevelPage();
    FillLevelPage();
    ShowPage(PAGE_LEVEL);
}

void TFormBasePlay::FillLevelPage() {
    if (!Training) return;
    int kinds[4];
    int n = 0;
    if (Training->Kind1Count > 0) kinds[n++] = 1;
    if (Training->Kind2Count > 0) kinds[n++] = 2;
    if (Training->LevelMax > 0) kinds[n++] = 3;
    if (Training->SpeedMax > 0) kinds[n++] = 4;
    for (int i = 0; i < 4; ++i) {
        PanelDispLevelItem[i]->setVisible(i < n);
        PanelDispLevel[i]->setVisible(i < n);
        if (i >= n) continue;
        const int kind = kinds[i];
        if (kind == 3) {
            LevelImage[i]->DrawLevel(Conditions.Level, Training->LevelMax);
            LevelImage[i]->show();
        } else if (kind == 4) {
            LevelImage[i]->DrawLevel(Conditions.Speed, Training->SpeedMax);
            LevelImage[i]->show();
        } else {
            LevelImage[i]->hide();
        }
        PanelDispLevelItem[i]->SetCaption(ParamKindName(kind));
        LabelDispLevel[i]->setText(ParamValueText(kind));
        FitLevelValue(i);
    }
}

void TFormBasePlay::FitLevelValue(int i) {
    // The value takes the room beside the gauge, or the panel's whole width
    // without one; a text still too long is set smaller, never cut.
    QLabel* label = LabelDispLevel[i];
    const int left = label->x();
    const int right = LevelImage[i]->isHidden() ? PanelDispLevel[i]->width() - left
                                                : LevelImage[i]->x() - left / 2;
    label->resize(std::max(1, right - left), label->height());
    QFont font = label->font();
    int px = std::max(1, label->height() * LevelValuePx / LevelRowHeight);
    font.setPixelSize(px);
    while (px > 1 && QFontMetrics(font).horizontalAdvance(label->text()) > label->width())
        font.setPixelSize(--px);
    label->setFont(font);
}

QString TFormBasePlay::ParamKindName(int kind) {
    const int speedMax = Training ? Training->SpeedMax : 0;
    const int levelMax = Training ? Training->LevelMax : 0;
    switch (kind) {
        case 1:
            return speedMax == 0 ? QStringLiteral("種類") : QStringLiteral("種類１");
        case 2:
            return levelMax == 0 ? QStringLiteral("種類") : QStringLiteral("種類２");
        case 3:
            return QStringLiteral("難易度レベル");
        case 4:
            return QStringLiteral("速度レベル");
        default:
            return QStringLiteral("種類");
    }
}

QString TFormBasePlay::ParamValueText(int kind) {
    int v = 0;
    switch (kind) {
        case 1:
            v = Conditions.Kind1;
            break;
        case 2:
            v = Conditions.Kind2;
            break;
        case 3:
            v = Conditions.Level;
            break;
        case 4:
            v = Conditions.Speed;
            break;
        default:
            break;
    }
    return QString::number(v);
}

void TFormBasePlay::StartPlay() {
    LeaveInputPage();
    Progress = 0;
    ++PassSerial;
    TimerMondaiWait->stop();
    if (LoopCount == 0) {
        StepCount = 0;
        Result.TrainingDate = 0;
        Result.TrainingTime = 0;
        Result.ResultMark = 0.0;
        Result.ResultTime = 0;
        Result.ResultAnswer = 0;
        Result.ResultNotAnswer = 0;
        Result.ResultUnAnswer = 0;
    }
    ShowPage(PAGE_PLAY);
    PastRankingCount = 0;
    if (DBMain && DBMain->IsPatientSet() && DataModuleDB) {
        PastRankingConditions = Conditions;
        PastRankingConditions.TrainingID = Training ? Training->TrainingID : 0;
        PastRankingCount =
            DataModuleDB->GetRanking(DBMain->Patient.UserID, PastRankingConditions, 5, PastRanking);
    }
    if (GroupMode) {
        SetGroupPlayButtons();
    } else {
        SetFunctionButton(0, CMD_BACK_CONFIRM, QStringLiteral("戻る"));
        SetConfirmText(0, QStringLiteral("戻りますか？"));
    }
    BeginPlay();
}

void TFormBasePlay::StartQuestionWait() {
    TimerMondaiWait->setInterval(QuestionWaitMs);
    TimerMondaiWait->start();
    PanelPagePlay->hide();
}

void TFormBasePlay::TimerMondaiWaitTimer() {
    TimerMondaiWait->stop();
    if (Page == PAGE_OUTPUT || PanelPageOutput->isVisible()) return;
    if (Page != PAGE_PLAY) return;
    PanelPagePlay->show();
    NextQuestion();
}

bool TFormBasePlay::NextLoop() {
    ++LoopCount;
    if (GroupMode && Conditions.Loop > 1 && LoopCount < Conditions.Loop) {
        ApplyLoopLevelUp();
        return true;
    }
    return false;
}

void TFormBasePlay::ApplyLoopLevelUp() {
    if (!Training) return;
    if (Training->LevelMax > 0 && Conditions.LevelupLevel != 0)
        Conditions.Level = Clamp(Conditions.Level + Conditions.LevelupLevel, 1, Training->LevelMax);
    if (Training->SpeedMax > 0 && Conditions.LevelupSpeed != 0)
        Conditions.Speed = Clamp(Conditions.Speed + Conditions.LevelupSpeed, 1, Training->SpeedMax);
}

void TFormBasePlay::EndPass() {
    Playing = false;
    ++PassSerial;
    TimerMondaiWait->stop();
}

void TFormBasePlay::ShowResult(bool redisplay) {
    // A new result only ends a pass that is on the play page; a late event
    // of a pass already ended or abandoned stores nothing.
    if (!redisplay && Page != PAGE_PLAY) return;
    ReleaseNextActions();
    StopPlay();
    // Back to the result from the conditions page ("条件選択" of a menu item):
    // what was chosen there does not change the result shown.
    LeaveInputPage();
    if (redisplay) {
        EndPass();
        Stopwatch.Stop();
        Stopwatch.Reset();
        Conditions = SavedConditions;
        Result = SavedResult;
    }

    // The item's own Count, restored after saving so that retries start from it.
    const int32_t itemCount = Conditions.Count;
    if (!redisplay) {
        // Only an exercise that played its loops in one go covers Loop passes.
        if (GroupMode && Conditions.Loop > 1 && LoopCount > 0)
            Conditions.Count = itemCount * Conditions.Loop;
        Result.ResultTime = static_cast<int32_t>(Stopwatch.Stop());
        Stopwatch.Reset();
    }

    const bool showTime = Training && Training->ShowTime != 0;
    PanelOutTimeLabel->setVisible(showTime);
    PanelOutTime->setVisible(showTime);
    if (showTime)
        PanelOutTime->SetCaption(QString::asprintf("%.1f 秒", Result.ResultTime / 1000.0));

    const int scoreMode = Training ? Training->ScoreMode : 0;
    if (!redisplay) {
        Result.Conditions.Count = Conditions.Count;
        ComputeScore(scoreMode, Result);
    }
    const bool showScore = scoreMode >= 1;
    PanelOutTensuuLabel->setVisible(showScore);
    PanelOutTensuu->setVisible(showScore);
    if (showScore)
        PanelOutTensuu->SetCaption(
            QString::asprintf("%d点", exercises::kit::WholeScore(Result.ResultMark)));

    if (!redisplay) {
        FinishResult();
        SaveResult();
        Conditions.Count = itemCount;
        EndPass();
    }

    LabelButtonNextActionSelect->setVisible(!GroupMode);
    LabelButtonNextActionExit->setVisible(GroupMode);
    if (redisplay) RedisplayResult();

    if (DBMain && DBMain->IsPatientSet() && DataModuleDB) {
        RankingRow rows[5];
        int n = DataModuleDB->GetRanking(DBMain->Patient.UserID, Result.Conditions, 5, rows);
        const PlayConditions& c = Result.Conditions;
        const PlayConditions& p = PastRankingConditions;
        if (!HistorySaved && n < PastRankingCount && c.TrainingID == p.TrainingID &&
            c.Kind1 == p.Kind1 && c.Kind2 == p.Kind2 && c.Level == p.Level && c.Speed == p.Speed) {
            n = PastRankingCount;
            std::copy(std::begin(PastRanking), std::end(PastRanking), std::begin(rows));
        }
        FrameRanking->ShowRanking(n, rows, Result, scoreMode != 0, showTime);
        // Not stored yet: kept on this machine until the server answers.
        if (!HistorySaved && DataModuleDB->LastRunKept)
            FrameRanking->ShowKept();
        else if (!HistorySaved)
            FrameRanking->ShowNotSaved();
        FrameRanking->show();
    } else {
        FrameRanking->hide();
    }

    const int levelMax = Training ? Training->LevelMax : 0;
    const int speedMax = Training ? Training->SpeedMax : 0;
    if (levelMax > 0) {
        LabelButtonNextActionUp->show();
        LabelButtonNextActionUp->setEnabled(Conditions.Level < levelMax);
        LabelButtonNextActionDown->setEnabled(Conditions.Level > 1);
    } else if (speedMax > 0) {
        LabelButtonNextActionUp->show();
        LabelButtonNextActionUp->setEnabled(Conditions.Speed < speedMax);
        LabelButtonNextActionDown->setEnabled(Conditions.Speed > 1);
    } else {
        LabelButtonNextActionUp->hide();
        LabelButtonNextActionDown->setEnabled(false);
    }

    ShowPage(PAGE_OUTPUT);
    StepCount = 0;
    Progress = 0;
    LoopCount = 0;
    if (!redisplay) {
        SavedConditions = Conditions;
        SavedResult = Result;
        savedTitle_ = passTitle_;
    } else if (!savedTitle_.isEmpty()) {
        SetTitle(savedTitle_);
    }
    HasResult = true;
    if (GroupMode) {
        SetFunctionButton(0, 0, QString());
        SetFunctionButton(1, 0, QString());
        SetConfirmText(0, QString());
    }
}

void TFormBasePlay::SaveResult() {
    const int32_t count = Result.Conditions.Count;
    Result.Conditions = Conditions;
    Result.Conditions.Count = count;
    if (DBMain && DBMain->IsPatientSet() && DataModuleDB)
        HistorySaved = DataModuleDB->SaveHistory(DBMain->Patient.UserID, 0, Result);
}

void TFormBasePlay::LabelButtonExplainNextClick() { GoToLevelPage(); }

void TFormBasePlay::LabelButtonPlayStartClick() { StartPlay(); }

void TFormBasePlay::LabelButtonNextActionClick(TLabelButton* sender) {
    if (!sender || !Training) return;
    switch (sender->Tag) {
        case NA_RETRY:
            StartPlay();
            break;
        case NA_LEVEL_UP:
            if (Training->LevelMax > 0) {
                if (Conditions.Level < Training->LevelMax) ++Conditions.Level;
            } else if (Training->SpeedMax > 0) {
                if (Conditions.Speed < Training->SpeedMax) ++Conditions.Speed;
            }
            StartPlay();
            break;
        case NA_LEVEL_DOWN:
            if (Training->LevelMax > 0) {
                if (Conditions.Level > 1) --Conditions.Level;
            } else if (Training->SpeedMax > 0) {
                if (Conditions.Speed > 1) --Conditions.Speed;
            }
            StartPlay();
            break;
        case NA_SELECT:
            // Shown in a menu item only where the exercise offers it there.
            ShowInputPage();
            break;
        case NA_NEXT:
            // Loops are played before the result, so the next training follows at once.
            CloseScreen();
            break;
        default:
            break;
    }
}

void TFormBasePlay::StoreConditions() {
    if (!Training || Conditions.Loop > 1) return;
    CopyConditions(Conditions, Training->Current);
    Training->Current.Count = Training->Default.Count;
}

}  // namespace client
