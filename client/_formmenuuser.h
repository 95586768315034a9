#pragma once
// The patient's menu: daily menu, free training and recommended menus, the
// trainer's message, and the end of a guided training with its comment.
#include <QString>
#include <QStringList>

#include "client/_formbasemenu.h"

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace client {

class TLabelButton;
class TPanel;

// The touch keyboard program of the settings file: section "TouchKeyboard",
// keys "Program" and "Arguments" (split like a command line, never run by a
// shell). Without a program there the distribution's on-screen keyboard is
// used, when it is installed.
constexpr const char* DefaultTouchKeyboard = "onboard";
struct TouchKeyboardSetting {
    QString Program;
    QStringList Arguments;
    bool Configured = false;  // the settings file names the program
    // A program is named, or the default one is installed.
    bool Available() const;
};
TouchKeyboardSetting ReadTouchKeyboardSetting(const std::string& iniPath);

class TFormMenuUser : public TFormBaseMenu {
    Q_OBJECT
public:
    static constexpr int CommentMaxLength = 400;
    static constexpr int TeachMinimumSeconds = 1200;

    explicit TFormMenuUser(QWidget* owner);

    void UpdateTeachingTimer();
    void OnChildClosed() override;
    void Command(int command) override;

    // Event handlers.
    void LabelButtonMenuEveryClick();
    void LabelButtonMenuFreeClick();
    void LabelButtonMenuRecommendClick();
    void LabelButtonCloseClick();
    void LabelButtonCancelClick();
    void SpbtnKeyClick();
    void TimerTeachingTimer();
    void TimerCommentSaveTimer();

    // How long after the last key the comment typed so far is stored: a one-shot timer of the
    // platform (so a test fires it), delivering this message.
    static constexpr int CommentSaveDelayMs = 2000;
    static constexpr unsigned WM_COMMENT_SAVE = platform::WM_USER_BASE + 70;
    ~TFormMenuUser() override;
    void WndProc(platform::WindowMessage& msg) override;

    TPanel* ShapeUserName;
    QLabel* LabelUserInfo;
    QLabel* LabelComment;
    TLabelButton* LabelButtonMenuEvery;
    TLabelButton* LabelButtonMenuFree;
    TLabelButton* LabelButtonMenuRecommend;
    TPanel* ShapeTeaching;
    QLabel* LabelTeaching;
    QLabel* LabelTeachingTimes;
    QTimer* TimerTeaching;
    TPanel* PanelTeachComment;
    QPlainTextEdit* MemoComment;
    QLabel* LabelTeachingTimes2;
    TLabelButton* SpbtnKey;
    TLabelButton* LabelButtonClose;
    TLabelButton* LabelButtonCancel;
    uint32_t CommentSaveTimer = 0;  // the pending save's one-shot, 0 when none
    void StopCommentSave();

    TouchKeyboardSetting TouchKeyboard;

protected:
    void FormShow() override;
    // A close of the whole client while the comment panel is up keeps what
    // was typed for the session's row.
    void closeEvent(QCloseEvent* e) override;

private:
    void BeforeOpenChild();
    // The comment as typed, in the form it is stored; false when the
    // database could not hold it.
    bool TypedComment(std::string& comment) const;
};

}  // namespace client
