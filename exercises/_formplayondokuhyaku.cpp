/*
 * Pages through the hundred poems, remembers the place reached for the patient and saves how many
 * poems were seen. A run starts at the chosen block or, through the continue button, at the stored
 * place. Started marks a run still to be saved and OnTextPage that the poems are in use; together
 * with GroupMode they decide whether closing saves.
 */
#include "exercises/_formplayondokuhyaku.h"

#include <QCloseEvent>

#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"

namespace client {

TFormPlayOndokuHyaku::TFormPlayOndokuHyaku(QWidget* owner) : TFormBasePlay(owner) {
    setObjectName(QStringLiteral("FormPlayOndokuHyaku"));
    SetCaption(QStringLiteral("【百人一首】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor);
    if (DBMain) SetContentStore(&DBMain->Hyaku.Texts, &DBMain->Hyaku.Meanings);
    // Progress follows the poem in every case, but the place is stored just for a set patient with
    // a database module.
    StorePosition = [this](int poem) {
        Progress = poem;
        if (DBMain && DBMain->IsPatientSet() && DataModuleDB)
            DataModuleDB->SetReadingPosition(TrainingId, 0, poem);
    };
    connect(LabelButtonContinue, &TLabelButton::clicked, this,
            [this] { LabelButtonContinueClick(); });
    connect(LabelButtonExit, &TLabelButton::clicked, this, [this] { LabelButtonExitClick(); });
    // Removes the earlier connections first, so that a click leads to the conditions page and
    // nothing else.
    disconnect(LabelButtonExplainNext, nullptr, this, nullptr);
    connect(LabelButtonExplainNext, &TLabelButton::clicked, this, [this] { ShowInputPage(); });
    SetExplainPicture(QStringLiteral(":/exercises/reading/hyaku.png"));
    SetTraining("OndokuHyaku");
}

void TFormPlayOndokuHyaku::Register() {
    RegisterScreen(QStringLiteral("PlayOndokuHyaku"),
                   [](QWidget* owner) { return new TFormPlayOndokuHyaku(owner); });
}

void TFormPlayOndokuHyaku::LoadInputPage() {
    // Another level, such as 0, leaves the selection as it stands; BeginPlay treats it as mode 2.
    if (Conditions.Level == 1 || Conditions.Level == 2) DisplaySelect.Select(Conditions.Level);
}

void TFormPlayOndokuHyaku::SaveInputPage() { Conditions.Level = DisplayMode(); }

// Clears Continue, so a normal start after this uses the chosen block. The button shows when a
// stored place is found; a failed lookup hides it like a missing one.
void TFormPlayOndokuHyaku::UpdateContinueButton() {
    Continue = false;
    bool found = false;
    int32_t position = 0;
    const bool shown = DBMain && DBMain->IsPatientSet() && DataModuleDB &&
                       DataModuleDB->GetReadingPosition(TrainingId, 0, found, position) && found;
    LabelButtonContinue->setVisible(shown);
}

void TFormPlayOndokuHyaku::LabelButtonContinueClick() {
    // Must be set before StartPlay, since BeginPlay reads it to choose the first poem.
    Continue = true;
    StartPlay();
}

void TFormPlayOndokuHyaku::BeginPlay() {
    if (GroupMode) {
        SetFunctionButton(1, CMD_NEXT_TRAINING, QStringLiteral("次の訓練"));
        SetConfirmText(1, QStringLiteral("次に移りますか？"));
    }
    SetFunctionButton(0, CMD_READING_BACK, QStringLiteral("戻る"));
    Started = true;
    OnTextPage = true;
    Conditions.Count = PoemCount;  // the poems paged through
    int start = BlockStart();
    if (Continue) {
        bool found = false;
        int32_t position = 0;
        // Replaces the block start, so if the place can't be read this time the run begins at the
        // first poem.
        start = 0;
        if (DBMain && DBMain->IsPatientSet() && DataModuleDB &&
            DataModuleDB->GetReadingPosition(TrainingId, 0, found, position) && found)
            start = position;  // outside 0-99: the first poem
    }
    StartAt(start, Conditions.Level == 1 ? 1 : 2);
}

// Leads back to the conditions page without closing or saving; the button is refreshed because
// paging may have stored a place by now.
void TFormPlayOndokuHyaku::LabelButtonExitClick() {
    ShowInputPage();
    UpdateContinueButton();
}

void TFormPlayOndokuHyaku::Command(int command) {
    if (command == CMD_NEXT_TRAINING) {
        // SaveReading clears Started, so the closeEvent that follows does not save a second time.
        if (GroupMode && Started) SaveReading();
        CloseScreen();
        return;
    }
    // Started stays set on the way back, so the poems read so far can still be saved when the
    // screen is left.
    if (command == CMD_READING_BACK && OnTextPage) {
        LabelButtonExitClick();
        OnTextPage = false;
        SetLeaveButton();
    }
}

void TFormPlayOndokuHyaku::SaveReading() {
    // The run records the poems the patient was shown, not the hundred.
    Result.Conditions.Count = Seen.Count();
    // The count goes into Result's own copy of the conditions before saving: after 12 poems seen,
    // 12 is recorded while Conditions.Count stays at PoemCount.
    SaveResult();
    Started = false;  // one run, however the screen is left
}

void TFormPlayOndokuHyaku::closeEvent(QCloseEvent* e) {
    // Free mode saves on leaving; in a training menu, leaving from the poems
    // themselves (the client closed) keeps what was read, as 次の訓練 does.
    if (Started && (!GroupMode || OnTextPage)) SaveReading();
    Started = false;
    SetFunctionButton(1, 0, QString());
    TFormBasePlay::closeEvent(e);
}

}  // namespace client
