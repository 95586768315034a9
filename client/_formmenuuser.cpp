#include "client/_formmenuuser.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "client/Cconfig.h"
#include "client/Dbmain.h"
#include "client/Screenparts.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/_formgroupplay.h"
#include "platform/Cp932.h"
#include "platform/Fonts.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/OneShotTimer.h"
#include "platform/Process.h"
#include "platform/TextLimit.h"

namespace client {

TouchKeyboardSetting ReadTouchKeyboardSetting(const std::string& iniPath) {
    TouchKeyboardSetting s;
    s.Program =
        QString::fromStdString(platform::ReadIniString(iniPath, "TouchKeyboard", "Program", ""))
            .trimmed();
    s.Configured = !s.Program.isEmpty();
    if (!s.Configured) s.Program = QString::fromLatin1(DefaultTouchKeyboard);
    s.Arguments = QProcess::splitCommand(
        QString::fromStdString(platform::ReadIniString(iniPath, "TouchKeyboard", "Arguments", "")));
    return s;
}

bool TouchKeyboardSetting::Available() const {
    return Configured || !QStandardPaths::findExecutable(Program).isEmpty();
}

TFormMenuUser::TFormMenuUser(QWidget* owner) : TFormBaseMenu(owner) {
    setObjectName(QStringLiteral("FormMenuUser"));
    SetCaption(QStringLiteral("【ユーザー】 メニュー"));
    resize(924, 628);
    CDBMain* m = CDBMain::Instance();

    ShapeUserName = MakeNameShape(this, QStringLiteral("ShapeUserName"), &LabelUserInfo,
                                  QStringLiteral("LabelUserInfo"), QString(), 40, 20, 660, 84);
    LabelUserInfo->setText(QStringLiteral("ようこそ、「") +
                           QString::fromStdString(m->Patient.FamilyName) + QStringLiteral(" ") +
                           QString::fromStdString(m->Patient.Name) + QStringLiteral("」さん"));
    LabelComment =
        MakeScreenLabel(this, QStringLiteral("LabelComment"),
                        QStringLiteral("トレーニングを開始してください。"), 20, 120, 700, 56);
    LabelButtonMenuEvery =
        MakeScreenButton(this, QStringLiteral("LabelButtonMenuEvery"),
                         QStringLiteral("毎日トレーニング"), 120, 196, 480, 100, 47974, 46);
    LabelButtonMenuFree =
        MakeScreenButton(this, QStringLiteral("LabelButtonMenuFree"),
                         QStringLiteral("自由トレーニング"), 120, 314, 480, 100, 47974, 46);
    LabelButtonMenuRecommend =
        MakeScreenButton(this, QStringLiteral("LabelButtonMenuRecommend"),
                         QStringLiteral("推奨トレーニング"), 120, 432, 480, 100, 47974, 46);
    LabelButtonMenuEvery->Hint = QStringLiteral("あなた専用のトレーニングメニューです。");
    LabelButtonMenuFree->Hint = QStringLiteral("自由に任意なトレーニングが行えます。");
    LabelButtonMenuRecommend->Hint = QStringLiteral("お奨めのトレーニングメニューです。");
    for (TLabelButton* b : {LabelButtonMenuEvery, LabelButtonMenuFree, LabelButtonMenuRecommend}) {
        b->Tag = 1;
        BindHint(b);
    }
    connect(LabelButtonMenuEvery, &TLabelButton::clicked, this,
            [this] { LabelButtonMenuEveryClick(); });
    connect(LabelButtonMenuFree, &TLabelButton::clicked, this,
            [this] { LabelButtonMenuFreeClick(); });
    connect(LabelButtonMenuRecommend, &TLabelButton::clicked, this,
            [this] { LabelButtonMenuRecommendClick(); });

    ShapeTeaching = new TPanel(this, QStringLiteral("ShapeTeaching"));
    ShapeTeaching->SetColor(0x0000C0);
    ShapeTeaching->SetBevel(TPanel::bvRaised, 3);
    ShapeTeaching->setGeometry(714, 20, 190, 170);
    LabelTeaching = MakeScreenLabel(ShapeTeaching, QStringLiteral("LabelTeaching"),
                                    QStringLiteral("指導訓練中"), 0, 8, 190, 44, 34);
    LabelTeachingTimes = MakeScreenLabel(ShapeTeaching, QStringLiteral("LabelTeachingTimes"),
                                         QString(), 0, 56, 190, 106, 36);
    TimerTeaching = new QTimer(this);
    TimerTeaching->setObjectName(QStringLiteral("TimerTeaching"));
    TimerTeaching->setInterval(500);
    connect(TimerTeaching, &QTimer::timeout, this, [this] { TimerTeachingTimer(); });

    PanelTeachComment = new TPanel(this, QStringLiteral("PanelTeachComment"));
    PanelTeachComment->SetColor(0x404040);
    PanelTeachComment->SetBevel(TPanel::bvRaised, 3);
    PanelTeachComment->setGeometry(40, 16, 844, 546);
    MakeScreenLabel(PanelTeachComment, QString(), QStringLiteral("評価コメント"), 20, 10, 300, 50,
                    36)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    MemoComment = new QPlainTextEdit(PanelTeachComment);
    MemoComment->setObjectName(QStringLiteral("MemoComment"));
    MemoComment->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -28));
    MemoComment->setGeometry(20, 64, 804, 300);
    MemoComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    platform::LimitTextField(MemoComment, {platform::LimitUnit::Characters, CommentMaxLength});
    MakeScreenLabel(PanelTeachComment, QString(), QStringLiteral("指導時間"), 20, 380, 200, 50, 36)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelTeachingTimes2 = MakeScreenLabel(PanelTeachComment, QStringLiteral("LabelTeachingTimes2"),
                                          QString(), 220, 380, 360, 50, 36);
    LabelTeachingTimes2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SpbtnKey = MakeScreenButton(PanelTeachComment, QStringLiteral("SpbtnKey"), QStringLiteral("⌨"),
                                20, 446, 90, 80, 8421504, 48);
    LabelButtonClose = MakeScreenButton(PanelTeachComment, QStringLiteral("LabelButtonClose"),
                                        QStringLiteral("指導終了"), 330, 446, 240, 80, 47974);
    LabelButtonCancel = MakeScreenButton(PanelTeachComment, QStringLiteral("LabelButtonCancel"),
                                         QStringLiteral("キャンセル"), 584, 446, 240, 80, 47974);
    connect(SpbtnKey, &TLabelButton::clicked, this, [this] { SpbtnKeyClick(); });
    connect(LabelButtonClose, &TLabelButton::clicked, this, [this] { LabelButtonCloseClick(); });
    connect(LabelButtonCancel, &TLabelButton::clicked, this, [this] { LabelButtonCancelClick(); });
    PanelTeachComment->hide();
    // A comment kept from a save that failed comes back for the next try.
    MemoComment->setPlainText(QString::fromStdString(m->Teach.Comment));
    // What the trainer types reaches the session's row a moment after the
    // last key, so no way of ending the client loses it.
    connect(MemoComment, &QPlainTextEdit::textChanged, this, [this] {
        if (!CDBMain::Instance()->Teach.Running) return;
        StopCommentSave();
        CommentSaveTimer = platform::SetOneShot(CommentSaveDelayMs, this, WM_COMMENT_SAVE);
        // Until that save, this machine keeps what was typed (a lost X server or a kill in
        // between leaves it to the next start).
        CDBMain* m = CDBMain::Instance();
        if (DataModuleDB && TypedComment(m->Teach.Comment)) DataModuleDB->KeepGroupHistory();
    });

    TouchKeyboard = ReadTouchKeyboardSetting(ClientIniFile);

    const bool teaching = m->Teach.Running;
    ShapeTeaching->setVisible(teaching);
    LabelTeaching->setVisible(teaching);
    LabelTeachingTimes->setVisible(teaching);
    UpdateTeachingTimer();
}

