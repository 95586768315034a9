/*
 * Runs the reading training for proverbs and for four-character idioms; the kind given to the
 * constructor picks the stored texts, the picture and the training id. FormShow prepares the input
 * page, and BeginPlay then opens either the item stored for the patient or the start of the chosen
 * block. Started marks a run that is not saved yet, and OnTextPage tells whether the items are on
 * screen; Command and closeEvent read both so that a run is saved once.
 */
#include "exercises/_formplayondokuitem.h"

#include <QCloseEvent>

#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"

namespace client {

TFormPlayOndokuItem::TFormPlayOndokuItem(QWidget* owner, exercises::OndokuItemKind kind)
    : TFormBasePlay(owner) {
    const bool proverbs = kind == exercises::OndokuItemKind::Kotowaza;
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, kind);
    if (DBMain) {
        if (proverbs)
            SetContentStore(&DBMain->Kotowaza.Texts, &DBMain->Kotowaza.Meanings);
        else
            SetContentStore(&DBMain->Yojijyukugo.Texts, &DBMain->Yojijyukugo.Meanings);
    }
    // Progress follows the item even without a patient; the position goes to the database only
    // when a patient is set.
    StorePosition = [this](int item) {
        Progress = item;
        if (DBMain && DBMain->IsPatientSet() && DataModuleDB)
            DataModuleDB->SetReadingPosition(TrainingId(), 0, item);
    };
    connect(LabelButtonContinue, &TLabelButton::clicked, this,
            [this] { LabelButtonContinueClick(); });
    connect(LabelButtonExit, &TLabelButton::clicked, this, [this] { LabelButtonExitClick(); });
    // A training menu goes from the explanation straight to the list of blocks.
    disconnect(LabelButtonExplainNext, nullptr, this, nullptr);
    // Has to come after the disconnect, which drops every connection from this button to the form
    // and would take this one with it.
    connect(LabelButtonExplainNext, &TLabelButton::clicked, this, [this] { ShowInputPage(); });
    SetExplainPicture(proverbs ? QStringLiteral(":/exercises/reading/kotowaza.png")
                               : QStringLiteral(":/exercises/reading/yojijyukugo.png"));
    SetTraining(proverbs ? "OndokuKotowaza" : "OndokuYojijyukugo");
    StoresConditions = false;
}

int32_t TFormPlayOndokuItem::TrainingId() const {
    return Kind == exercises::OndokuItemKind::Kotowaza ? 13 : 25;
}

void TFormPlayOndokuItem::FormShow() {
    SizeCounter();
    RangeStart = 0;
    if (Kind == exercises::OndokuItemKind::Yojijyukugo) {
        DisplaySelect.Select(1);
        RubyShown = false;
    }
    UpdateContinueButton();
}

void TFormPlayOndokuItem::SizeCounter() {
    // 150 design pixels, 310 for a menu's "n題目/m題中", at the scale the
    // screen is shown at (the number panel beside it is 150 wide by design).
    const int design = GroupMode ? 310 : 150;
    // Multiplying before dividing keeps the integer scale: a number panel 225 wide gives 310 * 225
    // / 150 = 465, whereas 225 / 150 taken first would be cut to 1.
    PanelMondaiCount->resize(design * PanelMondaiNo->width() / 150, PanelMondaiCount->height());
}

void TFormPlayOndokuItem::UpdateContinueButton() {
    // Forgets an earlier press, so the next start uses the chosen block unless the button is
    // pressed again.
    Continue = false;
    bool found = false;
    int32_t position = 0;
    const bool shown = DBMain && DBMain->IsPatientSet() && DataModuleDB &&
                       DataModuleDB->GetReadingPosition(TrainingId(), 0, found, position) && found;
    LabelButtonContinue->setVisible(shown);
}

void TFormPlayOndokuItem::LabelButtonContinueClick() {
    Continue = true;
    StartPlay();
}

void TFormPlayOndokuItem::BeginPlay() {
    if (GroupMode) {
        SetFunctionButton(1, CMD_NEXT_TRAINING, QStringLiteral("次の訓練"));
        SetConfirmText(1, QStringLiteral("次に移りますか？"));
    }
    SetFunctionButton(0, CMD_READING_BACK, QStringLiteral("戻る"));
    Started = true;
    OnTextPage = true;
    MenuCounter = GroupMode;
    MenuCount = Conditions.Count;
    SizeCounter();
    int start = 0;
    if (Continue) {
        bool found = false;
        int32_t position = 0;
        // The position is read again here, not kept from UpdateContinueButton; if nothing is
        // found, start stays 0.
        if (DBMain && DBMain->IsPatientSet() && DataModuleDB &&
            DataModuleDB->GetReadingPosition(TrainingId(), 0, found, position) && found)
            start = position;  // outside the items (content changed): the start
    } else {
        start = BlockStart();
    }
    StartAt(start);
}

void TFormPlayOndokuItem::LabelButtonExitClick() {
    ShowInputPage();
    UpdateContinueButton();
}

void TFormPlayOndokuItem::Command(int command) {
    if (command == CMD_NEXT_TRAINING) {
        // Saving clears Started, so a closeEvent that follows does not save the run a second time.
        if (GroupMode && Started) SaveReadingResult();
        CloseScreen();
        return;
    }
    if (command == CMD_READING_BACK && OnTextPage) {
        // Started stays true on the way back, so the run can still be saved from the input page,
        // by closing in free mode or by 次の訓練 in a menu.
        LabelButtonExitClick();
        OnTextPage = false;
        SetLeaveButton();
    }
}

void TFormPlayOndokuItem::SaveReadingResult() {
    Result.Conditions = Conditions;
    // Must follow the whole assignment above, which would overwrite it: history gets the number of
    // items seen, not the count that was set.
    Result.Conditions.Count = Seen.Count();
    if (DBMain && DBMain->IsPatientSet() && DataModuleDB)
        DataModuleDB->SaveHistory(DBMain->Patient.UserID, 0, Result);
    Started = false;  // one run, however the screen is left
}

void TFormPlayOndokuItem::closeEvent(QCloseEvent* e) {
    // Free mode saves on leaving; in a training menu, leaving from the items
    // themselves (the client closed) keeps what was read, as 次の訓練 does.
    if (Started && (!GroupMode || OnTextPage)) SaveReadingResult();
    Started = false;  // closing twice saves once
    SetFunctionButton(1, 0, QString());
    TFormBasePlay::closeEvent(e);
}

}  // namespace client
