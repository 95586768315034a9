/*
 * Builds the staff menu and steers what follows from it: choosing a user, opening that user's
 * menu, and ending a guided session. The click handlers hide this form and open a child screen;
 * when that child closes, OnChildClosed decides the next step from MenuState. The states are 0 for
 * the bare menu, 1 for user selection, 2 for the patient menu under guidance, and 3 for the
 * self-study patient menu or the fingerprint screen. The selected patient, the TeachRequested flag
 * and the running session live in the CDBMain singleton, so they outlast the child screens.
 */
#include "client/_formmenuadmin.h"

#include <QCloseEvent>
#include <QLabel>

#include "client/Dbmain.h"
#include "client/Screenparts.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/MessageBox.h"

namespace client {

namespace {

// Reads the fault text at the moment of the call, so a message has to be built after the database
// call that failed. The trailing newline is added only when there is text; an empty result
// therefore leaves no blank line between the sentences around it.
QString ServerWords() {
    const std::string why = DataModuleDB ? DataModuleDB->LastServerFaultText() : std::string();
    return why.empty() ? QString() : QString::fromStdString(why) + "\n";
}

// 指導終了 that the server could not take: the runs stored so far stay in the history, and the
// row holds them and the comment as of the last save.
QString SessionNotStoredText() {
    return QStringLiteral("指導訓練記録に失敗しました。\n") + ServerWords() +
           QStringLiteral(
               "これまでの訓練の結果と、最後に保存したときのコメントは記録されています。");
}

// For a save that returned true while LastSessionKept is set: the session's end and comment are
// held on this machine, so this is shown as a notice and not as an error.
QString SessionKeptText() {
    return ServerWords() + QStringLiteral(
                               "指導訓練の終了とコメントは、サーバーにつながるまで"
                               "このパソコンに預かっています。つながったときに記録します。");
}

}  // namespace

TFormMenuAdmin::TFormMenuAdmin(QWidget* owner) : TFormBaseMenu(owner) {
    setObjectName(QStringLiteral("FormMenuAdmin"));
    SetCaption(QStringLiteral("【指導者】 メニュー"));
    resize(924, 628);
    CDBMain* m = CDBMain::Instance();
    ShapeUserName = MakeNameShape(this, QStringLiteral("ShapeUserName"), &LabelUserInfo,
                                  QStringLiteral("LabelUserInfo"), QString(), 112, 20, 700, 84);
    // The staff name is read once, here, so Staff must be filled in before this menu is
    // constructed; a later change would not reach the label.
    LabelUserInfo->setText(QStringLiteral("ようこそ、「") +
                           QString::fromStdString(m->Staff.FamilyName) + QStringLiteral(" ") +
                           QString::fromStdString(m->Staff.Name) + QStringLiteral("」さん"));
    LabelComment = MakeScreenLabel(this, QStringLiteral("LabelComment"),
                                   QStringLiteral("作業を選択してください。"), 20, 120, 884, 56);
    LabelButtonTeachTraining =
        MakeScreenButton(this, QStringLiteral("LabelButtonTeachTraining"),
                         QStringLiteral("ユーザー指導"), 212, 196, 500, 100, 47974, 46);
    LabelButtonSelfTraining =
        MakeScreenButton(this, QStringLiteral("LabelButtonSelfTraining"),
                         QStringLiteral("ユーザー自習"), 212, 314, 500, 100, 47974, 46);
    LabelButtonFinger =
        MakeScreenButton(this, QStringLiteral("LabelButtonFinger"), QStringLiteral("指紋登録"), 212,
                         432, 500, 100, 8404992, 46);
    LabelButtonTeachTraining->Hint = QStringLiteral("指導するユーザーを選択します。");
    LabelButtonSelfTraining->Hint = QStringLiteral("自習するユーザーを選択します。");
    LabelButtonFinger->Hint = QStringLiteral("ユーザの指紋を登録できます。");
    for (TLabelButton* b : {LabelButtonTeachTraining, LabelButtonSelfTraining, LabelButtonFinger}) {
        b->Tag = 1;
        BindHint(b);
    }
    connect(LabelButtonTeachTraining, &TLabelButton::clicked, this,
            [this] { LabelButtonTeachTrainingClick(); });
    connect(LabelButtonSelfTraining, &TLabelButton::clicked, this,
            [this] { LabelButtonSelfTrainingClick(); });
    connect(LabelButtonFinger, &TLabelButton::clicked, this, [this] { LabelButtonFingerClick(); });
    LabelUnsent = MakeScreenLabel(this, QStringLiteral("LabelUnsent"), QString(), 20, 550, 884, 56);
    ShowUnsent();
    SetFunctionButton(0, CMD_BACK, QStringLiteral("ﾛｸﾞｱｳﾄ"));
}

// Without a database module the count is taken as 0, which hides the label. With 3 runs waiting
// the text reads 3 件 and the label appears.
void TFormMenuAdmin::ShowUnsent() {
    const int32_t waiting = DataModuleDB ? DataModuleDB->UnsentRunCount() : 0;
    LabelUnsent->setText(
        QStringLiteral("サーバーに送っていない結果が %1 件、このパソコンに預かってあります。")
            .arg(waiting));
    LabelUnsent->setVisible(waiting > 0);
}

// TeachRequested is stored before the selection screen opens and read back in OnChildClosed, which
// has no other way to tell which of the two buttons started the selection.
void TFormMenuAdmin::OpenUserSelect(bool teach) {
    MenuState = 1;
    CDBMain::Instance()->TeachRequested = teach;
    hide();
    ChildScreen.OpenScreen(this, parentWidget(), QStringLiteral("UserSelect"), false);
    SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
}

void TFormMenuAdmin::LabelButtonTeachTrainingClick() { OpenUserSelect(true); }

void TFormMenuAdmin::LabelButtonSelfTrainingClick() { OpenUserSelect(false); }

void TFormMenuAdmin::LabelButtonFingerClick() {
    // State 3 is shared with the self-study patient menu, so OnChildClosed treats both the same
    // way: it goes on to user selection only if a patient is set, and otherwise stays on this
    // menu.
    MenuState = 3;
    hide();
    // The form is hidden and the state set before the result is known, so a refused open has to
    // undo both; otherwise no menu would be visible.
    if (!ChildScreen.OpenScreen(this, parentWidget(), QStringLiteral("FingerSetup"), false)) {
        show();  // no enrolment screen in this build
        MenuState = 0;
        return;
    }
    SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
}

// Called from OnChildClosed once a patient is set. State 2 is what later lets closeEvent recognise
// a guided session; self-study gets 3 and a plain 戻る caption.
void TFormMenuAdmin::OpenPatientMenu(bool teach) {
    MenuState = teach ? 2 : 3;
    hide();
    ChildScreen.OpenScreen(this, parentWidget(), QStringLiteral("MenuUser"), false);
    SetFunctionButton(0, CMD_BACK, teach ? QStringLiteral("指導終了") : QStringLiteral("戻る"));
}

void TFormMenuAdmin::closeEvent(QCloseEvent* e) {
    // The screens inside were closed first (the comment typed so far is
    // kept); the session's row is completed now, while the staff member and
    // the patient are still known.
    CDBMain* m = CDBMain::Instance();
    if (MenuState == 2 && m->Teach.Running) {
        EndSessionRow();
        // With the state back at 0, a second close event skips EndSessionRow, and a later
        // OnChildClosed does no more than show the menu again.
        MenuState = 0;
    }
    TFormBaseMenu::closeEvent(e);
}

// Used when the window itself is closing, so a failed save is only reported. The retry question
// belongs to OnChildClosed, where the user can still go back to the patient menu.
void TFormMenuAdmin::EndSessionRow() {
    CDBMain* m = CDBMain::Instance();
    if (DataModuleDB && m->Teach.Count == 0)
        DataModuleDB->DiscardGroupHistory();  // a session without a run leaves no row
    else if (!(DataModuleDB && DataModuleDB->SaveGroupHistory()))
        platform::ShowMessageBox(this, SessionNotStoredText(), QStringLiteral("エラー"),
                                 platform::MsgIcon::None);
    else if (DataModuleDB->LastSessionKept)
        platform::ShowMessageBox(this, SessionKeptText(), QStringLiteral("お知らせ"),
                                 platform::MsgIcon::None);
    // Reset comes last because the branches above still depend on the session's data, and it runs
    // whatever the outcome was.
    m->Teach.Reset();
}

void TFormMenuAdmin::OnChildClosed() {
    // The menu is shown and its logout caption restored first, for every state. Branches that move
    // on to another screen hide the form and set the caption again.
    show();
    ShowUnsent();
    SetFunctionButton(0, CMD_BACK, QStringLiteral("ﾛｸﾞｱｳﾄ"));
    CDBMain* m = CDBMain::Instance();
    if (MenuState == 1) {
        // Selection was left without choosing anyone, so the staff member stays on this menu.
        if (!m->IsPatientSet()) return;
        if (m->TeachRequested) {
            m->Teach.Comment.clear();  // a new session starts without the last one's comment
            // GetNextGroupHistoryNo has to succeed before the patient menu opens. If it fails, or
            // there is no database module, OpenPatientMenu is not called and this menu stays
            // visible behind the message.
            if (DataModuleDB && DataModuleDB->GetNextGroupHistoryNo())
                OpenPatientMenu(true);
            else
                platform::ShowMessageBox(
                    this, QStringLiteral("指導訓練を始められませんでした。\n") + ServerWords(),
                    QStringLiteral("エラー"), platform::MsgIcon::None);
        } else {
            OpenPatientMenu(false);
        }
        return;
    }
    if (MenuState == 2 || MenuState == 3) {
        // No run was made in this session, so its row is removed and both save branches below are
        // skipped, since they need a Count other than 0.
        if (m->Teach.Running && m->Teach.Count == 0 && DataModuleDB)
            DataModuleDB->DiscardGroupHistory();
        if (m->Teach.Running && m->Teach.Count != 0 &&
            !(DataModuleDB && DataModuleDB->SaveGroupHistory())) {
            // The trainer chooses: back to the patient menu, where ending the
            // guided training tries the save again with the kept comment, or
            // on to the user selection without the record (the server may
            // stay away; the runs already saved stay in the history).
            const platform::MsgResult again = platform::ShowMessageBox(
                this,
                QStringLiteral("指導訓練記録に失敗しました。\n") + ServerWords() +
                    QStringLiteral("もう一度記録しますか？\n"
                                   "（「いいえ」でユーザー選択に戻ります。これまでの訓練の結果と、"
                                   "最後に保存したときのコメントは記録されています。）"),
                QStringLiteral("エラー"), platform::MsgIcon::None, platform::MsgButtons::YesNo);
            // Returning here skips the clearing further down, so the patient, the run count and
            // the comment survive for the next attempt. State 2 brings the next close back through
            // this same branch. Any answer other than Yes falls through and drops the session.
            if (again == platform::MsgResult::Yes) {
                MenuState = 2;
                hide();
                ChildScreen.OpenScreen(this, parentWidget(), QStringLiteral("MenuUser"), false);
                SetFunctionButton(0, CMD_TEACH_END, QStringLiteral("指導終了"));
                return;
            }
        } else if (m->Teach.Running && m->Teach.Count != 0 && DataModuleDB->LastSessionKept) {
            platform::ShowMessageBox(this, SessionKeptText(), QStringLiteral("お知らせ"),
                                     platform::MsgIcon::None);
        }
        // Counted a second time because the first count was taken before the discard or save
        // above.
        ShowUnsent();
        m->Teach.Comment.clear();
        if (m->IsPatientSet()) {
            // Goes straight to choosing the next user. TeachRequested is left as it was, so the
            // next selection continues in the same mode, guided or self-study.
            MenuState = 1;
            hide();
            ChildScreen.OpenScreen(this, parentWidget(), QStringLiteral("UserSelect"), false);
            SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
            // The patient is cleared only after the IsPatientSet test that led here. Should the
            // selection now close without a choice, state 1 finds no patient and stays on the
            // menu.
            m->ClearPatient();
            m->Teach.Reset();
        }
    }
}

}  // namespace client
