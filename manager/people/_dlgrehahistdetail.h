#pragma once
// One guided training of a user: its trainings, times and the trainer's
// comment, which can be rewritten here.
#include <QDialog>

#include "manager/shell/Dbaccess.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace manager {

class TDlgRehaHistDetail : public QDialog {
    Q_OBJECT
public:
    explicit TDlgRehaHistDetail(QWidget* owner);

    QGroupBox* GroupBox1;
    // The person a session of no known person names, beside the frame's title.
    QLabel* LabelOtherPerson;
    QLabel* LabelDate;
    QLabel* LabelStartTime;
    QLabel* LabelStopTime;
    QLabel* LabelTime;
    // Shown for a session the client never ended by 指導終了, as the karte's list marks it.
    QLabel* LabelCutShort;
    QTreeWidget* ListRehabiliHist;
    QPlainTextEdit* MemoComment;
    QPushButton* ButtonCommentUpd;
    QPushButton* BitBtnClose;
    CQuery Query1;

    std::string UserID;
    std::string GroupHistoryNo;
    std::string TeachTimeLine;
    // The comment as stored (NULL included): saved again as it is while nobody edits the memo.
    std::optional<std::string> StoredComment;

    void ShowGroupTraining(const std::string& userId, const std::string& groupHistoryNo);
    void ButtonCommentUpdClick();
    // Names, beside the frame's title, the person a session of no known person names (as the
    // karte lists it), so nobody takes it for the patient's own.
    void ShowOtherPerson(const QString& person);
};

}  // namespace manager
