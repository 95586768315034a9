/*
 * Takes a training through three pages laid over each other: choices with Start, the run, and the
 * result. Start calls the screen's BeginPlay; the screen ends its run with EndWithLevelNext, and a
 * button of the level frame comes back through OnFrameEvent to LevelNextAction, which plays again,
 * returns to the choices or leaves. UsePlayMode loads the stored choices into remembered_, the
 * selectors keep that array current, and the destructor writes it back to the record.
 */
#include "standalone/_formbaseplay.h"

#include "client/components/Labelbutton.h"
#include "client/components/Labelbuttonselect.h"
#include "client/components/Panel.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "standalone/Dbmain.h"
#include "standalone/_framenextlevel.h"

namespace holm {

using exercises::kit::MakePage;

TFormBasePlay::TFormBasePlay(QWidget* owner) : TFormBase(owner) {
    SetBackground(PlayColor);
    PanelInput = MakePage(this, QStringLiteral("PanelInput"), 924, 628, PlayColor);
    PanelInput->show();
    LabelButtonStart =
        exercises::kit::MakeButton(PanelInput, QStringLiteral("LabelButtonStart"),
                                   QStringLiteral("スタート"), 362, 336, 200, 80, 47974);
    LabelButtonStart->Tag = 1;
    LabelButtonStart->Hint = QStringLiteral("トレーニング");
    connect(LabelButtonStart, &client::TLabelButton::clicked, this,
            [this] { LabelButtonStartClick(); });

    PanelPlay = MakePage(this, QStringLiteral("PanelPlay"), 924, 628, PlayColor);
    PanelOutput = MakePage(this, QStringLiteral("PanelOutput"), 924, 628, PlayColor);
    PanelKekkaLabel =
        exercises::kit::MakePanel(PanelOutput, QStringLiteral("PanelKekkaLabel"),
                                  QStringLiteral("トレーニング結果"), 22, 0, 880, 40, 33023, 35);
}

TFormBasePlay::~TFormBasePlay() {
    // The derived part is already gone here, so the values come from remembered_ and no selector
    // is asked.
    if (playModeKey_) StorePlayMode();
}

void TFormBasePlay::BeginPlay() {}

void TFormBasePlay::LabelButtonStartClick() {
    PanelPlay->show();
    PanelInput->hide();
    // Comes last, so a run begun by Start finds its page already up.
    BeginPlay();
}

void TFormBasePlay::UsePlayMode(const char* key, std::initializer_list<PlayChoice> choices) {
    // Only the pointer is kept and the destructor still uses it, so the key must outlive the
    // screen, as a string literal does.
    playModeKey_ = key;
    choices_.assign(choices.begin(), choices.end());
    PlayModeMemory& memory = PlayModeOf(key);
    const auto slot = [&memory](PlayField f) -> int32_t {
        switch (f) {
            case PlayField::Kind:
                return memory.Kind;
            case PlayField::Level:
                return memory.Level;
            case PlayField::Speed:
                return memory.Speed;
            case PlayField::Extra:
                return memory.ExtraInt();
        }
        return 0;
    };
    // A record never stored gets the defaults at once, and the loop below reads them back like
    // stored ones.
    if (!memory.Valid) {
        for (const PlayChoice& c : choices_) {
            remembered_[static_cast<int>(c.Field)] = c.Default;
        }
        StorePlayMode();
    }
    for (const PlayChoice& c : choices_) {
        // With a range of 1 to 3 and default 1, a stored 7 is taken as 1.
        const int32_t v = ChoiceInRange(slot(c.Field), c.Low, c.High, c.Default);
        remembered_[static_cast<int>(c.Field)] = v;
        if (c.Field == PlayField::Level) Level = v;
        const int index = static_cast<int>(c.Field);
        // A later choice changes remembered_ only; this handler leaves Level as it was set above.
        c.Select->OnSelect = [this, index](int n) { remembered_[index] = n; };
        c.Select->Select(v);
    }
}

int32_t TFormBasePlay::Remembered(PlayField field) const {
    // A field that was not bound by UsePlayMode reads as 1, the array's initial value.
    return remembered_[static_cast<int>(field)];
}

void TFormBasePlay::StorePlayMode() {
    if (!playModeKey_) return;
    PlayModeMemory& memory = PlayModeOf(playModeKey_);
    memory.Valid = 1;
    // Fields the screen did not bind keep what the record already held.
    for (const PlayChoice& c : choices_) {
        const int32_t v = remembered_[static_cast<int>(c.Field)];
        switch (c.Field) {
            case PlayField::Kind:
                memory.Kind = v;
                break;
            case PlayField::Level:
                memory.Level = v;
                break;
            case PlayField::Speed:
                memory.Speed = v;
                break;
            case PlayField::Extra:
                memory.SetExtraInt(v);
                break;
        }
    }
}

void TFormBasePlay::UseLevelNext(int maxLevel, int y, client::CLabelButtonSelect* levelSelect) {
    maxLevel_ = maxLevel;
    levelSelect_ = levelSelect;
    FrameLevelNext = new TFrameLevelNext(PanelOutput, QStringLiteral("FrameLevelNext"));
    // Centred in design pixels: a frame 600 wide stands at x = 162. It has to be placed while the
    // screen is still at its design scale, since Rescale takes the position as it finds it.
    FrameLevelNext->move((924 - FrameLevelNext->width()) / 2, y);
    FrameLevelNext->SetFrameEvent(this);
    FrameLevelNext->SetMaxLevel(maxLevel);
}

QString TFormBasePlay::ResultSummary(int score) const {
    // Whatever was not answered correctly counts as wrong, unanswered questions included: 7 of 10
    // gives 7 and 3.
    return QString::asprintf("正解 %d 問　間違い %d 問\n%d 点", Correct, Count - Correct, score);
}

QString TFormBasePlay::ResultSummary(int score, uint32_t elapsedMs) const {
    return ResultSummary(score) + QString::asprintf("　時間 %.1f 秒", elapsedMs / 1000.0);
}

void TFormBasePlay::EndWithLevelNext() {
    if (FrameLevelNext) FrameLevelNext->SetLevel(Level);
    ShowOutputPanel();
}

void TFormBasePlay::OnFrameEvent(int tag) { LevelNextAction(tag); }

void TFormBasePlay::LevelNextAction(int tag) {
    // The play page was hidden when the result came up, so after this no page is showing. For
    // another run BeginPlay has to bring the play page up itself.
    PanelOutput->hide();
    switch (tag) {
        case TFrameLevelNext::TagRetry:
            BeginPlay();
            break;
        case TFrameLevelNext::TagLevelUp:
            if (Level < maxLevel_) ++Level;
            if (levelSelect_) levelSelect_->Select(Level);
            BeginPlay();
            break;
        case TFrameLevelNext::TagSelectLevel:
            // An empty suffix puts the plain title back.
            SetTitle(QString());
            ShowInputPanel();
            break;
        case TFrameLevelNext::TagQuit:
            PostCommand(HC_BACK);
            break;
        default:
            break;
    }
}

void TFormBasePlay::RunNextLevelAction(int tag, int maxLevel,
                                       const std::function<void(int)>& showLevel) {
    maxLevel_ = maxLevel;
    levelSelect_ = nullptr;
    // showLevel gets the new level before LevelNextAction raises Level: at level 2 of 5 it is
    // called with 3, then Level becomes 3. It must not change Level itself, or the level would
    // rise twice. At the highest level it is not called and the run repeats.
    if (tag == TFrameLevelNext::TagLevelUp && Level < maxLevel) showLevel(Level + 1);
    LevelNextAction(tag);
}

void TFormBasePlay::ShowInputPanel() {
    PanelPlay->hide();
    PanelOutput->hide();
    PanelInput->show();
}

void TFormBasePlay::ShowPlayPanel() {
    PanelInput->hide();
    PanelOutput->hide();
    PanelPlay->show();
}

void TFormBasePlay::ShowOutputPanel() {
    PanelInput->hide();
    PanelPlay->hide();
    PanelOutput->show();
}

int TFormBasePlay::SaveResult(uint16_t trainingId, uint16_t score, uint32_t elapsedMs, uint8_t kind,
                              uint8_t level, uint8_t speed) {
    // Returns 0 once saved, -1 when no store is attached, and otherwise the code of the last
    // failed try after the user declines another.
    if (!Store) return -1;
    CDBUser& user = Store->User;
    for (;;) {
        const int r = user.AddResult(trainingId, score, elapsedMs, kind, level, speed, 0);
        // A negative code is reported as kNoUserYet; a positive one is passed on as the problem's
        // own code.
        if (r == 0) return 0;
        // The run is still in memory: say where and why, and let the person try
        // again once the cause is mended (a full disk, a folder moved away).
        const FileProblem p = DescribeFileProblem(user.ResultFilePath(trainingId),
                                                  r < 0 ? kNoUserYet : r, FileUse::Write);
        const platform::MsgResult answer = platform::ShowMessageBox(
            this,
            QStringLiteral(
                "成績を保存できませんでした。\n\n%1\n\n"
                "もう一度保存しますか？\n（「いいえ」を選ぶと、今回の成績は残りません。）")
                .arg(QString::fromStdString(p.Text())),
            QStringLiteral("エラー"), platform::MsgIcon::Error, platform::MsgButtons::YesNo);
        if (answer != platform::MsgResult::Yes) return r;
    }
}

}  // namespace holm
