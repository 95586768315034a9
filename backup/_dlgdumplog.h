#pragma once
// The backup history: one row per line of the backup log, oldest first.
#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace backup {

class TDlgDumpLog : public QDialog {
    Q_OBJECT
public:
    // log: the lines of the backup log (UTF-8 comma text).
    TDlgDumpLog(QWidget* owner, const std::vector<std::string>& log);

    QLabel* Label1;
    QTableWidget* ListDumpLog;
    QPushButton* BitBtnClose;
    // Why the chosen line failed (empty for a success).
    QLabel* LabelReason;
    QPlainTextEdit* MemoReason;

public slots:
    void BitBtnCloseClick();

private:
    void ShowReason(int row);
    QStringList reasons_;  // one per row
};

}  // namespace backup