void TFormMenuUser::FormShow() {
    SetFunctionButton(0, CMD_BACK, QStringLiteral("終了"));
    CDBMain* m = CDBMain::Instance();
    const int32_t u = m->Patient.UserID;
    if (DataModuleDB) {
        DataModuleDB->LoadRecommendGroups();
        DataModuleDB->LoadPatientGroup(u);
    }
    LabelButtonMenuEvery->setEnabled(m->PlayParam.GetPatientGroupCount() > 0);
    LabelButtonMenuRecommend->setEnabled(m->PlayParam.GetRecommendGroupCount() > 0);
    const std::string message = DataModuleDB ? DataModuleDB->GetTrainerMessage(u) : std::string();
    if (!message.empty())
        platform::ShowMessageBox(this, QString::fromStdString(message),
                                 QStringLiteral("トレーナーからのメッセージ"),
                                 platform::MsgIcon::Information);
    PanelTeachComment->hide();
}

void TFormMenuUser::UpdateTeachingTimer() {
    if (CDBMain::Instance()->Teach.Running) {
        TimerTeachingTimer();
        TimerTeaching->start();
    } else {
        TimerTeaching->stop();
    }
}

void TFormMenuUser::TimerTeachingTimer() {
    const int s = CDBMain::Instance()->Teach.GetSecondsNow();
    LabelTeachingTimes->setText(QString::asprintf("%d 分\n%d 秒", s / 60, s % 60));
    LabelTeachingTimes2->setText(QString::asprintf("%d 分 %d 秒", s / 60, s % 60));
}

bool TFormMenuUser::TypedComment(std::string& comment) const {
    const std::string typed =
        platform::NormalizeCp932Text(MemoComment->toPlainText().toStdString());
    if (!platform::FirstCharNotInCp932(typed).empty()) return false;
    QString text = QString::fromStdString(typed);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    comment = text.toStdString();
    return true;
}

TFormMenuUser::~TFormMenuUser() { StopCommentSave(); }

void TFormMenuUser::StopCommentSave() {
    if (CommentSaveTimer) platform::KillOneShot(CommentSaveTimer);
    CommentSaveTimer = 0;
}

