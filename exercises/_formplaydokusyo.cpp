/*
 * Shows a list of texts and opens the chosen one for reading, either silently or aloud, as the
 * form's name decides. Build hands the shared pages callbacks that load and store bookmarks and
 * text size for the current patient. Choosing a text leads through StartPlay to BeginPlay, which
 * sets up the function buttons; their commands come back through Command. Started records that a
 * text was opened, and decides whether closing the form saves a result.
 */
#include "exercises/_formplaydokusyo.h"

#include <QCloseEvent>

#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/MessageBox.h"

namespace client {

TFormPlayDokusyo::TFormPlayDokusyo(QWidget* owner) : TFormBasePlay(owner) {
    Build(QStringLiteral("FormPlayDokusyo"));
}

TFormPlayDokusyo::TFormPlayDokusyo(QWidget* owner, const QString& name) : TFormBasePlay(owner) {
    Build(name);
}

void TFormPlayDokusyo::Build(const QString& name) {
    setObjectName(name);
    // Compares the first 20 characters, the full length of "FormPlayOndokuReibun", so a longer
    // name with that beginning also counts as reading aloud. "FormPlayDokusyo" has 15 and does not
    // match.
    const bool aloud = name.left(20) == QStringLiteral("FormPlayOndokuReibun");
    SetCaption(aloud ? QStringLiteral("【文章の音読】 トレーニング")
                     : QStringLiteral("【読書】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, aloud ? 0 : 1);
    MessageParent = this;
    SetExplainPicture(aloud ? QStringLiteral(":/exercises/reading/reibun.png")
                            : QStringLiteral(":/exercises/reading/dokusyo.png"));
    SetTraining(aloud ? "OndokuReibun" : "Dokusyo");
    StoresConditions = false;
    LabelButtonPlayStart->hide();

    const bool patient = DBMain && DBMain->IsPatientSet();
    // The callbacks check for a patient and the database on each call instead of using the flag
    // above, so they follow a later change. On false, the caller's value is left untouched.
    LoadBookmarkText = [this](int& text) {
        bool found = false;
        int32_t id = 0;
        if (!DBMain || !DBMain->IsPatientSet() || !DataModuleDB) return false;
        if (!DataModuleDB->GetBookmarkTextID(id, found, Mode) || !found) return false;
        text = id;
        return true;
    };
    LoadBookmarkPosition = [this](int text, int& position) {
        bool found = false;
        int32_t pos = 0, date = 0;
        if (!DBMain || !DBMain->IsPatientSet() || !DataModuleDB) return false;
        if (!DataModuleDB->GetBookmarkPosition(text, found, pos, date, Mode) || !found)
            return false;
        position = pos;
        return true;
    };
    StoreBookmark = [this](int text, int position) {
        if (DBMain && DBMain->IsPatientSet() && DataModuleDB)
            DataModuleDB->SetBookmark(text, position, Mode);
    };
    StoreSize = [this](int size) {
        if (!DBMain || !DBMain->IsPatientSet() || !DataModuleDB) return;
        // SetTextFontSize takes no argument, so the new size has to be in Patient before the call.
        DBMain->Patient.TextFontSize = size;
        DataModuleDB->SetTextFontSize();
    };
    OnTextChosen = [this] { LabelButtonBunTitleClick(); };

    SelectSize(patient ? DBMain->Patient.TextFontSize : 2);
    LabelButtonSave->setVisible(Mode == 1 && patient);
    connect(LabelButtonExit, &TLabelButton::clicked, this, [this] { LabelButtonExitClick(); });
    // Drops every connection from this button to the form; otherwise one click would run both the
    // earlier handler and the new one.
    disconnect(LabelButtonExplainNext, nullptr, this, nullptr);
    connect(LabelButtonExplainNext, &TLabelButton::clicked, this, [this] { ShowTextListOfItem(); });
    SetStore(DBMain ? (aloud ? &DBMain->Reibun : &DBMain->Dokusyo) : nullptr);
}

void TFormPlayDokusyo::Register() {
    RegisterScreen(QStringLiteral("PlayDokusyo"),
                   [](QWidget* owner) { return new TFormPlayDokusyo(owner); });
}

void TFormPlayDokusyo::LabelButtonBunTitleClick() { StartPlay(); }

void TFormPlayDokusyo::ShowTextListOfItem() {
    // Outside a menu the list is shown even when no text opens.
    if (GroupMode && !AnyTextOpens()) {
        platform::ShowMessageBox(this,
                                 QStringLiteral("読み込める文章がありません。\n"
                                                "文章の登録を確かめてください。"),
                                 QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
        CloseScreen();
        return;
    }
    ShowInputPage();
}

void TFormPlayDokusyo::BeginPlay() {
    if (!OpenText()) {
        // The copy cannot give this text: back to the list, nothing started.
        ShowPage(PAGE_INPUT);
        SetLeaveButton();
        if (GroupMode) SetFunctionButton(1, 0, QString());
        // With nothing left to open, "中止" would be the only way on and end
        // the whole menu: the item is left instead.
        if (GroupMode && !AnyTextOpens()) CloseScreen();
        return;
    }
    if (GroupMode) {
        SetFunctionButton(1, CMD_NEXT_TRAINING, QStringLiteral("次の訓練"));
        SetConfirmText(1, QStringLiteral("次に移りますか？"));
    }
    SetFunctionButton(0, CMD_READING_BACK, QStringLiteral("戻る"));
    // Started stays set when the reader goes back to the list. Open a text, go back and close: in
    // mode 0 outside a menu, the result is still saved.
    Started = true;
    OnTextPage = true;
}

void TFormPlayDokusyo::LabelButtonExitClick() {
    ShowBookmarkRow();
    ShowInputPage();
}

void TFormPlayDokusyo::Command(int command) {
    if (command == CMD_NEXT_TRAINING) {
        // A menu's item is saved here and skipped in closeEvent, which saves only outside a menu,
        // so this path stores one result.
        if (GroupMode && Mode == 0) SaveResult();
        CloseScreen();
        return;
    }
    // The flag is cleared below, so a repeated back command does nothing until another text is
    // opened.
    if (command == CMD_READING_BACK && OnTextPage) {
        LabelButtonExitClick();
        OnTextPage = false;
        SetLeaveButton();
    }
}

void TFormPlayDokusyo::closeEvent(QCloseEvent* e) {
    if (!GroupMode && Started && Mode == 0) SaveResult();
    // Cleared after saving, so a second close event cannot save the same reading again.
    Started = false;
    SetFunctionButton(1, 0, QString());
    TFormBasePlay::closeEvent(e);
}

}  // namespace client