void TFormMenuUser::WndProc(platform::WindowMessage& msg) {
    if (msg.id != WM_COMMENT_SAVE) {
        TFormBaseMenu::WndProc(msg);
        return;
    }
    // Only the last key's timer: one killed meanwhile may still have posted.
    if (CommentSaveTimer == 0 || static_cast<uint32_t>(msg.wParam) != CommentSaveTimer) return;
    CommentSaveTimer = 0;
    TimerCommentSaveTimer();
}

void TFormMenuUser::TimerCommentSaveTimer() {
    CDBMain* m = CDBMain::Instance();
    if (!m->Teach.Running) return;
    // Text the database cannot hold waits for the trainer to mend it.
    if (!TypedComment(m->Teach.Comment)) return;
    // Nobody waits for this save: it holds the window a moment at most.
    if (DataModuleDB) DataModuleDB->UpdateGroupHistory(true);
}

void TFormMenuUser::BeforeOpenChild() {
    SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
    hide();
    TimerTeaching->stop();
}

void TFormMenuUser::LabelButtonMenuEveryClick() {
    CPlayParamGroup* g = CDBMain::Instance()->PlayParam.GetPatientGroup(0);
    if (!g) return;
    auto* run = new TFormGroupPlay(this, g);
    run->SetCaption(QStringLiteral("【毎日トレーニング】"));
    ChildScreen.AttachScreen(parentWidget(), run, false);
    BeforeOpenChild();
}

void TFormMenuUser::LabelButtonMenuFreeClick() {
    if (ChildScreen.OpenScreen(this, parentWidget(), QStringLiteral("MenuPlay"), false))
        BeforeOpenChild();
}

void TFormMenuUser::LabelButtonMenuRecommendClick() {
    if (ChildScreen.OpenScreen(this, parentWidget(), QStringLiteral("MenuRecommend"), false))
        BeforeOpenChild();
}

void TFormMenuUser::OnChildClosed() {
    show();
    if (CDBMain::Instance()->Teach.Running)
        SetFunctionButton(0, CMD_TEACH_END, QStringLiteral("指導終了"));
    else
        SetFunctionButton(0, CMD_BACK, QStringLiteral("終了"));
    UpdateTeachingTimer();
}

void TFormMenuUser::Command(int command) {
    if (command != CMD_TEACH_END) {
        TFormBaseMenu::Command(command);
        return;
    }
    if (CDBMain::Instance()->Teach.Count == 0) {
        CloseScreen();
        return;
    }
    SetFunctionButton(0, CMD_NONE, QString());
    PanelMessage->SetCaption(QString());
    PanelTeachComment->show();
    PanelTeachComment->raise();
    MemoComment->setFocus();
    SpbtnKey->setVisible(TabletMode == 1 && TouchKeyboard.Available());
    TimerTeachingTimer();
}

void TFormMenuUser::LabelButtonCloseClick() {
    // Text the database cannot hold is refused here, while the trainer can
    // still mend it, not lost when the session is saved.
    const std::string typed =
        platform::NormalizeCp932Text(MemoComment->toPlainText().toStdString());
    if (const std::string bad = platform::FirstCharNotInCp932(typed); !bad.empty()) {
        platform::ShowMessageBox(
            this, QString::fromStdString(platform::Cp932RefusalMessage("評価コメント", bad)),
            QStringLiteral("警告"), platform::MsgIcon::Warning);
        MemoComment->setFocus();
        return;
    }
    CDBMain* m = CDBMain::Instance();
    const int s = m->Teach.GetSecondsNow();
    if (s < TeachMinimumSeconds) {
        const platform::MsgResult r = platform::ShowMessageBox(
            this, QStringLiteral("指導時間が20分経過していません。終了してもよろしいですか？"),
            QStringLiteral("警告"), platform::MsgIcon::Information, platform::MsgButtons::YesNo);
        if (r != platform::MsgResult::Yes) return;
    }
    TypedComment(m->Teach.Comment);
    StopCommentSave();
    CloseScreen();
}

void TFormMenuUser::closeEvent(QCloseEvent* e) {
    CDBMain* m = CDBMain::Instance();
    // Text the database cannot hold would cost the whole row: then the row
    // keeps the comment last stored.
    if (m->Teach.Running && PanelTeachComment->isVisible()) TypedComment(m->Teach.Comment);
    StopCommentSave();
    TFormBaseMenu::closeEvent(e);
}

void TFormMenuUser::LabelButtonCancelClick() {
    SetFunctionButton(0, CMD_TEACH_END, QStringLiteral("指導終了"));
    PanelTeachComment->hide();
}

void TFormMenuUser::SpbtnKeyClick() {
    // The system's own error text is English and names no program: the
    // trainer is told in Japanese which keyboard program did not start.
    if (!platform::StartProgram(TouchKeyboard.Program, TouchKeyboard.Arguments))
        platform::ShowMessageBox(this,
                                 QStringLiteral("タッチキーボード「%1」を起動できませんでした。")
                                     .arg(TouchKeyboard.Program),
                                 QStringLiteral("キーボード表示エラー番号"),
                                 platform::MsgIcon::Information);
}

}  // namespace client
